#pragma once
// The routing module as a host drives it for one route: libpathrel.so loaded from the test
// program's folder (into a registry folder of the test's own), a route lister made by its
// class id on a map folder, and a route between map points calculated synchronously. The
// program must depend on the module's target so that the library is built beside it.
//
// One thread; the object initialises COM for its thread and uninitialises it when destroyed.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/EmissionInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/base/Environment.h"
#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ServerModule.h"
#include "routing/base/Station.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_host {

class PathrelRouteHost {
public:
    explicit PathrelRouteHost(const std::string& mapFolder) {
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", m_registry.Path());
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_server = std::make_unique<platform::base::SharedObject>(ServerPath());
        if (!m_server->Loaded()) {
            ADD_FAILURE() << m_server->Error();
            return;
        }
        auto getClassObject = m_server->Function<PFN_DllGetClassObject>("DllGetClassObject");
        ComPtr<IClassFactory> factory;
        if (getClassObject == nullptr ||
            getClassObject(CLSID_RouteLister, IID_IClassFactory, factory.PutVoid()) != S_OK ||
            factory->CreateInstance(nullptr, IID_IRouteLister, m_lister.PutVoid()) != S_OK) {
            ADD_FAILURE() << "no route lister";
            return;
        }
        ComPtr<ILayerModel> model;
        EXPECT_EQ(m_lister->QueryInterface(IID_ILayerModel, model.PutVoid()), S_OK);
        if (model) {
            const ExtBSTR folder(mapFolder.c_str());
            EXPECT_EQ(model->put_Path(folder.Get()), S_OK);
        }
        EXPECT_EQ(m_lister->CreateNewRoute(m_route.ReleaseAndGetAddressOf()), S_OK);
    }
    ~PathrelRouteHost() {
        m_route.Reset();
        m_lister.Reset();
        m_server.reset();
        CoUninitialize();
        platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
    }
    PathrelRouteHost(const PathrelRouteHost&) = delete;
    PathrelRouteHost& operator=(const PathrelRouteHost&) = delete;

    IRouteLister* Lister() const { return m_lister.Get(); }
    IRoute* Route() const { return m_route.Get(); }
    template <typename I> ComPtr<I> Query(IUnknown* object) const {
        ComPtr<I> out;
        EXPECT_EQ(object->QueryInterface(I::kIid, out.PutVoid()), S_OK);
        return out;
    }

    // Calculates the route through the stations (map coordinates) and answers its distance
    // (m), or -1 with the failure added to the test; seconds, when given, gets its duration.
    int32_t Calculate(const std::vector<std::pair<int32_t, int32_t>>& stations,
                      int32_t* seconds = nullptr) {
        CStationVector list;
        for (const auto& [x, y] : stations) {
            tStation station;
            station.XCoord = x;
            station.YCoord = y;
            list.push_back(station);
        }
        VARIANT form;
        VariantInit(&form);
        list.MakeVariant(form);
        EXPECT_EQ(m_lister->put_RouteStations(m_route.Get(), form), S_OK);
        VariantClear(&form);
        const auto sync = Query<IRouteLister15>(m_lister.Get());
        INT distance = -1;
        INT duration = 0;
        BSTR text = nullptr;
        const HRESULT hr =
            sync ? sync->CalcRouteExtendedSync(m_route.Get(), FALSE, &distance, &duration, &text)
                 : E_NOINTERFACE;
        EXPECT_EQ(hr, S_OK) << (text != nullptr ? ExtBSTR(text).ToNarrow() : std::string());
        SysFreeString(text);
        if (seconds != nullptr) {
            *seconds = duration;
        }
        return hr == S_OK ? distance : -1;
    }

private:
    static std::string ServerPath() {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
        return path.substr(0, path.rfind('/')) + "/libpathrel.so";
    }

    ScratchFolder m_registry{"pathrelroute"};
    std::unique_ptr<platform::base::SharedObject> m_server;
    ComPtr<IRouteLister> m_lister;
    ComPtr<IRoute> m_route;
};

} // namespace testing_host
