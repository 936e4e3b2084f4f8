// The routing recordset's GetRows(-1) over 25,000 route-list rows, as the dispatch facade's
// get_RouteList reads a long detailed list. The rows are built once, outside the timed loop.

#include "interfaces/routing/RouteListFields.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/view/RoutingRecordSet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

OwnedVariant Entry(int i) {
    constexpr int kFields = 4;
    std::array<SAFEARRAYBOUND, 2> bounds{{{kFields, 1}, {2, 1}}};
    OwnedVariant out;
    out.Get().vt = VT_ARRAY | VT_VARIANT;
    out.Get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds.data());
    const auto put = [&](LONG row, LONG id, VARIANT value) {
        std::array<LONG, 2> at{row, 1};
        VARIANT code;
        VariantInit(&code);
        code.vt = VT_I4;
        code.lVal = id;
        SafeArrayPutElement(out.Get().parray, at.data(), &code);
        at[1] = 2;
        SafeArrayPutElement(out.Get().parray, at.data(), &value);
        VariantClear(&value);
    };
    VARIANT km;
    VariantInit(&km);
    km.vt = VT_R8;
    km.dblVal = i * 0.1;
    put(1, erKm, km);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"turn right onto Friedrichstraße");
    put(2, erDescription, text);
    VARIANT coordinates;
    VariantInit(&coordinates);
    coordinates.vt = VT_BSTR;
    coordinates.bstrVal = SysAllocString(u"1200,-3400");
    put(3, erCoordinates, coordinates);
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = etDetail;
    put(4, erEntryType, type);
    return out;
}

class ListRows final : public rtg::RouteRowProvider {
public:
    explicit ListRows(int count) {
        for (int i = 0; i < count; ++i) {
            m_rows.push_back(rtg::RowFromEntryVariant(Entry(i).Get(), -1));
        }
    }
    virtual ~ListRows() = default;
    bool Rows(const rtg::RouteRowRequest&, std::vector<rtg::RouteRow>& out) override {
        out.clear();
        out.reserve(m_rows.size());
        for (const rtg::RouteRow& row : m_rows) {
            out.push_back(row);
        }
        return true;
    }

private:
    std::vector<rtg::RouteRow> m_rows;
};

void GetRowsAll(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    ListRows provider(count);
    VARIANT none;
    VariantInit(&none);
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<IGeoRecordset> recordset(new rtg::CRoutingRecordSet(&provider));
        OwnedVariant source;
        source.Get().vt = VT_BSTR;
        source.Get().bstrVal = SysAllocString(
            u"SELECT Km, Description WHERE DETAIL IS 3 AND ROUTE IS \"r\" AND ALTROUTE IS 0");
        recordset->Open(source.Get(), none, 0, 0, -1);
        state.ResumeTiming();
        OwnedVariant rows;
        benchmark::DoNotOptimize(recordset->GetRows(-1, none, none, &rows.Get()));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GetRowsAll)->Arg(25000)->Unit(benchmark::kMillisecond);

} // namespace
