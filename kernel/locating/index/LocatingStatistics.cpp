/*
 * Gathers event counts and millisecond sums from the address search into process-wide atomics and
 * prints them as one text report. Code under measurement adds to a counter directly or through a
 * StatisticsTimer, whose destructor adds the elapsed time; Reset clears everything for a new
 * measurement. The report reads the counters one by one and works out the "other" lines by
 * subtracting nested steps from their parent. Task times are kept apart in a map under a mutex,
 * since a map can't be updated atomically. SearchTimer shares only the clock arithmetic: it
 * compares a running search with its timeout and leaves the counters alone.
 */
#include "kernel/locating/index/LocatingStatistics.h"

#include "common/log/LogClient.h"

namespace {

// The largest int32_t. Elapsed times are 64-bit and are cut to this before they are narrowed, so
// that a very long time stays positive.
constexpr int32_t kMaxElapsed = 2147483647;

// Derived values are signed 32-bit: the difference is taken in 64 bits and wrapped.
int32_t Wrap(int64_t value) {
    // Keeps the low 32 bits, as the counters themselves do when they overflow: 2147483647 + 1
    // becomes -2147483648.
    return static_cast<int32_t>(value);
}

// Appends one report line. The value arrives in 64 bits and is printed as a signed 32-bit number,
// so a negative remainder shows with its minus sign. Labels bring their own padding, so a changed
// label must keep its width or the column shifts.
void Put(Utf8String& out, const char* label, int64_t value, const char* ending) {
    out.Append(label);
    out.Append(Utf8String(static_cast<int32_t>(value)));
    out.Append(ending);
}

// As Put, but the low 32 bits are printed unsigned: a counter that has passed 2147483647 by one
// prints 2147483648, not a negative number.
void PutUnsigned(Utf8String& out, const char* label, int64_t value, const char* ending) {
    out.Append(label);
    out.Append(Utf8String(static_cast<uint32_t>(value)));
    out.Append(ending);
}

// Milliseconds from start to now; 0 when the clock reads earlier than start.
uint64_t ElapsedSince(uint64_t start, uint64_t now) {
    // The test comes before the subtraction because the operands are unsigned: with start 1000 and
    // now 990 the plain difference would be close to 2^64 instead of 0.
    return now >= start ? now - start : 0;
}

} // namespace

// The percentage is cut, not rounded: 3 hits and 1 miss give 300 / 4 = 75, 1 hit and 2 misses give
// 100 / 3 = 33. The test for a total of 0 keeps an unused cache from dividing by zero.
Utf8String CacheHitCounter::Format() const {
    const uint32_t total = hits + misses;
    const uint32_t efficiency = total == 0 ? 0u : hits * 100u / total;
    return Utf8String::FormatNew("%u     %u       %u %%", hits, misses, efficiency);
}

// Clears value by value without stopping writers, so an addition made by another thread meanwhile
// may survive or be lost. Call it between searches for figures that belong to one search.
void CLocatingStatistics::Reset() {
    for (std::atomic<int32_t>& counter : m_counters) {
        counter.store(0, std::memory_order_relaxed);
    }
    // The two cache counters are members of their own, outside m_counters, so the loop doesn't
    // reach them.
    m_townClassificationHits.store(0, std::memory_order_relaxed);
    m_townClassificationMisses.store(0, std::memory_order_relaxed);
    // Takes m_taskTimesLock itself. The mutex is not recursive, so Reset must not be called with
    // that lock held.
    ClearTaskTimes();
}

void CLocatingStatistics::CountLevelSearch(uint32_t methodBits) noexcept {
    // Only the low three bits decide: 12 AND 7 is 4 and counts as fuzzy. A combination such as 3
    // or 6 has no line of its own and is left out, so the three method lines need not add up to
    // the LevelSearch total.
    switch (methodBits & 7u) {
    case 1:
        Increment(lcTaskBinaryLevelSearch);
        break;
    case 2:
        Increment(lcTaskPhoneticLevelSearch);
        break;
    case 4:
        Increment(lcTaskFuzzyLevelSearch);
        break;
    default:
        break;
    }
}

