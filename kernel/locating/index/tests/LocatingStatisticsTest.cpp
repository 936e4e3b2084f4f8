/*
 * Checks the text and arithmetic of the search statistics report and the timers that feed it. The
 * report tests fill a statistics object of their own, then compare the written text, or a passage
 * of it, with a literal, so a changed label, space or line order fails them. The StatisticsTimer
 * tests use the object from GetLocatingStatistics instead, because that timer is given only a
 * counter and adds its time there when its scope ends. Apart from one test on the system clock,
 * the timer tests move a fake clock by hand, which makes elapsed times exact and lets the clock
 * jump or run backwards.
 */
#include "kernel/locating/index/LocatingStatistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/LocatingTestSupport.h"

namespace {

// The report after Reset: every counter 0, no task-time entries, an empty cache counter.
const char* const kResetReport =
    "Locating statistics\n"
    "--------------------------------------------------\n"
    "Warning: The values of this report are only correct in a single-threaded environment!!!\n"
    "\n"
    "PrioQueue tasks:\n"
    "----------------\n"
    "  Total number               : 0\n"
    "  Executed                   : 0\n"
    "  LevelSearch                : 0\n"
    "  Executed LevelSearch       : 0\n"
    "  Binary LevelSearch         : 0\n"
    "  Phonetic LevelSearch       : 0\n"
    "  Fuzzy LevelSearch          : 0\n"
    "  RegionSearch               : 0\n"
    "  DetermineWordFrequency     : 0\n"
    "  CheckState                 : 0\n"
    "  CitySearch                 : 0\n"
    "  GetHandle                  : 0\n"
    "  City2Search                : 0\n"
    "  GlobalCity2Search          : 0\n"
    "  PostcodeSearch             : 0\n"
    "  GlobalPostcodeSearch       : 0\n"
    "  TownSearch                 : 0\n"
    "    SingleWordSearches      :  0\n"
    "  TownPostcodeSearch         : 0\n"
    "  TownChildrenSearch         : 0\n"
    "  StreetSearch (created)     : 0\n"
    "    Intersection (executed)  : 0\n"
    "      pareto-filtered        : 0\n"
    "      unfiltered             : 0\n"
    "    Union (executed)         : 0\n"
    "    SingleWordSearches      :  0\n"
    "  HNrSearch                  : 0\n"
    "  CrossingSearch             : 0\n"
    "  CrossingStreetSearch       : 0\n"
    "  GetData                    : 0\n"
    "  GetData (executed)         : 0\n"
    "  RateResult                 : 0\n"
    "  RateResult (executed)      : 0\n"
    "  AddToResultList            : 0\n"
    "  AddToResultList(executed)  : 0\n"
    "Duplicates:\n"
    "----------------\n"
    "  General                    : 0\n"
    "  Postcode                   : 0\n"
    "  Multi-Language             : 0\n"
    "Time :\n"
    "---------------- by task\n"
    "  Total search time          : 0 ms\n"
    "  Parameter transfer         : 0 ms\n"
    "  Create input variations    : 0 ms\n"
    "  Create tasks               : 0 ms\n"
    "  Cleanup tasks              : 0 ms\n"
    "  DetermineWordFrequency     : 0 ms\n"
    "  ExtendedPostcodeSearch     : 0 ms\n"
    "  MultiFieldTownLevelSearch  : 0 ms\n"
    "      PostcodeSearch         : 0 ms\n"
    "      TownSearch             : 0 ms\n"
    "          SingleWordSearch   : 0 ms\n"
    "          Modifier           : 0 ms\n"
    "          other              : 0 ms\n"
    "  TownStreetSearch           : 0 ms\n"
    "      SingleWordSearch       : 0 ms\n"
    "      other                  : 0 ms\n"
    "  GetData                    : 0 ms\n"
    "      initializeEntryFlags   : 0 ms\n"
    "          getCityOrCity2     : 0 ms\n"
    "      fillResultFromTown     : 0 ms\n"
    "      fillResultFromPostcode : 0 ms\n"
    "      fillResultFromCity     : 0 ms\n"
    "      fillResultFromCity2    : 0 ms\n"
    "      fillResultFromStreet   : 0 ms\n"
    "      fillResultFromHno      : 0 ms\n"
    "      fillResultFromCrossing : 0 ms\n"
    "      other (GetData)        :  0 ms\n"
    "  RateResult                 : 0 ms\n"
    "      DetermineParetoRating  : 0 ms\n"
    "      determineSetInputFields: 0 ms\n"
    "      RateTown               : 0 ms\n"
    "      RatePostcode           : 0 ms\n"
    "      RateStreet             : 0 ms\n"
    "      other (RateResult)     : 0 ms\n"
    "  AddToResultList                  : 0 ms\n"
    "  ResultlistFilter                 : 0 ms\n"
    "      Asterisk filtering           : 0 ms\n"
    "      City filtering               : 0 ms\n"
    "      Postcode duplicate filtering : 0 ms\n"
    "      GetAllChildren               : 0 ms\n"
    "      ParetorFilter                : 0 ms\n"
    "      ConflictFilter               : 0 ms\n"
    "      Classification               : 0 ms\n"
    "        Postcode                   : 0 ms\n"
    "        Town                       : 0 ms\n"
    "        Street                     : 0 ms\n"
    "        HNr                        : 0 ms\n"
    "        other (classification)     : 0 ms\n"
    "      other (ResultListFilter)     : 0 ms\n"
    "  unaccounted                : 0 ms\n"
    "---------------- activities\n"
    "  Preprocessing time         : 0 ms\n"
    "  Binary search data access  : 0 ms\n"
    "  Multiword data access      : 0 ms\n"
    "  Fuzzy search data access   : 0 ms\n"
    "  Binary Compare             : 0 ms\n"
    "  Fuzzy Compare              : 0 ms\n"
    "  Multi-word compare         : 0 ms\n"
    "  Single word compare        : 0 ms\n"
    "  Create multi-word string   : 0 ms\n"
    "  Merging multiword results  : 0 ms\n"
    "  Postcode/City2 Validation  : 0 ms\n"
    "  Preloading                 : 0 ms\n"
    "  ParetoMultiwordSearch      : 0 ms\n"
    "      1. Without Affixes     : 0 ms\n"
    "      2. With Affixes        : 0 ms\n"
    "      unaccounted (pareto)   : 0 ms\n"
    "  Miscellaneous              : 0 ms\n"
    "  TaskTime for each TaskType : \n"
    "--------------------------------------------------\n"
    "Cache efficiency: \n"
    "                               Hits  Misses  Efficiency[%]\n"
    "  TownClassification         : 0     0       0 %\n"
    "--------------------------------------------------\n";

// Every counter set to the number of its report line, the TownStreetSearch time 5, the
// Miscellaneous time -1 (printed unsigned), three cache hits and one miss.
const char* const kChosenReport =
    "Locating statistics\n"
    "--------------------------------------------------\n"
    "Warning: The values of this report are only correct in a single-threaded environment!!!\n"
    "\n"
    "PrioQueue tasks:\n"
    "----------------\n"
    "  Total number               : 7\n"
    "  Executed                   : 8\n"
    "  LevelSearch                : 9\n"
    "  Executed LevelSearch       : 10\n"
    "  Binary LevelSearch         : 11\n"
    "  Phonetic LevelSearch       : 12\n"
    "  Fuzzy LevelSearch          : 13\n"
    "  RegionSearch               : 14\n"
    "  DetermineWordFrequency     : 15\n"
    "  CheckState                 : 16\n"
    "  CitySearch                 : 17\n"
    "  GetHandle                  : 18\n"
    "  City2Search                : 19\n"
    "  GlobalCity2Search          : 20\n"
    "  PostcodeSearch             : 21\n"
    "  GlobalPostcodeSearch       : 22\n"
    "  TownSearch                 : 23\n"
    "    SingleWordSearches      :  24\n"
    "  TownPostcodeSearch         : 25\n"
    "  TownChildrenSearch         : 26\n"
    "  StreetSearch (created)     : 27\n"
    "    Intersection (executed)  : 28\n"
    "      pareto-filtered        : 29\n"
    "      unfiltered             : 30\n"
    "    Union (executed)         : 31\n"
    "    SingleWordSearches      :  32\n"
    "  HNrSearch                  : 33\n"
    "  CrossingSearch             : 34\n"
    "  CrossingStreetSearch       : 35\n"
    "  GetData                    : 36\n"
    "  GetData (executed)         : 37\n"
    "  RateResult                 : 38\n"
    "  RateResult (executed)      : 39\n"
    "  AddToResultList            : 40\n"
    "  AddToResultList(executed)  : 41\n"
    "Duplicates:\n"
    "----------------\n"
    "  General                    : 44\n"
    "  Postcode                   : 45\n"
    "  Multi-Language             : 46\n"
    "Time :\n"
    "---------------- by task\n"
    "  Total search time          : 49 ms\n"
    "  Parameter transfer         : 50 ms\n"
    "  Create input variations    : 51 ms\n"
    "  Create tasks               : 52 ms\n"
    "  Cleanup tasks              : 53 ms\n"
    "  DetermineWordFrequency     : 54 ms\n"
    "  ExtendedPostcodeSearch     : 55 ms\n"
    "  MultiFieldTownLevelSearch  : 56 ms\n"
    "      PostcodeSearch         : 57 ms\n"
    "      TownSearch             : 58 ms\n"
    "          SingleWordSearch   : 59 ms\n"
    "          Modifier           : 60 ms\n"
    "          other              : -61 ms\n"
    "  TownStreetSearch           : 65 ms\n"
    "      SingleWordSearch       : 63 ms\n"
    "      other                  : 2 ms\n"
    "  GetData                    : 65 ms\n"
    "      initializeEntryFlags   : 66 ms\n"
    "          getCityOrCity2     : 67 ms\n"
    "      fillResultFromTown     : 68 ms\n"
    "      fillResultFromPostcode : 69 ms\n"
    "      fillResultFromCity     : 70 ms\n"
    "      fillResultFromCity2    : 71 ms\n"
    "      fillResultFromStreet   : 72 ms\n"
    "      fillResultFromHno      : 73 ms\n"
    "      fillResultFromCrossing : 74 ms\n"
    "      other (GetData)        :  -498 ms\n"
    "  RateResult                 : 76 ms\n"
    "      DetermineParetoRating  : 77 ms\n"
    "      determineSetInputFields: 78 ms\n"
    "      RateTown               : 79 ms\n"
    "      RatePostcode           : 80 ms\n"
    "      RateStreet             : 81 ms\n"
    "      other (RateResult)     : -319 ms\n"
    "  AddToResultList                  : 83 ms\n"
    "  ResultlistFilter                 : 84 ms\n"
    "      Asterisk filtering           : 85 ms\n"
    "      City filtering               : 86 ms\n"
    "      Postcode duplicate filtering : 87 ms\n"
    "      GetAllChildren               : 88 ms\n"
    "      ParetorFilter                : 89 ms\n"
    "      ConflictFilter               : 90 ms\n"
    "      Classification               : 91 ms\n"
    "        Postcode                   : 92 ms\n"
    "        Town                       : 93 ms\n"
    "        Street                     : 94 ms\n"
    "        HNr                        : 95 ms\n"
    "        other (classification)     : -283 ms\n"
    "      other (ResultListFilter)     : -532 ms\n"
    "  unaccounted                : -685 ms\n"
    "---------------- activities\n"
    "  Preprocessing time         : 100 ms\n"
    "  Binary search data access  : 101 ms\n"
    "  Multiword data access      : 102 ms\n"
    "  Fuzzy search data access   : 103 ms\n"
    "  Binary Compare             : 104 ms\n"
    "  Fuzzy Compare              : 105 ms\n"
    "  Multi-word compare         : 106 ms\n"
    "  Single word compare        : 107 ms\n"
    "  Create multi-word string   : 108 ms\n"
    "  Merging multiword results  : 109 ms\n"
    "  Postcode/City2 Validation  : 110 ms\n"
    "  Preloading                 : 111 ms\n"
    "  ParetoMultiwordSearch      : 112 ms\n"
    "      1. Without Affixes     : 113 ms\n"
    "      2. With Affixes        : 114 ms\n"
    "      unaccounted (pareto)   : -115 ms\n"
    "  Miscellaneous              : 4294967295 ms\n"
    "  TaskTime for each TaskType : \n"
    "--------------------------------------------------\n"
    "Cache efficiency: \n"
    "                               Hits  Misses  Efficiency[%]\n"
    "  TownClassification         : 3     1       75 %\n"
    "--------------------------------------------------\n";

// Googletest builds a new fixture object for each test, so counters, cache hits and task-time
// entries set by one test don't reach the next. The member is also separate from the object
// GetLocatingStatistics returns, so times added by the StatisticsTimer tests can't change the
// exact texts compared here.
class LocatingStatisticsTest : public ::testing::Test {
protected:
    // Puts the object in the state that kResetReport spells out, so a test has to set only the
    // values it wants to see differ from 0.
    void SetUp() override { m_statistics.Reset(); }
    CLocatingStatistics m_statistics;
};

} // namespace

