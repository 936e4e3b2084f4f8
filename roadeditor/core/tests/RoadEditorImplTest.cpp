// The editing operations on a SQLite file made from the shipped schema and the fixture data
// set, with a drawn map for the integration-unit search.

#include "roadeditor/core/RoadEditorImpl.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/BuildPaths.h"
#include "testing/PostgresFixture.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Runs each editing operation through the editor and then reads the tables directly, so that a
// mistake in the editor's own reading cannot hide one in its writing. The first fixture is
// parameterized and repeats its tests on SQLite and PostgreSQL, with map data that is never
// opened. The second uses SQLite and a drawn map, for the operations that have to find a segment
// in the network. Expected counts and identifiers build on the fixture rows: two segments, four
// segment attributes, two periods and two attribute sets.
const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");

// A road abcd across a tile border and a short road ef.
const char* const kSketch = R"(map:
  a-------b-----------c-------d

  e---f
ways:
  abcd "Lange Straße" class=local
  ef "Kurzweg" class=local
countries:
  276 "Germany" deu columns=0-40
)";

// BuildMap and Node must use the same origin, or the offsets the tests ask for would not be those
// of the built map.
constexpr mapfixture::BuildOptions kOptions{.originColumn = 16384, .originRow = 16384};

std::string Last() {
    const AnsiString text = CREError::GetLastErrorDescription();
    return text.IsEmpty() ? std::string() : std::string(text.CStr());
}

// Ends are given as offsets within one tile, by default that of the fixture rows. The country is
// fixed to 276.
CUniqueEdge Key(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                uint32_t tile = fixtures::kFixtureTile) {
    CUniqueEdge key;
    key.dataSetId = 276;
    key.tileNumber = tile;
    key.from.Set(x1, y1, 0);
    key.to.Set(x2, y2, 0);
    return key;
}

// Takes the value by copy and sets only the date range, which leaves the period without recurrence
// unless the caller's value already had one.
SegmentAttributeValue Period(SegmentAttributeValue value, int32_t begin, int32_t end) {
    value.period.begin = begin;
    value.period.end = end;
    return value;
}

const std::string kPostgresScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.postgresql.sql");

// The fixture database on one engine: made from that engine's shipped script with the data
// set, read back without going through the objects under test.
class FixtureDatabase {
public:
    // The fixture holds the engine through a pointer to this base, so the derived part is
    // destroyed correctly only with a virtual destructor.
    virtual ~FixtureDatabase() = default;
    virtual AnsiString InitString() const = 0;
    virtual std::vector<std::vector<std::string>> Rows(const std::string& query) = 0;
    // From now on the database refuses segment attributes of code 23.
    virtual void RefuseCode23() = 0;
};

