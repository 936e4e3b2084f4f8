/*
 * Shifts a Unix time to the 1601 epoch, counts it in 100-nanosecond ticks and splits the 64-bit
 * count into two 32-bit halves.
 */
#include "platform/base/FileTime.h"

#include <algorithm>

namespace platform::base {

FILETIME ToFileTime(const timespec& time) noexcept {
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kNanosecondsPerTick = 100;
    // Seconds past the largest value FILETIME holds (year 30828) are clamped first, so the
    // multiplication cannot overflow.
    constexpr int64_t kLastSecond = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970 - 1;
    const int64_t seconds = std::min<int64_t>(time.tv_sec, kLastSecond);
    // Second 0 with 250 ns gives 116444736000000002: the division drops the last 50 ns. A negative
    // sum is raised to 0 before the unsigned cast.
    const int64_t ticks =
        (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + time.tv_nsec / kNanosecondsPerTick;
    const auto value = static_cast<uint64_t>(std::max<int64_t>(ticks, 0));
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeNow() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ToFileTime(now);
}

} // namespace platform::base
