// The statement forms the file engine lacks: each is translated, then the translation runs
// against a schema like the address monitor's layer tables.

#include "platform/ado/SqlDialect.h"
#include "platform/ado/tests/AdoTestSupport.h"

namespace adotest {
namespace {

// All five tables have an AUTOINC key, so one index name can be tried on each of them. MAL_L_IDX
// is declared AUTOINCREMENT, which makes SQLite remember the highest key ever used, and its NAME
// is NOT NULL with an empty default. Its two rows get the keys 1 and 2.
const std::vector<std::string> kLayerSchema = {
    "CREATE TABLE MAL_L_IDX (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT, X DOUBLE, Y DOUBLE, "
    "NAME VARCHAR(30) NOT NULL DEFAULT '', E4 INTEGER)",
    "CREATE TABLE _FilterDefinitions (AUTOINC INTEGER PRIMARY KEY, Filtername VARCHAR(50))",
    "CREATE TABLE _References (AUTOINC INTEGER PRIMARY KEY, R INTEGER)",
    "CREATE TABLE _FilterProperties (AUTOINC INTEGER PRIMARY KEY, P INTEGER)",
    "CREATE TABLE _Properties (AUTOINC INTEGER PRIMARY KEY, V TEXT)",
    "INSERT INTO MAL_L_IDX (X, Y, NAME, E4) VALUES (1.5, 2.5, 'first', 4), (3, 4, 'second', NULL)",
};

// Each test gets its own fixture object, so SetUp builds the schema again before every one.
// Statements go through m_connection, while checks of the stored result read the database by
// m_path with Rows.
class SqlDialect : public AdoTest {
protected:
    void SetUp() override {
        m_path = Database("layer.db", kLayerSchema);
        m_connection = Open(Jet(m_path));
    }
    std::string m_path;
    ComPtr<_Connection> m_connection;
};

// The cases share one database and run from top to bottom: the DROP INDEX case needs the sk_E4
// index that an earlier case created, and the checks after the loop read what the whole list left
// behind.
TEST_F(SqlDialect, IndexFormsAreTranslatedAndRun) {
    // Outputs are compared as exact text, so the double blank before ON and the lower-case
    // "create" are part of what is expected: only the words that must change are rewritten.
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        // The primary index of each of the five tables, all named pk_ + layer.
        {"CREATE UNIQUE INDEX [pk_L]  ON MAL_L_IDX (AUTOINC) WITH PRIMARY",
         "CREATE UNIQUE INDEX \"MAL_L_IDX.pk_L\"  ON MAL_L_IDX (AUTOINC)"},
        {"CREATE UNIQUE INDEX [pk_L]  ON _FilterDefinitions ([AUTOINC]) WITH PRIMARY",
         "CREATE UNIQUE INDEX \"_FilterDefinitions.pk_L\"  ON _FilterDefinitions ([AUTOINC])"},
        {"CREATE UNIQUE INDEX [pk_L]  ON _References ([AUTOINC]) WITH PRIMARY",
         "CREATE UNIQUE INDEX \"_References.pk_L\"  ON _References ([AUTOINC])"},
        {"CREATE UNIQUE INDEX [pk_L]  ON _FilterProperties ([AUTOINC]) WITH PRIMARY",
         "CREATE UNIQUE INDEX \"_FilterProperties.pk_L\"  ON _FilterProperties ([AUTOINC])"},
        {"CREATE UNIQUE INDEX [pk_L]  ON _Properties ([AUTOINC])",
         "CREATE UNIQUE INDEX \"_Properties.pk_L\"  ON _Properties ([AUTOINC])"},
        // A primary index that was not written unique becomes unique.
        {"create index Xkey on MAL_L_IDX (X) with primary",
         "create UNIQUE INDEX \"MAL_L_IDX.Xkey\" on MAL_L_IDX (X)"},
        {"CREATE INDEX [sk_L]  ON MAL_L_IDX ([X], [Y], [AUTOINC])",
         "CREATE INDEX \"MAL_L_IDX.sk_L\"  ON MAL_L_IDX ([X], [Y], [AUTOINC])"},
        {"CREATE INDEX [sk_E4]  ON MAL_L_IDX ([E4]) WITH IGNORE NULL",
         "CREATE INDEX \"MAL_L_IDX.sk_E4\"  ON MAL_L_IDX ([E4])"},
        {"CREATE INDEX [sk_L] ON _FilterDefinitions ([Filtername]) WITH IGNORE NULL;",
         "CREATE INDEX \"_FilterDefinitions.sk_L\" ON _FilterDefinitions ([Filtername]);"},
        {"DROP INDEX [sk_E4] ON MAL_L_IDX", "DROP INDEX \"MAL_L_IDX.sk_E4\""},
        // A bracketed name with a doubled "]" is read whole; other bracketed names stay.
        {"SELECT [X] AS [a]]b] FROM [MAL_L_IDX] WHERE [AUTOINC] = 2",
         "SELECT [X] AS \"a]b\" FROM [MAL_L_IDX] WHERE [AUTOINC] = 2"},
        // Literals, quoted names and comments are never touched.
        {"UPDATE MAL_L_IDX SET NAME = 'x WITH PRIMARY' WHERE AUTOINC = 2",
         "UPDATE MAL_L_IDX SET NAME = 'x WITH PRIMARY' WHERE AUTOINC = 2"},
        {"SELECT 'CREATE INDEX [a] ON b (c) WITH IGNORE NULL', \"WITH PRIMARY\" FROM "
         "(SELECT 1 AS \"WITH PRIMARY\") -- WITH PRIMARY",
         "SELECT 'CREATE INDEX [a] ON b (c) WITH IGNORE NULL', \"WITH PRIMARY\" FROM "
         "(SELECT 1 AS \"WITH PRIMARY\") -- WITH PRIMARY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto translated = ado::TranslateForFileEngine(c.input);
        // No case here is an ALTER COLUMN, so the text alone must carry the result.
        EXPECT_FALSE(translated.columnChange);
        EXPECT_EQ(translated.text, c.output);
        // The connection is given the original input, not translated.text, so this also covers the
        // translation on the way to execution.
        const Failure failure = FailureOf([&] { m_connection->Execute(U(c.input)); });
        EXPECT_EQ(failure.hr, S_OK) << failure.description;
    }
    // SQLite keeps index names unique per database, not per table, so five indexes called pk_L
    // would collide without the table prefix. MAL_L_IDX sorts first because "M" comes before "_"
    // in byte order.
    EXPECT_EQ(Rows(m_path, "SELECT name FROM sqlite_master WHERE name LIKE '%.pk_L' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"MAL_L_IDX.pk_L"},
                                                     {"_FilterDefinitions.pk_L"},
                                                     {"_FilterProperties.pk_L"},
                                                     {"_Properties.pk_L"},
                                                     {"_References.pk_L"}}));
    // The words WITH PRIMARY inside the literal reached the row unchanged.
    EXPECT_EQ(Rows(m_path, "SELECT NAME FROM MAL_L_IDX WHERE AUTOINC = 2"),
              (std::vector<std::vector<std::string>>{{"x WITH PRIMARY"}}));
    // sk_E4 was created and then dropped by the list; no row here means that DROP INDEX built the
    // same prefixed name as CREATE INDEX.
    EXPECT_TRUE(Rows(m_path, "SELECT 1 FROM sqlite_master WHERE name = 'MAL_L_IDX.sk_E4'").empty());
}

// The statement is first only translated, which yields its three parts, and later executed on a
// table that has an index, a view and a gap in its keys, so that anything lost in the rebuild
// shows.
TEST_F(SqlDialect, AlterColumnRebuildsTheTableWithItsRows) {
    const auto translated =
        ado::TranslateForFileEngine("ALTER TABLE MAL_L_IDX ALTER COLUMN NAME VARCHAR(50) NULL");
    // An assertion that ends the test, because the next lines dereference columnChange.
    ASSERT_TRUE(translated.columnChange);
    EXPECT_EQ(translated.columnChange->table, "MAL_L_IDX");
    EXPECT_EQ(translated.columnChange->column, "NAME");
    EXPECT_EQ(translated.columnChange->definition, "VARCHAR(50) NULL");

    // The index and the view must exist before the column change, or the checks below would not
    // show that they survive it.
    m_connection->Execute(u"CREATE INDEX [sk_L] ON MAL_L_IDX ([X], [Y])");
    m_connection->Execute(u"CREATE VIEW names AS SELECT NAME FROM MAL_L_IDX");
    m_connection->Execute(u"DELETE FROM MAL_L_IDX WHERE AUTOINC = 2"); // the counter stays at 2
    m_connection->Execute(u"ALTER TABLE MAL_L_IDX ALTER COLUMN NAME VARCHAR(50) NULL");

    auto rs = Query(m_connection.Get(), u"SELECT * FROM MAL_L_IDX", adOpenStatic, adLockReadOnly);
    // The size comes from the new declaration; the schema declared 30.
    EXPECT_EQ(rs->GetFields()->GetItem(u"NAME")->GetDefinedSize(), 50);
    EXPECT_EQ(TextOf(rs->GetCollect(u"NAME").Get()), u"first");
    rs->Close();
    // The column takes NULL now; key, default, counter and index are kept.
    m_connection->Execute(u"INSERT INTO MAL_L_IDX (X, NAME) VALUES (9, NULL)");
    // NAME is left out here, unlike in the insert above that gives NULL, so this row shows whether
    // the default is still in place.
    m_connection->Execute(u"INSERT INTO MAL_L_IDX (X) VALUES (10)");
    // Key 3 proves that the counter was carried over: with row 2 deleted, a table without it would
    // continue from its largest key, 1, and hand out 2 again. Row 4 has the empty default, row 3
    // the explicit NULL.
    EXPECT_EQ(Rows(m_path, "SELECT AUTOINC, X, NAME FROM MAL_L_IDX ORDER BY AUTOINC"),
              (std::vector<std::vector<std::string>>{
                  {"1", "1.5", "first"}, {"3", "9.0", "NULL"}, {"4", "10.0", ""}}));
    // An INTEGER PRIMARY KEY is the row id itself in SQLite and has no index of its own, so sk_L
    // is the only one to expect.
    EXPECT_EQ(Rows(m_path, "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = 'MAL_L_IDX'"),
              (std::vector<std::vector<std::string>>{{"MAL_L_IDX.sk_L"}}));
    // The view still resolves to the table by name and sees the old row and both new ones.
    EXPECT_EQ(Rows(m_path, "SELECT count(*) FROM names"),
              (std::vector<std::vector<std::string>>{{"3"}}));

    // A column that does not exist changes nothing.
    EXPECT_EQ(FailureOf([&] {
                  m_connection->Execute(u"ALTER TABLE MAL_L_IDX ALTER COLUMN NOPE INTEGER");
              }).hr,
              DB_E_ERRORSINCOMMAND);
    // The three rows are still there, so the refused change left no emptied or missing table.
    EXPECT_EQ(Rows(m_path, "SELECT count(*) FROM MAL_L_IDX"),
              (std::vector<std::vector<std::string>>{{"3"}}));
}

// No fixture is needed, since these functions work on text alone.
TEST(SqlTokens, QuotedNamesAndLiteralsAreSingleTokens) {
    const auto tokens = ado::Tokenize("SELECT [a b], \"c\"\"d\", 'e''f' /* g */ FROM t;");
    std::vector<std::string> significant;
    for (const auto& token : tokens) {
        if (token.kind != ado::TokenKind::kBlank) {
            significant.emplace_back(token.text);
        }
    }
    EXPECT_EQ(significant, (std::vector<std::string>{"SELECT", "[a b]", ",", "\"c\"\"d\"", ",",
                                                     "'e''f'", "/* g */", "FROM", "t", ";"}));
    EXPECT_EQ(ado::Unquote("[a b]"), "a b");
    // A doubled "]" does not close the name; stopping at the first one would return "[a]" and
    // leave the rest as stray tokens.
    EXPECT_EQ(ado::Tokenize("[a]]b] x").front().text, "[a]]b]");
    EXPECT_EQ(ado::Unquote("[a]]b]"), "a]b");
    EXPECT_EQ(ado::Unquote("\"c\"\"d\""), "c\"d");
    // The reverse of Unquote for double quotes: the inner quote is doubled and the whole wrapped,
    // so a"b becomes "a""b".
    EXPECT_EQ(ado::QuoteName("a\"b"), "\"a\"\"b\"");
    // The line comment ends at the newline, the first word after it counts, and it comes back in
    // upper case although it was written "with".
    EXPECT_EQ(ado::FirstKeyword("  -- note\n with x AS (SELECT 1) SELECT * FROM x"), "WITH");
    // An unterminated literal runs to the end instead of past it.
    EXPECT_EQ(ado::Tokenize("SELECT 'open").back().text, "'open");
}

} // namespace
} // namespace adotest
