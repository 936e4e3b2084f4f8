#pragma once
// The engine object behind ILocatingEngine: owns its members by value, constructed in the
// order below and destroyed in the opposite order.

#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "kernel/locating/search/Scheduler.h"
#include "kernel/locating/search/SortingOrder.h"
#include "kernel/locating/search/SuggestionSearch.h"

// Keeps the XML parser platform running for as long as it lives. A profile is parsed for
// every request of the town layer; a platform started and stopped around each parse would
// cost most of the request.
class XmlPlatformHold {
public:
    XmlPlatformHold();
    ~XmlPlatformHold();
    XmlPlatformHold(const XmlPlatformHold&) = delete;
    XmlPlatformHold& operator=(const XmlPlatformHold&) = delete;
};

class CLocatingEngineImpl : public ILocatingEngine {
public:
    // Logs the version and resets the process-wide search statistics.
    CLocatingEngineImpl();

    int32_t GetVersion(int32_t& major, int32_t& minor, int32_t& build) override;
    int32_t GetDatabaseList(CAddressDatabaseList*& list) override;
    int32_t GetSearchParameters(CLocatingParameters*& parameters) override;
    int32_t GetInputAddress(CInputAddressSet*& input) override;
    int32_t Search(int32_t& count) override;
    int32_t StopSearch() override;
    int32_t GetResultSet(CResultSet*& results) override;
    int32_t GetSortingOrder(CSortingOrder*& order) override;
    int32_t ReadProfile(const WideString& path) override;
    int32_t WriteProfile(const WideString& path) override;
    int32_t WriteSearchReport(Utf8String& text) override;
    int32_t LoadProfileText(const AnsiString& text) override;
    int32_t IsTownActive(bool& active) override;
    int32_t AreAllDatabasesTownDatabases(bool& all) override;
    int32_t IsSingleFieldInput(bool& single) override;
    int32_t SearchSuggestions() override;
    int32_t WarmupSuggestionSearch() override;

    CScheduler& Scheduler() noexcept { return m_scheduler; }
    CSuggestionSearch& Suggestions() noexcept { return m_suggestionSearch; }

private:
    int32_t RunSearch(int32_t& count);
    // After a search that failed: the result set holds no result (nothing of the search before,
    // nothing the failed one had found) and its parameters say so.
    void DropResults() noexcept;

    XmlPlatformHold m_xmlPlatform; // first in, last out: profiles parse while the engine lives
    CScheduler m_scheduler;
    CAddressDatabaseList m_databaseList;
    CLocatingParameters m_searchParameters;
    CInputAddressSet m_inputAddress;
    CResultSet m_resultSet;
    CSortingOrder m_sortingOrder;
    CSuggestionSearch m_suggestionSearch{&m_databaseList, &m_scheduler.Preprocessor()};
};
