#pragma once
// How the results of the address search engine become the rows of the town layer's address
// search: one result into a CLocatingResultRecord, and the three ways a search collects its
// rows: suggestions (the "Address" text as town), every result (a search under an explicit
// profile file) and the standard reduction (runs of equal results once, distinct streets, the
// best-match town rule, the exactly matching rows kept apart, the house-number range rule).
//
// A result answers typed values by key (LocatingEngineResult); a key it does not answer leaves
// an empty text or 0 and its status is remembered: a conversion answers the last non-zero
// status, and a collection ends with the status of its first failing conversion. A conversion
// answers -1 at once when the search was cancelled. Positions are converted from geodecimal to
// Mercator by the transform object when one is given, else kept as the engine gives them. A
// conversion that fails ends the conversion with kUnplacedResult, and the collection's failure
// text (when it has one) says why: a result the map cannot place is never handed out at the
// engine's geographic values.
// The results, the transform and the cancel flag are borrowed; one search thread (the cancel
// flag may be set from another).

#include "kernel/geoquery/ExactMatch.h"
#include "kernel/geoquery/LocatingResultRecord.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ITransform;

namespace geoquery {

// One result of the engine's result list, read by key: 0 when the result has the key.
class LocatingEngineResult {
public:
    virtual int32_t GetLong(const char* key, int32_t& value) const = 0;
    // UTF-8 text.
    virtual int32_t GetString(const char* key, std::string& value) const = 0;

protected:
    ~LocatingEngineResult() = default;
};

// The status of a result whose position could not be converted to map units.
inline constexpr int32_t kUnplacedResult = -2;

// Search flags of the request that the reduction obeys.
inline constexpr int32_t kSearchFlagBestMatch = 8;
inline constexpr int32_t kSearchFlagDistinctStreets = 16;

// What a search knows while it collects its rows.
struct ResultCollection {
    const std::atomic<bool>* cancelled = nullptr; // null: never cancelled
    ITransform* transform = nullptr;              // null: positions stay geodecimal
    std::u16string* failure = nullptr;            // receives why a position was not converted
    int32_t countryCodeType = 0;
    int32_t flags = 0;
    std::u16string houseNumber;        // as requested
    std::u16string derivedHouseNumber; // split off the requested street
    SentAddress sent;                  // the texts handed to the engine
};

// Fills every field the engine gives; artificial (optional) is set when the result is an
// artificial town at detail level 3 or 4.
int32_t ConvertResult(const ResultCollection& collection, CLocatingResultRecord& record,
                      const LocatingEngineResult& result, bool* artificial = nullptr);

// One row per result with its "Address" text as town (at most 40 characters). 0.
int32_t CollectSuggestions(std::span<const LocatingEngineResult* const> list,
                           std::vector<CLocatingResultRecord>& results);
// Every result converted.
int32_t CollectAll(const ResultCollection& collection,
                   std::span<const LocatingEngineResult* const> list,
                   std::vector<CLocatingResultRecord>& results);
// The standard reduction into results, with the exactly matching rows also in preferred.
int32_t ReduceResults(const ResultCollection& collection,
                      std::span<const LocatingEngineResult* const> list,
                      std::vector<CLocatingResultRecord>& results,
                      std::vector<CLocatingResultRecord>& preferred);

} // namespace geoquery
