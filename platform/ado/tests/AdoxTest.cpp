// The catalogue: new database files, tables, columns by ADO type, provider properties,
// indexes under their unqualified names, and column changes that keep the length checks.

#include "platform/ado/tests/AdoTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace adotest {
namespace {

// Reads a whole file through stream buffer iterators, which skip no white space, and in binary
// mode, so line ends are not translated. A file that cannot be opened gives an empty string rather
// than an error.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Makes a boolean variant. VARIANT_TRUE is -1, so the value is mapped explicitly; a C++ true
// stored directly would be 1.
Var Bool(bool value) {
    Var v = Var::Kind(VT_BOOL);
    (*v).boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Every test starts from a new, empty database file with one connection that the catalogue shares.
// Changes made by SQL and changes made through the catalogue therefore meet in the same database,
// while Rows reads the file by its path to check what was really stored.
class Adox : public AdoTest {
protected:
    void SetUp() override {
        m_path = m_folder / "geo.mdb";
        m_catalog = Create<_Catalog>(CLSID_Catalog);
        m_catalog->Create(Jet(m_path));
        // The file has to exist first, so the connection opens after Create. The catalogue is then
        // pointed at this connection, which ties both to the same session.
        m_connection = Open(Jet(m_path));
        m_catalog->PutRefActiveConnection(m_connection.Get());
    }
    // Fetches the collections afresh on each call, so the names reflect index changes made since
    // the last one, whether by SQL or by the catalogue. A table that is not found raises.
    std::vector<std::u16string> IndexNames(std::u16string_view table) {
        auto indexes = m_catalog->GetTables()->GetItem(table)->GetIndexes();
        std::vector<std::u16string> names;
        for (LONG i = 0; i < indexes->GetCount(); ++i) {
            names.push_back(indexes->GetItem(i)->GetName());
        }
        return names;
    }

    std::string m_path;
    ComPtr<_Catalog> m_catalog;
    ComPtr<_Connection> m_connection;
};

TEST_F(Adox, CreateMakesAnEmptyFileAndRefusesAnExistingOne) {
    // The header is 15 characters and a closing zero byte. The explicit length keeps that zero in
    // the expected string, and the check shows that the file has real content, not just a name.
    EXPECT_EQ(FileBytes(m_path).substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(m_catalog->GetTables()->GetCount(), 0);

    // Every Create on this second catalogue fails, so it never gains a connection; the last check
    // of the test relies on that.
    auto again = Create<_Catalog>(CLSID_Catalog);
    const Failure exists = FailureOf([&] { again->Create(Jet(m_path)); });
    EXPECT_EQ(exists.hr, STG_E_FILEALREADYEXISTS);
    EXPECT_NE(exists.description.find("already exists"), std::string::npos);

    // Whatever the existing file holds stays as it was.
    const std::string other = m_folder / "other.mdb";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Create looks at the file.
    std::ofstream(other, std::ios::binary) << "not a database";
    EXPECT_EQ(FailureOf([&] { again->Create(Jet(other)); }).hr, STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(FileBytes(other), "not a database");

    // Server databases are not made by the catalogue; a missing folder is a clear failure.
    const std::string server = m_folder / "server.db";
    EXPECT_EQ(FailureOf([&] { again->Create(u"Provider=SQLOLEDB;Data Source=" + U(server)); }).hr,
              adErrFeatureNotAvailable);
    // The refusal must come before anything touches the disk, so no stray file is left at the data
    // source.
    EXPECT_FALSE(std::filesystem::exists(server));
    EXPECT_EQ(FailureOf([&] { again->Create(Jet(m_folder / "no/such/folder.mdb")); }).hr,
              adErrInvalidConnection);
    // Without a connection the catalogue has no tables to show.
    EXPECT_EQ(FailureOf([&] { again->GetTables(); }).hr, adErrObjectClosed);
}

TEST_F(Adox, TablesAreFoundByNameOrPositionAndAMissingNameRaises) {
    CreateTable(m_catalog.Get(), u"MAL_Roads__IDX", {NewColumn(u"X", adInteger)});
    CreateTable(m_catalog.Get(), u"_References", {NewColumn(u"Ref", adVarWChar, 20)});
    auto tables = m_catalog->GetTables();
    tables->Refresh();
    EXPECT_EQ(tables->GetCount(), 2);
    // Lookup ignores case, but the name comes back as it was declared.
    EXPECT_EQ(tables->GetItem(u"mal_roads__idx")->GetName(), u"MAL_Roads__IDX");
    const Failure missing = FailureOf([&] { tables->GetItem(u"MAL_Streets__IDX"); });
    EXPECT_EQ(missing.hr, adErrItemNotFound);
    // The message has to carry the name that was asked for.
    EXPECT_NE(missing.description.find("MAL_Streets__IDX"), std::string::npos);
    EXPECT_EQ(FailureOf([&] { m_catalog->GetTables()->Delete(u"nothing"); }).hr, adErrItemNotFound);
    tables->Delete(u"_References");
    // The same collection object shows the drop at once, without another Refresh.
    EXPECT_EQ(tables->GetCount(), 1);
    // A table that exists already is refused, and so is a table without columns.
    auto twice = Create<_Table>(CLSID_Table);
    twice->PutName(u"MAL_Roads__IDX");
    twice->GetColumns()->Append(u"X", adInteger);
    // The two refusals differ: a duplicate table is reported as a failed command, a table without
    // columns as an invalid argument.
    EXPECT_EQ(FailureOf([&] { tables->Append(twice.Get()); }).hr, DB_E_ERRORSINCOMMAND);
    auto empty = Create<_Table>(CLSID_Table);
    empty->PutName(u"Empty");
    EXPECT_EQ(FailureOf([&] { tables->Append(empty.Get()); }).hr, adErrInvalidArgument);
}

TEST_F(Adox, ColumnTypesFollowTheirAdoType) {
    // One row for each type asked for. What is read back can differ from the request, because
    // types that share a declaration come back as one: adDBTimeStamp is stored as TIMESTAMP and
    // reads as adDate, and adVarBinary is stored as BLOB and reads as adLongVarBinary. A text of
    // size 0 becomes 255 long. The defined size counts bytes for the fixed types and characters
    // for text.
    struct Case {
        const char16_t* name;
        DataTypeEnum type;
        LONG size;
        const char* declared; // as the table holds it
        DataTypeEnum reads;   // DATA_TYPE and Type read back
        LONG definedSize;
    };
    const Case cases[] = {
        {u"c_small", adSmallInt, 0, "SMALLINT", adSmallInt, 2},
        {u"c_int", adInteger, 0, "INTEGER", adInteger, 4},
        {u"c_double", adDouble, 0, "DOUBLE", adDouble, 8},
        {u"c_date", adDate, 0, "TIMESTAMP", adDate, 8},
        {u"c_stamp", adDBTimeStamp, 0, "TIMESTAMP", adDate, 8},
        {u"c_bool", adBoolean, 0, "BOOLEAN", adBoolean, 2},
        {u"c_byte", adUnsignedTinyInt, 0, "TINYINT", adUnsignedTinyInt, 1},
        {u"c_big", adBigInt, 0, "BIGINT", adBigInt, 8},
        {u"c_guid", adGUID, 0, "GUID", adGUID, 16},
        {u"c_text", adVarWChar, 255, "VARCHAR(255)", adVarWChar, 255},
        {u"c_text_default", adVarWChar, 0, "VARCHAR(255)", adVarWChar, 255},
        {u"c_memo", adLongVarWChar, 0, "TEXT", adLongVarWChar, 536870910},
        {u"c_bin", adVarBinary, 0, "BLOB", adLongVarBinary, 2147483647},
        {u"c_longbin", adLongVarBinary, 0, "BLOB", adLongVarBinary, 2147483647},
    };
    std::vector<ComPtr<_Column>> columns;
    for (const auto& c : cases) {
        columns.push_back(NewColumn(c.name, c.type, c.size));
    }
    CreateTable(m_catalog.Get(), u"Types", columns);
    // Asks the file itself for the declared types, since the catalogue could otherwise agree with
    // its own mistake.
    const auto declared = Rows(m_path, "SELECT name, type FROM pragma_table_info('Types')");
    auto existing = m_catalog->GetTables()->GetItem(u"Types")->GetColumns();
    // Fatal on purpose: the loop below pairs cases with table columns by position, which makes no
    // sense if the counts differ.
    ASSERT_EQ(existing->GetCount(), static_cast<LONG>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(com::ToUtf8(cases[i].name));
        EXPECT_EQ(declared[i][1], cases[i].declared);
        // Looked up by name, while the declared type above is taken by position, so the column
        // order is tested as well.
        auto column = existing->GetItem(cases[i].name);
        EXPECT_EQ(column->GetType(), cases[i].reads);
        EXPECT_EQ(column->GetDefinedSize(), cases[i].definedSize);
    }
    // A type without a column type here is refused, and nothing is made.
    EXPECT_EQ(FailureOf([&] {
                  CreateTable(m_catalog.Get(), u"Money", {NewColumn(u"amount", adCurrency)});
              }).hr,
              adErrFeatureNotAvailable);
    // Only Types is there, so the refused table was not left half made.
    EXPECT_EQ(m_catalog->GetTables()->GetCount(), 1);
}

TEST_F(Adox, SchemaRestrictionsPickTablesAndColumns) {
    CreateTable(m_catalog.Get(), u"Idx",
                {NewColumn(u"AUTOINC", adInteger, 0, 0, true), NewColumn(u"Town", adVarWChar, 40),
                 NewColumn(u"Zip", adVarWChar, 5, adColFixed)});
    CreateTable(m_catalog.Get(), u"Words", {NewColumn(u"Word", adVarWChar, 60)});
    m_connection->Execute(u"CREATE VIEW Towns AS SELECT Town FROM Idx");
    // {catalog, schema, table, column}: empty elements restrict nothing.
    auto restrict = [](std::vector<std::u16string> items) {
        // A vector of variants numbered from 0, the shape in which OpenSchema takes its
        // restrictions.
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
        for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
            Var item =
                items[static_cast<size_t>(i)].empty() ? Var() : Var(items[static_cast<size_t>(i)]);
            // SafeArrayPutElement stores a copy of the variant, so the local item may go at the
            // end of each turn.
            SafeArrayPutElement(array, &i, &*item);
        }
        Var v = Var::Kind(VT_ARRAY | VT_VARIANT);
        (*v).parray = array;
        return v;
    };
    // Reads the recordset to its end and joins two columns of each row, such as "Zip/5". The
    // second column may be text or a number, so its kind decides how it is turned into text. The
    // recordset stands at EOF afterwards.
    auto rows = [](_Recordset* rs, const char16_t* a, const char16_t* b) {
        std::vector<std::u16string> out;
        while (!rs->GetEOF()) {
            auto second = rs->GetCollect(b);
            out.push_back(TextOf(rs->GetCollect(a).Get()) + u"/" +
                          (second.Get().vt == VT_BSTR ? TextOf(second.Get())
                                                      : U(std::to_string(LongOf(second.Get())))));
            rs->MoveNext();
        }
        return out;
    };
    // The table is asked for in lower case and still matches Idx.
    auto idx = m_connection->OpenSchema(adSchemaColumns, restrict({u"", u"", u"idx"}));
    EXPECT_EQ(idx->GetRecordCount(), 3);
    // A boolean variant read as a number gives -1 for true. AUTOINC is not nullable although no
    // attributes were set, because it is numbered; Zip is not, because it was made with adColFixed
    // alone.
    EXPECT_EQ(rows(idx.Get(), u"COLUMN_NAME", u"IS_NULLABLE"),
              (std::vector<std::u16string>{u"AUTOINC/0", u"Town/-1", u"Zip/0"}));
    auto zip = m_connection->OpenSchema(adSchemaColumns, restrict({u"", u"", u"Idx", u"ZIP"}));
    EXPECT_EQ(rows(zip.Get(), u"COLUMN_NAME", u"CHARACTER_MAXIMUM_LENGTH"),
              std::vector<std::u16string>{u"Zip/5"});
    auto tables = m_connection->OpenSchema(adSchemaTables);
    EXPECT_EQ(rows(tables.Get(), u"TABLE_NAME", u"TABLE_TYPE"),
              (std::vector<std::u16string>{u"Idx/TABLE", u"Words/TABLE", u"Towns/VIEW"}));
    // For tables the fourth element restricts the table type, not a column name.
    auto views = m_connection->OpenSchema(adSchemaTables, restrict({u"", u"", u"", u"VIEW"}));
    EXPECT_EQ(rows(views.Get(), u"TABLE_NAME", u"TABLE_TYPE"),
              std::vector<std::u16string>{u"Towns/VIEW"});

    // A restriction that is no array is a bad argument, whereas a schema number that is not
    // supported is a missing feature; callers can tell the two apart.
    EXPECT_EQ(FailureOf([&] { m_connection->OpenSchema(adSchemaTables, Var(LONG{3})); }).hr,
              adErrInvalidArgument);
    EXPECT_EQ(FailureOf([&] { m_connection->OpenSchema(static_cast<SchemaEnum>(27)); }).hr,
              adErrFeatureNotAvailable);
}

TEST_F(Adox, AttributesDecideWhetherAColumnMayBeNull) {
    auto fresh = Create<_Column>(CLSID_Column);
    EXPECT_EQ(fresh->GetAttributes(), adColFixed); // what a new column starts with
    fresh->PutName(u"Required");
    fresh->PutType(adInteger);
    // The attributes of fresh are never set, so it tests the default. The rule under test is that
    // null is refused only when adColFixed stands without adColNullable; a column with both flags
    // or with neither takes null.
    CreateTable(m_catalog.Get(), u"t",
                {fresh, NewColumn(u"Fixed", adInteger, 0, adColFixed),
                 NewColumn(u"Nullable", adInteger, 0, adColNullable),
                 NewColumn(u"Both", adInteger, 0, adColFixed | adColNullable),
                 NewColumn(u"None", adInteger, 0, 0)});
    struct Case {
        const char* column;
        bool acceptsNull;
    };
    const Case cases[] = {
        {"Required", false}, {"Fixed", false}, {"Nullable", true}, {"Both", true}, {"None", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Required and Fixed refuse null, so each statement must give them a value unless it is
        // testing that very column. For Nullable the row is (1, 1, NULL), for Fixed it is (1,
        // NULL). This way a failure can only come from the column under test.
        std::string columns = "Required, Fixed";
        std::string values = "1, 1";
        if (std::string(c.column) != "Required" && std::string(c.column) != "Fixed") {
            columns += std::string(", ") + c.column;
            values += ", NULL";
        } else {
            values = std::string(c.column) == "Required" ? "NULL, 1" : "1, NULL";
        }
        const Failure failure = FailureOf([&] {
            m_connection->Execute(U("INSERT INTO t (" + columns + ") VALUES (" + values + ")"));
        });
        // FailureOf gives S_OK when the call raises nothing.
        EXPECT_EQ(failure.hr, c.acceptsNull ? S_OK : DB_E_INTEGRITYVIOLATION);
        auto attributes = m_catalog->GetTables()
                              ->GetItem(u"t")
                              ->GetColumns()
                              ->GetItem(U(c.column))
                              ->GetAttributes();
        // The attributes are read back from the table, not as they were written: both flags
        // together and no flags at all come back as adColNullable.
        EXPECT_EQ(attributes, c.acceptsNull ? adColNullable : adColFixed);
    }
}

TEST_F(Adox, AutoincrementIsHonouredAndOtherPropertiesAreKept) {
    // An integer column with the usual key name but without the numbering property; the name alone
    // must not turn numbering on.
    auto key = NewColumn(u"AUTOINC", adInteger, 0, 0);
    auto name = NewColumn(u"Name", adVarWChar, 40);
    CreateTable(m_catalog.Get(), u"Keys", {key, name});
    // The property named as the address monitor spells it, set after the column was appended.
    auto table = Create<_Table>(CLSID_Table);
    table->PutName(u"Later");
    // In ADOX the provider's own properties on a new column depend on the parent catalogue, so it
    // is set before GetProperties is used.
    table->PutRefParentCatalog(m_catalog.Get());
    auto columns = table->GetColumns();
    columns->Append(u"AUTOINC", adInteger);
    columns->Append(u"Town", adVarWChar, 30);
    columns->GetItem(u"AUTOINC")->GetProperties()->GetItem(u"AutoIncrement")->PutValue(Bool(true));
    auto zeroLength =
        columns->GetItem(u"Town")->GetProperties()->GetItem(u"Jet OLEDB:Allow Zero Length");
    zeroLength->PutValue(Bool(true));
    // The value is kept and can be read back.
    EXPECT_EQ(zeroLength->GetValue().Get().boolVal, VARIANT_TRUE);
    // The table is made here, so the properties have to be set before this call.
    m_catalog->GetTables()->Append(table.Get());

    // The rows get keys 1 and 2. After row 2 is deleted the next one must get 3, so a freed key is
    // not used again.
    m_connection->Execute(u"INSERT INTO Later (Town) VALUES ('a'), ('b')");
    m_connection->Execute(u"DELETE FROM Later WHERE Town = 'b'");
    m_connection->Execute(u"INSERT INTO Later (Town) VALUES ('c')");
    EXPECT_EQ(Rows(m_path, "SELECT AUTOINC, Town FROM Later ORDER BY AUTOINC"),
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"3", "c"}}));
    // Without the property the column is a plain one.
    m_connection->Execute(u"INSERT INTO Keys (AUTOINC, Name) VALUES (NULL, 'x')");
    // Rows gives a null as the text NULL. A numbered column would have replaced the null with a
    // key.
    EXPECT_EQ(Rows(m_path, "SELECT AUTOINC FROM Keys")[0][0], "NULL");

    auto existing = m_catalog->GetTables()->GetItem(u"Later")->GetColumns()->GetItem(u"AUTOINC");
    auto property = existing->GetProperties()->GetItem(u"autoincrement");
    EXPECT_EQ(property->GetValue().Get().boolVal, VARIANT_TRUE);
    // Once the table exists, its column's numbering and type can be read but not changed through
    // the object.
    EXPECT_EQ(FailureOf([&] { property->PutValue(Bool(false)); }).hr, adErrFeatureNotAvailable);
    EXPECT_EQ(FailureOf([&] { existing->PutType(adDouble); }).hr, adErrFeatureNotAvailable);
    // Two numbered columns in one table cannot be made.
    EXPECT_EQ(FailureOf([&] {
                  CreateTable(m_catalog.Get(), u"Two",
                              {NewColumn(u"a", adInteger, 0, 0, true),
                               NewColumn(u"b", adInteger, 0, 0, true)});
              }).hr,
              adErrFeatureNotAvailable);
}

TEST_F(Adox, ColumnsAreAddedToAndDroppedFromATableThatExists) {
    CreateTable(m_catalog.Get(), u"Idx",
                {NewColumn(u"AUTOINC", adInteger, 0, 0, true), NewColumn(u"Street", adVarWChar, 60),
                 NewColumn(u"Town", adVarWChar, 60)});
    m_connection->Execute(u"INSERT INTO Idx (Street, Town) VALUES ('Main', 'Berlin')");
    // SQLite has no WITH IGNORE NULL clause, so the statement has to be adapted before it reaches
    // the engine.
    m_connection->Execute(u"CREATE INDEX [sk_Street] ON Idx ([Street]) WITH IGNORE NULL");
    // Street is the second column of this index, which matters when Street is dropped below.
    m_connection->Execute(u"CREATE INDEX [sk_Town] ON Idx ([Town], [Street])");
    auto columns = m_catalog->GetTables()->GetItem(u"Idx")->GetColumns();

    // Append takes either a prepared column object or a name and a type; both forms must change
    // the table at once, from three columns to five.
    columns->Append(NewColumn(u"Zip", adVarWChar, 5).Get());
    columns->Append(u"Weight", adDouble);
    EXPECT_EQ(columns->GetCount(), 5);
    EXPECT_EQ(columns->GetItem(u"zip")->GetDefinedSize(), 5);
    // Five characters fit and six do not, so a column added later gets its length check too.
    m_connection->Execute(u"UPDATE Idx SET Zip = '10115'");
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"UPDATE Idx SET Zip = '101150'"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    // A required column added to a table that holds rows: the rows there keep their null, new
    // and changed rows need a value.
    columns->Append(NewColumn(u"Must", adInteger, 0, adColFixed).Get());
    EXPECT_EQ(columns->GetItem(u"Must")->GetAttributes(), adColFixed);
    // Must is left out of the statement, so it would be null. The existing row is not the cause;
    // only the new one is judged.
    EXPECT_EQ(
        FailureOf([&] { m_connection->Execute(u"INSERT INTO Idx (Street) VALUES ('x')"); }).hr,
        DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"UPDATE Idx SET Must = NULL"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    // With a value for Must the insert works. The row is deleted again so that the Berlin row is
    // the only one left for the final comparison.
    m_connection->Execute(u"INSERT INTO Idx (Street, Must, Weight) VALUES ('x', 1, 2.5)");
    m_connection->Execute(u"DELETE FROM Idx WHERE Street = 'x'");
    // The column change lets it take null again.
    m_connection->Execute(u"alter table idx alter column must INTEGER NULL");
    m_connection->Execute(u"UPDATE Idx SET Must = NULL");
    EXPECT_EQ(columns->GetItem(u"Must")->GetAttributes(), adColNullable);
    // The column change must carry the indexes over.
    EXPECT_EQ(IndexNames(u"Idx"), (std::vector<std::u16string>{u"sk_Street", u"sk_Town"}));
    // Brings the table back to five columns before the next steps.
    columns->Delete(u"Must");
    // Numbering can only be asked for when the table is made, not for a column added later.
    EXPECT_EQ(
        FailureOf([&] { columns->Append(NewColumn(u"Counter", adInteger, 0, 0, true).Get()); }).hr,
        adErrFeatureNotAvailable);

    // Dropping an indexed column drops the indexes that name it first; the rest stays.
    columns->Delete(u"street");
    EXPECT_EQ(columns->GetCount(), 4);
    // Both indexes go: sk_Street is built on the column, and sk_Town names it in second place.
    EXPECT_TRUE(IndexNames(u"Idx").empty());
    // The data of the remaining columns survives the drop, including the value set after Zip was
    // added.
    EXPECT_EQ(Rows(m_path, "SELECT Town, Zip FROM Idx"),
              (std::vector<std::vector<std::string>>{{"Berlin", "10115"}}));
    EXPECT_EQ(FailureOf([&] { columns->Delete(u"Street"); }).hr, adErrItemNotFound);
}

TEST_F(Adox, IndexNamesAreGivenBackWithoutTheirTable) {
    // Index names are unique within a whole SQLite database, yet every table here gets a pk_L. The
    // stored names must therefore differ by table, while the catalogue shows each one as it was
    // given.
    const std::u16string tables[] = {u"MAL_L__IDX", u"_FilterDefinitions", u"_References",
                                     u"_FilterProperties", u"_Properties"};
    for (const auto& table : tables) {
        CreateTable(m_catalog.Get(), table,
                    {NewColumn(u"AUTOINC", adInteger, 0, 0, true),
                     NewColumn(u"Filtername", adVarWChar, 50)});
        m_connection->Execute(u"CREATE UNIQUE INDEX [pk_L]  ON " + table +
                              u" ([AUTOINC]) WITH PRIMARY");
    }
    m_connection->Execute(
        u"CREATE INDEX [sk_L] ON _FilterDefinitions ([Filtername]) WITH IGNORE NULL");
    for (const auto& table : tables) {
        SCOPED_TRACE(com::ToUtf8(table));
        EXPECT_EQ(IndexNames(table).front(), u"pk_L");
    }
    EXPECT_EQ(IndexNames(u"_FilterDefinitions"), (std::vector<std::u16string>{u"pk_L", u"sk_L"}));

    // Deleting by the short name must reach only the index of this table. The loop that follows
    // checks that the other four still have theirs.
    m_catalog->GetTables()->GetItem(u"_References")->GetIndexes()->Delete(u"pk_L");
    EXPECT_TRUE(IndexNames(u"_References").empty());
    for (const auto& table :
         {u"MAL_L__IDX", u"_FilterDefinitions", u"_FilterProperties", u"_Properties"}) {
        SCOPED_TRACE(com::ToUtf8(table));
        EXPECT_EQ(IndexNames(table).front(), u"pk_L");
    }
    // A second delete finds nothing, and must not fall through to an index of the same name on
    // another table.
    EXPECT_EQ(FailureOf([&] {
                  m_catalog->GetTables()->GetItem(u"_References")->GetIndexes()->Delete(u"pk_L");
              }).hr,
              adErrItemNotFound);
}

TEST_F(Adox, ColumnChangeKeepsTheValuesAndGivesTheNewLengthItsCheck) {
    // The table has a numbered key, two bounded texts and a required text, so that each kind of
    // rule can be checked after one column changes.
    CreateTable(m_catalog.Get(), u"Addr",
                {NewColumn(u"AUTOINC", adInteger, 0, 0, true), NewColumn(u"Street", adVarWChar, 30),
                 NewColumn(u"Zip", adVarWChar, 5), NewColumn(u"Town", adVarWChar, 20, adColFixed)});
    m_connection->Execute(u"INSERT INTO Addr (Street, Zip, Town) VALUES ('Main', '10115', "
                          u"'Berlin')");
    m_connection->Execute(u"ALTER TABLE Addr ALTER COLUMN Street VARCHAR(50) NULL");
    const std::string fifty(50, 's');
    // Fifty characters would have broken the old limit of 30, so this passes only if the old check
    // is gone. The next statement, with 51, passes only if the new check is missing, and so has to
    // fail.
    m_connection->Execute(U("UPDATE Addr SET Street = '" + fifty + "'"));
    EXPECT_EQ(FailureOf([&] {
                  m_connection->Execute(U("UPDATE Addr SET Street = '" + fifty + "t'"));
              }).hr,
              DB_E_INTEGRITYVIOLATION);
    // The other columns keep their checks, and so does the key its numbering.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"UPDATE Addr SET Zip = '101150'"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"UPDATE Addr SET Town = NULL"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    // Gets key 2, so the numbering went on from where it stood. Street and Zip are left out and
    // become null.
    m_connection->Execute(u"INSERT INTO Addr (Town) VALUES ('Bonn')");
    // Comparing both rows in full shows that the change lost no value and mixed up no columns.
    EXPECT_EQ(Rows(m_path, "SELECT AUTOINC, Street, Zip, Town FROM Addr ORDER BY AUTOINC"),
              (std::vector<std::vector<std::string>>{{"1", fifty, "10115", "Berlin"},
                                                     {"2", "NULL", "NULL", "Bonn"}}));
    auto street = m_catalog->GetTables()->GetItem(u"Addr")->GetColumns()->GetItem(u"Street");
    EXPECT_EQ(street->GetDefinedSize(), 50);
    // Narrowed below a stored value, the change fails and the table stays as it was.
    EXPECT_EQ(FailureOf([&] {
                  // Row 1 holds 50 characters, so a limit of 10 cannot be met. The change has to
                  // be all or nothing: the text must not be cut to fit.
                  m_connection->Execute(u"ALTER TABLE Addr ALTER COLUMN Street VARCHAR(10)");
              }).hr,
              DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(Rows(m_path, "SELECT Street FROM Addr WHERE AUTOINC = 1")[0][0], fifty);
}

} // namespace
} // namespace adotest
