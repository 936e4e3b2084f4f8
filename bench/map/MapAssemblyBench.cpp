// Map assembly hot paths: broadcasting an event to its listeners, wiring a map view into a
// model with many layer models, and a Locator's initialisation over many map folders.

#include <benchmark/benchmark.h>

#include "kernel/map/Locator.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/MapRootWriter.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Three benchmarks each build their object graph once, outside the timed loop, and then time a
// single operation on it. What an iteration leaves behind is undone with the timer paused, so that
// the next one starts from the same state. The class registrations are local objects and have to
// outlive the presenters, models and locators created while they are in place. The last benchmark
// also needs a create function for each built-in class, which two templates generate from the
// kBuiltIn table. Item counts are events, layer models and maps, so the reported rates are per
// unit of work.
void BM_EventBroadcast(benchmark::State& state) {
    mapfakes::StandardClasses classes;
    auto presenter = MakeComObject<maps::CExtMapPresenter>();
    std::vector<ComPtr<mapfakes::RecordingListener>> listeners;
    std::vector<DWORD> cookies;
    for (int64_t i = 0; i < state.range(0); ++i) {
        listeners.push_back(MakeComObject<mapfakes::RecordingListener>(nullptr));
        DWORD cookie = 0;
        // The cookie is the only handle to this connection, so it is kept for the Unadvise after
        // the loop, which has to name the same point.
        presenter->MapEvents().Point(1).Advise(listeners.back()->GetUnknown(), &cookie);
        cookies.push_back(cookie);
    }
    constexpr int kEvents = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            benchmark::DoNotOptimize(presenter->MapEvents().OnNavigationChanged(nullptr));
        }
    }
    // Items are events, not deliveries: one iteration counts 10,000 whether 1 or 16 listeners are
    // connected, so the cost per item shows what more listeners add.
    state.SetItemsProcessed(state.iterations() * kEvents);
    for (DWORD cookie : cookies) {
        presenter->MapEvents().Point(1).Unadvise(cookie);
    }
}
BENCHMARK(BM_EventBroadcast)->Arg(1)->Arg(4)->Arg(16);

