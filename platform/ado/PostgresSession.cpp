// The server engine: PostgreSQL through libpq, for SQL Server connection strings.

#include "platform/ado/Backend.h"
#include "platform/ado/SqlDialect.h"
#include "platform/com/TextConvert.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace ado {
namespace {

// Type ids of the server's catalogue (pg_type).
constexpr Oid kBoolOid = 16;
// Serves both directions: Value and DeclaredType recognise it in results, and Execute names it
// outright when binding a blob.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kNumericOid = 1700;
constexpr Oid kUuidOid = 2950;
// A variable-length type's modifier counts this header before its length.
constexpr int kVarlenaHeader = 4;

// PQfinish is also due for a connection that failed to open, so OpenPostgresSession can throw
// without further clean-up.
struct ConnectionDeleter {
    void operator()(PGconn* connection) const noexcept { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

// Strings obtained from a result point into its memory and end with it; they have to be copied
// before the Result goes out of scope.
struct ResultDeleter {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Compares byte by byte and does not decode UTF-8, so it suits keywords and plain names rather
// than general text.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The result code of a failure by its SQLSTATE.
HRESULT CodeOf(std::string_view state) {
    // The exact states are tested before the two-character classes below, and that order matters:
    // 57014 would otherwise be reported as a lost connection through class 57, and 42501 and 22001
    // as command errors through classes 42 and 22.
    if (state == "40001" || state == "40P01" || state == "55P03") {
        return DB_E_RETRYLATER; // serialisation failure, deadlock, lock not available
    }
    if (state == "57014") {
        return DB_E_ABORTLIMITREACHED; // cancelled by the statement time-out
    }
    if (state == "25006" || state == "42501") {
        return E_ACCESSDENIED; // read-only transaction, no privilege
    }
    if (state == "22001") {
        return DB_E_INTEGRITYVIOLATION; // a text longer than its column, as on the file engine
    }
    const std::string_view kind = state.substr(0, 2);
    // Class 23 holds the constraint violations: duplicate keys, missing references, nulls and
    // failed checks.
    if (kind == "23") {
        return DB_E_INTEGRITYVIOLATION;
    }
    // Syntax and name errors, bad data such as division by zero, and unsupported features all
    // count as faults of the command.
    if (kind == "42" || kind == "22" || kind == "0A") {
        return DB_E_ERRORSINCOMMAND;
    }
    // Connection failures, server shutdown, refused logins and unknown databases share one code,
    // as the session is of no use after them.
    if (kind == "08" || kind == "57" || kind == "28" || kind == "3D") {
        return adErrInvalidConnection;
    }
    if (kind == "53") {
        return E_OUTOFMEMORY;
    }
    return E_FAIL;
}

// libpq ends its messages with a line break, which would otherwise show up inside error texts.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A missing key counts as false, and so does any spelling other than these three, "1" included.
bool IsTrueValue(const std::optional<std::u16string>& value) {
    if (!value) {
        return false;
    }
    const std::string text = com::ToUtf8(*value);
    return EqualNoCase(text, "TRUE") || EqualNoCase(text, "YES") || EqualNoCase(text, "SSPI");
}

// "?" markers outside literals and quoted names become $1, $2, ...
std::string NumberedMarkers(std::string_view sql, size_t& count) {
    // Turns "a = ? AND b = '?'" into "a = $1 AND b = '?'" with count 1: only a marker that is a
    // symbol token of its own is numbered, so one inside a literal stays as written. count is
    // reset here, so callers need not clear it.
    std::string out;
    count = 0;
    for (const auto& token : Tokenize(sql)) {
        if (token.kind == TokenKind::kSymbol && token.text == "?") {
            out += "$" + std::to_string(++count);
        } else {
            out += token.text;
        }
    }
    return out;
}

// Decodes the server's hexadecimal text form of binary data: "\x4A" gives 4 * 16 + 10 = 74. Text
// without the "\x" prefix gives an empty blob, and a lone last digit is ignored.
Blob HexBytes(std::string_view text) {
    Blob blob;
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') {
        return blob;
    }
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, so both cases decode
    // alike. The characters are not checked; the lambda relies on the server sending only
    // hexadecimal digits.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        blob.push_back(static_cast<uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    }
    return blob;
}

// A session is one libpq connection plus what has to be remembered about it: the nesting level,
// the time-out last sent and the column sources looked up so far. Statements from callers enter
// through Run, which translates and guards them; the session's own catalogue queries go straight
// to Execute; transaction control goes through Exec. Nothing here locks, so calls on one session
// must not overlap.
class PostgresSession final : public Session {
public:
    // readOnly is only recorded for ReadOnly() to report; the refusal of writes comes from the
    // connection option OpenPostgresSession sets for the same flag.
    PostgresSession(Connection connection, bool readOnly)
        : m_connection(std::move(connection)), m_readOnly(readOnly) {}

    ResultSet Run(const std::string& given, std::span<const DbValue> values,
                  const RunOptions& options) override {
        // The statement in the server's forms, with the values its translation binds itself.
        const ServerStatement translated = TranslateForServer(given);
        const std::string& sql = translated.text;
        std::vector<DbValue> bound;
        size_t next = 0;
        // One entry stands for each marker of the translated text: a set entry carries a value the
        // translation supplies, an empty one takes the caller's next value. With entries (empty,
        // "x", empty) and values 1 and 2, bound becomes 1, "x", 2, in the order Execute numbers
        // the markers.
        for (const auto& marker : translated.markers) {
            if (marker) {
                bound.emplace_back(*marker);
            } else if (next < values.size()) {
                bound.push_back(values[next++]);
            } else {
                // Counting on past the last value lets one comparison catch both too few and too
                // many: three open markers with two values end at 3, one open marker with two
                // values ends at 1.
                ++next; // counted below
            }
        }
        if (next != values.size()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "the statement has " + std::to_string(next) +
                                                          " parameter markers but " +
                                                          std::to_string(values.size()) +
                                                          " values were given");
        }
        const std::span<const DbValue> parameters(bound);
        if (options.readOnly) {
            // The first word alone does not prove a pure read, since WITH may introduce an INSERT;
            // the read-only transaction below refuses that. The test keeps out statements such as
            // COMMIT, which would end that transaction.
            const std::string keyword = FirstKeyword(sql);
            if (keyword != "SELECT" && keyword != "WITH") {
                throw DatabaseError(E_ACCESSDENIED,
                                    "a read-only command runs only one query (SELECT or WITH)");
            }
        }
        // Sent before the savepoint is opened, because PostgreSQL undoes a SET when it rolls back
        // to an earlier savepoint, while m_timeout would keep the new number.
        SetTimeout(options.timeoutSeconds);
        // A read-only command runs where the server refuses every write; inside a transaction
        // in a savepoint that is rolled back, which also ends its read-only mode.
        if (options.readOnly) {
            // At depth 0 there is no transaction to nest in, so the query gets one of its own.
            // Deeper down a BEGIN would not nest, and a plain SET TRANSACTION READ ONLY would stay
            // in force for the caller's later writes.
            const bool outer = m_depth == 0;
            Exec(outer ? "BEGIN READ ONLY" : "SAVEPOINT read_only; SET TRANSACTION READ ONLY");
            try {
                ResultSet result = Execute(sql, parameters, options);
                // Rolling back after success loses nothing: the query could not write, and its
                // rows have already been copied into result.
                Exec(outer ? "COMMIT" : "ROLLBACK TO SAVEPOINT read_only; RELEASE read_only");
                return result;
            } catch (...) {
                // The quiet variant is used so that a failing clean-up, for instance on a broken
                // connection, does not replace the error being reported.
                ExecQuietly(outer ? "ROLLBACK"
                                  : "ROLLBACK TO SAVEPOINT read_only; RELEASE read_only");
                throw;
            }
        }
        // Without an open transaction the server commits each statement by itself, so no savepoint
        // is needed, nor would one be accepted.
        if (m_depth == 0) {
            return Execute(sql, parameters, options);
        }
        // Inside a transaction every statement has its own savepoint: a failing one is undone
        // alone and the transaction goes on with the work before it.
        Exec("SAVEPOINT statement");
        try {
            ResultSet result = Execute(sql, parameters, options);
            Exec("RELEASE SAVEPOINT statement");
            return result;
        } catch (...) {
            // Rolling back to a savepoint leaves the savepoint in place, so it is released as
            // well; otherwise each failed statement would leave one behind until the transaction
            // ends.
            ExecQuietly("ROLLBACK TO SAVEPOINT statement; RELEASE SAVEPOINT statement");
            throw;
        }
    }

    // Learns the result columns by preparing the statement without running it, so it has no effect
    // on data and needs no parameter values. The names and types come from ColumnsOf, as they do
    // for a real run.
    std::vector<ResultColumn> Describe(const std::string& sql) override {
        size_t count = 0;
        const std::string text = NumberedMarkers(TranslateForServer(sql).text, count);
        // The empty name selects the unnamed statement, which the next prepare replaces, so
        // nothing has to be deallocated. No parameter types are passed; the server works them out
        // from the context.
        Result prepared(PQprepare(m_connection.get(), "", text.c_str(), 0, nullptr));
        Check(prepared.get());
        Result described(PQdescribePrepared(m_connection.get(), ""));
        Check(described.get());
        // ColumnsOf may send queries of its own, which overwrite the unnamed statement. By now the
        // description is held on the client, so that does not matter.
        return ColumnsOf(described.get());
    }

    // The server has no row ids; keys come back through the table's key columns.
    int64_t LastInsertRowId() override { return 0; }

    // Level 1 opens the real transaction, and deeper levels are savepoints named by their number,
    // so level 2 is level_2. m_depth changes only after the server has agreed; Run and InOneStep
    // choose between transaction and savepoint by it.
    void Begin(int level) override {
        Exec(level == 1 ? std::string("BEGIN") : "SAVEPOINT level_" + std::to_string(level));
        m_depth = level;
    }
    // Committing an inner level only merges its work into the level around it; the work becomes
    // permanent with level 1.
    void Commit(int level) override {
        Exec(level == 1 ? std::string("COMMIT")
                        : "RELEASE SAVEPOINT level_" + std::to_string(level));
        m_depth = level - 1;
    }
    // An inner rollback undoes the work since that level's savepoint and then removes the
    // savepoint, so the outer level goes on and the same number can be used again by Begin.
    void Rollback(int level) override {
        if (level == 1) {
            Exec("ROLLBACK");
        } else {
            Exec("ROLLBACK TO SAVEPOINT level_" + std::to_string(level) +
                 "; RELEASE SAVEPOINT level_" + std::to_string(level));
        }
        m_depth = level - 1;
    }

    // Ignores letter case on both sides and looks only in the current schema. The information
    // schema lists just the tables the login has some right to, so one without any rights reads as
    // absent.
    bool HasTable(const std::string& table) override {
        const DbValue args[] = {table};
        return !Execute("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                        "current_schema() AND lower(table_name) = lower(?)",
                        args, {})
                    .rows.empty();
    }

    // Follows the same rules as HasTable, with the column name compared without regard to case as
    // well.
    bool HasColumn(const std::string& table, const std::string& column) override {
        const DbValue args[] = {table, column};
        return !Execute("SELECT 1 FROM information_schema.columns WHERE table_schema = "
                        "current_schema() AND lower(table_name) = lower(?) AND "
                        "lower(column_name) = lower(?)",
                        args, {})
                    .rows.empty();
    }

    // Yields the primary key's columns in the order of the key, not of the table: a key declared
    // as (b, a) returns b first. A table that does not exist and one without a key end in the same
    // error, because both give no rows.
    TableKey KeyOf(const std::string& table) override {
        const DbValue args[] = {table};
        TableKey key;
        for (auto& row :
             Execute("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                     "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON "
                     "a.attrelid = c.oid AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND "
                     "n.nspname = current_schema() AND lower(c.relname) = lower(?) "
                     "ORDER BY array_position(i.indkey, a.attnum)",
                     args, {})
                 .rows) {
            key.columns.push_back(std::get<std::string>(row[0]));
        }
        if (key.columns.empty()) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "'" + table +
                                    "' has no primary key; its rows cannot be changed through a "
                                    "recordset");
        }
        return key;
    }

