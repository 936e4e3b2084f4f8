// The map control on the sample map with a route, with each of its opens failing in turn as a
// process out of descriptors meets it: the map opened as mapdemo opens it, a route between two
// addresses calculated on its routing layer and listed, and the map drawn with the route. A run
// either draws and lists as without the fault, fails with an error text that names the file,
// or leaves a layer out with the warning a damaged file of that layer gets; it never draws
// another picture or lists another itinerary with success and nothing naming the file.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/Geocoding.h"
#include "apptests/support/OpenFaultWalk.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

using apphost::OwnedBstr;
namespace walk = apphost::faultwalk;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

// A call's result with the error info it left (the slot emptied for the next call).
walk::Step Called(const char* name, HRESULT hr, std::string answer) {
    return {name, hr, std::move(answer), apphost::TakeErrorInfo().description};
}

// The names of the control's layer views, in its order.
std::string LayerViews(IMapControl& control) {
    ComPtr<IMapViewManager> manager;
    ComPtr<IEnumUnknown> views;
    if (FAILED(control.QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
        FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return {};
    }
    std::string names;
    IUnknown* view = nullptr;
    while (views->Next(1, &view, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(view);
        ComPtr<ILayerViewManager> layer;
        ComPtr<ILayerModel> model;
        OwnedBstr name;
        if (SUCCEEDED(held->QueryInterface(IID_ILayerViewManager, layer.PutVoid())) &&
            SUCCEEDED(layer->get_LayerModel(model.ReleaseAndGetAddressOf())) && model) {
            model->get_VisibleName(name.Put());
        }
        names += name.Utf8() + ";";
    }
    return names;
}

ComPtr<IRoutingDispatch> RoutingLayer(IMapControl& control) {
    ComPtr<IMapViewManager> manager;
    ComPtr<IEnumUnknown> views;
    ComPtr<IRoutingDispatch> routing;
    if (FAILED(control.QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
        FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return routing;
    }
    IUnknown* view = nullptr;
    while (views->Next(1, &view, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(view);
        if (!routing && SUCCEEDED(held->QueryInterface(IID_IRoutingDispatch, routing.PutVoid()))) {
            // No automatic toll scenario: the calculation never needs a toll object then.
            ComPtr<ILayerViewManager> layer;
            ComPtr<ILayerModel> model;
            ComPtr<IConfigureToll> toll;
            if (SUCCEEDED(held->QueryInterface(IID_ILayerViewManager, layer.PutVoid())) &&
                SUCCEEDED(layer->get_LayerModel(model.ReleaseAndGetAddressOf())) && model &&
                SUCCEEDED(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()))) {
                toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE);
            }
        }
    }
    return routing;
}

// The detailed route list as a host reads it: every cell of every row.
std::string RouteList(IRoutingDispatch& routing, HRESULT& hr) {
    VARIANT list;
    VariantInit(&list);
    hr = routing.get_RouteList(0, 3, VARIANT_FALSE, &list);
    std::string text;
    if (SUCCEEDED(hr) && list.vt == (VT_ARRAY | VT_VARIANT) && list.parray != nullptr) {
        LONG upper[2] = {-1, -1};
        SafeArrayGetUBound(list.parray, 1, &upper[0]);
        SafeArrayGetUBound(list.parray, 2, &upper[1]);
        for (LONG row = 0; row <= upper[1]; ++row) {
            for (LONG column = 0; column <= upper[0]; ++column) {
                LONG at[2] = {column, row};
                VARIANT cell;
                VariantInit(&cell);
                if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &cell)) &&
                    SUCCEEDED(VariantChangeType(&cell, &cell, 0, VT_BSTR)) &&
                    cell.bstrVal != nullptr) {
                    OwnedBstr copy;
                    *copy.Put() = SysAllocString(cell.bstrVal);
                    text += copy.Utf8();
                }
                VariantClear(&cell);
                text += ';';
            }
            text += '\n';
        }
    }
    VariantClear(&list);
    return text;
}

// The picture as its size and a digest of its pixels.
std::string Digest(const apphost::Picture& picture) {
    if (picture.pixels.empty()) {
        return {};
    }
    uint64_t hash = 1469598103934665603ULL;
    for (const uint32_t pixel : picture.pixels) {
        hash = (hash ^ (pixel & 0xFFFFFFU)) * 1099511628211ULL;
    }
    return std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " +
           std::to_string(hash);
}

