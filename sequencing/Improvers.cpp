#include "sequencing/Improvers.h"

#include <algorithm>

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
    if (m_settings.pairedStops && !RoutePassesPairTest(m_work)) {
        return false;
    }
    if (const int32_t rc = EvaluateRoute(m_work); rc < 0) {
        m_status = rc;
        return false;
    }
    m_work.cost = Cost(m_work);
    if (m_work.cost >= m_current.cost) {
        return false;
    }
    m_current = m_work;
    ++m_accepted;
    return true;
}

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
    if (const int32_t rc = EvaluateRoute(m_current); rc < 0) {
        m_status = rc;
        return 0;
    }
    m_current.cost = Cost(m_current);
    m_work = m_current;
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t p = first; p < last && !changed; ++p) {
            for (size_t q = p + 1; q <= last && !changed; ++q) {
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
    if (const int32_t rc = EvaluateRoute(m_current); rc < 0) {
        m_status = rc;
        return 0;
    }
    m_current.cost = Cost(m_current);
    m_work = m_current;
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = first - 1; i + 2 <= last && !changed; ++i) {
            for (size_t j = i + 1; j + 1 <= last && !changed; ++j) {
                for (size_t k = j + 1; k <= last && !changed; ++k) {
                    auto begin = m_work.entries.begin();
                    const auto a = begin + static_cast<std::ptrdiff_t>(i + 1);
                    const auto b = begin + static_cast<std::ptrdiff_t>(j + 1);
                    const auto end = begin + static_cast<std::ptrdiff_t>(k + 1);
                    // Move 1: B then A; move 2: B then A reversed.
                    std::rotate(a, b, end);
                    changed = TryWork();
                    if (!changed) {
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
