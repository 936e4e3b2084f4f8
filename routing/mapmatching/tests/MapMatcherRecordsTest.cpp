/*
 * Tests how matched candidates become output records, in two ways: by walking back through the
 * history from the newest best candidate, and directly from one candidate. The history is filled
 * by hand with made-up links, so the walk can be checked without matching any fix. Further tests
 * cover the areas and texts an attribute layer adds to a record, and the fixed capacity of the
 * history.
 */
#include "kernel/network/NetworkError.h"
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"
#include "testing/doubles/FakeAttributeLayer.h"

#include <gtest/gtest.h>

namespace {

// The matcher needs an opened map for Init. The release tests place nothing on this road and use
// the keys made by Key(); the attribute test looks up its two nodes.
const char* const kRoad = R"(map:
  a-----------b
ways:
  ab "Weg" class=local
countries:
  49 "Germany" deu columns=0-20
)";

// These keys differ in the index alone, so comparing two of them compares the link numbers used in
// the tests.
LinkKey Key(uint16_t index) {
    return {49, mapmatch::TileNumber(16384, 16384), index, false};
}

// The route lists link indices from the previous candidate's link to this one's, both included:
// {2, 3, 4} means reached from 2 over 3.
Candidate On(uint16_t index, double rating, std::vector<uint16_t> route = {}) {
    Candidate candidate;
    candidate.edge.key = Key(index);
    candidate.edge.rating = rating;
    // Differs from 100 so that a record shows whether it took this value or the certainty given to
    // local matches.
    candidate.edge.probability = 60.0;
    // In centimetres this is 1234.6, which tells the two paths apart: ReleaseHistory truncates to
    // 1234, RecordFromCandidate rounds to 1235.
    candidate.edge.length = 12.346;
    candidate.edge.distanceAlong = 2.0;
    candidate.positionX = 16384 * 254 + 10;
    candidate.positionY = 16384 * 254 + 10;
    for (const uint16_t link : route) {
        candidate.route.links.push_back({Key(link), {}, {}, 4, 100});
    }
    return candidate;
}

HistoryElement Element(std::vector<Candidate> candidates, int32_t time, bool local = false) {
    HistoryElement element;
    element.candidates = std::move(candidates);
    element.time = time;
    element.local = local;
    return element;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_map.Opened(), 0);
        m_config = RoadMatchingConfig();
        // More than the three elements a test adds at most, so Add does not refuse any of them.
        m_config.m_nMaxNumberHistoryElements = 10;
        ASSERT_EQ(m_matcher.Init(m_map.Set(), &m_config), 0);
    }

    mmtest::TestMap m_map{kRoad};
    MapMatcherConfig m_config;
    mapmatch::MapMatcherImpl m_matcher;
};

// The first link of a candidate's route names the link to look for in the next older element. From
// link 4 the walk goes to 2 and from there to 1. Links 9 and 5 are rated 0.9 but are not on the
// route, so they are passed over.
TEST_F(RecordsTest, ReleaseWalksBackAlongTheRoutesOldestFirst) {
    History& history = m_matcher.HistoryForTesting();
    // Oldest: two candidates on link 1, the better one rated 0.7; then link 2 reached from
    // link 1; newest link 4 reached from 2 over 3.
    Candidate weaker = On(1, 0.6);
    weaker.edge.distanceAlong = 9.0;
    // Elements are added oldest first, and the last one added has to hold the candidate given to
    // ReleaseHistory.
    ASSERT_EQ(history.Add(Element({On(9, 0.9), weaker, On(1, 0.7)}, 10, true)), 0);
    ASSERT_EQ(history.Add(Element({On(2, 0.8, {1, 2}), On(5, 0.9, {9, 5})}, 11)), 0);
    const Candidate best = On(4, 0.9, {2, 3, 4});
    ASSERT_EQ(history.Add(Element({best}, 12)), 0);
    MapMatcherOutput output;
    ASSERT_EQ(m_matcher.ReleaseHistory(best, output), 0);
    ASSERT_EQ(output.records.size(), 3U);
    EXPECT_EQ(output.records[0].segment.key, Key(1));
    EXPECT_EQ(output.records[0].rating, 0.7); // the best rated on the route's first link
    EXPECT_EQ(output.records[0].time, 10);
    EXPECT_EQ(output.records[0].probability, 100); // a local element
    EXPECT_EQ(output.records[0].local, 1);
    EXPECT_EQ(output.records[1].segment.key, Key(2));
    EXPECT_EQ(output.records[1].probability, 60);
    EXPECT_TRUE(output.records[1].traversed.empty()); // two links: none between
    EXPECT_EQ(output.records[2].segment.key, Key(4));
    ASSERT_EQ(output.records[2].traversed.size(), 1U); // three links: one
    EXPECT_EQ(output.records[2].traversed[0].key, Key(3));
    // The route link's length of 100 comes out in centimetres.
    EXPECT_EQ(output.records[2].traversed[0].length, 10000);
    // A released link length is truncated to centimetres.
    EXPECT_EQ(output.records[2].segment.length, 1234);
    EXPECT_EQ(output.records[2].segment.segmentNumber, 5 + (0 << 12) + (0 << 14));
}

