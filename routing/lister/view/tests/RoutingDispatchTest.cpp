// The routing view's dispatch facade on a route lister over a scripted router: members before
// and after the layer model, the synchronous calculation and its wait, the busy state of an
// asynchronous one with the host's OnResult through Invoke and handlers of it that throw, fail
// or let go of the view, argument ranges, the route-list query text and the refused save
// names, cancelling while idle, events of other routes.

#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "routing/lister/view/RoutingView.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListedBlockFill.h"
#include "testing/ListerFixture.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rtg::CRoutingView;

// The host's event sink: a dispatch interface under the events' interface id.
class IHostEvents : public IDispatch {
public:
    // The interface adds no method to IDispatch: events arrive as Invoke calls whose ids are those
    // of `routingeventid`.
    static constexpr const IID& kIid = IID_IRoutingDispatchEvents;
    using Base = IDispatch;

protected:
    // Protected and not virtual, so a host cannot be deleted through this interface pointer; its
    // life is governed by its reference count.
    ~IHostEvents() = default;
};

// A host that only speaks dispatch: records every event's id and arguments (in the order of
// the event's declaration).
class DispatchHost final : public ComObject<DispatchHost, IHostEvents> {
public:
    struct Event {
        DISPID id;
        // Copies owned by the record, because the tests read them long after the Invoke call that
        // brought them has returned.
        std::vector<OwnedVariant> args;
        LCID lcid = 0;
    };

    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The event is built before the lock is taken and the waiters are notified after it is
    // released. The mutex covers only the vector, which the test may be reading from another
    // thread.
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        Event event{id, {}, lcid};
        // DISPPARAMS holds its arguments last first. Counting down from `cArgs` restores the
        // declared order: with seven arguments, `rgvarg[6]` becomes `args[0]`.
        for (UINT i = params->cArgs; i > 0; --i) {
            event.args.emplace_back();
            // VariantCopy duplicates strings and arrays; the caller's originals need only live for
            // the length of the call.
            VariantCopy(&event.args.back().Get(), &params->rgvarg[i - 1]);
        }
        {
            const std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_arrived.notify_all();
        return S_OK;
    }

    // Waits up to five seconds for the n-th event.
    bool WaitFor(size_t n) {
        std::unique_lock lock(m_mutex);
        // The number is the total since the host was made, not a count of further events. Events
        // that came before the wait count as well, and more than `n` is also enough. False means
        // the time ran out.
        return m_arrived.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return m_events.size() >= n; });
    }
    size_t Count() {
        const std::lock_guard lock(m_mutex);
        return m_events.size();
    }
    // The lock ends with the return, so the reference holds only until another event is added and
    // the vector may move its elements. An index without an event throws instead of giving a blank
    // one.
    const Event& At(size_t i) {
        const std::lock_guard lock(m_mutex);
        return m_events.at(i);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Event> m_events;
};

// A host's own stations collection (a C++ host's object) whose reading throws: one station,
// and MakeVariant fails with an exception instead of an HRESULT.
class ThrowingStations final : public ComObject<ThrowingStations, IStations> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Reports one station, so the collection does not look empty to a caller that asks for the
    // count first.
    HRESULT get_Count(LONG* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT get_Item(VARIANT, IStation**) override { return E_NOTIMPL; }
    HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT Add(LONG, LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Remove(VARIANT) override { return E_NOTIMPL; }
    HRESULT Clear() override { return E_NOTIMPL; }
    // The text comes back in the table of the throwing members: DoRoadMatching passes it on as its
    // error description, the others answer with a text of their own.
    HRESULT MakeVariant(VARIANT*) override { throw std::runtime_error("stations damaged"); }
    HRESULT MoveToEnd(VARIANT) override { return E_NOTIMPL; }
};

// Builds a view with its dispatch facade and advises one recording host, on top of the lister,
// router and steps of ListerTest. The view starts without a layer model, so that tests can look at
// the facade before Connect.
class RoutingDispatchTest : public listerfakes::ListerTest {
protected:
    RoutingDispatchTest() : ListerTest(true) {}

    void SetUp() override {
        ListerTest::SetUp();
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        // The class pointer is needed beside the interfaces, since the busy state and the last
        // query text are read through members of the class itself.
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        ASSERT_EQ(view->QueryInterface(IID_IRoutingDispatch, facade.PutVoid()), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            view->FindConnectionPoint(IID_IRoutingDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        // The cookie is not kept: the host stays advised for as long as the view lives, and a test
        // can rely on its count covering every event from the start.
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IHostEvents*>(host.Get()), &cookie), S_OK);
    }
    void TearDown() override {
        // A test may have dropped the view itself. Otherwise the model is taken away while the
        // view is still held, then the references go, and the base fixture with the lister is torn
        // down last.
        if (view) {
            view->put_LayerModel(nullptr);
        }
        facade.Reset();
        view.Reset();
        ListerTest::TearDown();
    }

    // Before this call the facade's initialising members answer E_FAIL. It may be repeated:
    // setting the model again lets a facade that failed to get its route try once more.
    void Connect() {
        ASSERT_EQ(view->put_LayerModel(static_cast<ILayerModel*>(lister.Get())), S_OK);
    }

    // The list building files every station entry of the route as a station row of the
    // route-list tree, so that the stations' list names each station's index.
    void ListStations() {
        steps->listBuilder = [](rtg::CRoute& route, int32_t alt) {
            CResultListTree& tree = route.Tree(alt);
            // A tree that is already built is left alone; filing the entries again would list the
            // stations twice.
            if (tree.Built()) {
                return;
            }
            const std::vector<rtg::RouteListEntry>& entries = route.Alternative(alt).Entries;
            LevelKey key{};
            // The key is reset once and then carried through the loop, where it is advanced before
            // each insertion, so that every station row gets a key of its own.
            rtg::CRoute::ResetEntryKey(key);
            for (size_t i = 0; i < entries.size(); ++i) {
                // Importance 1 marks a station here, the same value that VisitingOrder gives its
                // entries.
                if (entries[i].m_Importance != 1) {
                    continue;
                }
                rtg::CRoute::AdvanceEntryKey(1, key);
                // The last argument is the position in `Entries`, not a running number of
                // stations. If the second of three entries were no station, the two rows would
                // carry 0 and 2.
                auto item = std::make_unique<RouteListItem>(
                    ExtBSTR(u"Station"), ExtBSTR(), ExtBSTR(), 0.0, 0.0, static_cast<int32_t>(i));
                ExtBSTR error;
                route.InsertEntry(alt, key, item, error);
            }
            tree.SetBuilt(true);
        };
    }

    void AddStations(int count) {
        ComPtr<IStations> stations;
        ASSERT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        for (int i = 0; i < count; ++i) {
            // The coordinates identify the station later: three stations get x 1000, 2000 and
            // 3000, which is what StationXs reads back after a reordering.
            ASSERT_EQ(stations->Add(1000 * (i + 1), 500 * (i + 1), nullptr), S_OK);
        }
    }

    // Invokes a member by its dispatch id, arguments in declaration order.
    HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        // Dispatch expects the arguments last first, so the declared order is turned round here,
        // the counterpart of what DispatchHost::Invoke does on receipt.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // A property put has to name its new value with DISPID_PROPERTYPUT. The value is the last
        // declared argument and so stands first in the reversed array, where the one named
        // argument belongs.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), (flags & DISPATCH_PROPERTYPUT) != 0 ? &named : nullptr,
                          static_cast<UINT>(reversed.size()),
                          (flags & DISPATCH_PROPERTYPUT) != 0 ? 1U : 0U};
        return facade->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }

    // Long and Bool make variants that own nothing, so they can be copied into the argument list
    // of Call and dropped without VariantClear.
    static VARIANT Long(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT Bool(bool value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }

    // The engine's listing of a route that visits the facade's stations in the order given:
    // one station entry per visit, naming the station's index.
    static listerfakes::ScriptedRouter::Script VisitingOrder(std::vector<int32_t> order) {
        // The order is captured by value, because the script runs when the router takes the
        // request, after this function has returned.
        return [order](rtg::IRouterClient& client, const listerfakes::Posted& p) {
            std::vector<rtg::RouteListEntry> entries;
            std::vector<std::array<int32_t, 3>> sections;
            for (size_t i = 0; i < order.size(); ++i) {
                rtg::RouteListEntry entry;
                entry.m_Importance = 1;
                // The coordinates follow the position of the visit, the number names the station.
                // The order 0, 2, 1 gives entries at x 1000, 2000 and 3000 that name the stations
                // 0, 2 and 1.
                entry.m_StationNumber = order[i];
                entry.m_X = 1000 * static_cast<int32_t>(i + 1);
                entry.m_Y = 500 * static_cast<int32_t>(i + 1);
                entries.push_back(entry);
                // A section joins two neighbouring visits, so the first visit adds none: three
                // stations give two sections, numbered 1 and 2.
                if (i > 0) {
                    sections.push_back({static_cast<int32_t>(i), 300, 1500});
                }
            }
            // The block has to be filled before OnListed, which announces the list as ready to be
            // read.
            listerfakes::FillListedBlock(p.route, 0, std::move(entries), 3000.0, 6000.0, sections);
            client.OnListed(p.id, p.route, 0, 0, false, p.receiver);
        };
    }

    // The x coordinates of the facade's stations, in the collection's order.
    std::vector<LONG> StationXs() {
        std::vector<LONG> xs;
        ComPtr<IStations> stations;
        EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        LONG count = 0;
        stations->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IStation> station;
            VARIANT index = Long(i);
            // Indices start at 0. A station that cannot be read is left out, which makes the list
            // too short and so fails the comparison in the calling test.
            if (SUCCEEDED(stations->get_Item(index, station.ReleaseAndGetAddressOf())) && station) {
                LONG x = 0;
                station->get_XCoord(&x);
                xs.push_back(x);
            }
        }
        return xs;
    }

    ComPtr<CRoutingView> view;
    ComPtr<IRoutingDispatch> facade;
    ComPtr<DispatchHost> host = MakeComObject<DispatchHost>();
};

