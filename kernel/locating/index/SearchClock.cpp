#include "kernel/locating/index/SearchClock.h"

#include <atomic>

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

MillisecondClock SetSearchClockForTesting(MillisecondClock clock) noexcept {
    return InstalledClock().exchange(clock != nullptr ? clock : &GetMilliseconds);
}
