// Street-view frames of the sample map at 1024 x 768: the street view prepares the frame (its
// settings into the render configuration, its priorities) and asks the map renderer for the
// street passes of every priority, with and without the road-attribute display; and, per
// segment, the cost of the road-attribute sign collector and line chooser on a segment that
// carries a closure, a height limit and a toll.

#include "common/draw/GdiBitmap.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/com/PropertyBag.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The corner of the sample map's first tile, and the view's centre 200 units beyond it.
constexpr int32_t kOriginX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
constexpr int32_t kOriginY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
constexpr double kCentreX = kOriginX + 200;
constexpr double kCentreY = kOriginY + 200;

class SampleFacade : public MapRendererFacade {
public:
    virtual ~SampleFacade() = default;
    CRenderConfiguration* GetRenderConfiguration() override {
        return renderer.GetRenderConfiguration();
    }
    CMapRenderer* GetMapRenderer() override { return &renderer; }
    CMapRenderer renderer;
};

// Every segment is closed for cars and trucks in direction 1, has a height limit both ways and
// a toll; no tiles are collected beyond the frame's own.
class EverySegmentMarked : public IRoadAttributeSource {
public:
    EverySegmentMarked() {
        const RoadAttributeValue on{RoadAttributeValue::kShort, 1, 0.0, {}};
        m_attributes.values[esacIsBlockedForPKW] = {on, std::nullopt};
        m_attributes.values[esacIsBlockedForLKW] = {on, std::nullopt};
        m_attributes.values[esacHasTollPKW] = {on, on};
        m_attributes.values[esacMaxHeight] = {on, on};
    }
    bool ReadAttributes(const SegmentKey&, SegmentAttributes& attributes) override {
        attributes = m_attributes;
        return true;
    }
    std::vector<SegmentCollectRequest> CollectTiles(const RECT&, bool) override { return {}; }
    std::vector<RoutingFlagLabel> RoutingFlagLabels() override { return {}; }

private:
    SegmentAttributes m_attributes;
};

struct SampleStreetView {
    ScratchFolder folder{"streetview-bench"};
    std::unique_ptr<FileCache> cache;
    CDataAccessManager_Impl manager;
    SampleFacade facade;
    mapfakes::ClassRegistration detailClass{CLSID_Detail, &CDetail::Create};
    ComPtr<testing_fakes::FakeMapView> map = MakeComObject<testing_fakes::FakeMapView>();
    ComPtr<CStreetView> view;
    HMODULE signs = nullptr;

    SampleStreetView() {
        cache = std::make_unique<FileCache>(WideString((folder.Path() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(folder.Path() + "/", *cache);
        CMapRenderer& renderer = facade.renderer;
        renderer.GetRenderConfiguration()->SetTotalRect(
            {kOriginX - 25400, kOriginY + 74600, kOriginX + 74600, kOriginY - 25400});
        const std::string path = folder.Path();
        if (renderer.Initialize(std::u16string(path.begin(), path.end()), &manager) != 0 ||
            renderer.SetSection({0, 0, kWidth, kHeight}) != 0) {
            throw std::runtime_error("the sample map does not open for rendering");
        }
        renderer.SetScaleFactor(1.0);
        renderer.SetCenter(kCentreX, kCentreY);
        signs = LoadLibraryW(u"streetviewsigns.dll");
        if (signs == nullptr) {
            throw std::runtime_error("the sign module streetviewsigns is not built");
        }
        GdiBitmap::SetResourceModuleForTesting(signs);
        if (FAILED(CStreetView::Create(view))) {
            throw std::runtime_error("the street view cannot be made");
        }
        map->offersRendering = true;
        map->rendererAddress = reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(&facade));
        view->put_MapView(map->GetUnknown());
        ComPtr<IPropertyBag> bag;
        CreatePropertyBag(bag.ReleaseAndGetAddressOf());
        ComPtr<IPersistPropertyBag> persist;
        view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid());
        persist->Load(bag.Get(), nullptr); // the load defaults
        ULONG flags = 0;
        view->get_SymbolFlags(&flags);
        view->put_SymbolFlags(flags | sfCLOSURETOTAL | sfCLOSUREHEIGHT | sfTOLLROUTE);
    }
    ~SampleStreetView() {
        view->put_MapView(nullptr);
        view = nullptr;
        facade.renderer.Uninitialize();
    }
    SampleStreetView(const SampleStreetView&) = delete;
    SampleStreetView& operator=(const SampleStreetView&) = delete;

    // One frame: the view's preparation and the passes of every priority it reports.
    void Frame() {
        CMapRenderer& renderer = facade.renderer;
        renderer.GetRenderConfiguration()->SetChanged(true);
        renderer.RenderMap(false, true, false, 0, 0);
        ULONG priorities[16] = {};
        LONG count = 0;
        view->InitPaint(0, 0, RECT{0, 0, kWidth, kHeight}, priorities, &count);
        for (LONG i = 0; i < count; ++i) {
            view->Paint(0, 0, RECT{0, 0, kWidth, kHeight}, priorities[i]);
        }
        renderer.RenderMap(false, false, true, 65536, 65536);
    }
};

SampleStreetView& Sample() {
    static SampleStreetView sample;
    return sample;
}

void StreetViewFrame(benchmark::State& state) {
    SampleStreetView& sample = Sample();
    const bool attributes = state.range(0) != 0;
    sample.view->UseRoadAttributes(attributes ? std::make_unique<EverySegmentMarked>() : nullptr);
    for (auto _ : state) {
        sample.Frame();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(attributes ? "with road attributes" : "without road attributes");
}
BENCHMARK(StreetViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void SignCollectorPerSegment(benchmark::State& state) {
    SampleStreetView& sample = Sample();
    sample.view->UseRoadAttributes(std::make_unique<EverySegmentMarked>());
    sample.Frame(); // sets the display up
    SegmentKey key;
    for (auto _ : state) {
        CStreetView::SignCollector(sample.view.Get(), key, POINT{512, 384}, 3);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SignCollectorPerSegment);

void LineChooserPerSegment(benchmark::State& state) {
    SampleStreetView& sample = Sample();
    sample.view->UseRoadAttributes(std::make_unique<EverySegmentMarked>());
    sample.Frame();
    SegmentKey key;
    HookLineStyle style;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CStreetView::LineChooser(sample.view.Get(), key, 3, style));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LineChooserPerSegment);

} // namespace
