/*
 * Grows a work route out of the fixed stops around the range. Run keeps for each waiting stop its
 * smallest distance to the two fixed neighbours of the gap and to the stops inserted so far, picks
 * the stop for which this is largest, tries it at each position of the block and leaves it at the
 * cheapest. UpdateDistances then measures the others against the newcomer. Trials evaluate only
 * part of the route, so a whole evaluation must precede each round. Validate has to pass before
 * Run, which uses the range unchecked.
 */
#include "sequencing/InsertionConstructor.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace tourvy {

namespace {
constexpr int32_t kFarthest = std::numeric_limits<int32_t>::max();
} // namespace

InsertionConstructor::InsertionConstructor(const SolverSettings& settings, Route route)
    : SolverBase(settings), m_input(std::move(route)) {}

int32_t InsertionConstructor::Validate() const noexcept {
    const int32_t stops = m_input.StopCount();
    if (stops < 1 || stops > kMaxSolverStops) {
        return status::kStopCount;
    }
    if (m_settings.first < 1) {
        return status::kFirstPosition;
    }
    if (m_settings.first >= m_settings.last || m_settings.last > stops) {
        return status::kRange;
    }
    return status::kOk;
}

int32_t InsertionConstructor::InsertionDistance(const Stop& placed, const Stop& candidate,
                                                int32_t& rc) const {
    const Leg leg = PenalisedLeg(m_settings.legs->Lookup(placed, candidate));
    rc = leg.status;
    if (rc < 0) {
        return 0;
    }
    if (m_settings.timeWindows == 1) {
        // A leg of 20 minutes, a placed window ending at 600 and a candidate's starting at 660
        // give 60; a start at 610 gives 20. The window end is widened before it is negated, so the
        // minus cannot overflow.
        return std::max(leg.minutes, SaturatingAdd(candidate.windowStartMinute,
                                                   -int64_t{placed.windowEndMinute}));
    }
    int64_t value = 0;
    if (m_settings.weights.distance != 0) {
        value += int64_t{m_settings.weights.distance} * leg.distance;
    }
    if (m_settings.weights.driving != 0) {
        value += int64_t{m_settings.weights.driving} * leg.minutes;
    }
    return SaturatingAdd(value, 0);
}

int32_t InsertionConstructor::UpdateDistances(size_t workPosition) {
    const Stop& placed = *m_work.entries[workPosition].stop;
    // Legs from the dummy are free and would pull every distance to 0, which would leave nothing
    // to rank the candidates by.
    if (placed.locationIndex == kLocationDummy) {
        return status::kOk;
    }
    for (auto p = static_cast<size_t>(m_settings.first); p <= static_cast<size_t>(m_settings.last);
         ++p) {
        Candidate& candidate = m_candidates[p];
        if (candidate.stop == nullptr) {
            continue;
        }
        int32_t rc = 0;
        const int32_t distance = InsertionDistance(placed, *candidate.stop, rc);
        if (rc < 0) {
            return rc;
        }
        // Distances only ever fall, so comparing with the newly placed stop is enough.
        candidate.distance = std::min(candidate.distance, distance);
    }
    return status::kOk;
}

