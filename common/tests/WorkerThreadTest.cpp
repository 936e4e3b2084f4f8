#include "common/thread/WorkerThread.h"

#include "platform/com/Apartment.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

constexpr DWORD kLimit = 10000; // generous: a hung test fails instead of blocking the run

// A manual-reset event for the tests to hand work over between threads.
class Gate {
public:
    Gate() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { CloseHandle(m_handle); }
    void Open() { SetEvent(m_handle); }
    bool WaitOpen(DWORD timeout = kLimit) {
        return WaitForSingleObject(m_handle, timeout) == WAIT_OBJECT_0;
    }

private:
    HANDLE m_handle;
};

// Waits for a thread that may already have ended: either answer means it is done with the
// object.
bool WaitEnded(WorkerThread& worker) {
    const DWORD result = worker.Wait(kLimit);
    return result == WAIT_OBJECT_0 || result == WAIT_FAILED;
}

// Records the order of the steps and blocks in Run until released. The gates belong to the
// test, so they outlive a worker destroyed while its thread still waits on them.
class BlockingWorker : public WorkerThread {
public:
    BlockingWorker() : started(m_started), release(m_release) {}
    BlockingWorker(Gate& startedGate, Gate& releaseGate)
        : started(startedGate), release(releaseGate) {}

    Gate m_started;
    Gate m_release;
    Gate& started;
    Gate& release;
    std::atomic<int> runs{0};
    std::string steps; // written by the worker, read after Wait
    ULONG apartmentEntries = 0;
    std::atomic<bool>* runDone = nullptr; // set when Run returns, if given

protected:
    void Init() override {
        WorkerThread::Init();
        steps += "I";
    }
    bool Run() override {
        steps += "R";
        apartmentEntries = com::ThreadInitCount();
        ++runs;
        std::atomic<bool>* done = runDone;
        Gate& gate = release;
        started.Open();
        gate.WaitOpen();
        if (done != nullptr) {
            *done = true;
        }
        return true;
    }
    void Exit() override {
        steps += "E";
        WorkerThread::Exit();
    }
};

TEST(WorkerThread, RunsInitRunExitAndAnswersWaits) {
    BlockingWorker worker;
    EXPECT_EQ(worker.Wait(0), WAIT_FAILED) << "no thread yet";
    worker.Start(THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(worker.started.WaitOpen());
    EXPECT_EQ(worker.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(worker.Wait(0), 258u);
    // The unlimited wait pumps this thread's messages: the task releases the worker from
    // inside it, so the wait surely starts before the thread ends.
    Gate* release = &worker.release;
    ASSERT_TRUE(
        platform::sync::PostThreadTask(GetCurrentThreadId(), [release] { release->Open(); }));
    EXPECT_EQ(worker.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(worker.steps, "IRE");
    EXPECT_EQ(worker.apartmentEntries, 1u) << "Init joins the multithreaded apartment";
    EXPECT_EQ(worker.Wait(0), WAIT_FAILED) << "an ended thread answers at once";
    EXPECT_EQ(static_cast<int32_t>(worker.Wait(INFINITE)), -1);
}

TEST(WorkerThread, StartsOnceWhileRunningAndAgainAfterTheEnd) {
    BlockingWorker worker;
    worker.Start(THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(worker.started.WaitOpen());
    worker.Start(THREAD_PRIORITY_HIGHEST); // a thread runs: nothing happens
    worker.release.Open();
    ASSERT_TRUE(WaitEnded(worker));
    EXPECT_EQ(worker.runs.load(), 1);

    worker.Start(THREAD_PRIORITY_NORMAL); // release stays open: this run ends by itself
    ASSERT_TRUE(WaitEnded(worker));
    EXPECT_EQ(worker.runs.load(), 2);
    EXPECT_EQ(worker.steps, "IREIRE");
}

TEST(WorkerThread, BaseRunEndsAtOnce) {
    WorkerThread worker;
    worker.Start(THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(WaitEnded(worker));
    EXPECT_EQ(worker.Wait(0), WAIT_FAILED);
}

class ThrowingWorker : public WorkerThread {
public:
    std::string steps;

protected:
    bool Run() override {
        steps += "R";
        throw std::runtime_error("lost connection");
    }
    void Exit() override {
        steps += "E";
        WorkerThread::Exit();
    }
};

TEST(WorkerThread, ExitFollowsARunThatThrows) {
    ThrowingWorker worker;
    worker.Start(THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(WaitEnded(worker));
    EXPECT_EQ(worker.steps, "RE");
    EXPECT_EQ(worker.Wait(0), WAIT_FAILED);
}

// A worker whose thread is still blocked when its owner destroys it: the destructor must wait
// (pumping messages, so the task below can release the thread) rather than free the object
// under the running thread.
TEST(WorkerThread, DestructorWaitsForARunningThreadPastWmQuit) {
    Gate started;
    Gate releaseGate;
    auto* worker = new BlockingWorker(started, releaseGate); // freed by the delete below
    std::atomic<bool> runDone{false};
    worker->runDone = &runDone;
    Gate* release = &releaseGate;
    worker->Start(THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(started.WaitOpen());

    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // this thread's queue exists now
    PostQuitMessage(7);
    // Runs inside the destructor's wait: lets the worker finish.
    ASSERT_TRUE(
        platform::sync::PostThreadTask(GetCurrentThreadId(), [release] { release->Open(); }));
    delete worker; // returns only after the thread ended; ASan reports any later touch
    EXPECT_TRUE(runDone);

    // The WM_QUIT the wait consumed is there again for the host's message loop.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the task ran in the wait";
}

// Destroys itself at the end of its work, on its own thread.
class SelfDeletingWorker : public WorkerThread {
public:
    explicit SelfDeletingWorker(Gate& done) : m_done(done) {}

protected:
    void Exit() override {
        WorkerThread::Exit();
        Gate& done = m_done;
        delete this; // the destructor must not wait for this very thread
        done.Open();
    }

private:
    Gate& m_done;
};

TEST(WorkerThread, DestructionOnItsOwnThreadDoesNotWaitForItself) {
    Gate done;
    auto* worker = new SelfDeletingWorker(done); // deletes itself in Exit
    worker->Start(THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(done.WaitOpen());
}

} // namespace
