// The route results a host and the routing view read most: the drawing data of a route of
// 20,000 entries for a zoomed-in and a whole-route rectangle, the route list of 10,000 entries
// at the detail and the segment level, and a list of 10,000 stations read from its VARIANT
// form. One item is one call.

#include "routing/base/Station.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/results/RouteListNavigator.h"
#include "testing/RouteListEntryTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kSpacing = 100; // map units between entries
constexpr int32_t kStationEvery = 1000;

// entries entries eastwards, a station every thousand, the others detail entries of three
// points; an important entry every ten.
std::vector<rtg::RouteListEntry> Entries(int32_t count) {
    std::vector<EntryRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const bool station = i % kStationEvery == 0 || i == count - 1;
        const int32_t kind = station ? 1 : i % 10 == 0 ? 4 : 12;
        rows.push_back({kind, i * kSpacing, (i % 7) * 10, station ? 0 : 3, 49,
                        static_cast<uint32_t>(i / 3), static_cast<int16_t>(i % 3 == 0 ? 5 : -1),
                        u"A1@Nord", 0, 0, i % 50 == 0 ? u"maut" : u"", i * 50, i * 3});
    }
    return BuildRouteListEntries(rows);
}

// The tree the route lister builds: stations at level 0, important entries below them,
// details below those.
void FillTree(CResultListTree& tree, const std::vector<rtg::RouteListEntry>& entries) {
    LevelKey key{-1, -1, -1, -1};
    ExtBSTR error;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t kind = entries[i].m_Importance;
        rtg::CRoute::AdvanceEntryKey(kind == 1 ? 1 : kind == 4 ? 4 : 12, key);
        auto item = std::make_unique<RouteListItem>(ExtBSTR(u"entry"), ExtBSTR(u"east"),
                                                    ExtBSTR(u"A1"), entries[i].m_Value1 / 1000.0,
                                                    45000.0, static_cast<int32_t>(i));
        tree.Insert(key, item, error);
    }
}

void BM_GetRouteLineDataIntern(benchmark::State& state) {
    constexpr int32_t kEntries = 20000;
    ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"bench"));
    rtg::AlternativeRouteData& data = route->Alternative(0);
    data.Entries = Entries(kEntries);
    for (const rtg::RouteListEntry& entry : data.Entries) {
        data.RouteRect.ExtendByPoint(entry.m_X, entry.m_Y);
        data.PointCount +=
            entry.m_Polygon.empty() ? 1 : static_cast<int32_t>(entry.m_Polygon.size()) - 1;
    }
    route->SetCalculated(0, true);
    route->UpdateRects();
    const bool whole = state.range(0) != 0;
    const RECT rect = whole ? RECT{-10, 100, kEntries * kSpacing + 10, -10}
                            : RECT{500000, 100, 520000, -10}; // 200 entries
    rtg::RouteDrawData drawData;
    for (auto _ : state) {
        LONG mask = 1;
        LONG flags = 0x01 | 0x08 | 0x10 | 0x40;
        route->GetRouteLineDataIntern(rect.left, rect.top, rect.right, rect.bottom, 1, &mask,
                                      &flags, &drawData);
        benchmark::DoNotOptimize(drawData.Alternatives.size());
    }
}
BENCHMARK(BM_GetRouteLineDataIntern)->Arg(0)->Arg(1)->ArgName("whole");

void BM_GetRoute(benchmark::State& state) {
    constexpr int32_t kEntries = 10000;
    const std::vector<rtg::RouteListEntry> entries = Entries(kEntries);
    const std::vector<rtg::RouteCorridorObject> corridor;
    CResultListTree tree;
    FillTree(tree, entries);
    rtg::CRouteListTreeNavigator navigator;
    ExtBSTR error;
    navigator.Init(tree, entries, corridor, 0, error);
    const auto level = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        VARIANT list;
        VariantInit(&list);
        navigator.GetRoute(level, false, list, true, 1, 45000.0, error);
        VariantClear(&list);
    }
}
BENCHMARK(BM_GetRoute)->Arg(3)->Arg(4)->ArgName("level");

void BM_AddListVar(benchmark::State& state) {
    constexpr int32_t kStations = 10000;
    CStationVector stations;
    for (int32_t i = 0; i < kStations; ++i) {
        tStation station;
        station.XCoord = i * kSpacing;
        station.YCoord = i;
        station.Description = ExtBSTR(u"Station@@buffer@@comment");
        stations.push_back(station);
    }
    VARIANT list;
    VariantInit(&list);
    stations.MakeVariant(list);
    for (auto _ : state) {
        CStationVector read;
        read.AddListVar(list);
        benchmark::DoNotOptimize(read.size());
    }
    VariantClear(&list);
}
BENCHMARK(BM_AddListVar);

} // namespace
