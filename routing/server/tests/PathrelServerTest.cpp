// The routing module as a host meets it: loaded by its path, registered into a test registry
// folder and unregistered, asked for class objects and whether it can unload.

#include "common/module/ModuleGlobals.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/base/Environment.h"
#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The fixture sets this variable to a scratch folder before the module is loaded and clears it at
// the end of the test.
constexpr const char* kRegistryVariable = "CARTAVION_REGISTRY_DIR";

// Puts the module's name behind the folder of the running test binary, so /build/bin/test gives
// /build/bin/libpathrel.so and the module must lie beside the test. readlink writes no terminator,
// so the length comes from n. A failed call leaves the path empty, which gives /libpathrel.so, and
// SetUp then reports the load error if nothing is there.
std::string ServerPath() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libpathrel.so";
}

// The registry of the test lives in a scratch folder for the life of the test.
class TestRegistry {
public:
    // The folder member is made before this body runs, so its path exists here. The destructor
    // clears the variable while the folder member is still alive, because members go after the
    // destructor's body.
    TestRegistry() { platform::base::SetEnvironment(kRegistryVariable, m_folder.Path()); }
    ~TestRegistry() { platform::base::ClearEnvironment(kRegistryVariable); }
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

private:
    ScratchFolder m_folder{"pathreltest"};
};

// Holds one loaded module with its four entry points for one test. gtest builds a fresh fixture
// for each test, so keys registered in one test are not seen by the next.
class PathrelServerTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests may call the four
    // pointers without checking them. TearDown still runs after such a failure.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(m_server.Loaded()) << m_server.Error();
        m_register = m_server.Function<PFN_DllRegisterServer>("DllRegisterServer");
        m_unregister = m_server.Function<PFN_DllRegisterServer>("DllUnregisterServer");
        m_canUnload = m_server.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        m_getClassObject = m_server.Function<PFN_DllGetClassObject>("DllGetClassObject");
        ASSERT_TRUE(m_register && m_unregister && m_canUnload && m_getClassObject);
    }
    // Runs before the fixture's members are destroyed, so COM drops its unused servers while
    // m_server still exists.
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Must stay declared above m_server: members are made in order of declaration, so the registry
    // folder is set before the module's load handler runs, and it outlasts m_server at the end.
    TestRegistry m_registry;
    platform::base::SharedObject m_server{ServerPath()};
    PFN_DllRegisterServer m_register = nullptr;
    PFN_DllRegisterServer m_unregister = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
    PFN_DllGetClassObject m_getClassObject = nullptr;
};

TEST_F(PathrelServerTest, LoadRunsTheModuleStartUp) {
    // The load handler marks the process's objects as shared by threads; the flag is one per
    // process, kept by the platform library.
    PlatformContext context;
    // Nothing in the test sets the flag: constructing m_server has already run the load handler,
    // whose first step passes 1 to PlatformContext::Set.
    PlatformContext::Get(context);
    EXPECT_EQ(context.m_multiThreaded, 1);
}

TEST_F(PathrelServerTest,
       RegistersTheStationClassesTheListerAndTheCorridorObjectButNeverTheRouteOptions) {
    ASSERT_EQ(m_register(), S_OK);
    ASSERT_EQ(m_register(), S_OK); // a second registration leaves the same keys
    // Both lists are sorted before the comparison, so the test checks which classes are registered
    // and not the order in which the keys are enumerated.
    std::vector<std::u16string> classes = com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID");
    std::sort(classes.begin(), classes.end());
    std::vector<std::u16string> expected{com::GuidText(CLSID_Stations),
                                         com::GuidText(CLSID_station),
                                         com::GuidText(CLSID_RouteLister),
                                         com::GuidText(CLSID_CorridorObject),
                                         com::GuidText(CLSID_RoutingView),
                                         com::GuidText(CLSID_RoutingPresenter),
                                         com::GuidText(CLSID_RoutingPropertypage),
                                         com::GuidText(CLSID_RoutingPropertypage2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(classes, expected);
    // The presenter is one of the Locator's built-in presenters and registers in the layer
    // modules' category, which the Locator does not enumerate.
    EXPECT_EQ(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID\\" +
                                                          com::GuidText(CLSID_RoutingPresenter) +
                                                          u"\\Implemented Categories"),
              std::vector<std::u16string>{u"{73162493-E6BE-4CAE-8A87-897D90F2C9C3}"});
    // The route lister registers with the model Both, while the two station classes checked below
    // register as Apartment.
    std::u16string model;
    ASSERT_TRUE(com::ReadRegistryString(
        HKEY_CLASSES_ROOT, u"CLSID\\" + com::GuidText(CLSID_RouteLister) + u"\\InprocServer32",
        u"ThreadingModel", model));
    EXPECT_EQ(model, u"Both");

    struct Registered {
        const CLSID* clsid;
        const char16_t* progId;
        const char16_t* versionedProgId;
    };
    // Checks the link in both directions: the class key must name the versioned ProgID, and the
    // ProgID without a version must lead back to the same class.
    for (const Registered& entry :
         {Registered{&CLSID_Stations, kStationsProgId, kStationsVersionedProgId},
          Registered{&CLSID_station, kStationProgId, kStationVersionedProgId}}) {
        const std::u16string key = u"CLSID\\" + com::GuidText(*entry.clsid);
        std::u16string text;
        ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\ProgID", nullptr, text));
        EXPECT_EQ(text, entry.versionedProgId);
        ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\InprocServer32",
                                            u"ThreadingModel", text));
        EXPECT_EQ(text, u"Apartment");
        CLSID found{};
        EXPECT_EQ(CLSIDFromProgID(entry.progId, &found), S_OK);
        EXPECT_TRUE(IsEqualGUID(found, *entry.clsid));
    }

    // With the CLSID key empty, creation through COM fails at the registry lookup. That gives
    // REGDB_E_CLASSNOTREG, where the module's own class table answers CLASS_E_CLASSNOTAVAILABLE
    // for the same class.
    ASSERT_EQ(m_unregister(), S_OK);
    EXPECT_TRUE(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID").empty());
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_RouteOptions, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              REGDB_E_CLASSNOTREG);
}

