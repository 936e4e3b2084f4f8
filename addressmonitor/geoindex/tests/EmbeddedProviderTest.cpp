/*
 * Runs the embedded geo index provider against real files in a temporary folder and reads the
 * results back with an SQLite reader of the tests' own. The fixture redirects the registry folder
 * before each test and puts it back afterwards, so a stored password setting never crosses from
 * one test to another. Tests that need a complete geo index take it from Create, which follows the
 * order the provider expects: connection string, database file, tables, indexes. The remaining
 * tests check derived texts on objects without a database, or set up a file or folder the provider
 * has to refuse and then look at both the error text and the disk.
 */
#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "platform/base/Environment.h"
#include "platform/com/TextConvert.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace addressmonitor {
namespace {

namespace fs = std::filesystem;

// A registry of the test's own, so the password setting is there only when a test writes it.
class Embedded : public ::testing::Test {
protected:
    void SetUp() override {
        // The former value is read before the variable is overwritten. It is optional, because
        // TearDown has to tell a variable that was not set from one that was.
        m_previous = platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
        fs::create_directories(m_folder / "registry");
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", m_folder / "registry");
    }
    // Runs before the fixture's members are destroyed, so the variable no longer points into the
    // temporary folder when that folder goes away.
    void TearDown() override {
        if (m_previous) {
            platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *m_previous);
        } else {
            // A variable that was unset before the test is removed again; setting it to empty text
            // would leave the process in a state it did not start in.
            platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
        }
        // The schema cache is cleared through a static call and belongs to no single object, so
        // columns read in one test could otherwise be found by the next.
        GeoIndexDB::ClearSchemaCache();
    }
    std::u16string File(const std::string& relative) const {
        return com::ToUtf16(m_folder / relative);
    }
    std::u16string Connection(const std::string& relative) const {
        // The Data Source item comes last, so the file's path runs to the end of the string and
        // needs no semicolon behind it.
        return u"Provider=IBOLE.Provider.v4;Data Source=" + File(relative);
    }
    // A new geo index with the schema object's tables, made by the provider itself.
    void Create(GeoIndexDBEmbedded& db, const std::string& relative) {
        (void)db.OpenDatabase(Connection(relative), u"", u"");
        // There is no file yet when Create opens the database, so that result is dropped; the call
        // is made to give the object its path. The ASSERT macros return from this helper only,
        // which is why it is void, and a test that calls it carries on after a failure here.
        ASSERT_TRUE(db.CreateDatabase()) << com::ToUtf8(db.GetLastErrorText());
        // The order counts: X, Y, AUTOINC and GEOFLAGS take the first four places, and
        // CreateIndexes gives the columns behind them, here ID and TOWN, an index each.
        const std::vector<SchemaColumn> index = {{u"X", adInteger, 0, adColNullable, false},
                                                 {u"Y", adInteger, 0, adColNullable, false},
                                                 {u"AUTOINC", adInteger, 0, adColFixed, false},
                                                 {u"GEOFLAGS", adInteger, 0, adColNullable, false},
                                                 {u"ID", adVarWChar, 30, adColNullable, false},
                                                 {u"TOWN", adVarWChar, 30, adColNullable, false}};
        // One list serves two side tables, as it is passed twice to CreateTables below.
        const std::vector<SchemaColumn> keyed = {{u"AUTOINC", adInteger, 0, adColFixed, false},
                                                 {u"FILTERNAME", adVarWChar, 30, adColFixed, true}};
        std::vector<SchemaColumn> references = {{u"AUTOINC", adInteger, 0, adColFixed, false}};
        // Each role from 1 to 19 gets a text column named after it, so with AUTOINC the references
        // table has 20 columns.
        for (int32_t role = 1; role <= 19; ++role) {
            references.push_back(
                {std::u16string(RoleName(role)), adVarWChar, 100, adColNullable, false});
        }
        const std::vector<SchemaColumn> properties = {
            {u"AUTOINC", adInteger, 0, adColFixed, false},
            {u"VISIBLENAME", adVarWChar, 50, adColNullable, false}};
        ASSERT_TRUE(db.CreateTables(index, keyed, keyed, references, properties))
            << com::ToUtf8(db.GetLastErrorText());
        ASSERT_TRUE(db.CreateIndexes(index)) << com::ToUtf8(db.GetLastErrorText());
    }

    fixtures::TemporaryFolder m_folder;
    std::optional<std::string> m_previous;
};

