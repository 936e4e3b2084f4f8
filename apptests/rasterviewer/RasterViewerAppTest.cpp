// The raster viewer as an application reaches it: the kernel and the raster viewer
// registered, every class the raster viewer registers created by class id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::InterfaceEntry;

// The path is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Registration and the coverage check both use it and therefore speak of the same
// library file.
const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libpixadel.so";
    return path;
}

// Not answered, and left as the module stands: a layer view's ILayer is served by the map
// control's layer collection (a wrapper of the view).
constexpr const char* kLayerWrapper = "served by the map control's layer collection";

// Each call builds a new vector, so the class table and the coverage check get equal rows and
// neither can change the other's. A row holds the program id, the class id and the interfaces
// expected of that class. The view's ILayer entry is written out by hand because it carries a note
// as its third field; the other entries come from APP_INTERFACE.
std::vector<ClassRow> RasterViewerClasses() {
    return {
        {"Cartavion5.RasterViewer.Model",
         CLSID_RVModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModelManager), APP_INTERFACE(IRVModel),
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.View",
         CLSID_RVView,
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView2), APP_INTERFACE(ILayerView3),
          APP_INTERFACE(ILayerViewManager), InterfaceEntry{"ILayer", IID_ILayer, kLayerWrapper},
          APP_INTERFACE(IPersistStorage), APP_INTERFACE(IPersistFile),
          APP_INTERFACE(IPersistStream), APP_INTERFACE(IPersistPropertyBag),
          APP_INTERFACE(IPersistStreamInit), APP_INTERFACE(ISpecifyPropertyPages),
          APP_INTERFACE(ILayerBitmap), APP_INTERFACE(IRVView), APP_INTERFACE(IRVDispatch),
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.Presenter",
         CLSID_RVPresenter,
         {APP_INTERFACE(ILayerPresenter), APP_INTERFACE(IRVPresenter),
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RasterViewer.PropertyPage",
         CLSID_RasterViewPropertyPage,
         {APP_INTERFACE(IPropertyPage)}},
        {"Cartavion5.RasterViewer.PropertyPage2",
         CLSID_RasterViewPropertyPage2,
         {APP_INTERFACE(IPropertyPage)}},
    };
}

class RasterViewerApp : public ::testing::Test {
protected:
    // Runs once before the suite's first test, not before each one. The kernel goes first, and a
    // failed ASSERT_EQ returns from this function, so the raster viewer is not registered when the
    // kernel could not be.
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

// Names both the fixture and the row function, so it has to stand after them.
APP_CLASS_TABLE(RasterViewerClassTable, RasterViewerApp, RasterViewerClasses());

// Works from the library towards the table, whereas the class table starts from the rows. A class
// added to the module needs a row in RasterViewerClasses().
TEST_F(RasterViewerApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), RasterViewerClasses());
}

TEST_F(RasterViewerApp, ThePresenterIsRegisteredInTheLayerModulesCategoryWithoutAnApplication) {
    // The whole list is compared, so a second category fails the test just as a missing one does.
    // The comparison is of text: the braces and the upper-case letters are part of the expected
    // value.
    EXPECT_EQ(apphost::ImplementedCategories(CLSID_RVPresenter),
              std::vector<std::string>{"{73162493-E6BE-4CAE-8A87-897D90F2C9C3}"});
    EXPECT_EQ(apphost::ClassValue(CLSID_RVPresenter, u"AppID"), "");
}

} // namespace
