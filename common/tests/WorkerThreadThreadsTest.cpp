#include "common/thread/WorkerThread.h"

#include "platform/com/ComObject.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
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

// A component with a worker thread that uses the component's members, started with the
// component as its owner. The host's reference may go while the thread runs, from the host's
// thread or from inside the work (as a host's event handler lets go of the source): the
// component then goes on its worker thread, after Run and Exit, and its destruction waits
// for nothing.
class Component final : public ComObject<Component, IUnknown> {
public:
    // Runs inside the work, on the worker thread.
    std::function<void()> duringRun;
    HANDLE release = nullptr; // the work waits for it; owned by the test

    struct Record {
        std::atomic<bool> destroyed{false};
        std::atomic<bool> onWorker{false};
        std::string steps; // the component's steps when it went
        HANDLE gone = nullptr;
    };
    explicit Component(Record& record) : m_worker(*this), m_record(record) {}
    ~Component() override {
        m_worker.Stop();
        m_record.steps = m_steps;
        m_record.onWorker = std::this_thread::get_id() == m_workerThread;
        m_record.destroyed = true;
        SetEvent(m_record.gone);
    }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    void StartWork() { m_worker.Start(THREAD_PRIORITY_NORMAL, GetUnknown()); }

private:
    class Worker final : public WorkerThread {
    public:
        explicit Worker(Component& owner) : m_owner(owner) {}
        ~Worker() override { Stop(); }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;
        // Waits for a running thread, as a worker whose Run uses its owner does.
        void Stop() { Wait(INFINITE); }

    protected:
        bool Run() override {
            m_owner.m_workerThread = std::this_thread::get_id();
            m_owner.m_steps += "R";
            if (m_owner.release != nullptr) {
                WaitForSingleObject(m_owner.release, 10000);
            }
            if (m_owner.duringRun) {
                m_owner.duringRun();
            }
            m_owner.m_steps += "r";
            return true;
        }
        void Exit() override {
            m_owner.m_steps += "E";
            WorkerThread::Exit();
        }

    private:
        Component& m_owner;
    };

    Worker m_worker;
    Record& m_record;
    std::string m_steps;
    std::thread::id m_workerThread;
};

TEST(WorkerThreadThreads, AComponentReleasedWhileItsWorkerRunsGoesOnTheWorkerAfterIt) {
    const struct {
        const char* name;
        bool fromInsideTheWork;
    } cases[] = {{"the host's thread lets go", false}, {"the work lets go", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component::Record record;
        record.gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ComPtr<Component> component = MakeComObject<Component>(record);
        if (c.fromInsideTheWork) {
            component->duringRun = [&component] { component.Reset(); };
            component->StartWork();
        } else {
            component->release = release;
            component->StartWork();
            component.Reset(); // returns at once: the worker holds the component
            EXPECT_FALSE(record.destroyed.load());
            SetEvent(release);
        }
        ASSERT_EQ(WaitForSingleObject(record.gone, 10000), WAIT_OBJECT_0);
        EXPECT_TRUE(record.onWorker.load());
        EXPECT_EQ(record.steps, "RrE");
        CloseHandle(release);
        CloseHandle(record.gone);
    }
}

} // namespace
