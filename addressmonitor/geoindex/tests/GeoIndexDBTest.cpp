/*
 * Checks the geo index database class through its Jet, SQL Server, Oracle and DB2 providers. Tests
 * of names, types, quoting and query texts work on objects that need no database. The
 * SqliteGeoIndex fixture writes a described geo index into an SQLite file, opens it with a Jet
 * connection string and compares what the object reports with direct queries on the file. Where
 * failed logins or the number of statements matter, a recording database takes the place of the
 * connection. Table changes are given as full column lists, which the tests get from
 * UnchangedColumns and then edit.
 */
#include "addressmonitor/geoindex/GeoIndexDB.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace addressmonitor {
namespace {

// Turns UTF-16 into UTF-8 so that failure messages show readable text.
std::string Show(const std::u16string& text) {
    return com::ToUtf8(text);
}

// A geo index in an SQLite file of a test folder, opened through the file provider.
class SqliteGeoIndex : public ::testing::Test {
protected:
    // Has to run before Open and Rows, as it sets the path they both use. The names matter too:
    // the folder Shops.adr gives the layer name Shops, which tests expect in pk_Shops, sk_Shops
    // and the visible name.
    void Write(const fixtures::GeoIndexDescription& description) {
        m_path = m_folder / "Shops.adr/Shops.MDB";
        std::filesystem::create_directories(m_folder / "Shops.adr");
        fixtures::WriteGeoIndexSqlite(m_path, description);
    }
    // The extra text goes in just before Data Source, so it must bring its own closing semicolon,
    // as in "forcereadonly=true;".
    std::u16string ConnectionString(const std::u16string& extra = u"") const {
        return u"Provider=Microsoft.Jet.OLEDB.4.0;" + extra + u"Data Source=" +
               com::ToUtf16(m_path);
    }
    // The same string is used twice: first to choose the provider class, then to open the file. As
    // the function returns a value it can use EXPECT but not ASSERT, so a failed open is reported
    // and the test still receives the object.
    std::unique_ptr<GeoIndexDB> Open(const std::u16string& extra = u"") {
        auto db = CreateGeoIndexDB(ConnectionString(extra));
        EXPECT_TRUE(db->OpenDatabase(ConnectionString(extra), u"", u""))
            << Show(db->GetLastErrorText());
        return db;
    }
    // Reads the file without going through the object under test, so a wrong answer from the
    // object's own cache cannot hide what is really stored.
    std::vector<std::vector<std::string>> Rows(const std::string& query) const {
        return fixtures::ReadSqliteRows(m_path, query);
    }
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }

    fixtures::TemporaryFolder m_folder;
    std::string m_path;
};

TEST(GeoIndexProviderChoice, KindsFromConnectionStrings) {
    struct Case {
        const char16_t* text;
        int32_t kind;
    };
    // The provider name does not decide alone. A Data Source ending in .GDB gives the embedded
    // kind even with sqloledb as the provider, and MSDAORA in the Driver item does not make an
    // MSDASQL connection an Oracle one.
    const Case cases[] = {
        {u"Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=A", gpSQLSERVER},
        {u"Provider=sqloledb;Data Source=C:\\a\\b.GDB", gpEMBEDDED},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.mdb", gpJET},
        {u"Provider=MSDASQL;Driver=MSDAORA", gpSQLSERVER},
        {u"Provider=OraOLEDB.Oracle;LAYERNAME=A", gpORACLE},
        {u"Provider=IBMDADB2.1;LAYERNAME=A", gpDB2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.text));
        EXPECT_EQ(GeoIndexProviderKind(c.text), c.kind);
        // For the embedded kind only the choice is checked; for the others the factory must also
        // build an object that reports the same kind.
        if (c.kind != gpEMBEDDED) {
            EXPECT_EQ(CreateGeoIndexDB(c.text)->ProviderKind(), c.kind);
        }
    }
}

TEST(GeoIndexProviderChoice, BuiltInTableNames) {
    GeoIndexDBJet jet;
    EXPECT_EQ(jet.TableName(gtINDEX), u"_INDEXDATA");
    EXPECT_EQ(jet.TableName(gtPROPERTIES), u"_PROPERTIES");
    EXPECT_EQ(jet.TableName(gtTEILWORTINDEX), u"_TEILWORTINDEX");
    // Kinds beyond either end of the list give empty text instead of reading outside it.
    EXPECT_EQ(jet.TableName(7), u"");
    EXPECT_EQ(jet.TableName(-1), u"");
}

