/*
 * Holds the fixed result field names in two tables, one with their ids and one with their value
 * types, and implements the containers that keep values under such names. The id lookups walk the
 * first table from the front. ResultValueSet keeps a separate container for each value type:
 * AddField chooses it by the type, and each getter searches only its own, so a field has to be
 * added with the right type before it can be read. ResultFieldTypes fills itself from the second
 * table when it is constructed. NullValueSet takes the same kind of calls, stores nothing and
 * reports success.
 */
#include "kernel/locating/search/ResultFields.h"

#include <algorithm>
#include <cstring>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"

namespace {

// Ids ascend except where a name stands before a field of lower id.
constexpr ResultFieldId kFieldIds[] = {
    {"Country", 0},
    {"State", 1},
    {"AdminRegion", 2},
    {"City", 3},
    {"City2", 4},
    {"PostalCode", 5},
    {"Street", 6},
    {"HouseNr", 7},
    {"CoordX", 8},
    {"CoordY", 9},
    {"DetailLevel", 10},
    {"DetailLevel.Description", 11},
    {"Population", 12},
    {"ExtensionClass", 13},
    {"Level", 14},
    {"IsCityDistrict", 15},
    {"Country.Name", 25},
    {"Country.ISO2", 16},
    {"Country.ISO3", 17},
    {"Country.CountryCodePlate", 18},
    {"Country.DialingCode", 19},
    {"Country.Capital", 20},
    {"HouseNr.Side", 21},
    {"HouseNr.Structure", 22},
    {"HouseNr.StartFormat", 23},
    {"HouseNr.EndFormat", 24},
    {"Appendix", 26},
    {"Score.TotalScore", 27},
    {"Score.FinalPenalty", 28},
    {"FoundBy.City", 29},
    {"FoundBy.City2", 30},
    {"FoundBy.Postcode", 31},
    {"FoundBy.Street", 32},
    {"FoundBy.HouseNr", 33},
    {"SwapAndSplitMode", 34},
    {"AdminX", 35},
    {"AdminY", 36},
    {"StreetX", 37},
    {"StreetY", 38},
    {"ParentCity", 39},
    {"HouseNrDirectory", 40},
    {"Score.TownScore", 41},
    {"Score.CityScore", 42},
    {"Score.City2Score", 43},
    {"Score.PostalCodeScore", 44},
    {"Score.StreetScore", 45},
    {"Score.HNrScore", 46},
    {"ArtificialTownCharacterization", 49},
    {"Classification", 47},
    {"Classification.Description", 48},
    {"AddressClassification", 50},
    {"AddressClassification.Description", 51},
    {"PostalCode.Characteristics", 52},
    {"PostalCode.Classification", 53},
    {"PostalCode.Classification.Description", 54},
    {"Town.Characteristics", 55},
    {"Town.Classification", 56},
    {"Town.Classification.Description", 57},
    {"Street.Characteristics", 58},
    {"Street.Classification", 59},
    {"Street.Classification.Description", 60},
    {"HouseNr.Characteristics", 61},
    {"HouseNr.Classification", 62},
    {"HouseNr.Classification.Description", 63},
    {"AdditionalText.Characteristics", 64},
    {"AdditionalText.Classification", 65},
    {"AdditionalText.Classification.Description", 66},
    {"IDHigh", 70},
    {"IDLow", 71},
    {"MatchingPostalCodeDigits", 67},
    {"NumberOfUnmatchedWords", 68},
    {"UnmatchedWords", 69},
    {"CombinedTransport.Start.Location.CountryCode", 72},
    {"CombinedTransport.Start.Location.Coordinate.X", 73},
    {"CombinedTransport.Start.Location.Coordinate.Y", 74},
    {"CombinedTransport.Start.Location.Tile.X", 75},
    {"CombinedTransport.Start.Location.Tile.Y", 76},
    {"CombinedTransport.Start.Location.Node.X", 77},
    {"CombinedTransport.Start.Location.Node.Y", 78},
    {"CombinedTransport.Start.Location.Node.N", 79},
    {"CombinedTransport.Start.VirtualNode.X", 80},
    {"CombinedTransport.Start.VirtualNode.Y", 81},
    {"CombinedTransport.Start.Name", 82},
    {"CombinedTransport.Destination.Location.CountryCode", 83},
    {"CombinedTransport.Destination.Location.Coordinate.X", 84},
    {"CombinedTransport.Destination.Location.Coordinate.Y", 85},
    {"CombinedTransport.Destination.Location.Tile.X", 86},
    {"CombinedTransport.Destination.Location.Tile.Y", 87},
    {"CombinedTransport.Destination.Location.Node.X", 88},
    {"CombinedTransport.Destination.Location.Node.Y", 89},
    {"CombinedTransport.Destination.Location.Node.N", 90},
    {"CombinedTransport.Destination.VirtualNode.X", 91},
    {"CombinedTransport.Destination.VirtualNode.Y", 92},
    {"CombinedTransport.Destination.Name", 93},
    {"CombinedTransport.Id", 94},
    {"CombinedTransport.Name", 95},
    {"CombinedTransport.Duration", 96},
    {"CombinedTransport.NetworkLevel", 97},
    {"CombinedTransport.Type", 98},
    {"CombinedTransport.IsBlockedForCars", 99},
    {"CombinedTransport.IsBlockedForVans", 100},
    {"CombinedTransport.IsBlockedForTrucks", 101},
    {"CombinedTransport.IsBlockedForCombustibleGoods", 102},
    {"CombinedTransport.IsBlockedForHazardousGoods", 103},
    {"CombinedTransport.IsBlockedForMotorcycles", 104},
    {"CombinedTransport.IsBlockedForBicycles", 105},
    {"CombinedTransport.IsBlockedForCampers", 106},
    {"CombinedTransport.IsBlockedForBuses", 107},
    {"CombinedTransport.IsBlockedForPedestrians", 108},
    {"CombinedTransport.Start.Country", 109},
    {"CombinedTransport.Destination.Country", 110},
};

// Ties a field name to the type that decides which container of a ResultValueSet holds it. The
// name has to be spelled exactly as in the id table, since the two tables are linked by nothing
// but the text. "Address" has a type here but no id.
struct FieldType {
    // Points to a string literal, so it stays valid for the whole run and nobody frees it.
    const char* name;
    EResultFieldType type;
};

// The fields of a result row in the order they are declared.
constexpr FieldType kFieldTypes[] = {
    {"Country", rftString},
    {"State", rftString},
    {"AdminRegion", rftString},
    {"City", rftString},
    {"City2", rftString},
    {"PostalCode", rftString},
    {"Street", rftString},
    {"HouseNr", rftString},
    {"CoordX", rftLong},
    {"CoordY", rftLong},
    {"DetailLevel", rftLong},
    {"DetailLevel.Description", rftString},
    {"Population", rftLong},
    {"ExtensionClass", rftLong},
    {"Level", rftLong},
    {"IsCityDistrict", rftBool},
    {"Country.ISO2", rftString},
    {"Country.ISO3", rftString},
    {"Country.CountryCodePlate", rftString},
    {"Country.DialingCode", rftString},
    {"Country.Capital", rftString},
    {"HouseNr.Side", rftLong},
    {"HouseNr.Structure", rftLong},
    {"HouseNr.StartFormat", rftLong},
    {"HouseNr.EndFormat", rftLong},
    {"Country.Name", rftString},
    {"Appendix", rftString},
    {"Score.TotalScore", rftLong},
    {"Score.FinalPenalty", rftLong},
    {"FoundBy.City", rftLong},
    {"FoundBy.City2", rftLong},
    {"FoundBy.Postcode", rftLong},
    {"FoundBy.Street", rftLong},
    {"FoundBy.HouseNr", rftLong},
    {"SwapAndSplitMode", rftLong},
    {"AdminX", rftLong},
    {"AdminY", rftLong},
    {"StreetX", rftLong},
    {"StreetY", rftLong},
    {"ParentCity", rftString},
    {"HouseNrDirectory", rftLong},
    {"Score.TownScore", rftLong},
    {"Score.CityScore", rftLong},
    {"Score.City2Score", rftLong},
    {"Score.PostalCodeScore", rftLong},
    {"Score.StreetScore", rftLong},
    {"Score.HNrScore", rftLong},
    {"Classification", rftLong},
    {"Classification.Description", rftString},
    {"ArtificialTownCharacterization", rftLong},
    {"AddressClassification", rftLong},
    {"AddressClassification.Description", rftString},
    {"PostalCode.Characteristics", rftLong},
    {"PostalCode.Classification", rftLong},
    {"PostalCode.Classification.Description", rftString},
    {"Town.Characteristics", rftLong},
    {"Town.Classification", rftLong},
    {"Town.Classification.Description", rftString},
    {"Street.Characteristics", rftLong},
    {"Street.Classification", rftLong},
    {"Street.Classification.Description", rftString},
    {"HouseNr.Characteristics", rftLong},
    {"HouseNr.Classification", rftLong},
    {"HouseNr.Classification.Description", rftString},
    {"AdditionalText.Characteristics", rftLong},
    {"AdditionalText.Classification", rftLong},
    {"AdditionalText.Classification.Description", rftString},
    {"MatchingPostalCodeDigits", rftLong},
    {"NumberOfUnmatchedWords", rftLong},
    {"UnmatchedWords", rftString},
    {"Address", rftString},
    {"IDHigh", rftLong},
    {"IDLow", rftLong},
    {"CombinedTransport.Start.Location.CountryCode", rftLong},
    {"CombinedTransport.Start.Location.Coordinate.X", rftLong},
    {"CombinedTransport.Start.Location.Coordinate.Y", rftLong},
    {"CombinedTransport.Start.Location.Tile.X", rftLong},
    {"CombinedTransport.Start.Location.Tile.Y", rftLong},
    {"CombinedTransport.Start.Location.Node.X", rftLong},
    {"CombinedTransport.Start.Location.Node.Y", rftLong},
    {"CombinedTransport.Start.Location.Node.N", rftLong},
    {"CombinedTransport.Start.VirtualNode.X", rftLong},
    {"CombinedTransport.Start.VirtualNode.Y", rftLong},
    {"CombinedTransport.Start.Name", rftString},
    {"CombinedTransport.Destination.Location.CountryCode", rftLong},
    {"CombinedTransport.Destination.Location.Coordinate.X", rftLong},
    {"CombinedTransport.Destination.Location.Coordinate.Y", rftLong},
    {"CombinedTransport.Destination.Location.Tile.X", rftLong},
    {"CombinedTransport.Destination.Location.Tile.Y", rftLong},
    {"CombinedTransport.Destination.Location.Node.X", rftLong},
    {"CombinedTransport.Destination.Location.Node.Y", rftLong},
    {"CombinedTransport.Destination.Location.Node.N", rftLong},
    {"CombinedTransport.Destination.VirtualNode.X", rftLong},
    {"CombinedTransport.Destination.VirtualNode.Y", rftLong},
    {"CombinedTransport.Destination.Name", rftString},
    {"CombinedTransport.Id", rftString},
    {"CombinedTransport.Name", rftString},
    {"CombinedTransport.Duration", rftLong},
    {"CombinedTransport.NetworkLevel", rftLong},
    {"CombinedTransport.Type", rftLong},
    {"CombinedTransport.IsBlockedForCars", rftBool},
    {"CombinedTransport.IsBlockedForVans", rftBool},
    {"CombinedTransport.IsBlockedForTrucks", rftBool},
    {"CombinedTransport.IsBlockedForCombustibleGoods", rftBool},
    {"CombinedTransport.IsBlockedForHazardousGoods", rftBool},
    {"CombinedTransport.IsBlockedForMotorcycles", rftBool},
    {"CombinedTransport.IsBlockedForBicycles", rftBool},
    {"CombinedTransport.IsBlockedForCampers", rftBool},
    {"CombinedTransport.IsBlockedForBuses", rftBool},
    {"CombinedTransport.IsBlockedForPedestrians", rftBool},
    {"CombinedTransport.Start.Country", rftString},
    {"CombinedTransport.Destination.Country", rftString},
};

} // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and may be
// kept by the caller.
std::span<const ResultFieldId> ResultFieldIdTable() noexcept {
    return kFieldIds;
}

