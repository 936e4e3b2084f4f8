#pragma once
// Local searches over the positions first..last of a tour: segment reversal and the exchange
// of two adjacent segments (the first one optionally reversed). Both accept the first change
// that makes the tour strictly cheaper and start their scan again, until a whole scan finds
// nothing; equal cost never replaces the tour. With paired stops, no change that puts a stop
// of kind 2 before its partner is evaluated.

#include "sequencing/SolverBase.h"

#include <memory>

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
    // Restores positions [from, to] of the work route from the current route.
    void Restore(size_t from, size_t to);
    void Finish();

    Route m_current;
    Route m_work;
    int32_t m_accepted = 0;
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
