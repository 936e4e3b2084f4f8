/*
 * Keeps two tables, countries and currencies, each a map from a 16-bit code to a COM entry, filled
 * from numbered profile sections and written back to them. CCodingTool creates both collections
 * and gives the same two to its CConfiguration, so a later ReadFile refills the very objects that
 * clients already hold. Names go from the file into the MultiLanguageText of an entry and leave as
 * CNames copies or BSTRs. A province knows its country only by code and resolves it through the
 * owning collection at the time of the call. Read and Write share one rule: a section whose code
 * reads as 0 ends the table.
 */
#include "kernel/tools/CodingTool.h"

#include "common/bstr/ExtPath.h"
#include "platform/base/CaseFold.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/VariantSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/profile/ProfileStrings.h"

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kernel {
namespace {

constexpr const char16_t* kCodingFile = u"CodingInfo.ini";
constexpr const char16_t* kCountrySection = u"Country";
constexpr const char16_t* kCurrencySection = u"Currency";
constexpr const char16_t* kNameKey = u"Name";

// A snapshot enumerator over the entries of a table, each as VT_DISPATCH, in code order.
template <class Map> HRESULT EnumerateEntries(const Map& entries, IUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    // Sized in advance, so the index below stays within the vector. Each variant gets its own
    // reference to an entry, so the entries outlive a Read that refills the table while a client
    // is still enumerating.
    auto items = std::make_shared<std::vector<OwnedVariant>>(entries.size());
    size_t i = 0;
    for (const auto& [code, entry] : entries) {
        VARIANT& value = (*items)[i++].Get();
        value.vt = VT_DISPATCH;
        value.pdispVal = ComPtr<IDispatch>(entry.Get()).Detach();
    }
    IEnumVARIANT* enumerator = nullptr;
    // The enumerator takes over the vector. The caller receives the pointer and the result
    // together, and the pointer starts as null in case Create fails before setting it.
    const HRESULT hr = VariantEnumerator::Create(std::move(items), &enumerator);
    *out = enumerator;
    return hr;
}

// The variant as a 32-bit number; false when it does not convert.
bool LongOf(const VARIANT& value, LONG& out) noexcept {
    // VariantChangeType clears its destination first, so the variant must be initialised. A VT_I4
    // result owns nothing and needs no clearing afterwards. The text "49" gives 49; an empty
    // variant converts to 0.
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) {
        return false;
    }
    out = converted.lVal;
    return true;
}

// Only the low 16 bits count: 0x0407 stays as it is, and -1 becomes 0xFFFF, the value of
// kPlateLanguage, so a reserved text can be asked for through the same parameter as a language.
LANGID LanguageOf(LONG nameType) noexcept {
    return static_cast<LANGID>(nameType & 0xFFFF);
}

// An empty text is returned as a null BSTR with S_OK, which COM treats as an empty string; a null
// result is an error only when there was text to copy. The caller must have checked out.
HRESULT CopyOut(const ExtBSTR& text, BSTR* out) noexcept {
    *out = nullptr;
    if (text.Length() == 0) {
        return S_OK;
    }
    *out = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// The first alternative of a text, trimmed.
ExtBSTR FirstAlternative(const ExtBSTR& text) {
    // Works on a copy, so the full list stays intact. "Mark, DM" gives "Mark"; a text without a
    // comma is returned whole, apart from the trimming.
    ExtBSTR first(text);
    const int32_t comma = first.FindChar(u',');
    if (comma >= 0) {
        first.KeepLeft(comma);
    }
    first.Trim();
    return first;
}

// A text without a buffer becomes an empty view, so comparisons need no null check. The view
// borrows the characters and must not outlive the text.
std::u16string_view View(const ExtBSTR& text) noexcept {
    return text.Get() != nullptr ? std::u16string_view(text.Get(), text.Length())
                                 : std::u16string_view();
}

// Whether name (trimmed) equals one of the comma-separated alternatives, each trimmed,
// without regard to case.
bool MatchesAlternative(const ExtBSTR& name, const ExtBSTR& alternatives) {
    // The name has to be trimmed and not empty: an empty field, as in "A,,B", would equal an empty
    // name. CCountries::Find checks the length before each call.
    const int32_t fields = alternatives.FieldCount(u',');
    for (int32_t i = 0; i < fields; ++i) {
        ExtBSTR alternative = alternatives.Field(i, u',', ExtBSTR::Empty());
        alternative.Trim();
        if (platform::base::EqualsNoCase(View(alternative), View(name))) {
            return true;
        }
    }
    return false;
}

// Lets both Find methods treat a name made of blanks like a missing one, since its length is 0
// after trimming.
ExtBSTR Trimmed(BSTR text) {
    ExtBSTR result(text);
    result.Trim();
    return result;
}

ExtBSTR SectionName(const char16_t* kind, int32_t number) {
    return ExtBSTR(kind) + ExtBSTR(number);
}

// The buffer takes up to 4095 characters and the terminator. A missing key or section gives an
// empty text, not an error.
ExtBSTR ReadString(const ExtPath& file, const ExtBSTR& section, const char16_t* key) {
    std::u16string buffer(4096, u'\0');
    const DWORD length = GetPrivateProfileStringW(section.Get(), key, u"", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file.Get());
    buffer.resize(length);
    return ExtBSTR(buffer.c_str());
}

// A missing section, a missing key and a text that is not a number all give 0. The readers rely on
// this to find the end of a table, and a section without "ParentCode" becomes a country.
int32_t ReadInt(const ExtPath& file, const ExtBSTR& section, const char16_t* key) {
    return static_cast<int32_t>(GetPrivateProfileIntW(section.Get(), key, 0, file.Get()));
}

// A null value would make the profile call delete the key, so an empty text is written as ""
// instead. A failed write throws and ends the whole Write, with the sections before it already
// stored.
void WriteString(const ExtPath& file, const ExtBSTR& section, const char16_t* key,
                 const ExtBSTR& value) {
    if (WritePrivateProfileStringW(section.Get(), key, value.Get() != nullptr ? value.Get() : u"",
                                   file.Get()) == FALSE) {
        throw com::SystemError(E_FAIL, "the coding file cannot be written");
    }
}

// The text of a reserved identifier as it was stored (no fall-back to another language).
ExtBSTR ReservedText(const MultiLanguageText& names, LANGID language) {
    // Looks for the language first, because GetText may answer a missing one with the text of
    // another. Write would then store an ordinary name as a plate or ISO code.
    for (int32_t i = 0; i < names.Count(); ++i) {
        if (names.Language(i) == language) {
            // GetText finds the exact entry and gives it without its storage marks.
            return names.GetText(language);
        }
    }
    return ExtBSTR::Empty();
}

void SetReserved(MultiLanguageText& names, LANGID language, ExtBSTR text) {
    names.SetText(language, text, false);
}

// Removes the numbered sections from number on that a reader would still take in.
void RemoveSectionsFrom(const ExtPath& file, const char16_t* kind, int32_t number) {
    // Uses the same end test as Read. Suppose a file has Country1, Country2 and Country4, and
    // three entries are written: the new Country3 closes the gap, so the call starting at 4
    // removes Country4. Sections behind a remaining gap stay, as no reader gets to them.
    for (;; ++number) {
        const ExtBSTR section = SectionName(kind, number);
        if (ReadInt(file, section, u"Code") == 0) {
            return;
        }
        // A null key deletes the whole section, so the next run of the loop cannot meet it again.
        WritePrivateProfileStringW(section.Get(), nullptr, nullptr, file.Get());
    }
}

// The CNames object gets its own copy of the names, so it stays valid and unchanged when the table
// is read again.
HRESULT NewNames(const MultiLanguageText& names, INames** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = MakeComObject<CNames>(names).Detach();
    return S_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CNames

HRESULT CNames::get_Item(VARIANT language, BSTR* text) noexcept {
    if (text == nullptr) {
        return E_POINTER;
    }
    LONG id = 0;
    if (!LongOf(language, id)) {
        return E_INVALIDARG;
    }
    // Gives only the first of the comma-separated alternatives, while get_AllAbbreviations returns
    // the complete text: for "Mark, DM" that is "Mark" here and "Mark, DM" there.
    return com::QuietGuarded(
        S_OK, [&] { return CopyOut(FirstAlternative(m_names.GetText(LanguageOf(id))), text); });
}

HRESULT CNames::get_AllAbbreviations(VARIANT language, BSTR* text) noexcept {
    if (text == nullptr) {
        return E_POINTER;
    }
    LONG id = 0;
    if (!LongOf(language, id)) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(S_OK, [&] { return CopyOut(m_names.GetText(LanguageOf(id)), text); });
}

// ---------------------------------------------------------------------------------------------
// CCountry

const MultiLanguageText* CCountry::CountryNameTable() const noexcept {
    // A parent code of 0 marks a country, which answers with its own names. For a province just
    // one step is taken, to the entry with the parent's code. The result points into an entry of
    // the collection, so use it before the table is read again.
    if (m_parent == 0) {
        return &m_names;
    }
    const CCountry* parent = m_pOwner != nullptr ? m_pOwner->Lookup(m_parent) : nullptr;
    return parent != nullptr ? &parent->m_names : nullptr;
}

HRESULT CCountry::get_CountryNames(INames** out) noexcept {
    return com::QuietGuarded(S_OK, [&] {
        const MultiLanguageText* names = CountryNameTable();
        // Reached for a province whose parent code is not in the table, or whose collection is
        // gone or has been refilled since the client got the entry. The client then gets null and
        // E_FAIL, not a wrong name.
        if (names == nullptr) {
            if (out != nullptr) {
                *out = nullptr;
            }
            return out == nullptr ? E_POINTER : E_FAIL;
        }
        return NewNames(*names, out);
    });
}

HRESULT CCountry::get_ProvinceNames(INames** out) noexcept {
    // A country has no province names, yet the call succeeds with an empty names object, so
    // clients need not ask get_IsProvince first.
    return com::QuietGuarded(
        S_OK, [&] { return NewNames(m_parent != 0 ? m_names : MultiLanguageText(), out); });
}

HRESULT CCountry::get_IsProvince(VARIANT_BOOL* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_parent != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CCountry::get_Code(USHORT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_code;
    return S_OK;
}

HRESULT CCountry::get_ParentCode(USHORT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_parent;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CCountries

CCountries::~CCountries() {
    // Clients may hold entries longer than the collection; without this their back pointers would
    // dangle.
    Clear();
}

// Entries are cut off from the collection before the map lets go of them, because a reference held
// by a client keeps an entry alive. Such a country still answers its names; such a province can no
// longer find its country.
void CCountries::Clear() noexcept {
    for (auto& [code, entry] : m_entries) {
        entry->Orphan();
    }
    m_entries.clear();
}

// The pointer is borrowed, without a reference, and is good only until the next Clear.
const CCountry* CCountries::Lookup(USHORT code) const noexcept {
    const auto it = m_entries.find(code);
    return it != m_entries.end() ? it->second.Get() : nullptr;
}

HRESULT CCountries::get_count(LONG* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT CCountries::get_Item(VARIANT code, ICountry** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    LONG number = 0;
    if (!LongOf(code, number)) {
        return E_INVALIDARG;
    }
    // The number is reduced to 16 bits like the codes in Read, so 65585 (65536 + 49) finds the
    // entry with code 49.
    const auto it = m_entries.find(static_cast<USHORT>(number & 0xFFFF));
    if (it == m_entries.end()) {
        return E_INVALIDARG;
    }
    *out = ComPtr<ICountry>(it->second.Get()).Detach();
    return S_OK;
}

HRESULT CCountries::get__NewEnum(IUnknown** out) noexcept {
    return com::QuietGuarded(S_OK, [&] { return EnumerateEntries(m_entries, out); });
}

HRESULT CCountries::Find(LONG nameType, BSTR country, BSTR province, USHORT* code) noexcept {
    if (code == nullptr) {
        return E_POINTER;
    }
    *code = 0;
    return com::QuietGuarded(S_OK, [&] {
        const ExtBSTR countryName = Trimmed(country);
        const ExtBSTR provinceName = Trimmed(province);
        // Tries the requested name type over the whole table first, then the plate type. Within a
        // pass the entry with the lowest code wins, since the map is ordered by code. Country and
        // province are compared in the same type, so one pass never mixes a name in one language
        // with a plate.
        for (const LONG type : {nameType, kNameTypePlate}) {
            const LANGID language = LanguageOf(type);
            if (provinceName.Length() > 0) {
                for (const auto& [entryCode, entry] : m_entries) {
                    // With a province name given, only provinces qualify; an entry with parent
                    // code 0 is a country.
                    if (entry->Parent() == 0 ||
                        !MatchesAlternative(provinceName, entry->Names().GetText(language))) {
                        continue;
                    }
                    // The country name is optional and only narrows the search. When it is given,
                    // a province whose parent is not in the table cannot match; without it, the
                    // same province can.
                    if (countryName.Length() > 0) {
                        const MultiLanguageText* parentNames = entry->CountryNameTable();
                        if (parentNames == nullptr ||
                            !MatchesAlternative(countryName, parentNames->GetText(language))) {
                            continue;
                        }
                    }
                    *code = entryCode;
                    return S_OK;
                }
            } else if (countryName.Length() > 0) {
                // Without a province name, only countries are searched, so a province carrying the
                // same text as a country is not returned in its place.
                for (const auto& [entryCode, entry] : m_entries) {
                    if (entry->Parent() == 0 &&
                        MatchesAlternative(countryName, entry->Names().GetText(language))) {
                        *code = entryCode;
                        return S_OK;
                    }
                }
            }
        }
        // Also the result when both names are empty after trimming, since neither branch runs
        // then. The code is still 0 from the start of the call.
        return E_INVALIDARG;
    });
}

// Replaces the whole table. Entries handed out earlier are orphaned, not updated, so clients have
// to fetch them again. A file that does not exist would simply leave the table empty; ReadFile
// rules that out beforehand.
void CCountries::Read(const ExtPath& file) {
    Clear();
    for (int32_t n = 1;; ++n) {
        const ExtBSTR section = SectionName(kCountrySection, n);
        const int32_t code = ReadInt(file, section, u"Code");
        // Tests the full 32-bit value, so 65536 does not end the table here; it is only passed
        // over below, where its key turns out to be 0.
        if (code == 0) {
            return;
        }
        const auto key = static_cast<USHORT>(code);
        // Codes are 16 bits: one whose low half is 0 would write a section that ends the
        // table for the next reader, so it is passed over like a repeated code.
        if (key == 0 || m_entries.count(key) != 0) {
            continue;
        }
        MultiLanguageText names;
        names.Load(file, section, ExtBSTR(kNameKey), ExtBSTR::Empty());
        SetReserved(names, kPlateLanguage, ReadString(file, section, u"Plate"));
        SetReserved(names, kIso2Language, ReadString(file, section, u"ISO2"));
        SetReserved(names, kIso3Language, ReadString(file, section, u"ISO3"));
        // The parent is not checked here, because its section may come later in the file.
        // CountryNameTable looks it up when it is needed.
        const auto parent = static_cast<USHORT>(ReadInt(file, section, u"ParentCode"));
        // The entry gets a plain back pointer to this collection, without a reference, which Clear
        // resets. A counted one would form a cycle that keeps both alive.
        m_entries.emplace(key, MakeComObject<CCountry>(this, key, parent, std::move(names)));
    }
}

// Sections are renumbered in code order, so an entry may move from Country7 to Country2. Provinces
// keep their link all the same, because it is stored as the parent's code and not as a section
// number.
void CCountries::Write(const ExtPath& file) const {
    int32_t n = 0;
    for (const auto& [code, entry] : m_entries) {
        const ExtBSTR section = SectionName(kCountrySection, ++n);
        // A section is written whole: nothing of an older one stays behind.
        WritePrivateProfileStringW(section.Get(), nullptr, nullptr, file.Get());
        WriteString(file, section, u"Code", ExtBSTR(static_cast<int32_t>(code)));
        WriteString(file, section, u"ParentCode", ExtBSTR(static_cast<int32_t>(entry->Parent())));
        WriteString(file, section, u"Plate", ReservedText(entry->Names(), kPlateLanguage));
        WriteString(file, section, u"ISO2", ReservedText(entry->Names(), kIso2Language));
        WriteString(file, section, u"ISO3", ReservedText(entry->Names(), kIso3Language));
        entry->Names().Save(file, section, ExtBSTR(kNameKey));
    }
    // n now equals the number of entries, so n + 1 is the first number not written. For an empty
    // table this is 1, and the old sections go from Country1 on.
    RemoveSectionsFrom(file, kCountrySection, n + 1);
}

// ---------------------------------------------------------------------------------------------
// CCurrency, CCurrencies

HRESULT CCurrency::get_Names(INames** out) noexcept {
    return com::QuietGuarded(S_OK, [&] { return NewNames(m_names, out); });
}

HRESULT CCurrency::get_Code(USHORT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_code;
    return S_OK;
}

HRESULT CCurrencies::get_count(LONG* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT CCurrencies::get_Item(VARIANT code, ICurrency** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    LONG number = 0;
    if (!LongOf(code, number)) {
        return E_INVALIDARG;
    }
    const auto it = m_entries.find(static_cast<USHORT>(number & 0xFFFF));
    if (it == m_entries.end()) {
        return E_INVALIDARG;
    }
    *out = ComPtr<ICurrency>(it->second.Get()).Detach();
    return S_OK;
}

HRESULT CCurrencies::get__NewEnum(IUnknown** out) noexcept {
    return com::QuietGuarded(S_OK, [&] { return EnumerateEntries(m_entries, out); });
}

// Compares only the first alternative of each name, unlike CCountries::Find: in a name "Euro, EUR"
// the word "Euro" matches and "EUR" does not, unless the plate pass finds it.
HRESULT CCurrencies::Find(LONG nameType, BSTR name, USHORT* code) noexcept {
    if (code == nullptr) {
        return E_POINTER;
    }
    *code = 0;
    return com::QuietGuarded(S_OK, [&] {
        const ExtBSTR wanted = Trimmed(name);
        // An empty name would equal the first entry that has no text in the requested type, so it
        // is refused before the search.
        if (wanted.Length() == 0) {
            return E_INVALIDARG;
        }
        for (const LONG type : {nameType, kNameTypePlate}) {
            for (const auto& [entryCode, entry] : m_entries) {
                const ExtBSTR first = FirstAlternative(entry->Names().GetText(LanguageOf(type)));
                if (platform::base::EqualsNoCase(View(first), View(wanted))) {
                    *code = entryCode;
                    return S_OK;
                }
            }
        }
        return E_INVALIDARG;
    });
}

void CCurrencies::Read(const ExtPath& file) {
    // Currencies have no back pointer to their collection, so there is nothing to orphan before
    // the map is emptied.
    m_entries.clear();
    for (int32_t n = 1;; ++n) {
        const ExtBSTR section = SectionName(kCurrencySection, n);
        const int32_t code = ReadInt(file, section, u"Code");
        if (code == 0) {
            return;
        }
        const auto key = static_cast<USHORT>(code);
        // Codes are 16 bits: one whose low half is 0 would write a section that ends the
        // table for the next reader, so it is passed over like a repeated code.
        if (key == 0 || m_entries.count(key) != 0) {
            continue;
        }
        MultiLanguageText names;
        names.Load(file, section, ExtBSTR(kNameKey), ExtBSTR::Empty());
        // The shortcut takes the place that the plate has for a country, and Write fetches it from
        // there again.
        SetReserved(names, kPlateLanguage, ReadString(file, section, u"Shortcut"));
        m_entries.emplace(key, MakeComObject<CCurrency>(key, std::move(names)));
    }
}

void CCurrencies::Write(const ExtPath& file) const {
    int32_t n = 0;
    for (const auto& [code, entry] : m_entries) {
        const ExtBSTR section = SectionName(kCurrencySection, ++n);
        // Deletes the old section first; otherwise name keys of the currency that had this number
        // before would mix with the new ones.
        WritePrivateProfileStringW(section.Get(), nullptr, nullptr, file.Get());
        WriteString(file, section, u"Code", ExtBSTR(static_cast<int32_t>(code)));
        WriteString(file, section, u"Shortcut", ReservedText(entry->Names(), kPlateLanguage));
        entry->Names().Save(file, section, ExtBSTR(kNameKey));
    }
    RemoveSectionsFrom(file, kCurrencySection, n + 1);
}

// ---------------------------------------------------------------------------------------------
// CConfiguration, CCodingTool

HRESULT CConfiguration::ReadFile(BSTR path) noexcept {
    return com::QuietGuarded(S_OK, [&] {
        const ExtPath file{ExtBSTR(path)};
        // The path is checked before either table is touched. Profile reads report a missing file
        // only as default values, so without this check a mistyped path would empty both tables
        // and still return S_OK.
        const DWORD attributes =
            file.Length() > 0 ? GetFileAttributesW(file.Get()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return E_INVALIDARG;
        }
        m_countries->Read(file);
        m_currencies->Read(file);
        return S_OK;
    });
}

HRESULT CConfiguration::WriteFile(BSTR path) noexcept {
    return com::QuietGuarded(S_OK, [&] {
        const ExtPath file{ExtBSTR(path)};
        // Only an empty path is refused. The file need not exist, since the profile functions
        // create it. In an existing file, sections outside the two numbered series are left alone.
        if (file.Length() == 0) {
            return E_INVALIDARG;
        }
        m_countries->Write(file);
        m_currencies->Write(file);
        return S_OK;
    });
}

// The configuration must be built after the two collections, because it takes references to them.
// The order of the member declarations in the class decides this, not the order written here.
CCodingTool::CCodingTool()
    : m_countries(MakeComObject<CCountries>()), m_currencies(MakeComObject<CCurrencies>()),
      m_configuration(MakeComObject<CConfiguration>(m_countries, m_currencies)) {
    ExtPath file = ExtPath::GetModuleDirectory();
    file.Append(ExtPath(kCodingFile));
    // A constructor has no result to return, so the failure is thrown on. No tool comes into being
    // without its file, and Create reports the error code to the client.
    const HRESULT hr = m_configuration->ReadFile(file.Get());
    if (FAILED(hr)) {
        throw com::SystemError(hr, "CodingInfo.ini cannot be read");
    }
}

HRESULT CCodingTool::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // The new tool is held by a temporary until the statement ends. A successful QueryInterface
    // adds the client's reference; if the interface is not supported, the temporary's release
    // destroys the tool.
    return com::QuietGuarded(
        S_OK, [&] { return MakeComObject<CCodingTool>()->QueryInterface(riid, ppv); });
}

HRESULT CCodingTool::get_Configuration(ICodingConfiguration** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<ICodingConfiguration>(m_configuration.Get()).Detach();
    return S_OK;
}

HRESULT CCodingTool::get_Countries(ICountries** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<ICountries>(m_countries.Get()).Detach();
    return S_OK;
}

HRESULT CCodingTool::get_Currencies(ICurrencies** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<ICurrencies>(m_currencies.Get()).Detach();
    return S_OK;
}

} // namespace kernel
