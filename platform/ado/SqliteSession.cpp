// The file engine: SQLite databases for the Jet and embedded providers.

#include "platform/ado/Backend.h"
#include "platform/ado/SqlDialect.h"
#include "platform/base/Environment.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ado {
namespace {

// Two connections on one file (the road editor's core and its layer builder) wait for each
// other this long before a statement fails as busy.
constexpr int kBusyTimeoutMs = 10000;
// What one statement may hold in the engine's large blocks and in its collected rows, in MiB,
// unless the setting CARTAVION_SQLITE_MEMORY_LIMIT gives another positive number.
constexpr int64_t kDefaultMemoryLimitMiB = 1024;
constexpr int64_t kMiB = int64_t{1024} * 1024;
// Blocks from this size on are counted against the limit and refused after the time-out; the
// engine's many small blocks pass untouched.
constexpr int kLargeBlock = 64 * 1024;
// Virtual machine steps between two looks at the clock for the statement's time limit.
constexpr int kProgressSteps = 100;
constexpr std::array<char, 16> kSqliteHeader{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

HRESULT CodeOf(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
    case SQLITE_CONSTRAINT:
        return DB_E_INTEGRITYVIOLATION;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DB_E_RETRYLATER;
    case SQLITE_INTERRUPT:
        return DB_E_ABORTLIMITREACHED;
    case SQLITE_READONLY:
    case SQLITE_AUTH:
    case SQLITE_PERM:
        return E_ACCESSDENIED;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
        return adErrInvalidConnection;
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
        return E_OUTOFMEMORY;
    case SQLITE_ERROR:
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
        return DB_E_ERRORSINCOMMAND;
    default:
        return E_FAIL;
    }
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

bool IsConstraintWord(std::string_view upperWord) {
    static constexpr std::array<std::string_view, 11> kWords{
        "CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    for (const auto word : kWords) {
        if (EqualNoCase(upperWord, word)) {
            return true;
        }
    }
    return false;
}

// The column definition "name type constraints" with its type and null clause replaced by
// the new definition; its other constraints (key, default, checks of other kinds) stay. The
// column's own length and presence checks belong to the old type and go; a VARCHAR(n) type
// gets a length check of its own.
std::string ChangedColumnDefinition(std::string_view oldDefinition,
                                    const std::string& newDefinition) {
    const auto tokens = Tokenize(oldDefinition);
    std::string name;
    std::string constraints;
    size_t i = 0;
    auto skipBlank = [&](size_t from) {
        while (from < tokens.size() && (tokens[from].kind == TokenKind::kBlank ||
                                        tokens[from].kind == TokenKind::kComment)) {
            ++from;
        }
        return from;
    };
    i = skipBlank(i);
    if (i < tokens.size()) {
        name = std::string(tokens[i++].text);
    }
    const std::string column = Unquote(name);
    // The old type: words and a parenthesised size, up to the first constraint word.
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        if (depth == 0 && token.kind == TokenKind::kWord && IsConstraintWord(token.text)) {
            break;
        }
        if (token.text == "(") {
            ++depth;
        } else if (token.text == ")") {
            --depth;
        }
    }
    // The rest without its null clause and the column's own checks.
    for (; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        if (token.kind == TokenKind::kWord && EqualNoCase(token.text, "CHECK")) {
            const size_t open = skipBlank(i + 1);
            if (open < tokens.size() && tokens[open].text == "(") {
                size_t close = open;
                int level = 0;
                std::string body;
                for (; close < tokens.size(); ++close) {
                    if (tokens[close].text == "(") {
                        ++level;
                    } else if (tokens[close].text == ")" && --level == 0) {
                        break;
                    }
                    if (close != open) {
                        body += tokens[close].text;
                    }
                }
                if (IsColumnOwnCheck(body, column)) {
                    i = std::min(close, tokens.size() - 1);
                    continue;
                }
                for (size_t k = i; k <= close && k < tokens.size(); ++k) {
                    constraints += tokens[k].text;
                }
                i = std::min(close, tokens.size() - 1);
                continue;
            }
        }
        if (token.kind == TokenKind::kWord && EqualNoCase(token.text, "NOT")) {
            const size_t j = skipBlank(i + 1);
            if (j < tokens.size() && tokens[j].kind == TokenKind::kWord &&
                EqualNoCase(tokens[j].text, "NULL")) {
                i = j;
                continue;
            }
        }
        if (token.kind == TokenKind::kWord && EqualNoCase(token.text, "NULL")) {
            continue;
        }
        constraints += token.text;
    }
    std::string result = name + " " + newDefinition;
    const auto first = constraints.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        result += " " + constraints.substr(first);
    }
    if (const long length = VarcharLength(newDefinition); length > 0) {
        result += " " + LengthCheck(column, length);
    }
    return result;
}

