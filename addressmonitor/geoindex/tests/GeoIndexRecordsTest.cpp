/*
 * Inserts, updates, deletes and reads address records through the Jet geo index, on a SQLite file
 * that a fixture writes into a temporary folder. A test describes and writes the database, opens
 * it, and passes the record methods two-row variant arrays of names and values. Results are mostly
 * checked with SQL read straight from the file, past the object under test, and several refused
 * writes are also checked by an unchanged row count. The column schema cache is static, so it is
 * cleared after the tests. The last test makes the schema read fail by overriding the table names.
 */
#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace addressmonitor {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Cell = std::variant<std::u16string, int32_t>;

// A cleared VARIANT owned by the test.
struct Owned {
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
    // A copy would clear the same BSTR or array a second time, so copying is ruled out.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    VARIANT v;
};

// The alternative held by the Cell picks the variant type: text becomes VT_BSTR, a number VT_I4.
// The string is allocated by length, so an embedded null would not cut it, and it is freed after
// SetAt, which relies on the array holding its own copy.
void SetCell(VariantArray& array, int32_t row, int32_t column, const Cell& cell) {
    VARIANT value;
    VariantInit(&value);
    if (const auto* text = std::get_if<std::u16string>(&cell)) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    } else {
        value.vt = VT_I4;
        value.lVal = std::get<int32_t>(cell);
    }
    array.SetAt(value, row, column);
    VariantClear(&value);
}

// The 2 x n column array of name and value pairs.
void MakePairs(Owned& out, const std::vector<std::pair<std::u16string, Cell>>& pairs) {
    // Row 0 holds the column names and row 1 the values, so the pair KDNR and K-1 in first place
    // fills (0, 0) and (1, 0). Unlike a refill, this does not clear `out` first, so callers pass a
    // fresh Owned.
    VariantArray array(out.v, 2, 0, static_cast<int32_t>(pairs.size()), 0);
    for (size_t c = 0; c < pairs.size(); ++c) {
        SetCell(array, 0, static_cast<int32_t>(c), pairs[c].first);
        SetCell(array, 1, static_cast<int32_t>(c), pairs[c].second);
    }
}

// A text variant owned by the test.
struct Text : Owned {
    // The Owned base has initialised `v` by now and frees the string later. A temporary such as
    // Text(u"K-17").v lives until the end of the full expression, long enough for the call it is
    // passed to.
    explicit Text(const std::u16string& text) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
};

// GoogleTest builds a new fixture object for each test, so no test sees records, files or an open
// database of another.
class SqliteRecords : public ::testing::Test {
protected:
    // Writes the file first and opens it afterwards, since OpenDatabase needs an existing
    // database. A failed ASSERT in here returns from Open alone; the calling test carries on.
    void Open(bool numericId, bool words = true) {
        auto description = fixtures::SharedGeoIndex(numericId);
        description.partialWordTables = words;
        m_path = m_folder / "Shops.adr/Shops.MDB";
        std::filesystem::create_directories(m_folder / "Shops.adr");
        fixtures::WriteGeoIndexSqlite(m_path, description);
        ASSERT_TRUE(m_db.OpenDatabase(Connection(), u"", u""))
            << com::ToUtf8(m_db.GetLastErrorText());
    }
    std::u16string Connection() const {
        return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(m_path);
    }
    // Runs even when a test body ended at a failed ASSERT. Without it, a column schema cached for
    // one test's database could reach the next test.
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }
    // Goes to the file by its path, not through m_db, so a wrong answer of the object under test
    // cannot hide itself.
    Rows Query(const std::string& sql) const { return fixtures::ReadSqliteRows(m_path, sql); }
    // The count comes back as text, which is why the tests compare it with "1" or "20".
    std::string Count(const std::string& where) const {
        return Query("SELECT COUNT(*) FROM _INDEXDATA WHERE " + where)[0][0];
    }
    // The words the partial-word index files under the record of the ID, in order.
    std::vector<std::string> WordsOf(const std::string& id) const {
        // Walks from the word over the link table to the record: the word's ID matches the link's
        // ID, and the link's AUTOINC matches the record's. The record ID is pasted into the SQL,
        // so it must not contain a quote.
        std::vector<std::string> words;
        for (const auto& row : Query("SELECT w.TEILWORT FROM _TEILWORTE w, _TEILWORTINDEX p, "
                                     "_INDEXDATA i WHERE w.ID = p.ID AND p.AUTOINC = i.AUTOINC "
                                     "AND i.KDNR = '" +
                                     id + "' ORDER BY w.TEILWORT")) {
            words.push_back(row[0]);
        }
        return words;
    }

    // Members are destroyed in reverse order, so m_db goes before the folder that holds its file.
    // Keep the folder declared first.
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    GeoIndexDBJet m_db;
};

