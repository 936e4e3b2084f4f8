#pragma once
// A recording fake database for components' tests. While it lives, connection strings whose
// Provider starts with its provider name open it instead of a real engine, through the real
// connection, command and recordset objects:
//   - it records every opened connection string and every statement with its bound values;
//   - it answers scripted rows or errors, each for the next statement whose text contains a
//     given part (an empty part matches any statement), in the order they were scripted;
//     statements without an answer succeed with no rows;
//   - it lists the tables and columns defined for its catalogue;
//   - it can stall every open until ReleaseOpens(); a stalled open fails with
//     adErrInvalidConnection when the connection's time-out passes first.
// Transactions are recorded as the statements "BEGIN <level>", "COMMIT <level>" and
// "ROLLBACK <level>". Any thread may call it; it serialises itself.

#include "platform/ado/Backend.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

class RecordingDatabase {
public:
    struct Statement {
        std::string sql;
        std::vector<ado::DbValue> parameters;
    };

    // Provider names a fake may take: its own ("Recording"), or one without an engine here
    // ("MSDAORA", "IBMDADB2") to run a component's statements for that provider.
    explicit RecordingDatabase(std::u16string provider = u"Recording");
    ~RecordingDatabase();
    RecordingDatabase(const RecordingDatabase&) = delete;
    RecordingDatabase& operator=(const RecordingDatabase&) = delete;

    // Rows for the next statement containing `match`, with its columns (name and declared
    // type; an empty declared type reads values as they are stored).
    void AnswerRows(std::string match, std::vector<ado::ResultColumn> columns,
                    std::vector<std::vector<ado::DbValue>> rows);
    // An error for the next statement containing `match`.
    void AnswerError(std::string match, HRESULT hr, std::string message);
    // One more open fails with this error: each call scripts the next open not yet scripted.
    void FailNextOpen(HRESULT hr, const std::string& message);
    // One more transaction fails to begin with this error, as FailNextOpen does for opens.
    void FailNextBegin(HRESULT hr, const std::string& message);

    // A table of the catalogue (tables and columns schemas, the catalogue's Tables and
    // Columns); none without a call. Of the statements only "ALTER TABLE t DROP COLUMN c"
    // changes it.
    void DefineTable(std::string name, std::vector<ado::ColumnInfo> columns);

    void StallOpens();
    void ReleaseOpens();

    std::vector<Statement> Statements() const;
    std::vector<std::u16string> OpenedConnectionStrings() const;

    struct State; // shared with the sessions, which may outlive this object

private:
    std::shared_ptr<State> m_state;
    int m_token;
};

} // namespace fixtures
