// The dispatch entry point, the linking and time options over the native options with their
// kept copies, the internal A* aggressiveness, and the identity of the object's interfaces.

#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace optionstest;

// Each test starts with a new route and drives it through three interface pointers of that one
// object, then compares the answers with the native fields in m_General and m_Sections.Defaults().
// A value can live in two places, the copy a getter returns and the native field, so the tests
// often check both.
class TimeLinkingOptionsTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up, and gtest then skips the test body, so the tests use
    // the pointers without checking them again.
    void SetUp() override {
        m_Route = TestRoute::Create(u"Timing");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_ILinkingOptions, m_Linking.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_ITimeOptions, m_Time.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_IRoutingOptions, m_Routing.PutVoid()), S_OK);
        // Clears the error object of this thread, so that text left by earlier calls cannot pass
        // for the error of the call under test.
        SetErrorInfo(0, nullptr);
    }

    // The placeholder text makes an absent error object show up as a plain mismatch in the
    // comparisons below.
    static std::u16string Error() {
        const ThreadError error = TakeThreadError();
        return error.present ? error.description : u"(none)";
    }

    ComPtr<TestRoute> m_Route;
    ComPtr<ILinkingOptions> m_Linking;
    ComPtr<ITimeOptions> m_Time;
    ComPtr<IRoutingOptions> m_Routing;
};

TEST_F(TimeLinkingOptionsTest, NewRouteValues) {
    LONG value = 0;
    EXPECT_EQ(m_Linking->get_MaximumLinkRadius(&value), S_OK);
    EXPECT_EQ(value, 65000);
    EXPECT_EQ(m_Linking->get_ToleranceRadiusForHighwayLinking(&value), S_OK);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(m_Time->get_TimeFactor(&value), S_OK);
    EXPECT_EQ(value, 75);
    // The copy and the native default start apart: the getter answers 75 while the native field
    // holds 74. The getter therefore does not read the native field.
    EXPECT_EQ(m_Route->m_Sections.Defaults().TimeFactor, 74);
}

TEST_F(TimeLinkingOptionsTest, MaximumLinkRadiusGoesToTheNativeValueInMetres) {
    EXPECT_EQ(m_Linking->put_MaximumLinkRadius(2000), S_OK);
    // The interface takes positive metres and the native field holds them negated, so 2000 is
    // stored as -2000 and read back as 2000.
    EXPECT_EQ(m_Route->m_General.MaxLinkRad, -2000);
    LONG value = 0;
    EXPECT_EQ(m_Linking->get_MaximumLinkRadius(&value), S_OK);
    EXPECT_EQ(value, 2000);

    // The range in the error text is the one of the native value: 70000 metres become -70000,
    // which lies below -65000.
    EXPECT_EQ(m_Linking->put_MaximumLinkRadius(70000), E_INVALIDARG);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_MaxLinkRad: Incorrect MaxLinkRad(-65000..0..65) "
                       u"(HRESULT: -2147024809)");
    EXPECT_EQ(m_Linking->get_MaximumLinkRadius(&value), S_OK);
    EXPECT_EQ(value, 2000) << "a refused value keeps the copy";
    // The most negative radius has no positive counterpart: refused like any radius out of range.
    EXPECT_EQ(m_Linking->put_MaximumLinkRadius(std::numeric_limits<LONG>::min()), E_INVALIDARG);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_MaxLinkRad: Incorrect MaxLinkRad(-65000..0..65) "
                       u"(HRESULT: -2147024809)");
    // Neither refusal reached the native field, which still holds the radius set first.
    EXPECT_EQ(m_Route->m_General.MaxLinkRad, -2000);

    // The kept value answers S_FALSE without calling the native options.
    EXPECT_EQ(m_Linking->put_MaximumLinkRadius(65000), S_OK);
    // Plants a value behind the back of the interface. Had the repeated put gone through, the
    // field would read -65000 again; finding 12 shows that the comparison with the copy ended the
    // call.
    m_Route->m_General.MaxLinkRad = 12;
    EXPECT_EQ(m_Linking->put_MaximumLinkRadius(65000), S_FALSE);
    EXPECT_EQ(m_Route->m_General.MaxLinkRad, 12);

    // Unlike the link radius, this one is passed on with its sign unchanged.
    EXPECT_EQ(m_Linking->put_ToleranceRadiusForHighwayLinking(45), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Defaults().HighwaySelrad, 45);
}