// The id can't serve as an index into the table: position 16 holds "Country.Name" with id 25,
// while id 16, "Country.ISO2", stands one place later. Hence the search by value.
const char* ResultFieldName(int32_t id) noexcept {
    for (const ResultFieldId& field : kFieldIds) {
        if (field.id == id) {
            return field.name;
        }
    }
    // Reached for an id that no row has, such as -1 or 111; callers have to test for null before
    // using the name as text.
    return nullptr;
}

// The result is optional because 0 is a real id, that of "Country", and so can't stand for "not
// found".
std::optional<int32_t> ResultFieldIdOf(const Utf8String& name) noexcept {
    for (const ResultFieldId& field : kFieldIds) {
        // Compares the whole name and respects case: "City" does not hit "City2", and "city" finds
        // nothing.
        if (std::strcmp(field.name, name.CStr()) == 0) {
            return field.id;
        }
    }
    return std::nullopt;
}

// Creates the field with the neutral value of its type: 0, an empty text or false. The return
// value is 0 in every case, so it doesn't tell whether a field was added.
int32_t ResultValueSet::AddField(const Utf8String& name, int32_t type) {
    switch (type) {
    case rftLong:
        // emplace leaves a name that is already there untouched, so adding a long field again does
        // not reset its value to 0. The same holds for the other two types.
        m_longs.emplace(name, 0);
        break;
    case rftString:
        m_strings.emplace(name, Utf8String());
        break;
    case rftBool:
        m_bools.emplace(name, false);
        break;
    default:
        // A type outside the three adds no field; a later getter for that name then returns
        // InvalidParameter.
        break;
    }
    return 0;
}

