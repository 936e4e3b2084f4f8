// The layer framework's classes that the kernel serves: the object enumerator, the detail
// object and the layer view property page are in the kernel's class table and are made by its
// creators.

#include "kernel/tools/KernelModule.h"

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/PolylineViewInterfaces.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/map/TownViewInterfaces.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/builtin/StandardPresenters.h"
#include "kernel/map/Locator.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/PropertyPage.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Finds a class in the kernel's table, whose entries point to their ids; the ids are compared by
// value, not by address. The result is null for a class that is not served, so callers assert on
// it before they use the entry.
const ClassEntry* EntryOf(const CLSID& clsid) {
    const auto classes = kernel::KernelClasses();
    const auto found = std::find_if(classes.begin(), classes.end(),
                                    [&](const ClassEntry& entry) { return *entry.clsid == clsid; });
    return found == classes.end() ? nullptr : &*found;
}

TEST(KernelLayerClasses, EnumeratorAndDetailAreServed) {
    const ClassEntry* enumerator = EntryOf(CLSID_EnumUnknown);
    ASSERT_NE(enumerator, nullptr);
    // Wrapped in a string so that the texts are compared, not the pointers.
    EXPECT_EQ(std::u16string(enumerator->registration.description),
              u"Cartavion5.Kernel.EnumUnknown");
    ComPtr<IEnumConfig> config;
    // Created through its configuration interface and then asked for the enumeration: one object
    // must offer both, since it is filled through the first and walked through the second.
    ASSERT_EQ(enumerator->create(nullptr, IID_IEnumConfig, config.PutVoid()), S_OK);
    ComPtr<IEnumUnknown> walk;
    EXPECT_EQ(config->QueryInterface(IID_IEnumUnknown, walk.PutVoid()), S_OK);

    const ClassEntry* detail = EntryOf(CLSID_Detail);
    ASSERT_NE(detail, nullptr);
    ComPtr<IDetail> object;
    ASSERT_EQ(detail->create(nullptr, IID_IDetail, object.PutVoid()), S_OK);
    // Starts at a value that differs from the expected 0, so the call must have written the
    // result.
    LONG ranges = -1;
    EXPECT_EQ(object->get_NumRanges(&ranges), S_OK);
    EXPECT_EQ(ranges, 0);
}

