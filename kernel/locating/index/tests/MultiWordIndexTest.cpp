#include "kernel/locating/index/MultiWordIndex.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"
#include "testing/IndexTestSupport.h"
#include "testing/TempTree.h"

#include <climits>
#include <string>

using addressindex::MultiWordLayout;

namespace {

using Handles = std::vector<uint32_t>;

Handles HandlesOf(const IndexHitSet& hits) {
    Handles handles;
    for (const IndexHit& hit : hits) {
        handles.push_back(hit.HandleId);
    }
    return handles;
}

// Marks "str" as an affix word; no other dictionary step.
class AffixPreprocessor : public CPreprocessor {
public:
    int32_t ProcessAffixes(WordList& words, uint16_t, int32_t, bool) override {
        for (int32_t i = 0; i < words.Count(); ++i) {
            words[i].affix = words[i].text == Utf8String("str");
        }
        return 0;
    }
    int32_t ProcessAbbreviations(WordList&, uint16_t, int32_t) override { return 0; }
};

// Streets: 1 "bahn haupt", 2 "bahnhofstr", 3 "bahnhofs", 4 "haupt", 5 "bahnhof", 6 "str",
// 7 "haupt str". Run 1 (words 1-6): bahn, bahnhof, bahnhofs, bahnhofstr, haupt, str. Run 2
// (words 7-11): BAD, BADEN, BERG, BERGEN, BERGHEIM. Word 12 has no postings, word 13 one,
// word 14 a last posting of 65 536 (beyond the posting file), word 15 claims every posting from
// 18 (the file ends at 19).
constexpr int32_t kRun1First = 1, kRun1Last = 6, kRun2First = 7, kRun2Last = 11;

class MultiWordIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto connection = std::make_unique<FakeConnection>(32);
        MultiWordLayout layout;
        const auto add = [&](const std::string& text, const std::vector<int32_t>& handles) {
            const auto offset = static_cast<uint32_t>(connection->words.size() * 16 + 1);
            connection->words[offset] = text;
            return layout.AddWord(offset, handles);
        };
        add("bahn", {1});
        add("bahnhof", {5});
        add("bahnhofs", {3});
        add("bahnhofstr", {2});
        add("haupt", {1, 4, 7});
        add("str", {6, 7});
        add("BAD", {10, 11});
        add("BADEN", {12});
        add("BERG", {13, 14});
        add("BERGEN", {15});
        add("BERGHEIM", {16, 17, 18});
        add("empty", {});
        add("single", {99});
        layout.words.push_back({0, 1, 65536, 65536});
        layout.words.push_back({0, 1, 18, 0xFFFFFF}); // a damaged record: postings 18 on
        // Damaged runs of "bahn" (offset 1) for the counts: 16 ends before it begins; 17-18
        // ends with a word ("bahnhof", offset 17) that has no postings.
        layout.words.push_back({0, 1, 9, 3});
        layout.words.push_back({0, 1, 5, 6});
        layout.words.push_back({0, 17, 0, 0});
        connection->keys = {{6, {"str", 1}}, {7, {"haupt str", 1}}};
        addressindex::WriteMultiWordIndex(m_tree.Root(), "City.Street.MN", layout);
        m_index = std::make_unique<MultiWordIndex>(32, false, &m_preprocessor);
        m_index->SetLocation(m_tree.Root() + "/", "City.Street.MN");
        m_index->Attach(0, std::move(connection));
        ASSERT_EQ(m_index->Open(), 0);
    }

    IndexHitSet Search(const char* text, int32_t first, int32_t last, int32_t mode = 1,
                       uint8_t override = 0, int32_t minimumScore = 0, int32_t variant = 0) {
        IndexSearchQuery query(Utf8String(text), 1, mode, minimumScore, variant);
        query.SetOverrideFlag(override);
        IndexHitSet hits;
        EXPECT_EQ(m_index->Search(query, first, last, 5, hits), 0);
        return hits;
    }

    TempTree m_tree;
    AffixPreprocessor m_preprocessor;
    std::unique_ptr<MultiWordIndex> m_index;
};

} // namespace

