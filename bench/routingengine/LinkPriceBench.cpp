// The road-network generator on about 1 000 000 nodes, and the price of a link through the
// cost model for every link of that network, with the default parameters and with every
// malus set (ns per link). The network is generated once, outside the timed loops.

#include "routing/engine/CostModel.h"
#include "testing/RoadNetworkGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kMillionNodes = 1000000;

const fixtures::GeneratedNetwork& MillionNodes() {
    static const fixtures::GeneratedNetwork network =
        fixtures::GenerateRoadNetwork({.seed = 2026, .nodeCount = kMillionNodes});
    return network;
}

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
            fixtures::GenerateRoadNetwork({.seed = 2026, .nodeCount = kMillionNodes});
        benchmark::DoNotOptimize(network.edges.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillionNodes);
}
BENCHMARK(BM_GenerateMillionNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    rtg::RouterParameter parameters;
    for (int c = 0; c < 8; ++c) {
        parameters.NetworkClassMalus[c] = static_cast<int16_t>(5 + 10 * c);
    }
    parameters.UrbanSegmentsMalus = 30;
    parameters.RampSegmentsMalus = 12;
    parameters.ResidentialSegmentsMalus = 40;
    parameters.BlockedInWinterSegmentsMalus = 300;
    parameters.BlockedForProjectSegmentsMalus = 60;
    parameters.FreeForDeliverySegmentsMalus = 80;
    parameters.FreeForEmergencySegmentsMalus = 0;
    parameters.BlockedSegmentsMalus = 500;
    parameters.m_enableAdditionalBlockingCost = true;
    PriceEveryLink(state, parameters);
}
BENCHMARK(BM_LinkPriceAllMaluses)->Unit(benchmark::kMillisecond);

} // namespace
