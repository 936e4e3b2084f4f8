// The route lister with a router whose commands run on its own worker thread, the listing
// thread and the synchronous calls.

#include "testing/ListerFixture.h"

#include "platform/com/SafeArray.h"
#include "routing/engine/search/Stations.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <algorithm>
#include <atomic>
#include <future>

using namespace listerfakes;

namespace {

// The program logs into the recording stand-in; a test that reads it opens its gate.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// The recording stand-in's record with its gate open while the test reads it (null when the
// stand-in is not loaded).
class OpenLogRecord {
public:
    OpenLogRecord() : m_record(fixtures::FreshLogRecord()) {}
    ~OpenLogRecord() {
        // The gate is closed again here, so a test that returns early on a failed assertion does
        // not leave later logging recorded.
        if (m_record != nullptr) {
            m_record->gate = 0;
        }
    }
    // A copy would close the gate in its own destructor while the first object is still being
    // read, so copying is ruled out.
    OpenLogRecord(const OpenLogRecord&) = delete;
    OpenLogRecord& operator=(const OpenLogRecord&) = delete;
    FakeLogRecord* operator->() const noexcept { return m_record; }
    explicit operator bool() const noexcept { return m_record != nullptr; }

private:
    FakeLogRecord* m_record;
};

// The lister's lines among formats, in the order written.
std::vector<std::string> ListerLines(const std::vector<std::string>& formats,
                                     const std::string& operation) {
    std::vector<std::string> lines;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(lines),
                 [&](const std::string& line) {
                     // Searching backwards from position 0 can match at position 0 alone, which
                     // makes this a starts-with test. "OnListed" picks "%d CRouteLister::OnListed
                     // BEGIN", and it would also pick an operation whose longer name begins with
                     // OnListed.
                     return line.rfind("%d CRouteLister::" + operation, 0) == 0;
                 });
    return lines;
}

class RouteListerThreadsTest : public ListerTest {
protected:
    RouteListerThreadsTest() : ListerTest(true) {}

    // Waits until the lister has no call running (the listing thread may still report).
    void WaitIdle() {
        // The router comes first: a command it still runs may yet hand its call to the listing
        // thread, so polling the lister before that could end too early.
        router.WaitIdle();
        // The deadline turns a call that hangs into a failed expectation after a minute instead of
        // a test run that does not end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lister->IsBusy() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(lister->IsBusy()) << "the call did not end";
    }
};

// An int32 array of rows x columns from 0, element (i, j) = 10 * i + j.
void Matrix(VARIANT& out, LONG rows, LONG columns) {
    // Each bound is an element count followed by a lower bound, so both dimensions count from 0.
    // With 3 rows and 2 columns the last element is (2, 1) and holds 21.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}};
    out.vt = VT_ARRAY | VT_I4;
    out.parray = SafeArrayCreate(VT_I4, 2, bounds);
    for (LONG i = 0; i < rows; ++i) {
        for (LONG j = 0; j < columns; ++j) {
            LONG at[2] = {i, j};
            LONG value = 10 * i + j;
            SafeArrayPutElement(out.parray, at, &value);
        }
    }
}

// Dimensions count from 1 here, as the SafeArray functions want them: 1 is the rows and 2 the
// columns of what Matrix makes. The starting bounds 0 and -1 give an extent of 0 if the two calls
// write nothing.
LONG Extent(const VARIANT& array, UINT dimension) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array.parray, dimension, &lower);
    SafeArrayGetUBound(array.parray, dimension, &upper);
    return upper - lower + 1;
}

// Keeps the masks in the order they come in. The vector has no lock of its own, so the test reads
// it after WaitIdle, when no notification of the call is under way.
class MaskListener final : public rtg::RouteListener {
public:
    void OnRouteChanged(int32_t, int32_t alternatives) override { masks.push_back(alternatives); }
    std::vector<int32_t> masks;
};