// The layer models are inserted once, before the loop. Each iteration inserts a new view and takes
// it out again, so that every insertion meets the same 100 layer models and no other view.
void BM_InsertMapViewInto100LayerModels(benchmark::State& state) {
    mapfakes::StandardClasses classes;
    auto presenter = MakeComObject<maps::CMapPresenter>();
    auto layerPresenter = MakeComObject<mapfakes::StubLayerPresenter>(
        mapfakes::CLSID_StubModelA, mapfakes::CLSID_StubLayerView);
    presenter->InsertLayerPresenter(layerPresenter.Get());
    auto model = MakeComObject<maps::CExtMapModel>();
    presenter->InsertMapModel(model.Get());
    // Remainder and quotient of 26 together make each name unique: 0 gives LayerAa, 27 gives
    // LayerBb and 99 gives LayerVd.
    for (int i = 0; i < 100; ++i) {
        model->InsertLayerModel(
            MakeComObject<mapfakes::StubLayerModel>(u"Layer" + std::u16string(1, u'A' + i % 26) +
                                                    std::u16string(1, u'a' + i / 26))
                .Get());
    }
    for (auto _ : state) {
        auto view = MakeComObject<mapfakes::StubMapView>();
        benchmark::DoNotOptimize(model->InsertMapView(view.Get()));
        // The removal is not timed. The static list of created layer views is shared by all
        // iterations and is emptied here, so that nothing carries over to the next one.
        state.PauseTiming();
        model->RemoveMapView(view.Get());
        mapfakes::StubLayerView::created.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    presenter->RemoveMapModel(model.Get());
}
BENCHMARK(BM_InsertMapViewInto100LayerModels);

// Thirteen presenters, each with its own model class, served under the built-in classes.
const std::array<CLSID, 13> kBuiltIn = {MakeGuid("6D6C13F9-BC89-4768-9D2F-62F6B8C2BD62"),
                                        MakeGuid("8F543C5F-C805-4B6F-8D81-E0903195AC78"),
                                        MakeGuid("B94D3624-1EDC-4D72-9DC3-C08C0AF3BDF0"),
                                        MakeGuid("5D7FA713-3690-4EA5-B599-1DAD28172506"),
                                        MakeGuid("50FABACB-CD9A-44A8-814C-1328E4C97FD4"),
                                        MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD"),
                                        MakeGuid("5ADEA5B5-1964-48E8-9999-DB0EDFD5156E"),
                                        MakeGuid("552A2E8A-D194-44B0-BF1B-CCF0325E1104"),
                                        MakeGuid("0608A021-C8C2-4E31-AE17-C93936DCDCB4"),
                                        MakeGuid("C444FC2F-6035-4B9F-99FC-836242EA8D6E"),
                                        MakeGuid("170B3CB0-FE6E-11D3-9C33-00E0290CD0E3"),
                                        MakeGuid("4320AFD3-E668-49B1-86D4-D46A8D1BA998"),
                                        MakeGuid("BBD8EBCC-B3CF-47CE-B00D-FBBAD14D685B")};

// A create function is a plain function pointer with no room for context, so the index into
// kBuiltIn is compiled in as the template argument.
template <int N> HRESULT CreateBuiltIn(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    CLSID modelClass = kBuiltIn[N];
    // Flipping the low 16 bits turns 6D6C13F9 into 6D6CEC06. The flip is one-to-one, so different
    // presenter classes keep different model classes.
    modelClass.Data1 ^= 0xFFFFu; // a model class of its own
    // The temporary pointer gives up its reference at the end of the statement, which leaves the
    // caller the one from QueryInterface; if that fails, the object is destroyed.
    return MakeComObject<mapfakes::StubLayerPresenter>(modelClass, CLSID_NULL)
        ->QueryInterface(riid, ppv);
}

// The fold over the comma operator runs one push_back per index, in order. Each registration lasts
// as long as its entry in the vector.
template <int... N>
void RegisterBuiltIns(std::vector<std::unique_ptr<mapfakes::ClassRegistration>>& out,
                      std::integer_sequence<int, N...>) {
    (out.push_back(std::make_unique<mapfakes::ClassRegistration>(kBuiltIn[N], &CreateBuiltIn<N>)),
     ...);
}

void BM_LocatorInitialize50Maps13Presenters(benchmark::State& state) {
    ScratchFolder registry("locbench-registry");
    ::setenv("CARTAVION_REGISTRY_DIR", registry.Path().c_str(), 1);
    ScratchFolder root("locbench");
    maptest::MapRootWriter writer(root.Path());
    for (int i = 0; i < 50; ++i) {
        writer.AddMap("Map" + std::to_string(i) + ".geo", maptest::MapIni{});
    }
    writer.WriteLocatorConfig({});
    mapfakes::StandardClasses classes;
    mapfakes::ClassRegistration mapModels(CLSID_ExtMapModel, &maps::CExtMapModel::Create);
    std::vector<std::unique_ptr<mapfakes::ClassRegistration>> presenters;
    RegisterBuiltIns(presenters, std::make_integer_sequence<int, 13>{});
    const ExtBSTR rootPath(root.Path().c_str());
    for (auto _ : state) {
        // Creating and releasing the presenter and the locator falls into the timed part, because
        // both leave scope after ResumeTiming; only Finalize is left out.
        auto presenter = MakeComObject<maps::CExtMapPresenter>();
        auto locator = MakeComObject<maps::CLocator>();
        benchmark::DoNotOptimize(locator->Initialize(presenter.Get(), rootPath.Get()));
        state.PauseTiming();
        locator->Finalize();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_LocatorInitialize50Maps13Presenters)->Unit(benchmark::kMillisecond);

} // namespace
