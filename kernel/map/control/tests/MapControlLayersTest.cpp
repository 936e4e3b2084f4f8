// The control's layer collection: lookups by name, position, object and model, early- and
// late-bound; adding and removing through the control's view; a collection kept by the host
// after the control has gone.

#include "kernel/layers/LayerAutomation.h"
#include "platform/base/CaseFold.h"
#include "platform/com/EnumVariant.h"
#include "testing/MapControlTestSupport.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <climits>
#include <string>
#include <vector>

namespace controltest {
namespace {

VARIANT Number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// A VT_BSTR variant the caller clears.
VARIANT Name(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

VARIANT Object(IUnknown* object, VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.punkVal = object;
    return v;
}

std::u16string LayerName(ILayer* layer) {
    BSTR name = nullptr;
    layer->get_Name(&name);
    std::u16string text = name == nullptr ? u"" : name;
    SysFreeString(name);
    return text;
}

class MapControlLayersTest : public MapControlTest {
protected:
    ComPtr<ILayers> Layers() {
        ComPtr<ILayers> layers;
        EXPECT_EQ(m_control->get_Layers(layers.ReleaseAndGetAddressOf()), S_OK);
        return layers;
    }
    LONG Count(ILayers* layers) {
        LONG count = -1;
        EXPECT_EQ(layers->get_count(&count), S_OK);
        return count;
    }
    // Inserts a stub layer view of a new model named name into the control's view.
    ComPtr<mapfakes::StubLayerView> InsertStub(const char16_t* name) {
        auto model = MakeComObject<mapfakes::StubLayerModel>(name);
        auto view = MakeComObject<mapfakes::StubLayerView>();
        view->put_LayerModel(model.Get());
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        EXPECT_EQ(manager->InsertLayerView(view.Get()), S_OK);
        return view;
    }
};

TEST_F(MapControlLayersTest, ItemFindsLayersByNamePositionObjectAndModel) {
    Create();
    ComPtr<ILayers> layers = Layers();
    const auto held = Control().Layers();
    ASSERT_GE(held.size(), 2u);
    ASSERT_EQ(Count(layers.Get()), static_cast<LONG>(held.size()));

    ComPtr<ILayer> layer;
    VARIANT street = Name(u"street");
    ASSERT_EQ(layers->get_Item(street, layer.ReleaseAndGetAddressOf()), S_OK);
    VariantClear(&street);
    EXPECT_EQ(platform::base::FoldCase(LayerName(layer.Get())), u"STREET");

    ASSERT_EQ(layers->get_Item(Number(0), layer.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(layer.Get(), held[0].Get());
    for (const LONG outside : {Count(layers.Get()), LONG{-1}}) {
        layer = held[0];
        EXPECT_EQ(layers->get_Item(Number(outside), layer.ReleaseAndGetAddressOf()), S_FALSE);
        EXPECT_EQ(layer, nullptr);
    }

    // The layer object finds itself; another object for the same view does not.
    ASSERT_EQ(layers->get_Item(Object(held[1].Get(), VT_DISPATCH), layer.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(layer.Get(), held[1].Get());
    const ComPtr<ILayerView> view = Control().ViewOfLayer(held[1].Get());
    ASSERT_NE(view, nullptr);
    auto other = MakeComObject<CLayerImpl>();
    ASSERT_EQ(other->Init(view.Get()), S_OK);
    EXPECT_EQ(layers->get_Item(Object(other.Get(), VT_DISPATCH), layer.ReleaseAndGetAddressOf()),
              S_FALSE);

    // By model.
    const ComPtr<ILayerModel> model = Control().ModelOfLayer(held[1].Get());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(layers->get_Item(Object(model.Get(), VT_UNKNOWN), layer.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(layer.Get(), held[1].Get());
    EXPECT_EQ(layers->get_Item(Object(view.Get(), VT_UNKNOWN), layer.ReleaseAndGetAddressOf()),
              S_FALSE);
}

TEST_F(MapControlLayersTest, LateBoundCallsReachTheCollection) {
    Create();
    LPOLESTR member = const_cast<LPOLESTR>(u"layers");
    DISPID id = 0;
    ASSERT_EQ(m_control->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        m_control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    ComPtr<IDispatch> layers;
    layers.Attach(result.pdispVal);

    member = const_cast<LPOLESTR>(u"Count");
    ASSERT_EQ(layers->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    VariantInit(&result);
    ASSERT_EQ(
        layers->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, static_cast<LONG>(Control().Layers().size()));

    VARIANT argument = Name(u"Street");
    DISPPARAMS byName{&argument, nullptr, 1, 0};
    VariantInit(&result);
    ASSERT_EQ(layers->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                             &byName, &result, nullptr, nullptr),
              S_OK);
    VariantClear(&argument);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    ComPtr<ILayer> layer;
    ASSERT_EQ(result.pdispVal->QueryInterface(IID_ILayer, layer.PutVoid()), S_OK);
    EXPECT_EQ(platform::base::FoldCase(LayerName(layer.Get())), u"STREET");
    VariantClear(&result);

    VariantInit(&result);
    ASSERT_EQ(layers->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                             nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_UNKNOWN);
    ComPtr<IEnumVARIANT> items;
    EXPECT_EQ(result.punkVal->QueryInterface(IID_IEnumVARIANT, items.PutVoid()), S_OK);
    VariantClear(&result);
}

TEST_F(MapControlLayersTest, AddAndRemoveGoThroughTheControlsView) {
    Create(false);
    mapfakes::StandardClasses classes;
    auto sink = Advise();
    ComPtr<ILayers> layers = Layers();
    auto first = InsertStub(u"First");
    ComPtr<IUnknown> before;
    ASSERT_EQ(layers->get__NewEnum(before.ReleaseAndGetAddressOf()), S_OK);
    auto second = InsertStub(u"Second");
    ASSERT_EQ(Count(layers.Get()), 2);
    EXPECT_EQ(sink->EventsOf(kDispIdOnLayerInserted).size(), 2u);

    // The enumerator taken before holds the first layer only.
    ComPtr<IEnumVARIANT> items;
    ASSERT_EQ(before->QueryInterface(IID_IEnumVARIANT, items.PutVoid()), S_OK);
    VARIANT fetched[3];
    ULONG count = 0;
    EXPECT_EQ(items->Next(3, fetched, &count), S_FALSE);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(fetched[0].vt, VT_DISPATCH);
    VariantClear(&fetched[0]);

    // A wrapper is no view: adding it reaches the view with nothing and adds nothing.
    ComPtr<ILayer> wrapper;
    ASSERT_EQ(layers->get_Item(Number(0), wrapper.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(FAILED(layers->Add(wrapper.Get())));
    EXPECT_EQ(Count(layers.Get()), 2);

    // Removing a wrapped layer takes its view out of the control's view.
    VARIANT key = Name(u"second");
    EXPECT_EQ(layers->Remove(key), S_OK);
    VariantClear(&key);
    EXPECT_EQ(Count(layers.Get()), 1);
    EXPECT_EQ(sink->EventsOf(kDispIdOnLayerRemoved).size(), 1u);
    EXPECT_EQ(Control().FindLayerOfView(second.Get()), nullptr);
    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(Control().EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
    ULONG left = 0;
    IUnknown* view[3] = {};
    views->Next(3, view, &left);
    ASSERT_EQ(left, 1u);
    EXPECT_TRUE(maps::SameObject(view[0], first->GetUnknown()));
    view[0]->Release();

    key = Name(u"none");
    EXPECT_EQ(layers->Remove(key), S_FALSE);
    VariantClear(&key);
    EXPECT_EQ(layers->Remove(Number(1)), S_FALSE);
    EXPECT_EQ(Count(layers.Get()), 1);
}

// A layer view linked to another model while it is in the control's view is found by the
// model it has now: its own removal takes its layer out with OnLayerRemoved, and a view of its
// former model finds its own layer, not the relinked one.
TEST_F(MapControlLayersTest, AViewLinkedToAnotherModelIsFoundByTheModelItHasNow) {
    Create(false);
    mapfakes::StandardClasses classes;
    auto sink = Advise();
    ComPtr<ILayers> layers = Layers();
    auto relinked = InsertStub(u"Former");
    const ComPtr<ILayerModel> former = relinked->m_model;
    auto renamed = MakeComObject<mapfakes::StubLayerModel>(u"Renamed");
    relinked->put_LayerModel(renamed.Get());
    const ComPtr<ILayer> relinkedLayer = Control().FindLayerOfView(relinked.Get());
    ASSERT_NE(relinkedLayer, nullptr);

    // A second view of the former model.
    auto second = MakeComObject<mapfakes::StubLayerView>();
    second->put_LayerModel(former.Get());
    ComPtr<IMapViewManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->InsertLayerView(second.Get()), S_OK);
    const ComPtr<ILayer> secondLayer = Control().FindLayerOfView(second.Get());
    ASSERT_NE(secondLayer, nullptr);
    EXPECT_NE(secondLayer.Get(), relinkedLayer.Get());
    EXPECT_EQ(Control().FindLayer(former.Get()).Get(), secondLayer.Get());
    EXPECT_EQ(Control().ModelOfLayer(relinkedLayer.Get()).Get(),
              static_cast<ILayerModel*>(renamed.Get()));

    ASSERT_EQ(manager->RemoveLayerView(relinked.Get()), S_OK);
    ASSERT_EQ(sink->EventsOf(kDispIdOnLayerRemoved).size(), 1u);
    EXPECT_EQ(Count(layers.Get()), 1);
    ComPtr<ILayer> left;
    ASSERT_EQ(layers->get_Item(Number(0), left.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(left.Get(), secondLayer.Get());
}

// A layer view leaving the control's view takes out its own layer and no other: not the layer
// of another view of the same model, and nothing at all when it was never shown (the view
// refuses it, and the collection and the host's sinks hear nothing).
TEST_F(MapControlLayersTest, RemovingALayerViewTakesOutItsOwnLayerOnly) {
    Create(false);
    mapfakes::StandardClasses classes;
    auto sink = Advise();
    ComPtr<ILayers> layers = Layers();
    auto first = InsertStub(u"Twin");
    auto second = MakeComObject<mapfakes::StubLayerView>();
    second->put_LayerModel(first->m_model.Get());
    ComPtr<IMapViewManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->InsertLayerView(second.Get()), S_OK);
    ComPtr<ILayer> firstLayer;
    ComPtr<ILayer> secondLayer;
    ASSERT_EQ(layers->get_Item(Number(0), firstLayer.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(layers->get_Item(Number(1), secondLayer.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Control().FindLayerOfView(second.Get()).Get(), secondLayer.Get());

    // Never shown, its model named as a shown one.
    auto stranger = MakeComObject<mapfakes::StubLayerView>();
    auto namesake = MakeComObject<mapfakes::StubLayerModel>(u"Twin");
    stranger->put_LayerModel(namesake.Get());
    EXPECT_TRUE(FAILED(manager->RemoveLayerView(stranger.Get())));
    EXPECT_EQ(Count(layers.Get()), 2);
    EXPECT_TRUE(sink->EventsOf(kDispIdOnLayerRemoved).empty());

    ASSERT_EQ(manager->RemoveLayerView(second.Get()), S_OK);
    const auto removed = sink->EventsOf(kDispIdOnLayerRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(maps::SameObject(removed[0].layer, secondLayer.Get()));
    ASSERT_EQ(Count(layers.Get()), 1);
    ComPtr<ILayer> left;
    ASSERT_EQ(layers->get_Item(Number(0), left.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(left.Get(), firstLayer.Get());
}

// Every member of a collection a layer handed out, called as a host calls them; the answers in
// the order count, Item(0), _NewEnum, Add(1), Remove(0), Clear.
std::vector<HRESULT> CallEachMember(IGeoObjects& objects) {
    std::vector<HRESULT> answers;
    LONG count = -1;
    answers.push_back(objects.get_count(&count));
    VARIANT item;
    VariantInit(&item);
    answers.push_back(objects.get_Item(Number(0), &item));
    VariantClear(&item);
    ComPtr<IUnknown> items;
    answers.push_back(objects.get__NewEnum(items.ReleaseAndGetAddressOf()));
    answers.push_back(objects.Add(Number(1)));
    answers.push_back(objects.Remove(Number(0)));
    answers.push_back(objects.Clear());
    return answers;
}

// A host keeps a layer and its two collections while the layer leaves the control and its view
// leaves its model; every member still answers, and no longer through the view's old model or
// selection set.
TEST_F(MapControlLayersTest, ALayerAndItsCollectionsKeptByTheHostOutliveItsViewsParents) {
    Create();
    ComPtr<ILayers> layers = Layers();
    ComPtr<ILayer> layer;
    VARIANT street = Name(u"street");
    ASSERT_EQ(layers->get_Item(street, layer.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IGeoObjects> selected;
    ComPtr<IGeoObjects> filter;
    ASSERT_EQ(layer->get_SelectedObjects(selected.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(layer->get_PaintFilterObjects(filter.ReleaseAndGetAddressOf()), S_OK);
    LONG count = -1;
    ASSERT_EQ(selected->get_count(&count), S_OK) << "the street view has a selection";
    {
        ComPtr<ILayerView> view = Control().ViewOfLayer(layer.Get());
        ComPtr<ILayerModel> model = Control().ModelOfLayer(layer.Get());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(layers->Remove(street), S_OK);
        // The model gives the view up (as when the map closes): the view drops its selection
        // set and its link to the model.
        ComPtr<ILayerModelManager> manager;
        ASSERT_EQ(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()), S_OK);
        EXPECT_EQ(manager->RemoveLayerView(view.Get()), S_OK);
    }
    VariantClear(&street);
    m_host.PumpUntilIdle();

    EXPECT_EQ(CallEachMember(*selected),
              (std::vector<HRESULT>{S_FALSE, S_FALSE, S_OK, S_FALSE, S_FALSE, S_FALSE}));
    for (const HRESULT hr : CallEachMember(*filter)) {
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    }

    BSTR text = nullptr;
    EXPECT_EQ(layer->get_Name(&text), E_FAIL);
    EXPECT_EQ(text, nullptr);
    layer->get_VisibleName(&text);
    SysFreeString(text);
    text = nullptr;
    EXPECT_EQ(layer->get_Type(&text), E_FAIL);
    EXPECT_EQ(layer->get_Path(&text), E_FAIL);
    LONG value = 0;
    EXPECT_EQ(layer->get_MinimalCategory(&value), E_FAIL);
    EXPECT_EQ(layer->get_MaximalCategory(&value), E_FAIL);
    ECoordFormat format{};
    EXPECT_EQ(layer->get_CoordinateFormat(&format), E_FAIL);
    EXPECT_EQ(layer->get_TotalRectLeft(&value), S_OK);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(layer->get_TotalRectTop(&value), S_OK);
    EXPECT_EQ(layer->get_TotalRectRight(&value), S_OK);
    EXPECT_EQ(layer->get_TotalRectBottom(&value), S_OK);
    // The view itself lives on with the layer and keeps its settings.
    EXPECT_EQ(layer->get_DetailLevel(&value), S_OK);
    EXPECT_TRUE(SUCCEEDED(layer->put_DetailLevel(value)));
    double factor = 0;
    EXPECT_EQ(layer->get_DimmFactor(&factor), S_OK);
    EXPECT_TRUE(SUCCEEDED(layer->put_DimmFactor(factor)));
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(layer->get_Visible(&flag), S_OK);
    layer->put_Visible(flag);
    layer->get_SupportsSelection(&flag);
    layer->get_Selectable(&flag);
    layer->put_Selectable(flag);
    layer->get_AllSelectable(&flag);
    layer->put_AllSelectable(flag);
    layer->get_ExclusiveSelectable(&flag);
    layer->get_ShowQuickInfo(&flag);
    layer->put_ShowQuickInfo(flag);
    ComPtr<IGeoObjects> again;
    EXPECT_EQ(layer->get_SelectedObjects(again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(again->get_count(&value), S_FALSE);
    EXPECT_EQ(layer->get_PaintFilterObjects(again.ReleaseAndGetAddressOf()), S_OK);
    // Without a model the searches and commands find nothing.
    VARIANT result;
    VariantInit(&result);
    flag = VARIANT_TRUE;
    EXPECT_EQ(layer->NearestSearch(0, 0, 1, &result, &flag), S_FALSE);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(layer->EllipseSearch(0, 10, 10, 0, &result, &flag), S_FALSE);
    EXPECT_EQ(layer->RectangleSearch(0, 10, 10, 0, &result, &flag), S_FALSE);
    VARIANT id;
    layers::MakeObjectIdentifier(0, 1, &id);
    LONG x = 0;
    LONG y = 0;
    EXPECT_EQ(layer->GetReferencePoint(id, &x, &y, &flag), S_FALSE);
    EXPECT_EQ(layer->GetMBR(id, &x, &y, &x, &y, &flag), S_FALSE);
    EXPECT_EQ(layer->GetDescription(id, 0, &text, &flag), S_FALSE);
    VariantClear(&id);
    VariantClear(&result);
}

TEST_F(MapControlLayersTest, ACollectionKeptAfterTheControlNoLongerReachesIt) {
    Create();
    ComPtr<ILayers> layers = Layers();
    ASSERT_GT(Count(layers.Get()), 0);
    m_ole->Close(OLECLOSE_NOSAVE);
    m_ole = nullptr;
    m_control = nullptr;
    m_host.PumpUntilIdle();
    EXPECT_EQ(layers->Remove(Number(0)), E_FAIL);
    EXPECT_EQ(layers->Add(nullptr), E_INVALIDARG);
    LONG count = -1;
    EXPECT_EQ(layers->get_count(&count), S_OK);
}

} // namespace
} // namespace controltest
