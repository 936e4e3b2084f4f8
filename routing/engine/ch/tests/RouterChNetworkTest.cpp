// The router's network as the contraction-hierarchies walks see it, on a generated network of
// two countries: every link is listed at both of its ends with its stored end nodes, priced
// both ways as the reference prices the edge, and every generated turn ban is a ban at its
// node unless its exemptions lift it.

#include "routing/engine/ch/RouterChNetwork.h"

#include "kernel/geoaccess/DataAccessManager.h"
#include "routing/engine/search/ExpansionRules.h"
#include "testing/NetworkTestSupport.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace kx
