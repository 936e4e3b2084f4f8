#pragma once
// The suggestion search: completes a partly typed single-line input to a few texts. Without a
// comma it suggests towns ("postcode town", found by prefix in the towns and postcodes of every
// open database); with one comma it suggests the streets beginning with the text after the
// comma of the towns named exactly by the text before it ("postcode town, street"), or the
// towns when there are none. Answers for inputs of fewer than 4 bytes are cached for the
// databases open when they were made (a database opened or removed since empties the cache);
// the warm-up fills the cache for every one- and two-letter and one- and two-digit input.
//
// The database list and the preprocessor are borrowed from the engine. One thread: the
// engine's caller. A search makes the preprocessor the process-wide one.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"

class CAddressDatabase;
class CAddressDatabaseList;
class CPreprocessor;

class CSuggestionSearch {
public:
    // One prefix-search hit reduced to what a suggestion needs.
    struct SuggestionHit {
        CAddressDatabase* Database = nullptr;
        uint32_t HandleId = 0;
        uint16_t Language = 0;
        uint8_t Exact = 0;
    };
    // One town found for the input.
    struct TownCandidate {
        Utf8String Postcode;
        Utf8String TownName;
        uint8_t TownType = 0;
        uint8_t TownAttribute = 0;
        CAddressDatabase* Database = nullptr;
        uint32_t HandleId = 0;
        uint8_t Exact = 0;

        // Postcode, blank, town name, trimmed.
        Utf8String DisplayText() const;
    };

    CSuggestionSearch(CAddressDatabaseList* databases, CPreprocessor* preprocessor);

    // A different maximum empties the cache.
    void SetMaxResults(int32_t maximum);
    int32_t MaxResults() const noexcept { return m_maxResults; }
    // At most MaxResults() suggestions for the input.
    void Search(const Utf8String& input, std::vector<Utf8String>& out);
    // Fills the cache for the 812 inputs "a" .. "zz" and "0" .. "99"; once per object.
    void WarmUp();
    size_t CacheSize() const noexcept { return m_cache.size(); }
    bool IsCached(const std::string& key) const { return m_cache.count(key) != 0; }

    // The search proper, without the cache.
    void Compute(const Utf8String& text, std::vector<Utf8String>& out);
    // The readings of a town text as (postcode part, town part): at every blank both ways
    // round, then the whole text as postcode, then as town.
    static std::vector<std::pair<Utf8String, Utf8String>> SplitTownInput(const Utf8String& text);
    // Candidate order: smaller type, greater attribute, smaller postcode, smaller name.
    static bool Before(const TownCandidate& a, const TownCandidate& b);

private:
    void FindTowns(const Utf8String& text, std::vector<TownCandidate>& out);
    void SearchIndex(const char* relation, const Utf8String& text, CAddressDatabase& database,
                     std::vector<SuggestionHit>& hits);
    bool MakeCandidate(const SuggestionHit& hit, TownCandidate& candidate);
    // True when the list is full.
    bool AddStreets(const TownCandidate& candidate, const Utf8String& street,
                    std::vector<Utf8String>& out);

    CAddressDatabaseList* m_databases;
    CPreprocessor* m_preprocessor;
    std::map<std::string, std::vector<Utf8String>> m_cache; // by preprocessed input, byte order
    std::vector<int32_t> m_cachedDatabases; // the handles of the list the cache answers for
    std::vector<int32_t> m_openDatabases;   // the list's handles now; kept to spare allocations
    bool m_warmedUp = false;
    int32_t m_maxResults = 5;
};