// Dirties one value of each kind the report prints (a plain counter, the cache counter and a
// task-time entry) before the second Reset. A kind of state that Reset forgot would show up as a
// 9, a hit or an additional TaskType block in the text. New kinds of state need a line here as
// well.
TEST_F(LocatingStatisticsTest, ReportAfterResetIsAllZero) {
    m_statistics.Set(lcTaskExecuted, 9);
    m_statistics.CountTownClassificationHit();
    m_statistics.SetTaskTime(3, 1, 2);
    m_statistics.Reset();
    // The std::string is needed for the comparison: with a plain char pointer on both sides
    // EXPECT_EQ would compare addresses, not characters.
    EXPECT_EQ(std::string(m_statistics.WriteLocatingStatistics().CStr()), kResetReport);
}

// Gives the stored counters distinct values, so two lines that print each other's counter can't go
// unnoticed. The "other" lines have no entry in the table, as the report works them out as a time
// minus its direct parts. They go negative here because the chosen parts exceed their total:
// TownSearch other is 58 - 59 - 60 = -61, and the pareto remainder is 112 - 113 - 114 = -115.
TEST_F(LocatingStatisticsTest, ReportWithChosenValues) {
    // Gaps in the numbers belong to lines without a stored counter of their own, such as headings
    // and remainders: 75 is missing because that line is "other (GetData)". A counter added to the
    // report needs an entry here and a changed line in kChosenReport, and the numbers needn't stay
    // consecutive as long as both places agree.
    const struct {
        ELocatingCounter counter;
        int32_t value;
    } values[] = {
        {lcTaskTotalNumber, 7},
        {lcTaskExecuted, 8},
        {lcTaskLevelSearch, 9},
        {lcTaskExecutedLevelSearch, 10},
        {lcTaskBinaryLevelSearch, 11},
        {lcTaskPhoneticLevelSearch, 12},
        {lcTaskFuzzyLevelSearch, 13},
        {lcTaskRegionSearch, 14},
        {lcTaskDetermineWordFrequency, 15},
        {lcTaskCheckState, 16},
        {lcTaskCitySearch, 17},
        {lcTaskGetHandle, 18},
        {lcTaskCity2Search, 19},
        {lcTaskGlobalCity2Search, 20},
        {lcTaskPostcodeSearch, 21},
        {lcTaskGlobalPostcodeSearch, 22},
        {lcTaskTownSearch, 23},
        {lcTaskTownSingleWordSearches, 24},
        {lcTaskTownPostcodeSearch, 25},
        {lcTaskTownChildrenSearch, 26},
        {lcTaskStreetSearchCreated, 27},
        {lcTaskIntersectionExecuted, 28},
        {lcTaskParetoFiltered, 29},
        {lcTaskUnfiltered, 30},
        {lcTaskUnionExecuted, 31},
        {lcTaskStreetSingleWordSearches, 32},
        {lcTaskHNrSearch, 33},
        {lcTaskCrossingSearch, 34},
        {lcTaskCrossingStreetSearch, 35},
        {lcTaskGetData, 36},
        {lcTaskGetDataExecuted, 37},
        {lcTaskRateResult, 38},
        {lcTaskRateResultExecuted, 39},
        {lcTaskAddToResultList, 40},
        {lcTaskAddToResultListExecuted, 41},
        {lcDupGeneral, 44},
        {lcDupPostcode, 45},
        {lcDupMultiLanguage, 46},
        {lcTimeTotalSearchTime, 49},
        {lcTimeParameterTransfer, 50},
        {lcTimeCreateInputVariations, 51},
        {lcTimeCreateTasks, 52},
        {lcTimeCleanupTasks, 53},
        {lcTimeDetermineWordFrequency, 54},
        {lcTimeExtendedPostcodeSearch, 55},
        {lcTimeMultiFieldTownLevelSearch, 56},
        {lcTimeTownLevelPostcodeSearch, 57},
        {lcTimeTownLevelTownSearch, 58},
        {lcTimeTownSingleWordSearch, 59},
        {lcTimeTownLevelModifier, 60},
        {lcTimeTownStreetSingleWordSearch, 63},
        {lcTimeGetData, 65},
        {lcTimeInitializeEntryFlags, 66},
        {lcTimeGetCityOrCity2, 67},
        {lcTimeFillResultFromTown, 68},
        {lcTimeFillResultFromPostcode, 69},
        {lcTimeFillResultFromCity, 70},
        {lcTimeFillResultFromCity2, 71},
        {lcTimeFillResultFromStreet, 72},
        {lcTimeFillResultFromHno, 73},
        {lcTimeFillResultFromCrossing, 74},
        {lcTimeRateResult, 76},
        {lcTimeDetermineParetoRating, 77},
        {lcTimeDetermineSetInputFields, 78},
        {lcTimeRateTown, 79},
        {lcTimeRatePostcode, 80},
        {lcTimeRateStreet, 81},
        {lcTimeAddToResultList, 83},
        {lcTimeResultlistFilter, 84},
        {lcTimeAsteriskFiltering, 85},
        {lcTimeCityFiltering, 86},
        {lcTimePostcodeDuplicateFiltering, 87},
        {lcTimeGetAllChildren, 88},
        {lcTimeParetorFilter, 89},
        {lcTimeConflictFilter, 90},
        {lcTimeClassification, 91},
        {lcTimeClassificationPostcode, 92},
        {lcTimeClassificationTown, 93},
        {lcTimeClassificationStreet, 94},
        {lcTimeClassificationHNr, 95},
        {lcActPreprocessingTime, 100},
        {lcActBinarySearchDataAccess, 101},
        {lcActMultiwordDataAccess, 102},
        {lcActFuzzySearchDataAccess, 103},
        {lcActBinaryCompare, 104},
        {lcActFuzzyCompare, 105},
        {lcActMultiWordCompare, 106},
        {lcActSingleWordCompare, 107},
        {lcActCreateMultiWordString, 108},
        {lcActMergingMultiwordResults, 109},
        {lcActPostcodeCity2Validation, 110},
        {lcActPreloading, 111},
        {lcActParetoMultiwordSearch, 112},
        {lcActParetoWithoutAffixes, 113},
        {lcActParetoWithAffixes, 114},
        {lcActMiscellaneous, 116},
    };
    for (const auto& v : values) {
        m_statistics.Set(v.counter, v.value);
    }
    // The stored 5 is not what the report prints: the expected TownStreetSearch line reads 65, so
    // that figure is derived when the text is written. The remainder below it follows the printed
    // figure, 65 - 63 = 2, and not the stored one, which would give -58.
    m_statistics.Set(lcTimeTownStreetSearch, 5);
    // Set replaces a value instead of adding to it, so the 116 from the table is gone. The
    // expected 4294967295 is -1 read as an unsigned 32-bit number, whereas the remainders keep
    // their minus sign; the two ways of printing must not be unified without changing the expected
    // text.
    m_statistics.Set(lcActMiscellaneous, -1);
    // Three hits and the single miss below make four lookups, and 3 of 4 gives the 75 % in the
    // cache line. The cache counter has its own counting calls and is not reached through Set.
    for (int i = 0; i < 3; ++i) {
        m_statistics.CountTownClassificationHit();
    }
    m_statistics.CountTownClassificationMiss();
    // Only direct parts are taken off a total. For GetData that is 65 - (66 + 68 + 69 + 70 + 71 +
    // 72 + 73 + 74) = -498; the 67 of getCityOrCity2 is left out because it already lies within
    // initializeEntryFlags. In the same way the result list filter gives 84 - (85 + 86 + 87 + 88 +
    // 89 + 90 + 91) = -532, with the four classification times counted once, through their total
    // of 91.
    EXPECT_EQ(std::string(m_statistics.WriteLocatingStatistics().CStr()), kChosenReport);
}

