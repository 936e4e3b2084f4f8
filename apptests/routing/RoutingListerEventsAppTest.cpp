// A route lister that its host lets go of from inside one of its own events, as an application
// does it: the modules registered, the lister created by its class id on the sample map, a
// sink that gives back the host's only reference when the route is reported (or while the
// calculation still reports its progress), and a route calculated between two addresses the
// geocoder finds.

#include "apptests/support/AppHost.h"
#include "apptests/support/Geocoding.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Variant.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using apphost::OwnedBstr;

enum class Event { Progress, Calculated, Listed };

// Gives back the host's only reference to its lister, once the host's call that started the
// calculation has returned.
void LetGo(std::atomic<IRouteLister*>& hostLister, const std::atomic<bool>& callDone) {
    for (int i = 0; i < 2000 && !callDone.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (IRouteLister* lister = hostLister.exchange(nullptr)) {
        lister->Release();
    }
}

// The host's sink of the lister's events. The one told to lets go of the host's lister at the
// event named; every sink counts what it heard.
class ListerEvents final : public IRouteListerEvents {
public:
    ListerEvents(std::atomic<IRouteLister*>* hostLister, Event dropAt, std::atomic<bool>* callDone)
        : m_hostLister(hostLister), m_dropAt(dropAt), m_callDone(callDone) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IRouteListerEvents) {
            *ppv = static_cast<IRouteListerEvents*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }

    HRESULT OnCalculated(IRoute*, LONG, LONG distance, LONG) override {
        if (m_calculated++ == 0) {
            m_distance = distance;
        }
        return At(Event::Calculated);
    }
    HRESULT OnError(IRoute*, LONG, LONG, BSTR) override {
        ++m_errors;
        return S_OK;
    }
    HRESULT OnListed(IRoute*) override {
        m_listedAfterCalculated = m_calculated > 0;
        ++m_listed;
        return At(Event::Listed);
    }
    HRESULT OnNextRoute() override { return S_OK; }
    HRESULT OnStationsOptimized(IRoute*, VARIANT) override { return S_OK; }
    HRESULT OnTimeFactorCalculated(DOUBLE) override { return S_OK; }
    HRESULT OnConnectionChecked(LONG, LONG, LONG, LONG) override { return S_OK; }

    std::atomic<ULONG> m_references{1};
    std::atomic<int> m_calculated{0};
    std::atomic<int> m_listed{0};
    std::atomic<int> m_errors{0};
    std::atomic<LONG> m_distance{0};
    std::atomic<bool> m_listedAfterCalculated{false};

private:
    HRESULT At(Event event) {
        if (m_hostLister != nullptr && event == m_dropAt) {
            LetGo(*m_hostLister, *m_callDone);
        }
        return S_OK;
    }

    std::atomic<IRouteLister*>* m_hostLister;
    Event m_dropAt;
    std::atomic<bool>* m_callDone;
};

// The host's progress sink; the one told to lets go of the host's lister at the first progress
// report, while the calculation still runs.
class ProgressEvents final : public IProgressCtrl {
public:
    ProgressEvents(std::atomic<IRouteLister*>* hostLister, std::atomic<bool>* callDone)
        : m_hostLister(hostLister), m_callDone(callDone) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IProgressCtrl) {
            *ppv = static_cast<IProgressCtrl*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }

    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL* proceed) override {
        ++m_reports;
        if (m_hostLister != nullptr) {
            LetGo(*m_hostLister, *m_callDone);
        }
        if (proceed != nullptr) {
            *proceed = VARIANT_TRUE;
        }
        return S_OK;
    }

    std::atomic<ULONG> m_references{1};
    std::atomic<int> m_reports{0};

private:
    std::atomic<IRouteLister*>* m_hostLister;
    std::atomic<bool>* m_callDone;
};

struct DropCase {
    const char* name;
    Event dropAt;
    bool onListingThread; // CalcRouteExtended with immediate drawing: events from the listing
    bool secondLister;    // another lister of the host keeps the router
};

class RoutingListerEventsApp : public ::testing::TestWithParam<DropCase> {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpathrel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }

    // A lister on the sample map, its path set.
    static ComPtr<IRouteLister> NewLister() {
        auto lister = apphost::Create<IRouteLister>(CLSID_RouteLister);
        if (!lister) {
            return lister;
        }
        const auto model = apphost::Query<ILayerModel>(lister);
        const OwnedBstr folder(apphost::SampleMapFolder());
        if (!model || model->put_Path(folder.Get()) != S_OK) {
            lister.Reset();
        }
        return lister;
    }
};