    bool ReadOnly() const override { return m_readOnly; }

    // Tables and columns made through the catalogue are kept under their folded (lower-case)
    // names, as unquoted names in statements are; the declared spelling is their comment.
    std::vector<TableInfo> ListTables() override {
        std::vector<TableInfo> tables;
        for (auto& row : Execute("SELECT c.relname, c.relkind, obj_description(c.oid, 'pg_class') "
                                 "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relkind IN "
                                 "('r', 'v', 'p') ORDER BY c.oid",
                                 {}, {})
                             .rows) {
            // The second field tells views apart: relkind is "v" for a view, "r" for an ordinary
            // and "p" for a partitioned table. The third is the comment, which may be NULL;
            // Declared then falls back to the stored name.
            tables.push_back({Declared(std::get<std::string>(row[0]), row[2]),
                              std::get<std::string>(row[1]) == "v"});
        }
        return tables;
    }

    std::vector<ColumnInfo> ListColumns(const std::string& table) override {
        // Resolved first, so the query can compare exactly, and an unknown table raises an error
        // instead of returning an empty list.
        const std::string name = TableName(table);
        const DbValue args[] = {name};
        std::vector<ColumnInfo> columns;
        // The casts to int8 are needed: Value yields an integer only for the integer and boolean
        // types it knows, and an uncast oid would arrive as text and make std::get<int64_t> below
        // throw. The column positions are fixed too, as the loop reads the fields by number.
        for (auto& row :
             Execute("SELECT a.attname, a.atttypid::int8, a.atttypmod::int8, a.attnotnull, "
                     "a.attidentity <> '', col_description(c.oid, a.attnum), t.typname, "
                     "t.typtype, EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid "
                     "AND k.conname = c.relname || '.' || a.attname || '.present') "
                     "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                     "JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = "
                     "a.atttypid WHERE n.nspname = current_schema() AND c.relname = ? AND "
                     "a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                     args, {})
                 .rows) {
            ColumnInfo column;
            column.name = Declared(std::get<std::string>(row[0]), row[5]);
            // A byte column is a domain over smallint, so its type id differs from schema to
            // schema and cannot be a constant. It is recognised by being a domain ("d") with the
            // name EnsureTinyInt gives it.
            const bool tinyint = std::get<std::string>(row[7]) == "d" &&
                                 std::get<std::string>(row[6]) == kTinyIntDomain;
            column.declaredType = tinyint
                                      ? std::string("TINYINT")
                                      : DeclaredType(static_cast<Oid>(std::get<int64_t>(row[1])),
                                                     static_cast<int>(std::get<int64_t>(row[2])));
            column.autoIncrement = std::get<int64_t>(row[4]) != 0;
            // A column is required either through NOT NULL or through the ".present" check that
            // AddColumn creates; looking at the first alone would report columns added later as
            // nullable.
            column.nullable = std::get<int64_t>(row[3]) == 0 && std::get<int64_t>(row[8]) == 0;
            columns.push_back(std::move(column));
        }
        return columns;
    }

    std::vector<IndexInfo> ListIndexes(const std::string& table) override {
        const DbValue args[] = {TableName(table)};
        std::vector<IndexInfo> indexes;
        for (auto& row : Execute("SELECT ic.relname, a.attname FROM pg_index x JOIN pg_class ic "
                                 "ON ic.oid = x.indexrelid JOIN pg_class tc ON tc.oid = "
                                 "x.indrelid JOIN pg_namespace n ON n.oid = tc.relnamespace "
                                 "JOIN pg_attribute a ON a.attrelid = tc.oid AND a.attnum = "
                                 "ANY(x.indkey) WHERE n.nspname = current_schema() AND "
                                 "tc.relname = ? AND NOT x.indisprimary ORDER BY ic.oid, "
                                 "array_position(x.indkey, a.attnum)",
                                 args, {})
                             .rows) {
            const auto& name = std::get<std::string>(row[0]);
            // The query returns one row per index column, with the rows of an index next to each
            // other, so a change of name starts a new entry. The rows (i1, a), (i1, b), (i2, a)
            // become i1 with a and b, and i2 with a.
            if (indexes.empty() || indexes.back().name != name) {
                indexes.push_back({name, {}});
            }
            indexes.back().columns.push_back(std::get<std::string>(row[1]));
        }
        return indexes;
    }

    void CreateTable(const std::string& table,
                     const std::vector<ColumnDeclaration>& columns) override {
        if (columns.empty()) {
            throw DatabaseError(adErrInvalidArgument,
                                "the table '" + table + "' needs at least one column");
        }
        // The limit follows from Definition, which makes an automatically numbered column the
        // primary key, and a table can have only one.
        if (std::count_if(columns.begin(), columns.end(),
                          [](const ColumnDeclaration& c) { return c.autoIncrement; }) > 1) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "a table has at most one automatically numbered column");
        }
        const std::string name = QuoteName(Folded(table));
        std::string sql = "CREATE TABLE " + name + " (";
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i == 0 ? "" : ", ") + Definition(columns[i]);
        }
        sql += ")";
        // The order inside matters: the byte domain must exist before the table uses it, and the
        // comments need the table. Should one of them fail, the whole step is undone, so no table
        // is left without its declared spellings.
        InOneStep([&] {
            EnsureTinyInt(columns);
            Execute(sql, {}, {});
            Comment("TABLE " + name, table);
            for (const auto& column : columns) {
                Comment("COLUMN " + name + "." + QuoteName(Folded(column.name)), column.name);
            }
        });
    }

    // The column goes in as nullable, and a separate check enforces the requirement, because
    // PostgreSQL rejects ADD COLUMN ... NOT NULL without a default when the table has rows.
    void AddColumn(const std::string& table, const ColumnDeclaration& column) override {
        if (column.autoIncrement) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "an automatically numbered column cannot be added to a table "
                                "that exists ('" +
                                    column.name + "')");
        }
        const std::string folded = TableName(table);
        const std::string name = QuoteName(folded);
        const std::string columnName = QuoteName(Folded(column.name));
        ColumnDeclaration added = column;
        added.notNull = false;
        // A required column added to a table with rows: new and changed rows need a value,
        // the rows there keep their null.
        std::string sql = "ALTER TABLE " + name + " ADD COLUMN " + Definition(added);
        // NOT VALID makes the server skip the rows already there. The name is a contract with
        // ListColumns, which searches for table, column and "present" joined by dots: a required
        // column due in orders gets orders.due.present. Changing the pattern in one place only
        // would make such columns show as nullable.
        if (column.notNull) {
            sql += ", ADD CONSTRAINT " +
                   QuoteName(folded + "." + Folded(column.name) + ".present") + " CHECK (" +
                   columnName + " IS NOT NULL) NOT VALID";
        }
        InOneStep([&] {
            EnsureTinyInt({column});
            Execute(sql, {}, {});
            Comment("COLUMN " + name + "." + columnName, column.name);
        });
    }

    void DropColumn(const std::string& table, const std::string& column) override {
        // The server drops the column's indexes and checks with it.
        Execute("ALTER TABLE " + QuoteName(TableName(table)) + " DROP COLUMN " +
                    QuoteName(FoldedColumn(table, column)),
                {}, {});
    }

    // TableName raises the error for an unknown table. No CASCADE is given, so the server refuses
    // while other objects, such as a view, depend on the table.
    void DropTable(const std::string& table) override {
        Execute("DROP TABLE " + QuoteName(TableName(table)), {}, {});
    }

    void DropIndex(const std::string& index) override {
        Execute("DROP INDEX " + QuoteName(index), {}, {});
    }

