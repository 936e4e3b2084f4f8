#pragma once
// SQLite database files for the database access tests, written from readable statements, and
// a per-test temporary folder to hold them.

#include <string>
#include <vector>

namespace fixtures {

// Creates (or replaces) the database file and runs the statements in order. Throws
// std::runtime_error with the engine's text when a statement fails.
void WriteSqliteDatabase(const std::string& path, const std::vector<std::string>& statements);

// Rows of one query against the file, each value as text ("NULL" for null), for checking
// what the objects wrote without going through them.
std::vector<std::vector<std::string>> ReadSqliteRows(const std::string& path,
                                                     const std::string& query);

// A folder under the system's temporary folder, removed with its content at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const noexcept { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace fixtures
