/*
 * Runs an entry index over a small file of sorted keys and checks its binary search, counting,
 * listing and fuzzy search. Searches work on a range of record positions; each record leads to a
 * handle, whose key text comes from a fake connection. Hits are collected in a set that the caller
 * passes in. The count of entry loads shows whether an answer came from the index's cache or was
 * read anew, and the tests use it to pin down which requests may share an answer.
 */
#include "kernel/locating/index/EntryIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <tuple>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/WordMatcher.h"
#include "testing/IndexTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"

using addressindex::IndexDatabaseLayout;

namespace {

using Handles = std::vector<uint32_t>;

// Positions: run A 1-6, run B 7-11, run C (language 2) 12-14, run D (entries in language 7)
// 15-18.
constexpr int32_t kA1 = 1, kA6 = 6, kB1 = 7, kB5 = 11, kC1 = 12, kC3 = 14, kD1 = 15, kD4 = 18;

// Writes the same four runs of keys for each index it makes. Key i of run r has handle 10 * r + i,
// so MAIN, the second key of run A, is 12 and MAXX, the fourth of run D, is 44. Expected handles
// in the tests can be read that way.
class EntryIndexTest : public ::testing::Test {
protected:
    void SetUp() override { m_index = Make(aftSTREET, false); }

    // Every call gives a separate index with a cache and a load counter of its own. The scorer is
    // passed as a plain pointer, so the caller keeps it alive as long as the index.
    std::unique_ptr<EntryIndex> Make(int32_t fieldType, bool phonetic,
                                     WordMatcher* scorer = nullptr) {
        IndexDatabaseLayout layout;
        auto connection = std::make_unique<FakeConnection>();
        // Each run gives its language and its keys, the last one also the language of its entries.
        // The keys must be in ascending order within a run, since the binary search relies on it.
        AddKeyRuns(layout, *connection,
                   {{1, {"MAIM", "MAIN", "MAINZ", "MXYN", "MXYZ", "NAIN"}},
                    {1, {"BAD", "BADEN", "BERG", "BERGEN", "BERGHEIM"}},
                    {2, {"M", "MA", "MAI"}},
                    {1, {"AAAA", "BBBB", "CCCC", "MAXX"}, 7}});
        addressindex::WriteIndexDatabase(m_tree.Root(), "Town.Street.SN", layout);
        auto index = std::make_unique<EntryIndex>(fieldType, phonetic, nullptr, scorer);
        index->SetLocation(m_tree.Root() + "/", "Town.Street.SN");
        index->Attach(0, std::move(connection));
        EXPECT_EQ(index->Open(), 0);
        return index;
    }

    // Keeps the order in which the set is walked; the expected lists are therefore written with
    // rising handles.
    static std::vector<uint32_t> HandlesOf(const IndexHitSet& hits) {
        std::vector<uint32_t> handles;
        for (const IndexHit& hit : hits) {
            handles.push_back(hit.HandleId);
        }
        return handles;
    }

    // Starts from an empty hit set each time, so the result holds the hits of this search alone.
    // The code tells how the search was asked, 1 by default and 3 for a phonetic request.
    IndexHitSet Binary(EntryIndex& index, const char* text, int32_t first, int32_t last,
                       int32_t code = 1) {
        IndexHitSet hits;
        EXPECT_EQ(index.BinarySearch(Utf8String(text), first, last, 1, code, hits), 0);
        return hits;
    }

    // Declared before the index, so the folder with its files is removed only after the index is
    // gone.
    TempTree m_tree;
    std::unique_ptr<EntryIndex> m_index;
};

} // namespace

