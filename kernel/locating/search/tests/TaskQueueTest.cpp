/*
 * Runs the task queue with tasks whose return code is scripted. A test pushes a first task, the
 * queue runs it and asks the ScriptedFactory for follow-ups, and tasks given the shared vector
 * append their id to it when they run, so that vector shows which tasks ran and in which order.
 * Tasks and queue hold plain pointers to the vector and the factory, so both are declared before
 * the queue and outlive it. The factory has to be set before the first step, as a step without one
 * answers with an error code.
 */
#include "kernel/locating/search/TaskQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// A task that answers a chosen code and records that it ran.
class ScriptedTask : public ProbeTask {
public:
    ScriptedTask(int32_t id, int32_t priority, int32_t answer, std::vector<int32_t>* ran,
                 int32_t type = ttStreetSearch, bool townLevel = false, bool resultTask = false)
        : ProbeTask(type, townLevel, resultTask), m_answer(answer), m_ran(ran) {
        SetTaskId(id);
        SetPriority(priority);
    }
    int32_t Execute() override {
        // A null vector is allowed, for tests that look only at codes and pending counts.
        if (m_ran != nullptr) {
            m_ran->push_back(TaskId());
        }
        return m_answer;
    }

private:
    int32_t m_answer;
    std::vector<int32_t>* m_ran;
};

// Hands out prepared follow-ups for the first task it is asked about, none later.
class ScriptedFactory : public FollowUpSource {
public:
    std::vector<std::pair<int32_t, int32_t>> followUps; // id, priority
    std::vector<int32_t>* ran = nullptr;
    int32_t calls = 0;
    int32_t answer = 0;

    int32_t CreateFollowUpTasks(CTask& /*task*/,
                                std::vector<std::unique_ptr<CTask>>& list) override {
        list.clear();
        // Only the first call delivers. The follow-ups are run through the same factory, so
        // without the counter each of them would bring the whole list again and RunAll would not
        // come to an end. Setting calls back to 0 arms the factory once more.
        if (calls++ == 0) {
            for (const auto& [id, priority] : followUps) {
                list.push_back(std::make_unique<ScriptedTask>(id, priority, 0, ran));
            }
        }
        return answer;
    }
};

std::vector<int32_t> RunAll(TaskQueue& queue) {
    std::vector<int32_t> codes;
    // -4501 is what the queue answers when nothing is left to run. The loop takes at least one
    // step, and the closing -4501 is part of the returned codes.
    for (int32_t code = 0; code != -4501;) {
        code = queue.ExecuteNext();
        codes.push_back(code);
    }
    return codes;
}

} // namespace

TEST(TaskQueue, StopOnOverflowTakesTheCheapestFollowUpsUpToTheMaximum) {
    std::vector<int32_t> ran;
    ScriptedFactory factory;
    factory.ran = &ran;
    // By priority the order is 2 (10), 5 (10), 4 (20), 1 (30), 3 (-1): equal priorities keep the
    // order of creation and -1 goes last. The maximum of 2 therefore leaves 2 and 5.
    factory.followUps = {{1, 30}, {2, 10}, {3, -1}, {4, 20}, {5, 10}};
    TaskQueue queue;
    queue.SetTaskFactory(&factory);
    queue.SetStopOnOverflow(true);
    queue.SetMaxFollowUps(2);
    queue.Push(std::make_unique<ScriptedTask>(0, 0, 0, &ran));
    EXPECT_EQ(queue.ExecuteNext(), 0);
    EXPECT_EQ(queue.Pending().Size(), 2u);
    RunAll(queue);
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 2, 5}));
}

TEST(TaskQueue, WithoutStopOnOverflowEveryFollowUpIsQueuedInPriorityOrder) {
    std::vector<int32_t> ran;
    ScriptedFactory factory;
    factory.ran = &ran;
    factory.followUps = {{1, 30}, {2, 10}, {3, -1}, {4, 20}, {5, 10}};
    TaskQueue queue;
    queue.SetTaskFactory(&factory);
    // The maximum is set here too, but has no effect without the stop flag: all five follow-ups
    // run.
    queue.SetMaxFollowUps(2);
    queue.Push(std::make_unique<ScriptedTask>(0, 0, 0, &ran));
    RunAll(queue);
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 2, 5, 4, 1, 3}));
}

