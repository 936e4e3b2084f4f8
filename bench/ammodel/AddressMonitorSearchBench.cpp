// The address monitor model's searches and table geocoding over 100,000 records of a file geo
// index and of a server geo index: the corridor search over 200 rectangles, the polygon search
// with a visible list of 5,000 records, the address search by a town prefix with and without
// an index on the town column, and the geocoding of 10,000 records with a geocoder that
// answers at once (reading, writing back and raising events per record).

#include "addressmonitor/model/AMModel.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/AMGeocoderFakes.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/ScaledDistanceTransform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using addressmonitor::CAMModel;
using addressmonitor::GeoIndexDB;

constexpr int kRecords = 100000;
constexpr int kGrid = 400; // records per grid row, 25 map units apart
constexpr int kGeocoded = 10000;

// 100,000 records on a grid, in 50 towns ("Town 0" ... "Town 49").
fixtures::GeoIndexDescription ManyRecords() {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}, {"LKZ", 202, 3},      {"PLZ", 202, 10},
                     {"ORT", 202, 30},  {"STRASSE", 202, 40}, {"BESCHREIBUNG", 202, 40}};
    d.references = {{"ID", "KDNR"},
                    {"COUNTRY", "LKZ"},
                    {"POSTALCODE", "PLZ"},
                    {"TOWN", "ORT"},
                    {"STREET", "STRASSE"},
                    {"DESCRIPTION1", "BESCHREIBUNG"},
                    {"X", "X"},
                    {"Y", "Y"},
                    {"GEOFLAGS", "GEOFLAGS"}};
    d.rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        d.rows.push_back({(i % kGrid) * 25,
                          (i / kGrid) * 25,
                          1,
                          {"K" + std::to_string(i), "D", std::to_string(10000 + i % 900),
                           "Town " + std::to_string(i % 50), "Weg " + std::to_string(i % 300),
                           "Kunde " + std::to_string(i)}});
    }
    return d;
}

// The geo index of one kind, written once per process.
struct Store {
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<fixtures::PostgresDatabase> server;
    std::u16string connection;
    std::string error;
};

Store& FileStore() {
    static Store store = [] {
        Store s;
        s.folder = std::make_unique<ScratchFolder>("ammodel-search-bench");
        const auto path = std::filesystem::path(s.folder->Path()) / "Shops.adr" / "Shops.MDB";
        std::filesystem::create_directories(path.parent_path());
        fixtures::WriteGeoIndexSqlite(path.string(), ManyRecords());
        s.connection =
            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path.string());
        return s;
    }();
    return store;
}

Store& ServerStore() {
    static Store store = [] {
        Store s;
        const auto parameters = fixtures::PostgresDatabase::ServerParameters();
        if (!parameters) {
            s.error = "no test server";
            return s;
        }
        s.server = std::make_unique<fixtures::PostgresDatabase>(*parameters);
        fixtures::WriteGeoIndexServer(s.server->ConnectionString(), "Shops", ManyRecords(), true);
        s.connection = s.server->ConnectionString() + u";LAYERNAME=Shops";
        return s;
    }();
    return store;
}

// A model opened on the store, or null with the benchmark skipped.
ComPtr<CAMModel> OpenModel(benchmark::State& state, Store& store) {
    if (!store.error.empty()) {
        state.SkipWithError(store.error.c_str());
        return {};
    }
    addressmonitor::SetAdoVersionTextForTesting(u"2.8");
    ComPtr<IAMModel> model;
    if (FAILED(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, model.PutVoid()))) {
        state.SkipWithError("no model");
        return {};
    }
    BSTR text = SysAllocString(store.connection.c_str());
    const HRESULT opened = model->Open(text, nullptr, nullptr, 0);
    SysFreeString(text);
    if (opened != S_OK) {
        state.SkipWithError("the geo index could not be opened");
        return {};
    }
    return ComPtr<CAMModel>(static_cast<CAMModel*>(static_cast<IAMModel5*>(model.Get())));
}

void Corridor(benchmark::State& state, Store& store) {
    mapfakes::ClassRegistration transform{CLSID_Transform,
                                          &testing_fakes::ScaledDistanceTransform::Create};
    auto model = OpenModel(state, store);
    if (!model) {
        return;
    }
    // 200 rectangles of 500 x 500 map units along a diagonal route.
    for (auto _ : state) {
        VARIANT rects;
        rects.vt = VT_ARRAY | VT_I4;
        rects.parray = SafeArrayCreateVector(VT_I4, 0, 800);
        for (LONG r = 0; r < 200; ++r) {
            const LONG left = r * 45;
            const LONG bottom = r * 45;
            const LONG values[4] = {left, bottom + 500, left + 500, bottom};
            for (LONG k = 0; k < 4; ++k) {
                LONG at = r * 4 + k;
                (void)SafeArrayPutElement(rects.parray, &at, const_cast<LONG*>(&values[k]));
            }
        }
        VARIANT result;
        VariantInit(&result);
        if (model->CorridorSearchExt(&rects, &result) != S_OK) {
            state.SkipWithError("the search failed");
        }
        VariantClear(&rects);
        VariantClear(&result);
    }
    model.Reset();
    GeoIndexDB::ClearSchemaCache();
}