// SetTaskTime takes the task type, then the parallel time, then the serial time. The percentage is
// the share of the serial time that was saved: (120 - 30) / 120 = 75%. Type 2 has a serial time of
// 0, for which no share can be formed, and the report must print 0% instead of dividing by zero.
TEST_F(LocatingStatisticsTest, TaskTimeEntriesInTypeOrderWithTheirSaving) {
    m_statistics.SetTaskTime(7, 30, 120);
    // Entered after type 7 but expected before it, which shows that the report sorts by type and
    // doesn't follow the order of the calls.
    m_statistics.SetTaskTime(2, 5, 0);
    // Copies the text within the same statement, so the later search doesn't depend on how long
    // the returned string object lives.
    const std::string report = m_statistics.WriteLocatingStatistics().CStr();
    // The passage runs from the heading to the closing rule, so an additional entry before,
    // between or after the two would fail the search too. The whole report is added to the failure
    // message, since a failed find alone wouldn't show what differs.
    EXPECT_NE(report.find("  TaskTime for each TaskType : \n"
                          "      TaskType           : 2\n"
                          "        SerialTaskTime   : 0\n"
                          "        ParallelTaskTime : 5 (0%)\n"
                          "      TaskType           : 7\n"
                          "        SerialTaskTime   : 120\n"
                          "        ParallelTaskTime : 30 (75%)\n"
                          "--------------------------------------------------\n"),
              std::string::npos)
        << report;
}

