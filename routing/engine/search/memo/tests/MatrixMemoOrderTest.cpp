// A matrix through the router's interface, large enough that its rows' starts move the
// recorded expansions into map order while later rows still replay them: every cell is the
// cell of the row's search alone.

#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/Router.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/search/SupportRecords.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/NetworkTestSupport.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;

CLinkDesc NodeWaypoint(const GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

// The exact search: no levelling, no bans.
rtg::RouterParameter Exact() {
    rtg::RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

} // namespace

// Sixteen rows over a network of some hundred tiles, made by the router the engine's factory
// gives: the starts of the first rows number the tiles met so far in map order and move the
// expansions, and each row replays the relaxations and chain walks recorded before, whose ends
// name the expansions of the nodes they reach.
TEST(MatrixMemoOrder, RowsAfterTheMemoMovedIntoMapOrderGiveTheCellsOfTheirSearchesAlone) {
    TempTree tree;
    CDataAccessManager_Impl manager(Wide(tree / "none.ini"));
    const GeneratedNetwork network = fixtures::GenerateRoadNetwork({.seed = 31, .nodeCount = 6000});
    std::set<std::pair<uint16_t, uint32_t>> tiles;
    for (const GeneratedNode& node : network.nodes) {
        tiles.insert({node.country, node.tile});
    }
    ASSERT_GE(tiles.size(), 128U) << "more new tiles than a row's start orders the memo for";
    std::vector<fixtures::StoredEdge> stored;
    std::vector<WideString> names;
    for (const auto& file : fixtures::BuildRoutingFiles(network, stored)) {
        const std::string name = "order" + std::to_string(file.code);
        const std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
        ASSERT_TRUE(
            WriteSectionFile(*manager.GetFileCache(), Wide(tree / (name + ".rtg")), sections));
        names.push_back(Wide(tree / name));
    }
    RtgMapData map(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(map.OpenCountryFiles(&manager, names, WideString(), true), 0);
    const std::unique_ptr<rtg::Router> router = rtg::CreateRouter();
    ASSERT_NE(router, nullptr);
    ASSERT_EQ(router->Init(&map), 0);
    const rtg::RouterParameter exact = Exact();
    ASSERT_EQ(router->SetParams(&exact), 0);

    // The destinations around the network's middle, the starts ever farther from it: each row
    // searches a wider disc than the one before, so that its start meets enough new tiles to
    // order the memo again, and replays the chain walks of the smaller discs.
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (const GeneratedNode& node : network.nodes) {
        sumX += node.x;
        sumY += node.y;
    }
    const auto count = static_cast<int64_t>(network.nodes.size());
    const int64_t midX = sumX / count;
    const int64_t midY = sumY / count;
    std::vector<std::pair<int64_t, size_t>> byDistance;
    for (size_t i = 0; i < network.nodes.size(); ++i) {
        const int64_t dx = network.nodes[i].x - midX;
        const int64_t dy = network.nodes[i].y - midY;
        byDistance.emplace_back(dx * dx + dy * dy, i);
    }
    std::sort(byDistance.begin(), byDistance.end());
    rtg::CMatrixRequest request;
    constexpr size_t kRows = 16;
    constexpr size_t kColumns = 20;
    for (size_t j = 0; j < kColumns; ++j) {
        request.m_Destinations.push_back(NodeWaypoint(network.nodes[byDistance[j].second]));
    }
    for (size_t k = 0; k < kRows; ++k) {
        const size_t rank = kColumns + (byDistance.size() - kColumns - 1) * (k + 1) / kRows;
        request.m_Starts.push_back(NodeWaypoint(network.nodes[byDistance[rank].second]));
    }
    request.m_bWithCost = true;
    std::vector<rtg::CMatrixRow> rows;
    const rtg::CMatrixRowSink collect(true,
                                      [&](const rtg::CMatrixRow& row) { rows.push_back(row); });
    ASSERT_EQ(router->CalcMatrix(&request, &collect, 0), 0);
    ASSERT_EQ(rows.size(), request.m_Starts.size());

    rtg::C1ToNRoutingParam forward;
    forward.RoutingDir = rtg::C1ToNRoutingParam::kForward;
    ASSERT_EQ(router->Set1ToNParams(&forward), 0);
    int32_t reached = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        rtg::C1ToNRouteRequest search;
        search.m_pStart = std::make_unique<CLinkDesc>(rtg::CopyLinkDesc(request.m_Starts[k]));
        search.m_nDestinationCount = static_cast<uint32_t>(request.m_Destinations.size());
        search.m_pDestinations = std::make_unique<CLinkDesc[]>(request.m_Destinations.size());
        for (size_t j = 0; j < request.m_Destinations.size(); ++j) {
            search.m_pDestinations[j] = rtg::CopyLinkDesc(request.m_Destinations[j]);
        }
        rtg::C1ToNRouteResponse alone;
        ASSERT_EQ(router->Calc1ToNRoute(&search, &alone, 0), 0);
        for (size_t j = 0; j < request.m_Destinations.size(); ++j) {
            EXPECT_EQ(rows[k].costs[j], alone.m_pCosts[j]) << "column " << j;
            EXPECT_EQ(rows[k].pairs[j].distance, alone.m_pLengths[j]) << "column " << j;
            EXPECT_EQ(rows[k].pairs[j].time, alone.m_pTimes[j]) << "column " << j;
            reached += alone.m_pCosts[j] >= 0 ? 1 : 0;
        }
    }
    EXPECT_GT(reached, static_cast<int32_t>(rows.size() * request.m_Destinations.size() / 2));
    router->Exit();
}
