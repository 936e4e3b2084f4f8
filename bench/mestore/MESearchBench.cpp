// The map editor model's readers and searches, on a layer file, on a server layer (when the
// test server is there) and on the temporary data set: nearest searches in a dense area of
// 10,000 objects, reading every object of 50,000 as object arrays, and reading back one
// polygon of 20,000 points.

#include "mapeditor/store/MEModel.h"
#include "platform/com/TextConvert.h"
#include "testing/MapObjectArray.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;

// At 100 objects a row this fills 100 rows, a square of 2,000 by 2,000 map units, which is the
// area the probes of NearestSearch cover.
constexpr int kSearchObjects = 10000;
constexpr int kReadObjects = 50000;
// Also the item count of one polygon read, so that benchmark reports points per second, not
// objects.
constexpr int kPolygonPoints = 20000;
constexpr int kGridSpacing = 20; // map units between neighbouring objects
constexpr int kGridSide = 100;   // objects per grid row

enum class Store { kLayerFile, kServer, kTemporary };

// A point object of the grid, or a small square polygon every third object.
std::vector<ObjectEntry> GridObject(int index) {
    // The index runs along a row first, then up to the next. Index 205 is column 5 of row 2, so x
    // = 100 and y = 40.
    const int x = (index % kGridSide) * kGridSpacing;
    const int y = (index / kGridSide) * kGridSpacing;
    if (index % 3 == 0) {
        // Key 21 announces four corners, given as eight entries without a key. The side of 10 is
        // half the grid spacing, so neighbouring objects do not touch.
        return {{19, 10},     {21, 4},      {{}, x}, {{}, y},      {{}, x + 10}, {{}, y},
                {{}, x + 10}, {{}, y + 10}, {{}, x}, {{}, y + 10}, {7, u"Area"}};
    }
    // The coordinate pair follows key 20 here and key 21 is 0, whereas in the polygon the
    // coordinates follow key 21.
    return {{19, 12}, {20, 0}, {{}, x}, {{}, y}, {21, 0}, {7, u"Points"}};
}

// A model on a fresh layer of the store; null (with the reason) when it cannot be made.
class BenchLayer {
public:
    // Failures are recorded in m_error, not thrown, so callers must look at Error() before they
    // use the model.
    explicit BenchLayer(Store store) {
        m_model = MakeComObject<CMEModel>();
        if (store == Store::kTemporary) {
            if (m_model->put_UseTemporaryDataSet(1) != S_OK) {
                m_error = "the data set could not be made";
            }
            // The temporary data set needs no layer string, database or tables, so the rest of the
            // constructor is skipped.
            return;
        }
        std::u16string layerString;
        if (store == Store::kLayerFile) {
            layerString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                          com::ToUtf16(m_folder.Path()) + u"/Bench.edt/Bench.mdb";
        } else {
            const auto server = fixtures::PostgresDatabase::ServerParameters();
            if (!server) {
                m_error = "no test server (CARTAVION_TEST_PG)";
                return;
            }
            // Kept in a member because the database has to last as long as the model that is open
            // on it.
            m_server = std::make_unique<fixtures::PostgresDatabase>(*server);
            layerString = u"SQL:" + m_server->ConnectionString() + u";LAYERNAME=Bench";
        }
        auto db = CreateGeoIndexDB(layerString);
        db->Initialize(layerString, u"", u"");
        const ado::OwnedBstr text(layerString);
        // The order matters: the model opens the layer only once the database and its tables
        // exist, and the first failure stops the chain.
        if (!db->CreateDatabase() || !db->CreateTables() ||
            m_model->Open(text.Get(), nullptr, nullptr, 0) != S_OK) {
            m_error = "the layer could not be made";
        }
    }
    // Stops at the first failed insert, and objects stored before it remain. Every false return
    // also sets m_error, which callers rely on when they dereference Error() straight afterwards.
    bool Fill(int count) {
        for (int i = 0; i < count; ++i) {
            MapObjectArray array(GridObject(i));
            LONG id = 0;
            if (m_model->InsertGeoDataToDB(array.Get(), &id, rtNO) != S_OK) {
                m_error = "an insert failed";
                return false;
            }
        }
        return true;
    }
    const std::optional<std::string>& Error() const { return m_error; }
    CMEModel& Model() { return *m_model; }

private:
    // Members are destroyed in reverse order, so the model is released before the server database
    // and the scratch folder it may be using.
    ScratchFolder m_folder{"mesearch-bench"};
    std::unique_ptr<fixtures::PostgresDatabase> m_server;
    ComPtr<CMEModel> m_model;
    std::optional<std::string> m_error;
};