// A search is counted only when exactly one of the low three bits is set: 1 is binary, 2 phonetic
// and 4 fuzzy. Higher bits are ignored, so 9 (8 + 1) counts as binary and 12 (8 + 4) as fuzzy.
// With none of the three bits (0) or several of them (3 and 7), none of the three counters moves.
TEST_F(LocatingStatisticsTest, CountLevelSearchTakesTheLowThreeBits) {
    const struct {
        uint32_t bits;
        int32_t binary, phonetic, fuzzy;
    } cases[] = {{0, 0, 0, 0}, {3, 0, 0, 0}, {7, 0, 0, 0},
                 {9, 1, 0, 0}, {2, 0, 1, 0}, {12, 0, 0, 1}};
    for (const auto& c : cases) {
        // Adds the bit value to a failure message, as the three checks below look the same for
        // each case.
        SCOPED_TRACE(c.bits);
        // Without this the counts would pile up over the cases: the binary 1 from case 9 would
        // still be there when case 2 expects 0.
        m_statistics.Reset();
        m_statistics.CountLevelSearch(c.bits);
        EXPECT_EQ(m_statistics.Get(lcTaskBinaryLevelSearch), c.binary);
        EXPECT_EQ(m_statistics.Get(lcTaskPhoneticLevelSearch), c.phonetic);
        EXPECT_EQ(m_statistics.Get(lcTaskFuzzyLevelSearch), c.fuzzy);
    }
}