TEST_F(SqliteRecords, InsertFindsTheIdColumnCutsTextsAndDefaultsPosition) {
    Open(false);
    Owned pairs;
    // The lower-case "kdnr" must still be found as the ID column, and a pair for a column that
    // does not exist must not stop the insert.
    MakePairs(pairs, {{u"kdnr", u"K-17"},
                      {u"NAME1", std::u16string(70, u'N')},
                      {u"STRASSE", std::u16string(60, u'S')},
                      {u"BESCHREIBUNG", u"Bäckerei Müller"},
                      {u"NOSUCHCOLUMN", u"x"}});
    ASSERT_TRUE(m_db.InsertRecord(&pairs.v)) << com::ToUtf8(m_db.GetLastErrorText());
    const auto row = Query("SELECT X, Y, GEOFLAGS, length(STRASSE), length(NAME1) FROM _INDEXDATA "
                           "WHERE KDNR = 'K-17'");
    ASSERT_EQ(row.size(), 1u);
    // In the order of the query: X, Y and GEOFLAGS were not given and become 0, the street of 60
    // characters is cut to 50, and the name of 70 to 60.
    EXPECT_EQ(row[0], (std::vector<std::string>{"0", "0", "0", "50", "60"}));
    // Words are filed in upper case with umlauts reduced to their base letter.
    EXPECT_EQ(WordsOf("K-17"), (std::vector<std::string>{"BACKEREI", "MULLER"}));
    // A character written as a surrogate pair across the column's 50 units goes whole.
    Owned face;
    // 49 letters and a pair of two units make 51. A plain cut at 50 would keep half of the pair,
    // so 49 letters are expected to remain.
    MakePairs(face, {{u"KDNR", u"K-18"}, {u"STRASSE", std::u16string(49, u'S') + u"\U0001F600"}});
    ASSERT_TRUE(m_db.InsertRecord(&face.v)) << com::ToUtf8(m_db.GetLastErrorText());
    EXPECT_EQ(Query("SELECT STRASSE FROM _INDEXDATA WHERE KDNR = 'K-18'"),
              (std::vector<std::vector<std::string>>{{std::string(49, 'S')}}));
    // An AUTOINC pair is written where the database does not fill the key.
    Owned keyed;
    MakePairs(keyed, {{u"KDNR", u"K-99"}, {u"AUTOINC", 900}});
    ASSERT_TRUE(m_db.InsertRecord(&keyed.v));
    EXPECT_EQ(Count("KDNR = 'K-99' AND AUTOINC = 900"), "1");
}

TEST_F(SqliteRecords, InsertWithoutTheIdColumnGivesMessage313) {
    Open(false);
    // After the ID role is set to "KdNr", a pair named KDNR is not taken as the record ID, and the
    // insert ends with the message for a missing one.
    ASSERT_TRUE(m_db.StoreReferences({u"ID=KdNr", u"DESCRIPTION1=BESCHREIBUNG"}));
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"K-1"}});
    EXPECT_FALSE(m_db.InsertRecord(&pairs.v));
    EXPECT_EQ(m_db.GetLastErrorText(), u"record ID missing");
}