TEST(MultiWordIndexFiles, WordRecordBytesFollowTheLayout) {
    const addressindex::Bytes bytes =
        addressindex::WordRecordBytes(0x07, 0x04030201, 0x0A0B0C, 0x123456);
    const addressindex::Bytes expected{0x07, 0x01, 0x02, 0x03, 0x04, 0x0C,
                                       0x0B, 0x0A, 0x12, 0x56, 0x34};
    EXPECT_EQ(bytes, expected);
    IndexWordRecord record;
    WordCodec::Unpack(bytes.data(), 11, record);
    EXPECT_EQ(record.head[0], 0x07);
    EXPECT_EQ(locbytes::U32(record.head.data() + 1), 0x04030201u);
    EXPECT_EQ(record.first, 0x0A0B0Cu);
    EXPECT_EQ(record.second, 0x123456u);
}

TEST_F(MultiWordIndexTest, PostingsOfAWordRecord) {
    IndexWordRecord empty;
    ASSERT_EQ(m_index->Words().Read(12, empty), 0);
    empty.second = 5; // whatever the last posting says
    uint32_t handle = 0;
    EXPECT_EQ(m_index->FirstPosting(empty, handle), locerr::EndOfRecords);

    struct Case {
        int32_t first;
        int32_t last;
        Handles handles;
    } cases[] = {
        {12, 12, {}},   // no postings
        {13, 13, {99}}, // first = last
        {5, 4, {}},     // first above last
        {9, 9, {13, 14}},
        {13, 500, {99, 0, 18, 99, 7, 1, 4}}, // past the file: the readable records; 14's is
                                             // unreadable, 16's first is always listed
        {15, 15, {18, 99}},                  // a posting list ends with the posting file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<IndexEntry> entries;
        EXPECT_EQ(m_index->GetEntries(c.first, c.last, entries), 0);
        Handles handles;
        for (const IndexEntry& entry : entries) {
            handles.push_back(entry.HandleId);
        }
        EXPECT_EQ(handles, c.handles);
    }
    IndexWordRecord large;
    ASSERT_EQ(m_index->Words().Read(14, large), 0);
    EXPECT_EQ(large.second, 65536u);
}

TEST_F(MultiWordIndexTest, OpenWithoutThePostingFileFailsAndKeepsTheWordFile) {
    std::remove((m_tree / "City.Street.MN.mwe").c_str());
    MultiWordIndex index(32, false);
    index.SetLocation(m_tree.Root() + "/", "City.Street.MN");
    EXPECT_NE(index.Open(), 0);
    EXPECT_NE(index.Words().File(), nullptr);
}

TEST_F(MultiWordIndexTest, CountTakesTheSmallestOverTheQueryWords) {
    struct Case {
        const char* text;
        int32_t first;
        int32_t last;
        int32_t mode;
        uint8_t any;
        int32_t exact;
        int32_t prefix;
    } cases[] = {
        {"BERG", kRun2First, kRun2Last, 1, 0, 2, 6},
        {"BERG", kRun2Last, kRun2First, 1, 0, 2, 6},  // bounds in either order
        {"BADEN", kRun2First, kRun2Last, 1, 0, 1, 1}, // BAD is not in BADEN's run
        {"BERG BAD", kRun2First, kRun2Last, 1, 0, 2, 3},
        {"BERG XYZ", kRun2First, kRun2Last, 1, 0, 0, 0},
        {"BERG", kRun2First, kRun2Last, 4, 0, 2, 6}, // fuzzy counts like standard
        {"", kRun1First, kRun1Last, 1, 0, 0, 0},
        {"str", kRun1First, kRun1Last, 1, 1, 1, 1},       // affix words only, ANY: one
        {"str", kRun1First, kRun1Last, 1, 0, 2, 2},       // looked up without ANY
        {"haupt str", kRun1First, kRun1Last, 1, 0, 3, 3}, // the affix word is left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexSearchQuery query(Utf8String(c.text), 1, c.mode, 0, 0);
        query.SetOverrideFlag(c.any);
        int32_t exact = 0;
        int32_t prefix = 0;
        EXPECT_EQ(m_index->Count(query, c.first, c.last, 1, exact, prefix), 0);
        EXPECT_EQ(exact, c.exact);
        EXPECT_EQ(prefix, c.prefix);
    }
    int32_t exact = 0;
    int32_t prefix = 0;
    EXPECT_EQ(m_index->Count(IndexSearchQuery(Utf8String("BERG"), 1, 64, 0, 0), kRun2First,
                             kRun2Last, 1, exact, prefix),
              locerr::FeatureNotSupported);
}

