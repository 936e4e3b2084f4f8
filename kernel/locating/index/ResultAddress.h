#pragma once
// The result record of the address search, ResultAddress: one address candidate as the
// search tasks build it, the result list holds it and the result set exports it. Every member
// has the value after construction that the filters and the export rely on: -1 marks a point
// or attribute that was never set, 57 a name without language.
//
// Also here: the combined transport entry a record carries, the database a record points
// to, and the duplicate key by which the result list finds an address it already holds.
// Records are plain values; copying copies every member. Threads: one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/locating/index/WordMatcher.h"

class GeoAccessSource;

// What the result list needs of the address index database that produced a record. The
// database list owns it; records only point to it.
class ResultDatabase {
public:
    // The name under which the database list opened the database.
    virtual Utf8String Name() const = 0;
    // The database's id of a three-letter language code; nothing when it has none.
    virtual std::optional<int16_t> LanguageId(const Utf8String& code) const = 0;
    // Whether the street entry of the street index has house numbers: an entry under it with
    // a first and a last house-number entry. False for a database that cannot tell.
    virtual bool StreetHasHouseNumbers(int32_t /*streetIndexHandle*/) const { return false; }
    // The map data of the database, for the cursors of the result filters; null when the
    // database has none open.
    virtual GeoAccessSource* MapSource() const { return nullptr; }

protected:
    ~ResultDatabase() = default;
};

// Language code of a name that has no language.
inline constexpr int16_t kNoNameLanguage = 57;

// A 64-bit object handle kept as two int32: low and high part. (0, 0) is none.
struct ObjectHandle {
    int32_t low = 0;
    int32_t high = 0;
    bool IsNone() const noexcept { return low == 0 && high == 0; }
};

// One end of a combined transport (a ferry or car train).
struct TransportLocation {
    uint16_t countryCode = 0;
    int32_t coordinateX = 0;
    int32_t coordinateY = 0;
    uint32_t tile = 0; // X in the high half, Y in the low half
    uint8_t nodeX = 0;
    uint8_t nodeY = 0;
    uint8_t nodeN = 0;
    int32_t virtualNodeX = 0;
    int32_t virtualNodeY = 0;

    uint16_t TileX() const noexcept { return static_cast<uint16_t>(tile >> 16); }
    uint16_t TileY() const noexcept { return static_cast<uint16_t>(tile & 0xFFFFu); }
};

// What traffic a combined transport refuses, in the order of the exported flags.
enum ETransportBlock : int32_t {
    tbCars,
    tbVans,
    tbTrucks,
    tbCombustibleGoods,
    tbHazardousGoods,
    tbMotorcycles,
    tbBicycles,
    tbCampers,
    tbBuses,
    tbPedestrians,
    tbCount
};

// The combined transport a record of detail level 12 stands for.
struct GeoObjectEntry {
    TransportLocation start;
    TransportLocation destination;
    MultiLanguageString name;
    MultiLanguageString startName;
    MultiLanguageString destinationName;
    Utf8String id;
    uint32_t duration = 0;
    uint8_t networkLevel = 0;
    int32_t type = 0;
    std::array<bool, tbCount> blockedFor{};
};

// Detail levels of a result.
enum EDetailLevel : int32_t {
    dlUndefined = 0,
    dlCountry = 1,
    dlState = 2,
    dlCity = 3,
    dlCity2 = 4,
    dlPostcode = 5,
    dlStreet = 6,
    dlHNrSection = 7,
    dlHNrLink = 8,
    dlHNrInterpolated = 9,
    dlHNrExact = 10,
    dlIntersection = 11,
    dlCombinedTransport = 12,
    dlExtendedPostcode = 13,
};

// The description text of a detail level; "Undefined" outside 0 to 13.
const char* DetailLevelText(int32_t level) noexcept;

// The indexes of the output and matched name blocks.
enum ENameIndex : int32_t {
    niCountry = 0,
    niCity = 1,
    niCity2 = 2,
    niStreet = 3,
    niHouseNr = 4,
    niPostalCode = 5,
    niAdminRegion = 6,
    niState = 7,
    niExtra = 8,
    niCount = 9
};

// The characteristics groups: postal code, town, street, house number, additional text.
enum ECharacteristicsGroup : int32_t {
    cgPostalCode,
    cgTown,
    cgStreet,
    cgHouseNr,
    cgAdditionalText,
    cgCount
};
inline constexpr int32_t kCharacteristicsFlags = 17;

struct ResultAddress {
    int32_t SortKey = 0;       // the list's key; the adding task sets it to the total score
    uint32_t SerialNumber = 0; // the entry id the list gives on insertion
    bool RemovalMark = false;

    // Output names, by ENameIndex.
    std::array<Utf8String, niCount> Names;

    int32_t TotalScore = 0;
    int32_t FinalPenalty = -1; // -1: infinite
    int32_t SwapAndSplitMode = 128;
    int32_t InputVariantPosition = 0;
    // The position of the input's postcode alternative the result was found by; -1 for none
    // (the input's own postcode field).
    int32_t PostcodeAlternativePosition = -1;
    int32_t StreetHNrCombinationMode = 0;

    std::vector<int32_t> WordClasses; // match category per address part; smaller is better
    std::vector<int32_t> WordStates;

