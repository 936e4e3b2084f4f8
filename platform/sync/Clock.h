#pragma once
// Clocks for time-outs and measurements; all monotonic, unaffected by changes of the date.
//
// GetTickCount, GetTickCount64 and the timers of every message queue (SetTimer, WM_TIMER)
// read one clock, the tick clock. A process runs it on the real monotonic time. A test may
// switch it to a clock that moves only when the test advances it (TestClock below), so timer
// behaviour is tested without sleeping. Time-outs of waits, Sleep and the performance counter
// always follow real time: a test that waits on an event with a time-out still ends.

#include "platform/sync/BaseTypes.h"

// Milliseconds since an arbitrary start, wrapping after 49.7 days.
DWORD GetTickCount() noexcept;
uint64_t GetTickCount64() noexcept;

// A nanosecond counter and its frequency (1e9); both always succeed.
BOOL QueryPerformanceCounter(int64_t* count) noexcept;
BOOL QueryPerformanceFrequency(int64_t* frequency) noexcept;

void Sleep(DWORD milliseconds);

namespace platform::sync {

// While an object of this class lives, the tick clock stands still except when Advance moves
// it. It starts at `startTicks` (by default the real tick count at construction, so tick
// values taken before stay in the past). Timers that are running keep the time they have
// left when the clock is switched, in both directions. One test clock at a time: a second
// one while the first lives throws std::logic_error. Any thread may call Advance and Now;
// Advance wakes every thread that waits for input, so due timers are seen at once.
class TestClock {
public:
    TestClock();
    explicit TestClock(uint64_t startTicks);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(uint64_t milliseconds);
    uint64_t Now() const;
};

// True while a TestClock lives.
bool TestClockActive() noexcept;

} // namespace platform::sync