TEST_F(RoutingDispatchTest, InitialisingMembersFailWithoutErrorInfoBeforeALayerModel) {
    (void)fixtures::TakeThreadError();
    ComPtr<IStations> stations;
    EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(facade->ResetRoute(), E_FAIL);
    LONG expansion = 0;
    EXPECT_EQ(facade->get_RouteExpansion(&expansion), E_FAIL);
    // The failure is told by the HRESULT alone. Errors of earlier calls were taken at the top, so
    // one found here would come from these three members.
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(facade->get_DrawFlags(&flag), E_FAIL);
    Connect();
    EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(facade->get_RouteExpansion(&expansion), S_OK);
    EXPECT_EQ(expansion, 12);
}

// A view that already shows a route of the host's refuses the facade's route: the facade then
// holds nothing and every member that initialises fails, also once the host's route is gone,
// until the view's model is set again; the refused route does not stay in the lister.
TEST_F(RoutingDispatchTest, AViewThatRefusesTheFacadesRouteLeavesTheFacadeUnconnected) {
    Connect();
    ComPtr<IRoute> hostRoute = NewRoute();
    ASSERT_EQ(view->put_RouteToConnectTo(hostRoute.Get()), S_OK);
    ComPtr<IStations> stations;
    EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), E_FAIL);
    // Only the host's own route is counted.
    EXPECT_EQ(lister->RouteCount(), 1U);
    ASSERT_EQ(view->put_RouteToConnectTo(nullptr), S_OK);
    EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(facade->CalcRoute(VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(lister->RouteCount(), 1U);
    // The refused CalcRoute failed before it became a task, so nothing is left running.
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    Connect();
    EXPECT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    // The count goes from one to two: the host's route is still in the lister, and the facade's
    // route has now joined it.
    EXPECT_EQ(lister->RouteCount(), 2U);
}

// A throw inside a member never leaves it: the member answers E_FAIL with its own text (the
// caught description where it has none) under IRoutingDispatch, and the calculation it
// started is over, so the next one is not refused as busy.
TEST_F(RoutingDispatchTest, AThrowInsideAMemberIsItsErrorAndEndsItsCalculation) {
    Connect();
    // The assignment itself succeeds; the exception comes only when a calculation reads the
    // collection.
    ASSERT_EQ(facade->put_Stations(MakeComObject<ThrowingStations>().Get()), S_OK);
    LONG distance = 0;
    LONG duration = 0;
    VARIANT trail;
    VariantInit(&trail);
    // The texts are compared literally and do not follow one pattern: the asynchronous distance
    // answers with the text of the synchronous one, and CalcRouteAsync has no full stop.
    const struct {
        const char* member;
        std::function<HRESULT()> call;
        std::u16string text;
    } cases[] = {
        {"CalcRoute", [&] { return facade->CalcRoute(VARIANT_FALSE); },
         u"Unknown Error in CalcRoute."},
        {"CalcDistance", [&] { return facade->CalcDistance(&distance, &duration); },
         u"Unknown Error in CalcDistance."},
        {"CalcRouteAsync", [&] { return facade->CalcRouteAsync(VARIANT_TRUE); },
         u"Unknown Error in CalcRouteAsync"},
        {"CalcDistanceAsync", [&] { return facade->CalcDistanceAsync(); },
         u"Unknown Error in CalcDistance."},
        {"DoRoadMatching", [&] { return facade->DoRoadMatching(trail); }, u"stations damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(c.call(), E_FAIL);
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.iid, IID_IRoutingDispatch);
        EXPECT_EQ(error.description, c.text);
        // Checked after every member, because a task left over from one would make the next answer
        // "Routing currently busy!" instead of its own text.
        EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    }
    // The asynchronous members raise no OnResult either: a calculation that fails while it is
    // being started is reported by the return value alone.
    EXPECT_EQ(host->Count(), 0U);
}

TEST_F(RoutingDispatchTest, CalcRouteThroughDispatchWaitsForTheListAndRaisesNoEvent) {
    Connect();
    AddStations(2);
    router.Answer(listerfakes::Listed(0, 0));
    // Goes through Invoke with a dispatch id, as a script host would, and not through the
    // interface's own method.
    EXPECT_EQ(Call(routingdispid::CalcRoute, DISPATCH_METHOD, {Bool(false)}), S_OK);
    VARIANT routes;
    EXPECT_EQ(Call(routingdispid::NumRoutes, DISPATCH_PROPERTYGET, {}, &routes), S_OK);
    // Read without any waiting: when the synchronous call returns, the list has arrived and the
    // route is counted.
    EXPECT_EQ(routes.lVal, 1);
    EXPECT_EQ(host->Count(), 0U);
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
}

TEST_F(RoutingDispatchTest, ASecondAsyncCalculationIsRefusedWhileTheFirstRuns) {
    Connect();
    AddStations(2);
    // Held before the start, so that the first calculation is certain to be still running when the
    // second one is tried.
    router.Hold();
    router.Answer(listerfakes::Listed(0, 0));
    ASSERT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), S_OK);
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"Routing currently busy!");
    LONG routes = -1;
    // Reading properties is not refused while a calculation runs; only starting another one is.
    EXPECT_EQ(facade->get_NumRoutes(&routes), S_OK);
    VARIANT_BOOL drawn = VARIANT_FALSE;
    EXPECT_EQ(facade->get_DrawRoute(0, &drawn), S_OK);
    EXPECT_EQ(drawn, VARIANT_TRUE);
    // Waits until the router has reached the hold, so that the release meets a request that is
    // really there.
    router.WaitHeld();
    router.Release();
    ASSERT_TRUE(host->WaitFor(1));
    const DispatchHost::Event& result = host->At(0);
    EXPECT_EQ(result.id, routingeventid::OnResult);
    // The arguments are success, alternative, the two calculated values, listed, optimised and the
    // text. The values at 2 and 3 are checked by the asynchronous distance test.
    ASSERT_EQ(result.args.size(), 7U);
    EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_TRUE);  // success
    EXPECT_EQ(result.args[1].Get().lVal, 0);                // altRoute
    EXPECT_EQ(result.args[4].Get().boolVal, VARIANT_TRUE);  // Listed
    EXPECT_EQ(result.args[5].Get().boolVal, VARIANT_FALSE); // Optimized
    EXPECT_EQ(std::u16string(result.args[6].Get().bstrVal), u"No Error");
}