TEST_F(RouteListerThreadsTest, CallPassesIdlePostedHandedOverAndIdle) {
    ComPtr<IRoute> route = NewRoute();
    EXPECT_FALSE(lister->IsBusy());
    // The listing thread will stop at alternative 0, which gives the test a fixed moment at which
    // the call has left the router but is not finished.
    steps->blockAt = 0;
    // Holding before the request is posted keeps the command from running before the pending state
    // has been looked at.
    router.Hold();
    router.Answer(Listed(0, 1, true));
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), TRUE), S_OK);
    // Posted: busy with the command pending while the router holds it.
    router.WaitHeld();
    EXPECT_TRUE(lister->IsBusy());
    EXPECT_EQ(lister->PendingCommand(), LastPost().id);
    router.Release();
    // Handed over: the listing thread works on the route, the call still busy.
    ASSERT_TRUE(steps->record.WaitFor("Blocked 0"));
    EXPECT_TRUE(lister->IsBusy());
    // One call at a time: a request made while the listing thread still works on the first is
    // turned down with -2001, though the router itself is free by now.
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), -2001);
    steps->Unblock();
    ASSERT_TRUE(sink->record.WaitFor("OnListed"));
    WaitIdle();
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_EQ(lister->PendingCommand(), 0);
    // Posted, then cancelled: idle at once.
    router.Hold();
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    router.WaitHeld();
    // S_FALSE comes back while the router still holds the command; a cancel during the listing
    // answers S_OK, as CancelDuringTheListingStopsBeforeTheNextAlternative expects.
    EXPECT_EQ(lister->CancelRouteCalculation(route.Get()), S_FALSE); // it was running
    EXPECT_FALSE(lister->IsBusy());
    router.Release();
    // The released command runs out at the router before the next post is made to fail, so the two
    // steps do not mix.
    WaitIdle();
    // Started, then a post that fails at once: idle again, the next request accepted.
    router.FailNextPost(E_FAIL);
    // The error of the post is the result of the call itself, and the busy state set at the start
    // has to be taken back on this path too.
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), E_FAIL);
    EXPECT_FALSE(lister->IsBusy());
    router.Answer(Listed(0, 0));
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    ASSERT_TRUE(sink->record.WaitFor("OnCalculated(route,0"));
    WaitIdle();
}

// Runs the same listing twice, first with a plain route and then with one that uses pauses, and
// compares the steps the listing thread took. The segments are fetched for both; the route lists
// are built for the second alone.
TEST_F(RouteListerThreadsTest, ListingThreadBuildsRouteListsOnlyWhereNeeded) {
    const OpenLogRecord log;
    if (!log) {
        GTEST_SKIP() << "the recording log is not loaded";
    }
    ComPtr<IRoute> plain = NewRoute();
    router.Answer(Listed(0, 1, true));
    ASSERT_EQ(lister->CalcRouteExtended(plain.Get(), TRUE), S_OK);
    ASSERT_TRUE(sink->record.WaitFor("OnListed"));
    WaitIdle();
    // Listed(0, 1, true) reports alternatives 0 to 1, hence one line for each of the two.
    EXPECT_EQ(steps->record.Lines(), (std::vector<std::string>{"GetSegments 0", "GetSegments 1"}));
    // The router's notification hands the call over and returns; the listing thread fills it.
    const std::vector<std::string> formats = log->Formats();
    EXPECT_EQ(ListerLines(formats, "OnListed"),
              (std::vector<std::string>{"%d CRouteLister::OnListed BEGIN",
                                        "%d CRouteLister::OnListed  --> worker"}));
    // The first line is enough to show that the filling began; what follows it in the log is left
    // open.
    const std::vector<std::string> filling = ListerLines(formats, "FillSegmentVector");
    ASSERT_FALSE(filling.empty());
    EXPECT_EQ(filling.front(), "%d CRouteLister::FillSegmentVector BEGIN");

    ComPtr<IRoute> paused = NewRoute();
    {
        rtg::CRoute& r = RouteObject(paused.Get());
        // The settings are changed under the route's own lock, and the inner block gives it back
        // before the calculation starts, so the other threads do not wait for this one.
        CSyncLock lock(r.m_Lock);
        lock.Lock();
        r.m_General.UsePause = true;
        r.m_General.DriveTime = 270;
        r.m_General.PauseTime = 45;
    }
    router.Answer(Listed(0, 1, true));
    ASSERT_EQ(lister->CalcRouteExtended(paused.Get(), TRUE), S_OK);
    // The route list of the last alternative is the final step expected of the listing thread, so
    // waiting for it covers the steps before.
    ASSERT_TRUE(steps->record.WaitFor("BuildRouteList 1 1"));
    WaitIdle();
    const auto lines = steps->record.Lines();
    // The record was not emptied between the runs: its first two lines are the GetSegments lines
    // of the plain route and are skipped.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"GetSegments 0", "GetSegments 1", "BuildRouteList 0 1",
                                        "BuildRouteList 1 1"}));
}

