/*
 * Keeps one process-wide atomic function pointer that both read functions load on each call, so a
 * swapped clock reaches running timers at their next read.
 */
#include "kernel/locating/index/SearchClock.h"

#include <atomic>
#include <ctime>

#include "common/os/PlatformWrappers.h"

namespace {

std::atomic<MillisecondClock>& InstalledClock() {
    static std::atomic<MillisecondClock> clock{&GetMilliseconds};
    return clock;
}

} // namespace

uint64_t SearchMilliseconds() {
    return InstalledClock().load(std::memory_order_relaxed)();
}

uint64_t StatisticsMilliseconds() {
    const MillisecondClock clock = InstalledClock().load(std::memory_order_relaxed);
    timespec now{};
    if (clock != &GetMilliseconds || clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) {
        return clock();
    }
    return static_cast<uint64_t>(now.tv_sec) * 1000 +
           static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

// Null is mapped to GetMilliseconds before the exchange, so the stored pointer is never null and
// the readers call it unchecked.
MillisecondClock SetSearchClockForTesting(MillisecondClock clock) noexcept {
    return InstalledClock().exchange(clock != nullptr ? clock : &GetMilliseconds);
}