TEST_F(Embedded, ConnectionStringGivesPathLayerFolderAndItems) {
    GeoIndexDBEmbedded db;
    (void)db.OpenDatabase(u"Provider=X;Data Source=C:\\geo\\Shops.ADR\\Shops.GDB", u"", u"");
    // All four names come from the Data Source item alone, and no such file has to exist. The path
    // is the folder with its closing backslash, the layer is the file name without its extension,
    // and the image path equals the path.
    EXPECT_EQ(db.GetDatabaseName(), u"C:\\geo\\Shops.ADR\\Shops.GDB");
    EXPECT_EQ(db.GetLayerName(), u"Shops");
    EXPECT_EQ(db.GetPath(), u"C:\\geo\\Shops.ADR\\");
    EXPECT_EQ(db.GetImagePath(), u"C:\\geo\\Shops.ADR\\");
    // Without the password setting no account items are added.
    EXPECT_EQ(db.GetConnectionString(),
              u"auto_commit=TRUE;auto_commit_level=65536;ctype=win1251;free_threading=true;"
              u"ole db services=-1;Provider=X;Data Source=C:\\geo\\Shops.ADR\\Shops.GDB");

    // From here on the registry holds a password, so Password and User ID join the items, between
    // the auto_commit pair and ctype. The list ends in a semicolon, which lets the caller's string
    // follow it directly.
    ASSERT_TRUE(StoreEmbeddedPasswordSetting(u"secret.SYSDBA"));
    EXPECT_EQ(GeoIndexDBEmbedded::ConnectionItems(),
              u"auto_commit=TRUE;auto_commit_level=65536;Password=secret.SYSDBA;User ID=SYSDBA;"
              u"ctype=win1251;free_threading=true;ole db services=-1;");
    GeoIndexDBEmbedded own;
    (void)own.OpenDatabase(u"AUTO_commit=false;Data Source=C:\\x\\A.GDB", u"", u"");
    // A string that already has an auto_commit item, in whatever case, is kept exactly as given:
    // nothing is put in front of it, not even the account items that are now available.
    EXPECT_EQ(own.GetConnectionString(), u"AUTO_commit=false;Data Source=C:\\x\\A.GDB");

    // An item behind the file is no part of its path.
    GeoIndexDBEmbedded behind;
    (void)behind.OpenDatabase(u"Data Source=C:\\x\\B.GDB;ctype=win1251", u"", u"");
    EXPECT_EQ(behind.GetDatabaseName(), u"C:\\x\\B.GDB");
    EXPECT_EQ(behind.GetLayerName(), u"B");

    GeoIndexDBEmbedded none;
    // The File item does not stand in for Data Source. Without a Data Source there is no path, so
    // the open fails and has to leave a text saying why.
    EXPECT_FALSE(none.OpenDatabase(u"Provider=IBOLE.Provider.v4;File=A.GDB", u"", u""));
    EXPECT_FALSE(none.GetLastErrorText().empty());
}

TEST_F(Embedded, NamesTypesAndQuoting) {
    GeoIndexDBEmbedded db;
    const std::u16string expected[] = {
        u"INDEXDATA", u"REFERENCES2", u"FILTERDEFINITIONS", u"FILTERPROPERTIES", u"PROPERTIES", u"",
        u""};
    // The embedded provider's names have no leading underscore. Kinds 5 and 6 have no table here
    // and give empty text.
    for (int32_t kind = 0; kind < 7; ++kind) {
        EXPECT_EQ(db.TableName(kind), expected[kind]) << kind;
    }
    EXPECT_EQ(db.QuoteName(u"Town", true), u"\"Town\"");
    EXPECT_EQ(db.QuoteName(u"Town", false), u"Town");
    // A double quote inside the name would end the quoted text early, so the name is refused with
    // no value instead of being returned in some altered form.
    EXPECT_EQ(db.QuoteName(u"a\"b", true), std::nullopt);
    struct Case {
        int32_t type;
        const char16_t* text;
    };
    // Several types share one text, as both date types give TIMESTAMP. A type the provider has no
    // text for, such as adGUID, gives empty text.
    for (const Case& c :
         {Case{adSmallInt, u" INT"}, Case{adInteger, u" INT"}, Case{adDouble, u" FLOAT"},
          Case{adDate, u" TIMESTAMP"}, Case{adDBTimeStamp, u" TIMESTAMP"},
          Case{adBoolean, u" BINARY"}, Case{adWChar, u" VARCHAR"},
          Case{adLongVarWChar, u" VARCHAR"}, Case{adGUID, u""}}) {
        EXPECT_EQ(db.GetTypeName(c.type), c.text) << c.type;
    }
    EXPECT_FALSE(db.UpdateTable(u"INDEXDATA", {}));
    EXPECT_EQ(db.GetLastErrorText(), u"not supported by the embedded provider");
    // A second object is used so that the text checked next must come from DeleteTable and cannot
    // be left over from the UpdateTable call above.
    GeoIndexDBEmbedded other;
    EXPECT_FALSE(other.DeleteTable(u"INDEXDATA"));
    EXPECT_EQ(other.GetLastErrorText(), u"not supported by the embedded provider");
}