// The prefix count includes the exact key: MAIN has one exact hit and two in all, MAIN and MAINZ.
// A stored key that is shorter than the text is no hit, and a range whose last position lies below
// its first is empty rather than an error.
TEST_F(EntryIndexTest, BinarySearchFindsEveryKeyTheTextBegins) {
    struct Case {
        const char* text;
        int32_t first;
        int32_t last;
        Handles hits;
        Handles exact;
        int32_t exactCount;
        int32_t prefixCount;
    } cases[] = {
        {"MAI", kA1, kA6, {11, 12, 13}, {}, 0, 3},
        {"MAIN", kA1, kA6, {12, 13}, {12}, 1, 2},
        {"BERG", kB1, kB5, {23, 24, 25}, {23}, 1, 3},
        {"BAD", kB1, kB5, {21, 22}, {21}, 1, 2},
        {"MAIN", kC1, kC3, {}, {}, 0, 0}, // MAIN never hits MAI
        {"MAIN", kA6, kA1, {}, {}, 0, 0}, // last below first
        {"ZZZ", kA1, kA6, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.first));
        const IndexHitSet hits = Binary(*m_index, c.text, c.first, c.last);
        EXPECT_EQ(HandlesOf(hits), c.hits);
        Handles exact;
        for (const IndexHit& hit : hits) {
            EXPECT_EQ(hit.Match.Matched, 1);
            EXPECT_EQ(hit.Match.FoundBy, 1);
            EXPECT_EQ(hit.FieldType, 32);
            if (hit.Match.Exact != 0) {
                exact.push_back(hit.HandleId);
            }
        }
        EXPECT_EQ(exact, c.exact);
        // Count adds to what the counters hold, so they start at zero for each case.
        int32_t exactCount = 0;
        int32_t prefixCount = 0;
        EXPECT_EQ(m_index->Count(IndexSearchQuery(Utf8String(c.text), 1, 1, 0, 0), c.first, c.last,
                                 1, exactCount, prefixCount),
                  0);
        EXPECT_EQ(exactCount, c.exactCount);
        EXPECT_EQ(prefixCount, c.prefixCount);
    }
}

// A connector adds the counts of every run it walks, and a damaged one may walk the same long
// run many times: the counters stop at the largest int32 instead of overflowing.
TEST_F(EntryIndexTest, CountsStopAtTheLargestInt32) {
    // MAIN has one exact key and two in all. The exact counter is full already, and the prefix
    // counter has room for one more only, so both would overflow without the limit.
    int32_t exact = INT32_MAX;
    int32_t prefix = INT32_MAX - 1;
    EXPECT_EQ(m_index->Count(IndexSearchQuery(Utf8String("MAIN"), 1, 1, 0, 0), kA1, kA6, 1, exact,
                             prefix),
              0);
    EXPECT_EQ(exact, INT32_MAX);
    EXPECT_EQ(prefix, INT32_MAX);
}

TEST_F(EntryIndexTest, StreetSearchesAreCachedByModePostcodeSearchesAreNot) {
    Binary(*m_index, "MAIN", kA1, kA6);
    // Loads are counted from here: a repeat answered from the cache leaves the counter where it
    // is.
    const uint64_t loads = m_index->EntryLoads();
    EXPECT_GT(loads, 0u);
    EXPECT_EQ(HandlesOf(Binary(*m_index, "MAIN", kA1, kA6)), (Handles{12, 13}));
    EXPECT_EQ(m_index->EntryLoads(), loads);
    Binary(*m_index, "MAIN", kA1, kA6, 3); // the phonetic code is its own request
    EXPECT_EQ(m_index->Cache().Size(), 2u);
    m_index->ClearCache();
    EXPECT_EQ(m_index->Cache().Size(), 0u);

    auto postcodes = Make(aftPOSTCODE, false);
    Binary(*postcodes, "MAIN", kA1, kA6);
    const uint64_t first = postcodes->EntryLoads();
    Binary(*postcodes, "MAIN", kA1, kA6);
    // The second postcode search reads the same entries again, so the counter doubles and the
    // cache stays empty.
    EXPECT_EQ(postcodes->EntryLoads(), 2 * first);
    EXPECT_EQ(postcodes->Cache().Size(), 0u);
}

