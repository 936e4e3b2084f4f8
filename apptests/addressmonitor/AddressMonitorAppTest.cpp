// The address monitor as an application reaches it: the kernel and the address monitor
// registered, every class the address monitor registers created by class id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::InterfaceEntry;

// Not answered, and left as the module stands: the layer model keeps its settings in its
// layer file.
constexpr const char* kModelPersistence = "the layer model keeps its settings in its layer file";

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libfenmoor.so";
    return path;
}

std::vector<ClassRow> AddressMonitorClasses() {
    std::vector<ClassRow> rows = {
        {"Cartavion5.AddressMonitor.Model",
         CLSID_AMModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModel2),
          APP_INTERFACE(ILayerModelManager), APP_INTERFACE(ILayerGeoSearch),
          APP_INTERFACE(ILayerCommando), APP_INTERFACE(ILayerGeoSearchDispatch),
          APP_INTERFACE(IAMModel), APP_INTERFACE(IAMModel2), APP_INTERFACE(IAMModel3),
          APP_INTERFACE(IAMModel4), APP_INTERFACE(IAMModel5),
          APP_INTERFACE(IAMGraphicalFilterManager), APP_INTERFACE(IAMGeocoder),
          APP_INTERFACE(_IAMGeocoderProfile), APP_INTERFACE(_IAMGeocoderAdditionalFlags),
          InterfaceEntry{"IPersistPropertyBag", IID_IPersistPropertyBag, kModelPersistence},
          APP_INTERFACE(ISupportErrorInfo), APP_INTERFACE(IConnectionPointContainer)}},
        {"Cartavion5.AddressMonitor.Schema",
         CLSID_AMSchema,
         {APP_INTERFACE(IAMSchema_5_5_0_10), APP_INTERFACE(IAMSchema)}},
        {"Cartavion5.AddressMonitor.Presenter",
         CLSID_AMPresenter,
         {APP_INTERFACE(ILayerPresenter), APP_INTERFACE(IAMPresenter), APP_INTERFACE(IAMPresenter2),
          APP_INTERFACE(IAMPresenter3), APP_INTERFACE(IAMPresenter4)}},
        {"Cartavion5.AddressMonitor.View",
         CLSID_AMView,
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView3), APP_INTERFACE(ILayerViewManager),
          APP_INTERFACE(IAMView), APP_INTERFACE(IAMView2), APP_INTERFACE(IAMView3),
          APP_INTERFACE(IAMView4), APP_INTERFACE(ISpecifyPropertyPages)}},
        {"Cartavion5.AddressMonitor.PropertyPage",
         MakeGuid("A8B32245-1C01-4F64-9FE5-F66062F85687"),
         {APP_INTERFACE(IPropertyPage)}},
    };
    // The layer model may be created inside an outer object.
    rows.front().aggregatable = true;
    return rows;
}

class AddressMonitorApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(AddressMonitorClassTable, AddressMonitorApp, AddressMonitorClasses());

TEST_F(AddressMonitorApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), AddressMonitorClasses());
}

TEST_F(AddressMonitorApp, TheViewNamesTheCommonLayerViewPageThenItsOwn) {
    const auto view = apphost::Create<IUnknown>(CLSID_AMView);
    ASSERT_TRUE(view);
    const std::vector<CLSID> pages = apphost::PropertyPagesOf(view.Get());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC"));
    EXPECT_EQ(pages[1], MakeGuid("A8B32245-1C01-4F64-9FE5-F66062F85687"));
    for (const CLSID& page : pages) {
        EXPECT_TRUE(apphost::Create<IPropertyPage>(page)) << apphost::GuidText(page);
    }
}

TEST_F(AddressMonitorApp,
       ThePresenterIsRegisteredInTheLayerModulesCategoryWithTheKernelsApplication) {
    EXPECT_EQ(apphost::ImplementedCategories(CLSID_AMPresenter),
              std::vector<std::string>{"{73162493-E6BE-4CAE-8A87-897D90F2C9C3}"});
    EXPECT_EQ(apphost::ClassValue(CLSID_AMPresenter, u"AppID"),
              "{C7EB8BFC-9EA6-4d90-A10E-F1C20E0B5E3C}");
}

TEST_F(AddressMonitorApp, TheSchemaRefusesNullOutPointersAndCallsBeforeItsGeoIndex) {
    const auto schema = apphost::Create<IAMSchema_5_5_0_10>(CLSID_AMSchema);
    ASSERT_TRUE(schema);
    apphost::OwnedBstr internal;
    apphost::OwnedBstr external;
    apphost::OwnedBstr path;
    EXPECT_EQ(schema->get_SchemaName(nullptr, external.Put(), path.Put()), E_POINTER);
    apphost::ClearErrorInfo();
    EXPECT_EQ(schema->get_SchemaName(internal.Put(), external.Put(), path.Put()), E_FAIL);
    EXPECT_FALSE(apphost::TakeErrorInfo().present);
    VARIANT columns;
    VariantInit(&columns);
    EXPECT_EQ(schema->get_Columns(&columns), E_PENDING);
    const apphost::ErrorReport report = apphost::TakeErrorInfo();
    EXPECT_TRUE(report.present);
    EXPECT_EQ(report.interfaceId, IID_IAMSchema);
    VariantClear(&columns);
    EXPECT_EQ(schema->CreateGeoIndex(nullptr), E_POINTER);
}

TEST_F(AddressMonitorApp, AViewWithoutItsModelAnswersCodesForItsSettings) {
    const auto view = apphost::Create<IAMView>(CLSID_AMView);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->get_CurrentFilter(nullptr), E_POINTER);
    EXPECT_EQ(view->get_BigFont(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              E_POINTER);
}

} // namespace
