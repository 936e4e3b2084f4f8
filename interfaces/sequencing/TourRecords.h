#pragma once
// The records that cross the exported functions of the tour sequencing library
// (libtourvy13.so): little-endian int32 fields without gaps, pinned below, plus the status
// codes and the function types of the exports and of the outside distance library. The
// routing module's binding and the test fakes include this header rather than declaring the
// records again.

#include <cstddef>
#include <cstdint>

struct HINSTANCE__;

namespace tourvy {

#pragma pack(push, 1)

// Date and time: seconds, minutes, hours, day of month (1-31), month (0-11), years since
// 1900, weekday, day of year, daylight-saving flag. Inputs use minutes to year only.
struct CalendarRecord {
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t dayOfMonth = 0;
    int32_t month = 0;
    int32_t yearsSince1900 = 0;
    int32_t weekday = 0;
    int32_t dayOfYear = 0;
    int32_t daylightSaving = 0;
};

// One stop, input of SOSetStops. windowEnd counts only by its time of day (00:00 = 24:00).
struct StopRecord {
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    CalendarRecord windowBegin;
    CalendarRecord windowEnd;
    int32_t duration = 0; // service minutes, never negative
    int32_t unused = 0;
    int32_t partnerId = 0;
    int32_t pairKind = 0; // 0 or negative unpaired, 1 before its partner, 2 after it
};

// Input of SODoSequencing (the 91 bytes read).
struct SequencingTour {
    int32_t constructionMode = 0; // 0 keep the order, 1 insertion
    int32_t improvementMode = 0;  // 0 none, 1 segment reversal, 2 segment exchange
    int32_t first = 0;            // 1-based; 0 means 1
    int32_t last = 0;             // 0 means the number of stops
    CalendarRecord tourStart;     // date = day 0, time of day = daily work start
    CalendarRecord tourEnd;       // time of day = daily work end (00:00 = 24:00)
    uint8_t timeWindows = 0;
    uint8_t straightLine = 0;
    uint8_t pairedStops = 0;
};

// Input of SODoOrienteering (the 90 bytes read).
struct OrienteeringTour {
    int32_t orienteeringMode = 0; // must be 0
    int32_t budget = 0;           // never negative
    int32_t first = 0;
    int32_t last = 0;
    CalendarRecord tourStart;
    CalendarRecord tourEnd;
    uint8_t timeWindows = 0;
    uint8_t straightLine = 0;
};

// One output record per stop, in tour order.
struct StopResult {
    int32_t id = 0;
    CalendarRecord serviceStart;
    int32_t distance = 0; // running sum of leg distances
    int32_t waiting = 0;  // minutes
};

struct CoordinatePair {
    int32_t x = 0;
    int32_t y = 0;
};

// A matrix cell: distance in the matrix's unit, time in ten-second units; a negative value
// marks a pair without connection.
struct MatrixCell {
    int32_t distance = 0;
    int32_t time = 0;
};

// Weights per distance unit, per driving minute, (not used), per waiting minute, per day.
struct CostValues {
    int32_t distance = 0;
    int32_t driving = 0;
    int32_t unused = 0;
    int32_t waiting = 0;
    int32_t days = 0;
};

#pragma pack(pop)

// Locations are equal when both coordinates are; they order by x, then y.
inline bool operator==(const CoordinatePair& a, const CoordinatePair& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator<(const CoordinatePair& a, const CoordinatePair& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

static_assert(sizeof(CalendarRecord) == 36);
static_assert(offsetof(CalendarRecord, dayOfMonth) == 12);
static_assert(offsetof(CalendarRecord, daylightSaving) == 32);
static_assert(sizeof(StopRecord) == 100);
static_assert(offsetof(StopRecord, windowBegin) == 12);
static_assert(offsetof(StopRecord, windowEnd) == 48);
static_assert(offsetof(StopRecord, duration) == 84);
static_assert(offsetof(StopRecord, partnerId) == 92);
static_assert(offsetof(StopRecord, pairKind) == 96);
static_assert(sizeof(SequencingTour) == 91);
static_assert(offsetof(SequencingTour, tourStart) == 16);
static_assert(offsetof(SequencingTour, tourEnd) == 52);
static_assert(offsetof(SequencingTour, timeWindows) == 88);
static_assert(offsetof(SequencingTour, pairedStops) == 90);
static_assert(sizeof(OrienteeringTour) == 90);
static_assert(offsetof(OrienteeringTour, budget) == 4);
static_assert(offsetof(OrienteeringTour, tourStart) == 16);
static_assert(offsetof(OrienteeringTour, straightLine) == 89);
static_assert(sizeof(StopResult) == 48);
static_assert(offsetof(StopResult, serviceStart) == 4);
static_assert(offsetof(StopResult, distance) == 40);
static_assert(offsetof(StopResult, waiting) == 44);
static_assert(sizeof(CoordinatePair) == 8);
static_assert(sizeof(MatrixCell) == 8);
static_assert(sizeof(CostValues) == 20);

// Status codes of the exports.
namespace status {
constexpr int32_t kOk = 0;
constexpr int32_t kAlreadyInitialised = 1001;
constexpr int32_t kNotInitialisedAtExit = 1002;
constexpr int32_t kSettingsFileMissing = 1003;
constexpr int32_t kNotInitialised = -1001;
constexpr int32_t kNoLocations = -1002;
constexpr int32_t kDistanceLibraryFailed = -1003;
constexpr int32_t kStopNotInMatrix = -1004;
constexpr int32_t kInvalidStop = -1005;
constexpr int32_t kInvalidTourWindow = -1006;
constexpr int32_t kStopWindowOutsideTour = -1007;
constexpr int32_t kStopCount = -1008;
constexpr int32_t kCoordinateMode = -1009;
constexpr int32_t kStorage = -1010;
constexpr int32_t kConstructionMode = -1011;
constexpr int32_t kImprovementMode = -1012;
constexpr int32_t kFirstPosition = -1013;
constexpr int32_t kRange = -1014;
constexpr int32_t kUnreachableLeg = -1015;
constexpr int32_t kOrienteeringMode = -1016;
constexpr int32_t kNegativeBudget = -1017;
constexpr int32_t kPairOrder = -1018;
// A leg without connection (inside the library; never returned by an export).
constexpr int32_t kNoConnection = -10001;
} // namespace status

} // namespace tourvy

// The exports, resolved by name by the routing module.
using SOInitFn = int32_t (*)();
using SOExitFn = int32_t (*)();
using SOSetStopsFn = int32_t (*)(int32_t, const tourvy::StopRecord*, int32_t);
using SOCalcMatDistlibFn = int32_t (*)(HINSTANCE__*, int32_t);
using SOSetMatFn = int32_t (*)(int32_t, const tourvy::CoordinatePair*, const tourvy::MatrixCell*,
                               int32_t);
using SOSetCostValuesFn = int32_t (*)(const tourvy::CostValues*);
using SODoSequencingFn = int32_t (*)(const tourvy::SequencingTour*, int32_t, tourvy::StopResult*);
using SODoOrienteeringFn = int32_t (*)(const tourvy::OrienteeringTour*, int32_t*, int32_t,
                                       tourvy::StopResult*);

// "MATCALC" of an outside distance library: fills nFrom × nTo cells, row-major by the from
// pair; returns 0 on success.
using MatCalcFn = int16_t (*)(int32_t parameter, const tourvy::CoordinatePair* from, int32_t nFrom,
                              const tourvy::CoordinatePair* to, int32_t nTo,
                              tourvy::MatrixCell* cells);
