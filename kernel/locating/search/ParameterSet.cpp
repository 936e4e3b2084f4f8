/*
 * Keeps named bool, long and text values in three separate maps and fills the engine's own set
 * from two constant tables. The constructor of CLocatingParameters first registers the names of
 * the definition table under their bare key, their "Town." key or both, then overwrites the
 * starting values that are not empty. After that, setters change only registered names, while
 * reads with a town flag go through TownRead, which tries registered and fixed values in an order
 * that depends on the flag. Hash and equality of the typed maps share one case folding, so a name
 * is found in either case.
 */
#include "kernel/locating/search/ParameterSet.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"

namespace {

// Works on unsigned char so that bytes from 0x80 up pass unchanged, which keeps multi-byte UTF-8
// characters intact; no locale is involved. 'A' (65) becomes 65 - 65 + 97 = 97, which is 'a'.
constexpr unsigned char FoldedByte(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// kTownPrefix + a key, built on the stack when it is short: the town reads ask for it with
// every read of a search setting.
class TownKey {
public:
    // A key whose text pointer is null counts as empty, so the view is then the bare prefix.
    explicit TownKey(const Utf8String& key) {
        const std::string_view prefix(CLocatingParameters::kTownPrefix);
        const char* text = key.CStr();
        const std::string_view rest = text != nullptr ? std::string_view(text) : std::string_view();
        const size_t length = prefix.size() + rest.size();
        // Equality is allowed because no terminator is stored, only the length in the view. With
        // the 5 bytes of "Town." a key of up to 91 bytes fits the 96-byte buffer; one of 92 bytes
        // goes to the heap string.
        if (length <= sizeof m_buffer) {
            std::memcpy(m_buffer, prefix.data(), prefix.size());
            std::memcpy(m_buffer + prefix.size(), rest.data(), rest.size());
            m_view = std::string_view(m_buffer, length);
        } else {
            m_long.reserve(length);
            m_long.append(prefix).append(rest);
            // Taken after the last append, since changing the string later could move the bytes
            // the view points to.
            m_view = m_long;
        }
    }
    // m_view points into this object's own buffer or string; a copied view would go on pointing
    // into the source and dangle once that is gone.
    TownKey(const TownKey&) = delete;
    TownKey& operator=(const TownKey&) = delete;
    // Valid only while this TownKey lives, and not terminated by a zero byte when the buffer is
    // used, so callers must go by its length.
    std::string_view View() const noexcept { return m_view; }

private:
    char m_buffer[96]{};
    std::string m_long;
    std::string_view m_view;
};

} // namespace

// Has to fold exactly as FoldedKeyEqual does: two keys that compare equal but hash differently
// would miss each other in the index. "Town.Active" and "town.active" therefore give the same
// hash.
size_t FoldedKeyHash::operator()(std::string_view key) const noexcept {
    // FNV-1a over the folded bytes.
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        hash ^= FoldedByte(c);
        // The product is meant to wrap modulo 2^64, which unsigned arithmetic defines.
        hash *= 1099511628211ULL;
    }
    return static_cast<size_t>(hash);
}

// Comparing the lengths first lets the loop index b by the size of a. It is a valid shortcut
// because folding replaces one byte by one byte and cannot change a length. Two empty keys are
// equal.
bool FoldedKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldedByte(a[i]) != FoldedByte(b[i])) {
            return false;
        }
    }
    return true;
}

// Looks the key up through a view of its bytes, without a copy; a null text is looked up as the
// empty key.
template <typename T> int32_t CParameterMap<T>::Get(const Utf8String& key, T& value) const {
    return Get(ViewOf(key), value);
}

// The value is assigned only after a hit. TownRead depends on this, as it hands the caller's
// variable to one lookup after another and must leave it alone when all of them miss.
template <typename T> int32_t CParameterMap<T>::Get(std::string_view key, T& value) const {
    const T* slot = Find(key);
    if (slot == nullptr) {
        return locerr::InvalidParameter;
    }
    value = *slot;
    return locerr::NoError;
}

// The bodies of Get stand here and not in the header, so other source files link against these
// instantiations. A map of a further value type needs its own line here, below the definitions.
template class CParameterMap<bool>;
template class CParameterMap<int32_t>;
template class CParameterMap<Utf8String>;

// A name registered under two types counts twice, because Register looks only at the map of the
// type it is given.
int32_t CTypedFieldSet::Count(int32_t& count) const {
    count = static_cast<int32_t>(m_bools.Size() + m_longs.Size() + m_strings.Size());
    return locerr::NoError;
}

