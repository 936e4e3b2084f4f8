/*
 * Builds a tour that fits a cost budget, working on one stored tour. Run reads the steps,
 * constructs and improves the tour, then drops stops while it costs too much and tries to put them
 * back. Saving and InsertionCost rank moves by distance and driving only, while EvaluateTour gives
 * the full cost that is compared with the budget. Dropping and inserting must keep the entries,
 * the end of the range and the number of visited stops in step, because the later phases index the
 * entries through them. Validate belongs before Run, which does not repeat its checks.
 */
#include "sequencing/OrienteeringSolver.h"

#include "sequencing/Improvers.h"
#include "sequencing/InsertionConstructor.h"

#include "platform/profile/ProfileStrings.h"

#include <limits>

namespace tourvy {

namespace {
constexpr const char* kSection = "OPTRIPLESTEPZEKT1";
// Serves both as the cost BestInsertion starts from and as the mark InsertionPhase puts on a
// candidate it has ruled out.
constexpr int32_t kNoInsertion = std::numeric_limits<int32_t>::max();

// Sums in 64 bits and clamps only the result, so a huge detour stays the largest value instead of
// wrapping to a negative one: weight 3 times distance 1000000000 gives 2147483647.
int32_t Weighted(const CostValues& weights, int64_t distance, int64_t minutes) {
    int64_t value = 0;
    if (weights.distance != 0) {
        value += weights.distance * distance;
    }
    if (weights.driving != 0) {
        value += weights.driving * minutes;
    }
    return SaturatingAdd(value, 0);
}
} // namespace

OrienteeringSteps ReadOrienteeringSteps(const std::string& path) {
    OrienteeringSteps steps;
    steps.construction =
        static_cast<int16_t>(GetPrivateProfileIntA(kSection, "Step1Con", 1, path.c_str()));
    steps.improvement =
        static_cast<int16_t>(GetPrivateProfileIntA(kSection, "Step1Imp", 2, path.c_str()));
    // The profile call yields whole numbers, so the key holds hundredths: 50 becomes a factor of
    // 0.5.
    const UINT weight = GetPrivateProfileIntA(kSection, "DeviationWeight", 0, path.c_str());
    steps.deviationWeight = static_cast<float>(static_cast<double>(weight) * 0.01);
    return steps;
}

OrienteeringSolver::OrienteeringSolver(const SolverSettings& settings, const Route& route,
                                       int32_t budget, std::string settingsFile)
    : SolverBase(settings), m_budget(budget), m_settingsFile(std::move(settingsFile)),
      m_tour(route), m_total(route.StopCount()), m_inTour(route.StopCount()) {}

// The range checks are what keep later indexing inside the entries: with first at least 1 and last
// at most the stop count, each position in the range has a neighbour on both sides, if only a
// dummy end. A route without entries has a stop count of -2 and is refused by the first check.
int32_t OrienteeringSolver::Validate() const noexcept {
    const int32_t stops = m_tour.StopCount();
    if (stops < 1 || stops > kMaxSolverStops) {
        return status::kStopCount;
    }
    if (m_budget < 0) {
        return status::kNegativeBudget;
    }
    if (m_settings.first < 1) {
        return status::kFirstPosition;
    }
    if (m_settings.last < m_settings.first || m_settings.last > stops) {
        return status::kRange;
    }
    return status::kOk;
}

Leg OrienteeringSolver::LegOf(const Stop& a, const Stop& b) const {
    // Savings and insertion costs price a missing connection as the schedule does, so that
    // an unreachable stop never looks cheap to keep or to put back.
    return PenalisedLeg(m_settings.legs->Lookup(a, b));
}

// On failure the code is also kept in m_status and the tour's cost keeps its previous value.
int32_t OrienteeringSolver::EvaluateTour() {
    const int32_t rc = EvaluateRoute(m_tour);
    if (rc < 0) {
        m_status = rc;
        return rc;
    }
    m_tour.cost = Cost(m_tour);
    return status::kOk;
}

// Both accepted modes end in EvaluateTour, so after success the schedule and cost match the order
// of the entries. If the constructor fails, the tour stays as it was.
int32_t OrienteeringSolver::Construct(const OrienteeringSteps& steps) {
    if (steps.construction == 1) {
        InsertionConstructor constructor(m_settings, m_tour);
        if (const int32_t rc = constructor.Validate(); rc < 0) {
            return rc;
        }
        if (const int32_t rc = constructor.Run(); rc < 0) {
            return rc;
        }
        m_tour = constructor.Result();
        return EvaluateTour();
    }
    if (steps.construction == 0) {
        return EvaluateTour();
    }
    return status::kConstructionMode;
}

// The improver gets the current settings, so after a drop phase it works on the shortened range.
// Its result replaces the tour only when its status is not negative. The cost is not computed
// here; Run evaluates the tour afterwards.
int32_t OrienteeringSolver::Improve(int16_t mode) {
    if (mode == 0) {
        return status::kOk;
    }
    const std::unique_ptr<ImproverBase> improver = MakeImprover(mode, m_settings, m_tour);
    if (!improver) {
        return status::kImprovementMode;
    }
    if (const int32_t rc = improver->Validate(); rc < 0) {
        return rc;
    }
    improver->Run();
    if (improver->Status() < 0) {
        return improver->Status();
    }
    m_tour = improver->Result();
    return status::kOk;
}

// What the tour saves when the stop at p is taken out: both its legs minus the leg that closes the
// gap. Legs of 10 and 12 with a bypass of 8 save 14. The stop needs an entry on either side.
int32_t OrienteeringSolver::Saving(size_t p, float weight) const {
    const std::vector<RouteEntry>& e = m_tour.entries;
    const Stop& stop = *e[p].stop;
    const Leg into = LegOf(*e[p - 1].stop, stop);
    const Leg out = LegOf(stop, *e[p + 1].stop);
    const Leg bypass = LegOf(*e[p - 1].stop, *e[p + 1].stop);
    int64_t distance = int64_t{into.distance} + out.distance - bypass.distance;
    int64_t minutes = int64_t{into.minutes} + out.minutes - bypass.minutes;
    // A positive weight raises the saving of stops far from the fixed entries around the range, so
    // they are dropped sooner. With weight 0.5, a leg of 20 from the entry before the range adds
    // 10. When first is 1 that entry is the dummy end and no start term is added.
    if (weight != 0) {
        const auto first = static_cast<size_t>(m_settings.first);
        const auto last = static_cast<size_t>(m_settings.last);
        if (first > 1) {
            const Leg start = LegOf(*e[first - 1].stop, stop);
            distance += static_cast<int64_t>(static_cast<double>(start.distance) * weight);
            minutes += static_cast<int64_t>(static_cast<double>(start.minutes) * weight);
        }
        if (last + 1 < e.size()) {
            const Leg end = LegOf(stop, *e[last + 1].stop);
            distance += static_cast<int64_t>(static_cast<double>(end.distance) * weight);
            minutes += static_cast<int64_t>(static_cast<double>(end.minutes) * weight);
        }
    }
    return Weighted(m_settings.weights, distance, minutes);
}

// Prices putting the stop between positions b - 1 and b, the counterpart of Saving without the
// deviation part.
int32_t OrienteeringSolver::InsertionCost(const Stop& stop, size_t b) const {
    const std::vector<RouteEntry>& e = m_tour.entries;
    const Leg into = LegOf(*e[b - 1].stop, stop);
    const Leg out = LegOf(stop, *e[b].stop);
    const Leg direct = LegOf(*e[b - 1].stop, *e[b].stop);
    return Weighted(m_settings.weights, int64_t{into.distance} + out.distance - direct.distance,
                    int64_t{into.minutes} + out.minutes - direct.minutes);
}

InsertionCandidate OrienteeringSolver::BestInsertion(const Stop& stop) const {
    InsertionCandidate best(kNoInsertion, 0);
    bool found = false;
    // One position past the range is tried too, since inserting there puts the stop behind the
    // last one. When the whole range has been dropped, last is first - 1 and just the position
    // first remains.
    for (auto b = static_cast<size_t>(m_settings.first);
         b <= static_cast<size_t>(m_settings.last) + 1; ++b) {
        const int32_t cost = InsertionCost(stop, b);
        // The flag lets the first position win even if its cost is saturated to the same value as
        // the starting cost. On equal costs the earlier position stays.
        if (!found || cost < best.cost) {
            best = InsertionCandidate(cost, static_cast<int32_t>(b));
            found = true;
        }
    }
    return best;
}

// Drops the stop with the largest saving, one at a time, until the evaluated cost fits the budget
// or the range is empty. Savings are indexed like the entries, so both vectors lose the same
// position.
void OrienteeringSolver::DropPhase(float weight) {
    std::vector<RouteEntry>& e = m_tour.entries;
    std::vector<int32_t> savings(e.size(), 0);
    for (auto p = static_cast<size_t>(m_settings.first); p <= static_cast<size_t>(m_settings.last);
         ++p) {
        savings[p] = Saving(p, weight);
    }
    while (m_tour.cost > m_budget && m_settings.last >= m_settings.first) {
        auto chosen = static_cast<size_t>(m_settings.first);
        for (size_t p = chosen + 1; p <= static_cast<size_t>(m_settings.last); ++p) {
            // The strict comparison keeps the earliest position when savings are equal.
            if (savings[p] > savings[chosen]) {
                chosen = p;
            }
        }
        m_dropped.push_back(e[chosen]);
        e.erase(e.begin() + static_cast<std::ptrdiff_t>(chosen));
        savings.erase(savings.begin() + static_cast<std::ptrdiff_t>(chosen));
        // The end of the range must move before savings are computed again, because Saving finds
        // the fixed entry behind the range at last + 1.
        --m_settings.last;
        --m_inTour;
        // Only the two neighbours of the gap have new legs. The other savings stay valid, as their
        // neighbours and the fixed entries around the range are unchanged.
        if (chosen - 1 >= 1) {
            savings[chosen - 1] = Saving(chosen - 1, weight);
        }
        // After the drop m_inTour is the position of the last real stop, so this asks whether a
        // stop moved into the gap. Dropping position 5 of five stops leaves the dummy end there,
        // which has no entry behind it for Saving to use.
        if (chosen <= static_cast<size_t>(m_inTour)) {
            savings[chosen] = Saving(chosen, weight);
        }
        (void)EvaluateTour();
    }
}

// Tries the cheapest candidate first. Each pass either takes a stop out of the dropped list or
// marks a candidate as ruled out, so the loop ends.
void OrienteeringSolver::InsertionPhase() {
    std::vector<InsertionCandidate> best;
    const auto computeAll = [&] {
        best.clear();
        for (const RouteEntry& dropped : m_dropped) {
            best.push_back(BestInsertion(*dropped.stop));
        }
    };
    computeAll();
    bool lastStood = false;
    for (;;) {
        size_t pick = 0;
        for (size_t d = 1; d < best.size(); ++d) {
            if (best[d].cost < best[pick].cost) {
                pick = d;
            }
        }
        if (best.empty() || best[pick].cost == kNoInsertion) {
            break;
        }
        lastStood = false;
        // The estimate leaves out waiting and days, so passing this test only earns a trial. With
        // a budget of 1000, a cost of 950 and an estimate of 40 the stop is inserted, but if
        // waiting brings the evaluated cost to 1010 it is taken out again.
        if (int64_t{m_budget} >= int64_t{m_tour.cost} + best[pick].cost) {
            const int32_t costBefore = m_tour.cost;
            const auto at = m_tour.entries.begin() + best[pick].position;
            m_tour.entries.insert(at, m_dropped[pick]);
            (void)EvaluateTour();
            if (m_tour.cost <= m_budget) {
                m_dropped.erase(m_dropped.begin() + static_cast<std::ptrdiff_t>(pick));
                ++m_settings.last;
                ++m_inTour;
                lastStood = true;
                // The new stop changes the legs and shifts positions, so all candidates are
                // computed afresh, which also gives those ruled out earlier another chance.
                computeAll();
                continue;
            }
            // The tour is again the one before the trial, and so is its cost: the cost of the
            // rejected tour would keep every later stop from being tried against the budget.
            m_tour.entries.erase(m_tour.entries.begin() + best[pick].position);
            m_tour.cost = costBefore;
        }
        best[pick].cost = kNoInsertion;
    }
    // A rejected trial leaves its times in the entries, as only the order and the cost were put
    // back. Evaluating once more makes the schedule match the final order.
    if (!lastStood) {
        (void)EvaluateTour();
    }
}

// A negative code returns at once, before the totals are recomputed and the dropped stops are
// appended.
int32_t OrienteeringSolver::Run() {
    const OrienteeringSteps steps = ReadOrienteeringSteps(m_settingsFile);
    bool improveAndEvaluate = true;
    if (m_settings.first < m_settings.last) {
        if (const int32_t rc = Construct(steps); rc < 0) {
            return rc;
        }
        // Construct has already evaluated this tour, so when it fits the budget neither
        // improvement nor another evaluation is needed. A range of one stop skips this block and
        // is evaluated below.
        if (m_tour.cost <= m_budget) {
            improveAndEvaluate = false;
        } else if (const int32_t rc = Improve(steps.improvement); rc < 0) {
            return rc;
        }
    }
    if (improveAndEvaluate) {
        if (const int32_t rc = EvaluateTour(); rc < 0) {
            return rc;
        }
    }
    if (m_tour.cost > m_budget && m_inTour >= 1) {
        DropPhase(steps.deviationWeight);
    }
    // With stops gone another order may be cheaper, which leaves more budget for putting stops
    // back. Mode 2 is used here whatever the settings file says.
    if (m_inTour < m_total) {
        if (m_settings.first < m_settings.last) {
            if (const int32_t rc = Improve(2); rc < 0) {
                return rc;
            }
            if (const int32_t rc = EvaluateTour(); rc < 0) {
                return rc;
            }
        }
        if (m_tour.cost <= m_budget) {
            InsertionPhase();
        }
    }
    // The totals must be taken before the dropped entries are appended, or their old times would
    // be read as further legs of the tour.
    RecomputeTotals(m_tour);
    m_tour.entries.insert(m_tour.entries.end(), m_dropped.begin(), m_dropped.end());
    return status::kOk;
}

} // namespace tourvy