// A word record whose postings end before they begin, or run past the posting file, is refused
// where it is loaded, by search and count alike: the file is named as damaged and the call
// raises the code, where the plain difference of its posting numbers would wrap or claim
// millions of matches. A run that ends with a word without postings is sound.
TEST_F(MultiWordIndexTest, AWordRecordWhosePostingsLieOutsideThePostingFileIsRefused) {
    const struct {
        int32_t run;
        const char* what;
    } refused[] = {
        {16, "word record 16 names postings 9 to 3, .mwe holds 20 records"},
        {15, "word record 15 names postings 18 to 16777215, .mwe holds 20 records"},
        {14, "word record 14 names postings 65536 to 65536, .mwe holds 20 records"},
    };
    const std::string file = m_tree.Root() + "/City.Street.MN.idx";
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        for (const bool search : {false, true}) {
            ResetLocFileDamage();
            int32_t exact = 10;
            int32_t prefix = 10;
            IndexHitSet hits;
            const IndexSearchQuery query(Utf8String("bahn"), 1, 1, 0, 0);
            EXPECT_THROW(search ? m_index->Search(query, c.run, c.run, 1, hits)
                                : m_index->Count(query, c.run, c.run, 1, exact, prefix),
                         kx::ErrorCodeException);
            EXPECT_EQ(exact, 10);
            EXPECT_TRUE(hits.IsEmpty());
            EXPECT_EQ(LocFileFirstDamage(), file + ": damaged address index file: " + c.what);
        }
    }
    ResetLocFileDamage();
    int32_t exact = 10;
    int32_t prefix = 10;
    EXPECT_EQ(
        m_index->Count(IndexSearchQuery(Utf8String("bahn"), 1, 1, 0, 0), 17, 18, 1, exact, prefix),
        0);
    EXPECT_EQ(exact, 12);
    EXPECT_EQ(prefix, 10) << "the run's last word has no postings: its end is 0";
    EXPECT_EQ(LocFileFirstDamage(), "");
}

// A connector adds the counts of every run it walks: a counter stops at the largest int32
// instead of overflowing.
TEST_F(MultiWordIndexTest, CountsStopAtTheLargestInt32) {
    IndexSearchQuery query(Utf8String("str"), 1, 1, 0, 0);
    query.SetOverrideFlag(1);
    int32_t exact = INT32_MAX;
    int32_t prefix = INT32_MAX;
    EXPECT_EQ(m_index->Count(query, kRun1First, kRun1Last, 1, exact, prefix), 0);
    EXPECT_EQ(exact, INT32_MAX);
    EXPECT_EQ(prefix, INT32_MAX);
}

TEST_F(MultiWordIndexTest, SearchIntersectsThePrefixHitsOfEveryWord) {
    struct Case {
        const char* text;
        Handles hits;
    } cases[] = {
        {"bahn haupt", {1}},
        {"haupt bahn", {1}},
        {"bahnhof", {2, 3, 5}},
        {"bahn zzz", {}},
        {"str", {6}}, // affix words only on a street index: streets named by affixes alone
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IndexHitSet hits = Search(c.text, kRun1First, kRun1Last);
        EXPECT_EQ(HandlesOf(hits), c.hits);
        EXPECT_EQ(HandlesOf(Search(c.text, kRun1Last, kRun1First)), c.hits) << "swapped range";
        for (const IndexHit& hit : hits) {
            EXPECT_EQ(hit.FieldType, 32);
            EXPECT_EQ(hit.Language, 5);
            EXPECT_EQ(hit.Match.FoundBy, 1);
        }
    }
    // The phonetic mode looks the words up in the phonetic names and says so in every hit.
    const IndexHitSet phonetic = Search("haupt bahn", kRun1First, kRun1Last, 2);
    EXPECT_EQ(HandlesOf(phonetic), (Handles{1}));
    for (const IndexHit& hit : phonetic) {
        EXPECT_EQ(hit.Match.FoundBy, 2);
    }
    IndexHitSet unsupported;
    EXPECT_EQ(m_index->Search(IndexSearchQuery(Utf8String("bahn"), 1, 64, 0, 0), kRun1First,
                              kRun1Last, 5, unsupported),
              locerr::FeatureNotSupported);
}

