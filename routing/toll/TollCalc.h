#pragma once
// TollCalc: the route walk of the toll calculation. The caller feeds the route segment by
// segment (setNextSegment) and finally one segment whose to-node country is 0xFFFF. While
// walking it sums distance and duration per country and network class, recognises the toll
// locations the route passes, keeps one visit record per location with the distances and
// flags seen since the previous one, and watches the toll flags for changes. When the route
// leaves a country, calcTollSectionsForCountry matches the toll sections the route used (closed
// systems from entry to exit, loop sections of open systems, sections cut by a reversal or a
// toll change) and prices them for the vehicle at the time they were driven.
//
// The country of the segments walked so far is kept here, so a country without toll file keeps
// its own sums. The at-location distances are 32-bit: a return to a location more than 65535 m
// after its last visit is summed in full.
//
// Codes: -7001 "Segment network class > 7.", -7015 a reset failed, -7017 the location search
// threw, -7019/-7020 costing checks, and the reader's codes. Once the status holds an error,
// further segments are ignored (true) until the caller resets. The reader and the vehicle are
// borrowed and must outlive the object; one object belongs to one thread.

#include "routing/toll/TollDataReader.h"
#include "routing/toll/TollTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace toll {

// Toll flags of a route segment.
namespace tollflag {
constexpr uint8_t kStdToll = 0x01;
constexpr uint8_t kVignette = 0x02;
constexpr uint8_t kTollGap = 0x04;
constexpr uint8_t kExtraToll = 0x08;
constexpr uint8_t kMandatoryToll = 0x10;
} // namespace tollflag

constexpr int32_t kInvalidIndex = -1; // every bit set
constexpr uint16_t kEndOfRoute = 0xFFFF;
constexpr int32_t kManoeuvreExit = 9; // emtMTExit
// A segment at no waypoint: apart from every node index of the route list (0 and up, as wide
// as the route list's own), so that no route is too long for its waypoints.
constexpr int32_t kNoViaStation = -1;

// One route segment (the route item of the country information).
struct TollSegment {
    int32_t routeListIndex = 0; // 1-based
    UniqueGeoID fromNode;
    UniqueGeoID toNode; // level = country code; 0xFFFF marks the end of the route
    int64_t time = 0;   // seconds since 1970 when the segment has been driven
    int32_t duration = 0;
    int32_t distance = 0;
    uint8_t networkClass = 0;
    int32_t viaStation = kNoViaStation; // the waypoint's node index
    int32_t rank = 65535;
    uint8_t tollFlags = 0;
    int32_t streetIndex = 0;
    int32_t legIndex = 0;
};
using TollRouteItem = TollSegment;

// The visit of one toll location and the accumulation towards the next one.
struct TollLocationExt {
    int32_t locationIndex = kInvalidIndex;
    uint8_t flags = 0;
    int64_t time = 0;
    int32_t viaStation = kNoViaStation;
    int32_t lastSegment = -1;
    int32_t lastSegmentAtLocation = -1;
    int32_t routeListIndex = -1;
    int32_t rank = 65535;
    int32_t manoeuvre = 0;
    int32_t stdTollDistance = 0;
    std::vector<int32_t> mandatoryTollDistances = std::vector<int32_t>(1, 0);
    int32_t extraTollDistance = 0;
    // Metres at the location before and after the recorded route list index: 32 bits, as a
    // route may stay at one location (or come back to it) for more than 65535 m.
    uint32_t distanceBeforeRank = 0;
    uint32_t distanceAfterRank = 0;
    int32_t distance = 0;
    int32_t stdTollDuration = 0;
    int32_t mandatoryTollDuration = 0;
    int32_t extraTollDuration = 0;
    int32_t durationBeforeRank = 0;
    int32_t durationAfterRank = 0;
    int32_t duration = 0;
    uint8_t matchedAsFrom = 0;
    uint8_t usedAsTo = 0;
    int32_t streetIndex = kInvalidIndex;
    uint8_t viaWithoutToll = 0;
    uint8_t ratioTooSmall = 0;
    int32_t legIndex = kInvalidIndex;
};

// One leg of a route: its toll prices and toll distance.
struct LegPrice {
    int32_t price = 0; // smallest currency unit
    int32_t currency = 0;
    uint16_t country = 0;
    int32_t tollType = 0;
};

struct RouteLegToll {
    std::vector<LegPrice> prices;
    uint32_t tollDistance = 0; // m
};

class TollCalc {
public:
    TollCalc(TollVehicle& vehicle, ITollDataReader& reader);

    bool resetResultLists(TollError& status);
    bool resetCountryResult(TollError& status);
    bool setNextSegment(const TollSegment& segment, TollError& status);
    void calcTollSectionsForCountry(TollError& status);
    // The costing step alone over the current used sections, found locations and visits.
    void costUsedSections(TollError& status);
    void resetTollChangeDetector();