TEST_F(RouteListerThreadsTest, CancelDuringTheListingStopsBeforeTheNextAlternative) {
    ComPtr<IRoute> route = NewRoute();
    // Of the alternatives 0 to 4 the listing thread stops inside number 2, so the cancel meets it
    // with two done, one under way and two to come.
    steps->blockAt = 2;
    router.Answer(Listed(0, 4, true));
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), TRUE), S_OK);
    ASSERT_TRUE(steps->record.WaitFor("Blocked 2"));
    EXPECT_EQ(lister->CancelRouteCalculation(route.Get()), S_OK);
    // The cancel must be in place before the thread goes on, or it could reach alternative 3
    // first.
    steps->Unblock();
    ASSERT_TRUE(sink->record.WaitFor("OnError"));
    WaitIdle();
    // Alternative 2 was already begun and stays in the record; 3 and 4 do not appear, because the
    // cancel is noticed before the next one starts.
    EXPECT_EQ(steps->record.Lines(), (std::vector<std::string>{"GetSegments 0", "GetSegments 1",
                                                               "GetSegments 2", "Blocked 2"}));
    // The whole record is compared, so a cancelled call that still sent OnCalculated or OnListed
    // as well would fail here.
    EXPECT_EQ(sink->record.Lines(),
              std::vector<std::string>{"OnError(route,-777,-1,Canceled by User)"});
    // The request is used up by the call it ended and does not carry over to the next one.
    EXPECT_FALSE(lister->CancelRequested());
}

TEST_F(RouteListerThreadsTest, ChangeReceiversHearTheListedRange) {
    ComPtr<IRoute> route = NewRoute();
    MaskListener listener;
    LONG serial = 0;
    // The listener is registered by its address as a plain number, with no reference held, so its
    // lifetime is left to the test.
    ASSERT_EQ(RouteObject(route.Get()).AddListener(reinterpret_cast<intptr_t>(&listener), &serial),
              S_OK);
    router.Answer(Listed(1, 3, true));
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), TRUE), S_OK);
    ASSERT_TRUE(sink->record.WaitFor("OnListed"));
    WaitIdle();
    ASSERT_FALSE(listener.masks.empty());
    // One bit stands for one alternative. For the range 1 to 3 this is 16 - 2 = 14, binary 1110:
    // bits 1, 2 and 3 are set and bit 0 is not.
    EXPECT_EQ(listener.masks.back(), (2 << 3) - (1 << 1));
    // The listener is a local declared after the route and dies before it, so the route has to
    // forget the address first.
    RouteObject(route.Get()).RemoveListener(reinterpret_cast<intptr_t>(&listener));
}

TEST_F(RouteListerThreadsTest, SynchronousCallerGetsTheResultInsteadOfEvents) {
    for (BOOL draw : {FALSE, TRUE}) {
        ComPtr<IRoute> route = NewRoute();
        // The totals are put into the route just before the listing is reported, as the result the
        // waiting caller is to read.
        router.Answer(ListedAfter([&] { SetTotals(route.Get(), 0, 2000, 905); }, 0, 0, true));
        INT distance = 0;
        INT duration = 0;
        // A value that is neither null nor a real string shows that a successful call writes null
        // itself and does not leave the argument as it was.
        BSTR text = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(lister->CalcRouteExtendedSync(route.Get(), draw, &distance, &duration, &text),
                  S_OK);
        EXPECT_EQ(distance, 2000) << draw;
        // The expected 90 is a tenth of the total 905 with the fraction dropped.
        EXPECT_EQ(duration, 90) << draw;
        EXPECT_EQ(text, nullptr);
        WaitIdle();
    }
    // The sink is connected during both calls and hears nothing: a synchronous caller gets its
    // answer through the arguments alone.
    EXPECT_TRUE(sink->record.Lines().empty());
}

