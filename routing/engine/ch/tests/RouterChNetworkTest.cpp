// The router's network as the contraction-hierarchies walks see it, on a generated network of
// two countries: every link is listed at both of its ends with its stored end nodes, priced
// both ways as the reference prices the edge (also when a route's links are priced through the
// thread's record pool, from tile to tile in any direction), and every generated turn ban is a
// ban at its node unless its exemptions lift it.

#include "routing/engine/ch/RouterChNetwork.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/TileRecordPool.h"
#include "testing/NetworkTestSupport.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kx {
namespace {

ChKxNode NodeOf(const fixtures::GeneratedNode& node) {
    return ChKxNode{node.country, node.tile, node.index};
}

class RouterChNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = fixtures::GenerateRoadNetwork({.seed = 11, .nodeCount = 1500});
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, m_stored)) {
            const std::string name = "c" + std::to_string(file.code);
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    // The position of the edge's link among the node's links; -1 when not listed.
    static int32_t PositionOf(const std::vector<ChNetLink>& links,
                              const fixtures::StoredEdge& stored) {
        for (size_t k = 0; k < links.size(); ++k) {
            if (links[k].id.tile == stored.tile && links[k].id.index == stored.index) {
                return static_cast<int32_t>(k);
            }
        }
        return -1;
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    fixtures::GeneratedNetwork m_network;
    std::vector<fixtures::StoredEdge> m_stored;
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
};

TEST_F(RouterChNetworkTest, LinksAndPricesMatchTheReference) {
    // Maluses of classes and kinds of road alone (no special segments), which the network
    // keeps as it works them out.
    rtg::RouterParameter roadKinds;
    for (int c = 0; c < 8; ++c) {
        roadKinds.NetworkClassMalus[c] = static_cast<int16_t>(70 - 10 * c);
    }
    roadKinds.UrbanSegmentsMalus = 45;
    roadKinds.RampSegmentsMalus = 20;
    roadKinds.ResidentialSegmentsMalus = 35;
    roadKinds.BlockedSegmentsMalus = 300;
    // One network through every set, and a network a set that takes over the maluses the one
    // before kept, as a router's routes do: a set priced with what was worked out for the set
    // before fails here.
    const RouterChNetwork lasting(m_router);
    ChSegmentMaluses kept;
    for (const rtg::RouterParameter& parameters :
         {rtg::RouterParameter(), roadKinds, rtgtest::AllMaluses(), rtg::RouterParameter()}) {
        ASSERT_EQ(m_router.SetParams(parameters), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(parameters);
        const RouterChNetwork fresh(m_router, &kept);
        for (const RouterChNetwork* each : {&lasting, &fresh}) {
            const RouterChNetwork& network = *each;
            std::vector<ChNetLink> links;
            int64_t priced = 0;
            for (size_t e = 0; e < m_network.edges.size(); ++e) {
                const fixtures::GeneratedEdge& edge = m_network.edges[e];
                if (edge.kind != fixtures::edgekind::Link) {
                    continue;
                }
                const ChKxNode from = NodeOf(m_network.nodes[edge.from]);
                const ChKxNode to = NodeOf(m_network.nodes[edge.to]);
                network.Links(to, links);
                ASSERT_GE(PositionOf(links, m_stored[e]), 0) << "edge " << e;
                network.Links(from, links);
                const int32_t k = PositionOf(links, m_stored[e]);
                ASSERT_GE(k, 0) << "edge " << e;
                const ChNetLink& link = links[static_cast<size_t>(k)];
                ASSERT_TRUE((link.first == from && link.second == to) ||
                            (link.first == to && link.second == from))
                    << "edge " << e;
                const bool along = link.first == from;
                for (const bool forward : {true, false}) {
                    const int32_t expected = fixtures::ReferenceLinkPrice(reference, edge, forward);
                    const ChLinkPrice price = network.Price(link, forward ? along : !along);
                    EXPECT_EQ(price.cost,
                              expected == fixtures::kReferenceImpassable ? kChInfinity : expected)
                        << "edge " << e;
                    ++priced;
                }
            }
            EXPECT_GT(priced, 2000);
        }
    }
}

TEST_F(RouterChNetworkTest, GeneratedBansAreBansAtTheirNodes) {
    const RouterChNetwork network(m_router);
    ASSERT_FALSE(m_network.bans.empty());
    std::vector<ChNetLink> links;
    [[maybe_unused]] int32_t exempted = 0;
    for (const fixtures::GeneratedTurnBan& ban : m_network.bans) {
        const ChKxNode node = NodeOf(m_network.nodes[ban.node]);
        network.Links(node, links);
        const int32_t entering = PositionOf(links, m_stored[ban.fromEdge]);
        const int32_t leaving = PositionOf(links, m_stored[ban.toEdge]);
        ASSERT_GE(entering, 0);
        ASSERT_GE(leaving, 0);
        const auto key = static_cast<uint8_t>(entering | leaving << 4);
        int32_t extra = 0;
        const bool passable = rtg::BannedTurnPassable(m_router.Params(), ban.exemptions, extra);
        EXPECT_EQ(network.IsBannedTurn(node, key), !passable) << "ban at node " << ban.node;
        exempted += passable ? 1 : 0;
    }
}

// A route's links priced one after the other through the pool, as a full route prices its path:
// each tile is met from a tile beside it, a corner away (a column one way and a row the other)
// or farther, and every price is the reference's.
TEST_F(RouterChNetworkTest, PricesThroughThePoolDoNotDependOnTheTileMetBefore) {
    ASSERT_EQ(m_router.SetParams(rtg::RouterParameter()), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(rtg::RouterParameter());
    struct Priced {
        size_t edge;
        ChNetLink link;
        bool along;
    };
    // One link of each tile, found through the network as the walks find it.
    std::map<std::pair<uint16_t, uint32_t>, Priced> byTile;
    {
        const RouterChNetwork network(m_router);
        std::vector<ChNetLink> links;
        for (size_t e = 0; e < m_network.edges.size(); ++e) {
            const fixtures::GeneratedEdge& edge = m_network.edges[e];
            if (edge.kind != fixtures::edgekind::Link) {
                continue;
            }
            const ChKxNode from = NodeOf(m_network.nodes[edge.from]);
            network.Links(from, links);
            const int32_t k = PositionOf(links, m_stored[e]);
            ASSERT_GE(k, 0) << "edge " << e;
            const ChNetLink& link = links[static_cast<size_t>(k)];
            byTile.try_emplace({link.id.country, link.id.tile},
                               Priced{e, link, link.first == from});
        }
    }
    const auto at = [&](uint16_t country, uint32_t tile, int32_t dx, int32_t dy) {
        const auto column = static_cast<uint16_t>(static_cast<int32_t>(tile >> 16) + dx);
        const auto row = static_cast<uint16_t>(static_cast<int32_t>(tile & 0xFFFF) + dy);
        const auto found = byTile.find({country, static_cast<uint32_t>(column) << 16 | row});
        return found != byTile.end() ? &found->second : nullptr;
    };
    // Four tiles far from the others, met in between so that the network keeps no cursor on
    // the tile met before those.
    std::vector<const Priced*> far;
    for (auto it = byTile.rbegin(); it != byTile.rend() && far.size() < 4; ++it) {
        far.push_back(&it->second);
    }
    ASSERT_EQ(far.size(), 4U);
    const auto farAway = [&](uint32_t tile) {
        return std::none_of(far.begin(), far.end(), [&](const Priced* f) {
            const auto dx =
                static_cast<int32_t>(f->link.id.tile >> 16) - static_cast<int32_t>(tile >> 16);
            const auto dy = static_cast<int32_t>(f->link.id.tile & 0xFFFF) -
                            static_cast<int32_t>(tile & 0xFFFF);
            return std::abs(dx) <= 2 && std::abs(dy) <= 2;
        });
    };
    // Corners both ways round: A, the tile a column up (B), the tile a row down from B (C);
    // and A, a row up, a column down from there.
    std::vector<std::vector<const Priced*>> orders;
    for (const auto& [key, a] : byTile) {
        for (const bool columnFirst : {true, false}) {
            const Priced* b =
                columnFirst ? at(key.first, key.second, 1, 0) : at(key.first, key.second, 0, 1);
            const Priced* c =
                columnFirst ? at(key.first, key.second, 1, -1) : at(key.first, key.second, -1, 1);
            if (b == nullptr || c == nullptr || !farAway(key.second)) {
                continue;
            }
            // A to B to C by steps, then across the corner from A to C and from C to A.
            std::vector<const Priced*> order{&a, b, c};
            for (const Priced* corner : {&a, c}) {
                order.insert(order.end(), far.begin(), far.end());
                order.push_back(corner);
                order.push_back(corner == &a ? c : &a);
            }
            orders.push_back(order);
        }
    }
    ASSERT_GT(orders.size(), 5U);
    rtg::TileRecordPool* pool = m_router.Context().pool;
    ASSERT_NE(pool, nullptr);
    for (const bool oneScope : {true, false}) {
        const RouterChNetwork network(m_router);
        std::optional<rtg::TileRecordPool::Scope> all;
        if (oneScope) {
            all.emplace(*pool, m_router.Context().blocks);
        }
        for (const std::vector<const Priced*>& order : orders) {
            const rtg::TileRecordPool::Scope scope(*pool, m_router.Context().blocks);
            for (const Priced* each : order) {
                const fixtures::GeneratedEdge& edge = m_network.edges[each->edge];
                for (const bool forward : {true, false}) {
                    const int32_t expected = fixtures::ReferenceLinkPrice(reference, edge, forward);
                    const ChLinkPrice price =
                        network.Price(each->link, forward ? each->along : !each->along);
                    ASSERT_EQ(price.cost,
                              expected == fixtures::kReferenceImpassable ? kChInfinity : expected)
                        << "edge " << each->edge;
                }
            }
            network.ReleaseTiles();
        }
    }
}

} // namespace
} // namespace kx
