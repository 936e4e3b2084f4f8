/*
 * Creates the module's classes the way a COM client does, but straight from the class table:
 * ModuleGetClassObject yields a factory for a class identifier, and the factory yields the object.
 * No registration is needed for that. The objects are then asked for the interfaces that clients
 * rely on, and for the presenter and the view the table entry used for registration is checked
 * too.
 */
#include "mapeditor/module/MapEditorClasses.h"

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "kernel/map/Locator.h"
#include "mapeditor/view/MEPropertyPage.h"
#include "mapeditor/view/MEView.h"
#include "platform/base/LanguageId.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Memory.h"

#include <gtest/gtest.h>

TEST(MapEditorClasses, ServesTheModelWithItsInterfaces) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(mapeditor::MapEditorClasses(), CLSID_MEModel, IID_IClassFactory,
                                   factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> model;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, model.PutVoid()), S_OK);
    // Answers are taken as IUnknown because only the success of the query matters; the pointer
    // releases each answer at the end of its pass.
    for (const IID* iid : {&IID_ILayerModel, &IID_ILayerModelManager, &IID_ISupportErrorInfo,
                           &IID_ITemporaryDataSet, &IID_IMEModel, &IID_IMEModel2}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(model->QueryInterface(*iid, answer.PutVoid()), S_OK);
    }
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(model.As(&layer), S_OK);
    CLSID classId{};
    EXPECT_EQ(layer->get_ClassID(&classId), S_OK);
    // The object must report the same class identifier it was created by.
    EXPECT_EQ(classId, CLSID_MEModel);
}

TEST(MapEditorClasses, ServesThePresenterInTheLayerPresenterCategory) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(mapeditor::MapEditorClasses(), CLSID_MEPresenter,
                                   IID_IClassFactory, factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> presenter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, presenter.PutVoid()), S_OK);
    for (const IID* iid :
         {&IID_ILayerPresenter, &IID_IMEPresenter, &IID_IMEPresenter2, &IID_IMEPresenter3}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(presenter->QueryInterface(*iid, answer.PutVoid()), S_OK);
    }
    // Without this flag the test would pass even if the table had no entry for the class, as the
    // checks in the loop would not run.
    bool listed = false;
    for (const auto& entry : mapeditor::MapEditorClasses()) {
        if (*entry.clsid == CLSID_MEPresenter) {
            // Asserted rather than expected, because the next line reads the first element.
            ASSERT_EQ(entry.registration.categories.size(), 1u);
            EXPECT_EQ(entry.registration.categories[0], maps::CATID_LayerModulePresenterCategory);
            listed = true;
        }
    }
    EXPECT_TRUE(listed);
}

// The page's title is the module's text 127 in the language of the user's interface.
TEST(MapEditorClasses, ServesThePropertyPageTitledInTheInterfaceLanguage) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(mapeditor::MapEditorClasses(), CLSID_MEPropertyPage,
                                   IID_IClassFactory, factory.PutVoid()),
              S_OK);
    struct Case {
        LANGID language;
        const char16_t* title;
    };
    // German (0x0407) and Swiss German (0x0807) both get the German title, so the primary language
    // decides. French (0x040C) has no text of its own here and gets the same title as English
    // (0x0409).
    for (const Case& c : {Case{0x0409, u"Title"}, Case{0x0407, u"Beschriftung"},
                          Case{0x0807, u"Beschriftung"}, Case{0x040C, u"Title"}}) {
        // Set before the page is created, so that the page sees the language whether it reads it
        // on creation or in GetPageInfo.
        SetUserDefaultLangIDForTesting(c.language);
        ComPtr<IPropertyPage> page;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()), S_OK);
        PROPPAGEINFO info{};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.pszTitle), c.title) << c.language;
        // GetPageInfo hands the title over to the caller, who frees it with the COM allocator.
        CoTaskMemFree(info.pszTitle);
    }
    // Withdraws the override, which would otherwise apply to later tests in the same process.
    SetUserDefaultLangIDForTesting(std::nullopt);
}

TEST(MapEditorClasses, ServesTheViewWithItsInterfaces) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(mapeditor::MapEditorClasses(), CLSID_MEView, IID_IClassFactory,
                                   factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> view;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, view.PutVoid()), S_OK);
    // Covers the view's own interfaces together with those for searching, connection points and
    // scripting; a query that fails is reported and the loop goes on.
    for (const IID* iid :
         {&IID_ILayerView, &IID_IMEView, &IID_IMEView7, &IID_IMEObject, &IID_IMEObjectMercator,
          &IID_IConnectionPointContainer, &IID_ILayerGeoSearch, &IID_ITemporaryObject,
          &IID_ILayerBitmap, &IID_IMEDispatch, &IID_IDispatch}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(view->QueryInterface(*iid, answer.PutVoid()), S_OK);
    }
    bool listed = false;
    for (const auto& entry : mapeditor::MapEditorClasses()) {
        if (*entry.clsid == CLSID_MEView) {
            EXPECT_EQ(std::u16string(entry.registration.description), u"Cartavion5.MapEditor.View");
            listed = true;
        }
    }
    EXPECT_TRUE(listed);
}
