/*
 * Creates, extends and reads SQLite files directly through the C library. Every call opens its own
 * connection and closes it before returning, also when it throws, so nothing stays open between
 * calls.
 */
#include "testing/SqliteFixture.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fixtures {
namespace {

struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

Database OpenFile(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite usually hands out a handle even when opening fails, so it is owned before the result
    // is checked. The message comes from the code alone, as the handle may be null.
    Database db(raw);
    if (rc != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path + ": " + sqlite3_errstr(rc));
    }
    return db;
}

} // namespace

void WriteSqliteDatabase(const std::string& path, const std::vector<std::string>& statements) {
    std::error_code ignored;
    // The old file has to go first, or the statements would meet its tables.
    std::filesystem::remove(path, ignored);
    AddToSqliteDatabase(path, statements);
}

void AddToSqliteDatabase(const std::string& path, const std::vector<std::string>& statements) {
    Database db = OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A fixture needs no flush to disk after each statement; large ones are written at once.
    (void)sqlite3_exec(db.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // Without a BEGIN among them, the statements commit one by one, so those before a failing one
    // stay in the file.
    for (const auto& sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The text is copied before SQLite's own buffer is freed.
            const std::string text = message != nullptr ? message : "unknown failure";
            sqlite3_free(message);
            std::string failure = sql;
            failure += ": ";
            failure += text;
            throw std::runtime_error(failure);
        }
    }
}

std::vector<std::vector<std::string>> ReadSqliteRows(const std::string& path,
                                                     const std::string& query) {
    Database db = OpenFile(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error(query + ": " + sqlite3_errmsg(db.get()));
    }
    // Declared after db, so the statement is finalised before the connection closes.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            // SQLite converts numbers to text here and returns a null pointer for NULL. The text
            // lasts only until the next step, hence the copy into the row.
            const auto* text = sqlite3_column_text(stmt.get(), i);
            row.emplace_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace fixtures
