// Text that comes from outside stays data: bound values, one statement per call, read-only
// commands, forced read-only connections and checked identifiers.

#include "platform/ado/tests/AdoTestSupport.h"

#include <filesystem>

namespace adotest {
namespace {

// Sends text that could be mistaken for SQL through bound parameters, statement texts, read-only
// commands and identifiers, and checks that it is stored as data or refused. Tests prepare a
// command on the shared connection, bind its values and then execute it or open a recordset on it.
// After the refusals the file is read by path, because an error code alone does not prove that
// nothing was written.
class OutsideText : public AdoTest {
protected:
    void SetUp() override {
        // The third statement makes a table named a"b with a column named c d; within a quoted
        // name SQL writes a quote twice.
        m_path = Database("data.db", {"CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT)",
                                      "INSERT INTO t VALUES (1, 'one')",
                                      "CREATE TABLE \"a\"\"b\" (\"c d\" INTEGER)"});
        m_connection = Open(Jet(m_path));
    }
    // The command is returned before it runs, so that values can still be bound. The read-only
    // mark belongs to this command alone and leaves the connection writable for others.
    ComPtr<_Command> Command(const std::u16string& text, bool readOnly = false) {
        auto command = Create<_Command>(CLSID_Command);
        command->PutRefActiveConnection(m_connection.Get());
        command->PutCommandText(text);
        command->PutReadOnly(readOnly);
        return command;
    }
    // The parameters have no names and are matched by position, so the calls must follow the order
    // of the question marks.
    void Bind(_Command* command, DataTypeEnum type, const VARIANT& value) {
        auto parameter = command->CreateParameter(u"", type, adParamInput, 0, value);
        command->GetParameters()->Append(parameter.Get());
    }
    std::string m_path;
    ComPtr<_Connection> m_connection;
};

TEST_F(OutsideText, BoundTextIsStoredAndFoundAsItStands) {
    // Pasted into the statement, this text would close the literal and drop the table. As a bound
    // value it is a string like others.
    const std::u16string hostile = u"x'); DROP TABLE t; --";
    auto insert = Command(u"INSERT INTO t (id, s) VALUES (?, ?)");
    Bind(insert.Get(), adInteger, Var(2));
    Bind(insert.Get(), adVarWChar, Var(hostile));
    Var affected;
    // The first argument receives the number of rows changed, and the options say that no
    // recordset is wanted.
    insert->Execute(&*affected, nullptr, adCmdText | adExecuteNoRecords);
    EXPECT_EQ(LongOf(affected), 1);

    // Finding the row by the same text shows that it was neither cut nor escaped on its way into
    // the table.
    auto find = Command(u"SELECT id FROM t WHERE s = ?");
    Bind(find.Get(), adVarWChar, Var(hostile));
    auto rs = find->Execute();
    ASSERT_FALSE(rs->GetEOF());
    EXPECT_EQ(LongOf(rs->GetCollect(u"id").Get()), 2);
    EXPECT_EQ(Rows(m_path, "SELECT count(*) FROM t"),
              (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(OutsideText, ValueThatDoesNotConvertFailsTheCall) {
    auto command = Command(u"DELETE FROM t WHERE id = ?");
    // The whole text has to convert. Taking just the leading 1 would delete the one row of the
    // table.
    Bind(command.Get(), adInteger, Var(u"1 OR 1=1"));
    EXPECT_EQ(FailureOf([&] { command->Execute(); }).hr, DISP_E_TYPEMISMATCH);
    auto guid = Command(u"SELECT ? AS g");
    Bind(guid.Get(), adGUID, Var(u"not a guid"));
    EXPECT_EQ(FailureOf([&] { guid->Execute(); }).hr, DISP_E_TYPEMISMATCH);
    auto tooBig = Command(u"SELECT ? AS n");
    // The largest 16-bit signed number is 32767, so 40000 has the right kind but does not fit.
    Bind(tooBig.Get(), adSmallInt, Var(LONG{40000}));
    EXPECT_EQ(FailureOf([&] { tooBig->Execute(); }).hr, DISP_E_OVERFLOW);
    // Two marks and one value: the call fails instead of running with NULL for the second.
    auto missing = Command(u"SELECT ? AS n, ? AS m");
    Bind(missing.Get(), adInteger, Var(1));
    EXPECT_EQ(FailureOf([&] { missing->Execute(); }).hr, DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(Rows(m_path, "SELECT count(*) FROM t"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(OutsideText, TwoStatementsInOneTextAreRefused) {
    // The last text has a comment and a line break between its statements, so the check has to
    // look past both to find the second one.
    for (const char16_t* text : {u"SELECT 1; DROP TABLE t", u"UPDATE t SET s = 'x'; DELETE FROM t",
                                 u"DELETE FROM t; -- then\nSELECT 1"}) {
        SCOPED_TRACE(com::ToUtf8(text));
        // The text is refused as a whole, before its first statement runs. Had the leading DELETE
        // of the last text run, the update below would find no row.
        EXPECT_EQ(FailureOf([&] { m_connection->Execute(text); }).hr, DB_E_ERRORSINCOMMAND);
    }
    // Trailing separators and comments are not a second statement.
    m_connection->Execute(u"UPDATE t SET s = 'uno' WHERE id = 1;; -- done");
    EXPECT_EQ(Rows(m_path, "SELECT s FROM t"), (std::vector<std::vector<std::string>>{{"uno"}}));
}

TEST_F(OutsideText, ReadOnlyCommandRunsQueriesOnly) {
    const std::string attached = m_folder / "new.db";
    const char16_t* refused[] = {
        u"UPDATE t SET s = 'x'",
        u"INSERT INTO t VALUES (9, 'x')",
        u"DELETE FROM t",
        u"DROP TABLE t",
        u"CREATE TABLE u (a)",
        u"ALTER TABLE t ADD COLUMN z",
        u"WITH d AS (SELECT 1) DELETE FROM t",
        u"SELECT 1; DELETE FROM t",
        u"PRAGMA journal_mode=DELETE",
        u"DETACH DATABASE main",
    };
    for (const char16_t* text : refused) {
        SCOPED_TRACE(com::ToUtf8(text));
        const Failure failure = FailureOf([&] { Command(text, true)->Execute(); });
        // Either code will do, since a text may be refused as a write or as a faulty command, such
        // as the one with two statements.
        EXPECT_TRUE(failure.hr == E_ACCESSDENIED || failure.hr == DB_E_ERRORSINCOMMAND)
            << std::hex << failure.hr << " " << failure.description;
    }
    // ATTACH creates the named file in SQLite when it is missing, so the test looks for that file
    // afterwards as well.
    const std::u16string attach = u"ATTACH DATABASE '" + U(attached) + u"' AS x";
    EXPECT_EQ(FailureOf([&] { Command(attach, true)->Execute(); }).hr, E_ACCESSDENIED);
    // A plain query on the same kind of command succeeds, so the refusals above are not simply a
    // command that runs nothing.
    EXPECT_EQ(FailureOf([&] { Command(u"SELECT * FROM t", true)->Execute(); }).hr, S_OK);
    EXPECT_FALSE(std::filesystem::exists(attached));
    EXPECT_EQ(Rows(m_path, "SELECT id, s FROM t"),
              (std::vector<std::vector<std::string>>{{"1", "one"}}));

    // A query whose literal holds a writing word runs; so does one with a bound value.
    auto query = Command(u"SELECT s || ' update' AS r FROM t WHERE s <> 'delete; drop'", true);
    EXPECT_EQ(TextOf(query->Execute()->GetCollect(u"r").Get()), u"one update");
    auto bound = Command(u"SELECT s FROM t WHERE id = ?", true);
    Bind(bound.Get(), adInteger, Var(1));
    auto rs = Create<_Recordset>(CLSID_Recordset);
    // The command brings its own connection and bound value, so Open is given neither.
    rs->Open(bound.Get(), adOpenStatic, adLockReadOnly);
    EXPECT_EQ(TextOf(rs->GetCollect(u"s").Get()), u"one");
    // It cannot serve as the source of an updatable recordset either.
    auto updatable = Create<_Recordset>(CLSID_Recordset);
    EXPECT_EQ(FailureOf([&] { updatable->Open(bound.Get(), adOpenKeyset, adLockOptimistic); }).hr,
              E_ACCESSDENIED);
}

TEST_F(OutsideText, CommandFeedsAnUpdatableRecordset) {
    auto command = Command(u"SELECT * FROM t WHERE id = ?");
    Bind(command.Get(), adBigInt, Var(1));
    auto rs = Create<_Recordset>(CLSID_Recordset);
    // The query reads one table and includes its key, and Update writes the change back to the row
    // that the bound value selected.
    rs->Open(command.Get(), adOpenKeyset, adLockOptimistic);
    rs->PutCollect(u"s", Var(u"changed"));
    rs->Update();
    EXPECT_EQ(Rows(m_path, "SELECT s FROM t WHERE id = 1"),
              (std::vector<std::vector<std::string>>{{"changed"}}));
}

TEST_F(OutsideText, IdentifiersAreCheckedAgainstTheCatalogue) {
    // The result comes with its quotes, and a quote within the name is doubled: a"b becomes
    // "a""b".
    EXPECT_EQ(QuoteIdentifier(m_connection.Get(), u"a\"b"), u"\"a\"\"b\"");
    // The table is called t. The catalogue is searched without regard to case, and the name comes
    // back as it was asked for.
    EXPECT_EQ(QuoteIdentifier(m_connection.Get(), u"T"), u"\"T\"");
    // With a table as third argument the name is looked up among its columns. The table is given
    // as its plain name, without quoting.
    EXPECT_EQ(QuoteIdentifier(m_connection.Get(), u"c d", u"a\"b"), u"\"c d\"");
    // An empty second text asks for a table. The third pair is a real column name under a table
    // that does not exist, and the fourth a missing column of a real table.
    for (const auto& named : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"t; DROP TABLE t", u""}, {u"nothing", u""}, {u"s", u"nothing"}, {u"x", u"t"}}) {
        SCOPED_TRACE(com::ToUtf8(named.first));
        EXPECT_EQ(
            FailureOf([&] { QuoteIdentifier(m_connection.Get(), named.first, named.second); }).hr,
            adErrItemNotFound);
    }
    // The table of a name given with adCmdTable must exist too.
    auto rs = Create<_Recordset>(CLSID_Recordset);
    // Put behind SELECT * FROM, this text would be a valid query without rows. It fails because it
    // is taken as the name of a table.
    EXPECT_EQ(FailureOf([&] {
                  rs->Open(u"t WHERE 1=0", m_connection.Get(), adOpenStatic, adLockReadOnly,
                           adCmdTable);
              }).hr,
              DB_E_ERRORSINCOMMAND);
    // The same recordset is used again, so the refused Open must have left it closed.
    rs->Open(u"t", m_connection.Get(), adOpenStatic, adLockReadOnly, adCmdTable);
    EXPECT_EQ(rs->GetRecordCount(), 1);
}

} // namespace
} // namespace adotest
