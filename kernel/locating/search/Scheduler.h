#pragma once
// One address search run: reads the settings, turns the input address into the search input,
// starts one region search per database and search unit, runs the task queue until it is
// empty, a time limit is reached or (with stop-on-overflow) the result list overflows, and
// leaves the results in its result list.
//
// The database list, the parameters and the input address are the engine's, borrowed through
// Init. The time limits may be set to 0 from another thread (StopSearch) while a search runs;
// everything else belongs to the searching thread.

#include <cstdint>
#include <memory>
#include <set>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/ResultListChain.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/TaskFactory.h"
#include "kernel/locating/search/TaskQueue.h"

class CAddressDatabase;
class CAddressDatabaseList;
class CombinedTransportSearchTask;
class CInputAddressSet;
class CLocatingParameters;

class CScheduler {
public:
    CScheduler() = default;
    virtual ~CScheduler() = default;
    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    // Binds the engine's members and empties the previous search's state. 0.
    int32_t Init(CAddressDatabaseList* databases, CLocatingParameters* parameters,
                 CInputAddressSet* inputAddress);
    // One search. result is the scheduler's list when the task loop ended normally, else
    // null. The result list filter chain runs over the list. Codes: 0; -4020 without a
    // database; -4021 for an input mode other than 0 to 3; -4101 for an exception in the task
    // loop or the filter chain; the code of a failed settings read.
    int32_t Run(CResultList*& result);
    // Both time limits to 0: a running search stops before its next task. Any thread.
    void StopSearch() noexcept;

    // The source of follow-up tasks (borrowed; null: the first tasks get none). The
    // scheduler's own task factory until another is set.
    void SetTaskFactory(FollowUpSource* factory) noexcept {
        m_pFactory = factory;
        m_queue.SetTaskFactory(factory);
    }
    CResultList& ResultList() noexcept { return m_resultList; }
    SearchInput& Input() noexcept { return m_input; }
    TaskQueue& Queue() noexcept { return m_queue; }
    const CSearchSettings& Settings() const noexcept { return m_settings; }
    CPreprocessor& Preprocessor() noexcept { return m_preprocessor; }

    // The town flag of the parameter readers: "Town.Active" set and only town databases.
    bool TownFlag() const;

protected:
    // Makes the first tasks; 0, -4020 without a database.
    virtual int32_t StartSearch(int32_t inputMode);
    // The task loop; 0, or -4101 after an exception.
    int32_t ProcessTasks();
    // Filters the result list; 0, or -4101 after an exception.
    int32_t ProcessResults(bool town);

private:
    // The hook for an outside phonetic preprocessor, which this system does not have.
    static int32_t InitialiseOutsidePhonetics() { return -4203; }
    int32_t SwitchToBuiltInPhonetics(CAddressDatabase& database);
    // The combined transport search over the input's words, with the country of every open
    // database.
    std::unique_ptr<CombinedTransportSearchTask>
    CreateCombinedTransportTask(const Utf8String& language);
    // After each search: every database's dictionary caches and index caches emptied, its
    // levels' cursors and accessed map data released.
    void ResetDatabases();
    // After each search, on every way out of Run: the queue, the task factory (its hits and
    // the city names cache), the databases (ResetDatabases) and the input variants emptied.
    void EndSearch() noexcept;

    SearchInput m_input;
    CAddressDatabaseList* m_pDatabases = nullptr;
    CLocatingParameters* m_pParameters = nullptr;
    CInputAddressSet* m_pInputAddress = nullptr;
    CResultList m_resultList;
    TaskQueue m_queue;
    CSearchSettings m_settings;
    CResultProcessingSettings m_resultSettings;
    CLocatingTaskFactory m_factory;
    FollowUpSource* m_pFactory = &m_factory;
    CPreprocessor m_preprocessor;
    ResultListChain m_chain{&m_preprocessor};
    SearchTimer m_timer;
    // The databases already switched to the built-in phonetics, by address.
    std::set<const CAddressDatabase*> m_switchedDatabases;
};
