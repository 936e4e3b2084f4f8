// The kernel server as hosts meet it: a copy of libcorvane.so in a module folder of its own
// (the marker file makes the folder the module folder), registered into a temporary registry
// and its classes created by class id.

#include "kernel/tests/KernelTestSupport.h"

#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/builtin/StandardPresenters.h"
#include "kernel/map/Locator.h"
#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/registry/Registry.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using kerneltest::TakeThreadError;
using kerneltest::TempFolder;

// Its presence is what counts: SetUp writes it empty.
constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";

// A BSTR owned by the test.
class Text {
public:
    explicit Text(const char16_t* text) : m_text(SysAllocString(text)) {}
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Lets a temporary Text stand as an argument. The string lives until the end of the full
    // expression, so it outlasts the call but not the statement.
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// Runs while the setting is removed, so a module loaded meanwhile finds no logging library.
class WithoutLoggingSetting {
public:
    // Copies the value into a string, because the pointer from getenv need not stay valid once the
    // variable is removed.
    WithoutLoggingSetting()
        : m_saved(std::getenv("CARTAVION_JOTLOG") != nullptr ? std::getenv("CARTAVION_JOTLOG")
                                                             : "") {
        ::unsetenv("CARTAVION_JOTLOG");
    }
    ~WithoutLoggingSetting() {
        // An unset and an empty variable are both saved as "", and both end up unset.
        if (!m_saved.empty()) {
            ::setenv("CARTAVION_JOTLOG", m_saved.c_str(), 1);
        }
    }
    WithoutLoggingSetting(const WithoutLoggingSetting&) = delete;
    WithoutLoggingSetting& operator=(const WithoutLoggingSetting&) = delete;

private:
    std::string m_saved;
};

// Gives each test its own registry and module folder, so that registrations and loaded copies
// don't carry over to the next. A test calls LoadServer first and then creates objects by class
// id.
class CorvaneServerTest : public ::testing::Test {
protected:
    // The registry folder must be set before LoadServer, since registration writes there and
    // creation by class id reads it.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ::setenv("CARTAVION_REGISTRY_DIR", m_registry.Root().c_str(), 1);
        m_folder.Write(kMarkerFile, "");
    }
    // Interface pointers are locals of the test bodies and are gone by now, so nothing still
    // points into the server. The test's own reference to the library goes first, then COM drops
    // the servers it no longer needs, and only then is COM closed and the registry setting
    // removed.
    void TearDown() override {
        m_server = platform::base::SharedObject();
        CoFreeUnusedLibraries();
        CoUninitialize();
        ::unsetenv("CARTAVION_REGISTRY_DIR");
    }

    // Copies the server (and, when given, a coordinate library) into the folder, loads the
    // copy and registers it.
    void LoadServer(const char* coordinateLibrary = nullptr) {
        // Whatever library is given gets the name libgridmar.so. It has to be in the folder before
        // the server is loaded, because loading is when the server binds it.
        if (coordinateLibrary != nullptr) {
            m_folder.CopyFromBin(coordinateLibrary, "libgridmar.so");
        }
        m_folder.CopyFromBin("libcorvane.so", "libcorvane.so");
        m_server = platform::base::SharedObject(m_folder.Path("libcorvane.so"));
        // A fatal check leaves just this helper, and the calling test goes on. Tests that call
        // methods on a created object therefore assert the pointer first.
        ASSERT_TRUE(m_server.Loaded()) << m_server.Error();
        const auto registerServer = m_server.Function<PFN_DllRegisterServer>("DllRegisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }

    // The interface type supplies the IID, so pointer and IID can't disagree. LoadServer must have
    // run, as the class id is resolved through its registration. A failure is recorded, and the
    // caller still has to check the pointer.
    template <class I> ComPtr<I> Create(REFCLSID clsid) {
        ComPtr<I> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::kIid, object.PutVoid()),
                  S_OK);
        return object;
    }

    TempFolder m_registry;
    TempFolder m_folder;
    platform::base::SharedObject m_server;
};

