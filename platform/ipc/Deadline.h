#pragma once
// The end of a wait with a time-out, on the platform's real-time clock (a test clock does not
// move it). Internal to the inter-process layer.

#include "platform/sync/Clock.h"

#include <cstdint>

namespace platform::ipc::detail {

class Deadline {
public:
    // A negative time-out never ends.
    explicit Deadline(int timeoutMilliseconds) noexcept
        : m_start(NowMilliseconds()), m_timeout(timeoutMilliseconds) {}

    // Milliseconds left for poll: -1 without end, 0 once passed.
    int Remaining() const noexcept {
        if (m_timeout < 0) {
            return -1;
        }
        const int64_t elapsed = NowMilliseconds() - m_start;
        return elapsed >= m_timeout ? 0 : static_cast<int>(m_timeout - elapsed);
    }

private:
    static int64_t NowMilliseconds() noexcept {
        int64_t count = 0;
        QueryPerformanceCounter(&count);
        int64_t frequency = 1;
        QueryPerformanceFrequency(&frequency);
        return count / (frequency / 1000);
    }

    int64_t m_start;
    int m_timeout;
};

} // namespace platform::ipc::detail
