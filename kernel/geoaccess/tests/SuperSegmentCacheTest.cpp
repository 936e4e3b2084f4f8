/*
 * Checks that a super segment cache numbers its entries from 0 in the order of adding and leads
 * from an edge to the newest entry holding it. The helper that turns edges and picks the smallest
 * of a chain is tested alongside, as is the edge order that defines smallest.
 */
#include "kernel/geoaccess/cursors/SuperSegmentCache.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace {

// Data set 1 and zero y and n throughout, so two edges differ just in the tile or an x offset.
CUniqueEdge Edge(uint32_t tile, uint8_t fromX, uint8_t toX) {
    CUniqueEdge edge;
    edge.dataSetId = 1;
    edge.tileNumber = tile;
    edge.from.Set(fromX, 0, 0);
    edge.to.Set(toX, 0, 0);
    return edge;
}

} // namespace

TEST(SuperSegmentCache, IndicesFollowTheOrderOfAdding) {
    kx::CSuperSegmentCache cache;
    int32_t index = -1;
    EXPECT_FALSE(cache.Find(Edge(1, 1, 2), index));

    EXPECT_EQ(cache.AddEdge(Edge(1, 1, 2)), 0);
    // A repeated edge gets a super segment of its own instead of index 0 again, and Find then
    // answers the newer one.
    EXPECT_EQ(cache.AddEdge(Edge(1, 1, 2)), 1);
    EXPECT_TRUE(cache.Find(Edge(1, 1, 2), index));
    EXPECT_EQ(index, 1);

    const std::vector<CUniqueEdge> chain = {Edge(2, 1, 2), Edge(1, 1, 2), Edge(3, 4, 5)};
    EXPECT_EQ(cache.AddSuperSegment(chain), 2);
    EXPECT_TRUE(cache.Find(Edge(1, 1, 2), index)); // moved to the newer super segment
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(cache.Find(Edge(3, 4, 5), index));
    EXPECT_EQ(index, 2);
    // Exact equality: another n or data set is another edge.
    CUniqueEdge other = Edge(3, 4, 5);
    other.to.n = 1;
    EXPECT_FALSE(cache.Find(other, index));
    other = Edge(3, 4, 5);
    other.dataSetId = 2;
    EXPECT_FALSE(cache.Find(other, index));

    CUniqueEdge first;
    cache.GetFirstEdge(2, first);
    EXPECT_EQ(first, Edge(2, 1, 2));
    std::vector<CUniqueEdge> edges;
    cache.GetSuperSegment(2, edges);
    EXPECT_EQ(edges, chain);
}

TEST(SuperSegmentCache, ClearForgetsTheIndexToo) {
    // After Clear no edge may lead to a super segment that is gone.
    kx::CSuperSegmentCache cache;
    cache.AddEdge(Edge(1, 1, 2));
    cache.AddEdge(Edge(1, 3, 4));
    cache.Clear();
    int32_t index = -1;
    EXPECT_FALSE(cache.Find(Edge(1, 3, 4), index));
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.AddEdge(Edge(1, 5, 6)), 0);
}

TEST(SuperSegmentCache, CollectEdgesNormalisesAndFindsTheSmallest) {
    const std::list<CUniqueEdge> chain = {Edge(5, 9, 3), Edge(4, 7, 2), Edge(4, 1, 6),
                                          Edge(4, 1, 6)};
    std::vector<CUniqueEdge> edges;
    int32_t smallest = -1;
    // An edge whose from lies behind its to comes out turned, 9 to 3 as 3 to 9. Tile 4 sorts
    // before 5 and from x 1 before 2, so index 2 wins.
    SuperSegmentHelper::CollectEdges(chain, edges, smallest);
    EXPECT_EQ(edges, (std::vector<CUniqueEdge>{Edge(5, 3, 9), Edge(4, 2, 7), Edge(4, 1, 6),
                                               Edge(4, 1, 6)}));
    EXPECT_EQ(smallest, 2); // the first of two equal smallest edges

    // The vector still holds the four edges from above, so a front edge of tile 9 shows that the
    // output is replaced, not appended to.
    SuperSegmentHelper::CollectEdges(std::vector<CUniqueEdge>{Edge(9, 2, 1)}, edges, smallest);
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(edges.front(), Edge(9, 1, 2));
}

TEST(SuperSegmentCache, EdgeOrder) {
    // Tile number unsigned first, then data set id signed, then the from and to offsets.
    CUniqueEdge high = Edge(0x80000000u, 0, 0);
    // Read as signed, 0x80000000 would be negative and sort before tile 1.
    EXPECT_LT(Edge(1, 9, 9), high);
    CUniqueEdge negative = Edge(1, 9, 9);
    negative.dataSetId = -1;
    EXPECT_LT(negative, Edge(1, 0, 0));
    EXPECT_LT(Edge(1, 1, 9), Edge(1, 2, 0));
    EXPECT_LT(Edge(1, 1, 1), Edge(1, 1, 2));
}
