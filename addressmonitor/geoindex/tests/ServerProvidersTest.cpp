// The SQL Server provider's tables, columns and indexes on the server database, and the
// Oracle provider's statements against the recording database.

#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace addressmonitor {
namespace {

// ADO type numbers of the described columns. In the Oracle statements below, kInteger becomes
// NUMBER, kDouble becomes FLOAT and kText becomes VARCHAR2 with the column's size.
constexpr int32_t kInteger = 3;
constexpr int32_t kDouble = 5;
constexpr int32_t kText = 202;

// Failure messages are streams of narrow text, so UTF-16 is converted before it is written to
// them.
std::string Show(const std::u16string& text) {
    return com::ToUtf8(text);
}

// --- SQL Server on the server database ---

class PostgresSqlServer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
        }
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
        // The tables have to be there before the open, because OpenDatabase fails for a layer
        // without its references table.
        fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                      fixtures::SharedGeoIndex(), true);
        ASSERT_TRUE(m_db.OpenDatabase(LayerString(), u"", u"")) << Show(m_db.GetLastErrorText());
    }
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }
    std::u16string LayerString() const {
        return m_database->ConnectionString() + u";LAYERNAME=Shops";
    }
    // The index table's columns as the database describes them, each unchanged: the fixed
    // four (X, Y, AUTOINC, GEOFLAGS), then KDNR, NAME1, STRASSE, PLZ, ORT, BESCHREIBUNG and
    // UMSATZ.
    std::vector<SchemaColumnChange> CurrentColumns() {
        // Callers pick entries by position: 4 is KDNR, 7 is PLZ, 8 is ORT and 10 is UMSATZ. A
        // change in the order of these names has to be followed there.
        std::vector<SchemaColumnChange> changes;
        for (const char16_t* name : {u"X", u"Y", u"AUTOINC", u"GEOFLAGS", u"KDNR", u"NAME1",
                                     u"STRASSE", u"PLZ", u"ORT", u"BESCHREIBUNG", u"UMSATZ"}) {
            SchemaColumnChange change;
            // ASSERT_TRUE cannot be used in a function that returns a value, so a failed lookup is
            // reported and the loop goes on.
            EXPECT_TRUE(m_db.GetColumnFormat(u"MAL_Shops__IDX", name, change)) << Show(name);
            // Equal current and new names mark an existing column that keeps its name.
            change.currentName = change.name;
            changes.push_back(change);
        }
        return changes;
    }
    // The condition is added after AND, so "TRUE" counts all indexes of the layer's tables. The
    // count comes back as text, and callers convert it before they do sums with it.
    std::string IndexCount(const std::string& where) const {
        return m_database->Value("SELECT COUNT(*) FROM pg_indexes WHERE tablename LIKE "
                                 "'mal_shops__%' AND " +
                                 where);
    }

    // Declared before m_db so that it is destroyed after it: the provider object goes first, then
    // the database it is connected to.
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
    GeoIndexDBSQLServer m_db;
};

TEST_F(PostgresSqlServer, QualifierChoosesTheWriteBackTableOnlyWhenItIsATable) {
    m_database->Execute("CREATE TABLE shops (id integer)");
    // Besides returning the bracketed column name, QuoteName sets the write-back table as a side
    // effect. GetUpdateTableName therefore reflects the latest call.
    EXPECT_EQ(m_db.QuoteName(u"SHOPS:TOWN", true), u"[TOWN]");
    EXPECT_EQ(m_db.GetUpdateTableName(), u"SHOPS");
    // A name without a qualifier puts the target back to the index table, so the choice of the
    // call before does not stick.
    EXPECT_EQ(m_db.QuoteName(u"NAME", true), u"[NAME]");
    EXPECT_EQ(m_db.GetUpdateTableName(), u"MAL_Shops__IDX");
    // Blanks around the colon belong to neither name.
    EXPECT_EQ(m_db.QuoteName(u" SHOPS : TOWN", true), u"[TOWN]");
    EXPECT_EQ(m_db.GetUpdateTableName(), u"SHOPS");
    // Stored text naming no table of the database never becomes the write-back target.
    EXPECT_EQ(m_db.QuoteName(u"SHOPS; DROP TABLE shops; --:TOWN", true), u"[TOWN]");
    EXPECT_EQ(m_db.GetUpdateTableName(), u"MAL_Shops__IDX");
    EXPECT_NE(m_db.GetLastErrorText().find(u"names no table"), std::u16string::npos);
}