int32_t ResultValueSet::GetFieldCount(int32_t& count) const {
    // The containers are independent of each other, so a name added under two types counts twice.
    count = static_cast<int32_t>(m_bools.size() + m_longs.size() + m_strings.size());
    return 0;
}

// Finds only fields added as rftBool; a name stored as long or string is reported as
// InvalidParameter, with no conversion between types.
int32_t ResultValueSet::GetBool(const Utf8String& name, bool& value) const {
    const auto it = m_bools.find(name);
    if (it == m_bools.end()) {
        // value is left as it was, so the caller must look at the return code before using it.
        return locerr::InvalidParameter;
    }
    value = it->second;
    return 0;
}

// Works like GetBool on the long fields. A field that was added but never given a value succeeds
// with 0, which differs from an unknown name only by the return code.
int32_t ResultValueSet::GetLong(const Utf8String& name, int32_t& value) const {
    const auto it = m_longs.find(name);
    if (it == m_longs.end()) {
        return locerr::InvalidParameter;
    }
    value = it->second;
    return 0;
}

// An added but still empty text is a success too; only a name missing among the string fields
// gives InvalidParameter and leaves value alone.
int32_t ResultValueSet::GetString(const Utf8String& name, Utf8String& value) const {
    const auto it = m_strings.find(name);
    if (it == m_strings.end()) {
        return locerr::InvalidParameter;
    }
    value = it->second;
    return 0;
}

