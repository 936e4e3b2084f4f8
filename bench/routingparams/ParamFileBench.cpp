// Reading and writing a full engine parameter file: every section with the values a fresh
// manager writes, plus the road-editor attributes and the lists filled.

#include "common/text/WideString.h"
#include "routing/engine/params/ParamManager.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

std::string FullFileText() {
    rtg::params::ParamManager manager;
    manager.SetValue("RouterParameter.AllowedCountries", "49,43,33,45,40,41");
    manager.SetValue("IsochroneParameter.Horizons", "300,600,900,1200");
    manager.SetValue("RoadEditorProperties.Segment.Trailer.Enabled", "true");
    std::ostringstream out;
    manager.WriteSections(out, std::string());
    return out.str();
}

void BM_WriteFullFile(benchmark::State& state) {
    rtg::params::ParamManager manager;
    for (auto _ : state) {
        std::ostringstream out;
        manager.WriteSections(out, std::string());
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_WriteFullFile);

void BM_ReadFullFile(benchmark::State& state) {
    const ScratchFolder folder("parambench");
    const std::string path = folder.File("params.ini");
    std::ofstream(path, std::ios::binary) << FullFileText();
    const WideString widePath = WideString::FromUtf8(path.c_str());
    rtg::params::ParamManager manager;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.ReadFile(widePath, true));
    }
}
BENCHMARK(BM_ReadFullFile);

} // namespace
