#pragma once
// The address search's process-wide counters, the "Locating statistics" report written after
// each search, the scoped timer that feeds the time counters and the SearchTimer that measures
// a search against its city and street timeouts.
//
// The counters are diagnostics only. Any thread may update them: each update is one relaxed
// atomic addition, so two searches running at once mix their counts (the report's third line
// says so) without a data race. Reset and the report read and write counter by counter; they
// are not a snapshot.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/SearchClock.h"

// One counter per line of the report that prints a counter of its own, plus the
// TownStreetSearch time, which the report prints added to the town level's Modifier time.
// Task and duplicate counters count events; time counters sum milliseconds.
enum ELocatingCounter : int32_t {
    lcTaskTotalNumber,
    lcTaskExecuted,
    lcTaskLevelSearch,
    lcTaskExecutedLevelSearch,
    lcTaskBinaryLevelSearch,
    lcTaskPhoneticLevelSearch,
    lcTaskFuzzyLevelSearch,
    lcTaskRegionSearch,
    lcTaskDetermineWordFrequency,
    lcTaskCheckState,
    lcTaskCitySearch,
    lcTaskGetHandle,
    lcTaskCity2Search,
    lcTaskGlobalCity2Search,
    lcTaskPostcodeSearch,
    lcTaskGlobalPostcodeSearch,
    lcTaskTownSearch,
    lcTaskTownSingleWordSearches,
    lcTaskTownPostcodeSearch,
    lcTaskTownChildrenSearch,
    lcTaskStreetSearchCreated,
    lcTaskIntersectionExecuted,
    lcTaskParetoFiltered,
    lcTaskUnfiltered,
    lcTaskUnionExecuted,
    lcTaskStreetSingleWordSearches,
    lcTaskHNrSearch,
    lcTaskCrossingSearch,
    lcTaskCrossingStreetSearch,
    lcTaskGetData,
    lcTaskGetDataExecuted,
    lcTaskRateResult,
    lcTaskRateResultExecuted,
    lcTaskAddToResultList,
    lcTaskAddToResultListExecuted,
    lcDupGeneral,
    lcDupPostcode,
    lcDupMultiLanguage,
    lcTimeTotalSearchTime,
    lcTimeParameterTransfer,
    lcTimeCreateInputVariations,
    lcTimeCreateTasks,
    lcTimeCleanupTasks,
    lcTimeDetermineWordFrequency,
    lcTimeExtendedPostcodeSearch,
    lcTimeMultiFieldTownLevelSearch,
    lcTimeTownLevelPostcodeSearch,
    lcTimeTownLevelTownSearch,
    lcTimeTownSingleWordSearch,
    lcTimeTownLevelModifier,
    lcTimeTownStreetSingleWordSearch,
    lcTimeGetData,
    lcTimeInitializeEntryFlags,
    lcTimeGetCityOrCity2,
    lcTimeFillResultFromTown,
    lcTimeFillResultFromPostcode,
    lcTimeFillResultFromCity,
    lcTimeFillResultFromCity2,
    lcTimeFillResultFromStreet,
    lcTimeFillResultFromHno,
    lcTimeFillResultFromCrossing,
    lcTimeRateResult,
    lcTimeDetermineParetoRating,
    lcTimeDetermineSetInputFields,
    lcTimeRateTown,
    lcTimeRatePostcode,
    lcTimeRateStreet,
    lcTimeAddToResultList,
    lcTimeResultlistFilter,
    lcTimeAsteriskFiltering,
    lcTimeCityFiltering,
    lcTimePostcodeDuplicateFiltering,
    lcTimeGetAllChildren,
    lcTimeParetorFilter,
    lcTimeConflictFilter,
    lcTimeClassification,
    lcTimeClassificationPostcode,
    lcTimeClassificationTown,
    lcTimeClassificationStreet,
    lcTimeClassificationHNr,
    lcActPreprocessingTime,
    lcActBinarySearchDataAccess,
    lcActMultiwordDataAccess,
    lcActFuzzySearchDataAccess,
    lcActBinaryCompare,
    lcActFuzzyCompare,
    lcActMultiWordCompare,
    lcActSingleWordCompare,
    lcActCreateMultiWordString,
    lcActMergingMultiwordResults,
    lcActPostcodeCity2Validation,
    lcActPreloading,
    lcActParetoMultiwordSearch,
    lcActParetoWithoutAffixes,
    lcActParetoWithAffixes,
    lcActMiscellaneous,
    lcTimeTownStreetSearch, // printed only added to lcTimeTownLevelModifier
    lcCounterCount
};

