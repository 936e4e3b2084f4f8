// The component model end to end: the test component (a shared object of its own) registers
// itself into a temporary registry and is created, called and unloaded through it.

#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Memory.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/com/tests/ComTestSupport.h"
#include "platform/com/tests/component/TestWidget.h"
#include "platform/registry/Registry.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Looks for the component beside the running test program, whatever the current directory is:
// /out/bin/tests leads to /out/bin/libcomtestwidget.so.
std::string ComponentPath() {
    char self[4096] = {};
    // readlink adds no terminator and returns -1 on failure, so the string is built from the
    // returned length, and a failure gives an empty one.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libcomtestwidget.so";
}

bool IsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts
    // as a reference, so it is closed again; otherwise the check itself would keep the library
    // loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

// An event sink that records the values it receives, or fails every call.
class CSink final : public ComObject<CSink, IDispatch> {
public:
    explicit CSink(bool fail) : m_fail(fail) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // The sink answers the event interface with its IDispatch.
        if (riid == DIID_ITestWidgetEvents) {
            // The class implements no separate type for the event interface, as events arrive
            // through Invoke. Going through the base class leaves the cast and the added reference
            // to it.
            return ComObject::QueryInterface(IID_IDispatch, ppv);
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // Counted before the failure is returned, so a test can see that a failing sink was called
        // at all.
        ++m_calls;
        if (m_fail) {
            return E_FAIL;
        }
        // Just a change event with a single VT_I4 argument is recorded. Anything else is answered
        // with S_OK and leaves no value, so a test sees it as a missing entry.
        if (id == DISPID_TestWidgetChanged && params->cArgs == 1 && params->rgvarg[0].vt == VT_I4) {
            m_values.push_back(params->rgvarg[0].lVal);
        }
        return S_OK;
    }

    int m_calls = 0;
    std::vector<LONG> m_values;

private:
    bool m_fail;
};

// Gives each test a registry of its own with the component registered in it. The registry folder
// is a member, so it is in place before SetUp runs and goes away after TearDown.
class ComponentTest : public comtest::LiveObjectsTest {
protected:
    void SetUp() override {
        // The base class notes the object counts first, so whatever the steps below leave alive is
        // found at the end.
        LiveObjectsTest::SetUp();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Registration the way a registration tool does it: load, call, unload.
        platform::base::SharedObject component(m_path);
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(component.Loaded()) << component.Error();
        const auto registerServer = component.Function<PFN_DllRegisterServer>("DllRegisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }
    void TearDown() override {
        // Unused libraries are freed while COM is still initialized. The object counts are
        // compared last, when the test's own local pointers are gone and the libraries have been
        // dealt with.
        CoFreeUnusedLibraries();
        CoUninitialize();
        LiveObjectsTest::TearDown();
    }

    ComPtr<ITestWidget> Create() {
        ComPtr<ITestWidget> widget;
        // ASSERT macros work only in functions that return void, so a failure is recorded here and
        // the caller gets an empty pointer.
        EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                                   widget.PutVoid()),
                  S_OK);
        return widget;
    }

    comtest::TemporaryRegistry m_registry;
    std::string m_path = ComponentPath();
};

