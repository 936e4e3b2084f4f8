// Conversions per second of the kernel's own coordinate conversions.
#include "common/coord/GeoLib.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Pair {
    double x;
    double y;
};

// Builds 1,024 positions in the wanted kind from a grid in degrees, x from 6.0 to 12.2 and y from
// 47.5 to 55.25, so that each benchmark starts from valid coordinates of its source kind.
std::vector<Pair> Points(int32_t kind, int32_t param) {
    std::vector<Pair> points;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            Pair p{};
            // The parameter is passed by address, so each point gets a fresh copy and nothing
            // written to it can reach the next point.
            int32_t target = param;
            GeoLib::Convert(GeoLib::ckDEGREES, kind, 6.0 + i * 0.2, 47.5 + j * 0.25, &p.x, &p.y,
                            nullptr, &target);
            points.push_back(p);
        }
    }
    return points;
}

// Source kind and target kind with their parameters (zone 32767 chooses the zone).
void Convert(benchmark::State& state, int32_t source, int32_t sourceParam, int32_t target,
             int32_t targetParam) {
    // Prepared before the loop, so the conversion into the source kind is not timed.
    const std::vector<Pair> points = Points(source, sourceParam);
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps after 1,024 points, which keeps the passes from all converting the same
        // position.
        const Pair& p = points[i++ % points.size()];
        double x = 0.0;
        double y = 0.0;
        // Fresh copies for each pass, because Convert gets their addresses; a chosen zone written
        // back would otherwise replace 32767 for the following passes.
        int32_t sp = sourceParam;
        int32_t tp = targetParam;
        GeoLib::Convert(source, target, p.x, p.y, &x, &y, &sp, &tp);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GeodecimalToMercator(benchmark::State& state) {
    Convert(state, GeoLib::ckGEODECIMAL, 0, GeoLib::ckMERCATOR, 0);
}
void BM_MercatorToGrid(benchmark::State& state) {
    Convert(state, GeoLib::ckMERCATOR, 0, GeoLib::ckGRID, 10);
}
void BM_GridToGeodecimal(benchmark::State& state) {
    Convert(state, GeoLib::ckGRID, 10, GeoLib::ckGEODECIMAL, 0);
}
void BM_DegreesToGaussKrueger(benchmark::State& state) {
    Convert(state, GeoLib::ckDEGREES, 0, GeoLib::ckGK, 32767);
}
void BM_GaussKruegerToDegrees(benchmark::State& state) {
    // With a fixed zone as the source parameter, Points puts the whole grid into zone 3, including
    // positions that belong to its neighbours.
    Convert(state, GeoLib::ckGK, 3, GeoLib::ckDEGREES, 0);
}
void BM_DegreesToUtm(benchmark::State& state) {
    Convert(state, GeoLib::ckDEGREES, 0, GeoLib::ckUTM, 32767);
}
void BM_UtmToDegrees(benchmark::State& state) {
    Convert(state, GeoLib::ckUTM, 32, GeoLib::ckDEGREES, 0);
}

void BM_MercatorDistance(benchmark::State& state) {
    const std::vector<Pair> points = Points(GeoLib::ckGRID, 10);
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& a = points[i % points.size()];
        // Seven entries on is usually the same x and 1.75 degrees further in y: entry 0 is paired
        // with (6.0, 49.25). Near the end of a column the partner lies in the next one.
        const Pair& b = points[(i + 7) % points.size()];
        ++i;
        // The level 10 has to match the one given to Points above, since it tells how the
        // coordinates are scaled.
        benchmark::DoNotOptimize(GeoLib::MercatorDistance(a.x, a.y, 10, b.x, b.y, 10));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(BM_GeodecimalToMercator);
BENCHMARK(BM_MercatorToGrid);
BENCHMARK(BM_GridToGeodecimal);
BENCHMARK(BM_DegreesToGaussKrueger);
BENCHMARK(BM_GaussKruegerToDegrees);
BENCHMARK(BM_DegreesToUtm);
BENCHMARK(BM_UtmToDegrees);
BENCHMARK(BM_MercatorDistance);
