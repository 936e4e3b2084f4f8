#pragma once
// The shared records of the toll library: the status record every toll operation reports
// into, the library's options, the per-country result and cost entry that the toll
// calculation fills and the route lister reads, the scenario record, and the vehicle record
// with the user's special-factor selections.
//
// The records are plain values inside the routing module; the route file writes its own
// stream form of them, so no byte size is pinned here.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace toll {

// Status record: code 0 is success. Location and message texts are appended by each level
// that passes the error on, the innermost first.
struct TollError {
    int32_t code = 0;
    std::string location;
    std::string message;

    bool Ok() const noexcept { return code == 0; }
    void Reset() {
        code = 0;
        location.clear();
        message.clear();
    }
    // Sets the code and appends both texts.
    void Set(int32_t newCode, const std::string& where, const std::string& what) {
        code = newCode;
        location += where;
        message += what;
    }
    void AppendLocation(const std::string& where) { location += where; }
    void AppendMessage(const std::string& what) { message += what; }
};

// Status codes of the toll library.
namespace codes {
constexpr int32_t kEndOfBlock = -7001;      // end of a scan or a record past its block's end
constexpr int32_t kBomCheck = -7003;        // byte order mark could not be checked
constexpr int32_t kWriteFailed = -7004;     // nothing to write, or a short write
constexpr int32_t kNoRecord = -7006;        // flag reader without a record
constexpr int32_t kWrongParameter = -7007;  // wrong mode, block type or index
constexpr int32_t kKeyNotFound = -7009;     // flag record without the key
constexpr int32_t kOpenFailed = -7011;      // file cannot be opened
constexpr int32_t kRenameFailed = -7012;    // temporary file cannot replace the file
constexpr int32_t kCurrency = -7013;        // currency or index not found
constexpr int32_t kCloseFailed = -7014;     // closing, deleting or releasing failed
constexpr int32_t kLanguageMissing = -7020; // scenario text missing for the language
constexpr int32_t kNoCountryScenario = -7023;
constexpr int32_t kNoScenarioId = -7025;
constexpr int32_t kInvalidScenarioId = -7029;
constexpr int32_t kScenarioLine = -7030;
} // namespace codes

// More status codes of the country reader and the country information.
namespace codes {
constexpr int32_t kNotWritable = -7002;
constexpr int32_t kNoObject = -7006;
constexpr int32_t kNoArray = -7008;
constexpr int32_t kNoDefaultCurrency = -7009;
constexpr int32_t kNoLanguage = -7010;
constexpr int32_t kNotFound = -7013;
constexpr int32_t kResetFailed = -7015;
constexpr int32_t kIterationFailed = -7016;
constexpr int32_t kLocationSearchFailed = -7017;
constexpr int32_t kTimePeriod = -7019;
constexpr int32_t kSectionIndex = -7020;
constexpr int32_t kStdException = -7021;
constexpr int32_t kUnknownException = -7022;
constexpr int32_t kUnknownCountry = -7024;
constexpr int32_t kNoDataFile = -7026;
constexpr int32_t kNoScenarioOne = -7027;
constexpr int32_t kSegmentNotInData = -7028;
} // namespace codes

// Options of the toll library. Paths are UTF-8; the reader turns backslashes into slashes.
struct SCIOptions {
    static constexpr uint16_t kNoLanguage = 0xFFFF;

    uint16_t m_Language = kNoLanguage; // language id (MARCTransform) of names handed out
    std::string m_MapRootPath;         // root folder of the map data and its toll files
    std::string m_CommonPath;          // folder of the library's own files
    std::string m_CurrenciesFile = "Currencies.ini";
    std::string m_TypesFile = "CountryInfos.ini";
    std::string m_CostFactorsFile = "ModifiedCostFactors.bin";
    std::string m_ScenariosFile = "TollScenarios.ini";
    bool m_Logging = false;                  // log activated: write the trace files
    std::string m_LogPath = "C:\\TollLog\\"; // folder and file name stem of the trace files
};

constexpr int32_t kNetworkClasses = 8;
constexpr int32_t kTollTypes = 11;

// Result of one country of a route (the route lister's country record), in the order the
// route lister reads its fields.
struct CountryTollResult {
    uint16_t countryCode = 0xFFFF;
    int32_t totalDuration = 0; // s
    int32_t totalDistance = 0; // m
    int32_t tollDistance = 0;
    int32_t tollCosts = 0; // national + city + special charge costs
    int32_t duration[kNetworkClasses] = {};
    int32_t distance[kNetworkClasses] = {};
    int32_t tollDistanceByClass[kNetworkClasses] = {};
    int32_t distanceByTollType[kTollTypes] = {};
    uint8_t byTypeFlag = 1;                   // section distances are taken per toll type
    int32_t costsByTollType[kTollTypes] = {}; // country's currency, smallest unit
    int32_t nationalCostMarker = 0;           // -1: the country is priced by the metre
    uint8_t hasTollSections = 0;              // the country's costs come from a toll table
    int32_t currency = 0;
    uint8_t mixedCurrencies = 0;
    std::string name;
    uint16_t tollSectionCount = 0;
};
using SCountry = CountryTollResult;

