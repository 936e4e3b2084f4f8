#pragma once
// The seam between the database access objects and an engine. The objects (connection,
// command, recordset) hold one Session per open connection and talk to the engine only
// through it; an engine is added by a new Session class and a line in OpenSession.
//
// Every failure throws DatabaseError with the result code of the common table (syntax or
// unknown name DB_E_ERRORSINCOMMAND, constraint DB_E_INTEGRITYVIOLATION, busy/locked/
// deadlock DB_E_RETRYLATER, connection not opened or lost adErrInvalidConnection, refused
// read-only statement E_ACCESSDENIED, time-out DB_E_ABORTLIMITREACHED, a statement past the
// memory limit E_OUTOFMEMORY) and the engine's text.
//
// Threads: a session serialises its callers with its own mutex (Lock()); the objects take
// it around every call, so two threads that share one connection never interleave inside it.

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DbValue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ado {

struct ResultColumn {
    std::string name;         // as the statement names it
    std::string declaredType; // "" for expressions
    std::string table;        // the table it comes from ("" for expressions)
    std::string origin;       // the table's column name ("" for expressions)
};

struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<DbValue>> rows;
    bool isQuery = false;     // the statement returns rows (even when there are none)
    int64_t rowsAffected = 0; // for statements that change rows
};

struct RunOptions {
    bool readOnly = false; // refuse (E_ACCESSDENIED) anything but one query that writes nothing
    bool wantRows = true;  // false: rows are not collected (adExecuteNoRecords)
    // 0: no limit. The file engine ends a statement within about a second of its limit (a
    // value that one function is making when the limit passes is finished first), and also a
    // wait for another connection's lock.
    LONG timeoutSeconds = 0;
};

// The key by which an updatable recordset finds its rows again.
struct TableKey {
    std::vector<std::string> columns; // primary key columns; empty when rowid serves
    bool rowid = false;               // the key is the engine's row id ("rowid")
    bool hasRowid = false;            // rows can be found again by row id after an insert
};

// What the catalogue knows of a table, a column and an index.
struct TableInfo {
    std::string name; // as declared
    bool view = false;
};

struct ColumnInfo {
    std::string name;         // as declared
    std::string declaredType; // as declared ("VARCHAR(50)")
    bool nullable = true;
    bool autoIncrement = false;
};

struct IndexInfo {
    std::string name;                 // as the database keeps it
    std::vector<std::string> columns; // in index order
};

// A column to create (data definition objects).
struct ColumnDeclaration {
    std::string name;
    DataTypeEnum type = adVarWChar;
    LONG definedSize = 0;
    bool notNull = false;
    bool autoIncrement = false;
};

class Session {
public:
    virtual ~Session() = default;

    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_mutex); }

    // Runs one statement with positional parameters ("?").
    virtual ResultSet Run(const std::string& sql, std::span<const DbValue> parameters,
                          const RunOptions& options) = 0;
    // The columns a query would return, without running it.
    virtual std::vector<ResultColumn> Describe(const std::string& sql) = 0;
    // The key of the last row inserted by this session (the engine's row id).
    virtual int64_t LastInsertRowId() = 0;

    // Transactions: level 1 is the outer transaction, deeper levels are savepoints.
    virtual void Begin(int level) = 0;
    virtual void Commit(int level) = 0;
    virtual void Rollback(int level) = 0;

    virtual bool HasTable(const std::string& table) = 0;
    virtual bool HasColumn(const std::string& table, const std::string& column) = 0;
    // The table's key; an error (adErrFeatureNotAvailable) for a table that has none.
    virtual TableKey KeyOf(const std::string& table) = 0;
    virtual bool ReadOnly() const = 0;

    // The catalogue and its changes. Names are found without regard to letter case. An engine
    // that does not offer them fails with adErrFeatureNotAvailable.
    virtual std::vector<TableInfo> ListTables();
    // DB_E_ERRORSINCOMMAND for an unknown table.
    virtual std::vector<ColumnInfo> ListColumns(const std::string& table);
    virtual std::vector<IndexInfo> ListIndexes(const std::string& table);
    // adErrFeatureNotAvailable for a type without a column type here, or for an
    // auto-numbered column that cannot be made (two of them, or one added to a table).
    virtual void CreateTable(const std::string& table,
                             const std::vector<ColumnDeclaration>& columns);
    virtual void AddColumn(const std::string& table, const ColumnDeclaration& column);
    // Drops the indexes that name the column first.
    virtual void DropColumn(const std::string& table, const std::string& column);
    virtual void DropTable(const std::string& table);
    // The index by the name the database keeps it under.
    virtual void DropIndex(const std::string& index);

private:
    std::recursive_mutex m_mutex;
};

struct SessionSettings {
    LONG connectionTimeoutSeconds = 15;
};

// A backend for connection strings whose Provider starts with `provider` (letter case
// ignored); it is asked before the built-in engines. Test fakes register themselves this way,
// under a provider name of their own or under one that has no engine here (to see the
// statements a component writes for it). Any thread; the factory is called without locks
// held, on the thread that opens the connection.
using SessionFactory =
    std::function<std::unique_ptr<Session>(const ConnectionString&, const SessionSettings&)>;
// A token for UnregisterProvider.
int RegisterProvider(std::u16string provider, SessionFactory factory);
void UnregisterProvider(int token) noexcept;

// Opens the backend that the connection string names. Failures: adErrProviderNotFound naming
// the provider; adErrInvalidConnection for a database that cannot be opened.
std::unique_ptr<Session> OpenSession(const std::u16string& connectionString,
                                     const SessionSettings& settings);

// The engines.
std::unique_ptr<Session> OpenSqliteSession(const ConnectionString& items,
                                           const SessionSettings& settings);

// The server engine (SQL Server connection strings). Failures: adErrInvalidConnection with
// the server library's text (never a password).
std::unique_ptr<Session> OpenPostgresSession(const ConnectionString& items,
                                             const SessionSettings& settings);

// Makes a new, empty database file for a connection string of the file engine. Fails with
// STG_E_FILEALREADYEXISTS when the file exists, adErrFeatureNotAvailable for a connection
// string of another engine, adErrInvalidConnection when the file cannot be made.
void CreateDatabaseFile(const ConnectionString& items);

} // namespace ado
