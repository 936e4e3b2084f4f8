// Route files: saving and loading a route of five calculated alternatives with 10,000
// entries each (bytes per second of the file).

#include "routing/lister/results/Route.h"
#include "routing/lister/routefile/RouteFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int kEntries = 10000;

ComPtr<rtg::CRoute> BigRoute() {
    ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"bench"));
    route->Stations().resize(2);
    for (int32_t alt = 0; alt < rtg::kAlternatives; ++alt) {
        rtg::AlternativeRouteData& data = route->Alternative(alt);
        data.Entries.resize(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            rtg::RouteListEntry& entry = data.Entries[static_cast<size_t>(i)];
            entry.m_X = i;
            entry.m_Y = -i;
            entry.m_StreetName = u"Hauptstra\u00dfe\\B 27";
            entry.m_ManeuverText = u"AD Ulm@A7@A8";
            entry.m_Polygon = {{i, 0}, {i + 1, 1}, {i + 2, 2}};
        }
        route->SetCalculated(alt, true);
    }
    return route;
}

std::filesystem::path Folder() {
    return std::filesystem::temp_directory_path() /
           ("routefile-bench-" + std::to_string(::getpid()));
}

void SaveRoute(benchmark::State& state) {
    ComPtr<rtg::CRoute> route = BigRoute();
    std::filesystem::create_directories(Folder());
    const ExtBSTR folder(Folder().string().c_str());
    for (auto _ : state) {
        rtg::SaveRouteFile(*route, folder, ExtBSTR(u"bench"), 0x1F);
    }
    const auto size = std::filesystem::file_size(Folder() / "bench.rtr");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    std::filesystem::remove_all(Folder());
}
BENCHMARK(SaveRoute)->Unit(benchmark::kMillisecond);

void LoadRoute(benchmark::State& state) {
    ComPtr<rtg::CRoute> route = BigRoute();
    std::filesystem::create_directories(Folder());
    const ExtBSTR folder(Folder().string().c_str());
    rtg::SaveRouteFile(*route, folder, ExtBSTR(u"bench"), 0x1F);
    const auto size = std::filesystem::file_size(Folder() / "bench.rtr");
    for (auto _ : state) {
        ComPtr<rtg::CRoute> loaded = rtg::CRoute::Create(ExtBSTR(u"bench"));
        rtg::LoadRouteFile(*loaded, folder, ExtBSTR(u"bench"), ExtBSTR(u""));
        benchmark::DoNotOptimize(loaded->CalculatedMask());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    std::filesystem::remove_all(Folder());
}
BENCHMARK(LoadRoute)->Unit(benchmark::kMillisecond);

} // namespace
