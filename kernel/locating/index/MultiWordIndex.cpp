/*
 * Answers word queries over an inverted index kept in two files, one of sorted word records and
 * one of the posting runs they name. A query text becomes a word list, binary search or a fuzzy
 * scan finds the word records for each word, and their postings become hits that are intersected
 * over the words. Load keeps the records and texts it has read for one request, while finished hit
 * sets stay in m_cache until ClearCache. The posting cursor and its last read code live in the
 * object, so NextPosting depends on the FirstPosting before it and two enumerations cannot be
 * interleaved.
 */
#include "kernel/locating/index/MultiWordIndex.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/EntryIndex.h"
#include "kernel/locating/index/FuzzyKeyEnumerator.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"
#include "platform/base/Utf.h"

namespace {

constexpr uint16_t kMinChar = 1;
constexpr uint16_t kMaxChar = 0xFFFF;

// Comparisons run on code points because UTF-16 units sort differently: a character above U+FFFF
// starts with a surrogate from 0xD800 on and would sort before U+E000. NextCodePoint moves i
// forward itself, so the loop has no step of its own.
std::u32string CodePoints(const Utf8String& text) {
    const std::u16string units = platform::base::Utf8ToUtf16(std::string_view(text.CStr()));
    std::u32string points;
    for (size_t i = 0; i < units.size();) {
        points.push_back(platform::base::NextCodePoint(units, i));
    }
    return points;
}

// Whether a sorts before b when both are cut to limit characters: the first differing code
// point decides, else the shorter cut.
bool LessLimited(const std::u32string& a, const std::u32string& b, size_t limit) {
    // With limit 4, "Mainz" is cut to "Main" and equals "Main", so neither sorts before the other;
    // that is how FindWordRange recognises a prefix. "Mai" keeps its three characters and sorts
    // before "Main".
    const size_t la = std::min(limit, a.size());
    const size_t lb = std::min(limit, b.size());
    for (size_t i = 0; i < std::min(la, lb); ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return la < lb;
}

} // namespace

MultiWordIndex::MultiWordIndex(int32_t childLevelId, bool phonetic, CPreprocessor* preprocessor)
    : m_nChildLevelId(childLevelId), m_bPhonetic(phonetic), m_pPreprocessor(preprocessor),
      m_nDataCode(phonetic ? multiword::kPhoneticData : multiword::kStandardData) {}

MultiWordIndex::~MultiWordIndex() = default;

// The first result is taken in its own statement so that the second file is closed even when the
// first fails. The OR is nonzero if either step failed, but two different codes blend into a
// third: -4401 | -4111 is -4097. Callers can test it against 0, not against a particular code.
int32_t MultiWordIndex::Close() {
    const int32_t words = m_words.Close();
    return words | m_postings.Close();
}

int32_t MultiWordIndex::MarkUsage(CPreloadJob& usageMap) {
    const int32_t words = m_words.MarkUsage(usageMap);
    return words | m_postings.MarkUsage(usageMap);
}

int32_t MultiWordIndex::CollectHeaders(SpeedupIndex& collector) {
    const int32_t words = m_words.CollectHeaders(collector);
    return words | m_postings.CollectHeaders(collector);
}

// One file with a copy is enough for true.
bool MultiWordIndex::HasSpeedupCopy() const {
    return m_words.HasSpeedupCopy() || m_postings.HasSpeedupCopy();
}

// Both files share one stem and differ by the extension given to their members. Each version
// header is written after its file is created, and all four steps run whatever the earlier ones
// return.
int32_t MultiWordIndex::Create(const VersionHeader& header) {
    const std::string stem = m_directory + m_name;
    int32_t result = m_words.Create(stem);
    result |= m_words.WriteVersionHeader(header);
    result |= m_postings.Create(stem);
    return result | m_postings.WriteVersionHeader(header);
}

int32_t MultiWordIndex::WriteHeader(const VersionHeader& header) {
    const int32_t words = m_words.WriteVersionHeader(header);
    return words | m_postings.WriteVersionHeader(header);
}

int32_t MultiWordIndex::Open() {
    const std::string stem = m_directory + m_name;
    const int32_t words = m_words.Open(stem, true);
    return words | m_postings.Open(stem, true);
}

// The key of a cached result names the request and nothing about the data, so hits found before a
// change of the index would still be handed out until this call.
int32_t MultiWordIndex::ClearCache() {
    m_cache.Clear();
    return 0;
}

// The five head bytes hold the language offset in byte 0 and the text offset in bytes 1 to 4; Load
// and GetEntries read the offset back from the same place. A firstPosting of 0 marks a word
// without postings.
int32_t MultiWordIndex::AppendWord(uint8_t languageOffset, uint32_t textOffset,
                                   uint32_t firstPosting, uint32_t lastPosting, uint32_t& number) {
    IndexWordRecord record;
    record.head[0] = languageOffset;
    locbytes::Put32(record.head.data() + 1, textOffset);
    record.first = firstPosting;
    record.second = lastPosting;
    return m_words.Append(record, number);
}

int32_t MultiWordIndex::AppendPosting(int32_t handle, uint32_t& number) {
    return m_postings.Append(handle, number);
}

// Returns 0 even when the posting cannot be read; m_nPostingReadCode tells such a handle 0 from a
// stored one, and AddPostings checks it after each step.
int32_t MultiWordIndex::FirstPosting(const IndexWordRecord& word, uint32_t& handle) {
    // Number 0 is reserved for "no postings", so a run never starts at posting record 0.
    if (word.first == 0) {
        return locerr::EndOfRecords;
    }
    m_nPostingCursor = word.first;
    PostingRecord posting = 0;
    m_nPostingReadCode = m_postings.Read(m_nPostingCursor, posting); // unreadable: stays 0
    handle = static_cast<uint32_t>(posting);
    return 0;
}

// Must follow FirstPosting for the same word. For postings 5 to 7, FirstPosting reads 5, two calls
// here read 6 and 7, and the third finds the cursor at 8 and ends the list.
int32_t MultiWordIndex::NextPosting(const IndexWordRecord& word, uint32_t& handle) {
    ++m_nPostingCursor;
    // A damaged word record may claim millions of postings; those past the posting file
    // cannot be read, so the list ends with the file.
    if (word.second < m_nPostingCursor || m_nPostingCursor >= m_postings.RecordCount()) {
        return locerr::EndOfRecords;
    }
    PostingRecord posting = 0;
    m_nPostingReadCode = m_postings.Read(m_nPostingCursor, posting);
    handle = static_cast<uint32_t>(posting);
    return 0;
}

// The record numbers arrive as int32 but count as unsigned, so -1 stands for 4294967295. A range
// whose first lies above its last lists nothing; unlike in Search, its ends are not swapped.
int32_t MultiWordIndex::GetEntries(int32_t first, int32_t last, std::vector<IndexEntry>& entries) {
    if (static_cast<uint32_t>(first) > static_cast<uint32_t>(last)) {
        return 0;
    }
    for (uint32_t n = static_cast<uint32_t>(first); n <= static_cast<uint32_t>(last); ++n) {
        IndexWordRecord word;
        if (m_words.Read(n, word) != 0) {
            return 0;
        }
        uint32_t handle = 0;
        for (int32_t code = FirstPosting(word, handle); code == 0;
             code = NextPosting(word, handle)) {
            IndexEntry entry;
            entry.HandleId = handle;
            entry.LanguageOffset = word.head[0];
            entry.Language = 0;
            entry.Extra = static_cast<int32_t>(locbytes::U32(word.head.data() + 1));
            entries.push_back(entry);
        }
        // At the largest number ++n would wrap to 0 and the loop condition would stay true
        // forever.
        if (n == UINT32_MAX) {
            break;
        }
    }
    return 0;
}

// Reads word record n and its text once per request. The map never moves its elements, so a
// returned reference stays valid while later calls add records; Count relies on this when it holds
// the lower and the upper record together. A failed load throws before anything is inserted, so no
// half-filled entry is left behind.
MultiWordIndex::LoadedWord& MultiWordIndex::Load(Loaded& loaded, int64_t n, bool phonetic) {
    if (const auto found = loaded.find(n); found != loaded.end()) {
        return found->second;
    }
    StatisticsTimer timer(lcActBinarySearchDataAccess);
    // Counted after the lookup in loaded and before the checks: a repeated record does not count,
    // a failing one does.
    ++m_nEntryLoads;
    if (n < 0 || n > UINT32_MAX) {
        throw kx::ErrorCodeException(locerr::BadBufferIndex);
    }
    LoadedWord word;
    if (const int32_t code = m_words.Read(static_cast<uint32_t>(n), word.Record); code != 0) {
        m_words.NoteDamage("word record " + std::to_string(n) +
                           " cannot be read: " + LocatingErrorText(code).CStr());
        throw kx::ErrorCodeException(code);
    }
    if (!m_pConnection) {
        throw kx::ErrorCodeException(locerr::DataLevelNotInitialized);
    }
    // The word's postings lie inside the posting file, its last not before its first.
    const IndexWordRecord& record = word.Record;
    // With 100 posting records, a run 98 to 99 passes and 98 to 100 throws. A first of 0 has no
    // run to check, and with the posting file closed there is no record count to check against.
    if (record.first != 0 && m_postings.IsOpen() &&
        (record.second < record.first || record.second >= m_postings.RecordCount())) {
        m_words.NoteDamage("word record " + std::to_string(n) + " names postings " +
                           std::to_string(record.first) + " to " + std::to_string(record.second) +
                           ", " + m_postings.Extension() + " holds " +
                           std::to_string(m_postings.RecordCount()) + " records");
        throw kx::ErrorCodeException(locerr::BadBufferIndex);
    }
    const uint32_t text = locbytes::U32(record.head.data() + 1);
    if (const int32_t code = m_pConnection->ReadWord(text, phonetic, word.Text); code != 0) {
        // A name file that is not there (an optional one left out) is no damage of this file.
        if (code != locerr::FileNotOpen) {
            m_words.NoteDamage("the text of word record " + std::to_string(n) + " at " +
                               std::to_string(text) +
                               " cannot be read: " + LocatingErrorText(code).CStr());
        }
        throw kx::ErrorCodeException(code);
    }
    return loaded.emplace(n, std::move(word)).first->second;
}

// Cuts each record's text to the length of word and looks for the run that compares equal, which
// are the texts beginning with word. This needs low to high to lie within one sorted run. An empty
// word has limit 0, equals everything and gives the whole range. For "Bad", "Main", "Mainz", "Ulm"
// at 10 to 13 and the word "Main", mid is 12 and matches, the lower search moves to 11, the upper
// stays at 13, and {11, 13} is returned.
MultiWordIndex::Range MultiWordIndex::FindWordRange(Loaded& loaded, const Utf8String& word,
                                                    int64_t low, int64_t high, bool phonetic) {
    const std::u32string w = CodePoints(word);
    const size_t limit = w.size();
    // The searches for both ends compare many words more than once: each converts once.
    const auto points = [&](int64_t n) -> const std::u32string& {
        LoadedWord& entry = Load(loaded, n, phonetic);
        if (!entry.HasPoints) {
            entry.Points = CodePoints(entry.Text);
            entry.HasPoints = true;
        }
        return entry.Points;
    };
    const auto less = [&](int64_t n) { return LessLimited(points(n), w, limit); };
    const auto greater = [&](int64_t n) { return LessLimited(w, points(n), limit); };
    // Reversed bounds are put in order here. In 64 bits the full range 0 to 4294967295 gives a
    // count of 4294967296, which 32 bits could not hold.
    int64_t first = std::min(low, high);
    int64_t count = std::max(low, high) + 1 - first;
    while (count > 0) {
        const int64_t half = count / 2;
        const int64_t mid = first + half;
        if (less(mid)) {
            first = mid + 1;
            count -= half + 1;
        } else if (greater(mid)) {
            count = half;
        } else {
            // Lower bound in [first, mid), upper bound in [mid + 1, first + count).
            int64_t lo = first;
            int64_t n = mid - first;
            while (n > 0) {
                const int64_t step = n / 2;
                if (less(lo + step)) {
                    lo += step + 1;
                    n -= step + 1;
                } else {
                    n = step;
                }
            }
            int64_t hi = mid + 1;
            n = first + count - hi;
            while (n > 0) {
                const int64_t step = n / 2;
                if (!greater(hi + step)) {
                    hi += step + 1;
                    n -= step + 1;
                } else {
                    n = step;
                }
            }
            return {lo, hi};
        }
    }
    // Nothing matches: both ends are the place where the word would be inserted, and callers
    // recognise the empty range by first == second.
    return {first, first};
}

// The kind of the index, not the search mode, picks the preprocessing steps, so a fuzzy query on a
// phonetic index is prepared with the phonetic steps. Street names get their own field type; all
// other levels are treated as plain strings.
int32_t MultiWordIndex::PrepareQueryWords(const Utf8String& text, uint16_t language,
                                          WordList& words) const {
    if (m_pPreprocessor == nullptr) {
        words.Split(text);
        return 0;
    }
    Utf8String processed;
    return m_pPreprocessor->PreprocessText(
        text, m_bPhonetic ? indexsearch::kPhoneticKeySteps : indexsearch::kKeySteps, language,
        m_nChildLevelId == aftSTREET ? aftSTREET : aftSTRING, processed, words);
}

// Estimates the hits without reading a posting, from the posting numbers in the word records. A
// record must hold all query words, so the rarest word bounds the result: with 3 postings for one
// word and 40 for another, at most 3 records can hold both. Fuzzy queries are counted by the same
// prefix lookup on the standard names. The counters are added to, not reset.
int32_t MultiWordIndex::Count(const IndexSearchQuery& query, int32_t first, int32_t last,
                              uint16_t language, int32_t& exactCount, int32_t& prefixCount) {
    const int32_t mode = query.GetSearchMode();
    if (mode != indexsearch::kBinary && mode != indexsearch::kPhonetic &&
        mode != indexsearch::kFuzzy) {
        return locerr::FeatureNotSupported;
    }
    const bool phonetic = mode == indexsearch::kPhonetic;
    WordList words;
    PrepareQueryWords(query.GetText(), language, words);
    // Tested ahead of AllAffixes, which is true for an empty list too; otherwise the override flag
    // would count 1 for a query without words.
    if (words.Count() == 0) {
        return 0;
    }
    const bool affixOnly = words.AllAffixes();
    // The single ANY hit that Search gives for the same query counts as one exact and one prefix
    // match.
    if (affixOnly && query.GetOverrideFlag() != 0) {
        indexcount::AddCapped(exactCount, 1);
        indexcount::AddCapped(prefixCount, 1);
        return 0;
    }
    Loaded loaded;
    uint32_t minExact = UINT32_MAX;
    uint32_t minPrefix = UINT32_MAX;
    // The step through uint32_t keeps numbers above 2147483647 positive; widened directly, -1
    // would stay -1 and lie before the first record.
    const int64_t low = static_cast<uint32_t>(first);
    const int64_t high = static_cast<uint32_t>(last);
    for (int32_t i = 0; i < words.Count(); ++i) {
        const WordRecord& word = words[i];
        // Beside a real word an affix does not narrow the count, and Search skips it in the same
        // way. In a query of affixes alone they are the words to look up.
        if (word.affix && !affixOnly) {
            continue;
        }
        const Range range = FindWordRange(loaded, word.text, low, high, phonetic);
        // One word without a match empties the intersection, so the counters stay as they were,
        // whatever the other words found.
        if (range.first == range.second) {
            return 0;
        }
        // The exact word is the shortest text beginning with itself and therefore sorts first, so
        // the lower end of the range is the one record to test for equality.
        const LoadedWord& lower = Load(loaded, range.first, phonetic);
        WordCompareResult result;
        CompareWords(word.text, lower.Text, true, &result);
        // The counters only grow: a damaged run whose postings end before they begin counts
        // nothing, where the difference of its posting numbers would wrap.
        uint32_t exact = 0;
        if (result.exact && lower.Record.first != 0 && lower.Record.second >= lower.Record.first) {
            exact = lower.Record.second - lower.Record.first + 1;
        }
        const LoadedWord& upper = Load(loaded, range.second - 1, phonetic);
        // The posting runs of neighbouring words are adjacent, so the distance from the first to
        // the last covers all words between. For runs 5 to 6, 7 to 7 and 8 to 11, begin is 5, end
        // is 12 and prefix is 7; if the first word is exact, exact is 2.
        const uint32_t begin = lower.Record.first;
        const uint32_t end = upper.Record.first != 0 ? upper.Record.second + 1 : upper.Record.first;
        const uint32_t prefix = end >= begin ? end - begin : 0;
        minExact = std::min(minExact, exact);
        minPrefix = std::min(minPrefix, prefix);
    }
    // At least one word has gone through the loop, as affixes are skipped only when another kind
    // of word is present, so the UINT32_MAX start values do not reach the counters.
    indexcount::AddCapped(exactCount, minExact);
    indexcount::AddCapped(prefixCount, minPrefix);
    return 0;
}

// hit is a copy that serves as a template: the match data is the same for the whole run and the
// handle changes with each posting.
void MultiWordIndex::AddPostings(const IndexWordRecord& word, IndexHit hit, IndexHitSet& set) {
    // One timer for the word's run: a clock read around every posting cost more than the
    // posting.
    StatisticsTimer timer(lcActBinarySearchDataAccess);
    uint32_t handle = 0;
    for (int32_t code = FirstPosting(word, handle); code == 0; code = NextPosting(word, handle)) {
        // A posting that cannot be read is no hit for record 0: the search stops uncached.
        kx::ThrowIfError(m_nPostingReadCode);
        hit.HandleId = handle;
        set.Insert(hit);
    }
}

// Looks in the cache first, then collects one hit set per query word, intersects them, filters
// streets for affix queries, and stores the result before handing it on. Hits are added to what
// the caller's set already holds. An exception from a damaged record leaves before the store, so a
// partial result is never cached.
int32_t MultiWordIndex::Search(const IndexSearchQuery& query, int32_t first, int32_t last,
                               uint16_t language, IndexHitSet& hits) {
    int32_t method = 0;
    switch (query.GetSearchMode()) {
    case indexsearch::kBinary:
        method = multiword::kMethodStandard;
        break;
    case indexsearch::kPhonetic:
        method = multiword::kMethodPhonetic;
        break;
    case indexsearch::kFuzzy:
        method = multiword::kMethodFuzzy;
        break;
    default:
        return locerr::FeatureNotSupported;
    }
    const bool fuzzy = method == multiword::kMethodFuzzy;
    // The fuzzy settings are set to 0 for the other modes, so requests that differ in a setting
    // without effect share one entry. The wanted handles are not part of the key, which is why the
    // cache holds the unfiltered set and handOn filters afterwards.
    const IndexSearchKey key{static_cast<uint32_t>(first),
                             static_cast<uint32_t>(last),
                             method,
                             language,
                             query.GetText(),
                             query.GetOverrideFlag() != 0,
                             fuzzy ? query.GetFuzzyParameter() : 0,
                             fuzzy ? query.GetFuzzyVariant() : 0};
    // Must be sorted ascending, since handOn looks handles up by binary search. Handle 0, the ANY
    // hit, passes whatever the list holds.
    const std::vector<uint32_t>* wanted = query.GetWantedHandles();
    const auto handOn = [&](const IndexHitSet& found) {
        if (wanted == nullptr && hits.IsEmpty()) {
            // Every hit goes into an empty set: a copy keeps the order without inserting each.
            hits = found;
            return;
        }
        for (const IndexHit& hit : found) {
            if (wanted == nullptr || hit.HandleId == 0 ||
                std::binary_search(wanted->begin(), wanted->end(), hit.HandleId)) {
                hits.Insert(hit);
            }
        }
    };
    if (const IndexHitSet* cached = m_cache.Find(key)) {
        handOn(*cached);
        return 0;
    }
    WordList words;
    PrepareQueryWords(query.GetText(), language, words);
    // No word at all gives an empty hit set, which is cached, also with the override flag:
    // Count answers nothing for it either, so a count and a search of one query agree.
    const bool allAffixes = words.AllAffixes(); // true for an empty list
    // Goes straight into the caller's set without handOn; the wanted handles would let handle 0
    // pass anyway.
    if (words.Count() != 0 && allAffixes && query.GetOverrideFlag() != 0) {
        hits.Insert(IndexHit::WithLanguage(language));
        return 0;
    }
    const bool phonetic = query.GetSearchMode() == indexsearch::kPhonetic;
    // FindWordRange would order the bounds itself, but the leapfrog and its seek take low and high
    // as they are.
    const int64_t low =
        std::min<int64_t>(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    const int64_t high =
        std::max<int64_t>(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    const int32_t minimumScore = query.GetFuzzyParameter();
    Loaded loaded;
    std::vector<IndexHitSet> perWord;
    for (int32_t i = 0; i < words.Count(); ++i) {
        const WordRecord& word = words[i];
        if (word.affix && !allAffixes) {
            continue;
        }
        // The set is added before the lookup, so a word that finds nothing leaves an empty set,
        // and that empties the intersection.
        IndexHitSet& set = perWord.emplace_back();
        // An empty text would match every word record of the range, so one ANY hit takes the place
        // of all those postings.
        if (word.text.IsEmpty()) {
            set.Insert(IndexHit::WithLanguage(language));
            continue;
        }
        IndexHit hit;
        hit.SetSource(m_nChildLevelId, 0, language);
        if (query.GetSearchMode() != indexsearch::kFuzzy) {
            // Each record in the range already begins with the word; the comparison below rejects
            // none and just supplies the match data for the hit.
            const Range range = FindWordRange(loaded, word.text, low, high, phonetic);
            for (int64_t n = range.first; n < range.second; ++n) {
                const LoadedWord& entry = Load(loaded, n, phonetic);
                WordCompareResult result;
                CompareWords(word.text, entry.Text, true, &result);
                hit.Match = ToFieldMatch(result);
                hit.Match.FoundBy =
                    phonetic ? indexsearch::kFoundByPhonetic : indexsearch::kFoundByComparison;
                AddPostings(entry.Record, hit, set);
            }
        } else if (query.GetFuzzyVariant() == 0) {
            FuzzyMatcher matcher;
            // This variant narrows the scan by a fixed beginning: for "Strasse" it compares the
            // records that begin with "St", so a difference in those two letters is not found
            // here. Fuzzy lookups read the standard names, hence phonetic is false.
            const Range range = FindWordRange(loaded, word.text.Left(2), low, high, false);
            for (int64_t n = range.first; n < range.second; ++n) {
                const LoadedWord& entry = Load(loaded, n, false);
                WordCompareResult result;
                matcher.Compare(word.text, entry.Text, true, minimumScore, &result, false);
                hit.Match = ToFieldMatch(result);
                // A score equal to the minimum is still a hit.
                if (hit.Match.Score >= minimumScore) {
                    hit.Match.FoundBy = indexsearch::kFoundByFuzzy;
                    AddPostings(entry.Record, hit, set);
                }
            }
        } else {
            FuzzyMatcher matcher;
            FuzzyKeyEnumerator enumerator(word.text, indexsearch::kFuzzyErrors, true, kMinChar,
                                          kMaxChar);
            // The three callbacks give the text of a record, the first record at or after a
            // position whose text is not below x, and the handling of a record found. The seek
            // returns high + 1 when all remaining texts are smaller.
            FuzzyLeapfrog(
                enumerator, low, high, [&](int64_t n) { return Load(loaded, n, false).Text; },
                [&](const Utf8String& x, int64_t from) {
                    int64_t lo = from;
                    int64_t count = high + 1 - from;
                    while (count > 0) {
                        const int64_t step = count / 2;
                        // strcmp compares bytes, and UTF-8 bytes sort in the same order as code
                        // points, so this search agrees with the order of the word file.
                        if (std::strcmp(Load(loaded, lo + step, false).Text.CStr(), x.CStr()) < 0) {
                            lo += step + 1;
                            count -= step + 1;
                        } else {
                            count = step;
                        }
                    }
                    return lo;
                },
                [&](int64_t n, const Utf8String& text) {
                    // The enumerator has already decided that this record matches, so the
                    // comparison fills in the score without a test against the minimum.
                    WordCompareResult result;
                    matcher.Compare(word.text, text, true, minimumScore, &result, false);
                    hit.Match = ToFieldMatch(result);
                    hit.Match.FoundBy = indexsearch::kFoundByFuzzy;
                    AddPostings(Load(loaded, n, false).Record, hit, set);
                });
        }
    }
    // Keeps the hits of the first word whose handle appears in the set of each further word. With
    // {4, 7, 9}, {7, 9, 12} and {9}, record 9 remains and carries the match data of the first
    // word; the other sets decide by handle alone.
    IndexHitSet found;
    if (!perWord.empty()) {
        StatisticsTimer timer(lcActMergingMultiwordResults);
        IndexHitSet& firstSet = perWord.front();
        for (size_t i = 1; i < perWord.size(); ++i) {
            const IndexHitSet& other = perWord[i];
            firstSet.EraseIf([&](const IndexHit& hit) {
                return other.Find(m_nChildLevelId, hit.HandleId) == other.end();
            });
        }
        found.Swap(firstSet);
    }
    if (m_nChildLevelId == aftSTREET && allAffixes && query.GetOverrideFlag() == 0) {
        StreetAffixFilter(found, language);
    }
    // Stored after the street filter, which the key covers through the text and the override flag,
    // and before the wanted handles are applied.
    handOn(m_cache.Take(key, found));
    return 0;
}

// Reads the name of each street found, splits it with the preprocessor and removes the hit unless
// all its words are affixes. Without a connection or a preprocessor the affixes of a name cannot
// be told, and all hits stay.
void MultiWordIndex::StreetAffixFilter(IndexHitSet& hits, uint16_t language) {
    if (!m_pConnection || m_pPreprocessor == nullptr) {
        return;
    }
    hits.EraseIf([&](const IndexHit& hit) {
        Utf8String name;
        uint16_t nameLanguage = 0;
        // A name that cannot be read keeps its hit: false means do not erase.
        if (m_pConnection->ReadKey(hit.HandleId, 0, false, name, nameLanguage) != 0) {
            return false;
        }
        WordList words;
        Utf8String processed;
        m_pPreprocessor->PreprocessText(name, indexsearch::kKeySteps, language, aftSTREET,
                                        processed, words);
        // The count is tested as well because AllAffixes is true for a name without words, which
        // would otherwise stay.
        return !words.AllAffixes() || words.Count() == 0;
    });
}