TEST_F(ComponentTest, RegistersItsKeys) {
    std::u16string text;
    const std::u16string classKey = u"CLSID\\" + com::GuidText(CLSID_TestWidget);
    // A null value name reads the default value of the key; "AppID" below is a named value of the
    // same key.
    ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey, nullptr, text));
    EXPECT_EQ(text, kTestWidgetDescription);
    ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey, u"AppID", text));
    EXPECT_EQ(text, kTestWidgetAppId);
    ASSERT_TRUE(
        com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", nullptr, text));
    // The path has to be absolute, because a relative one is refused when the class is created.
    EXPECT_EQ(text.front(), u'/');
    EXPECT_NE(text.find(u"libcomtestwidget.so"), std::u16string::npos);
    ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32",
                                        u"ThreadingModel", text));
    EXPECT_EQ(text, u"Both");
    ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\ProgID", nullptr, text));
    EXPECT_EQ(text, kTestWidgetProgId);
    ASSERT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT,
                                        std::u16string(kTestWidgetIndependentProgId) + u"\\CurVer",
                                        nullptr, text));
    EXPECT_EQ(text, kTestWidgetProgId);

    ComPtr<ICatInformation> categories;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICatInformation, categories.PutVoid()),
              S_OK);
    ComPtr<IEnumGUID> classes;
    ASSERT_EQ(categories->EnumClassesOfCategories(1, &CATID_TestWidgets, 0, nullptr,
                                                  classes.ReleaseAndGetAddressOf()),
              S_OK);
    GUID found[2] = {};
    ULONG fetched = 0;
    // Asking for two and getting S_FALSE with one fetched shows that the widget is the only class
    // in the category. With S_OK there could be more.
    EXPECT_EQ(classes->Next(2, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(found[0], CLSID_TestWidget);
    // The counter-check: a category the class was not registered under is answered with S_FALSE,
    // which is no error code.
    EXPECT_EQ(categories->IsClassOfCategories(CLSID_TestWidget, 1, &GUID_NULL, 0, nullptr),
              S_FALSE);
}

TEST_F(ComponentTest, CreatesByClassIdAndProgramId) {
    const char16_t* names[] = {kTestWidgetProgId, kTestWidgetIndependentProgId};
    for (const char16_t* name : names) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_TestWidget);
        ComPtr<ITestWidget> widget;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                                   widget.PutVoid()),
                  S_OK);
        EXPECT_EQ(widget->put_Value(5), S_OK);
    }
    // The widgets of the loop are released by now, yet the library stays: releasing the last
    // object does not unload it, CoFreeUnusedLibraries does.
    EXPECT_TRUE(IsLoaded(m_path));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion.NoSuchClass", &clsid), CO_E_CLASSSTRING);
    // A backslash turns the text into a key path instead of the name of one key. It is refused
    // with the same code as an unknown name.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\{6B1E2C40-5F7A-4C1D-9E3B-2A8F0D4C7E11}", &clsid),
              CO_E_CLASSSTRING);
    // CLSIDFromString takes a program id as well as the text form of a GUID.
    ASSERT_EQ(CLSIDFromString(kTestWidgetProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);
    LPOLESTR progId = nullptr;
    // Of the two registered names the versioned one comes back, in task memory that the caller
    // frees.
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestWidget, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), kTestWidgetProgId);
    CoTaskMemFree(progId);
}

TEST_F(ComponentTest, AnswersQueryInterfaceWithAStableIdentity) {
    ComPtr<ITestWidget> widget = Create();
    ASSERT_TRUE(widget);
    ComPtr<IUnknown> first;
    ComPtr<IUnknown> second;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(widget.As(&first), S_OK);
    ASSERT_EQ(widget.As(&container), S_OK);
    ASSERT_EQ(widget.As(&dispatch), S_OK);
    ASSERT_EQ(container.As(&second), S_OK);
    // COM promises equal pointers for IUnknown only, so identity is tested by asking for it from
    // two different interfaces of the object.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(static_cast<IDispatch*>(widget.Get()), dispatch.Get());
    ComPtr<IClassFactory> notThere;
    EXPECT_EQ(widget.As(&notThere), E_NOINTERFACE);
    EXPECT_FALSE(notThere);

    // The dual interface also answers by name and DISPID.
    OLECHAR name[] = u"value";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, DISPID_TestWidgetValue);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocString(u"12");
    // In a property put the new value is passed as a named argument with this DISPID, hence one
    // argument and one named argument below.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&argument, &named, 1, 1};
    ASSERT_EQ(
        dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    // The caller keeps ownership of the arguments of Invoke, so the text is freed here. The
    // property is a LONG, so "12" must have been converted for the 12 read below.
    VariantClear(&argument);
    LONG value = 0;
    widget->get_Value(&value);
    EXPECT_EQ(value, 12);
}

