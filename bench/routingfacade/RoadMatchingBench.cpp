// The road matching adapter's own work per track point: reading a 10 000-point trail with its
// marks, the per-point steps and the result route, with a map matcher that answers at once.

#include "common/variant/VariantArray.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/facade/RoadMatching.h"
#include "routing/mapmatching/MapMatcher.h"
#include "testing/doubles/IdentityTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kPoints = 10000;

// Places every position on the next link of one tile.
class InstantMatcher : public MapMatcher {
public:
    int32_t Init(RtgMapData*, const MapMatcherConfig*) override { return 0; }
    // Answers with a single record and ignores the input position, so the time measured next to it
    // is the adapter's.
    int32_t MatchPosition(const MapMatcherInput&, MapMatcherOutput& output) override {
        output.records.resize(1);
        MatchedSegment& segment = output.records[0].segment;
        // The count is raised first, so a new matcher begins at link 1; the remainder keeps the
        // index within uint16_t. Over 10000 points no link comes twice.
        segment.key = {1, 7, static_cast<uint16_t>(++m_count % 60000), false};
        segment.from = UniqueGeoID(1, 7, static_cast<uint8_t>(m_count % 250), 0, 0);
        // The end of one match is the start of the next, so the links form a chain: match 1 runs
        // from 1 to 2, match 2 from 2 to 3, and match 249 from 249 to 0.
        segment.to = UniqueGeoID(1, 7, static_cast<uint8_t>((m_count + 1) % 250), 0, 0);
        segment.distanceToStart = 1000;
        segment.distanceToEnd = 2000;
        return 0;
    }
    int32_t SetConfig(const MapMatcherConfig&) override { return 0; }
    int32_t Reset() override { return 0; }
    int32_t Reserved() override { return 0; }

private:
    uint32_t m_count = 0;
};

void BM_RoadMatchingAdapter(benchmark::State& state) {
    // Held until the function returns, so the registration covers the whole timed loop.
    const mapfakes::ClassRegistration transform(CLSID_Transform,
                                                &rtg::testing::IdentityTransform::Create);
    VARIANT trail;
    VariantInit(&trail);
    {
        // The inner block ends the accessor's life before the loop reads trail. Rows are points,
        // with x in column 0 (100000 to 199990) and y in column 1 (50000 to 50006).
        VariantArray rows(trail, kPoints, 0, 2, 0);
        for (int32_t i = 0; i < kPoints; ++i) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = 100000 + 10 * i;
            rows.SetAt(value, i, 0);
            value.lVal = 50000 + (i % 7);
            rows.SetAt(value, i, 1);
        }
    }
    rtg::RouterParameter parameters;
    for (auto _ : state) {
        rtg::TrackPoints points;
        points.FromTrailVariant(trail, 0, 0);
        // Declared ahead of the adapter that is given it, and therefore destroyed after it.
        std::vector<rtg::RouteElementId> nodes;
        rtg::RoadMatchingAdapter adapter(nodes, parameters,
                                         [] { return std::make_unique<InstantMatcher>(); });
        // The matcher ignores its map data, so null is enough for it here.
        adapter.Init(nullptr);
        adapter.SetEnds({0, 0}, {1, 1});
        adapter.Match(points);
        rtg::C1To1RouteResponse route;
        std::pair<int32_t, int32_t> totals;
        benchmark::DoNotOptimize(adapter.BuildResultRoute(route, &totals, nullptr));
        benchmark::DoNotOptimize(route.m_pRoute.get());
    }
    // Counts points, not passes, so the reported rate is track points per second.
    state.SetItemsProcessed(state.iterations() * kPoints);
    VariantClear(&trail);
}
BENCHMARK(BM_RoadMatchingAdapter)->Unit(benchmark::kMillisecond);

} // namespace