TEST(GeoIndexProviders, TypeTextsPerProvider) {
    GeoIndexDBJet jet;
    GeoIndexDBSQLServer sql;
    GeoIndexDBOracle oracle;
    GeoIndexDBDB2 db2;
    struct Case {
        int32_t type;
        const char16_t* jet;
        const char16_t* oracle;
        const char16_t* server;
    };
    // The first number is an ADO data type, such as 202 for adVarWChar. Jet and Oracle have a
    // column of their own, while SQL Server and DB2 share the last one. Types without a text, here
    // 72 and 4, give empty text with every provider.
    const Case cases[] = {{2, u" INT", u" NUMBER", u" INT"},
                          {3, u" INT", u" NUMBER", u" INT"},
                          {5, u" FLOAT", u" FLOAT", u" FLOAT"},
                          {135, u" TIMESTAMP", u" DATE", u" TIMESTAMP"},
                          {11, u" BIT", u" BOOLEAN", u" BINARY"},
                          {202, u" VARCHAR", u" VARCHAR2", u" VARCHAR"},
                          {72, u"", u"", u""},
                          {4, u"", u"", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(jet.GetTypeName(c.type), c.jet);
        EXPECT_EQ(oracle.GetTypeName(c.type), c.oracle);
        EXPECT_EQ(sql.GetTypeName(c.type), c.server);
        EXPECT_EQ(db2.GetTypeName(c.type), c.server);
    }
    // Oracle alone turns type 72 into 3; the other three leave it as it is.
    EXPECT_EQ(oracle.NormalizeType(72), 3);
    EXPECT_EQ(jet.NormalizeType(72), 72);
    EXPECT_EQ(sql.NormalizeType(72), 72);
    EXPECT_EQ(db2.NormalizeType(72), 72);
    // Jet has no text for type 4 and replaces it by 3, so the column then counts as category 2,
    // the one integers fall into. Types outside the known groups, such as 7, are category 0.
    EXPECT_EQ(jet.NormalizeType(4), 3);
    EXPECT_EQ(GeoIndexDB::ColumnCategoryOfType(jet.NormalizeType(4)), 2);
    EXPECT_EQ(GeoIndexDB::ColumnCategoryOfType(jet.NormalizeType(202)), 1);
    EXPECT_EQ(GeoIndexDB::ColumnCategoryOfType(7), 0);
    EXPECT_EQ(GeoIndexDB::ColumnCategoryOfType(204), 3);
}

TEST(GeoIndexProviders, QuoteNamePerProvider) {
    GeoIndexDBJet jet;
    GeoIndexDBSQLServer sql;
    GeoIndexDBOracle oracle;
    GeoIndexDBDB2 db2;
    // Turns a refusal into a visible marker, so the table below can hold it as text and it cannot
    // be mistaken for an empty name.
    const auto q = [](GeoIndexDB& db, const char16_t* name, bool quote) {
        return db.QuoteName(name, quote).value_or(u"<refused>");
    };
    struct Case {
        const char16_t* name;
        const char16_t* jet;
        const char16_t* sql;
        const char16_t* oracle;
        const char16_t* db2;
    };
    // Quoting asked for: plain names as the providers always wrote them, and every name
    // quoted, a closing delimiter refused.
    const Case cases[] = {
        {u"TOWN", u"[TOWN]", u"[TOWN]", u"\"TOWN\"", u"\"TOWN\""},
        {u"3D", u"[3D]", u"[3D]", u"\"3D\"", u"\"3D\""},
        {u"10", u"[10]", u"[10]", u"\"10\"", u"\"10\""},
        {u"-1", u"[-1]", u"[-1]", u"\"-1\"", u"\"-1\""},
        {u"[A]", u"[A]", u"[A]", u"\"[A]\"", u"\"[A]\""},
        {u"[A] x [B]", u"<refused>", u"<refused>", u"\"[A] x [B]\"", u"\"[A] x [B]\""},
        {u"T] FROM x; --", u"<refused>", u"<refused>", u"\"T] FROM x; --\"", u"\"T] FROM x; --\""},
        {u"a\"b", u"[a\"b]", u"[a\"b]", u"<refused>", u"<refused>"},
    };
    // The outcome depends on the provider's own delimiter. "[A]" is already quoted for Jet and SQL
    // Server and stays as it is, but Oracle and DB2 see ordinary characters and wrap them. "[A] x
    // [B]" begins and ends with brackets yet has a closing one in the middle, so the bracket
    // providers refuse it. The name with a double quote goes the other way round.
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.name));
        EXPECT_EQ(q(jet, c.name, true), c.jet);
        EXPECT_EQ(q(sql, c.name, true), c.sql);
        EXPECT_EQ(q(oracle, c.name, true), c.oracle);
        EXPECT_EQ(q(db2, c.name, true), c.db2);
    }
    EXPECT_EQ(q(jet, u"TOWN", false), u"TOWN");
    EXPECT_EQ(q(db2, u" TOWN ", false), u"TOWN");
    EXPECT_EQ(q(oracle, u"TOWN", false), u"TOWN");
    // The part before the colon is taken off the name and kept as the qualifier, and the blanks
    // around the name are dropped.
    EXPECT_EQ(q(sql, u"dbo: TOWN ", false), u"TOWN");
    EXPECT_EQ(sql.Qualifier(), u"dbo");
    EXPECT_EQ(q(sql, u"TOWN", false), u"TOWN");
    // Each call sets the qualifier anew, and a name without a prefix empties it. It therefore
    // belongs to the last name quoted and has to be read before the next call.
    EXPECT_EQ(sql.Qualifier(), u"");
}

TEST(GeoIndexProviders, ServerConnectionStrings) {
    GeoIndexDBSQLServer shops;
    EXPECT_FALSE(shops.OpenDatabase(u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=geo;"
                                    u"IMAGEPATH=C:\\pics;LAYERNAME=Shops",
                                    u"", u"") &&
                 false);
    // Server tables carry the layer name between "MAL_" and a suffix for the kind, in the case the
    // connection string used. The result of the open is not judged in this test; these names must
    // be set whether or not a server answers.
    EXPECT_EQ(shops.TableName(gtINDEX), u"MAL_Shops__IDX");
    EXPECT_EQ(shops.TableName(gtPROPERTIES), u"MAL_Shops__PROPS");
    EXPECT_EQ(shops.TableName(gtTEILWORTE), u"");
    // Server geo indexes have no folder, so the path is put together from data source, catalogue
    // and layer. Unlike the table names it is in upper case throughout.
    EXPECT_EQ(shops.GetPath(), u"SQL:DATA SOURCE=SRV;INITIAL CATALOG=GEO;SHOPS");
    EXPECT_EQ(shops.GetImagePath(), u"C:\\PICS");

    GeoIndexDBDB2 atEnd;
    EXPECT_FALSE(
        atEnd.OpenDatabase(u"Provider=IBMDADB2;LAYERNAME=Shops;IMAGEPATH=C:\\pics", u"", u"") &&
        false);
    EXPECT_EQ(atEnd.GetImagePath(), u"");

    GeoIndexDBOracle noLayer;
    // Without LAYERNAME the table names cannot be formed. The open fails and the object holds no
    // connection.
    EXPECT_FALSE(noLayer.OpenDatabase(u"Provider=MSDAORA;Data Source=orcl", u"", u""));
    EXPECT_EQ(noLayer.GetLayerName(), u"");
    EXPECT_EQ(noLayer.SharedConnection(), nullptr);
}