// Returns type and name without the values, grouped by type: bools, then longs, then strings. The
// order in which the fields were added is lost: "City", added before "CoordX", is listed after it
// because strings come last.
std::vector<std::pair<int32_t, Utf8String>> ResultValueSet::ListFields() const {
    std::vector<std::pair<int32_t, Utf8String>> fields;
    // The three sizes add up to the exact number of entries, so the vector does not grow while it
    // is filled.
    fields.reserve(m_bools.size() + m_longs.size() + m_strings.size());
    for (const auto& entry : m_bools) {
        fields.emplace_back(rftBool, entry.first);
    }
    for (const auto& entry : m_longs) {
        fields.emplace_back(rftLong, entry.first);
    }
    for (const auto& entry : m_strings) {
        fields.emplace_back(rftString, entry.first);
    }
    return fields;
}

// Gives one line per field in the same type order as ListFields. With indent 2 a long field
// "CoordX" of value 5 becomes two blanks, the name filled up to 40 characters, a colon and the 5.
std::vector<Utf8String> ResultValueSet::DumpLines(int16_t indent) const {
    std::vector<Utf8String> lines;
    lines.reserve(m_bools.size() + m_longs.size() + m_strings.size());
    // The star in the formats takes its width from an int argument; printing an empty text with
    // that width produces the indentation.
    const int32_t width = indent;
    for (const auto& [name, value] : m_bools) {
        // The 40 is a minimum width, not a limit: "CombinedTransport.IsBlockedForCombustibleGoods"
        // has 46 characters, is written in full and pushes its colon to the right.
        lines.push_back(
            Utf8String::FormatNewUtf8("%*s%-40hhs: %d", width, "", name.CStr(), value ? 1 : 0));
    }
    for (const auto& [name, value] : m_longs) {
        lines.push_back(Utf8String::FormatNewUtf8("%*s%-40hhs: %d", width, "", name.CStr(), value));
    }
    for (const auto& [name, value] : m_strings) {
        lines.push_back(
            Utf8String::FormatNewUtf8("%*s%-40hhs: %hhs", width, "", name.CStr(), value.CStr()));
    }
    return lines;
}

