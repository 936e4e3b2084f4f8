// A stand-in of the tour sequencing library for the routing module's binding tests: the eight
// exports with the library's record layouts, scripted results, a scripted failure by exception
// (which the real library never lets out) and a record of what it was handed. Built twice: as
// it is, and with FAKE_TOURVY_WITHOUT_SEQUENCING, which leaves "SODoSequencing" out.
//
// The control exports (FakeTourvy...) are resolved by the tests from the module the binding
// loaded. One process-wide state; the tests run one binding at a time.

#include "interfaces/sequencing/TourRecords.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
    int32_t result = 0;
    bool throws = false;
};

struct State {
    std::map<std::string, Script> scripts;
    std::map<std::string, int32_t> calls;
    std::vector<tourvy::StopRecord> stops;
    std::vector<tourvy::CoordinatePair> coordinates;
    std::vector<tourvy::MatrixCell> cells;
    tourvy::SequencingTour tour;
    tourvy::CostValues costs;
    std::vector<int32_t> order; // stop ids in result order; empty: as set
    std::vector<tourvy::StopResult> results;
};

State& Fake() {
    static State state;
    return state;
}

int32_t Enter(const char* name) {
    State& s = Fake();
    ++s.calls[name];
    const Script script = s.scripts[name];
    if (script.throws) {
        throw std::runtime_error(std::string("fake failure in ") + name);
    }
    return script.result;
}

} // namespace

FAKE_EXPORT int32_t SOInit() {
    return Enter("SOInit");
}

FAKE_EXPORT int32_t SOExit() {
    return Enter("SOExit");
}

FAKE_EXPORT int32_t SOSetStops(int32_t n, const tourvy::StopRecord* stops, int32_t mode) {
    const int32_t result = Enter("SOSetStops");
    (void)mode;
    Fake().stops.assign(stops, stops + (n > 0 ? n : 0));
    return result;
}

FAKE_EXPORT int32_t SOCalcMatDistlib(HINSTANCE__* /*module*/, int32_t /*parameter*/) {
    return Enter("SOCalcMatDistlib");
}

FAKE_EXPORT int32_t SOSetMat(int32_t n, const tourvy::CoordinatePair* pairs,
                             const tourvy::MatrixCell* cells, int32_t /*mode*/) {
    const int32_t result = Enter("SOSetMat");
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    Fake().coordinates.assign(pairs, pairs + count);
    Fake().cells.assign(cells, cells + count * count);
    return result;
}

FAKE_EXPORT int32_t SOSetCostValues(const tourvy::CostValues* values) {
    const int32_t result = Enter("SOSetCostValues");
    Fake().costs = *values;
    return result;
}

#ifndef FAKE_TOURVY_WITHOUT_SEQUENCING
FAKE_EXPORT int32_t SODoSequencing(const tourvy::SequencingTour* tour, int32_t count,
                                   tourvy::StopResult* results) {
    const int32_t result = Enter("SODoSequencing");
    State& s = Fake();
    s.tour = *tour;
    if (result < 0) {
        return result;
    }
    // The scripted results when there are any, else the stops in the order they were set.
    std::vector<tourvy::StopResult> out = s.results;
    if (out.empty()) {
        for (const auto& stop : s.stops) {
            tourvy::StopResult r;
            r.id = stop.id;
            r.serviceStart = stop.windowBegin;
            out.push_back(r);
        }
    }
    for (size_t i = 0; i < out.size() && static_cast<int32_t>(i) < count; ++i) {
        results[i] = out[i];
    }
    return result;
}
#endif

FAKE_EXPORT int32_t SODoOrienteering(const tourvy::OrienteeringTour* /*tour*/, int32_t* /*visited*/,
                                     int32_t /*count*/, tourvy::StopResult* /*results*/) {
    return Enter("SODoOrienteering");
}

// Control ------------------------------------------------------------------------------------

FAKE_EXPORT void FakeTourvyReset() {
    Fake() = State();
}

FAKE_EXPORT void FakeTourvyScript(const char* name, int32_t result, int32_t throws) {
    Fake().scripts[name] = Script{result, throws != 0};
}

FAKE_EXPORT int32_t FakeTourvyCalls(const char* name) {
    return Fake().calls[name];
}

FAKE_EXPORT void FakeTourvySetResults(const tourvy::StopResult* results, int32_t n) {
    Fake().results.assign(results, results + (n > 0 ? n : 0));
}

FAKE_EXPORT const tourvy::MatrixCell* FakeTourvyCells(int32_t* count) {
    *count = static_cast<int32_t>(Fake().cells.size());
    return Fake().cells.data();
}

FAKE_EXPORT const tourvy::StopRecord* FakeTourvyStops(int32_t* count) {
    *count = static_cast<int32_t>(Fake().stops.size());
    return Fake().stops.data();
}

FAKE_EXPORT const tourvy::SequencingTour* FakeTourvyTour() {
    return &Fake().tour;
}

FAKE_EXPORT const tourvy::CostValues* FakeTourvyCosts() {
    return &Fake().costs;
}
