// The option tree of the routing view's facade, driven only through IDispatch::Invoke by
// dispatch id as a scripting host does: the nodes are the view object, each forwarded member
// lands in the facade's route (read back through the route's own interfaces), the lister or
// the view, and the facade's own matrix settings keep their values.

#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/RoutingOptionFacadeInterfaces.h"
#include "platform/com/ComObject.h"
#include "routing/lister/view/RoutingView.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using rtg::CRoutingView;

// A VT_I4 variant owns nothing, so these values can be copied through vectors and dropped without
// VariantClear.
VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool is mapped explicitly; storing a plain 1 in boolVal
// would not compare equal to VARIANT_TRUE.
VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Invokes member id of target, arguments in declaration order; a put's value is the last one.
HRESULT Call(IDispatch* target, DISPID id, WORD flags, std::vector<VARIANT> args,
             VARIANT* result = nullptr) {
    // IDispatch::Invoke expects its arguments last to first. For an indexed put, {Long(1),
    // Bool(false)} becomes {false, 1}, which puts the new value in slot 0, where the one named
    // argument has to be.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // DISPPARAMS keeps only a pointer to this id, so it has to be a local that lives until Invoke
    // returns.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    // A property put must name its value argument DISPID_PROPERTYPUT, hence one named argument; a
    // get passes null and a count of 0. Index arguments stay unnamed in both cases.
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()),
                      put ? 1U : 0U};
    // No EXCEPINFO and no argument-error slot are passed, so a test sees the bare HRESULT here and
    // has to look at the thread's error info separately.
    return target->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

HRESULT Put(IDispatch* target, DISPID id, std::vector<VARIANT> args) {
    return Call(target, id, DISPATCH_PROPERTYPUT, std::move(args));
}

// A property read as a long (a VT_BOOL result reads as its 16-bit value).
LONG Get(IDispatch* target, DISPID id, std::vector<VARIANT> args = {}) {
    // The result starts as VT_EMPTY. Anything that is not VT_BOOL is read from lVal, so this
    // helper suits numeric and boolean members; members that return an object go through Node(),
    // which also takes over the reference.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(target, id, DISPATCH_PROPERTYGET, std::move(args), &result), S_OK);
    // A true flag comes back as -1, so callers compare with VARIANT_TRUE or VARIANT_FALSE and not
    // with 1 or 0.
    return result.vt == VT_BOOL ? result.boolVal : result.lVal;
}

// Holds one view object through two references: the class pointer, for calls that bypass
// IDispatch, and the root of the option tree. The view starts without a layer model, so a test
// chooses with Connect() when forwarding becomes possible.
class RoutingOptionFacadesTest : public listerfakes::ListerTest {
protected:
    RoutingOptionFacadesTest() : ListerTest(true) {}

    void SetUp() override {
        // The base fixture is set up first and torn down last, so the lister that Connect() hands
        // to the view is there for the whole life of the view.
        ListerTest::SetUp();
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        // The downcast is valid because CreateComInstance was asked for exactly this class. The
        // tests need the class type for calls such as CopyMatrixSettings and the qualified
        // CRoutingDispatch::get_TimeFactor.
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        ASSERT_EQ(view->QueryInterface(IID_IRoutingOptions, options.PutVoid()), S_OK);
    }
    void TearDown() override {
        // The view lets go of the lister while both still exist. After that both references to the
        // view are dropped, since options is an interface of the same object and would keep it
        // alive, and only then does the base fixture clean up.
        view->put_LayerModel(nullptr);
        options.Reset();
        view.Reset();
        ListerTest::TearDown();
    }

    // Kept out of SetUp because several tests first check what the tree does without a layer
    // model.
    void Connect() {
        ASSERT_EQ(view->put_LayerModel(static_cast<ILayerModel*>(lister.Get())), S_OK);
    }

