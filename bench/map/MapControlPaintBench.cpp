// Map control paint: the sample map drawn at 1024 x 768 through the map control with
// Interruptable FALSE (one full window paint of every layer per frame), without and with a
// recording IMapControlEvents sink, for the cost of one event per paint entry.

#include <benchmark/benchmark.h>

#include "interfaces/map/MapControlInterfaces.h"
#include "kernel/geoaccess/FileCache.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/tools/KernelModule.h"
#include "platform/com/ClassFactory.h"
#include "platform/window/OleControl.h"
#include "testing/LayerFolderWriter.h"
#include "testing/MapViewHost.h"
#include "testing/RecordingControlSink.h"
#include "testing/SampleMap.h"

#include <string>
#include <vector>

namespace {

void PaintFrames(benchmark::State& state, bool withSink) {
    std::vector<ComPtr<ClassFactory>> held;
    fixtures::MapViewHostOptions options;
    options.width = 1024;
    options.height = 768;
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
    size_t entries = 0;
    for (auto _ : state) {
        view->Refresh(0);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        entries = view->PaintList().size();
        sink->Clear();
    }
    state.counters["paint_entries"] = static_cast<double>(entries);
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
