// Reachable objects on the generated network of about 1 000 000 nodes: 1000 objects around a
// route of about 100 km, reached within a detour of 10 minutes from the route's nodes (one
// crawl from the whole route, then every object looked up). Per call: milliseconds, the
// route's length and node count, and the objects reached. The network, its files and the
// route are made once, outside the timed loop.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "routing/engine/ReachableObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

using benchnet::Exact;
using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;
using benchnet::NodeWaypoint;
using benchnet::Router;

constexpr int kObjects = 1000;
constexpr double kRouteKm = 100.0;
// Converts the wanted kilometres to map units: 100 km is 100 000 / 4.809543, about 20 792 units.
constexpr double kMetresPerUnit = 4.809543;
// Objects lie within this many map units (about 2 km) of a route node.
constexpr int64_t kAround = 400;

// What the benchmark needs from the one-time preparation. `objects` holds indexes into
// MillionNodes().nodes, and while `ok` is false the route and the objects are empty, so callers
// test it first.
struct Setup {
    rtg::CEngineRoute route;
    std::vector<uint32_t> objects;
    bool ok = false;
};

// A route between two nodes about 100 km apart, and objects near its nodes.
const Setup& RouteAndObjects() {
    // The lambda runs on the first call only. It leaves the shared router on the exact parameters,
    // and the benchmark below sets none of its own.
    static const Setup setup = [] {
        Setup s;
        const fixtures::GeneratedNetwork& net = MillionNodes();
        Files();
        rtg::CRouterImpl& router = Router();
        if (router.SetParams(Exact()) != 0) {
            return s;
        }
        // One seeded generator feeds the ends, the route nodes, the offsets and the probes in
        // turn, so an extra draw anywhere changes everything picked after it.
        std::mt19937 random(2026);
        std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
        const double wanted = kRouteKm * 1000.0 / kMetresPerUnit;
        // A pair of ends without a usable route costs one attempt; the next draws a new start and
        // a new destination.
        for (int attempt = 0; attempt < 20 && !s.ok; ++attempt) {
            const fixtures::GeneratedNode& a = net.nodes[pick(random)];
            uint32_t best = 0;
            double bestGap = 1e300;
            for (uint32_t k = 0; k < 20000; ++k) {
                const uint32_t candidate = pick(random);
                const fixtures::GeneratedNode& b = net.nodes[candidate];
                const double d = std::hypot(double(b.x - a.x), double(b.y - a.y));
                // Keeps the candidate whose straight-line distance is closest to 1.1 times the
                // wanted one, about 22 871 units.
                if (std::abs(d - wanted * 1.1) < bestGap) {
                    bestGap = std::abs(d - wanted * 1.1);
                    best = candidate;
                }
            }
            const rtg::Continuation none;
            rtg::CEngineRoute route;
            if (router.Calc1To1Intern(none, NodeWaypoint(a), none, NodeWaypoint(net.nodes[best]),
                                      route, {}) == 0 &&
                route.NodeCount() > 2) {
                s.route = std::move(route);
                s.ok = true;
            }
        }
        if (!s.ok) {
            return s;
        }
        // The route names its nodes by country, tile and index, but placing objects takes
        // coordinates, so this map leads from an id back to the generated node. Ids it lacks are
        // passed over.
        std::map<std::tuple<uint16_t, uint32_t, uint16_t>, uint32_t> byId;
        for (uint32_t i = 0; i < net.nodes.size(); ++i) {
            byId[{net.nodes[i].country, net.nodes[i].tile, net.nodes[i].index}] = i;
        }
        std::vector<const fixtures::GeneratedNode*> routeNodes;
        for (const rtg::RouteElementId& id : s.route.m_pNodeIDs) {
            if (const auto it = byId.find({id.country, id.tile, id.index}); it != byId.end()) {
                routeNodes.push_back(&net.nodes[it->second]);
            }
        }
        // Both bounds are inclusive, hence the minus one. Draws may repeat, so several objects can
        // lie around the same route node.
        std::uniform_int_distribution<size_t> along(0, routeNodes.size() - 1);
        std::uniform_int_distribution<int64_t> offset(-kAround, kAround);
        // Nodes near random route nodes: the nearest network node to a point beside the route.
        for (int k = 0; k < kObjects; ++k) {
            const fixtures::GeneratedNode& at = *routeNodes[along(random)];
            const int64_t x = at.x + offset(random);
            const int64_t y = at.y + offset(random);
            uint32_t nearest = 0;
            int64_t nearestD = INT64_MAX;
            // Takes the nearest of 4000 random nodes instead of scanning the whole network for
            // each of the 1000 objects. Squared distances order the same way as distances, so no
            // root is taken.
            for (uint32_t probe = 0; probe < 4000; ++probe) {
                const uint32_t candidate = pick(random);
                const fixtures::GeneratedNode& n = net.nodes[candidate];
                const int64_t d = (n.x - x) * (n.x - x) + (n.y - y) * (n.y - y);
                if (d < nearestD) {
                    nearestD = d;
                    nearest = candidate;
                }
            }
            s.objects.push_back(nearest);
        }
        return s;
    }();
    return setup;
}

void BM_ReachableObjectsAroundARoute(benchmark::State& state) {
    const Setup& setup = RouteAndObjects();
    if (!setup.ok) {
        state.SkipWithError("no route");
        return;
    }
    rtg::CRouterImpl& router = Router();
    rtg::CReachableObjectsRequest request;
    // The request points at the route inside the static setup, which outlives it.
    request.m_pStartRoute = &setup.route;
    request.m_nType = 0;
    // In seconds: the 10 minutes of detour.
    request.m_nHorizon = 600;
    for (const uint32_t object : setup.objects) {
        request.m_Objects.push_back(NodeWaypoint(MillionNodes().nodes[object]));
    }
    double ms = 0;
    double reached = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        // A fresh response for each call, made before the clock starts, so ms_per_call covers the
        // router's call alone.
        rtg::CReachableObjectsResponse response;
        const auto begin = std::chrono::steady_clock::now();
        const int32_t result = router.CalcReachableObjects(&request, &response);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                  .count();
        if (result != 0) {
            state.SkipWithError("reachable objects failed");
            return;
        }
        ++calls;
        // An object counts as reached when its time is zero or more; a negative time marks one
        // that was not.
        reached += static_cast<double>(std::count_if(response.m_Time.begin(), response.m_Time.end(),
                                                     [](int32_t t) { return t >= 0; }));
    }
    // At least 1, so that the divisions below hold even without a finished call.
    const double n = double(std::max<int64_t>(calls, 1));
    state.counters["ms_per_call"] = ms / n;
    state.counters["objects_reached"] = reached / n;
    // Summed once and not divided by the calls, since every iteration uses the same route.
    double metres = 0;
    for (const rtg::CRouteSegment& segment : setup.route.m_pSegments) {
        metres += segment.length;
    }
    state.counters["route_km"] = metres / 1000.0;
    state.counters["route_nodes"] = setup.route.NodeCount();
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_ReachableObjectsAroundARoute)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
