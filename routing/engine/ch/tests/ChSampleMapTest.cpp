// Mode 6 on the sample map: the data tool's building step makes the ".chData" file, the
// router loads it into the query program, and every route between two nodes of the map costs
// what the router's exact network search finds (ferries into the second country included),
// with full routes joined segment by segment; the mode-6 matrix of all nodes equals the
// one-to-many matrix cell by cell. A full route reads its path's tiles through the thread's
// record pool and leaves none of the pool's records held when it returns.

#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/ch/ChRouter.h"
#include "routing/engine/search/TileRecordPool.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "platform/fs/FileSystem.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kx {
namespace {

rtg::RouterParameter Exact(int32_t mode) {
    rtg::RouterParameter r;
    r.RoutingMode = mode;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

// A waypoint linked to the node at (x, y) from a location `off` map units beside it.
CLinkDesc AtNode(const CUniqueID& node, int32_t x, int32_t y, int32_t type, int32_t off = 0) {
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = node;
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
    link.m_pLocationCoordinate =
        std::make_unique<LinkPoint>(LinkPoint{double(x + off), double(y - off)});
    return waypoint;
}

class ChSampleMap : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_folder.Path() + "/none.ini").c_str()));
        m_built = mapfixture::BuildSampleMap(m_folder.Path() + "/", *m_manager->GetFileCache());
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_folder.Path() + "/").c_str())), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        const std::string path = m_folder.Path() + "/sample.chData";
        ASSERT_EQ(chtools::BuildChData(m_router, Exact(0), path), 0);
        ChData* data = m_router.getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
        ASSERT_TRUE(m_router.HasQueryClient());
        data->setDataPath(path);
        ASSERT_EQ(data->load(), 0);
        for (const mapfixture::BuiltCountry& c : m_built.countries) {
            for (const mapfixture::BuiltNode& node : c.nodes) {
                m_nodes.push_back({CUniqueID(c.code, node.tile, node.index), node.x, node.y});
            }
        }
        ASSERT_GT(m_nodes.size(), 10U);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    int32_t Route(int32_t mode, bool onlyTotals, size_t from, size_t to,
                  rtg::C1To1RouteResponse& response, int32_t off = 0) {
        rtg::RouterParameter parameters = Exact(mode);
        parameters.OnlyCostDistTimeForCH = onlyTotals;
        EXPECT_EQ(m_router.SetParams(parameters), 0);
        rtg::C1To1RouteRequest request;
        request.m_nWaypointCount = 2;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        request.m_pWaypoints[0] =
            AtNode(m_nodes[from].id, m_nodes[from].x, m_nodes[from].y, 0, off);
        request.m_pWaypoints[1] = AtNode(m_nodes[to].id, m_nodes[to].x, m_nodes[to].y, 2, -off);
        return m_router.CalcRoute(&request, &response, 0);
    }

    struct Node {
        CUniqueID id;
        int32_t x;
        int32_t y;
    };
    ScratchFolder m_folder{"ch-sample"};
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    ChRouter m_router;
    std::vector<Node> m_nodes;
};