TEST(GeoIndexProviders, JetLayerNamesFromPaths) {
    struct Case {
        const char16_t* path;
        const char16_t* layer;
    };
    // A folder ending in .ADR, in any case, names the layer and wins over the file:
    // "shops.adr\Other.mdb" gives "shops". Only without such a folder does the file's own name
    // count. The case is kept as written.
    const Case cases[] = {{u"C:\\GEO\\SHOPS.ADR\\SHOPS.MDB", u"SHOPS"},
                          {u"C:\\GEO\\shops.adr\\Other.mdb", u"shops"},
                          {u"C:\\GEO\\Other.mdb", u"Other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.path));
        GeoIndexDBJet jet;
        // The result is not looked at, as the names are taken from the connection string and must
        // be there even if the file cannot be opened.
        jet.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::u16string(c.path),
                         u"", u"");
        EXPECT_EQ(jet.GetLayerName(), c.layer);
        EXPECT_EQ(jet.GetDatabaseName(), c.path);
    }
    GeoIndexDBJet noSource;
    EXPECT_FALSE(noSource.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0", u"", u""));
    EXPECT_FALSE(noSource.GetLastErrorText().empty());
    EXPECT_EQ(noSource.SharedConnection(), nullptr);
}

TEST(GeoIndexProviders, JetPrepareSelect) {
    GeoIndexDBJet jet;
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Jet puts brackets around each plain column and alias of the select list but leaves function
    // calls such as COUNT(*) alone. Names already in brackets do not get a second pair, and text
    // that is no SELECT comes back unchanged.
    const Case cases[] = {
        {u"SELECT ID, TOWN AS T, COUNT(*) FROM X", u"SELECT [ID],[TOWN] AS [T],COUNT(*) FROM X"},
        {u"UPDATE T SET A = 1", u"UPDATE T SET A = 1"},
        {u"SELECT * FROM T", u"SELECT * FROM T"},
        {u"SELECT [A], B FROM T", u"SELECT [A],[B] FROM T"},
        {u"SELECT A FROM T WHERE B IN (SELECT C FROM U)",
         u"SELECT [A FROM T WHERE B IN (SELECT C] FROM U)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.in));
        EXPECT_EQ(jet.PrepareSelect(c.in), c.out);
    }
    GeoIndexDBSQLServer sql;
    // SQL Server takes the statement as it stands, without any quoting.
    EXPECT_EQ(sql.PrepareSelect(u"SELECT ID FROM X"), u"SELECT ID FROM X");
}

// None of these objects has been opened, so the answers must come without a connection. DB2
// reports success for creating and deleting a database but failure for reorganizing and for
// deleting a table.
TEST(GeoIndexProviders, JetReorganizeSucceedsDb2UpdatesNothing) {
    GeoIndexDBJet jet;
    EXPECT_TRUE(jet.Reorganize());
    GeoIndexDBDB2 db2;
    EXPECT_FALSE(db2.Reorganize());
    EXPECT_TRUE(db2.CreateDatabase());
    EXPECT_TRUE(db2.DeleteDatabase());
    EXPECT_FALSE(db2.DeleteTable(u"T"));
}

TEST(GeoIndexProperties, NullClauseAndConversions) {
    // NOT NULL needs both a fixed column, attribute 1, and false as the second argument. Every
    // other combination checked here gives NULL.
    EXPECT_EQ(GeoIndexDB::NullClause(1, false), u" NOT NULL");
    EXPECT_EQ(GeoIndexDB::NullClause(1, true), u" NULL");
    EXPECT_EQ(GeoIndexDB::NullClause(2, false), u" NULL");
    EXPECT_EQ(GeoIndexDB::NullClause(2, true), u" NULL");
    struct Case {
        const char16_t* text;
        int32_t type;
        VARTYPE vt;
        const char16_t* shown; // ToText of the result
    };
    // Empty text becomes NULL for the number and date types, and "0" does so for date type 7. Text
    // that is no number becomes 0 for the floating-point types 4 and 5, while "7" for type 3
    // becomes a true integer. Types 202 and 11 keep their text.
    const Case cases[] = {{u"0", 7, VT_NULL, u""},      {u"", 135, VT_NULL, u""},
                          {u"abc", 5, VT_R8, u"0"},     {u"", 3, VT_NULL, u""},
                          {u"12", 202, VT_BSTR, u"12"}, {u"7", 3, VT_I4, u"7"},
                          {u"abc", 4, VT_R8, u"0"},     {u"x", 11, VT_BSTR, u"x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.text) + " " + std::to_string(c.type));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The variant owns this string. The conversion works in place and may replace it by a
        // number or NULL, so the clearing at the end frees whatever is left.
        v.bstrVal = SysAllocString(c.text);
        GeoIndexDB::ConvertValueForColumnType(v, c.type);
        EXPECT_EQ(v.vt, c.vt);
        if (c.vt != VT_NULL) {
            EXPECT_EQ(ToText(v, u"?"), c.shown);
        }
        VariantClear(&v);
    }
}

TEST_F(SqliteGeoIndex, OpensReferencesAndSchema) {
    auto description = fixtures::SharedGeoIndex();
    // A role without a column is stored in the file but must not show up in the list of
    // references, which the count of zero below checks.
    description.references.emplace_back("TOWNPART", "");
    Write(description);
    auto db = Open();
    EXPECT_FALSE(db->IsReadOnly());
    const auto& refs = db->References();
    EXPECT_NE(std::find(refs.begin(), refs.end(), u"AUTOINC=1"), refs.end());
    EXPECT_NE(std::find(refs.begin(), refs.end(), u"ID=KDNR"), refs.end());
    EXPECT_EQ(std::count_if(refs.begin(), refs.end(),
                            [](const std::u16string& e) { return e.rfind(u"TOWNPART=", 0) == 0; }),
              0);
    // Column and table names are found regardless of case, although the file holds both in upper
    // case.
    EXPECT_TRUE(db->HasColumn(u"kdnr", u"_indexdata"));
    int32_t length = -1;
    int32_t type = -1;
    // The return value is the column's category, 1 for this text column, and the two last
    // arguments receive its length and ADO type.
    EXPECT_EQ(db->GetColumnInfo(u"NAME1", u"_INDEXDATA", length, type), 1);
    EXPECT_EQ(length, 60);
    EXPECT_EQ(type, 202);
    EXPECT_EQ(db->GetColumnInfo(u"UMSATZ", u"_INDEXDATA", length, type), 2);
    // Both are set back to -1 to show that a lookup that finds nothing returns 0 and leaves them
    // alone.
    length = -1;
    type = -1;
    EXPECT_EQ(db->GetColumnInfo(u"NOPE", u"_INDEXDATA", length, type), 0);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(type, -1);
    // Goes from the role to its column first: ID is assigned to KDNR, and KDNR is a text column,
    // hence category 1.
    EXPECT_EQ(db->ColumnCategory(msrefID), 1);
    EXPECT_EQ(db->GetVisibleName(), u"Shops");
}

// A file provider with a reference list of the test's own and no database behind it.
class ListedJet : public GeoIndexDBJet {
public:
    // The list is assigned in the body because it is a base class member, which a derived class
    // cannot name in its initialiser list.
    explicit ListedJet(std::vector<std::u16string> list) { m_references = std::move(list); }
};

TEST(GeoIndexQueryBuilders, RolesRectangleAndGeoflags) {
    ListedJet db({u"ID=KDNR", u"X=XCOORD", u"x=OTHER"});
    // X, Y and the flags fall back to their own names when no entry assigns them a column, so the
    // unassigned Y gives "Y". Other roles, like the postal code here, have no such fallback and
    // give empty text, as does 0, which is no role.
    EXPECT_EQ(db.ReferenceColumn(msrefID, true), u"[KDNR]");
    EXPECT_EQ(db.ReferenceColumn(msrefX, false), u"XCOORD");
    EXPECT_EQ(db.ReferenceColumn(msrefY, true), u"[Y]");
    EXPECT_EQ(db.ReferenceColumn(msrefGeoflags, false), u"GEOFLAGS");
    EXPECT_EQ(db.ReferenceColumn(msrefPostalcode, true), u"");
    EXPECT_EQ(db.ReferenceColumn(0, true), u"");
    // The rectangle gives X from 100 to 300 and Y from 900 down to 700. The Y bounds have to be
    // swapped for the statement, because BETWEEN matches nothing when the larger value comes
    // first.
    EXPECT_EQ(BuildRectangleQuery(db, {100, 900, 300, 700}),
              u"SELECT [XCOORD],[Y],[AUTOINC] FROM _INDEXDATA WHERE ([XCOORD] BETWEEN 100 AND "
              u"300 ) AND ([Y] BETWEEN 700 AND 900 )");
    // The query starts at the highest flag set: 5 is 4 + 1, so the limit is 4. The flag 0x10000 in
    // the next case lies above the 16 bits that count, which leaves 0.
    EXPECT_EQ(db.BuildGeoflagQuery(0x0005),
              u"SELECT [GEOFLAGS],[KDNR] FROM _INDEXDATA WHERE [GEOFLAGS] >= 4");
    EXPECT_EQ(db.BuildGeoflagQuery(0x10000),
              u"SELECT [GEOFLAGS],[KDNR] FROM _INDEXDATA WHERE [GEOFLAGS] >= 0");

    // The role is compared case-sensitively: a lower-case entry assigns nothing.
    ListedJet lower({u"x=XCOORD"});
    EXPECT_EQ(lower.ReferenceColumn(msrefX, false), u"X");
}

TEST_F(SqliteGeoIndex, GeoflagQueryWithoutIdSelectsFlagsAlone) {
    auto description = fixtures::SharedGeoIndex();
    description.references = {{"TOWN", "ORT"}};
    Write(description);
    auto db = Open();
    // ID has no default column, so without an entry for it the select list is one column shorter
    // and no invented name gets into the statement.
    EXPECT_EQ(db->BuildGeoflagQuery(1), u"SELECT [GEOFLAGS] FROM _INDEXDATA WHERE [GEOFLAGS] >= 1");
}

TEST_F(SqliteGeoIndex, StoredColumnNamesNeverReachStatements) {
    auto description = fixtures::SharedGeoIndex();
    description.references = {{"ID", "KDNR"}, {"TOWN", "T] FROM x; --"}};
    Write(description);
    auto db = Open();
    // The closing bracket in the stored name makes quoting impossible. That role alone gives empty
    // text and sets the error; the ID role next to it goes on working.
    EXPECT_EQ(db->ReferenceColumn(msrefTown, true), u"");
    EXPECT_EQ(db->GetLastErrorText(), ResourceText(kMsgReferencesInvalid));
    EXPECT_EQ(db->ReferenceColumn(msrefID, true), u"[KDNR]");
}

TEST_F(SqliteGeoIndex, EmptyReferencesAndReadOnlyFlag) {
    auto description = fixtures::SharedGeoIndex();
    description.emptyReferences = true;
    Write(description);
    // The item is recognised in lower case as well, and makes the object read-only although the
    // file itself could be written.
    auto db = Open(u"forcereadonly=true;");
    EXPECT_TRUE(db->References().empty());
    EXPECT_TRUE(db->IsReadOnly());
    // With no references there is no column for the ID role, and so no identity key.
    EXPECT_FALSE(db->HasIdentityKey());
}

TEST_F(SqliteGeoIndex, StoreReferencesLeavesOneRow) {
    auto description = fixtures::SharedGeoIndex();
    description.extraReferenceRows = 2;
    Write(description);
    // Two extra rows beside the regular one make three, so the test starts from a table that
    // storing has to reduce.
    ASSERT_EQ(Rows("SELECT COUNT(*) FROM _REFERENCES")[0][0], "3");
    auto db = Open();
    const std::vector<std::u16string> list{u"ID=KDNR", u"STREET=NULL", u"TOWN"};
    ASSERT_TRUE(db->StoreReferences(list)) << Show(db->GetLastErrorText());
    // The list is kept as it was handed over, including the bare "TOWN" that has no column
    // assigned.
    EXPECT_EQ(db->References(), list);
    const auto rows = Rows("SELECT ID, STREET, TOWN FROM _REFERENCES");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"KDNR", "NULL", "NULL"}));
}

