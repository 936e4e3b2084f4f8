// The recording fake that components' tests open in place of a database.

#include "testing/doubles/RecordingDatabase.h"
#include "platform/ado/tests/AdoTestSupport.h"

namespace adotest {
namespace {

TEST(RecordingDatabase, RecordsStatementsAndAnswersFromItsScript) {
    fixtures::RecordingDatabase database(u"MSDAORA");
    // The first argument is matched against part of the statement, so the longer SELECT below gets
    // these rows. The empty DbValue is read back as null.
    database.AnswerRows("FROM ADDR", {{"ID", "INTEGER", "ADDR", "ID"}, {"NAME", "", "", ""}},
                        {{int64_t{1}, std::string("Main St")}, {int64_t{2}, ado::DbValue{}}});
    database.AnswerError("UPDATE", DB_E_RETRYLATER, "ORA-00060: deadlock detected");

    auto connection = Create<_Connection>(CLSID_Connection);
    // The provider carries a version here, ".1", and still reaches the fake registered without
    // one.
    connection->Open(u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password=tiger");
    auto command = Create<_Command>(CLSID_Command);
    command->PutRefActiveConnection(connection.Get());
    command->PutCommandText(u"SELECT ID, NAME FROM ADDR WHERE ZIP = ?");
    const Var zip(u"12345");
    command->GetParameters()->Append(
        command->CreateParameter(u"zip", adVarWChar, adParamInput, 10, zip).Get());
    auto rs = command->Execute();
    EXPECT_EQ(LongOf(rs->GetCollect(u"id").Get()), 1);
    EXPECT_EQ(TextOf(rs->GetCollect(u"NAME").Get()), u"Main St");
    rs->MoveNext();
    EXPECT_EQ(rs->GetCollect(u"NAME").Get().vt, VT_NULL);

    connection->BeginTrans();
    const Failure failure = FailureOf([&] { connection->Execute(u"UPDATE ADDR SET X = 1"); });
    EXPECT_EQ(failure.hr, DB_E_RETRYLATER);
    EXPECT_EQ(failure.description, "ORA-00060: deadlock detected");
    connection->RollbackTrans();

    const auto statements = database.Statements();
    // The four are the query, the begin, the failed update and the rollback: a statement answered
    // with an error is recorded as well.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].sql, "SELECT ID, NAME FROM ADDR WHERE ZIP = ?");
    ASSERT_EQ(statements[0].parameters.size(), 1u);
    EXPECT_EQ(std::get<std::string>(statements[0].parameters[0]), "12345");
    EXPECT_EQ(statements[1].sql, "BEGIN 1");
    EXPECT_EQ(statements[2].sql, "UPDATE ADDR SET X = 1");
    EXPECT_EQ(statements[3].sql, "ROLLBACK 1");
    EXPECT_EQ(database.OpenedConnectionStrings().size(), 1u);
}

TEST(RecordingDatabase, StalledOpenFailsWhenTheConnectionTimeOutPasses) {
    fixtures::RecordingDatabase database;
    database.StallOpens();
    auto connection = Create<_Connection>(CLSID_Connection);
    connection->PutConnectionTimeout(1);
    EXPECT_EQ(FailureOf([&] { connection->Open(u"Provider=Recording;Data Source=x"); }).hr,
              adErrInvalidConnection);
    // Without this, the next open would stall too and never reach the prepared failure.
    database.ReleaseOpens();
    database.FailNextOpen(adErrInvalidConnection, "server gone");
    EXPECT_EQ(FailureOf([&] { connection->Open(u"Provider=Recording;Data Source=x"); }).description,
              "server gone");
    // The prepared failure counts for one open only, so the same object now connects.
    connection->Open(u"Provider=Recording;Data Source=x");
    EXPECT_EQ(connection->GetState(), adStateOpen);
}

TEST(RecordingDatabase, ProviderIsUnknownAgainOnceTheFakeIsGone) {
    { fixtures::RecordingDatabase database(u"IBMDADB2"); }
    // The block above has ended the fake's life, and its provider name went with it.
    auto connection = Create<_Connection>(CLSID_Connection);
    EXPECT_EQ(FailureOf([&] { connection->Open(u"Provider=IBMDADB2;Data Source=x"); }).hr,
              adErrProviderNotFound);
}

} // namespace
} // namespace adotest