TEST_F(RouteListerThreadsTest, SynchronousFailures) {
    ComPtr<IRoute> route = NewRoute();
    const auto failing = [](IRouterClient& client, const Posted& p) {
        client.OnError(p.id, p.route, -5, 0, u"no way", nullptr);
    };
    router.Answer(failing);
    INT distance = 0;
    INT duration = 0;
    BSTR text = nullptr;
    // The router's error code is the result of the call, and its text comes back as a string the
    // caller has to free.
    EXPECT_EQ(lister->CalcRouteExtendedSync(route.Get(), FALSE, &distance, &duration, &text), -5);
    EXPECT_EQ(std::u16string(text), u"no way");
    SysFreeString(text);
    EXPECT_EQ(distance, -1);
    WaitIdle();

    // A calculation that succeeds comes first, so that the next-alternative call starts from a
    // route with a result.
    router.Answer(Listed(0, 0, true));
    ASSERT_EQ(lister->CalcRouteExtendedSync(route.Get(), FALSE, &distance, &duration, &text), S_OK);
    WaitIdle();
    router.Answer(failing);
    // Other than CalcRouteExtendedSync with its -5, this call answers S_OK although the router
    // failed. The caller sees the failure from the two -1 values and from the text.
    EXPECT_EQ(lister->CalcNextAltRouteSync(route.Get(), FALSE, &distance, &duration, &text), S_OK);
    EXPECT_EQ(distance, -1);
    EXPECT_EQ(duration, -1);
    EXPECT_EQ(std::u16string(text), u"no way");
    SysFreeString(text);
    EXPECT_TRUE(sink->record.Lines().empty());
}

TEST_F(RouteListerThreadsTest, SecondSynchronousCallWhileOneWaitsIsRefused) {
    ComPtr<IRoute> route = NewRoute();
    ComPtr<IRoute> other = NewRoute();
    router.Hold();
    router.Answer(ListedAfter([&] { SetTotals(route.Get(), 0, 10, 10); }, 0, 0));
    // The first synchronous call blocks its thread until the router answers, so it needs a thread
    // of its own while the test makes the second call.
    auto waiting = std::async(std::launch::async, [&] {
        INT distance = 0;
        INT duration = 0;
        BSTR text = nullptr;
        const HRESULT hr =
            lister->CalcRouteExtendedSync(route.Get(), FALSE, &distance, &duration, &text);
        SysFreeString(text);
        // -100 stands apart from the expected distance 10, so a failed call cannot pass for a
        // result.
        return hr == S_OK ? distance : -100;
    });
    // Once the router holds the command, the first call is known to be posted and waiting; without
    // this the second call might come first and be accepted.
    router.WaitHeld();
    Variant distances;
    Variant durations;
    BSTR text = nullptr;
    // The refusal comes back at once, while the router is still held, and it brings no text.
    EXPECT_EQ(lister->CalcDistanceMatrixSync(other.Get(), Variant().v, Variant().v, &distances.v,
                                             &durations.v, &text),
              -2001);
    EXPECT_EQ(text, nullptr);
    // The release has to come before get(), which would otherwise wait for a command that is still
    // held.
    router.Release();
    EXPECT_EQ(waiting.get(), 10);
}