TEST_F(CorvaneServerTest, ExportsOnlyTheFourEntryPoints) {
    LoadServer();
    for (const char* name :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
        EXPECT_NE(m_server.Symbol(name), nullptr) << name;
    }
    // The last name is a mangled C++ one, so functions inside a namespace must stay hidden as well
    // as plain ones.
    for (const char* name :
         {"InitModuleGlobals", "LogText", "_ZN6kernel21BindCoordinateLibraryEv"}) {
        EXPECT_EQ(m_server.Symbol(name), nullptr) << name;
    }
}

TEST_F(CorvaneServerTest, RegistersItsClassesAndCreatesThemByClassId) {
    LoadServer();
    // A null progId means that no lookup by ProgID is tried for that class.
    const struct {
        const char* name;
        CLSID clsid;
        const char16_t* progId;
    } classes[] = {
        {"Logger", CLSID_Logger, u"Cartavion5.Kernel.Logging"},
        {"GeoTool", CLSID_GeoTool, u"Cartavion5.Kernel.GeoTool"},
        {"AliasManager", CLSID_AliasManager, nullptr},
        {"MapModel", CLSID_ExtMapModel, nullptr},
        {"MapPresenter", CLSID_ExtMapPresenter, nullptr},
        {"Locator", CLSID_Locator, nullptr},
    };
    const std::string path = m_folder.Path("libcorvane.so");
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        const std::u16string key = u"CLSID\\" + com::GuidText(c.clsid);
        std::u16string text;
        ASSERT_TRUE(
            com::ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", nullptr, text));
        // The registered path must be that of this test's copy, or the creation below would load
        // some other library.
        EXPECT_EQ(text, std::u16string(path.begin(), path.end()));
        ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\InprocServer32",
                                            u"ThreadingModel", text));
        EXPECT_EQ(text, u"Apartment");
        if (c.progId != nullptr) {
            CLSID found{};
            EXPECT_EQ(CLSIDFromProgID(c.progId, &found), S_OK);
            EXPECT_EQ(found, c.clsid);
        }
        // IUnknown is asked for because COM requires it of each class, so one loop serves classes
        // with different interfaces.
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   object.PutVoid()),
                  S_OK);
        EXPECT_TRUE(object);
    }
    std::u16string description;
    ASSERT_TRUE(com::ReadRegistryString(
        HKEY_CLASSES_ROOT, u"CLSID\\" + com::GuidText(CLSID_AliasManager), nullptr, description));
    // The AliasManager row has no progId, yet the class's description is a name of the same dotted
    // form.
    EXPECT_EQ(description, u"Cartavion5.Kernel.AliasManager");
}

TEST_F(CorvaneServerTest,
       TheStandardPresentersRegisterTheKernelsApplicationAndTheLocatorsCategory) {
    LoadServer();
    for (const CLSID& clsid :
         {builtinlayers::CLSID_PolylinePresenter, builtinlayers::CLSID_StreetPresenter,
          builtinlayers::CLSID_TownPresenter}) {
        const std::u16string key = u"CLSID\\" + com::GuidText(clsid);
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        std::u16string appId;
        ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key, u"AppID", appId));
        EXPECT_EQ(appId, u"{C7EB8BFC-9EA6-4D90-A10E-F1C20E0B5E3C}");
        // Compares the whole list, so an additional category fails the test just as a missing one
        // does.
        EXPECT_EQ(com::RegistrySubkeys(HKEY_CLASSES_ROOT, key + u"\\Implemented Categories"),
                  std::vector<std::u16string>{com::GuidText(maps::CATID_ILayerPresenterCategory)});
    }
}

TEST_F(CorvaneServerTest, TheLoggerIsOneObjectPerProcess) {
    LoadServer();
    const ComPtr<ILogging> first = Create<ILogging>(CLSID_Logger);
    const ComPtr<ILogging> second = Create<ILogging>(CLSID_Logger);
    ASSERT_TRUE(first && second);
    // Both pointers have the same interface type, so equal addresses mean the same object.
    EXPECT_EQ(first.Get(), second.Get());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_Logger, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> aggregated;
    // IID_IUnknown is the one interface COM lets an aggregating caller ask for, so the refusal
    // can't be put down to the IID. It comes from the outer object being given.
    EXPECT_EQ(factory->CreateInstance(first.Get(), IID_IUnknown, aggregated.PutVoid()),
              CLASS_E_NOAGGREGATION);
}