    // The node behind a property of the tree's root (or of another node).
    static ComPtr<IDispatch> Node(IDispatch* parent, DISPID id) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(parent, id, DISPATCH_PROPERTYGET, {}, &result), S_OK);
        EXPECT_EQ(result.vt, VT_DISPATCH);
        ComPtr<IDispatch> node;
        // Attach takes over the reference that the VARIANT carries, without adding one. For that
        // reason the VARIANT must not be cleared as well, or the node would be released twice.
        node.Attach(result.pdispVal);
        return node;
    }
    ComPtr<IDispatch> Node(DISPID id) { return Node(options.Get(), id); }

    // The facade's route (connected to the view by the first initialising member).
    template <class I> ComPtr<I> Route() {
        // Call this only after Connect(). The factor itself is thrown away; the getter is called
        // for its side effect, without which there may be no route to ask for. The class-qualified
        // name selects the facade's own getter.
        LONG factor = 0;
        EXPECT_EQ(view->CRoutingDispatch::get_TimeFactor(&factor), S_OK); // makes the route
        ComPtr<IUnknown> route;
        EXPECT_EQ(view->get_RouteConnectedTo(route.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<I> target;
        EXPECT_EQ(route->QueryInterface(I::kIid, target.PutVoid()), S_OK);
        return target;
    }

    ComPtr<CRoutingView> view;
    ComPtr<IDispatch> options;
};

TEST_F(RoutingOptionFacadesTest, EveryNodeIsAnInterfaceOfTheViewObject) {
    // COM guarantees that asking one object for IUnknown gives the same pointer each time, so this
    // pointer serves as the object's identity in the comparisons below.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(view->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    const struct {
        DISPID id;
        IID iid;
    } nodes[] = {
        {IRoutingOptions::dispidDrawing, IID_IDrawingOptions},
        {IRoutingOptions::dispidLinking, IID_ILinkingOptions},
        {IRoutingOptions::dispidRoadNetwork, IID_IRoadNetworkOptions},
        {IRoutingOptions::dispidTime, IID_ITimeOptions},
        {IRoutingOptions::dispidVehicle, IID_IVehicle},
        {IRoutingOptions::dispidToll, IID_ITollDispatch},
        {IRoutingOptions::dispidDynamicRouting, IID_IDynamicRoutingOptions},
        {IRoutingOptions::dispidRoadEditor, IID_IRoadEditorOptionsDispatch},
        {IRoutingOptions::dispidRoadMatching, IID_IRoadMatchingOptions},
        {IRoutingOptions::dispidIsochrones, IID_IIsochroneOptions},
    };
    // The tree is walked before the view has a layer model: the nodes need no initialisation.
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.id);
        ComPtr<IDispatch> found = Node(node.id);
        ASSERT_TRUE(found);
        // A raw void pointer is used because the interface type is known only at run time through
        // node.iid.
        void* expected = nullptr;
        ASSERT_EQ(view->QueryInterface(node.iid, &expected), S_OK);
        // Compares the exact interface pointer, which is stricter than the identity check below: a
        // node that returned another interface of the same view object would pass that one but
        // fail here.
        EXPECT_EQ(static_cast<void*>(found.Get()), expected);
        // QueryInterface added a reference that no ComPtr owns. It can be given back at once, as
        // only the pointer's value was needed and found still holds the object.
        static_cast<IUnknown*>(expected)->Release();
        ComPtr<IUnknown> same;
        ASSERT_EQ(found->QueryInterface(IID_IUnknown, same.PutVoid()), S_OK);
        EXPECT_EQ(same.Get(), identity.Get());
    }
    // The second level of the tree: these three nodes hang under the drawing node and not under
    // the root.
    ComPtr<IDispatch> drawing = Node(IRoutingOptions::dispidDrawing);
    for (const DISPID id : {IDrawingOptions::dispidPolyline, IDrawingOptions::dispidSigns,
                            IDrawingOptions::dispidNavigationHints}) {
        EXPECT_TRUE(Node(drawing.Get(), id));
    }
    // These interfaces are not compared with a node of the tree; the view only has to answer for
    // them through QueryInterface, the versioned ones included.
    for (const IID& iid :
         {IID_IDrivingOptions, IID_IDrivingOptions_5_4_0_0, IID_IDrivingOptions_5_5_1_29,
          IID_ITollDispatch_5_5_1_23, IID_IRoutingOptions_5_7_1_10, IID_IDistanceMatrix}) {
        ComPtr<IUnknown> answered;
        EXPECT_EQ(view->QueryInterface(iid, answered.PutVoid()), S_OK);
    }
}

