/*
 * Turns the candidate that a search task holds into a finished result address and hands it to the
 * result list. Execute drives everything: it sets the database, asks the list about duplicates,
 * runs the fill methods from country down to house number, completes the scores and index handles,
 * then adds the address. The fill methods share the one address and run from general to specific,
 * so a later one may overwrite coordinates or town attributes that an earlier one wrote. Each
 * opens its own cursor or takes the one of an index record, and treats a return of 0 as success; a
 * failed read normally skips just the fields that depend on it.
 */
#include "kernel/locating/search/AddToResultListTask.h"

#include <algorithm>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchSettings.h"

using namespace resultfields;

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kNotInitialized = -4112;
// Only compared against here: a second town or postcode whose found-by value equals this is not
// looked up in FillSecondTown.
constexpr int32_t kFromMapData = 32;
constexpr int32_t kTownPostcode = 8;
constexpr int32_t kCrossingStreet = 512;
constexpr int32_t kLargestStructure = 4;

// Map units to the stored coordinate unit.
int32_t Stored(int32_t mapValue) {
    // The shift is done on the unsigned value because shifting a negative signed number left is
    // not well defined in older C++. 3 becomes 768 and -1 becomes -256, so the marker -1 does not
    // survive scaling and has to be tested before the call. The top eight bits are lost, so map
    // values must lie within -8388608 to 8388607.
    return static_cast<int32_t>(static_cast<uint32_t>(mapValue) << 8);
}

int32_t MoveCity(CityRecordCursor& cursor, const ObjectHandle& handle) {
    return cursor.MoveToRecord(static_cast<uint32_t>(handle.low), handle.high);
}

int32_t MoveLine(LineRecordCursor& cursor, const ObjectHandle& handle) {
    return cursor.MoveToRecord(static_cast<uint32_t>(handle.low),
                               static_cast<uint32_t>(handle.high));
}

} // namespace

AddToResultListTask::AddToResultListTask(bool townLevel) : ResultTask(townLevel) {
    GetLocatingStatistics().Increment(lcTaskAddToResultList);
}

int32_t AddToResultListTask::Execute() {
    StatisticsTimer timer(lcTimeAddToResultList);
    GetLocatingStatistics().Increment(lcTaskAddToResultListExecuted);
    // Stays the return value when database, address or result list is absent; every other path
    // overwrites it.
    int32_t result = kNotInitialized;
    ResultAddress* address = Address();
    if (GetDatabase() != nullptr && address != nullptr && m_pList != nullptr) {
        const int32_t mode = StreetHNrCombinationMode();
        // The list tells the towns, districts and postcodes of two databases apart by the
        // database's name: the address carries its database before the list compares it.
        address->Database =
            m_pResultDatabase != nullptr ? m_pResultDatabase : &GetDatabase()->ResultView();
        // Asked before any map data is read, so a duplicate costs no cursor work. It therefore
        // compares the address as the search left it, without the fields filled below.
        if (m_pList->ResolveDuplicate(*address, address->DetailLevel, mode, m_houseNrText)) {
            GetLocatingStatistics().Increment(lcDupGeneral);
            result = 0;
        } else {
            // Without a country hit the fill methods are skipped, but the address is still
            // completed and added with what it already holds.
            if (Result().Country == nullptr) {
                LogFormat(kChannel, loglevel::Error, "ERROR: No Country available");
            } else {
                FillCountryFields(*address);
                FillTown(*address);
                FillSecondTown(*address);
                // FillStreet empties the house number and sets a street position, so it must run
                // before FillCrossing and FillHouseNumber, which write the more exact values.
                FillStreet(*address);
                FillCrossing(*address);
                FillHouseNumber(*address);
            }
            Complete(*address);
            result = m_pList->AddResult(*address, mode);
        }
    }
    // Runs on every path, also after a duplicate or a missing list, and only once the fill methods
    // and Complete have read their hits.
    Hits().Clear();
    return result;
}

