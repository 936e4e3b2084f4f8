#pragma once
// A route lister on a scripted router with recording route-list steps and one event sink on
// its last event point; routes with stations; the router's answers as scripts.

#include "routing/lister/core/RouteLister.h"
#include "testing/ErrorInfoReader.h"
#include "testing/doubles/ListerFakes.h"
#include "testing/doubles/ScriptedRouter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace listerfakes {

struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// The station list form of count stations.
inline void StationList(VARIANT& out, int count, uint64_t firstSegment = 0) {
    ::CStationVector stations;
    for (int i = 0; i < count; ++i) {
        ::tStation station;
        station.XCoord = 1000 * (i + 1);
        station.YCoord = 500 * (i + 1);
        stations.push_back(station);
    }
    if (count > 0) {
        stations[0].SegmentID = firstSegment;
    }
    stations.MakeVariant(out);
}

// Connects sink to the lister's point of iid.
inline void Connect(rtg::CRouteLister& lister, REFIID iid, IUnknown* sink) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(lister.FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
}

// Script: OnListed of alternatives first..last (with the list flag).
inline ScriptedRouter::Script Listed(int32_t first, int32_t last, bool listFlag = false) {
    return [=](IRouterClient& client, const Posted& p) {
        client.OnListed(p.id, p.route, first, last, listFlag, p.receiver);
    };
}

// Script: fill (the engine's results) first, then OnListed.
inline ScriptedRouter::Script ListedAfter(std::function<void()> fill, int32_t first, int32_t last,
                                          bool listFlag = false) {
    return [=](IRouterClient& client, const Posted& p) {
        fill();
        client.OnListed(p.id, p.route, first, last, listFlag, p.receiver);
    };
}

class ListerTest : public ::testing::Test {
protected:
    explicit ListerTest(bool worker = false) : router(worker) {}

    void SetUp() override {
        rtg::SetRouterPortProvider([this] { return &router; });
        rtg::SetRouteListSteps(steps);
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        sink = MakeComObject<EventSink>();
        Connect(*lister, IID_IRouteListerEvents11, static_cast<IRouteListerEvents11*>(sink.Get()));
    }
    void TearDown() override {
        router.Drain();
        lister.Reset();
        // A lister may still be held by a worker of one of its objects (an asynchronous
        // recordset's fetch), which lets it go a moment later: the scripted router, a member
        // of this fixture, must outlive its last client.
        for (int i = 0; i < 10000 && router.ClientCount() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rtg::SetRouterPortProvider({});
        rtg::SetRouteListSteps(nullptr);
    }

    // A new route of the lister with count stations.
    ComPtr<IRoute> NewRoute(int count = 2) {
        ComPtr<IRoute> route;
        EXPECT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
        Variant list;
        StationList(list.v, count);
        EXPECT_EQ(lister->put_RouteStations(route.Get(), list.v), S_OK);
        return route;
    }
    rtg::CRoute& RouteObject(IRoute* route) { return *lister->FindRouteInList(route); }
    // Results the "engine" left in an alternative.
    void SetTotals(IRoute* route, int32_t alt, int32_t metres, int32_t tenths) {
        rtg::CRoute& r = RouteObject(route);
        CSyncLock lock(r.DataLock());
        lock.Lock();
        r.Alternative(alt).TotalDistance = metres;
        r.Alternative(alt).TotalDuration = tenths;
    }
    Posted LastPost() {
        auto posts = router.Posts();
        return posts.empty() ? Posted{} : posts.back();
    }
    IRouterClient& Client() { return *router.Client(lister->ClientId()); }

    ScriptedRouter router;
    std::shared_ptr<StepsDouble> steps = std::make_shared<StepsDouble>();
    ComPtr<rtg::CRouteLister> lister;
    ComPtr<EventSink> sink;
};

} // namespace listerfakes
