// The evaluation and route list of one alternative of 10,000 segment records: segment
// evaluation with country sums, directions, itinerary preparation and the list filed into the
// entry tree (time per alternative).

#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/RouteListBuilding.h"
#include "routing/lister/results/Route.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/ScriptedRouter.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;

void Fill(rtg::AlternativeRouteData& data) {
    data.Reset();
    data.Entries.resize(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        rtg::RouteListEntry& r = data.Entries[static_cast<size_t>(i)];
        r.m_Importance = i % 500 == 0 || i == kRecords - 1 ? 1 : (i % 7 == 0 ? 5 : 12);
        r.m_Distance = 150 + i % 50;
        r.m_Time = 10 + i % 20;
        r.m_X = i * 150;
        r.m_Y = (i % 13) * 40;
        r.m_CountryCode = static_cast<int16_t>(i < kRecords / 2 ? 49 : 43);
        r.m_SegmentType = i % 3 == 0 ? 1 : 3;
        r.m_Turn = static_cast<uint8_t>(i % 3);
        r.m_ManeuverKind = 2;
        r.m_StreetName = u"Hauptstra\u00dfe";
        r.m_Polygon = {{i * 150, 0}, {i * 150 + 75, 10}, {i * 150 + 150, 0}};
    }
    data.Calculated = true;
}

void BuildRouteList(benchmark::State& state) {
    listerfakes::ScriptedRouter router{false};
    rtg::SetRouterPortProvider([&router] { return &router; });
    rtg::InstallItinerarySteps();
    ScratchFolder folder{"route-list-bench"};
    {
        ComPtr<rtg::CRouteLister> lister(new rtg::CRouteLister());
        lister->FinalConstruct();
        lister->put_Path(ExtBSTR(folder.Path().c_str()).Get());
        ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"bench"));
        {
            CSyncLock lock(route->m_Lock);
            lock.Lock(INFINITE);
            route->m_General.AddCountryInfo = true;
        }
        for (auto _ : state) {
            state.PauseTiming();
            Fill(route->Alternative(0));
            route->Tree(0).Clear();
            state.ResumeTiming();
            benchmark::DoNotOptimize(rtg::BuildRouteList(*lister, *route, 0, false));
        }
        route.Reset();
        lister.Reset();
    }
    rtg::SetRouterPortProvider({});
    rtg::SetRouteListSteps(nullptr);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BuildRouteList)->Unit(benchmark::kMillisecond);

} // namespace
