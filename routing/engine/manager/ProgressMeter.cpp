/*
 * Maps a position inside nested ranges, steps and sub-steps to a whole percent and passes it to
 * the registry in the worker context. BeginTask or NextRange lays out a range, the setters move
 * the position, and each new position goes through Report, which filters out percents that have
 * not grown. EndTask returns the meter to idle. A client's refusal comes back through Report as
 * the cancel mark and, by default, as an exception.
 */
#include "routing/engine/manager/ProgressMeter.h"

#include "routing/base/RtgException.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/WorkerContext.h"

#include <cmath>

namespace rtg {

bool ProgressMeter::BeginTask(const ExtBSTR& text, IUnknown* sink, int32_t n, int32_t m,
                              double range, int32_t startPercent) {
    if (n == 0 || m == 0) {
        return false;
    }
    m_steps = n;
    m_subSteps = m;
    m_range = range;
    m_step = 0;
    m_subStep = 0;
    m_stepSize = range / n;
    m_subStepSize = m_stepSize / m;
    m_scale = 100.0;
    // Sets the threshold for unforced reports, not the position: with 40 the forced report below
    // still sends 0, and later ones wait for 41.
    m_last = startPercent;
    m_base = 0.0;
    m_text = text;
    m_sink = sink;
    Report(0.0, true, true);
    return true;
}

bool ProgressMeter::NextRange(const ExtBSTR& text, IUnknown* sink, int32_t n, int32_t m, double end,
                              bool relative) {
    if (IsIdle()) {
        return BeginTask(text, sink, n, m, end, 0);
    }
    if (n == 0 || m == 0) {
        return false;
    }
    if (!relative && end <= m_base) {
        return false;
    }
    // The base moves to the end of the old range before the new size is taken: base 0 and range
    // 0.3 with absolute end 0.5 give base 0.3 and range 0.2. The last percent is kept, so the
    // percent does not restart.
    m_base += m_range;
    m_range = relative ? end : end - m_base;
    m_steps = n;
    m_subSteps = m;
    m_step = 0;
    m_subStep = 0;
    m_stepSize = m_range / n;
    m_subStepSize = m_stepSize / m;
    m_scale = 100.0;
    m_text = text;
    Report(0.0, true, true);
    return true;
}

void ProgressMeter::SetStep(int32_t index) {
    m_step = index;
    m_subStep = 0;
    // Sends only if the percent grew, and may throw RtgCancelException.
    Report(0.0);
}

void ProgressMeter::SetSubStep(int32_t index) {
    m_subStep = index;
    Report(0.0);
}

void ProgressMeter::SetSubStepCount(int32_t m) {
    m_subStep = 0;
    m_subSteps = m;
    m_subStepSize = m != 0 ? m_stepSize / m : 0.0;
}

void ProgressMeter::Report(double value, bool throwOnRefusal, bool force) {
    int32_t percent = 0;
    bool due = force;
    if (value >= 0 && !IsIdle()) {
        // Range 0.5 with 5 steps of 2 sub-steps gives sizes 0.1 and 0.05; step 2, sub-step 1,
        // value 50 is 0.025 + 0.2 + 0.05 = 0.275, so 27.
        percent = static_cast<int32_t>(
            std::trunc(((value / m_scale) * m_subStepSize + m_step * m_stepSize +
                        m_subStepSize * m_subStep + m_base) *
                       100.0));
        if (percent > m_last) {
            due = true;
            m_last = percent;
        }
    } else {
        percent = static_cast<int32_t>(std::trunc(value));
    }
    if (!due) {
        return;
    }
    ClientRegistry* registry = m_context != nullptr ? m_context->registry : nullptr;
    if (registry == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR("Active connection not found"));
    }
    ExtBSTR text = m_text;
    // The text goes out with one report only; later ones carry none until a new range sets it.
    m_text = ExtBSTR();
    if (!registry->ReportProgress(text.Get(), percent, m_sink.Get(), false)) {
        // The context is not null here, because the registry came from it.
        m_context->cancelled.store(true);
        if (throwOnRefusal) {
            throw RtgCancelException();
        }
    }
}

void ProgressMeter::EndTask() {
    if (IsIdle()) {
        return;
    }
    // Idle first, so a failing report leaves no half-ended task behind.
    m_text = ExtBSTR();
    m_last = -1;
    m_range = 0.0;
    m_base = 0.0;
    Report(-1.0, true, true);
}

bool ProgressMeter::IsCancelled() const noexcept {
    return m_context != nullptr && m_context->cancelled.load();
}

} // namespace rtg
