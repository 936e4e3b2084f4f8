#pragma once
// The entry index of one address index database: its ".idx" file holds one 5-byte record per
// indexed name (the target record's number and which of its name variants), and the records
// of one parent form a run sorted by byte order of their keys. The index answers a prefix
// binary search, the count of exact and prefix matches, a fuzzy search (a leapfrog over the
// run with the fuzzy key enumerator, or a word-by-word score of the entries that share the
// search key's first two characters) and the listing of a run, and caches binary and fuzzy
// results of town and street indexes until ClearCache.
//
// Positions first and last are inclusive; last below first finds nothing. The connection
// (the reader of the target level, set by Attach) turns an entry into its key; searches before
// Attach log "<operation>: Connection not set" on "ZudoradaZev" (level 20) and return -4402
// (equal_range and so Count throw kx::ErrorCodeException -4402). An entry that cannot be read
// while bisecting is returned as the search's code; while walking a found range it is read a
// second time and then thrown as kx::ErrorCodeException. Either way the entry file is noted as
// damaged (IndexDataFile::NoteDamage) unless the level file the entry leads to is not open. A
// failed search stores nothing in the cache. Unknown search modes give -4111.
//
// The preprocessor and the word scorer are borrowed and may be null: without a preprocessor a
// search text is used as it stands, without a scorer the word-score search finds nothing.
// One thread at a time per object.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/IndexBase.h"
#include "kernel/locating/index/IndexDataFile.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"

class CPreprocessor;
class WordMatcher;
struct WordCompareResult;

namespace indexsearch {
// Cache codes of the searches.
inline constexpr int32_t kCodeBinary = 1;
inline constexpr int32_t kCodePhonetic = 3;
inline constexpr int32_t kCodeFuzzy = 5;
// Preprocessing steps of a search key: special characters, abbreviations, affixes, and the
// phonemes for a phonetic index.
inline constexpr uint32_t kKeySteps = 0x1C;
inline constexpr uint32_t kPhoneticKeySteps = 0x9C;
// Word split of the word-score search.
inline constexpr uint32_t kWordScoreSteps = 0x140;
// Differing characters the fuzzy search admits.
inline constexpr uint32_t kFuzzyErrors = 2;
// FoundBy values.
inline constexpr int32_t kFoundByComparison = 1;
inline constexpr int32_t kFoundByPhonetic = 2;
inline constexpr int32_t kFoundByFuzzy = 4;
inline constexpr int32_t kFoundByListing = 64;
// The Matched value of a listed entry.
inline constexpr uint8_t kListedMatch = 32;
} // namespace indexsearch

class EntryIndex : public CIndexBase {
public:
    // fieldType: the address field kind the index serves (EAddressFieldType); phonetic: the
    // index holds phonetic keys.
    EntryIndex(int32_t fieldType, bool phonetic, CPreprocessor* preprocessor = nullptr,
               WordMatcher* wordScorer = nullptr);
    virtual ~EntryIndex();
    EntryIndex(const EntryIndex&) = delete;
    EntryIndex& operator=(const EntryIndex&) = delete;

    int32_t Close() override;
    int32_t Create(const VersionHeader& header) override;
    int32_t WriteHeader(const VersionHeader& header) override;
    int32_t Open() override;
    int32_t ClearCache() override;
    int32_t MarkUsage(CPreloadJob& usageMap) override;
    int32_t CollectHeaders(SpeedupIndex& collector) override;
    bool HasSpeedupCopy() const override;
    const IndexDataFile* RunFile() const override { return &m_file; }
    // Appends the index record {record number, flag} in the file's record length.
    int32_t AppendEntry(uint32_t recordNumber, uint8_t flag, uint32_t& position) override;

