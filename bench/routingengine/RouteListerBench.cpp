// Listing a route of 5000 segments on a generated network: a winding road whose links have
// five shape points and names that change every 20 links, with a side road at every node
// (three arms) and a crossing road at every fifth (four arms). Milliseconds per listing for
// the whole listing, the segment list builder alone and the manoeuvre calculation alone. The
// network and the route are made once, outside the timed loops.

#include "routing/engine/RouteRequest.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "routing/engine/lister/ManoeuvreCalculator.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/DrawnListerNetwork.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace rtg;
using namespace rtg::lister;

// Must stay below 60000: a link's number is its index cast to uint16_t, and the side arms use
// 60000 and 60001, which no link of the road may share.
constexpr uint32_t kSegments = 5000;

// Each node lies 600 units further in x, so no two coincide; y swings up to 300 either side of
// 400000, one wave taking about 44 nodes (2π times 7).
GridPoint NodeAt(uint32_t i) {
    return {static_cast<int32_t>(600 * i),
            static_cast<int32_t>(400000 + 300.0 * std::sin(static_cast<double>(i) / 7.0))};
}

// Describes an arm as seen from the junction: it starts at node and runs straight to far, so the
// arriving link is passed with its own ends swapped.
LinkEnd Arm(uint16_t link, GridPoint node, GridPoint far, const Utf8String& name) {
    LinkEnd e;
    e.link = link;
    e.startsAtNode = true;
    e.position = static_cast<uint8_t>(link & 0x0F);
    e.length = 100;
    e.attributeByte4 = 3;
    e.node = node;
    e.farNode = far;
    e.shape = {node, far};
    e.name = name;
    return e;
}

struct Generated {
    Generated() : route(fixtures::Route(kSegments + 1)) {
        // Only the first node's position is read by the listing; the links give the rest.
        network.positions[0] = NodeAt(0);
        for (uint32_t i = 0; i < kSegments; ++i) {
            const auto index = static_cast<uint16_t>(i);
            const GridPoint a = NodeAt(i);
            const GridPoint b = NodeAt(i + 1);
            ListerLink& link = network.links[index];
            link.from = a;
            link.to = b;
            // k runs from 0 to 4, so the first and last points are exactly a and b; in x, link 0
            // gets 0, 150, 300, 450 and 600.
            for (int32_t k = 0; k < 5; ++k) {
                link.shape.push_back({a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4});
            }
            // Links 0 to 29 of every 40 get 3 and links 30 to 39 get 2, so the value changes once
            // in the middle of a name (link 30) and once together with it (link 40).
            link.attributes[4] = static_cast<uint8_t>(i % 40 < 30 ? 3 : 2);
            const std::string name = "Straße " + std::to_string(i / 20);
            link.name = Utf8String::FromUtf8(name.c_str());
            // The arms at b are filed under the link that arrives there. The last link gets none,
            // as the route ends at its far node and no link follows.
            if (i + 1 < kSegments) {
                fixtures::DrawnRoads& roads = network.roads[index];
                const Utf8String side = Utf8String::FromUtf8("Seitenweg");
                roads.ends = {Arm(index, b, a, link.name),
                              Arm(static_cast<uint16_t>(i + 1), b, NodeAt(i + 2), link.name),
                              Arm(60000, b, {b.x, b.y + 500}, side)};
                // Relies on the order above: element 0 is the arriving link itself, looking back
                // to a.
                roads.ends[0].sameRecordAsArriving = true;
                if (i % 5 == 0) {
                    roads.ends.push_back(Arm(60001, b, {b.x, b.y - 500}, side));
                }
            }
        }
        parameters.detailLevel = 255;
    }

    fixtures::DrawnNetwork network;
    CEngineRoute route;
    ListerDetailParameter parameters;
};

// Built on the first call and then shared by the three benchmarks, each of which calls this before
// its timed loop so that the building is not measured.
Generated& Network() {
    static Generated generated;
    return generated;
}

void BM_ListRoute(benchmark::State& state) {
    Generated& g = Network();
    C1To1RouteResponse routeResponse;
    // The response owns its route, so it gets a copy and the shared one stays usable by the other
    // benchmarks.
    routeResponse.m_pRoute = std::make_unique<CEngineRoute>(g.route);
    RouteListRequest request;
    request.route = &routeResponse;
    CRouteListerImpl lister;
    lister.SetNetwork(&g.network);
    lister.SetParameters(g.parameters);
    CRouteListResponse response;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lister.Calc(&request, &response));
    }
    // One response serves all iterations, so the counters show what it holds after the last
    // listing.
    state.counters["manoeuvres"] = static_cast<double>(response.manoeuvres.size());
    state.counters["points"] = static_cast<double>(response.points.size());
}
BENCHMARK(BM_ListRoute)->Unit(benchmark::kMillisecond);

void BM_SegmentListBuilder(benchmark::State& state) {
    Generated& g = Network();
    for (auto _ : state) {
        RouteListResponse response;
        // The response and the internals are made afresh in each iteration, one internal per
        // segment, so allocating and freeing them is part of the measured time.
        std::vector<InternalSegment> internals(kSegments);
        InternalSegmentListBuilder builder(g.route, response, internals, g.network, g.parameters,
                                           nullptr, MercatorScale);
        benchmark::DoNotOptimize(builder.build());
    }
}
BENCHMARK(BM_SegmentListBuilder)->Unit(benchmark::kMillisecond);

void BM_ManoeuvreCalculation(benchmark::State& state) {
    Generated& g = Network();
    RouteListResponse response;
    std::vector<InternalSegment> internals(kSegments);
    InternalSegmentListBuilder builder(g.route, response, internals, g.network, g.parameters,
                                       nullptr, MercatorScale);
    // Runs once, untimed, and has to come before the calculation, which takes the response and
    // internals filled here; each iteration then works on these same objects.
    builder.build();
    std::vector<Manoeuvre> manoeuvres;
    ManoeuvreCalculator calculator(g.parameters, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculator.calc(g.route, response, internals, manoeuvres));
    }
}
BENCHMARK(BM_ManoeuvreCalculation)->Unit(benchmark::kMillisecond);

} // namespace