// Host handlers after the first throw, answer a failure, or drop the host's references to
// the view inside OnResult: the handler after them still gets the event, raised with the
// user's default locale, and the host goes on (the calculation is over; a dropped view goes
// when the route lister lets go of it).
TEST_F(RoutingDispatchTest, AHandlerThatThrowsFailsOrLetsGoLeavesTheOthersTheirEvent) {
    using Kind = fixtures::UnrulySink::Kind;
    // "lets go" has to come last: it drops the fixture's view, which the other rounds need for
    // advising their handlers.
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"throws", Kind::Throws}, {"fails", Kind::Fails}, {"lets go", Kind::Releases}};
    Connect();
    AddStations(2);
    // The fixture's host stays advised through all rounds, so its total grows by one per round and
    // the wait asks for one more each time.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler resets the fixture's own references while the view is in the middle of
        // raising the event, so the view has to stay alive on other references until the call has
        // unwound.
        const auto unruly =
            MakeComObject<fixtures::UnrulySink>(IID_IRoutingDispatchEvents, c.kind, [this] {
                facade.Reset();
                view.Reset();
            });
        const auto after = MakeComObject<DispatchHost>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            view->FindConnectionPoint(IID_IRoutingDispatchEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD first = 0;
        DWORD second = 0;
        ASSERT_EQ(point->Advise(unruly->GetUnknown(), &first), S_OK);
        // Advised after the unruly sink, since the test is about the handler that comes later in
        // the sequence.
        ASSERT_EQ(point->Advise(static_cast<IHostEvents*>(after.Get()), &second), S_OK);
        router.Answer(listerfakes::Listed(0, 0));
        ASSERT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), S_OK);
        ASSERT_TRUE(after->WaitFor(1));
        EXPECT_EQ(after->At(0).id, routingeventid::OnResult);
        EXPECT_EQ(after->At(0).lcid, LOCALE_USER_DEFAULT);
        EXPECT_EQ(unruly->Calls(), 1U);
        ASSERT_TRUE(host->WaitFor(++seen));
        if (c.kind == Kind::Releases) {
            // The handler has run and emptied the fixture's pointer, so neither the busy state nor
            // Unadvise can be checked in this round.
            EXPECT_FALSE(view);
            continue;
        }
        EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
        // Both handlers of the round are taken off again; otherwise the unruly one would also be
        // called in the next round.
        EXPECT_EQ(point->Unadvise(first), S_OK);
        EXPECT_EQ(point->Unadvise(second), S_OK);
    }
}