private:
    // Takes the message from the result when it has one and from the connection otherwise. A dead
    // connection outranks the SQLSTATE, so callers learn that the session is lost rather than that
    // one statement failed.
    [[noreturn]] void Fail(const PGresult* result) {
        const char* state =
            result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string message = Trimmed(result != nullptr && *PQresultErrorMessage(result)
                                                ? PQresultErrorMessage(result)
                                                : PQerrorMessage(m_connection.get()));
        if (PQstatus(m_connection.get()) != CONNECTION_OK) {
            throw DatabaseError(adErrInvalidConnection, message);
        }
        // Errors raised by libpq itself carry no SQLSTATE; the null test comes first because a
        // string_view must not be built from a null pointer.
        throw DatabaseError(state != nullptr ? CodeOf(state) : E_FAIL, message);
    }

    // A null result, which libpq returns when it runs out of memory or cannot send, is treated as
    // a fatal error. Success has two forms: a command without rows and a query with them, even if
    // it found none.
    void Check(const PGresult* result) {
        const auto status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            Fail(result);
        }
    }

    // Session statements of the stand-in itself (no parameters, never from outside).
    void Exec(const std::string& sql) {
        // PQexec accepts several statements separated by ";", which PQexecParams in Execute does
        // not; the paired rollback and release commands depend on that.
        Result result(PQexec(m_connection.get(), sql.c_str()));
        Check(result.get());
    }
    // Meant for catch blocks: it neither throws nor reports, so the exception in flight stays the
    // one the caller sees. The Result still frees what the server answered.
    void ExecQuietly(const std::string& sql) noexcept {
        Result result(PQexec(m_connection.get(), sql.c_str()));
    }

    // The server is asked only when the number changes, which saves a round trip per statement. It
    // expects milliseconds, so 30 is sent as 30000, and 0 switches the limit off. The product is
    // taken in 64 bits, as a 32-bit one would overflow above 2147483 seconds.
    void SetTimeout(LONG seconds) {
        if (seconds != m_timeout) {
            Exec("SET statement_timeout = " + std::to_string(static_cast<int64_t>(seconds) * 1000));
            m_timeout = seconds;
        }
    }

    // Sends one statement with its parameters and copies the whole answer, so the ResultSet does
    // not depend on libpq memory. It neither translates the text nor opens a savepoint; that is
    // Run's part. Callers within the class pass text already in the server's dialect, with "?"
    // markers.
    ResultSet Execute(const std::string& sql, std::span<const DbValue> parameters,
                      const RunOptions& options) {
        size_t count = 0;
        const std::string text = NumberedMarkers(sql, count);
        if (count != parameters.size()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "the statement has " + std::to_string(count) +
                                                          " parameter markers but " +
                                                          std::to_string(parameters.size()) +
                                                          " values were given");
        }
        // Values go as text in the server's input form, binary values as bytes; the server
        // gives each the type its place in the statement needs.
        std::vector<std::string> texts(parameters.size());
        // values holds pointers into texts, so texts is given its full size at once and must not
        // grow afterwards. The other vectors start at zero, which libpq reads as text format and
        // as a type for the server to infer.
        std::vector<const char*> values(parameters.size());
        std::vector<int> lengths(parameters.size());
        std::vector<int> formats(parameters.size());
        std::vector<Oid> types(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            const DbValue& value = parameters[i];
            if (std::holds_alternative<std::monostate>(value)) {
                // A null pointer is how libpq is told of SQL NULL; an empty string would be sent
                // as empty text.
                values[i] = nullptr;
                continue;
            }
            if (const auto* n = std::get_if<int64_t>(&value)) {
                texts[i] = std::to_string(*n);
            } else if (const auto* d = std::get_if<double>(&value)) {
                char buffer[40];
                // Seventeen significant digits bring a double back exactly; 0.1 goes out as
                // 0.10000000000000001.
                std::snprintf(buffer, sizeof buffer, "%.17g", *d);
                texts[i] = buffer;
            } else if (const auto* s = std::get_if<std::string>(&value)) {
                texts[i] = *s;
            } else {
                const auto& blob = std::get<Blob>(value);
                // The string serves as a plain byte buffer. In binary format libpq goes by the
                // length, not a terminator, so zero bytes inside the blob are sent as well.
                texts[i].assign(blob.begin(), blob.end());
                formats[i] = 1;
                types[i] = kByteaOid;
            }
            values[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        // The last argument asks for results in text form, which is what Value parses; binary
        // results would break its conversions.
        Result result(PQexecParams(m_connection.get(), text.c_str(),
                                   static_cast<int>(parameters.size()), types.data(), values.data(),
                                   lengths.data(), formats.data(), 0));
        Check(result.get());
        ResultSet set;
        // Decided by the answer, not by the statement's first word: a SELECT without matches is
        // still a query, and so is an INSERT with a RETURNING clause.
        set.isQuery = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
        if (!set.isQuery) {
            const char* affected = PQcmdTuples(result.get());
            // Commands without a row count, such as CREATE TABLE, give an empty string here and
            // are reported as 0 rows.
            set.rowsAffected = affected != nullptr && *affected ? std::atoll(affected) : 0;
            return set;
        }
        set.columns = ColumnsOf(result.get());
        // Without wantRows only the copying is skipped; the statement has run in full and its
        // columns are reported.
        if (!options.wantRows) {
            return set;
        }
        const int rows = PQntuples(result.get());
        const int fields = PQnfields(result.get());
        set.rows.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            std::vector<DbValue> row;
            row.reserve(static_cast<size_t>(fields));
            for (int f = 0; f < fields; ++f) {
                row.push_back(Value(result.get(), r, f));
            }
            set.rows.push_back(std::move(row));
        }
        return set;
    }

    // Maps one text field to its storage form by the server's type id. NULL has to be tested
    // first, since libpq returns an empty string for it, which would look like empty text.
    static DbValue Value(const PGresult* result, int row, int field) {
        if (PQgetisnull(result, row, field) != 0) {
            return std::monostate{};
        }
        const std::string_view text(PQgetvalue(result, row, field),
                                    static_cast<size_t>(PQgetlength(result, row, field)));
        switch (PQftype(result, field)) {
        case kBoolOid:
            // Booleans arrive as "t" or "f" and are kept as 1 or 0, the form ToVariant expects for
            // a BOOLEAN column.
            return int64_t{text == "t" ? 1 : 0};
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
            return static_cast<int64_t>(std::strtoll(std::string(text).c_str(), nullptr, 10));
        case kFloat4Oid:
        case kFloat8Oid:
        case kNumericOid:
            // Exact decimals share the path of floating-point numbers, so digits beyond a double's
            // precision are rounded.
            return std::strtod(std::string(text).c_str(), nullptr);
        case kByteaOid:
            return HexBytes(text);
        // The server writes identifiers in lower case without braces. Braces and upper case are
        // added so that the value has the same form ParameterValue gives a GUID, and the two
        // compare equal as text.
        case kUuidOid: {
            std::string guid = "{";
            for (const char c : text) {
                guid.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            }
            return guid + "}";
        }
        default:
            // Dates and times stay text here; ToVariant parses them later, relying on the ISO date
            // style requested when the session was opened.
            return std::string(text);
        }
    }

    // The declared type of a result column, in the names the value table reads.
    static std::string DeclaredType(Oid type, int modifier) {
        // The names returned must be ones ColumnTypeOf knows. A type not listed here gives an
        // empty name, and its values are then handed out as they are stored.
        switch (type) {
        case kBoolOid:
            return "BOOLEAN";
        case kInt2Oid:
            return "SMALLINT";
        case kInt4Oid:
            return "INTEGER";
        case kInt8Oid:
            return "BIGINT";
        case kFloat4Oid:
        case kFloat8Oid:
        case kNumericOid:
            return "DOUBLE";
        case kByteaOid:
            return "BLOB";
        case kTextOid:
            return "TEXT";
        case kVarcharOid:
            // The modifier includes the header: 54 means VARCHAR(50). Without a declared length
            // the server sends -1, so the size is left out and ColumnTypeOf supplies its default.
            return modifier > kVarlenaHeader
                       ? "VARCHAR(" + std::to_string(modifier - kVarlenaHeader) + ")"
                       : "VARCHAR";
        case kBpcharOid:
            return modifier > kVarlenaHeader
                       ? "CHAR(" + std::to_string(modifier - kVarlenaHeader) + ")"
                       : "CHAR";
        case kDateOid:
        case kTimestampOid:
        case kTimestampTzOid:
            return "TIMESTAMP";
        case kUuidOid:
            return "GUID";
        default:
            return {};
        }
    }

    std::vector<ResultColumn> ColumnsOf(const PGresult* result) {
        std::vector<ResultColumn> columns;
        const int count = PQnfields(result);
        for (int i = 0; i < count; ++i) {
            ResultColumn column;
            column.name = PQfname(result, i);
            column.declaredType = DeclaredType(PQftype(result, i), PQfmod(result, i));
            const Oid table = PQftable(result, i);
            const int number = PQftablecol(result, i);
            // Computed columns have no source table, and system columns have no positive number;
            // both keep just the name and type from the result. For the others Source may send a
            // query, which is possible here because the result is already complete on the client.
            if (table != InvalidOid && number > 0) {
                const auto& source = Source(table, number);
                column.table = source.table;
                column.origin = source.column;
                // A column read under its own name comes back in its declared spelling.
                if (column.name == source.column && !source.declared.empty()) {
                    column.name = source.declared;
                }
            }
            columns.push_back(std::move(column));
        }
        return columns;
    }

    // The table and column name of a result column's source, read once per session.
    static constexpr const char* kTinyIntDomain = "tinyint";

    // Lowers single bytes, to arrive at the name the server gives an unquoted identifier;
    // CreateTable and AddColumn use it for names they then quote.
    static std::string Folded(std::string_view name) {
        std::string result(name);
        for (char& c : result) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return result;
    }

    // The declared spelling kept as the comment, when it is the name in another letter case.
    static std::string Declared(const std::string& name, const DbValue& comment) {
        // A comment may be missing or may be an ordinary remark, so it counts only when it equals
        // the name apart from letter case: "OrderId" is accepted for orderid, "key of the order"
        // is not.
        const auto* text = std::get_if<std::string>(&comment);
        return text != nullptr && EqualNoCase(*text, name) ? *text : name;
    }

    // The table's name as the server keeps it; DB_E_ERRORSINCOMMAND for none.
    std::string TableName(const std::string& table) {
        // The table goes in twice: once to match without case, once to sort. True sorts above
        // false in descending order, so with both Orders and orders present, the exact spelling
        // wins.
        const auto found = Execute("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                   "n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                   "AND c.relkind IN ('r', 'v', 'p') AND lower(c.relname) = "
                                   "lower(?) ORDER BY c.relname = ? DESC LIMIT 1",
                                   std::vector<DbValue>{table, table}, {});
        if (found.rows.empty()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "relation \"" + table + "\" does not exist");
        }
        return std::get<std::string>(found.rows[0][0]);
    }

    // The column's name as kept (its declared spelling may differ only in letter case).
    std::string FoldedColumn(const std::string& table, const std::string& declared) {
        const DbValue args[] = {TableName(table), declared};
        const auto found = Execute("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON "
                                   "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
                                   "c.relnamespace WHERE n.nspname = current_schema() AND "
                                   "c.relname = ? AND lower(a.attname) = lower(?) AND a.attnum > 0 "
                                   "AND NOT a.attisdropped",
                                   args, {});
        // An unknown column is returned as given, so the statement built with it fails on the
        // server, whose error then names the column.
        return found.rows.empty() ? declared : std::get<std::string>(found.rows[0][0]);
    }

    // The column's definition by its ADO type.
    static std::string Definition(const ColumnDeclaration& column) {
        std::string type;
        switch (column.type) {
        case adSmallInt:
            type = "smallint";
            break;
        case adInteger:
            type = "integer";
            break;
        case adDouble:
            type = "double precision";
            break;
        case adDate:
        case adDBTimeStamp:
            type = "timestamp";
            break;
        case adBoolean:
            type = "boolean";
            break;
        case adUnsignedTinyInt:
            // The type must already exist in the schema when the statement runs, so a caller of
            // Definition runs EnsureTinyInt first.
            type = kTinyIntDomain;
            break;
        case adBigInt:
            type = "bigint";
            break;
        case adGUID:
            type = "uuid";
            break;
        case adVarWChar:
            // Rejected here so that the error names the column; the server does not accept a
            // varchar length below 1.
            if (column.definedSize <= 0) {
                throw DatabaseError(adErrInvalidArgument,
                                    "the text column '" + column.name + "' needs a positive size");
            }
            type = "varchar(" + std::to_string(column.definedSize) + ")";
            break;
        case adLongVarWChar:
            type = "text";
            break;
        case adVarBinary:
        case adLongVarBinary:
            type = "bytea";
            break;
        default:
            throw DatabaseError(adErrFeatureNotAvailable,
                                "the column '" + column.name + "' has a type (" +
                                    std::to_string(column.type) + ") that is not offered");
        }
        std::string definition = QuoteName(Folded(column.name)) + " " + type;
        if (column.autoIncrement) {
            if (column.type != adInteger) {
                throw DatabaseError(adErrFeatureNotAvailable,
                                    "only an integer column is numbered automatically ('" +
                                        column.name + "')");
            }
            // BY DEFAULT still accepts a number supplied by the statement, where ALWAYS would
            // refuse it. NOT NULL need not be added, because a primary key implies it.
            return definition + " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
        }
        return column.notNull ? definition + " NOT NULL" : definition;
    }

    // A byte column is a small integer held to 0..255, by a type of the schema's own.
    void EnsureTinyInt(const std::vector<ColumnDeclaration>& columns) {
        // Tables without a byte column leave the schema untouched.
        if (std::none_of(columns.begin(), columns.end(),
                         [](const ColumnDeclaration& c) { return c.type == adUnsignedTinyInt; })) {
            return;
        }
        const DbValue args[] = {std::string(kTinyIntDomain)};
        // Looked up first because CREATE DOMAIN has no IF NOT EXISTS form, and a failure would
        // undo the surrounding step. Once created, the domain serves later tables of the schema
        // too.
        if (Execute("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                    "WHERE n.nspname = current_schema() AND t.typname = ?",
                    args, {})
                .rows.empty()) {
            Execute(std::string("CREATE DOMAIN ") + kTinyIntDomain +
                        " AS smallint CHECK (VALUE BETWEEN 0 AND 255)",
                    {}, {});
        }
    }

    // COMMENT takes no parameters, so the text is written as a literal with its quotes doubled:
    // Driver's becomes 'Driver''s'. A question mark in the text is left alone, since
    // NumberedMarkers passes over literals.
    void Comment(const std::string& what, const std::string& declared) {
        std::string literal = "'";
        for (const char c : declared) {
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        }
        Execute("COMMENT ON " + what + " IS " + literal + "'", {}, {});
    }

    // Several statements that stand or fall together.
    template <typename Body> void InOneStep(Body&& body) {
        // Inside a caller's transaction a savepoint is used, so a failed change to the catalogue
        // leaves the earlier work intact. The choice is made again at each stage, so body must not
        // change m_depth.
        Exec(m_depth == 0 ? "BEGIN" : "SAVEPOINT catalogue_change");
        try {
            body();
            Exec(m_depth == 0 ? "COMMIT" : "RELEASE SAVEPOINT catalogue_change");
        } catch (...) {
            ExecQuietly(m_depth == 0 ? "ROLLBACK"
                                     : "ROLLBACK TO SAVEPOINT catalogue_change; RELEASE "
                                       "SAVEPOINT catalogue_change");
            throw;
        }
    }

    struct ColumnSource {
        std::string table;    // as kept
        std::string column;   // as kept
        std::string declared; // the column's declared spelling, when it has one
    };
    // Returns the names behind a result column, asking the server only for pairs not seen before.
    // It calls PQexecParams directly on purpose: Execute would describe this query's own columns
    // through ColumnsOf, which would call Source again, without end.
    const ColumnSource& Source(Oid table, int number) {
        const auto key = std::make_pair(table, number);
        auto found = m_sources.find(key);
        if (found != m_sources.end()) {
            return found->second;
        }
        const std::string oid = std::to_string(table);
        const std::string column = std::to_string(number);
        const char* values[] = {oid.c_str(), column.c_str()};
        Result result(PQexecParams(m_connection.get(),
                                   "SELECT c.relname, a.attname, col_description(c.oid, a.attnum) "
                                   "FROM pg_class c JOIN pg_attribute "
                                   "a ON a.attrelid = c.oid WHERE c.oid = $1::oid AND a.attnum = "
                                   "$2::int2",
                                   2, nullptr, values, nullptr, nullptr, 0));
        ColumnSource source;
        // A failed lookup raises no error; it yields empty names, and ColumnsOf then keeps the
        // column's own name from the result.
        if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1) {
            source.table = PQgetvalue(result.get(), 0, 0);
            source.column = PQgetvalue(result.get(), 0, 1);
            if (PQgetisnull(result.get(), 0, 2) == 0 &&
                EqualNoCase(PQgetvalue(result.get(), 0, 2), source.column)) {
                source.declared = PQgetvalue(result.get(), 0, 2);
            }
        }
        // The reference stays valid as the cache grows, because a std::map does not move its
        // elements on insertion.
        return m_sources.emplace(key, std::move(source)).first->second;
    }

    Connection m_connection;
    bool m_readOnly;
    int m_depth = 0;    // the open transaction's nesting level
    LONG m_timeout = 0; // the statement time-out set on the server, in seconds
    // Keyed by table id and column number, as libpq reports them for a result column; filled by
    // Source.
    std::map<std::pair<Oid, int>, ColumnSource> m_sources;
};

} // namespace

