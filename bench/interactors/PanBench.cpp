// Panning frames per second: one mouse move of a right-button pan over the sample map in a
// kernel map view of 1280 x 1024 pixels, each move shifting the renderer and drawing the map
// at once from it (the view's intermediate drawing).

#include <benchmark/benchmark.h>

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/map/interactors/PanningInteractor.h"
#include "kernel/map/view/ExtMapView.h"
#include "kernel/tools/Clip.h"
#include "kernel/tools/Transform.h"
#include "platform/com/ClassFactory.h"
#include "testing/MapViewHost.h"
#include "testing/builders/SampleMap.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The sample map's folder as a map model.
class SampleMapModel : public ComObject<SampleMapModel, IMapModel> {
public:
    explicit SampleMapModel(std::string folder) : m_folder(std::move(folder)) {}
    // Together with get_TotalRect this is all the model answers; every other member returns
    // E_NOTIMPL. The string is newly allocated and, by COM convention, belongs to the caller.
    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocString(ExtBSTR(m_folder.c_str()).Get());
        return S_OK;
    }
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    // The top (50000) is greater than the bottom (-50000), because y grows upwards in map
    // coordinates.
    HRESULT get_TotalRect(RECT* pVal) override {
        *pVal = RECT{-50000, 50000, 50000, -50000};
        return S_OK;
    }
    HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Version(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ReleaseDate(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_SubMaps(BSTR*) override { return E_NOTIMPL; }
    HRESULT InsertLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT EnumLayerModels(GUID, BSTR, IEnumUnknown**) override { return E_NOTIMPL; }

private:
    std::string m_folder;
};

// T is not used in the body and only names the served class at the call. The factory is stored in
// held, which keeps it alive while the host uses it; when the vector grows, only the pointers
// move, not the factories.
template <class T>
fixtures::HostClass Served(std::vector<ComPtr<ClassFactory>>& held, const CLSID& clsid,
                           CreateInstanceFn create) {
    held.push_back(MakeComObject<ClassFactory>(create));
    return {clsid, held.back()->GetUnknown()};
}

void BM_PanFrame(benchmark::State& state) {
    // Declared before the host, so it is destroyed after it and the factories outlive everything
    // that might still create objects through them.
    std::vector<ComPtr<ClassFactory>> held;
    fixtures::MapViewHostOptions options;
    options.width = 1280;
    options.height = 1024;
    options.failed = [] { return false; };
    options.classes = {
        Served<CEnumUnknown>(held, CLSID_EnumUnknown, &CEnumUnknown::Create),
        Served<maps::CExtMapView>(held, CLSID_ExtMapView, &maps::CExtMapView::Create),
        Served<kernel::CClip>(held, CLSID_Clip, &CreateComInstance<kernel::CClip>),
        Served<kernel::CTransform>(held, CLSID_Transform, &CreateComInstance<kernel::CTransform>),
    };
    fixtures::MapViewHost host(options);
    {
        // The cache serves only to write the map and is gone at the end of the block, before the
        // view is created.
        FileCache cache(WideString::FromUtf8((host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(host.MapFolder(), cache);
    }
    ComPtr<IMapViewManager> manager;
    host.Attach([&](HWND window) {
        CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapViewManager,
                         manager.PutVoid());
        auto* view = static_cast<maps::CExtMapView*>(manager.Get());
        view->put_OwnerWindow(static_cast<LONG>(reinterpret_cast<intptr_t>(window)));
    });
    // The cast holds because the factory registered for CLSID_ExtMapView creates this very class
    // in the same process; it would not hold for a proxy.
    auto* view = static_cast<maps::CExtMapView*>(manager.Get());
    auto model = MakeComObject<SampleMapModel>(host.MapFolder());
    view->put_MapModel(model.Get());
    // Moves the host's clock on and lets pending work run out, so that the work of opening the
    // model does not fall into the first timed frames.
    host.Clock().Advance(1000);
    host.PumpUntilIdle();
    auto panning = MakeComObject<interactors::CPanningInteractor>();
    manager->InsertMapInteractor(panning.Get());
    // The right button held: each injected move reaches the view's window with it.
    host.Press({640, 512}, platform::window::MouseButton::Right);
    // This first move, 2 pixels right and 1 down from the press, has to start the pan before
    // timing begins. Without the check that follows, the loop could end up timing moves that pan
    // nothing.
    host.Move({642, 513});
    BOOL panningNow = FALSE;
    panning->IsPanning(&panningNow);
    if (panningNow == FALSE) {
        state.SkipWithError("the pan did not start");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // Alternates between (643, 514) and (637, 510), so after the first move each one shifts
        // the map by 6 pixels across and 4 down or up. The view stays around the same spot however
        // many iterations run, and every frame has comparable content.
        const POINT p{640 + (step % 2 == 0 ? 3 : -3), 512 + (step % 2 == 0 ? 2 : -2)};
        ++step;
        host.Move(p);
    }
    // A rate counter is divided by the elapsed time, which is wall time here because of
    // UseRealTime: 100 moves in 2 seconds give 50.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Undoes the setup while all objects are still alive: the button first, then the interactor,
    // the window and the model.
    host.Release({640, 512}, platform::window::MouseButton::Right);
    manager->RemoveMapInteractor(panning.Get());
    view->put_OwnerWindow(0);
    view->put_MapModel(nullptr);
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