TEST_F(TimeLinkingOptionsTest, TimeFactorAndDatesKeepTheirCopies) {
    EXPECT_EQ(m_Time->put_TimeFactor(101), E_INVALIDARG);
    EXPECT_EQ(Error(),
              u"ROUTEOPTIONS.put_TimeFactor: Incorrect TimeFactor(0..100) (HRESULT: -2147024809)");
    LONG factor = 0;
    // The refused 101 leaves the copy at its initial 75, although the native default is a
    // different number.
    EXPECT_EQ(m_Time->get_TimeFactor(&factor), S_OK);
    EXPECT_EQ(factor, 75);
    EXPECT_EQ(m_Time->put_TimeFactor(60), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Defaults().TimeFactor, 60);
    EXPECT_EQ(m_Time->get_TimeFactor(&factor), S_OK);
    EXPECT_EQ(factor, 60);

    // A DATE counts days with the time of day as the fraction, so the .5 is noon and has to
    // survive the way to the native field and back.
    EXPECT_EQ(m_Time->put_DateTime(45000.5), S_OK);
    EXPECT_DOUBLE_EQ(m_Route->m_General.StartDateTime, 45000.5);
    EXPECT_EQ(m_Time->put_DateTimeIsStart(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(m_Route->m_General.IsTimeStartTime);
    DATE date = 0;
    EXPECT_EQ(m_Time->get_DateTime(&date), S_OK);
    EXPECT_DOUBLE_EQ(date, 45000.5);

    // While the route is in use the setters answer -2001, and a refused value must not slip into
    // the copy: the date read at the end is still 45000.5, not 45001.0.
    m_Route->SetInUse();
    EXPECT_EQ(m_Time->put_TimeFactor(50), -2001);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_TimeFactor: Route is in use! (HRESULT: -2001)");
    EXPECT_EQ(m_Time->put_DateTime(45001.0), -2001);
    m_Route->ClearInUse();
    EXPECT_EQ(m_Time->get_DateTime(&date), S_OK);
    EXPECT_DOUBLE_EQ(date, 45000.5);
}

TEST_F(TimeLinkingOptionsTest, RouteWideValues) {
    struct Case {
        SHORT value;
        HRESULT expected;
    };
    // The upper limit itself, the first value above it and the first one below zero. The accepted
    // value comes first, so the check after the loop also shows that the two refusals did not
    // overwrite it.
    for (const Case& c : {Case{100, S_OK}, Case{101, E_INVALIDARG}, Case{-1, E_INVALIDARG}}) {
        SCOPED_TRACE(c.value);
        // Without this reset a refusal that sets no error could be matched by the text of the case
        // before it.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(m_Time->put_ForceShortestTimeFactorTreshold(c.value), c.expected);
        if (c.expected != S_OK) {
            EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_ForceShortestTimeFactorTreshold: Incorrect "
                               u"value (0..100) (HRESULT: -2147024809)");
        }
    }
    EXPECT_EQ(m_Route->m_General.ForceShortestTimeFactorTreshold, 100);
    EXPECT_EQ(m_Time->UseOptimizedTimeFactor(1, 2), E_NOTIMPL);

    ComPtr<_IInternalOptions> internal;
    ASSERT_EQ(m_Route->QueryInterface(IID__IInternalOptions, internal.PutVoid()), S_OK);
    // On a new route 1.3 already gets S_FALSE, the answer a repeated link radius gets too. The
    // negative value after it is accepted and read back unchanged.
    EXPECT_EQ(internal->put_AStarAggressiveness(1.3), S_FALSE);
    EXPECT_EQ(internal->put_AStarAggressiveness(-4), S_OK);
    DOUBLE aggressiveness = 0;
    EXPECT_EQ(internal->get_AStarAggressiveness(&aggressiveness), S_OK);
    EXPECT_DOUBLE_EQ(aggressiveness, -4);
}

TEST_F(TimeLinkingOptionsTest, RoutingOptionsHandOutTheGroups) {
    IDispatch* drawing = nullptr;
    EXPECT_EQ(m_Routing->get_Drawing(&drawing), E_NOTIMPL);
    EXPECT_EQ(m_Routing->get_Linking(nullptr), E_POINTER);
    ComPtr<IVehicle> vehicle;
    ASSERT_EQ(m_Routing->get_Vehicle(vehicle.ReleaseAndGetAddressOf()), S_OK);
    LONG type = -1;
    EXPECT_EQ(vehicle->get_Type(0, &type), S_OK);
    EXPECT_EQ(type, vtNone);

    // Late-bound: IDispatch is the routing options; each dual interface has its own names.
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_Route->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    // The inner cast selects the IDispatch base of the routing options before going on to
    // IUnknown. Both sides then take the same path, and the comparison is between interface
    // pointers, not COM identities.
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.Get()),
              static_cast<IUnknown*>(static_cast<IDispatch*>(m_Routing.Get())));
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // The lower-case spelling still finds the property, so the lookup ignores case. Weight is a
    // property of the vehicle interface and stays unknown here.
    const OLECHAR* name = u"time";
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &id), S_OK);
    EXPECT_EQ(id, IRoutingOptions::dispidTime);
    name = u"Weight";
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &id),
              DISP_E_UNKNOWNNAME);

    DISPPARAMS none{};
    Var result;
    ASSERT_EQ(dispatch->Invoke(IRoutingOptions::dispidTime, IID_NULL, 0, DISPATCH_PROPERTYGET,
                               &none, &result.Get(), nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.Get().vt, VT_DISPATCH);
    // Borrowed from result without a reference of its own, so it may be used only as long as
    // result holds the object.
    IDispatch* time = result.Get().pdispVal;
    VARIANT value = I4(40);
    // Automation expects the new value of a property put as a named argument with this id, hence
    // one argument and one named argument in the DISPPARAMS.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(time->Invoke(ITimeOptions::dispidTimeFactor, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put,
                           nullptr, nullptr, nullptr),
              S_OK);
    // The late-bound write ends in the same native field as put_TimeFactor.
    EXPECT_EQ(m_Route->m_Sections.Defaults().TimeFactor, 40);
    Var read;
    EXPECT_EQ(time->Invoke(ITimeOptions::dispidTimeFactor, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                           &read.Get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(read.Get().vt, VT_I4);
    EXPECT_EQ(read.Get().lVal, 40);
}

// COM requires that a query for IUnknown gives the same pointer from every interface of an object.
// The loop goes from the route to each interface and back to check this.
TEST(RouteOptionsIdentity, EveryOfferedInterfaceAnswersOnOneIdentity) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ASSERT_TRUE(route);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(route->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    // An interface is covered only if it is listed here, so one added to the route needs its own
    // entry.
    const IID offered[] = {
        IID_IDispatch,
        IID_ISupportErrorInfo,
        IID_IRoutingOptions_5_7_1_10,
        IID_IRoutingOptions,
        IID_ILinkingOptions,
        IID_IRoadNetworkOptions,
        IID_ITimeOptions,
        IID_IVehicle,
        IID_IDrivingOptions_5_4_0_0,
        IID_IDrivingOptions_5_4_0_47,
        IID_IDrivingOptions_5_4_0_59,
        IID_IDrivingOptions_5_4_2_13,
        IID_IDrivingOptions_5_4_2_26,
        IID_IDrivingOptions_5_4_2_44,
        IID_IDrivingOptions_5_5_1_23,
        IID_IDrivingOptions_5_5_1_29,
        IID_IDrivingOptions_5_6_2_12,
        IID_IDrivingOptions,
        IID_ITollDispatch_5_5_1_23,
        IID_ITollDispatch_5_6_2_39,
        IID_ITollDispatch,
        IID_IDynamicRoutingOptions,
        IID_IRoadMatchingOptions,
        IID_IIsochroneOptions,
        IID__IInternalOptions,
        IID_IProjectDrivingOptions,
        IID_IExternalBreaks,
        IID_IRouteOptions,
        IID_IRoadEditorOptionsDispatch,
        IID_IRoadEditorOptions_5_4_2_23,
        IID_IRoadEditorOptions,
        IID_IRouteOptions2,
        IID_IRouteOptions3,
        IID_IRouteOptions4,
        IID_IRouteOptions5,
        IID_IRouteOptions8,
        IID_IRouteOptions10,
        IID_IRouteOptions12,
        IID_ITollOptions,
        IID_ITollOptions2,
        IID_IDynamicOptions,
        IID_IVehicleOptions_5_6_1_13,
        IID_IVehicleOptions_5_6_1_17,
        IID_IVehicleOptions_5_6_2_13,
        IID_IVehicleOptions,
    };
    for (const IID& iid : offered) {
        // Names the interface by the first field of its IID when a check in the loop fails.
        SCOPED_TRACE(::testing::PrintToString(iid.Data1));
        ComPtr<IUnknown> facet;
        ASSERT_EQ(route->QueryInterface(iid, facet.PutVoid()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(facet->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    // The versions of the native chain are one implementation.
    ComPtr<IUnknown> first;
    // The loop above has already asserted S_OK for the IIDs queried from here on, so equal
    // pointers below are not two nulls.
    ComPtr<IUnknown> last;
    route->QueryInterface(IID_IRouteOptions, first.PutVoid());
    route->QueryInterface(IID_IRouteOptions12, last.PutVoid());
    // Stricter than the identity check: the interface pointers themselves must match, so clients
    // of the oldest and the newest version call through the same one.
    EXPECT_EQ(first.Get(), last.Get());
    route->QueryInterface(IID_ITollDispatch_5_5_1_23, first.PutVoid());
    route->QueryInterface(IID_ITollDispatch, last.PutVoid());
    EXPECT_EQ(first.Get(), last.Get());
    route->QueryInterface(IID_IDrivingOptions_5_4_0_0, first.PutVoid());
    route->QueryInterface(IID_IDrivingOptions, last.PutVoid());
    EXPECT_EQ(first.Get(), last.Get());
    route->QueryInterface(IID_ITollOptions, first.PutVoid());
    route->QueryInterface(IID_ITollOptions2, last.PutVoid());
    EXPECT_EQ(first.Get(), last.Get());
}

} // namespace
