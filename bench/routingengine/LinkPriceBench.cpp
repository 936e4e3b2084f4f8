// The road-network generator on about 1 000 000 nodes, and the price of a link for every link
// of that network, with the default parameters and with every malus set (ns per link): from
// the edge list through the cost model alone, and through the search cursors over the
// network's routing data files (each node's references stepped to their links, each link read
// and priced, so every link is priced once from each end). The network and its files are made
// once, outside the timed loops.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RouterCursors.h"
#include "testing/ReferenceParametersOf.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;

std::vector<rtg::LinkPriceInput> LinkInputs() {
    std::vector<rtg::LinkPriceInput> inputs;
    for (const fixtures::GeneratedEdge& e : MillionNodes().edges) {
        if (e.kind != fixtures::edgekind::Link) {
            continue;
        }
        rtg::LinkPriceInput in;
        in.classByte = static_cast<uint8_t>(e.networkClass | e.category << 3);
        in.accessWord = e.accessWord;
        in.flagWord = e.flagWord;
        in.length = static_cast<uint16_t>(e.length);
        in.restrictionBits = e.restrictionBits;
        inputs.push_back(in);
    }
    return inputs;
}

void BM_GenerateMillionNodes(benchmark::State& state) {
    for (auto _ : state) {
        fixtures::GeneratedNetwork network =
            fixtures::GenerateRoadNetwork({.seed = benchnet::kNetworkSeed,
                                           .nodeCount = kMillionNodes,
                                           .teleporterEnds = benchnet::kTeleporterEnds});
        benchmark::DoNotOptimize(network.edges.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillionNodes);
}
BENCHMARK(BM_GenerateMillionNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

void PriceThroughCursors(benchmark::State& state, const rtg::RouterParameter& parameters) {
    // The cursors read the network through the routing files, made here before the timing.
    const rtg::SearchContext context(&Files().Set());
    const rtg::PrecomputedRouterParameter p(parameters);
    const fixtures::GeneratedNetwork& network = MillionNodes();
    int64_t priced = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const fixtures::GeneratedNode& n : network.nodes) {
            rtg::RouterNodeCursor node(context, CUniqueID(n.country, n.tile, n.index));
            for (uint8_t k = 0; k < node.LinkCount(); ++k) {
                rtg::RouterLinkCursor link;
                bool along = false;
                if (!node.LinkAt(k, link, along)) {
                    continue;
                }
                const rtg::LinkPriceInput in = rtg::LinkPriceInputOf(link, p.SpecialSegments());
                sum += rtg::FullLinkCost(p, in, 0, along ? 0 : 1, 0, 0);
                ++priced;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(priced);
}

void BM_CursorLinkPriceDefault(benchmark::State& state) {
    PriceThroughCursors(state, rtg::RouterParameter());
}
BENCHMARK(BM_CursorLinkPriceDefault)->Unit(benchmark::kMillisecond);

void BM_CursorLinkPriceAllMaluses(benchmark::State& state) {
    PriceThroughCursors(state, rtgtest::AllMaluses());
}
BENCHMARK(BM_CursorLinkPriceAllMaluses)->Unit(benchmark::kMillisecond);

void PriceEveryLink(benchmark::State& state, const rtg::RouterParameter& parameters) {
    const std::vector<rtg::LinkPriceInput> inputs = LinkInputs();
    const rtg::PrecomputedRouterParameter p(parameters);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const rtg::LinkPriceInput& in : inputs) {
            sum += rtg::FullLinkCost(p, in, 0, 0, 0, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}

void BM_LinkPriceDefault(benchmark::State& state) {
    PriceEveryLink(state, rtg::RouterParameter());
}
BENCHMARK(BM_LinkPriceDefault)->Unit(benchmark::kMillisecond);

void BM_LinkPriceAllMaluses(benchmark::State& state) {
    PriceEveryLink(state, rtgtest::AllMaluses());
}
BENCHMARK(BM_LinkPriceAllMaluses)->Unit(benchmark::kMillisecond);

} // namespace
