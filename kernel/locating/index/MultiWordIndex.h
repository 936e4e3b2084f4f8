#pragma once
// The multi-word index of one relation: an inverted word index. Its word file ".idx" holds,
// within the run of each parent (a ".lst" entry of the connector), word records sorted by
// their text in code-point order; each names its text (an offset in the target level's
// standard or phonetic names) and a run of postings in ".mwe", the target records whose name
// holds the word. Runs of consecutive word records lie back to back in ".mwe".
//
// Search finds the target records whose name holds, for every word of the query, a word that
// begins with it (prefix lookup), is near it (fuzzy prefix scan) or is reached by the fuzzy
// leapfrog; the per-word results are intersected, and requests are cached until ClearCache.
// A query of affix words only gives one ANY hit (handle 0) when the override flag is set (not
// cached), else the affix words are looked up; on a street index only streets whose name is all
// affix words then remain. A query of no word at all gives no hit, with or without the flag
// (cached), since Count adds nothing for it: a count and a search of one query agree. Count
// adds, per counter, the smallest over the query words; a counter stops at the largest int32.
//
// Codes: 0; -4111 for a search mode other than 1, 2 or 4; -4401 at the end of a posting list.
// In Search and Count, word records, texts and postings that cannot be read, and a word record
// whose postings lie outside the posting file or end before they begin, raise
// kx::ErrorCodeException (nothing is cached then) and note the word file as damaged
// (IndexDataFile::NoteDamage); GetEntries, the listing, ends at an unreadable word record and
// lists an unreadable posting as handle 0. The preprocessor is borrowed and may be
// null (the text is then split at blanks). One thread at a time per object.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "kernel/locating/index/IndexBase.h"

class CPreprocessor;
class WordList;

namespace multiword {
// Search-data codes of the two kinds.
inline constexpr int32_t kStandardData = 3;
inline constexpr int32_t kPhoneticData = 4;
// Cache methods of the three lookups.
inline constexpr int32_t kMethodStandard = 2;
inline constexpr int32_t kMethodPhonetic = 4;
inline constexpr int32_t kMethodFuzzy = 5;
} // namespace multiword

class MultiWordIndex : public CIndexBase {
public:
    // childLevelId: the level code of the target level (32 street ...); phonetic for MP data.
    MultiWordIndex(int32_t childLevelId, bool phonetic, CPreprocessor* preprocessor = nullptr);
    ~MultiWordIndex() override;

    int32_t Close() override;
    int32_t Create(const VersionHeader& header) override;
    int32_t WriteHeader(const VersionHeader& header) override;
    // One IndexEntry per posting of the word records first ... last (language 0, match block
    // clear, Extra the word's text offset); an unreadable word record ends the listing; 0.
    int32_t GetEntries(int32_t first, int32_t last, std::vector<IndexEntry>& entries) override;
    // Opens both files; the OR of both results (both are tried).
    int32_t Open() override;
    int32_t ClearCache() override;
    int32_t MarkUsage(CPreloadJob& usageMap) override;
    int32_t CollectHeaders(SpeedupIndex& collector) override;
    bool HasSpeedupCopy() const override;
    const IndexDataFile* RunFile() const override { return &m_words; }
    int32_t Count(const IndexSearchQuery& query, int32_t first, int32_t last, uint16_t language,
                  int32_t& exactCount, int32_t& prefixCount) override;
    int32_t Search(const IndexSearchQuery& query, int32_t first, int32_t last, uint16_t language,
                   IndexHitSet& hits) override;

    int32_t AppendWord(uint8_t languageOffset, uint32_t textOffset, uint32_t firstPosting,
                       uint32_t lastPosting, uint32_t& number) override;
    int32_t AppendPosting(int32_t handle, uint32_t& number) override;

    // The posting enumeration of one word record: 0 with the handle, or -4401 at the end. A
    // posting that cannot be read gives handle 0 here (the listing of GetEntries keeps going);
    // Search raises on it instead.
    int32_t FirstPosting(const IndexWordRecord& word, uint32_t& handle);
    int32_t NextPosting(const IndexWordRecord& word, uint32_t& handle);

    int32_t ChildLevelId() const noexcept { return m_nChildLevelId; }
    // 3 for standard, 4 for phonetic data: what the enumerated target records carry.
    int32_t DataCode() const noexcept { return m_nDataCode; }
    const IndexSearchCache& Cache() const noexcept { return m_cache; }
    WordFile& Words() noexcept { return m_words; }
    PostingFile& Postings() noexcept { return m_postings; }

private:
    struct LoadedWord {
        IndexWordRecord Record;
        Utf8String Text;
        // Text's code points, filled by the first range search that compares the word.
        std::u32string Points;
        bool HasPoints = false;
    };
    using Loaded = std::map<int64_t, LoadedWord>;
    using Range = std::pair<int64_t, int64_t>; // first included, second excluded

    LoadedWord& Load(Loaded& loaded, int64_t n, bool phonetic);
    // The word records of [low, high] whose text begins with word (compared up to its length).
    Range FindWordRange(Loaded& loaded, const Utf8String& word, int64_t low, int64_t high,
                        bool phonetic);
    int32_t PrepareQueryWords(const Utf8String& text, uint16_t language, WordList& words) const;
    // Inserts one hit per posting of the word record into set.
    void AddPostings(const IndexWordRecord& word, IndexHit hit, IndexHitSet& set);
    void StreetAffixFilter(IndexHitSet& hits, uint16_t language);

    int32_t m_nChildLevelId;
    bool m_bPhonetic;
    CPreprocessor* m_pPreprocessor; // borrowed, may be null
    WordFile m_words{".idx"};
    PostingFile m_postings{".mwe"};
    uint32_t m_nPostingCursor = 0;
    int32_t m_nPostingReadCode = 0; // the read of the posting at the cursor
    int32_t m_nDataCode;
    IndexSearchCache m_cache;
};

using CMultiWordIndex = MultiWordIndex;