// The inner block releases the factories and objects at its closing brace. The last check depends
// on that, as a reference still held would keep DllCanUnloadNow at S_FALSE.
TEST_F(PathrelServerTest, ClassObjectsCreateStationsAndStations) {
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(m_getClassObject(CLSID_Stations, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IStations> stations;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IStations, stations.PutVoid()), S_OK);
        // Starts at -1 so that a call that returns S_OK without writing the count would fail the
        // comparison with 0.
        LONG count = -1;
        EXPECT_EQ(stations->get_Count(&count), S_OK);
        EXPECT_EQ(count, 0);
        ComPtr<IClassFactory> stationFactory;
        ASSERT_EQ(m_getClassObject(CLSID_station, IID_IClassFactory, stationFactory.PutVoid()),
                  S_OK);
        ComPtr<IStation> station;
        ASSERT_EQ(stationFactory->CreateInstance(nullptr, IID_IStation, station.PutVoid()), S_OK);
        // A live object keeps the module loaded.
        EXPECT_EQ(m_canUnload(), S_FALSE);
    }
    EXPECT_EQ(m_canUnload(), S_OK);
}

TEST_F(PathrelServerTest, TheRoutingViewHandsOutItsLayerIcon) {
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(m_getClassObject(CLSID_RoutingView, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<ILayerBitmap> view;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_ILayerBitmap, view.PutVoid()), S_OK);
        // The interface hands the bitmap out as a 32-bit number, which HandleFromLong turns back
        // into a handle for the GDI calls. The test deletes the bitmap itself once it has measured
        // it.
        ULONG handle = 0;
        ASSERT_EQ(view->get_Bitmap(&handle), S_OK);
        auto bitmap = HandleFromLong<HBITMAP>(static_cast<int32_t>(handle));
        BITMAP info{};
        ASSERT_GT(GetObjectW(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 16);
        DeleteObject(bitmap);
    }
    EXPECT_EQ(m_canUnload(), S_OK);
}

// The lister and its route are both alive at the first unload check and both released at the end
// of the block, so the answer must change from S_FALSE to S_OK.
TEST_F(PathrelServerTest, MakesRouteListersThatMakeRoutes) {
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(m_getClassObject(CLSID_RouteLister, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IRouteLister> lister;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IRouteLister, lister.PutVoid()), S_OK);
        ComPtr<IRoute> route;
        EXPECT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(m_canUnload(), S_FALSE);
    }
    EXPECT_EQ(m_canUnload(), S_OK);
}

TEST_F(PathrelServerTest, HasNoClassObjectForRouteOptionsOrUnknownIds) {
    const CLSID unknown = MakeGuid("0B5C1E2A-7D41-4F0E-9A63-2C8E5D7F1B44");
    for (const CLSID& clsid : {CLSID_RouteOptions, unknown}) {
        // Starts as a valid non-null address, so the null check below proves that the failing call
        // cleared the pointer.
        void* factory = &m_server; // must be cleared
        EXPECT_EQ(m_getClassObject(clsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(factory, nullptr);
    }
    // The class is not in the table either, so E_POINTER shows that a null result pointer is
    // reported ahead of the unknown class.
    EXPECT_EQ(m_getClassObject(CLSID_RouteOptions, IID_IClassFactory, nullptr), E_POINTER);
}

// Loading the module and taking the addresses of its functions must not count as a live object.
TEST_F(PathrelServerTest, CanUnloadOnceNoObjectIsAlive) {
    EXPECT_EQ(m_canUnload(), S_OK);
}

} // namespace
