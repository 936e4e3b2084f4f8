/*
 * Tests how one street piece is expanded into the chain of pieces that continue it across tile
 * borders, along with the edge type such a chain is made of. The expander tests write a small map
 * through Open, which also binds the expander to it, and then call Expand with a start edge. Tiles
 * are 254 units wide and high, so offset 254 in one tile and 0 in the next are the same place, and
 * this is what joins the pieces.
 */
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/tests/GeoSearchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using geofixture::TileNumber;

namespace {

CUniqueEdge Edge(int16_t dataSet, uint16_t column, uint16_t row, XYNOffset from, XYNOffset to) {
    CUniqueEdge edge;
    edge.dataSetId = dataSet;
    edge.tileNumber = TileNumber(column, row);
    edge.from = from;
    edge.to = to;
    return edge;
}

} // namespace

TEST(UniqueEdge, KeyAndEquality) {
    const CUniqueEdge edge = Edge(4, 3, 5, {1, 2, 7}, {3, 4, 9});
    // The key holds column and row in its upper half and the x and y of both ends in the lower, a
    // byte each: 1, 2, 3, 4. Data set 4 and the n values 7 and 9 are not part of it.
    EXPECT_EQ(edge.GetKey(), (uint64_t{3 << 16 | 5} << 32) | 0x01020304u);
    CUniqueEdge fromKey;
    fromKey.SetKey(edge.GetKey());
    // What the key leaves out comes back as fixed values, kAnyDataSet and n 255, so the restored
    // edge gives the same key without being equal to the original.
    EXPECT_EQ(int16_t{fromKey.dataSetId}, CUniqueEdge::kAnyDataSet);
    EXPECT_EQ(uint32_t{fromKey.tileNumber}, uint32_t{edge.tileNumber});
    EXPECT_EQ(fromKey.from, XYNOffset(1, 2, 255));
    EXPECT_EQ(fromKey.to, XYNOffset(3, 4, 255));
    EXPECT_EQ(fromKey.GetKey(), edge.GetKey());

    CUniqueEdge otherN = edge;
    otherN.to.n = 10;
    EXPECT_NE(otherN, edge);
    // Edges that differ only in n share a key, so equal keys do not prove equal edges. IsOtherTile
    // ignores n as well, but another data set counts as another tile.
    EXPECT_EQ(otherN.GetKey(), edge.GetKey());
    EXPECT_FALSE(otherN.IsOtherTile(edge));
    otherN.dataSetId = 5;
    EXPECT_TRUE(otherN.IsOtherTile(edge));

    UniqueGeoID from;
    UniqueGeoID to;
    edge.GetNodes(from, to);
    EXPECT_EQ(from, UniqueGeoID(4, edge.tileNumber, 1, 2, 7));
    EXPECT_EQ(to, UniqueGeoID(4, edge.tileNumber, 3, 4, 9));
}

TEST(UniqueEdge, EdgeBetweenNodesOfNeighbouringTiles) {
    struct Case {
        UniqueGeoID a, b;
        CUniqueEdge expected;
    } cases[] = {
        // Same tile: as given.
        {{1, TileNumber(5, 7), 10, 20, 0},
         {1, TileNumber(5, 7), 30, 40, 0},
         Edge(1, 5, 7, {10, 20, 0}, {30, 40, 0})},
        // A on the west border of column 5, B in column 4: column 4 with A at x = 254.
        {{1, TileNumber(5, 7), 0, 10, 0},
         {1, TileNumber(4, 7), 100, 10, 0},
         Edge(1, 4, 7, {254, 10, 0}, {100, 10, 0})},
        // B on the south border of row 8, A in row 7: row 7 with B at y = 254.
        {{1, TileNumber(5, 7), 50, 100, 0},
         {1, TileNumber(5, 8), 60, 0, 0},
         Edge(1, 5, 7, {50, 100, 0}, {60, 254, 0})},
    };
    // In the second case A lies at x 5 * 254 + 0 = 1270 on the whole map, and 4 * 254 + 254 gives
    // the same, so both nodes fit into column 4. The third case does this with rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.ToString() + " " + c.b.ToString());
        EXPECT_EQ(MakeEdgeBetweenNodes(c.a, c.b), c.expected);
    }
}

class SuperSegmentExpanderTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    CDataAccess& Open(const geofixture::MapDescription& description) {
        const WideString path = Wide(m_tree / "map.lv1");
        geofixture::WriteTestMap(*m_cache, path, description);
        m_access = std::make_unique<CDataAccess>(0, m_cache.get());
        EXPECT_EQ(m_access->Open(path), 0);
        m_expander.SetDataAccess(m_access.get());
        return *m_access;
    }
    // Members are destroyed in reverse order: the expander goes before the access it was given,
    // and the access before the cache.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<CDataAccess> m_access;
    SuperSegmentExpander m_expander;
};

TEST_F(SuperSegmentExpanderTest, StreetAcrossFiveTilesInRoadOrder) {
    Open({.dataSetId = 3, .tiles = geofixture::Street(10, 14, 20, 100, 50, 60)});
    std::vector<CUniqueEdge> chain;
    int32_t first = -1;
    std::vector<int32_t> coordinates;
    // Started from the middle piece, given with its ends turned.
    ASSERT_EQ(
        m_expander.Expand(Edge(3, 12, 20, {254, 100, 0}, {0, 100, 0}), chain, first, &coordinates),
        0);
    ASSERT_EQ(chain.size(), 5u);
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(uint32_t{chain[i].tileNumber}, TileNumber(10 + i, 20)) << i;
        EXPECT_FALSE(chain[i].to < chain[i].from);
    }
    EXPECT_EQ(chain[0].from, XYNOffset(50, 100, 0));
    EXPECT_EQ(first, 0);
    // Every point once, from the first piece's start to the last piece's end.
    const std::vector<int32_t> expected = {
        10 * 254 + 50, 20 * 254 + 100, 11 * 254, 20 * 254 + 100, 12 * 254,      20 * 254 + 100,
        13 * 254,      20 * 254 + 100, 14 * 254, 20 * 254 + 100, 14 * 254 + 60, 20 * 254 + 100};
    // Five pieces give 6 points, or 12 numbers, because a border point such as x 11 * 254 = 2794
    // belongs to two pieces and must appear once.
    EXPECT_EQ(coordinates, expected);
}

