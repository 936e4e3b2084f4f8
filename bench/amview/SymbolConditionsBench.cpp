// Evaluating a graphical filter's condition table for one record: one million evaluations
// against a filter of 20 rows (bounded and unbounded colour rows on a text column, size rows
// with maximum scales, shape rows), as the paint step does once per drawn record.

#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/view/FilterTables.h"
#include "addressmonitor/view/SymbolConditions.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace addressmonitor;

void SetText(VariantArray& array, int32_t row, int32_t column, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(v, row, column);
    VariantClear(&v);
}

void SetNumber(VariantArray& array, int32_t row, int32_t column, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, row, column);
}

void SetScale(VariantArray& array, int32_t row, int32_t column, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    array.SetAt(v, row, column);
}

// Twelve colour rows (ten bounded by letter ranges, two unbounded), four size rows and four
// shape rows.
void WriteFilter(OwnedVariant& table) {
    constexpr int32_t kRows = 20;
    VariantArray array(table.Get(), kRows, 0, kFilterConditionFields, 0);
    for (int32_t r = 0; r < kRows; ++r) {
        SetText(array, r, efcColumnName, u"NAME");
        SetNumber(array, r, efcColor, 0x00FF00 + r);
        SetNumber(array, r, efcPixSize, 8 + r % 4);
        SetScale(array, r, efcMaxScale, r % 2 == 0 ? 0.0 : 0.5);
        SetNumber(array, r, efcShape, r % 8);
        SetText(array, r, efcImagefile, u"");
        SetNumber(array, r, efcStretchImage, 0);
        if (r < 12) {
            SetNumber(array, r, efcPart, cpColor);
            if (r < 10) {
                const std::u16string low(1, static_cast<char16_t>(u'a' + 2 * r));
                const std::u16string high(1, static_cast<char16_t>(u'a' + 2 * r + 1));
                SetText(array, r, efcLowBound, low);
                SetText(array, r, efcHighBound, high);
            }
        } else {
            SetNumber(array, r, efcPart, r < 16 ? cpSize : cpShape);
        }
    }
}

void BM_EvaluateConditions(benchmark::State& state) {
    OwnedVariant table;
    WriteFilter(table);
    std::vector<OwnedVariant> names(26);
    for (size_t i = 0; i < names.size(); ++i) {
        VARIANT& v = names[i].Get();
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(
            (std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"ckerei").c_str());
    }
    const SymbolProperties defaults{0x00FF00, 12, 4, u"", false};
    constexpr int kEvaluations = 1000000;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kEvaluations; ++i) {
            const VARIANT* name = &names[static_cast<size_t>(i) % names.size()].Get();
            const TestedValues tested{name, name, name};
            const SymbolProperties p =
                EvaluateSymbolConditions(table.Get(), defaults, tested, 0.25, false, false);
            sum += p.color + p.size + p.shape;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_EvaluateConditions)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