TEST_F(CorvaneServerTest, TheLoggerHandsItsCallsToTheLoggingLibrary) {
    LoadServer();
    FakeLogRecord* record = kerneltest::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    const ComPtr<ILogging> logger = Create<ILogging>(CLSID_Logger);
    ASSERT_TRUE(logger);

    EXPECT_EQ(logger->put_LogFilePath(Text(u"C:\\log.txt")), S_OK);
    EXPECT_EQ(record->kind, 1);
    // The path becomes the second field of a comma-separated descriptor. The fields after it stay
    // empty.
    EXPECT_EQ(record->descriptor, "0,C:\\log.txt,,,,");
    EXPECT_EQ(logger->put_IniFilePath(Text(u"/etc/jot.ini")), S_OK);
    EXPECT_EQ(record->configurationFile, "/etc/jot.ini");

    EXPECT_EQ(logger->Log(Text(u"Host"), ellWARN, Text(u"%d of %s")), S_OK);
    EXPECT_EQ(record->channel, "Host");
    EXPECT_EQ(record->level, 30);
    // The text arrives with its percent signs untouched, and no arguments are passed along with
    // it.
    EXPECT_EQ(record->format, "%d of %s");
    EXPECT_FALSE(record->hadArguments);

    // Covers the empty channel as well as named ones. The answer is preset to VARIANT_FALSE, so
    // VARIANT_TRUE has to come from the call.
    for (const auto& [channel, level] :
         {std::pair{u"A", ellFATAL}, std::pair{u"", ellALL}, std::pair{u"CVN.KE", ellTRACE}}) {
        VARIANT_BOOL enabled = VARIANT_FALSE;
        EXPECT_EQ(logger->IsLogEnabled(Text(channel), level, &enabled), S_OK);
        EXPECT_EQ(enabled, VARIANT_TRUE);
    }
    BSTR none = nullptr;
    // The paths can be set but not read back, even after the successful puts above.
    EXPECT_EQ(logger->get_LogFilePath(&none), E_NOTIMPL);
    EXPECT_EQ(logger->get_IniFilePath(&none), E_NOTIMPL);
}

TEST_F(CorvaneServerTest, WithoutTheLoggingLibraryTheLoggerAnswersWhatTheClientDoes) {
    // Must stand before LoadServer, as the setting has to be absent when the module loads. Being
    // declared first, it is destroyed last and restores the setting after the logger is released.
    const WithoutLoggingSetting noLibrary;
    LoadServer();
    const ComPtr<ILogging> logger = Create<ILogging>(CLSID_Logger);
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->put_IniFilePath(Text(u"/etc/jot.ini")), E_INVALIDARG);
    EXPECT_EQ(logger->put_LogFilePath(Text(u"C:\\log.txt")), E_INVALIDARG);
    // Setting a path fails without the library, but logging still reports success, so a host's log
    // calls don't turn into errors.
    EXPECT_EQ(logger->Log(Text(u"Host"), ellERROR, Text(u"text")), S_OK);
    VARIANT_BOOL enabled = VARIANT_TRUE;
    EXPECT_EQ(logger->IsLogEnabled(Text(u"Host"), ellERROR, &enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_FALSE);
}

TEST_F(CorvaneServerTest, LoadingBindsTheCoordinateLibraryOfTheModuleFolderOnce) {
    LoadServer("KernelFake/libfakegridmar.so");
    // Opening the path again yields the image already in the process, not a second one, so the
    // fake's record is the one the server's binding left.
    const platform::base::SharedObject fake(m_folder.Path("libgridmar.so"));
    const auto typesOf = fake.Function<const int32_t* (*)(int*)>("FakeGridmarCoorTypes");
    ASSERT_NE(typesOf, nullptr);
    int count = 0;
    const int32_t* types = typesOf(&count);
    // A second binding would add another entry.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], 2);
}

