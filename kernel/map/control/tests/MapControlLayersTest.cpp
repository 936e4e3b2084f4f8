// The control's layer collection: lookups by name, position, object and model, early- and
// late-bound; adding and removing through the control's view; a collection kept by the host
// after the control has gone.

#include "kernel/layers/LayerAutomation.h"
#include "platform/base/CaseFold.h"
#include "platform/com/EnumVariant.h"
#include "testing/MapAssemblyFakes.h"
#include "testing/MapControlTestSupport.h"

#include <string>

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
