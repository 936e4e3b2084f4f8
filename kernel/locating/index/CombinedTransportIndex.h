#pragma once
// The combined transports of the open databases and a word index over their names, searched
// word by word by the combined transport search: every word of every name variant of a
// transport's own name, its destination's and its start's name, under the variant's language,
// after the preprocessing the search words had (trim, lower case, separators) and the special
// characters of that language.
//
// Hits are IndexHit records with FieldType 256, HandleId the transport's position in the list,
// Language the language searched, Score 100 and FoundBy 1024; an exact hit has InputIsPrefix,
// Exact and CandidateIsPrefix set, a prefix hit only InputIsPrefix.
//
// The dictionary database is borrowed from the first open database and must outlive the next
// Build. One thread at a time (built while databases open, searched within one search).

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"

class DictionaryDb;
class MultiLanguageString;

class CCombinedTransportIndex {
public:
    static constexpr int32_t kFieldType = 256;
    static constexpr int32_t kFoundBy = 1024;

    CCombinedTransportIndex() = default;

    // Replaces the list by the transports and indexes their names; logs the list size and the
    // number of words indexed (level 50).
    void Build(std::vector<GeoObjectEntry> transports, DictionaryDb* dictionaries);
    // Indexes every name variant of the text under position `position`.
    void IndexName(const MultiLanguageString& name, int32_t position);

    // Exact hits; prefix hits only when there is no exact one.
    void Search(const Utf8String& word, std::vector<IndexHit>& hits);
    void SearchExact(const Utf8String& word, std::vector<IndexHit>& hits);
    void SearchPrefix(const Utf8String& word, std::vector<IndexHit>& hits);

    size_t GetCount() const noexcept { return m_transports.size(); }
    // The transport at a position below GetCount().
    const GeoObjectEntry& GetAt(size_t position) const { return m_transports.at(position); }
    size_t WordCount() const noexcept { return m_words.size(); }

private:
    using WordKey = std::pair<uint16_t, Utf8String>;

    Utf8String SearchTextFor(const Utf8String& word, uint16_t language);
    static IndexHit MakeHit(int32_t position, uint16_t language, bool exact);

    std::vector<GeoObjectEntry> m_transports;
    std::multimap<WordKey, int32_t> m_words;
    std::set<uint16_t> m_languages;
    CPreprocessor m_preprocessor;
};