TEST_F(RouteListerThreadsTest, SynchronousMatrixPassesTheArrays) {
    ComPtr<IRoute> route = NewRoute();
    // The 3 x 2 case shows rows and columns swapped by mistake, which the square case could not.
    const struct { LONG rows, columns; } cases[] = {{3, 2}, {3, 3}};
    for (const auto& c : cases) {
        // The answer refers to the loop's own case. That holds because the synchronous call below
        // does not return before the answer has run.
        router.Answer([&](IRouterClient& client, const Posted& p) {
            Variant d;
            Variant t;
            Matrix(d.v, c.rows, c.columns);
            Matrix(t.v, c.rows, c.columns);
            client.OnMatrixCalculated(p.id, p.route, d.v, t.v, p.receiver);
        });
        Variant distances;
        Variant durations;
        BSTR text = nullptr;
        ASSERT_EQ(lister->CalcDistanceMatrixSync(route.Get(), Variant().v, Variant().v,
                                                 &distances.v, &durations.v, &text),
                  S_OK);
        SysFreeString(text);
        EXPECT_EQ(Extent(distances.v, 1), c.rows);
        EXPECT_EQ(Extent(distances.v, 2), c.columns);
        EXPECT_EQ(Extent(durations.v, 2), c.columns);
        WaitIdle();
    }
    // A cancelled matrix.
    router.Answer([](IRouterClient& client, const Posted& p) {
        // The completion carries an id that is not the waiting call's, so its arrays are not taken
        // as the result, and the caller gets E_FAIL with the cancel text.
        client.OnMatrixCalculated(p.id + 1000, p.route, Variant().v, Variant().v, nullptr);
    });
    Variant distances;
    Variant durations;
    BSTR text = nullptr;
    EXPECT_EQ(lister->CalcDistanceMatrixSync(route.Get(), Variant().v, Variant().v, &distances.v,
                                             &durations.v, &text),
              E_FAIL);
    EXPECT_EQ(std::u16string(text), u"Canceled by User");
    SysFreeString(text);
    EXPECT_TRUE(sink->record.Lines().empty());
}

TEST_F(RouteListerThreadsTest, FerriesAndIdMappingsWaitForTheirCompletion) {
    router.Answer([](IRouterClient& client, const Posted& p) {
        // A status of 1 comes back as S_FALSE, and the caller's variant stays empty. The second
        // answer has status 0, which gives S_OK and the found value.
        client.OnFerriesFound(p.id, 1, Variant().v);
    });
    Variant ferries;
    EXPECT_EQ(lister->FindFerries(10, 20, 500, &ferries.v), S_FALSE);
    EXPECT_EQ(ferries.v.vt, VT_EMPTY);
    EXPECT_EQ(LastPost().radius, 500);
    EXPECT_FALSE(lister->IsBusy());

    router.Answer([](IRouterClient& client, const Posted& p) {
        Variant found;
        found.v.vt = VT_I4;
        found.v.lVal = 3;
        client.OnFerriesFound(p.id, 0, found.v);
    });
    EXPECT_EQ(lister->FindFerries(10, 20, 500, &ferries.v), S_OK);
    EXPECT_EQ(ferries.v.vt, VT_I4);

    router.Answer(
        [](IRouterClient& client, const Posted& p) { client.OnIDMapped(p.id, 0, 11, 12, 13, 14); });
    LONG high = 0, low = 0;
    // Of the four numbers in the completion this call returns the first two, 11 and 12.
    EXPECT_EQ(lister->GetSegmentIDByProviderID(49, 7, &high, &low), S_OK);
    EXPECT_EQ(high, 11);
    EXPECT_EQ(low, 12);
    router.Answer(
        [](IRouterClient& client, const Posted& p) { client.OnIDMapped(p.id, 5, 11, 12, 13, 14); });
    // Starting from -1 shows that the failing call below writes zeros; the completion's own
    // numbers are not passed on with the error 5.
    LONG country = -1, provider = -1;
    EXPECT_EQ(lister->GetProviderIDBySegmentID(1, 2, &country, &provider), 5);
    EXPECT_EQ(country, 0);
    EXPECT_EQ(provider, 0);
    EXPECT_FALSE(lister->IsBusy());
}

