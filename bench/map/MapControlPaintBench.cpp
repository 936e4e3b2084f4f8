// Map control paint: the sample map drawn at 1024 x 768 through the map control with
// Interruptable FALSE (one full window paint of every layer per frame), without and with a
// recording IMapControlEvents sink, for the cost of one event per paint entry. Each reports its
// paint as a multiple of what it cannot do without (frame_and_copy): the renderer's frame of
// the same map and size drawn anew plus one copy of a 1024 x 768 picture into the window. The
// paints and these references take turns in blocks of about 20 ms within the timed loop, so
// that both meet the same load of the machine; the first of each block, drawn from cold caches,
// is left out of the ratio. window_copies counts the copies of a whole picture a paint makes.

#include <benchmark/benchmark.h>

#include "interfaces/map/MapControlInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/tools/KernelModule.h"
#include "platform/com/ClassFactory.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "testing/MapViewHost.h"
#include "testing/builders/LayerFolderWriter.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingControlSink.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

double SecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sample map's frame through the renderer alone, in the host's map folder, at the size of
// the window, followed by one copy of a picture of that size into the window.
class FrameAndCopy {
public:
    explicit FrameAndCopy(fixtures::MapViewHost& host) : m_host(host) {
        constexpr int32_t originX =
            mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
        constexpr int32_t originY =
            mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
        m_renderer.GetRenderConfiguration()->SetTotalRect(
            {originX - 25400, originY + 74600, originX + 74600, originY - 25400});
        const std::string path = host.MapFolder();
        m_ready =
            m_renderer.Initialize(std::u16string(path.begin(), path.end()), &m_manager) == 0 &&
            m_renderer.SetSection({0, 0, kWidth, kHeight}) == 0;
        m_renderer.SetScaleFactor(1.0);
        m_renderer.SetCenter(originX + (22 * 16), originY + (4 * 32));
        m_windowDC = GetDC(host.Window());
        m_memory = CreateCompatibleDC(m_windowDC);
        m_bitmap = CreateCompatibleBitmap(m_windowDC, kWidth, kHeight);
        m_old = SelectObject(m_memory, m_bitmap);
    }
    ~FrameAndCopy() {
        SelectObject(m_memory, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_memory);
        ReleaseDC(m_host.Window(), m_windowDC);
        m_renderer.Uninitialize();
    }
    FrameAndCopy(const FrameAndCopy&) = delete;
    FrameAndCopy& operator=(const FrameAndCopy&) = delete;

    bool Ready() const { return m_ready; }
    void Run() {
        m_renderer.GetRenderConfiguration()->SetChanged(true);
        benchmark::DoNotOptimize(m_renderer.RenderMap(false, true, true, 0, 50000));
        BitBlt(m_windowDC, 0, 0, kWidth, kHeight, m_memory, 0, 0, SRCCOPY);
    }

private:
    fixtures::MapViewHost& m_host;
    CDataAccessManager_Impl m_manager;
    CMapRenderer m_renderer;
    bool m_ready = false;
    HDC m_windowDC = nullptr;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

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
    FrameAndCopy reference(host);
    reference.Run();
    constexpr double kBlockSeconds = 0.02;
    size_t entries = 0;
    double paintSeconds = 0; // of the paints counted in the ratio
    int64_t paints = 0;
    double referenceSeconds = 0;
    int64_t references = 0;
    double block = 0; // paint time since the last block of references
    bool cold = false;
    const uint64_t copiesBefore = view->PictureCopies();
    for (auto _ : state) {
        const double took = SecondsOf([&] {
            view->Refresh(0);
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        });
        state.SetIterationTime(took);
        entries = view->PaintList().size();
        sink->Clear();
        block += took;
        if (!cold) {
            paintSeconds += took;
            ++paints;
        }
        cold = false;
        if (block >= kBlockSeconds && reference.Ready()) {
            state.PauseTiming();
            double spent = SecondsOf([&] { reference.Run(); }); // warms the caches: not counted
            while (spent < kBlockSeconds) {
                const double one = SecondsOf([&] { reference.Run(); });
                spent += one;
                referenceSeconds += one;
                ++references;
            }
            state.ResumeTiming();
            block = 0;
            cold = true;
        }
    }
    const uint64_t copies = view->PictureCopies() - copiesBefore;
    // The references copy into the window too: the picture hashed below is a paint's.
    view->Refresh(0);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    state.counters["paint_entries"] = static_cast<double>(entries);
    state.counters["window_copies"] =
        double(copies) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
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
    if (paints > 0 && references > 0) {
        state.counters["frame_and_copy"] =
            (paintSeconds / double(paints)) / (referenceSeconds / double(references));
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
BENCHMARK(BM_ControlFrame)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ControlFrameWithSink)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