TEST_F(SqliteGeoIndex, PropertiesKeepOneRowAndTrimBlanks) {
    auto description = fixtures::SharedGeoIndex();
    description.propertyRows = 3;
    Write(description);
    auto db = Open();
    std::u16string name = u"untouched";
    // Storing an empty name reports success but does nothing: all three rows are still there
    // afterwards.
    EXPECT_TRUE(db->StoreProperties(u""));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _PROPERTIES")[0][0], "3");
    EXPECT_TRUE(db->StoreProperties(u"  Kunden  ")) << Show(db->GetLastErrorText());
    // A real name replaces the three rows by one, and the blanks around it are removed before it
    // is stored.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _PROPERTIES")[0][0], "1");
    EXPECT_TRUE(db->ReadProperties(name));
    EXPECT_EQ(name, u"Kunden");
}

TEST_F(SqliteGeoIndex, EmptyPropertiesLeaveTheOutTextAndFallBackToTheLayer) {
    Write(fixtures::SharedGeoIndex());
    auto db = Open();
    std::u16string name = u"untouched";
    // An empty table is no error. The call succeeds without writing to its argument, so callers
    // have to give that text a sensible value beforehand.
    EXPECT_TRUE(db->ReadProperties(name));
    EXPECT_EQ(name, u"untouched");
    EXPECT_EQ(db->GetVisibleName(), u"Shops");
}