void Polygon(benchmark::State& state, Store& store) {
    auto model = OpenModel(state, store);
    if (!model) {
        return;
    }
    // A square over a quarter of the grid; the view shows every fourth of its records.
    POINT square[4] = {{0, 0}, {5000, 0}, {5000, 1250}, {0, 1250}};
    for (auto _ : state) {
        VARIANT visible;
        VariantInit(&visible);
        {
            VariantArray ids(visible, 2, 0, 5000, 0);
            for (int32_t i = 0; i < 5000; ++i) {
                VARIANT high;
                high.vt = VT_I4;
                high.lVal = 0;
                VARIANT low;
                low.vt = VT_I4;
                low.lVal = 1 + i * 4;
                ids.SetAt(high, 0, i);
                ids.SetAt(low, 1, i);
            }
        }
        if (model->PolygonSearch(square, 4, &visible) != S_OK) {
            state.SkipWithError("the search failed");
        }
        VariantClear(&visible);
    }
    model.Reset();
    GeoIndexDB::ClearSchemaCache();
}

// The index that the geo index's creation puts on a user column ("sk_" + layer + column).
void CreateColumnIndex(Store& store, const std::string& column) {
    if (!store.error.empty()) {
        return;
    }
    const std::string statement = "CREATE INDEX IF NOT EXISTS sk_Shops_" + column + " ON ";
    if (store.server) {
        store.server->Execute(statement + "MAL_Shops__IDX (" + column + ")");
    } else {
        const auto path = std::filesystem::path(store.folder->Path()) / "Shops.adr" / "Shops.MDB";
        fixtures::AddToSqliteDatabase(path.string(), {statement + "_INDEXDATA (" + column + ")"});
    }
}

void TownPrefix(benchmark::State& state, Store& store, bool index) {
    if (index) {
        CreateColumnIndex(store, "ORT");
    }
    auto model = OpenModel(state, store);
    if (!model) {
        return;
    }
    BSTR town = SysAllocString(u"Town 4");
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        if (model->SearchAddress(-1, nullptr, nullptr, town, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &result) != S_OK) {
            state.SkipWithError("the search failed");
        }
        VariantClear(&result);
    }
    SysFreeString(town);
    model.Reset();
    GeoIndexDB::ClearSchemaCache();
}

void Geocoding(benchmark::State& state, Store& store) {
    addressmonitor::geofakes::GeocoderScript script;
    script.fallback.results = {
        {1000, 2000, addressmonitor::geofakes::Long(1), u"10001", u"Town 1", u"", u"Weg 1", 1, 0}};
    addressmonitor::geofakes::FakeGeocoder::script = &script;
    mapfakes::ClassRegistration geocoder{CLSID_Geocoder,
                                         &addressmonitor::geofakes::FakeGeocoder::Create};
    // Every record is read and written by its ID, as on a geo index with its column indexes.
    CreateColumnIndex(store, "KDNR");
    auto model = OpenModel(state, store);
    if (!model) {
        return;
    }
    ComPtr<IConnectionPoint> point;
    (void)model->FindConnectionPoint(IID_IAMGeocodingProgressEvent, point.ReleaseAndGetAddressOf());
    auto sink = MakeComObject<addressmonitor::geofakes::ProgressSink>();
    DWORD cookie = 0;
    (void)point->Advise(sink->GetUnknown(), &cookie);
    VARIANT ids;
    ids.vt = VT_ARRAY | VT_VARIANT;
    ids.parray = SafeArrayCreateVector(VT_VARIANT, 0, kGeocoded);
    for (LONG i = 0; i < kGeocoded; ++i) {
        VARIANT id;
        id.vt = VT_BSTR;
        id.bstrVal = SysAllocString(com::ToUtf16("K" + std::to_string(i * 7)).c_str());
        (void)SafeArrayPutElement(ids.parray, &i, &id);
        VariantClear(&id);
    }
    VARIANT tables;
    VariantInit(&tables);
    for (auto _ : state) {
        if (model->Geocode(tables, &ids, 0, 0, 1, 0, 0, 0) != S_OK) {
            state.SkipWithError("the run failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kGeocoded);
    VariantClear(&ids);
    (void)point->Unadvise(cookie);
    model.Reset();
    addressmonitor::geofakes::FakeGeocoder::script = nullptr;
    GeoIndexDB::ClearSchemaCache();
}

void BM_CorridorExtFile(benchmark::State& s) {
    Corridor(s, FileStore());
}
void BM_CorridorExtServer(benchmark::State& s) {
    Corridor(s, ServerStore());
}
void BM_PolygonVisibleFile(benchmark::State& s) {
    Polygon(s, FileStore());
}
void BM_PolygonVisibleServer(benchmark::State& s) {
    Polygon(s, ServerStore());
}
void BM_TownPrefixFile(benchmark::State& s) {
    TownPrefix(s, FileStore(), false);
}
void BM_TownPrefixFileIndexed(benchmark::State& s) {
    TownPrefix(s, FileStore(), true);
}
void BM_TownPrefixServer(benchmark::State& s) {
    TownPrefix(s, ServerStore(), false);
}
void BM_TownPrefixServerIndexed(benchmark::State& s) {
    TownPrefix(s, ServerStore(), true);
}
void BM_GeocodeFile(benchmark::State& s) {
    Geocoding(s, FileStore());
}
void BM_GeocodeServer(benchmark::State& s) {
    Geocoding(s, ServerStore());
}

BENCHMARK(BM_CorridorExtFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorridorExtServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonVisibleFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonVisibleServer)->Unit(benchmark::kMillisecond);
// Without the index first: the indexed runs create it.
BENCHMARK(BM_TownPrefixFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownPrefixFileIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownPrefixServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownPrefixServerIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeocodeFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeocodeServer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