TEST_F(PostgresSqlServer, IndexesOfTheFixedEntriesAndAUniqueIdColumn) {
    // The tables may come with indexes of their own, so the counts that follow are relative to
    // this one.
    const auto before = std::stoi(IndexCount("TRUE"));
    auto columns = CurrentColumns();
    std::vector<SchemaColumn> fixed(columns.begin(), columns.begin() + 4);
    ASSERT_TRUE(m_db.CreateIndexes(fixed)) << Show(m_db.GetLastErrorText());
    // Two indexes each on the index table and the filter definitions, and one each on the
    // references, filter properties and properties tables, make seven.
    EXPECT_EQ(std::stoi(IndexCount("TRUE")), before + 7);
    EXPECT_EQ(IndexCount("tablename = 'mal_shops__idx' AND indexdef LIKE '%(x, y, autoinc)'"), "1");
    EXPECT_EQ(IndexCount("tablename = 'mal_shops__fltdefs' AND indexdef LIKE '%(filtername)'"),
              "1");

    // Once more without the indexes: the user columns get an index each, unique on the ID
    // column only.
    for (const auto& index :
         {"MAL_Shops__IDX.pk_Shops", "MAL_Shops__IDX.sk_Shops", "MAL_Shops__FLTDEFS.pk_Shops",
          "MAL_Shops__FLTDEFS.sk_Shops", "MAL_Shops__REFS.pk_Shops", "MAL_Shops__FLTPROPS.pk_Shops",
          "MAL_Shops__PROPS.pk_Shops"}) {
        // These index names contain a dot and capitals. Without the double quotes the server would
        // fold the case and read the part before the dot as a schema.
        m_database->Execute(std::string("DROP INDEX \"") + index + "\"");
    }
    ASSERT_EQ(std::stoi(IndexCount("TRUE")), before);
    std::vector<SchemaColumn> withUsers(fixed);
    withUsers.push_back(columns[4]); // KDNR, the ID column
    withUsers.push_back(columns[8]); // ORT
    ASSERT_TRUE(m_db.CreateIndexes(withUsers)) << Show(m_db.GetLastErrorText());
    // KDNR gets the unique index because the layer's references name it as the ID column. The
    // pattern for ORT cannot match a unique index, since UNIQUE would stand between CREATE and
    // INDEX.
    EXPECT_EQ(IndexCount("indexdef LIKE 'CREATE UNIQUE INDEX %(kdnr)'"), "1");
    EXPECT_EQ(IndexCount("indexdef LIKE 'CREATE INDEX %(ort)'"), "1");

    // A name holding the closing bracket is refused before any statement.
    withUsers.back().name = u"ORT] ON x; --";
    EXPECT_FALSE(m_db.CreateIndexes(withUsers));
    // Seven fixed indexes and those on KDNR and ORT make nine. The refused call adds none, not
    // even for the valid columns ahead of the bad name.
    EXPECT_EQ(std::stoi(IndexCount("TRUE")), before + 9);
}

