#pragma once
// The address search engine as its users see it: ILocatingEngine, obtained from
// CLocatingEngineFactory. One engine owns the database list of a map, the search parameters,
// the input address, the scheduler that runs a search, the result set and the sorting order of
// the results.
//
// The pointers the getters hand out stay valid exactly as long as the engine. Callers that
// share an engine serialise their calls; only StopSearch may be called from another thread
// while Search runs. An engine may outlive the factory that made it.

#include <cstdint>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

class CAddressDatabaseList;
class CInputAddressSet;
class CLocatingParameters;
class CResultSet;
class CSortingOrder;

class ILocatingEngine {
public:
    ILocatingEngine() = default;
    ILocatingEngine(const ILocatingEngine&) = delete;
    ILocatingEngine& operator=(const ILocatingEngine&) = delete;
    virtual ~ILocatingEngine() = default;

    // 1, 8, 50.
    virtual int32_t GetVersion(int32_t& major, int32_t& minor, int32_t& build) = 0;
    virtual int32_t GetDatabaseList(CAddressDatabaseList*& list) = 0;
    virtual int32_t GetSearchParameters(CLocatingParameters*& parameters) = 0;
    virtual int32_t GetInputAddress(CInputAddressSet*& input) = 0;
    // One search of the input address. count is the number of results (-1 when no result
    // list came about). 0; -4150 after a time-out (also after StopSearch); -4601 when the
    // result list overflowed; -4020 without a database; -4101 for an exception; -4204 with no
    // result when a reader met a damaged address index file, or when the answer may lie in a
    // data set of the list refused at open (the search found nothing, or a candidate whose
    // record no open data set holds); LocFileFirstDamage (LocFileAccess.h) gives the text that
    // names the file, on the searching thread until the next search.
    virtual int32_t Search(int32_t& count) = 0;
    // Ends a running search before its next task. Any thread; 0.
    virtual int32_t StopSearch() = 0;
    virtual int32_t GetResultSet(CResultSet*& results) = 0;
    virtual int32_t GetSortingOrder(CSortingOrder*& order) = 0;
    virtual int32_t ReadProfile(const WideString& path) = 0;
    virtual int32_t WriteProfile(const WideString& path) = 0;
    // Appends the report of the last search; 0.
    virtual int32_t WriteSearchReport(Utf8String& text) = 0;
    virtual int32_t LoadProfileText(const AnsiString& text) = 0;
    // "Town.Active" (false when it cannot be read).
    virtual int32_t IsTownActive(bool& active) = 0;
    // True also when no database is open.
    virtual int32_t AreAllDatabasesTownDatabases(bool& all) = 0;
    // "AddressInputMode" 2 or 3.
    virtual int32_t IsSingleFieldInput(bool& single) = 0;
    // Suggestions for the input address's "Address" text, at most "Suggestions.MaxResults",
    // into the result set's suggestion list; "Length" their number. 0.
    virtual int32_t SearchSuggestions() = 0;
    // Fills the suggestion cache for the first keystrokes; once per engine. 0.
    virtual int32_t WarmupSuggestionSearch() = 0;
};

class CLocatingEngineFactory {
public:
    CLocatingEngineFactory() = default;
    CLocatingEngineFactory(const CLocatingEngineFactory&) = delete;
    CLocatingEngineFactory& operator=(const CLocatingEngineFactory&) = delete;
    virtual ~CLocatingEngineFactory() = default;

    // A new engine for the caller to delete; null when no memory is left. 0, or -4100 then.
    int32_t CreateEngine(ILocatingEngine*& engine);
};