class SqliteFixtureDatabase final : public FixtureDatabase {
public:
    SqliteFixtureDatabase() { fixtures::WriteRoadEditorSqlite(m_path, kSqliteScript, true); }
    AnsiString InitString() const override { return MakeJetInitString(m_path); }
    std::vector<std::vector<std::string>> Rows(const std::string& query) override {
        return fixtures::ReadSqliteRows(m_path, query);
    }
    void RefuseCode23() override {
        // ABORT undoes just the refused insert and leaves the transaction open with its earlier
        // statements. A period row written before it disappears only if the editor rolls back
        // itself.
        fixtures::RunSqliteStatements(
            m_path, {"CREATE TRIGGER Refuse BEFORE INSERT ON RESegmentAttribute WHEN NEW.Code = "
                     "23 BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    }

private:
    // The folder must be declared before the path, which is built from it. The file is a SQLite
    // database in spite of its ending.
    fixtures::TemporaryFolder m_folder;
    std::string m_path = m_folder / "RoadEditor.mdb";
};

class PostgresFixtureDatabase final : public FixtureDatabase {
public:
    explicit PostgresFixtureDatabase(const std::string& server) : m_db(server) {
        // The tables have to exist before the fixture rows are inserted. The script is split and
        // run one statement at a time.
        for (const std::string& statement : fixtures::SchemaStatements(kPostgresScript)) {
            m_db.Execute(statement);
        }
        for (const std::string& row : fixtures::RoadEditorFixtureRows()) {
            m_db.Execute(row);
        }
    }
    AnsiString InitString() const override { return AnsiString(m_db.ConnectionString().c_str()); }
    std::vector<std::vector<std::string>> Rows(const std::string& query) override {
        return m_db.Rows(query);
    }
    void RefuseCode23() override {
        // Rows with other codes pass through RETURN NEW unchanged, so the editor can be shown to
        // go on working after the refusal.
        m_db.Execute("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.Code = 23 THEN "
                     "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        m_db.Execute("CREATE TRIGGER Refuse BEFORE INSERT ON RESegmentAttribute FOR EACH ROW "
                     "EXECUTE FUNCTION refuse()");
    }

private:
    fixtures::PostgresDatabase m_db;
};

class RoadEditorImplTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "postgres") {
            // Without a configured server the PostgreSQL tests are skipped, not failed. The skip
            // leaves SetUp before an editor is initialized, and the test body does not run.
            const auto server = fixtures::PostgresDatabase::ServerParameters();
            if (!server) {
                GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
            }
            m_db = std::make_unique<PostgresFixtureDatabase>(*server);
        } else {
            m_db = std::make_unique<SqliteFixtureDatabase>();
        }
        // The map data is never opened, so there is no network to search. In these tests
        // attributes can be added to segments that are already stored, but not to new ones.
        ASSERT_EQ(m_editor.Init(m_db->InitString(), &m_noMap), 0) << Last();
    }
    // Selects AutoID because the tables counted here all have that column.
    size_t Count(const std::string& table) {
        return m_db->Rows("SELECT AutoID FROM " + table).size();
    }
    // Gives the first column of the first row as text, or "none" when the query finds no row.
    std::string Value(const std::string& query) {
        const auto rows = m_db->Rows(query);
        return rows.empty() ? std::string("none") : rows[0][0];
    }

    // The editor is declared last and destroyed first, while the map data and the database it was
    // given still exist.
    std::unique_ptr<FixtureDatabase> m_db;
    RtgMapData m_noMap{RtgMapData::modeWithMapData};
    RoadEditorImpl m_editor;
};

TEST_P(RoadEditorImplTest, ExchangedOffsetsAttachToTheStoredSegment) {
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    // Segment 2 is stored with these ends the other way round. The key must find it all the same,
    // so the number of segments stays at two. The call also writes the new row's AutoID into
    // value.identifier, which the query below uses.
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, Key(40, 50, 50, 60), value), 0) << Last();
    EXPECT_EQ(Count("RESegment"), 2u);
    EXPECT_EQ(Value("SELECT RESegmentAutoID FROM RESegmentAttribute WHERE AutoID = " +
                    std::to_string(value.identifier)),
              "2");
    // The fixture rows give the set the stamp 1000, so another value shows that the edit was
    // recorded.
    EXPECT_NE(Value("SELECT LastModifiedTime FROM REAttributeSet WHERE AutoID = 1"), "1000");
}

TEST_P(RoadEditorImplTest, EqualAttributesAreDuplicatesFloatAndBoolIncluded) {
    // Repeats stored attribute 4 with its recurrent period. A duplicate needs the same code, value
    // and period, so these fields have to match the fixture row.
    SegmentAttributeValue floating(500, AttributeValue::Double(2.75));
    floating.period.recurrent = 1;
    floating.period.frequency = -1;
    floating.period.duration = 86400;
    floating.period.beginDay = 255; // -1: the last day of the month
    SegmentAttributeValue boolean =
        Period(SegmentAttributeValue(6, AttributeValue::Bool(true)), 100, 200);
    const struct {
        const char* name;
        CUniqueEdge key;
        SegmentAttributeValue value;
        std::string text;
    } cases[] = {
        {"float", Key(50, 60, 40, 50), floating, "Duplicate to ID #4"},
        {"bool", Key(10, 20, 30, 40), boolean, "Duplicate to ID #1"},
    };
    // Each case is copied, since AddSegmentAttribute takes a value it can write to and the table
    // is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_editor.AddSegmentAttribute(1, c.key, c.value), reerr::kDuplicate);
        EXPECT_EQ(Last(), c.text);
        EXPECT_EQ(Count("RESegmentAttribute"), 4u);
        EXPECT_EQ(Count("REPeriod"), 2u);
        // A refused edit must not touch the set's stamp, or layers would be taken as stale without
        // a change.
        EXPECT_EQ(Value("SELECT LastModifiedTime FROM REAttributeSet WHERE AutoID = 1"), "1000");
    }
}