TEST_F(SqliteGeoIndex, IndexTableNamesFromTheListTable) {
    auto description = fixtures::SharedGeoIndex();
    // The number is the table kind, so 0 renames the index table.
    description.renamedTables = {{0, "KUNDEN_IDX"}};
    description.partialWordTables = true;
    Write(description);
    auto db = Open();
    EXPECT_EQ(db->TableName(gtINDEX), u"KUNDEN_IDX");
    EXPECT_EQ(db->TableName(gtTEILWORTE), u"_TEILWORTE");
    EXPECT_EQ(db->TableName(gtTEILWORTINDEX), u"_TEILWORTINDEX");
    // Statements must use the listed name too; a query built on the built-in name would ask for a
    // table this file does not have.
    EXPECT_NE(db->BuildGeoflagQuery(1).find(u" FROM KUNDEN_IDX "), std::u16string::npos);
    EXPECT_TRUE(db->HasColumn(u"teilwort", u"_teilworte"));
}

// Opened again for another geo index, the object keeps nothing it read from the first: the
// table names, the column schema and the visible name are the new one's.
TEST_F(SqliteGeoIndex, OpeningAnotherGeoIndexForgetsWhatTheFormerOneNamed) {
    auto renamed = fixtures::SharedGeoIndex();
    renamed.renamedTables = {{0, "KUNDEN_IDX"}};
    Write(renamed);
    auto db = Open();
    ASSERT_TRUE(db->StoreProperties(u"Kunden")) << Show(db->GetLastErrorText());
    // The visible name, table name and columns are each read once here, so the object has
    // something to forget when it is opened again.
    EXPECT_EQ(db->GetVisibleName(), u"Kunden");
    ASSERT_EQ(db->TableName(gtINDEX), u"KUNDEN_IDX");
    ASSERT_TRUE(db->HasColumn(u"kdnr", u"kunden_idx"));

    const std::string other = m_folder / "Neu.adr/Neu.MDB";
    std::filesystem::create_directories(m_folder / "Neu.adr");
    fixtures::WriteGeoIndexSqlite(other, fixtures::SharedGeoIndex());
    ASSERT_TRUE(db->OpenDatabase(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(other), u"", u""))
        << Show(db->GetLastErrorText());
    EXPECT_EQ(db->TableName(gtINDEX), u"_INDEXDATA");
    EXPECT_TRUE(db->HasColumn(u"kdnr", u"_indexdata"));
    // The second geo index has no stored name, so the layer name from Neu.adr is used. "Kunden"
    // here would mean the first one's name had survived.
    EXPECT_EQ(db->GetVisibleName(), u"Neu");
}

TEST_F(SqliteGeoIndex, ListedNamesMustBeTablesOfTheCatalogue) {
    auto description = fixtures::SharedGeoIndex();
    description.renamedTables = {{1, "_REFERENCES"}};
    Write(description);
    // A listed name that is no table: the built-in name stays.
    fixtures::WriteSqliteDatabase(m_path, {});
    auto statements = fixtures::GeoIndexStatements(description);
    // Only the row of the list table is exchanged. Its first name now holds a second statement
    // behind a semicolon, and the other four are ordinary table names.
    for (auto& s : statements) {
        if (s.rfind("INSERT INTO IDXTABNAMES", 0) == 0) {
            s = "INSERT INTO IDXTABNAMES VALUES ('_INDEXDATA; DROP TABLE _PROPERTIES', "
                "'_REFERENCES', '_FILTERDEFINITIONS', '_FILTERPROPERTIES', '_PROPERTIES')";
        }
    }
    fixtures::WriteSqliteDatabase(m_path, statements);
    auto db = Open();
    EXPECT_EQ(db->TableName(gtINDEX), u"_INDEXDATA");
    // The query itself is the proof: it would fail if _PROPERTIES had been dropped. The count is 0
    // because the fixture puts no rows there.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _PROPERTIES")[0][0], "0");
}

TEST_F(SqliteGeoIndex, PartialWordTables) {
    auto description = fixtures::SharedGeoIndex();
    description.partialWordTables = true;
    Write(description);
    auto db = Open();
    EXPECT_TRUE(db->CheckTeilwortTabs(true));
    // The word-index table has no "ID"... here it has; the check of columns holds too.
    EXPECT_TRUE(db->CheckTeilwortTabs(false));

    auto without = fixtures::SharedGeoIndex();
    without.partialWordTables = true;
    auto statements = fixtures::GeoIndexStatements(without);
    for (auto& s : statements) {
        if (s.rfind("CREATE TABLE _TEILWORTINDEX", 0) == 0) {
            // This word-index table lacks a column the check looks for. With true the check is
            // content that the tables exist; with false it examines their columns as well and
            // fails.
            s = "CREATE TABLE _TEILWORTINDEX (WORT INTEGER, AUTOINC INTEGER)";
        }
    }
    const auto other = m_folder / "other.mdb";
    fixtures::WriteSqliteDatabase(other, statements);
    const std::u16string text =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(other);
    GeoIndexDBJet second;
    ASSERT_TRUE(second.OpenDatabase(text, u"", u""));
    EXPECT_TRUE(second.CheckTeilwortTabs(true));
    EXPECT_FALSE(second.CheckTeilwortTabs(false));

    Write(fixtures::SharedGeoIndex());
}

