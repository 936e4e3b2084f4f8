// The map editor model's writers: inserts into a layer file and into a server layer (each a
// transaction of three statements), updates of the temporary data set (each finds its row by
// ID), and one compaction of the data set.

#include "mapeditor/store/MEModel.h"
#include "platform/com/TextConvert.h"
#include "testing/MapObjectArray.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;

// Each timed pass makes this many inserts or updates, and the item counts below multiply it by the
// passes. With one iteration, 10,000 items are reported.
constexpr int kObjects = 10000;
// Counts the rows left after the compaction, not the rows first inserted. The benchmark starts
// with half as many again, 75,000, and deletes 25,000.
constexpr int kCompactionRows = 50000;

const std::vector<fixtures::ObjectEntry>& Polygon() {
    // Built once and shared by the benchmarks here. The value 4 under key 21 is followed by eight
    // entries without a key, the x and y of four points: (0, 0), (100, 0), (100, 100) and (0,
    // 100).
    static const std::vector<fixtures::ObjectEntry> entries = {
        {19, 10},  {21, 4}, {{}, 0},   {{}, 0},       {{}, 100},      {{}, 0},  {{}, 100},
        {{}, 100}, {{}, 0}, {{}, 100}, {7, u"Roads"}, {8, u"A road"}, {2, 255}, {23, 15}};
    return entries;
}

// Makes the layer's tables; false when the database is not there.
bool MakeLayer(const std::u16string& layerString) {
    auto db = CreateGeoIndexDB(layerString);
    db->Initialize(layerString, u"", u"");
    // The tables are attempted only after the database step succeeds, since && stops at the first
    // false.
    return db->CreateDatabase() && db->CreateTables();
}

// The tables are made through a separate database object, gone by the time the model opens the
// same layer string. Making and opening the layer stay outside the timing.
void InsertInto(benchmark::State& state, const std::u16string& layerString) {
    if (!MakeLayer(layerString)) {
        state.SkipWithError("the layer could not be made");
        return;
    }
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr text(layerString);
    if (model->Open(text.Get(), nullptr, nullptr, 0) != S_OK) {
        state.SkipWithError("the layer could not be opened");
        return;
    }
    // One array serves every insert, so building it is not part of the measured time.
    MapObjectArray array(Polygon());
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            LONG id = 0;
            if (model->InsertGeoDataToDB(array.Get(), &id, rtNO) != S_OK) {
                state.SkipWithError("an insert failed");
                return;
            }
            benchmark::DoNotOptimize(id);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_InsertLayerFile(benchmark::State& state) {
    // Declared before the call that uses it, so the folder outlives the model, which is released
    // when InsertInto returns.
    ScratchFolder folder("mestore-bench");
    InsertInto(state, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                          com::ToUtf16(folder.Path()) + u"/Roads.edt/Roads.mdb");
}
// A single pass keeps the measurement to a layer that starts empty. Further passes in the same run
// would insert into a layer already holding 10,000 rows.
BENCHMARK(BM_InsertLayerFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InsertServerLayer(benchmark::State& state) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        state.SkipWithError("no test server (CARTAVION_TEST_PG)");
        return;
    }
    fixtures::PostgresDatabase database(*server);
    InsertInto(state, u"SQL:" + database.ConnectionString() + u";LAYERNAME=Roads");
}
BENCHMARK(BM_InsertServerLayer)->Iterations(1)->Unit(benchmark::kMillisecond);

ComPtr<CMEModel> DataSetWith(int rows) {
    auto model = MakeComObject<CMEModel>();
    model->put_UseTemporaryDataSet(1);
    MapObjectArray array(Polygon());
    for (int i = 0; i < rows; ++i) {
        LONG id = 0;
        model->InsertGeoDataToDB(array.Get(), &id, rtNO);
    }
    return model;
}

void BM_UpdateDataSet(benchmark::State& state) {
    auto model = DataSetWith(kObjects);
    MapObjectArray array(Polygon());
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            // 7919 shares no factor with 10,000, so a pass visits each ID from 1 to 10,000 once,
            // in scattered order: 1, 7920, 5839 and so on. This relies on a new data set numbering
            // its rows from 1.
            LONG id = 1 + (i * 7919) % kObjects;
            if (model->UpdateGeoDataFromDB(array.Get(), &id, rtNO) != S_OK) {
                state.SkipWithError("an update failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_UpdateDataSet)->Iterations(1)->Unit(benchmark::kMillisecond);

// Deleting the rows of the lowest IDs (each found at the front) raises the change counter
// to the row count; the last delete compacts the remaining rows.
void BM_CompactDataSet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const int deletions = kCompactionRows / 2;
        auto model = DataSetWith(kCompactionRows + deletions);
        // Stops one short: IDs 1 to 24,999 go while the clock is paused, and ID 25,000 is left for
        // the timed delete.
        for (LONG id = 1; id < deletions; ++id) {
            model->DeleteGeoDataFromDB(id, rtNO);
        }
        state.ResumeTiming();
        model->DeleteGeoDataFromDB(deletions, rtNO);
        state.PauseTiming();
        if (model->ChangeCounter() != 0 || model->RowCount() != kCompactionRows) {
            state.SkipWithError("the data set was not compacted");
        }
        // Released while the clock is paused, so freeing 50,000 rows is not counted.
        model.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCompactionRows);
}
BENCHMARK(BM_CompactDataSet)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