TEST_F(PostgresSqlServer, ColumnsAreWidenedAddedAndRemoved) {
    auto changes = CurrentColumns();
    // This reference may be used only until the push_back below, which can move the entries and
    // leave it dangling.
    auto& plz = changes[7];
    ASSERT_EQ(plz.size, 10);
    plz.size = 30;
    plz.attributes = adColNullable;
    SchemaColumnChange added;
    added.name = u"LAND";
    // The current name new_column marks an entry as a column to add rather than one to alter.
    added.currentName = u"new_column";
    added.type = kText;
    added.size = 40;
    added.attributes = adColNullable;
    changes.push_back(added);
    ASSERT_TRUE(m_db.UpdateTable(u"MAL_Shops__IDX", changes)) << Show(m_db.GetLastErrorText());
    SchemaColumn format;
    ASSERT_TRUE(m_db.GetColumnFormat(u"MAL_Shops__IDX", u"PLZ", format));
    EXPECT_EQ(format.size, 30);
    EXPECT_EQ(format.attributes, adColNullable);
    // Widening from 10 to 30 characters must keep the stored values.
    EXPECT_EQ(m_database->Value("SELECT plz FROM mal_shops__idx WHERE kdnr = 'K1'"), "10115");
    ASSERT_TRUE(m_db.GetColumnFormat(u"MAL_Shops__IDX", u"LAND", format));
    EXPECT_EQ(format.type, kText);
    EXPECT_EQ(format.size, 40);

    // One entry short: exactly UMSATZ goes.
    changes = CurrentColumns();
    // Position 10 is UMSATZ. LAND is not in the fixed list of CurrentColumns, so it is looked up
    // and appended below. Without its entry it would be dropped as well.
    changes.erase(changes.begin() + 10);
    SchemaColumnChange land;
    ASSERT_TRUE(m_db.GetColumnFormat(u"MAL_Shops__IDX", u"LAND", land));
    land.currentName = land.name;
    changes.push_back(land);
    ASSERT_TRUE(m_db.UpdateTable(u"MAL_Shops__IDX", changes)) << Show(m_db.GetLastErrorText());
    EXPECT_FALSE(m_db.GetColumnFormat(u"MAL_Shops__IDX", u"UMSATZ", format));
    // Eleven columns at the start, plus LAND and minus UMSATZ, give eleven again.
    EXPECT_EQ(m_database->Value("SELECT COUNT(*) FROM information_schema.columns WHERE "
                                "table_name = 'mal_shops__idx'"),
              "11");

    // A name with the closing bracket is refused before anything changes.
    changes.back().name = u"LAND] INT; --";
    EXPECT_FALSE(m_db.UpdateTable(u"MAL_Shops__IDX", changes));
    EXPECT_EQ(m_db.GetLastErrorText(), u"invalid column name: LAND] INT; --");
}

// --- Oracle statements ---

class OracleStatements : public ::testing::Test {
protected:
    void SetUp() override {
        m_recording.DefineTable("MAL_Shops__REFS", {{"AUTOINC", "INTEGER", false, true}});
        (void)m_db.OpenDatabase(kLayerString, u"", u"");
        // The result of the open is set aside. What the tests need is the connection, through
        // which their statements reach the recording.
        ASSERT_NE(m_db.SharedConnection(), nullptr);
        // Statements run while opening lie before the mark and do not show up in the first call of
        // Since.
        m_mark = m_recording.Statements().size();
    }
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }
    // The statements since the last call.
    std::vector<std::string> Since() {
        const auto all = m_recording.Statements();
        std::vector<std::string> texts;
        for (size_t i = m_mark; i < all.size(); ++i) {
            // The shared connection's own check of the database is not the provider's.
            if (all[i].sql.find("USER_ALL_TABLES") == std::string::npos) {
                texts.push_back(all[i].sql);
            }
        }
        // The mark passes the left-out statements too, so they are not looked at again.
        m_mark = all.size();
        return texts;
    }

    static constexpr const char16_t* kLayerString =
        u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password=tiger;LAYERNAME=Shops";
    // Lets the provider name in kLayerString be opened. It is declared before m_db and so outlives
    // the connection that uses it.
    fixtures::RecordingDatabase m_recording{u"MSDAORA"};
    GeoIndexDBOracle m_db;
    size_t m_mark = 0;
};

using Texts = std::vector<std::string>;