// Hits and misses of a cache.
struct CacheHitCounter {
    uint32_t hits = 0;
    uint32_t misses = 0;
    // "hits     misses       efficiency %", the efficiency hits * 100 / (hits + misses) in
    // unsigned 32-bit arithmetic, 0 when nothing was counted.
    Utf8String Format() const;
};

class CLocatingStatistics {
public:
    CLocatingStatistics() = default;
    CLocatingStatistics(const CLocatingStatistics&) = delete;
    CLocatingStatistics& operator=(const CLocatingStatistics&) = delete;

    // Every counter 0, the task-time map empty, the cache counter 0.
    void Reset();

    void Add(ELocatingCounter counter, int32_t value) noexcept {
        m_counters[counter].fetch_add(value, std::memory_order_relaxed);
    }
    void Increment(ELocatingCounter counter) noexcept { Add(counter, 1); }
    // Sets rather than adds (the total search time).
    void Set(ELocatingCounter counter, int32_t value) noexcept {
        m_counters[counter].store(value, std::memory_order_relaxed);
    }
    int32_t Get(ELocatingCounter counter) const noexcept {
        return m_counters[counter].load(std::memory_order_relaxed);
    }

    // Counts one level search by its compare method bits (1 binary, 2 phonetic, 4 fuzzy):
    // bits AND 7 of 1, 2 or 4 count on their line, every other value counts nothing.
    void CountLevelSearch(uint32_t methodBits) noexcept;

    // The town-classification cache of the town field comparer.
    void CountTownClassificationHit() noexcept {
        m_townClassificationHits.fetch_add(1, std::memory_order_relaxed);
    }
    void CountTownClassificationMiss() noexcept {
        m_townClassificationMisses.fetch_add(1, std::memory_order_relaxed);
    }
    CacheHitCounter TownClassificationCache() const noexcept;

    // The task-time map: serial and parallel milliseconds per task type, printed in ascending
    // order of type. SetTaskTime replaces the entry of the type.
    void SetTaskTime(int32_t taskType, int32_t parallelTime, int32_t serialTime);
    void ClearTaskTimes();

    // The report, line by line as the counters stand now.
    Utf8String WriteLocatingStatistics() const;

private:
    std::array<std::atomic<int32_t>, lcCounterCount> m_counters{};
    std::atomic<uint32_t> m_townClassificationHits{0};
    std::atomic<uint32_t> m_townClassificationMisses{0};
    mutable std::mutex m_taskTimesLock;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_taskTimes; // guarded by m_taskTimesLock
};

// The process-wide instance, all zero on the first call, destroyed at exit. Any thread.
CLocatingStatistics& GetLocatingStatistics();

// GetLocatingStatistics().WriteLocatingStatistics().
Utf8String WriteLocatingStatistics();

// Adds the milliseconds from its construction to its destruction (also by an exception) to one
// counter of the process-wide statistics. A clock that goes back adds 0.
class StatisticsTimer {
public:
    explicit StatisticsTimer(ELocatingCounter counter) noexcept;
    ~StatisticsTimer();
    StatisticsTimer(const StatisticsTimer&) = delete;
    StatisticsTimer& operator=(const StatisticsTimer&) = delete;

private:
    uint64_t m_start;
    ELocatingCounter m_counter;
};

// A search's city and street timeouts in milliseconds, -1 meaning no limit. A new timer has
// start 0 and no limits. Elapsed time is counted on the 64-bit clock, so it never wraps; a
// clock that reads earlier than the start logs a warning (level 200) and counts as no time.
// One timer belongs to one search and its thread; only the two limits may be written from
// another thread (to stop a running search), so they are atomic.
class SearchTimer {
public:
    static constexpr int32_t kNoLimit = -1;

    SearchTimer() = default;
    virtual ~SearchTimer() = default;

    void Start() { m_start = SearchMilliseconds(); }
    void SetStreetTimeout(int32_t milliseconds) noexcept { m_streetTimeout.store(milliseconds); }
    void SetCityTimeout(int32_t milliseconds) noexcept { m_cityTimeout.store(milliseconds); }
    int32_t StreetTimeout() const noexcept { return m_streetTimeout.load(); }
    int32_t CityTimeout() const noexcept { return m_cityTimeout.load(); }

    bool CityTimeoutExpired() const { return Expired(m_cityTimeout.load()); }
    bool StreetTimeoutExpired() const { return Expired(m_streetTimeout.load()); }

private:
    bool Expired(int32_t timeout) const;

    uint64_t m_start = 0;
    std::atomic<int32_t> m_streetTimeout{kNoLimit};
    std::atomic<int32_t> m_cityTimeout{kNoLimit};
};