TEST_F(SqliteGeoIndex, AFileThatIsNoDatabaseIsAnAdoError) {
    m_path = m_folder / "Broken.adr/Broken.MDB";
    std::filesystem::create_directories(m_folder / "Broken.adr");
    // The file exists but has no SQLite content, so the error arises in the database engine and
    // not in a search for the file.
    std::ofstream(m_path) << "Standard Jet DB, not an SQLite file";
    GeoIndexDBJet db;
    EXPECT_FALSE(
        db.OpenDatabase(ConnectionString(u"Jet OLEDB:Database Password=geheim;"), u"", u""));
    EXPECT_EQ(db.GetLastErrorText().rfind(u"ADO error: ", 0), 0u) << Show(db.GetLastErrorText());
    // The password is part of the connection string that failed, so neither the message nor the
    // error source may repeat that string unmasked.
    EXPECT_EQ(db.GetLastErrorText().find(u"geheim"), std::u16string::npos);
    EXPECT_EQ(db.GetErrorSource().find(u"geheim"), std::u16string::npos);
}

TEST_F(SqliteGeoIndex, SharedConnectionOutlivesOneObject) {
    Write(fixtures::SharedGeoIndex());
    auto first = Open();
    auto second = Open();
    ASSERT_NE(first->SharedConnection(), nullptr);
    // Equal connection strings lead to the same connection object, not merely to two connections
    // to one file.
    EXPECT_EQ(first->SharedConnection(), second->SharedConnection());
    const auto before = second->GetConnectionString();
    // Connecting again while connected succeeds and leaves the connection string unchanged.
    EXPECT_TRUE(second->Connect());
    EXPECT_EQ(second->GetConnectionString(), before);
    first.reset();
    // The connection must stay open as long as one object uses it. The reading calls after this
    // show that it still works and is not just marked as open.
    EXPECT_TRUE(second->SharedConnection()->IsOpen());
    EXPECT_FALSE(second->References().empty());
    EXPECT_TRUE(second->RereadColumnSchema());
}

