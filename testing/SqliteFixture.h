#pragma once
// SQLite database files for the database access tests, written from readable statements, and
// a per-test temporary folder to hold them.

#include <string>
#include <vector>

#include "testing/ScratchFolder.h"

namespace fixtures {

// Creates (or replaces) the database file and runs the statements in order. Throws
// std::runtime_error with the engine's text when a statement fails.
void WriteSqliteDatabase(const std::string& path, const std::vector<std::string>& statements);
// Runs the statements in order on the file as it is (created when missing); failures as above.
void AddToSqliteDatabase(const std::string& path, const std::vector<std::string>& statements);

// Rows of one query against the file, each value as text ("NULL" for null), for checking
// what the objects wrote without going through them.
std::vector<std::vector<std::string>> ReadSqliteRows(const std::string& path,
                                                     const std::string& query);

// A private folder under $TMPDIR for database files, removed with its content at the end.
class TemporaryFolder {
public:
    const std::string& Path() const noexcept { return m_folder.Path(); }
    std::string operator/(const std::string& name) const { return m_folder.File(name); }

private:
    ScratchFolder m_folder{"adotest"};
};

} // namespace fixtures
