// Tracing a link over continuation nodes at both ends of a tile's link table.

#include "routing/engine/lister/LinkChainTracer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using rtg::lister::ChainPair;

// Nodes 0..n-1 with geo ids (tile 9, x = index); links given as node pairs in table order.
class DrawnTile : public rtg::lister::ChainTile {
public:
    // steps: the tile steps of the links' second ends (0 where not given).
    DrawnTile(uint16_t nodes, const std::vector<std::pair<uint16_t, uint16_t>>& links,
              const std::vector<uint16_t>& steps = {})
        : m_nNodes(nodes) {
        for (size_t k = 0; k < links.size(); ++k) {
            const auto [a, b] = links[k];
            const uint16_t step = k < steps.size() ? steps[k] : 0;
            const auto w1 = static_cast<uint16_t>((a << 2) | (step << 14));
            const uint16_t w2 = b;
            m_Table.insert(m_Table.end(),
                           {static_cast<uint8_t>(w1), static_cast<uint8_t>(w1 >> 8),
                            static_cast<uint8_t>(w2), static_cast<uint8_t>(w2 >> 8), 0, 0, 0});
        }
    }
    bool FindNode(const UniqueGeoID& node, uint16_t& index) override {
        if (node.tileNumber != 9 || node.offset.x >= m_nNodes) {
            return false;
        }
        index = node.offset.x;
        return true;
    }
    UniqueGeoID NodeId(uint16_t index) override {
        return UniqueGeoID(49, 9, static_cast<uint8_t>(index), 0, 0);
    }
    uint8_t NodeNibble(uint16_t index) override { return continuation.count(index) ? 15 : 0; }
    std::span<const uint8_t> LinkTable() override { return m_Table; }

    std::map<uint16_t, bool> continuation;

private:
    uint16_t m_nNodes;
    std::vector<uint8_t> m_Table;
};

std::vector<std::pair<int, int>> Pairs(const std::vector<ChainPair>& chain) {
    std::vector<std::pair<int, int>> out;
    for (const ChainPair& pair : chain) {
        out.emplace_back(pair.a.offset.x, pair.b.offset.x);
    }
    return out;
}

TEST(LinkChainTracer, StepsOverContinuationNodesAtBothEnds) {
    // 0 - 1 - 2 - 3 - 4 with 1 and 3 continuation nodes; 2 is a junction with a spur to 5.
    DrawnTile tile(6, {{1, 0}, {1, 2}, {2, 3}, {3, 4}, {2, 5}});
    tile.continuation = {{1, true}, {3, true}};
    rtg::lister::LinkChainTracer tracer;
    std::vector<ChainPair> chain;
    ASSERT_EQ(tracer.Trace(tile, tile.NodeId(2), tile.NodeId(3), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{2, 3}, {3, 4}}));
    ASSERT_EQ(tracer.Trace(tile, tile.NodeId(1), tile.NodeId(2), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(chain[0].record, 0U);
    EXPECT_EQ(chain[1].record, 1U);
}

// A link whose both ends continue: 0 - 1 - 2 - 3 with 1 and 2 continuation nodes. Traced
// from its middle link, from either orientation, the chain runs from 0 to 3.
TEST(LinkChainTracer, AChainContinuedAtBothEndsRunsFromJunctionToJunction) {
    DrawnTile tile(4, {{0, 1}, {2, 1}, {2, 3}});
    tile.continuation = {{1, true}, {2, true}};
    rtg::lister::LinkChainTracer tracer;
    std::vector<ChainPair> chain;
    ASSERT_EQ(tracer.Trace(tile, tile.NodeId(1), tile.NodeId(2), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(chain[0].record, 0U);
    EXPECT_EQ(chain[1].record, 1U);
    EXPECT_EQ(chain[2].record, 2U);
    ASSERT_EQ(tracer.Trace(tile, tile.NodeId(2), tile.NodeId(1), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{3, 2}, {2, 1}, {1, 0}}));
}

// A link whose second end lies in the neighbour tile (tile step 1) ends at that tile's node of
// the same index, none of this tile's: it neither joins the pair nor continues the chain.
TEST(LinkChainTracer, AnEndInANeighbourTileIsNoneOfTheTilesNodes) {
    // 0 - 1 - 2 with 1 a continuation node, and a link from 3 to node 1 of the tile at x + 1.
    DrawnTile tile(4, {{0, 1}, {1, 2}, {3, 1}}, {0, 0, 1});
    tile.continuation = {{1, true}};
    rtg::lister::LinkChainTracer tracer;
    std::vector<ChainPair> chain;
    ASSERT_EQ(tracer.Trace(tile, tile.NodeId(1), tile.NodeId(2), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    DrawnTile away(4, {{0, 1}, {1, 3}}, {0, 1});
    EXPECT_EQ(tracer.Trace(away, away.NodeId(1), away.NodeId(3), chain),
              rtg::lister::kLinkNotFound);
}

TEST(LinkChainTracer, PairWithoutALinkIsNotFound) {
    DrawnTile tile(4, {{0, 1}, {1, 2}});
    rtg::lister::LinkChainTracer tracer;
    std::vector<ChainPair> chain;
    EXPECT_EQ(tracer.Trace(tile, tile.NodeId(0), tile.NodeId(2), chain),
              rtg::lister::kLinkNotFound);
    EXPECT_EQ(tracer.Trace(tile, tile.NodeId(0), UniqueGeoID(49, 8, 1, 0, 0), chain),
              rtg::lister::kLinkNotFound);
    // A ring of continuation nodes ends after one round.
    DrawnTile ring(3, {{0, 1}, {1, 2}, {2, 0}});
    ring.continuation = {{0, true}, {1, true}, {2, true}};
    ASSERT_EQ(tracer.Trace(ring, ring.NodeId(0), ring.NodeId(1), chain), 0);
    EXPECT_LE(chain.size(), 7U);
}

} // namespace
