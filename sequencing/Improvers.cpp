/*
 * Looks for cheaper stop orders by trying changes on a work copy of the route. Each Run starts
 * with EvaluateCurrent, which prices the route, copies it and tabulates the legs between its
 * stops; the loops then compute a lower bound for each change and schedule just those that could
 * win. A change refused by TryWork stays in the work route until the loop calls Restore, so that
 * both routes have the same stop order again before the next trial. Run does not check the range
 * itself, so SetRange and Validate belong before it.
 */
#include "sequencing/Improvers.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tourvy {

ImproverBase::ImproverBase(const SolverSettings& settings, const Route& route)
    : SolverBase(settings), m_current(route), m_work(route) {}

int32_t ImproverBase::Validate() const noexcept {
    const int32_t stops = m_current.StopCount();
    if (stops < 1 || stops > kMaxSolverStops) {
        return status::kStopCount;
    }
    if (m_settings.first < 1) {
        return status::kFirstPosition;
    }
    // A range of one stop is refused too, as it has nothing to reorder. Together with the check
    // above this keeps position first - 1 available, which the bounds read as the fixed neighbour
    // on the left.
    if (m_settings.first >= m_settings.last || m_settings.last > stops) {
        return status::kRange;
    }
    return status::kOk;
}

void ImproverBase::SetRange(int32_t first, int32_t last) noexcept {
    m_settings.first = first == 0 ? 1 : first;
    m_settings.last = last == 0 ? m_current.StopCount() : last;
}

bool ImproverBase::TryWork() {
    // The pair test comes first because it spares the scheduling of a forbidden order.
    if (m_settings.pairedStops && !RoutePassesPairTest(m_work)) {
        return false;
    }
    if (const int32_t rc = EvaluateRoute(m_work); rc < 0) {
        m_status = rc;
        return false;
    }
    m_work.cost = Cost(m_work);
    // Since each accepted change lowers an integer cost, the search cannot return to an earlier
    // order and must end.
    if (m_work.cost >= m_current.cost) {
        return false;
    }
    m_current = m_work;
    ++m_accepted;
    // The sums go by position and are stale after a change. The leg table goes by stop and stays
    // valid, as a change only permutes the stops.
    BuildSums();
    return true;
}

bool ImproverBase::EvaluateCurrent() {
    if (const int32_t rc = EvaluateRoute(m_current); rc < 0) {
        m_status = rc;
        return false;
    }
    m_current.cost = Cost(m_current);
    // The copy is taken after pricing, so the work route starts with the same schedule values and
    // cost as the current one.
    m_work = m_current;
    BuildLegTable();
    return true;
}

// When this gives up, m_bounded is false, the bound methods return nullopt and every change is
// scheduled: slower, but with the same decisions.
void ImproverBase::BuildLegTable() {
    const CostValues& w = m_settings.weights;
    m_bounded = w.distance >= 0 && w.driving >= 0 && w.waiting >= 0 && w.days >= 0;
    if (!m_bounded) {
        return;
    }
    const std::vector<RouteEntry>& e = m_current.entries;
    // Stops are told apart by address. A route of 10 entries that starts and ends at the same Stop
    // object has 9 slots and a table of 81 legs.
    std::unordered_map<const Stop*, size_t> slotOf;
    std::vector<const Stop*> stops;
    for (const RouteEntry& entry : e) {
        if (slotOf.emplace(entry.stop, stops.size()).second) {
            stops.push_back(entry.stop);
        }
    }
    m_stopCount = stops.size();
    m_legTable.assign(m_stopCount * m_stopCount, StopLeg{});
    // Both directions are looked up, since a matrix may hold different values for a to b and b to
    // a.
    for (size_t a = 0; a < m_stopCount; ++a) {
        for (size_t b = 0; b < m_stopCount; ++b) {
            const Leg leg = PenalisedLeg(m_settings.legs->Lookup(*stops[a], *stops[b]));
            // A failing leg is left to the schedule, which reports it; negative legs would
            // make the running sums differ from the schedule's saturated ones.
            if (leg.status < 0 || leg.distance < 0 || leg.minutes < 0) {
                m_bounded = false;
                return;
            }
            m_legTable[a * m_stopCount + b] = {leg.distance, leg.minutes};
        }
    }
    // BuildSums finds the slots through m_slotOf, so the map has to be in place before the call.
    m_slotOf = std::move(slotOf);
    BuildSums();
}