// Translates the connection string's keys into libpq parameters, connects, and either returns a
// session owning the connection or throws adErrInvalidConnection. A parameter is added only when
// the string gives a value for it, so libpq's own defaults fill the rest.
std::unique_ptr<Session> OpenPostgresSession(const ConnectionString& items,
                                             const SessionSettings& settings) {
    std::vector<std::pair<std::string, std::string>> parameters;
    // Precedence follows the list given here, not the order in the string: with both "Server" and
    // "Data Source" present, "Data Source" is taken.
    auto first = [&](std::initializer_list<const char16_t*> keys) -> std::optional<std::string> {
        for (const auto* key : keys) {
            if (auto value = items.Find(key)) {
                return com::ToUtf8(*value);
            }
        }
        return std::nullopt;
    };
    if (auto source = first({u"Data Source", u"Server"})) {
        // "host,port"; a value that begins with "/" names the folder of the server's socket.
        const size_t comma = source->rfind(',');
        // "db1,5433" is split into host db1 and port 5433. A socket folder is passed on whole,
        // since a comma in its path does not introduce a port.
        if (comma != std::string::npos && (*source)[0] != '/') {
            parameters.emplace_back("host", source->substr(0, comma));
            parameters.emplace_back("port", source->substr(comma + 1));
        } else {
            parameters.emplace_back("host", *source);
        }
    }
    if (auto database = first({u"Initial Catalog", u"Database"})) {
        parameters.emplace_back("dbname", *database);
    }
    if (auto user = first({u"User ID", u"UID"})) {
        parameters.emplace_back("user", *user);
    }
    // Integrated security passes no password: the password file or the peer's own login serve.
    const bool integrated = IsTrueValue(items.Find(u"Integrated Security")) ||
                            IsTrueValue(items.Find(u"Trusted_Connection"));
    if (!integrated) {
        // An empty password is treated as absent, so libpq can still turn to its other sources.
        if (auto password = first({u"Password", u"PWD"}); password && !password->empty()) {
            parameters.emplace_back("password", *password);
        }
    }
    LONG timeout = settings.connectionTimeoutSeconds;
    if (auto given = first({u"Connect Timeout"})) {
        // The string's own value overrides the setting. Text that is not a number reads as 0, and
        // with 0 or less no limit is passed to libpq.
        timeout = static_cast<LONG>(std::atol(given->c_str()));
    }
    if (timeout > 0) {
        parameters.emplace_back("connect_timeout", std::to_string(timeout));
    }
    const auto readOnlyValue = items.Find(u"FORCEREADONLY");
    const bool readOnly = readOnlyValue && EqualNoCase(com::ToUtf8(*readOnlyValue), "TRUE");
    // The date style is fixed here rather than left to the server's configuration, because
    // ParseDateText understands only the year-month-day order.
    std::string options = "-c DateStyle=ISO -c IntervalStyle=postgres";
    if (readOnly) {
        // Makes each transaction on this connection start read-only, including the implicit one
        // around a single statement.
        options += " -c default_transaction_read_only=on";
    }
    parameters.emplace_back("options", options);
    // Text is kept as UTF-8 in DbValue, so the server is told to convert to and from it whatever
    // the database's own encoding.
    parameters.emplace_back("client_encoding", "UTF8");
    parameters.emplace_back("application_name", "cartavion");
    std::vector<const char*> keys;
    std::vector<const char*> values;
    // The two arrays only point into the strings of parameters, so they are built once the list is
    // complete; adding to it later could move the strings. libpq finds the end by the null entry
    // in keys.
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 turns off the expansion of dbname, so a database name containing "=" is taken
    // literally instead of being read as further connection parameters.
    Connection connection(PQconnectdbParams(keys.data(), values.data(), 0));
    if (connection != nullptr) {
        // Server notices (a table dropped that was not there) are not failures; they are
        // not printed either.
        PQsetNoticeProcessor(
            connection.get(), [](void*, const char*) {}, nullptr);
    }
    // A null pointer means memory ran out; other failures return an object that holds the message.
    // The text is copied into the exception before the Connection is released.
    if (connection == nullptr || PQstatus(connection.get()) != CONNECTION_OK) {
        // libpq's own text names the server and the reason, never the password.
        throw DatabaseError(adErrInvalidConnection,
                            "the server database cannot be opened: " +
                                Trimmed(connection != nullptr ? PQerrorMessage(connection.get())
                                                              : "out of memory"));
    }
    return std::make_unique<PostgresSession>(std::move(connection), readOnly);
}

} // namespace ado
