// The layer builder over a drawn map and a SQLite database made from the shipped schema, with
// its attributes written through the road editor's own operations.

#include "roadeditor/layers/RELayerBuilder.h"

#include "common/ini/IniDocument.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "testing/BuildPaths.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");

// The road abcd runs through pass-through nodes across a tile border; gk crosses the country
// border after column 34 as a road; the ferry pq joins a port of each country (a charged
// teleporter each way).
const char* const kSketch = R"(map:
  a-------b-----------c-------d

                              g---------k

                          p~~~~~~~~~~~~~~~q
ways:
  abcd "Lange Straße" class=local
  gk "Grenzweg" class=local
  pq "Grenzfähre" class=ferry
countries:
  276 "Germany" deu columns=0-34
  40 "Austria" aut columns=35-60
)";

// BuildMap and GridPosition must get the same options: the tests work out node ids from grid
// positions, and another origin would give ids that are not in the built map.
constexpr mapfixture::BuildOptions kOptions{
    .originColumn = 16384, .originRow = 16384, .markPassThroughNodes = true};

// Narrows each UTF-16 unit to one char, which keeps the text intact only for characters that fit
// in a single char.
std::string ReadJetDatabasePasswordText() {
    const std::u16string password = ReadJetDatabasePassword();
    return std::string(password.begin(), password.end());
}

// Reads the description left by the latest failure. Streamed after an ASSERT it is evaluated only
// when that assertion fails, so it then shows the error of the call just made.
std::string Last() {
    const AnsiString text = CREError::GetLastErrorDescription();
    return text.IsEmpty() ? std::string() : std::string(text.CStr());
}

// A generator that refuses every ferry property.
class RefusingGenerator : public CLayerGeneratorFunc {
public:
    // The base class is not called, so the property is refused and not stored, while segment
    // properties still take the normal path.
    int32_t SetTeleporterProperty(const CUniqueID&, int8_t, uint16_t) override { return -6016; }
};