TEST_P(RoadEditorImplTest, EqualPeriodsShareOneRowUntilTheLastUserGoes) {
    SegmentAttributeValue first = Period(SegmentAttributeValue(21, AttributeValue::Int(1)), 5, 9);
    SegmentAttributeValue second = Period(SegmentAttributeValue(22, AttributeValue::Int(2)), 5, 9);
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), first), 0) << Last();
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), second), 0) << Last();
    // The tag identifies the stored period, so equal tags mean that both attributes refer to one
    // row. The count goes from 2 to 3 with the first attribute and stays there with the second.
    EXPECT_EQ(first.period.tag, second.period.tag);
    EXPECT_EQ(Count("REPeriod"), 3u);
    // One user of the shared period is left, so the row must stay; it goes with the second
    // deletion.
    ASSERT_EQ(m_editor.DeleteSegmentAttribute(first.identifier), 0);
    EXPECT_EQ(Count("REPeriod"), 3u);
    ASSERT_EQ(m_editor.DeleteSegmentAttribute(second.identifier), 0);
    EXPECT_EQ(Count("REPeriod"), 2u);
}

TEST_P(RoadEditorImplTest, DeletingTheLastAttributeDeletesTheSegment) {
    // Attributes 3 and 4 belong to the same segment. Deleting 3 keeps the segment because 4 still
    // needs it, and deleting 4 removes the segment as well.
    ASSERT_EQ(m_editor.DeleteSegmentAttribute(3), 0);
    EXPECT_EQ(Count("RESegment"), 2u);
    ASSERT_EQ(m_editor.DeleteSegmentAttribute(4), 0);
    EXPECT_EQ(Count("RESegment"), 1u);
    EXPECT_EQ(Count("REPeriod"), 1u); // period 1 had no other user
    EXPECT_NE(Value("SELECT LastModifiedTime FROM REAttributeSet WHERE AutoID = 1"), "1000");
}

// Edits within one second each move the set's stamp on, so a layer built in between is told
// stale by its older stamp.
TEST_P(RoadEditorImplTest, EveryEditMovesTheSetsStampOn) {
    // Read as a number, because texts would compare digit by digit. If set 1 were missing, Value
    // would give "none" and stoll would throw.
    const auto stamp = [this] {
        return std::stoll(Value("SELECT LastModifiedTime FROM REAttributeSet WHERE AutoID = 1"));
    };
    SegmentAttributeValue added(21, AttributeValue::Int(1));
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), added), 0) << Last();
    const long long first = stamp();
    ASSERT_EQ(m_editor.DeleteSegmentAttribute(added.identifier), 0) << Last();
    const long long second = stamp();
    SegmentAttributeValue again(22, AttributeValue::Int(2));
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), again), 0) << Last();
    // The three edits can fall within one second, so a stamp taken from the clock alone would fail
    // these strict comparisons.
    EXPECT_LT(first, second);
    EXPECT_LT(second, stamp());
}

TEST_P(RoadEditorImplTest, ActiveAttributesHaveExtendedCodesAndAnActivePeriod) {
    // 2024-01-10 12:00 UTC: not the last day of the month, so period 1 is inactive.
    const int32_t midMonth = 1704888000;
    // 2024-01-31 12:00 UTC: the last day.
    const int32_t lastDay = 1706702400;
    SegmentAttributeValues list;
    // Attribute 4 holds on the last day of the month, so in the middle of the month its segment
    // has one active attribute left, the one with code 300. On the last day both are active, and
    // the key with exchanged ends finds them too.
    ASSERT_EQ(m_editor.GetActiveSegmentAttributes(1, midMonth, Key(50, 60, 40, 50), list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].code, 300);
    list.clear();
    ASSERT_EQ(m_editor.GetActiveSegmentAttributes(1, lastDay, Key(40, 50, 50, 60), list), 0);
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    ASSERT_EQ(m_editor.GetActiveSegmentAttributes(1, lastDay, Key(10, 20, 30, 40), list), 0);
    EXPECT_TRUE(list.empty()); // codes 6 and 20 are never active attributes

    SegmentAttributeList values;
    // Through the base class the call reaches the variant that fills a SegmentAttributeList, which
    // is the one a kernel caller sees.
    KXRoadEditor& kernelView = m_editor;
    ASSERT_EQ(kernelView.GetSegmentAttributes(1, midMonth, Key(50, 60, 40, 50), values), 0);
    EXPECT_EQ(values.Count(), 1u);
}