// The column type of an ADO type, or "" for a type that has none here.
std::string ColumnTypeText(const ColumnDeclaration& column) {
    switch (column.type) {
    case adSmallInt:
        return "SMALLINT";
    case adInteger:
        return "INTEGER";
    case adDouble:
        return "DOUBLE";
    case adDate:
    case adDBTimeStamp:
        return "TIMESTAMP";
    case adBoolean:
        return "BOOLEAN";
    case adUnsignedTinyInt:
        return "TINYINT";
    case adBigInt:
        return "BIGINT";
    case adGUID:
        return "GUID";
    case adVarWChar:
        return "VARCHAR(" + std::to_string(column.definedSize) + ")";
    case adLongVarWChar:
        return "TEXT";
    case adVarBinary:
    case adLongVarBinary:
        return "BLOB";
    default:
        return {};
    }
}

// The column's definition in CREATE TABLE or ADD COLUMN (`added`: a NOT NULL column added to
// a table that exists gets presence triggers instead, since the engine wants a default for
// it and its existing rows have none).
std::string ColumnDefinition(const ColumnDeclaration& column, bool added) {
    const std::string type = ColumnTypeText(column);
    if (type.empty()) {
        throw DatabaseError(adErrFeatureNotAvailable,
                            "the column '" + column.name + "' has a type (" +
                                std::to_string(column.type) + ") that is not offered");
    }
    if (column.type == adVarWChar && column.definedSize <= 0) {
        throw DatabaseError(adErrInvalidArgument,
                            "the text column '" + column.name + "' needs a positive size");
    }
    std::string definition = QuoteName(column.name) + " " + type;
    if (column.autoIncrement) {
        if (column.type != adInteger) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "only an integer column is numbered automatically ('" +
                                    column.name + "')");
        }
        if (added) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "an automatically numbered column cannot be added to a table "
                                "that exists ('" +
                                    column.name + "')");
        }
        return definition + " PRIMARY KEY AUTOINCREMENT";
    }
    if (column.notNull) {
        definition += added ? std::string() : std::string(" NOT NULL");
    }
    if (column.type == adVarWChar) {
        definition += " " + LengthCheck(column.name, column.definedSize);
    }
    return definition;
}

int64_t MemoryLimitBytes() {
    int64_t mib = kDefaultMemoryLimitMiB;
    if (const auto text = platform::base::ReadSetting("CARTAVION_SQLITE_MEMORY_LIMIT")) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error == std::errc() && end == text->data() + text->size() && value > 0 &&
            value < (int64_t{1} << 40)) {
            mib = value;
        }
    }
    return mib * kMiB;
}

// One running statement on the thread that steps it: its time limit and what it holds.
struct StatementWatch {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool expired = false;   // the time limit has passed
    int64_t limit = 0;      // bytes
    int64_t held = 0;       // net bytes of large blocks the engine took while it ran, and rows
    bool overLimit = false; // a block was refused for the limit

    // Whether the time limit has passed; reads the clock until it has.
    bool Expired() {
        if (!expired && deadline != std::chrono::steady_clock::time_point::max() &&
            std::chrono::steady_clock::now() >= deadline) {
            expired = true;
        }
        return expired;
    }
};

// The statement that the calling thread steps, or null.
thread_local StatementWatch* t_watch = nullptr;

// The engine's memory functions with a look at the calling thread's statement: a large block
// is refused once the statement's time limit has passed and when the statement would hold
// more than its memory limit. The engine looks at the time only between virtual machine steps
// (see Progress), and a function that makes a large value is one step: a few of them in a row
// would run on far past the limit. A refused block ends such a function's value, and the
// engine then ends the statement. Installed when the platform library is loaded, before the
// engine starts; when something in the process started the engine first, the engine keeps its
// own functions and only the steps' time checks and the rows' limit hold.
sqlite3_mem_methods g_engineMemory{};

bool AdmitLarge(int64_t bytes) {
    StatementWatch* watch = t_watch;
    if (watch == nullptr || bytes <= 0) {
        return true;
    }
    if (watch->Expired()) {
        return false;
    }
    if (watch->held + bytes > watch->limit) {
        watch->overLimit = true;
        return false;
    }
    watch->held += bytes;
    return true;
}

void* WatchedMalloc(int size) {
    if (size >= kLargeBlock && !AdmitLarge(size)) {
        return nullptr;
    }
    void* block = g_engineMemory.xMalloc(size);
    if (block == nullptr && size >= kLargeBlock && t_watch != nullptr) {
        t_watch->held -= size;
    }
    return block;
}

void WatchedFree(void* block) {
    if (StatementWatch* watch = t_watch; watch != nullptr && block != nullptr) {
        if (const int size = g_engineMemory.xSize(block); size >= kLargeBlock) {
            watch->held -= size;
        }
    }
    g_engineMemory.xFree(block);
}

void* WatchedRealloc(void* block, int size) {
    StatementWatch* watch = t_watch;
    int64_t growth = 0;
    if (watch != nullptr) {
        const int old = block != nullptr ? g_engineMemory.xSize(block) : 0;
        growth = (size >= kLargeBlock ? size : 0) - (old >= kLargeBlock ? old : 0);
        if (!AdmitLarge(growth)) {
            return nullptr;
        }
    }
    void* moved = g_engineMemory.xRealloc(block, size);
    if (watch != nullptr && (moved == nullptr ? growth > 0 : growth < 0)) {
        watch->held -= moved == nullptr ? growth : -growth;
    }
    return moved;
}

