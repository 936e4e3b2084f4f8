// Code that runs while the process exits, after the main thread's thread-local objects are
// gone (exit handlers, static destructors), still has a thread of its own: it can own and
// release a mutex and keeps one thread id.

#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

HANDLE g_mutex = nullptr;

void TakeMutexAtExit() {
    const DWORD id = GetCurrentThreadId();
    if (id == 0 || id != GetCurrentThreadId()) {
        _exit(3);
    }
    if (WaitForSingleObject(g_mutex, 1000) != WAIT_OBJECT_0 || !ReleaseMutex(g_mutex)) {
        _exit(4);
    }
    // The mutex is free again: this thread no longer owns it.
    if (ReleaseMutex(g_mutex)) {
        _exit(5);
    }
    _exit(0);
}

TEST(ExitHandlerDeathTest, AnExitHandlerOwnsAndReleasesAMutex) {
    EXPECT_EXIT(
        {
            g_mutex = CreateMutexW(nullptr, FALSE, nullptr);
            // The main thread's record exists before the exit begins.
            GetCurrentThreadId();
            WaitForSingleObject(g_mutex, 1000);
            ReleaseMutex(g_mutex);
            std::atexit(&TakeMutexAtExit);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
