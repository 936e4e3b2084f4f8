// The corridor object's scan over 1,000 route points with 10,000 found objects (distinct keys,
// so every insert walks the whole result list), and the lister's rest and detour filter with
// 100 objects per rest window, reporting the route-length calls.
#include "common/variant/VariantArray.h"
#include "routing/lister/corridor/CorridorObject.h"
#include "routing/lister/corridor/CorridorSearch.h"
#include "testing/doubles/CorridorDoubles.h"

#include <benchmark/benchmark.h>

namespace {

using corridortest::CorridorLayer;
using corridortest::Found;

// The scan benchmark drives a CCorridorObject over points on a straight line, 100 apart, with a
// fake layer that holds a prepared object list per point. The filter benchmark leaves the scan out
// and hands FilterCorridorObjects a result array built by hand. Inputs are VARIANT arrays with
// indices from 1, made before the timed loops and cleared after them, while an iteration's answer
// is cleared inside the loop and so counts towards the time.
VARIANT Points(int32_t count) {
    VARIANT v;
    VariantInit(&v);
    VariantArray array(v, 2, 1, count, 1);
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_I4;
    for (int32_t i = 0; i < count; ++i) {
        cell.lVal = i * 100;
        array.SetAt(cell, 1, i + 1);
        cell.lVal = 0;
        array.SetAt(cell, 2, i + 1);
    }
    return v;
}

void BM_CorridorScan(benchmark::State& state) {
    constexpr int32_t kPoints = 1000;
    const auto perPoint = static_cast<int32_t>(state.range(0));
    // Declared before the object and the layer, so the registration outlives both.
    corridortest::TransformRegistration transform;
    ComPtr<rtg::CCorridorObject> object = MakeComObject<rtg::CCorridorObject>();
    ComPtr<CorridorLayer> layer = MakeComObject<CorridorLayer>();
    layer->perRectangle.resize(kPoints);
    int32_t key = 0;
    for (auto& objects : layer->perRectangle) {
        for (int32_t o = 0; o < perPoint; ++o) {
            // key runs on across the points, so no two objects share one: with 10 per point the
            // keys go from 1 to 10 000.
            objects.push_back({++key, o * 10, u"Inn", key, 0, u""});
        }
    }
    object->InsertLayerCommando(layer.Get());
    object->put_MaxDistance(1000);
    object->put_SearchMode(ecsmAllObjects);
    VARIANT points = Points(kPoints);
    for (auto _ : state) {
        VARIANT answer;
        VariantInit(&answer);
        benchmark::DoNotOptimize(object->Scan(points, &answer));
        VariantClear(&answer);
    }
    VariantClear(&points);
    state.counters["objects"] = static_cast<double>(kPoints * perPoint);
}
BENCHMARK(BM_CorridorScan)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_FilterCorridorObjects(benchmark::State& state) {
    // 200 entries 100 m apart, a rest every 20 entries; each scan row holds 10 objects and a
    // window of 500 m spans 11 rows: about 100 objects per window.
    std::vector<rtg::CorridorRouteEntry> entries;
    entries.reserve(200);
    for (int32_t i = 0; i < 200; ++i) {
        // Entries 10, 30, 50 and so on up to 190 are rests, which makes ten.
        entries.push_back({i * 100, 0, i * 100, 5, (i % 20 == 10) ? 1 : 0});
    }
    std::vector<size_t> rows;
    std::vector<int32_t> rests;
    VARIANT points;
    // Called for rows and rests, which the filter needs; the points themselves are dropped, since
    // no scan is run.
    rtg::BuildCorridorScanPoints(entries, &points, rows, rests);
    VariantClear(&points);
    VARIANT found;
    VariantInit(&found);
    {
        // Gets one row per scan row, so that the found objects line up with rows.
        VariantArray outer(found, static_cast<int32_t>(rows.size()), 1, -1, 0);
        for (int32_t r = 1; r <= outer.Rows(); ++r) {
            VARIANT objects;
            VariantInit(&objects);
            {
                VariantArray cells(objects, 10, 1, 6, 1);
                VARIANT cell;
                VariantInit(&cell);
                for (int32_t o = 1; o <= 10; ++o) {
                    cell.vt = VT_I4;
                    cell.lVal = o;
                    cells.SetAt(cell, o, 1);
                    // Objects of row r lie at x = r * 100 and, through the next column, at y = 5
                    // to 50.
                    cell.lVal = r * 100;
                    cells.SetAt(cell, o, 3);
                    cell.lVal = o * 5;
                    cells.SetAt(cell, o, 4);
                    cell.vt = VT_BSTR;
                    cell.bstrVal = SysAllocString(u"A, Inn");
                    cells.SetAt(cell, o, 2);
                    // Frees the text and leaves the cell empty, which is why the type is set to
                    // VT_I4 again at the top of the loop.
                    VariantClear(&cell);
                }
            }
            outer.SetAt(objects, r);
            VariantClear(&objects);
        }
    }
    int64_t calls = 0;
    // Measures the way from the route to the object and back along the axes, taking the route to
    // lie at y = 0: (1000, 0), (1100, 25), (1200, 0) gives 100 + 25 + 100 + 25 = 250.
    const rtg::CorridorRouteLength length = [&calls](const POINT(&line)[3], int32_t* out) {
        ++calls;
        *out = std::abs(line[1].x - line[0].x) + std::abs(line[1].y) +
               std::abs(line[2].x - line[1].x) + std::abs(line[1].y);
        return S_OK;
    };
    for (auto _ : state) {
        VARIANT filtered;
        rtg::FilterCorridorObjects(found, entries, rows, rests, 500, ecsmDetourDistance, length,
                                   nullptr, &filtered);
        VariantClear(&filtered);
    }
    VariantClear(&found);
    // calls adds up over the whole loop, so it is divided by the iterations to give the calls of
    // one filter run.
    state.counters["lengthCallsPerRun"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.counters["windows"] = static_cast<double>(rests.size());
}
BENCHMARK(BM_FilterCorridorObjects)->Unit(benchmark::kMicrosecond);

} // namespace