// Names come out in the spelling of their first registration, whatever case later lookups use.
int32_t CTypedFieldSet::Enumerate(std::vector<ParameterInfo>& list) const {
    list.clear();
    list.reserve(m_bools.Size() + m_longs.Size() + m_strings.Size());
    for (const auto& entry : m_bools.Entries()) {
        list.push_back({ptBOOL, entry.first});
    }
    for (const auto& entry : m_longs.Entries()) {
        list.push_back({ptLONG, entry.first});
    }
    for (const auto& entry : m_strings.Entries()) {
        list.push_back({ptSTRING, entry.first});
    }
    return locerr::NoError;
}

// Asks the bool map alone. A name registered as a long is reported as unknown here even when it
// holds 0 or 1, as nothing converts between types.
int32_t CTypedFieldSet::GetBool(const Utf8String& key, bool& value) const {
    return m_bools.Get(key, value);
}

int32_t CTypedFieldSet::GetLong(const Utf8String& key, int32_t& value) const {
    return m_longs.Get(key, value);
}

int32_t CTypedFieldSet::GetString(const Utf8String& key, Utf8String& value) const {
    return m_strings.Get(key, value);
}

namespace {

// An indent of 0 or less adds no blanks. "Engine.MaxResults" has 17 characters and gets 23 blanks;
// a key of 40 or more characters gets none and is not cut, so its colon moves to the right.
Utf8String DumpLine(int16_t indent, const Utf8String& key, const char* value) {
    // The key is padded by characters, not bytes, as the log shows it.
    Utf8String line;
    if (indent > 0) {
        line = Utf8String(U' ', indent);
    }
    line.Append(key);
    for (int32_t n = key.Length(); n < 40; ++n) {
        line.Append(" ");
    }
    line.Append(": ");
    line.Append(value);
    return line;
}

} // namespace

std::vector<Utf8String> CTypedFieldSet::DumpLines(int16_t indent) const {
    std::vector<Utf8String> lines;
    for (const auto& [key, value] : m_bools.Entries()) {
        lines.push_back(DumpLine(indent, key, value ? "1" : "0"));
    }
    for (const auto& [key, value] : m_longs.Entries()) {
        // The temporary text lives until the end of the whole statement, so the pointer stays
        // valid while DumpLine copies from it.
        lines.push_back(DumpLine(indent, key, Utf8String(value).CStr()));
    }
    for (const auto& [key, value] : m_strings.Entries()) {
        lines.push_back(DumpLine(indent, key, value.CStr()));
    }
    return lines;
}

// Builds all lines before the first is logged; each one becomes a log entry of its own.
void CTypedFieldSet::Dump(int16_t indent) const {
    for (const Utf8String& line : DumpLines(indent)) {
        LogText("ZudoradaZev", loglevel::Detail, line.CStr());
    }
}

// An unknown type is ignored and still answers 0, so the result does not tell a caller whether the
// name now exists. The type chosen here decides which getter and setter will find the name.
int32_t CTypedFieldSet::Register(const Utf8String& key, int32_t type) {
    switch (type) {
    case ptLONG:
        m_longs.Register(key, 0);
        break;
    case ptSTRING:
        m_strings.Register(key, Utf8String());
        break;
    case ptBOOL:
        m_bools.Register(key, false);
        break;
    default:
        break;
    }
    return locerr::NoError;
}

// Setting while iterating is fine because Set only overwrites the value in an existing node and
// neither adds nor removes one. In a CLocatingParameters this gives the empty values, not the
// starting ones: "Town.Penalty.FuzzySearch" goes from 250 to 0. Its fixed values are untouched.
void CTypedFieldSet::ResetValues() {
    for (const auto& entry : m_bools.Entries()) {
        m_bools.Set(entry.first, false);
    }
    for (const auto& entry : m_longs.Entries()) {
        m_longs.Set(entry.first, 0);
    }
    for (const auto& entry : m_strings.Entries()) {
        m_strings.Set(entry.first, Utf8String());
    }
}

// Neither key nor flag is looked at, so even a registered name gets this answer and the caller's
// variable keeps its content. Reads without the flag still reach the typed store.
int32_t CParameterSet::GetBool(const Utf8String&, bool, bool&) const {
    return locerr::InvalidParameter;
}

int32_t CParameterSet::GetString(const Utf8String&, bool, Utf8String&) const {
    return locerr::InvalidParameter;
}