int WatchedSize(void* block) {
    return g_engineMemory.xSize(block);
}
int WatchedRoundup(int size) {
    return g_engineMemory.xRoundup(size);
}
int WatchedInit(void* data) {
    return g_engineMemory.xInit(data);
}
void WatchedShutdown(void* data) {
    g_engineMemory.xShutdown(data);
}

bool InstallWatchedMemory() noexcept {
    sqlite3_mem_methods engine{};
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &engine) != SQLITE_OK) {
        return false;
    }
    g_engineMemory = engine;
    sqlite3_mem_methods watched = engine;
    watched.xMalloc = &WatchedMalloc;
    watched.xFree = &WatchedFree;
    watched.xRealloc = &WatchedRealloc;
    watched.xSize = &WatchedSize;
    watched.xRoundup = &WatchedRoundup;
    watched.xInit = &WatchedInit;
    watched.xShutdown = &WatchedShutdown;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &watched) == SQLITE_OK;
}

[[maybe_unused]] const bool g_memoryWatched = InstallWatchedMemory();

// Makes one statement the calling thread's while it is stepped.
class StatementScope {
public:
    StatementScope(StatementWatch& watch, LONG seconds, int64_t limit) : m_outer(t_watch) {
        watch.limit = limit;
        if (seconds > 0) {
            watch.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        }
        t_watch = &watch;
    }
    ~StatementScope() { t_watch = m_outer; }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    StatementWatch* m_outer;
};

class SqliteSession final : public Session {
public:
    SqliteSession(Database db, bool readOnly)
        : m_db(std::move(db)), m_readOnly(readOnly), m_memoryLimit(MemoryLimitBytes()) {
        sqlite3_extended_result_codes(m_db.get(), 1);
        sqlite3_busy_handler(m_db.get(), &SqliteSession::WaitWhileBusy, nullptr);
        sqlite3_set_authorizer(m_db.get(), &SqliteSession::Authorize, this);
        sqlite3_progress_handler(m_db.get(), kProgressSteps, &SqliteSession::Progress, nullptr);
    }

    ResultSet Run(const std::string& sql, std::span<const DbValue> parameters,
                  const RunOptions& options) override {
        if (options.readOnly) {
            const std::string keyword = FirstKeyword(sql);
            if (keyword != "SELECT" && keyword != "WITH") {
                throw DatabaseError(E_ACCESSDENIED,
                                    "a read-only command runs only one query (SELECT or WITH)");
            }
            return Execute(sql, parameters, options);
        }
        TranslatedStatement translated = TranslateForFileEngine(sql);
        if (translated.columnChange) {
            RebuildTable(*translated.columnChange);
            return {};
        }
        return Execute(translated.text, parameters, options);
    }

    std::vector<ResultColumn> Describe(const std::string& sql) override {
        Statement stmt = Prepare(sql, false);
        return stmt == nullptr ? std::vector<ResultColumn>() : ColumnsOf(stmt.get());
    }

    int64_t LastInsertRowId() override { return sqlite3_last_insert_rowid(m_db.get()); }

    void Begin(int level) override {
        if (level == 1) {
            Exec(m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
        } else {
            Exec("SAVEPOINT level_" + std::to_string(level));
        }
    }
    void Commit(int level) override {
        Exec(level == 1 ? std::string("COMMIT") : "RELEASE level_" + std::to_string(level));
    }
    void Rollback(int level) override {
        if (level == 1) {
            Exec("ROLLBACK");
        } else {
            Exec("ROLLBACK TO level_" + std::to_string(level));
            Exec("RELEASE level_" + std::to_string(level));
        }
    }

    bool HasTable(const std::string& table) override {
        const DbValue args[] = {table};
        return !Execute("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND "
                        "name = ?1 COLLATE NOCASE",
                        args, {})
                    .rows.empty();
    }

    bool HasColumn(const std::string& table, const std::string& column) override {
        const DbValue args[] = {table, column};
        return HasTable(table) &&
               !Execute("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", args,
                        {})
                    .rows.empty();
    }

    TableKey KeyOf(const std::string& table) override {
        const DbValue args[] = {table};
        const auto type =
            Execute("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", args, {});
        if (type.rows.empty()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "no such table: " + table);
        }
        TableKey key;
        for (auto& row :
             Execute("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", args, {})
                 .rows) {
            key.columns.push_back(std::get<std::string>(row[0]));
        }
        const bool isTable = std::get<std::string>(type.rows[0][0]) == "table";
        if (isTable) {
            try {
                Execute("SELECT rowid FROM " + QuoteName(table) + " LIMIT 0", {}, {});
                key.hasRowid = true;
            } catch (const DatabaseError&) {
                key.hasRowid = false; // a table without row ids
            }
        }
        if (key.columns.empty()) {
            if (!key.hasRowid) {
                throw DatabaseError(adErrFeatureNotAvailable,
                                    "'" + table +
                                        "' has neither a key nor row ids; its rows cannot be "
                                        "changed through a recordset");
            }
            key.rowid = true;
        }
        return key;
    }

