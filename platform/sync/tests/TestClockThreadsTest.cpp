// A thread blocked waiting for its timer under the test clock wakes when another thread
// advances the clock far enough, without any real time passing.

#include "platform/sync/Clock.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TestClockThreads, AdvanceWakesAThreadWaitingForItsTimer) {
    platform::sync::TestClock clock(0);
    HANDLE armed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> fired{false};
    std::atomic<uint64_t> firedAt{0};
    std::thread waiter([&] {
        const UINT_PTR id = SetTimer(nullptr, 0, 1000, nullptr);
        SetEvent(armed);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && msg.wParam == id) {
                firedAt = GetTickCount64();
                fired = true;
                KillTimer(nullptr, id);
                break;
            }
        }
    });
    ASSERT_EQ(WaitForSingleObject(armed, 5000), WAIT_OBJECT_0);
    clock.Advance(999);
    clock.Advance(1);
    waiter.join();
    EXPECT_TRUE(fired);
    // Taken at 1000: had the first step woken it with the timer, the clock would read 999.
    EXPECT_EQ(firedAt, 1000u);
    CloseHandle(armed);
}

} // namespace