TEST_F(OracleStatements, TablesComeWithTheirSequenceAndTrigger) {
    // NOT NULL is written only for a fixed column whose last flag is false. FilterName is fixed
    // too, but its flag is true, so it stays nullable. Names are put in capitals, and a quote
    // inside a name is doubled.
    const std::vector<SchemaColumn> columns{{u"AUTOINC", kInteger, 0, adColFixed, false},
                                            {u"FilterName", kText, 30, adColFixed, true},
                                            {u"MaxScale", kDouble, 0, adColNullable, false},
                                            {u"Odd\"Name", kText, 12, adColFixed, false}};
    ASSERT_TRUE(m_db.DeleteTable(u"MAL_Shops__FLTDEFS"));
    ASSERT_TRUE(m_db.CreateTable(u"MAL_Shops__FLTDEFS", columns)) << Show(m_db.GetLastErrorText());
    // The order matters: the sequence and trigger belong to a table that must exist, and the
    // trigger's body draws its keys from the sequence.
    EXPECT_EQ(Since(),
              (Texts{"DROP TABLE MAL_Shops__FLTDEFS", "DROP SEQUENCE AUTOINC_MAL_Shops__FLTDEFS",
                     "CREATE TABLE MAL_Shops__FLTDEFS (\"AUTOINC\" NUMBER NOT NULL,"
                     "\"FILTERNAME\" VARCHAR2(30),\"MAXSCALE\" FLOAT,"
                     "\"ODD\"\"NAME\" VARCHAR2(12) NOT NULL, constraint "
                     "PK_MAL_Shops__FLTDEFS PRIMARY KEY (AUTOINC))",
                     "CREATE SEQUENCE AUTOINC_MAL_Shops__FLTDEFS INCREMENT BY 1 START "
                     "WITH 1 NOMAXVALUE NOCYCLE",
                     "CREATE OR REPLACE TRIGGER MAL_Shops__FLTDEFS_NEW BEFORE INSERT ON "
                     "MAL_Shops__FLTDEFS FOR EACH ROW DECLARE DUMMY NUMBER; BEGIN SELECT "
                     "AUTOINC_MAL_Shops__FLTDEFS.NEXTVAL INTO DUMMY FROM DUAL; "
                     ":NEW.AUTOINC := DUMMY; END;"}));

    // When the table cannot be created, the call stops there. One statement is recorded, and no
    // sequence or trigger follows.
    m_recording.AnswerError("CREATE TABLE", DB_E_ERRORSINCOMMAND,
                            "ORA-00955: name is already used by an existing object");
    EXPECT_FALSE(m_db.CreateTable(u"MAL_Shops__FLTDEFS", columns));
    EXPECT_EQ(Since().size(), 1u);
    EXPECT_NE(m_db.GetLastErrorText().find(u"ORA-00955"), std::u16string::npos);

    m_recording.AnswerError("DROP TABLE", DB_E_ERRORSINCOMMAND, "ORA-00942: no such table");
    EXPECT_FALSE(m_db.DeleteTable(u"MAL_Shops__FLTDEFS"));
    // A failed drop of the table ends the call, so its sequence is not dropped.
    EXPECT_EQ(Since(), (Texts{"DROP TABLE MAL_Shops__FLTDEFS"}));

    // A table name that cannot stand bare runs nothing.
    EXPECT_FALSE(m_db.CreateTable(u"MAL_x (A NUMBER); DROP TABLE y; --", columns));
    EXPECT_FALSE(m_db.DeleteTable(u"MAL_x; DROP TABLE y"));
    EXPECT_TRUE(Since().empty());
}

TEST_F(OracleStatements, IndexesOfTheFixedAndUserColumns) {
    std::vector<SchemaColumn> columns{{u"X", kInteger, 0, adColNullable, false},
                                      {u"Y", kInteger, 0, adColNullable, false},
                                      {u"AUTOINC", kInteger, 0, adColFixed, false},
                                      {u"GEOFLAGS", kInteger, 0, adColNullable, false}};
    ASSERT_TRUE(m_db.CreateIndexes(columns));
    EXPECT_EQ(Since(), (Texts{"CREATE INDEX SK_MAL_Shops__IDX ON MAL_Shops__IDX (\"X\", \"Y\", "
                              "\"AUTOINC\")",
                              "CREATE INDEX SK_MAL_Shops__FLTDEFS ON MAL_Shops__FLTDEFS "
                              "(\"FILTERNAME\")"}));
    columns.push_back({u"Kdnr", kText, 20, adColNullable, false});
    ASSERT_TRUE(m_db.CreateIndexes(columns));
    // The index on a user column comes second, right after the one on X, Y and AUTOINC. The column
    // name also becomes part of the unquoted index name, SK_Shops_KDNR.
    EXPECT_EQ(Since().at(1), "CREATE INDEX SK_Shops_KDNR ON MAL_Shops__IDX (\"KDNR\")");
    // A blank cannot stand in that unquoted index name. The whole call is refused before its first
    // statement, although the other columns are valid.
    columns.push_back({u"Bad Name", kText, 20, adColNullable, false});
    EXPECT_FALSE(m_db.CreateIndexes(columns));
    EXPECT_TRUE(Since().empty());
}