// Gives each test its own map, database and layer folder. The editor and the builder are opened on
// the same database and map set, so an attribute written through m_editor is what m_builder finds
// when it builds. A test adds attributes first, then builds, then looks at the return code, the
// files or the generator's working layer.
class RELayerBuilderTest : public ::testing::Test {
protected:
    // The node of a ferry's port: its country and its place in its tile.
    UniqueGeoID Port(int16_t country, char id) const {
        // Splits a grid position into a tile and an offset within it, 254 units to a tile side. An
        // x of 16384 gives tile column 64 and offset 128, and the column goes into the upper 16
        // bits of the tile number. The remainder is at most 253, so it fits the uint8_t.
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return {country, static_cast<uint32_t>(x / 254) << 16 | static_cast<uint32_t>(y / 254),
                static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0};
    }
    void SetUp() override {
        // The current map set is held behind a static call and can outlast a test, so it is
        // cleared before this test opens its own.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_mapFolder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(kSketch);
        // The map files have to be written before Open below reads the folder.
        mapfixture::BuildMap(m_sketch, m_mapFolder.Path() + "/", *m_manager->GetFileCache(),
                             kOptions);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_mapFolder.Path() + "/").c_str())),
            0);
        // The name ends in .mdb, but the file written under it is a SQLite database.
        m_path = m_folder / "RoadEditor.mdb";
        fixtures::WriteRoadEditorSqlite(m_path, kSqliteScript, false);
        m_layers = m_folder / "layers";
        fs::create_directories(m_layers);
        const AnsiString init = MakeJetInitString(m_path);
        // Both objects get the same init string and map set. A fatal failure here or in any other
        // ASSERT of SetUp keeps the test body from running.
        ASSERT_EQ(m_editor.Init(init, m_set.get()), 0);
        ASSERT_EQ(m_builder.Init(init, m_set.get()), 0);
        ASSERT_EQ(m_builder.SetLayerPath(AnsiString(m_layers.c_str())), 0);
        AttributeSetRecord record;
        record.Name = "Winter";
        ASSERT_EQ(m_editor.CreateAttributeSet(record), 0);
        // The identifier is read from the record after CreateAttributeSet; the tests use it to
        // name the set.
        m_setID = record.ID;
    }

    UniqueGeoID Node(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return UniqueGeoID(276, static_cast<uint32_t>(x / 254) << 16 | (y / 254),
                           static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0);
    }
    // The key holds a single tile number, taken from a, and b adds only its offset. This works for
    // two nodes of the same tile; a pair on both sides of a tile border cannot be named this way.
    CUniqueEdge SnippetAB() const {
        const UniqueGeoID a = Node('a');
        const UniqueGeoID b = Node('b');
        CUniqueEdge key;
        key.dataSetId = 276;
        key.tileNumber = a.tileNumber;
        key.from = a.offset;
        key.to = b.offset;
        return key;
    }
    // Puts the value on the stretch a-b and sets only the begin of its period. The ASSERT leaves
    // this helper alone, not the calling test, so after a failed add the test still runs on and
    // may report follow-up failures.
    void Add(int32_t code, const AttributeValue& first, const AttributeValue& second = {},
             int32_t begin = 0) {
        SegmentAttributeValue value(code, first, second);
        value.period.begin = begin;
        ASSERT_EQ(m_editor.AddSegmentAttribute(m_setID, SnippetAB(), value), 0) << Last();
    }
    // The segments of the working layer that carry the code, with their two values.
    std::vector<std::pair<int, int>> Carrying(int8_t code) {
        // Looks at the generator's layer in memory, not at a file, so the result belongs to the
        // latest build and must be read before the next one.
        std::vector<std::pair<int, int>> found;
        for (const CREPrgCountry& country :
             m_builder.GeneratorForTesting()->Generator().WorkingLayer().countries) {
            for (const REPrgTile& tile : country.tiles) {
                for (const REPrgSegment& segment : tile.segments) {
                    for (const REPrgSegmentElement& p : segment.properties) {
                        // Codes above 127 arrive as negative numbers: 254 is passed as -2, and the
                        // cast turns it back into 254 for the comparison.
                        if (p.code == static_cast<uint8_t>(code)) {
                            found.emplace_back(p.value1, p.value2);
                        }
                    }
                }
            }
        }
        return found;
    }
    std::string Layer(const std::string& name) const { return m_layers + "/" + name; }

    ScratchFolder m_mapFolder{"relayerbuilder"};
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    std::string m_layers;
    // Members are destroyed in reverse order, so the builder and the editor go before the map set
    // they were given, and the map set goes before the manager it was opened with.
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    std::unique_ptr<RtgMapData> m_set;
    RoadEditorImpl m_editor;
    RELayerBuilder m_builder;
    int32_t m_setID = 0;
};

TEST_F(RELayerBuilderTest, EveryLinkOfTheSnippetsRoadCarriesTheAttribute) {
    Add(20, AttributeValue::Int(40));
    ASSERT_EQ(m_builder.BuildLayer("Winter_1.bin", m_setID, 1000, 0, 1), 0) << Last();
    // The attribute was added to a-b only, yet four segments are expected to carry it. The second
    // value is 0 because Add was given no second value.
    EXPECT_EQ(Carrying(20), (std::vector<std::pair<int, int>>(4, {40, 0})));
    EXPECT_TRUE(fs::exists(Layer("Winter_1.bin")));
    EXPECT_TRUE(fs::exists(Layer("Winter_1.bin.lif")));
    // The info keeps the database text without the password's value.
    const RELayerInfo info = ReadLayerInfo(WideString(AnsiString(Layer("Winter_1.bin").c_str())));
    const std::string stored = info.DBInitStr.CStr();
    EXPECT_NE(stored.find("Database Password="), std::string::npos);
    EXPECT_EQ(stored.find(std::string(ReadJetDatabasePasswordText())), std::string::npos);
}

TEST_F(RELayerBuilderTest, AnUpToDateLayerIsKeptUntilAnEdit) {
    Add(20, AttributeValue::Int(40));
    ASSERT_EQ(m_builder.BuildLayer("L.bin", m_setID, 1000, 0, 1), 0);
    // A return of 0 means the layer was built, 1 that the existing file was kept. The later time,
    // 2000 instead of 1000, does not cause a rebuild here.
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 1);
    fs::remove(Layer("L.bin.lif"));
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 0); // info missing
    // The build just above has written the info again, so now the layer file alone is missing.
    fs::remove(Layer("L.bin"));
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 0); // layer missing
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 1);
    // An edit stamps another modification time (set back here, so the test needs no wait).
    REDBAccessADO db;
    db.Init(MakeJetInitString(m_path), 0);
    REAttributeSetADO set;
    set.AutoID = m_setID;
    ASSERT_TRUE(db.Find(set));
    // The stamp moves back, not forward, and a rebuild is still expected: the check must be for a
    // different time, not for a later one. The new build records the changed stamp, so the request
    // after it returns 1.
    set.LastModifiedTime -= 10;
    db.Update(set);
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 0);
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 2000, 0, 1), 1);
}

