// A route lister made by its class id on the sample map, whose host lets go of it from inside
// the lister's own events: the events come on the router's worker (and on the lister's listing
// thread), where the host's last release may arrive in the middle of the notification that
// raised them. The lister stays until that notification is over, the sinks after the host's
// one still hear the event, and the lister then goes by itself.

#include "apptests/support/AppHost.h"
#include "apptests/support/Geocoding.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Variant.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using apphost::OwnedBstr;

// What the host's sinks heard, in order, and how many of them the lister still holds. The
// sinks call in on the router's worker and the listing thread.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events; // "<sink>:<event>"
    int sinksAlive = 0;

    void Add(const std::string& event) {
        {
            const std::lock_guard lock(mutex);
            events.push_back(event);
        }
        changed.notify_all();
    }
    void SinkGone() {
        {
            const std::lock_guard lock(mutex);
            --sinksAlive;
        }
        changed.notify_all();
    }
    // Waits up to a minute (a loaded machine) for every sink to be let go.
    bool WaitAllGone() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return sinksAlive == 0; });
    }
    bool HasHeard(const std::string& event) {
        const std::lock_guard lock(mutex);
        for (const std::string& e : events) {
            if (e == event) {
                return true;
            }
        }
        return false;
    }
    std::string All() {
        const std::lock_guard lock(mutex);
        std::string text = std::to_string(sinksAlive) + " sink(s) held; heard ";
        for (const std::string& e : events) {
            text += e + " ";
        }
        return text;
    }
};

// A host's sink of every route lister event, of its progress and of the events of a
// calculation it receives privately. It records each event under its name; letGoIn names the
// event in which it runs letGo (once) before it answers.
class HostSink final
    : public ComObject<HostSink, IRouteListerEvents11, IProgressCtrl, _IEventNotification> {
public:
    HostSink(std::string name, std::shared_ptr<Heard> heard, std::string letGoIn = {},
             std::function<void()> letGo = {})
        : m_name(std::move(name)), m_heard(std::move(heard)), m_letGoIn(std::move(letGoIn)),
          m_letGo(std::move(letGo)) {
        const std::lock_guard lock(m_heard->mutex);
        ++m_heard->sinksAlive;
    }
    ~HostSink() override { m_heard->SinkGone(); }
    HostSink(const HostSink&) = delete;
    HostSink& operator=(const HostSink&) = delete;

    HRESULT OnCalculated(IRoute*, LONG, LONG, LONG) override { return Event("OnCalculated"); }
    HRESULT OnError(IRoute*, LONG, LONG, BSTR) override { return Event("OnError"); }
    HRESULT OnListed(IRoute*) override { return Event("OnListed"); }
    HRESULT OnNextRoute() override { return Event("OnNextRoute"); }
    HRESULT OnStationsOptimized(IRoute*, VARIANT) override { return Event("OnStationsOptimized"); }
    HRESULT OnTimeFactorCalculated(DOUBLE) override { return Event("OnTimeFactorCalculated"); }
    HRESULT OnConnectionChecked(LONG, LONG, LONG, LONG) override {
        return Event("OnConnectionChecked");
    }
    HRESULT OnNextNode(LONG, LONG, LONG, LONG) override { return Event("OnNextNode"); }
    HRESULT OnSegmentRead(LONG, VARIANT) override { return Event("OnSegmentRead"); }
    HRESULT OnNetStatesSet(LONG) override { return Event("OnNetStatesSet"); }
    HRESULT OnTrafficInformationSet(LONG) override { return Event("OnTrafficInformationSet"); }
    HRESULT OnMatrixCalculated(IRoute*, VARIANT, VARIANT) override {
        return Event("OnMatrixCalculated");
    }
    HRESULT OnStationsOptimizedExt(IRoute*, LONG, VARIANT) override {
        return Event("OnStationsOptimizedExt");
    }
    HRESULT OnNetPreloaded() override { return Event("OnNetPreloaded"); }
    HRESULT OnIsochronsCalculated(IRoute*, VARIANT) override {
        return Event("OnIsochronsCalculated");
    }
    HRESULT OnSegmentMatched(VARIANT) override { return Event("OnSegmentMatched"); }
    HRESULT OnRoadMatchingCriticals(VARIANT) override { return Event("OnRoadMatchingCriticals"); }
    // IProgressCtrl and the private receiver's progress alike.
    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override {
        return Event("OnNotifyProgress");
    }
    // The private receiver's events.
    HRESULT OnMatrixCalculated(VARIANT, VARIANT) override { return Event("OnMatrixCalculated"); }
    HRESULT OnError(LONG, LONG, BSTR) override { return Event("OnError"); }
    HRESULT OnListed() override { return Event("OnListed"); }
    HRESULT OnCalculated(LONG, LONG, LONG) override { return Event("OnCalculated"); }

private:
    HRESULT Event(const std::string& event) {
        // Progress comes often; it is recorded once.
        if (event != "OnNotifyProgress" || !m_heard->HasHeard(m_name + ":" + event)) {
            m_heard->Add(m_name + ":" + event);
        }
        if (event == m_letGoIn && m_letGo) {
            std::exchange(m_letGo, {})();
        }
        return S_OK;
    }

    std::string m_name;
    std::shared_ptr<Heard> m_heard;
    std::string m_letGoIn;
    std::function<void()> m_letGo; // only the thread of the event's notification runs it
};