// One entry of a country's cost list (the route lister's toll section record).
struct TollCostEntry {
    static constexpr int32_t kNoId = -1;
    static constexpr uint16_t kNoId16 = 0xFFFF;

    std::string fromName;
    int32_t fromId = kNoId;
    int32_t fromType = 0;
    int32_t fromManoeuvre = 0;
    std::string toName;
    int32_t toId = kNoId;
    int32_t toType = 0;
    int32_t toManoeuvre = 0;
    int32_t sectionId = kNoId;
    std::string sectionName;
    std::string streetName;
    uint16_t providerId = kNoId16;       // the first further value
    int32_t entryRouteListIndex = kNoId; // from route list index
    int32_t exitRouteListIndex = kNoId;  // to route list index
    int32_t distance = 0;                // m
    int32_t price = 0;                   // smallest unit; negative for a reduction
    int32_t currency = 0;                // 0: not set
    int32_t type = std::numeric_limits<int32_t>::max();
    int64_t entryTime = 0;     // from time, seconds since 1970
    int64_t exitTime = 0;      // to time
    uint8_t furtherFlag = 1;   // the section flag
    uint8_t connectedFlag = 0; // TollGap: continues the previous section of its type
    uint16_t specialFactorId = kNoId16;
    uint16_t vehicleClassId = kNoId16; // the second further value
    int16_t vehicleTariffId = -1;      // set by the costing to the distance factor's tariff
    int32_t legIndex = kNoId;
    double regionalReductionFactor = 1.0; // factor on the distance price
};
using TollSectionResult = TollCostEntry;
using STollSection = TollCostEntry;

// A scenario text record; the same record carries the scenario of a country toll data file.
struct TollScenarioRecord {
    int32_t id = 0;
    std::string name;
    std::string source;
    std::string description;
    int32_t validFrom = 0;
    int32_t creationDate = 0;
    int32_t relevance = 0; // only the low byte counts
    int32_t lastModificationDate = 0;
    std::string mandatoryTollName;
};

// The vehicle of one route section, with the defaults of a passenger car. Only the fields the
// toll and emission calculations read.
struct TollVehicleParameter {
    int32_t vehicleType = 1;    // a single bit: 1 car, 2 or 128 van, 4 or 512 lorry
    int32_t totalWeight = 1750; // kg
    int32_t trailerWeight = 0;  // kg, 0 without trailer
    uint16_t axleLoad = 0;
    uint8_t axles = 0;
    int32_t emissionClass = 5;
    int32_t further13 = 0; // compared by condition kind 13
    uint16_t height = 0;
    uint16_t length = 0;
    uint16_t width = 0;
    uint16_t cylinderCapacity = 1600;
    uint8_t maxPassengers = 0;
    uint16_t further11 = 0; // compared by condition kind 11
    uint16_t further12 = 0; // compared by condition kind 12
    // Read by the emission calculation.
    uint32_t emptyWeight = 1220;
    uint32_t loadWeight = 150;
    int32_t trailerFlag = 0;
    int32_t emissionTechnology = -1;
    int32_t fuelType = 1;         // diesel
    double fuelConsumption = 4.5; // litres per 100 km
    uint8_t bioFuelRatio = 0;
};

struct SpecialFactorSelection {
    uint16_t id = 0;
    uint8_t value = 0;
};

struct VehicleConditionRecord;

// The vehicle of the toll calculation: its parameters and the special factors the user
// selected, in the caller's order.
struct TollVehicle {
    TollVehicleParameter parameter;
    std::vector<SpecialFactorSelection> specialFactors;

    // True when the vehicle type lies inside the mask and every condition holds (both bounds
    // inclusive; kinds 1 and 10 are skipped when the vehicle's field is 0; unknown kinds
    // always hold).
    bool MatchesCategory(int32_t vehicleTypeMask,
                         const std::vector<VehicleConditionRecord>& conditions) const;
    // The first selection of the id writes its value: true. Without one: true only for id 0,
    // and the value is left unchanged.
    bool SpecialFactorSelected(uint16_t id, uint8_t& value) const;
    // Vehicle types 2 and 4 take a segment's toll flags from the second set of bits.
    bool IsVehicleType2Or4() const noexcept {
        return parameter.vehicleType == 2 || parameter.vehicleType == 4;
    }
};

// Records of the country toll data file, as the block reader hands them out.
struct VehicleConditionRecord {
    uint8_t kind = 0;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

} // namespace toll