TEST_F(RoutingOptionFacadesTest, CorridorIsNotOfferedAndTheRoadEditorNodeHasNoMembers) {
    ComPtr<IDispatch> drawing = Node(IRoutingOptions::dispidDrawing);
    VARIANT result;
    VariantInit(&result);
    // E_NOTIMPL means that the dispatch id is known but the member is not offered. The road editor
    // node below differs: it does not know its ids at all and answers DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(
        Call(drawing.Get(), IDrawingOptions::dispidCorridor, DISPATCH_PROPERTYGET, {}, &result),
        E_NOTIMPL);
    ComPtr<IDispatch> roadEditor = Node(IRoutingOptions::dispidRoadEditor);
    // GetIDsOfNames takes pointers to non-const characters, so the name lives in a mutable string
    // instead of being passed as a literal.
    std::u16string name = u"AllowAutomaticConfiguration";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(roadEditor->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // 0 is DISPID_VALUE, the default member, so a host that reads the node as a plain value gets
    // the same answer as one that asks for a numbered member.
    for (const DISPID member : {0, 1, 2}) {
        EXPECT_EQ(Call(roadEditor.Get(), member, DISPATCH_PROPERTYGET, {}, &result),
                  DISP_E_MEMBERNOTFOUND);
    }
}

TEST_F(RoutingOptionFacadesTest, ForwardingMembersFailWithoutErrorInfoBeforeALayerModel) {
    (void)fixtures::TakeThreadError();
    // Fetching the vehicle node succeeds even now; only the forwarded put fails, because there is
    // no layer model from which a route could come.
    EXPECT_EQ(
        Put(Node(IRoutingOptions::dispidVehicle).Get(), IVehicle::dispidWeight, {Long(12000)}),
        E_FAIL);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(Node(IRoutingOptions::dispidLinking).Get(),
                   ILinkingOptions::dispidMaximumLinkRadius, DISPATCH_PROPERTYGET, {}, &result),
              E_FAIL);
    ComPtr<IDispatch> drawing = Node(IRoutingOptions::dispidDrawing);
    EXPECT_EQ(Call(drawing.Get(), IDrawingOptions::dispidQuickInfoText, DISPATCH_PROPERTYGET, {},
                   &result),
              E_FAIL);
    // The same rule holds one level deeper: the navigation hints node is reached through the
    // drawing node, and its put fails in the same way.
    EXPECT_EQ(Put(Node(drawing.Get(), IDrawingOptions::dispidNavigationHints).Get(),
                  INavigationHintOptions::dispidEnabled, {Bool(false)}),
              E_FAIL);
    // The failures above return E_FAIL alone. Any error info present here would have come from one
    // of them, since the thread's error was taken at the start of the test.
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    Connect();
    // The identical put now succeeds, so an earlier failure leaves no lasting state behind and the
    // tree does not have to be fetched again from a new view.
    EXPECT_EQ(
        Put(Node(IRoutingOptions::dispidVehicle).Get(), IVehicle::dispidWeight, {Long(12000)}),
        S_OK);
}

