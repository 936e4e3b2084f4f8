/*
 * Checks the word index over combined transports: which words it takes from names, starts and
 * destinations, and which hits a word or its beginning brings. Ferries supplies three transports,
 * Build turns them into word entries, and Found runs a search and reduces the hits to tuples that
 * can be compared. Building again replaces the earlier content.
 */
#include "kernel/locating/index/CombinedTransportIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "kernel/geoaccess/MultiLanguageString.h"
#include "testing/LocatingTestSupport.h"

namespace {

MultiLanguageString Names(const char* encoded) {
    return MultiLanguageString(Utf8String::FromUtf8(encoded));
}

GeoObjectEntry Transport(const char* name, const char* start, const char* destination) {
    GeoObjectEntry entry;
    entry.name = Names(name);
    entry.startName = Names(start);
    entry.destinationName = Names(destination);
    return entry;
}

// Names as the map stores them: text, 0x07, language code ('d' German, 'e' English).
std::vector<GeoObjectEntry> Ferries() {
    return {Transport("Fehmarnbelt Ferry\x07"
                      "d",
                      "Puttgarden\x07"
                      "d",
                      "Rodby\x07"
                      "d"),
            Transport("Belt Ferry\x07"
                      "d\x07"
                      "Belt Faehre\x07"
                      "e",
                      "Kiel\x07"
                      "d",
                      "Oslo\x07"
                      "d"),
            Transport("Nameless",
                      "Kiel\x07"
                      "d",
                      "KIEL\x07"
                      "d")};
}

// (position, language, exact) of each hit in order.
using Hit = std::tuple<uint32_t, uint16_t, int>;
// Also checks on each hit what must hold for exact and prefix hits alike. The score is 100 for
// both, so only the flags tell them apart: the input is a beginning of the candidate in both
// cases, the candidate of the input only when they are equal.
std::vector<Hit> Found(CCombinedTransportIndex& index, const char* word) {
    std::vector<IndexHit> hits;
    index.Search(Utf8String::FromUtf8(word), hits);
    std::vector<Hit> out;
    for (const IndexHit& hit : hits) {
        EXPECT_EQ(hit.FieldType, 256);
        EXPECT_EQ(hit.Match.Score, 100);
        EXPECT_EQ(hit.Match.FoundBy, 1024);
        EXPECT_EQ(hit.Match.InputIsPrefix, 1);
        EXPECT_EQ(hit.Match.CandidateIsPrefix, hit.Match.Exact);
        out.emplace_back(hit.HandleId, hit.Language, hit.Match.Exact);
    }
    return out;
}

} // namespace

TEST(CCombinedTransportIndex, WholeWordsHitExactlyBeginningsByPrefix) {
    CCombinedTransportIndex index;
    index.Build(Ferries(), nullptr);
    ASSERT_EQ(index.GetCount(), 3U);
    struct Case {
        const char* word;
        std::vector<Hit> hits;
    } const cases[] = {
        // Whole words give exact hits only, in language order.
        {"belt", {{1, 'd', 1}, {1, 'e', 1}}},
        {"ferry", {{0, 'd', 1}, {1, 'd', 1}}},
        {"fehm", {{0, 'd', 0}}},
        // "fehmarnbelt" and "ferry" of the first, "ferry" and "faehre" of the second.
        {"f", {{0, 'd', 0}, {0, 'd', 0}, {1, 'd', 0}, {1, 'e', 0}}},
        // One hit per transport and occurrence: start and destination of the third.
        {"kiel", {{1, 'd', 1}, {2, 'd', 1}, {2, 'd', 1}}},
        // A name without a language token has no variant and adds no word.
        {"nameless", {}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Found(index, c.word), c.hits);
    }
}

TEST(CCombinedTransportIndex, EachBuildStartsAfreshAndLogsItsCounts) {
    LogCapture log;
    CCombinedTransportIndex index;
    index.Build(Ferries(), nullptr);
    const size_t words = index.WordCount();
    // The first transport gives 4 words, the second 4 from its two name variants plus 2 places,
    // and the third only its 2 places: 4 + 6 + 2 = 12.
    EXPECT_EQ(words, 12U);
    index.Build({Transport("Sound Ferry\x07"
                           "e",
                           "A\x07"
                           "e",
                           "B\x07"
                           "e")},
                nullptr);
    EXPECT_EQ(index.WordCount(), 4U);
    // Positions start again at 0 with the new list, and neither of the earlier "ferry" entries may
    // remain.
    EXPECT_EQ(Found(index, "ferry"), (std::vector<Hit>{{0, 'e', 1}}));
    EXPECT_TRUE(Found(index, "kiel").empty());
    // An empty list is a valid build: it clears the index, which can still be searched, and logs
    // its zero counts.
    index.Build({}, nullptr);
    EXPECT_EQ(index.WordCount(), 0U);
    EXPECT_TRUE(Found(index, "ferry").empty());
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("3 combined transports loaded."));
        EXPECT_TRUE(log.Contains("Created combined transports index with 12 entries."));
        EXPECT_TRUE(log.Contains("0 combined transports loaded."));
        EXPECT_TRUE(log.Contains("Created combined transports index with 0 entries."));
    }
}