    // The cost list of a finished country; empty beyond the finished countries.
    std::vector<TollCostEntry> CountryCostList(size_t countryIndex) const;
    const std::vector<CountryTollResult>& CountryResults() const noexcept { return m_finished; }
    // Adds the recorded toll distance of each leg for the countries whose section-distance
    // flag is clear.
    void AddLegTollDistances(std::vector<RouteLegToll>& legs) const;

    void ClearTrace() { m_trace.clear(); }
    void AppendTrace(const std::string& text) { m_trace += text; }
    const std::string& Trace() const noexcept { return m_trace; }
    bool TracingActive() const;
    void SetTraceFlag(bool on) noexcept { m_traceFlag = on; }
    bool TraceFlag() const noexcept { return m_traceFlag; }
    bool TollChangeFlag() const noexcept { return m_tollChange; }

    // The vehicles per leg; empty: one vehicle for the whole route.
    void SetLegVehicles(std::vector<TollVehicle> vehicles) { m_legVehicles = std::move(vehicles); }
    // The mandatory toll region of a segment: no regions are known, every segment is in 0.
    static int32_t MandatoryTollRegion(const TollSegment& segment);

    // Read by tests of the walk.
    const std::vector<TollLocationRecord>& FoundLocations() const noexcept { return m_found; }
    const std::vector<TollLocationExt>& Visits() const noexcept { return m_visits; }
    const std::vector<TollSectionRecord>& UsedSections() const noexcept { return m_used; }
    const CountryTollResult& CurrentResult() const noexcept { return m_result; }
    std::vector<TollSectionRecord>& MutableUsedSections() noexcept { return m_used; }
    std::vector<TollLocationRecord>& MutableFoundLocations() noexcept { return m_found; }
    std::vector<TollLocationExt>& MutableVisits() noexcept { return m_visits; }
    CountryTollResult& MutableResult() noexcept { return m_result; }

private:
    void TraceSegment(const TollSegment& segment, const std::string& message);
    void Trace(const std::string& text);
    void RatioCheck();
    void ExitManoeuvre(const TollSegment& segment);
    bool isOpenTollLocation(int32_t offsetA, int32_t offsetB, TollError& status);
    int32_t VisitIndexOf(int32_t locationIndex) const;
    int32_t ReversalLimit(int32_t from);
    bool TollChangeLimit(int32_t visit, int32_t location, int32_t& limit);
    // Removes the location and folds its visit into the next; the visit index of the location
    // index afterwards.
    int32_t DeleteTollLocation(int32_t location, int32_t visit);
    void MatchSections(int32_t country, TollError& status, bool& noNationalTable,
                       bool& stdTollSeen);
    void ReplaceThroughSections(int32_t country, TollError& status);
    void CostSections(int32_t country, TollError& status, bool& noNationalTable);
    void AddViaEntry(int32_t visit);
    std::string LocationName(int32_t index) const;

    ITollDataReader& m_reader; // borrowed
    TollVehicle& m_vehicle;    // borrowed; overwritten per leg during costing and restored
    TollLocationExt m_ext;
    std::vector<TollLocationRecord> m_found;
    std::vector<TollLocationExt> m_visits;
    std::vector<std::vector<TollCostEntry>> m_finishedCosts;
    std::vector<TollCostEntry> m_costs;
    CountryTollResult m_result;
    std::vector<CountryTollResult> m_finished;
    std::vector<TollSectionRecord> m_used;
    std::string m_trace;
    bool m_tollChange = false;
    bool m_traceFlag = false;
    int32_t m_lastAdded = kInvalidIndex;
    int32_t m_detectorIndex = kInvalidIndex;
    uint8_t m_detectorFlags = 0;
    bool m_detectorSet = false;
    std::vector<TollVehicle> m_legVehicles;
    std::map<std::pair<size_t, int32_t>, int64_t> m_legDistances;
    bool m_throughSeen = false; // a used section has a through section
    // Country of the segments walked since the last country change. The walk keeps its own
    // rather than asking the reader: the reader stays on the last country whose toll data it
    // opened, so in a country without toll data every segment would look like a new border.
    int32_t m_country = -1;
};

// Adds the price to the first record of the list that matches it, or appends it with its toll
// type replaced by its price group.
void MergeLegPrice(std::vector<LegPrice>& list, const LegPrice& price);
// Rebuilds the list: each record is added to the first kept record that matches it, or kept;
// every kept record gets its price group as toll type.
void MergeLegPrices(std::vector<LegPrice>& list);
// Toll types 0 and 3 to 7: group 0; 1 and 8 to 10: group 1; any other: INT_MAX.
int32_t PriceGroup(int32_t tollType);

// Formats with the base library's engine in UTF-8 mode ("%hhs" UTF-8, "%S" UTF-16).
std::string TollFormat(const char* format, ...);

} // namespace toll
