#include "kernel/locating/search/Scheduler.h"

#include <gtest/gtest.h>

#include <thread>

#include "kernel/locating/search/tests/SchedulerTestSupport.h"

TEST(CScheduler, StopSearchFromAnotherThreadEndsTheSearchAndTheNextOneRunsItsCourse) {
    SchedulerFixture f;
    f.factory.followUpsEach = 2; // a search that would go on far longer than the test
    f.scheduler.Init(&f.map.list, &f.parameters, &f.address);
    std::thread stopper([&] {
        f.factory.searching.wait(false);
        f.scheduler.StopSearch();
    });
    CResultList* result = nullptr;
    EXPECT_EQ(f.scheduler.Run(result), 0);
    f.factory.searching = true; // a search that never asked for follow-ups frees the stopper
    f.factory.searching.notify_all();
    stopper.join();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->HasTimedOut());

    f.factory.followUpsEach = 0;
    f.factory.finished = 0;
    f.scheduler.Init(&f.map.list, &f.parameters, &f.address);
    EXPECT_EQ(f.scheduler.Run(result), 0);
    EXPECT_FALSE(result->HasTimedOut()) << "the limits were set again from the parameters";
    EXPECT_GE(f.factory.finished, 1);
}
