#pragma once
// The units of work of an address search. A search is a best-first walk over tasks: the queue
// hands out the task of the lowest priority, runs it, lets the task factory create its
// follow-up tasks (each a copy of its parent, so the hits found so far, the remaining input
// words and the penalties move down the chain) and deletes it.
//
// CTask is what the queue holds; CSearchTask the base of every task kind but the combined
// transport search. CTaskFactory is the table of follow-up operations the tasks call from
// Accept (double dispatch); the engine implements it.
//
// Priorities are -1 (infinite: runs last, pruned first) or not negative. A task owns its
// temporary result record, text and words; the settings, database, timer and input fields it
// points to belong to the engine, the objects its record points to to the factory's store.
// Tasks live on the heap, owned by the queue while queued. One search, one thread.

#include <cstdint>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/search/TemporaryResultAddress.h"

class CAddressDatabase;
class CPreprocessor;
class CAddressField;
class HitContainer;
class SearchTimer;
struct CSearchSettings;
struct StreetInputField;
struct TownInputVariant;

enum ETaskType : int32_t {
    ttHNrSearch = 1,
    ttRegionSearch = 2,
    ttGlobalPostcodeSearch = 3,
    ttGlobalCity2Search = 4,
    ttPostcodeSearch = 5,
    ttCitySearch = 6,
    ttStreetSearch = 7,
    ttCity2Search = 8,
    ttAddToResultList = 9,
    ttGetCityHandle = 10,
    ttGetData = 11,
    ttRateResult = 12,
    ttCheckState = 13,
    ttCrossingStreetSearch = 14,
    ttCrossingSearch = 15,
    ttTownSearch = 16,
    ttTownPostcodeSearch = 17,
    ttMultifieldTownLevelSearch = 18,
    ttTownStreetSearch = 19,
    ttTownChildrenSearch = 20,
    ttCombinedTransportSearch = 21,
    ttExtendedPostcodeSearch = 22,
    ttDetermineMultiwordFrequency = 23,
};

// The name of task types 1 to 20 ("HNrSearch" ...); null for every other value.
const char* TaskTypeName(int32_t taskType) noexcept;

// The priority of a task that runs only when nothing of lower priority is left.
inline constexpr int32_t kLastResortPriority = 1000000000;

class CTaskFactory;
class CTask;
class CSearchTask;
class CheckStateTask;
class CitySearchTask;
class CrossingStreetSearchTask;
class IndexSearchTask;
class RegionSearchTask;
class ExtendedPostcodeSearchTask;
class CrossingSearchTask;
class GetDataTask;
class RateResultTask;
class GetCityHandleTask;
class CrossingStreetCombinerTask;
class MultifieldTownLevelSearchTask;

// The follow-up operations of the task factory, in the order of its table: each finished task
// calls the one of its kind from Accept. Each returns 0 or an address search error code.
class CTaskFactory {
public:
    CTaskFactory() = default;
    CTaskFactory(const CTaskFactory&) = delete;
    CTaskFactory& operator=(const CTaskFactory&) = delete;

    virtual int32_t CreateExtendedPostcodeFollowUps(ExtendedPostcodeSearchTask& task) = 0;
    virtual int32_t CreateCrossingFollowUps(CrossingSearchTask& task) = 0;
    virtual int32_t CreateGetDataFollowUps(GetDataTask& task) = 0;
    virtual int32_t VisitRateResult(RateResultTask& task) = 0;
    virtual int32_t CreateGetCityHandleFollowUps(GetCityHandleTask& task) = 0;
    virtual int32_t CreateCityFollowUps(CitySearchTask& task) = 0;
    // The crossing street follow-ups of a street search in a town and in a city.
    virtual int32_t CreateTownCrossingStreetFollowUps(CrossingStreetCombinerTask& task) = 0;
    virtual int32_t CreateCityCrossingStreetFollowUps(CrossingStreetSearchTask& task) = 0;
    virtual int32_t CreateMultifieldTownLevelFollowUps(MultifieldTownLevelSearchTask& task) = 0;
    // House-number, postcode, town-part and town children searches.
    virtual int32_t CreateTasks(IndexSearchTask& task) = 0;
    // Street searches, in a city or in a town.
    virtual int32_t CreateStreetFollowUps(IndexSearchTask& task) = 0;
    // Global postcode and global town-part searches.
    virtual int32_t CreateGlobalFollowUps(IndexSearchTask& task) = 0;
    virtual int32_t CreateStateFollowUps(CheckStateTask& task) = 0;
    virtual int32_t VisitRegionSearch(RegionSearchTask& task) = 0;
    virtual ~CTaskFactory() = default;
};

class CTask {
public:
    static constexpr int32_t kInfinite = -1;
    static constexpr int32_t kSchedulerTaskId = -1;

    CTask() = default;
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Copies the priority and the timer; never the task id.
    virtual void CopyTaskBase(const CTask& source);
    // Runs the task: 0 or an address search error code (-4601: the result list is full).
    virtual int32_t Execute() = 0;
    // Calls the factory operation that creates this kind's follow-ups; kinds without
    // follow-ups return 0.
    virtual int32_t Accept(CTaskFactory& factory) = 0;
    // The task's findings; null for kinds without any.
    virtual HitContainer* GetHits() { return nullptr; }
    virtual void Dump(int16_t /*indent*/) const {}
    virtual int32_t GetTaskType() const = 0;
    virtual bool IsResultTask() const { return false; }
    // Town-level tasks use the city timeout and the town cut-off of the queue.
    virtual bool IsTownLevel() const = 0;

