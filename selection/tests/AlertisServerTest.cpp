// The selection server as other modules meet it: registered into a temporary registry, loaded
// by class id and program id, and unregistered.

#include "interfaces/selection/SelectionInterfaces.h"
#include "selection/tests/SelectionTestSupport.h"

#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Persist.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace seltest;

// Looks for the server beside the test program, whatever the working directory: /out/bin/tests
// gives /out/bin/libalertis.so.
std::string ServerPath() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminator, so the length comes from its result; a failure (-1) gives an
    // empty path.
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libalertis.so";
}

// Takes a copy to sort, so that key lists can be compared without relying on the order in which
// the registry lists them.
std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A missing value marks the test as failed but lets it go on, so one run shows all the wrong keys.
std::u16string Value(const std::u16string& key, const char16_t* name = nullptr) {
    std::u16string text;
    EXPECT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key, name, text)) << "missing value";
    return text;
}

struct ClassNames {
    CLSID clsid;
    std::u16string progId;
    std::u16string description;
};

// The order matters: CreatesItsClassesByClassIdAndProgramId pairs these entries by index with its
// array of interfaces.
const ClassNames kClasses[] = {
    {CLSID_HandleSet, u"Alertis.HandleSet", u"HandleSet Class"},
    {CLSID_NotificationManager, u"Alertis.NotificationManager", u"NotificationManager Class"},
    {CLSID_NotificationSet, u"Alertis.NotificationSet", u"NotificationSet Class"},
};

// Gives each test an empty registry of its own and the server's four entry points, looked up by
// name as a COM host would do it.
class AlertisServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Ends SetUp when the library is not there, with the loader's message, before any function
        // is looked up in it.
        ASSERT_TRUE(m_server.Loaded()) << m_server.Error();
        m_register = m_server.Function<PFN_DllRegisterServer>("DllRegisterServer");
        m_unregister = m_server.Function<PFN_DllRegisterServer>("DllUnregisterServer");
        m_canUnload = m_server.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        m_getClassObject = m_server.Function<PFN_DllGetClassObject>("DllGetClassObject");
        ASSERT_TRUE(m_register && m_unregister && m_canUnload && m_getClassObject);
    }
    void TearDown() override {
        // Must come before CoUninitialize, while COM is still initialized on this thread.
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Declared before m_server and so destroyed after it: the temporary registry outlasts this
    // handle on the library.
    TemporaryRegistry m_registry;
    platform::base::SharedObject m_server{ServerPath()};
    PFN_DllRegisterServer m_register = nullptr;
    PFN_DllRegisterServer m_unregister = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
    PFN_DllGetClassObject m_getClassObject = nullptr;
};