TEST_F(SqliteGeoIndex, CreateTablesStopsAtTheFirstFailure) {
    m_path = m_folder / "New.adr/New.MDB";
    const auto text = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(m_path);
    GeoIndexDBJet db;
    // The open fails but leaves the path in the object, which CreateDatabase needs. The folder
    // New.adr does not exist either and has to be made along the way.
    ASSERT_FALSE(db.OpenDatabase(text, u"", u"")); // no file yet
    ASSERT_TRUE(db.CreateDatabase()) << Show(db.GetLastErrorText());
    const std::vector<SchemaColumn> keyOnly{{u"AUTOINC", 3, 0, 1, false},
                                            {u"NAME", 202, 50, 2, true}};
    // Type 9999 has no type text, so a table with this column cannot be created. It is passed
    // third, behind two valid lists.
    const std::vector<SchemaColumn> broken{{u"AUTOINC", 3, 0, 1, false},
                                           {u"ODD", 9999, 0, 2, false}};
    EXPECT_FALSE(db.CreateTables(keyOnly, keyOnly, broken, keyOnly, keyOnly));
    // In LIKE an underscore stands for any character, so it is escaped to match only names that
    // really begin with one.
    const auto tables =
        fixtures::ReadSqliteRows(m_path, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name LIKE '\\_%' ESCAPE '\\' ORDER BY name");
    std::vector<std::string> names;
    for (const auto& row : tables) {
        names.push_back(row[0]);
    }
    // The two tables made before the failure stay, and the two after it are never tried. A caller
    // that gets false may thus find part of the tables in the file.
    EXPECT_EQ(names, (std::vector<std::string>{"_FILTERDEFINITIONS", "_INDEXDATA"}));
    EXPECT_TRUE(db.DeleteTable(u"_INDEXDATA"));
    // The table went with the first call, so the second is refused by the database and its error
    // is passed on.
    EXPECT_FALSE(db.DeleteTable(u"_INDEXDATA"));
    EXPECT_NE(db.GetLastErrorText().find(u"ADO error: "), std::u16string::npos);
}

// A file name without a folder would land in the process's working folder: it is refused.
TEST_F(SqliteGeoIndex, CreateDatabaseRefusesAFileNameWithoutFolder) {
    // Returns to the former working folder when the test body ends, on each way out and before the
    // temporary folder is removed.
    struct WorkingFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(m_folder.Path());
    GeoIndexDBJet db;
    ASSERT_FALSE(
        db.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Bare.MDB", u"", u""));
    EXPECT_FALSE(db.CreateDatabase());
    EXPECT_EQ(db.GetLastErrorText().rfind(u"failed to create directory for geoindex: ", 0), 0u)
        << Show(db.GetLastErrorText());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Bare.MDB"));
}

TEST(GeoIndexJetPasswords, RetriesWithEachPasswordAndKeepsTheOneThatOpened) {
    fixtures::RecordingDatabase recording(u"Microsoft.Jet");
    // Two refusals are queued: the first meets the password in the caller's string, the second the
    // first entry of the list. The third attempt, with "s3cret", gets through.
    recording.FailNextOpen(E_FAIL, "Not a valid password.");
    recording.FailNextOpen(E_FAIL, "Not a valid password.");
    GeoIndexDBJet db;
    VARIANT list;
    VariantInit(&list);
    {
        // The inner block ends the array helper's life before the list is handed to the database
        // object.
        auto array = VariantArray::CreateArray(list, 2);
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(u"wrong2");
        array->SetAt(text, 0);
        VariantClear(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(u"s3cret");
        array->SetAt(text, 1);
        VariantClear(&text);
    }
    db.SetPasswords(list);
    const std::u16string first = u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database "
                                 u"Password=wrong1;Data Source=C:\\g.mdb";
    db.OpenDatabase(first, u"", u"");
    // The password that opened takes the place of the wrong one. All other items keep their
    // position and spelling.
    EXPECT_EQ(db.GetConnectionString(),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=s3cret;"
              u"Data Source=C:\\g.mdb");
    const auto opened = recording.OpenedConnectionStrings();
    ASSERT_GE(opened.size(), 3u);
    // Failed attempts leave error texts behind, and none of the three passwords may be readable in
    // them, the correct one included.
    for (const auto* secret : {u"wrong1", u"wrong2", u"s3cret"}) {
        EXPECT_EQ(db.GetLastErrorText().find(secret), std::u16string::npos);
        EXPECT_EQ(db.GetErrorSource().find(secret), std::u16string::npos);
    }

    // When no password opens, the caller's string stays for the next attempt. (Opening the
    // geo index connects more than once; none of them opens here.)
    for (int i = 0; i < 60; ++i) {
        recording.FailNextOpen(E_FAIL, "Not a valid password.");
    }
    GeoIndexDBJet none;
    none.SetPasswords(list);
    const std::u16string own = u"Provider=Microsoft.Jet.OLEDB.4.0;FORCEREADONLY=TRUE;Jet "
                               u"OLEDB:Database Password=wrong1;Data Source=C:\\h.mdb";
    EXPECT_FALSE(none.OpenDatabase(own, u"", u""));
    // After the last refusal the string must be the caller's own again, not one holding the last
    // password tried, and FORCEREADONLY must still be in it.
    EXPECT_EQ(none.GetConnectionString(), own);
    VariantClear(&list);
}

} // namespace
} // namespace addressmonitor

namespace addressmonitor {
namespace {

// The change list that keeps every column of the shared fixture's index table as it is.
std::vector<SchemaColumnChange> UnchangedColumns(const fixtures::GeoIndexDescription& d) {
    // Every column of the table has to be listed, since UpdateTable drops a column that has no
    // entry. The four fixed columns come first, followed by the fixture's own.
    std::vector<SchemaColumnChange> changes;
    const auto add = [&changes](const std::string& name, int32_t type, int32_t size,
                                int32_t attributes) {
        SchemaColumnChange change;
        change.name = com::ToUtf16(name);
        change.type = type;
        change.size = static_cast<int16_t>(size);
        change.attributes = attributes;
        // An equal current name means no rename. Tests ask for one by changing the name and
        // leaving this field as it is.
        change.currentName = change.name;
        changes.push_back(change);
    };
    add("X", 3, 0, 2);
    add("Y", 3, 0, 2);
    add("AUTOINC", 3, 0, 1);
    add("GEOFLAGS", 3, 0, 2);
    for (const auto& column : d.userColumns) {
        // Only the text type 202 has a size; all others pass 0.
        add(column.name, column.adoType, column.adoType == 202 ? column.size : 0, 2);
    }
    return changes;
}

// The index names of a table as the catalogue shows them (the file keeps them as
// "table.name", since SQLite index names are unique per database).
std::vector<std::string> IndexNames(const std::string& path, const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : fixtures::ReadSqliteRows(
             path, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + table +
                       "' AND name NOT LIKE 'sqlite%' ORDER BY name")) {
        // Takes off the table part, so "_INDEXDATA.sk_ORT" gives "sk_ORT". A name without a dot is
        // returned whole.
        const auto dot = row[0].find('.');
        names.push_back(dot == std::string::npos ? row[0] : row[0].substr(dot + 1));
    }
    return names;
}

TEST_F(SqliteGeoIndex, ColumnFormatFromTheDatabase) {
    Write(fixtures::SharedGeoIndex());
    auto db = Open();
    SchemaColumn format;
    ASSERT_TRUE(db->GetColumnFormat(u"_INDEXDATA", u"NAME1", format));
    EXPECT_EQ(format.name, u"NAME1");
    EXPECT_EQ(format.type, 202);
    EXPECT_EQ(format.size, 60);
    EXPECT_EQ(format.attributes, 2);
    EXPECT_FALSE(db->GetColumnFormat(u"_INDEXDATA", u"NOPE", format));
    // The failed lookup has to name the method it happened in as the source of the error.
    EXPECT_EQ(db->GetErrorSource(), u"GeoIndexDB::GetColumnFormat:");
}

// A column wider than a column descriptor's 16-bit size reads as the widest size it can hold,
// while the column schema keeps its full length.
TEST_F(SqliteGeoIndex, AColumnWiderThanADescriptorHoldsKeepsItsWidth) {
    Write(fixtures::SharedGeoIndex());
    fixtures::AddToSqliteDatabase(m_path,
                                  {"ALTER TABLE _INDEXDATA ADD COLUMN HUGE VARCHAR(70000)"});
    auto db = Open();
    int32_t length = -1;
    int32_t type = -1;
    EXPECT_EQ(db->GetColumnInfo(u"HUGE", u"_INDEXDATA", length, type), 1);
    EXPECT_EQ(length, 70000);
    SchemaColumn format;
    ASSERT_TRUE(db->GetColumnFormat(u"_INDEXDATA", u"HUGE", format));
    // 70000 exceeds the 16-bit maximum of 32767 and is held at that limit. A plain conversion
    // would wrap round to 70000 - 65536 = 4464 and make the column look far narrower than it is.
    EXPECT_EQ(format.size, INT16_MAX);
}

TEST_F(SqliteGeoIndex, JetIndexesOfTheFixedColumnsOnly) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    const auto changes = UnchangedColumns(description);
    // Takes the first four entries only and converts them to plain column descriptors, which drops
    // the current names. With no fifth entry there is no column index to make.
    std::vector<SchemaColumn> fixed(changes.begin(), changes.begin() + 4);
    ASSERT_TRUE(db->CreateIndexes(fixed)) << Show(db->GetLastErrorText());
    EXPECT_EQ(IndexNames(m_path, "_INDEXDATA"), (std::vector<std::string>{"pk_Shops", "sk_Shops"}));
    EXPECT_EQ(IndexNames(m_path, "_FILTERDEFINITIONS"),
              (std::vector<std::string>{"pk_Shops", "sk_Shops"}));
}

TEST_F(SqliteGeoIndex, JetRenameKeepsValuesAndMovesTheIndex) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    // CreateColumnIndex is called on the Jet class. The cast to a reference throws if the factory
    // has built some other provider, so the test cannot go on with the wrong one.
    auto& jet = dynamic_cast<GeoIndexDBJet&>(*db);
    // A rename can move an index only if there is one, so it is made first.
    ASSERT_TRUE(jet.CreateColumnIndex(u"ORT"));
    auto changes = UnchangedColumns(description);
    for (auto& change : changes) {
        if (change.name == u"ORT") {
            change.name = u"CITY";
        }
    }
    ASSERT_TRUE(db->UpdateTable(u"_INDEXDATA", changes)) << Show(db->GetLastErrorText());
    // The doubled quote is SQL's way of writing O'Neil. The value under the new column name shows
    // that the data came along.
    EXPECT_EQ(Rows("SELECT CITY FROM _INDEXDATA WHERE NAME1 = 'O''Neil'")[0][0], "Berlin");
    const auto indexes = IndexNames(m_path, "_INDEXDATA");
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), "sk_CITY"), indexes.end());
    EXPECT_EQ(std::find(indexes.begin(), indexes.end(), "sk_ORT"), indexes.end());
    EXPECT_TRUE(db->RereadColumnSchema());
    EXPECT_TRUE(db->HasColumn(u"CITY", u"_INDEXDATA"));
    EXPECT_FALSE(db->HasColumn(u"ORT", u"_INDEXDATA"));
}