TEST_F(ComponentTest, FiresEventsToEverySinkDespiteAFailingOne) {
    ComPtr<ITestWidget> widget = Create();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(widget.As(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        container->FindConnectionPoint(DIID_ITestWidgetEvents, point.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.ReleaseAndGetAddressOf()),
              CONNECT_E_NOCONNECTION);
    // The failed search above released the point found before and left the pointer empty, so it is
    // looked up again.
    ASSERT_EQ(
        container->FindConnectionPoint(DIID_ITestWidgetEvents, point.ReleaseAndGetAddressOf()),
        S_OK);

    ComPtr<CSink> failing = MakeComObject<CSink>(true);
    ComPtr<CSink> working = MakeComObject<CSink>(false);
    DWORD failingCookie = 0;
    DWORD workingCookie = 0;
    // The failing sink is connected first, so if events go out in the order of connection,
    // stopping at the first error would leave the working sink without its value.
    ASSERT_EQ(point->Advise(failing.Get(), &failingCookie), S_OK);
    ASSERT_EQ(point->Advise(working.Get(), &workingCookie), S_OK);
    EXPECT_NE(failingCookie, workingCookie);

    ASSERT_EQ(widget->put_Value(42), S_OK);
    EXPECT_EQ(failing->m_calls, 1);
    EXPECT_EQ(working->m_values, std::vector<LONG>{42});

    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.ReleaseAndGetAddressOf()), S_OK);
    CONNECTDATA data[3] = {};
    ULONG fetched = 0;
    // Three entries are asked for and two exist, so the call answers S_FALSE and the fetched count
    // tells how many entries are filled.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        // Each entry carries a reference the caller owns; left unreleased, it would keep the sink
        // alive and fail the object count in TearDown.
        data[i].pUnk->Release();
    }

    ASSERT_EQ(point->Unadvise(failingCookie), S_OK);
    // A cookie is good for one Unadvise. After it the value 7 reaches just the working sink, and
    // the other's call count stays at 1.
    EXPECT_EQ(point->Unadvise(failingCookie), CONNECT_E_NOCONNECTION);
    widget->put_Value(7);
    EXPECT_EQ(failing->m_calls, 1);
    EXPECT_EQ(working->m_values, (std::vector<LONG>{42, 7}));

    // A sink without the event interface cannot connect.
    ComPtr<comtest::CCounted> stranger = MakeComObject<comtest::CCounted>();
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(stranger.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(point->Unadvise(workingCookie), S_OK);
}

TEST_F(ComponentTest, SetsErrorInfoThatTheCallerReadsBack) {
    ComPtr<ITestWidget> widget = Create();
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(widget.As(&support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestWidget), S_OK);

    BSTR description = SysAllocString(u"no map data found");
    EXPECT_EQ(widget->Fail(description), E_FAIL);
    // The text is freed before the error is read back, so the description found below has to be a
    // copy.
    SysFreeString(description);

    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(std::u16string(text), u"no map data found");
    SysFreeString(text);
    info->GetSource(&text);
    EXPECT_EQ(std::u16string(text), kTestWidgetErrorSource);
    SysFreeString(text);
    GUID guid{};
    // The GUID names the interface whose method raised the error, not the class.
    info->GetGUID(&guid);
    EXPECT_EQ(guid, IID_ITestWidget);
    // Taken out: a second read finds nothing.
    EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_FALSE(info);
}

TEST_F(ComponentTest, RefusesAggregation) {
    ComPtr<comtest::CCounted> outer = MakeComObject<comtest::CCounted>();
    ComPtr<IUnknown> inner;
    // COM requires an aggregating caller to ask for IUnknown. The request is therefore well
    // formed, and the refusal is about aggregation alone.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inner.PutVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
}

TEST_F(ComponentTest, UnloadsOnlyWhenTheModuleAllowsIt) {
    ComPtr<ITestWidget> widget = Create();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.PutVoid()),
              S_OK);
    // The lock is counted by the module and not by this factory, so it still holds after both
    // pointers are released.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory = nullptr;
    widget = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(m_path)) << "unloaded under a server lock";

    // The first factory is gone, so a new one is fetched to take the lock back; any factory of the
    // module can do that.
    ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.PutVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    // Created before the factory is released, so the module is in use throughout. After that the
    // widget alone keeps it loaded.
    widget = Create();
    factory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(m_path)) << "unloaded under a live object";

    // With neither lock nor object left, the next call may unload the library.
    widget = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(m_path));
    // Created again after unloading: loaded again.
    EXPECT_TRUE(Create());
}