TEST_F(RecordsTest, ReleaseStopsWhereAnOlderElementHasNoCandidateOnTheRoute) {
    History& history = m_matcher.HistoryForTesting();
    ASSERT_EQ(history.Add(Element({On(1, 0.7)}, 10)), 0);
    ASSERT_EQ(history.Add(Element({On(7, 0.8, {6, 7})}, 11)), 0);
    const Candidate best = On(8, 0.9, {7, 8});
    ASSERT_EQ(history.Add(Element({best}, 12)), 0);
    MapMatcherOutput output;
    // A broken chain is no error: the call returns 0 and keeps the records collected up to the
    // break.
    ASSERT_EQ(m_matcher.ReleaseHistory(best, output), 0);
    // Link 6 has no candidate in the oldest element: the two newer records come out.
    ASSERT_EQ(output.records.size(), 2U);
    EXPECT_EQ(output.records[0].segment.key, Key(7));
    EXPECT_EQ(output.records[1].segment.key, Key(8));
}

TEST_F(RecordsTest, RecordFromOneCandidateRoundsItsLengthAndRatesLocalOnesCertain) {
    MapMatcherInput input = mmtest::InputAt(16384 * 254 + 10, 16384 * 254 + 10, 90, 10, 5);
    MatchedRecord record;
    const Candidate candidate = On(1, 0.75);
    ASSERT_EQ(m_matcher.RecordFromCandidate(input, candidate, false, record), 0);
    EXPECT_EQ(record.segment.length, 1235);
    EXPECT_EQ(record.segment.distanceToStart, 200);
    // 12.346 less 2.0 is 10.346, rounded to 1035 centimetres; with the 200 before it this adds up
    // to the length of 1235.
    EXPECT_EQ(record.segment.distanceToEnd, 1035);
    EXPECT_EQ(record.probability, 60);
    EXPECT_TRUE(record.traversed.empty());
    EXPECT_EQ(record.time, 5);
    ASSERT_EQ(m_matcher.RecordFromCandidate(input, candidate, true, record), 0);
    EXPECT_EQ(record.probability, 100);
}