// The search for MAI also finds handle 13, MAINZ, but only as a prefix. The hit already in the set
// is exact with score 100, and the value 99, which the search itself does not write, shows that it
// was not replaced.
TEST_F(EntryIndexTest, AStoredBetterHitIsKeptAndPhoneticIndexesSayHowTheyFound) {
    IndexHitSet hits;
    IndexHit better;
    better.SetSource(32, 13, 1);
    better.Match.Score = 100;
    better.Match.Exact = 1;
    better.Match.FoundBy = 99;
    hits.Insert(better);
    m_index->BinarySearch(Utf8String("MAI"), kA1, kA6, 1, 1, hits);
    EXPECT_EQ(hits.Find(32, 13)->Match.FoundBy, 99);

    auto phonetic = Make(aftSTREET, true);
    for (const IndexHit& hit : Binary(*phonetic, "MAIN", kA1, kA6, 3)) {
        // The request carries code 3, but a hit from a phonetic index reports 2 as the way it was
        // found.
        EXPECT_EQ(hit.Match.FoundBy, 2);
    }
}

TEST_F(EntryIndexTest, ListingGivesEveryPositionWithoutReadingNames) {
    IndexHitSet hits;
    // Mode 64 lists a range without comparing texts, so the query text can be empty and no entry
    // has to be loaded, which the zero load count below confirms.
    EXPECT_EQ(m_index->Search(IndexSearchQuery(Utf8String(), 1, 64, 0, 0), kB1, kB5, 1, hits), 0);
    EXPECT_EQ(HandlesOf(hits), (Handles{21, 22, 23, 24, 25}));
    for (const IndexHit& hit : hits) {
        EXPECT_EQ(hit.Language, 57);
        EXPECT_EQ(hit.Match.Score, 100);
        EXPECT_EQ(hit.Match.FoundBy, 64);
    }
    EXPECT_EQ(m_index->EntryLoads(), 0u);
    // A mode that Search or Count does not handle is refused with an error code, not answered with
    // an empty result: here mode 8 for Search and mode 4 for Count.
    EXPECT_EQ(m_index->Search(IndexSearchQuery(Utf8String("x"), 1, 8, 0, 0), kB1, kB5, 1, hits),
              locerr::FeatureNotSupported);
    int32_t exact = 0;
    int32_t prefix = 0;
    EXPECT_EQ(
        m_index->Count(IndexSearchQuery(Utf8String("x"), 1, 4, 0, 0), kB1, kB5, 1, exact, prefix),
        locerr::FeatureNotSupported);
    // Past the end of the file the listing stops at the last record.
    std::vector<IndexEntry> entries;
    EXPECT_EQ(m_index->GetEntries(kD4, kD4 + 50, entries), 0);
    EXPECT_EQ(entries.size(), 1u);
}

// An index without a connection refuses each request with -4402, but not in the same way: the two
// searches return the code, while Count throws it as an exception.
TEST_F(EntryIndexTest, SearchesBeforeAttachRefuseWithTheirMessages) {
    LogCapture log;
    EntryIndex index(aftSTREET, false);
    IndexHitSet hits;
    EXPECT_EQ(index.BinarySearch(Utf8String("MAIN"), 1, 6, 1, 1, hits), -4402);
    EXPECT_EQ(index.FuzzySearch(Utf8String("MAIN"), 1, 6, 1, 80, hits, true), -4402);
    int32_t exact = 0;
    int32_t prefix = 0;
    try {
        index.Count(IndexSearchQuery(Utf8String("MAIN"), 1, 1, 0, 0), 1, 6, 1, exact, prefix);
        // Reached only if Count did not throw; without this line a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const kx::ErrorCodeException& error) {
        EXPECT_EQ(error.Code(), -4402);
    }
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("BinarySearch: Connection not set"));
        EXPECT_TRUE(log.Contains("FuzzySearch: Connection not set"));
        EXPECT_TRUE(log.Contains("equal_range: Connection not set"));
    }
}

