// The geo index's record writers: 10,000 inserts into a file geo index with and without the
// partial-word tables and into a server geo index, then the same records updated with new
// first descriptions (each update finds its record by the bound ID).

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using addressmonitor::GeoIndexDB;

// Records per phase, and also the factor for the reported item rate.
constexpr int kRecords = 10000;

// Allocates a BSTR by length, so the text needs no terminator. The caller owns the result and has
// to release it with VariantClear.
VARIANT TextValue(const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

// The column array of one record: ID, town and first description.
void Record(VARIANT& out, int i, const std::u16string& description) {
    // Row 0 takes the column names and row 1 the values, with one array column for each of the
    // three fields.
    VariantArray array(out, 2, 0, 3, 0);
    const std::u16string names[] = {u"KDNR", u"ORT", u"BESCHREIBUNG"};
    // The ID depends on i alone, which lets an update with the same i reach the inserted record.
    // The description's suffix runs from 0 to 96: record 100 is "B-100" with "Bäckerei Müller 3".
    const std::u16string values[] = {u"B-" + com::ToUtf16(std::to_string(i)), u"Berlin",
                                     description + u" " + com::ToUtf16(std::to_string(i % 97))};
    for (int32_t c = 0; c < 3; ++c) {
        auto name = TextValue(names[c]);
        auto value = TextValue(values[c]);
        array.SetAt(name, 0, c);
        array.SetAt(value, 1, c);
        VariantClear(&name);
        VariantClear(&value);
    }
}

// Inserts, then updates, the records; each phase is timed on its own.
void Write(benchmark::State& state, GeoIndexDB& db, bool update) {
    for (auto _ : state) {
        // The timer is already running when the loop body starts. For an update run it is halted
        // while the records it needs are inserted; for an insert run it stays on.
        if (update) {
            state.PauseTiming();
        }
        for (int i = 0; i < kRecords; ++i) {
            VARIANT record;
            VariantInit(&record);
            Record(record, i, u"Bäckerei Müller");
            if (!db.InsertRecord(&record)) {
                state.SkipWithError("an insert failed");
            }
            // Record allocates a new array each time, so it is released on every pass rather than
            // after the loop.
            VariantClear(&record);
        }
        if (!update) {
            continue;
        }
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            VARIANT record;
            VariantInit(&record);
            // Same ID and town as the insert, with only the description's words changed: record
            // 100 goes from "Bäckerei Müller 3" to "Straßenbau Schäfer 3".
            Record(record, i, u"Straßenbau Schäfer");
            if (!db.UpdateRecord(&record)) {
                state.SkipWithError("an update failed");
            }
            VariantClear(&record);
        }
    }
    // Counts one phase per iteration, even for updates, since their inserts are not timed.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Prepares and opens the index before Write enters the benchmark loop, so the setup is not part of
// the measured time.
void FileIndex(benchmark::State& state, bool words, bool update) {
    ScratchFolder folder("amgeoindex-bench");
    const auto path = std::filesystem::path(folder.Path()) / "Shops.adr" / "Shops.MDB";
    std::filesystem::create_directories(path.parent_path());
    // A copy, so switching the word tables here does not change the shared description for the
    // other benchmarks.
    auto description = fixtures::SharedGeoIndex();
    description.partialWordTables = words;
    fixtures::WriteGeoIndexSqlite(path.string(), description);
    // The string has the Jet form although the file comes from WriteGeoIndexSqlite; the same
    // string selects the provider and opens the database.
    const auto layerString =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path.string());
    auto db = addressmonitor::CreateGeoIndexDB(layerString);
    if (!db->OpenDatabase(layerString, u"", u"")) {
        state.SkipWithError("the geo index could not be opened");
        return;
    }
    Write(state, *db, update);
    // The database object goes first, then the schema cache, which belongs to the class and would
    // otherwise outlive this benchmark.
    db.reset();
    GeoIndexDB::ClearSchemaCache();
}

// The counterpart of FileIndex on a temporary server database. Without server parameters the
// benchmark is reported as skipped with an error and measures nothing.
void ServerIndex(benchmark::State& state, bool update) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        state.SkipWithError("no test server");
        return;
    }
    fixtures::PostgresDatabase database(*server);
    fixtures::WriteGeoIndexServer(database.ConnectionString(), "Shops", fixtures::SharedGeoIndex(),
                                  true);
    // The layer name has to match the "Shops" passed to WriteGeoIndexServer above.
    const auto layerString = database.ConnectionString() + u";LAYERNAME=Shops";
    auto db = addressmonitor::CreateGeoIndexDB(layerString);
    if (!db->OpenDatabase(layerString, u"", u"")) {
        state.SkipWithError("the geo index could not be opened");
        return;
    }
    Write(state, *db, update);
    db.reset();
    GeoIndexDB::ClearSchemaCache();
}

// The flags are words, then update; the server variants take update alone.
void BM_InsertFile(benchmark::State& state) {
    FileIndex(state, false, false);
}
void BM_InsertFileWithWords(benchmark::State& state) {
    FileIndex(state, true, false);
}
void BM_UpdateFile(benchmark::State& state) {
    FileIndex(state, false, true);
}
void BM_UpdateFileWithWords(benchmark::State& state) {
    FileIndex(state, true, true);
}
void BM_InsertServer(benchmark::State& state) {
    ServerIndex(state, false);
}
void BM_UpdateServer(benchmark::State& state) {
    ServerIndex(state, true);
}
// One iteration is fixed because the index is built once per run: a second pass would insert the
// same 10,000 IDs into an index that already holds them.
BENCHMARK(BM_InsertFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertFileWithWords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFileWithWords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertServer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateServer)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