TEST_F(ChSampleMap, RoutesCostWhatTheNetworkSearchFinds) {
    int32_t compared = 0;
    int32_t connections = 0;
    for (size_t from = 0; from < m_nodes.size(); from += 3) {
        for (size_t to = 1; to < m_nodes.size(); to += 4) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            rtg::C1To1RouteResponse network;
            const int32_t exact = Route(rtg::routingmode::Uni, false, from, to, network);
            rtg::C1To1RouteResponse totals;
            const int32_t ch =
                Route(rtg::routingmode::ContractionHierarchies, true, from, to, totals);
            if (exact != 0) {
                EXPECT_NE(ch, 0) << exact;
                continue;
            }
            ASSERT_EQ(ch, 0);
            EXPECT_EQ(totals.m_pRoute->m_nRouteCost, network.m_pRoute->m_nRouteCost);
            rtg::C1To1RouteResponse full;
            ASSERT_EQ(Route(rtg::routingmode::ContractionHierarchies, false, from, to, full), 0);
            ASSERT_GE(full.m_pRoute->NodeCount(), 2U);
            // The segments join the path's nodes as the router's own check reads them.
            const rtg::CEngineRoute& route = *full.m_pRoute;
            rtg::CRouteDescription description;
            description.nodes = route.m_pNodeIDs;
            int64_t cost = 0;
            for (const rtg::CRouteSegment& segment : route.m_pSegments) {
                rtg::RouteDescriptionSegment s;
                s.segment = segment.id;
                if ((segment.flags & rtg::segmentflag::Ferry) != 0) {
                    s.kind = rtg::RouteDescriptionSegment::kFerry;
                    ++connections;
                } else if ((segment.flags & rtg::segmentflag::Teleporter) != 0) {
                    s.kind = rtg::RouteDescriptionSegment::kTeleporter;
                    ++connections;
                } else {
                    s.reverse = (segment.flags & rtg::segmentflag::Along) == 0;
                }
                description.segments.push_back(s);
                cost += segment.cost;
            }
            EXPECT_TRUE(m_router.CheckRoute(description));
            EXPECT_EQ(cost, route.m_nRouteCost);
            EXPECT_EQ(route.m_pNodeIDs.front(), network.m_pRoute->m_pNodeIDs.front());
            EXPECT_EQ(route.m_pNodeIDs.back(), network.m_pRoute->m_pNodeIDs.back());
            // The network search counts no length for a ferry segment.
            bool ferry = false;
            for (const rtg::CRouteSegment& segment : network.m_pRoute->m_pSegments) {
                ferry = ferry || (segment.flags & rtg::segmentflag::Ferry) != 0;
            }
            if (!ferry) {
                EXPECT_EQ(route.m_nTotalLength, network.m_pRoute->m_nTotalLength);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
    // Routes over the ferry into the second country are among them.
    EXPECT_GT(connections, 0);
}

// A full mode-6 route ties its waypoints to the network as the network search's route does:
// each route link has the linked point, the location beside it and the approach, and lies on
// the route's first or last segment, where the route lister looks for the waypoint.
TEST_F(ChSampleMap, RouteLinksAreTheNetworkSearchs) {
    constexpr int32_t kBeside = 7; // map units between location and linked node
    int32_t compared = 0;
    for (size_t from = 0; from < m_nodes.size(); from += 5) {
        for (size_t to = 2; to < m_nodes.size(); to += 7) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            rtg::C1To1RouteResponse network;
            rtg::C1To1RouteResponse full;
            if (from == to ||
                Route(rtg::routingmode::Uni, false, from, to, network, kBeside) != 0 ||
                network.m_pRoute->NodeCount() < 3) {
                continue;
            }
            ASSERT_EQ(
                Route(rtg::routingmode::ContractionHierarchies, false, from, to, full, kBeside), 0);
            const rtg::CEngineRoute& route = *full.m_pRoute;
            ASSERT_EQ(route.m_RouteLinks.size(), 2U);
            EXPECT_EQ(route.m_RouteLinks[0].segmentIndex, 0);
            EXPECT_EQ(route.m_RouteLinks[1].segmentIndex,
                      static_cast<int32_t>(route.NodeCount()) - 2);
            for (size_t k = 0; k < 2; ++k) {
                const rtg::CRouteLink& a = route.m_RouteLinks[k];
                const rtg::CRouteLink& b = network.m_pRoute->m_RouteLinks[k];
                const LinkPoint at{double(m_nodes[k == 0 ? from : to].x),
                                   double(m_nodes[k == 0 ? from : to].y)};
                const int32_t off = k == 0 ? kBeside : -kBeside;
                EXPECT_EQ(a.waypointX, at.x + off);
                EXPECT_EQ(a.waypointY, at.y - off);
                EXPECT_EQ(a.linkedX, static_cast<int32_t>(at.x));
                EXPECT_EQ(a.linkedY, static_cast<int32_t>(at.y));
                EXPECT_EQ(a.waypointX, b.waypointX);
                EXPECT_EQ(a.waypointY, b.waypointY);
                EXPECT_EQ(a.approachLength, b.approachLength);
                EXPECT_EQ(a.approachTime, b.approachTime);
                EXPECT_EQ(a.approachCost, b.approachCost);
                EXPECT_EQ(a.position, static_cast<int32_t>(k));
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 5);
}

// A cursor the router keeps between routes that still stood on a pool record would keep every
// record of every later route too.
TEST_F(ChSampleMap, FullRoutesLeaveNoTileRecordOfThePoolHeld) {
    ASSERT_EQ(m_router.Context().pool->Holders(), 0U);
    int32_t routed = 0;
    for (size_t from = 0; from < m_nodes.size(); from += 3) {
        const size_t to = (from * 7 + 5) % m_nodes.size();
        rtg::C1To1RouteResponse full;
        if (from == to ||
            Route(rtg::routingmode::ContractionHierarchies, false, from, to, full) != 0) {
            continue;
        }
        ASSERT_GE(full.m_pRoute->NodeCount(), 2U);
        EXPECT_EQ(m_router.Context().pool->Holders(), 0U) << from << " -> " << to;
        ++routed;
    }
    EXPECT_GT(routed, 5);
}

TEST_F(ChSampleMap, TheMatrixAgreesWithTheRoutes) {
    rtg::CMatrixRequest request;
    request.m_bWithCost = true;
    for (const Node& node : m_nodes) {
        request.m_Starts.push_back(AtNode(node.id, node.x, node.y, 0));
        request.m_Destinations.push_back(AtNode(node.id, node.x, node.y, 2));
    }
    ASSERT_EQ(m_router.SetParams(Exact(rtg::routingmode::Uni)), 0);
    rtg::CMatrixResult network;
    ASSERT_EQ(m_router.CalcMatrix(&request, &network, 0), 0);
    ASSERT_EQ(m_router.SetParams(Exact(rtg::routingmode::ContractionHierarchies)), 0);
    rtg::CMatrixResult ch;
    ASSERT_EQ(m_router.CalcMatrix(&request, &ch, 0), 0);
    const auto n = static_cast<uint32_t>(m_nodes.size());
    ASSERT_EQ(ch.Rows(), n);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            SCOPED_TRACE(testing::Message() << r << " -> " << c);
            const rtg::CMatrixTriple a = ch.At(r, c);
            const rtg::CMatrixTriple b = network.At(r, c);
            if (b.cost == -3211) {
                EXPECT_EQ(a.cost, -3211);
                continue;
            }
            EXPECT_EQ(a.cost, b.cost);
            EXPECT_EQ(a.distance, b.distance);
            if (r % 5 == 0 && c % 3 == 1 && r != c) {
                rtg::C1To1RouteResponse route;
                ASSERT_EQ(Route(rtg::routingmode::ContractionHierarchies, true, r, c, route), 0);
                EXPECT_EQ(route.m_pRoute->m_nRouteCost, a.cost);
            }
        }
    }
}

} // namespace
} // namespace kx