TEST_F(SqliteRecords, UpdatesAndDeletesKeepEachRecordsOwnWords) {
    Open(false);
    // Both records contain "Müller", the critical case: changing or deleting one record must not
    // take the shared word away from the other.
    for (const auto& [id, text] :
         {std::pair{u"K-17", u"Müller Söhne"}, std::pair{u"K-18", u"Müller Bäckerei"}}) {
        Owned pairs;
        MakePairs(pairs, {{u"KDNR", id}, {u"BESCHREIBUNG", text}});
        ASSERT_TRUE(m_db.InsertRecord(&pairs.v));
    }
    Owned update;
    // The update must not move the record to a new key. In contrast to an insert, the AUTOINC pair
    // has no effect, as the count for 5000 shows.
    MakePairs(update, {{u"KDNR", u"K-17"}, {u"BESCHREIBUNG", u"Straße Kiosk"}, {u"AUTOINC", 5000}});
    ASSERT_TRUE(m_db.UpdateRecord(&update.v)) << com::ToUtf8(m_db.GetLastErrorText());
    // The old words are gone from K-17 and the new ones filed; ß is reduced to a single S, so
    // "Straße" becomes STRASE.
    EXPECT_EQ(WordsOf("K-17"), (std::vector<std::string>{"KIOSK", "STRASE"}));
    EXPECT_EQ(WordsOf("K-18"), (std::vector<std::string>{"BACKEREI", "MULLER"}));
    EXPECT_EQ(Count("AUTOINC = 5000"), "0");

    // The address search's word conditions find the records by their words now.
    const auto found = [this](const std::u16string& search) {
        std::vector<std::string> ids;
        for (const auto& row :
             Query("SELECT KDNR FROM _INDEXDATA WHERE" +
                   com::ToUtf8(m_db.PartialWordCondition(search)) + " ORDER BY KDNR")) {
            ids.push_back(row[0]);
        }
        return ids;
    };
    // Search words match the start of a filed word, after the same folding: "mül" finds MULLER.
    // K-17 lost that word in the update, so K-18 alone is left.
    EXPECT_EQ(found(u"mül"), (std::vector<std::string>{"K-18"}));
    EXPECT_EQ(found(u"str kio"), (std::vector<std::string>{"K-17"}));
    // All search words must hit the same record. STRASE belongs to K-17 and BACKEREI to K-18, so
    // no record has both.
    EXPECT_EQ(found(u"str bäck"), (std::vector<std::string>{}));

    ASSERT_TRUE(m_db.DeleteRecord(Text(u"K-17").v));
    EXPECT_EQ(Count("KDNR = 'K-17'"), "0");
    EXPECT_EQ(WordsOf("K-18"), (std::vector<std::string>{"BACKEREI", "MULLER"}));
    // KIOSK and STRASE belonged to the deleted record alone and are removed from the word table;
    // BACKEREI and MULLER remain.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _TEILWORTE")[0][0], "2");
    EXPECT_EQ(found(u"kiosk"), (std::vector<std::string>{}));
    EXPECT_EQ(found(u"mul back"), (std::vector<std::string>{"K-18"}));
}

TEST_F(SqliteRecords, UpdateOfAnUnknownIdInsertsAndEmptyArraysAreRefused) {
    Open(false);
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"NEW-1"}, {u"ORT", u"Bergen"}});
    // An ID that is not found turns the update into an insert, with the same zero defaults for
    // position and flags.
    ASSERT_TRUE(m_db.UpdateRecord(&pairs.v)) << com::ToUtf8(m_db.GetLastErrorText());
    EXPECT_EQ(Count("KDNR = 'NEW-1' AND X = 0 AND Y = 0 AND GEOFLAGS = 0"), "1");

    Owned empty;
    { VariantArray array(empty.v, 2, 0, 0, 0); }
    // Two rows but no columns: a proper array without a single pair. It is refused for its
    // dimensions before an ID is looked for.
    EXPECT_FALSE(m_db.UpdateRecord(&empty.v));
    EXPECT_EQ(m_db.GetLastErrorText(), u"variant array has invalid dimensions");
}

TEST_F(SqliteRecords, RecordIdsAreBoundNeverPasted) {
    // With a numeric ID column, the text below cannot be converted and must be refused. Pasted
    // into the statement, it would make the condition true for all rows, which the unchanged count
    // rules out.
    Open(true);
    const auto before = Count("1 = 1");
    EXPECT_FALSE(m_db.DeleteRecord(Text(u"1 OR 1=1").v));
    EXPECT_EQ(m_db.GetLastErrorText(), u"ID has unknown data type");
    EXPECT_EQ(Count("1 = 1"), before);
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"1 OR 1=1"}, {u"ORT", u"Nowhere"}});
    // An ID of the wrong type must not be mistaken for an unknown one, or the update would go on
    // to insert the row.
    EXPECT_FALSE(m_db.UpdateRecord(&pairs.v));
    EXPECT_EQ(Count("ORT = 'Nowhere'"), "0");
}