// Builds running sums so that the length of any stretch is one subtraction. Forward legs of 5, 7
// and 4 give 0, 5, 12, 16, and the way from position 1 to 3 is 16 - 5 = 11. The backward sums do
// the same for a stretch driven in the opposite direction: from q down to p costs back[q] -
// back[p].
void ImproverBase::BuildSums() {
    if (!m_bounded) {
        return;
    }
    const std::vector<RouteEntry>& e = m_current.entries;
    const size_t n = e.size();
    m_slots.resize(n);
    for (size_t p = 0; p < n; ++p) {
        m_slots[p] = m_slotOf.at(e[p].stop);
    }
    m_forwardDistance.assign(n, 0);
    m_forwardMinutes.assign(n, 0);
    m_backwardDistance.assign(n, 0);
    m_backwardMinutes.assign(n, 0);
    for (size_t p = 1; p < n; ++p) {
        const StopLeg ahead = LegAt(p - 1, p);
        const StopLeg back = LegAt(p, p - 1);
        m_forwardDistance[p] = m_forwardDistance[p - 1] + ahead.distance;
        m_forwardMinutes[p] = m_forwardMinutes[p - 1] + ahead.minutes;
        m_backwardDistance[p] = m_backwardDistance[p - 1] + back.distance;
        m_backwardMinutes[p] = m_backwardMinutes[p - 1] + back.minutes;
    }
}

std::optional<int32_t> ImproverBase::Bound(int64_t distance, int64_t minutes) const noexcept {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (distance > kMax || minutes > kMax) {
        return std::nullopt;
    }
    const CostValues& w = m_settings.weights;
    return SaturatingAdd(int64_t{w.distance} * distance, int64_t{w.driving} * minutes);
}

// Strictly less, to match TryWork: with a current cost of 900 a bound of 900 is skipped and 899 is
// scheduled.
bool ImproverBase::MayImprove(const std::optional<int32_t>& bound) const noexcept {
    return !bound || *bound < m_current.cost;
}

// Takes the same few steps however long the segments are. With i = 2, j = 4, k = 7 the new order
// is 0 1 2, 5 6 7, 3 4, 8 and on: three stretches keep their sums and the joins 2 to 5, 7 to 3 and
// 4 to 8 are added. Reversed, the joins are 2 to 5, 7 to 4 and 3 to 8, and 4 to 3 comes from the
// backward sums.
std::optional<int32_t> ImproverBase::ExchangeBound(size_t i, size_t j, size_t k,
                                                   bool reversed) const {
    if (!m_bounded) {
        return std::nullopt;
    }
    const size_t last = m_current.entries.size() - 1;
    const auto& fd = m_forwardDistance;
    const auto& fm = m_forwardMinutes;
    // Unchanged: up to i, segment B (j + 1 .. k) and from k + 1 on.
    int64_t distance = fd[i] + (fd[k] - fd[j + 1]) + (fd[last] - fd[k + 1]);
    int64_t minutes = fm[i] + (fm[k] - fm[j + 1]) + (fm[last] - fm[k + 1]);
    const auto add = [&](size_t from, size_t to) {
        distance += LegAt(from, to).distance;
        minutes += LegAt(from, to).minutes;
    };
    add(i, j + 1);
    if (reversed) {
        // i, B, j .. i + 1, k + 1
        add(k, j);
        distance += m_backwardDistance[j] - m_backwardDistance[i + 1];
        minutes += m_backwardMinutes[j] - m_backwardMinutes[i + 1];
        add(i + 1, k + 1);
    } else {
        // i, B, i + 1 .. j, k + 1
        add(k, i + 1);
        distance += fd[j] - fd[i + 1];
        minutes += fm[j] - fm[i + 1];
        add(j, k + 1);
    }
    return Bound(distance, minutes);
}

// With p = 2 and q = 4 the route runs 1 to 4, back over 3 to 2, then 2 to 5. Both p - 1 and q + 1
// must exist.
std::optional<int32_t> ImproverBase::ReversalBound(size_t p, size_t q) const {
    if (!m_bounded) {
        return std::nullopt;
    }
    const size_t last = m_current.entries.size() - 1;
    const auto& fd = m_forwardDistance;
    const auto& fm = m_forwardMinutes;
    // p - 1, q .. p, q + 1
    const int64_t distance = fd[p - 1] + LegAt(p - 1, q).distance +
                             (m_backwardDistance[q] - m_backwardDistance[p]) +
                             LegAt(p, q + 1).distance + (fd[last] - fd[q + 1]);
    const int64_t minutes = fm[p - 1] + LegAt(p - 1, q).minutes +
                            (m_backwardMinutes[q] - m_backwardMinutes[p]) +
                            LegAt(p, q + 1).minutes + (fm[last] - fm[q + 1]);
    return Bound(distance, minutes);
}

