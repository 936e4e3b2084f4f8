// The layer searches' own work on prepared recordset answers: filtering 10,000 candidate rows
// of 20-point polylines against a 50-vertex polygon and a 10-segment cut line, and the nearest
// search reading 1,000 town records in blocks of 5 and of 1,000. The recording recordset builds
// each answer anew, so the figures include making the candidate table once per search.

#include "kernel/layers/builtin/LayerGeoSearch.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "testing/doubles/RecordingGeoRecordset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace builtinlayers;
using fixtures::RecordingGeoRecordset;
using fixtures::TableCell;

// Both filter benchmarks multiply their iterations by this count, so their rate is candidate rows
// per second, not searches per second.
constexpr int kCandidates = 10000;

// Runs the real search code and replaces only the place where it gets its recordset. The member
// must be set before a search starts, because the override dereferences it without a check.
class BenchSearch final : public CLayerGeoSearchImpl {
public:
    BenchSearch() : CLayerGeoSearchImpl(GeoSearchKind::Town) {}
    ComPtr<RecordingGeoRecordset> recordset;

protected:
    void GetRecordset(IGeoRecordset** out) override {
        // QueryInterface adds a reference for the caller, so the search can release what it gets
        // while this object keeps its own.
        recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
    }
};

// Polylines of 20 points scattered over a 100,000-unit square.
RecordingGeoRecordset::Answer Candidates() {
    std::vector<std::vector<TableCell>> rows;
    rows.reserve(kCandidates);
    for (int i = 0; i < kCandidates; ++i) {
        std::vector<int32_t> points;
        // Neither multiplier shares a factor with 100,000, so no two rows start at the same x or
        // the same y. Row 1 starts at (7919, 4729).
        const int32_t x0 = (i * 7919) % 100000;
        // The product is computed in int: 9,999 * 104,729 is about 1.05 billion and fits, but a
        // row count above 20,506 would overflow it.
        const int32_t y0 = (i * 104729) % 100000;
        for (int k = 0; k < 20; ++k) {
            // Coordinates lie flat as x, y, x, y. Each line runs 19 * 37 = 703 units to the right
            // and zigzags by 53, so some lines reach a little past the square.
            points.push_back(x0 + k * 37);
            points.push_back(y0 + (k % 2) * 53);
        }
        // Each row has four cells, the column count passed to Table below. The second cell numbers
        // the rows, so no two are alike.
        rows.push_back(
            {TableCell::Long(0), TableCell::Long(i), TableCell::Longs(points), TableCell::Empty()});
    }
    return RecordingGeoRecordset::Table(std::move(rows), 4);
}

void BM_FilterByPolygon(benchmark::State& state) {
    std::vector<POINT> polygon;
    for (int k = 0; k < 50; ++k) {
        const double a = 2 * M_PI * k / 50;
        // A ring of radius 40,000 around the centre of the square, covering about half its area.
        // Vertex 0 is (90000, 50000), and the first vertex is not repeated at the end.
        polygon.push_back(POINT{50000 + static_cast<int32_t>(40000 * std::cos(a)),
                                50000 + static_cast<int32_t>(40000 * std::sin(a))});
    }
    const auto answer = Candidates();
    for (auto _ : state) {
        BenchSearch search;
        search.recordset = MakeComObject<RecordingGeoRecordset>();
        search.recordset->answers = {answer};
        VARIANT result;
        // The result must be a valid empty variant before the search writes to it. The clear after
        // the search frees what it holds, otherwise each pass would leak one result; that release
        // is timed too.
        VariantInit(&result);
        benchmark::DoNotOptimize(
            search.PolygonSearch(polygon.data(), static_cast<LONG>(polygon.size()), &result));
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_FilterByPolygon)->Unit(benchmark::kMillisecond);

void BM_FilterByCutLine(benchmark::State& state) {
    std::vector<POINT> line;
    // Eleven points make the ten segments. They run (0, 0), (10000, 100000), (20000, 0) and so on,
    // so each segment crosses the full height of the square.
    for (int k = 0; k <= 10; ++k) {
        line.push_back(POINT{k * 10000, (k % 2) * 100000});
    }
    const auto answer = Candidates();
    for (auto _ : state) {
        BenchSearch search;
        search.recordset = MakeComObject<RecordingGeoRecordset>();
        search.recordset->answers = {answer};
        VARIANT result;
        VariantInit(&result);
        benchmark::DoNotOptimize(
            search.IntersectionSearch(line.data(), static_cast<LONG>(line.size()), &result));
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_FilterByCutLine)->Unit(benchmark::kMillisecond);

// 1,000 town hits in packed blocks of the given size.
void BM_NearestSearch(benchmark::State& state) {
    const auto block = static_cast<int32_t>(state.range(0));
    std::vector<RecordingGeoRecordset::Answer> answers;
    // The block size has to divide 1,000: 5 gives 200 answers and 1,000 gives one. A size of 300
    // would pack 1,200 records while the item count below still says 1,000.
    for (int32_t first = 0; first < 1000; first += block) {
        std::vector<uint8_t> bytes;
        for (int32_t i = first; i < first + block; ++i) {
            TownRecord town;
            // The upper half holds 49 and the lower half the running number, so town 3 gets
            // 210453397507. The number is never negative, so widening it leaves the upper half
            // alone.
            town.m_handle = (int64_t{49} << 32) | i;
            town.m_x = i;
            // Town i lies i * sqrt(2) from the search point (0, 0), so the records are packed in
            // order of growing distance.
            town.m_y = -i;
            town.m_town.Set(u"Garmisch-Partenkirchen");
            // The size is asked for with the same form, 0, that Serialize then writes, so the
            // buffer fits the record exactly.
            std::vector<uint8_t> one(static_cast<size_t>(town.GetSerializedSize(0)));
            town.Serialize(one.data(), 0);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        answers.push_back(RecordingGeoRecordset::Packed(fixtures::PackedBlock(block, bytes)));
    }
    for (auto _ : state) {
        BenchSearch search;
        search.recordset = MakeComObject<RecordingGeoRecordset>();
        search.recordset->answers = answers;
        VARIANT result;
        VariantInit(&result);
        benchmark::DoNotOptimize(search.NearestSearch(POINT{0, 0}, block, &result));
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NearestSearch)->Arg(5)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