// Checks the key lists as well as the values, so a key too many fails the test just as a missing
// one does.
TEST_F(AlertisServerTest, RegistersExactlyTheKeysOfItsThreeClasses) {
    // A stale class key is replaced, not merged into.
    ASSERT_TRUE(com::CreateRegistryKey(HKEY_CLASSES_ROOT,
                                       u"CLSID\\" + com::GuidText(CLSID_HandleSet) + u"\\Stale"));
    ASSERT_EQ(m_register(), S_OK);

    // Collects the names expected at the top: CLSID plus two program ids for each of the three
    // classes, seven in all.
    std::vector<std::u16string> roots = {u"CLSID"};
    std::vector<std::u16string> classKeys;
    for (const ClassNames& c : kClasses) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.progId.begin(), c.progId.end())));
        const std::u16string clsid = com::GuidText(c.clsid);
        const std::u16string versioned = c.progId + u".1";
        roots.push_back(c.progId);
        roots.push_back(versioned);
        classKeys.push_back(clsid);

        EXPECT_EQ(Value(versioned), c.description);
        EXPECT_EQ(Value(versioned + u"\\CLSID"), clsid);
        EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, versioned)),
                  std::vector<std::u16string>{u"CLSID"});
        EXPECT_EQ(Value(c.progId), c.description);
        EXPECT_EQ(Value(c.progId + u"\\CLSID"), clsid);
        EXPECT_EQ(Value(c.progId + u"\\CurVer"), versioned);
        EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, c.progId)),
                  (std::vector<std::u16string>{u"CLSID", u"CurVer"}));

        const std::u16string key = u"CLSID\\" + clsid;
        EXPECT_EQ(Value(key), c.description);
        EXPECT_EQ(Value(key + u"\\ProgID"), versioned);
        EXPECT_EQ(Value(key + u"\\VersionIndependentProgID"), c.progId);
        EXPECT_EQ(Value(key + u"\\TypeLib"), u"{8E207A51-22B5-11D1-B21C-0000C0275AC8}");
        const std::u16string server = Value(key + u"\\InprocServer32");
        // The registered path is compared with the canonical one, so links or dots in the test's
        // own path do not matter.
        EXPECT_EQ(std::filesystem::path(server), std::filesystem::canonical(ServerPath()));
        EXPECT_EQ(Value(key + u"\\InprocServer32", u"ThreadingModel"), u"Both");
        // This exact list is what shows that the Stale key made at the start is gone.
        EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, key)),
                  (std::vector<std::u16string>{u"InprocServer32", u"ProgID", u"TypeLib",
                                               u"VersionIndependentProgID"}));
    }
    EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"")), Sorted(roots));
    EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID")), Sorted(classKeys));

    ASSERT_EQ(m_unregister(), S_OK);
    // Unregistering takes away the class keys and program ids but leaves the CLSID key itself, now
    // empty.
    EXPECT_EQ(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u""), std::vector<std::u16string>{u"CLSID"});
    EXPECT_TRUE(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"CLSID").empty());
    ComPtr<IHandleSet> set;
    EXPECT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet,
                               set.PutVoid()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(AlertisServerTest, CreatesItsClassesByClassIdAndProgramId) {
    ASSERT_EQ(m_register(), S_OK);
    // In the order of kClasses. Each is the newer interface of its class.
    const IID interfaces[] = {IID_IHandleSet2, IID_INotificationManager2, IID_INotificationSet2};
    for (size_t i = 0; i < 3; ++i) {
        const ClassNames& c = kClasses[i];
        // Both the plain and the versioned program id must lead to the same class id.
        for (const std::u16string& name : {c.progId, c.progId + u".1"}) {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(name.c_str(), &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
            ComPtr<IUnknown> object;
            EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, interfaces[i],
                                       object.PutVoid()),
                      S_OK);
            EXPECT_TRUE(object);
            // The object is still held here, so the server has to refuse to unload.
            EXPECT_EQ(m_canUnload(), S_FALSE);
        }
        // Aggregation is refused by every class factory.
        ComPtr<IClassFactory> factory;
        // Goes to the entry point directly, past the registry, to get the factory itself.
        ASSERT_EQ(m_getClassObject(c.clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IUnknown> inner;
        ComPtr<IHandleSet> outer = MakeComObject<selection::CHandleSet>();
        EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, inner.PutVoid()),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(m_canUnload(), S_FALSE); // the factory is held
    }
    // The objects and factories were released at the end of their loop scopes, so no reference is
    // left to keep the server loaded.
    EXPECT_EQ(m_canUnload(), S_OK);
    ComPtr<IClassFactory> none;
    // A library id is a well-formed GUID that no class of the server bears, so it stands for an
    // unknown class.
    EXPECT_EQ(m_getClassObject(LIBID_ALERTISLib, IID_IClassFactory, none.PutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
}

// Objects of the loaded server work together: a manager's sets share, handle sets combine and
// persist, and the server can unload once all are gone.
TEST_F(AlertisServerTest, ServesWorkingObjects) {
    // The inner block releases every object before the last unload check.
    ASSERT_EQ(m_register(), S_OK);
    {
        ComPtr<INotificationManager2> manager;
        ASSERT_EQ(CoCreateInstance(CLSID_NotificationManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_INotificationManager2, manager.PutVoid()),
                  S_OK);
        // The log is declared before the sink and the sets, so it is still there when the last of
        // them is released.
        SinkLog log;
        ComPtr<CSink2> sink = MakeComObject<CSink2>(&log, 1);
        ComPtr<INotificationSet2> a;
        ComPtr<INotificationSet2> b;
        ASSERT_EQ(manager->GetNotificationSet(Text(u"Map"), sink.Get(), a.ReleaseAndGetAddressOf()),
                  S_OK);
        // This set has no sink. The change is made through it, so the single logged call shows
        // that the report reached the other set of the name.
        ASSERT_EQ(manager->GetNotificationSet(Text(u"Map"), nullptr, b.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<IHandleSet2> operand;
        ASSERT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                                   operand.PutVoid()),
                  S_OK);
        operand->AddHandleEx(3, 4);
        EXPECT_EQ(b->AddSetEx(operand.Get(), 1, 77), S_OK);
        ASSERT_EQ(log.calls.size(), 1u);
        // Handles lists the low half first: AddHandleEx(3, 4) takes High 3 and Low 4, which is
        // logged as {4, 3}.
        EXPECT_EQ(log.calls[0].added, (Handles{{4, 3}}));
        EXPECT_EQ(log.calls[0].param, 77);
        // Counted through the set that did not make the change, to show that both work on one
        // selection.
        LONG count = 0;
        a->get_Count(&count);
        EXPECT_EQ(count, 1);

        ComPtr<IPersistStream> persist;
        ASSERT_EQ(operand.As(&persist), S_OK);
        CLSID clsid{};
        persist->GetClassID(&clsid);
        EXPECT_EQ(clsid, CLSID_HandleSet);
        EXPECT_EQ(m_canUnload(), S_FALSE);
    }
    EXPECT_EQ(m_canUnload(), S_OK);
}

} // namespace
