/*
 * Checks how GetSuperSegment grows one edge into the whole chain of links between two junctions,
 * over a small country of two tiles. The fixture writes that country to a temporary directory,
 * opens it as map data and gives the set to the helper, so SetUp has to finish before a query can
 * be made. Each call passes one edge in; the tests compare the return code, the ordered edges and,
 * in three of the four tests, the index of the representative edge.
 */
#include "kernel/network/RtgSuperSegmentHelper.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/RtgMapData.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fixtures::LinkReference;
using fixtures::TileNumber;

constexpr uint32_t kWest = TileNumber(1, 1);
constexpr uint32_t kEast = TileNumber(2, 1);
constexpr uint8_t kPass = 15;

// Both ends are offsets within the one tile, so an end that lies in the next tile is named by its
// place on this tile's border. The data set id equals the country code that SetUp writes.
CUniqueEdge Edge(uint32_t tile, XYNOffset from, XYNOffset to) {
    CUniqueEdge edge;
    edge.dataSetId = 49;
    edge.tileNumber = tile;
    edge.from = from;
    edge.to = to;
    return edge;
}

// West: junction j0 (10,10), pass-through nodes p1..p4 at x 20..50, junction j5 (60,10); the
// five links j0-p1, p2-p1, p2-p3, p4-p3, p4-j5 are stored in mixed directions. Junction q0
// (100,10) leads to the east tile's border node e0 (0,10), which has three links. Damaged
// data: junction k0 (150,10) leads to k1 (160,10); k1 and k2 (170,10) are pass-through nodes
// whose two references both name the link k1-k2.
class RtgSuperSegmentHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current map data is shared beyond this fixture, so it is cleared before a set is
        // opened and again in TearDown, which runs while m_set still exists.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        fixtures::NetworkRecord west;
        // Positions in this list are the node numbers that nodeA and nodeB use, and they match the
        // order of the coordinates in the description below: node 4 is p4 at (50,10).
        west.nodes = {
            {.value = 0, .references = {LinkReference(0)}},
            {.value = kPass, .references = {LinkReference(0), LinkReference(1)}},
            {.value = kPass, .references = {LinkReference(1), LinkReference(2)}},
            {.value = kPass, .references = {LinkReference(2), LinkReference(3)}},
            {.value = kPass, .references = {LinkReference(3), LinkReference(4)}},
            {.value = 0, .references = {LinkReference(4)}},
            {.value = 0, .references = {LinkReference(5)}},
            {.value = 0, .references = {LinkReference(6)}},
            {.value = kPass, .references = {LinkReference(7), LinkReference(7)}},
            {.value = kPass, .references = {LinkReference(7), LinkReference(7)}},
        };
        // Positions here are the numbers that LinkReference takes, and nodeA to nodeB is the
        // driving direction. Link 1 goes from node 2 to node 1, so from x 30 back to x 20.
        west.links = {{.nodeA = 0, .nodeB = 1}, {.nodeA = 2, .nodeB = 1},
                      {.nodeA = 2, .nodeB = 3}, {.nodeA = 4, .nodeB = 3},
                      {.nodeA = 4, .nodeB = 5}, {.nodeA = 6, .stepB = fixtures::kStepX, .nodeB = 0},
                      {.nodeA = 7, .nodeB = 8}, {.nodeA = 8, .nodeB = 9}};
        fixtures::NetworkRecord east;
        // The border node has the pass-through value too, so it is its three references that end a
        // walk there, not its value. The first of them steps back to link 5 of the west tile.
        east.nodes = {{.value = kPass,
                       .references = {LinkReference(5, fixtures::kStepX), LinkReference(0),
                                      LinkReference(1)}},
                      {.references = {LinkReference(0)}},
                      {.references = {LinkReference(1)}}};
        east.links = {{.nodeA = 0, .nodeB = 1}, {.nodeA = 0, .nodeB = 2}};
        nettest::Country germany{.code = 49, .left = 1, .top = 1, .right = 2, .bottom = 1};
        germany.tiles = {
            {.tile = kWest,
             .network = west,
             .description = {.nodes = {{10, 10, 0},
                                       {20, 10, 0},
                                       {30, 10, 0},
                                       {40, 10, 0},
                                       {50, 10, 0},
                                       {60, 10, 0},
                                       {100, 10, 0},
                                       {150, 10, 0},
                                       {160, 10, 0},
                                       {170, 10, 0}}},
             .link = fixtures::TileLinkValue(0, 1)},
            {.tile = kEast,
             .network = east,
             .description = {.nodes = {{0, 10, 0}, {50, 10, 0}, {50, 50, 0}}},
             .link = fixtures::TileLinkValue(1, 0)},
        };
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "deu.rtg"), germany);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        m_helper.SetMapData(m_set.get());
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    // Members are destroyed from the last to the first: the helper goes before the set it was
    // given, the set before the manager it was opened with, and the directory last.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    RtgSuperSegmentHelper m_helper;
};

