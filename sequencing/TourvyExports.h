#pragma once
// The eight exported functions of libtourvy13.so, undecorated and visible, resolved by name
// by the routing module. They work on one process-wide sequencer that SOInit creates and
// SOExit destroys; every other export returns kNotInitialised without it. None throws: every
// failure is a status code of TourRecords.h. No threads and no locks: callers must not
// overlap their calls.

#include "sequencing/TourRecords.h"

#include <cstdint>

#define TOURVY_EXPORT __attribute__((visibility("default")))

extern "C" {

// 0, kAlreadyInitialised (the existing sequencer and its data stay), or kSettingsFileMissing
// (the sequencer is created nonetheless). The settings file is the library's own file with
// ".ini" in place of its extension.
TOURVY_EXPORT int32_t SOInit() noexcept;
// 0, or kNotInitialisedAtExit.
TOURVY_EXPORT int32_t SOExit() noexcept;
// Copies n stop records (coordinate mode 0 or 1). 0, kStopCount, kCoordinateMode,
// kPairOrder, kStorage or kInvalidStop.
TOURVY_EXPORT int32_t SOSetStops(int32_t n, const tourvy::StopRecord* stops, int32_t mode) noexcept;
// Fills the matrix through the "MATCALC" of a loaded distance library, which stays the
// caller's. 0, kNoLocations or kDistanceLibraryFailed.
TOURVY_EXPORT int32_t SOCalcMatDistlib(HINSTANCE__* module, int32_t parameter) noexcept;
// Copies n locations and n × n cells; the caller keeps its arrays. 0, kStopCount,
// kCoordinateMode or kStorage.
TOURVY_EXPORT int32_t SOSetMat(int32_t n, const tourvy::CoordinatePair* pairs,
                               const tourvy::MatrixCell* cells, int32_t mode) noexcept;
// Copies the five weights (a null pointer changes nothing). 0.
TOURVY_EXPORT int32_t SOSetCostValues(const tourvy::CostValues* values) noexcept;
// Orders the stops of the tour's range; writes min(count, stops) results in tour order.
TOURVY_EXPORT int32_t SODoSequencing(const tourvy::SequencingTour* tour, int32_t count,
                                     tourvy::StopResult* results) noexcept;
// Chooses and orders the stops that fit the tour's budget; writes the number visited, then
// the visited stops and the dropped ones.
TOURVY_EXPORT int32_t SODoOrienteering(const tourvy::OrienteeringTour* tour, int32_t* visited,
                                       int32_t count, tourvy::StopResult* results) noexcept;

} // extern "C"