int32_t CParameterSet::GetLong(const Utf8String&, bool, int32_t&) const {
    return locerr::InvalidParameter;
}

namespace {

// Each row gives type, scope, fixed value and the key without prefix; the constructor adds "Town."
// where the scope asks for it. The fixed value is read only for town and plain rows and is not the
// starting value of the registered name, which comes from kInitialValues or is empty.
constexpr ParameterDefinition kDefinitions[] = {
    {ptSTRING, psSHARED, 0, "AddressFormat"},
    {ptLONG, psSHARED, 0, "AddressInputMode"},
    {ptLONG, psPLAIN, 0, "AsteriskMode"},
    {ptBOOL, psSHARED, 0, "CheckArtificialTownCharacterization"},
    {ptBOOL, psSHARED, 0, "City.OmitCity2"},
    {ptBOOL, psSHARED, 0, "City.ReturnAllCity2"},
    {ptLONG, psSHARED, 0, "Country.CodeType"},
    {ptBOOL, psSHARED, 0, "Engine.AddressSearch.Enable"},
    {ptBOOL, psSHARED, 0, "Engine.CombinedTransportSearch.Enable"},
    {ptLONG, psSHARED, 0, "Suggestions.MaxResults"},
    {ptLONG, psSHARED, 0, "Engine.CitySearchTimeout"},
    {ptLONG, psSHARED, 0, "Engine.MaxResults"},
    {ptBOOL, psSHARED, 0, "Engine.StopOnResultListOverflow"},
    {ptLONG, psSHARED, 0, "Engine.StreetSearchTimeout"},
    {ptLONG, psBOTH, 0, "FieldWeight.City"},
    {ptLONG, psBOTH, 0, "FieldWeight.City2"},
    {ptLONG, psBOTH, 0, "FieldWeight.HouseNr"},
    {ptLONG, psBOTH, 0, "FieldWeight.Postcode"},
    {ptLONG, psBOTH, 0, "FieldWeight.Street"},
    {ptBOOL, psSHARED, 0, "HNr.DetectRanges"},
    {ptBOOL, psSHARED, 0, "HNr.FilterDuplicates"},
    {ptLONG, psSHARED, 0, "HNr.Offset"},
    {ptBOOL, psSHARED, 0, "HNr.Interpolate"},
    {ptSTRING, psSHARED, 0, "HNr.RangeSeparators"},
    {ptBOOL, psSHARED, 0, "Intersections.Enable"},
    {ptSTRING, psSHARED, 0, "Intersections.Separators"},
    {ptBOOL, psSHARED, 0, "MultiwordIndex.Enable"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatAdditionalWordsAsExact"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatAsteriskAsAdditonalWord"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatAsteriskWithAdditionalWordsAsAsterisk"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatNoMatchAsAsteriskWithAdditionalWords"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatStreetAdditionalWordsAsExact"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatStreetAsteriskAsAdditonalWord"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatStreetAsteriskWithAdditionalWordsAsAsterisk"},
    {ptBOOL, psBOTH, 0, "ParetoFilter.TreatStreetNoMatchAsAsteriskWithAdditionalWords"},
    {ptLONG, psPLAIN, 3, "Penalty.AddCity2ToResultList"},
    {ptLONG, psPLAIN, 3, "Penalty.AddCityToResultList"},
    {ptLONG, psBOTH, 0, "Penalty.AddHouseNrToResultList"},
    {ptLONG, psBOTH, 0, "Penalty.AddIntersectionToResultList"},
    {ptLONG, psPLAIN, 3, "Penalty.AddPostcodeToResultList"},
    {ptLONG, psBOTH, 0, "Penalty.AddStreetToResultList"},
    {ptLONG, psPLAIN, 0, "Penalty.AsteriskResult"},
    {ptLONG, psTOWN, 0, "Penalty.TownAsteriskResult"},
    {ptLONG, psTOWN, 0, "Penalty.StreetAsteriskResult"},
    {ptLONG, psPLAIN, 3, "Penalty.BinaryCity2Search"},
    {ptLONG, psPLAIN, 3, "Penalty.BinaryCitySearch"},
    {ptLONG, psPLAIN, 3, "Penalty.BinaryGlobalCity2Search"},
    {ptLONG, psPLAIN, 3, "Penalty.BinaryGlobalPostcodeSearch"},
    {ptLONG, psBOTH, 0, "Penalty.BinaryIntersectionStreetSearch"},
    {ptLONG, psPLAIN, 3, "Penalty.BinaryPostcodeSearch"},
    {ptLONG, psBOTH, 0, "Penalty.BinaryStreetSearch"},
    {ptLONG, psTOWN, 3, "Penalty.BinarySearch"},
    {ptLONG, psPLAIN, 3, "Penalty.FuzzyCity2Search"},
    {ptLONG, psPLAIN, 3, "Penalty.FuzzyCitySearch"},
    {ptLONG, psPLAIN, 3, "Penalty.FuzzyGlobalCity2Search"},
    {ptLONG, psBOTH, 0, "Penalty.FuzzyIntersectionStreetSearch"},
    {ptLONG, psPLAIN, 3, "Penalty.FuzzyPostcodeSearch"},
    {ptLONG, psBOTH, 0, "Penalty.FuzzyStreetSearch"},
    {ptLONG, psTOWN, 3, "Penalty.FuzzySearch"},
    {ptLONG, psPLAIN, 3, "Penalty.GetAllCity2"},
    {ptLONG, psPLAIN, 3, "Penalty.GetAllPostcode"},
    {ptLONG, psBOTH, 0, "Penalty.GlobalPostcodeAddMissing0Base"},
    {ptLONG, psBOTH, 0, "Penalty.GlobalPostcodeAddMissing0Increment"},
    {ptLONG, psBOTH, 0, "Penalty.GlobalPostcodeCuttingBase"},
    {ptLONG, psBOTH, 0, "Penalty.GlobalPostcodeCuttingIncrement"},
    {ptLONG, psSHARED, 0, "Penalty.HouseNumberRangeFirstNr"},
    {ptLONG, psSHARED, 0, "Penalty.HouseNumberRangeSecondNr"},
    {ptLONG, psSHARED, 0, "Penalty.HouseNumberSearch"},
    {ptLONG, psBOTH, 0, "Penalty.MaxDynamic"},
    {ptLONG, psPLAIN, 3, "Penalty.PhoneticCity2Search"},
    {ptLONG, psPLAIN, 3, "Penalty.PhoneticCitySearch"},
    {ptLONG, psPLAIN, 3, "Penalty.PhoneticGlobalCity2Search"},
    {ptLONG, psBOTH, 0, "Penalty.PhoneticIntersectionStreetSearch"},
    {ptLONG, psBOTH, 0, "Penalty.PhoneticStreetSearch"},
    {ptLONG, psTOWN, 3, "Penalty.PhoneticSearch"},
    {ptLONG, psPLAIN, 3, "Penalty.PostcodeAddMissing0Base"},
    {ptLONG, psPLAIN, 3, "Penalty.PostcodeAddMissing0Increment"},
    {ptLONG, psPLAIN, 3, "Penalty.PostcodeCuttingBase"},
    {ptLONG, psPLAIN, 3, "Penalty.PostcodeCuttingIncrement"},
    {ptLONG, psSHARED, 0, "Penalty.StateMismatch"},
    {ptLONG, psBOTH, 0, "Penalty.StreetHNrCombination.SplitHNr"},
    {ptLONG, psBOTH, 0, "Penalty.StreetHNrCombination.Street1AddOn"},
    {ptLONG, psBOTH, 0, "Penalty.StreetHNrCombination.Street2AddOn"},
    {ptLONG, psBOTH, 0, "Penalty.StreetHNrCombination.UseCompleteInput"},
    {ptLONG, psPLAIN, 3, "Penalty.SwapAndSplit.SingleAffix"},
    {ptLONG, psPLAIN, 3, "Penalty.SwapAndSplit.Split"},
    {ptLONG, psPLAIN, 3, "Penalty.SwapAndSplit.Swap"},
    {ptLONG, psTOWN, 3, "Penalty.PostcodeOnlySearch"},
    {ptLONG, psTOWN, 3, "Penalty.UnionSearch"},
    {ptBOOL, psSHARED, 0, "Postcode.Aggregate"},
    {ptLONG, psSHARED, 0, "Postcode.LengthDifferenceMalus"},
    {ptLONG, psSHARED, 0, "Postcode.Missing0Malus"},
    {ptLONG, psSHARED, 0, "Postcode.NumericalMalus"},
    {ptLONG, psSHARED, 0, "Postcode.RepPostcodeMalus"},
    {ptLONG, psSHARED, 0, "Postcode.SpaceMalus"},
    {ptBOOL, psSHARED, 0, "Region.CheckState"},
    {ptLONG, psSHARED, 0, "Region.CodeType"},
    {ptSTRING, psSHARED, 0, "Result.Language"},
    {ptLONG, psSHARED, 0, "Score.MinFieldScore"},
    {ptLONG, psSHARED, 0, "Score.MinPostcodeScore"},
    {ptLONG, psSHARED, 0, "Score.MaxDeltaToBest"},
    {ptBOOL, psSHARED, 0, "Search.Binary"},
    {ptBOOL, psSHARED, 0, "Search.Fuzzy"},
    {ptBOOL, psSHARED, 0, "Search.EnableNewFuzzy"},
    {ptBOOL, psSHARED, 0, "Search.Phonetic"},
    {ptLONG, psSHARED, 0, "Street.HNrPosition"},
    {ptBOOL, psSHARED, 0, "Street.ReturnAllHNr"},
    {ptBOOL, psSHARED, 0, "Street.SplitHNr"},
    {ptLONG, psSHARED, 0, "SwapAndSplitMode"},
    {ptBOOL, psTOWN, 0, "Active"},
    {ptLONG, psSHARED, 0, "Weight.MinSubwordWeight"},
    {ptLONG, psSHARED, 0, "Weight.MissingWordFactor"},
    {ptLONG, psSHARED, 0, "Weight.Threshold"},
    {ptSTRING, psSHARED, 0, "Preprocessor.WordSeparators"},
    {ptLONG, psTOWN, 3, "Penalty.AddTownToResultList"},
    {ptBOOL, psTOWN, 0, "GetAllCity2"},
    {ptBOOL, psTOWN, 0, "GetAllPostcode"},
    {ptSTRING, psTOWN, 0, "SingleFieldSeparators"},
    {ptLONG, psTOWN, 3, "Penalty.StreetUnionSearch"},
    {ptBOOL, psTOWN, 0, "PreferFirstWordMatches"},
    {ptBOOL, psSHARED, 0, "Postcode.Exact"},
    {ptBOOL, psTOWN, 1, "PreferStreetOnCityStreetConflicts"},
    {ptBOOL, psSHARED, 0, "ExtensiveSearch"},
    {ptBOOL, psSHARED, 0, "Postcode.Prefer"},
};

// Registered names whose value after construction is not the empty value of their type.
struct InitialValue {
    // The full registered name, so a town variant is written with its prefix.
    const char* name;
    int32_t value; // a long, or a bool as 0 or 1
};

// A name missing here starts at 0, false or empty text. Texts cannot be given a start value in
// this table, and a name that matches no registered long or bool is dropped without an error.
constexpr InitialValue kInitialValues[] = {
    {"Engine.AddressSearch.Enable", 1},
    {"Suggestions.MaxResults", 5},
    {"HNr.Interpolate", 1},
    {"Town.Penalty.AddHouseNrToResultList", 1},
    {"Town.Penalty.AddStreetToResultList", 1},
    {"Town.Penalty.TownAsteriskResult", 65},
    {"Town.Penalty.StreetAsteriskResult", 1},
    {"Town.Penalty.FuzzyIntersectionStreetSearch", -1},
    {"Town.Penalty.FuzzyStreetSearch", 50},
    {"Town.Penalty.FuzzySearch", 250},
    {"Town.Penalty.GlobalPostcodeAddMissing0Base", 200},
    {"Town.Penalty.GlobalPostcodeAddMissing0Increment", 2000},
    {"Town.Penalty.GlobalPostcodeCuttingBase", 2550},
    {"Town.Penalty.GlobalPostcodeCuttingIncrement", 2000},
    {"Penalty.HouseNumberRangeFirstNr", 1},
    {"Penalty.HouseNumberRangeSecondNr", 1},
    {"Town.Penalty.MaxDynamic", 150},
    {"Town.Penalty.PhoneticIntersectionStreetSearch", -1},
    {"Town.Penalty.PhoneticStreetSearch", 25},
    {"Town.Penalty.PhoneticSearch", 125},
    {"Penalty.StateMismatch", -1},
    {"Town.Penalty.StreetHNrCombination.SplitHNr", 1},
    {"Town.Penalty.StreetHNrCombination.Street1AddOn", 10},
    {"Town.Penalty.StreetHNrCombination.Street2AddOn", 20},
    {"Town.Penalty.PostcodeOnlySearch", 2350},
    {"Town.Penalty.UnionSearch", 2150},
    {"Town.Penalty.AddTownToResultList", 55},
    {"Town.Penalty.StreetUnionSearch", 77},
    {"Town.PreferStreetOnCityStreetConflicts", 1},
};

} // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and costs no
// copy.
std::span<const ParameterDefinition> GetParameterDefinitions() noexcept {
    return kDefinitions;
}

CLocatingParameters::CLocatingParameters() {
    for (const ParameterDefinition& def : kDefinitions) {
        const Utf8String key(def.key);
        const Utf8String townKey = Utf8String(kTownPrefix) + key;
        switch (def.scope) {
        case psTOWN:
        case psPLAIN: {
            const bool town = def.scope == psTOWN;
            // The registered name starts empty; the fixed value is kept apart, in the maps filled
            // below, where the setters do not reach it.
            Register(town ? townKey : key, def.type);
            // Both kinds of fixed value are stored under the bare key, because TownRead searches
            // them with the key as the caller passed it, without the prefix.
            if (def.type == ptLONG) {
                (town ? m_townLongs : m_plainLongs)[key] = def.fixedValue;
            } else if (def.type == ptBOOL) {
                (town ? m_townBools : m_plainBools)[key] = def.fixedValue != 0;
            } else {
                (town ? m_townStrings : m_plainStrings)[key] = Utf8String();
            }
            break;
        }
        // No fixed value is needed: a town read finds no town variant and falls through to this
        // one registered value.
        case psSHARED:
            Register(key, def.type);
            break;
        // Two independent values: setting "FieldWeight.City" leaves "Town.FieldWeight.City" as it
        // was.
        case psBOTH:
            Register(townKey, def.type);
            Register(key, def.type);
            break;
        }
    }
    // Must follow the registration loop, since Set does not insert and would have no effect on
    // names not yet there.
    for (const InitialValue& initial : kInitialValues) {
        const Utf8String name(initial.name);
        // The table carries no type, so the long map is asked first and everything else is taken
        // as a bool, where any number but 0 means true.
        if (m_longs.Contains(name)) {
            m_longs.Set(name, initial.value);
        } else {
            m_bools.Set(name, initial.value != 0);
        }
    }
}

// Resolves a key in up to four steps and stops at the first hit. For "Penalty.FuzzySearch", a town
// definition with fixed value 3, a new set gives 250 with the flag, from the registered town
// variant, and 3 without it. For "Penalty.BinaryCitySearch", a plain definition with fixed value
// 3, it gives 3 with the flag and the registered 0 without it.
template <typename T>
int32_t CLocatingParameters::TownRead(const CParameterMap<T>& values,
                                      const std::map<Utf8String, T>& plain,
                                      const std::map<Utf8String, T>& town, const Utf8String& key,
                                      bool townFlag, T& value) {
    if (townFlag) {
        // The temporary TownKey lasts until the lookup has returned, so its view is valid for the
        // call.
        if (values.Get(TownKey(key).View(), value) == locerr::NoError) {
            return locerr::NoError;
        }
        // Comes before the registered plain value on purpose of order: once
        // "Penalty.BinaryCitySearch" is set to 7, a town read still gives 3, and only a read
        // without the flag gives 7.
        if (auto it = plain.find(key); it != plain.end()) {
            value = it->second;
            return locerr::NoError;
        }
    }
    // Serves reads without the flag, and town reads of shared names such as "Engine.MaxResults".
    if (values.Get(key, value) == locerr::NoError) {
        return locerr::NoError;
    }
    // Answers a read without the flag for a name that exists only as a town variant.
    // "SingleFieldSeparators" thus gives empty text and success, not an error.
    if (auto it = town.find(key); it != town.end()) {
        value = it->second;
        return locerr::NoError;
    }
    return locerr::InvalidParameter;
}

// The plain map goes before the town map. Both have the same type, so swapping them would compile
// and exchange the two fixed values.
int32_t CLocatingParameters::GetBool(const Utf8String& key, bool town, bool& value) const {
    return TownRead(m_bools, m_plainBools, m_townBools, key, town, value);
}

int32_t CLocatingParameters::GetString(const Utf8String& key, bool town, Utf8String& value) const {
    return TownRead(m_strings, m_plainStrings, m_townStrings, key, town, value);
}

// After construction "Penalty.MaxDynamic" reads 150 with town set and 0 without, as it is
// registered in both forms and only the town form has a starting value.
int32_t CLocatingParameters::GetLong(const Utf8String& key, bool town, int32_t& value) const {
    return TownRead(m_longs, m_plainLongs, m_townLongs, key, town, value);
}