TEST_P(RoadEditorImplTest, RelocatingOntoAStoredSegmentMovesTheAttributes) {
    // Both keys name stored segments with their ends exchanged. The target already exists, so the
    // attributes of segment 1 are moved to segment 2, which then has all four, and the emptied
    // segment is deleted.
    ASSERT_EQ(m_editor.RelocateSegment(1, Key(30, 40, 10, 20), Key(40, 50, 50, 60)), 0) << Last();
    EXPECT_EQ(Count("RESegment"), 1u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RESegmentAttribute WHERE RESegmentAutoID = 2"), "4");
    EXPECT_NE(Value("SELECT LastModifiedTime FROM REAttributeSet WHERE AutoID = 1"), "1000");
    // The old key names no stored segment, so there is nothing to move. This failure comes with an
    // empty description.
    EXPECT_EQ(m_editor.RelocateSegment(1, Key(1, 1, 2, 2), Key(40, 50, 50, 60)), reerr::kNoSegment);
    EXPECT_EQ(Last(), "");
}

TEST_P(RoadEditorImplTest, ReadsByNameAndPeriodFromTheEndOfTheMonth) {
    AttributeSetRecord record;
    // The apostrophe would end a text literal early if the name were put into the SQL statement as
    // it is.
    ASSERT_EQ(m_editor.GetAttributeSetByName("O'Neil", record), 0);
    EXPECT_EQ(record.ID, 2);
    SegmentAttributeValue value;
    ASSERT_EQ(m_editor.GetSegmentAttribute(4, value), 0);
    // The record holds the day as an unsigned byte, so -1 comes back as 255 and has to be cast
    // before it is compared.
    EXPECT_EQ(static_cast<int8_t>(value.period.beginDay), -1);
    // 2.75 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(value.first.AsDouble(), 2.75);
}

TEST_P(RoadEditorImplTest, IdentifierZero) {
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    // The lists start with one entry each, so the checks at the end show that listing set 0
    // empties them instead of leaving old content behind.
    std::vector<CUniqueEdge> keys{Key(1, 1, 2, 2)};
    std::vector<TeleporterEndsRecord> ends(1);
    AttributeSetRecord record;
    // The calls run from top to bottom while the table is being built; the loop below only
    // compares their results. Deleting or listing identifier 0 succeeds without effect, while
    // reading it, adding to it or relocating in it reports what is missing.
    const struct {
        const char* name;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"delete set 0", m_editor.DeleteAttributeSet(0), 0},
        {"delete attribute 0", m_editor.DeleteSegmentAttribute(0), 0},
        {"delete ferry attribute 0", m_editor.DeleteTeleporterAttribute(0), 0},
        {"list set 0", m_editor.GetAttributedSegments(0, keys), 0},
        {"list ferries of set 0", m_editor.GetAttributedTeleporters(0, ends), 0},
        {"add to set 0", m_editor.AddSegmentAttribute(0, Key(10, 20, 30, 40), value),
         reerr::kAttributeSetMissing},
        {"relocate in set 0", m_editor.RelocateSegment(0, Key(10, 20, 30, 40), Key(1, 2, 3, 4)),
         reerr::kAttributeSetMissing},
        {"read attribute 0", m_editor.GetSegmentAttribute(0, value), reerr::kNoAttribute},
        {"read ferry attribute 0", m_editor.GetTeleporterAttribute(0, value),
         reerr::kNoTeleporterAttribute},
        {"read set 0", m_editor.GetAttributeSet(0, record), reerr::kAttributeSetMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(ends.empty());
    // None of the calls above may have changed a row, including the deletions that returned 0.
    EXPECT_EQ(Count("RESegmentAttribute"), 4u);
    EXPECT_EQ(Count("REAttributeSet"), 2u);
}

TEST_P(RoadEditorImplTest, AFailingStatementRollsTheOperationBack) {
    // The database refuses the attribute row after the period row was written.
    m_db->RefuseCode23();
    SegmentAttributeValue value = Period(SegmentAttributeValue(23, AttributeValue::Int(1)), 7, 8);
    EXPECT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), value), reerr::kDbInsertDelete);
    // rfind with position 0 tests for a prefix. The part after the slash is the engine's own
    // message and differs between the two databases.
    EXPECT_EQ(Last().rfind("Error on inserting to 'RESegmentAttribute' / ", 0), 0u) << Last();
    // The period 7 to 8 was new and inserted first. A count of two shows that it was rolled back
    // together with the refused attribute.
    EXPECT_EQ(Count("REPeriod"), 2u);
    // The editor goes on working after the failure.
    SegmentAttributeValue good(24, AttributeValue::Int(1));
    EXPECT_EQ(m_editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), good), 0) << Last();
}