int32_t InsertionConstructor::Run() {
    const auto first = static_cast<size_t>(m_settings.first);
    const auto last = static_cast<size_t>(m_settings.last);
    const std::vector<RouteEntry>& input = m_input.entries;

    m_candidates.assign(input.size(), Candidate{});
    for (size_t p = first; p <= last; ++p) {
        m_candidates[p].stop = input[p].stop;
    }
    // Run takes the first of equally distant candidates, so this order settles ties by coordinates
    // and id and not by the input order.
    std::sort(m_candidates.begin() + static_cast<std::ptrdiff_t>(first),
              m_candidates.begin() + static_cast<std::ptrdiff_t>(last + 1),
              [](const Candidate& a, const Candidate& b) {
                  return std::tie(a.stop->x, a.stop->y, a.stop->id) <
                         std::tie(b.stop->x, b.stop->y, b.stop->id);
              });

    m_work = Route{};
    m_order.clear();
    for (size_t p = 0; p < first; ++p) {
        m_work.entries.push_back(RouteEntry{0, 0, 0, input[p].stop});
    }
    for (size_t p = last + 1; p < input.size(); ++p) {
        m_work.entries.push_back(RouteEntry{0, 0, 0, input[p].stop});
    }

    if (m_settings.pairedStops) {
        const std::vector<RouteEntry>& w = m_work.entries;
        const auto standsAt = [&w](int32_t id, size_t from, size_t to) {
            for (size_t q = from; q < to; ++q) {
                if (w[q].stop->id == id) {
                    return true;
                }
            }
            return false;
        };
        // A stop of kind 2 in the head needs its partner before it in the head, since stops
        // inserted later all come behind. Position 0 is left out.
        for (size_t p = 1; p < first; ++p) {
            const Stop& s = *w[p].stop;
            const bool partnerEarlier = standsAt(s.partnerId, 1, p);
            if ((s.pairKind == 1 && partnerEarlier) || (s.pairKind == 2 && !partnerEarlier)) {
                return status::kPairOrder;
            }
        }
        // The tail now starts at index first, because the range is not yet in the route. Here a
        // stop of kind 1 needs its partner behind it in the tail; a partner missing for kind 2 is
        // accepted, as it may stand earlier or still be inserted. The last entry is left out.
        for (size_t p = first; p + 1 < w.size(); ++p) {
            const Stop& s = *w[p].stop;
            const bool partnerLater = standsAt(s.partnerId, p + 1, w.size() - 1);
            if ((s.pairKind == 2 && partnerLater) || (s.pairKind == 1 && !partnerLater)) {
                return status::kPairOrder;
            }
        }
    }

    for (size_t p = first; p <= last; ++p) {
        // Larger than or equal to any distance, so the first one measured replaces it. If both
        // neighbours are the dummy, the candidates all keep it and the first in sorted order is
        // taken.
        m_candidates[p].distance = kFarthest;
    }
    // The block lies strictly between these two indexes and is empty at first; blockEnd stays on
    // the first tail entry as the block grows.
    const size_t blockStart = first - 1;
    size_t blockEnd = first;
    if (int32_t rc = UpdateDistances(blockStart); rc < 0) {
        return rc;
    }
    if (int32_t rc = UpdateDistances(blockEnd); rc < 0) {
        return rc;
    }
    if (int32_t rc = EvaluateRoute(m_work); rc < 0) {
        return m_status = rc;
    }

    for (size_t round = first; round <= last; ++round) {
        // 0 can mean none chosen, since candidates start at position first, which is at least 1.
        size_t chosen = 0;
        for (size_t p = first; p <= last; ++p) {
            if (m_candidates[p].stop != nullptr &&
                (chosen == 0 || m_candidates[p].distance > m_candidates[chosen].distance)) {
                chosen = p;
            }
        }
        std::vector<RouteEntry>& w = m_work.entries;
        w.insert(w.begin() + static_cast<std::ptrdiff_t>(blockEnd),
                 RouteEntry{0, 0, 0, m_candidates[chosen].stop});
        size_t position = blockEnd;
        ++blockEnd;

        size_t best = position;
        int32_t bestCost = kFarthest;
        bool found = false;
        // Moves the new stop forward one swap at a time: A B N, A N B, N A B. Going downward
        // leaves the entries before `at` as the last whole evaluation left them, so evaluating
        // from `at` is enough.
        for (size_t at = position;; --at) {
            if (at < position) {
                std::swap(w[at], w[at + 1]);
            }
            if (!m_settings.pairedStops || PairOkAt(m_work, at)) {
                if (int32_t rc = EvaluateRoute(m_work, at); rc < 0) {
                    return m_status = rc;
                }
                const int32_t cost = Cost(m_work);
                // On equal cost the later position stays. The flag lets a first cost equal to
                // kFarthest count as well.
                if (!found || cost < bestCost) {
                    best = at;
                    bestCost = cost;
                    found = true;
                }
            }
            if (at == blockStart + 1) {
                break;
            }
        }
        // Back up from the lowest trial position to the chosen one.
        for (size_t at = blockStart + 1; at < best; ++at) {
            // From N A B, a best position in the middle takes one swap to A N B.
            std::swap(w[at], w[at + 1]);
        }
        m_order.push_back(m_candidates[chosen].stop->id);
        // Cleared after its id is read and before UpdateDistances, which skips empty slots and so
        // does not measure the stop against itself.
        m_candidates[chosen].stop = nullptr;
        if (int32_t rc = UpdateDistances(best); rc < 0) {
            return rc;
        }
        // The trials and swaps leave schedule values of other orders behind; the next round's
        // partial evaluations build on these entries.
        if (int32_t rc = EvaluateRoute(m_work); rc < 0) {
            return m_status = rc;
        }
    }
    RecomputeTotals(m_work);
    m_work.cost = Cost(m_work);
    return status::kOk;
}

} // namespace tourvy