TEST(TaskQueue, TheCodeOfTheTaskDecidesOnItsFollowUps) {
    struct Case {
        int32_t answer;
        bool stopOnOverflow;
        int32_t expectedCode;
        size_t expectedPending;
    };
    const Case cases[] = {
        {-4601, false, -4601, 1}, // overflow: follow-ups still come, the overflow is reported
        {-4601, true, -4601, 0},  {-4504, false, -4504, 0},
        {-4000, false, -4000, 0}, {0, false, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedFactory factory;
        factory.followUps = {{1, 10}};
        TaskQueue queue;
        queue.SetTaskFactory(&factory);
        queue.SetStopOnOverflow(c.stopOnOverflow);
        // The limit lies above the single follow-up, so a pending count of 0 comes from the task's
        // code and not from the limit.
        queue.SetMaxFollowUps(5);
        queue.Push(std::make_unique<ScriptedTask>(0, 0, c.answer, nullptr));
        EXPECT_EQ(queue.ExecuteNext(), c.expectedCode) << c.answer;
        EXPECT_EQ(queue.Pending().Size(), c.expectedPending) << c.answer;
    }
}

TEST(TaskQueue, AFactoryCodeIsTheStepsCodeAndNoFactoryIsAnError) {
    ScriptedFactory factory;
    factory.answer = -4502;
    TaskQueue queue;
    queue.Push(std::make_unique<ScriptedTask>(0, 0, 0, nullptr));
    // The task itself answered 0; -4112 stands for the absent factory. The queue stays usable, and
    // the closing -4501 below shows that neither failed step put its task back.
    EXPECT_EQ(queue.ExecuteNext(), -4112);
    queue.SetTaskFactory(&factory);
    queue.Push(std::make_unique<ScriptedTask>(1, 0, 0, nullptr));
    EXPECT_EQ(queue.ExecuteNext(), -4502);
    EXPECT_EQ(queue.ExecuteNext(), -4501);
}

TEST(TaskQueue, AStreetResultSetsTheStreetThresholdAtItsBracket) {
    std::vector<int32_t> ran;
    ScriptedFactory factory;
    TaskQueue queue;
    queue.SetTaskFactory(&factory);
    CSearchSettings settings;
    settings.PreferStreetOnCityStreetConflicts = false;
    queue.SetSearchOptions(settings);
    EXPECT_FALSE(queue.PrefersStreet());
    // Running this result task with priority 47 sets the street bound to 50. The bound is
    // inclusive: task 2 at 50 still runs, task 1 at 52 does not. It outlasts the emptied queue
    // until Clear sets it back to -1.
    queue.Push(std::make_unique<ScriptedTask>(0, 47, 0, &ran, ttAddToResultList, false, true));
    queue.Push(std::make_unique<ScriptedTask>(1, 52, 0, &ran));
    queue.Push(std::make_unique<ScriptedTask>(2, 50, 0, &ran));
    RunAll(queue);
    EXPECT_EQ(queue.Pending().StreetBound(), 50);
    EXPECT_EQ(queue.Pending().TownBound(), -1);
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 2}));
    queue.Clear();
    EXPECT_EQ(queue.Pending().StreetBound(), -1);
}

TEST(TaskQueue, ATimedOutTaskGetsNoFollowUps) {
    FakeSearchClock clock;
    SearchTimer timer;
    timer.SetStreetTimeout(0);
    timer.Start();
    clock.Advance(5);
    ScriptedFactory factory;
    factory.followUps = {{1, 10}};
    TaskQueue queue;
    queue.SetTaskFactory(&factory);
    auto task = std::make_unique<ScriptedTask>(0, 0, 0, nullptr);
    EXPECT_EQ(queue.EnqueueFollowUps(*task), 0);
    EXPECT_EQ(queue.Pending().Size(), 1u);
    task->SetTimer(&timer);
    // Without this the factory would have nothing to hand out, and the unchanged count below would
    // prove nothing about the timer.
    factory.calls = 0;
    EXPECT_EQ(queue.EnqueueFollowUps(*task), 0);
    EXPECT_EQ(queue.Pending().Size(), 1u) << "the new follow-up was deleted";
}
