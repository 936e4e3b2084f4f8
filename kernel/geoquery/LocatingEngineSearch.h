#pragma once
// The address search node of the town layer's recordsets: the root predicate of a recordset
// filled from address fields. It reads the request (the searchInfo rows of executeSearch or the
// native fields of Geocode), tries the map's extended postcode files first, else prepares the
// address search engine with the request's profile and fields, runs the search and turns the
// engine's results into rows (LocatingResultConversion.h), which it hands out one by one; a
// row without street carries the street "@".
//
// searchInfo rows (kind, value): 0 country, 1 postcode (a country prefix such as "D-12345" is
// split off unless the country is "GB"), 2 town, 3 town part, 4 street, 5 house number (all
// VT_BSTR), 8 flags (unsigned), 10 country code type (1 and 2 kept, else 0). A later row of a
// kind replaces an earlier one; values of another type are ignored. Without a house number, a
// number at the end of the street becomes the derived house number (the street is sent whole).
//
// Execute runs once. It fails (no rows) on an engine error or a cancel; a time-out (-4150) or a
// full result list (-4601) still yields the rows found. Results whose positions cannot be
// converted to map units (the kernel's Transform not created, or its coordinate library
// missing) fail it too, and Failure then says why, for the recordset's caller. The C locale is
// switched for the searching thread only. Threads: the filling thread runs Execute and FetchNext;
// Cancel may come from another thread: it takes only the node's own lock and stops a running engine
// search. The engine, its lock and the file list are borrowed from the town layer model.

#include "kernel/geoquery/ExactMatch.h"
#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/LocatingResultRecord.h"

#include "common/bstr/ExtBSTR.h"
#include "common/sync/SyncObject.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ILocatingEngine;

namespace geoquery {

inline constexpr int32_t kSuggestionProfile = 200;

// The native fields of a Geocode request.
struct NativeRequest {
    std::u16string country;
    std::u16string postcode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    std::u16string houseNumber;
    std::u16string profilePath;
    int32_t countryCodeType = 0;
};

// Holds the engine's lock for a scope and marks the node busy meanwhile (under the node's own
// lock, so that a cancel sees the mark and stops the engine).
class EngineBusyGuard {
public:
    EngineBusyGuard(CSyncMutex* engineLock, bool& busy, std::mutex& own);
    ~EngineBusyGuard();
    EngineBusyGuard(const EngineBusyGuard&) = delete;
    EngineBusyGuard& operator=(const EngineBusyGuard&) = delete;

private:
    std::optional<CSyncLock> m_engineLock;
    bool& m_busy;
    std::mutex& m_own;
};

class CLocatingEngineSearch : public GeoPredicate {
public:
    // A request of executeSearch. files (the map's extended postcode files) may be null.
    CLocatingEngineSearch(ILocatingEngine* engine, CSyncMutex* engineLock, int32_t timeoutSeconds,
                          const std::vector<ExtBSTR>* files, VARIANT& searchInfo,
                          int32_t baseProfile, int32_t maxResults);
    // A Geocode request (base profile and flags 0).
    CLocatingEngineSearch(ILocatingEngine* engine, CSyncMutex* engineLock,
                          const NativeRequest& request, int32_t timeoutSeconds,
                          const std::vector<ExtBSTR>* files, int32_t maxResults);

    // Runs Execute; a failure leaves no rows. Rewinds to the first row.
    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    void Cancel() override;
    bool Execute() override;
    std::u16string Failure() const override { return m_failure; }

    // The request as read and as last handed to the engine.
    const std::u16string& Country() const noexcept { return m_country; }
    const std::u16string& Postcode() const noexcept { return m_postcode; }
    const std::u16string& DerivedHouseNumber() const noexcept { return m_derivedHouseNumber; }
    int32_t Flags() const noexcept { return m_flags; }
    int32_t CountryCodeType() const noexcept { return m_countryCodeType; }
    const SentAddress& Sent() const noexcept { return m_sent; }

private:
    void ReadSearchInfo(VARIANT& searchInfo);
    void TakeCombinedPostcode(const std::u16string& text);
    void DeriveHouseNumber();
    bool Run();
    // Hands the fields to the engine; the last non-zero status, or 0.
    int32_t SendFields();

    ILocatingEngine* m_engine; // borrowed from the town layer model
    CSyncMutex* m_engineLock;  // borrowed; null: no lock
    int32_t m_timeoutSeconds;
    bool m_busy = false; // guarded by m_lock
    std::mutex m_lock;
    int32_t m_maxResults;
    int32_t m_flags = 0;
    int32_t m_baseProfile = 0;
    std::vector<CLocatingResultRecord> m_results;
    std::vector<CLocatingResultRecord> m_preferred;
    std::u16string m_failure; // why the results could not be placed
    std::vector<CLocatingResultRecord*> m_order;
    bool m_exhausted = false;
    size_t m_cursor = 0;
    const std::vector<ExtBSTR>* m_postcodeIndexFiles; // borrowed
    std::u16string m_country;
    std::u16string m_postcode;
    std::u16string m_town;
    std::u16string m_townPart;
    std::u16string m_street;
    std::u16string m_houseNumber;
    std::u16string m_derivedHouseNumber;
    int32_t m_countryCodeType = 0;
    std::u16string m_profilePath;
    SentAddress m_sent;
};

} // namespace geoquery
