#pragma once
// Pause scheduling: the stays, pauses and rests a driver takes along an alternative, written
// into its segment records while the segment evaluation walks them. Two models:
//  - the external model: a host's break calculator answers a list of breaks once per
//    evaluation (FetchExternalBreaks), which DistributeExternalBreaks spreads over the records;
//  - the built-in model: prescribed pauses, station buffers and respites derived from the
//    route's pause settings (ScheduleBuiltInPauses).
// Both write a rest type and a stay time (seconds) into each record, force records with a stay
// into the main level (level code 2), and add to the alternative's pause totals (seconds).
// The running values each operation keeps across the records of one alternative are held by
// the caller in ExternalBreakState or BuiltInPauseState, both starting at zero.
//
// One thread at a time per alternative; the break calculator is called on the caller's thread.

#include "interfaces/routing/RestTypes.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "routing/base/Station.h"

#include <cstdint>
#include <vector>

namespace rtg {

struct AlternativeRouteData;
struct GeneralOptions;
class RouteListEntry;

// The rest types written into a segment record are ERestTypes.

// The pause settings of a route, in seconds.
struct PauseSettings {
    bool UsePause = false;
    int32_t PauseTime = 0;
    int32_t DriveTime = 0;
    int32_t StayTime = 0;
    bool BufferResetsPrescribed = false;
    bool UseRespite = false;
    int32_t RespiteTime = 0;
    int32_t RespiteDriveTime = 0;

    static PauseSettings From(const GeneralOptions& options);
    // Prescribed pauses: UsePause, DriveTime >= 1 and PauseTime >= 1.
    bool PausesOn() const noexcept;
    // Respites: UseRespite, RespiteDriveTime >= 1 and RespiteTime >= 1.
    bool RespitesOn() const noexcept;
};

// Whether pauses must be scheduled at all for a route with these settings.
bool HasPauseWork(const PauseSettings& settings) noexcept;

// One break of the external model; times in seconds from the start of the route.
struct BreakRecord {
    int32_t RestType = 0;
    int32_t StartTime = 0;
    int32_t Duration = 0;
    int32_t StationIndex = -1; // -1: a break on the road
};

// The leg record of an alternative that feeds the break calculator: the station the leg ends
// at and its two values, passed on unchanged.
struct BreakLegRecord {
    int32_t EndStation = 0;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
};

// The host's break calculator is _IExternalBreakCalculator (RouteListerInterfaces.h); of it
// only Calculate is called, and its result code is not looked at.

// The calculator's input, written into out (overwritten, not cleared): the legs' first and
// second values, the stations' coordinates, descriptions and buffers, the route's DateTime,
// and route (one reference added; may be null).
void BuildBreakInput(const std::vector<BreakLegRecord>& legs, const CStationVector& stations,
                     double dateTime, IUnknown* route, VARIANT& out);

// The breaks the calculator's output holds, in order; elements that are not arrays and rows
// with unknown keys are passed over, and breaks of rest type 0, Driving, TourStart and TourEnd
// are dropped, as are breaks with a negative start time or duration.
std::vector<BreakRecord> ReadBreakOutput(const VARIANT& output);

// Asks calculator (may be null: no breaks) for the breaks of a route; its failure gives no
// breaks. An empty answer leaves the built-in model in charge.
std::vector<BreakRecord> FetchExternalBreaks(IUnknown* calculator,
                                             const std::vector<BreakLegRecord>& legs,
                                             const CStationVector& stations, double dateTime,
                                             IUnknown* route);

// The running values of the external model across the records of one alternative.
struct ExternalBreakState {
    size_t BreakIndex = 0;
    int32_t StationIndex = 0;
    // 64 bits: the host's start times move the carry by any amount.
    int64_t Time = 0;  // seconds from the start at the record's start
    int64_t Carry = 0; // seconds
};

// The breaks that fall on record: its rest type, stay time, break description ("WP=..,SP=..",
// the seconds of each kind) and level code; adds the durations to state.Time, to the
// alternative's pause totals and to its total duration (tenths). breaks is adjusted as the
// carry moves them; a break for whose duration the total duration has no room is passed over. A
// station record (level code 1) takes its station's description and comment; station is the station
// at state.StationIndex, null when there is none.
void DistributeExternalBreaks(ExternalBreakState& state, std::vector<BreakRecord>& breaks,
                              RouteListEntry& record, const tStation* station,
                              AlternativeRouteData& alternative);

// The running values of the built-in model across the records of one alternative.
// value + add, held at the int32 bounds: the pause settings are the host's and may be as
// large as the options take, so sums of seconds (or tenths) built from them saturate.
int32_t AddSaturated(int32_t value, double add) noexcept;

struct BuiltInPauseState {
    double ExtraTime = 0.0; // seconds of stays added so far
    int32_t SincePause = 0;
    int32_t SinceRespite = 0;
};

// The built-in model at record: station buffers and the default stay at a station (not at the
// first record), prescribed pauses after DriveTime when checkPauses is set, respites after
// RespiteDriveTime. Writes the rest type, the stay time and the level code and adds to the
// alternative's pause totals; the caller adds state.ExtraTime to the route's durations at the
// end. station is the record's station (level code 1), null otherwise.
void ScheduleBuiltInPauses(BuiltInPauseState& state, RouteListEntry& record,
                           const tStation* station, const PauseSettings& settings, bool checkPauses,
                           bool isFirst, AlternativeRouteData& alternative);

} // namespace rtg