// Two addresses of the sample map, as the geocoder finds them.
struct Stations {
    Stations() { VariantInit(&list); }
    ~Stations() { VariantClear(&list); }
    Stations(const Stations&) = delete;
    Stations& operator=(const Stations&) = delete;

    std::vector<POINT> points;
    VARIANT list; // as the lister takes them
};

class RoutingListerEventsApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpathrel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }

    // A route lister on the sample map, made by its class id.
    static ComPtr<IRouteLister15> NewLister() {
        auto lister = apphost::Create<IRouteLister15>(CLSID_RouteLister);
        EXPECT_TRUE(lister);
        const auto model = apphost::Query<ILayerModel>(lister);
        EXPECT_TRUE(model);
        if (model) {
            const OwnedBstr folder(apphost::SampleMapFolder());
            EXPECT_EQ(model->put_Path(folder.Get()), S_OK);
        }
        return lister;
    }

    static void Advise(IRouteLister15& lister, const IID& iid, IUnknown* sink) {
        const auto container = apphost::Query<IConnectionPointContainer>(ComPtr<IUnknown>(&lister));
        ASSERT_TRUE(container);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    }

    static void TwoStations(Stations& out) {
        const auto stations = apphost::Create<IStations>(CLSID_Stations);
        ASSERT_TRUE(stations);
        for (const auto& [town, street] :
             {std::pair{"Berlin", "Hauptstraße 12"}, std::pair{"Potsdam", "Berliner Allee"}}) {
            const auto at = apphost::GeocodedAddress(apphost::SampleMapFolder(), town, street);
            ASSERT_TRUE(at.has_value()) << street;
            out.points.push_back(*at);
            const OwnedBstr name(street);
            ASSERT_EQ(stations->Add(at->x, at->y, name.Get()), S_OK);
        }
        ASSERT_EQ(stations->MakeVariant(&out.list), S_OK);
    }
};

// What the host starts on the lister and its route; receiver is the host's sink that lets go.
using Start = HRESULT (*)(IRouteLister15& lister, IRoute& route, Stations& stations,
                          HostSink& receiver);

HRESULT CalcSimple(IRouteLister15& lister, IRoute& route, Stations&, HostSink&) {
    return lister.CalcRouteSimple(&route);
}
HRESULT CalcDrawnAtOnce(IRouteLister15& lister, IRoute& route, Stations&, HostSink&) {
    // Listed on the lister's listing thread, which raises the events there.
    return lister.CalcRouteExtended(&route, TRUE);
}
HRESULT CalcForTheReceiver(IRouteLister15& lister, IRoute& route, Stations&, HostSink& receiver) {
    ComPtr<_IRoutingWithReceiver> routing;
    if (FAILED(lister.QueryInterface(IID__IRoutingWithReceiver, routing.PutVoid()))) {
        return E_NOINTERFACE;
    }
    return routing->CalcRouteExtendedAsync(&route, FALSE, &receiver);
}
HRESULT CalcOutAtSea(IRouteLister15& lister, IRoute& route, Stations& stations, HostSink&) {
    const auto far = apphost::Create<IStations>(CLSID_Stations);
    if (!far) {
        return E_FAIL;
    }
    for (const POINT& at : stations.points) {
        const OwnedBstr name("at sea");
        (void)far->Add(at.x, at.y - 100000, name.Get());
    }
    VARIANT list;
    VariantInit(&list);
    (void)far->MakeVariant(&list);
    const HRESULT put = lister.put_RouteStations(&route, list);
    VariantClear(&list);
    return FAILED(put) ? put : lister.CalcRouteSimple(&route);
}
HRESULT Matrix(IRouteLister15& lister, IRoute& route, Stations& stations, HostSink&) {
    VARIANT none;
    VariantInit(&none);
    return lister.CalcDistanceMatrix(&route, stations.list, none);
}
HRESULT CheckConnection(IRouteLister15& lister, IRoute& route, Stations& stations, HostSink&) {
    return lister.CheckConnection(&route, 0, stations.points[0].x, stations.points[0].y, 0);
}
HRESULT TimeFactor(IRouteLister15& lister, IRoute&, Stations&, HostSink&) {
    return lister.CalcTimeFactor(100, 3600);
}