    WordCompareResult CityMatch;
    WordCompareResult City2Match;
    WordCompareResult PostcodeMatch;
    WordCompareResult StreetMatch;
    WordCompareResult HouseNrMatch;
    WordCompareResult TownMatch;
    WordCompareResult AdditionalTextMatch;

    int32_t Classification = 0;
    int32_t AddressClassification = 0;
    int32_t PostalCodeClassification = 0;
    int32_t TownClassification = 0;
    int32_t StreetClassification = 0;
    int32_t HouseNrClassification = 0;
    int32_t AdditionalTextClassification = 0;

    std::array<std::array<bool, kCharacteristicsFlags>, cgCount> Characteristics{};

    // Location and country.
    int32_t CoordX = -1;
    int32_t CoordY = -1;
    int32_t Population = -1;
    int32_t ExtensionClass = -1;
    uint8_t Level = 0;
    bool IsCityDistrict = false;
    Utf8String CountryName;
    Utf8String CountryISO2;
    Utf8String CountryISO3;
    Utf8String CountryCodePlate;
    Utf8String CountryDialingCode;
    Utf8String CountryCapital;
    int32_t HouseNrSide = -1;
    int32_t HouseNrStructure = 0;
    int32_t HouseNrStartFormat = -1;
    int32_t HouseNrEndFormat = -1;
    Utf8String Appendix;
    int32_t AdminX = -1;
    int32_t AdminY = -1;
    int32_t StreetX = -1;
    int32_t StreetY = -1;
    Utf8String ParentCityName;
    Utf8String FallbackPostcode;

    // Match state.
    int32_t DetailLevel = dlUndefined;
    int32_t FoundByCity = 0;
    int32_t FoundByCity2 = 0;
    int32_t FoundByPostcode = 0;
    int32_t FoundByStreet = 0;
    int32_t FoundByHouseNr = 0;
    // Postcode, city, City2, street.
    std::array<uint8_t, 4> AsteriskFlags{1, 1, 1, 1};
    int32_t HouseNrMode = 0;
    // City, City2, postcode, street, house number.
    std::array<uint8_t, 5> GivenFlags{};
    int32_t ArtificialTownCharacterization = 0;
    uint8_t MatchingPostalCodeDigits = 0;
    int32_t NumberOfUnmatchedWords = 0;
    Utf8String UnmatchedWords;

    // Object handles.
    ObjectHandle CityHandle;
    ObjectHandle City2Handle;
    ObjectHandle StreetHandle;
    ObjectHandle StreetSectionHandle;
    ObjectHandle HouseNrHandle;
    ObjectHandle PostcodeHandle;
    ObjectHandle StateHandle;
    ObjectHandle CrossingHandle;
    ObjectHandle RegionReference;
    ObjectHandle ExtraHandle;

    const ResultDatabase* Database = nullptr; // borrowed from the database list

    // City, City2, street and two more.
    std::array<int16_t, 5> NameLanguages{kNoNameLanguage, kNoNameLanguage, kNoNameLanguage,
                                         kNoNameLanguage, kNoNameLanguage};
    // Matched (comparison) names, by ENameIndex.
    std::array<Utf8String, niCount> MatchedNames;
    std::array<int16_t, 5> MatchedNameLanguages{kNoNameLanguage, kNoNameLanguage, kNoNameLanguage,
                                                kNoNameLanguage, kNoNameLanguage};
    bool HasTownLevelHit = false;
    int32_t TownIndexHandle = 0;
    int32_t StreetIndexHandle = 0;
    int32_t Reserved = 0;

    GeoObjectEntry CombinedTransport;
    Utf8String CombinedTransportName;
    Utf8String CombinedTransportStartName;
    Utf8String CombinedTransportDestinationName;
    Utf8String CombinedTransportStartCountry;
    Utf8String CombinedTransportDestinationCountry;

    // The country's full name in the result language and its region record, besides the
    // country texts above.
    Utf8String CountryLongName;
    ObjectHandle CountryObjectHandle;

    // The exported "IDHigh"/"IDLow" pair: the postcode handle when set, else the City2
    // handle when set, else the city handle.
    ObjectHandle ExportedId() const noexcept;
    // The characteristics group as a mask, flag i in bit i.
    int32_t CharacteristicsMask(int32_t group) const noexcept;
};

// The key under which the result list finds a record it already holds at one address level.
struct DuplicateKey {
    int32_t a = 0; // object handle, low part
    int32_t b = 0; // object handle, high part
    int32_t c = 0;
    int32_t d = 0;
    Utf8String text;
};

// The c of the keys of results of one object found the same way.
constexpr int32_t kDuplicateKeySameObject = 64;

// Whether two keys name one address: equal handles, and either both c are
// kDuplicateKeySameObject or their d (1 counting as 32) and texts are equal.
bool SameDuplicateKey(const DuplicateKey& x, const DuplicateKey& y) noexcept;

// The order of duplicate keys in the result list's map: handles as unsigned 64-bit numbers;
// with equal handles the keys whose c is kDuplicateKeySameObject first, all equal; then the
// others by d (1 counting as 32), then the text. A strict weak order; a key of one class can be
// the same address as a key of the other (SameDuplicateKey), which the lookup checks itself.
struct DuplicateKeyLess {
    bool operator()(const DuplicateKey& x, const DuplicateKey& y) const noexcept;
};
