/*
 * Exercises the class table and the registration of the address monitor module from inside the
 * test process. The first test creates objects through the class factories and compares the
 * table's registration texts, the second registers against a temporary registry folder, and the
 * third compares two leak reports taken around the making and releasing of objects. The tests
 * change process-wide settings (the ADO version text, the registry folder variable, the lifetime
 * counting) and put them back before they end.
 */
#include "addressmonitor/module/AddressMonitorClasses.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/view/AMPropertyPage.h"
#include "common/component/ObjectLifetime.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "platform/base/Environment.h"
#include "testing/DebuggerOutput.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace addressmonitor {
namespace {

TEST(AddressMonitorClasses, ServesModelSchemaAndPageWithTheirDescriptions) {
    // The version text is fixed while the objects are made and goes back to nullopt at the end of
    // the test.
    SetAdoVersionTextForTesting(u"2.8");
    struct Case {
        const CLSID* clsid;
        const char16_t* description;
        const IID* iid;
    };
    for (const Case& c :
         {Case{&CLSID_AMModel, u"Cartavion5.AddressMonitor.Model", &IID_IAMModel5},
          Case{&CLSID_AMSchema, u"Cartavion5.AddressMonitor.Schema", &IID_IAMSchema},
          Case{&CLSID_AMPropertyPage, u"Cartavion5.AddressMonitor.PropertyPage",
               &IID_IPropertyPage}}) {
        SCOPED_TRACE(std::string(c.description, c.description + 10));
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(ModuleGetClassObject(AddressMonitorClasses(), *c.clsid, IID_IClassFactory,
                                       factory.PutVoid()),
                  S_OK);
        ComPtr<IUnknown> object;
        ASSERT_EQ(factory->CreateInstance(nullptr, *c.iid, object.PutVoid()), S_OK);
        // The table is searched by the value of the class id, since its entries hold pointers that
        // need not equal the pointers in the cases. The flag makes a class that the table does not
        // list fail the test instead of passing with no comparison made.
        bool listed = false;
        for (const auto& entry : AddressMonitorClasses()) {
            if (*entry.clsid == *c.clsid) {
                EXPECT_EQ(std::u16string(entry.registration.description), c.description);
                EXPECT_EQ(std::u16string(entry.registration.threadingModel), u"Apartment");
                listed = true;
            }
        }
        EXPECT_TRUE(listed);
    }
    SetAdoVersionTextForTesting(std::nullopt);
}

TEST(AddressMonitorClasses, RegistrationWritesTheEmbeddedPasswordSetting) {
    fixtures::TemporaryFolder folder;
    // The old value is kept as an optional, so that the end of the test can tell a variable that
    // was unset (cleared again) from one that had a value (written back).
    const auto previous = platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
    std::filesystem::create_directories(folder / "registry");
    platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", folder / "registry");
    EXPECT_EQ(GeoIndexDBEmbedded::PasswordSetting(), std::nullopt);
    // Registration looks up the module by an address inside it. A static object lies in the image
    // of this test program, which a local on the stack would not.
    static const char anchor = 0;
    EXPECT_EQ(RegisterAddressMonitorServer(&anchor), S_OK);
    const auto setting = GeoIndexDBEmbedded::PasswordSetting();
    ASSERT_TRUE(setting.has_value());
    EXPECT_NE(
        GeoIndexDBEmbedded::ConnectionItems().find(u"Password=" + *setting + u";User ID=SYSDBA;"),
        std::u16string::npos);
    EXPECT_EQ(UnregisterAddressMonitorServer(), S_OK);
    if (previous) {
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *previous);
    } else {
        platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
    }
}

// The report is debugger output, read in a child process that inherits the counts.
fixtures::DebuggerRun LeakReport() {
    return fixtures::DebuggerOutputOf([] { ReportObjectLeaks(); });
}

// A diagnostic host that counts object lifetimes sees the schema and the presenter, each made by
// its class id, come and go. The counts stay for the rest of the process, so the test reads what
// its objects add.
TEST(AddressMonitorClasses, SchemaAndPresenterAreCountedForTheLeakReport) {
    SetAdoVersionTextForTesting(u"2.8");
    SetObjectLifetimeCounting(true);
    const fixtures::DebuggerRun before = LeakReport();
    // Both smart pointers end with each pass, so every object is released again before the second
    // report is taken.
    for (const CLSID* clsid : {&CLSID_AMSchema, &CLSID_AMPresenter}) {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(ModuleGetClassObject(AddressMonitorClasses(), *clsid, IID_IClassFactory,
                                       factory.PutVoid()),
                  S_OK);
        ComPtr<IUnknown> object;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
    }
    const fixtures::DebuggerRun report = LeakReport();
    SetObjectLifetimeCounting(false);
    SetAdoVersionTextForTesting(std::nullopt);
    if (!before.tracingAllowed || !report.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    for (const std::string name : {"CAMSchema", "CAMPresenter"}) {
        const auto [made, gone] = fixtures::ReportedLifetimes(before.text, name);
        // Only the difference counts: a class reported as 3 made and 3 gone before must read 4 and
        // 4 now. A presenter that stayed alive would read 4 and 3.
        EXPECT_EQ(fixtures::ReportedLifetimes(report.text, name),
                  std::make_pair(made + 1, gone + 1))
            << name << "\n"
            << report.text;
    }
}

} // namespace
} // namespace addressmonitor
