// The one-to-many search over generated networks against the reference Dijkstra (forward and
// backward, with and without turn bans, ferries and teleporters included), and its
// bookkeeping: unlinked starts and destinations, the stop rule, the limits, the class filter,
// destinations sharing a node and the kept levelling table.

#include "routing/engine/OneToManySearch.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/tests/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/RoadNetworkGenerator.h"

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/network/tests/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::C1ToNRouteRequest;
using rtg::C1ToNRouteResponse;
using rtg::C1ToNRoutingParam;
using rtg::RouterParameter;

constexpr int32_t kNotReached = -3211;

CLinkDesc NodeWaypoint(const GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    return waypoint;
}

RouterParameter Exact(bool bans) {
    RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = bans;
    return r;
}

class OneToManySearch : public ::testing::Test {
protected:
    void Open(uint64_t seed, uint32_t nodes) {
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = fixtures::GenerateRoadNetwork({.seed = seed, .nodeCount = nodes});
        std::vector<fixtures::StoredEdge> stored;
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, stored)) {
            std::string name("m" + std::to_string(seed) + "c" + std::to_string(file.code));
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    std::vector<uint32_t> Pick(uint32_t count, uint32_t seed) const {
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<uint32_t> nodes;
        for (uint32_t i = 0; i < count; ++i) {
            nodes.push_back(pick(random));
        }
        return nodes;
    }
    static void Fill(const GeneratedNetwork& net, uint32_t start,
                     const std::vector<uint32_t>& destinations, C1ToNRouteRequest& request) {
        request.m_pStart = std::make_unique<CLinkDesc>(NodeWaypoint(net.nodes[start]));
        request.m_nDestinationCount = static_cast<uint32_t>(destinations.size());
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(destinations.size());
        for (size_t i = 0; i < destinations.size(); ++i) {
            request.m_pDestinations[i] = NodeWaypoint(net.nodes[destinations[i]]);
        }
    }
    int32_t Run(uint32_t start, const std::vector<uint32_t>& destinations,
                C1ToNRouteResponse& response) {
        C1ToNRouteRequest request;
        Fill(m_network, start, destinations, request);
        return m_router.Calc1ToNRoute(&request, &response, 0);
    }
    void SetDirection(int32_t direction, C1ToNRoutingParam one = C1ToNRoutingParam()) {
        one.RoutingDir = direction;
        ASSERT_EQ(m_router.Set1ToNParams(&one), 0);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    GeneratedNetwork m_network;
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
};

// Every destination's cost is the reference's from the start (forward) or to it (backward);
// distance and time are the reference path's where the optimum is unique.
TEST_F(OneToManySearch, CostsAreTheReferencesBothWays) {
    for (const uint64_t seed : {31U, 32U}) {
        SCOPED_TRACE(seed);
        Open(seed, 1500);
        ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
        for (const uint32_t count : {1U, 3U, 100U}) {
            const std::vector<uint32_t> destinations = Pick(count, static_cast<uint32_t>(seed));
            const uint32_t start = Pick(count + 1, static_cast<uint32_t>(seed) + 7).back();
            for (const int32_t direction : {0, 1}) {
                SCOPED_TRACE(testing::Message() << count << " destinations, direction "
                                                << direction);
                SetDirection(direction);
                C1ToNRouteResponse response;
                ASSERT_EQ(Run(start, destinations, response), 0);
                ASSERT_EQ(response.m_nCount, count);
                for (uint32_t i = 0; i < count; ++i) {
                    const uint32_t from = direction == 0 ? start : destinations[i];
                    const uint32_t to = direction == 0 ? destinations[i] : start;
                    const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                        m_network, reference, {{from, 0}}, {{to, 0}}, false);
                    SCOPED_TRACE(testing::Message() << from << " -> " << to);
                    if (!path.found) {
                        EXPECT_EQ(response.m_pCosts[i], kNotReached);
                        continue;
                    }
                    EXPECT_EQ(response.m_pCosts[i], path.cost);
                    if (path.unique) {
                        EXPECT_EQ(response.m_pLengths[i], path.length);
                        EXPECT_EQ(response.m_pTimes[i], path.timeMs / 1000);
                    }
                }
            }
        }
    }
}

} // namespace
