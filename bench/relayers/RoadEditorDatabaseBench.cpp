// The road editor's database paths on the embedded engine (and on the test server when
// CARTAVION_TEST_PG names one): the active-attribute query that the street view and routing
// run per segment, adding attributes with periods of their own, building a layer and checking
// the stored segments.

#include "kernel/network/RtgMapData.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "testing/BuildPaths.h"
#include "testing/PostgresFixture.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/SqliteFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Measures the road editor and the layer builder against real databases, with engine 0 for SQLite
// and 1 for PostgreSQL. Rows produces the fill statements for both, and Key computes the edge that
// finds a stored segment again, so the two must follow the same numbering. Three benchmarks read
// one filled database per engine, made on the first call of Shared; the one that adds attributes
// makes its own, so the shared data stays as filled. Each benchmark asks Has before Init, and
// engine 1 is skipped when there is no server.
constexpr int kSegments = 50000; // two attributes each
constexpr int kAdds = 10000;     // attributes with periods of their own
constexpr int kCheckedSegments = 10000;

const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");
const std::string kPostgresScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.postgresql.sql");

// Segment i: tile kFixtureTile + i / 200, offsets (i % 200, 1) and (i % 200, 2).
std::vector<std::string> Rows(const std::string& numbers) {
    // The argument is SQL text for a row source with a column i, so each engine can bring its own
    // number generator while the statements stay the same. Their order matters: the segments refer
    // to attribute set 1, which the first statement creates in a fresh database, and the
    // attributes are selected from the segments already stored. One benchmark also picks the first
    // two statements by index.
    const std::string tile = std::to_string(fixtures::kFixtureTile);
    return {
        "INSERT INTO REAttributeSet (Name, Description, CreationTime, LastModifiedTime) VALUES "
        "('Bench', NULL, 1, 1)",
        "INSERT INTO RESegment (CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1, "
        "SnippetX2, SnippetY2, SnippetN2, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN, "
        "ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, ToX, ToY, REAttributeSetAutoID) "
        "SELECT 276, " +
            tile +
            " + i / 200, i % 200, 1, 0, i % 200, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, " +
            "1 FROM " + numbers,
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueInt) SELECT "
        "AutoID, 20, 1, 40 FROM RESegment",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueString) SELECT "
        "AutoID, 300, 3, 'x' FROM RESegment",
    };
}

// Repeats the arithmetic of the segment INSERT: i = 7919 gives tile kFixtureTile + 39 and the
// offsets (119, 1) and (119, 2). A change to one without the other would make the lookups miss.
CUniqueEdge Key(int i) {
    CUniqueEdge key;
    key.dataSetId = 276;
    key.tileNumber = fixtures::kFixtureTile + static_cast<uint32_t>(i / 200);
    key.from.Set(static_cast<uint8_t>(i % 200), 1, 0);
    key.to.Set(static_cast<uint8_t>(i % 200), 2, 0);
    return key;
}

// One filled database per engine, made once.
struct Databases {
    // Holds the SQLite file and the built layers, so it has to last as long as the databases are
    // in use.
    fixtures::TemporaryFolder folder;
    std::string sqlitePath;
    std::unique_ptr<fixtures::PostgresDatabase> server;

    Databases() {
        sqlitePath = folder / "Bench.mdb";
        std::vector<std::string> statements = fixtures::SchemaStatements(kSqliteScript);
        // The numbers start at 0, so the recursion stops at kSegments - 1 to give exactly
        // kSegments rows.
        for (std::string& row :
             Rows("(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(kSegments - 1) + ") SELECT i FROM n)")) {
            statements.push_back(std::move(row));
        }
        fixtures::WriteSqliteDatabase(sqlitePath, statements);
        // Without server parameters the pointer stays null, which is what Has reports for engine
        // 1.
        if (const auto parameters = fixtures::PostgresDatabase::ServerParameters()) {
            server = std::make_unique<fixtures::PostgresDatabase>(*parameters);
            for (const std::string& statement : fixtures::SchemaStatements(kPostgresScript)) {
                server->Execute(statement);
            }
            for (const std::string& row :
                 Rows("generate_series(0, " + std::to_string(kSegments - 1) + ") AS n(i)")) {
                server->Execute(row);
            }
        }
    }
    // For engine 1 this dereferences server, so callers must have checked Has first.
    AnsiString Init(int engine) const {
        return engine == 0 ? MakeJetInitString(sqlitePath)
                           : AnsiString(server->ConnectionString().c_str());
    }
    bool Has(int engine) const { return engine == 0 || server != nullptr; }
};

Databases& Shared() {
    // Built on the first call and kept until the program ends. The benchmarks call this before
    // their timed loops, so the filling is not measured.
    static Databases databases;
    return databases;
}