TEST_F(RtgSuperSegmentHelperTest, FiveLinksInDrivingOrderFromEitherDirection) {
    const std::vector<CUniqueEdge> expected = {
        Edge(kWest, {10, 10, 0}, {20, 10, 0}), Edge(kWest, {20, 10, 0}, {30, 10, 0}),
        Edge(kWest, {30, 10, 0}, {40, 10, 0}), Edge(kWest, {40, 10, 0}, {50, 10, 0}),
        Edge(kWest, {50, 10, 0}, {60, 10, 0})};
    // Only the order of the edges is turned round; each edge still names its western end first,
    // even in a chain driven westwards.
    const std::vector<CUniqueEdge> backwards(expected.rbegin(), expected.rend());
    // The chain follows the driving direction of the link the edge lies on, whichever way
    // round the edge names its ends: p2-p1 is stored from east to west.
    struct Case {
        const char* name;
        CUniqueEdge start;
        bool westwards;
    };
    const Case cases[] = {
        {"the middle link as stored", Edge(kWest, {30, 10, 0}, {40, 10, 0}), false},
        {"the middle link against its direction", Edge(kWest, {40, 10, 0}, {30, 10, 0}), false},
        {"a link stored westwards", Edge(kWest, {20, 10, 0}, {30, 10, 0}), true},
        {"the same named westwards", Edge(kWest, {30, 10, 0}, {20, 10, 0}), true},
        {"the last link from the junction", Edge(kWest, {60, 10, 0}, {50, 10, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CUniqueEdge> edges;
        int32_t representative = -1;
        ASSERT_EQ(m_helper.GetSuperSegment(c.start, edges, representative), 0);
        EXPECT_EQ(edges, c.westwards ? backwards : expected);
        // Both directions pick the same edge, (10,10) to (20,10): it is the first of five
        // eastwards, index 0, and the last westwards, index 4.
        EXPECT_EQ(representative, c.westwards ? 4 : 0) << "the smallest edge";
    }
}

TEST_F(RtgSuperSegmentHelperTest, BorderEndThroughTheNeighbourTileAndAThreeLinkNodeEndsTheWalk) {
    std::vector<CUniqueEdge> edges;
    int32_t representative = -1;
    // Node e0 is stored at x 0 of the east tile, which is x 254 seen from the west tile. The edge
    // returned keeps the west tile's number and that offset.
    ASSERT_EQ(
        m_helper.GetSuperSegment(Edge(kWest, {100, 10, 0}, {254, 10, 0}), edges, representative),
        0);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], Edge(kWest, {100, 10, 0}, {254, 10, 0}));
    EXPECT_EQ(representative, 0);
}

TEST_F(RtgSuperSegmentHelperTest, ALinkMetTwiceEndsTheWalk) {
    std::vector<CUniqueEdge> edges;
    int32_t representative = -1;
    ASSERT_EQ(
        m_helper.GetSuperSegment(Edge(kWest, {150, 10, 0}, {160, 10, 0}), edges, representative),
        0);
    // From k1 the walk takes link 7 to k2, where both references name link 7 again. It ends there
    // with success and two edges instead of going back and forth over the same link.
    const std::vector<CUniqueEdge> expected = {Edge(kWest, {150, 10, 0}, {160, 10, 0}),
                                               Edge(kWest, {160, 10, 0}, {170, 10, 0})};
    EXPECT_EQ(edges, expected);
}

TEST_F(RtgSuperSegmentHelperTest, UnknownOffsetWritesNothing) {
    // The end (10,10) exists but (11,10) does not, so one known end is not enough. The outputs
    // start with recognisable content to show that the failed call neither changes the number of
    // edges nor sets the index.
    std::vector<CUniqueEdge> edges = {Edge(kEast, {1, 1, 0}, {2, 2, 0})};
    int32_t representative = 7;
    EXPECT_EQ(
        m_helper.GetSuperSegment(Edge(kWest, {10, 10, 0}, {11, 10, 0}), edges, representative),
        neterr::NoSuchNode);
    EXPECT_EQ(edges.size(), 1u);
    EXPECT_EQ(representative, 7);
}

} // namespace