// One command the host starts, and the event in whose handler the host drops its last
// references.
struct LetGoCase {
    const char* letGoIn;
    Start start;
    bool privately = false; // the events go to the receiver alone
};

// Each sink of the host that lets go inside an event is advised ahead of one that only
// listens. The host goes on, the listening sink hears the event too (and, after OnCalculated,
// the OnListed that ends the calculation), and the lister goes by itself, letting go of both
// sinks. Each case runs with a second lister of the host beside the lister, the host dropping
// its lister and keeping the route the lister made, which outlives it; and with the lister
// the only client of the router, the host dropping the route as well.
TEST_F(RoutingListerEventsApp,
       AHostThatLetsGoOfTheListerInsideItsEventLeavesTheNotificationItsLister) {
    const LetGoCase cases[] = {{"OnCalculated", &CalcSimple},
                               {"OnListed", &CalcSimple},
                               {"OnNotifyProgress", &CalcSimple},
                               {"OnCalculated", &CalcDrawnAtOnce},
                               {"OnListed", &CalcDrawnAtOnce},
                               {"OnCalculated", &CalcForTheReceiver, true},
                               {"OnNotifyProgress", &CalcForTheReceiver, true},
                               {"OnError", &CalcOutAtSea},
                               {"OnMatrixCalculated", &Matrix},
                               {"OnConnectionChecked", &CheckConnection},
                               {"OnTimeFactorCalculated", &TimeFactor}};
    Stations stations;
    ASSERT_NO_FATAL_FAILURE(TwoStations(stations));
    for (const bool alone : {false, true}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const LetGoCase& c = cases[i];
            SCOPED_TRACE(std::string(c.letGoIn) + " of case " + std::to_string(i) +
                         (alone ? ", the lister alone" : ", beside another lister"));
            const ComPtr<IRouteLister15> other = alone ? ComPtr<IRouteLister15>() : NewLister();
            auto lister = NewLister();
            ASSERT_TRUE(lister);
            ComPtr<IRoute> route;
            ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
            ASSERT_EQ(lister->put_RouteStations(route.Get(), stations.list), S_OK);
            auto heard = std::make_shared<Heard>();
            IRouteLister15* started = lister.Get();
            IRoute* startedRoute = route.Get();
            // What the host holds goes to its sink, which drops it inside the event.
            auto held = std::make_shared<std::pair<ComPtr<IRouteLister15>, ComPtr<IRoute>>>(
                std::move(lister), alone ? std::move(route) : ComPtr<IRoute>());
            auto lets = MakeComObject<HostSink>("host", heard, c.letGoIn, [held] { *held = {}; });
            {
                const auto listens = MakeComObject<HostSink>("after", heard);
                for (HostSink* sink : {lets.Get(), listens.Get()}) {
                    ASSERT_NO_FATAL_FAILURE(Advise(*started, IID_IRouteListerEvents11,
                                                   static_cast<IRouteListerEvents11*>(sink)));
                    ASSERT_NO_FATAL_FAILURE(
                        Advise(*started, IID_IProgressCtrl, static_cast<IProgressCtrl*>(sink)));
                }
            }
            apphost::ClearErrorInfo();
            const HRESULT hr = c.start(*started, *startedRoute, stations, *lets);
            ASSERT_EQ(hr, S_OK) << apphost::TakeErrorInfo().description;
            started = nullptr;
            startedRoute = nullptr;
            lets.Reset();
            ASSERT_TRUE(heard->WaitAllGone()) << "the lister did not go: " << heard->All();
            const std::string letGoIn(c.letGoIn);
            EXPECT_TRUE(heard->HasHeard("host:" + letGoIn)) << heard->All();
            if (!c.privately) {
                EXPECT_TRUE(heard->HasHeard("after:" + letGoIn)) << heard->All();
            }
            if (letGoIn == "OnCalculated") {
                EXPECT_TRUE(heard->HasHeard(c.privately ? "host:OnListed" : "after:OnListed"))
                    << heard->All();
            }
            if (!alone) {
                POINT points[4]{};
                LONG count = 0;
                EXPECT_EQ(route->GetPointsOfStations(points, &count, 4), S_OK);
                EXPECT_EQ(count, 2);
            }
        }
    }
}

} // namespace