// A layer module lists the page among its views' pages and may make it part of an object of
// its own: the inner page answers its interface, which then speaks for the outer object.
TEST(KernelLayerClasses, LayerViewPropertyPageIsServedAndAggregatable) {
    const ClassEntry* page = EntryOf(MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::u16string(page->registration.description),
              u"Cartavion5.Kernel.LayerView.PropertyPage");
    EXPECT_EQ(page->registration.progId, nullptr);
    ComPtr<IPropertyPage> object;
    ASSERT_EQ(page->create(nullptr, IID_IPropertyPage, object.PutVoid()), S_OK);
    // S_FALSE is the property page's answer for "no unsaved changes", not a failure.
    EXPECT_EQ(object->IsPageDirty(), S_FALSE);

    const ClassEntry* detail = EntryOf(CLSID_Detail);
    ASSERT_NE(detail, nullptr);
    // A detail object serves as the outer one because it has an interface, IDetail, by which it
    // can be recognised through the page. It is declared before inner and part and so destroyed
    // after them; under the COM rules an aggregated object holds no counted reference that would
    // keep its outer object alive.
    ComPtr<IDetail> outer;
    ASSERT_EQ(detail->create(nullptr, IID_IDetail, outer.PutVoid()), S_OK);
    ComPtr<IUnknown> inner;
    // With an outer object only IUnknown may be requested. What comes back is the page's own
    // IUnknown, which the owner keeps to reach the page's interfaces and to release it.
    ASSERT_EQ(page->create(outer.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
    ComPtr<IPropertyPage> part;
    // Asked of the inner IUnknown, which answers for the page itself. The interface it returns
    // delegates its own QueryInterface to the outer object.
    ASSERT_EQ(inner->QueryInterface(IID_IPropertyPage, part.PutVoid()), S_OK);
    EXPECT_EQ(part->IsPageDirty(), S_FALSE);
    ComPtr<IDetail> back;
    // The request goes from the page to the outer object, which returns its own IDetail; the equal
    // pointers show that no other object answered.
    EXPECT_EQ(part->QueryInterface(IID_IDetail, back.PutVoid()), S_OK);
    EXPECT_EQ(back.Get(), outer.Get());
    // Any other interface at creation would hide the inner IUnknown from the owner, so the creator
    // refuses it.
    EXPECT_EQ(page->create(outer.Get(), IID_IPropertyPage, part.PutVoid()), E_INVALIDARG);
}

TEST(KernelLayerClasses, TheTownStreetAndPolylineModelsAreServedAndAggregatable) {
    // One served model class: its id, the exact text it registers and an interface of its own by
    // which it is created.
    struct Model {
        const CLSID* clsid;
        const char16_t* description;
        const IID* own;
    };
    for (const Model& model :
         {Model{&CLSID_TownModel, u"Cartavion5.Kernel.Town.Model", &IID_ITownModel2},
          Model{&CLSID_StreetModel, u"Cartavion5.Kernel.Street.Model", &IID_IStreetModel},
          Model{&CLSID_PolylineModel, u"Cartavion5.Kernel.Polyline.Model", &IID_IGeoConnection}}) {
        const std::u16string description = model.description;
        // The descriptions are plain ASCII, so narrowing them character by character keeps the
        // trace readable.
        SCOPED_TRACE(std::string(description.begin(), description.end()));
        const ClassEntry* entry = EntryOf(*model.clsid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::u16string(entry->registration.description), description);
        ComPtr<IUnknown> object;
        // Created by the model's own interface first; the general layer interface is then asked of
        // the same object.
        ASSERT_EQ(entry->create(nullptr, *model.own, object.PutVoid()), S_OK);
        ComPtr<ILayerModel> layer;
        EXPECT_EQ(object->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
        ComPtr<IUnknown> inner;
        // The first instance serves as the outer object for a second one of the same class. This
        // checks only that the class can be created as a part, so it requests IUnknown.
        EXPECT_EQ(entry->create(object.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
    }
}

TEST(KernelLayerClasses, TheTownViewIsServedAggregatableWithItsInterfaces) {
    const ClassEntry* entry = EntryOf(builtinlayers::CLSID_TownView);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->registration.description), u"Cartavion5.Kernel.Town.View");
    ComPtr<ILayerView> view;
    ASSERT_EQ(entry->create(nullptr, IID_ILayerView, view.PutVoid()), S_OK);
    // The interfaces are asked one at a time from the same view, and each failed one is reported
    // without stopping the loop.
    for (const IID* iid : {&IID_ILayerView3, &IID_ILayerViewManager, &IID_ILayerGeoSearch,
                           &IID_ILayerGeoSearchDispatch, &IID_ITownView, &IID_ITownView2_5_5_1_12,
                           &IID_ITownView2, &IID_ITemporaryObject, &IID_ILayerBitmap,
                           &IID_IGraphicEngine, &IID_ISpecifyPropertyPages}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(view->QueryInterface(*iid, part.PutVoid()), S_OK);
    }
    ComPtr<IUnknown> commands;
    // The refusal is part of the expected behaviour: a caller that finds this interface would take
    // the view to have commands.
    EXPECT_EQ(view->QueryInterface(IID_ILayerCommando, commands.PutVoid()), E_NOINTERFACE);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(entry->create(view.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
}

TEST(KernelLayerClasses, TheLayerViewPagesAreServed) {
    // The descriptions are compared with regard to case, so "PolyLine" in the third row and
    // "Polyline" in the fourth are both meant literally.
    const struct {
        const CLSID* clsid;
        std::u16string description;
    } pages[] = {{&CLSID_TownViewPropertyPage, u"Cartavion5.Kernel.Town.PropertyPage"},
                 {&CLSID_TownViewPropertyPage2, u"Cartavion5.Kernel.Town.PropertyPage2"},
                 {&CLSID_PolylineViewPropertyPage, u"Cartavion5.Kernel.PolyLine.PropertyPage"},
                 {&CLSID_PolylineViewPropertyPage2, u"Cartavion5.Kernel.Polyline.PropertyPage2"}};
    // Unlike the layer view page above, these are checked only for standalone creation.
    for (const auto& page : pages) {
        const ClassEntry* entry = EntryOf(*page.clsid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::u16string(entry->registration.description), page.description);
        ComPtr<IPropertyPage> created;
        EXPECT_EQ(entry->create(nullptr, IID_IPropertyPage, created.PutVoid()), S_OK);
    }
}

TEST(KernelLayerClasses, ThePolylineViewIsServedAggregatableWithItsInterfaces) {
    // The view makes its Detail object through the class registry.
    const mapfakes::ClassRegistration detailClass{CLSID_Detail, &CDetail::Create};
    const ClassEntry* entry = EntryOf(builtinlayers::CLSID_PolylineView);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->registration.description), u"Cartavion5.Kernel.PolyLine.View");
    ComPtr<ILayerView> view;
    ASSERT_EQ(entry->create(nullptr, IID_ILayerView, view.PutVoid()), S_OK);
    // Compared with the town view's list, this one has the property bag persistence but no
    // geographic search, which the check after the loop confirms with E_NOINTERFACE.
    for (const IID* iid :
         {&IID_ILayerView3, &IID_ILayerViewManager, &IID_IPolylineView, &IID_IPolylineView2,
          &IID_IPolylineView3, &IID_IPolylineView4, &IID_ILayerBitmap, &IID_IGraphicEngine,
          &IID_ISpecifyPropertyPages, &IID_IPersistPropertyBag}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(view->QueryInterface(*iid, part.PutVoid()), S_OK);
    }
    ComPtr<IUnknown> search;
    EXPECT_EQ(view->QueryInterface(IID_ILayerGeoSearch, search.PutVoid()), E_NOINTERFACE);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(entry->create(view.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
}

} // namespace

namespace {

TEST(KernelLayerClasses, TheStandardPresentersAreServedInTheLayerPresenterCategory) {
    // Ties a presenter to the model class it must name, so a presenter that reports another
    // layer's model is caught.
    struct Presenter {
        const CLSID* clsid;
        const char16_t* description;
        const CLSID* model;
    };
    for (const Presenter& presenter :
         {Presenter{&builtinlayers::CLSID_PolylinePresenter,
                    u"Cartavion5.Kernel.Polyline.Presenter", &CLSID_PolylineModel},
          Presenter{&builtinlayers::CLSID_StreetPresenter, u"Cartavion5.Kernel.Street.Presenter",
                    &CLSID_StreetModel},
          Presenter{&builtinlayers::CLSID_TownPresenter, u"Cartavion5.Kernel.Town.Presenter",
                    &CLSID_TownModel}}) {
        const std::u16string description = presenter.description;
        SCOPED_TRACE(std::string(description.begin(), description.end()));
        const ClassEntry* entry = EntryOf(*presenter.clsid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::u16string(entry->registration.description), description);
        // Asserted before the element is read, as indexing an empty list would be undefined. The
        // exact count also rules out any further category.
        ASSERT_EQ(entry->registration.categories.size(), 1U);
        EXPECT_EQ(entry->registration.categories[0], maps::CATID_ILayerPresenterCategory);
        ComPtr<ILayerPresenter> object;
        ASSERT_EQ(entry->create(nullptr, IID_ILayerPresenter, object.PutVoid()), S_OK);
        CLSID model{};
        // A presenter created on its own, with no layer attached, must already know its model
        // class.
        EXPECT_EQ(object->get_LayerModelCLSID(&model), S_OK);
        EXPECT_EQ(model, *presenter.model);
        ComPtr<IUnknown> inner;
        // The presenter just created acts as the outer object for another of its class.
        EXPECT_EQ(entry->create(object.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
    }
}

} // namespace
