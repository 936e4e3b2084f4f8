/*
 * Turns search results into named, typed values for a host to read. GetResult reads one row of the
 * borrowed list into a local record and passes it to Export, which spreads it over the fields of
 * the single current result; without a list the row comes from the suggestion texts. The count and
 * the two flags are a snapshot, so UpdateResultParameters has to run again after the list or the
 * suggestions change.
 */
#include "kernel/locating/search/ResultSet.h"

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/ResultFields.h"
#include "kernel/locating/search/ResultList.h"

namespace {

constexpr int32_t kIndexInvalid = -4602;

constexpr const char* kInputFields[] = {"Country",    "State",  "City",    "City2",
                                        "PostalCode", "Street", "HouseNr", "Address"};

// Indexed by the classification code, so a text has to sit at the position of its code: 4 reads
// "Exact", 5 "Unique".
constexpr const char* kClassificationTexts[] = {"Not classified", "Low",   "Medium",
                                                "High",           "Exact", "Unique"};
// A different scale from the one above: code 4 is "Medium" here but "Exact" there, so the two
// tables cannot stand in for each other.
constexpr const char* kPartClassificationTexts[] = {
    "Not Classified", "No Result", "No Input", "Low", "Medium", "High", "Partially Exact", "Exact"};

// N is taken from the table passed in, so the bound follows a table that grows. With the six
// overall texts, code 5 gives "Unique", while 6 and -1 give an empty text.
template <size_t N> const char* TextOf(const char* const (&texts)[N], int32_t code) {
    return code >= 0 && code < static_cast<int32_t>(N) ? texts[code] : "";
}

} // namespace

CInputAddressSet::CInputAddressSet() {
    for (const char* name : kInputFields) {
        Register(name, ptSTRING);
    }
}

CResultFieldSet::CResultFieldSet() {
    for (const auto& [type, name] : ResultFieldTypes().ListFields()) {
        Register(name, type);
    }
}

// Finds the value for one write by its position in Export. The first export looks the name up in
// its map and stores the pointer, and later ones reuse it. This needs maps that keep their values
// at fixed addresses.
template <typename T>
T* CResultFieldSet::SlotOf(size_t call, const char* name, CParameterMap<T>& map) {
    // Compares the addresses of the literals, not their letters; a different address only leads to
    // a new lookup. The stored pointer carries no type, so a name must go through the same map
    // each time for the cast to hold.
    if (call < m_slots.size() && m_slots[call].name == name) {
        return static_cast<T*>(m_slots[call].value);
    }
    T* value = map.Slot(name);
    if (call >= m_slots.size()) {
        m_slots.resize(call + 1);
    }
    // A null from the lookup is stored too, so an unregistered name reports its error again on
    // each later export.
    m_slots[call] = {name, value};
    return value;
}

