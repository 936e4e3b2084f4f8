// Map control paint: the sample map drawn at 1024 x 768 through the map control with
// Interruptable FALSE (one full window paint of every layer per frame), without and with a
// recording IMapControlEvents sink, for the cost of one event per paint entry. Each reports its
// paint as a multiple of what it cannot do without (frame_and_copy): the renderer's frame of
// the same map and size drawn anew plus one copy of a 1024 x 768 picture into the window, both
// timed in the same run beside it.

#include <benchmark/benchmark.h>

#include "interfaces/map/MapControlInterfaces.h"
#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/FileCache.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/rendering/MapRenderer.h"
#include "kernel/rendering/RenderConfiguration.h"
#include "kernel/tools/KernelModule.h"
#include "platform/com/ClassFactory.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "testing/LayerFolderWriter.h"
#include "testing/MapViewHost.h"
#include "testing/RecordingControlSink.h"
#include "testing/SampleMap.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// Seconds of the best of five rounds of `rounds` calls of step.
template <typename Step> double BestSeconds(int rounds, Step&& step) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            step();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / rounds);
    }
    return best;
}

// The sample map's frame through the renderer alone, in the host's map folder, at the size of
// the window; and one copy of a picture of that size into the window.
double FrameAndCopySeconds(fixtures::MapViewHost& host) {
    CDataAccessManager_Impl manager;
    CMapRenderer renderer;
    constexpr int32_t originX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
    constexpr int32_t originY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
    renderer.GetRenderConfiguration()->SetTotalRect(
        {originX - 25400, originY + 74600, originX + 74600, originY - 25400});
    const std::string path = host.MapFolder();
    if (renderer.Initialize(std::u16string(path.begin(), path.end()), &manager) != 0 ||
        renderer.SetSection({0, 0, kWidth, kHeight}) != 0) {
        return 0;
    }
    renderer.SetScaleFactor(1.0);
    renderer.SetCenter(originX + (22 * 16), originY + (4 * 32));
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    const double frame = BestSeconds(100, [&] {
        config.SetChanged(true);
        benchmark::DoNotOptimize(renderer.RenderMap(false, true, true, 0, 50000));
    });
    renderer.Uninitialize();
    HDC windowDC = GetDC(host.Window());
    HDC memory = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, kWidth, kHeight);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const double copy =
        BestSeconds(100, [&] { BitBlt(windowDC, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY); });
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(host.Window(), windowDC);
    return frame + copy;
}

void PaintFrames(benchmark::State& state, bool withSink) {
    std::vector<ComPtr<ClassFactory>> held;
    fixtures::MapViewHostOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.failed = [] { return false; };
    for (const ClassEntry& entry : kernel::KernelClasses()) {
        held.push_back(MakeComObject<ClassFactory>(entry.create));
        options.classes.push_back({*entry.clsid, held.back()->GetUnknown()});
    }
    fixtures::MapViewHost host(options);
    {
        FileCache cache(WideString::FromUtf8((host.Folder() + "/none.ini").c_str()));
        const mapfixture::BuiltMap map = mapfixture::BuildSampleMap(host.MapFolder(), cache);
        mapfixture::WriteLayerFolders(host.MapFolder(), mapfixture::kSampleMapLayers,
                                      mapfixture::SampleMapSketch().c_str(),
                                      mapfixture::kSampleMapOptions);
        mapfixture::WriteSampleMapIni(host.MapFolder(), map);
    }
    ComPtr<IOleObject> ole;
    if (FAILED(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                ole.PutVoid()))) {
        state.SkipWithError("the map control cannot be created");
        return;
    }
    RECT client{};
    GetClientRect(host.Window(), &client);
    ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host.Window(), &client);
    ComPtr<IMapControl> control;
    ole->QueryInterface(IID_IMapControl, control.PutVoid());
    HWND window = nullptr;
    ComPtr<IOleWindow> oleWindow;
    ole->QueryInterface(IID_IOleWindow, oleWindow.PutVoid());
    oleWindow->GetWindow(&window);
    const std::string ini = host.MapFolder() + "/map.ini";
    BSTR dictionary = SysAllocString(std::u16string(ini.begin(), ini.end()).c_str());
    control->put_DataDictionary(dictionary);
    SysFreeString(dictionary);
    control->put_Interruptable(VARIANT_FALSE);
    ComPtr<IMapViewCursor> cursor;
    control->QueryInterface(IID_IMapViewCursor, cursor.PutVoid());
    auto* view = static_cast<maps::CMapControl*>(cursor.Get());
    auto sink = MakeComObject<fixtures::RecordingControlSink>();
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (withSink) {
        ComPtr<IConnectionPointContainer> container;
        control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
        container->FindConnectionPoint(IID_IMapControlEvents, point.ReleaseAndGetAddressOf());
        point->Advise(sink->GetUnknown(), &cookie);
    }
    host.PumpUntilIdle();
    const double reference = FrameAndCopySeconds(host);
    size_t entries = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        view->Refresh(0);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        entries = view->PaintList().size();
        sink->Clear();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.counters["paint_entries"] = static_cast<double>(entries);
    // A hash of the window's last picture (32 bits, exact in a counter).
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    if (platform::window::ReadWindowSurface(window, width, height, pixels)) {
        uint32_t hash = 2166136261U;
        for (const uint32_t pixel : pixels) {
            hash = (hash ^ (pixel & 0xFFFFFFU)) * 16777619U;
        }
        state.counters["window_hash"] = double(hash);
    }
    if (reference > 0) {
        state.counters["frame_and_copy"] =
            took.count() / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) /
            reference;
    }
    if (point != nullptr) {
        point->Unadvise(cookie);
    }
    ole->Close(OLECLOSE_NOSAVE);
}

void BM_ControlFrame(benchmark::State& state) {
    PaintFrames(state, false);
}
void BM_ControlFrameWithSink(benchmark::State& state) {
    PaintFrames(state, true);
}
BENCHMARK(BM_ControlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ControlFrameWithSink)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