// The two loads are separate, so under concurrent use the pair may mix moments. Taking the copy
// once still gives Format one fixed pair for both the printed counts and the percentage.
CacheHitCounter CLocatingStatistics::TownClassificationCache() const noexcept {
    return CacheHitCounter{m_townClassificationHits.load(std::memory_order_relaxed),
                           m_townClassificationMisses.load(std::memory_order_relaxed)};
}

void CLocatingStatistics::SetTaskTime(int32_t taskType, int32_t parallelTime, int32_t serialTime) {
    std::lock_guard<std::mutex> guard(m_taskTimesLock);
    // The pair holds the parallel time first and the serial time second; the report unpacks it in
    // the same order. A new type gets an entry, a known one is overwritten.
    m_taskTimes[taskType] = {parallelTime, serialTime};
}

void CLocatingStatistics::ClearTaskTimes() {
    std::lock_guard<std::mutex> guard(m_taskTimesLock);
    m_taskTimes.clear();
}

// Builds the whole text in one pass. Indentation shows nesting: an indented time is part of the
// line above it that stands further left, and the "other" lines rest on that nesting. A new nested
// time must therefore also be subtracted in its parent's "other" line.
Utf8String CLocatingStatistics::WriteLocatingStatistics() const {
    // Widens each counter to 64 bits so that the sums and differences below can't overflow before
    // Wrap narrows them. Each call loads the counter again, so a derived line may use a newer
    // value than the one printed above it while searches run.
    const auto V = [this](ELocatingCounter counter) -> int64_t { return Get(counter); };
    Utf8String out;
    out.Append("Locating statistics\n");
    out.Append("--------------------------------------------------\n");
    out.Append("Warning: The values of this report are only correct in a single-threaded "
               "environment!!!\n");
    out.Append("\n");
    out.Append("PrioQueue tasks:\n");
    out.Append("----------------\n");
    Put(out, "  Total number               : ", V(lcTaskTotalNumber), "\n");
    Put(out, "  Executed                   : ", V(lcTaskExecuted), "\n");
    Put(out, "  LevelSearch                : ", V(lcTaskLevelSearch), "\n");
    Put(out, "  Executed LevelSearch       : ", V(lcTaskExecutedLevelSearch), "\n");
    Put(out, "  Binary LevelSearch         : ", V(lcTaskBinaryLevelSearch), "\n");
    Put(out, "  Phonetic LevelSearch       : ", V(lcTaskPhoneticLevelSearch), "\n");
    Put(out, "  Fuzzy LevelSearch          : ", V(lcTaskFuzzyLevelSearch), "\n");
    Put(out, "  RegionSearch               : ", V(lcTaskRegionSearch), "\n");
    Put(out, "  DetermineWordFrequency     : ", V(lcTaskDetermineWordFrequency), "\n");
    Put(out, "  CheckState                 : ", V(lcTaskCheckState), "\n");
    Put(out, "  CitySearch                 : ", V(lcTaskCitySearch), "\n");
    Put(out, "  GetHandle                  : ", V(lcTaskGetHandle), "\n");
    Put(out, "  City2Search                : ", V(lcTaskCity2Search), "\n");
    Put(out, "  GlobalCity2Search          : ", V(lcTaskGlobalCity2Search), "\n");
    Put(out, "  PostcodeSearch             : ", V(lcTaskPostcodeSearch), "\n");
    Put(out, "  GlobalPostcodeSearch       : ", V(lcTaskGlobalPostcodeSearch), "\n");
    Put(out, "  TownSearch                 : ", V(lcTaskTownSearch), "\n");
    Put(out, "    SingleWordSearches      :  ", V(lcTaskTownSingleWordSearches), "\n");
    Put(out, "  TownPostcodeSearch         : ", V(lcTaskTownPostcodeSearch), "\n");
    Put(out, "  TownChildrenSearch         : ", V(lcTaskTownChildrenSearch), "\n");
    Put(out, "  StreetSearch (created)     : ", V(lcTaskStreetSearchCreated), "\n");
    Put(out, "    Intersection (executed)  : ", V(lcTaskIntersectionExecuted), "\n");
    Put(out, "      pareto-filtered        : ", V(lcTaskParetoFiltered), "\n");
    Put(out, "      unfiltered             : ", V(lcTaskUnfiltered), "\n");
    Put(out, "    Union (executed)         : ", V(lcTaskUnionExecuted), "\n");
    Put(out, "    SingleWordSearches      :  ", V(lcTaskStreetSingleWordSearches), "\n");
    Put(out, "  HNrSearch                  : ", V(lcTaskHNrSearch), "\n");
    Put(out, "  CrossingSearch             : ", V(lcTaskCrossingSearch), "\n");
    Put(out, "  CrossingStreetSearch       : ", V(lcTaskCrossingStreetSearch), "\n");
    Put(out, "  GetData                    : ", V(lcTaskGetData), "\n");
    Put(out, "  GetData (executed)         : ", V(lcTaskGetDataExecuted), "\n");
    Put(out, "  RateResult                 : ", V(lcTaskRateResult), "\n");
    Put(out, "  RateResult (executed)      : ", V(lcTaskRateResultExecuted), "\n");
    Put(out, "  AddToResultList            : ", V(lcTaskAddToResultList), "\n");
    Put(out, "  AddToResultList(executed)  : ", V(lcTaskAddToResultListExecuted), "\n");
    out.Append("Duplicates:\n");
    out.Append("----------------\n");
    Put(out, "  General                    : ", V(lcDupGeneral), "\n");
    Put(out, "  Postcode                   : ", V(lcDupPostcode), "\n");
    Put(out, "  Multi-Language             : ", V(lcDupMultiLanguage), "\n");
    out.Append("Time :\n");
    out.Append("---------------- by task\n");
    Put(out, "  Total search time          : ", V(lcTimeTotalSearchTime), " ms\n");
    Put(out, "  Parameter transfer         : ", V(lcTimeParameterTransfer), " ms\n");
    Put(out, "  Create input variations    : ", V(lcTimeCreateInputVariations), " ms\n");
    Put(out, "  Create tasks               : ", V(lcTimeCreateTasks), " ms\n");
    Put(out, "  Cleanup tasks              : ", V(lcTimeCleanupTasks), " ms\n");
    Put(out, "  DetermineWordFrequency     : ", V(lcTimeDetermineWordFrequency), " ms\n");
    Put(out, "  ExtendedPostcodeSearch     : ", V(lcTimeExtendedPostcodeSearch), " ms\n");
    Put(out, "  MultiFieldTownLevelSearch  : ", V(lcTimeMultiFieldTownLevelSearch), " ms\n");
    Put(out, "      PostcodeSearch         : ", V(lcTimeTownLevelPostcodeSearch), " ms\n");
    Put(out, "      TownSearch             : ", V(lcTimeTownLevelTownSearch), " ms\n");
    Put(out, "          SingleWordSearch   : ", V(lcTimeTownSingleWordSearch), " ms\n");
    Put(out, "          Modifier           : ", V(lcTimeTownLevelModifier), " ms\n");
    // What remains of TownSearch after its two nested steps: 100 - 60 - 15 gives 25. If the parts
    // sum to more than the whole, the result is printed as negative, for example 50 - 40 - 20 =
    // -10.
    Put(out, "          other              : ",
        Wrap(V(lcTimeTownLevelTownSearch) - V(lcTimeTownSingleWordSearch) -
             V(lcTimeTownLevelModifier)),
        " ms\n");
    // The Modifier time is added to the stored street time: 80 stored and 15 Modifier print as 95.
    Put(out, "  TownStreetSearch           : ",
        Wrap(V(lcTimeTownStreetSearch) + V(lcTimeTownLevelModifier)), " ms\n");
    Put(out, "      SingleWordSearch       : ", V(lcTimeTownStreetSingleWordSearch), " ms\n");
    // Adds the Modifier time again so that the remainder fits the parent as printed: with 80
    // stored, 30 single word and 15 Modifier it is 65, which is 95 - 30.
    Put(out, "      other                  : ",
        Wrap(V(lcTimeTownStreetSearch) - V(lcTimeTownStreetSingleWordSearch) +
             V(lcTimeTownLevelModifier)),
        " ms\n");
    Put(out, "  GetData                    : ", V(lcTimeGetData), " ms\n");
    Put(out, "      initializeEntryFlags   : ", V(lcTimeInitializeEntryFlags), " ms\n");
    Put(out, "          getCityOrCity2     : ", V(lcTimeGetCityOrCity2), " ms\n");
    Put(out, "      fillResultFromTown     : ", V(lcTimeFillResultFromTown), " ms\n");
    Put(out, "      fillResultFromPostcode : ", V(lcTimeFillResultFromPostcode), " ms\n");
    Put(out, "      fillResultFromCity     : ", V(lcTimeFillResultFromCity), " ms\n");
    Put(out, "      fillResultFromCity2    : ", V(lcTimeFillResultFromCity2), " ms\n");
    Put(out, "      fillResultFromStreet   : ", V(lcTimeFillResultFromStreet), " ms\n");
    Put(out, "      fillResultFromHno      : ", V(lcTimeFillResultFromHno), " ms\n");
    Put(out, "      fillResultFromCrossing : ", V(lcTimeFillResultFromCrossing), " ms\n");
    // Subtracts the steps directly below GetData. getCityOrCity2 is left out because it is nested
    // in initializeEntryFlags; subtracting it too would take the same time off twice.
    Put(out, "      other (GetData)        :  ",
        Wrap(V(lcTimeGetData) - V(lcTimeInitializeEntryFlags) - V(lcTimeFillResultFromCity) -
             V(lcTimeFillResultFromCrossing) - V(lcTimeFillResultFromCity2) -
             V(lcTimeFillResultFromTown) - V(lcTimeFillResultFromStreet) -
             V(lcTimeFillResultFromHno) - V(lcTimeFillResultFromPostcode)),
        " ms\n");
    Put(out, "  RateResult                 : ", V(lcTimeRateResult), " ms\n");
    Put(out, "      DetermineParetoRating  : ", V(lcTimeDetermineParetoRating), " ms\n");
    Put(out, "      determineSetInputFields: ", V(lcTimeDetermineSetInputFields), " ms\n");
    Put(out, "      RateTown               : ", V(lcTimeRateTown), " ms\n");
    Put(out, "      RatePostcode           : ", V(lcTimeRatePostcode), " ms\n");
    Put(out, "      RateStreet             : ", V(lcTimeRateStreet), " ms\n");
    // All five lines above are direct parts of RateResult, so each is taken off once: 90 - 20 - 10
    // - 25 - 5 - 10 leaves 20.
    Put(out, "      other (RateResult)     : ",
        Wrap(V(lcTimeRateResult) - V(lcTimeRateTown) - V(lcTimeRatePostcode) - V(lcTimeRateStreet) -
             V(lcTimeDetermineParetoRating) - V(lcTimeDetermineSetInputFields)),
        " ms\n");
    Put(out, "  AddToResultList                  : ", V(lcTimeAddToResultList), " ms\n");
    Put(out, "  ResultlistFilter                 : ", V(lcTimeResultlistFilter), " ms\n");
    Put(out, "      Asterisk filtering           : ", V(lcTimeAsteriskFiltering), " ms\n");
    Put(out, "      City filtering               : ", V(lcTimeCityFiltering), " ms\n");
    Put(out, "      Postcode duplicate filtering : ", V(lcTimePostcodeDuplicateFiltering), " ms\n");
    Put(out, "      GetAllChildren               : ", V(lcTimeGetAllChildren), " ms\n");
    Put(out, "      ParetorFilter                : ", V(lcTimeParetorFilter), " ms\n");
    Put(out, "      ConflictFilter               : ", V(lcTimeConflictFilter), " ms\n");
    Put(out, "      Classification               : ", V(lcTimeClassification), " ms\n");
    Put(out, "        Postcode                   : ", V(lcTimeClassificationPostcode), " ms\n");
    Put(out, "        Town                       : ", V(lcTimeClassificationTown), " ms\n");
    Put(out, "        Street                     : ", V(lcTimeClassificationStreet), " ms\n");
    Put(out, "        HNr                        : ", V(lcTimeClassificationHNr), " ms\n");
    // Only the share of Classification that its four field lines don't explain.
    Put(out, "        other (classification)     : ",
        Wrap(V(lcTimeClassification) - V(lcTimeClassificationTown) - V(lcTimeClassificationStreet) -
             V(lcTimeClassificationHNr) - V(lcTimeClassificationPostcode)),
        " ms\n");
    // Takes off Classification as a whole and not its four parts, which that figure already
    // contains.
    Put(out, "      other (ResultListFilter)     : ",
        Wrap(V(lcTimeResultlistFilter) - V(lcTimeParetorFilter) - V(lcTimeAsteriskFiltering) -
             V(lcTimeConflictFilter) - V(lcTimeCityFiltering) -
             V(lcTimePostcodeDuplicateFiltering) - V(lcTimeClassification) -
             V(lcTimeGetAllChildren)),
        " ms\n");
    // The total less the top-level steps; the parameter transfer is taken off twice and the
    // Modifier time that line 62 adds is not, so the figure stays comparable with earlier
    // reports.
    Put(out, "  unaccounted                : ",
        Wrap(V(lcTimeTotalSearchTime) - 2 * V(lcTimeParameterTransfer) -
             V(lcTimeCreateInputVariations) - V(lcTimeCreateTasks) - V(lcTimeCleanupTasks) -
             V(lcTimeDetermineWordFrequency) - V(lcTimeExtendedPostcodeSearch) -
             V(lcTimeMultiFieldTownLevelSearch) - V(lcTimeGetData) - V(lcTimeRateResult) -
             V(lcTimeAddToResultList) - V(lcTimeResultlistFilter) - V(lcTimeTownStreetSearch)),
        " ms\n");
    // These times cut across the task times above and enter none of their remainders; only the
    // pareto line below is derived from this group.
    out.Append("---------------- activities\n");
    Put(out, "  Preprocessing time         : ", V(lcActPreprocessingTime), " ms\n");
    Put(out, "  Binary search data access  : ", V(lcActBinarySearchDataAccess), " ms\n");
    Put(out, "  Multiword data access      : ", V(lcActMultiwordDataAccess), " ms\n");
    Put(out, "  Fuzzy search data access   : ", V(lcActFuzzySearchDataAccess), " ms\n");
    Put(out, "  Binary Compare             : ", V(lcActBinaryCompare), " ms\n");
    Put(out, "  Fuzzy Compare              : ", V(lcActFuzzyCompare), " ms\n");
    Put(out, "  Multi-word compare         : ", V(lcActMultiWordCompare), " ms\n");
    Put(out, "  Single word compare        : ", V(lcActSingleWordCompare), " ms\n");
    Put(out, "  Create multi-word string   : ", V(lcActCreateMultiWordString), " ms\n");
    Put(out, "  Merging multiword results  : ", V(lcActMergingMultiwordResults), " ms\n");
    Put(out, "  Postcode/City2 Validation  : ", V(lcActPostcodeCity2Validation), " ms\n");
    Put(out, "  Preloading                 : ", V(lcActPreloading), " ms\n");
    Put(out, "  ParetoMultiwordSearch      : ", V(lcActParetoMultiwordSearch), " ms\n");
    Put(out, "      1. Without Affixes     : ", V(lcActParetoWithoutAffixes), " ms\n");
    Put(out, "      2. With Affixes        : ", V(lcActParetoWithAffixes), " ms\n");
    // The pareto search less its two passes: 50 - 20 - 25 leaves 5.
    Put(out, "      unaccounted (pareto)   : ",
        Wrap(V(lcActParetoMultiwordSearch) - V(lcActParetoWithoutAffixes) -
             V(lcActParetoWithAffixes)),
        " ms\n");
    // The one counter of the report that is printed unsigned.
    PutUnsigned(out, "  Miscellaneous              : ", V(lcActMiscellaneous), " ms\n");
    out.Append("  TaskTime for each TaskType : \n");
    {
        // Held for the whole walk, because a SetTaskTime or ClearTaskTimes on another thread would
        // change the map under the iteration. The block ends the lock before the cache section,
        // which doesn't need it.
        std::lock_guard<std::mutex> guard(m_taskTimesLock);
        for (const auto& [type, times] : m_taskTimes) {
            const auto [parallel, serial] = times;
            Put(out, "      TaskType           : ", type, "\n");
            Put(out, "        SerialTaskTime   : ", serial, "\n");
            // The line stays open after the bracket; the percentage below closes it.
            Put(out, "        ParallelTaskTime : ", parallel, " (");
            const uint32_t s = static_cast<uint32_t>(serial);
            // The time saved by running in parallel, in percent of the serial time: parallel 50
            // and serial 200 give 100 - 5000 / 200 = 75. The quotient is cut, so 1 against 3 gives
            // 100 - 33 = 67. A serial time of 0 prints 0 instead of dividing by it.
            const uint32_t saving = s == 0 ? 0u : 100u - static_cast<uint32_t>(parallel) * 100u / s;
            PutUnsigned(out, "", saving, "%)\n");
        }
    }
    out.Append("--------------------------------------------------\n");
    out.Append("Cache efficiency: \n");
    out.Append("                               Hits  Misses  Efficiency[%]\n");
    out.Append("  TownClassification         : ");
    out.Append(TownClassificationCache().Format());
    out.Append("\n");
    out.Append("--------------------------------------------------\n");
    return out;
}