// Registers 200 views from one thread while this one runs calculation after calculation, then
// accounts for them: a view that was lost or refreshed twice upsets the sums at the end.
TEST_F(RouteListerThreadsTest, RefreshRegistrationsWhileListingsRefresh) {
    constexpr int kViews = 200;
    std::vector<ComPtr<testing_fakes::FakeMapView>> views;
    for (int i = 0; i < kViews; ++i) {
        views.push_back(MakeComObject<testing_fakes::FakeMapView>());
    }
    ComPtr<IRoute> route = NewRoute();
    std::atomic<bool> done{false};
    std::thread registrar([&] {
        for (auto& view : views) {
            lister->RegisterForRefresh(static_cast<IMapView*>(view.Get()));
        }
        done = true;
    });
    // Goes on for as long as the other thread registers, so registrations can fall at whatever
    // moment of a call.
    while (!done) {
        router.Answer(Listed(0, 0));
        ASSERT_EQ(lister->CalcRouteSimple(route.Get()) >= 0, true);
        WaitIdle();
    }
    // The views are counted after the join, when no registration can come in between.
    registrar.join();
    const size_t left = lister->RefreshRegistrations();
    size_t refreshed = 0;
    for (auto& view : views) {
        EXPECT_LE(view->refreshes, 1);
        refreshed += static_cast<size_t>(view->refreshes);
    }
    // Each view was either refreshed, and with that taken off the list, or is still registered.
    // With 150 refreshed, 50 must be left.
    EXPECT_EQ(refreshed + left, static_cast<size_t>(kViews));
}

} // namespace

namespace {

// A host's sink that gives back the host's only reference of its lister when the route is
// reported.
class LettingGoSink final : public ComObject<LettingGoSink, IRouteListerEvents> {
public:
    // Set by the test thread and taken by the thread that raises the event, hence atomic.
    std::atomic<rtg::CRouteLister*> hostLister{nullptr};

    HRESULT OnCalculated(IRoute*, LONG, LONG, LONG) override {
        // The exchange takes the pointer and leaves null in one step, so a second event finds
        // nothing to release and the host's reference is given back once.
        if (rtg::CRouteLister* lister = hostLister.exchange(nullptr)) {
            lister->Release();
        }
        return S_OK;
    }
    HRESULT OnError(IRoute*, LONG, LONG, BSTR) override { return S_OK; }
    HRESULT OnListed(IRoute*) override { return S_OK; }
    HRESULT OnNextRoute() override { return S_OK; }
    HRESULT OnStationsOptimized(IRoute*, VARIANT) override { return S_OK; }
    HRESULT OnTimeFactorCalculated(DOUBLE) override { return S_OK; }
    HRESULT OnConnectionChecked(LONG, LONG, LONG, LONG) override { return S_OK; }
};

// A host's progress sink that gives back the host's only reference of its lister at the first
// progress report.
class LettingGoProgressSink final : public ComObject<LettingGoProgressSink, IProgressCtrl> {
public:
    std::atomic<rtg::CRouteLister*> hostLister{nullptr};

    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override {
        // As in LettingGoSink, later reports find null here, and the release happens at the first
        // one alone.
        if (rtg::CRouteLister* lister = hostLister.exchange(nullptr)) {
            lister->Release();
        }
        return S_OK;
    }
};

// Reads the reference count from what Release returns: an object held by one ComPtr goes from 1 to
// 2 and back, giving 1. It is a snapshot, since other threads may change the count right after.
ULONG References(IUnknown& object) {
    object.AddRef();
    return object.Release();
}

} // namespace

