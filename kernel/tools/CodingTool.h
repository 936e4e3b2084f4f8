#pragma once
// The coding tool: the tables of countries (with their provinces) and currencies, read from
// "CodingInfo.ini" in the kernel's module folder when the tool is created and from or to any
// file later (ICodingConfiguration).
//
// File layout: sections "Country1", "Country2", ... with "Code", "ParentCode" (0 for a
// country, the country's code for a province), the name series under "Name" (MultiLanguageText)
// and "Plate", "ISO2", "ISO3"; sections "Currency1", ... with "Code", the name series and
// "Shortcut". Reading stops at the first section without a code; of two sections with one
// code the first wins. The plate (shortcut) and ISO codes are kept under the reserved
// language identifiers 0xFFFF, 0xFFFE and 0xFFFD and never written into the name series.
// Writing renumbers the sections from 1 in ascending code order and removes the further
// numbered sections of the file that a reader would otherwise take in: left standing, they
// would come back as entries beside the tables written. A code whose low 16 bits are 0 is
// passed over when reading, since written back it would end the table for the next reader.
//
// Results: E_POINTER for a null out pointer; E_INVALIDARG for a code or language variant that
// does not convert to a number, a code not in the table, a ReadFile path that names no file
// (the tables stay as they were), and a Find without a match; E_FAIL for a fault. Creating the
// tool fails with E_INVALIDARG when the module folder has no "CodingInfo.ini".
//
// The objects take no lock: one thread at a time.

#include "common/settings/MultiLanguageText.h"
#include "interfaces/kernel/CodingInterfaces.h"
#include "platform/com/DualDispatch.h"

#include <array>
#include <map>

namespace kernel {

// The reserved identifiers of the name tables.
inline constexpr LANGID kPlateLanguage = 0xFFFF;
inline constexpr LANGID kIso2Language = 0xFFFE;
inline constexpr LANGID kIso3Language = 0xFFFD;

class CNames final : public DualDispatchObject<CNames, INames> {
public:
    static constexpr std::array<DispatchName, 2> kDispatchNames{
        {{u"Item", DISPID_VALUE}, {u"AllAbbreviations", 1}}};

    explicit CNames(MultiLanguageText names) : m_names(std::move(names)) {}

    HRESULT get_Item(VARIANT language, BSTR* text) noexcept override;
    HRESULT get_AllAbbreviations(VARIANT language, BSTR* text) noexcept override;

private:
    MultiLanguageText m_names;
};

class CCountries;

class CCountry final : public DualDispatchObject<CCountry, ICountry> {
public:
    static constexpr std::array<DispatchName, 5> kDispatchNames{{{u"CountryNames", 1},
                                                                 {u"ProvinceNames", 2},
                                                                 {u"IsProvince", 3},
                                                                 {u"Code", 4},
                                                                 {u"ParentCode", 5}}};

    CCountry(CCountries* owner, USHORT code, USHORT parent, MultiLanguageText names)
        : m_pOwner(owner), m_code(code), m_parent(parent), m_names(std::move(names)) {}

    HRESULT get_CountryNames(INames** out) noexcept override;
    HRESULT get_ProvinceNames(INames** out) noexcept override;
    HRESULT get_IsProvince(VARIANT_BOOL* out) noexcept override;
    HRESULT get_Code(USHORT* out) noexcept override;
    HRESULT get_ParentCode(USHORT* out) noexcept override;

    USHORT Code() const noexcept { return m_code; }
    USHORT Parent() const noexcept { return m_parent; }
    const MultiLanguageText& Names() const noexcept { return m_names; }
    // The names of the country: its own, or its parent's for a province; null when the parent
    // is not in the collection.
    const MultiLanguageText* CountryNameTable() const noexcept;
    void Orphan() noexcept { m_pOwner = nullptr; }

private:
    CCountries* m_pOwner; // the collection that holds this entry; null once it is gone
    USHORT m_code;
    USHORT m_parent;
    MultiLanguageText m_names;
};

class CCountries final : public DualDispatchObject<CCountries, ICountries> {
public:
    static constexpr std::array<DispatchName, 4> kDispatchNames{
        {{u"count", 1}, {u"Item", DISPID_VALUE}, {u"_NewEnum", DISPID_NEWENUM}, {u"Find", 2}}};

