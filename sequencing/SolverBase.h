#pragma once
// What every solver takes from the sequencer when it is created: the range, the weights, the
// time-window setting and working day, the legs and the pairing rule.

#include "sequencing/DistanceProvider.h"
#include "sequencing/Route.h"
#include "sequencing/TourRecords.h"

#include <cstdint>

namespace tourvy {

// The largest number of stops a solver takes.
constexpr int32_t kMaxSolverStops = 200;

struct SolverSettings {
    int32_t first = 1;
    int32_t last = 0;
    CostValues weights;
    uint8_t timeWindows = 0; // windows are scheduled when exactly 1
    DayWindow day;
    const DistanceProvider* legs = nullptr; // borrowed from the sequencer
    bool pairedStops = false;
};

class SolverBase {
public:
    explicit SolverBase(const SolverSettings& settings) : m_settings(settings) {}
    virtual ~SolverBase() = default;
    SolverBase(const SolverBase&) = delete;
    SolverBase& operator=(const SolverBase&) = delete;

    // The last evaluation error, 0 when none.
    int32_t Status() const noexcept { return m_status; }

protected:
    // Evaluates the whole route, or from position `from`, with or without windows.
    int32_t EvaluateRoute(Route& route, size_t from = 0) const noexcept {
        return m_settings.timeWindows == 1
                   ? EvaluateWithWindows(route, m_settings.day, *m_settings.legs, from)
                   : Evaluate(route, m_settings.day, *m_settings.legs, from);
    }
    int32_t Cost(const Route& route) const noexcept { return RouteCost(route, m_settings.weights); }

    SolverSettings m_settings;
    int32_t m_status = 0;
};

} // namespace tourvy
