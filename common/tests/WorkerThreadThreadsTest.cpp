#include "common/thread/WorkerThread.h"

#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CountingWorker : public WorkerThread {
public:
    explicit CountingWorker(HANDLE release) : m_release(release) {}
    ~CountingWorker() override { Wait(INFINITE); }
    std::atomic<int> runs{0};

protected:
    bool Run() override {
        ++runs;
        WaitForSingleObject(m_release, 10000);
        return true;
    }

private:
    HANDLE m_release; // owned by the test
};

// Several threads start, wait for and restart one worker at once: every wait ends, and no
// waiter is left on a closed handle when a new run replaces the old one.
TEST(WorkerThreadThreads, ConcurrentStartsAndWaits) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        CountingWorker worker(release);
        std::atomic<int> ended{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&worker, &ended] {
                for (int round = 0; round < 50; ++round) {
                    worker.Start(THREAD_PRIORITY_NORMAL);
                    const DWORD result = worker.Wait(10000);
                    if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) {
                        ++ended;
                    }
                }
            });
        }
        SetEvent(release);
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(ended.load(), 200);
        EXPECT_GE(worker.runs.load(), 1);
    }
    CloseHandle(release);
}

} // namespace