// The writes have to run unconditionally and in one order. A write skipped for some records would
// shift the positions of those after it and force new lookups.
int32_t CResultFieldSet::Export(const ResultAddress& r) {
    int32_t result = locerr::NoError;
    size_t call = 0;
    auto write = [this, &result, &call](const char* name, auto& map, const auto& value) {
        // The counter rises even when the name is unknown, so the writes after it keep their
        // positions. The error is remembered and the remaining fields are still written.
        auto* slot = SlotOf(call++, name, map);
        if (slot == nullptr) {
            result = locerr::InvalidParameter;
            return;
        }
        *slot = value;
    };
    auto text = [&](const char* name, const Utf8String& value) { write(name, m_strings, value); };
    auto number = [&](const char* name, int32_t value) { write(name, m_longs, value); };
    auto flag = [&](const char* name, bool value) { write(name, m_bools, value); };

    // The row's country is its code by the country code type; "Country.Name" its long name.
    text("Country", r.CountryName);
    text("City", r.Names[niCity]);
    text("City2", r.Names[niCity2]);
    text("Street", r.Names[niStreet]);
    text("HouseNr", r.Names[niHouseNr]);
    text("PostalCode", r.Names[niPostalCode]);
    text("AdminRegion", r.Names[niAdminRegion]);
    text("State", r.Names[niState]);
    number("Score.TotalScore", r.TotalScore);
    number("Score.FinalPenalty", r.FinalPenalty);
    number("SwapAndSplitMode", r.SwapAndSplitMode);
    number("Score.CityScore", r.CityMatch.score);
    number("Score.City2Score", r.City2Match.score);
    number("Score.PostalCodeScore", r.PostcodeMatch.score);
    number("Score.StreetScore", r.StreetMatch.score);
    number("Score.HNrScore", r.HouseNrMatch.score);
    number("Score.TownScore", r.TownMatch.score);

    number("Classification", r.Classification);
    text("Classification.Description", TextOf(kClassificationTexts, r.Classification));
    const struct {
        const char* name;
        const char* description;
        int32_t code;
    } parts[] = {
        {"AddressClassification", "AddressClassification.Description", r.AddressClassification},
        {"PostalCode.Classification", "PostalCode.Classification.Description",
         r.PostalCodeClassification},
        {"Town.Classification", "Town.Classification.Description", r.TownClassification},
        {"Street.Classification", "Street.Classification.Description", r.StreetClassification},
        {"HouseNr.Classification", "HouseNr.Classification.Description", r.HouseNrClassification},
        {"AdditionalText.Classification", "AdditionalText.Classification.Description",
         r.AdditionalTextClassification},
    };
    // Each part fills two fields, the code and its text. A code outside 0 to 7 still goes out as a
    // number, with an empty text beside it.
    for (const auto& part : parts) {
        number(part.name, part.code);
        text(part.description, TextOf(kPartClassificationTexts, part.code));
    }
    // The position is the group number handed to CharacteristicsMask, so the names must follow the
    // order of the groups. If cgCount grew without a new name here, the last entry would be null
    // and still compile.
    constexpr const char* kCharacteristics[cgCount] = {
        "PostalCode.Characteristics", "Town.Characteristics", "Street.Characteristics",
        "HouseNr.Characteristics", "AdditionalText.Characteristics"};
    for (int32_t group = 0; group < cgCount; ++group) {
        number(kCharacteristics[group], r.CharacteristicsMask(group));
    }

    number("CoordX", r.CoordX);
    number("CoordY", r.CoordY);
    number("Population", r.Population);
    number("ExtensionClass", r.ExtensionClass);
    number("Level", r.Level);
    flag("IsCityDistrict", r.IsCityDistrict);
    text("Country.Name", r.CountryLongName);
    text("Country.ISO2", r.CountryISO2);
    text("Country.ISO3", r.CountryISO3);
    text("Country.CountryCodePlate", r.CountryCodePlate);
    text("Country.DialingCode", r.CountryDialingCode);
    text("Country.Capital", r.CountryCapital);
    number("HouseNr.Side", r.HouseNrSide);
    number("HouseNr.Structure", r.HouseNrStructure);
    number("HouseNr.StartFormat", r.HouseNrStartFormat);
    number("HouseNr.EndFormat", r.HouseNrEndFormat);
    text("Appendix", r.Appendix);
    number("AdminX", r.AdminX);
    number("AdminY", r.AdminY);
    number("StreetX", r.StreetX);
    number("StreetY", r.StreetY);
    text("ParentCity", r.ParentCityName);

    number("DetailLevel", r.DetailLevel);
    number("FoundBy.City", r.FoundByCity);
    number("FoundBy.City2", r.FoundByCity2);
    number("FoundBy.Postcode", r.FoundByPostcode);
    number("FoundBy.Street", r.FoundByStreet);
    number("FoundBy.HouseNr", r.FoundByHouseNr);
    number("HouseNrDirectory", r.HouseNrMode);
    number("ArtificialTownCharacterization", r.ArtificialTownCharacterization);
    number("MatchingPostalCodeDigits", r.MatchingPostalCodeDigits);
    number("NumberOfUnmatchedWords", r.NumberOfUnmatchedWords);
    text("UnmatchedWords", r.UnmatchedWords);
    // Clears the text a suggestion may have left here: GetResult fills the same current result
    // from lists and suggestions, and calls Reset only for suggestions.
    text("Address", Utf8String());
    text("DetailLevel.Description", Utf8String(DetailLevelText(r.DetailLevel)));

    const ObjectHandle id = r.ExportedId();
    number("IDHigh", id.high);
    number("IDLow", id.low);

    const GeoObjectEntry& transport = r.CombinedTransport;
    // Names here and the values array below are paired by position: end 1 with i 3 writes the
    // destination's TileX() to "CombinedTransport.Destination.Location.Tile.X". A change in one
    // list needs the same change in the other.
    constexpr const char* kEndFields[2][10] = {
        {"CombinedTransport.Start.Location.CountryCode",
         "CombinedTransport.Start.Location.Coordinate.X",
         "CombinedTransport.Start.Location.Coordinate.Y", "CombinedTransport.Start.Location.Tile.X",
         "CombinedTransport.Start.Location.Tile.Y", "CombinedTransport.Start.Location.Node.X",
         "CombinedTransport.Start.Location.Node.Y", "CombinedTransport.Start.Location.Node.N",
         "CombinedTransport.Start.VirtualNode.X", "CombinedTransport.Start.VirtualNode.Y"},
        {"CombinedTransport.Destination.Location.CountryCode",
         "CombinedTransport.Destination.Location.Coordinate.X",
         "CombinedTransport.Destination.Location.Coordinate.Y",
         "CombinedTransport.Destination.Location.Tile.X",
         "CombinedTransport.Destination.Location.Tile.Y",
         "CombinedTransport.Destination.Location.Node.X",
         "CombinedTransport.Destination.Location.Node.Y",
         "CombinedTransport.Destination.Location.Node.N",
         "CombinedTransport.Destination.VirtualNode.X",
         "CombinedTransport.Destination.VirtualNode.Y"}};
    const TransportLocation* ends[2] = {&transport.start, &transport.destination};
    for (int end = 0; end < 2; ++end) {
        const TransportLocation& at = *ends[end];
        const int32_t values[10] = {at.countryCode,  at.coordinateX, at.coordinateY, at.TileX(),
                                    at.TileY(),      at.nodeX,       at.nodeY,       at.nodeN,
                                    at.virtualNodeX, at.virtualNodeY};
        for (int i = 0; i < 10; ++i) {
            number(kEndFields[end][i], values[i]);
        }
    }
    text("CombinedTransport.Id", transport.id);
    number("CombinedTransport.Duration", static_cast<int32_t>(transport.duration));
    number("CombinedTransport.NetworkLevel", transport.networkLevel);
    number("CombinedTransport.Type", transport.type);
    constexpr const char* kBlocked[tbCount] = {"CombinedTransport.IsBlockedForCars",
                                               "CombinedTransport.IsBlockedForVans",
                                               "CombinedTransport.IsBlockedForTrucks",
                                               "CombinedTransport.IsBlockedForCombustibleGoods",
                                               "CombinedTransport.IsBlockedForHazardousGoods",
                                               "CombinedTransport.IsBlockedForMotorcycles",
                                               "CombinedTransport.IsBlockedForBicycles",
                                               "CombinedTransport.IsBlockedForCampers",
                                               "CombinedTransport.IsBlockedForBuses",
                                               "CombinedTransport.IsBlockedForPedestrians"};
    for (int32_t i = 0; i < tbCount; ++i) {
        flag(kBlocked[i], transport.blockedFor[i]);
    }
    text("CombinedTransport.Name", r.CombinedTransportName);
    text("CombinedTransport.Start.Name", r.CombinedTransportStartName);
    text("CombinedTransport.Destination.Name", r.CombinedTransportDestinationName);
    text("CombinedTransport.Start.Country", r.CombinedTransportStartCountry);
    text("CombinedTransport.Destination.Country", r.CombinedTransportDestinationCountry);
    return result;
}