// The transform as a host meets it, created by its class id with the coordinate library of its
// folder bound: rectangles whose sides lie at the ends of the 32-bit range, and coordinates far
// beyond the earth, are taken or refused without arithmetic that overflows.
TEST_F(CorvaneServerTest, TheTransformTakesHostValuesAtTheEndsOfTheirRange) {
    LoadServer("libgridmar.so");
    const ComPtr<ITransform3> transform = Create<ITransform3>(CLSID_Transform);
    ASSERT_TRUE(transform);
    const auto apply = static_cast<ENavigateFlags>(0);
    // Top is 100 and bottom 0, so logical y grows upwards. The centre is (50, 50).
    ASSERT_EQ(transform->put_LogicalRect(RECT{0, 100, 100, 0}, apply), S_OK);
    struct Case {
        const char* name;
        RECT pixels;
        LONG centreX; // the pixel rectangle's centre column
    };
    // The widest rectangle spans 4294967295 columns, more than 32 bits signed can hold, and its
    // centre of -0.5 is taken as 0. For the other, 1 + 2147483647 already exceeds the range before
    // it is halved to 1073741824.
    for (const Case& c : {Case{"widest", {INT32_MIN, 0, INT32_MAX, 100}, 0},
                          Case{"far right", {1, 0, INT32_MAX, 100}, 1073741824}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(transform->put_PixelRect(c.pixels, apply), S_OK);
        // One pixel a logical unit: the centre shows the logical rectangle's centre (50, 50),
        // snapped to the map grid.
        POINT centre{c.centreX, 50};
        // Converts the point in place, so the checks below read the logical result from the same
        // variable.
        ASSERT_EQ(transform->Trans(cfPIXEL, cfLOGICAL, &centre, 1), S_OK);
        EXPECT_NEAR(centre.x, 50, 5);
        EXPECT_NEAR(centre.y, 50, 5);
    }
    // The same extreme for the height, where just the acceptance is checked.
    EXPECT_EQ(transform->put_PixelRect(RECT{0, INT32_MIN, 100, INT32_MAX}, apply), S_OK);

    // A Gauss-Krueger or UTM zone beyond 16 bits (or of no number) is refused.
    for (const double far : {1e308, -1e308, double{NAN}, double{INFINITY}}) {
        // NaN needs its own row: it fails every ordered comparison, so a test for "too small or
        // too large" alone would let it pass.
        SCOPED_TRACE(far);
        double gk[2] = {far, 5000000.0};
        EXPECT_EQ(transform->DoubleTrans(cfGK, cfGEODECIMAL, gk, 1), E_INVALIDARG);
        double geo[2] = {far, 500000.0};
        EXPECT_EQ(transform->DoubleTrans(cfGEODECIMAL, cfUTM, geo, 1), E_INVALIDARG);
    }
    // A coordinate on the earth still converts.
    double berlin[2] = {134000.0, 525000.0};
    EXPECT_EQ(transform->DoubleTrans(cfGEODECIMAL, cfUTM, berlin, 1), S_OK);
}

TEST_F(CorvaneServerTest, TheAliasManagerReportsFailuresForItsInterface) {
    LoadServer();
    const ComPtr<IAliasManager> manager = Create<IAliasManager>(CLSID_AliasManager);
    ASSERT_TRUE(manager);
    // The code is the Win32 error 0x585, invalid index, wrapped as an HRESULT. The cast is there
    // because the literal is unsigned.
    EXPECT_EQ(manager->InsertFile(0, Text(u"whatever.txt")), static_cast<HRESULT>(0x80070585));
    // Taken right after the failing call, since the error object belongs to the thread and a later
    // call could replace it.
    const kerneltest::ThreadError error = TakeThreadError();
    EXPECT_EQ(error.iid, IID_IAliasManager);
    EXPECT_EQ(error.description, u"Invalid index.");
    EXPECT_EQ(error.source, u"kernel_tests");
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(manager->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
    // S_OK tells a host that error details left after a failed IAliasManager call really come from
    // that interface. A host that follows the COM protocol asks this before it reads them.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAliasManager), S_OK);
}

} // namespace
