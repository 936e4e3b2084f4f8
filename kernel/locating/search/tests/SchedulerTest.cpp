#include "kernel/locating/search/Scheduler.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/locating/search/tests/SchedulerTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(CScheduler, TheOutsidePhoneticsAreTriedOnTheFirstSearchOfEachDatabaseOnly) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    SchedulerFixture f;
    int16_t databases = 0;
    f.map.list.GetDatabaseCount(databases);
    ASSERT_GE(databases, 1);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Run(), 0);
    const std::string text = log.Text();
    EXPECT_EQ(Occurrences(text, "Warning: Couldn't initialize Pherex phoneme processor."),
              static_cast<size_t>(databases));
    EXPECT_EQ(Occurrences(text, "Pherex phoneme file not found. Use TVX phonetic instead."),
              static_cast<size_t>(databases));
    EXPECT_GE(f.factory.finished, 2) << "one region search per search at least";
}

// Each search translates "Result.Language" for every database: a language the map lacks gives
// the default language (48), not the one an earlier search found.
TEST(CScheduler, AResultLanguageTheMapLacksGivesTheDefaultLanguage) {
    SchedulerFixture f;
    f.parameters.SetString(Utf8String("Result.Language"), Utf8String("ger"));
    EXPECT_EQ(f.Run(), 0);
    ASSERT_NE(f.scheduler.Settings().ResultLanguage, 48) << "the map's German";
    f.parameters.SetString(Utf8String("Result.Language"), Utf8String("xq"));
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.scheduler.Settings().ResultLanguage, 48);
    f.parameters.SetString(Utf8String("Result.Language"), Utf8String("DEFAULT"));
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.scheduler.Settings().ResultLanguage, 48);
}

// A limit of 0 is reached at once: the queue drops the first tasks as timed out, and the
// search reports the time-out.
TEST(CScheduler, ACityTimeoutOfZeroStopsBeforeAnyFollowUp) {
    SchedulerFixture f;
    f.factory.followUpsEach = 3;
    f.parameters.SetLong(Utf8String("Engine.CitySearchTimeout"), 0);
    CResultList* result = nullptr;
    f.scheduler.Init(&f.map.list, &f.parameters, &f.address);
    EXPECT_EQ(f.scheduler.Run(result), 0);
    ASSERT_EQ(result, &f.scheduler.ResultList());
    EXPECT_TRUE(result->HasTimedOut());
    EXPECT_EQ(f.factory.finished, 0);
}

TEST(CScheduler, WithoutDatabaseTheSearchIsRefused) {
    LogCapture log;
    CDataAccessManager_Impl manager{WideString::FromUtf8("/nonexistent/none.ini")};
    CAddressDatabaseList empty(&manager);
    CLocatingParameters parameters;
    CInputAddressSet address;
    CScheduler scheduler;
    scheduler.Init(&empty, &parameters, &address);
    CResultList* result = nullptr;
    EXPECT_EQ(scheduler.Run(result), -4020);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(log.Contains("Couldn't start search because no database was set."));
}

namespace {

// A follow-up source that throws something that is no std::exception, as a host's code or a
// foreign library may.
class ThrowingFactory : public FollowUpSource {
public:
    int32_t CreateFollowUpTasks(CTask& /*task*/,
                                std::vector<std::unique_ptr<CTask>>& /*list*/) override {
        throw 42; // NOLINT(hicpp-exception-baseclass): the point of the test
    }
};

} // namespace

// Whatever a task throws, the loop catches it: the search reports -4101 instead of letting it
// through to the host.
TEST(CScheduler, AnExceptionOfAnyTypeInTheTaskLoopEndsTheSearchWithItsCode) {
    LogCapture log;
    SchedulerFixture f;
    ThrowingFactory throwing;
    f.scheduler.SetTaskFactory(&throwing);
    CResultList* result = &f.scheduler.ResultList();
    f.scheduler.Init(&f.map.list, &f.parameters, &f.address);
    EXPECT_EQ(f.scheduler.Run(result), -4101);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(log.Contains("EXCEPTION in Scheduler----------------"));
}