void NearestSearch(benchmark::State& state, Store store) {
    BenchLayer layer(store);
    if (layer.Error() || !layer.Fill(kSearchObjects)) {
        // Error() holds a value on both paths into this branch: either the constructor set it, or
        // Fill did before returning false.
        state.SkipWithError(layer.Error()->c_str());
        return;
    }
    int probe = 0;
    for (auto _ : state) {
        // The steps of 37 and 53 scatter the probes over the 2,000-unit square in a repeatable
        // way: (0, 0), (37, 53), (74, 106), and at probe 54 (1998, 862). The sequence repeats
        // after 2,000 probes.
        const POINT p{(probe * 37) % (kGridSide * kGridSpacing),
                      (probe * 53) % (kGridSide * kGridSpacing)};
        ++probe;
        VARIANT result;
        VariantInit(&result);
        benchmark::DoNotOptimize(layer.Model().NearestSearch(p, 5, &result));
        // Each result is cleared before the next search, or its contents would pile up over the
        // run. The clearing is inside the timed loop and so is part of the figure.
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations());
}

void ReadEveryObject(benchmark::State& state, Store store) {
    BenchLayer layer(store);
    if (layer.Error() || !layer.Fill(kReadObjects)) {
        state.SkipWithError(layer.Error()->c_str());
        return;
    }
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        // With ftNONE and an empty VARIANT the read has no value to filter by, in contrast to the
        // ftID read in ReadLargePolygon.
        if (layer.Model().ReadGeoDataFromDB(ftNONE, VARIANT{}, &result) != S_OK) {
            state.SkipWithError("the read failed");
            return;
        }
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * kReadObjects);
}

void ReadLargePolygon(benchmark::State& state, Store store) {
    BenchLayer layer(store);
    if (layer.Error()) {
        state.SkipWithError(layer.Error()->c_str());
        return;
    }
    // The point count comes first and 20,000 pairs of entries without a key follow, so the object
    // has 40,002 entries. Fill is not called, which leaves this polygon as the only object in the
    // layer.
    std::vector<ObjectEntry> polygon{{19, 10}, {21, kPolygonPoints}};
    for (int i = 0; i < kPolygonPoints; ++i) {
        polygon.emplace_back(std::nullopt, i);
        // Since 7919 and 100,000 share no factor, the y values are all different and jump up and
        // down: 0, 7919, 15838, and 2947 at point 13.
        polygon.emplace_back(std::nullopt, (i * 7919) % 100000);
    }
    MapObjectArray array(polygon);
    LONG id = 0;
    if (layer.Model().InsertGeoDataToDB(array.Get(), &id, rtNO) != S_OK) {
        state.SkipWithError("the polygon could not be stored");
        return;
    }
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        // Looks the polygon up by the ID that the insert wrote back.
        if (layer.Model().ReadGeoDataFromDB(ftID, ado::Long(id), &result) != S_OK) {
            state.SkipWithError("the read failed");
            return;
        }
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations() * kPolygonPoints);
}

// The capture adds its label to the benchmark's name and passes the store as the last argument.
// The library may call the function several times to settle the iteration count, and each call
// builds and fills a new layer outside the timing.
BENCHMARK_CAPTURE(NearestSearch, LayerFile, Store::kLayerFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NearestSearch, Server, Store::kServer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NearestSearch, Temporary, Store::kTemporary)->Unit(benchmark::kMicrosecond);
// One iteration is one read of all 50,000 objects. Fixing the count also avoids refilling the
// layer for trial runs.
BENCHMARK_CAPTURE(ReadEveryObject, LayerFile, Store::kLayerFile)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadEveryObject, Server, Store::kServer)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadEveryObject, Temporary, Store::kTemporary)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLargePolygon, LayerFile, Store::kLayerFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLargePolygon, Server, Store::kServer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLargePolygon, Temporary, Store::kTemporary)->Unit(benchmark::kMillisecond);

} // namespace