TEST_P(RoadEditorImplTest, ACountryTheMapLacksIsNotInTheIntegrationUnits) {
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    // This key matches neither stored segment, so the editor has to search the map. Compare the
    // test with exchanged offsets, where a stored segment is found without a map.
    EXPECT_EQ(m_editor.AddSegmentAttribute(1, Key(100, 100, 101, 101), value), reerr::kNoSegment);
    EXPECT_EQ(Last(), "Failed to find segment in current integration units");
    // The segment row must not be left behind when its place in the network is not found.
    EXPECT_EQ(Count("RESegment"), 2u);
}

TEST_P(RoadEditorImplTest, TeleporterOnlyTheOtherWayRoundIsInvalid) {
    std::vector<InvalidTeleporterRecord> invalid;
    ASSERT_EQ(m_editor.CheckTeleporters(1, invalid), 0);
    EXPECT_EQ(invalid.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, RoadEditorImplTest, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, RoadEditorImplTest, ::testing::Values("postgres"));

// Gives the editor a real network to search. The map is built and opened first, then the database
// is written, and Init connects the editor to both. SQLite is enough here, since these tests are
// about the map side of the operations.
class RoadEditorMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_mapFolder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(kSketch);
        mapfixture::BuildMap(m_sketch, m_mapFolder.Path() + "/", *m_manager->GetFileCache(),
                             kOptions);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        // A failed assert leaves SetUp, and the test body is then not run with a half-prepared
        // editor.
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_mapFolder.Path() + "/").c_str())),
            0);
        m_path = m_folder / "RoadEditor.mdb";
        fixtures::WriteRoadEditorSqlite(m_path, kSqliteScript, true);
        ASSERT_EQ(m_editor.Init(MakeJetInitString(m_path), m_set.get()), 0);
    }
    UniqueGeoID Node(char id) const {
        // The letter must occur in the drawing, since the result of FindNode is used unchecked.
        // Positions are split at 254 units per tile, with the column in the upper 16 bits of the
        // tile number.
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return UniqueGeoID(276, static_cast<uint32_t>(x / 254) << 16 | (y / 254),
                           static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0);
    }

    // The order counts on destruction: the editor goes first, then the set it points to, then the
    // manager that opened the set, and the folders with the files last.
    ScratchFolder m_mapFolder{"roadeditormap"};
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    std::unique_ptr<RtgMapData> m_set;
    RoadEditorImpl m_editor;
};

