/*
 * Exercises CMEView as a host sees it: typed calls, late-bound Invoke calls, connection-point
 * events and objects kept after the view is released. The fixture wires a model over an Sqlite
 * layer, a fake map view and an event sink to one view. The tests then change state by one route
 * and read it back by another, such as a put through Invoke checked with the typed getter or with
 * a row query on the layer. Interactor events come from posing a Delete key press to the
 * interactor's WindowProc. A view is detached in a fixed order: interactor off, model off, map
 * view off, then the last host reference.
 */
#include "mapeditor/view/MEView.h"

#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MEInteractor.h"
#include "mapeditor/view/tests/RecordingSurface.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "platform/window/Window.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/PaintMapView.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using meviewtest::PaintMapView;
using meviewtest::RecordingSurface;
using storetest::Backend;
using storetest::Layer;

// Gives the event dispinterface a C++ type. A dispinterface has no vtable slots beyond those of
// IDispatch, so the class adds only the DIID to answer to.
class IHostEvents : public IDispatch {
public:
    static constexpr const IID& kIid = DIID_IMEDispatchEvents;
    using Base = IDispatch;

protected:
    // Protected and non-virtual, so a sink can't be deleted through this interface; its lifetime
    // goes by reference count.
    ~IHostEvents() = default;
};

// A host's sink of IMEDispatchEvents: records the dispatch ids it is invoked with.
class HostSink : public ComObject<HostSink, IHostEvents> {
public:
    // Reports no type information, which fits the E_NOTIMPL answers below: callers have to know
    // the dispatch ids beforehand.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Keeps the id and locale of each call in step, so events[i] and locales[i] describe the same
    // event. The arguments are ignored, and S_OK tells the source that the handler succeeded.
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        events.push_back(id);
        locales.push_back(lcid);
        return S_OK;
    }
    std::vector<DISPID> events;
    std::vector<LCID> locales;
};

// Holds one fully connected view per test. Tests may drop m_view themselves, so code that runs
// after a test body must allow for it being null.
class Facade : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        const ado::OwnedBstr layerString(m_layer.LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        // The factory ignores the device context and canvas it is given, so drawing goes to a
        // recorder that writes into m_calls. It captures the fixture, which therefore has to
        // outlive any call of the factory.
        m_view->SetSurfaceFactoryForTesting(
            [this](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(m_calls); });
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_view->FindConnectionPoint(DIID_IMEDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        // The cookie is not kept because m_host stays advised for as long as the view has its
        // sinks. Sinks that a test adds later come after it.
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_host->GetUnknown(), &cookie), S_OK);
    }
    // Also called directly by tests to close the view early, so it must work in the middle of a
    // test. It only detaches; dropping the reference is left to the caller or to the member's
    // destructor.
    void TearDown() override {
        if (!m_view) {
            return; // the test's host let go of the view
        }
        EXPECT_EQ(m_view->put_SetInteractor(VARIANT_FALSE), S_OK);
        EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
        EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
    }
    // Returns the new record's id, or 0 if the call writes none. A refused object still gives
    // S_OK, so callers must look at ok. EXPECT is used because ASSERT can't be used in a function
    // that returns a value.
    LONG Insert(const std::vector<fixtures::ObjectEntry>& entries, BOOL& ok) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_view->InsertGeoDataToDB(array.Get(), &id, rtNO, &ok), S_OK);
        return id;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the view before the map
    // view, model and layer, and the selection server goes last.
    testing_fakes::SelectionServerInProcess m_selectionServer;
    Layer m_layer{Backend::kSqlite};
    ComPtr<CMEModel> m_model = MakeComObject<CMEModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    ComPtr<HostSink> m_host = MakeComObject<HostSink>();
    std::vector<std::string> m_calls;
};

TEST_F(Facade, FlagsTopLayerAndDeletion) {
    // Starts as TRUE so that the FALSE checked below must have been written by the refused insert.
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
    // One row means two things: the empty selection deleted nothing, and the refused 51-character
    // insert left no record behind.
    EXPECT_EQ(m_layer.Rows(u"SELECT ID FROM %AttrTab%").size(), 1u);
    ComPtr<INotificationSet2> selection;
    ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
    // DeleteObjects takes its targets from the view's selection, so adding the pin's id here is
    // what makes the second call remove the row.
    ASSERT_EQ(selection->AddItem(pin), S_OK);
    EXPECT_EQ(objects->DeleteObjects(), S_OK);
    EXPECT_TRUE(m_layer.Rows(u"SELECT ID FROM %AttrTab%").empty());
}

