#include "mapeditor/view/MEView.h"

#include "mapeditor/store/MEModel.h"
#include "mapeditor/store/tests/LayerFixture.h"
#include "mapeditor/view/MEInteractor.h"
#include "mapeditor/view/tests/PaintMapView.h"
#include "mapeditor/view/tests/RecordingSurface.h"
#include "platform/com/ComObject.h"
#include "platform/window/Window.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fixtures::MapObjectArray;
using meviewtest::PaintMapView;
using meviewtest::RecordingSurface;
using storetest::Backend;
using storetest::Layer;

class IHostEvents : public IDispatch {
public:
    static constexpr const IID& kIid = DIID_IMEDispatchEvents;
    using Base = IDispatch;

protected:
    ~IHostEvents() = default;
};

// A host's sink of IMEDispatchEvents: records the dispatch ids it is invoked with.
class HostSink : public ComObject<HostSink, IHostEvents> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        events.push_back(id);
        return S_OK;
    }
    std::vector<DISPID> events;
};

class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        const ado::OwnedBstr layerString(m_layer.LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        m_view->SetSurfaceFactory(
            [this](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(m_calls); });
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_view->FindConnectionPoint(DIID_IMEDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_host->GetUnknown(), &cookie), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(m_view->put_SetInteractor(VARIANT_FALSE), S_OK);
        EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
        EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
    }
    LONG Insert(const std::vector<fixtures::ObjectEntry>& entries, BOOL& ok) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_view->InsertGeoDataToDB(array.Get(), &id, rtNO, &ok), S_OK);
        return id;
    }

    testing_fakes::SelectionServerInProcess m_selectionServer;
    Layer m_layer{Backend::kSqlite};
    ComPtr<CMEModel> m_model = MakeComObject<CMEModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    ComPtr<HostSink> m_host = MakeComObject<HostSink>();
    std::vector<std::string> m_calls;
};

TEST_F(Facade, FlagsTopLayerAndDeletion) {
    BOOL ok = TRUE;
    Insert({{19, fsSQUARE}, {7, std::u16string(51, u'g')}}, ok); // too long a group: refused
    EXPECT_EQ(ok, FALSE);
    const LONG pin =
        Insert({{19, fsPUSHPIN}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}, {9, u"Meeting"}}, ok);
    EXPECT_EQ(ok, VARIANT_TRUE);

    ASSERT_EQ(m_view->put_TopLayer(VARIANT_TRUE), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(m_view->get_UseBitmapCache(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    ASSERT_EQ(m_view->get_TopLayer(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);

    ComPtr<IMEObjectsDispatch> objects;
    ASSERT_EQ(m_view->get_Objects(objects.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(objects->DeleteObjects(), S_OK); // nothing selected: nothing goes
    EXPECT_EQ(m_layer.Rows(u"SELECT ID FROM %AttrTab%").size(), 1u);
    ComPtr<INotificationSet2> selection;
    ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(selection->AddItem(pin), S_OK);
    EXPECT_EQ(objects->DeleteObjects(), S_OK);
    EXPECT_TRUE(m_layer.Rows(u"SELECT ID FROM %AttrTab%").empty());
}

TEST_F(Facade, InteractorEventsReachTheHostOnlyWhileSwitchedOn) {
    ASSERT_EQ(m_view->InitializeMEInteractor(), S_OK);
    auto interactor = m_view->Interactor();
    ASSERT_EQ(interactor->put_MapView(m_map.Get()), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    EXPECT_TRUE(m_host->events.empty());
    ASSERT_EQ(m_view->FinalizeMEInteractor(), S_OK);
    interactor->put_MapView(nullptr);

    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK); // no second connection
    interactor = m_view->Interactor();
    ASSERT_TRUE(interactor);
    ASSERT_EQ(interactor->put_MapView(m_map.Get()), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    EXPECT_EQ(m_host->events, (std::vector<DISPID>{1}));

    // The interactor facade: TopMost 1 (not VARIANT_TRUE) lowers the priority.
    ComPtr<IMEInteractorDispatch> facade;
    ASSERT_EQ(m_view->get_Interactor(facade.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(facade->put_TopMost(1), S_OK);
    EXPECT_EQ(interactor->Priority(), CMEInteractor::kLowPriority);
    ASSERT_EQ(facade->put_TopMost(VARIANT_TRUE), S_OK);
    EXPECT_EQ(interactor->Priority(), CMEInteractor::kTopPriority);

    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_FALSE), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    EXPECT_EQ(m_host->events.size(), 1u);
    interactor->put_MapView(nullptr);
}

TEST_F(Facade, InvokeReachesTheSameMembers) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_view->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    ASSERT_EQ(
        dispatch->Invoke(22, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    VARIANT_BOOL cache = VARIANT_TRUE;
    ASSERT_EQ(m_view->get_UseBitmapCache(&cache), S_OK);
    EXPECT_EQ(cache, VARIANT_FALSE);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        dispatch->Invoke(9, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(com::TakeText(result.bstrVal), u"Standard");

    // DeleteGeoDataFromDB (3): the record goes, the flag is set.
    BOOL inserted = FALSE;
    MapObjectArray point({{19, fsPOINT}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}});
    LONG id = 0;
    ASSERT_EQ(m_view->InsertGeoDataToDB(point.Get(), &id, rtNO, &inserted), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT args[3];
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &flag;
    args[1].vt = VT_I4;
    args[1].lVal = rtNO;
    args[2].vt = VT_I4;
    args[2].lVal = id;
    DISPPARAMS call{args, nullptr, 3, 0};
    EXPECT_EQ(dispatch->Invoke(3, GUID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_TRUE(m_layer.Rows(u"SELECT ID FROM %AttrTab%").empty());
}

} // namespace
