// The map view's search over 20 selectable layer views whose searches answer prepared tables
// of 50 hits each: collecting the views, building a handle set per layer and the result table.

#include "kernel/map/MapSearch.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/RecordingGeoRecordset.h"
#include "testing/doubles/SearchLayerFakes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MapGeoSearch(benchmark::State& state) {
    testing_fakes::SelectionServerInProcess selection;
    mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    auto view = MakeComObject<mapfakes::StubMapView>();
    for (int layer = 0; layer < 20; ++layer) {
        auto layerView = MakeComObject<testing_fakes::SearchLayerView>(lsVISIBLE | lsSELECTABLE);
        layerView->model =
            static_cast<ILayerModel*>(MakeComObject<testing_fakes::SearchLayerModel>().Get());
        std::vector<fixtures::ObjectId> ids;
        for (int32_t i = 0; i < 50; ++i) {
            ids.push_back({layer, i});
        }
        layerView->searches.SetTable(fixtures::IdTable(ids));
        view->layerViews.emplace_back(static_cast<ILayerView*>(layerView.Get()));
    }
    maps::CMapGeoSearch search(*view->GetUnknown());
    RECT area{0, 0, 100, 100};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        benchmark::DoNotOptimize(search.EllipseSearch(area, &result));
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_MapGeoSearch)->Unit(benchmark::kMicrosecond);

} // namespace