    // One listed hit per position of the run (IndexEntryHit with the listing's match block).
    int32_t ListRange(int32_t first, int32_t last, std::vector<IndexEntryHit>& list);
    // One IndexEntry per position, the listing's match block; always 0.
    int32_t GetEntries(int32_t first, int32_t last, std::vector<IndexEntry>& entries) override;
    // By the query's search mode: 1 binary, 2 phonetic binary, 4 fuzzy, 64 every entry.
    int32_t Search(const IndexSearchQuery& query, int32_t first, int32_t last, uint16_t language,
                   IndexHitSet& hits) override;
    // Adds the entries equal to the text to exactCount and those it begins to prefixCount;
    // -4111 for the fuzzy and listing modes.
    int32_t Count(const IndexSearchQuery& query, int32_t first, int32_t last, uint16_t language,
                  int32_t& exactCount, int32_t& prefixCount) override;
    virtual int32_t BinarySearch(const Utf8String& text, int32_t first, int32_t last,
                                 uint16_t language, int32_t searchCode, IndexHitSet& hits,
                                 uint8_t overrideFlag = 0);
    // threshold: 0 to 100; candidates: the leapfrog search, else the word-score search.
    int32_t FuzzySearch(const Utf8String& text, int32_t first, int32_t last, uint16_t language,
                        int32_t threshold, IndexHitSet& hits, bool candidates);
    int32_t ListAllAsHits(int32_t first, int32_t last, IndexHitSet& hits);

    Utf8String MakeSearchKey(const Utf8String& text, uint16_t language) const;
    int32_t FieldType() const noexcept { return m_nFieldType; }
    bool IsPhonetic() const noexcept { return m_bPhonetic; }
    bool PrefixFlag() const noexcept { return m_bPrefix; }
    const IndexSearchCache& Cache() const noexcept { return m_cache; }
    IndexFile& File() noexcept { return m_file; }

protected:
    // One entry read once per search: an absent key means not yet loaded.
    struct LoadedEntry {
        IndexRecord Record{};
        Utf8String Key;
        uint16_t Language = IndexHit::kUnknownLanguage;
    };
    using Loaded = std::map<int64_t, LoadedEntry>;
    using Range = std::pair<int64_t, int64_t>; // first included, second excluded

    // Loads position p into loaded (once); throws kx::ErrorCodeException on a failed read.
    const LoadedEntry& Load(Loaded& loaded, int64_t p);
    // The first position of [first, last] whose key q does not compare above; last + 1 when
    // none.
    int64_t LowerBound(Loaded& loaded, const Utf8String& q, int64_t from, int64_t last);
    // The positions of [first, last] whose keys begin with q.
    Range EqualRange(Loaded& loaded, const Utf8String& q, int64_t first, int64_t last);
    // Reads record p of the file: 0 or the read's code.
    virtual int32_t ReadRecord(int64_t p, IndexRecord& record);
    virtual uint32_t RecordCount() const { return m_file.RecordCount(); }
    IndexHit MakeHit(const IndexRecord& record, uint16_t language) const;
    // Notes record p of the entry file as damaged: "record <p> <what>: <code's text>".
    void NoteEntryDamage(int64_t p, const std::string& what, int32_t code) const;

    void FuzzyByCandidates(int64_t first, int64_t last, const Utf8String& key, uint16_t language,
                           int32_t threshold, IndexHitSet& set);
    void FuzzyByWordScore(int64_t first, int64_t last, const Utf8String& key, uint16_t language,
                          int32_t threshold, IndexHitSet& set);

    int32_t m_nFieldType;
    bool m_bPhonetic;
    CPreprocessor* m_pPreprocessor; // borrowed, may be null
    WordMatcher* m_pWordScorer;     // borrowed, may be null
    IndexFile m_file{".idx"};
    IndexSearchCache m_cache;
    bool m_bPrefix = true;
};

using CSingleWordIndex = EntryIndex;

// The match block of a word comparison (FoundBy left 0).
FieldMatch ToFieldMatch(const WordCompareResult& result);

// Reads the handle and language offset of a 5-byte index record.
inline uint32_t IndexRecordHandle(const IndexRecord& record) {
    return locbytes::U32(record.data());
}
