// The HBEFA 3.1 route calculation on synthetic routes of 1,000 and 10,000 segments, for a car
// (four level-of-service lookups per segment) and a lorry between two load steps (eight), with
// the data files and the heights file written once; and the heights lookup per point.
// Counters: segments per second and data file reads per segment.
#include "kernel/geoaccess/cache/FileCache.h"
#include "routing/emissions/Hbefa31Calculator.h"
#include "testing/writers/Hb31FileWriter.h"
#include "testing/writers/HeightsFileWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Shared builds one fixture at its first call: a temporary folder with the emission and heights
// files, a file cache, and a calculator that has loaded the folder. The two route benchmarks hand
// CalculateRoute a car or a lorry, and it times the calculator over a synthetic route from Route,
// reading the manager's read counter before and after. BM_HeightAt goes round the calculator: it
// opens the fixture's heights file itself and asks for one point after another.
constexpr uint32_t kCar = 111240;
constexpr uint32_t kLorry = 1423252;
constexpr uint32_t kTiles = 64;

// The calculator keeps a pointer to the cache, so the cache is declared first and destroyed after
// it.
struct Fixture {
    std::string folder;
    FileCache cache;
    std::unique_ptr<emissions::Hbefa31Calculator> calculator;

    Fixture() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        folder =
            (std::filesystem::temp_directory_path() / ("hbefa-bench-" + std::to_string(getpid())))
                .string();
        std::filesystem::create_directories(folder);
        fixtures::Hb31File file;
        file.countryCode = 99;
        file.countryList = {49};
        auto vehicle = [](uint32_t subsegment, uint32_t load) {
            fixtures::Hb31Vehicle v{subsegment, load, {}};
            for (uint32_t los = 0; los <= 4; ++los) {
                for (uint32_t gradient : {54u, 56u, 58u, 30u, 62u, 64u, 66u}) {
                    // Level 0 is stored under situation 0, levels 1 to 4 under 110111 to 110114.
                    // With seven gradients each, a vehicle gets 35 situations of 13 speed rows.
                    fixtures::Hb31Situation s{los == 0 ? 0 : 110110 + los, gradient, {}};
                    for (uint8_t speed = 10; speed <= 130; speed += 10) {
                        fixtures::Hb31SpeedRow row;
                        row.speed = speed;
                        // The value tells speed and level apart but not gradient or vehicle: speed
                        // 50 at level 3 stores 5003. The widening to 64 bits comes before the
                        // multiplication.
                        row.stored.fill(uint64_t{speed} * 100 + los);
                        s.rows.push_back(row);
                    }
                    v.situations.push_back(s);
                }
            }
            return v;
        };
        file.vehicles.push_back(vehicle(kCar, 0));
        for (uint32_t load : {0u, 50u, 100u}) {
            file.vehicles.push_back(vehicle(kLorry, load));
        }
        fixtures::WriteHb31File(folder + "/zz.hb31", file);
        fixtures::HeightsFileLayout heights;
        // The tiles lie side by side from column 3800 to 3863 in row 2600, the same columns Route
        // walks through. Tile 8, for example, gets 109 and sixteen values of 1.
        for (uint32_t t = 0; t < kTiles; ++t) {
            heights.tiles.push_back({3800 + t, 2600, static_cast<int32_t>(100 + (t % 5) * 3), 1,
                                     std::vector<uint16_t>(16, static_cast<uint16_t>(t % 7))});
        }
        fixtures::WriteHeightsFile(folder + "/heights.bin", heights);
        calculator = std::make_unique<emissions::Hbefa31Calculator>(&cache);
        calculator->Load(folder, "");
    }
    ~Fixture() {
        // The calculator goes before its files do. The error code overload keeps a failed removal
        // from throwing out of the destructor.
        calculator.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The route has one point more than it has segments. Each segment takes its pointIndex before its
// own point is added, so it names its end point: segment 0 has index 1, and point 0 is the start.
routing::RouteListResponse Route(int64_t segments) {
    routing::RouteListResponse route;
    route.points.push_back(fixtures::PointInTile(3800, 2600));
    for (int64_t j = 0; j < segments; ++j) {
        routing::RouteListSegment segment;
        segment.cumulativeDistance = static_cast<int32_t>(150 * (j + 1));
        segment.countryCode = 49;
        segment.roadClass = 0;
        segment.speedCategory = 2;
        // Speeds run from 20 to 129 and so fit in eight bits; segment 20 gets 20 + 140 % 110 = 50.
        // As 7 and 110 share no factor, all 110 speeds occur before the sequence repeats.
        segment.speed = static_cast<uint8_t>(20 + (j * 7) % 110);
        segment.kind = j % 50 == 10 ? 7 : 0;
        segment.pointIndex = static_cast<int32_t>(route.points.size());
        // The column repeats after 64 segments and the last argument after 249, so the pair
        // repeats only after 15,936, more than the longest route here.
        route.points.push_back(fixtures::PointInTile(3800 + static_cast<uint32_t>(j % kTiles), 2600,
                                                     static_cast<int32_t>(1 + j % 249)));
        route.segments.push_back(segment);
    }
    route.stationSegments = {0};
    return route;
}

void CalculateRoute(benchmark::State& state, bool lorry) {
    Fixture& fixture = Shared();
    const auto route = Route(state.range(0));
    emissions::Vehicle vehicle;
    vehicle.vehicleType = lorry ? 4 : 1;
    vehicle.fuelType = lorry ? 1 : 0;
    vehicle.emissionClass = lorry ? 5 : 4;
    vehicle.emissionTechnology = lorry ? 1 : -1;
    vehicle.cylinderCapacity = 1999;
    vehicle.totalWeight = 12000;
    vehicle.emptyWeight = 8000;
    // The load of 1000 is a quarter of the 4000 between empty and total weight, which lies between
    // the stored load steps 0 and 50.
    vehicle.loadWeight = 1000;
    emissions::RouteEmissionResult result;
    // The counter runs on across benchmarks that share the calculator, so only the difference
    // belongs to this one.
    const uint64_t readsBefore = fixture.calculator->Manager().ReadCount();
    for (auto _ : state) {
        // Init is inside the timed loop, so preparing the result is part of the measured time.
        result.Init(2, static_cast<int32_t>(route.segments.size()), 1);
        if (!fixture.calculator->CalculateRoute({vehicle}, route, result)) {
            state.SkipWithError("route calculation failed");
            break;
        }
        benchmark::DoNotOptimize(result.GetTotalValues());
    }
    const double segments = static_cast<double>(state.iterations()) * route.segments.size();
    state.counters["segments/s"] = benchmark::Counter(segments, benchmark::Counter::kIsRate);
    state.counters["reads/segment"] =
        static_cast<double>(fixture.calculator->Manager().ReadCount() - readsBefore) / segments;
}

void BM_Hbefa31RouteCar(benchmark::State& state) {
    CalculateRoute(state, false);
}
void BM_Hbefa31RouteLorry(benchmark::State& state) {
    CalculateRoute(state, true);
}
BENCHMARK(BM_Hbefa31RouteCar)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hbefa31RouteLorry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HeightAt(benchmark::State& state) {
    Fixture& fixture = Shared();
    emissions::HeightsFile heights;
    heights.Open(fixture.folder + "/heights.bin");
    const auto route = Route(1000);
    size_t p = 0;
    for (auto _ : state) {
        int32_t height = 0;
        benchmark::DoNotOptimize(heights.HeightAt(route.points[p], height));
        // The index wraps after the 1,001 points of the route, so the loop can run for any number
        // of iterations.
        p = (p + 1) % route.points.size();
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeightAt);

} // namespace