TEST_F(ComponentTest, UnregisteringRemovesTheClass) {
    platform::base::SharedObject component(m_path);
    // Both entry points take no arguments and return an HRESULT, so the pointer type of the
    // register function serves here too.
    const auto unregisterServer = component.Function<PFN_DllRegisterServer>("DllUnregisterServer");
    ASSERT_EQ(unregisterServer(), S_OK);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(kTestWidgetProgId, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(kTestWidgetIndependentProgId, &clsid), CO_E_CLASSSTRING);
}

TEST_F(ComponentTest, ReregisteringReplacesAStaleClassKey) {
    const std::u16string classKey = u"CLSID\\" + com::GuidText(CLSID_TestWidget);
    // Puts a subkey in place that registering does not write. Merely writing the values again
    // would leave it there.
    ASSERT_TRUE(com::CreateRegistryKey(HKEY_CLASSES_ROOT, classKey + u"\\Stale"));
    const ClassEntry classes[] = {{&CLSID_TestWidget, nullptr,
                                   ClassRegistration{nullptr,
                                                     kTestWidgetDescription,
                                                     kTestWidgetProgId,
                                                     kTestWidgetIndependentProgId,
                                                     u"Both",
                                                     nullptr,
                                                     {}}}};
    platform::base::SharedObject component(m_path);
    // An address inside the component tells the registration which library file to enter. The call
    // is made from the test program, so the path check below shows that the component's file was
    // used.
    const auto anchor =
        reinterpret_cast<const void*>(component.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow"));
    ASSERT_EQ(ModuleReregisterServer(classes, anchor), S_OK);
    EXPECT_EQ(
        com::RegistrySubkeys(HKEY_CLASSES_ROOT, classKey),
        (std::vector<std::u16string>{u"InprocServer32", u"ProgID", u"VersionIndependentProgID"}));
    std::u16string text;
    ASSERT_TRUE(
        com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", nullptr, text));
    EXPECT_NE(text.find(u"libcomtestwidget.so"), std::u16string::npos);
    EXPECT_TRUE(Create());
}

TEST_F(ComponentTest, RegistryPathsThatCannotBeLoaded) {
    const std::u16string key = u"CLSID\\" + com::GuidText(CLSID_TestWidget) + u"\\InprocServer32";
    struct Case {
        const char16_t* path;
        HRESULT expected;
    };
    const Case cases[] = {
        {u"libcomtestwidget.so", CO_E_DLLNOTFOUND}, // relative: never searched for
        {u"/nonexistent/libnothing.so", CO_E_DLLNOTFOUND},
        {u"/lib/x86_64-linux-gnu/libm.so.6", CO_E_ERRORINDLL}, // loads, has no entry point
    };
    for (const Case& c : cases) {
        // Overwrites the library path that SetUp registered, so each round tries exactly one path
        // while the rest of the registration stays valid.
        ASSERT_TRUE(com::WriteRegistryString(HKEY_CLASSES_ROOT, key, nullptr, c.path));
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   object.PutVoid()),
                  c.expected);
    }
    ComPtr<IUnknown> object;
    // The last path written would give CO_E_ERRORINDLL if it were tried. The different code shows
    // that an in-process entry is not used for a local server request.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               object.PutVoid()),
              REGDB_E_CLASSNOTREG);
}

} // namespace

// A host may end its process while a thread of a component (a command queue) still frees unused
// libraries: the table of loaded modules outlives every such thread, so the end is clean.
TEST_F(ComponentTest, AProcessEndsCleanlyWhileAnotherThreadFreesUnusedLibraries) {
    // In this style the child process runs the test binary anew up to the statement below, SetUp
    // included, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ComPtr<ITestWidget> widget = Create();
            std::thread([] {
                // The loop has no end, so the thread is detached and not joined; the short sleep
                // gives it time to be at work when the process exits.
                for (;;) {
                    CoFreeUnusedLibraries();
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
