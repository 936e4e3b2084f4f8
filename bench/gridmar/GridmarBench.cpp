// Conversions per second of the coordinate transformation library, called through its
// exported functions as its users call them.
#include "coordtrans/Gridmar.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Holds a point in whichever system the conversion at hand reads or writes; nothing in it records
// which one.
struct Pair {
    double x;
    double y;
};

// Decimal points (degrees × 10000) over Germany.
std::vector<Pair> DecimalPoints() {
    std::vector<Pair> points;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Longitude runs from 6.0 to 12.2 degrees in steps of 0.2 and latitude from 47.5 to
            // 55.25 in steps of 0.25, which gives 1024 points.
            points.push_back({60000.0 + i * 2000.0, 475000.0 + j * 2500.0});
        }
    }
    return points;
}

// Prepares the input of the inverse benchmarks by running the forward conversion over the points,
// before their timed loop starts.
std::vector<Pair> Converted(int16_t number, const std::vector<Pair>& in) {
    std::vector<Pair> out;
    for (const Pair& p : in) {
        Pair r{};
        // The zone is passed by address, so it is set anew for every point and no call sees what
        // an earlier one left there.
        int16_t zone = 32767;
        ExtKoorTrans(number, p.x, p.y, &r.x, &r.y, &zone);
        out.push_back(r);
    }
    return out;
}

void Convert(benchmark::State& state, int16_t number, const std::vector<Pair>& points) {
    SetCoorType(2);
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through the points, so iteration 1024 takes point 0 again. The vector must not be
        // empty, as the remainder would divide by zero.
        const Pair& p = points[i++ % points.size()];
        double x = 0.0;
        double y = 0.0;
        int16_t zone = 32767;
        ExtKoorTrans(number, p.x, p.y, &x, &y, &zone);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DecimalToMercator(benchmark::State& state) {
    Convert(state, 33, DecimalPoints());
}
void BM_MercatorToDecimal(benchmark::State& state) {
    Convert(state, 34, Converted(33, DecimalPoints()));
}
void BM_DecimalToGaussKrueger(benchmark::State& state) {
    Convert(state, 1, DecimalPoints());
}
void BM_GaussKruegerToDecimal(benchmark::State& state) {
    Convert(state, 3, Converted(1, DecimalPoints()));
}
void BM_DecimalToUtm(benchmark::State& state) {
    Convert(state, 2, DecimalPoints());
}
void BM_UtmToDecimal(benchmark::State& state) {
    Convert(state, 4, Converted(2, DecimalPoints()));
}
void BM_SuperconformToDecimal(benchmark::State& state) {
    Convert(state, 28, Converted(27, DecimalPoints()));
}

void BM_MercatorLuftlinie(benchmark::State& state) {
    const std::vector<Pair> points = Converted(33, DecimalPoints());
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& a = points[i % points.size()];
        // Measures between points seven places apart, wrapping at the end: point 1020 is paired
        // with point 3. Within one column of the grid that is 1.75 degrees of latitude.
        const Pair& b = points[(i + 7) % points.size()];
        ++i;
        benchmark::DoNotOptimize(MercatorLuftlinie(a.x, a.y, b.x, b.y));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(BM_DecimalToMercator);
BENCHMARK(BM_MercatorToDecimal);
BENCHMARK(BM_DecimalToGaussKrueger);
BENCHMARK(BM_GaussKruegerToDecimal);
BENCHMARK(BM_DecimalToUtm);
BENCHMARK(BM_UtmToDecimal);
BENCHMARK(BM_SuperconformToDecimal);
BENCHMARK(BM_MercatorLuftlinie);