TEST_F(EntryIndexTest, AnUnreadableEntryIsReturnedAndNotCached) {
    auto index = std::make_unique<EntryIndex>(aftSTREET, false);
    index->SetLocation(m_tree.Root() + "/", "Town.Street.SN");
    auto connection = std::make_unique<FakeConnection>(); // knows no key
    index->Attach(0, std::move(connection));
    ASSERT_EQ(index->Open(), 0);
    IndexHitSet hits;
    // The first damage is remembered outside the index, so what an earlier read may have left is
    // cleared before the search.
    ResetLocFileDamage();
    EXPECT_EQ(index->BinarySearch(Utf8String("MAIN"), kA1, kA6, 1, 1, hits), locerr::FileRead);
    EXPECT_EQ(index->Cache().Size(), 0u);
    // The entry file is named: its record leads to a record whose key cannot be read.
    const std::string damage = LocFileFirstDamage();
    // An rfind that may match only at position 0 tests for a prefix: the message has to begin with
    // the path of the entry file.
    EXPECT_EQ(damage.rfind(m_tree.Root() + "/Town.Street.SN.idx: damaged address index file: "
                                           "record ",
                           0),
              0u)
        << damage;
    EXPECT_NE(damage.find(", whose key cannot be read: "), std::string::npos) << damage;
    ResetLocFileDamage();
    // The same request fails again instead of giving an empty answer, as it would if the failed
    // search had been cached.
    EXPECT_EQ(index->BinarySearch(Utf8String("MAIN"), kA1, kA6, 1, 1, hits), locerr::FileRead);
}

// Against MAIN, the keys MAIM, MAINZ and NAIN differ in one letter and MXYN in two, while MXYZ
// differs in three. In run C the key M lacks three letters and is left out, MA lacks two.
TEST_F(EntryIndexTest, CandidateSearchHitsEveryKeyWithinTwoDifferences) {
    struct Case {
        int32_t first;
        int32_t last;
        Handles hits;
    } cases[] = {
        {kA1, kA6, {11, 12, 13, 14, 16}}, // all but MXYZ
        {kC1, kC3, {32, 33}},             // MA and MAI, not M
        {kD1, kD4, {44}},                 // MAXX behind a stretch of inadmissible keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        IndexHitSet hits;
        EXPECT_EQ(m_index->FuzzySearch(Utf8String("MAIN"), c.first, c.last, 3, 90, hits, true), 0);
        EXPECT_EQ(HandlesOf(hits), c.hits);
        for (const IndexHit& hit : hits) {
            EXPECT_EQ(hit.Language, 3); // the run's language
            EXPECT_EQ(hit.Match.FoundBy, 4);
            // A candidate search keeps hits below the threshold of 90 as well; Matched tells which
            // of them reached it.
            EXPECT_EQ(hit.Match.Matched != 0, hit.Match.Score >= 90);
        }
    }
}

TEST_F(EntryIndexTest, WordScoreSearchKeepsOnlyHitsAtTheThresholdInTheEntrysLanguage) {
    FuzzyMatcher scorer;
    auto index = Make(aftSTREET, false, &scorer);
    IndexHitSet candidates;
    index->FuzzySearch(Utf8String("MAIN"), kA1, kA6, 3, 90, candidates, true);
    // The same text was just searched on this index, so the cache is emptied to have the word
    // scores computed afresh.
    index->ClearCache();
    IndexHitSet scored;
    EXPECT_EQ(index->FuzzySearch(Utf8String("MAIN"), kA1, kA6, 3, 90, scored, false), 0);
    EXPECT_FALSE(scored.IsEmpty());
    for (const IndexHit& hit : scored) {
        EXPECT_GE(hit.Match.Score, 90);
        EXPECT_EQ(hit.Language, 1); // the entry's language
    }
    // At least one candidate has to lie below 90; otherwise the word score search would have had
    // nothing to drop and its smaller result would prove nothing.
    bool belowThreshold = false;
    for (const IndexHit& hit : candidates) {
        belowThreshold |= hit.Match.Score < 90;
    }
    EXPECT_TRUE(belowThreshold);
    EXPECT_LT(scored.Size(), candidates.Size());
}