TEST_F(Embedded, SelectListIsQuotedOnce) {
    GeoIndexDBEmbedded db;
    struct Case {
        const char16_t* statement;
        const char16_t* expected;
    };
    for (const Case& c : {
             Case{u"SELECT * FROM t", u"SELECT * FROM t"},
             Case{u"SELECT a,b FROM t", u"SELECT \"A\",\"B\" FROM t"},
             Case{u"SELECT a,[b],c FROM t", u"SELECT \"A\",\"C\" FROM t"},
             Case{u"SELECT a,[b] FROM t", u"SELECT \"A\" FROM t"},
             Case{u"SELECT \"Town\" FROM INDEXDATA WHERE \"Town\" = ?",
                  u"SELECT \"Town\" FROM INDEXDATA WHERE \"Town\" = ?"},
             Case{u"SELECT AUTOINC AS AUTOINC0, x FROM t",
                  u"SELECT \"AUTOINC\" AS \"AUTOINC0\",\"X\" FROM t"},
             Case{u"no statement", u"no statement"},
         }) {
        // Plain names are put in upper case and double quotes, an alias as well as its column,
        // while names that carry double quotes already keep their spelling. The part from FROM on
        // is passed through, and so is text that is no SELECT.
        EXPECT_EQ(db.PrepareSelect(c.statement), c.expected) << com::ToUtf8(c.statement);
    }
}

TEST_F(Embedded, CreateReorganizeAndDeleteKeepTheFileSound) {
    fs::create_directories(m_folder / "Shops.ADR");
    std::ofstream(m_folder / "Shops.ADR/notes.txt") << "kept";
    {
        // The block ends this object's life before a second one creates a database at the same
        // path.
        GeoIndexDBEmbedded db;
        Create(db, "Shops.ADR/Shops.GDB");
        ASSERT_TRUE(db.StoreProperties(u"Läden"));
        // X runs from 0 to 49 and the rows below 25 are deleted, so 25 to 49 remain. Reorganize
        // must bring over exactly these 25 rows.
        for (int i = 0; i < 50; ++i) {
            db.GetConnection()->Execute(u"INSERT INTO INDEXDATA (X, Y, GEOFLAGS, ID) VALUES (" +
                                        com::ToUtf16(std::to_string(i)) + u", 1, 1, 'R')");
        }
        db.GetConnection()->Execute(u"DELETE FROM INDEXDATA WHERE X < 25");
        ASSERT_TRUE(db.Reorganize()) << com::ToUtf8(db.GetLastErrorText());
        EXPECT_EQ(fixtures::ReadSqliteRows(m_folder / "Shops.ADR/Shops.GDB",
                                           "SELECT COUNT(*) FROM INDEXDATA")[0][0],
                  "25");
        // No temporary file is left beside the database (the engine's journal files aside).
        for (const auto& entry : fs::directory_iterator(m_folder / "Shops.ADR")) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "Shops.GDB" || name == "notes.txt" || name == "Shops.GDB-wal" ||
                        name == "Shops.GDB-shm")
                << name;
        }
        std::u16string visible;
        // Read after Reorganize, so this also shows that the side table and its non-ASCII text
        // came through the rebuild.
        ASSERT_TRUE(db.ReadProperties(visible));
        EXPECT_EQ(visible, u"Läden");
        // The folder holds another file: the database goes, the folder stays.
        ASSERT_TRUE(db.DeleteDatabase());
        EXPECT_FALSE(fs::exists(m_folder / "Shops.ADR/Shops.GDB"));
        EXPECT_TRUE(fs::exists(m_folder / "Shops.ADR/notes.txt"));
    }
    GeoIndexDBEmbedded again;
    (void)again.OpenDatabase(Connection("Shops.ADR/Shops.GDB"), u"", u"");
    // The folder is still there from the first round, so an existing folder must not count as a
    // failure to create one.
    EXPECT_TRUE(again.CreateDatabase());
    EXPECT_TRUE(fs::exists(m_folder / "Shops.ADR/notes.txt"));
}

// A file name without a folder names no folder to make: the database is not created in
// whatever folder the process happens to be working in.
TEST_F(Embedded, CreateDatabaseRefusesAFileNameWithoutFolder) {
    // Remembers the working folder when constructed and returns to it when the test body is left,
    // by a failed assertion too. That happens before the fixture removes the temporary folder,
    // which would otherwise still be the working folder.
    struct WorkingFolder {
        fs::path previous = fs::current_path();
        ~WorkingFolder() { fs::current_path(previous); }
    } restore;
    fs::current_path(m_folder.Path());
    GeoIndexDBEmbedded db;
    (void)db.OpenDatabase(u"Provider=IBOLE.Provider.v4;Data Source=Bare.GDB", u"", u"");
    EXPECT_FALSE(db.CreateDatabase());
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text and leaves the rest of it open.
    EXPECT_EQ(db.GetLastErrorText().rfind(u"failed to create directory for geoindex: ", 0), 0u)
        << com::ToUtf8(db.GetLastErrorText());
    EXPECT_FALSE(fs::exists(m_folder / "Bare.GDB"));
}

