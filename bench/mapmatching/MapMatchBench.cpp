// MatchPosition over noisy GPS traces of the sample map (placed near the equator, lengths in
// metres) with the road-matching configuration: a town trace of about 2.3 km at 10 m/s and a
// motorway trace at 30 m/s, both at 1 Hz with 5 m noise. The map is opened and the traces are
// generated outside the timed loop; each pass matches the whole trace with a fresh matcher.
// Counters: positions per second, and the tiles looked up (the linker's search and the
// crawl's steps from node to link) and links examined per position.

#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

namespace {

mmtest::TestMap& SampleMap() {
    static mmtest::TestMap map(mapfixture::SampleMapSketch());
    return map;
}

gpstrace::Trace MakeTrace(const char* path, double speed) {
    gpstrace::Options options;
    options.speed = speed;
    options.positionNoise = 5.0;
    options.headingNoise = 3.0;
    options.seed = 94;
    return gpstrace::Generate(SampleMap().Path(path), options);
}

void MatchTrace(benchmark::State& state, const char* path, double speed) {
    mmtest::TestMap& map = SampleMap();
    const gpstrace::Trace trace = MakeTrace(path, speed);
    std::vector<MapMatcherInput> inputs;
    for (const gpstrace::Fix& fix : trace.fixes) {
        inputs.push_back(mmtest::InputOf(fix));
    }
    const MapMatcherConfig config = RoadMatchingConfig();
    MapMatcherOutput output;
    size_t positions = 0;
    size_t tiles = 0;
    size_t links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto matcher = std::make_unique<mapmatch::MapMatcherImpl>();
        matcher->Init(map.Set(), &config);
        state.ResumeTiming();
        for (const MapMatcherInput& input : inputs) {
            benchmark::DoNotOptimize(matcher->MatchPosition(input, output));
        }
        state.PauseTiming();
        positions += inputs.size();
        tiles += matcher->TileLookups();
        links += matcher->ExaminedLinks();
        matcher.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(positions));
    const double perPosition = positions > 0 ? 1.0 / static_cast<double>(positions) : 0.0;
    state.counters["tiles_per_position"] = static_cast<double>(tiles) * perPosition;
    state.counters["links_per_position"] = static_cast<double>(links) * perPosition;
}

void BM_MatchPositionTown(benchmark::State& state) {
    MatchTrace(state, "cghjk", 10.0);
}
void BM_MatchPositionMotorway(benchmark::State& state) {
    MatchTrace(state, "ABC", 30.0);
}

BENCHMARK(BM_MatchPositionTown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPositionMotorway)->Unit(benchmark::kMillisecond);

} // namespace