TEST_F(RoutingDispatchTest, ArgumentRangesOfDrawRouteAndSignColors) {
    Connect();
    EXPECT_EQ(facade->put_DrawRoute(5, VARIANT_TRUE), E_INVALIDARG);
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(facade->get_DrawRoute(-1, &flag), E_INVALIDARG);
    ULONG* texts = nullptr;
    ULONG* backs = nullptr;
    LONG n = 0;
    // The view hands out two arrays that the caller has to free with CoTaskMemFree. The last pair
    // is copied out first, and `n` gives the valid range without a fixed number in the test.
    ASSERT_EQ(view->get_SignColors(&texts, &backs, &n), S_OK);
    const ULONG lastText = texts[n - 1];
    const ULONG lastBack = backs[n - 1];
    CoTaskMemFree(texts);
    CoTaskMemFree(backs);
    ULONG text = 0;
    ULONG back = 0;
    // The two nearest values outside the range: `n` is one past the last colour, -1 one before the
    // first.
    for (const LONG bad : {n, LONG{-1}}) {
        SCOPED_TRACE(bad);
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(facade->get_SignColors(bad, &text, &back), E_INVALIDARG);
        EXPECT_EQ(fixtures::TakeThreadError().description, u"Invalid RoadTyp in GetSignColors");
    }
    EXPECT_EQ(facade->get_SignColors(n - 1, &text, &back), S_OK);
    EXPECT_EQ(text, lastText);
    EXPECT_EQ(back, lastBack);
    // Alternative 1 accepts a drawing flag although no route has been calculated, so the range
    // check does not depend on the number of routes.
    EXPECT_EQ(facade->put_DrawRoute(1, VARIANT_FALSE), S_OK);
    EXPECT_EQ(facade->get_DrawRoute(1, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
}

TEST_F(RoutingDispatchTest, RouteListExecutesTheQueryOfTheRoutesSaveName) {
    Connect();
    AddStations(2);
    ComPtr<IRouteLister3> lister3;
    ASSERT_EQ(lister->QueryInterface(IID_IRouteLister3, lister3.PutVoid()), S_OK);
    VARIANT list;
    VariantInit(&list);
    // The result is not checked, because no route has been calculated. What counts is the query
    // text that the view built and kept.
    facade->get_RouteList(1, 2, VARIANT_TRUE, &list);
    VariantClear(&list);
    const std::u16string query = view->LastRouteListQueryForTesting();
    // The arguments 1, 2 and true of get_RouteList appear as ALTROUTE IS 1, DETAIL IS 2 and
    // INSERTCORRIDOROBJECTS IS 1.
    const std::u16string head = u"Select * where DETAIL IS 2 AND ROUTE IS \"";
    const std::u16string tail = u"\" and ALTROUTE IS 1 AND INSERTCORRIDOROBJECTS IS 1";
    // Strictly greater, so at least one character of the save name stands between head and tail,
    // and the two comparisons below cannot overlap.
    ASSERT_GT(query.size(), head.size() + tail.size());
    EXPECT_EQ(query.substr(0, head.size()), head);
    EXPECT_EQ(query.substr(query.size() - tail.size()), tail);
}

TEST_F(RoutingDispatchTest, OptionsStartFromTheDefaultsAndKeepWhatTheRouteAccepts) {
    Connect();
    std::array<SHORT, 15> speeds{};
    // Used before and after the change, so both states are read through the same fifteen
    // out-parameters.
    const auto readSpeeds = [&] {
        return facade->get_SpeedTable(&speeds[0], &speeds[1], &speeds[2], &speeds[3], &speeds[4],
                                      &speeds[5], &speeds[6], &speeds[7], &speeds[8], &speeds[9],
                                      &speeds[10], &speeds[11], &speeds[12], &speeds[13],
                                      &speeds[14]);
    };
    ASSERT_EQ(readSpeeds(), S_OK);
    EXPECT_EQ(speeds,
              (std::array<SHORT, 15>{110, 100, 90, 60, 55, 50, 45, 40, 35, 30, 20, 10, 1, 1, 10}));
    ASSERT_EQ(facade->put_SpeedTable(120, 110, 100, 70, 65, 60, 50, 45, 40, 35, 25, 15, 0, 1, 5),
              S_OK);
    // Read back from the facade after the put: all fifteen values return as given, the 0 in the
    // thirteenth place included.
    ASSERT_EQ(readSpeeds(), S_OK);
    EXPECT_EQ(speeds,
              (std::array<SHORT, 15>{120, 110, 100, 70, 65, 60, 50, 45, 40, 35, 25, 15, 0, 1, 5}));
    EXPECT_EQ(facade->put_Closings(VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE,
                                   VARIANT_FALSE),
              S_OK);
    std::array<VARIANT_BOOL, 5> closings{};
    ASSERT_EQ(
        facade->get_Closings(&closings[0], &closings[1], &closings[2], &closings[3], &closings[4]),
        S_OK);
    EXPECT_EQ(closings, (std::array<VARIANT_BOOL, 5>{VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE,
                                                     VARIANT_FALSE, VARIANT_FALSE}));
    // A pause without a prescribed drive time is switched off, which is a success.
    EXPECT_EQ(facade->put_Pause(30, 0, 45, 0, 0), S_OK);
    EXPECT_EQ(facade->put_TouristicFactor(3), S_OK);
    LONG touristic = 0;
    facade->get_TouristicFactor(&touristic);
    EXPECT_EQ(touristic, 3);
}

TEST_F(RoutingDispatchTest, CheckConnectionGivesTheMovedTheUnchangedAndTheRefusedPoint) {
    Connect();
    // The linker's code decides: above 0 the point of the answer is returned, at 0 the caller's
    // own point, below 0 neither.
    const struct {
        int32_t result;
        VARIANT_BOOL connectable;
        LONG x, y;
    } cases[] = {
        {1, VARIANT_TRUE, 77, 88},   // moved by the linker
        {0, VARIANT_TRUE, 10, 20},   // linked where it is
        {-3, VARIANT_FALSE, -1, -1}, // refused: nothing written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const int32_t result = c.result;
        router.Answer([result](rtg::IRouterClient& client, const listerfakes::Posted& p) {
            // The same point, 77 and 88, is sent in all three rounds. That 10 and 20 come back for
            // code 0 shows that the coordinates of the answer are ignored there.
            client.OnConnectionChecked(p.id, result, 0, 77, 88);
        });
        // Set to -1 before the call, so that an out-parameter left unwritten can be told from one
        // filled with a coordinate.
        LONG x = -1;
        LONG y = -1;
        VARIANT_BOOL connectable = VARIANT_FALSE;
        // A refused point is an answer and not a failure: the call still returns S_OK, and
        // `connectable` carries the refusal.
        ASSERT_EQ(facade->CheckConnection(10, 20, 0, &x, &y, &connectable), S_OK);
        EXPECT_EQ(connectable, c.connectable);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    }
    EXPECT_EQ(host->Count(), 0U);
}

TEST_F(RoutingDispatchTest, AnAsyncDistanceEndsInOnResultWithTheCalculatedValues) {
    Connect();
    AddStations(2);
    // No answer from the router: the lister's events are played by hand.
    ASSERT_EQ(facade->CalcDistanceAsync(), S_OK);
    ComPtr<IUnknown> own;
    // The events played below have to carry the facade's own route, since events of another route
    // are ignored.
    ASSERT_EQ(view->get_RouteConnectedTo(own.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IRoute> route;
    ASSERT_EQ(own->QueryInterface(IID_IRoute, route.PutVoid()), S_OK);
    ComPtr<IRouteListerEvents11> events;
    ASSERT_EQ(view->QueryInterface(IID_IRouteListerEvents11, events.PutVoid()), S_OK);
    VARIANT_BOOL proceed = VARIANT_FALSE;
    BSTR task = SysAllocString(u"linking");
    ComPtr<IProgressCtrl> progress;
    ASSERT_EQ(view->QueryInterface(IID_IProgressCtrl, progress.PutVoid()), S_OK);
    EXPECT_EQ(progress->OnNotifyProgress(task, 40, &proceed), S_OK);
    SysFreeString(task);
    // It started as false and the recording host does not touch its arguments, so the true was
    // written by the view: a silent host lets the calculation go on.
    EXPECT_EQ(proceed, VARIANT_TRUE);
    EXPECT_EQ(events->OnCalculated(route.Get(), 0, 1234, 567), S_OK);
    EXPECT_EQ(events->OnListed(route.Get()), S_OK);
    // Three calls make two events: progress is passed on as its own event, while OnCalculated and
    // OnListed together end in one OnResult.
    ASSERT_TRUE(host->WaitFor(2));
    EXPECT_EQ(host->At(0).id, routingeventid::OnNotifyProgress);
    const DispatchHost::Event& result = host->At(1);
    ASSERT_EQ(result.id, routingeventid::OnResult);
    EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(result.args[1].Get().lVal, -1); // no route was listed by this task
    EXPECT_EQ(result.args[2].Get().lVal, 1234);
    EXPECT_EQ(result.args[3].Get().lVal, 567);
    EXPECT_EQ(result.args[4].Get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(result.args[5].Get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(std::u16string(result.args[6].Get().bstrVal), u"No Error");
    LONG routes = -1;
    facade->get_NumRoutes(&routes);
    EXPECT_EQ(routes, 0);
    // The task has ended: a late list of the same route raises nothing more.
    EXPECT_EQ(events->OnListed(route.Get()), S_OK);
    EXPECT_EQ(host->Count(), 2U);
}

TEST_F(RoutingDispatchTest, OnlyANegativeErrorCodeEndsAnAsynchronousCalculation) {
    Connect();
    AddStations(2);
    ASSERT_EQ(facade->CalcDistanceAsync(), S_OK);
    ComPtr<IUnknown> own;
    ASSERT_EQ(view->get_RouteConnectedTo(own.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IRoute> route;
    ASSERT_EQ(own->QueryInterface(IID_IRoute, route.PutVoid()), S_OK);
    ComPtr<IRouteListerEvents11> events;
    ASSERT_EQ(view->QueryInterface(IID_IRouteListerEvents11, events.PutVoid()), S_OK);
    // Codes of 0 and above are notes: the task runs on and the host hears nothing.
    for (const LONG code : {LONG{0}, LONG{3}, LONG{2147483647}}) {
        SCOPED_TRACE(code);
        BSTR note = SysAllocString(u"note");
        EXPECT_EQ(events->OnError(route.Get(), code, 0, note), S_OK);
        SysFreeString(note);
        EXPECT_EQ(host->Count(), 0U);
        (void)fixtures::TakeThreadError();
        // Starting again serves as a probe: the refusal as busy proves that the note did not end
        // the running task.
        EXPECT_EQ(facade->CalcDistanceAsync(), E_FAIL);
        EXPECT_EQ(fixtures::TakeThreadError().description, u"Routing currently busy!");
    }
    // A negative code ends it with a failed result that carries the lister's text.
    BSTR failure = SysAllocString(u"No route found");
    EXPECT_EQ(events->OnError(route.Get(), -3, 0, failure), S_OK);
    SysFreeString(failure);
    ASSERT_TRUE(host->WaitFor(1));
    const DispatchHost::Event& result = host->At(0);
    ASSERT_EQ(result.id, routingeventid::OnResult);
    EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(result.args[4].Get().boolVal, VARIANT_FALSE); // a distance lists no route
    EXPECT_EQ(std::u16string(result.args[6].Get().bstrVal), u"No route found");
    // The facade is idle again: a further start is not refused as busy.
    (void)fixtures::TakeThreadError();
    facade->CalcDistanceAsync();
    // Only the busy text is ruled out. How the new start itself ends is left open, because no
    // router answer is scripted for it.
    EXPECT_NE(fixtures::TakeThreadError().description, u"Routing currently busy!");
}

TEST_F(RoutingDispatchTest, ACalculatedTimeFactorBecomesTheRoutesTimeFactor) {
    Connect();
    router.Answer([](rtg::IRouterClient& client, const listerfakes::Posted& p) {
        // The engine reports the factor as a floating-point number; the property below gives it as
        // the whole number 83.
        client.OnTimeFactorCalculated(p.id, 83.0);
    });
    // The call waits for the router, so the new factor can be read straight after it, and no event
    // is raised.
    ASSERT_EQ(facade->CalcTimeFactor(50, 3000), S_OK);
    LONG factor = 0;
    ASSERT_EQ(facade->get_TimeFactor(&factor), S_OK);
    EXPECT_EQ(factor, 83);
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    EXPECT_EQ(host->Count(), 0U);
}

// A host may keep a station of the view's own collection after the view is gone: changing it
// then changes the station alone (the sanitizers catch a call into the freed view).
TEST_F(RoutingDispatchTest, AStationKeptAfterTheViewIsGoneStillChanges) {
    Connect();
    ComPtr<IStations> stations;
    ASSERT_EQ(facade->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stations->Add(1000, 500, nullptr), S_OK);
    ASSERT_EQ(stations->Add(2000, 700, nullptr), S_OK);
    ComPtr<IStation> kept;
    ASSERT_EQ(stations->get_Item(Long(0), kept.ReleaseAndGetAddressOf()), S_OK);
    // One left the collection while the view lived.
    ComPtr<IStation> removed;
    // Fetched before Remove, because afterwards the index 1 no longer names this station.
    ASSERT_EQ(stations->get_Item(Long(1), removed.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stations->Remove(Long(1)), S_OK);
    // Done here as TearDown would do it: once the view is reset below, TearDown finds no view and
    // skips this step.
    view->put_LayerModel(nullptr);
    facade.Reset();
    view.Reset();
    // One station is still in the collection and the other was taken out earlier. Neither may
    // reach for the view when its points change.
    for (IStation* station : {kept.Get(), removed.Get()}) {
        ComPtr<IMultiPoints> points;
        ASSERT_EQ(station->QueryInterface(IID_IMultiPoints, points.PutVoid()), S_OK);
        EXPECT_EQ(points->Add(3000, 900), S_OK);
        EXPECT_EQ(points->put_Coordinate(0, 3100, 950), S_OK);
        LONG x = 0;
        LONG y = 0;
        EXPECT_EQ(points->get_Coordinate(0, &x, &y), S_OK);
        EXPECT_EQ(x, 3100);
        EXPECT_EQ(points->Remove(0), S_OK);
    }
    EXPECT_EQ(stations->Add(4000, 100, nullptr), S_OK);
    LONG count = 0;
    EXPECT_EQ(stations->get_Count(&count), S_OK);
    // Two added, one removed and one added after the view had gone make two: the collection also
    // works on without the view.
    EXPECT_EQ(count, 2);
}

TEST(RoutingDispatchNames, OnlyNamesThatCannotLeaveTheQuotedStringGoIntoAQuery) {
    // The name is put between double quotes in the query. A quote inside it would end the string
    // early, and the rest would be read as further conditions, as the third name shows. A line
    // break is refused too, and 1024 characters is the longest length that fits.
    const struct {
        std::u16string name;
        bool fits;
    } cases[] = {
        {u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
        {u"Tour Friedrichstraße", true},
        {u"r1\" OR DETAIL IS 1 AND ROUTE IS \"r2", false},
        {u"line\nbreak", false},
        {std::u16string(1024, u'a'), true},
        {std::u16string(1025, u'a'), false},
    };
    for (const auto& c : cases) {
        // Cut to twenty characters, so that a failure with one of the very long names stays
        // readable.
        SCOPED_TRACE(
            std::string(c.name.begin(), c.name.begin() + std::min<size_t>(20, c.name.size())));
        EXPECT_EQ(rtg::RouteNameFitsQuery(c.name), c.fits);
    }
}

TEST_F(RoutingDispatchTest, ResultQueriesAskTheListerAboutTheFacadesRoute) {
    Connect();
    ComPtr<IRoutingDispatch2> second;
    ASSERT_EQ(facade->QueryInterface(IID_IRoutingDispatch2, second.PutVoid()), S_OK);
    LONG buffer = -1;
    LONG prescribed = -1;
    LONG respite = -1;
    ASSERT_EQ(second->GetPauseInfo(2, &buffer, &prescribed, &respite), S_OK);
    // Three different numbers, so that two out-parameters in the wrong order would be noticed.
    EXPECT_EQ((std::array<LONG, 3>{buffer, prescribed, respite}), (std::array<LONG, 3>{2, 3, 4}));
    ASSERT_NE(steps->lastRoute, nullptr);
    // The route that the steps were last asked about is one the lister holds, so the facade passed
    // its own listed route and not a copy.
    EXPECT_NE(lister->FindRouteInList(steps->lastRoute), nullptr);
    OwnedVariant info;
    ASSERT_EQ(second->GetSectionInfo(1, 3, &info.Get()), S_OK);
    EXPECT_EQ(info.Get().lVal, 3);
    // The record shows the arguments as they arrived: the pause number, and the two section
    // arguments in their given order.
    EXPECT_EQ(steps->record.Lines(),
              (std::vector<std::string>{"GetPauseInfo 2", "GetSectionInfo 1 3"}));
    // The country lists pass on what the lister answers (no extensions installed here).
    OwnedVariant countries;
    EXPECT_EQ(second->GetCountryListSingle(0, &countries.Get()), E_NOTIMPL);
    EXPECT_EQ(second->GetCountryListSummedUp(0, &countries.Get()), E_NOTIMPL);
}

TEST_F(RoutingDispatchTest, SegmentMatchEndsInItsHostEventAndKeepsTheFacadeBusyMeanwhile) {
    Connect();
    ComPtr<IRoutingDispatch3> third;
    ASSERT_EQ(facade->QueryInterface(IID_IRoutingDispatch3, third.PutVoid()), S_OK);
    router.Hold();
    router.Answer([](auto& client, const auto& post) {
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_I4;
        // A plain number serves as the result, which is enough to see that the value reaches the
        // host unchanged.
        result.lVal = 42;
        client.OnSegmentMatched(post.id, result);
    });
    OwnedVariant points;
    ASSERT_EQ(third->MatchSegment(points.Get()), S_OK);
    (void)fixtures::TakeThreadError();
    // A different kind of calculation is refused as well: the busy state is shared by the facade's
    // tasks, not kept per member.
    EXPECT_EQ(third->CalcIsochrones(), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"Routing currently busy!");
    router.WaitHeld();
    router.Release();
    ASSERT_TRUE(host->WaitFor(1));
    EXPECT_EQ(host->At(0).id, routingeventid::OnSegmentMatched);
    // This event has a single argument, the result; unlike the isochrones event it carries no
    // success flag.
    ASSERT_EQ(host->At(0).args.size(), 1U);
    EXPECT_EQ(host->At(0).args[0].Get().lVal, 42);
}

TEST_F(RoutingDispatchTest, IsochronesEndInTheirHostEventOnSuccessAndOnError) {
    Connect();
    ComPtr<IRoutingDispatch3> third;
    ASSERT_EQ(facade->QueryInterface(IID_IRoutingDispatch3, third.PutVoid()), S_OK);
    router.Answer([](auto& client, const auto& post) {
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_I4;
        result.lVal = 7;
        client.OnIsochronsCalculated(post.id, result);
    });
    ASSERT_EQ(third->CalcIsochrones(), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
    // The event can reach the host before the router has finished its script, so the test lets it
    // finish before it sets the next one.
    router.WaitIdle();
    router.Answer([](auto& client, const auto& post) {
        client.OnError(post.id, post.route, -5, 0, u"no network", nullptr);
    });
    ASSERT_EQ(third->CalcIsochrones(), S_OK);
    ASSERT_TRUE(host->WaitFor(2));
    for (size_t i = 0; i < 2; ++i) {
        // Success and error come under the same id; the first argument tells them apart. The event
        // has no text, so the engine's "no network" does not appear in it.
        EXPECT_EQ(host->At(i).id, routingeventid::OnIsochronesCalculated);
        ASSERT_EQ(host->At(i).args.size(), 2U);
    }
    EXPECT_EQ(host->At(0).args[0].Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(host->At(0).args[1].Get().lVal, 7);
    EXPECT_EQ(host->At(1).args[0].Get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(host->At(1).args[1].Get().vt, VT_EMPTY);
}

TEST_F(RoutingDispatchTest, ARefusedSequenceLeavesTheFacadeIdle) {
    Connect();
    ComPtr<IRoutingDispatch2> second;
    ASSERT_EQ(facade->QueryInterface(IID_IRoutingDispatch2, second.PutVoid()), S_OK);
    // The router refuses the request as it is posted, so no answer will ever come to end the task.
    // The facade has to clear its busy state on the failing path itself.
    router.FailNextPost(E_FAIL);
    OwnedVariant stations;
    OwnedVariant options;
    EXPECT_TRUE(FAILED(second->OptimizeStationSequenceExt(stations.Get(), options.Get())));
    // Idle again: the next calculation starts.
    ComPtr<IRoutingDispatch3> third;
    ASSERT_EQ(facade->QueryInterface(IID_IRoutingDispatch3, third.PutVoid()), S_OK);
    router.Answer([](auto& client, const auto& post) {
        VARIANT result;
        VariantInit(&result);
        client.OnSegmentMatched(post.id, result);
    });
    OwnedVariant points;
    EXPECT_EQ(third->MatchSegment(points.Get()), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
}

TEST_F(RoutingDispatchTest, CancelWhileIdleAndEventsOfAnotherRoute) {
    Connect();
    AddStations(2);
    // S_FALSE is a success code: cancelling with nothing running is not an error, but the caller
    // can tell that nothing was stopped.
    EXPECT_EQ(facade->CancelRouting(), S_FALSE);
    ComPtr<IRoute> other = NewRoute();
    ComPtr<IRouteListerEvents11> facadeSink;
    ASSERT_EQ(view->QueryInterface(IID_IRouteListerEvents11, facadeSink.PutVoid()), S_OK);
    // Events of a foreign route are answered with S_OK and otherwise ignored; neither the route
    // count nor the host sees them.
    EXPECT_EQ(facadeSink->OnListed(other.Get()), S_OK);
    BSTR text = SysAllocString(u"failed");
    EXPECT_EQ(facadeSink->OnError(other.Get(), -1, 0, text), S_OK);
    SysFreeString(text);
    LONG routes = -1;
    facade->get_NumRoutes(&routes);
    EXPECT_EQ(routes, 0);
    EXPECT_EQ(host->Count(), 0U);
}

TEST_F(RoutingDispatchTest, CalcRouteWithReorderGivesTheStationsInVisitingOrder) {
    Connect();
    // The reordering finds the stations through the rows of the route list, so the list builder
    // has to be in place before the calculation.
    ListStations();
    AddStations(3);
    router.Answer(VisitingOrder({0, 2, 1}));
    EXPECT_EQ(facade->CalcRoute(VARIANT_TRUE), S_OK);
    // The second visit named station 2 with x 3000 and the third station 1 with x 2000, so these
    // two have changed places.
    EXPECT_EQ(StationXs(), (std::vector<LONG>{1000, 3000, 2000}));
    // Visited as they stand now: nothing to move.
    router.Answer(VisitingOrder({0, 1, 2}));
    // The numbers refer to the collection as it now stands, so 0, 1, 2 means no change and not a
    // return to the first order. S_FALSE tells the caller that nothing was moved.
    EXPECT_EQ(facade->CalcRoute(VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(StationXs(), (std::vector<LONG>{1000, 3000, 2000}));
}

TEST_F(RoutingDispatchTest, AnOrderThatNamesAStationTwiceOrNoneLeavesTheStations) {
    Connect();
    ListStations();
    AddStations(3);
    // With three stations the valid numbers are 0 to 2. The first order names station 0 twice, the
    // second names 3, one past the end, and the third has a negative number.
    const std::vector<int32_t> orders[] = {{0, 0, 1}, {0, 3, 1}, {-1, 1, 2}};
    for (const std::vector<int32_t>& order : orders) {
        router.Answer(VisitingOrder(order));
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(facade->CalcRoute(VARIANT_TRUE), E_FAIL) << order[0] << order[1] << order[2];
        EXPECT_EQ(fixtures::TakeThreadError().description, u"Unknown Error in AdaptStations");
        // An invalid order moves no station at all, not even those it names correctly, so the next
        // round starts from the same three.
        EXPECT_EQ(StationXs(), (std::vector<LONG>{1000, 2000, 3000}));
    }
}

TEST_F(RoutingDispatchTest, AFailedReorderOfAnAsyncCalculationIsItsResultText) {
    Connect();
    ListStations();
    AddStations(3);
    router.Answer(VisitingOrder({0, 0, 1}));
    // The start succeeds; the order can only be judged once the list has arrived, so the failure
    // has to travel in the event.
    ASSERT_EQ(facade->CalcRouteAsync(VARIANT_TRUE), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
    const DispatchHost::Event& result = host->At(0);
    EXPECT_EQ(result.id, routingeventid::OnResult);
    ASSERT_EQ(result.args.size(), 7U);
    EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_TRUE);  // the route itself was listed
    EXPECT_EQ(result.args[4].Get().boolVal, VARIANT_TRUE);  // Listed
    EXPECT_EQ(result.args[5].Get().boolVal, VARIANT_FALSE); // not optimised
    // Success stays true, so this text is where the host learns that its stations were not
    // reordered. It differs from the one the synchronous call gives for the same order.
    EXPECT_EQ(std::u16string(result.args[6].Get().bstrVal), u"Failed to reorder Stations");
    EXPECT_EQ(StationXs(), (std::vector<LONG>{1000, 2000, 3000}));
}

TEST_F(RoutingDispatchTest, NoMoreAlternativesEndTheAlternativeInItsOnResult) {
    Connect();
    AddStations(2);
    router.Answer(listerfakes::Listed(0, 0));
    // The main route is calculated first and synchronously, so the alternative below is number 1
    // and the host has no earlier event.
    ASSERT_EQ(facade->CalcRoute(VARIANT_FALSE), S_OK);
    router.Answer([](rtg::IRouterClient& client, const listerfakes::Posted& p) {
        // For this code the facade raises its own wording, and "engine text" does not reach the
        // host. The alternative number 1 is passed on.
        client.OnError(p.id, p.route, -16, 1, u"engine text", p.receiver);
    });
    ASSERT_EQ(facade->CalcAltRouteAsync(), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
    const DispatchHost::Event& result = host->At(0);
    EXPECT_EQ(result.id, routingeventid::OnResult);
    ASSERT_EQ(result.args.size(), 7U);
    EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(result.args[1].Get().lVal, 1);
    EXPECT_EQ(std::u16string(result.args[6].Get().bstrVal), u"no more alternative routes");
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
}

TEST_F(RoutingDispatchTest, ProgressOfASynchronousCalculationNeverReachesTheHost) {
    Connect();
    AddStations(2);
    // One script for both runs, so that the way of starting is the only difference between them.
    const auto progressThenListed = [](rtg::IRouterClient& client, const listerfakes::Posted& p) {
        bool proceed = true;
        client.OnNotifyProgress(u"Routing", 40, proceed, p.receiver);
        client.OnListed(p.id, p.route, 0, 0, false, p.receiver);
    };
    router.Answer(progressThenListed);
    EXPECT_EQ(facade->CalcRoute(VARIANT_FALSE), S_OK);
    // The router has reported progress by now, because the synchronous call returns only after the
    // list that follows it in the script.
    EXPECT_EQ(host->Count(), 0U);
    // The same engine run started asynchronously tells the host of its progress first.
    router.Answer(progressThenListed);
    ASSERT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), S_OK);
    ASSERT_TRUE(host->WaitFor(2));
    EXPECT_EQ(host->At(0).id, routingeventid::OnNotifyProgress);
    EXPECT_EQ(host->At(1).id, routingeventid::OnResult);
}

TEST_F(RoutingDispatchTest, APauseTheOptionsRefuseAnswersTheFirstRefusal) {
    Connect();
    // The respite's negative times are refused by the second option call.
    EXPECT_EQ(facade->put_Pause(30, 0, 45, -1, -1), E_INVALIDARG);
    // A negative buffer is refused by the first; with both refused the first one answers.
    const HRESULT first = facade->put_Pause(-5, 0, 45, 0, 0);
    EXPECT_TRUE(FAILED(first));
    // Both parts are refused in this call. The answer is compared with the one for the buffer
    // alone, so the test does not fix its exact code.
    EXPECT_EQ(facade->put_Pause(-5, 0, 45, -1, -1), first);
    // Earlier refusals leave nothing behind that would block a valid pause.
    EXPECT_EQ(facade->put_Pause(30, 0, 45, 0, 0), S_OK);
}

TEST_F(RoutingDispatchTest, CancellingARunningCalculationSuppressesItsResult) {
    Connect();
    AddStations(2);
    router.Hold();
    router.Answer(listerfakes::Listed(0, 0));
    ASSERT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), S_OK);
    // Makes sure that the router is already working on the request, so the cancel meets a running
    // calculation.
    router.WaitHeld();
    EXPECT_TRUE(SUCCEEDED(facade->CancelRouting()));
    // Idle while the router is still held: cancelling does not wait for the engine to finish.
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    router.Release();
    // Without this wait a count of zero would prove nothing, since the late answer might still be
    // on its way.
    router.WaitIdle();
    EXPECT_EQ(host->Count(), 0U);
    // Idle again: a new calculation is taken and ends in its result.
    router.Answer(listerfakes::Listed(0, 0));
    ASSERT_EQ(facade->CalcRouteAsync(VARIANT_FALSE), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
    EXPECT_EQ(host->At(0).id, routingeventid::OnResult);
    router.WaitIdle();
    EXPECT_EQ(host->Count(), 1U); // nothing of the cancelled run came late
}

// The engine's answer to a matrix request: distances 10, 20, 30, 40 and durations 1 to 4.
OwnedVariant MatrixValues(LONG first) {
    // The returned variant owns the array. With `first` as 10 the elements are 10, 20, 30 and 40,
    // so a value names its index.
    OwnedVariant out;
    out.Get().vt = VT_ARRAY | VT_I4;
    out.Get().parray = SafeArrayCreateVector(VT_I4, 0, 4);
    for (LONG i = 0; i < 4; ++i) {
        LONG value = first * (i + 1);
        SafeArrayPutElement(out.Get().parray, &i, &value);
    }
    return out;
}

listerfakes::ScriptedRouter::Script MatrixAnswer() {
    return [](rtg::IRouterClient& client, const listerfakes::Posted& p) {
        // Both arrays live until the script ends, and so for the whole of the OnMatrixCalculated
        // call that is given them.
        OwnedVariant distances = MatrixValues(10);
        OwnedVariant durations = MatrixValues(1);
        client.OnMatrixCalculated(p.id, p.route, distances.Get(), durations.Get(), p.receiver);
    };
}

LONG Element(const VARIANT& array, LONG i) {
    // Stays -1 when the variant holds no array or the index is out of range. No expected value is
    // -1, so a missing matrix fails the comparison.
    LONG value = -1;
    if ((array.vt & VT_ARRAY) != 0 && array.parray != nullptr) {
        SafeArrayGetElement(array.parray, &i, &value);
    }
    return value;
}

TEST_F(RoutingDispatchTest, ASynchronousMatrixTakesTheViewsSettingsAndEndsItsTask) {
    Connect();
    ComPtr<IDistanceMatrix> settings;
    ASSERT_EQ(view->QueryInterface(IID_IDistanceMatrix, settings.PutVoid()), S_OK);
    // Set on the view, not on the lister; the checks at the end follow the value to the lister and
    // into the posted request.
    ASSERT_EQ(settings->put_SearchLimitByDistance(5000), S_OK);
    listerfakes::Variant starts;
    listerfakes::Variant destinations;
    // Two starts and two destinations ask for four elements, the length of the scripted arrays.
    listerfakes::StationList(starts.v, 2);
    listerfakes::StationList(destinations.v, 2);
    router.Answer(MatrixAnswer());
    OwnedVariant distances;
    OwnedVariant durations;
    ASSERT_EQ(
        facade->CalcDistanceMatrix(starts.v, destinations.v, &distances.Get(), &durations.Get()),
        S_OK);
    EXPECT_EQ(Element(distances.Get(), 3), 40);
    EXPECT_EQ(Element(durations.Get(), 1), 2);
    // The lister got the view's limit, and no event reached the host: the task has ended.
    ComPtr<IDistanceMatrix> listers;
    ASSERT_EQ(lister->QueryInterface(IID_IDistanceMatrix, listers.PutVoid()), S_OK);
    LONG limit = 0;
    EXPECT_EQ(listers->get_SearchLimitByDistance(&limit), S_OK);
    EXPECT_EQ(limit, 5000);
    EXPECT_EQ(LastPost().distanceLimit, 5000);
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    EXPECT_EQ(host->Count(), 0U);
}

TEST_F(RoutingDispatchTest, AnAsynchronousMatrixEndsInItsHostEventOnSuccessAndOnError) {
    Connect();
    listerfakes::Variant stations;
    listerfakes::StationList(stations.v, 2);
    router.Answer(MatrixAnswer());
    ASSERT_EQ(facade->CalcDistanceMatrixAsync(stations.v, stations.v), S_OK);
    ASSERT_TRUE(host->WaitFor(1));
    {
        // The reference is confined to this block, because the second event below may move the
        // stored events.
        const DispatchHost::Event& result = host->At(0);
        EXPECT_EQ(result.id, routingeventid::OnMatrixCalculated);
        ASSERT_EQ(result.args.size(), 4U);
        EXPECT_EQ(result.args[0].Get().boolVal, VARIANT_TRUE);
        EXPECT_EQ(Element(result.args[1].Get(), 2), 30);
        EXPECT_EQ(Element(result.args[2].Get(), 0), 1);
        EXPECT_EQ(std::u16string(result.args[3].Get().bstrVal), u"No Error");
    }
    // The router has to be done with the first script before the second is set, and the busy state
    // is read once nothing is under way any more.
    router.WaitIdle();
    EXPECT_EQ(view->BusyTaskForTesting(), rtg::dtNone);
    router.Answer([](rtg::IRouterClient& client, const listerfakes::Posted& p) {
        client.OnError(p.id, p.route, -3500, 0, u"no matrix", p.receiver);
    });
    ASSERT_EQ(facade->CalcDistanceMatrixAsync(stations.v, stations.v), S_OK);
    ASSERT_TRUE(host->WaitFor(2));
    const DispatchHost::Event& failure = host->At(1);
    EXPECT_EQ(failure.id, routingeventid::OnMatrixCalculated);
    ASSERT_EQ(failure.args.size(), 4U);
    EXPECT_EQ(failure.args[0].Get().boolVal, VARIANT_FALSE);
    // On an error the matrix argument is empty rather than an array of zeros, so a host has to
    // check the success flag before it reads elements. The engine's text is passed on unchanged.
    EXPECT_EQ(failure.args[1].Get().vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(failure.args[3].Get().bstrVal), u"no matrix");
}

} // namespace