// A database file that cannot be removed is told as a failure, with the file named: the
// geo index is still there, and its folder with it.
TEST_F(Embedded, DeleteDatabaseTellsAFileThatStays) {
    // A folder in the file's place cannot be removed as a file while it holds something.
    fs::create_directories(m_folder / "Kept.ADR/Kept.GDB");
    std::ofstream(m_folder / "Kept.ADR/Kept.GDB/inside.txt") << "kept";
    GeoIndexDBEmbedded db;
    (void)db.OpenDatabase(Connection("Kept.ADR/Kept.GDB"), u"", u"");
    EXPECT_FALSE(db.DeleteDatabase());
    // The whole text is compared, so the path has to appear just as the connection string gave it.
    EXPECT_EQ(db.GetLastErrorText(),
              u"failed to delete the geo-index database file: " + File("Kept.ADR/Kept.GDB"));
    EXPECT_TRUE(fs::exists(m_folder / "Kept.ADR/Kept.GDB/inside.txt"));
}

// The geo index's indexes as the file holds them: the layer's primary and position indexes on
// the index table, one index per column from the fifth entry on (GEOFLAGS, the fourth, has
// none), and a primary index on every side table, the filter name indexed besides.
TEST_F(Embedded, IndexesOfTheIndexTableAndTheSideTables) {
    GeoIndexDBEmbedded db;
    Create(db, "Shops.ADR/Shops.GDB");
    // Each row gives the index name, its table, the unique and partial flags and the columns in
    // index order. Indexes without SQL text, which SQLite makes by itself, are left out. Ordering
    // by rowid lists them as they were entered, so the expected list also fixes the order in which
    // CreateIndexes works through the tables.
    const auto rows = fixtures::ReadSqliteRows(
        m_folder / "Shops.ADR/Shops.GDB",
        "SELECT m.name, m.tbl_name, il.\"unique\", il.partial, "
        "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info(m.name) "
        "ORDER BY seqno)) FROM sqlite_master m JOIN pragma_index_list(m.tbl_name) il "
        "ON il.name = m.name WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.rowid");
    // The file engine keeps index names per table, so the layer's names serve every table.
    const std::vector<std::vector<std::string>> expected = {
        {"INDEXDATA.pk_Shops", "INDEXDATA", "1", "0", "AUTOINC"},
        {"INDEXDATA.sk_Shops", "INDEXDATA", "0", "0", "X,Y,AUTOINC"},
        {"INDEXDATA.sk_ID", "INDEXDATA", "0", "1", "ID"},
        {"INDEXDATA.sk_TOWN", "INDEXDATA", "0", "1", "TOWN"},
        {"FILTERDEFINITIONS.pk_Shops", "FILTERDEFINITIONS", "1", "0", "AUTOINC"},
        {"FILTERDEFINITIONS.sk_Shops", "FILTERDEFINITIONS", "0", "1", "FILTERNAME"},
        {"REFERENCES2.pk_Shops", "REFERENCES2", "1", "0", "AUTOINC"},
        {"FILTERPROPERTIES.pk_Shops", "FILTERPROPERTIES", "1", "0", "AUTOINC"},
        {"PROPERTIES.pk_Shops", "PROPERTIES", "1", "0", "AUTOINC"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(Embedded, AFileThatIsNoDatabaseIsLeftUntouched) {
    fs::create_directories(m_folder / "Bad.ADR");
    const std::string text = "this is not a database file, and it stays as it is";
    std::ofstream(m_folder / "Bad.ADR/Bad.GDB") << text;
    GeoIndexDBEmbedded db;
    // Opening, creating and reorganizing are all tried on the same file, since each of them could
    // overwrite it. Creating must not treat the failed open as a sign that the place is free.
    EXPECT_FALSE(db.OpenDatabase(Connection("Bad.ADR/Bad.GDB"), u"", u""));
    EXPECT_FALSE(db.CreateDatabase());
    EXPECT_FALSE(db.GetLastErrorText().empty());
    EXPECT_FALSE(db.Reorganize());
    EXPECT_FALSE(db.GetLastErrorText().empty());
    std::ifstream in(m_folder / "Bad.ADR/Bad.GDB");
    // Stream buffer iterators copy every character, blanks included. The extra parentheses around
    // the first one keep the line from being parsed as a function declaration.
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, text);
}

} // namespace
} // namespace addressmonitor
