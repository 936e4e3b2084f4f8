/*
 * Answers searches over a run of index records by bisecting on keys that are fetched through the
 * connection, since a record holds only a number and a flag. Binary, fuzzy and count searches turn
 * their text into a key with MakeSearchKey and reach entries through Load, which keeps what it
 * read in a map living for that one call. Binary and fuzzy searches also pass through the result
 * cache, so whatever shapes their result has to be part of the cache key; counting and listing go
 * round it. Bisecting relies on the run being sorted in the order CompareKey applies.
 */
#include "kernel/locating/index/EntryIndex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/FuzzyKeyEnumerator.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// The character bounds handed to the fuzzy key enumerator; zero lies below them.
constexpr uint16_t kMinChar = 1;
constexpr uint16_t kMaxChar = 0xFFFF;

// Logs and hands back the code in one step, so a caller can return it directly. EqualRange throws
// it instead, because its own return value is a range.
int32_t NotConnected(const char* operation) {
    LogFormat(kChannel, loglevel::Error, "%s: Connection not set", operation);
    return locerr::DataLevelNotInitialized;
}

// Prefix comparison of a search key with an entry key: 0 when the entry key begins with (or
// equals) q, below 0 when q sorts before it, above 0 after it (a q that extends the key too).
int32_t CompareKey(const Utf8String& q, const Utf8String& key, FieldMatch* match) {
    WordCompareResult result;
    const int32_t c = CompareWords(q, key, true, &result);
    if (match != nullptr) {
        *match = ToFieldMatch(result);
        // ToFieldMatch takes Matched from the comparison's result; it is replaced here so that
        // Matched is 1 exactly when this function returns 0.
        match->Matched = c == 0 ? 1 : 0;
        match->FoundBy = indexsearch::kFoundByComparison;
    }
    return c;
}

// A listed entry was compared with nothing, so its block is fixed: full score and all three flags
// set, while Matched and FoundBy carry the listing values that tell it from a real comparison.
FieldMatch ListedMatch() {
    FieldMatch match;
    match.Matched = indexsearch::kListedMatch;
    match.Score = 100;
    match.InputIsPrefix = 1;
    match.Exact = 1;
    match.CandidateIsPrefix = 1;
    match.FoundBy = indexsearch::kFoundByListing;
    return match;
}

} // namespace

// The comparison does not know which search ran it, so callers that report a hit set FoundBy
// themselves afterwards.
FieldMatch ToFieldMatch(const WordCompareResult& result) {
    FieldMatch match;
    match.Matched = result.match != 0 ? 1 : 0;
    match.Score = result.score;
    match.InputIsPrefix = result.inputIsPrefix ? 1 : 0;
    match.Exact = result.exact ? 1 : 0;
    match.CandidateIsPrefix = result.entryIsPrefix ? 1 : 0;
    return match;
}

// Only the pointers are kept, so a preprocessor or scorer that is passed in must outlive the
// index.
EntryIndex::EntryIndex(int32_t fieldType, bool phonetic, CPreprocessor* preprocessor,
                       WordMatcher* wordScorer)
    : m_nFieldType(fieldType), m_bPhonetic(phonetic), m_pPreprocessor(preprocessor),
      m_pWordScorer(wordScorer) {}

EntryIndex::~EntryIndex() = default;

int32_t EntryIndex::Close() {
    return m_file.Close();
}

int32_t EntryIndex::MarkUsage(CPreloadJob& usageMap) {
    return m_file.MarkUsage(usageMap);
}

int32_t EntryIndex::CollectHeaders(SpeedupIndex& collector) {
    return m_file.CollectHeaders(collector);
}

bool EntryIndex::HasSpeedupCopy() const {
    return m_file.HasSpeedupCopy();
}

int32_t EntryIndex::Create(const VersionHeader& header) {
    return m_file.Create(m_directory + m_name) | m_file.WriteVersionHeader(header);
}

int32_t EntryIndex::WriteHeader(const VersionHeader& header) {
    return m_file.WriteVersionHeader(header);
}

int32_t EntryIndex::Open() {
    return m_file.Open(m_directory + m_name, true);
}

// Only stored results go; the file stays open, and the next search works from the records again.
int32_t EntryIndex::ClearCache() {
    m_cache.Clear();
    return 0;
}

// Bytes 0 to 3 take the record number and byte 4 the flag. Load and GetEntries take the record
// apart by the same layout, so a change here must be made there too.
int32_t EntryIndex::AppendEntry(uint32_t recordNumber, uint8_t flag, uint32_t& position) {
    IndexRecord record{};
    locbytes::Put32(record.data(), recordNumber);
    record[4] = flag;
    return m_file.Append(record, position);
}