TEST_F(MultiWordIndexTest, AffixWordsWithTheOverrideGiveOneAnyHitUncached) {
    const size_t cached = m_index->Cache().Size();
    const IndexHitSet hits = Search("str", kRun1First, kRun1Last, 1, 1);
    ASSERT_EQ(hits.Size(), 1u);
    EXPECT_EQ(hits.begin()->HandleId, 0u);
    EXPECT_EQ(hits.begin()->FieldType, 0);
    EXPECT_EQ(hits.begin()->Language, 5);
    EXPECT_EQ(m_index->Cache().Size(), cached);
}

// No word at all is no affix input: with or without the override flag it finds nothing and that
// answer is cached, and the count of the same query adds nothing.
TEST_F(MultiWordIndexTest, NoWordFindsNothingWithOrWithoutTheOverride) {
    for (const char* text : {"", "  "}) {
        for (const uint8_t override : {0, 1}) {
            SCOPED_TRACE(std::string("'") + text + "' override " + std::to_string(override));
            const size_t cached = m_index->Cache().Size();
            EXPECT_EQ(Search(text, kRun1First, kRun1Last, 1, override).Size(), 0u);
            EXPECT_EQ(m_index->Cache().Size(), cached + 1) << "the empty answer is cached";
            IndexSearchQuery query(Utf8String(text), 1, 1, 0, 0);
            query.SetOverrideFlag(override);
            int32_t exact = 0;
            int32_t prefix = 0;
            EXPECT_EQ(m_index->Count(query, kRun1First, kRun1Last, 5, exact, prefix), 0);
            EXPECT_EQ(exact, 0);
            EXPECT_EQ(prefix, 0);
        }
    }
}

// Word 14 ("bahn") names a posting past the posting file: the search raises the read's code
// and caches nothing, where a hit for record 0 would be made up.
TEST_F(MultiWordIndexTest, APostingThatCannotBeReadStopsTheSearchUncached) {
    for (const uint8_t override : {0, 1}) {
        IndexSearchQuery query(Utf8String("bahn"), 1, 1, 0, 0);
        query.SetOverrideFlag(override);
        IndexHitSet hits;
        EXPECT_THROW(m_index->Search(query, 14, 14, 5, hits), kx::ErrorCodeException);
        EXPECT_EQ(hits.Size(), 0u);
        EXPECT_EQ(m_index->Cache().Size(), 0u);
    }
}

TEST_F(MultiWordIndexTest, RepeatedRequestsAreAnsweredFromTheCache) {
    Search("bahn", kRun1First, kRun1Last);
    const uint64_t loads = m_index->EntryLoads();
    EXPECT_EQ(HandlesOf(Search("bahn", kRun1First, kRun1Last)), (Handles{1, 2, 3, 5}));
    EXPECT_EQ(m_index->EntryLoads(), loads);
    EXPECT_EQ(m_index->Cache().Size(), 1u);
    Search("bahn", kRun1First, kRun1Last, 1, 0, 0, 0);
    Search("bahn haupt", kRun1First, kRun1Last, 1, 1); // only the override flag differs below
    Search("bahn", kRun1First, kRun1Last, 1, 1);
    EXPECT_EQ(m_index->Cache().Size(), 3u);
}