    bool ReadOnly() const override { return m_readOnly; }

    std::vector<TableInfo> ListTables() override {
        std::vector<TableInfo> tables;
        for (auto& row : Execute("SELECT name, type FROM sqlite_master WHERE type IN "
                                 "('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                 "ORDER BY rowid",
                                 {}, {})
                             .rows) {
            tables.push_back(
                {std::get<std::string>(row[0]), std::get<std::string>(row[1]) == "view"});
        }
        return tables;
    }

    std::vector<ColumnInfo> ListColumns(const std::string& table) override {
        const auto [name, createSql] = TableDefinition(table);
        const DbValue args[] = {name};
        const auto info = Execute("SELECT name, type, \"notnull\", pk, "
                                  "(SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                                  "FROM pragma_table_info(?1) ORDER BY cid",
                                  args, {});
        const auto tokens = Tokenize(createSql);
        std::vector<SqlToken> significant;
        bool counted = false;
        for (const auto& token : tokens) {
            if (token.kind != TokenKind::kBlank && token.kind != TokenKind::kComment) {
                significant.push_back(token);
                counted = counted || (token.kind == TokenKind::kWord &&
                                      EqualNoCase(token.text, "AUTOINCREMENT"));
            }
        }
        std::vector<ColumnInfo> columns;
        for (const auto& row : info.rows) {
            ColumnInfo column;
            column.name = std::get<std::string>(row[0]);
            column.declaredType = std::get<std::string>(row[1]);
            const bool key = std::get<int64_t>(row[3]) == 1 && std::get<int64_t>(row[4]) == 1 &&
                             EqualNoCase(column.declaredType, "INTEGER");
            column.autoIncrement = key && counted;
            column.nullable =
                std::get<int64_t>(row[2]) == 0 && !key && !HasPresenceTrigger(name, column.name);
            columns.push_back(std::move(column));
        }
        return columns;
    }

    std::vector<IndexInfo> ListIndexes(const std::string& table) override {
        const auto [name, createSql] = TableDefinition(table);
        const DbValue args[] = {name};
        std::vector<IndexInfo> indexes;
        for (auto& row : Execute("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                 "tbl_name = ?1 AND sql IS NOT NULL ORDER BY rowid",
                                 args, {})
                             .rows) {
            IndexInfo index;
            index.name = std::get<std::string>(row[0]);
            const DbValue indexArg[] = {index.name};
            for (auto& column :
                 Execute("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", indexArg, {})
                     .rows) {
                if (const auto* text = std::get_if<std::string>(&column[0])) {
                    index.columns.push_back(*text);
                }
            }
            indexes.push_back(std::move(index));
        }
        return indexes;
    }

    void CreateTable(const std::string& table,
                     const std::vector<ColumnDeclaration>& columns) override {
        if (columns.empty()) {
            throw DatabaseError(adErrInvalidArgument,
                                "the table '" + table + "' needs at least one column");
        }
        if (std::count_if(columns.begin(), columns.end(),
                          [](const ColumnDeclaration& c) { return c.autoIncrement; }) > 1) {
            throw DatabaseError(adErrFeatureNotAvailable,
                                "a table has at most one automatically numbered column");
        }
        std::string sql = "CREATE TABLE " + QuoteName(table) + " (";
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i == 0 ? "" : ", ") + ColumnDefinition(columns[i], false);
        }
        Execute(sql + ")", {}, {});
    }

    void AddColumn(const std::string& table, const ColumnDeclaration& column) override {
        const auto [name, createSql] = TableDefinition(table);
        const std::string definition = ColumnDefinition(column, true);
        if (!column.notNull) {
            Execute("ALTER TABLE " + QuoteName(name) + " ADD COLUMN " + definition, {}, {});
            return;
        }
        Exec("SAVEPOINT column_add");
        try {
            Execute("ALTER TABLE " + QuoteName(name) + " ADD COLUMN " + definition, {}, {});
            std::string message = "NOT NULL constraint failed: " + name + "." + column.name;
            std::string literal = "'";
            for (const char c : message) {
                literal += c == '\'' ? "''" : std::string(1, c);
            }
            literal += "'";
            const std::string when = " ON " + QuoteName(name) + " WHEN NEW." +
                                     QuoteName(column.name) +
                                     " IS NULL BEGIN SELECT RAISE(ABORT, " + literal + "); END";
            Execute("CREATE TRIGGER " +
                        QuoteName(PresenceTriggerName(name, column.name, "insert")) +
                        " BEFORE INSERT" + when,
                    {}, {});
            Execute("CREATE TRIGGER " +
                        QuoteName(PresenceTriggerName(name, column.name, "update")) +
                        " BEFORE UPDATE OF " + QuoteName(column.name) + when,
                    {}, {});
            Exec("RELEASE column_add");
        } catch (...) {
            char* ignored = nullptr;
            sqlite3_exec(m_db.get(), "ROLLBACK TO column_add; RELEASE column_add", nullptr, nullptr,
                         &ignored);
            sqlite3_free(ignored);
            throw;
        }
    }

    void DropColumn(const std::string& table, const std::string& column) override {
        const auto [name, createSql] = TableDefinition(table);
        Exec("SAVEPOINT column_drop");
        try {
            DropPresenceTriggers(name, column);
            for (const auto& index : ListIndexes(name)) {
                if (std::any_of(index.columns.begin(), index.columns.end(),
                                [&](const std::string& c) { return EqualNoCase(c, column); })) {
                    DropIndex(index.name);
                }
            }
            Execute("ALTER TABLE " + QuoteName(name) + " DROP COLUMN " + QuoteName(column), {}, {});
            Exec("RELEASE column_drop");
        } catch (...) {
            char* ignored = nullptr;
            sqlite3_exec(m_db.get(), "ROLLBACK TO column_drop; RELEASE column_drop", nullptr,
                         nullptr, &ignored);
            sqlite3_free(ignored);
            throw;
        }
    }

    void DropTable(const std::string& table) override {
        const auto [name, createSql] = TableDefinition(table);
        Execute("DROP TABLE " + QuoteName(name), {}, {});
    }

    void DropIndex(const std::string& index) override {
        Execute("DROP INDEX " + QuoteName(index), {}, {});
    }