// A generator whose file is written but whose close fails, as on a full disk.
class FailingClose : public CLayerGeneratorFunc {
public:
    int32_t Flush() override {
        CLayerGeneratorFunc::Flush();
        return relayererr::kCloseFailed;
    }
};

// A layer whose file could not be written in full is never taken as up to date: its info is not
// written, so the next request builds it again.
TEST_F(RELayerBuilderTest, ALayerWhoseWriteFailedIsBuiltAgain) {
    Add(20, AttributeValue::Int(40));
    m_builder.SetGeneratorForTesting(std::make_unique<FailingClose>());
    // The generator's close error does not reach the caller as it is: the builder returns
    // kInitLayer and names the full path in the description.
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 1000, 0, 1), reerr::kInitLayer);
    EXPECT_EQ(std::string(CREError::GetLastErrorDescription().CStr()),
              "Failed to create layer file " + Layer("L.bin"));
    EXPECT_FALSE(fs::exists(Layer("L.bin.lif")));
    m_builder.SetGeneratorForTesting(std::make_unique<CLayerGeneratorFunc>());
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 1000, 0, 1), 0);
    EXPECT_EQ(m_builder.BuildLayer("L.bin", m_setID, 1000, 0, 1), 1);
}

TEST_F(RELayerBuilderTest, PropertyValuesAndExtendedCodes) {
    Add(600, AttributeValue::Bool(true));
    // Both adds come before the raw INSERT below, which refers to segment row 1 by number and
    // needs that row to exist.
    Add(6, AttributeValue::Bool(true));
    // A Float value under a code that takes none (written past the editor) gives 0 and 0.
    fixtures::RunSqliteStatements(m_path, {"INSERT INTO RESegmentAttribute (RESegmentAutoID, "
                                           "Code, ValueType, Dir1ValueFloat, Dir2ValueFloat) "
                                           "VALUES (1, 7, 4, 2.5, 3.5)"});
    ASSERT_EQ(m_builder.BuildLayer("X.bin", m_setID, 1000, 0, 1), 0) << Last();
    // Code 600 is too large for one byte and is looked for under 254, where both values are 1.
    // Code 6 keeps its own number and has 1 only in the first value.
    EXPECT_EQ(Carrying(static_cast<int8_t>(254)).front(), std::make_pair(1, 1));
    EXPECT_EQ(Carrying(6).front(), std::make_pair(1, 0));
    EXPECT_EQ(Carrying(7).front(), std::make_pair(0, 0));
    // With the last two arguments at 1 and 0 instead of 0 and 1, the extended code is left out
    // while the plain code 6 stays.
    ASSERT_EQ(m_builder.BuildLayer("Y.bin", m_setID, 1000, 1, 0), 0) << Last();
    EXPECT_TRUE(Carrying(static_cast<int8_t>(254)).empty());
    EXPECT_FALSE(Carrying(6).empty());
}

TEST_F(RELayerBuilderTest, NormalModeAtTimeZeroTakesEveryPeriod) {
    Add(21, AttributeValue::Int(5), {}, 1999999999); // a period not yet begun
    // Time 0 switches the period check off, so a value that begins at 1999999999 is still taken.
    // At time 1000 the same value has not begun and is left out.
    ASSERT_EQ(m_builder.BuildLayer("T0.bin", m_setID, 0, 0, 1), 0);
    EXPECT_EQ(Carrying(21).size(), 4u);
    ASSERT_EQ(m_builder.BuildLayer("T1.bin", m_setID, 1000, 0, 1), 0);
    EXPECT_TRUE(Carrying(21).empty());
}

