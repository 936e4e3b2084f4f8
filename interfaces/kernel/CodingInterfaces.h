#pragma once
// The coding tool: the tables of countries, provinces and currencies with their codes,
// multilingual names, licence-plate and ISO codes, for hosts. The interfaces are dual; slot
// order is a binary contract: never reorder. An out interface or BSTR belongs to the caller.

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

inline constexpr CLSID CLSID_CodingTool = MakeGuid("538C0CF3-EDD8-4BDA-8C6E-7F78B32E166F");
inline constexpr IID IID_ICoding = MakeGuid("5E3A1C20-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_ICodingConfiguration = MakeGuid("5E3A1C21-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_ICountries = MakeGuid("5E3A1C22-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_ICountry = MakeGuid("5E3A1C23-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_INames = MakeGuid("5E3A1C24-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_ICurrencies = MakeGuid("5E3A1C25-7B4D-4C8E-9F21-0A6D3B8C4E01");
inline constexpr IID IID_ICurrency = MakeGuid("5E3A1C26-7B4D-4C8E-9F21-0A6D3B8C4E01");

// Name types besides language identifiers: the licence-plate code (a currency's shortcut) and
// the ISO two- and three-letter codes.
inline constexpr LONG kNameTypePlate = -1;
inline constexpr LONG kNameTypeIso2 = -2;
inline constexpr LONG kNameTypeIso3 = -3;

class INames : public IDispatch {
public:
    static constexpr const IID& kIid = IID_INames;
    using Base = IDispatch;

    // The first alternative of the text for the language (or name type), trimmed.
    virtual HRESULT get_Item(VARIANT language, BSTR* text) = 0;
    // The whole text: every alternative.
    virtual HRESULT get_AllAbbreviations(VARIANT language, BSTR* text) = 0;

protected:
    ~INames() = default;
};

class ICountry : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICountry;
    using Base = IDispatch;

    virtual HRESULT get_CountryNames(INames** out) = 0;
    virtual HRESULT get_ProvinceNames(INames** out) = 0;
    virtual HRESULT get_IsProvince(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Code(USHORT* out) = 0;
    virtual HRESULT get_ParentCode(USHORT* out) = 0;

protected:
    ~ICountry() = default;
};

class ICountries : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICountries;
    using Base = IDispatch;

    virtual HRESULT get_count(LONG* out) = 0;
    virtual HRESULT get_Item(VARIANT code, ICountry** out) = 0;
    virtual HRESULT get__NewEnum(IUnknown** out) = 0;
    virtual HRESULT Find(LONG nameType, BSTR country, BSTR province, USHORT* code) = 0;

protected:
    ~ICountries() = default;
};

class ICurrency : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICurrency;
    using Base = IDispatch;

    virtual HRESULT get_Names(INames** out) = 0;
    virtual HRESULT get_Code(USHORT* out) = 0;

protected:
    ~ICurrency() = default;
};

class ICurrencies : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICurrencies;
    using Base = IDispatch;

    virtual HRESULT get_count(LONG* out) = 0;
    virtual HRESULT get_Item(VARIANT code, ICurrency** out) = 0;
    virtual HRESULT get__NewEnum(IUnknown** out) = 0;
    virtual HRESULT Find(LONG nameType, BSTR name, USHORT* code) = 0;

protected:
    ~ICurrencies() = default;
};

class ICodingConfiguration : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICodingConfiguration;
    using Base = IDispatch;

    virtual HRESULT ReadFile(BSTR path) = 0;
    virtual HRESULT WriteFile(BSTR path) = 0;

protected:
    ~ICodingConfiguration() = default;
};

class ICoding : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICoding;
    using Base = IDispatch;

    virtual HRESULT get_Configuration(ICodingConfiguration** out) = 0;
    virtual HRESULT get_Countries(ICountries** out) = 0;
    virtual HRESULT get_Currencies(ICurrencies** out) = 0;

protected:
    ~ICoding() = default;
};