// Builds one entry for UpdateTable: the wanted name and format, and the name the column has now.
// New_Column as the current name, in any case, asks for a new column.
SchemaColumnChange Change(const char16_t* name, const char16_t* current, int32_t type, int16_t size,
                          int32_t attributes) {
    SchemaColumnChange change;
    change.name = name;
    change.currentName = current;
    change.type = type;
    change.size = size;
    change.attributes = attributes;
    return change;
}

TEST_F(OracleStatements, ColumnChangesAddModifyAndDrop) {
    m_recording.DefineTable("MAL_Shops__IDX", {{"AUTOINC", "INTEGER", false, false},
                                               {"NAME", "VARCHAR(30)", true, false},
                                               {"TOWN", "VARCHAR(30)", true, false}});
    std::vector<SchemaColumnChange> changes{
        Change(u"AUTOINC", u"AUTOINC", kInteger, 0, adColFixed),
        Change(u"NAME", u"NAME", kText, 30, adColNullable),
        Change(u"TOWN", u"TOWN", kText, 30, adColNullable),
        Change(u"Land", u"New_Column", kText, 40, adColNullable)};
    ASSERT_TRUE(m_db.UpdateTable(u"MAL_Shops__IDX", changes)) << Show(m_db.GetLastErrorText());
    // The three entries that equal the defined columns cause no statement. Only the added column
    // is written, inside a transaction of its own.
    EXPECT_EQ(Since(), (Texts{"BEGIN 1", "ALTER TABLE MAL_Shops__IDX ADD ( LAND  VARCHAR2(40))",
                              "COMMIT 1"}));

    // Widened, made not null, and one column short.
    changes = {Change(u"AUTOINC", u"AUTOINC", kInteger, 0, adColFixed),
               Change(u"NAME", u"NAME", kText, 50, adColFixed)};
    ASSERT_TRUE(m_db.UpdateTable(u"MAL_Shops__IDX", changes)) << Show(m_db.GetLastErrorText());
    // Columns are compared with the three defined above, so TOWN is the one missing from the list.
    // The change of NAME is committed before the drop begins, so the two do not share a
    // transaction.
    EXPECT_EQ(
        Since(),
        (Texts{"BEGIN 1", "ALTER TABLE MAL_Shops__IDX MODIFY ( NAME VARCHAR2(50) NOT NULL)",
               "COMMIT 1", "BEGIN 1", "ALTER TABLE MAL_Shops__IDX DROP COLUMN TOWN", "COMMIT 1"}));

    // Names that cannot stand bare are refused before any statement.
    changes.back().name = u"NAME VARCHAR2(1)); DROP TABLE x; --";
    EXPECT_FALSE(m_db.UpdateTable(u"MAL_Shops__IDX", changes));
    EXPECT_TRUE(Since().empty());
}

TEST_F(OracleStatements, ChangesOfAMissingTableFail) {
    std::vector<SchemaColumnChange> changes{Change(u"NAME", u"NAME", kText, 30, adColNullable)};
    // An existing column is first compared with its present format. For a missing table that
    // lookup fails, as the error source shows, and no transaction is begun.
    EXPECT_FALSE(m_db.UpdateTable(u"MAL_Shops__NONE", changes));
    EXPECT_EQ(m_db.GetErrorSource(), u"GeoIndexDB::GetColumnFormat:");
    EXPECT_TRUE(Since().empty());

    m_recording.AnswerError("ALTER TABLE", DB_E_ERRORSINCOMMAND, "ORA-00942: no such table");
    // A new column has no present format to look up, so this call gets as far as ALTER TABLE. The
    // error answered there leads to a rollback.
    changes = {Change(u"NAME", u"NEW_COLUMN", kText, 30, adColNullable)};
    EXPECT_FALSE(m_db.UpdateTable(u"MAL_Shops__NONE", changes));
    EXPECT_EQ(Since(), (Texts{"BEGIN 1", "ALTER TABLE MAL_Shops__NONE ADD ( NAME  VARCHAR2(30))",
                              "ROLLBACK 1"}));
    // The error source carries the failed statement as well as the method.
    EXPECT_EQ(m_db.GetErrorSource(),
              u"GeoIndexDB::UpdateTable: ALTER TABLE MAL_Shops__NONE ADD ( NAME  VARCHAR2(30))");
}

