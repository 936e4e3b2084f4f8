#pragma once
// Local searches over the positions first..last of a tour: segment reversal and the exchange
// of two adjacent segments (the first one optionally reversed). Both accept the first change
// that makes the tour strictly cheaper and start their scan again, until a whole scan finds
// nothing; equal cost never replaces the tour. With paired stops, no change that puts a stop
// of kind 2 before its partner is evaluated.

#include "sequencing/SolverBase.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tourvy {

class ImproverBase : public SolverBase {
public:
    // Copies the settings and the route; the stops stay borrowed from the caller.
    ImproverBase(const SolverSettings& settings, const Route& route);

    // 0, kStopCount (not 1..200 stops), kFirstPosition or kRange.
    int32_t Validate() const noexcept;
    // The number of accepted changes; an evaluation error is kept in Status() and counts as
    // no improvement.
    virtual int32_t Run() = 0;
    const Route& Result() const noexcept { return m_current; }
    // first 0 means 1, last 0 means the number of stops.
    void SetRange(int32_t first, int32_t last) noexcept;

protected:
    // Evaluates the work route; when it is strictly cheaper it becomes the current route.
    bool TryWork();
    // Evaluates the current route from the start and takes its cost; false on an error.
    bool EvaluateCurrent();
    // Whether a change whose distance and driving come to `bound` could be strictly cheaper
    // than the current route. Waiting and days only add to a cost whose weights are not
    // negative, so a change whose distance and driving alone cost as much is never taken
    // and need not be scheduled; no bound (nullopt) means it must be.
    bool MayImprove(const std::optional<int32_t>& bound) const noexcept;
    // The bound of swapping the segments (i, j] and (j, k], the first one reversed when asked.
    std::optional<int32_t> ExchangeBound(size_t i, size_t j, size_t k, bool reversed) const;
    // The bound of reversing positions p..q.
    std::optional<int32_t> ReversalBound(size_t p, size_t q) const;
    // Restores positions [from, to] of the work route from the current route.
    void Restore(size_t from, size_t to);
    void Finish();

    Route m_current;
    Route m_work;
    int32_t m_accepted = 0;

private:
    // The legs between the route's stops, looked up once; the running sums along the current
    // route are rebuilt when it changes.
    struct StopLeg {
        int32_t distance = 0;
        int32_t minutes = 0;
    };
    void BuildLegTable();
    void BuildSums();
    const StopLeg& LegAt(size_t from, size_t to) const noexcept {
        return m_legTable[m_slots[from] * m_stopCount + m_slots[to]];
    }
    // The bound from the distance and minutes of a route, or nullopt when a sum leaves the
    // range in which the schedule's sums are exact.
    std::optional<int32_t> Bound(int64_t distance, int64_t minutes) const noexcept;

    bool m_bounded = false; // the table and sums hold and the weights allow the bound
    size_t m_stopCount = 0; // distinct stops on the route
    std::vector<StopLeg> m_legTable;
    std::vector<size_t> m_slots; // each position's stop in the table
    std::unordered_map<const Stop*, size_t> m_slotOf;
    std::vector<int64_t> m_forwardDistance; // legs 0 -> 1 ... p - 1 -> p
    std::vector<int64_t> m_forwardMinutes;
    std::vector<int64_t> m_backwardDistance; // legs 1 -> 0 ... p -> p - 1
    std::vector<int64_t> m_backwardMinutes;
};

class SegmentReversalImprover : public ImproverBase {
public:
    using ImproverBase::ImproverBase;
    int32_t Run() override;
};

class SegmentExchangeImprover : public ImproverBase {
public:
    using ImproverBase::ImproverBase;
    int32_t Run() override;
};

// The improver of mode 1 (segment reversal) or 2 (segment exchange); null for other modes.
std::unique_ptr<ImproverBase> MakeImprover(int32_t mode, const SolverSettings& settings,
                                           const Route& route);

} // namespace tourvy
