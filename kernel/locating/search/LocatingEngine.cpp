/*
 * Runs an address search from the reset of the statistics to a sorted result list, and hands out
 * the objects that a search reads and fills. Callers fill the database list, the parameters and
 * the input address through the getters, then call Search, which binds them to the scheduler, runs
 * it, checks for damaged or refused files and publishes the list in the result set. A run that
 * fails or throws leaves the result set emptied. Suggestions take their own path, which detaches
 * the result list and fills the result set's suggestion list instead.
 */
#include "kernel/locating/search/LocatingEngine.h"

#include <new>
#include <string>

#include "common/log/LogClient.h"
#include "common/xml/XmlLib.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/index/SearchClock.h"
#include "kernel/locating/search/EngineVersion.h"
#include "kernel/locating/search/LocatingEngineImpl.h"
#include "kernel/locating/search/ParameterProfile.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchReport.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kException = -4101;

// Whether a result of the list has no position.
bool HasUnplacedResult(CResultList& list) {
    ResultAddress result;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The code is tested first because result is reused: after a failed read it may still hold
        // the coordinates of the entry before. Both values must be -1, so a result at (-1, 5)
        // counts as placed.
        if (list.GetResult(static_cast<uint32_t>(i), result) == 0 && result.CoordX == -1 &&
            result.CoordY == -1) {
            return true;
        }
    }
    return false;
}

} // namespace

int32_t CLocatingEngineFactory::CreateEngine(ILocatingEngine*& engine) {
    engine = new (std::nothrow) CLocatingEngineImpl();
    return engine == nullptr ? locerr::GeneralError : 0;
}

XmlPlatformHold::XmlPlatformHold() {
    XmlLib::Initialize();
}

XmlPlatformHold::~XmlPlatformHold() {
    XmlLib::Terminate();
}

CLocatingEngineImpl::CLocatingEngineImpl() {
    LogFormat(kChannel, loglevel::Info, "Locating Engine Version: %d.%d.%d", kEngineVersionMajor,
              kEngineVersionMinor, kEngineVersionRevision);
    // A failure is only logged here, as a constructor has no code to return. RunSearch calls Init
    // again before each search and returns its code.
    if (m_scheduler.Init(&m_databaseList, &m_searchParameters, &m_inputAddress) != 0) {
        LogFormat(kChannel, loglevel::Error, "Couldn't initialize Search class");
    }
    GetLocatingStatistics().Reset();
}

int32_t CLocatingEngineImpl::GetVersion(int32_t& major, int32_t& minor, int32_t& build) {
    major = kEngineVersionMajor;
    minor = kEngineVersionMinor;
    build = kEngineVersionRevision;
    return 0;
}

int32_t CLocatingEngineImpl::GetDatabaseList(CAddressDatabaseList*& list) {
    list = &m_databaseList;
    return 0;
}

int32_t CLocatingEngineImpl::GetSearchParameters(CLocatingParameters*& parameters) {
    parameters = &m_searchParameters;
    return 0;
}

int32_t CLocatingEngineImpl::GetInputAddress(CInputAddressSet*& input) {
    input = &m_inputAddress;
    return 0;
}

// Sets count to -1 first, so a path that ends before the result set is counted leaves that value.
// Whatever RunSearch throws ends here as kException.
int32_t CLocatingEngineImpl::Search(int32_t& count) {
    count = -1;
    try {
        return RunSearch(count);
    } catch (...) {
        LogFormat(kChannel, loglevel::Always,
                  "FATAL: An unexpected error occured during the execution of "
                  "CLocatingEngineImpl::Search. The Locating Engine may be in an unstable "
                  "condition!");
        DropResults();
        return kException;
    }
}

// A code other than 0 does not always mean an empty answer: after a time-out or an overflow the
// list has still been sorted and published, and count is set.
int32_t CLocatingEngineImpl::RunSearch(int32_t& count) {
    CLocatingStatistics& statistics = GetLocatingStatistics();
    statistics.Reset();
    const uint64_t start = SearchMilliseconds();
    LogFormat(kChannel, loglevel::Info, "Start new search %s", std::string(83, '-').c_str());
    const int32_t init = m_scheduler.Init(&m_databaseList, &m_searchParameters, &m_inputAddress);
    if (init != 0) {
        LogFormat(kChannel, loglevel::Error, "Couldn't initialize Search class");
        return init;
    }
    // A reader that met a record its file's own structure rules out notes the file, and the
    // task factory notes a data set refused at open that a candidate may belong to; the search
    // then fails as a whole, as its answer would lack what that file or data set held.
    ResetLocFileDamage();
    CResultList* list = nullptr;
    const int32_t run = m_scheduler.Run(list);
    // A search that found nothing while a data set was refused may have had its answer there;
    // so may one with a result that no open data set could place (an index shared by several
    // data sets lists the records of all of them).
    if (run == 0 && !m_databaseList.OpenFailure().empty() &&
        (list == nullptr || list->Count() == 0 || HasUnplacedResult(*list))) {
        // Noting the refusal as damage sends this case through the check below, so it ends with
        // the same code and the same cleanup as a damaged file.
        NoteLocFileFailure(m_databaseList.OpenFailure());
    }
    // Tested before the scheduler's own code, so a damaged file is reported as FileRead even when
    // the run also returned an error.
    if (const std::string failure = LocFileFirstDamage(); !failure.empty()) {
        LogFormat(kChannel, loglevel::Error, "The search failed: %s", failure.c_str());
        DropResults();
        return locerr::FileRead;
    }
    if (run != 0) {
        DropResults();
        return run;
    }
    if (list == nullptr) {
        return 0;
    }
    bool aggregate = false;
    // A parameter that cannot be read counts as off. Aggregation has to come before the sort and
    // the count, so that both describe the final list.
    if (m_searchParameters.GetBool(Utf8String("Postcode.Aggregate"), aggregate) == 0 && aggregate) {
        list->AggregatePostcodes();
    }
    list->Sort(m_sortingOrder);
    // The count is taken from the result set, so the list must be set there first.
    m_resultSet.SetResultList(list);
    m_resultSet.GetResultCount(count);
    m_resultSet.UpdateResultParameters();
    int32_t code = 0;
    // A list that both timed out and overflowed reports the time-out.
    if (list->HasTimedOut()) {
        code = locerr::TimeLimitExceeded;
    } else if (list->HasOverflowed()) {
        code = locerr::ResultListFull;
    }
    const uint64_t now = SearchMilliseconds();
    // The times are unsigned: with start 1000 and now 990 the plain difference would wrap to a
    // huge number, so 0 is recorded instead.
    statistics.Set(lcTimeTotalSearchTime, now >= start ? static_cast<int32_t>(now - start) : 0);
    // The report is long and made anew for every search; without a logging library there is
    // no one to write it to.
    if (LogIsEnabled() != 0) {
        const Utf8String report = statistics.WriteLocatingStatistics();
        LogText(kChannel, loglevel::Detail, report.CStr());
    }
    return code;
}

