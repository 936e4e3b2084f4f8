#pragma once
// Builds the tour of the stops in first..last from scratch: the stops before and after the
// range stay where they are, and the range's stops are inserted one by one, always the one
// farthest from the stops already placed, where the tour becomes cheapest.

#include "sequencing/SolverBase.h"

#include <vector>

namespace tourvy {

class InsertionConstructor : public SolverBase {
public:
    // Copies the settings and the route; the stops stay borrowed from the caller.
    InsertionConstructor(const SolverSettings& settings, Route route);

    // 0, kStopCount (not 1..200 stops), kFirstPosition or kRange (first not before last,
    // or last beyond the stops).
    int32_t Validate() const noexcept;
    // 0, kPairOrder (the fixed head or tail breaks a pair) or a failing leg's status.
    int32_t Run();
    // The tour built (partial after a failing run).
    const Route& Result() const noexcept { return m_work; }
    // The ids of the inserted stops, in the order they were chosen.
    const std::vector<int32_t>& InsertionOrder() const noexcept { return m_order; }

    // How far a candidate lies from a placed stop: with time windows the larger of the leg's
    // minutes and the gap from the placed stop's window end to the candidate's window start,
    // else the weighted leg. A leg without connection counts with the penalty values; another
    // failing leg's status goes to `rc`.
    int32_t InsertionDistance(const Stop& placed, const Stop& candidate, int32_t& rc) const;

private:
    int32_t UpdateDistances(size_t workPosition);

    struct Candidate {
        Stop* stop = nullptr;
        int32_t distance = 0;
    };
    Route m_input;
    std::vector<Candidate> m_candidates; // indexed by the input route's positions
    Route m_work;
    std::vector<int32_t> m_order;
};

} // namespace tourvy