// The address database opens its indexes without a scorer of their own: a name field is then
// scored with one made for the search, so a misspelt name is still found; the postcode and
// region fields have no word score.
TEST_F(EntryIndexTest, WordScoreSearchWithoutAScorerStillScoresNameFields) {
    const struct {
        int32_t fieldType;
        bool found;
    } cases[] = {{aftSTREET, true}, {aftTOWN, true}, {aftPOSTCODE, false}, {aftREGION, false}};
    for (const auto& c : cases) {
        auto index = Make(c.fieldType, false);
        IndexHitSet hits;
        // BERGHEM lacks one letter of BERGHEIM and begins no stored key, so only a word score of
        // at least 70 can make it a hit.
        EXPECT_EQ(index->FuzzySearch(Utf8String("BERGHEM"), kB1, kB5, 1, 70, hits, false), 0);
        EXPECT_EQ(!hits.IsEmpty(), c.found) << c.fieldType;
    }
}

// Which entries a fuzzy search finds and how it scores them depend on its threshold and its
// variant: a second search of the same text is answered from the cache only when both agree,
// otherwise as an index that searches it first answers it.
TEST_F(EntryIndexTest, AFuzzySearchIsAnsweredFromTheCacheOnlyWithItsThresholdAndVariant) {
    FuzzyMatcher scorer;
    using Hits = std::vector<std::tuple<uint32_t, int32_t, uint8_t>>;
    // Reduces a hit to the handle, score and matched flag, the parts in which answers for another
    // threshold or variant can differ.
    const auto hitsOf = [](const IndexHitSet& set) {
        Hits hits;
        for (const IndexHit& hit : set) {
            hits.emplace_back(hit.HandleId, hit.Match.Score, hit.Match.Matched);
        }
        return hits;
    };
    const auto fuzzy = [&](EntryIndex& index, int32_t threshold, bool candidates) {
        IndexHitSet hits;
        EXPECT_EQ(index.FuzzySearch(Utf8String("MAIN"), kA1, kA6, 1, threshold, hits, candidates),
                  0);
        return hitsOf(hits);
    };
    const struct {
        int32_t threshold;
        bool candidates;
        bool cached;
    } cases[] = {{90, true, true}, {10, true, false}, {90, false, false}, {10, false, false}};
    for (const auto& c : cases) {
        // The expected answer comes from a new index that has searched nothing before, so no
        // cached answer can have shaped it.
        const Hits expected = fuzzy(*Make(aftSTREET, false, &scorer), c.threshold, c.candidates);
        auto index = Make(aftSTREET, false, &scorer);
        // This index first answers threshold 90 with candidates. The case is asked second, and the
        // load counter is read in between, so only the second search's reads show.
        fuzzy(*index, 90, true);
        const uint64_t loads = index->EntryLoads();
        EXPECT_EQ(fuzzy(*index, c.threshold, c.candidates), expected)
            << c.threshold << " " << c.candidates;
        // Only the case that repeats both threshold and variant may leave the counter unchanged;
        // the other three have to read entries again.
        EXPECT_EQ(index->EntryLoads() == loads, c.cached) << c.threshold << " " << c.candidates;
    }
    // Makes sure that the two thresholds really give different word score answers; if they were
    // equal, an answer taken from the wrong cache entry could not be noticed by comparing hits.
    const Hits tenWordScore = fuzzy(*Make(aftSTREET, false, &scorer), 10, false);
    const Hits ninetyWordScore = fuzzy(*Make(aftSTREET, false, &scorer), 90, false);
    EXPECT_NE(tenWordScore, ninetyWordScore) << "the threshold changes the answer";
}
