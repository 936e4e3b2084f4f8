// The view's paint feed: a host query over the whole index table through the model's
// GetRecordSetByQuery, then every row fetched with GetRows, on 50,000 records of a file geo
// index and of a server geo index.

#include "addressmonitor/model/AMModel.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using addressmonitor::CAMModel;
using addressmonitor::GeoIndexDB;

constexpr int kRecords = 50000;

// 50,000 records spread over a grid, with text and number columns.
fixtures::GeoIndexDescription ManyRecords() {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}, {"NAME1", 202, 60}, {"ORT", 202, 50}, {"UMSATZ", 5, 0}};
    d.references = {{"ID", "KDNR"}, {"NAME", "NAME1"}, {"TOWN", "ORT"},
                    {"X", "X"},     {"Y", "Y"},        {"GEOFLAGS", "GEOFLAGS"}};
    d.rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        d.rows.push_back({1000 + (i % 250) * 40,
                          2000 + (i / 250) * 40,
                          1,
                          {"K" + std::to_string(i), "Kunde " + std::to_string(i), "Berlin",
                           std::to_string(i * 3)}});
    }
    return d;
}

void Feed(benchmark::State& state, const std::u16string& connection) {
    addressmonitor::SetAdoVersionTextForTesting(u"2.8");
    ComPtr<IAMModel> model;
    if (FAILED(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, model.PutVoid()))) {
        state.SkipWithError("no model");
        return;
    }
    BSTR text = SysAllocString(connection.c_str());
    const HRESULT opened = model->Open(text, nullptr, nullptr, 0);
    SysFreeString(text);
    if (opened != S_OK) {
        state.SkipWithError("the geo index could not be opened");
        return;
    }
    BSTR query = SysAllocString(u"SELECT * FROM %IndexTab% WHERE X > 0");
    for (auto _ : state) {
        ComPtr<IUnknown> rows;
        if (model->GetRecordSetByQuery(query, rows.ReleaseAndGetAddressOf()) != S_OK) {
            state.SkipWithError("the query failed");
            break;
        }
        ComPtr<_Recordset> recordset;
        (void)rows->QueryInterface(IID__Recordset, recordset.PutVoid());
        auto all = recordset->GetRows();
        benchmark::DoNotOptimize(all.Get().parray);
    }
    SysFreeString(query);
    state.SetItemsProcessed(state.iterations() * kRecords);
    model.Reset();
    GeoIndexDB::ClearSchemaCache();
}

void BM_QueryRowsFile(benchmark::State& state) {
    ScratchFolder folder("ammodel-bench");
    const auto path = std::filesystem::path(folder.Path()) / "Shops.adr" / "Shops.MDB";
    std::filesystem::create_directories(path.parent_path());
    fixtures::WriteGeoIndexSqlite(path.string(), ManyRecords());
    Feed(state, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path.string()));
}

void BM_QueryRowsServer(benchmark::State& state) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        state.SkipWithError("no test server");
        return;
    }
    fixtures::PostgresDatabase database(*server);
    fixtures::WriteGeoIndexServer(database.ConnectionString(), "Shops", ManyRecords(), true);
    Feed(state, database.ConnectionString() + u";LAYERNAME=Shops");
}

BENCHMARK(BM_QueryRowsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRowsServer)->Unit(benchmark::kMillisecond);

} // namespace
