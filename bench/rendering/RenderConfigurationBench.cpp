// Loading a "render.ini" of about 2000 keys (file read, parse and every key applied), and the
// derivation of the view state that runs before every frame.
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/RenderIniText.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kCountries = 24; // about 2000 keys

void BM_ReadConfig(benchmark::State& state) {
    const ScratchFolder folder("rendercfgbench");
    const std::string path = folder.Path() + "/render.ini";
    std::ofstream(path) << fixtures::RenderIniText(kCountries);
    const WideString file(std::u16string(path.begin(), path.end()).c_str());
    CRenderConfiguration configuration;
    for (auto _ : state) {
        configuration.SetDefaults(false);
        benchmark::DoNotOptimize(configuration.ReadConfig(file, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadConfig)->Unit(benchmark::kMicrosecond);

// The part of a load that does not depend on the file: every default and the default fonts.
void BM_SetDefaults(benchmark::State& state) {
    CRenderConfiguration configuration;
    for (auto _ : state) {
        configuration.SetDefaults(false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetDefaults)->Unit(benchmark::kMicrosecond);

void BM_SetViewport(benchmark::State& state) {
    CRenderConfiguration configuration;
    const ScratchFolder folder("rendercfgbench");
    const std::string path = folder.Path() + "/render.ini";
    std::ofstream(path) << fixtures::RenderIniText(kCountries);
    configuration.ReadConfig(WideString(std::u16string(path.begin(), path.end()).c_str()), false);
    const double scales[] = {0.2, 3, 15, 80, 400, 1500, 6000};
    size_t i = 0;
    for (auto _ : state) {
        configuration.SetViewport(false, {0, 0, 1024, 768}, scales[i++ % 7]);
        benchmark::DoNotOptimize(configuration.GetLevel());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetViewport)->Unit(benchmark::kMicrosecond);

} // namespace
