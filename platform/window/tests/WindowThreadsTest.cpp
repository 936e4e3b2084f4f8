// Windows used from several threads: contexts drawn on another thread, messages sent from
// another thread, and what only the owner may do.

#include "platform/sync/SyncObjects.h"
#include "platform/window/Window.h"
#include "testing/doubles/RecordingWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);

void Pump() {
    MSG msg;
    // PeekMessageW also delivers messages sent from other threads, so this loop is what lets a
    // SendMessageW from the worker return.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

// Runs `work` on a second thread while this thread pumps its messages.
template <typename Work> void OnSecondThreadWhilePumping(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        // The worker posts nothing when it sets `done`, so the 20 ms limit bounds how late this
        // loop notices it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    worker.join();
    // Handles what the worker posted between the last pass of the loop and its end.
    Pump();
}

TEST(WindowThreads, ContextOfASecondThreadDrawsIntoTheSurfaceTheWindowThreadSees) {
    fixtures::MessageRecorder recorder;
    HWND hwnd = CreateWindowExW(0, recorder.ClassName(), nullptr, WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    Pump();
    OnSecondThreadWhilePumping([&] {
        HDC dc = GetDC(hwnd);
        HBRUSH blue = CreateSolidBrush(kBlue);
        // Right and bottom are exclusive: the fill covers 8 to 15 both ways, so (15, 15) is blue
        // and (16, 16) keeps the background.
        const RECT area{8, 8, 16, 16};
        FillRect(dc, &area, blue);
        ReleaseDC(hwnd, dc);
        DeleteObject(blue);
    });
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, 8, 8), kBlue);
    EXPECT_EQ(GetPixel(dc, 15, 15), kBlue);
    EXPECT_EQ(GetPixel(dc, 16, 16), RGB(255, 255, 255));
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
}

TEST(WindowThreads, SentMessagesRunOnTheWindowThreadAndOnlyItDestroysTheWindow) {
    fixtures::MessageRecorder recorder;
    recorder.Answer(WM_USER, 99);
    HWND hwnd = CreateWindowExW(0, recorder.ClassName(), nullptr, 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    LRESULT answer = 0;
    // Starts as TRUE so that the later EXPECT_FALSE can pass only if the worker's call stored its
    // result.
    BOOL destroyed = TRUE;
    DWORD error = 0;
    OnSecondThreadWhilePumping([&] {
        answer = SendMessageW(hwnd, WM_USER, 1, 2);
        destroyed = DestroyWindow(hwnd);
        // The last error belongs to the calling thread, so it has to be read on the worker,
        // straight after the call.
        error = GetLastError();
    });
    EXPECT_EQ(answer, 99);
    const auto sent = recorder.Of({WM_USER});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].thread, GetCurrentThreadId());
    EXPECT_EQ(sent[0].lParam, 2);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

} // namespace
