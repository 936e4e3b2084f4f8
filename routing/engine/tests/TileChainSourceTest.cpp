// The link chain tracer on a tile written as its network and description records: links split
// by continuation nodes (node value 15) are traced over them, and positions that name no node
// are not found.

#include "routing/engine/lister/TileChainSource.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "routing/engine/lister/LinkChainTracer.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using rtg::lister::ChainPair;

// Nodes 0..5 at x = 10 * i; links (1,0), (1,2), (2,3), (3,4), (2,5); 1 and 3 continue the road.
struct WrittenTile {
    // Network and description records are built from the same node order and link list, so node i
    // and link k have the same index in both. A change to the list must keep the two in step.
    WrittenTile() {
        fixtures::NetworkRecord net;
        fixtures::DescriptionRecord description;
        const std::vector<std::pair<uint16_t, uint16_t>> links{
            {1, 0}, {1, 2}, {2, 3}, {3, 4}, {2, 5}};
        net.nodes.resize(6);
        for (uint16_t i = 0; i < 6; ++i) {
            description.nodes.push_back({static_cast<uint8_t>(10 * i), 20, 0});
        }
        // Nodes 1 and 3 carry the value 15 that lets a chain run on; the other nodes keep 0 and
        // end it.
        net.nodes[1].value = 15;
        net.nodes[3].value = 15;
        for (uint16_t k = 0; k < links.size(); ++k) {
            const auto [a, b] = links[k];
            net.links.push_back({.nodeA = a, .nodeB = b, .length = 100});
            // Each link is entered at both of its nodes, so it can be reached from either end
            // whichever way it was written.
            net.nodes[a].references.push_back(fixtures::LinkReference(k));
            net.nodes[b].references.push_back(fixtures::LinkReference(k));
            description.routeDescriptions.push_back(0);
        }
        networkBytes = fixtures::BuildNetworkRecord(net);
        descriptionBytes = fixtures::BuildDescriptionRecord(description);
        // The byte vectors are members declared before the two records, so they are built first
        // and destroyed last.
        EXPECT_EQ(network.Attach(networkBytes.data(), networkBytes.data() + networkBytes.size()),
                  0);
        EXPECT_EQ(descriptionRecord.Attach(descriptionBytes.data(),
                                           descriptionBytes.data() + descriptionBytes.size()),
                  0);
    }
    // Must give the same coordinates as the description record: node 3 is x 30, y 20.
    UniqueGeoID Node(uint8_t i) const { return UniqueGeoID(49, kTile, 10 * i, 20, 0); }

    static constexpr uint32_t kTile = fixtures::TileNumber(3, 4);
    std::vector<uint8_t> networkBytes;
    std::vector<uint8_t> descriptionBytes;
    NetworkTileRecord network;
    RouteDescriptionRecord descriptionRecord;
};

// Turns positions back into node indexes, 30 / 10 = 3. The division drops remainders, so it suits
// only positions that are nodes.
std::vector<std::pair<int, int>> Pairs(const std::vector<ChainPair>& chain) {
    std::vector<std::pair<int, int>> out;
    for (const ChainPair& pair : chain) {
        out.emplace_back(pair.a.offset.x / 10, pair.b.offset.x / 10);
    }
    return out;
}

TEST(TileChainSource, TracesOverContinuationNodesOfTheRecords) {
    WrittenTile tile;
    rtg::lister::TileChainSource source(49, WrittenTile::kTile, tile.network,
                                        tile.descriptionRecord);
    EXPECT_EQ(source.NodeNibble(1), 15);
    EXPECT_EQ(source.NodeNibble(2), 0);
    // The tile has six nodes; an index past them reads as 0, an ordinary node.
    EXPECT_EQ(source.NodeNibble(60), 0);
    EXPECT_EQ(source.LinkTable().size(), 5U * 7U);
    rtg::lister::LinkChainTracer tracer;
    std::vector<ChainPair> chain;
    // Node 2 has value 0 and stops the chain at its start, while node 3 carries it on to node 4.
    ASSERT_EQ(tracer.Trace(source, tile.Node(2), tile.Node(3), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{2, 3}, {3, 4}}));
    // The chain grows backwards too: node 1 leads to node 0. That link is stored as (1, 0) but
    // comes out as 0 to 1, in the direction of travel. The vector is reused and holds just the new
    // chain.
    ASSERT_EQ(tracer.Trace(source, tile.Node(1), tile.Node(2), chain), 0);
    EXPECT_EQ(Pairs(chain), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    // The record number is the link's place in the list: (1, 2) is link 1.
    EXPECT_EQ(chain[1].record, 1U);
    EXPECT_EQ(chain[0].a.level, 49);

    // A position between nodes, another tile and a pair without a link.
    uint16_t index = 0;
    EXPECT_FALSE(source.FindNode(UniqueGeoID(49, WrittenTile::kTile, 15, 20, 0), index));
    EXPECT_FALSE(source.FindNode(UniqueGeoID(49, WrittenTile::kTile + 1, 10, 20, 0), index));
    // Both nodes exist, but they meet only through node 1, and the tracer wants a link that joins
    // the pair directly.
    EXPECT_EQ(tracer.Trace(source, tile.Node(0), tile.Node(2), chain), rtg::lister::kLinkNotFound);
}

} // namespace