int32_t EntryIndex::ReadRecord(int64_t p, IndexRecord& record) {
    // Positions are 64-bit so that last + 1 cannot overflow. Values outside the range are refused
    // before the cast, which would turn -1 into 4294967295.
    if (p < 0 || p > INT32_MAX) {
        return locerr::BadBufferIndex;
    }
    return m_file.Read(static_cast<uint32_t>(p), record);
}

// References into a std::map stay valid while more entries are added, so a caller may hold the
// result and load others. An entry joins the map only after both its record and its key were read;
// a position that failed is therefore read anew on the next call, which BinarySearch relies on for
// its second attempt.
const EntryIndex::LoadedEntry& EntryIndex::Load(Loaded& loaded, int64_t p) {
    if (const auto found = loaded.find(p); found != loaded.end()) {
        return found->second;
    }
    // Started after the map lookup, so entries already loaded by this search are neither timed nor
    // counted.
    StatisticsTimer timer(lcActBinarySearchDataAccess);
    ++m_nEntryLoads;
    LoadedEntry entry;
    if (const int32_t code = ReadRecord(p, entry.Record); code != 0) {
        NoteEntryDamage(p, "cannot be read", code);
        throw kx::ErrorCodeException(code);
    }
    if (const int32_t code =
            m_pConnection->ReadKey(IndexRecordHandle(entry.Record), entry.Record[4], m_bPhonetic,
                                   entry.Key, entry.Language);
        code != 0) {
        NoteEntryDamage(p,
                        "leads to record " + std::to_string(IndexRecordHandle(entry.Record)) +
                            ", name " + std::to_string(entry.Record[4]) +
                            ", whose key cannot be read",
                        code);
        throw kx::ErrorCodeException(code);
    }
    return loaded.emplace(p, std::move(entry)).first->second;
}

void EntryIndex::NoteEntryDamage(int64_t p, const std::string& what, int32_t code) const {
    // A level file that is not there (an optional one left out) is no damage of this file.
    if (const IndexDataFile* file = RunFile(); file != nullptr && code != locerr::FileNotOpen) {
        file->NoteDamage("record " + std::to_string(p) + " " + what + ": " +
                         LocatingErrorText(code).CStr());
    }
}

// The key is made of the preprocessed words joined together; the processed text itself is dropped.
// Postcode and region texts skip all this. The step set follows the index and not the search mode,
// because the key has to be of the same kind as the entry keys it is compared with.
Utf8String EntryIndex::MakeSearchKey(const Utf8String& text, uint16_t language) const {
    if (m_nFieldType == aftPOSTCODE || m_nFieldType == aftREGION || m_pPreprocessor == nullptr) {
        return text;
    }
    Utf8String processed;
    WordList words;
    m_pPreprocessor->PreprocessText(
        text, m_bPhonetic ? indexsearch::kPhoneticKeySteps : indexsearch::kKeySteps, language,
        m_nFieldType, processed, words);
    return words.Join();
}

// Keeps every position from the start up to lo below q and every position from hi on not below it.
// If the entries at 4 to 6 all sort below q, the result is 7, so it is not always a position that
// can be loaded.
int64_t EntryIndex::LowerBound(Loaded& loaded, const Utf8String& q, int64_t from, int64_t last) {
    int64_t lo = from;
    int64_t hi = last + 1;
    while (hi - lo > 0) {
        const int64_t m = lo + (hi - lo) / 2;
        if (CompareKey(q, Load(loaded, m).Key, nullptr) > 0) {
            lo = m + 1;
        } else {
            hi = m;
        }
    }
    return lo;
}

