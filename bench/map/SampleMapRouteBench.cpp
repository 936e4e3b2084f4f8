// A route on the sample map through the routing layer's scripting facade, end to end, as a host
// calls it: the kernel and the routing module loaded from a module folder of the program's own
// and registered in the map-view host's registry, the map control hosted headless on the sample
// map with its routing layer, two stations (on Hauptstraße and on Friedrichstraße beyond their
// crossing) and, timed, CalcRoute(FALSE) of the facade: linking, route search, route list and
// drawing data. Toll scenarios are not chosen automatically.

#include "common/coord/MercatorGrid.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ServerModule.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "testing/MapViewHost.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/LayerFolderWriter.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingLog.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Everything is set up once, and only the route calculation is repeated. The map files are written
// first, then the modules are copied, loaded and registered, because the control is created
// through its class id. With the map loaded, the control's layer views are searched for the one
// that answers the routing interface, and its layer model leads to the toll settings. A step that
// is checked and fails ends the run with SkipWithError. The modules are declared before the
// interface pointers, so they are destroyed after them on every way out.
constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";

// A sketch node of the sample map in map units.
POINT MapUnits(char id) {
    const auto [x, y] = mapfixture::SampleMapNodePosition(id);
    return POINT{coord::ScaleToMercatorOrigin(x), coord::ScaleToMercatorOrigin(y)};
}

// Dividing by 2.0 keeps the half that integer division would drop, and lround rounds it away from
// zero: 3 and 4 give 4, -3 and -4 give -4. The sum is formed as LONG first and has to fit.
POINT Halfway(char from, char to) {
    const POINT a = MapUnits(from);
    const POINT b = MapUnits(to);
    return POINT{static_cast<LONG>(std::lround((a.x + b.x) / 2.0)),
                 static_cast<LONG>(std::lround((a.y + b.y) / 2.0))};
}

void BM_CalcRouteThroughTheFacade(benchmark::State& state) {
    fixtures::MapViewHostOptions options;
    options.width = 800;
    options.height = 600;
    options.failed = [] { return false; };
    fixtures::MapViewHost host(options);
    {
        // The cache lives only in this block and is gone before the control opens the map.
        FileCache cache(WideString::FromUtf8((host.Folder() + "/none.ini").c_str()));
        const mapfixture::BuiltMap map = mapfixture::BuildSampleMap(host.MapFolder(), cache);
        mapfixture::WriteLayerFolders(host.MapFolder(), mapfixture::kSampleMapLayers,
                                      mapfixture::SampleMapSketch().c_str(),
                                      mapfixture::kSampleMapOptions);
        mapfixture::WriteSampleMapRoutingFiles(host.MapFolder());
        mapfixture::WriteSampleMapIni(host.MapFolder(), map);
    }
    ScratchFolder modules{"route-bench-modules"};
    // The unnamed stream creates an empty file and closes it in the same statement, before either
    // module is loaded from the folder.
    std::ofstream(modules.Path() + "/" + kMarkerFile);
    for (const char* module : {"libcorvane.so", "libgridmar.so", "libpathrel.so"}) {
        // Without an error code argument, copy_file throws when a module is absent. Three modules
        // are copied, but only two are loaded and registered explicitly below.
        std::filesystem::copy_file(fixtures::TestProgramFolder() + module,
                                   modules.Path() + "/" + module);
    }
    platform::base::SharedObject kernel(modules.Path() + "/libcorvane.so");
    platform::base::SharedObject routingModule(modules.Path() + "/libpathrel.so");
    for (auto* module : {&kernel, &routingModule}) {
        // A null pointer stands both for a module that did not load and for one without the
        // export, so one test covers both before the call. Only S_OK counts as registered.
        const auto registerServer =
            module->Loaded() ? module->Function<PFN_DllRegisterServer>("DllRegisterServer")
                             : nullptr;
        if (registerServer == nullptr || registerServer() != S_OK) {
            state.SkipWithError("a module does not load or register");
            return;
        }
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
    const std::string ini = host.MapFolder() + "/map.ini";
    BSTR dictionary = SysAllocString(std::u16string(ini.begin(), ini.end()).c_str());
    control->put_DataDictionary(dictionary);
    SysFreeString(dictionary);
    control->put_Interruptable(VARIANT_FALSE);
    // Lets the work queued by activating the control and setting the map finish before the layer
    // views are listed.
    host.PumpUntilIdle();

    // The routing layer among the control's layer views.
    ComPtr<IRoutingDispatch> routing;
    ComPtr<IUnknown> layer;
    ComPtr<IMapViewManager> manager;
    ComPtr<IEnumUnknown> views;
    control->QueryInterface(IID_IMapViewManager, manager.PutVoid());
    if (manager) {
        manager->EnumLayerViews(views.ReleaseAndGetAddressOf());
    }
    IUnknown* next = nullptr;
    // Without a manager or an enumerator the loop does not run, routing stays null, and the check
    // below reports it.
    while (views && views->Next(1, &next, nullptr) == S_OK) {
        // The first view that answers the interface wins; later ones are only released. Next hands
        // over a reference each time, so the Release below is due for every view, while layer
        // keeps its own.
        if (!routing && SUCCEEDED(next->QueryInterface(IID_IRoutingDispatch, routing.PutVoid()))) {
            layer = ComPtr<IUnknown>(next);
        }
        next->Release();
    }
    ComPtr<ILayerViewManager> layerManager;
    ComPtr<ILayerModel> model;
    ComPtr<IConfigureToll> toll;
    // Each test relies on the one before: layer is set exactly when routing is, and the model is
    // queried only once it is known not to be null.
    if (!routing || FAILED(layer->QueryInterface(IID_ILayerViewManager, layerManager.PutVoid())) ||
        FAILED(layerManager->get_LayerModel(model.ReleaseAndGetAddressOf())) || !model ||
        FAILED(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()))) {
        state.SkipWithError("the map has no routing layer");
        // The control is already active in the window here, so it is closed before leaving, unlike
        // in the earlier exits.
        ole->Close(OLECLOSE_NOSAVE);
        return;
    }
    toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE);
    ComPtr<IStations> stations;
    routing->get_Stations(stations.ReleaseAndGetAddressOf());
    // Both pairs share node b, which puts one station on either side of it.
    for (const POINT at : {Halfway('a', 'b'), Halfway('b', 'e')}) {
        BSTR name = SysAllocString(u"Station");
        stations->Add(at.x, at.y, name);
        // The string stays the caller's after Add and is freed here.
        SysFreeString(name);
    }
    for (auto _ : state) {
        // The stations stay the same, so each iteration calculates the same route. On failure the
        // break leads to the normal teardown below.
        if (routing->CalcRoute(VARIANT_FALSE) != S_OK) {
            state.SkipWithError("the route is not calculated");
            break;
        }
    }
    // The pointers into the routing layer and the control are dropped before Close. The last pump
    // then handles messages left by closing, while the host and both module objects still exist.
    stations.Reset();
    toll.Reset();
    model.Reset();
    layerManager.Reset();
    layer.Reset();
    routing.Reset();
    control.Reset();
    ole->Close(OLECLOSE_NOSAVE);
    ole.Reset();
    host.PumpUntilIdle();
}
// Real time also covers work done on other threads, which the CPU time of the calling thread would
// miss.
BENCHMARK(BM_CalcRouteThroughTheFacade)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