// A last release inside OnCalculated, raised on the router's worker or on the listing thread:
// the later sink still hears the route and OnListed, and the lister unregisters and lets go of
// its sinks once that notification is over, while the test's other lister works on.
TEST_F(RouteListerThreadsTest, ALastReleaseInsideAnEventFreesTheListerWhenItsNotificationEnds) {
    for (const bool listingThread : {false, true}) {
        SCOPED_TRACE(listingThread ? "on the listing thread" : "on the router's worker");
        ComPtr<rtg::CRouteLister> own(new rtg::CRouteLister());
        // The object is made with new, so its second construction step has to be called by hand
        // before the lister is used.
        ASSERT_EQ(own->FinalConstruct(), S_OK);
        ComPtr<IRoute> route;
        ASSERT_EQ(own->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
        Variant list;
        StationList(list.v, 2);
        ASSERT_EQ(own->put_RouteStations(route.Get(), list.v), S_OK);
        const auto dropping = MakeComObject<LettingGoSink>();
        const auto listening = MakeComObject<EventSink>();
        Connect(*own, IID_IRouteListerEvents, static_cast<IRouteListerEvents*>(dropping.Get()));
        Connect(*own, IID_IRouteListerEvents11,
                static_cast<IRouteListerEvents11*>(listening.Get()));
        // Two clients: the fixture's lister and this one. The count falls to 1 when this one has
        // unregistered.
        ASSERT_EQ(router.ClientCount(), 2U);

        // The command waits until the host's call has returned and the sink has the only
        // reference.
        router.Hold();
        router.Answer(Listed(0, 0, listingThread));
        // Detach gives up the pointer without releasing it, so the reference now belongs to the
        // sink, which gives it back inside OnCalculated.
        rtg::CRouteLister* raw = own.Detach();
        dropping->hostLister = raw;
        ASSERT_EQ(listingThread ? raw->CalcRouteExtended(route.Get(), TRUE)
                                : raw->CalcRouteSimple(route.Get()),
                  S_OK);
        router.WaitHeld();
        // From here on raw may point to a lister that is gone, so the checks below look at the
        // sinks and the router alone.
        router.Release();

        ASSERT_TRUE(listening->record.WaitFor("OnCalculated(route,0"));
        ASSERT_TRUE(listening->record.WaitFor("OnListed(route"));
        // The lister lets go of its sinks one point after the other while it ends.
        const auto gone = [&] {
            return References(*dropping) == 1 && References(*listening) == 1 &&
                   router.ClientCount() == 1;
        };
        // Gives the lister up to about ten seconds to end on the other thread; the expectations
        // after the loop then say which part is still held.
        for (int i = 0; i < 10000 && !gone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(dropping->hostLister.load(), nullptr);
        EXPECT_EQ(References(*dropping), 1U) << "the lister did not go";
        EXPECT_EQ(References(*listening), 1U) << "the lister did not go";
        EXPECT_EQ(router.ClientCount(), 1U) << "the lister did not unregister";
        router.WaitIdle();
    }
    // The fixture's lister still calculates.
    ComPtr<IRoute> route = NewRoute();
    router.Answer(Listed(0, 0));
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    EXPECT_TRUE(sink->record.WaitFor("OnListed"));
    WaitIdle();
}

namespace {

// A last release in a progress report, while the command still runs on the router's worker:
// the engine goes on writing the call's result block, and the lister stays registered until
// the notification that ends the call (OnListed), or, for a command that ends without one,
// until the worker's OnNextRoute after it.
TEST_F(RouteListerThreadsTest, ALastReleaseInAProgressReportWaitsForTheCommandToEnd) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "ended by OnListed" : "ended without a notification");
        ComPtr<rtg::CRouteLister> own(new rtg::CRouteLister());
        ASSERT_EQ(own->FinalConstruct(), S_OK);
        ComPtr<IRoute> route;
        ASSERT_EQ(own->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
        Variant list;
        StationList(list.v, 2);
        ASSERT_EQ(own->put_RouteStations(route.Get(), list.v), S_OK);
        const auto dropping = MakeComObject<LettingGoProgressSink>();
        const auto listening = MakeComObject<EventSink>();
        Connect(*own, IID_IProgressCtrl, static_cast<IProgressCtrl*>(dropping.Get()));
        Connect(*own, IID_IRouteListerEvents11,
                static_cast<IRouteListerEvents11*>(listening.Get()));

        // Written by the router's worker and read by the test after WaitIdle, when the command is
        // over.
        bool stayedForTheCommand = false;
        router.Hold();
        router.Answer([&, listed](IRouterClient& client, const Posted& p) {
            bool proceed = true;
            // This report makes the sink drop the last host reference while the command is still
            // in the middle of its work.
            client.OnNotifyProgress(u"%1", 50, proceed, p.receiver);
            // Writes to the call's result after that release, as the engine would; the block has
            // to be there still.
            p.route->Result(0).calculated = 1;
            // Asks the router by id and does not touch client, to learn whether the lister is
            // still registered.
            stayedForTheCommand = router.Client(p.clientId) != nullptr;
            if (listed) {
                client.OnListed(p.id, p.route, 0, 0, false, p.receiver);
            }
            // The worker tells every client still registered after each command.
            if (IRouterClient* registered = router.Client(p.clientId)) {
                registered->OnNextRoute();
            }
        });
        rtg::CRouteLister* raw = own.Detach();
        dropping->hostLister = raw;
        ASSERT_EQ(raw->CalcRouteSimple(route.Get()), S_OK);
        router.WaitHeld();
        router.Release();
        // Both endings happen on the router's worker, so once it is idle the lister must be gone,
        // and the checks need no polling loop.
        router.WaitIdle();

        EXPECT_EQ(dropping->hostLister.load(), nullptr);
        EXPECT_TRUE(stayedForTheCommand) << "the lister left while its command still ran";
        if (listed) {
            EXPECT_TRUE(listening->record.WaitFor("OnListed(route"));
        }
        EXPECT_EQ(References(*dropping), 1U) << "the lister did not go";
        EXPECT_EQ(References(*listening), 1U) << "the lister did not go";
        EXPECT_EQ(router.ClientCount(), 1U) << "the lister did not unregister";
    }
    // The fixture's lister still calculates.
    ComPtr<IRoute> route = NewRoute();
    router.Answer(Listed(0, 0));
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    EXPECT_TRUE(sink->record.WaitFor("OnListed"));
    WaitIdle();
}

// A host that lets go of its lister while the listing thread still works on the handed-over
// call: the release waits for the listing thread to end the call, which still reaches the
// sinks, and only then does the lister unregister and free its routes; the host's route is
// free for a change afterwards.
TEST_F(RouteListerThreadsTest, AHostReleaseWhileTheListingThreadWorksWaitsForTheCallToEnd) {
    ComPtr<rtg::CRouteLister> own(new rtg::CRouteLister());
    ASSERT_EQ(own->FinalConstruct(), S_OK);
    ComPtr<IRoute> route;
    ASSERT_EQ(own->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    Variant list;
    StationList(list.v, 2);
    ASSERT_EQ(own->put_RouteStations(route.Get(), list.v), S_OK);
    const auto listening = MakeComObject<EventSink>();
    Connect(*own, IID_IRouteListerEvents11, static_cast<IRouteListerEvents11*>(listening.Get()));
    ASSERT_EQ(router.ClientCount(), 2U);

    steps->blockAt = 0;
    router.Answer(Listed(0, 0, true));
    ASSERT_EQ(own->CalcRouteExtended(route.Get(), TRUE), S_OK);
    ASSERT_TRUE(steps->record.WaitFor("Blocked 0"));
    // The router's worker has let go of the command: the lister and its call hold the rest.
    router.WaitIdle();
    // Taken while the listing thread is blocked, as the mark below which the count must not fall
    // until the call has ended.
    const ULONG routeHeld = References(*route);

    // The release blocks until the listing thread is done. On the test's own thread it would keep
    // Unblock from being reached, so it runs on another.
    auto released = std::async(std::launch::async, [raw = own.Detach()] { raw->Release(); });
    // Give the release every chance to go past the listing thread's call.
    const auto letGo = [&] { return router.ClientCount() != 2U || References(*route) < routeHeld; };
    // In the good case this waits the full 300 rounds of a millisecond; it leaves early as soon as
    // the lister has let go of something too soon.
    for (int i = 0; i < 300 && !letGo(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(router.ClientCount(), 2U) << "the lister unregistered during its call";
    EXPECT_GE(References(*route), routeHeld) << "the lister let go of the route during its call";
    steps->Unblock();
    ASSERT_EQ(released.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the release did not return";

    EXPECT_TRUE(listening->record.WaitFor("OnListed(route"));
    EXPECT_EQ(References(*listening), 1U) << "the lister did not go";
    EXPECT_EQ(router.ClientCount(), 1U) << "the lister did not unregister";
    // With the lister and its call gone, the test's ComPtr is the route's last holder.
    EXPECT_EQ(References(*route), 1U);
    ComPtr<IRouteOptions> options;
    ASSERT_EQ(route->QueryInterface(IID_IRouteOptions,
                                    reinterpret_cast<void**>(options.ReleaseAndGetAddressOf())),
              S_OK);
    // Changing an option succeeds once no call has the route in use.
    EXPECT_GE(options->put_MaxLinkRad(10), S_OK) << "the route stayed in use";
}

} // namespace