// Finds one matching entry first and then widens to both sides of it. With the keys aa, ab, ab,
// abc, b at 10 to 14 and q = ab, the first probe is 12 and matches; the lower search ends at 11,
// the upper at 14, and the range {11, 14} holds three entries. Since loaded is shared, a position
// probed in more than one of the loops is read once.
EntryIndex::Range EntryIndex::EqualRange(Loaded& loaded, const Utf8String& q, int64_t first,
                                         int64_t last) {
    if (!m_pConnection) {
        throw kx::ErrorCodeException(NotConnected("equal_range"));
    }
    int64_t lo = first;
    int64_t hi = last + 1;
    int64_t mid = -1;
    while (hi - lo > 0) {
        const int64_t probe = lo + (hi - lo) / 2;
        const int32_t c = CompareKey(q, Load(loaded, probe).Key, nullptr);
        if (c < 0) {
            hi = probe;
        } else if (c > 0) {
            lo = probe + 1;
        } else {
            mid = probe;
            break;
        }
    }
    if (mid < 0) {
        // Stands for no match only; it does not tell where q would be inserted.
        return {0, 0};
    }
    // Lower bound in [lo, mid]: the first key that q does not compare above.
    int64_t lowLo = lo;
    // The entry at mid is known to match, so it can serve as the upper limit without being
    // compared again.
    int64_t lowHi = mid;
    while (lowHi - lowLo > 0) {
        const int64_t probe = lowLo + (lowHi - lowLo) / 2;
        if (CompareKey(q, Load(loaded, probe).Key, nullptr) > 0) {
            lowLo = probe + 1;
        } else {
            lowHi = probe;
        }
    }
    // Upper bound in [mid, hi): the first key that q compares below.
    int64_t upLo = mid;
    // The first loop left hi at a position from which on every key sorts after q, so the search
    // need not go back to last + 1.
    int64_t upHi = hi;
    while (upHi - upLo > 0) {
        const int64_t probe = upLo + (upHi - upLo) / 2;
        if (CompareKey(q, Load(loaded, probe).Key, nullptr) >= 0) {
            upLo = probe + 1;
        } else {
            upHi = probe;
        }
    }
    return {lowLo, upLo};
}

// Gives the hit the language passed in, not the one loaded with the entry, and level 0 when there
// is no connection.
IndexHit EntryIndex::MakeHit(const IndexRecord& record, uint16_t language) const {
    IndexHit hit;
    hit.SetSource(m_pConnection ? m_pConnection->LevelId() : 0, IndexRecordHandle(record),
                  language);
    return hit;
}

// Failures take two ways out: while bisecting they become the returned code, while walking the
// found range they leave as an exception.
int32_t EntryIndex::BinarySearch(const Utf8String& text, int32_t first, int32_t last,
                                 uint16_t language, int32_t searchCode, IndexHitSet& hits,
                                 uint8_t /*overrideFlag*/) {
    if (!m_pConnection) {
        return NotConnected("BinarySearch");
    }
    // The search code belongs to the key because binary and phonetic mode run this same body and
    // differ in nothing else.
    const IndexSearchKey cacheKey{static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(last),
                                  searchCode,
                                  language,
                                  text,
                                  false};
    return CachedIndexSearch(m_cache, m_nFieldType, cacheKey, hits, [&](IndexHitSet& local) {
        if (last < first) {
            return locerr::NoError;
        }
        Loaded loaded;
        const Utf8String q = MakeSearchKey(text, language);
        Range range{0, 0};
        try {
            range = EqualRange(loaded, q, first, last);
        } catch (const kx::ErrorCodeException& error) {
            // Without a range there is nothing to walk, so the code becomes the result of the
            // whole search.
            return error.Code();
        }
        for (int64_t p = range.first; p < range.second; ++p) {
            IndexHit hit;
            try {
                CompareKey(q, Load(loaded, p).Key, &hit.Match);
            } catch (const kx::ErrorCodeException&) {
                // The search goes on with an empty match block, because the Load below tries the
                // same entry once more.
                hit.Match.Clear();
            }
            // FoundBy follows the kind of index, so binary mode on a phonetic index reports a
            // phonetic find as well.
            if (m_bPhonetic) {
                hit.Match.FoundBy = indexsearch::kFoundByPhonetic;
            }
            const LoadedEntry& entry = Load(loaded, p); // a second failure reaches the caller
            hit.SetSource(m_pConnection->LevelId(), IndexRecordHandle(entry.Record),
                          entry.Language);
            local.Insert(hit);
        }
        return locerr::NoError;
    });
}