TEST_F(RELayerBuilderTest, GenerateLayerFilesWritesOneFilePerPeriod) {
    Add(21, AttributeValue::Int(5), {}, 100);
    Add(22, AttributeValue::Int(6), {}, 200);
    Add(23, AttributeValue::Int(7));
    // The begins 100, 200 and 0 make three different periods, hence the files W_0.bin, W_1.bin and
    // W_2.bin, each with the number of its period in its info.
    const std::string target = m_folder / "export";
    fs::create_directories(target);
    ASSERT_EQ(m_builder.GenerateLayerFiles(AnsiString(target.c_str()), "W", m_setID, 0), 0)
        << Last();
    for (const char* id : {"0", "1", "2"}) {
        SCOPED_TRACE(id);
        const std::string file = target + "/W_" + id + ".bin";
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(ReadLayerInfo(WideString(AnsiString(file.c_str()))).OnlyValidPeriodID,
                  std::stoi(id));
    }
    // The export writes to another folder but must leave the generator on the builder's own layer
    // path, or a later BuildLayer would write into the export folder.
    EXPECT_EQ(
        std::string(m_builder.GeneratorForTesting()->Generator().WorkingLayer().layerPath.CStr()),
        m_layers + "/");
}

TEST_F(RELayerBuilderTest, GenerateLayerFilesReportsAFileThatCouldNotBeWritten) {
    Add(21, AttributeValue::Int(5), {}, 100);
    const std::string target = m_folder / "export";
    fs::create_directories(target);
    m_builder.SetGeneratorForTesting(std::make_unique<FailingClose>());
    EXPECT_EQ(m_builder.GenerateLayerFiles(AnsiString(target.c_str()), "W", m_setID, 0),
              reerr::kInitLayer);
    // The description names the file in the export folder, not one in the builder's layer folder.
    EXPECT_EQ(Last(), "Failed to create layer file " + target + "/W_0.bin");
}

TEST_F(RELayerBuilderTest, AMissingAttributeSet) {
    EXPECT_EQ(m_builder.BuildLayer("M.bin", 99, 1000, 0, 1), reerr::kAttributeSetMissing);
    // No description is set for a missing set, so a caller has to go by the return code.
    EXPECT_EQ(Last(), "");
    // The identifier 0 names no set; it does not stand for the first one.
    EXPECT_EQ(m_builder.BuildLayer("Z.bin", 0, 1000, 0, 1), reerr::kAttributeSetMissing);
}

TEST_F(RELayerBuilderTest, ARefusedFerryPropertyIsReportedAfterTheLayerIsWritten) {
    const UniqueGeoID g = Port(276, 'p');
    const UniqueGeoID h = Port(40, 'q');
    NetAccess net;
    net.SetMapData(m_set.get());
    CUniqueID ferry;
    // Checks first that the map has a ferry from p to q, so a later failure cannot come from a
    // missing teleporter.
    ASSERT_EQ(net.FindTeleporter(g, h, ferry), 0);
    SegmentAttributeValue value(20, AttributeValue::Int(30));
    ASSERT_EQ(m_editor.AddTeleporterAttribute(m_setID, g, h, value), 0) << Last();
    m_builder.SetGeneratorForTesting(std::make_unique<RefusingGenerator>());
    EXPECT_EQ(m_builder.BuildLayer("F.bin", m_setID, 1000, 1, 1), reerr::kAddProperty);
    // The identifier is read from the value after the add. Every listed identifier is followed by
    // a comma, the last one too, and the text says segment(s) even for a ferry.
    EXPECT_EQ(Last(),
              "Failed to add property for segment(s): " + std::to_string(value.identifier) + ",");
    // An error return does not mean that there is no file: with kAddProperty the layer exists
    // without the refused property.
    EXPECT_TRUE(fs::exists(Layer("F.bin")));
}