TEST_F(MultiWordIndexTest, FuzzyScanKeepsTheMinimumScoreLeapfrogTakesEveryAcceptedEntry) {
    FuzzyMatcher matcher;
    WordCompareResult result;
    matcher.Compare(Utf8String("bahnhog"), Utf8String("bahnhof"), true, 0, &result, false);
    const int32_t score = result.score;
    ASSERT_GT(score, 0);
    ASSERT_LT(score, 100);
    const auto has5 = [](const IndexHitSet& hits) { return hits.Find(32, 5) != hits.end(); };
    EXPECT_TRUE(has5(Search("bahnhog", kRun1First, kRun1Last, 4, 0, score, 0)));
    m_index->ClearCache();
    EXPECT_FALSE(has5(Search("bahnhog", kRun1First, kRun1Last, 4, 0, score + 1, 0)));
    m_index->ClearCache();
    const IndexHitSet leapfrog = Search("bahnhog", kRun1First, kRun1Last, 4, 0, 100, 1);
    EXPECT_EQ(HandlesOf(leapfrog), (Handles{2, 3, 5}));
    for (const IndexHit& hit : leapfrog) {
        EXPECT_EQ(hit.Match.FoundBy, 4);
    }
}

// A fuzzy request is answered from the cache only with its own minimum score and variant,
// and without the cache emptied in between each answers as above; the other requests keep one
// answer whatever fuzzy parameters they carry.
TEST_F(MultiWordIndexTest, FuzzyRequestsAreCachedByTheirMinimumScoreAndVariant) {
    FuzzyMatcher matcher;
    WordCompareResult result;
    matcher.Compare(Utf8String("bahnhog"), Utf8String("bahnhof"), true, 0, &result, false);
    const int32_t score = result.score;
    const auto has5 = [](const IndexHitSet& hits) { return hits.Find(32, 5) != hits.end(); };
    EXPECT_TRUE(has5(Search("bahnhog", kRun1First, kRun1Last, 4, 0, score, 0)));
    EXPECT_FALSE(has5(Search("bahnhog", kRun1First, kRun1Last, 4, 0, score + 1, 0)));
    EXPECT_EQ(HandlesOf(Search("bahnhog", kRun1First, kRun1Last, 4, 0, 100, 1)),
              (Handles{2, 3, 5}));
    EXPECT_EQ(m_index->Cache().Size(), 3u);
    const uint64_t loads = m_index->EntryLoads();
    EXPECT_TRUE(has5(Search("bahnhog", kRun1First, kRun1Last, 4, 0, score, 0)));
    EXPECT_EQ(m_index->EntryLoads(), loads);

    Search("bahn", kRun1First, kRun1Last);
    EXPECT_EQ(HandlesOf(Search("bahn", kRun1First, kRun1Last, 1, 0, 90, 1)), (Handles{1, 2, 3, 5}));
    EXPECT_EQ(m_index->Cache().Size(), 4u);
}

TEST(MultiWordIndexDatabase, BuiltFilesAreSearchedThroughTheConnector) {
    TempTree tree;
    IndexDatabase database(std::make_unique<MultiWordIndex>(32, false));
    database.SetLocation(tree.Root() + "/", "City.Street.MN");
    ASSERT_EQ(database.Build(VersionHeader{1, 1, 0, 1, 1, 0}), 0);
    uint32_t number = 0;
    // Parent 1, one list entry (language 1) over words 1-2: "bahn" in streets 7 and 8,
    // "haupt" in street 8.
    ASSERT_EQ(database.AppendConnector({1, 0}, number), 0);
    ASSERT_EQ(database.AppendList({1, 1, 2}, number), 0);
    for (const int32_t handle : {7, 8, 8}) {
        ASSERT_EQ(database.AppendPosting(handle, number), 0);
    }
    ASSERT_EQ(database.AppendWordRecord(1, 1, 2, 0, number), 0);
    ASSERT_EQ(database.AppendWordRecord(2, 3, 3, 0, number), 0);
    EXPECT_EQ(number, 2u);
    uint32_t position = 0;
    EXPECT_EQ(database.AppendIndexEntry(1, 0, position), locerr::FeatureNotSupported);
    ASSERT_EQ(database.Close(), 0);

    auto connection = std::make_unique<FakeConnection>(32);
    connection->words = {{1, "bahn"}, {2, "haupt"}};
    database.Attach(0, std::move(connection), "City.Street.MN");
    ASSERT_EQ(database.Open(), 0);
    IndexHitSet hits;
    database.SearchChildren(IndexSearchQuery(Utf8String("haupt bahn"), 1, 1, 0, 0), hits);
    EXPECT_EQ(HandlesOf(hits), (Handles{8}));
    int32_t exact = 0;
    int32_t prefix = 0;
    database.CountChildren(IndexSearchQuery(Utf8String("bahn"), 1, 1, 0, 0), exact, prefix);
    EXPECT_EQ(exact, 2);
    EXPECT_EQ(prefix, 2);

    // The connector's consistency check: streets 7 and 8 are filed under language 1, so a
    // street of language 3 is a violation.
    struct Case {
        uint16_t language8;
        int32_t result;
    } const cases[] = {{1, 0}, {3, locerr::IncompatibleFormat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language8);
        auto named = std::make_unique<FakeConnection>(32);
        named->words = {{1, "bahn"}, {2, "haupt"}};
        named->keys = {{7, {"bahnweg", 1}}, {8, {"hauptbahn", c.language8}}};
        database.Attach(0, std::move(named), "City.Street.MN");
        EXPECT_EQ(database.CheckConsistency(), c.result);
    }
    IndexDatabase single(std::make_unique<EntryIndex>(32, false));
    EXPECT_EQ(single.CheckConsistency(), locerr::FeatureNotSupported);
}