// The event goes on to the sinks after the one that let go, the host goes on, and the lister
// ends by itself once its notification is over: it lets go of every sink. The route the host
// keeps outlives its lister.
TEST_P(RoutingListerEventsApp, AHostThatLetsGoOfItsListerInsideAnEventLeavesTheEventToTheOthers) {
    const DropCase& c = GetParam();
    const auto start =
        apphost::GeocodedAddress(apphost::SampleMapFolder(), "Berlin", "Hauptstraße 12");
    const auto destination =
        apphost::GeocodedAddress(apphost::SampleMapFolder(), "Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";

    ComPtr<IRouteLister> other;
    if (c.secondLister) {
        other = NewLister();
        ASSERT_TRUE(other);
    }
    ComPtr<IRouteLister> lister = NewLister();
    ASSERT_TRUE(lister);
    ComPtr<IRoute> route;
    ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    const auto stations = apphost::Create<IStations>(CLSID_Stations);
    ASSERT_TRUE(stations);
    for (const POINT& at : {*start, *destination}) {
        const OwnedBstr name("Station");
        ASSERT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
    }
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(stations->MakeVariant(&list), S_OK);
    ASSERT_EQ(lister->put_RouteStations(route.Get(), list), S_OK);
    VariantClear(&list);

    std::atomic<IRouteLister*> hostLister{nullptr};
    std::atomic<bool> callDone{false};
    ListerEvents dropping(&hostLister, c.dropAt, &callDone);
    ListerEvents listening(nullptr, c.dropAt, nullptr);
    const bool atProgress = c.dropAt == Event::Progress;
    ProgressEvents droppingProgress(atProgress ? &hostLister : nullptr, &callDone);
    ProgressEvents laterProgress(nullptr, nullptr);
    {
        const auto container = apphost::Query<IConnectionPointContainer>(lister);
        ASSERT_TRUE(container);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            container->FindConnectionPoint(IID_IRouteListerEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(&dropping, &cookie), S_OK);
        ASSERT_EQ(point->Advise(&listening, &cookie), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(IID_IProgressCtrl, point.ReleaseAndGetAddressOf()),
                  S_OK);
        ASSERT_EQ(point->Advise(&droppingProgress, &cookie), S_OK);
        ASSERT_EQ(point->Advise(&laterProgress, &cookie), S_OK);
    }

    // From here on the sink holds the host's only reference.
    IRouteLister* raw = lister.Detach();
    hostLister = raw;
    apphost::ClearErrorInfo();
    const HRESULT started = c.onListingThread ? raw->CalcRouteExtended(route.Get(), TRUE)
                                              : raw->CalcRouteSimple(route.Get());
    callDone = true;
    ASSERT_EQ(started, S_OK) << apphost::TakeErrorInfo().description;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((dropping.m_references > 1 || listening.m_references > 1 ||
            droppingProgress.m_references > 1 || laterProgress.m_references > 1) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(hostLister.load(), nullptr) << "the sink let go of the lister";
    EXPECT_EQ(dropping.m_references, 1U) << "the lister did not go";
    EXPECT_EQ(listening.m_references, 1U) << "the lister did not go";
    EXPECT_EQ(laterProgress.m_references, 1U) << "the lister did not go";
    if (atProgress) {
        EXPECT_GE(laterProgress.m_reports, 1) << "the report went on to the later sink";
    }
    EXPECT_EQ(listening.m_errors, 0);
    EXPECT_GE(listening.m_calculated, 1) << "the later sink heard the route";
    EXPECT_GT(listening.m_distance, 1000) << "a route of some kilometres";
    EXPECT_EQ(listening.m_listed, 1);
    EXPECT_TRUE(listening.m_listedAfterCalculated);
    EXPECT_EQ(dropping.m_listed, 1) << "the event after the release still came";

    // The host's route stays readable after its lister has gone.
    POINT points[4] = {};
    LONG count = 0;
    EXPECT_EQ(route->GetPointsOfStations(points, &count, 4), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(points[1].x, destination->x);
    route.Reset();

    // A lister made afterwards calculates on the router as before.
    ComPtr<IRouteLister> next = NewLister();
    ASSERT_TRUE(next);
    ComPtr<IRoute> again;
    ASSERT_EQ(next->CreateNewRoute(again.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stations->MakeVariant(&list), S_OK);
    ASSERT_EQ(next->put_RouteStations(again.Get(), list), S_OK);
    VariantClear(&list);
    INT distance = 0;
    INT duration = 0;
    BSTR text = nullptr;
    const auto sync = apphost::Query<IRouteLister15>(next);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->CalcRouteExtendedSync(again.Get(), FALSE, &distance, &duration, &text), S_OK);
    SysFreeString(text);
    EXPECT_GT(distance, 1000);
}

const DropCase kDropCases[] = {
    // The calculation goes on to its end: the route is listed and reported.
    {"InTheProgress", Event::Progress, false, false},
    {"InTheProgressOnTheWayToTheListingThread", Event::Progress, true, false},
    {"InTheProgressBesideASecondLister", Event::Progress, false, true},
    {"OnCalculated", Event::Calculated, false, false},
    {"OnListed", Event::Listed, false, false},
    {"OnCalculatedOnTheListingThread", Event::Calculated, true, false},
    {"OnListedOnTheListingThread", Event::Listed, true, false},
    {"OnCalculatedBesideASecondLister", Event::Calculated, false, true},
    {"OnCalculatedOnTheListingThreadBesideASecondLister", Event::Calculated, true, true},
};

INSTANTIATE_TEST_SUITE_P(Drops, RoutingListerEventsApp, ::testing::ValuesIn(kDropCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
