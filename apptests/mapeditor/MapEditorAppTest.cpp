// The map editor as an application reaches it: the kernel and the map editor registered,
// every class the map editor registers created by class id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorDispatchInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "platform/com/PropertyPage.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;

// The path is built on the first call and kept, so the returned reference stays valid for the
// whole run. The suite set-up and the coverage test both take the module from here and so look at
// the same file.
const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libtesmar.so";
    return path;
}

// Each row holds a program id, a class id and the interfaces listed for that class. The class
// table and the coverage test both read this list, so a change to a row reaches both.
std::vector<ClassRow> MapEditorClasses() {
    return {
        {"Cartavion5.MapEditor.Model",
         CLSID_MEModel,
         {APP_INTERFACE(ILayerModelManager), APP_INTERFACE(ILayerModel),
          APP_INTERFACE(ILayerGeoSearch), APP_INTERFACE(ILayerCommando),
          APP_INTERFACE(ILayerGeoSearchDispatch), APP_INTERFACE(ITemporaryDataSet),
          APP_INTERFACE(IMEModel), APP_INTERFACE(IMEModel2)}},
        {"Cartavion5.MapEditor.Presenter",
         CLSID_MEPresenter,
         {APP_INTERFACE(ILayerPresenter), APP_INTERFACE(IMEPresenter), APP_INTERFACE(IMEPresenter2),
          APP_INTERFACE(IMEPresenter3)}},
        {"Cartavion5.MapEditor.View",
         CLSID_MEView,
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView3), APP_INTERFACE(ILayerViewManager),
          APP_INTERFACE(IMEView), APP_INTERFACE(IMEView2), APP_INTERFACE(IMEView3),
          APP_INTERFACE(IMEView4), APP_INTERFACE(IMEView5), APP_INTERFACE(IMEView6),
          APP_INTERFACE(IMEView7_5_5_0_18), APP_INTERFACE(IMEView7),
          APP_INTERFACE(ISpecifyPropertyPages)}},
        {"Cartavion5.MapEditor.PropertyPage",
         MakeGuid("B2E67BD0-C273-466A-A5A4-EF5BDC8F81FF"),
         {APP_INTERFACE(IPropertyPage)}},
    };
}

class MapEditorApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failed assertion leaves the function at once, so the map editor is registered only
        // after the kernel has registered with S_OK.
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(MapEditorClassTable, MapEditorApp, MapEditorClasses());

TEST_F(MapEditorApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), MapEditorClasses());
}

TEST_F(MapEditorApp, TheViewNamesTheCommonLayerViewPageThenItsOwn) {
    const auto view = apphost::Create<IUnknown>(CLSID_MEView);
    ASSERT_TRUE(view);
    const std::vector<CLSID> pages = apphost::PropertyPagesOf(view.Get());
    // The count is asserted rather than expected because the next lines index entries 0 and 1, and
    // a shorter list would be read past its end.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC"));
    // This is the class id of the property page row in MapEditorClasses; the two must change
    // together. The position counts too: the same two pages in reverse order fail.
    EXPECT_EQ(pages[1], MakeGuid("B2E67BD0-C273-466A-A5A4-EF5BDC8F81FF"));
    for (const CLSID& page : pages) {
        EXPECT_TRUE(apphost::Create<IPropertyPage>(page)) << apphost::GuidText(page);
    }
}

TEST_F(MapEditorApp, ThePresenterIsRegisteredInTheLayerModulesCategoryWithTheKernelsApplication) {
    // The whole list is compared, so a second category fails as surely as a missing one.
    EXPECT_EQ(apphost::ImplementedCategories(CLSID_MEPresenter),
              std::vector<std::string>{"{73162493-E6BE-4CAE-8A87-897D90F2C9C3}"});
    EXPECT_EQ(apphost::ClassValue(CLSID_MEPresenter, u"AppID"),
              "{C7EB8BFC-9EA6-4d90-A10E-F1C20E0B5E3C}");
}

TEST_F(MapEditorApp, AModelWithoutItsDatabaseAnswersCodesNotCrashes) {
    const auto model = apphost::Create<ILayerModel>(CLSID_MEModel);
    ASSERT_TRUE(model);
    // The null out pointer must be answered with E_POINTER even though the model has been given no
    // database.
    EXPECT_EQ(model->get_Path(nullptr), E_POINTER);
    EXPECT_EQ(model->get_TotalRect(nullptr), E_POINTER);
    RECT total{};
    // With a valid pointer, success and other failure codes all pass; just E_UNEXPECTED is ruled
    // out.
    EXPECT_NE(model->get_TotalRect(&total), E_UNEXPECTED);
    const auto search = apphost::Query<ILayerGeoSearch>(model);
    ASSERT_TRUE(search);
    VARIANT result;
    VariantInit(&result);
    // A failure code, an empty result or an array of any element type passes. S_OK with a plain
    // VT_I4, for example, fails.
    EXPECT_TRUE(FAILED(search->NearestSearch(POINT{0, 0}, 5, &result)) || result.vt == VT_EMPTY ||
                (result.vt & VT_ARRAY) != 0);
    // Clearing frees a returned array and sets the type back to VT_EMPTY, so the next search
    // starts with an empty result.
    VariantClear(&result);
    EXPECT_TRUE(FAILED(search->PolygonSearch(nullptr, 3, &result)));
    VariantClear(&result);
}

// A late-bound search whose argument block is malformed (more named arguments than arguments,
// no argument array, no array of names) is refused with E_INVALIDARG before an argument is read.
TEST_F(MapEditorApp, MalformedLateBoundSearchesOfTheViewAreRefused) {
    const auto view = apphost::Create<IUnknown>(CLSID_MEView);
    ASSERT_TRUE(view);
    ComPtr<IDispatch> search;
    ASSERT_EQ(view->QueryInterface(IID_ILayerGeoSearchDispatch, search.PutVoid()), S_OK);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    // Two entries, so that the first malformed block, which counts two names, still points at a
    // real array of that length.
    DISPID names[2] = {0, 1};
    // The fields are arguments, names, argument count and name count. The rows are therefore one
    // argument with two names, one argument without an array, and one named argument without its
    // names.
    DISPPARAMS malformed[] = {
        {&argument, names, 1, 2},
        {nullptr, nullptr, 1, 0},
        {&argument, nullptr, 1, 1},
    };
    for (const DISPID member : {1, 2}) {
        for (DISPPARAMS& params : malformed) {
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(search->Invoke(member, GUID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                     nullptr, nullptr),
                      E_INVALIDARG)
                << member << " " << params.cArgs << "/" << params.cNamedArgs;
            VariantClear(&result);
        }
    }
}

} // namespace
