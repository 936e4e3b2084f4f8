#pragma once
// The progress object that the contraction-hierarchies data and the query-program link report
// to: a phase, a percent and one notification whose cancel flag the callee sets to ask the
// running operation to stop. The caller owns it; the link only borrows it for a call.

#include <cstdint>

namespace kx {

class ProgressCallback {
public:
    ProgressCallback() = default;
    ProgressCallback(const ProgressCallback&) = default;
    ProgressCallback& operator=(const ProgressCallback&) = default;
    virtual ~ProgressCallback() = default;

    // Called with `cancel` false after phase and percent were set; setting it asks for a stop.
    virtual void Notify(bool& cancel) = 0;

    int32_t phase = 0;
    int32_t percent = 0;
};

} // namespace kx