// Adds to both counters and never resets them, so a caller can sum over several runs. For q = ab
// and the keys ab, ab, abc it adds 2 to exactCount and 3 to prefixCount.
int32_t EntryIndex::Count(const IndexSearchQuery& query, int32_t first, int32_t last,
                          uint16_t language, int32_t& exactCount, int32_t& prefixCount) {
    const int32_t mode = query.GetSearchMode();
    if (mode == indexsearch::kFuzzy || mode == indexsearch::kListAll) {
        return locerr::FeatureNotSupported;
    }
    // Tested before EqualRange, so an empty run gives 0 even without a connection, where
    // EqualRange would throw.
    if (last < first) {
        return locerr::NoError;
    }
    Loaded loaded;
    const Utf8String q = MakeSearchKey(query.GetText(), language);
    const Range range = EqualRange(loaded, q, first, last);
    for (int64_t p = range.first; p < range.second; ++p) {
        FieldMatch match;
        CompareKey(q, Load(loaded, p).Key, &match);
        // A key equal to q sorts before the longer keys that begin with it, so the first inexact
        // entry ends the exact ones and the rest need not be loaded.
        if (match.Exact == 0) {
            break;
        }
        indexcount::AddCapped(exactCount, 1);
    }
    indexcount::AddCapped(prefixCount, range.second - range.first);
    return locerr::NoError;
}

int32_t EntryIndex::Search(const IndexSearchQuery& query, int32_t first, int32_t last,
                           uint16_t language, IndexHitSet& hits) {
    switch (query.GetSearchMode()) {
    case indexsearch::kBinary:
        return BinarySearch(query.GetText(), first, last, language, indexsearch::kCodeBinary, hits,
                            query.GetOverrideFlag());
    // Takes the same path as binary mode; the different code keeps the cached results of the two
    // apart.
    case indexsearch::kPhonetic:
        return BinarySearch(query.GetText(), first, last, language, indexsearch::kCodePhonetic,
                            hits, query.GetOverrideFlag());
    case indexsearch::kFuzzy:
        return FuzzySearch(query.GetText(), first, last, language, query.GetFuzzyParameter(), hits,
                           query.GetFuzzyVariant() != 0);
    case indexsearch::kListAll:
        return ListAllAsHits(first, last, hits);
    default:
        return locerr::FeatureNotSupported;
    }
}

// Works without a connection, since the handles come from the index records alone; the level is
// then 0. The language stays unknown because no key is read.
int32_t EntryIndex::ListAllAsHits(int32_t first, int32_t last, IndexHitSet& hits) {
    std::vector<IndexEntry> entries;
    GetEntries(first, last, entries);
    const int32_t levelId = m_pConnection ? m_pConnection->LevelId() : 0;
    for (const IndexEntry& entry : entries) {
        IndexHit hit;
        hit.SetSource(levelId, entry.HandleId, IndexHit::kUnknownLanguage);
        hit.Match = entry.Match;
        hits.Insert(hit);
    }
    return locerr::NoError;
}

int32_t EntryIndex::GetEntries(int32_t first, int32_t last, std::vector<IndexEntry>& entries) {
    if (last < first) {
        return locerr::NoError;
    }
    // A record that cannot be read repeats the one before (zeros at the start), but once past
    // the end of the file no later record can be read, so the walk stops there.
    const int64_t end = std::min<int64_t>(last, int64_t{RecordCount()} - 1);
    IndexRecord record{};
    // With first 8, last 20 and 10 records in the file, end is 9 and two entries are listed. The
    // count is widened to 64 bits before 1 is taken off, so an empty file gives -1 and not a huge
    // unsigned bound.
    for (int64_t p = first; p <= end; ++p) {
        ReadRecord(p, record);
        IndexEntry entry;
        entry.HandleId = IndexRecordHandle(record);
        entry.LanguageOffset = record[4];
        entry.Match = ListedMatch();
        entries.push_back(entry);
    }
    return locerr::NoError;
}

// Appends to the list without clearing it. A run reaching past the end of the file gives fewer
// hits than it has positions.
int32_t EntryIndex::ListRange(int32_t first, int32_t last, std::vector<IndexEntryHit>& list) {
    std::vector<IndexEntry> entries;
    GetEntries(first, last, entries);
    for (const IndexEntry& entry : entries) {
        IndexEntryHit hit;
        hit.HandleId = static_cast<int32_t>(entry.HandleId);
        hit.EntryFlag = entry.LanguageOffset;
        hit.Language = IndexHit::kUnknownLanguage;
        hit.Match = entry.Match;
        list.push_back(hit);
    }
    return locerr::NoError;
}

