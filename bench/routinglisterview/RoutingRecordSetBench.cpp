// The routing recordset's GetRows(-1) over 25,000 route-list rows, as the dispatch facade's
// get_RouteList reads a long detailed list. The rows are built once, outside the timed loop.

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/view/RoutingRecordSet.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

class ListRows final : public rtg::RouteRowProvider {
public:
    // count detail entries 100 m apart, as the navigator lists them.
    explicit ListRows(int count) {
        std::vector<rtg::RouteListEntry> entries(static_cast<size_t>(count));
        std::vector<rtg::RouteRowValues> values;
        rtg::EntryListContext context;
        context.Entries = &entries;
        ExtBSTR error;
        for (int i = 0; i < count; ++i) {
            entries[static_cast<size_t>(i)].m_Importance = 12;
            entries[static_cast<size_t>(i)].m_X = 1200;
            entries[static_cast<size_t>(i)].m_Y = -3400;
            const RouteListItem item(ExtBSTR(u"turn right onto Friedrichstraße"), ExtBSTR(),
                                     ExtBSTR(), i * 0.1, 0.0, i);
            rtg::AddRouteRow(values, item, (i + 1) * 0.1, ExtBSTR(), context, error);
        }
        m_rows = rtg::RouteRowsOf(std::move(values));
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
