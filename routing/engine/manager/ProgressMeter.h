#pragma once
// Turns the progress of a task into percent reports to the active client. A task has a range r
// of the whole (1.0 = 100 percent) starting at base b, split into n steps of size s = r / n and
// each step into m sub-steps of size u = s / m; a raw value v inside the current sub-step
// counts v / d of it (d, the scale, is 100 by default). A report is sent when the percent
// grows, or always when forced; the meter is idle (last percent -1) outside a task.
//
// The meter lives on the worker thread; only IsCancelled reads shared state.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/ComPtr.h"

#include <cstdint>

class IUnknown;

namespace rtg {

struct WorkerContext;

class ProgressMeter {
public:
    explicit ProgressMeter(WorkerContext* context = nullptr) : m_context(context) {}
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void SetContext(WorkerContext* context) noexcept { m_context = context; }

    // False unless n and m are non-zero; else starts a task at startPercent (the base is 0),
    // reports at once and returns true. A null sink clears the held one.
    bool BeginTask(const ExtBSTR& text, IUnknown* sink, int32_t n, int32_t m, double range,
                   int32_t startPercent);
    // Moves on to the next range: when idle a new task over end; relative: the range is end,
    // absolute: the range runs from the new base to end (false when end is not beyond the
    // current base). False when n or m is 0.
    bool NextRange(const ExtBSTR& text, IUnknown* sink, int32_t n, int32_t m, double end,
                   bool relative);
    void SetStep(int32_t index);
    void SetSubStep(int32_t index);
    void SetSubStepCount(int32_t m);
    void SetScale(double scale) noexcept { m_scale = scale; }
    // Reports value (see the class comment); a negative value or an idle meter reports the
    // value itself, and then only when forced. A refused report sets the cancel mark and,
    // with throwOnRefusal, throws RtgCancelException.
    void Report(double value, bool throwOnRefusal = true, bool force = false);
    // Ends the task: reports -1 (forced) when not idle and becomes idle.
    void EndTask();
    bool IsCancelled() const noexcept;

    int32_t LastPercent() const noexcept { return m_last; }
    bool IsIdle() const noexcept { return m_last == -1; }

private:
    WorkerContext* m_context;
    ExtBSTR m_text;
    ComPtr<IUnknown> m_sink;
    double m_range = 0.0;
    double m_base = 0.0;
    int32_t m_steps = 0;
    int32_t m_subSteps = 0;
    double m_stepSize = 0.0;
    double m_subStepSize = 0.0;
    double m_scale = 100.0;
    int32_t m_step = 0;
    int32_t m_subStep = 0;
    int32_t m_last = -1;
};

} // namespace rtg
