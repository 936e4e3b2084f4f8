#include "platform/sync/Clock.h"

#include "platform/sync/KernelState.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t RealTicks() {
    return static_cast<uint64_t>(SteadyNanoseconds() / 1000000);
}

// The test clock's state. Read without the kernel lock (GetTickCount is called with it held);
// changed only with the kernel lock held, so a thread that checked its timers under the lock
// cannot miss the wake-up of an Advance.
std::atomic<bool> g_testClockActive{false};
std::atomic<uint64_t> g_testTicks{0};

using namespace platform::sync::detail;

// Moves every running timer by the difference between the clocks, so each keeps the time it
// had left, and wakes every waiting thread to look at its timers again.
void SwitchLocked(bool toTest, uint64_t startTicks) {
    const uint64_t before = GetTickCount64();
    if (toTest) {
        g_testTicks.store(startTicks);
    }
    g_testClockActive.store(toTest);
    const uint64_t after = GetTickCount64();
    ForEachThreadLocked([&](ThreadRecord& thread) {
        for (Timer& timer : thread.queue.timers) {
            // A timer due already stays due; the others keep what they have left.
            timer.due = timer.due <= before ? after : after + (timer.due - before);
        }
        thread.cv.notify_all();
    });
}

} // namespace

namespace platform::sync {

namespace detail {

std::optional<Clock::time_point> TimerWakeTime(uint64_t dueTicks) {
    if (g_testClockActive.load()) {
        return std::nullopt; // only Advance makes a timer due
    }
    return Clock::time_point(std::chrono::milliseconds(dueTicks));
}

} // namespace detail

TestClock::TestClock() : TestClock(RealTicks()) {}

TestClock::TestClock(uint64_t startTicks) {
    std::lock_guard lock(KernelMutex());
    if (g_testClockActive.load()) {
        throw std::logic_error("a test clock is running already");
    }
    SwitchLocked(true, startTicks);
}

TestClock::~TestClock() {
    std::lock_guard lock(KernelMutex());
    SwitchLocked(false, 0);
}

void TestClock::Advance(uint64_t milliseconds) {
    std::lock_guard lock(KernelMutex());
    g_testTicks.fetch_add(milliseconds);
    ForEachThreadLocked([](ThreadRecord& thread) { thread.cv.notify_all(); });
}

uint64_t TestClock::Now() const {
    return g_testTicks.load();
}

bool TestClockActive() noexcept {
    return g_testClockActive.load();
}

} // namespace platform::sync

DWORD GetTickCount() noexcept {
    return static_cast<DWORD>(GetTickCount64());
}

uint64_t GetTickCount64() noexcept {
    return g_testClockActive.load() ? g_testTicks.load() : RealTicks();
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