TEST_F(RELayerBuilderTest, AFerryAttributeWithAPeriodOfItsOwnGoesIntoTheLayer) {
    const UniqueGeoID g = Port(276, 'p');
    const UniqueGeoID h = Port(40, 'q');
    SegmentAttributeValue value(20, AttributeValue::Int(30));
    // The build has to collect periods from ferry attributes as well as from segment attributes,
    // or this value would be lost. Time 1000 lies after the begin of 100, so the value is valid.
    value.period.begin = 100; // no segment attribute shares this period
    ASSERT_EQ(m_editor.AddTeleporterAttribute(m_setID, g, h, value), 0) << Last();
    ASSERT_EQ(m_builder.BuildLayer("P.bin", m_setID, 1000, 0, 1), 0) << Last();
    // Carrying searches segments only, so teleporters are counted here.
    size_t carried = 0;
    for (const CREPrgCountry& country :
         m_builder.GeneratorForTesting()->Generator().WorkingLayer().countries) {
        for (const REPrgTile& tile : country.tiles) {
            for (const REPrgTeleporter& teleporter : tile.teleporters) {
                for (const REPrgTeleporterElement& p : teleporter.properties) {
                    carried += p.code == 20 && p.value == 30 ? 1 : 0;
                }
            }
        }
    }
    // The map has one teleporter each way, and only the one from p to q may carry the value.
    EXPECT_EQ(carried, 1u);
}

TEST_F(RELayerBuilderTest, LimitLayersDeletesTheLeastUsed) {
    auto write = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string layer = Layer("L" + std::to_string(i) + ".bin");
            std::ofstream(layer) << "x";
            // As 7 and 31 have no common factor, the 31 usage times are all different: L0 gets
            // 1000, L1 gets 1007 and L9 gets 1001. The least used layer is therefore unambiguous.
            // Each temporary stream closes at the end of its statement, so the files are complete
            // before LimitLayers reads them.
            std::ofstream(layer + ".lif")
                << "\r\n[Usage]\r\nLastUsedTime=" << (1000 + (i * 7) % count) << "\r\n";
        }
    };
    write(31);
    // With 31 layers and a limit of 30, exactly one has to go, together with its info file.
    ASSERT_EQ(m_builder.LimitLayers(30), 0);
    EXPECT_FALSE(fs::exists(Layer("L0.bin"))); // usage time 1000, the least
    EXPECT_FALSE(fs::exists(Layer("L0.bin.lif")));
    EXPECT_TRUE(fs::exists(Layer("L1.bin")));
    ASSERT_EQ(m_builder.LimitLayers(0), 0);
    EXPECT_TRUE(fs::is_empty(m_layers));
}

// Reads the file unchanged in binary mode; a file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(RELayerBuilderTest, BuildFromLayerFilesCopiesTheOnlyValidSource) {
    Add(20, AttributeValue::Int(40));
    ASSERT_EQ(m_builder.BuildLayer("S1.bin", m_setID, 1000, 0, 1), 0);
    RELayerInfo source = ReadLayerInfo(WideString(AnsiString(Layer("S1.bin").c_str())));
    // The path is set by hand, as the build finds the source file through it.
    source.layerPath = AnsiString(Layer("S1.bin").c_str());
    ASSERT_EQ(m_builder.BuildLayer("REFinal.bin", std::vector<RELayerInfo>{source}, 1000, 0), 0);
    std::ifstream a(Layer("S1.bin"), std::ios::binary);
    std::ifstream b(Layer("REFinal.bin"), std::ios::binary);
    // A single source must come out byte for byte the same, while for two sources the test below
    // asks only that the file exists.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
    ASSERT_EQ(
        m_builder.BuildLayer("REFinal2.bin", std::vector<RELayerInfo>{source, source}, 1000, 0), 0);
    EXPECT_TRUE(fs::exists(Layer("REFinal2.bin")));

    // A source that cannot be copied fails the build; the layer it should have replaced keeps
    // its old info, so it is not taken as built from that source.
    const std::string oldInfo = Bytes(Layer("REFinal.bin") + ".lif");
    RELayerInfo gone = source;
    gone.layerPath = AnsiString(Layer("Gone.bin").c_str());
    // The set name differs from that of the first source, so info written for this failed build
    // would not match the old bytes compared below.
    gone.AttributeSetName = AnsiString("Other");
    EXPECT_EQ(m_builder.BuildLayer("REFinal.bin", std::vector<RELayerInfo>{gone}, 1000, 0),
              reerr::kInitLayer);
    EXPECT_EQ(std::string(CREError::GetLastErrorDescription().CStr()),
              "Failed to create layer file " + Layer("REFinal.bin"));
    EXPECT_EQ(Bytes(Layer("REFinal.bin") + ".lif"), oldInfo);
}

} // namespace