// The efficiency is hits out of hits plus misses, in whole percent: 1 of 3 is 33.3 and prints as
// 33. A counter without a lookup has nothing to divide by and must give 0 %. The spaces are part
// of the contract, because they place the numbers under the column headings of the report.
TEST(CacheHitCounter, FormatsHitsMissesAndEfficiency) {
    EXPECT_STREQ(CacheHitCounter{}.Format().CStr(), "0     0       0 %");
    EXPECT_STREQ((CacheHitCounter{1, 2}).Format().CStr(), "1     2       33 %");
}

// The timer reads the clock when it is built and adds the difference when it is destroyed, so
// leaving the scope by an exception must count just like a normal exit. Here that is 1007 - 1000 =
// 7.
TEST(StatisticsTimer, AddsTheStepTimeAlsoWhenLeftByAnException) {
    FakeSearchClock clock;
    CLocatingStatistics& statistics = GetLocatingStatistics();
    // The object is shared by whatever runs in this process, so a time left by an earlier test
    // would otherwise be added to the 7 expected below.
    statistics.Reset();
    FakeSearchClock::Set(1000);
    try {
        StatisticsTimer timer(lcActFuzzyCompare);
        FakeSearchClock::Advance(7);
        // Unwinding destroys the timer before the handler is entered. The handler must stay, as an
        // exception that got out of the test body would make googletest report a failure.
        throw 1;
    } catch (int) {
    }
    {
        // Starts at 1007, where the first block left the clock, and ends at 500. The difference of
        // -507 must neither be taken off the 7 already counted nor turn into a huge unsigned
        // number.
        StatisticsTimer timer(lcActFuzzyCompare);
        FakeSearchClock::Set(500); // a clock that went back adds nothing
    }
    EXPECT_EQ(statistics.Get(lcActFuzzyCompare), 7);
    statistics.Reset();
}