void AddToResultListTask::FillCountryCodesFromIndex(ResultAddress& address,
                                                    PrimaryDataResult<RegionLevel>& country,
                                                    int32_t codeType) {
    // A country drawn as a tiled region of its map carries no codes there; the Region level
    // holds them under its name types 1 to 4, in the lower case of the index.
    RegionPrimaryDataAccess& level = GetDatabase()->Region();
    // The order must match the name types: type 3 uses entry 2, the plate code.
    Utf8String* codes[] = {&address.CountryISO2, &address.CountryISO3, &address.CountryCodePlate,
                           &address.CountryDialingCode};
    // The name type is a setting of the level object itself, so it is saved here and put back
    // after the loop; the loop has no early return that would skip this.
    const int32_t saved = level.NameType();
    RegionLevel::Record record = country.record;
    bool filled = false;
    for (int32_t type = 1; type <= 4; ++type) {
        Utf8String& code = *codes[type - 1];
        level.SetNameType(type);
        // Codes the map record already gave are kept, and no index read is made for them. A name
        // equal to the country's own record name is not taken as a code.
        if (!code.IsEmpty() || level.Fill(record, country.handle, 0, 0, 1) != 0 ||
            record.Name == country.record.Name) {
            continue;
        }
        std::string text = record.Name.CStr();
        // Only the ASCII letters a to z change, so "deu" becomes "DEU", while digits and the bytes
        // of multi-byte UTF-8 characters pass through untouched.
        std::transform(text.begin(), text.end(), text.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        code = Utf8String::FromUtf8(text.c_str());
        filled = true;
    }
    level.SetNameType(saved);
    // If the index added nothing, the country name chosen by FillCountry stands.
    if (!filled) {
        return;
    }
    switch (codeType) {
    case 1:
        address.CountryName = address.CountryISO2;
        break;
    case 2:
        address.CountryName = address.CountryISO3;
        break;
    case 4:
        address.CountryName = address.CountryDialingCode;
        break;
    // These two types keep the country name as it is; the default branch takes the plate code,
    // which includes type 3, the value used without settings.
    case 0:
    case 5:
        break;
    default:
        address.CountryName = address.CountryCodePlate;
        break;
    }
}

void AddToResultListTask::FillCountryFields(ResultAddress& address) {
    const CSearchSettings* settings = GetSettings();
    PrimaryDataResult<RegionLevel>* record = nullptr;
    if (GetDatabase()->Region().GetRecord(Result().Country->HandleId, 0, record) == 0 &&
        record != nullptr) {
        const int32_t codeType = settings != nullptr ? settings->CountryCodeType : 3;
        // The country words that the input did not give are made once every code is known:
        // the codes of a tiled country come from the index after the map record's.
        const bool wordsGiven = !resultfields::CountryWords(address).IsEmpty();
        FillCountry(address, record->PositionCursor(), ResultLanguage(), codeType);
        FillCountryCodesFromIndex(address, *record, codeType);
        if (!wordsGiven) {
            resultfields::CountryWords(address) = Utf8String();
            FillCountryWords(address);
        }
    }
    // Reset even if the country record could not be read, so that FillTown and FillSecondTown
    // start from neutral values and overwrite them only where their reads succeed.
    address.IsCityDistrict = false;
    address.ExtensionClass = 0;
    address.Level = 0;
    address.Population = 0;
}

// Finds the parent region of a town and stores its reference, scaled position and name. For a line
// the passed object is not used; the address's CityHandle takes its place. Any failure before the
// region record is reached leaves the region fields unchanged, while a failed name read still
// keeps reference and position.
void AddToResultListTask::AdminPosition(const ObjectHandle& object, bool isLine,
                                        ResultAddress& address) {
    // A line carries no region of its own: it lies in its town's.
    const ObjectHandle town = isLine ? address.CityHandle : object;
    CityRecordCursor city(&GetDatabase()->Source());
    GeoObjectId region;
    if (town.IsNone() || MoveCity(city, town) != 0 || city.GetParentID(region) != 0) {
        return;
    }
    RegionRecordCursor cursor(&GetDatabase()->Source());
    if (cursor.MoveToRecord(static_cast<uint32_t>(region.low), region.high) != 0) {
        return;
    }
    address.RegionReference = {region.low, region.high};
    address.AdminX = Stored(cursor.GetX());
    address.AdminY = Stored(cursor.GetY());
    Utf8String name;
    int32_t found = 0;
    if (cursor.GetName(ResultLanguage(), name, found) == 0) {
        address.Names[niAdminRegion] = name;
    }
}

void AddToResultListTask::FillTown(ResultAddress& address) {
    if (address.CityHandle.IsNone()) {
        return;
    }
    CityRecordCursor city(&GetDatabase()->Source());
    if (MoveCity(city, address.CityHandle) != 0) {
        return;
    }
    int32_t found = 0;
    // Position, postcode, region and appendix come from the town only when the town itself is the
    // result; the attributes further down are filled for every detail level.
    if (address.DetailLevel == dlCity) {
        address.CoordX = Stored(city.GetX());
        address.CoordY = Stored(city.GetY());
        Utf8String postcode;
        if (city.GetPostcodeFallback(postcode) == 0) {
            PostalCode(address) = postcode;
        }
        address.FoundByPostcode = kTownPostcode;
        AdminPosition(address.CityHandle, false, address);
        Utf8String appendix;
        if (city.GetText(ResultLanguage(), appendix, found) == 0) {
            address.Appendix = appendix;
        }
    }
    address.IsCityDistrict = city.HasParent();
    // One variable serves several reads, so it is copied only after a return of 0; otherwise an
    // earlier attribute could end up in the wrong field.
    uint8_t value = 0;
    if (city.GetAttribute(value) == 0) {
        address.ExtensionClass = value;
    }
    if (city.GetType(value) == 0) {
        address.Level = value;
    }
    if (city.GetAttribute2(value) == 0) {
        address.Population = value;
    }
    Utf8String fallback;
    if (city.GetPostcodeFallback(fallback) == 0) {
        address.FallbackPostcode = fallback;
    }
    int32_t artificial = 0;
    // Zero stands unless the setting is on and the classification succeeds.
    address.ArtificialTownCharacterization = 0;
    if (GetSettings() != nullptr && GetSettings()->CheckArtificialTownCharacterization &&
        city.Classify(artificial) == 0) {
        address.ArtificialTownCharacterization = artificial;
    }
}

// Takes the City2 handle first and the postcode handle only if that one is empty or marked as
// coming from map data. Its district flag, extension class and level replace those of FillTown,
// while population stays that of the first town.
void AddToResultListTask::FillSecondTown(ResultAddress& address) {
    ObjectHandle second;
    if (!address.City2Handle.IsNone() && address.FoundByCity2 != kFromMapData) {
        second = address.City2Handle;
    } else if (!address.PostcodeHandle.IsNone() && address.FoundByPostcode != kFromMapData) {
        second = address.PostcodeHandle;
    } else {
        return;
    }
    CityRecordCursor city(&GetDatabase()->Source());
    if (MoveCity(city, second) != 0) {
        return;
    }
    if (address.DetailLevel == dlCity2 || address.DetailLevel == dlPostcode) {
        address.CoordX = Stored(city.GetX());
        address.CoordY = Stored(city.GetY());
        AdminPosition(second, false, address);
    }
    address.IsCityDistrict = city.HasParent();
    uint8_t value = 0;
    if (city.GetAttribute(value) == 0) {
        address.ExtensionClass = value;
    }
    if (city.GetType(value) == 0) {
        address.Level = value;
    }
}

void AddToResultListTask::FillStreet(ResultAddress& address) {
    if (Result().Street == nullptr || Result().Crossing != nullptr) {
        // For a crossing, or without a street hit, -1 marks that there is no street position.
        address.StreetX = -1;
        address.StreetY = -1;
        return;
    }
    LineRecordCursor line(&GetDatabase()->Source());
    if (MoveLine(line, address.StreetHandle) == 0) {
        // Street positions are kept in map units, unlike the coordinates: a first position of 1000
        // gives StreetX 1000 but CoordX 256000.
        address.StreetX = line.GetFirstPositionX();
        address.StreetY = line.GetFirstPositionY();
    }
    if (address.DetailLevel != dlStreet && address.DetailLevel != dlHNrSection) {
        return;
    }
    if (address.StreetSectionHandle.IsNone()) {
        // The marker has to be tested before scaling, or -1 would be stored as the coordinate
        // -256.
        if (address.StreetX != -1) {
            address.CoordX = Stored(address.StreetX);
            // The same cursor moves on to the section here, which is fine because the street's
            // first position was already copied out.
            address.CoordY = Stored(address.StreetY);
        }
    } else if (address.DetailLevel == dlHNrSection &&
               MoveLine(line, address.StreetSectionHandle) == 0) {
        address.CoordX = Stored(line.GetSecondPositionX());
        address.CoordY = Stored(line.GetSecondPositionY());
    }
    // At section level this is provisional: FillHouseNumber writes text, side and formats again
    // when there is a house-number hit.
    HouseNr(address) = Utf8String();
    address.HouseNrSide = -1;
    address.HouseNrStartFormat = -1;
    address.HouseNrEndFormat = -1;
    address.HouseNrStructure = 0;
    AdminPosition(address.StreetHandle, true, address);
}

void AddToResultListTask::FillCrossing(ResultAddress& address) {
    const CrossingKey* crossing = Result().Crossing;
    if (crossing == nullptr) {
        return;
    }
    // The key is the crossing record's reference (tile, index); the record holds the place
    // where its streets meet. A record that cannot be read leaves the coordinates as they were.
    CrossingCursor cursor(&GetDatabase()->Source());
    if (cursor.MoveToRecord(static_cast<uint32_t>(crossing->First), crossing->Second) == 0) {
        address.CoordX = Stored(cursor.GetX());
        address.CoordY = Stored(cursor.GetY());
    }
    // A crossing is not a line with a town of its own, so the town's handle is passed directly.
    // This and the found-by value are set even if the crossing record could not be read.
    AdminPosition(address.CityHandle, false, address);
    address.FoundByStreet = kCrossingStreet;
}

void AddToResultListTask::FillHouseNumber(ResultAddress& address) {
    const IndexHit* hit = Result().HouseNr;
    if (hit == nullptr) {
        return;
    }
    PrimaryDataResult<HNrLevel>* record = nullptr;
    if (GetDatabase()->HNr().GetRecord(hit->HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    LineRecordCursor& line = record->PositionCursor();
    const uint64_t handle = line.GetHandle();
    // The 64-bit handle is split into its lower and upper 32 bits: 0x0000000500000007 gives 7 and
    // 5.
    address.HouseNrHandle = {static_cast<int32_t>(static_cast<uint32_t>(handle)),
                             static_cast<int32_t>(static_cast<uint32_t>(handle >> 32))};
    // Works with cursors of its own, so the house-number line stays in position for the reads
    // below.
    AdminPosition(address.HouseNrHandle, true, address);
    HouseNr(address) = m_houseNrText;
    // The formats, the side and the structure are the house-number line's own (its
    // address-link record's bytes 43, 45, 42 and 44), not those of whichever record the
    // level's shared result was last filled with.
    uint8_t value = 0;
    if (line.GetLinkByte43(value) == 0) {
        address.HouseNrEndFormat = value;
    }
    if (line.GetSide(value) == 0) {
        address.HouseNrSide = value;
    }
    if (line.GetLinkByte42(value) == 0) {
        address.HouseNrStartFormat = value;
    }
    // Values above the known structures keep what the address held.
    if (line.GetParityCode(value) == 0 && value <= kLargestStructure) {
        address.HouseNrStructure = value;
    }
    switch (address.DetailLevel) {
    // Replaces the position FillStreet may have taken from the street section.
    case dlHNrSection:
        address.CoordX = Stored(line.GetSecondPositionX());
        address.CoordY = Stored(line.GetSecondPositionY());
        break;
    case dlHNrLink:
    case dlHNrInterpolated:
        address.CoordX = Stored(line.GetEntryPositionX());
        address.CoordY = Stored(line.GetEntryPositionY());
        break;
    case dlHNrExact:
        // Written unscaled, so the marker stays exactly -1; the address still goes on to the
        // result list.
        address.CoordX = -1;
        address.CoordY = -1;
        LogFormat(kChannel, loglevel::Error, "ERROR: Exact Housenumbers not supported so far");
        break;
    default:
        break;
    }
}

// Sets the ranking and index fields that need no map data, so it also works for an address without
// a country. It reads the hits and must run before Execute clears them.
void AddToResultListTask::Complete(ResultAddress& address) {
    const TemporaryResultAddress& hits = Result();
    address.FinalPenalty = GetPriority();
    address.SortKey = address.TotalScore;
    address.Classification = 0;
    address.PostalCodeClassification = 0;
    address.TownClassification = 0;
    address.StreetClassification = 0;
    address.HouseNrClassification = 0;
    address.HasTownLevelHit = hits.TownLevel != nullptr;
    address.TownIndexHandle = 0;
    if (address.DetailLevel == dlCity) {
        // A town-level hit wins over the plain city hit; with neither, the handle is 0. For City2
        // results only the town-level hit counts, and all other levels keep 0.
        const IndexHit* town = hits.TownLevel != nullptr ? hits.TownLevel : hits.City;
        address.TownIndexHandle = town != nullptr ? static_cast<int32_t>(town->HandleId) : 0;
    } else if (address.DetailLevel == dlCity2 && hits.TownLevel != nullptr) {
        address.TownIndexHandle = static_cast<int32_t>(hits.TownLevel->HandleId);
    }
    address.StreetIndexHandle =
        hits.Street != nullptr ? static_cast<int32_t>(hits.Street->HandleId) : 0;
}
