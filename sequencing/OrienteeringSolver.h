#pragma once
// A tour whose cost stays within a budget: builds and improves a tour of every stop, drops
// the stops that save most while the tour is too expensive, re-optimises what is left and
// puts dropped stops back while the budget allows. Stops outside first..last are never
// dropped. Its steps come from the section "OPTRIPLESTEPZEKT1" of the settings file, read at
// every run (a missing file or key gives the default).

#include "sequencing/SolverBase.h"
#include "sequencing/Stop.h"

#include <string>
#include <vector>

namespace tourvy {

struct OrienteeringSteps {
    int16_t construction = 1;  // Step1Con: 0 keep the order, 1 insertion
    int16_t improvement = 2;   // Step1Imp: 0 none, 1 reversal, 2 exchange
    float deviationWeight = 0; // DeviationWeight / 100
};

// The steps of the settings file at `path`.
OrienteeringSteps ReadOrienteeringSteps(const std::string& path);

class OrienteeringSolver : public SolverBase {
public:
    OrienteeringSolver(const SolverSettings& settings, const Route& route, int32_t budget,
                       std::string settingsFile);

    // 0, kStopCount, kNegativeBudget, kFirstPosition or kRange (last before first or beyond
    // the stops; a range of one stop is allowed).
    int32_t Validate() const noexcept;
    // 0 or a negative code (kConstructionMode, kImprovementMode, a solver's error).
    int32_t Run();
    // The tour with its two dummy ends, then the dropped stops in the order of dropping.
    const Route& Result() const noexcept { return m_tour; }
    int32_t VisitedStops() const noexcept { return m_inTour; }

private:
    int32_t Construct(const OrienteeringSteps& steps);
    int32_t Improve(int16_t mode);
    int32_t EvaluateTour();
    int32_t Saving(size_t p, float weight) const;
    int32_t InsertionCost(const Stop& stop, size_t b) const;
    InsertionCandidate BestInsertion(const Stop& stop) const;
    void DropPhase(float weight);
    void InsertionPhase();
    // The leg between two stops with a missing connection as the schedule's penalty values.
    Leg LegOf(const Stop& a, const Stop& b) const;

    int32_t m_budget;
    std::string m_settingsFile;
    Route m_tour;
    std::vector<RouteEntry> m_dropped;
    int32_t m_total = 0;
    int32_t m_inTour = 0;
};

} // namespace tourvy