// Guards the unit as well as the real clock source: a time in microseconds or seconds would fall
// far outside the accepted range. This test builds no FakeSearchClock, and the inner block ends
// before the counter is read because the time is only added when the timer is destroyed.
TEST(StatisticsTimer, AddsTheStepTimeInMillisecondsOnTheSystemClock) {
    CLocatingStatistics& statistics = GetLocatingStatistics();
    statistics.Reset();
    {
        StatisticsTimer timer(lcActFuzzyCompare);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Without a test clock the step is timed on the system's coarse clock, which moves by its
    // tick (a few milliseconds); a busy machine may sleep longer, never a second longer.
    const int32_t added = statistics.Get(lcActFuzzyCompare);
    // The sleep lasts at least 40 ms, but both clock readings can lag by up to a tick, so the
    // measured step may come out shorter. The lower bound leaves 10 ms for that.
    EXPECT_GE(added, 30);
    EXPECT_LT(added, 1000);
    statistics.Reset();
}

// A timeout has expired once the elapsed time reaches it, not only when it passes it. That is why
// a limit of 0 expires at once, and why the limit of 50 expires after exactly 50 ms. The city and
// street limits are independent, though both count from the same Start.
TEST(SearchTimer, TimeoutsOnTheSearchClock) {
    FakeSearchClock clock;
    SearchTimer timer;
    EXPECT_FALSE(timer.CityTimeoutExpired()); // a new timer has no limits
    EXPECT_FALSE(timer.StreetTimeoutExpired());
    FakeSearchClock::Set(10'000);
    timer.Start();
    timer.SetCityTimeout(0);
    timer.SetStreetTimeout(50);
    EXPECT_TRUE(timer.CityTimeoutExpired()); // elapsed 0 >= 0
    EXPECT_FALSE(timer.StreetTimeoutExpired());
    FakeSearchClock::Advance(50);
    EXPECT_TRUE(timer.StreetTimeoutExpired());
    // A limit can be changed while the timer runs. Lifting it takes back the expiry seen above, so
    // the answer is worked out at each query and not remembered.
    timer.SetCityTimeout(SearchTimer::kNoLimit);
    // Roughly eleven and a half days in milliseconds, to show that having no limit is not just a
    // large limit that a long run could reach.
    FakeSearchClock::Advance(1'000'000'000);
    EXPECT_FALSE(timer.CityTimeoutExpired());
}

// The clock value needs more than 32 bits here. Start is at 4294967285, and 50 ms later the clock
// stands at 2^32 + 39; comparing only the low halves as they are would make time appear to run
// backwards. Elapsed times of 50 and then 110 must come out against the limit of 100.
TEST(SearchTimer, ExpiresAcrossTheLow32BitWrapOfTheClock) {
    FakeSearchClock clock;
    SearchTimer timer;
    FakeSearchClock::Set(0xFFFFFFFFull - 10); // 49.7 days of uptime
    timer.Start();
    timer.SetStreetTimeout(100);
    FakeSearchClock::Advance(50);
    EXPECT_FALSE(timer.StreetTimeoutExpired());
    FakeSearchClock::Advance(60);
    EXPECT_TRUE(timer.StreetTimeoutExpired());
    // Far beyond the longest timeout the elapsed time stays at its ceiling.
    FakeSearchClock::Advance(0x1'0000'0000ull * 3);
    // The largest value of a signed 32-bit timeout. The clock has moved on by three full wraps, so
    // the low 32 bits of the elapsed time are still just 110. Cutting the difference to 32 bits
    // would therefore report no expiry; it has to be limited from above before it is narrowed.
    timer.SetStreetTimeout(2147483647);
    EXPECT_TRUE(timer.StreetTimeoutExpired());
}

// With the start at 5000 and the clock at 4000 the difference is -1000. It must count as 0 ms,
// because as an unsigned number it would be huge and end the search at once.
TEST(SearchTimer, ClockGoingBackLogsAndCountsNoTime) {
    FakeSearchClock clock;
    LogCapture log;
    // Stops the test here if the log isn't being captured, since the message check at the end
    // would then say nothing about the timer.
    ASSERT_TRUE(log.Active());
    SearchTimer timer;
    FakeSearchClock::Set(5000);
    timer.Start();
    // The smallest limit that tells the cases apart: 0 would expire even with no time elapsed,
    // while 1 expires on the slightest time counted by mistake.
    timer.SetCityTimeout(1);
    FakeSearchClock::Set(4000);
    EXPECT_FALSE(timer.CityTimeoutExpired());
    EXPECT_TRUE(log.Contains(
        "currentTime < start time (probably due to differing timers in multiple cpu cores)"));
}
