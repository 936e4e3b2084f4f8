#include "kernel/locating/search/Scheduler.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>

#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/ParameterProfile.h"
#include "kernel/locating/search/SortingOrder.h"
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

namespace {

// A scheduler whose start runs out of memory once, after it made the first tasks, as an
// allocation there may.
class StartRunsOutOfMemoryOnce : public CScheduler {
public:
    bool fail = true;

protected:
    int32_t StartSearch(int32_t inputMode) override {
        const int32_t code = CScheduler::StartSearch(inputMode);
        if (std::exchange(fail, false)) {
            throw std::bad_alloc();
        }
        return code;
    }
};

} // namespace

// The engine catches what escapes a search, and the application may search again or close a
// database: the scheduler keeps no task of the broken search (they point to its databases) and
// none of the street variants it made of its input, and the next search finds its own house.
TEST(CScheduler, ASearchThatThrowsLeavesNothingToTheNextSearch) {
    SampleDatabases& map = SharedSampleDatabases();
    CLocatingParameters parameters;
    CSortingOrder order;
    ASSERT_EQ(LoadProfileText(parameters, order,
                              AnsiString(std::string(FindBuiltInProfile(443)->text).c_str())),
              0);
    CInputAddressSet address;
    address.SetString(Utf8String("City"), Utf8String("Berlin"));
    address.SetString(Utf8String("Street"), Utf8String::FromUtf8("Hauptstraße"));
    StartRunsOutOfMemoryOnce scheduler;
    CResultList* result = nullptr;

    address.SetString(Utf8String("HouseNr"), Utf8String("12"));
    scheduler.Init(&map.list, &parameters, &address);
    EXPECT_THROW(scheduler.Run(result), std::bad_alloc);
    EXPECT_EQ(scheduler.Queue().Pending().Size(), 0u);
    EXPECT_EQ(scheduler.Input().StreetFields.Size(), 0u);

    address.SetString(Utf8String("HouseNr"), Utf8String("40"));
    scheduler.Init(&map.list, &parameters, &address);
    ASSERT_EQ(scheduler.Run(result), 0);
    ASSERT_NE(result, nullptr);
    CResultSet set;
    set.SetResultList(result);
    int32_t count = 0;
    set.GetResultCount(count);
    ASSERT_EQ(count, 1);
    const CResultFieldSet* fields = nullptr;
    ASSERT_EQ(set.GetResult(0, fields), 0);
    Utf8String street;
    Utf8String number;
    fields->GetString(Utf8String("Street"), street);
    fields->GetString(Utf8String("HouseNr"), number);
    EXPECT_EQ(street, Utf8String::FromUtf8("Hauptstraße"));
    EXPECT_EQ(number, Utf8String("40"));
}

namespace {

// After the first task, makes tasks that each find the result list full, as a task does whose
// record took the place of a weaker one in a full list.
class FullListFactory : public FollowUpSource {
public:
    int32_t executed = 0;
    int32_t CreateFollowUpTasks(CTask& task, std::vector<std::unique_ptr<CTask>>& list) override {
        list.clear();
        if (m_made) {
            return 0;
        }
        m_made = true;
        for (int32_t i = 0; i < 3; ++i) {
            auto next = std::make_unique<FullTask>(executed);
            next->SetTimer(task.GetTimer());
            list.push_back(std::move(next));
        }
        return 0;
    }

private:
    class FullTask : public CTask {
    public:
        explicit FullTask(int32_t& executed) : m_executed(executed) {}
        int32_t Execute() override {
            ++m_executed;
            return -4601;
        }
        int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
        int32_t GetTaskType() const override { return ttStreetSearch; }
        bool IsTownLevel() const override { return false; }

    private:
        int32_t& m_executed;
    };
    bool m_made = false;
};

} // namespace

// A task that finds the list full marks the overflow, whether its record was taken in a weaker
// one's place or rejected; the loop stops there only when asked to.
TEST(CScheduler, ATaskThatFindsTheListFullMarksTheOverflow) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop on overflow" : "go on after an overflow");
        SchedulerFixture f;
        FullListFactory full;
        f.scheduler.SetTaskFactory(&full);
        f.parameters.SetBool(Utf8String("Engine.StopOnResultListOverflow"), stop);
        f.parameters.SetLong(Utf8String("Engine.MaxResults"), 100);
        f.scheduler.Init(&f.map.list, &f.parameters, &f.address);
        CResultList* result = nullptr;
        EXPECT_EQ(f.scheduler.Run(result), 0);
        ASSERT_EQ(result, &f.scheduler.ResultList());
        EXPECT_TRUE(result->HasOverflowed());
        EXPECT_EQ(full.executed, stop ? 1 : 3);
    }
}
