// A 10-minute isochrone on the generated network of about 1 000 000 nodes through the router's
// isochrone call, from five seeded starts, forward, by travel time (levelling off): with the
// reached nodes only, with polygons by the point method and with polygons by the boundary
// method. Per isochrone: milliseconds, reached nodes and polygon points. The network and its
// files are made once, outside the timed loop.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/IsochroneRecords.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;
using benchnet::Router;

constexpr int kStarts = 5;

// The start at a node, with its grid position as the isochrone's centre.
CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node) {
    CLinkDesc waypoint = benchnet::NodeWaypoint(node);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    const POINT at = Files().Set().GetNodeGridPosition(link.m_pRtgNodeIds[0]);
    link.m_pLinkPoint = std::make_unique<LinkPoint>();
    link.m_pLinkPoint->x = at.x;
    link.m_pLinkPoint->y = at.y;
    return waypoint;
}

// mode 0: reached nodes only; 1: point method; 2: boundary method.
void BM_TenMinuteIsochrone(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    Files();
    rtg::CRouterImpl& router = Router();
    rtg::RouterParameter parameters;
    parameters.RoutingMode = 0;
    for (int16_t& scope : parameters.NetworkClassLevellingScope) {
        scope = -1;
    }
    rtg::CIsochroneRoutingParam shaping;
    shaping.Filter = 2;
    shaping.Smoothe1 = 2.0;
    shaping.Smoothe2 = 10.0;
    shaping.MaxEmptyAngle = 30.0;
    shaping.PolyCalcMode = mode == 2 ? 1 : 0;
    if (router.SetParams(parameters) != 0 || router.SetIsochronParams(&shaping) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    std::mt19937 random(2026);
    std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
    std::vector<uint32_t> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(pick(random));
    }
    double ms = 0;
    double reached = 0;
    double points = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        for (const uint32_t start : starts) {
            rtg::CIsochroneRouteRequest request;
            request.m_nWaypointCount = 1;
            request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
            request.m_pWaypoints[0] = NodeWaypoint(MillionNodes().nodes[start]);
            request.m_Horizons = {600};
            request.m_bCreateNodes = true;
            request.m_bCreatePolygons = mode != 0;
            rtg::CIsochroneRouteResponse response;
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result = router.CalcIsochrone(&request, &response);
            ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            if (result != 0) {
                state.SkipWithError("isochrone failed");
                return;
            }
            ++runs;
            reached += static_cast<double>(response.m_Nodes.size());
            for (const rtg::IsochronePolygon& polygon : response.m_Polygons) {
                points += static_cast<double>(polygon.points.size());
            }
        }
    }
    const double n = double(std::max<int64_t>(runs, 1));
    state.counters["ms_per_isochrone"] = ms / n;
    state.counters["reached_nodes"] = reached / n;
    state.counters["polygon_points"] = points / n;
    state.SetItemsProcessed(runs);
}
BENCHMARK(BM_TenMinuteIsochrone)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