    int32_t TaskId() const noexcept { return m_nTaskId; }
    // Only the factory numbers its tasks.
    void SetTaskId(int32_t id) noexcept { m_nTaskId = id; }
    void SetPriority(int32_t priority) noexcept { m_nPriority = priority; }
    int32_t GetPriority() const noexcept { return m_nPriority; }
    void SetTimer(SearchTimer* timer) noexcept { m_pTimer = timer; }
    SearchTimer* GetTimer() const noexcept { return m_pTimer; }
    // False without a timer; else whether the city (town-level) or street timeout expired.
    bool IsTimedOut() const;
    // A follow-up's priority from the parent's it holds (DerivedPriority).
    void DerivePriority(int32_t levels, int32_t bonus);
    // The lowest priority that any result task this task leads to can have; kInfinite when the
    // task gives no such figure. The queue prunes a task whose floor lies above the cut-off
    // that a queued result task already fixes. Copied to no follow-up.
    void SetResultFloor(int32_t floor) noexcept { m_nResultFloor = floor; }
    int32_t ResultFloor() const noexcept { return m_nResultFloor; }

private:
    int32_t m_nTaskId = kSchedulerTaskId;
    int32_t m_nPriority = 0;
    int32_t m_nResultFloor = kInfinite;
    SearchTimer* m_pTimer = nullptr;
};

// True when a is to be queued before b: a finite and lower than b, or b infinite.
bool ComparePriority(const CTask& a, const CTask& b) noexcept;

// The bracket of a priority: itself when -1 or a multiple of ten, else the next multiple of ten.
int32_t PriorityBracket(int32_t priority) noexcept;

// A follow-up's priority from its parent's: the parent's bracket plus ten per level, minus the
// bonus (not below 0), held to the int32 range; -1 in any operand gives -1. For parents and
// levels not below 0 it never falls as either grows.
int32_t DerivedPriority(int32_t parent, int32_t levels, int32_t bonus) noexcept;

class CSearchTask : public CTask {
public:
    // The mode of tasks that carry no town input variant.
    static constexpr int32_t kNoSwapAndSplitMode = 128;

    // Counts one task in the statistics' "Total number".
    CSearchTask();

    void Dump(int16_t indent) const override;
    virtual bool AcceptsAsteriskPenalty() const { return true; }
    virtual void SetDatabase(CAddressDatabase* database);
    // Takes over everything of the source that a follow-up inherits (see SearchTask.cpp);
    // keeps the task id and sets the dynamic penalty to 0. Returns 0.
    virtual int32_t CopyFrom(const CSearchTask& source);

    void SetSettings(const CSearchSettings* settings) noexcept { m_pSettings = settings; }
    const CSearchSettings* GetSettings() const noexcept { return m_pSettings; }
    void SetDynamicPenalty(int32_t penalty) noexcept { m_nDynamicPenalty = penalty; }
    int32_t GetDynamicPenalty() const noexcept { return m_nDynamicPenalty; }
    CAddressDatabase* GetDatabase() const noexcept { return m_pDatabase; }
    // The preprocessor of the task's database (null without a database): the one its input
    // and its candidates are preprocessed and compared with.
    CPreprocessor* Preprocessor() const noexcept { return m_pPreprocessor; }

    TemporaryResultAddress& Result() noexcept { return m_result; }
    const TemporaryResultAddress& Result() const noexcept { return m_result; }
    WordList& Words() noexcept { return m_words; }
    const WordList& Words() const noexcept { return m_words; }
    Utf8String& Text() noexcept { return m_text; }
    const Utf8String& Text() const noexcept { return m_text; }

    int32_t SwapAndSplitMode() const noexcept { return m_nSwapAndSplitMode; }
    int32_t StreetHNrCombinationMode() const noexcept { return m_nStreetHNrCombinationMode; }
    const TownInputVariant* InputVariant() const noexcept { return m_pInputVariant; }
    StreetInputField* StreetInput() const noexcept { return m_pStreetInput; }
    CAddressField* TownInput() const noexcept { return m_pTownInput; }
    // The five mode values the factory hands to a new task.
    void SetModes(int32_t swapAndSplitMode, const TownInputVariant* variant,
                  int32_t combinationMode, StreetInputField* streetInput,
                  CAddressField* townInput) noexcept;

private:
    TemporaryResultAddress m_result;
    const CSearchSettings* m_pSettings = nullptr;
    int32_t m_nDynamicPenalty = kInfinite;
    CAddressDatabase* m_pDatabase = nullptr;
    CPreprocessor* m_pPreprocessor = nullptr; // the database's
    int32_t m_nSwapAndSplitMode = kNoSwapAndSplitMode;
    const TownInputVariant* m_pInputVariant = nullptr;
    int32_t m_nStreetHNrCombinationMode = 0;
    StreetInputField* m_pStreetInput = nullptr;
    CAddressField* m_pTownInput = nullptr;
    Utf8String m_text;
    WordList m_words;
};