    CCountries() noexcept = default;
    ~CCountries() override;
    CCountries(const CCountries&) = delete;
    CCountries& operator=(const CCountries&) = delete;

    HRESULT get_count(LONG* out) noexcept override;
    HRESULT get_Item(VARIANT code, ICountry** out) noexcept override;
    HRESULT get__NewEnum(IUnknown** out) noexcept override;
    HRESULT Find(LONG nameType, BSTR country, BSTR province, USHORT* code) noexcept override;

    void Read(const ExtPath& file);
    void Write(const ExtPath& file) const;
    const CCountry* Lookup(USHORT code) const noexcept;

private:
    void Clear() noexcept;
    std::map<USHORT, ComPtr<CCountry>> m_entries;
};

class CCurrency final : public DualDispatchObject<CCurrency, ICurrency> {
public:
    static constexpr std::array<DispatchName, 2> kDispatchNames{{{u"Names", 1}, {u"Code", 2}}};

    CCurrency(USHORT code, MultiLanguageText names) : m_code(code), m_names(std::move(names)) {}

    HRESULT get_Names(INames** out) noexcept override;
    HRESULT get_Code(USHORT* out) noexcept override;

    USHORT Code() const noexcept { return m_code; }
    const MultiLanguageText& Names() const noexcept { return m_names; }

private:
    USHORT m_code;
    MultiLanguageText m_names;
};

class CCurrencies final : public DualDispatchObject<CCurrencies, ICurrencies> {
public:
    static constexpr std::array<DispatchName, 4> kDispatchNames{
        {{u"count", 1}, {u"Item", DISPID_VALUE}, {u"_NewEnum", DISPID_NEWENUM}, {u"Find", 2}}};

    HRESULT get_count(LONG* out) noexcept override;
    HRESULT get_Item(VARIANT code, ICurrency** out) noexcept override;
    HRESULT get__NewEnum(IUnknown** out) noexcept override;
    HRESULT Find(LONG nameType, BSTR name, USHORT* code) noexcept override;

    void Read(const ExtPath& file);
    void Write(const ExtPath& file) const;

private:
    std::map<USHORT, ComPtr<CCurrency>> m_entries;
};

class CConfiguration final : public DualDispatchObject<CConfiguration, ICodingConfiguration> {
public:
    static constexpr std::array<DispatchName, 2> kDispatchNames{
        {{u"ReadFile", 1}, {u"WriteFile", 2}}};

    CConfiguration(ComPtr<CCountries> countries, ComPtr<CCurrencies> currencies)
        : m_countries(std::move(countries)), m_currencies(std::move(currencies)) {}

    HRESULT ReadFile(BSTR path) noexcept override;
    HRESULT WriteFile(BSTR path) noexcept override;

private:
    ComPtr<CCountries> m_countries;
    ComPtr<CCurrencies> m_currencies;
};

class CCodingTool final : public DualDispatchObject<CCodingTool, ICoding> {
public:
    static constexpr std::array<DispatchName, 3> kDispatchNames{
        {{u"Configuration", 1}, {u"Countries", 2}, {u"Currencies", 3}}};

    // Reads "CodingInfo.ini" of the module folder; throws com::SystemError(E_INVALIDARG)
    // when it is missing.
    CCodingTool();

    HRESULT get_Configuration(ICodingConfiguration** out) noexcept override;
    HRESULT get_Countries(ICountries** out) noexcept override;
    HRESULT get_Currencies(ICurrencies** out) noexcept override;

    // The class factory's creator: E_INVALIDARG without "CodingInfo.ini".
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

private:
    ComPtr<CCountries> m_countries;
    ComPtr<CCurrencies> m_currencies;
    ComPtr<CConfiguration> m_configuration;
};

} // namespace kernel