// Clears the scheduler's list, points the result set at it and updates the parameters from the
// empty list. If one of these steps throws, the list is detached instead, as an exception leaving
// a noexcept method would end the process.
void CLocatingEngineImpl::DropResults() noexcept {
    try {
        m_scheduler.ResultList().Clear();
        m_resultSet.SetResultList(&m_scheduler.ResultList());
        m_resultSet.UpdateResultParameters();
    } catch (...) {
        m_resultSet.SetResultList(nullptr);
    }
}

int32_t CLocatingEngineImpl::StopSearch() {
    m_scheduler.StopSearch();
    return 0;
}

int32_t CLocatingEngineImpl::GetResultSet(CResultSet*& results) {
    results = &m_resultSet;
    return 0;
}

int32_t CLocatingEngineImpl::GetSortingOrder(CSortingOrder*& order) {
    order = &m_sortingOrder;
    return 0;
}

int32_t CLocatingEngineImpl::ReadProfile(const WideString& path) {
    // The leading :: is needed: inside the class the plain name finds this method, which hides the
    // free function of the same name.
    return ::ReadProfile(m_searchParameters, m_sortingOrder, path);
}

int32_t CLocatingEngineImpl::WriteProfile(const WideString& path) {
    return ::WriteProfile(m_searchParameters, m_sortingOrder, path);
}

int32_t CLocatingEngineImpl::WriteSearchReport(Utf8String& text) {
    SearchReportSources sources;
    sources.Databases = &m_databaseList;
    sources.InputAddress = &m_inputAddress;
    sources.Parameters = &m_searchParameters;
    // The text is made from the counters as they stand now, so it describes the last search only
    // as long as nothing has reset them since.
    sources.Statistics = GetLocatingStatistics().WriteLocatingStatistics();
    sources.Results = &m_resultSet;
    return ::WriteSearchReport(sources, text);
}

int32_t CLocatingEngineImpl::LoadProfileText(const AnsiString& text) {
    return ::LoadProfileText(m_searchParameters, m_sortingOrder, text);
}

int32_t CLocatingEngineImpl::IsTownActive(bool& active) {
    active = false;
    m_searchParameters.GetBool(Utf8String("Town.Active"), active);
    return 0;
}

int32_t CLocatingEngineImpl::AreAllDatabasesTownDatabases(bool& all) {
    all = m_databaseList.AreAllDatabasesTownDatabases();
    return 0;
}

int32_t CLocatingEngineImpl::SearchSuggestions() {
    Utf8String address;
    m_inputAddress.GetString(Utf8String("Address"), address);
    int32_t maximum = 0;
    if (m_searchParameters.GetLong(Utf8String("Suggestions.MaxResults"), maximum) != 0) {
        maximum = 0;
    }
    m_suggestionSearch.SetMaxResults(maximum);
    // Detaches the results of an earlier address search before the suggestions are made. The
    // parameters are updated after the suggestion search, so that they describe the new
    // suggestions.
    m_resultSet.SetResultList(nullptr);
    m_suggestionSearch.Search(address, m_resultSet.GetSuggestionList());
    m_resultSet.UpdateResultParameters();
    return 0;
}

int32_t CLocatingEngineImpl::WarmupSuggestionSearch() {
    m_suggestionSearch.WarmUp();
    return 0;
}

int32_t CLocatingEngineImpl::IsSingleFieldInput(bool& single) {
    int32_t mode = -1;
    // The fallback -1 matches neither mode, so a parameter that cannot be read answers false.
    if (m_searchParameters.GetLong(Utf8String("AddressInputMode"), mode) != 0) {
        mode = -1;
    }
    single = mode == 2 || mode == 3;
    return 0;
}