TEST_F(Facade, InteractorEventsReachTheHostOnlyWhileSwitchedOn) {
    // An interactor initialized this way works but is not connected to the host: the key press is
    // handled and no event arrives.
    ASSERT_EQ(m_view->InitializeMEInteractor(), S_OK);
    auto interactor = m_view->Interactor();
    ASSERT_EQ(interactor->put_MapView(m_map.Get()), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    EXPECT_TRUE(m_host->events.empty());
    ASSERT_EQ(m_view->FinalizeMEInteractor(), S_OK);
    // The local pointer keeps the interactor alive after the view has finalized it. The test gave
    // it the map view, so the test takes it back.
    interactor->put_MapView(nullptr);

    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK); // no second connection
    interactor = m_view->Interactor();
    ASSERT_TRUE(interactor);
    ASSERT_EQ(interactor->put_MapView(m_map.Get()), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    // Exactly one event proves that the repeated switch-on was harmless; a second connection would
    // have given {1, 1}.
    EXPECT_EQ(m_host->events, (std::vector<DISPID>{1}));

    // The interactor facade: TopMost 1 (not VARIANT_TRUE) lowers the priority.
    ComPtr<IMEInteractorDispatch> facade;
    ASSERT_EQ(m_view->get_Interactor(facade.ReleaseAndGetAddressOf()), S_OK);
    // VARIANT_TRUE is -1, so a plain 1 is a different value even though C++ treats both as true.
    ASSERT_EQ(facade->put_TopMost(1), S_OK);
    EXPECT_EQ(interactor->Priority(), CMEInteractor::kLowPriority);
    ASSERT_EQ(facade->put_TopMost(VARIANT_TRUE), S_OK);
    EXPECT_EQ(interactor->Priority(), CMEInteractor::kTopPriority);

    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_FALSE), S_OK);
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    // The count stays at the 1 from before: the interactor still answers the key, but the host is
    // disconnected.
    EXPECT_EQ(m_host->events.size(), 1u);
    interactor->put_MapView(nullptr);
}