TEST_F(OracleStatements, FilterRowsTakeTheNextKey) {
    m_recording.DefineTable("MAL_Shops__FLTDEFS", {{"AUTOINC", "INTEGER", false, false}});
    m_recording.DefineTable("MAL_Shops__FLTPROPS", {{"AUTOINC", "INTEGER", false, false}});
    // The recordsets that append rows read the row key first.
    std::vector<ado::ResultColumn> definitions{
        {"rowid", "INTEGER", "", ""},
        {"AUTOINC", "INTEGER", "MAL_Shops__FLTDEFS", "AUTOINC"},
        {"FILTERNAME", "VARCHAR(30)", "MAL_Shops__FLTDEFS", "FILTERNAME"}};
    for (const char* field : {"PART", "COLUMNNAME", "LOWBOUND", "HIGHBOUND", "COLOR", "PIXSIZE",
                              "MAXSCALE", "SHAPE", "IMAGEFILE", "STRETCHIMAGE"}) {
        definitions.push_back({field, "VARCHAR(40)", "MAL_Shops__FLTDEFS", field});
    }
    std::vector<ado::ResultColumn> properties{
        {"rowid", "INTEGER", "", ""},
        {"AUTOINC", "INTEGER", "MAL_Shops__FLTPROPS", "AUTOINC"},
        {"FILTERNAME", "VARCHAR(30)", "MAL_Shops__FLTPROPS", "FILTERNAME"}};
    for (const char* field :
         {"DISPLAYMAXSCALE", "TEXTFIELD1", "TEXTFIELD2", "TEXTFIELD3", "TEXT1MAXSCALE",
          "TEXT2MAXSCALE", "TEXT3MAXSCALE", "BIGFONTMAXSCALE", "SMALLFONTMAXSCALE"}) {
        properties.push_back({field, "VARCHAR(40)", "MAL_Shops__FLTPROPS", field});
    }
    // Both queries answer with no rows, so no filter of this name exists yet and StoreFilter has
    // to append new ones.
    m_recording.AnswerRows("FROM MAL_Shops__FLTDEFS WHERE", definitions, {});
    m_recording.AnswerRows("FROM MAL_Shops__FLTPROPS WHERE", properties, {});
    // The largest key is answered as 41, so the first appended row must take 42.
    m_recording.AnswerRows("MAX(", {{"MAXID", "INTEGER", "", ""}}, {{int64_t{41}}});
    VARIANT conditions;
    VARIANT sets;
    VariantInit(&conditions);
    VariantInit(&sets);
    GeoIndexDB::MakeDefaultFilterConditions(&conditions);
    GeoIndexDB::MakeDefaultFilterProperties(&sets);
    EXPECT_TRUE(m_db.StoreFilter(u"Umsatz", conditions, sets)) << Show(m_db.GetLastErrorText());
    VariantClear(&conditions);
    VariantClear(&sets);
    int maxQueries = 0;
    std::vector<int64_t> keys;
    for (const auto& statement : m_recording.Statements()) {
        // The text stops at FLT, so queries on the filter definitions and on the filter properties
        // are both counted.
        if (statement.sql.find("SELECT MAX(\"AUTOINC\") AS MAXID FROM MAL_Shops__FLT") == 0) {
            ++maxQueries;
        }
        if (statement.sql.rfind("INSERT", 0) == 0 && !statement.parameters.empty()) {
            // get_if gives null when the first parameter is not a 64-bit integer, and such an
            // insert adds no key to the list.
            if (const auto* key = std::get_if<int64_t>(&statement.parameters[0])) {
                keys.push_back(*key);
            }
        }
    }
    EXPECT_EQ(maxQueries, 4);
    // front needs at least one element, so an empty list must end the test here.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 42);
}

// No RecordingDatabase exists in this test, so the provider name is not available and opening
// fails. The message repeats the name as the connection string spells it, version suffix included.
TEST(OracleConnection, OpenFailsWithTheClearError) {
    GeoIndexDBOracle db;
    EXPECT_FALSE(db.OpenDatabase(u"Provider=MSDAORA.1;Data Source=orcl;LAYERNAME=Shops", u"", u""));
    EXPECT_NE(db.GetLastErrorText().find(u"Provider 'MSDAORA.1' is not available on this platform"),
              std::u16string::npos)
        << Show(db.GetLastErrorText());
}

} // namespace
} // namespace addressmonitor
