#include "platform/sync/Clock.h"

#include <chrono>
#include <thread>

namespace {
int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

DWORD GetTickCount() noexcept {
    return static_cast<DWORD>(GetTickCount64());
}

uint64_t GetTickCount64() noexcept {
    return static_cast<uint64_t>(SteadyNanoseconds() / 1000000);
}

BOOL QueryPerformanceCounter(int64_t* count) noexcept {
    if (!count) {
        return FALSE;
    }
    *count = SteadyNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) noexcept {
    if (!frequency) {
        return FALSE;
    }
    *frequency = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
