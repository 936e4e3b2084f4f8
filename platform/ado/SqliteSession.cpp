// The file engine: SQLite databases for the Jet and embedded providers.

#include "platform/ado/Backend.h"
#include "platform/ado/SqlDialect.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace ado {
namespace {

// Two connections on one file (the road editor's core and its layer builder) wait for each
// other this long before a statement fails as busy.
constexpr int kBusyTimeoutMs = 10000;
// Virtual machine steps between two looks at the command time-out.
constexpr int kProgressSteps = 1000;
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
// the new definition; its other constraints (key, default, check) stay.
std::string ChangedColumnDefinition(std::string_view oldDefinition,
                                    const std::string& newDefinition) {
    const auto tokens = Tokenize(oldDefinition);
    std::string name;
    std::string constraints;
    size_t i = 0;
    auto skipBlank = [&] {
        while (i < tokens.size() &&
               (tokens[i].kind == TokenKind::kBlank || tokens[i].kind == TokenKind::kComment)) {
            ++i;
        }
    };
    skipBlank();
    if (i < tokens.size()) {
        name = std::string(tokens[i++].text);
    }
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
    // The rest without its null clause.
    for (; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        if (token.kind == TokenKind::kWord && EqualNoCase(token.text, "NOT")) {
            size_t j = i + 1;
            while (j < tokens.size() && tokens[j].kind == TokenKind::kBlank) {
                ++j;
            }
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
    return result;
}

class SqliteSession final : public Session {
public:
    SqliteSession(Database db, bool readOnly) : m_db(std::move(db)), m_readOnly(readOnly) {
        sqlite3_extended_result_codes(m_db.get(), 1);
        sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
        sqlite3_set_authorizer(m_db.get(), &SqliteSession::Authorize, this);
        sqlite3_progress_handler(m_db.get(), kProgressSteps, &SqliteSession::Progress, this);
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
        for (int i = 0; i < count; ++i) {
            columns.push_back({text(sqlite3_column_name(stmt, i)),
                               text(sqlite3_column_decltype(stmt, i)),
                               text(sqlite3_column_table_name(stmt, i)),
                               text(sqlite3_column_origin_name(stmt, i))});
        }
        return columns;
    }

    static DbValue Column(sqlite3_stmt* stmt, int i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, i));
            return Blob(data, data + sqlite3_column_bytes(stmt, i));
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
        Deadline deadline(*this, options.timeoutSeconds);
        for (;;) {
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE) {
                break;
            }
            if (rc != SQLITE_ROW) {
                if ((rc & 0xFF) == SQLITE_INTERRUPT && deadline.Passed()) {
                    throw DatabaseError(DB_E_ABORTLIMITREACHED, "the command time-out expired");
                }
                Fail(rc);
            }
            if (options.wantRows) {
                std::vector<DbValue> row;
                row.reserve(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) {
                    row.push_back(Column(stmt.get(), i));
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

        const auto dependents = Execute("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND "
                                        "type IN ('index','trigger') AND sql IS NOT NULL",
                                        std::span<const DbValue>(tableArg, 1), {});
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

    // Sets the command time-out for one statement and clears it again.
    class Deadline {
    public:
        Deadline(SqliteSession& session, LONG seconds) : m_session(session) {
            if (seconds > 0) {
                m_limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                m_session.m_deadline.store(m_limit.time_since_epoch().count());
            }
        }
        ~Deadline() { m_session.m_deadline.store(0); }
        Deadline(const Deadline&) = delete;
        Deadline& operator=(const Deadline&) = delete;
        bool Passed() const {
            return m_limit.time_since_epoch().count() != 0 &&
                   std::chrono::steady_clock::now() >= m_limit;
        }

    private:
        SqliteSession& m_session;
        std::chrono::steady_clock::time_point m_limit{};
    };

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

    static int Progress(void* self) {
        const auto* session = static_cast<SqliteSession*>(self);
        const auto deadline = session->m_deadline.load();
        return deadline != 0 &&
                       std::chrono::steady_clock::now().time_since_epoch().count() >= deadline
                   ? 1
                   : 0;
    }

    Database m_db;
    bool m_readOnly;
    bool m_guardReadOnly = false; // set while a read-only command is prepared
    std::atomic<std::chrono::steady_clock::rep> m_deadline{0}; // 0: no limit
};

bool IsTrue(const std::optional<std::u16string>& value) {
    if (!value) {
        return false;
    }
    const std::string text = com::ToUtf8(*value);
    return EqualNoCase(text, "TRUE");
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
    const bool readOnly = IsTrue(items.Find(u"FORCEREADONLY"));
    sqlite3* raw = nullptr;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        throw DatabaseError(adErrInvalidConnection,
                            "'" + shown + "' cannot be opened: " +
                                (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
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
