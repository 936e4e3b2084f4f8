// The street view's cycle on every paint: the layer management's lock through the net state
// (which brings the final layer up to date) and its unlock, for 1, 3 and 10 considered attribute
// sets of 10,000 attributes each; once with an unchanged configuration (the cached final layer
// is activated again) and once right after the main set changed (its layer and the final layer
// are built again).

#include "roadeditor/layers/RELayerBuilder.h"
#include "testing/NetStateScene.h"
#include "testing/SqliteFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace netstatetest; // NOLINT(google-build-using-namespace)

constexpr int kAttributesPerSet = 10000;
constexpr DATE kOctober2012 = 41197.5;

// Set k: 10,000 segments of tiles beside the map, one attribute each.
std::vector<std::string> SetRows(int set) {
    const std::string tile = std::to_string(fixtures::kFixtureTile);
    const std::string id = std::to_string(set);
    return {
        "INSERT INTO REAttributeSet (Name, Description, CreationTime, LastModifiedTime) VALUES "
        "('Set" +
            id + "', NULL, 1, 1)",
        "INSERT INTO RESegment (CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1, "
        "SnippetX2, SnippetY2, SnippetN2, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN, "
        "ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, ToX, ToY, REAttributeSetAutoID) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kAttributesPerSet - 1) + ") SELECT 276, " + tile +
            " + i / 200, i % 200, 1, 0, i % 200, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, " + id +
            " FROM n",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueInt) SELECT "
        "AutoID, 20, 1, 40 + " +
            id + " FROM RESegment WHERE REAttributeSetAutoID = " + id,
    };
}

// A net state on the fixture's map with sets considered: set 1 from the database, the others
// as layer files of a folder.
class Scene : public NetStateScene {
public:
    explicit Scene(int sets) {
        Start();
        std::vector<std::string> rows;
        for (int set = 3; set <= sets + 2; ++set) {
            for (std::string& row : SetRows(set)) {
                rows.push_back(std::move(row));
            }
        }
        fixtures::RunSqliteStatements(m_dbPath, rows);
        Attach(m_state.Get(), m_dbPath);
        const std::string layers = m_management.m_RELayerPath + "/";
        const std::string folder = m_mapFolder.Path() + "/sets";
        fs::create_directories(folder);
        for (int set = 4; set <= sets + 2; ++set) {
            const std::string name = "Set" + std::to_string(set);
            const std::string file = name + "_source.bin";
            m_state->LayerBuilder()->BuildLayer(AnsiString(file.c_str()), set, 0, 0, 1);
            fs::rename(layers + file, folder + "/" + file);
            fs::rename(layers + file + ".lif", folder + "/" + file + ".lif");
            BSTR path = Bstr(folder);
            BSTR text = Bstr(name);
            m_state->AddAdditionalAttributeSet(path, text, VARIANT_FALSE);
            SysFreeString(text);
            SysFreeString(path);
        }
        m_state->put_AttributeSet(3);
        m_state->put_Time(kOctober2012);
        Cycle();
    }
    ~Scene() { Stop(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Cycle() {
        if (m_state->LayerManagementLock() == S_OK) {
            m_state->LayerManagementUnlock();
        }
    }
    // The main set changes: its layer no longer fits.
    void ChangeMainSet() {
        ++m_changes;
        fixtures::RunSqliteStatements(m_dbPath,
                                      {"UPDATE REAttributeSet SET LastModifiedTime = " +
                                       std::to_string(100 + m_changes) + " WHERE AutoID = 3"});
    }

private:
    int m_changes = 0;
};

void BM_LockUnlockUnchanged(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.Cycle();
    }
}
BENCHMARK(BM_LockUnlockUnchanged)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_LockUnlockAfterAChange(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.ChangeMainSet();
        state.ResumeTiming();
        scene.Cycle();
    }
}
BENCHMARK(BM_LockUnlockAfterAChange)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