TEST_F(RoadEditorMapTest, ASegmentOfTheMapGetsItsEndNodesAndMapUnits) {
    const UniqueGeoID e = Node('e');
    const UniqueGeoID f = Node('f');
    const uint32_t tile = e.tileNumber;
    // The key has room for one tile number, so e and f have to lie in the same tile.
    ASSERT_EQ(tile, uint32_t{f.tileNumber});
    CUniqueEdge key = Key(e.offset.x, e.offset.y, f.offset.x, f.offset.y, tile);
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, key, value), 0) << Last();
    // The fixture has segments 1 and 2, so the new row gets AutoID 3.
    const auto rows = fixtures::ReadSqliteRows(
        m_path, "SELECT FromNodeX, ToNodeX, FromX FROM RESegment WHERE AutoID = 3");
    ASSERT_EQ(rows.size(), 1u);
    // A set is compared because the stored segment may run from e to f or from f to e.
    const std::set<std::string> ends{rows[0][0], rows[0][1]};
    EXPECT_EQ(ends,
              (std::set<std::string>{std::to_string(e.offset.x), std::to_string(f.offset.x)}));

    // Three units further down there is no road. With a map opened, the message goes on to name
    // the unit that was searched, here 1; in the test without a map it ends before that.
    CUniqueEdge nowhere = Key(e.offset.x, static_cast<uint8_t>(e.offset.y + 3), f.offset.x,
                              static_cast<uint8_t>(f.offset.y + 3), tile);
    EXPECT_EQ(m_editor.AddSegmentAttribute(1, nowhere, value), reerr::kNoSegment);
    EXPECT_EQ(Last(), "Failed to find segment in current integration units 1");

    std::vector<InvalidSegmentRecord> invalid;
    ASSERT_EQ(m_editor.CheckSegments(1, invalid), 0);
    EXPECT_EQ(invalid.size(), 2u); // the two fixture segments lie outside the map
}

TEST_F(RoadEditorMapTest, RelocatingOntoTheSameKeyRefreshesTheEndNodes) {
    const UniqueGeoID e = Node('e');
    const UniqueGeoID f = Node('f');
    const uint32_t tile = e.tileNumber;
    const CUniqueEdge key = Key(e.offset.x, e.offset.y, f.offset.x, f.offset.y, tile);
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, key, value), 0) << Last();
    const std::string query = "SELECT FromX, ToX, FromNodeX FROM RESegment WHERE AutoID = 3";
    const auto stored = fixtures::ReadSqliteRows(m_path, query);
    // Overwrites the derived columns with zeros directly in the table. They can only match the
    // earlier row again if relocating looks the segment up in the map and writes them anew.
    fixtures::RunSqliteStatements(m_path, {"UPDATE RESegment SET FromX = 0, ToX = 0, FromNodeX = 0 "
                                           "WHERE AutoID = 3"});
    ASSERT_EQ(m_editor.RelocateSegment(1, key, key), 0) << Last();
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, query), stored);
    // Source and target are the same row here. It must not be treated as a move onto another
    // segment, which would delete the emptied source.
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, "SELECT AutoID FROM RESegmentAttribute WHERE "
                                               "RESegmentAutoID = 3")
                  .size(),
              1u);
}

TEST_F(RoadEditorMapTest, AnEndAtXZeroIsAlsoTriedInTheTileToTheLeft) {
    // The cut point of abcd at the tile border is x 0 of c's tile and x 254 of b's tile. A key
    // in c's tile from the cut point to b (b's offsets) names the piece only in the form that
    // moves the tile one column left and the x 0 to 254.
    const UniqueGeoID b = Node('b');
    const UniqueGeoID c = Node('c');
    const uint32_t bTile = b.tileNumber;
    const uint32_t cTile = c.tileNumber;
    // Adding 1 << 16 moves one column to the right and leaves the row alone, so this makes sure
    // that the two tiles are neighbours.
    ASSERT_EQ(cTile, bTile + (1u << 16));
    // With b at x 100, for example, the key runs from x 0 to x 100 in c's tile, where no such
    // piece exists. Moved one column left it runs from x 254 to x 100, which is the piece from the
    // cut point to b.
    const CUniqueEdge key = Key(0, b.offset.y, b.offset.x, b.offset.y, cTile);
    SegmentAttributeValue value(20, AttributeValue::Int(7));
    ASSERT_EQ(m_editor.AddSegmentAttribute(1, key, value), 0) << Last();
    // The two fixture segments and the new one; the key did not attach to a stored row.
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, "SELECT AutoID FROM RESegment").size(), 3u);
}

} // namespace
