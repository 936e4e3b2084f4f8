// The raster viewer as an application reaches it: the kernel and the raster viewer
// registered, every class the raster viewer registers created by class id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::InterfaceEntry;

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libpixadel.so";
    return path;
}

// Not answered, and left as the module stands: a layer view's ILayer is served by the map
// control's layer collection (a wrapper of the view).
constexpr const char* kLayerWrapper = "served by the map control's layer collection";

// The raster viewer's own interfaces, as its description gives them.
const InterfaceEntry kRVModel{"IRVModel", MakeGuid("A05A5E29-2491-4AC0-B0CC-042CDACFB68F")};
const InterfaceEntry kRVView{"IRVView", MakeGuid("25566831-4854-4DD4-BB85-65DF3B82B625")};
const InterfaceEntry kRVDispatch{"IRVDispatch", MakeGuid("1F4C5672-B11F-485E-856E-30DF3849AF6D")};
const InterfaceEntry kRVPresenter{"IRVPresenter", MakeGuid("4231ECE0-69B1-4C41-9E98-80E13B2C499F")};

std::vector<ClassRow> RasterViewerClasses() {
    return {
        {"Cartavion5.RasterViewer.Model",
         MakeGuid("C338E0C0-B844-4DB6-B6F2-734327C6BDA0"),
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModelManager), kRVModel,
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.View",
         MakeGuid("28FAB3B1-2F60-4E37-956D-217D8DF74C8F"),
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView2), APP_INTERFACE(ILayerView3),
          APP_INTERFACE(ILayerViewManager), InterfaceEntry{"ILayer", IID_ILayer, kLayerWrapper},
          APP_INTERFACE(IPersistStorage), APP_INTERFACE(IPersistFile),
          APP_INTERFACE(IPersistStream), APP_INTERFACE(IPersistPropertyBag),
          APP_INTERFACE(IPersistStreamInit), APP_INTERFACE(ISpecifyPropertyPages),
          APP_INTERFACE(ILayerBitmap), kRVView, kRVDispatch, APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.Presenter",
         MakeGuid("0608A021-C8C2-4E31-AE17-C93936DCDCB4"),
         {APP_INTERFACE(ILayerPresenter), kRVPresenter, APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.PropertyPage",
         MakeGuid("793C5A15-8C5B-474D-B325-23907B61B3CD"),
         {APP_INTERFACE(IPropertyPage)}},
        {"Cartavion5.RasterViewer.PropertyPage2",
         MakeGuid("2B7F8407-368D-47FF-8C3D-ABD7EB31A287"),
         {APP_INTERFACE(IPropertyPage)}},
    };
}

class RasterViewerApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(RasterViewerClassTable, RasterViewerApp, RasterViewerClasses());

TEST_F(RasterViewerApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), RasterViewerClasses());
}

} // namespace
