// The distance manager's per-call costs: one set of section options with the route-wide
// options written into the engine parameters, and the engine's progress callback through the
// progress meter and the client registry to a client over a scripted long search. The engine
// and the client are stand-ins that do nothing and succeed.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/Router.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/lister/RouteLister.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/RouterClient.h"
#include "routing/engine/manager/WorkerContext.h"
#include "routing/engine/search/ferry/FerryAccess.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The router and the engine route lister: every call the distance manager makes succeeds and
// does nothing.
class IdleRouter : public rtg::Router {
public:
    int32_t Init(RtgMapData*) override { return 0; }
    int32_t Exit() override { return 0; }
    int32_t SetParams(const rtg::RouterParameter*) override { return 0; }
    int32_t Set1ToNParams(const rtg::C1ToNRoutingParam*) override { return 0; }
    int32_t SetIsochronParams(const rtg::CIsochroneRoutingParam*) override { return 0; }
    int32_t SetViaFunction(const ViaFunction&) override { return 0; }
    int32_t ClearViaFunction() override { return 0; }
    int32_t SetProgressCallback(uint32_t, const ProgressCallback&) override { return 0; }
    int32_t ClearProgressCallback() override { return 0; }
    int32_t AddExceptionList(const rtg::CExceptionListElem*) override { return 0; }
    int32_t ClearExceptionLists() override { return 0; }
    int32_t SetLayerAccess(rtg::LayerAccess*) override { return 0; }
    int32_t CalcRoute(const rtg::CRouteRequest*, rtg::CRouteResponse*, int32_t) override {
        return 0;
    }
    int32_t CalcMatrix(const rtg::CMatrixRequest*, const rtg::CMatrixRowSink*, int32_t) override {
        return 0;
    }
    int32_t CalcMatrix(const rtg::CMatrixRequest*, rtg::CMatrixResult*, int32_t) override {
        return 0;
    }
    int32_t CalcIsochrone(const rtg::CIsochroneRouteRequest*,
                          rtg::CIsochroneRouteResponse*) override {
        return 0;
    }
    int32_t GetRouteTotals(int32_t&, int32_t&) const override { return 0; }
};

class IdleRouteLister : public rtg::RouteLister {
public:
    int32_t Init(RtgMapData*) override { return 0; }
    int32_t SetAttributeProvider(rtg::LayerAccess*) override { return 0; }
    int32_t Exit() override { return 0; }
    int32_t SetParameters(const rtg::ListerDetailParameter&) override { return 0; }
    int32_t GetParameters(rtg::ListerDetailParameter*) const override { return 0; }
    int32_t SetProgressCallback(const ProgressCallback&) override { return 0; }
    int32_t Calc(const rtg::RouteListRequest*, rtg::CRouteListResponse*) override { return 0; }
    int32_t SetFerryAccess(std::shared_ptr<rtg::FerryAccess>) override { return 0; }
};

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

void BM_SetOptionAndGeneralOptions(benchmark::State& state) {
    const ScratchFolder scratch("dmbench");
    const std::string folder = scratch.Path() + "/map";
    std::filesystem::create_directories(folder);
    const auto sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    mapfixture::BuildMap(sketch, folder + "/", *rtg::RoutingDataAccess().Get()->GetFileCache(),
                         kEquator);
    rtg::CDistanceManager manager(
        rtg::EngineFactories{[] { return std::make_unique<IdleRouter>(); },
                             [] { return std::make_unique<IdleRouteLister>(); }});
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

// A client that always lets the search go on: it leaves proceed as it comes, true.
class Client : public rtg::IRouterClient {
public:
    void OnError(int32_t, rtg::RouteResultBlock*, int32_t, int32_t, const char16_t*,
                 IUnknown*) override {}
    int32_t OnListed(int32_t, rtg::RouteResultBlock*, int32_t, int32_t, bool, IUnknown*) override {
        return 0;
    }
    void OnNextRoute() override {}
    void OnOptimized(int32_t, rtg::RouteResultBlock*, VARIANT) override {}
    void OnTimeFactorCalculated(int32_t, double) override {}
    void OnConnectionChecked(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnNextNode(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnSegmentRead(int32_t, int32_t, VARIANT) override {}
    void OnNetStatesSet(int32_t, int32_t) override {}
    void OnTrafficInformationSet(int32_t, int32_t) override {}
    int32_t OnMatrixCalculated(int32_t, rtg::RouteResultBlock*, VARIANT, VARIANT,
                               IUnknown*) override {
        return 0;
    }
    void OnStationsOptimizedExt(int32_t, rtg::RouteResultBlock*, int32_t, VARIANT) override {}
    void OnIsochronsCalculated(int32_t, VARIANT) override {}
    void OnSegmentMatched(int32_t, VARIANT) override {}
    void OnRoadMatchingCriticals(int32_t, VARIANT) override {}
    void OnFerriesFound(int32_t, int32_t, VARIANT) override {}
    void OnIDMapped(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnNotifyProgress(const char16_t*, int32_t, bool&, IUnknown*) override {}
};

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
