// The lister's toll, emission and country-list methods answered by the installed extensions,
// the scenario choice before a calculation, the route's corridor object and the presenter
// hand-over.

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "routing/lister/core/ListerExtensions.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace listerfakes;

// Narrows unit by unit, keeping just the low part of each UTF-16 unit, so it suits ASCII texts
// such as the ones these tests look for. With a std::string the tests can use find and gtest can
// print the text when an expectation fails.
std::string ErrorTextOf(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Records each call by name (with its main argument) and answers `answer`; `fail` makes the
// scenario choice throw.
class ExtensionsDouble final : public rtg::ListerExtensions {
public:
    // Holds one line per call in call order. Some tests compare the whole list, so an extra line
    // added by a method would make them fail.
    Record record;
    // 7 is a success code other than S_OK and S_FALSE. A test that gets 7 back from the lister
    // therefore knows that the answer came from here and was passed on unchanged.
    HRESULT answer = 7;
    // Affects AutoSelectScenarios alone; the other methods go on answering `answer`.
    bool failScenarios = false;

    // Records the type tag of the table, not its content: a VT_I4 variant gives
    // "SetTollFactorTable 3".
    HRESULT SetTollFactorTable(rtg::CRouteLister&, const VARIANT& table) override {
        return Add("SetTollFactorTable " + std::to_string(table.vt));
    }
    HRESULT GetTollFactorTable(rtg::CRouteLister&, VARIANT*) override {
        return Add("GetTollFactorTable");
    }
    HRESULT ResetTollFactorTable(rtg::CRouteLister&) override {
        return Add("ResetTollFactorTable");
    }
    HRESULT PutCurrentScenario(rtg::CRouteLister&, LONG country, LONG scenario) override {
        return Add("PutCurrentScenario " + std::to_string(country) + " " +
                   std::to_string(scenario));
    }
    HRESULT GetCurrentScenario(rtg::CRouteLister&, LONG country, LONG*) override {
        return Add("GetCurrentScenario " + std::to_string(country));
    }
    HRESULT GetScenarioList(rtg::CRouteLister&, LONG country, VARIANT*) override {
        return Add("GetScenarioList " + std::to_string(country));
    }
    // The cast drops the time of day, so 40603.5 is recorded as 40603. The line shows which day
    // arrived, not which hour.
    HRESULT AutoSelectScenarioForAllCountries(rtg::CRouteLister&, DATE date) override {
        return Add("AutoSelectScenarioForAllCountries " + std::to_string(static_cast<int>(date)));
    }
    // VARIANT_TRUE is -1, so a switched-on flag is recorded as "-1" and not as "1".
    HRESULT PutAutoSelectScenarioOnRouting(rtg::CRouteLister&, VARIANT_BOOL value) override {
        return Add("PutAutoSelectScenarioOnRouting " + std::to_string(value));
    }
    HRESULT GetAutoSelectScenarioOnRouting(rtg::CRouteLister&, VARIANT_BOOL*) override {
        return Add("GetAutoSelectScenarioOnRouting");
    }
    HRESULT PutEmissionDataPath(rtg::CRouteLister&, BSTR path) override {
        return Add("PutEmissionDataPath " + Narrow(path));
    }
    HRESULT GetEmissionDataPath(rtg::CRouteLister&, BSTR*) override {
        return Add("GetEmissionDataPath");
    }
    HRESULT PutEmissionVersion(rtg::CRouteLister&, int32_t version) override {
        return Add("PutEmissionVersion " + std::to_string(version));
    }
    // The one getter here that fills its out value, so that a test can see a value travel back to
    // the caller. It writes before it records and expects a valid pointer; a null one has to be
    // turned away before the call gets here.
    HRESULT GetEmissionVersion(rtg::CRouteLister&, int32_t* version) override {
        *version = 16;
        return Add("GetEmissionVersion");
    }
    HRESULT GetTotalEmissions(rtg::CRouteLister&, IRoute*, int32_t alt, VARIANT*) override {
        return Add("GetTotalEmissions " + std::to_string(alt));
    }
    HRESULT GetVehicleEmissions(rtg::CRouteLister&, IRoute*, int16_t section, VARIANT*) override {
        return Add("GetVehicleEmissions " + std::to_string(section));
    }
    HRESULT GetTotalEmissionsByVersion(rtg::CRouteLister&, IRoute*, int32_t alt, int32_t version,
                                       IEmissionValues**) override {
        return Add("GetTotalEmissionsByVersion " + std::to_string(alt) + " " +
                   std::to_string(version));
    }
    HRESULT GetSectionEmissionsByVersion(rtg::CRouteLister&, IRoute*, int32_t alt, int16_t section,
                                         int32_t version, IEmissionValues**) override {
        return Add("GetSectionEmissionsByVersion " + std::to_string(alt) + " " +
                   std::to_string(section) + " " + std::to_string(version));
    }
    HRESULT GetVehicleEmissionsByVersion(rtg::CRouteLister&, IRoute*, int16_t section,
                                         int32_t version, IEmissionValues**) override {
        return Add("GetVehicleEmissionsByVersion " + std::to_string(section) + " " +
                   std::to_string(version));
    }
    HRESULT GetCENEmissionsFactors(rtg::CRouteLister&, int32_t fuel, int16_t ratio,
                                   IEmissionValues**) override {
        return Add("GetCENEmissionsFactors " + std::to_string(fuel) + " " + std::to_string(ratio));
    }
    HRESULT GetEmissionsFactorsByVersion(rtg::CRouteLister&, int32_t version, int32_t fuel,
                                         int16_t ratio, IEmissionValues**) override {
        return Add("GetEmissionsFactorsByVersion " + std::to_string(version) + " " +
                   std::to_string(fuel) + " " + std::to_string(ratio));
    }
    // One extension method serves both country lists of the lister. The flag tells them apart, and
    // the word at the end of the line shows which of the two was asked for.
    HRESULT GetCountryList(rtg::CRouteLister&, IRoute*, int32_t alt, VARIANT*,
                           bool summedUp) override {
        return Add("GetCountryList " + std::to_string(alt) + (summedUp ? " summed" : " single"));
    }
    // Has no result code, so throwing is its way to report a failure. The line is recorded before
    // the throw, which means a failed choice still shows up in the record as an attempt.
    void AutoSelectScenarios(rtg::CRouteLister&, rtg::CRoute&) override {
        record.Add("AutoSelectScenarios");
        if (failScenarios) {
            throw rtg::RtgException(E_FAIL, ExtBSTR(u"no scenario"));
        }
    }
    // A null presenter gets a line of its own. A test that expects just "MapPresenterAttached"
    // thereby also checks that no null was handed on.
    void MapPresenterAttached(rtg::CRouteLister&, IUnknown* presenter) override {
        record.Add(presenter != nullptr ? "MapPresenterAttached" : "MapPresenterAttached null");
    }

private:
    // Records and answers in one step, so that a method can be a single return statement. `answer`
    // is read at the time of the call, so a test may change it between two calls.
    HRESULT Add(std::string line) {
        record.Add(std::move(line));
        return answer;
    }
};

// A corridor that can be stored and handed back but does nothing. The tests need its identity
// alone, so every method answers E_NOTIMPL.
class Corridor final : public ComObject<Corridor, ICorridorObject> {
public:
    HRESULT InsertLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT Scan(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_SearchMode(ECorridorSearchMode) override { return E_NOTIMPL; }
    HRESULT get_SearchMode(ECorridorSearchMode*) override { return E_NOTIMPL; }
    HRESULT put_MaxDistance(LONG) override { return E_NOTIMPL; }
    HRESULT get_MaxDistance(LONG*) override { return E_NOTIMPL; }
};

// A layer view; with routing, also a routing view that records the routes it lets go of.
class LayerView final : public ComObject<LayerView, ILayerView> {
public:
    // None of these methods does any work: the view is there to be inserted, passed over when a
    // route is destroyed, and removed again. Its base lists ILayerView alone, which is what sets
    // it apart from RoutingView.
    HRESULT put_MapView(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_State(ELayerState, char*) override { return E_NOTIMPL; }
    HRESULT put_State(ELayerState, char) override { return E_NOTIMPL; }
    HRESULT get_NumPriorities(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Priority(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT get_Detail(IDetail**) override { return E_NOTIMPL; }
    HRESULT get_Selection(INotificationSet2**) override { return E_NOTIMPL; }
    HRESULT InitPaint(LONG, LONG, RECT, ULONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT Paint(LONG, LONG, RECT, ULONG) override { return E_NOTIMPL; }
    HRESULT Refresh(RECT) override { return E_NOTIMPL; }
    HRESULT get_DimmFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_DimmFactor(double) override { return E_NOTIMPL; }
    HRESULT get_PaintFilter(IHandleSet**) override { return E_NOTIMPL; }
    HRESULT put_PaintFilter(IHandleSet*) override { return E_NOTIMPL; }
    HRESULT PopupMenuCreated(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT PopupMenuActivated(LONG) override { return E_NOTIMPL; }
    HRESULT get_Level(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Level(LONG) override { return E_NOTIMPL; }
};

// Offers IRoutingView2 next to ILayerView and so can be told of a route that goes away. Apart from
// RemoveRouteConnectedTo, the methods answer E_NOTIMPL.
class RoutingView final : public ComObject<RoutingView, ILayerView, IRoutingView2> {
public:
    // Plain pointers without a reference of their own. They may be used only while the test itself
    // still holds the route.
    std::vector<IUnknown*> removed;
    // Keeps the pointer just as it was passed. It may belong to any interface of the route, so a
    // reader has to ask it for IUnknown before comparing it with another pointer.
    HRESULT RemoveRouteConnectedTo(IUnknown* route) override {
        removed.push_back(route);
        return S_OK;
    }
    HRESULT put_MapView(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_State(ELayerState, char*) override { return E_NOTIMPL; }
    HRESULT put_State(ELayerState, char) override { return E_NOTIMPL; }
    HRESULT get_NumPriorities(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Priority(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT get_Detail(IDetail**) override { return E_NOTIMPL; }
    HRESULT get_Selection(INotificationSet2**) override { return E_NOTIMPL; }
    HRESULT InitPaint(LONG, LONG, RECT, ULONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT Paint(LONG, LONG, RECT, ULONG) override { return E_NOTIMPL; }
    HRESULT Refresh(RECT) override { return E_NOTIMPL; }
    HRESULT get_DimmFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_DimmFactor(double) override { return E_NOTIMPL; }
    HRESULT get_PaintFilter(IHandleSet**) override { return E_NOTIMPL; }
    HRESULT put_PaintFilter(IHandleSet*) override { return E_NOTIMPL; }
    HRESULT PopupMenuCreated(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT PopupMenuActivated(LONG) override { return E_NOTIMPL; }
    HRESULT get_Level(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Level(LONG) override { return E_NOTIMPL; }
    HRESULT get_RoutesToDraw(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_RoutesToDraw(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_RouteConnectedTo(IUnknown**) override { return E_NOTIMPL; }
    HRESULT put_RouteToConnectTo(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_RouteColor(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT put_RouteColor(LONG, ULONG) override { return E_NOTIMPL; }
    HRESULT get_SignColors(ULONG**, ULONG**, LONG*) override { return E_NOTIMPL; }
    HRESULT put_SignColors(ULONG*, ULONG*, LONG) override { return E_NOTIMPL; }
    HRESULT get_SignFont(LONG*, LONG*, LONG*, LONG*, LONG*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                         uint8_t*, uint8_t*, uint8_t*, uint8_t*, BSTR*) override {
        return E_NOTIMPL;
    }
    HRESULT put_SignFont(LONG, LONG, LONG, LONG, LONG, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                         uint8_t, uint8_t, uint8_t, BSTR) override {
        return E_NOTIMPL;
    }
    HRESULT get_SignTextAdditionalSpace(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SignTextAdditionalSpace(LONG) override { return E_NOTIMPL; }
    HRESULT get_SignTextCheckSpace(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SignTextCheckSpace(LONG) override { return E_NOTIMPL; }
    HRESULT get_RouteExpansion(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT put_RouteExpansion(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT put_DrawSymbol(ERoutingView, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_DrawSymbol(ERoutingView, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_RoutesConnectedTo(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_RoutesToConnectTo(VARIANT) override { return E_NOTIMPL; }
    HRESULT put_RoutesToDrawExt(IUnknown*, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_RoutesToDrawExt(IUnknown*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_RouteColorExt(IUnknown*, LONG, ULONG) override { return E_NOTIMPL; }
    HRESULT get_RouteColorExt(IUnknown*, LONG, ULONG*) override { return E_NOTIMPL; }
};

// Runs the lister tests with a recording double installed. gtest builds a new fixture for each
// test, so each one starts with an empty record and the default answers.
class ListerExtensionsTest : public ListerTest {
protected:
    void SetUp() override {
        // Installed before the base sets up, so that the extensions are already in place for
        // whatever the base creates.
        rtg::SetListerExtensions(extensions);
        ListerTest::SetUp();
    }
    void TearDown() override {
        // The reverse order of SetUp: the base is taken down while the extensions are still
        // installed, and they are withdrawn last. They are set by a free function and not per
        // lister, so leaving them in place would carry this double over into later tests.
        ListerTest::TearDown();
        rtg::SetListerExtensions(nullptr);
    }
    // The fixture shares ownership, so the double and its record stay readable even after a test
    // has installed something else or nothing at all.
    std::shared_ptr<ExtensionsDouble> extensions = std::make_shared<ExtensionsDouble>();
};

// Runs a table of calls, each paired with the line the double must record for it. Where a method
// takes several numbers the cases use different ones, as in "GetSectionEmissionsByVersion 1 2 4",
// so swapped arguments show up as a wrong line.
TEST_F(ListerExtensionsTest, InterfaceMethodsReachTheExtensionsWithTheirArguments) {
    ComPtr<IRoute> route = NewRoute();
    IRoute* r = route.Get();
    rtg::CRouteLister& l = *lister;
    // One variant serves as input and as out value in the cases. SetTollFactorTable runs after
    // both country lists have been given it, so the expected "SetTollFactorTable 3" also relies on
    // those calls leaving its type at VT_I4.
    Variant table;
    table.v.vt = VT_I4;
    LONG scenario = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The double never writes through the text and values pointers, so both stay null and there is
    // nothing to free at the end.
    BSTR text = nullptr;
    IEmissionValues* values = nullptr;
    const ExtBSTR folder(u"/data");
    struct Case {
        std::function<HRESULT()> call;
        std::string line;
    };
    // The lambdas capture the locals above by reference and run in table order, so the locals have
    // to outlive the table.
    const std::vector<Case> cases = {
        {[&] { return l.GetCountryListSumedUp(r, 3, &table.v); }, "GetCountryList 3 summed"},
        {[&] { return l.GetCountryListSingle(r, 2, &table.v); }, "GetCountryList 2 single"},
        {[&] { return l.SetTollFactorTable(table.v); }, "SetTollFactorTable 3"},
        {[&] { return l.GetTollFactorTable(&table.v); }, "GetTollFactorTable"},
        {[&] { return l.ResetTollFactorTable(); }, "ResetTollFactorTable"},
        {[&] { return l.put_CurrentScenario(40, 1000); }, "PutCurrentScenario 40 1000"},
        {[&] { return l.get_CurrentScenario(276, &scenario); }, "GetCurrentScenario 276"},
        {[&] { return l.GetScenarioList(4, &table.v); }, "GetScenarioList 4"},
        {[&] { return l.AutoSelectScenarioForAllCountries(40603.5); },
         "AutoSelectScenarioForAllCountries 40603"},
        {[&] { return l.put_AutoSelectScenarioOnRouting(VARIANT_TRUE); },
         "PutAutoSelectScenarioOnRouting -1"},
        {[&] { return l.get_AutoSelectScenarioOnRouting(&flag); },
         "GetAutoSelectScenarioOnRouting"},
        {[&] { return l.put_EmissionDataPath(folder.Get()); }, "PutEmissionDataPath /data"},
        {[&] { return l.get_EmissionDataPath(&text); }, "GetEmissionDataPath"},
        {[&] { return l.put_Version(9); }, "PutEmissionVersion 9"},
        {[&] { return l.GetTotalEmissions(r, 4, &table.v); }, "GetTotalEmissions 4"},
        {[&] { return l.GetVehicleEmissions(r, 2, &table.v); }, "GetVehicleEmissions 2"},
        {[&] { return l.GetTotalEmissionsByVersion(r, 1, 8, &values); },
         "GetTotalEmissionsByVersion 1 8"},
        {[&] { return l.GetSectionEmissionsByVersion(r, 1, 2, 4, &values); },
         "GetSectionEmissionsByVersion 1 2 4"},
        {[&] { return l.GetVehicleEmissionsByVersion(r, 3, 2, &values); },
         "GetVehicleEmissionsByVersion 3 2"},
        {[&] { return l.GetCENEmissionsFactors(2, 10, &values); }, "GetCENEmissionsFactors 2 10"},
        {[&] { return l.GetEmissionsFactorsByVersion(8, 1, 5, &values); },
         "GetEmissionsFactorsByVersion 8 1 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.call(), 7);
        // Looks at the newest line only. A call that never reached the double would leave the line
        // of the case before it, which differs, and so would fail here.
        EXPECT_EQ(extensions->record.Lines().back(), c.line);
    }
    // Stands outside the table because the out value is checked as well: the 16 written by the
    // double has to arrive in the caller's variable.
    LONG version = 0;
    EXPECT_EQ(l.get_Version(&version), 7);
    EXPECT_EQ(version, 16);
    // The double would have answered 7, so E_POINTER shows that the lister itself refuses a
    // missing out pointer.
    EXPECT_EQ(l.get_Version(static_cast<LONG*>(nullptr)), E_POINTER);
}

TEST_F(ListerExtensionsTest, WithoutInstalledExtensionsTheMethodsAreNotImplemented) {
    // Takes effect on a lister that already exists, so the tests may exchange the extensions after
    // set-up. The second withdrawal in TearDown changes nothing more.
    rtg::SetListerExtensions(nullptr);
    ComPtr<IRoute> route = NewRoute();
    Variant list;
    EXPECT_EQ(lister->GetCountryListSumedUp(route.Get(), 0, &list.v), E_NOTIMPL);
    EXPECT_EQ(lister->ResetTollFactorTable(), E_NOTIMPL);
    EXPECT_EQ(lister->put_Version(1), E_NOTIMPL);
    // The calculation goes on without a scenario choice.
    EXPECT_EQ(lister->CalcRouteExtended(route.Get(), FALSE), S_OK);
}

TEST_F(ListerExtensionsTest, TheNewInterfacesAreTheListersOwnWithoutErrorInfoSupport) {
    const IID* iids[] = {&IID_IConfigureToll_5_5_1_23,
                         &IID_IConfigureToll_5_6_0_79,
                         &IID_IConfigureToll,
                         &IID_IEmissionCalculation_5_6_1_13,
                         &IID_IEmissionCalculation_5_6_2_39,
                         &IID_IEmissionCalculation};
    // COM requires that asking any interface of an object for IUnknown gives the same pointer each
    // time. That pointer is the yardstick for telling whether an interface belongs to the lister
    // or to some helper object.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(lister->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    for (const IID* iid : iids) {
        ComPtr<IUnknown> asked;
        ASSERT_EQ(lister->QueryInterface(*iid, asked.PutVoid()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
        // S_FALSE means that the lister does not promise error information for this interface,
        // although it does answer QueryInterface for it.
        EXPECT_EQ(lister->InterfaceSupportsErrorInfo(*iid), S_FALSE);
    }
    // Through the interface the vtable slot reaches the lister's method.
    ComPtr<IConfigureToll> toll;
    // The calls in the table above go to the class directly and would not notice a method missing
    // from the interface's table. This one goes through the interface pointer.
    ASSERT_EQ(lister->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(toll->get_AutoSelectScenarioOnRouting(&flag), 7);
    EXPECT_EQ(extensions->record.Lines().back(), "GetAutoSelectScenarioOnRouting");
}

// An exception must not cross a COM method. The lister has to turn it into a result code and leave
// the text in the thread's error information.
TEST_F(ListerExtensionsTest, EscapingFailureBecomesAnErrorOfTheMethod) {
    // Overrides a single method and leaves the rest to the base class. The override may be private
    // because it is called through ListerExtensions.
    class Throwing final : public rtg::ListerExtensions {
        HRESULT ResetTollFactorTable(rtg::CRouteLister&) override {
            throw rtg::RtgException(-5, ExtBSTR(u"table broken"));
        }
    };
    rtg::SetListerExtensions(std::make_shared<Throwing>());
    // -5 is the code carried by the exception. Getting it back shows that the code is kept and not
    // replaced by a general E_FAIL.
    EXPECT_EQ(lister->ResetTollFactorTable(), -5);
    const std::string text = ErrorTextOf(fixtures::TakeThreadError().description);
    EXPECT_NE(text.find("table broken"), std::string::npos) << text;
    // The thrown text does not contain the method's name, so finding it here shows that the lister
    // added it to the description.
    EXPECT_NE(text.find("ResetTollFactorTable"), std::string::npos) << text;
}

TEST_F(ListerExtensionsTest, CalculationChoosesTheScenariosFirstAndStopsWhenThatFails) {
    ComPtr<IRoute> route = NewRoute();
    // The router is held during the first calculation, which is cancelled before the release. That
    // part of the test is about the scenario choice and not about a finished route.
    router.Hold();
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), FALSE), S_OK);
    // Compares the whole record: the choice ran exactly once and no other extension method was
    // called.
    EXPECT_EQ(extensions->record.Lines(), std::vector<std::string>{"AutoSelectScenarios"});
    lister->CancelRouteCalculation(route.Get());
    router.Release();

    ComPtr<IRoute> second = NewRoute();
    extensions->failScenarios = true;
    // Counted after the first calculation, so the comparison below sees just what the second one
    // adds.
    const size_t posts = router.Posts().size();
    // The exception of the scenario choice ends the calculation with its own code, E_FAIL, and its
    // text reaches the caller.
    EXPECT_EQ(lister->CalcRouteExtended(second.Get(), FALSE), E_FAIL);
    EXPECT_NE(ErrorTextOf(fixtures::TakeThreadError().description).find("no scenario"),
              std::string::npos);
    // The choice comes before the post, so a failure there must leave nothing queued at the
    // router. The lister must not stay busy either, since no router answer would come to end that
    // state.
    EXPECT_EQ(router.Posts().size(), posts);
    EXPECT_FALSE(lister->IsBusy());
}

// Follows one route through three states: without a corridor, with one, and without one again.
// NeedsRouteLists is asked in each state, because its answer has to change with the corridor the
// route holds.
TEST_F(ListerExtensionsTest, CorridorObjectIsKeptByTheRouteAndMakesItsListsNeeded) {
    ComPtr<IRoute> route = NewRoute();
    rtg::CRoute& object = RouteObject(route.Get());
    EXPECT_FALSE(rtg::CRouteLister::NeedsRouteLists(object));
    ComPtr<Corridor> corridor = MakeComObject<Corridor>();
    ASSERT_EQ(lister->put_CorridorObject(route.Get(), corridor.Get()), S_OK);
    EXPECT_TRUE(rtg::CRouteLister::NeedsRouteLists(object));
    ComPtr<ICorridorObject> back;
    ASSERT_EQ(lister->get_CorridorObject(route.Get(), back.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(back.Get(), static_cast<ICorridorObject*>(corridor.Get()));
    // The route does have a corridor at this point, so E_POINTER can only be about the missing out
    // pointer.
    EXPECT_EQ(lister->get_CorridorObject(route.Get(), nullptr), E_POINTER);

    // Null is a valid argument that takes the corridor away, after which the lists are no longer
    // needed on its account.
    ASSERT_EQ(lister->put_CorridorObject(route.Get(), nullptr), S_OK);
    EXPECT_FALSE(rtg::CRouteLister::NeedsRouteLists(object));
    back.Reset();
    // Having no corridor is not an error: the call answers S_OK with a null object.
    ASSERT_EQ(lister->get_CorridorObject(route.Get(), back.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(back.Get(), nullptr);
}

TEST_F(ListerExtensionsTest, CorridorObjectOfAStrangerRouteIsRefused) {
    ComPtr<rtg::CRouteLister> other(new rtg::CRouteLister());
    // The lister is made with plain new here, so the test has to call FinalConstruct itself before
    // it can use the object.
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ComPtr<IRoute> stranger;
    ASSERT_EQ(other->CreateNewRoute(stranger.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<Corridor> corridor = MakeComObject<Corridor>();
    // The refusal is S_FALSE, a success code. A caller that checks with SUCCEEDED would miss it,
    // though the error text is set all the same.
    EXPECT_EQ(lister->put_CorridorObject(stranger.Get(), corridor.Get()), S_FALSE);
    EXPECT_NE(ErrorTextOf(fixtures::TakeThreadError().description).find("Unknown Route object"),
              std::string::npos);
    // The out value is written also when the call is refused: what the caller left in it is
    // not answered back as an object.
    ICorridorObject* none = corridor.Get();
    // Reading from a stranger route is refused with a real failure, unlike the S_FALSE of the
    // write.
    EXPECT_EQ(lister->get_CorridorObject(stranger.Get(), &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    // Asks the lister that owns the route, to make sure the refused write did not reach the route
    // object after all.
    EXPECT_FALSE(rtg::CRouteLister::NeedsRouteLists(*other->FindRouteInList(stranger.Get())));
}

TEST_F(ListerExtensionsTest, AttachedPresenterIsHandedToTheExtensions) {
    ComPtr<Presenter> presenter = MakeComObject<Presenter>(7);
    lister->SetMapPresenter(static_cast<ILanguageID*>(presenter.Get()));
    lister->SetMapPresenter(nullptr);
    // The record holds one line after two calls, so taking the presenter away with null is not
    // reported to the extensions.
    EXPECT_EQ(extensions->record.Lines(), std::vector<std::string>{"MapPresenterAttached"});
}

TEST_F(ListerExtensionsTest, DestroyedRouteLeavesEveryRoutingViewOfTheLayer) {
    // The layer hands its views out through the kernel's enumerator class.
    const mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    // This route stays in the lister. Were the views told of it too, their count of removed routes
    // would be 2 and not 1.
    ComPtr<IRoute> kept = NewRoute();
    ComPtr<IRoute> destroyed = NewRoute();
    ComPtr<RoutingView> first = MakeComObject<RoutingView>();
    // Inserted between the two routing views on purpose: a view without IRoutingView2 has to be
    // skipped without ending the walk, or the second routing view would not hear of the route.
    ComPtr<LayerView> plain = MakeComObject<LayerView>();
    ComPtr<RoutingView> second = MakeComObject<RoutingView>();
    for (ILayerView* view :
         {static_cast<ILayerView*>(first.Get()), static_cast<ILayerView*>(plain.Get()),
          static_cast<ILayerView*>(second.Get())}) {
        ASSERT_EQ(lister->InsertLayerView(view), S_OK);
    }
    IUnknown* identity = nullptr;
    ASSERT_EQ(destroyed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The reference is given back at once because the pointer serves only as an address to
    // compare. `destroyed` keeps the object alive, so the address stays valid.
    identity->Release();

    ASSERT_EQ(lister->DestroyRoute(destroyed.Get(), TRUE, 0), S_OK);
    ComPtr<IUnknown> asked;
    for (RoutingView* view : {first.Get(), second.Get()}) {
        // Has to be an ASSERT, since the next line reads element 0.
        ASSERT_EQ(view->removed.size(), 1U);
        // Possible after DestroyRoute only because `destroyed` still holds a reference to the
        // route; the view has kept none.
        ASSERT_EQ(view->removed[0]->QueryInterface(IID_IUnknown, asked.PutVoid()), S_OK);
        EXPECT_EQ(asked.Get(), identity);
    }
    // A route that is no longer listed reaches no view.
    EXPECT_EQ(lister->DestroyRoute(destroyed.Get(), TRUE, 0), S_FALSE);
    // Still 1 after the second DestroyRoute: the refused call added no further notice.
    EXPECT_EQ(first->removed.size(), 1U);
    for (ILayerView* view :
         {static_cast<ILayerView*>(first.Get()), static_cast<ILayerView*>(plain.Get()),
          static_cast<ILayerView*>(second.Get())}) {
        // S_OK for all three views shows that destroying a route leaves the views themselves in
        // the layer.
        EXPECT_EQ(lister->RemoveLayerView(view), S_OK);
    }
}

} // namespace