CLocatingStatistics& GetLocatingStatistics() {
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together.
    static CLocatingStatistics statistics;
    return statistics;
}

Utf8String WriteLocatingStatistics() {
    return GetLocatingStatistics().WriteLocatingStatistics();
}

// Only reads the clock; the statistics are not touched until the destructor. Timers may be nested,
// and the outer one then includes the inner one's time, which is why the report subtracts.
StatisticsTimer::StatisticsTimer(ELocatingCounter counter) noexcept
    : m_start(StatisticsMilliseconds()), m_counter(counter) {}

StatisticsTimer::~StatisticsTimer() {
    const uint64_t elapsed = ElapsedSince(m_start, StatisticsMilliseconds());
    // The cut comes before the cast: 3000000000 ms would otherwise turn negative and lower the
    // sum. It bounds one addition only, not the counter's total.
    GetLocatingStatistics().Add(
        m_counter, static_cast<int32_t>(elapsed > kMaxElapsed ? kMaxElapsed : elapsed));
}

// Answers for the city and the street timeout alike, both measured from the same m_start. Without
// a call of Start, m_start is 0 and the whole clock reading counts as elapsed.
bool SearchTimer::Expired(int32_t timeout) const {
    // Must come first: -1 is smaller than any elapsed time, so the comparison at the end would
    // report it as expired at once.
    if (timeout == kNoLimit) {
        return false;
    }
    const uint64_t now = SearchMilliseconds();
    // Only logs; the search goes on, since ElapsedSince then yields 0 and a positive timeout can't
    // expire on such a reading.
    if (now < m_start) {
        LogText("ZudoradaZev", loglevel::Debug,
                "currentTime < start time (probably due to differing timers in multiple cpu "
                "cores)");
    }
    const uint64_t elapsed = ElapsedSince(m_start, now);
    const int32_t clamped = elapsed > kMaxElapsed ? kMaxElapsed : static_cast<int32_t>(elapsed);
    // Reaching the limit counts as expired: with a timeout of 500, 499 ms is still in time and 500
    // ms is not. A timeout of 0 expires at the first check, which stops a running search when set
    // from another thread.
    return clamped >= timeout;
}