// Host handlers after the first throw, answer a failure, or close the view inside an
// interactor's event (switch its interactor off, detach it and drop the host's reference):
// the handler after them still gets the event, raised with the user's default locale, and the
// interactor and the host go on.
TEST_F(Facade, AHandlerThatThrowsFailsOrLetsGoLeavesTheOthersTheirEvent) {
    using Kind = fixtures::UnrulySink::Kind;
    // The releasing case has to come last, since it destroys the view that the other cases need
    // for advising and unadvising.
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"throws", Kind::Throws}, {"fails", Kind::Fails}, {"lets go", Kind::Releases}};
    ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK);
    const ComPtr<CMEInteractor> interactor = m_view->Interactor();
    ASSERT_TRUE(interactor);
    ASSERT_EQ(interactor->put_MapView(m_map.Get()), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto unruly =
            MakeComObject<fixtures::UnrulySink>(DIID_IMEDispatchEvents, c.kind, [this] {
                // Runs inside the event, while the view is still raising it. TearDown must come
                // before Reset because it works through m_view; the fixture's own TearDown later
                // finds null and returns. The throwing and failing cases must leave the view
                // alone, as the code after the key press uses it.
                TearDown();
                m_view.Reset();
            });
        // A new sink for each case, so its list holds this case's event alone, whereas m_host goes
        // on collecting across cases.
        const auto after = MakeComObject<HostSink>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_view->FindConnectionPoint(DIID_IMEDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD first = 0;
        DWORD second = 0;
        ASSERT_EQ(point->Advise(unruly->GetUnknown(), &first), S_OK);
        // Advised after the unruly sink, so the event reaches it only if delivery goes on past the
        // misbehaving handler.
        ASSERT_EQ(point->Advise(after->GetUnknown(), &second), S_OK);
        // Tells when the view goes: it lets go of its sinks then.
        bool gone = false;
        DWORD third = 0;
        // The temporary pointer dies at the end of this statement, leaving the connection as the
        // watcher's only owner. Its release callback thus marks the moment the connection lets go.
        // The callback refers to the loop-local flag, so the watcher must be gone before the
        // iteration ends.
        ASSERT_EQ(point->Advise(MakeComObject<fixtures::UnrulySink>(
                                    DIID_IMEDispatchEvents, Kind::Counts, std::function<void()>(),
                                    [&gone] { gone = true; })
                                    ->GetUnknown(),
                                &third),
                  S_OK);
        // Drops the test's reference before the event, so that it can't keep the connection point
        // and its sinks alive when the handler lets go of the view.
        point.Reset();
        EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
        EXPECT_EQ(after->events, (std::vector<DISPID>{1}));
        EXPECT_EQ(after->locales, std::vector<LCID>{LOCALE_USER_DEFAULT});
        EXPECT_EQ(unruly->Calls(), 1U);
        if (c.kind == Kind::Releases) {
            EXPECT_FALSE(m_view);
            EXPECT_TRUE(gone);
            // There is no view left to unadvise from; its end has already released the three
            // sinks.
            break;
        }
        ASSERT_EQ(
            m_view->FindConnectionPoint(DIID_IMEDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        // Clears this case's sinks so that the next case doesn't also meet the previous unruly
        // handler.
        EXPECT_EQ(point->Unadvise(first), S_OK);
        EXPECT_EQ(point->Unadvise(second), S_OK);
        EXPECT_EQ(point->Unadvise(third), S_OK);
        EXPECT_TRUE(gone); // the watcher, released by its Unadvise
    }
    // The interactor still answers once its view is gone.
    EXPECT_EQ(interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    interactor->put_MapView(nullptr);
}

// The objects and the interactor a host took from the view, kept after the host let go of the
// view, or after it closed the view (took its model and map view off) and let go: each member
// answers, the objects' own through the view they hold.
TEST_F(Facade, ObjectsAndInteractorKeptByTheHostOutliveTheHostsView) {
    // The order matters for the row count. The closed pass inserts one row and can't delete it,
    // leaving 1. The second pass inserts another, making 2, and deletes its own, leaving 1 again.
    // The other way round, the first pass would end with 0 rows.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "view closed" : "view let go");
        if (!m_view) {
            // The first pass dropped the fixture's view, so the second builds its own on the same
            // model and map view. This one has neither the host sink nor the recording surface,
            // which the test doesn't need.
            m_view = MakeComObject<CMEView>();
            ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
            ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        }
        BOOL ok = TRUE;
        const LONG pin =
            Insert({{19, fsPUSHPIN}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}, {9, u"Pin"}}, ok);
        ASSERT_EQ(m_view->put_SetInteractor(VARIANT_TRUE), S_OK);
        ComPtr<IMEObjectsDispatch> objects;
        ASSERT_EQ(m_view->get_Objects(objects.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IMEInteractorDispatch> interactor;
        ASSERT_EQ(m_view->get_Interactor(interactor.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(objects && interactor);
        ComPtr<INotificationSet2> selection;
        ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(selection->AddItem(pin), S_OK);
        // Released early so that only the objects and the interactor are carried past the end of
        // the host's reference.
        selection = nullptr;
        if (closed) {
            TearDown();
        } else {
            // The interactor switched off, as a host does before it lets go of the view.
            ASSERT_EQ(m_view->put_SetInteractor(VARIANT_FALSE), S_OK);
        }
        // From here the host has no view pointer, and the fixture's TearDown will return early.
        m_view.Reset();

        // Results are discarded on this and the similar calls below because the point is that the
        // calls return at all, with or without a model behind them. Values read are written back
        // unchanged.
        OwnedVariant attributes;
        (void)objects->get_ObjectAttributes(&attributes.Get());
        OwnedVariant defaults;
        (void)objects->get_DefaultAttributes(&defaults.Get());
        (void)objects->put_DefaultAttributes(defaults.Get());
        (void)objects->put_ObjectAttributes(attributes.Get());
        (void)objects->put_ObjectsAlignment(static_cast<EObjectAlign>(0));
        // The result is checked only for the view that still has its model; for the closed one,
        // the row count is what matters.
        const HRESULT deleted = objects->DeleteObjects();
        // The closed view has no model to delete from; the kept one deletes its selected
        // object, and the closed view's object stays.
        EXPECT_EQ(m_layer.Rows(u"SELECT ID FROM %AttrTab%").size(), 1u);
        if (!closed) {
            EXPECT_EQ(deleted, S_OK);
        }
        // Starts as a value other than the one put, so the getter must really have written
        // fsSQUARE.
        EFilterShape shape = fsNONE;
        EXPECT_EQ(interactor->put_ObjectType(fsSQUARE), S_OK);
        EXPECT_EQ(interactor->get_ObjectType(&shape), S_OK);
        EXPECT_EQ(shape, fsSQUARE);
        ESelectType select{};
        EXPECT_EQ(interactor->get_SelectType(&select), S_OK);
        (void)interactor->put_SelectType(select);
        (void)interactor->put_TopMost(VARIANT_TRUE);
        LONG zone = 0;
        EXPECT_EQ(interactor->get_CaptureZone(&zone), S_OK);
        EXPECT_EQ(interactor->put_CaptureZone(zone), S_OK);
    }
}

TEST_F(Facade, InvokeReachesTheSameMembers) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_view->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    // A property put through Invoke must pass its new value as a named argument with the id
    // DISPID_PROPERTYPUT, hence one argument and one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    ASSERT_EQ(
        dispatch->Invoke(22, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    // Preset to VARIANT_TRUE so that the FALSE below can only come from the getter.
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
    // Invoke takes positional arguments last first: args[2] is the record id, args[1] is rtNO and
    // args[0] is the flag the call writes through.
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

// A by-reference argument of a late-bound call.
template <class T> VARIANT Ref(VARTYPE type, T* value) {
    // The VARIANT only points at value, which must stay alive until the call is done. Nothing
    // checks that type matches T, so callers pair them by hand, such as VT_UI1 with a BYTE.
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_BYREF | type);
    v.byref = value;
    return v;
}

VARIANT Number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Sends enum properties as VT_I4 too, so one helper serves both the colour and the arrow position.
HRESULT PutNumber(IDispatch& dispatch, DISPID id, LONG value) {
    VARIANT v = Number(value);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&v, &named, 1, 1};
    return dispatch.Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr);
}

TEST_F(Facade, InvokeReachesTheQueriesTheFontAndTheDisplayProperties) {
    ComPtr<IDispatch> dispatch;
    // Asks for the derived dispatch interface but holds it as IDispatch, so the calls below go
    // through that interface's Invoke.
    ASSERT_EQ(m_view->QueryInterface(IID_IMEDispatch2, dispatch.PutVoid()), S_OK);
    BOOL inserted = FALSE;
    MapObjectArray point({{19, fsPOINT}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}});
    LONG id = 0;
    ASSERT_EQ(m_view->InsertGeoDataToDB(point.Get(), &id, rtNO, &inserted), S_OK);

    // GetRecordSetByID (7): the recordset and the flag come back through the references.
    IUnknown* recordset = nullptr;
    VARIANT_BOOL found = VARIANT_FALSE;
    // Last argument first again: the id is the method's first parameter, then the recordset, then
    // the flag.
    VARIANT byId[3] = {Ref(VT_BOOL, &found), Ref(VT_UNKNOWN, &recordset), Number(id)};
    DISPPARAMS byIdCall{byId, nullptr, 3, 0};
    ASSERT_EQ(
        dispatch->Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &byIdCall, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    ASSERT_NE(recordset, nullptr);
    // The recordset comes back as a raw pointer with a reference the caller owns, so it is
    // released by hand.
    recordset->Release();

    // ReadGeoDataFromDB (5) by identifier answers the object; GetFilterProperties (10) the
    // properties of the standard filter.
    VARIANT read[2] = {Number(id), Number(ftID)};
    DISPPARAMS readCall{read, nullptr, 2, 0};
    VARIANT objects;
    VariantInit(&objects);
    ASSERT_EQ(
        dispatch->Invoke(5, GUID_NULL, 0, DISPATCH_METHOD, &readCall, &objects, nullptr, nullptr),
        S_OK);
    // Tests only the array bit, leaving the element type open. VariantClear then frees the array.
    EXPECT_NE(objects.vt & VT_ARRAY, 0);
    VariantClear(&objects);
    VARIANT filter;
    VariantInit(&filter);
    filter.vt = VT_BSTR;
    filter.bstrVal = SysAllocString(u"Standard");
    DISPPARAMS filterCall{&filter, nullptr, 1, 0};
    VARIANT properties;
    VariantInit(&properties);
    ASSERT_EQ(dispatch->Invoke(10, GUID_NULL, 0, DISPATCH_METHOD, &filterCall, &properties, nullptr,
                               nullptr),
              S_OK);
    EXPECT_NE(properties.vt, VT_EMPTY);
    VariantClear(&properties);
    VariantClear(&filter);

    // PutDefaultTextFont (13), then GetDefaultTextFont (12) through fourteen references.
    VARIANT font[14];
    const LONG longs[5] = {-20, 0, 0, 0, 700};
    for (int i = 0; i < 5; ++i) {
        font[13 - i] = Number(longs[i]);
    }
    for (int i = 5; i < 13; ++i) {
        VariantInit(&font[13 - i]);
        font[13 - i].vt = VT_UI1;
        font[13 - i].bVal = static_cast<BYTE>(i == 5 ? 1 : 0); // italic
    }
    VariantInit(&font[0]);
    font[0].vt = VT_BSTR;
    font[0].bstrVal = SysAllocString(u"Verdana");
    DISPPARAMS putFont{font, nullptr, 14, 0};
    ASSERT_EQ(
        dispatch->Invoke(13, GUID_NULL, 0, DISPATCH_METHOD, &putFont, nullptr, nullptr, nullptr),
        S_OK);
    // Only this slot owns memory. Freeing it before the checks below means the view must hold its
    // own copy of the name.
    VariantClear(&font[0]);
    EXPECT_EQ(m_view->DefaultTextFont().height, -20);
    EXPECT_EQ(m_view->DefaultTextFont().face, "Verdana");

    LONG gotLongs[5] = {};
    BYTE gotBytes[8] = {};
    BSTR face = nullptr;
    VARIANT outs[14];
    for (int i = 0; i < 5; ++i) {
        outs[13 - i] = Ref(VT_I4, &gotLongs[i]);
    }
    // The same slots as for the put, with the byte array counted from 0: i = 5 links slot 8 to
    // gotBytes[0], the italic flag.
    for (int i = 5; i < 13; ++i) {
        outs[13 - i] = Ref(VT_UI1, &gotBytes[i - 5]);
    }
    outs[0] = Ref(VT_BSTR, &face);
    DISPPARAMS getFont{outs, nullptr, 14, 0};
    ASSERT_EQ(
        dispatch->Invoke(12, GUID_NULL, 0, DISPATCH_METHOD, &getFont, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(gotLongs[0], -20);
    EXPECT_EQ(gotLongs[4], 700);
    EXPECT_EQ(gotBytes[0], 1);
    EXPECT_EQ(com::TakeText(face), u"Verdana");

    // The display properties reach the view's own members.
    ASSERT_EQ(PutNumber(*dispatch, 19, 0x0000FF), S_OK);
    LONG colour = 0;
    ASSERT_EQ(m_view->get_ColorObjectText(&colour), S_OK);
    EXPECT_EQ(colour, 0x0000FF);
    ASSERT_EQ(PutNumber(*dispatch, 26, eaEnd), S_OK);
    // Starts as eaDefault, so reading eaEnd shows that the late-bound put reached the view.
    EArrowPosition apex = eaDefault;
    ASSERT_EQ(m_view->get_ArrowApexPosition(&apex), S_OK);
    EXPECT_EQ(apex, eaEnd);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        dispatch->Invoke(26, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.lVal, eaEnd);
    // Reversed like the other calls: the on/off flag is the first parameter, in show[1], and the
    // largest scale the second, in show[0].
    VARIANT show[2];
    VariantInit(&show[0]);
    show[0].vt = VT_R8;
    show[0].dblVal = 5000.0;
    VariantInit(&show[1]);
    show[1].vt = VT_BOOL;
    show[1].boolVal = VARIANT_TRUE;
    DISPPARAMS showCall{show, nullptr, 2, 0};
    ASSERT_EQ(
        dispatch->Invoke(18, GUID_NULL, 0, DISPATCH_METHOD, &showCall, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_TRUE(m_view->ObjectTextShown());
    EXPECT_DOUBLE_EQ(m_view->ObjectTextMaxScale(), 5000.0);
}

TEST_F(Facade, ErrorInfoIsSupportedOnTheViewAndObjectInterfaces) {
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(m_view->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IMEView), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IMEView7), S_OK);
    // The view answers for the object interface as well as its own, while the dispatch interface
    // below gets S_FALSE, which means no error info rather than a failed call.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IMEObject), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IMEDispatch), S_FALSE);
}

} // namespace
