/*
 * Checks the layer databases at three levels. Names, paths and placeholders are tested on objects
 * whose connection may fail, as parsing alone fills them. Oracle statements are captured by a
 * recording double and compared as text. The parameterized suite runs real statements against
 * SQLite, which stands behind the Jet class, and against PostgreSQL when a test server is
 * configured. Tests that expect an empty ConnectionPool rely on earlier ones having released their
 * connections.
 */
#include "mapeditor/store/GeoIndexDB.h"

#include "mapeditor/store/ProviderGeoIndexDB.h"
#include "testing/LayerFixture.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace storetest {
namespace {

// Converts to UTF-8 so that a trace message can print the text.
std::string Show(const std::u16string& text) {
    return com::ToUtf8(text);
}

// Three ways to have no usable layer name: no LAYERNAME at all, a hyphen in the name, and further
// text after it. Initialize must refuse each one before it takes a connection from the pool.
TEST(GeoIndexDB, LayerStringWithoutLayerNameTakesNoConnection) {
    for (const auto* layerString : {u"SQL:Provider=SQLOLEDB;Data Source=srv;Initial Catalog=db",
                                    u"SQL:Provider=SQLOLEDB;Data Source=srv;LAYERNAME=Ro-ads",
                                    u"SQL:Provider=SQLOLEDB;Data Source=srv;LAYERNAME=Roads;x"}) {
        SCOPED_TRACE(Show(layerString));
        auto db = CreateGeoIndexDB(layerString);
        EXPECT_FALSE(db->Initialize(layerString, u"", u""));
        EXPECT_EQ(db->SharedConnection(), nullptr);
        EXPECT_EQ(ConnectionPool::Size(), 0u);
    }
}

TEST(GeoIndexDB, ServerLayerStringGivesNameLocationAndImagePath) {
    auto db = CreateGeoIndexDB(u"");
    SqlServerGeoIndexDB server;
    // Initialize is expected to fail on the connection, yet the parts parsed before that remain
    // readable, which the checks below depend on.
    ASSERT_FALSE(server.Initialize(u"SQL:Provider=SQLOLEDB;Data Source=srv;Initial Catalog=db;"
                                   u"IMAGEPATH=C:\\Img;LAYERNAME=Roads",
                                   u"", u"")); // nothing serves "srv"
    EXPECT_EQ(server.LayerName(), u"Roads");
    // The location is in capitals and leaves out provider and image path, while LayerName keeps
    // the case it was given.
    EXPECT_EQ(server.Location(), u"SQL:DATA SOURCE=SRV;INITIAL CATALOG=DB;ROADS");
    EXPECT_EQ(server.ImagePath(), u"C:\\IMG");
    EXPECT_EQ(server.TableName(ltINDEX), u"MML_Roads__IDX");
    // Valid table numbers run from 0 to 4, so 5 and -1 are the nearest values outside on either
    // side.
    EXPECT_EQ(server.TableName(5), u"");
    EXPECT_EQ(server.TableName(-1), u"");
    // Blanks are trimmed before the name is compared; otherwise the leading one would take part in
    // the comparison.
    EXPECT_EQ(server.QuoteIdentifier(u" AUTOINC "), u"AUTOINC");
    EXPECT_EQ(server.QuoteIdentifier(u"9"), u"[9]");
    EXPECT_EQ(server.QuoteIdentifier(u"1st"), u"[1st]");
    EXPECT_EQ(server.QuoteIdentifier(u"9a"), u"9a");
}

// The image path is recognized only when a semicolon ends it. Here it is the last part, unlike in
// the test above, and stays empty.
TEST(GeoIndexDB, ImagePathWithoutSemicolonIsEmpty) {
    SqlServerGeoIndexDB server;
    server.Initialize(u"SQL:Provider=SQLOLEDB;Data Source=srv;LAYERNAME=Roads;IMAGEPATH=C:\\Img",
                      u"", u"");
    EXPECT_EQ(server.ImagePath(), u"");
}

// No Initialize is needed, because the Jet table names are fixed and do not depend on a layer. The
// lower-case %indextab% has to survive unchanged.
TEST(GeoIndexDB, PlaceholdersAreReplacedEveryTimeAndCaseSensitively) {
    JetGeoIndexDB jet;
    EXPECT_EQ(jet.PrepareSql(u"SELECT * FROM %IndexTab%, %IndexTab% WHERE %indextab%"),
              u"SELECT * FROM [_INDEXDATA], [_INDEXDATA] WHERE %indextab%");
    // Placeholders that touch each other must still be told apart, although two percent signs meet
    // between them.
    EXPECT_EQ(jet.PrepareSql(u"%AreaTab%%AttrTab%%PropsTab%%FltPropsTab%"),
              u"[_AREADATA][_ATTRIBUTEDATA][_PROPERTIES][_FILTERPROPERTIES]");
    EXPECT_EQ(jet.TableName(7), u"");
}

// An .edt folder yields the folder with its trailing backslash as location, a .poi file yields the
// file itself. The mixed-case .Poi shows that the extension is compared without regard to case but
// stored as written.
TEST(GeoIndexDB, JetDataSourceParts) {
    struct Case {
        const char16_t* source;
        const char16_t* name;
        const char16_t* location;
    };
    const Case cases[] = {
        {u"D:\\Maps\\MapEdit\\Roads.edt\\Roads.mdb", u"Roads", u"D:\\Maps\\MapEdit\\Roads.edt\\"},
        {u"D:\\Maps\\Places.poi", u"Places", u"D:\\Maps\\Places.poi"},
        {u"D:\\Maps\\Places.Poi", u"Places", u"D:\\Maps\\Places.Poi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.source));
        JetGeoIndexDB jet;
        // The result is ignored: only the parsed parts matter here, not whether a file can be
        // opened.
        jet.Initialize(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::u16string(c.source),
                       u"", u"");
        EXPECT_EQ(jet.LayerName(), c.name);
        EXPECT_EQ(jet.Location(), c.location);
    }
    JetGeoIndexDB jet;
    jet.Initialize(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\Maps\\MapEdit\\Roads.edt\\Roads.mdb",
        u"", u"");
    // The source said Roads.mdb; the name is put together anew, hence the capital extension.
    EXPECT_EQ(jet.DatabaseName(), u"D:\\Maps\\MapEdit\\Roads.edt\\Roads.MDB");
    // A long string without a data source has to be parsed to its end and leave the layer name
    // empty.
    JetGeoIndexDB noSource;
    noSource.Initialize(u"Provider=Microsoft.Jet.OLEDB.4.0;" + std::u16string(600, u'x'), u"", u"");
    EXPECT_EQ(noSource.LayerName(), u"");
}

// The inner braces destroy the object before the pool is counted, so the destructor is covered as
// well.
TEST(GeoIndexDB, NeverInitializedIsDestroyedWithoutAConnection) {
    { auto db = CreateGeoIndexDB(u"SQL:Provider=SQLOLEDB;LAYERNAME=Roads"); }
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

TEST(GeoIndexDB, OracleStatementsAsWritten) {
    fixtures::RecordingDatabase recording(u"MSDAORA");
    auto db = CreateGeoIndexDB(u"SQL:Provider=MSDAORA;Data Source=orcl;LAYERNAME=Roads");
    ASSERT_EQ(db->ProviderKind(), pkORACLE);
    ASSERT_TRUE(db->Initialize(u"SQL:Provider=MSDAORA;Data Source=orcl;LAYERNAME=Roads", u"", u""));
    ASSERT_TRUE(db->CreateTables());
    EXPECT_TRUE(db->DeleteTable(u"MML_Roads__IDX"));
    std::vector<std::string> ddl;
    for (const auto& s : recording.Statements()) {
        // A prefix test: rfind from position 0 can match only at the start. Queries are dropped so
        // that the indices below count DDL alone.
        if (s.sql.rfind("SELECT", 0) != 0) {
            ddl.push_back(s.sql);
        }
    }
    // Five tables with three statements each (table, sequence, trigger) make 15, and dropping one
    // table adds two more. Table number k, counted from 0, therefore starts at index 3k.
    ASSERT_EQ(ddl.size(), 17u);
    // KOO shows the cut to 4000 characters. Columns that may be null carry no clause, not even the
    // word NULL.
    EXPECT_EQ(ddl[0], "CREATE TABLE MML_Roads__AREA (\"AUTOINC\" NUMBER,\"ID\" NUMBER,\"KOO\" "
                      "VARCHAR2(4000), constraint PK_MML_Roads__AREA PRIMARY KEY (AUTOINC))");
    EXPECT_EQ(ddl[1], "CREATE SEQUENCE AUTOINC_MML_Roads__AREA INCREMENT BY 1 START WITH 1 "
                      "NOMAXVALUE NOCYCLE");
    EXPECT_EQ(ddl[2], "CREATE OR REPLACE TRIGGER MML_Roads__AREA_NEW BEFORE INSERT ON "
                      "MML_Roads__AREA FOR EACH ROW DECLARE DUMMY NUMBER; BEGIN SELECT "
                      "AUTOINC_MML_Roads__AREA.NEXTVAL INTO DUMMY FROM DUAL; :NEW.AUTOINC := "
                      "DUMMY; END;");
    // Index 3 is the second table. Only fragments are compared, each with its trailing comma,
    // which proves that nothing follows the type or the NOT NULL.
    EXPECT_NE(ddl[3].find("\"GEOFLAG\" NUMBER NOT NULL,"), std::string::npos);
    EXPECT_NE(ddl[3].find("\"DESCRIPTION\" VARCHAR2(255),"), std::string::npos);
    EXPECT_NE(ddl[3].find("\"OBJECTALIGN\" NUMBER,"), std::string::npos);
    EXPECT_NE(ddl[6].find("\"MAXSCALE\" FLOAT NOT NULL"), std::string::npos);
    // The blank in COORD UNIT is why column names have to be quoted.
    EXPECT_EQ(ddl[12], "CREATE TABLE MML_Roads__PROPS (\"AUTOINC\" NUMBER,\"VISIBLENAME\" "
                       "VARCHAR2(50),\"COORD UNIT\" NUMBER, constraint PK_MML_Roads__PROPS PRIMARY "
                       "KEY (AUTOINC))");
    EXPECT_EQ(ddl[15], "DROP TABLE MML_Roads__IDX");
    EXPECT_EQ(ddl[16], "DROP SEQUENCE AUTOINC_MML_Roads__IDX");
    EXPECT_EQ(db->PrepareSql(u"SELECT [Note] FROM %AttrTab%"), u"SELECT Note FROM MML_Roads__ATTR");
}

// One failing drop makes the overall result false but must not keep the remaining tables from
// being dropped.
TEST(GeoIndexDB, DeleteTablesTriesEveryTable) {
    fixtures::RecordingDatabase recording(u"MSDAORA");
    auto db = CreateGeoIndexDB(u"SQL:Provider=MSDAORA;Data Source=orcl;LAYERNAME=Roads");
    ASSERT_TRUE(db->Initialize(u"SQL:Provider=MSDAORA;Data Source=orcl;LAYERNAME=Roads", u"", u""));
    // Only this one statement is answered with an error. It is still recorded, so it counts among
    // the five below.
    recording.AnswerError("DROP TABLE MML_Roads__IDX", E_FAIL, "ORA-00942: table does not exist");
    EXPECT_FALSE(db->DeleteTables());
    size_t drops = 0;
    for (const auto& s : recording.Statements()) {
        drops += s.sql.rfind("DROP TABLE", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(drops, 5u);
}

// Runs each test once per backend. The layer is made anew in SetUp and released with the fixture,
// so a test may count on empty tables and on keys that start at 1. Skipping in SetUp also keeps
// the test body from running.
class LayerDatabase : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
    }
    std::unique_ptr<Layer> m_layer;
};

TEST_P(LayerDatabase, TablesHaveTheirColumnsAndKeys) {
    auto& db = m_layer->Db();
    EXPECT_EQ(db.ColumnSize(db.TableName(ltATTRIBUTES), u"Description"), 255);
    EXPECT_EQ(db.ColumnSize(db.TableName(ltATTRIBUTES), u"ObjectGroup"), 50);
    EXPECT_EQ(db.ColumnSize(db.TableName(ltATTRIBUTES), u"TextFont"), 180);
    // An unknown column gives size 0 rather than an error.
    EXPECT_EQ(db.ColumnSize(db.TableName(ltATTRIBUTES), u"Missing"), 0);
    m_layer->Execute(u"INSERT INTO %IndexTab% (ID) VALUES (7)");
    m_layer->Execute(u"INSERT INTO %IndexTab% (ID) VALUES (8)");
    // AUTOINC was not part of the inserts: the database numbers the rows itself, in insertion
    // order.
    EXPECT_EQ(m_layer->Rows(u"SELECT AUTOINC, ID FROM %IndexTab% ORDER BY AUTOINC"),
              (std::vector<std::vector<std::string>>{{"1", "7"}, {"2", "8"}}));
    // GeoFlag may not be null.
    EXPECT_THROW(m_layer->Execute(u"INSERT INTO %AttrTab% (ID) VALUES (1)"), _com_error);
    for (int32_t table = ltINDEX; table <= ltATTRIBUTES; ++table) {
        // COUNT gives a row even for an empty table, so this checks that each of the five tables
        // exists and can be queried.
        EXPECT_NE(m_layer->Value(u"SELECT COUNT(*) FROM " + db.TableName(table)), "<none>");
    }
}

TEST_P(LayerDatabase, PropertiesHoldOneRow) {
    auto& db = m_layer->Db();
    // Starts with a text so that the check below proves ReadProperties overwrites it when no row
    // is stored yet.
    std::u16string name = u"x";
    EXPECT_TRUE(db.ReadProperties(name));
    EXPECT_EQ(name, u"");
    EXPECT_TRUE(db.StoreProperties(u""));
    EXPECT_TRUE(db.StoreProperties(u"Main roads"));
    EXPECT_TRUE(db.StoreProperties(u"Side roads"));
    // Three stores, one of them with an empty name, leave a single row: a later store replaces the
    // earlier one.
    EXPECT_EQ(m_layer->Value(u"SELECT COUNT(*) FROM %PropsTab%"), "1");
    EXPECT_TRUE(db.ReadProperties(name));
    EXPECT_EQ(name, u"Side roads");
    EXPECT_EQ(db.VisibleName(), u"Side roads");
}

TEST_P(LayerDatabase, VisibleNameFallsBackToTheLocation) {
    auto& db = m_layer->Db();
    // The file name of the location: the layer folder's name, or for a server layer what
    // follows the last separator of "SQL:DATA SOURCE=...;INITIAL CATALOG=...;ROADS".
    auto location = db.Location();
    std::replace(location.begin(), location.end(), u'/', u'\\');
    const auto expected =
        SplitPath(location.back() == u'\\' ? location.substr(0, location.size() - 1) : location)
            .name;
    if (GetParam() == Backend::kSqlite) {
        EXPECT_EQ(db.VisibleName(), u"Roads");
    } else {
        // The server's address (a socket folder here) is part of the location, so the name's
        // exact text depends on the test server; it is the location's file name either way.
        EXPECT_EQ(db.VisibleName(), expected);
        EXPECT_FALSE(expected.empty());
    }
}

TEST_P(LayerDatabase, DeleteTablesDropsTheFive) {
    auto& db = m_layer->Db();
    EXPECT_TRUE(db.DeleteTables());
    // The second call finds no tables and has to report that. Asking for a column of a dropped
    // table then gives 0, as for an unknown column.
    EXPECT_FALSE(db.DeleteTables());
    EXPECT_EQ(db.ColumnSize(db.TableName(ltATTRIBUTES), u"Description"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LayerDatabase, ::testing::Values(Backend::kSqlite), BackendName);
// Registered even without a test server; the tests then show up as skipped.
INSTANTIATE_TEST_SUITE_P(Postgres, LayerDatabase, ::testing::Values(Backend::kPostgres),
                         BackendName);

TEST(JetLayerDatabase, CreateIntoAnExistingFolderFails) {
    ScratchFolder folder("mestore-jet");
    const auto layerString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                             com::ToUtf16(folder.Path()) + u"/Roads.edt/Roads.mdb";
    // Made beforehand so that creating the layer folder must fail.
    std::filesystem::create_directory(folder.Path() + "/Roads.edt");
    auto db = CreateGeoIndexDB(layerString);
    // Needed to parse the folder and layer name; there is no database to connect to yet, so the
    // result is not checked.
    db->Initialize(layerString, u"", u"");
    EXPECT_FALSE(db->CreateDatabase());
    EXPECT_EQ(db->ErrorText().rfind(u"failed to create direcory for geoindex: ", 0), 0u);
    // The system's own error text has to follow the prefix, so the message must be longer than the
    // prefix alone.
    EXPECT_GT(db->ErrorText().size(),
              std::u16string(u"failed to create direcory for geoindex: ").size());
}

TEST(JetLayerDatabase, DeleteDatabaseKeepsTheFolder) {
    Layer layer(Backend::kSqlite);
    auto& db = layer.Db();
    // The capital extension is the one DatabaseName writes, which matters on a file system that
    // distinguishes case.
    const auto file = layer.Folder() + "/Roads.edt/Roads.MDB";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(db.DeleteDatabase());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_directory(layer.Folder() + "/Roads.edt"));
    // The file is gone while the folder remains, so the second call fails and sets its error text.
    EXPECT_FALSE(db.DeleteDatabase());
    EXPECT_EQ(db.ErrorText(), u"delete MS Access database failed");
}

TEST(JetLayerDatabase, ModelNameIsTheLayerFolder) {
    Layer layer(Backend::kSqlite);
    EXPECT_EQ(layer.Db().ModelName(), u"Roads");
}

} // namespace
} // namespace storetest

namespace storetest {
namespace {

TEST(PostgresProbe, ListsTheLayerTables) {
    Layer layer(Backend::kPostgres);
    if (!layer.Ready()) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    // The statement written for pkSQLSERVER is run on PostgreSQL, so it has to be valid there too.
    auto rows = layer.Rows(DatabaseConnection::ProbeStatement(pkSQLSERVER));
    std::vector<std::string> names;
    for (const auto& row : rows) {
        std::string name = row.at(0);
        // PostgreSQL folds unquoted names to lower case, so both sides are compared in capitals.
        // The unsigned char parameter matters because toupper is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        names.push_back(name);
    }
    // The order of the rows is not what is tested, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"MML_ROADS__AREA", "MML_ROADS__ATTR", "MML_ROADS__FLTPROPS",
                                        "MML_ROADS__IDX", "MML_ROADS__PROPS"}));
    // The pooled connection runs it before each reconnecting use, and stays open.
    auto* shared = layer.Db().SharedConnection();
    ASSERT_TRUE(shared->GetConnection(true));
    EXPECT_TRUE(shared->IsOpen());
}

} // namespace
} // namespace storetest