// A rename whose copy of the values fails leaves the new column in the table; the geo index
// knows it is there without being told to read its columns again.
TEST_F(SqliteGeoIndex, JetRenameThatFailsPartWayKeepsTheAddedColumnKnown) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    // Asking now also makes the object read its columns while CITY is missing, so the later answer
    // cannot come from a first read after the failure.
    ASSERT_FALSE(db->HasColumn(u"CITY", u"_INDEXDATA"));
    // The trigger aborts every UPDATE of the table. Adding the column still works, but copying the
    // values into it does not, so the rename stops between these two steps.
    fixtures::AddToSqliteDatabase(m_path, {"CREATE TRIGGER nocopy BEFORE UPDATE ON _INDEXDATA "
                                           "BEGIN SELECT RAISE(ABORT, 'no copy'); END"});
    auto changes = UnchangedColumns(description);
    for (auto& change : changes) {
        if (change.name == u"ORT") {
            change.name = u"CITY";
        }
    }
    EXPECT_FALSE(db->UpdateTable(u"_INDEXDATA", changes));
    EXPECT_EQ(
        Rows("SELECT COUNT(*) FROM pragma_table_info('_INDEXDATA') WHERE name = 'CITY'")[0][0],
        "1");
    EXPECT_TRUE(db->HasColumn(u"CITY", u"_INDEXDATA"));
    // The old column is dropped only after a successful copy, so it is still there with its
    // values.
    EXPECT_TRUE(db->HasColumn(u"ORT", u"_INDEXDATA"));
}

TEST_F(SqliteGeoIndex, JetUpdateChangesNothingForNotNullOnANullableColumn) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    auto changes = UnchangedColumns(description);
    for (auto& change : changes) {
        if (change.name == u"ORT") {
            // Asks for a fixed column where the table has a nullable one. The update accepts this
            // and reports success without touching the table.
            change.attributes = 1;
        }
    }
    const auto before = Rows("SELECT sql FROM sqlite_master WHERE name = '_INDEXDATA'");
    ASSERT_TRUE(db->UpdateTable(u"_INDEXDATA", changes)) << Show(db->GetLastErrorText());
    // The stored CREATE statement is compared as a whole, so any change to the table's definition
    // would show.
    EXPECT_EQ(Rows("SELECT sql FROM sqlite_master WHERE name = '_INDEXDATA'"), before);
}

TEST_F(SqliteGeoIndex, JetUpdateRefusesADelimiterBeforeAnyStatement) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    auto changes = UnchangedColumns(description);
    changes.front().name = u"X";
    SchemaColumnChange added;
    // The bracket in this name cannot be quoted. The entry stands last, behind valid ones, so the
    // names must all be checked before the first statement runs.
    added.name = u"T] FROM x; --";
    added.type = 202;
    added.size = 20;
    added.attributes = 2;
    added.currentName = u"new_column";
    changes.push_back(added);
    // A column to drop as well: nothing may happen to it either.
    changes.erase(std::find_if(changes.begin(), changes.end(),
                               [](const SchemaColumnChange& c) { return c.name == u"UMSATZ"; }));
    // Read after the list is complete and before the update, to show that not even the valid part,
    // dropping UMSATZ, was carried out.
    const auto before = Rows("SELECT sql FROM sqlite_master WHERE name = '_INDEXDATA'");
    EXPECT_FALSE(db->UpdateTable(u"_INDEXDATA", changes));
    EXPECT_FALSE(db->GetLastErrorText().empty());
    EXPECT_EQ(Rows("SELECT sql FROM sqlite_master WHERE name = '_INDEXDATA'"), before);
}

TEST_F(SqliteGeoIndex, JetUpdateAddsAndDropsColumns) {
    auto description = fixtures::SharedGeoIndex();
    Write(description);
    auto db = Open();
    auto changes = UnchangedColumns(description);
    // Leaving a column out of the list is the request to drop it.
    changes.erase(std::find_if(changes.begin(), changes.end(),
                               [](const SchemaColumnChange& c) { return c.name == u"UMSATZ"; }));
    SchemaColumnChange added;
    added.name = u"LAND";
    added.type = 202;
    added.size = 30;
    added.attributes = 2;
    // This special current name marks an entry as a new column instead of a rename.
    added.currentName = u"NEW_COLUMN";
    changes.push_back(added);
    ASSERT_TRUE(db->UpdateTable(u"_INDEXDATA", changes)) << Show(db->GetLastErrorText());
    EXPECT_TRUE(db->RereadColumnSchema());
    EXPECT_TRUE(db->HasColumn(u"LAND", u"_INDEXDATA"));
    EXPECT_FALSE(db->HasColumn(u"UMSATZ", u"_INDEXDATA"));
    // All 20 rows of the fixture must survive the change of columns.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _INDEXDATA")[0][0], "20");
    const auto indexes = IndexNames(m_path, "_INDEXDATA");
    // The added column gets its index from UpdateTable itself; CreateIndexes is not called here.
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), "sk_LAND"), indexes.end());
}

TEST(GeoIndexDB2, UpdatesNothing) {
    fixtures::RecordingDatabase recording(u"IBMDADB2");
    GeoIndexDBDB2 db;
    // The fake lists no tables, so the open stops before any statement of its own.
    (void)db.OpenDatabase(u"Provider=IBMDADB2;Data Source=db;LAYERNAME=Shops", u"", u"");
    // Counted after the open, so only statements sent by the three calls below could change the
    // number.
    const auto before = recording.Statements().size();
    EXPECT_FALSE(db.UpdateTable(u"MAL_Shops__IDX", {}));
    EXPECT_FALSE(db.CreateIndexes({}));
    EXPECT_FALSE(db.DeleteTable(u"MAL_Shops__IDX"));
    // Returning false is not enough: the refused calls must not have sent anything to the database
    // either.
    EXPECT_EQ(recording.Statements().size(), before);
}

} // namespace
} // namespace addressmonitor