TEST_F(SqliteRecords, TextIdsWithQuotesAreFound) {
    Open(false);
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"O'Neil"}, {u"ORT", u"Cork"}});
    ASSERT_TRUE(m_db.InsertRecord(&pairs.v));
    Owned update;
    MakePairs(update, {{u"KDNR", u"O'Neil"}, {u"ORT", u"Dublin"}});
    ASSERT_TRUE(m_db.UpdateRecord(&update.v));
    // This query is raw SQL, so the quote has to be doubled here, while the record methods take
    // the ID as it is.
    EXPECT_EQ(Query("SELECT ORT FROM _INDEXDATA WHERE KDNR = 'O''Neil'"), (Rows{{"Dublin"}}));
    ASSERT_TRUE(m_db.DeleteRecord(Text(u"O'Neil").v));
    EXPECT_EQ(Count("KDNR = 'O''Neil'"), "0");
}

TEST_F(SqliteRecords, SingleRecordStatementsBindTheId) {
    Open(false);
    // The temporary ID is cleared at the end of this line, but `flags` is opened further down, so
    // the statement has to carry its own copy of the value.
    const auto flags = m_db.GeoflagsStatement(Text(u"O'Neil").v);
    EXPECT_EQ(flags.sql, u"SELECT [GEOFLAGS] FROM _INDEXDATA WHERE [KDNR] = ?");
    const auto address = m_db.AddressStatement(Text(u"O'Neil").v);
    EXPECT_EQ(address.sql, u"SELECT [PLZ],[ORT],[STRASSE],[KDNR] FROM _INDEXDATA WHERE [KDNR] = ?");
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"O'Neil"}, {u"ORT", u"Cork"}, {u"GEOFLAGS", 7}});
    // The record is inserted after the statement was built. That works because the ID is looked up
    // when the statement is opened.
    ASSERT_TRUE(m_db.InsertRecord(&pairs.v));
    auto rows = m_db.OpenBound(flags);
    ASSERT_TRUE(rows);
    ASSERT_FALSE(rows->GetEOF());
    // The fallback of -1 differs from the stored 7, so a value that could not be converted would
    // show up as a failure.
    EXPECT_EQ(ToLong(rows->GetCollect(u"GEOFLAGS").Get(), -1), 7);
}

TEST_F(SqliteRecords, DeleteAllEmptiesIndexAndWords) {
    Open(false);
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"K-1"}, {u"BESCHREIBUNG", u"Kiosk"}});
    ASSERT_TRUE(m_db.InsertRecord(&pairs.v));
    // Has to empty three tables: the records, the words and the links between them. Leftover links
    // would point at records that no longer exist.
    ASSERT_TRUE(m_db.DeleteAllRecords());
    EXPECT_EQ(Count("1 = 1"), "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _TEILWORTE")[0][0], "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _TEILWORTINDEX")[0][0], "0");
}

TEST_F(SqliteRecords, ReadOnlyGeoIndexRefusesTheWriters) {
    Open(false);
    // A second object opens the file that Open has just written; FORCEREADONLY in its connection
    // string makes it read-only while m_db stays writable.
    GeoIndexDBJet readOnly;
    ASSERT_TRUE(readOnly.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;FORCEREADONLY=TRUE;"
                                      u"Data Source=" +
                                          com::ToUtf16(m_path),
                                      u"", u""));
    ASSERT_TRUE(readOnly.IsReadOnly());
    Owned pairs;
    MakePairs(pairs, {{u"KDNR", u"K-1"}});
    EXPECT_FALSE(readOnly.InsertRecord(&pairs.v));
    EXPECT_EQ(readOnly.GetLastErrorText(), u"No permission to insert data!");
    EXPECT_FALSE(readOnly.UpdateRecord(&pairs.v));
    EXPECT_EQ(readOnly.GetLastErrorText(), u"No permission to update data!");
    EXPECT_FALSE(readOnly.DeleteRecord(Text(u"K-1").v));
    EXPECT_EQ(readOnly.GetLastErrorText(), u"No permission to delete data!");
    EXPECT_FALSE(readOnly.DeleteAllRecords());
    // The database access layer refuses a write on that connection as well.
    auto connection = readOnly.SharedConnection()->GetConnection(true);
    ASSERT_TRUE(connection);
    // At this level a refusal is a thrown _com_error, whereas the geo index methods above return
    // false and set an error text.
    EXPECT_THROW((void)connection->Execute(u"DELETE FROM _INDEXDATA"), _com_error);
    EXPECT_EQ(Count("1 = 1"), "20");
}