// Unlike BinarySearch, the search body here does not turn a failed load into a code; the exception
// from Load passes out of it.
int32_t EntryIndex::FuzzySearch(const Utf8String& text, int32_t first, int32_t last,
                                uint16_t language, int32_t threshold, IndexHitSet& hits,
                                bool candidates) {
    if (!m_pConnection) {
        return NotConnected("FuzzySearch");
    }
    // The hits' scores and which entries are hits depend on the threshold and the variant.
    const IndexSearchKey cacheKey{static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(last),
                                  indexsearch::kCodeFuzzy,
                                  language,
                                  text,
                                  false,
                                  threshold,
                                  candidates ? 1 : 0};
    return CachedIndexSearch(m_cache, m_nFieldType, cacheKey, hits, [&](IndexHitSet& local) {
        if (last < first) {
            return locerr::NoError;
        }
        const Utf8String key = MakeSearchKey(text, language);
        if (candidates) {
            FuzzyByCandidates(first, last, key, language, threshold, local);
        } else {
            FuzzyByWordScore(first, last, key, language, threshold, local);
        }
        return locerr::NoError;
    });
}

// Supplies the leapfrog with its view of the run: the key at a position, the first position not
// below a given key, and what to do with an accepted entry. All three share one map, so an entry
// probed by LowerBound is not read again when its key or record is needed.
void EntryIndex::FuzzyByCandidates(int64_t first, int64_t last, const Utf8String& key,
                                   uint16_t language, int32_t threshold, IndexHitSet& set) {
    Loaded loaded;
    FuzzyMatcher matcher;
    FuzzyKeyEnumerator enumerator(key, indexsearch::kFuzzyErrors, m_bPrefix, kMinChar, kMaxChar);
    FuzzyLeapfrog(
        enumerator, first, last, [&](int64_t p) { return Load(loaded, p).Key; },
        [&](const Utf8String& x, int64_t from) { return LowerBound(loaded, x, from, last); },
        [&](int64_t p, const Utf8String& s) {
            // Each position handed over becomes a hit; the threshold goes into the comparison that
            // fills the match block and is not tested here.
            IndexHit hit = MakeHit(Load(loaded, p).Record, language);
            WordCompareResult result;
            matcher.Compare(key, s, m_bPrefix, threshold, &result, false);
            hit.Match = ToFieldMatch(result);
            hit.Match.FoundBy = indexsearch::kFoundByFuzzy;
            set.Insert(hit);
        });
}

void EntryIndex::FuzzyByWordScore(int64_t first, int64_t last, const Utf8String& key,
                                  uint16_t language, int32_t threshold, IndexHitSet& set) {
    const bool scoredField = m_nFieldType == aftSTRING || m_nFieldType == aftCITY ||
                             m_nFieldType == aftCITY2 || m_nFieldType == aftSTREET ||
                             m_nFieldType == aftTOWN;
    // The name fields are scored word by word; an index opened without a scorer of its own
    // scores with one made for the call, as the candidate search makes its matcher, so a
    // misspelt street or town name is still found.
    std::optional<CombinedWordMatcher> own;
    // own is declared at function level because scorer may point into it until the loop ends.
    WordMatcher* scorer = m_pWordScorer;
    if (scorer == nullptr && scoredField) {
        scorer = &own.emplace();
    }
    // Other field kinds get no scorer of their own, so without one passed in their search ends
    // with no hits.
    if (scorer == nullptr) {
        return;
    }
    Loaded loaded;
    Range range{first, last + 1};
    if (scoredField) {
        // For the key berlin only entries beginning with be are scored, which saves loading the
        // whole run but also means that an error in the first two characters is not forgiven. No
        // such entry gives an empty range and the loop does not run.
        range = EqualRange(loaded, key.Left(2), first, last);
    }
    // Search key and entry key must be cut into words by the same rule to be comparable. Both are
    // cut in the language of the search, even when the entry carries another.
    const auto split = [&](const Utf8String& text, WordList& words) {
        if (m_pPreprocessor != nullptr) {
            Utf8String processed;
            m_pPreprocessor->PreprocessText(text, indexsearch::kWordScoreSteps, language,
                                            m_nFieldType, processed, words);
        } else {
            words.Split(text);
        }
    };
    for (int64_t p = range.first; p < range.second; ++p) {
        IndexHit hit;
        WordList input;
        WordList candidate;
        split(key, input);
        const LoadedEntry& entry = Load(loaded, p);
        split(entry.Key, candidate);
        WordCompareResult result;
        scorer->CompareMultiWord(input, candidate, m_bPrefix, threshold, &result, false);
        hit.Match = ToFieldMatch(result);
        hit.Match.FoundBy = indexsearch::kFoundByFuzzy;
        // The limit itself counts: with a threshold of 80, a score of 80 is a hit and 79 is not.
        if (hit.Match.Score >= threshold) {
            hit.SetSource(m_pConnection->LevelId(), IndexRecordHandle(entry.Record),
                          entry.Language);
            set.Insert(hit);
        }
    }
}