private:
    [[noreturn]] void Fail(int code) {
        throw DatabaseError(CodeOf(code), sqlite3_errmsg(m_db.get()));
    }

    void Exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string text = message != nullptr ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            throw DatabaseError(CodeOf(rc), text);
        }
    }

    Statement Prepare(const std::string& sql, bool readOnly) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        m_guardReadOnly = readOnly;
        int rc =
            sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        m_guardReadOnly = false;
        Statement stmt(raw);
        if (rc != SQLITE_OK) {
            Fail(rc);
        }
        // One statement per call: what follows may hold blanks, ";" and comments only.
        const char* end = sql.data() + sql.size();
        while (tail != nullptr && tail < end) {
            sqlite3_stmt* next = nullptr;
            const char* nextTail = nullptr;
            rc = sqlite3_prepare_v2(m_db.get(), tail, static_cast<int>(end - tail), &next,
                                    &nextTail);
            Statement following(next);
            if (rc != SQLITE_OK || following != nullptr) {
                throw DatabaseError(DB_E_ERRORSINCOMMAND,
                                    "only one statement may be run at a time");
            }
            if (nextTail == tail) {
                break;
            }
            tail = nextTail;
        }
        return stmt;
    }

    void Bind(sqlite3_stmt* stmt, std::span<const DbValue> parameters) {
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (static_cast<size_t>(expected) != parameters.size()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND,
                                "the statement has " + std::to_string(expected) +
                                    " parameter markers but " + std::to_string(parameters.size()) +
                                    " values were given");
        }
        for (size_t i = 0; i < parameters.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const DbValue& value = parameters[i];
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<int64_t>(&value)) {
                rc = sqlite3_bind_int64(stmt, index, *n);
            } else if (const auto* d = std::get_if<double>(&value)) {
                rc = sqlite3_bind_double(stmt, index, *d);
            } else if (const auto* s = std::get_if<std::string>(&value)) {
                rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            } else if (const auto* b = std::get_if<Blob>(&value)) {
                rc = sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(stmt, index);
            }
            if (rc != SQLITE_OK) {
                Fail(rc);
            }
        }
    }

    static std::vector<ResultColumn> ColumnsOf(sqlite3_stmt* stmt) {
        auto text = [](const char* s) { return s == nullptr ? std::string() : std::string(s); };
        std::vector<ResultColumn> columns;
        const int count = sqlite3_column_count(stmt);
        columns.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            columns.push_back({text(sqlite3_column_name(stmt, i)),
                               text(sqlite3_column_decltype(stmt, i)),
                               text(sqlite3_column_table_name(stmt, i)),
                               text(sqlite3_column_origin_name(stmt, i))});
        }
        return columns;
    }

    // The value of column i, its bytes counted against the statement's memory limit before it
    // is copied, so that a row past the limit is never made.
    DbValue Column(sqlite3_stmt* stmt, int i, StatementWatch& watch) const {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            Charge(watch, size);
            return std::string(text, static_cast<size_t>(size));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            Charge(watch, size);
            return Blob(data, data + size);
        }
        default:
            return std::monostate{};
        }
    }

    ResultSet Execute(const std::string& sql, std::span<const DbValue> parameters,
                      const RunOptions& options) {
        Statement stmt = Prepare(sql, options.readOnly);
        ResultSet result;
        if (stmt == nullptr) {
            return result; // blanks or comments only
        }
        if (options.readOnly && sqlite3_stmt_readonly(stmt.get()) == 0) {
            throw DatabaseError(E_ACCESSDENIED, "a read-only command may not change the database");
        }
        Bind(stmt.get(), parameters);
        const int count = sqlite3_column_count(stmt.get());
        result.isQuery = count > 0;
        result.columns = ColumnsOf(stmt.get());
        StatementWatch watch;
        const StatementScope scope(watch, options.timeoutSeconds, m_memoryLimit);
        for (;;) {
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE) {
                break;
            }
            if (rc != SQLITE_ROW || watch.expired) {
                if (watch.expired) {
                    throw DatabaseError(DB_E_ABORTLIMITREACHED, "the command time-out expired");
                }
                if (watch.overLimit) {
                    FailOverLimit();
                }
                Fail(rc);
            }
            if (options.wantRows) {
                std::vector<DbValue> row;
                row.reserve(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) {
                    row.push_back(Column(stmt.get(), i, watch));
                }
                result.rows.push_back(std::move(row));
            }
        }
        if (!result.isQuery) {
            result.rowsAffected = sqlite3_changes64(m_db.get());
        }
        return result;
    }

    // ALTER COLUMN: the table is made anew with the changed definition, its rows copied, and
    // its indexes, triggers and counter restored, all in one savepoint.
    void RebuildTable(const ColumnChange& change) {
        const DbValue tableArg[] = {change.table};
        const auto found = Execute("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND "
                                   "name = ?1 COLLATE NOCASE",
                                   tableArg, {});
        if (found.rows.empty()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "no such table: " + change.table);
        }
        const std::string table = std::get<std::string>(found.rows[0][0]);
        const std::string createSql = std::get<std::string>(found.rows[0][1]);

        // The column definitions between the outer parentheses, split at top-level commas.
        const auto tokens = Tokenize(createSql);
        size_t open = 0;
        while (open < tokens.size() && tokens[open].text != "(") {
            ++open;
        }
        std::vector<std::string> definitions(1);
        int depth = 0;
        size_t close = open;
        for (size_t i = open; i < tokens.size(); ++i) {
            const auto text = tokens[i].text;
            if (text == "(" && depth++ == 0) {
                continue;
            }
            if (text == ")" && --depth == 0) {
                close = i;
                break;
            }
            if (text == "," && depth == 1) {
                definitions.emplace_back();
                continue;
            }
            definitions.back() += text;
        }
        if (close == open) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND,
                                "the definition of " + table + " cannot be read");
        }
        bool changed = false;
        for (auto& definition : definitions) {
            const auto first = FirstNameOf(definition);
            if (!changed && EqualNoCase(first, change.column) &&
                !IsTableConstraint(first, definition)) {
                definition = ChangedColumnDefinition(definition, change.definition);
                changed = true;
            }
        }
        if (!changed) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND,
                                "no such column: " + table + "." + change.column);
        }
        std::string trailer;
        for (size_t i = close + 1; i < tokens.size(); ++i) {
            trailer += tokens[i].text;
        }
        const std::string temporary = table + "__rebuild";
        std::string newSql = "CREATE TABLE " + QuoteName(temporary) + " (";
        for (size_t i = 0; i < definitions.size(); ++i) {
            newSql += (i == 0 ? "" : ",") + definitions[i];
        }
        newSql += ")" + trailer;

        // Found by the table's declared name: a statement may spell it in another case.
        const DbValue declaredArg[] = {table};
        const auto dependents =
            Execute("SELECT sql, name FROM sqlite_master WHERE tbl_name = ?1 AND "
                    "type IN ('index','trigger') AND sql IS NOT NULL",
                    declaredArg, {});
        // Views and triggers that name the table must not stop the renaming of its new copy.
        Exec("PRAGMA legacy_alter_table = ON");
        Exec("SAVEPOINT column_change");
        try {
            const bool hasCounter = HasTable("sqlite_sequence");
            const DbValue nameArg[] = {table};
            ResultSet counter;
            if (hasCounter) {
                counter = Execute("SELECT seq FROM sqlite_sequence WHERE name = ?1", nameArg, {});
            }
            Execute(newSql, {}, {});
            Execute("INSERT INTO " + QuoteName(temporary) + " SELECT * FROM " + QuoteName(table),
                    {}, {});
            Execute("DROP TABLE " + QuoteName(table), {}, {});
            Execute("ALTER TABLE " + QuoteName(temporary) + " RENAME TO " + QuoteName(table), {},
                    {});
            if (hasCounter && !counter.rows.empty()) {
                const DbValue seqArgs[] = {counter.rows[0][0], table};
                Execute("UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2", seqArgs, {});
            }
            for (const auto& row : dependents.rows) {
                // The changed column's presence triggers go: its new definition decides.
                const auto& name = std::get<std::string>(row[1]);
                if (EqualNoCase(name, PresenceTriggerName(table, change.column, "insert")) ||
                    EqualNoCase(name, PresenceTriggerName(table, change.column, "update"))) {
                    continue;
                }
                Execute(std::get<std::string>(row[0]), {}, {});
            }
            Exec("RELEASE column_change");
        } catch (...) {
            char* ignored = nullptr;
            sqlite3_exec(m_db.get(),
                         "ROLLBACK TO column_change; RELEASE column_change; "
                         "PRAGMA legacy_alter_table = OFF",
                         nullptr, nullptr, &ignored);
            sqlite3_free(ignored);
            throw;
        }
        Exec("PRAGMA legacy_alter_table = OFF");
    }

    // The table's name as declared and its CREATE statement; DB_E_ERRORSINCOMMAND when the
    // catalogue has no table or view of that name.
    std::pair<std::string, std::string> TableDefinition(const std::string& table) {
        const DbValue args[] = {table};
        const auto found = Execute("SELECT name, sql FROM sqlite_master WHERE type IN "
                                   "('table','view') AND name = ?1 COLLATE NOCASE",
                                   args, {});
        if (found.rows.empty()) {
            throw DatabaseError(DB_E_ERRORSINCOMMAND, "no such table: " + table);
        }
        const auto* sql = std::get_if<std::string>(&found.rows[0][1]);
        return {std::get<std::string>(found.rows[0][0]), sql != nullptr ? *sql : std::string()};
    }

    // Whether presence triggers keep the column from taking null.
    bool HasPresenceTrigger(const std::string& table, const std::string& column) {
        const DbValue args[] = {PresenceTriggerName(table, column, "insert")};
        return !Execute("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?1 "
                        "COLLATE NOCASE",
                        args, {})
                    .rows.empty();
    }
    void DropPresenceTriggers(const std::string& table, const std::string& column) {
        for (const char* which : {"insert", "update"}) {
            Execute("DROP TRIGGER IF EXISTS " +
                        QuoteName(PresenceTriggerName(table, column, which)),
                    {}, {});
        }
    }

    static std::string FirstNameOf(std::string_view definition) {
        for (const auto& token : Tokenize(definition)) {
            if (token.kind == TokenKind::kWord || token.kind == TokenKind::kQuoted) {
                return Unquote(token.text);
            }
            if (token.kind != TokenKind::kBlank && token.kind != TokenKind::kComment) {
                break;
            }
        }
        return {};
    }

    static bool IsTableConstraint(std::string_view first, std::string_view definition) {
        // "PRIMARY KEY (a, b)" and the like are not columns, unless the name was quoted.
        const auto trimmed = definition.substr(definition.find_first_not_of(" \t\r\n"));
        return trimmed.front() != '"' && trimmed.front() != '[' && trimmed.front() != '`' &&
               (EqualNoCase(first, "PRIMARY") || EqualNoCase(first, "UNIQUE") ||
                EqualNoCase(first, "CHECK") || EqualNoCase(first, "FOREIGN") ||
                EqualNoCase(first, "CONSTRAINT"));
    }

    static int Authorize(void* self, int action, const char*, const char*, const char*,
                         const char*) {
        const auto* session = static_cast<SqliteSession*>(self);
        // A read-only command must not attach a file (which creates it), detach, or change
        // settings: the engine's own read-only test lets these through.
        if (session->m_guardReadOnly &&
            (action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA)) {
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }

    // Ends the statement once its time limit has passed.
    static int Progress(void* /*unused*/) {
        StatementWatch* watch = t_watch;
        return watch != nullptr && watch->Expired() ? 1 : 0;
    }

    // Waits for the other connection in short sleeps, as the engine's own handler does, for at
    // most kBusyTimeoutMs, and no longer than the statement's time limit.
    static int WaitWhileBusy(void* /*unused*/, int count) {
        static constexpr std::array<int, 12> kDelaysMs{1,  2,  5,  10, 15, 20,
                                                       25, 25, 25, 50, 50, 100};
        if (StatementWatch* watch = t_watch; watch != nullptr && watch->Expired()) {
            return 0;
        }
        int waited = 0;
        for (int i = 0; i < count; ++i) {
            waited += i < static_cast<int>(kDelaysMs.size()) ? kDelaysMs[static_cast<size_t>(i)]
                                                             : kDelaysMs.back();
        }
        if (waited >= kBusyTimeoutMs) {
            return 0;
        }
        const int delay = count < static_cast<int>(kDelaysMs.size())
                              ? kDelaysMs[static_cast<size_t>(count)]
                              : kDelaysMs.back();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(delay, kBusyTimeoutMs - waited)));
        return 1;
    }

    void Charge(StatementWatch& watch, int bytes) const {
        watch.held += bytes;
        if (watch.held > watch.limit) {
            FailOverLimit();
        }
    }

    [[noreturn]] void FailOverLimit() const {
        throw DatabaseError(E_OUTOFMEMORY,
                            "the command needs more than " + std::to_string(m_memoryLimit / kMiB) +
                                " MiB of memory and was ended (the setting "
                                "CARTAVION_SQLITE_MEMORY_LIMIT sets the limit in MiB)");
    }

    Database m_db;
    bool m_readOnly;
    bool m_guardReadOnly = false; // set while a read-only command is prepared
    int64_t m_memoryLimit;        // bytes one statement may hold
};

