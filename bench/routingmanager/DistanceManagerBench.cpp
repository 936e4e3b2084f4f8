// The distance manager's per-call costs: one set of section options with the route-wide
// options written into the engine parameters, and the engine's progress callback through the
// progress meter and the client registry to a client over a scripted long search.

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/DataAccessManagerHolder.h"
#include "routing/engine/facade/tests/FakeEngine.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/WorkerContext.h"
#include "routing/engine/manager/tests/FakeRouterClient.h"
#include "testing/MapFixtureBuilder.h"
#include "testing/SampleMap.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using ::testing::NiceMock;

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

void BM_SetOptionAndGeneralOptions(benchmark::State& state) {
    const ScratchFolder scratch("dmbench");
    const std::string folder = scratch.Path() + "/map";
    std::filesystem::create_directories(folder);
    const auto sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    mapfixture::BuildMap(sketch, folder + "/", *rtg::RoutingDataAccess().Get()->GetFileCache(),
                         kEquator);
    rtg::CDistanceManager manager(rtg::EngineFactories{
        [] { return std::make_unique<NiceMock<rtg::testing::MockRouter>>(); },
        [] { return std::make_unique<NiceMock<rtg::testing::MockRouteLister>>(); }});
    manager.StartEngine(std::u16string(folder.begin(), folder.end()));
    rtg::CSectionOptions options;
    options.REAttributeOptions.assign(rtg::kAttributeOptionCount, rtg::REAttributeOption{1, 1000});
    manager.General().WithoutVignette = true;
    for (auto _ : state) {
        manager.SetOption(options);
        manager.SetGeneralOptions();
    }
}
BENCHMARK(BM_SetOptionAndGeneralOptions);

// A client that always lets the search go on.
class Client : public NiceMock<rtg::testing::MockRouterClient> {};

// One search of state.range(0) engine callbacks with values rising from 0 to 100 (the router
// calls back every 100 or every 10 000 expansions of a long search); timed per callback.
void BM_EngineProgressCallback(benchmark::State& state) {
    const auto calls = static_cast<int32_t>(state.range(0));
    rtg::WorkerContext context;
    rtg::ClientRegistry registry(&context);
    rtg::ProgressMeter meter(&context);
    context.registry = &registry;
    Client client;
    registry.Add(1, &client);
    registry.Activate(1);
    rtg::CDistanceManager manager;
    manager.SetProgressMeter(&meter);
    manager.SetEngineState(rtg::CDistanceManager::esRouting);
    for (auto _ : state) {
        meter.BeginTask("Route", nullptr, 1, 1, 1.0, 0);
        for (int32_t i = 0; i < calls; ++i) {
            benchmark::DoNotOptimize(manager.OnEngineProgress(i * 100 / calls));
        }
        meter.EndTask();
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_EngineProgressCallback)->Arg(100)->Arg(10000);

} // namespace