void ResultValueSet::Dump(int16_t indent) const {
    // All lines are built before the first is logged, whatever the log level. The loop keeps the
    // returned vector alive until it ends, so the line references stay valid.
    for (const Utf8String& line : DumpLines(indent)) {
        LogText("ZudoradaZev", loglevel::Detail, line.CStr());
    }
}

ResultFieldTypes::ResultFieldTypes() {
    // No name occurs twice in the table, so the set ends up with one field per row. The table
    // order does not matter here, since the fields are sorted into containers by type.
    for (const FieldType& field : kFieldTypes) {
        AddField(Utf8String(field.name), field.type);
    }
}

// Returns success without writing the count, so a caller sees the number it put in beforehand; it
// should start from 0.
int32_t NullValueSet::GetFieldCount(int32_t&) const {
    return 0;
}
// Appends nothing and does not clear the list either; entries already in it remain.
int32_t NullValueSet::ListFields(std::vector<std::pair<int32_t, Utf8String>>&) const {
    return 0;
}
// Unlike ResultValueSet, an unknown name is no error here: each getter returns 0 and leaves the
// caller's variable as it was, so the return code can't show that a value was delivered.
int32_t NullValueSet::GetBool(const Utf8String&, bool&) const {
    return 0;
}
int32_t NullValueSet::GetLong(const Utf8String&, int32_t&) const {
    return 0;
}
int32_t NullValueSet::GetString(const Utf8String&, Utf8String&) const {
    return 0;
}
// The setters drop the value and report success, so reading the same name afterwards does not
// bring it back.
int32_t NullValueSet::SetBool(const Utf8String&, bool) {
    return 0;
}
int32_t NullValueSet::SetLong(const Utf8String&, int32_t) {
    return 0;
}
int32_t NullValueSet::SetString(const Utf8String&, const Utf8String&) {
    return 0;
}