bool IsTrue(const std::optional<std::u16string>& value) {
    if (!value) {
        return false;
    }
    const std::string text = com::ToUtf8(*value);
    return EqualNoCase(text, "TRUE");
}

} // namespace

void CreateDatabaseFile(const ConnectionString& items) {
    if (ChooseProvider(items).kind != BackendKind::kSqlite) {
        throw DatabaseError(adErrFeatureNotAvailable,
                            "new database files are made by the embedded engine only");
    }
    const auto source = items.Find(u"Data Source");
    if (!source || source->empty()) {
        throw DatabaseError(adErrInvalidConnection, "the connection string names no Data Source");
    }
    const std::string shown = com::ToUtf8(*source);
    std::string path = platform::fs::NativePath(*source);
    if (path.rfind("file:", 0) == 0) {
        path = "./" + path; // a plain file name, never a URI
    }
    // Made exclusively: an existing file, whoever made it, is never taken over.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            throw DatabaseError(STG_E_FILEALREADYEXISTS,
                                "Database '" + shown + "' already exists.");
        }
        throw DatabaseError(adErrInvalidConnection, "'" + shown + "' cannot be created: " +
                                                        platform::base::SystemErrorText(errno));
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    char* message = nullptr;
    // Writing the user version writes the file's header, so the file is a database at once.
    if (rc != SQLITE_OK ||
        sqlite3_exec(db.get(), "PRAGMA user_version = 1; PRAGMA user_version = 0", nullptr, nullptr,
                     &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message
                                 : raw != nullptr   ? sqlite3_errmsg(raw)
                                                    : sqlite3_errstr(rc);
        sqlite3_free(message);
        db.reset();
        ::unlink(path.c_str());
        throw DatabaseError(adErrInvalidConnection, "'" + shown + "' cannot be created: " + text);
    }
}