// One row per forwarded member: set through the tree, read back where the option lives.
TEST_F(RoutingOptionFacadesTest, MembersLandWhereTheOptionLives) {
    Connect();
    // stored is a callable and not a value because the option has to be read after the put. It
    // also delays Route() until then, so in the first row the put has to work before the test
    // itself has asked for the route.
    struct Case {
        const char* name;
        DISPID node;
        DISPID member;
        LONG value;
        std::function<LONG()> stored;
    };
    const std::vector<Case> cases = {
        {"IVehicle.Weight", IRoutingOptions::dispidVehicle, IVehicle::dispidWeight, 12000,
         [this] {
             LONG v = 0;
             Route<IVehicle>()->get_Weight(0, &v);
             return v;
         }},
        {"IVehicle.Height", IRoutingOptions::dispidVehicle, IVehicle::dispidHeight, 380,
         [this] {
             LONG v = 0;
             Route<IVehicle>()->get_Height(0, &v);
             return v;
         }},
        {"ILinkingOptions.MaximumLinkRadius", IRoutingOptions::dispidLinking,
         ILinkingOptions::dispidMaximumLinkRadius, 2000,
         [this] {
             LONG v = 0;
             Route<ILinkingOptions>()->get_MaximumLinkRadius(&v);
             return v;
         }},
        {"ITimeOptions.TimeFactor", IRoutingOptions::dispidTime, ITimeOptions::dispidTimeFactor, 60,
         [this] {
             LONG v = 0;
             Route<ITimeOptions>()->get_TimeFactor(&v);
             return v;
         }},
        {"IRoadNetworkOptions.FerryFactor", IRoutingOptions::dispidRoadNetwork,
         IRoadNetworkOptions::dispidFerryFactor, 150,
         [this] {
             SHORT v = 0;
             // Written through IRoadNetworkOptions but read through IDrivingOptions, so both
             // interfaces have to lead to the same stored factor. The getter yields a SHORT, which
             // is widened for the comparison; 150 fits easily.
             Route<IDrivingOptions>()->get_FerryFactor(0, &v);
             return static_cast<LONG>(v);
         }},
        {"ITollDispatch.StandardTollFactor", IRoutingOptions::dispidToll,
         ITollDispatch_5_5_1_23::dispidStandardTollFactor, 120,
         [this] {
             SHORT v = 0;
             // The toll node's factor is stored with the road network options of the route, here
             // under index 0.
             Route<IRoadNetworkOptions>()->get_StandardTollFactor(0, &v);
             return static_cast<LONG>(v);
         }},
        {"IDynamicRoutingOptions.TravelIntervalLength", IRoutingOptions::dispidDynamicRouting,
         IDynamicRoutingOptions::dispidTravelIntervalLength, 900,
         [this] {
             LONG v = 0;
             // The member names differ between the two sides: TravelIntervalLength in the tree is
             // TravelInterval on the route, so the put of 900 is read back from there.
             Route<IDynamicOptions>()->get_TravelInterval(&v);
             return v;
         }},
        {"IIsochroneOptions.CenterX", IRoutingOptions::dispidIsochrones,
         IIsochroneOptions::dispidCenterX, 4711,
         [this] {
             LONG v = 0;
             Route<IIsochroneOptions>()->get_CenterX(&v);
             return v;
         }},
        {"IRoadMatchingOptions.MinimalDistanceForTrailPoints", IRoutingOptions::dispidRoadMatching,
         IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints, 50,
         [this] {
             LONG v = 0;
             // This option lives in the lister and not in the route. The second output, the
             // minimum amount, is not wanted here and is passed as null.
             lister->get_MinMatchPointDist(&v, nullptr);
             return v;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDispatch> node = Node(c.node);
        EXPECT_EQ(Put(node.Get(), c.member, {Long(c.value)}), S_OK);
        // Reading the store before reading through the tree separates two errors: a facade that
        // merely remembered the value would pass the second check but fail this one.
        EXPECT_EQ(c.stored(), c.value);
        EXPECT_EQ(Get(node.Get(), c.member), c.value);
    }
}

TEST_F(RoutingOptionFacadesTest, DrawingMembersAreTheFacadesAndTheViewsSettings) {
    Connect();
    ComPtr<IDispatch> drawing = Node(IRoutingOptions::dispidDrawing);
    ComPtr<IRoutingDispatch> facade;
    ASSERT_EQ(view->QueryInterface(IID_IRoutingDispatch, facade.PutVoid()), S_OK);

    // The arguments are the index and then the value. SUCCEEDED also accepts S_FALSE, so the test
    // does not depend on whether the flag was already off.
    EXPECT_TRUE(
        SUCCEEDED(Put(drawing.Get(), IDrawingOptions::dispidEnabled, {Long(1), Bool(false)})));
    // Starts as the opposite of the expected value, so a getter that leaves its output untouched
    // is noticed.
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(facade->get_DrawRoute(1, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(Get(drawing.Get(), IDrawingOptions::dispidEnabled, {Long(1)}), VARIANT_FALSE);
    // With the basis route and four alternatives counted from 0, the valid indexes end at 4, so 5
    // is the first one refused.
    EXPECT_EQ(Put(drawing.Get(), IDrawingOptions::dispidEnabled, {Long(5), Bool(true)}),
              E_INVALIDARG);

    EXPECT_TRUE(SUCCEEDED(Put(drawing.Get(), IDrawingOptions::dispidFlags, {Bool(false)})));
    EXPECT_EQ(facade->get_DrawFlags(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    ComPtr<IDispatch> polyline = Node(drawing.Get(), IDrawingOptions::dispidPolyline);
    EXPECT_EQ(Put(polyline.Get(), IPolylineOptions::dispidWidth, {Long(20)}), S_OK);
    LONG expansion = 0;
    // The polyline's width is the facade's route expansion under another name: 20 goes in and 20
    // comes out, without scaling.
    EXPECT_EQ(facade->get_RouteExpansion(&expansion), S_OK);
    EXPECT_EQ(expansion, 20);
    EXPECT_EQ(Put(polyline.Get(), IPolylineOptions::dispidAlphaBlending, {Long(2), Long(50)}),
              S_OK);
    ComPtr<IUnknown> route;
    // The view's transparency getter is keyed by route object as well as index, so the connected
    // route has to be fetched first.
    ASSERT_EQ(view->get_RouteConnectedTo(route.ReleaseAndGetAddressOf()), S_OK);
    LONG transparency = 0;
    EXPECT_EQ(view->get_RouteTransparency(route.Get(), 2, &transparency), S_OK);
    // The blending value is the transparency itself and not its complement, although 50 alone
    // could not tell the two apart on a scale of 0 to 100.
    EXPECT_EQ(transparency, 50);
    EXPECT_EQ(Get(polyline.Get(), IPolylineOptions::dispidAlphaBlending, {Long(2)}), 50);

    ComPtr<IDispatch> signs = Node(drawing.Get(), IDrawingOptions::dispidSigns);
    EXPECT_EQ(Put(signs.Get(), ISignOptions::dispidAdditionalSpace, {Long(7)}), S_OK);
    LONG space = 0;
    EXPECT_EQ(view->get_SignTextAdditionalSpace(&space), S_OK);
    EXPECT_EQ(space, 7);

    // One switch for the basis route and all four alternatives; the getter reads the basis.
    ComPtr<IDispatch> hints = Node(drawing.Get(), IDrawingOptions::dispidNavigationHints);
    // Switching on first makes the following switch-off a real change, whatever the starting state
    // was.
    EXPECT_TRUE(SUCCEEDED(Put(hints.Get(), INavigationHintOptions::dispidEnabled, {Bool(true)})));
    EXPECT_TRUE(SUCCEEDED(Put(hints.Get(), INavigationHintOptions::dispidEnabled, {Bool(false)})));
    std::array<VARIANT_BOOL, 5> shown{};
    // All five outputs start as true, so each one has to be written by the getter to match the
    // value-initialised array below, whose zeros are VARIANT_FALSE.
    shown.fill(VARIANT_TRUE);
    EXPECT_EQ(view->get_ShowNavigationHints(&shown[0], &shown[1], &shown[2], &shown[3], &shown[4]),
              S_OK);
    EXPECT_EQ(shown, (std::array<VARIANT_BOOL, 5>{}));
    // Only the basis is switched on here. A getter that required all five to be on would report
    // false, so the true result below rules that out.
    EXPECT_TRUE(SUCCEEDED(view->put_ShowNavigationHints(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                                        VARIANT_FALSE, VARIANT_FALSE)));
    EXPECT_EQ(Get(hints.Get(), INavigationHintOptions::dispidEnabled), VARIANT_TRUE);
}

TEST_F(RoutingOptionFacadesTest, QuickInfoTextNeedsTheFacadesRoute) {
    // This test uses the interface directly instead of Invoke, so the BSTRs are owned and freed by
    // hand.
    ComPtr<IDrawingOptions> drawing;
    ASSERT_EQ(view->QueryInterface(IID_IDrawingOptions, drawing.PutVoid()), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(drawing->get_QuickInfoText(&text), E_FAIL);
    Connect();
    LONG factor = 0;
    ASSERT_EQ(view->CRoutingDispatch::get_TimeFactor(&factor), S_OK); // initialises the facade
    BSTR given = SysAllocString(u"Tour 7");
    EXPECT_EQ(drawing->put_QuickInfoText(given), S_OK);
    // The caller's string is freed before the text is read back, so the text expected below cannot
    // be this buffer; the setter has to keep a copy.
    SysFreeString(given);
    ASSERT_EQ(drawing->get_QuickInfoText(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"Tour 7");
    // The getter hands over a string that the caller owns.
    SysFreeString(text);
}

TEST_F(RoutingOptionFacadesTest, WeightThroughTheVehicleIsVehicleWeightThroughTheToll) {
    Connect();
    ComPtr<IDispatch> vehicle = Node(IRoutingOptions::dispidVehicle);
    ComPtr<IDispatch> toll = Node(IRoutingOptions::dispidToll);
    ASSERT_EQ(Put(vehicle.Get(), IVehicle::dispidWeight, {Long(12000)}), S_OK);
    // Two differently named members share one stored weight. The check runs in both directions,
    // with 12000 and then 7500, so a value left over from the first step cannot pass the second.
    EXPECT_EQ(Get(toll.Get(), ITollDispatch_5_5_1_23::dispidVehicleWeight), 12000);
    ComPtr<ITollDispatch> early;
    ASSERT_EQ(view->QueryInterface(IID_ITollDispatch, early.PutVoid()), S_OK);
    EXPECT_EQ(early->put_VehicleWeight(7500), S_OK);
    EXPECT_EQ(Get(vehicle.Get(), IVehicle::dispidWeight), 7500);
    // The toll factors of the toll node are the road network's of section 0.
    ASSERT_EQ(early->put_StandardTollFactor(140), S_OK);
    EXPECT_EQ(Get(Node(IRoutingOptions::dispidRoadNetwork).Get(),
                  IRoadNetworkOptions::dispidStandardTollFactor, {Long(0)}),
              140);
}

TEST_F(RoutingOptionFacadesTest, TravelIntervalCountAndMidnightFlagKeepEachOther) {
    Connect();
    ComPtr<IDynamicOptions> stored = Route<IDynamicOptions>();
    // The route stores count and flag through one setter, but the tree offers them as two members.
    // Each put therefore has to carry the other value along: (12, true) becomes (24, true) after
    // the count and (24, false) after the flag.
    ASSERT_EQ(stored->put_TravelIntervalCount(12, VARIANT_TRUE), S_OK);
    ComPtr<IDispatch> dynamic = Node(IRoutingOptions::dispidDynamicRouting);
    EXPECT_EQ(Put(dynamic.Get(), IDynamicRoutingOptions::dispidTravelIntervalCount, {Long(24)}),
              S_OK);
    LONG count = 0;
    // Starts as false because true is expected first; a put of the count that reset the flag would
    // be caught here.
    VARIANT_BOOL midnight = VARIANT_FALSE;
    ASSERT_EQ(stored->get_TravelIntervalCount(&count, &midnight), S_OK);
    EXPECT_EQ(count, 24);
    EXPECT_EQ(midnight, VARIANT_TRUE);
    EXPECT_EQ(Put(dynamic.Get(), IDynamicRoutingOptions::dispidStartTravelIntervalAtMidnight,
                  {Bool(false)}),
              S_OK);
    ASSERT_EQ(stored->get_TravelIntervalCount(&count, &midnight), S_OK);
    EXPECT_EQ(count, 24);
    EXPECT_EQ(midnight, VARIANT_FALSE);
    EXPECT_EQ(Get(dynamic.Get(), IDynamicRoutingOptions::dispidTravelIntervalCount), 24);
    EXPECT_EQ(Get(dynamic.Get(), IDynamicRoutingOptions::dispidStartTravelIntervalAtMidnight),
              VARIANT_FALSE);
}

TEST_F(RoutingOptionFacadesTest, MinimalDistanceForTrailPointsKeepsTheListersMinimumAmount) {
    Connect();
    // The lister sets distance and amount together, while the tree exposes only the distance.
    // Starting from (30, 4), a put of 50 has to give (50, 4); the unusual amount 4 shows whether
    // it was carried over.
    ASSERT_EQ(lister->put_MinMatchPointDist(30, 4), S_OK);
    ComPtr<IDispatch> matching = Node(IRoutingOptions::dispidRoadMatching);
    EXPECT_EQ(
        Put(matching.Get(), IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints, {Long(50)}),
        S_OK);
    LONG distance = 0;
    LONG amount = 0;
    ASSERT_EQ(lister->get_MinMatchPointDist(&distance, &amount), S_OK);
    EXPECT_EQ(distance, 50);
    EXPECT_EQ(amount, 4);
}

TEST_F(RoutingOptionFacadesTest, MatrixSettingsAreKeptByTheFacade) {
    Connect();
    ComPtr<IDistanceMatrix> matrix;
    ASSERT_EQ(view->QueryInterface(IID_IDistanceMatrix, matrix.PutVoid()), S_OK);
    // The rows depend on their order, since each put is judged against the value left by the one
    // before. 0 and -2 are refused and change nothing, so -1 still equals the initial value and
    // gives S_FALSE. 5000 is then a change, its repetition is not, and returning to -1 is a change
    // again.
    const struct {
        LONG limit;
        HRESULT expected;
    } limits[] = {{0, E_INVALIDARG}, {-2, E_INVALIDARG}, {-1, S_FALSE},
                  {5000, S_OK},      {5000, S_FALSE},    {-1, S_OK}};
    for (const auto& c : limits) {
        SCOPED_TRACE(c.limit);
        // Both limits walk through the same table, each with its own stored value; if they shared
        // one, the second put of 5000 in the same row would give S_FALSE instead of S_OK.
        EXPECT_EQ(matrix->put_SearchLimitByDistance(c.limit), c.expected);
        EXPECT_EQ(matrix->put_SearchLimitByTravelTime(c.limit), c.expected);
    }
    // These flags follow the same convention: S_OK for a change and S_FALSE for a value already
    // held. The results show that both start as FALSE.
    EXPECT_EQ(matrix->put_AllowPartialResults(TRUE), S_OK);
    EXPECT_EQ(matrix->put_AllowPartialResults(TRUE), S_FALSE);
    EXPECT_EQ(matrix->put_Allow1To1CalculationOnError(FALSE), S_FALSE);
    // The loop left both limits at -1. Only the travel time is changed now, so the two limits
    // differ and a copy that swapped them would show below.
    ASSERT_EQ(matrix->put_SearchLimitByTravelTime(600), S_OK);

    // The settings reach the lister's matrix settings before a calculation.
    ComPtr<IDistanceMatrix> listers;
    ASSERT_EQ(lister->QueryInterface(IID_IDistanceMatrix, listers.PutVoid()), S_OK);
    // The copy is called directly, so no calculation has to run. The lister has its own
    // IDistanceMatrix, separate from the one the view answers with.
    ASSERT_EQ(view->CopyMatrixSettings(*listers.Get()), S_OK);
    // None of these starting values is the expected one, so a getter that wrote nothing would fail
    // the checks.
    BOOL partial = FALSE;
    LONG byTime = 0;
    LONG byDistance = 0;
    EXPECT_EQ(listers->get_AllowPartialResults(&partial), S_OK);
    EXPECT_EQ(listers->get_SearchLimitByTravelTime(&byTime), S_OK);
    EXPECT_EQ(listers->get_SearchLimitByDistance(&byDistance), S_OK);
    EXPECT_TRUE(partial);
    EXPECT_EQ(byTime, 600);
    // -1 is copied like any other limit; it is not skipped or turned into 0, which the facade's
    // setter itself refuses.
    EXPECT_EQ(byDistance, -1);
}

} // namespace
