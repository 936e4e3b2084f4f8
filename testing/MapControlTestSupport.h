#pragma once
// The map control in a headless host, as an application embeds it: the kernel's classes
// served in-process, the sample map with its layer entries and "map.ini" in the host's map
// folder, the control created by its class id and activated in place into the host window
// (800 x 600), the map opened through its data dictionary, and a recording events sink.

#include "common/component/ObjectLifetime.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/tools/KernelModule.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/EnumUnknown.h"
#include "platform/window/OleControl.h"
#include "testing/MapViewHost.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/builders/LayerFolderWriter.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingControlSink.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace controltest {

inline std::vector<fixtures::HostClass>
KernelClassesServed(std::vector<ComPtr<ClassFactory>>& held) {
    std::vector<fixtures::HostClass> classes;
    for (const ClassEntry& entry : kernel::KernelClasses()) {
        held.push_back(MakeComObject<ClassFactory>(entry.create));
        classes.push_back({*entry.clsid, held.back()->GetUnknown()});
    }
    return classes;
}

// The host window's size and the classes served besides the kernel's (another module's
// classes, compiled into the test).
struct ControlHostShape {
    int width = 800;
    int height = 600;
    std::span<const ClassEntry> moreClasses;
};

inline fixtures::MapViewHostOptions HostOptions(std::vector<ComPtr<ClassFactory>>& held,
                                                const ControlHostShape& shape = {}) {
    fixtures::MapViewHostOptions options;
    options.classes = KernelClassesServed(held);
    for (const ClassEntry& entry : shape.moreClasses) {
        held.push_back(MakeComObject<ClassFactory>(entry.create));
        options.classes.push_back({*entry.clsid, held.back()->GetUnknown()});
    }
    options.width = shape.width;
    options.height = shape.height;
    return options;
}

inline BSTR Text(const std::string& text) {
    return SysAllocString(std::u16string(text.begin(), text.end()).c_str());
}

class MapControlTest : public ::testing::Test {
protected:
    explicit MapControlTest(const ControlHostShape& shape = {})
        : m_host(HostOptions(m_held, shape)) {}

    void SetUp() override {
        // The kernel module installs its address search when it loads; the classes served here
        // are the module's own, so the host does the same.
        builtinlayers::InstallAddressSearch(true);
        {
            FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
            m_map = mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
        }
        mapfixture::WriteLayerFolders(m_host.MapFolder(), mapfixture::kSampleMapLayers,
                                      mapfixture::SampleMapSketch().c_str(),
                                      mapfixture::kSampleMapOptions);
        mapfixture::WriteSampleMapIni(m_host.MapFolder(), m_map);
    }
    void TearDown() override {
        if (m_ole != nullptr) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_control = nullptr;
        m_ole = nullptr;
        m_host.PumpUntilIdle();
        builtinlayers::InstallAddressSearch(false);
    }

    // Creates the control, activates it in the host window and, when asked, opens the map.
    void Create(bool openMap = true) {
        ASSERT_EQ(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   m_ole.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_ole->SetClientSite(nullptr), S_OK);
        RECT client{};
        GetClientRect(m_host.Window(), &client);
        ASSERT_EQ(
            m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, m_host.Window(), &client),
            S_OK);
        ASSERT_EQ(m_ole->QueryInterface(IID_IMapControl, m_control.PutVoid()), S_OK);
        ComPtr<IOleWindow> window;
        ASSERT_EQ(m_ole->QueryInterface(IID_IOleWindow, window.PutVoid()), S_OK);
        ASSERT_EQ(window->GetWindow(&m_window), S_OK);
        m_host.PumpUntilIdle();
        if (openMap) {
            BSTR ini = Text(m_host.MapFolder() + "/map.ini");
            ASSERT_EQ(m_control->put_DataDictionary(ini), S_OK);
            SysFreeString(ini);
            m_host.PumpUntilIdle();
        }
    }

    maps::CMapControl& Control() { return *static_cast<maps::CMapControl*>(View().Get()); }
    ComPtr<IMapViewCursor> View() {
        ComPtr<IMapViewCursor> view;
        m_control->QueryInterface(IID_IMapViewCursor, view.PutVoid());
        return view;
    }

    // Connects a new recording sink to the control's event point; the cookie in *cookie.
    ComPtr<fixtures::RecordingControlSink> Advise(DWORD* cookie = nullptr) {
        auto sink = MakeComObject<fixtures::RecordingControlSink>();
        ComPtr<IConnectionPoint> point = EventPoint();
        DWORD value = 0;
        EXPECT_EQ(point->Advise(sink->GetUnknown(), &value), S_OK);
        if (cookie != nullptr) {
            *cookie = value;
        }
        return sink;
    }
    ComPtr<IConnectionPoint> EventPoint() {
        ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(
            container->FindConnectionPoint(IID_IMapControlEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        return point;
    }

    // Waits (up to 5 s) until the paint thread paints nothing: a listener connected after it
    // sees no event of a paint already under way, and one let go after it no later one.
    void WaitForPaintThread() {
        for (int i = 0; i < 500 && Control().DisplayPainting(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // One synchronous window paint (a paint of the paint thread still running ends first).
    void PaintNow() {
        WaitForPaintThread();
        m_control->put_Interruptable(VARIANT_FALSE);
        // Every layer again, not only the picture of the last paint.
        Control().Refresh(0);
        InvalidateRect(m_window, nullptr, TRUE);
        UpdateWindow(m_window);
        m_host.PumpUntilIdle();
    }

    std::vector<ComPtr<ClassFactory>> m_held;
    // The handle sets of search results and selections.
    testing_fakes::SelectionServerInProcess m_selection;
    fixtures::MapViewHost m_host;
    mapfixture::BuiltMap m_map;
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
    HWND m_window = nullptr;
};

} // namespace controltest