CResultSet::CResultSet() {
    Register("Length", ptLONG);
    Register("LengthExceeded", ptBOOL);
    Register("TimeoutOccurred", ptBOOL);
}

// A list takes precedence: suggestions still held are not counted while one is set.
int32_t CResultSet::GetResultCount(int32_t& count) const {
    count = m_list != nullptr ? m_list->Count() : static_cast<int32_t>(m_suggestions.size());
    return locerr::NoError;
}

int32_t CResultSet::GetResult(uint32_t index, const CResultFieldSet*& result) {
    if (m_list != nullptr) {
        // The row goes into a local record first, so a failed read returns before the current
        // result or the caller's pointer is touched.
        ResultAddress record;
        const int32_t code = m_list->GetResult(index, record);
        if (code != locerr::NoError) {
            return code;
        }
        m_current.Export(record);
    } else {
        if (index >= m_suggestions.size()) {
            return kIndexInvalid;
        }
        // A suggestion sets a single field, so the fields of a result exported earlier must be
        // emptied first.
        m_current.Reset();
        m_current.SetString("Address", m_suggestions[index]);
    }
    // This is the one shared current result, so a pointer kept from an earlier call now shows the
    // new row.
    result = &m_current;
    return locerr::NoError;
}

// Without a list both flags become false and "Length" counts the suggestions: three of them give
// 3, false, false.
void CResultSet::UpdateResultParameters() {
    const bool hasList = m_list != nullptr;
    int32_t count = 0;
    GetResultCount(count);
    SetLongValue("Length", count);
    SetBoolValue("LengthExceeded", hasList && m_list->HasOverflowed());
    SetBoolValue("TimeoutOccurred", hasList && m_list->HasTimedOut());
}