void BM_GetActiveSegmentAttributes(benchmark::State& state) {
    const int engine = static_cast<int>(state.range(0));
    if (!Shared().Has(engine)) {
        state.SkipWithError("no test server");
        return;
    }
    // This set is never opened; it is there because Init takes a pointer to one.
    RtgMapData noMap(RtgMapData::modeWithMapData);
    RoadEditorImpl editor;
    editor.Init(Shared().Init(engine), &noMap);
    int i = 0;
    for (auto _ : state) {
        SegmentAttributeValues list;
        editor.GetActiveSegmentAttributes(1, 1000, Key(i), list);
        benchmark::DoNotOptimize(list.data());
        // 7919 shares no factor with 50,000, so the steps reach every segment once before any
        // repeats. Each step also jumps about 39 tiles, so consecutive queries do not ask for
        // neighbouring rows.
        i = (i + 7919) % kSegments;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetActiveSegmentAttributes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AddAttributesWithDistinctPeriods(benchmark::State& state) {
    const int engine = static_cast<int>(state.range(0));
    if (!Shared().Has(engine)) {
        state.SkipWithError("no test server");
        return;
    }
    RtgMapData noMap(RtgMapData::modeWithMapData);
    for (auto _ : state) {
        // Every iteration gets a new database, so attributes from an earlier one cannot slow the
        // adds; creating it is kept out of the measured time.
        state.PauseTiming();
        fixtures::TemporaryFolder folder;
        // Declared outside the branch so that the server database outlives it and is still there
        // during the adds.
        std::unique_ptr<fixtures::PostgresDatabase> server;
        AnsiString init;
        if (engine == 0) {
            const std::string path = folder / "Adds.mdb";
            std::vector<std::string> statements = fixtures::SchemaStatements(kSqliteScript);
            // Only the attribute set and a single segment are inserted. With i = 0 that segment is
            // the one Key(0) names below, and leaving out the attribute statements lets it start
            // with none.
            statements.push_back(Rows("(SELECT 0 AS i)")[0]);
            statements.push_back(Rows("(SELECT 0 AS i)")[1]);
            fixtures::WriteSqliteDatabase(path, statements);
            init = MakeJetInitString(path);
        } else {
            server = std::make_unique<fixtures::PostgresDatabase>(
                *fixtures::PostgresDatabase::ServerParameters());
            for (const std::string& statement : fixtures::SchemaStatements(kPostgresScript)) {
                server->Execute(statement);
            }
            server->Execute(Rows("generate_series(0, 0) AS n(i)")[0]);
            server->Execute(Rows("generate_series(0, 0) AS n(i)")[1]);
            init = AnsiString(server->ConnectionString().c_str());
        }
        RoadEditorImpl editor;
        editor.Init(init, &noMap);
        state.ResumeTiming();
        for (int i = 0; i < kAdds; ++i) {
            SegmentAttributeValue value(21, AttributeValue::Int(i));
            // The begin runs from 1000 to 10999, so no two adds share a period, and each one
            // brings a value of its own as well.
            value.period.begin = 1000 + i;
            editor.AddSegmentAttribute(1, Key(0), value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAdds);
}
BENCHMARK(BM_AddAttributesWithDistinctPeriods)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_BuildLayer(benchmark::State& state) {
    const int engine = static_cast<int>(state.range(0));
    if (!Shared().Has(engine)) {
        state.SkipWithError("no test server");
        return;
    }
    RtgMapData noMap(RtgMapData::modeWithMapData);
    RELayerBuilder builder;
    builder.Init(Shared().Init(engine), &noMap);
    // Each engine gets its own folder, layers0 or layers1, so that one does not overwrite the
    // other's Bench.bin.
    const std::string layers = Shared().folder / ("layers" + std::to_string(engine));
    std::filesystem::create_directories(layers);
    builder.SetLayerPath(AnsiString(layers.c_str()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.BuildLayer("Bench.bin", 1, 1000, 1, 1));
    }
    // Each stored segment has two attributes, so one build counts as 100,000 items.
    state.SetItemsProcessed(state.iterations() * 2 * kSegments);
}
BENCHMARK(BM_BuildLayer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CheckSegments(benchmark::State& state) {
    const int engine = static_cast<int>(state.range(0));
    if (!Shared().Has(engine)) {
        state.SkipWithError("no test server");
        return;
    }
    RtgMapData noMap(RtgMapData::modeWithMapData);
    RoadEditorImpl editor;
    editor.Init(Shared().Init(engine), &noMap);
    for (auto _ : state) {
        std::vector<InvalidSegmentRecord> invalid;
        editor.CheckSegments(1, invalid);
        benchmark::DoNotOptimize(invalid.data());
    }
    // Reported per 10,000 stored segments.
    state.counters["per10000"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSegments / kCheckedSegments,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckSegments)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
