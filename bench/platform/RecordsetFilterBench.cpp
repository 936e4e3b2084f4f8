// Filters on an in-memory object data set like the map editor's, of 50,000 rows: one clause on a
// number, a text comparison and a LIKE pattern, and an AND/OR criterion with parentheses. Each
// iteration sets the filter (which evaluates every row) and reads the count.

#include "platform/com/TextConvert.h"
#include "testing/ObjectDataSet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr LONG kRows = 50000;

ComPtr<_Recordset> DataSet() {
    static ComPtr<_Recordset> dataSet = [] {
        auto rs = fixtures::MakeObjectDataSet();
        for (LONG i = 1; i <= kRows; ++i) {
            fixtures::AddObject(
                rs.Get(), {i, i % 7, i * 3 % 1000, u"Group " + std::u16string(1, u'A' + i % 26),
                           u"Object number " + com::ToUtf16(std::to_string(i)), (i % 5) * 0.5});
        }
        return rs;
    }();
    return dataSet;
}

void Filter(benchmark::State& state, const char16_t* criterion) {
    auto clone = DataSet()->Clone();
    for (auto _ : state) {
        clone->PutFilter(criterion);
        benchmark::DoNotOptimize(clone->GetRecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_CAPTURE(Filter, Number, u"Layer = 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Filter, Text, u"ObjectGroup = 'group c'")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Filter, Like, u"Description LIKE '*99*'")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Filter, AndOr, u"(Layer = 1 OR Layer = 3) AND Top_Y > 500 AND MaxScale < 2")
    ->Unit(benchmark::kMicrosecond);

} // namespace