// An area needs a valid record of the area type whose outline holds the point; an empty outline
// holds every point tried here. Link texts are found separately, by the link's two end nodes.
TEST_F(RecordsTest, AttributeLayerGivesAreasAndLinkTexts) {
    const uint32_t tile = mapmatch::TileNumber(16384, 16384);
    FakeAttributeLayer layer;
    AttributeLayerRecord outlined;
    outlined.valid = true;
    outlined.type = AttributeLayerRecord::kAreaType;
    // Outline points count from the tile's corner, as do the x and y given to areasAt: (10, 10)
    // lies inside this square, (100, 100) outside.
    outlined.supportPoints = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    outlined.tollInfo = "Zone A";
    AttributeLayerRecord everywhere = outlined;
    everywhere.supportPoints.clear();
    everywhere.tollInfo = "Land";
    AttributeLayerRecord invalid = everywhere;
    invalid.valid = false;
    AttributeLayerRecord other = everywhere;
    other.type = 5;
    // An area's number is its place in this list counted from 1, skipped records included. That is
    // why "Land", third after the invalid record, gets 3 and not 2.
    layer.tiles[tile] = {outlined, invalid, everywhere, other};
    const UniqueGeoID from = m_map.Key('a');
    const UniqueGeoID to = m_map.Key('b');
    layer.links.push_back({from, to, "Maut 1", "B 96"});

    m_config.m_bDoAreaMatching = true;
    // The matcher was initialised in SetUp, so a later change to m_config has to be passed on with
    // SetConfig.
    ASSERT_EQ(m_matcher.SetConfig(m_config), 0);
    Candidate candidate = On(0, 0.8);
    candidate.edge.from = from;
    candidate.edge.to = to;
    const MapMatcherInput input = mmtest::InputAt(0, 0, 90, 10, 5);
    // Moves the matched point and leaves the candidate's position at (10, 10) in the tile. The
    // last lookup relies on this difference.
    const auto areasAt = [&](double x, double y) {
        candidate.edge.footX = 16384 * 254 + x;
        candidate.edge.footY = 16384 * 254 + y;
        MatchedRecord record;
        m_matcher.RecordFromCandidate(input, candidate, false, record);
        return record;
    };
    // No layer yet: no areas, empty texts.
    MatchedRecord record = areasAt(10, 10);
    EXPECT_TRUE(record.areas.empty());
    EXPECT_TRUE(record.segment.tollInfo.empty());
    // The matcher picks up the layer on the next record, without another Init or SetConfig.
    ASSERT_EQ(m_map.Set()->SetAttributeLayer(0, &layer), 0);
    record = areasAt(10, 10);
    ASSERT_EQ(record.areas.size(), 2U);
    EXPECT_EQ(record.areas[0].tollInfo, "Zone A");
    EXPECT_EQ(record.areas[0].areaNumber, 1);
    EXPECT_EQ(record.areas[1].tollInfo, "Land");
    EXPECT_EQ(record.areas[1].areaNumber, 3);
    EXPECT_EQ(record.segment.tollInfo, "Maut 1");
    EXPECT_EQ(record.segment.streetNumber, "B 96");
    record = areasAt(100, 100);
    ASSERT_EQ(record.areas.size(), 1U);
    EXPECT_EQ(record.areas[0].tollInfo, "Land");
    // Looked up at the GPS position instead: the outlined area holds the position.
    m_config.m_bAreaMatchingOnMatchedPoint = 0;
    ASSERT_EQ(m_matcher.SetConfig(m_config), 0);
    record = areasAt(100, 100);
    ASSERT_EQ(record.areas.size(), 2U);
    EXPECT_EQ(record.areas[0].x, candidate.positionX);
    EXPECT_EQ(m_map.Set()->SetAttributeLayer(1, &layer), neterr::NotFound);
    // Takes the layer out again before it goes out of scope; the map set belongs to the fixture
    // and lives longer.
    ASSERT_EQ(m_map.Set()->SetAttributeLayer(0, nullptr), 0);
}

// A full history refuses the new element instead of pushing out the oldest: after the third Add,
// times 2 and 1 are still there. An element without candidates takes up a place like any other.
TEST(MapMatcherHistory, RefusesElementsBeyondItsCapacity) {
    History history;
    history.SetCapacity(2);
    EXPECT_EQ(history.Add(Element({}, 1)), 0);
    EXPECT_EQ(history.Add(Element({}, 2)), 0);
    EXPECT_EQ(history.Add(Element({}, 3)), mmerr::HistoryFull);
    ASSERT_EQ(history.Size(), 2U);
    EXPECT_EQ(history.At(0).time, 2); // newest first
    EXPECT_EQ(history.At(1).time, 1);
}

} // namespace
