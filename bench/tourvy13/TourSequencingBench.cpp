// Sequencing and orienteering through the exports of libtourvy13.so on generated instances
// (fixed seeds, built outside the timed loops). Counters: "gap" is the tour's cost over the
// nearest-neighbour tour's cost, minus 1 (the nearest-neighbour tour starts at the depot,
// always takes the nearest unvisited stop by matrix distance, and is scheduled and priced by
// the library with modes 0/0); "visited" counts the stops of an orienteering tour.

#include "sequencing/TourvyExports.h"
#include "testing/SequencingInstance.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

using namespace tourvy;

namespace {

constexpr CostValues kDistanceOnly{1, 0, 0, 0, 0};

seqfixture::SequencingInstance Instance(int32_t stops, bool windows) {
    seqfixture::SequencingInstanceOptions options;
    options.stops = stops;
    options.seed = 95;
    options.timeWindows = windows;
    return seqfixture::MakeSequencingInstance(options);
}

SequencingTour Tour(const seqfixture::SequencingInstance& instance, int32_t construction,
                    int32_t improvement, bool windows) {
    SequencingTour tour;
    tour.constructionMode = construction;
    tour.improvementMode = improvement;
    tour.first = 2; // the depot stays first
    tour.tourStart = instance.dayStart;
    tour.tourEnd = instance.dayEnd;
    tour.timeWindows = windows ? 1 : 0;
    return tour;
}

// The distance of a sequenced tour: the running distance of its last stop.
int32_t Sequence(const seqfixture::SequencingInstance& instance,
                 const std::vector<StopRecord>& stops, const SequencingTour& tour) {
    std::vector<StopResult> results(stops.size());
    const auto n = static_cast<int32_t>(stops.size());
    if (SOSetStops(n, stops.data(), 0) != 0 ||
        SOSetMat(n, instance.locations.data(), instance.cells.data(), 0) != 0 ||
        SOSetCostValues(&kDistanceOnly) != 0) {
        return -1;
    }
    const int32_t rc = SODoSequencing(&tour, n, results.data());
    return rc == 0 ? results.back().distance : -1;
}

int32_t NearestNeighbourCost(const seqfixture::SequencingInstance& instance, bool windows) {
    const size_t n = instance.stops.size();
    std::vector<bool> used(n, false);
    std::vector<StopRecord> order{instance.stops[0]};
    used[0] = true;
    size_t at = 0;
    for (size_t step = 1; step < n; ++step) {
        size_t next = 0;
        int32_t best = std::numeric_limits<int32_t>::max();
        for (size_t j = 0; j < n; ++j) {
            if (!used[j] && instance.cells[at * n + j].distance < best) {
                best = instance.cells[at * n + j].distance;
                next = j;
            }
        }
        used[next] = true;
        order.push_back(instance.stops[next]);
        at = next;
    }
    return Sequence(instance, order, Tour(instance, 0, 0, windows));
}

void BM_Sequencing(benchmark::State& state) {
    const auto stops = static_cast<int32_t>(state.range(0));
    const bool windows = state.range(1) != 0;
    const auto improvement = static_cast<int32_t>(state.range(2));
    const seqfixture::SequencingInstance instance = Instance(stops, windows);
    (void)SOInit();
    const double nearest = NearestNeighbourCost(instance, windows);
    const SequencingTour tour = Tour(instance, 1, improvement, windows);
    int32_t cost = 0;
    for (auto _ : state) {
        cost = Sequence(instance, instance.stops, tour);
        benchmark::DoNotOptimize(cost);
    }
    (void)SOExit();
    if (cost < 0 || nearest <= 0) {
        state.SkipWithError("sequencing failed");
        return;
    }
    state.counters["gap"] = cost / nearest - 1;
    state.SetItemsProcessed(state.iterations() * stops);
}

void BM_Orienteering(benchmark::State& state) {
    const auto stops = static_cast<int32_t>(state.range(0));
    const seqfixture::SequencingInstance instance = Instance(stops, true);
    (void)SOInit();
    const int32_t full = Sequence(instance, instance.stops, Tour(instance, 1, 2, true));
    OrienteeringTour tour;
    tour.budget = full / 2;
    tour.first = 2;
    tour.tourStart = instance.dayStart;
    tour.tourEnd = instance.dayEnd;
    tour.timeWindows = 1;
    const auto n = static_cast<int32_t>(instance.stops.size());
    int32_t visited = 0;
    int32_t rc = 0;
    for (auto _ : state) {
        (void)SOSetStops(n, instance.stops.data(), 0);
        rc = SODoOrienteering(&tour, &visited, 0, nullptr);
        benchmark::DoNotOptimize(visited);
    }
    (void)SOExit();
    if (full <= 0 || rc != 0) {
        state.SkipWithError("orienteering failed");
        return;
    }
    state.counters["visited"] = visited;
    state.SetItemsProcessed(state.iterations() * stops);
}

} // namespace

// {stops besides the depot, time windows, improvement mode}. The segment exchange on 200 stops
// takes minutes per run and is left out.
BENCHMARK(BM_Sequencing)
    ->Args({100, 1, 1})
    ->Args({100, 1, 2})
    ->Args({25, 0, 1})
    ->Args({25, 0, 2})
    ->Args({50, 0, 1})
    ->Args({50, 0, 2})
    ->Args({199, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Orienteering)->Arg(100)->Unit(benchmark::kMillisecond);