// Enough to undo a change, because a trial moves stops only inside the given positions. Schedule
// values behind them may still be the trial's; the next TryWork evaluates the route again.
void ImproverBase::Restore(size_t from, size_t to) {
    std::copy(m_current.entries.begin() + static_cast<std::ptrdiff_t>(from),
              m_current.entries.begin() + static_cast<std::ptrdiff_t>(to + 1),
              m_work.entries.begin() + static_cast<std::ptrdiff_t>(from));
}

void ImproverBase::Finish() {
    RecomputeTotals(m_current);
}

int32_t SegmentReversalImprover::Run() {
    const auto first = static_cast<size_t>(m_settings.first);
    const auto last = static_cast<size_t>(m_settings.last);
    if (!EvaluateCurrent()) {
        return 0;
    }
    bool changed = true;
    while (changed) {
        changed = false;
        // An accepted change ends both loops, and the scan starts over at the first pair. A full
        // scan over 200 stops covers 19900 pairs.
        for (size_t p = first; p < last && !changed; ++p) {
            for (size_t q = p + 1; q <= last && !changed; ++q) {
                if (!MayImprove(ReversalBound(p, q))) {
                    continue;
                }
                auto begin = m_work.entries.begin();
                std::reverse(begin + static_cast<std::ptrdiff_t>(p),
                             begin + static_cast<std::ptrdiff_t>(q + 1));
                changed = TryWork();
                if (!changed) {
                    Restore(p, q);
                }
            }
        }
    }
    Finish();
    return m_accepted;
}

int32_t SegmentExchangeImprover::Run() {
    const auto first = static_cast<size_t>(m_settings.first);
    const auto last = static_cast<size_t>(m_settings.last);
    if (!EvaluateCurrent()) {
        return 0;
    }
    bool changed = true;
    while (changed) {
        changed = false;
        // i is the position before the first segment, hence the start at first - 1. The limits
        // leave at least one stop in each segment: first 1 and last 3 give four combinations of i,
        // j and k.
        for (size_t i = first - 1; i + 2 <= last && !changed; ++i) {
            for (size_t j = i + 1; j + 1 <= last && !changed; ++j) {
                for (size_t k = j + 1; k <= last && !changed; ++k) {
                    const bool tryAfter = MayImprove(ExchangeBound(i, j, k, false));
                    const bool tryReversed = MayImprove(ExchangeBound(i, j, k, true));
                    if (!tryAfter && !tryReversed) {
                        continue;
                    }
                    auto begin = m_work.entries.begin();
                    const auto a = begin + static_cast<std::ptrdiff_t>(i + 1);
                    const auto b = begin + static_cast<std::ptrdiff_t>(j + 1);
                    const auto end = begin + static_cast<std::ptrdiff_t>(k + 1);
                    // Move 1: B then A; move 2: B then A reversed.
                    std::rotate(a, b, end);
                    if (tryAfter) {
                        changed = TryWork();
                    }
                    if (!changed && tryReversed) {
                        // After the rotation the second segment fills k - j positions, so the
                        // first begins right behind it. With i = 0, j = 2, k = 3 the stops 1 2 3
                        // become 3 1 2 and then 3 2 1. The rotation is therefore needed even when
                        // the first move is not tried.
                        std::reverse(a + static_cast<std::ptrdiff_t>(k - j), end);
                        changed = TryWork();
                    }
                    if (!changed) {
                        Restore(i + 1, k);
                    }
                }
            }
        }
    }
    Finish();
    return m_accepted;
}

std::unique_ptr<ImproverBase> MakeImprover(int32_t mode, const SolverSettings& settings,
                                           const Route& route) {
    if (mode == 1) {
        return std::make_unique<SegmentReversalImprover>(settings, route);
    }
    if (mode == 2) {
        return std::make_unique<SegmentExchangeImprover>(settings, route);
    }
    return nullptr;
}

} // namespace tourvy
