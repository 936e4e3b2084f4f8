#pragma once
// The town layer's answer to a text predicate (TOWN IS "...", POSTCODE IS "...", ...): the
// typed address goes to the layer's postcode index files first and, when they do not know the
// postcode, to the address search engine; the hits become town records (TownConversion),
// ordered so that the best agreeing come first (TownOrdering), and are handed out one by one.
//
// Execute runs the search once; a failed search (a search code other than 0, -4150 and -4601,
// a cancelled search, an exceeded result length under tqaLIMITRESULT) leaves the engine
// unexecuted, and the next Execute tries again; so do hits that cannot be placed on the map
// (Failure then says why). An empty town text of at most four characters
// without hits is searched once more; with best match and no hits the engine searches again
// in asterisk mode. FetchNext delivers an empty street as "@". Matches tells whether a record's
// handle is among the results. Cancel stops a running search; after it every Execute fails
// unless the postcode index answers first.
//
// The search switches only the searching thread's locale; other threads keep theirs.
// Execute, Reset, FetchNext and Matches run on the query's thread; Cancel from any thread.

#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/layers/builtin/AddressSearchEngine.h"
#include "kernel/layers/builtin/TownConversion.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace builtinlayers {

// The address clauses of a text predicate in parsed form.
struct ParsedAddressInput {
    uint16_t countryCode = 0;
    std::u16string state;
    std::u16string postcode;
    std::u16string town;
    std::u16string district;
    std::u16string street;
    int32_t firstHouseNumber = 0;
    std::u16string firstSuffix;
    int32_t lastHouseNumber = 9999;
    std::u16string lastSuffix;
    bool sorting = false;
    bool exactPostcode = false;
    // 0x10 or 0x20: best match only; -1 counts as no bit.
    int32_t options = 0x0F | 0x400;
};

// The engine's search set-up for one request (profile and result fields); 0 on success.
using SearchSetup = std::function<int32_t(bool bestMatch, int32_t requestOptions)>;

class TownTextSearchEngine final : public geoquery::GeoPredicate {
public:
    TownTextSearchEngine(LocatingEngine& engine, std::mutex& searchLock,
                         std::vector<std::u16string> indexFiles, ParsedAddressInput input,
                         int32_t queryAttributes, SearchSetup setup = {});

    double Cost() override { return 1.0; }
    void Reset() override;
    bool FetchNext(geoquery::GeoRecord& record) override;
    bool Matches(geoquery::GeoRecord& record) override;
    void Cancel() override;
    bool Execute() override;
    // Why the last search failed when its hits cannot be placed on the map; empty otherwise.
    std::u16string Failure() const override { return m_failure; }

    // The address search's helpers for the conversion (address match, segment loader); set
    // before the first Execute.
    void SetAddressHelpers(AddressHelpers helpers) { m_helpers = std::move(helpers); }
    // Set when the engine's result list exceeded its length under tqaLIMITRESULT.
    bool LengthExceeded() const noexcept { return m_lengthExceeded; }
    // The house-number text for the postcode lookup ("12a", "10-20", or empty).
    static std::u16string HouseNumberText(const ParsedAddressInput& input);

private:
    bool Search();
    int32_t SetEngineInput();
    bool RunSearch(int32_t& count);

    LocatingEngine& m_engine;
    std::mutex& m_searchLock;
    std::mutex m_engineMutex;
    bool m_searching = false;
    std::vector<std::u16string> m_indexFiles;
    ParsedAddressInput m_input;
    int32_t m_queryAttributes;
    SearchSetup m_setup;
    AddressHelpers m_helpers;
    bool m_end = false;
    bool m_lengthExceeded = false;
    std::u16string m_failure;
    std::vector<TownRecord> m_primary;
    // The records that fit the whole input; handed out in place of the primary ones when any.
    std::vector<TownRecord> m_matching;
    std::vector<TownRecord*> m_results;
    size_t m_cursor = 0;
    bool m_handlesSorted = false;
    std::vector<int64_t> m_handles;
};

} // namespace builtinlayers