// 200 list entries of a damaged connector over one word record that claims postings 1 to
// 0xFFFFFF: the walk's count stops at the first of them, which names the word file.
TEST(MultiWordIndexDatabase, ADamagedConnectorsCountIsRefusedByName) {
    TempTree tree;
    IndexDatabase database(std::make_unique<MultiWordIndex>(32, false));
    database.SetLocation(tree.Root() + "/", "City.Street.MN");
    ASSERT_EQ(database.Build(VersionHeader{1, 1, 0, 1, 1, 0}), 0);
    uint32_t number = 0;
    ASSERT_EQ(database.AppendConnector({1, 199}, number), 0);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(database.AppendList({1, 1, 1}, number), 0);
    }
    ASSERT_EQ(database.AppendPosting(7, number), 0);
    ASSERT_EQ(database.AppendWordRecord(1, 1, 0xFFFFFF, 0, number), 0);
    ASSERT_EQ(database.Close(), 0);
    auto connection = std::make_unique<FakeConnection>(32);
    connection->words = {{1, "bahn"}};
    database.Attach(0, std::move(connection), "City.Street.MN");
    ASSERT_EQ(database.Open(), 0);
    ResetLocFileDamage();
    int32_t exact = 0;
    int32_t prefix = 0;
    EXPECT_THROW(
        database.CountChildren(IndexSearchQuery(Utf8String("bahn"), 1, 1, 0, 0), exact, prefix),
        kx::ErrorCodeException);
    EXPECT_EQ(LocFileFirstDamage(), tree.Root() + "/City.Street.MN.idx: damaged address index "
                                                  "file: word record 1 names postings 1 to "
                                                  "16777215, .mwe holds 2 records");
    ResetLocFileDamage();
}

TEST_F(MultiWordIndexTest, WantedHandlesLeaveOutTheOtherEntriesNotTheirCachedHits) {
    const std::vector<uint32_t> wanted{2, 5, 40};
    IndexSearchQuery query(Utf8String("bahn"), 1, 1, 0, 0);
    query.SetWantedHandles(&wanted);
    for (const char* round : {"searched", "from the cache"}) {
        SCOPED_TRACE(round);
        IndexHitSet hits;
        EXPECT_EQ(m_index->Search(query, kRun1First, kRun1Last, 5, hits), 0);
        EXPECT_EQ(HandlesOf(hits), (Handles{2, 5}));
    }
    const uint64_t loads = m_index->EntryLoads();
    EXPECT_EQ(HandlesOf(Search("bahn", kRun1First, kRun1Last)), (Handles{1, 2, 3, 5}));
    EXPECT_EQ(m_index->EntryLoads(), loads) << "the cache holds every hit";
}