TEST_F(SuperSegmentExpanderTest, RealEndsAndVersion0ReadersKeepTheSnippetAlone) {
    for (bool version0 : {false, true}) {
        SCOPED_TRACE(version0);
        // With version 1 the piece ends inside its tile; with version 0 every end is real.
        Open({.dataSetId = 3,
              .tiles =
                  version0
                      ? geofixture::Street(10, 12, 20, 100, 50, 60)
                      : std::vector<geofixture::TileDescription>{{11,
                                                                  20,
                                                                  {},
                                                                  {{1, {{10, 100}, {200, 100}}}},
                                                                  {}}},
              .version0 = version0});
        std::vector<CUniqueEdge> chain;
        int32_t first = -1;
        // With version 0 the piece reaches both borders and has neighbours in columns 10 and 12,
        // yet the chain must stay at one piece.
        const CUniqueEdge start = version0 ? Edge(3, 11, 20, {0, 100, 0}, {254, 100, 0})
                                           : Edge(3, 11, 20, {10, 100, 0}, {200, 100, 0});
        ASSERT_EQ(m_expander.Expand(start, chain, first, nullptr), 0);
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ(chain[0], start);
        EXPECT_EQ(first, 0);
        // The next round writes the same map.lv1, so the access to the old one is dropped before
        // Open is called again.
        m_access.reset();
    }
}

TEST_F(SuperSegmentExpanderTest, RingStopsAtTheFirstSnippet) {
    // Four pieces around the corner of columns 10, 11 and rows 10, 11.
    Open({.dataSetId = 3,
          .tiles = {{10, 10, {}, {{1, {{100, 254}, {254, 100}}}}, {}},
                    {11, 10, {}, {{1, {{0, 100}, {100, 254}}}}, {}},
                    {11, 11, {}, {{1, {{100, 0}, {0, 100}}}}, {}},
                    {10, 11, {}, {{1, {{254, 100}, {100, 0}}}}, {}}}});
    // Each piece ends where the next begins: (254, 100) in tile 10, 10 is (0, 100) in tile 11, 10.
    // The last one ends at (100, 0) in tile 10, 11, which is the starting point (100, 254) again,
    // and the walk must end there without adding the first piece twice.
    std::vector<CUniqueEdge> chain;
    int32_t first = -1;
    ASSERT_EQ(
        m_expander.Expand(Edge(3, 10, 10, {100, 254, 0}, {254, 100, 0}), chain, first, nullptr), 0);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(uint32_t{chain[0].tileNumber}, TileNumber(10, 10));
    EXPECT_EQ(uint32_t{chain[1].tileNumber}, TileNumber(11, 10));
    EXPECT_EQ(uint32_t{chain[2].tileNumber}, TileNumber(11, 11));
    EXPECT_EQ(uint32_t{chain[3].tileNumber}, TileNumber(10, 11));
}

TEST_F(SuperSegmentExpanderTest, LoopAwayFromTheFirstSnippetEnds) {
    // S -> A -> B1 -> C1 -> B2 -> C2, and C2 leads back into B1: a loop that never meets S.
    Open({.dataSetId = 3,
          .tiles = {{9, 10, {}, {{1, {{100, 100}, {254, 100}}}}, {}},
                    {10, 10, {}, {{1, {{0, 100}, {254, 100}}}}, {}},
                    {11, 10, {}, {{1, {{0, 100}, {254, 100}}}, {1, {{254, 150}, {254, 200}}}}, {}},
                    {12, 10, {}, {{1, {{0, 100}, {0, 150}}}, {1, {{0, 200}, {0, 100}}}}, {}}}});
    // C2 ends at (0, 100) in column 12, the same point as (254, 100) in column 11, where B1 ends.
    // Comparing with the first piece alone would never stop this walk; the expected 6 means each
    // piece is taken once.
    std::vector<CUniqueEdge> chain;
    int32_t first = -1;
    ASSERT_EQ(
        m_expander.Expand(Edge(3, 9, 10, {100, 100, 0}, {254, 100, 0}), chain, first, nullptr), 0);
    EXPECT_EQ(chain.size(), 6u);
}

TEST_F(SuperSegmentExpanderTest, MissingLineGivesTheReaderCode) {
    Open({.dataSetId = 3, .tiles = geofixture::Street(10, 11, 20, 100, 50, 60)});
    // Filled beforehand to show that a failed Expand empties the chain instead of leaving old
    // edges in it.
    std::vector<CUniqueEdge> chain{Edge(1, 1, 1, {}, {})};
    int32_t first = 5;
    EXPECT_EQ(m_expander.Expand(Edge(3, 10, 20, {1, 1, 0}, {2, 2, 0}), chain, first, nullptr),
              geoerr::Unknown);
    EXPECT_TRUE(chain.empty());
    // Without SetDataAccess there is no map to read, and Expand answers with the same code as for
    // a missing line.
    SuperSegmentExpander unbound;
    EXPECT_EQ(unbound.Expand(Edge(3, 10, 20, {50, 100, 0}, {254, 100, 0}), chain, first, nullptr),
              geoerr::Unknown);
}