TEST_F(SqliteRecords, DeleteAllWithoutWordTablesEmptiesTheIndexTable) {
    Open(false, false);
    // Confirms the precondition that this database has no word tables. DeleteAllRecords must then
    // skip them and not fail on their absence.
    ASSERT_FALSE(m_db.CheckTeilwortTabs(true));
    ASSERT_TRUE(m_db.DeleteAllRecords()) << com::ToUtf8(m_db.GetLastErrorText());
    EXPECT_EQ(Count("1 = 1"), "0");
}

TEST_F(SqliteRecords, IdOfADateColumnGivesMessage331) {
    auto description = fixtures::SharedGeoIndex();
    // The change has to be made before the file is written, so this test goes through the steps of
    // Open itself.
    description.userColumns[0].adoType = 7; // KDNR as a date column
    m_path = m_folder / "Shops.adr/Shops.MDB";
    std::filesystem::create_directories(m_folder / "Shops.adr");
    fixtures::WriteGeoIndexSqlite(m_path, description);
    ASSERT_TRUE(m_db.OpenDatabase(Connection(), u"", u"")) << com::ToUtf8(m_db.GetLastErrorText());
    // A date is not supported as the type of an ID, so the delete is refused before any row is
    // touched and all 20 remain.
    EXPECT_FALSE(m_db.DeleteRecord(Text(u"K1").v));
    EXPECT_EQ(m_db.GetLastErrorText(), u"ID has unknown data type");
    EXPECT_EQ(Count("1 = 1"), "20");
}

// The role number and column text of slot s (row 0 of the references table).
std::pair<int32_t, std::u16string> Slot(VARIANT& fields, int32_t s) {
    VariantArray array(fields);
    const VARIANT role = array.GetAt(s, 0);
    // An empty role cell is turned into -1, so an unfilled slot can be compared like any other,
    // with an empty column text beside it.
    return {role.vt == VT_EMPTY ? -1 : ToLong(role, -1), ToText(array.GetAt(s, 1), u"")};
}