namespace {

// Opens the database file at path (a URI with SQLITE_OPEN_URI); throws when the engine cannot.
Database OpenDatabaseFile(const std::string& path, int flags, const std::string& shown) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        throw DatabaseError(adErrInvalidConnection,
                            "'" + shown + "' cannot be opened: " +
                                (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    return db;
}

// The URI that opens a file as immutable: every byte but letters, digits and "/-._~"
// percent-encoded, so that no "?", "#" or "%" of the path is read as part of the URI.
std::string ImmutableFileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri + "?immutable=1";
}

} // namespace

std::unique_ptr<Session> OpenSqliteSession(const ConnectionString& items,
                                           const SessionSettings& /*settings*/) {
    // The engine opens a local file at once; the connection time-out has nothing to wait for.
    const auto source = items.Find(u"Data Source");
    if (!source || source->empty()) {
        throw DatabaseError(adErrInvalidConnection, "the connection string names no Data Source");
    }
    const std::string shown = com::ToUtf8(*source);
    std::string path = platform::fs::NativePath(*source);
    if (path.rfind("file:", 0) == 0) {
        path = "./" + path; // a plain file name, never a URI
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw DatabaseError(adErrInvalidConnection, "Could not find file '" + shown + "'.");
    }
    // The header decides before the engine touches the file: another engine's file is never
    // opened for writing.
    std::array<char, kSqliteHeader.size()> header{};
    {
        std::ifstream file(path, std::ios::binary);
        file.read(header.data(), static_cast<std::streamsize>(header.size()));
        if (!file || header != kSqliteHeader) {
            throw DatabaseError(adErrInvalidConnection,
                                "'" + shown +
                                    "' is not an SQLite database; Access/Jet files and other "
                                    "engines' files are not supported");
        }
    }
    bool readOnly = IsTrue(items.Find(u"FORCEREADONLY"));
    Database db = OpenDatabaseFile(
        path, (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX,
        shown);
    // A file the system will not let us write (a read-only medium) is opened read-only.
    readOnly = readOnly || sqlite3_db_readonly(db.get(), "main") == 1;
    const int probe =
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((probe & 0xFF) == SQLITE_CANTOPEN || (probe & 0xFF) == SQLITE_READONLY) {
        // The engine could not make the files a reader needs beside a write-ahead journalled
        // file (its "-shm" and "-wal"), as on a read-only medium: the file is read as it stands,
        // read-only and without locks, so the layer still draws.
        db =
            OpenDatabaseFile(ImmutableFileUri(path),
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, shown);
        readOnly = true;
    }
    auto session = std::make_unique<SqliteSession>(std::move(db), readOnly);
    // Reading the schema proves the file is a usable database.
    session->Run("SELECT count(*) FROM sqlite_master", {}, {});
    if (!readOnly) {
        // The write-ahead journal lets readers go on while another connection writes.
        // A file whose journal cannot be switched (a read-only folder) keeps its own.
        try {
            session->Run("PRAGMA journal_mode=WAL", {}, {});
        } catch (const DatabaseError&) {
        }
    }
    return session;
}

} // namespace ado