// The host's calls: the control made and shown, the sample map opened through its data
// dictionary, the route between the stations calculated and listed, the map drawn. Stops at the
// first failure.
std::vector<walk::Step> DrawWithRoute(const std::vector<POINT>& stations) {
    std::vector<walk::Step> steps;
    apphost::ClearErrorInfo();
    apphost::EmbeddedMap map(kWidth, kHeight);
    IMapControl* control = map.Control();
    steps.push_back(Called("create", control != nullptr ? S_OK : E_FAIL, "created"));
    if (control == nullptr) {
        return steps;
    }
    const OwnedBstr dictionary(apphost::SampleMapFolder() + "/map.ini");
    const HRESULT opened = control->put_DataDictionary(dictionary.Get());
    OwnedBstr name;
    control->get_MapName(name.Put());
    steps.push_back(Called("open", opened, name.Utf8() + ": " + LayerViews(*control)));
    if (FAILED(opened)) {
        return steps;
    }
    ComPtr<IRoutingDispatch> routing = RoutingLayer(*control);
    ComPtr<IStations> list;
    HRESULT hr = routing ? routing->get_Stations(list.ReleaseAndGetAddressOf()) : E_NOINTERFACE;
    for (size_t i = 0; SUCCEEDED(hr) && list && i < stations.size(); ++i) {
        const OwnedBstr station("Station " + std::to_string(i + 1));
        hr = list->Add(stations[i].x, stations[i].y, station.Get());
    }
    if (SUCCEEDED(hr) && routing) {
        hr = routing->CalcRoute(VARIANT_FALSE);
    }
    LONG distance = 0;
    LONG duration = 0;
    if (SUCCEEDED(hr)) {
        routing->CalcDistance(&distance, &duration);
    }
    steps.push_back(Called("CalcRoute", hr,
                           std::to_string(distance) + " m, " + std::to_string(duration) + " s"));
    if (FAILED(hr)) {
        return steps;
    }
    HRESULT listed = S_OK;
    const std::string itinerary = RouteList(*routing.Get(), listed);
    steps.push_back(Called("get_RouteList", listed, itinerary));
    if (FAILED(listed)) {
        return steps;
    }
    ComPtr<INavigate> navigate;
    if (SUCCEEDED(control->QueryInterface(IID_INavigate, navigate.PutVoid())) && navigate) {
        navigate->ZoomTotal(navCHANGE);
    }
    const std::string picture = Digest(map.Draw());
    steps.push_back(Called("Draw", picture.empty() ? E_FAIL : S_OK, picture));
    return steps;
}

class RoutingOpenFaultsApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpathrel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }
};

// The stations: where the geocoder puts two addresses, in a run of their own.
std::vector<POINT> Stations() {
    const walk::Run probe = walk::RunInChild(
        [] {
            std::vector<walk::Step> steps;
            for (const auto& [town, street] :
                 {std::pair{"Berlin", "Hauptstraße 12"}, std::pair{"Potsdam", "Berliner Allee"}}) {
                const auto at = apphost::GeocodedAddress(apphost::SampleMapFolder(), town, street);
                steps.push_back({town, at ? S_OK : E_FAIL,
                                 at ? std::to_string(at->x) + "," + std::to_string(at->y) : "",
                                 ""});
            }
            return steps;
        },
        [] {});
    EXPECT_EQ(probe.problem, "");
    std::vector<POINT> stations;
    for (const walk::Step& step : probe.steps) {
        EXPECT_EQ(step.hr, S_OK) << step.name;
        if (step.hr == S_OK) {
            stations.push_back(
                {static_cast<LONG>(std::atol(step.answer.c_str())),
                 static_cast<LONG>(std::atol(step.answer.c_str() + step.answer.find(',') + 1))});
        }
    }
    return stations;
}

TEST_F(RoutingOpenFaultsApp, NoOpenThatFailsDrawsAnotherMapOrListsAnotherRouteWithSuccess) {
    const std::vector<POINT> stations = Stations();
    ASSERT_EQ(stations.size(), 2U);

    const walk::WalkResult result = walk::Walk([stations] { return DrawWithRoute(stations); },
                                               walk::Selection{apphost::SampleMapFolder(), 4, {}});
    std::cout << result.Report({walk::Outcome::FailedUnnamed, walk::Outcome::EmptySilently,
                                walk::Outcome::ChangedSilently, walk::Outcome::Crashed});
    for (const walk::Outcome bad : {walk::Outcome::FailedUnnamed, walk::Outcome::EmptySilently,
                                    walk::Outcome::ChangedSilently, walk::Outcome::Crashed}) {
        EXPECT_EQ(result.counts.count(bad), 0U) << walk::OutcomeName(bad);
    }
}

} // namespace
