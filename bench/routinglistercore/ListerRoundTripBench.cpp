// The route lister on a scripted router: one request's round trip (post, notification,
// events), the delivery of one event to 1, 10 and 100 sinks, and the hand-over of a listing to
// the listing thread (from the notification to the start of the segment fetch).

#include "routing/base/Station.h"
#include "testing/doubles/ListerFakes.h"
#include "testing/doubles/ScriptedRouter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>

using namespace listerfakes;

namespace {

// The Lister struct joins a real CRouteLister to a ScriptedRouter through the port provider and
// the route list steps, and gives it a route with two stations. A benchmark sets the router's
// answer, asks for a calculation and lets the answer come back as a client notification. Without a
// worker, the benchmark runs the answers itself with RunAll; with one, it waits for the router and
// the listing to finish. Event delivery skips the router and calls the client interface directly.
void StationList(VARIANT& out, int count) {
    CStationVector stations;
    for (int i = 0; i < count; ++i) {
        tStation station;
        station.XCoord = 1000 * (i + 1);
        station.YCoord = 500 * (i + 1);
        stations.push_back(station);
    }
    stations.MakeVariant(out);
}

// Captures first and last by value, as the script runs after this function has returned. The id,
// route and receiver of the post are handed back unchanged.
ScriptedRouter::Script Listed(int32_t first, int32_t last) {
    return [=](IRouterClient& client, const Posted& p) {
        client.OnListed(p.id, p.route, first, last, false, p.receiver);
    };
}

void Connect(rtg::CRouteLister& lister, REFIID iid, IUnknown* sink) {
    ComPtr<IConnectionPoint> point;
    lister.FindConnectionPoint(iid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(sink, &cookie);
}

struct Lister {
    explicit Lister(bool worker, std::shared_ptr<rtg::RouteListSteps> steps =
                                     std::make_shared<rtg::RouteListSteps>())
        : router(worker) {
        // The provider and the steps are installed before the lister is created, so they are in
        // place for its construction.
        rtg::SetRouterPortProvider([this] { return &router; });
        rtg::SetRouteListSteps(std::move(steps));
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        lister->FinalConstruct();
        lister->CreateNewRoute(route.ReleaseAndGetAddressOf());
        VARIANT list;
        VariantInit(&list);
        StationList(list, 2);
        lister->put_RouteStations(route.Get(), list);
        VariantClear(&list);
    }
    ~Lister() {
        // The lister is released while the hooks are still set; the hooks go next, because the
        // provider returns the address of the router member, which is destroyed after this body.
        lister.Reset();
        rtg::SetRouterPortProvider({});
        rtg::SetRouteListSteps(nullptr);
    }
    void AddSinks(int count) {
        for (int i = 0; i < count; ++i) {
            auto sink = MakeComObject<EventSink>();
            Connect(*lister, IID_IRouteListerEvents, static_cast<IRouteListerEvents*>(sink.Get()));
        }
    }
    ScriptedRouter router;
    ComPtr<rtg::CRouteLister> lister;
    ComPtr<IRoute> route;
};

void BM_RequestRoundTrip(benchmark::State& state) {
    Lister l(false);
    l.AddSinks(1);
    for (auto _ : state) {
        // The answer is set before the request, so that it is there when the lister posts.
        l.router.Answer(Listed(0, 0));
        l.lister->CalcRouteSimple(l.route.Get());
        l.router.RunAll();
    }
}
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMicrosecond);

// One OnError event (no route) to every sink.
void BM_EventDelivery(benchmark::State& state) {
    Lister l(false);
    l.AddSinks(static_cast<int>(state.range(0)));
    IRouterClient& client = l.lister->RouterClient();
    for (auto _ : state) {
        client.OnError(0, nullptr, 5, 0, u"event", nullptr);
    }
}
BENCHMARK(BM_EventDelivery)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Steps that note when the segment fetch starts.
class TimedSteps final : public rtg::RouteListSteps {
public:
    void GetSegments(rtg::CRouteLister&, rtg::CRoute&, int32_t) override {
        // Read before taking the lock, so that waiting for the lock does not add to the measured
        // time.
        const auto now = std::chrono::steady_clock::now();
        {
            const std::lock_guard lock(m_lock);
            started = now;
            m_done = true;
        }
        m_changed.notify_all();
    }
    std::chrono::steady_clock::time_point Wait() {
        std::unique_lock lock(m_lock);
        // The flag covers a fetch that starts before Wait is called; it is reset below for the
        // next iteration.
        m_changed.wait(lock, [&] { return m_done; });
        m_done = false;
        return started;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::chrono::steady_clock::time_point started;
};

void BM_HandOverToListingThread(benchmark::State& state) {
    auto steps = std::make_shared<TimedSteps>();
    Lister l(true, steps);
    for (auto _ : state) {
        std::chrono::steady_clock::time_point notified;
        l.router.Answer([&](IRouterClient& client, const Posted& p) {
            // Written on the router's side and read here after Wait, whose lock makes the write
            // visible.
            notified = std::chrono::steady_clock::now();
            client.OnListed(p.id, p.route, 0, 0, true, p.receiver);
        });
        l.lister->CalcRouteExtended(l.route.Get(), TRUE);
        const auto started = steps->Wait();
        // The script refers to the local notified, so it has to be finished before the iteration
        // ends.
        l.router.WaitIdle();
        // The listing goes on after the fetch has started; the next request waits until the lister
        // is free.
        while (l.lister->IsBusy()) {
            std::this_thread::yield();
        }
        // Counts just the span from notification to fetch, leaving out the request and the
        // waiting; UseManualTime below makes the benchmark use it.
        state.SetIterationTime(std::chrono::duration<double>(started - notified).count());
    }
}
BENCHMARK(BM_HandOverToListingThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