TEST_F(SqliteRecords, ReferenceFieldsHoldRolesColumnsAndFallbacks) {
    auto description = fixtures::SharedGeoIndex();
    description.references.emplace_back("COUNTRY", "LAND");
    for (auto& [role, column] : description.references) {
        // With its column stored as null, role X must fall back to the column named "X", which the
        // case for slot 13 expects.
        if (role == "X") {
            column.clear(); // stored as null
        }
    }
    auto statements = fixtures::GeoIndexStatements(description);
    for (auto& sql : statements) {
        // rfind with position 0 tests whether the statement starts with this text. Two columns are
        // cut out of the table definition, so the read has to cope with a references table that
        // lacks them.
        if (sql.rfind("CREATE TABLE _REFERENCES", 0) == 0) {
            for (const std::string drop : {", OPENFROM VARCHAR(50)", ", OPENTIL VARCHAR(50)"}) {
                // If the text were not found, erase would throw std::out_of_range, so a changed
                // table definition in the fixture cannot go unnoticed.
                sql.erase(sql.find(drop), drop.size());
            }
        }
    }
    m_path = m_folder / "Shops.adr/Shops.MDB";
    std::filesystem::create_directories(m_folder / "Shops.adr");
    fixtures::WriteSqliteDatabase(m_path, statements);
    ASSERT_TRUE(m_db.OpenDatabase(Connection(), u"", u"")) << com::ToUtf8(m_db.GetLastErrorText());
    Owned fields;
    ASSERT_TRUE(m_db.GetReferenceFields(&fields.v)) << com::ToUtf8(m_db.GetLastErrorText());
    VariantArray array(fields.v);
    EXPECT_EQ(array.Rows(), 19);
    EXPECT_EQ(array.Columns(), 2);
    struct Case {
        int32_t slot;
        int32_t role;
        const char16_t* column;
    };
    // Slot and role number are different things: slot 4 carries role 6 and slot 13 role 12. Slots
    // 11 and 12 are expected to be unfilled.
    const Case cases[] = {{0, 1, u"KDNR"},         {4, 6, u"LAND"}, {5, 5, u"STRASSE"},
                          {6, 7, u"BESCHREIBUNG"}, {11, -1, u""},   {12, -1, u""},
                          {13, 12, u"X"},          {14, 13, u"Y"},  {18, 17, u"GEOFLAGS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Slot(fields.v, c.slot), std::make_pair(c.role, std::u16string(c.column)));
    }
}

TEST_F(SqliteRecords, EmptyReferencesTableGivesMessage323) {
    auto description = fixtures::SharedGeoIndex();
    // The table exists but has no rows. The result of opening such a database is left unchecked,
    // because the test is about the message from GetReferenceFields.
    description.emptyReferences = true;
    m_path = m_folder / "Shops.adr/Shops.MDB";
    std::filesystem::create_directories(m_folder / "Shops.adr");
    fixtures::WriteGeoIndexSqlite(m_path, description);
    (void)m_db.OpenDatabase(Connection(), u"", u"");
    Owned fields;
    EXPECT_FALSE(m_db.GetReferenceFields(&fields.v));
    EXPECT_EQ(m_db.GetLastErrorText(), u"no reference field definitions in geoindex");
}

} // namespace
// A Jet geo index whose column schema cannot be read while `failing` is set: the read asks
// for its table names, and they fail.
class FailingSchemaJet : public GeoIndexDBJet {
public:
    // Stands in front of the base class lookup and throws before it is reached. `failing` starts
    // as false, so the database can be opened normally first.
    std::u16string TableName(int32_t kind) override {
        if (failing) {
            throw _com_error(E_FAIL);
        }
        return GeoIndexDBJet::TableName(kind);
    }
    bool failing = false;
};

// After a failed read of the column schema nothing is written by it: inserts, updates and
// deletes are refused with the error convention and leave the table as it was.
TEST(SchemaReadFailure, WritesAfterAFailedSchemaReadAreRefused) {
    fixtures::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "Shops.adr");
    const std::string path = folder / "Shops.adr/Shops.MDB";
    fixtures::WriteGeoIndexSqlite(path, fixtures::SharedGeoIndex(false));
    FailingSchemaJet db;
    ASSERT_TRUE(db.OpenDatabase(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path), u"", u""))
        << com::ToUtf8(db.GetLastErrorText());
    const auto count = [&path] {
        return fixtures::ReadSqliteRows(path, "SELECT COUNT(*) FROM _INDEXDATA")[0][0];
    };
    const std::string before = count();
    // Empties the cache before the failing read, so that no column schema from the opening is left
    // there to be used instead.
    GeoIndexDB::ClearSchemaCache();
    db.failing = true;
    EXPECT_FALSE(db.RereadColumnSchema());
    // Table names work again from here on, so the refusals below come from the schema that could
    // not be read, not from a new exception in TableName.
    db.failing = false;

    Owned insert;
    MakePairs(insert, {{u"KDNR", u"K-77"}, {u"NAME1", u"Neu"}});
    EXPECT_FALSE(db.InsertRecord(&insert.v));
    EXPECT_FALSE(db.GetLastErrorText().empty());
    Owned update;
    MakePairs(update, {{u"KDNR", u"K1"}, {u"NAME1", u"Anders"}});
    EXPECT_FALSE(db.UpdateRecord(&update.v));
    Text id(u"K1");
    EXPECT_FALSE(db.DeleteRecord(id.v));
    EXPECT_EQ(count(), before);
    // The row count alone would miss a name that was overwritten in place, so this looks for the
    // values the insert and the update would have written.
    EXPECT_EQ(fixtures::ReadSqliteRows(path, "SELECT COUNT(*) FROM _INDEXDATA WHERE KDNR = 'K-77' "
                                             "OR NAME1 = 'Anders'")[0][0],
              "0");
    // This test does not use the SqliteRecords fixture and its TearDown, so it clears the shared
    // cache itself.
    GeoIndexDB::ClearSchemaCache();
}

} // namespace addressmonitor
