#pragma once
// A database of its own on the throw-away test server (scripts/pg-test-server), for the
// tests that need the server database. The environment variable CARTAVION_TEST_PG holds the
// server's connection parameters ("host=<socket folder> user=postgres"); PGPASSFILE names
// the password file. Each object creates a fresh database and drops it again, so such tests
// run in parallel.

#include <optional>
#include <string>
#include <vector>

namespace fixtures {

inline constexpr const char* kTestServerVariable = "CARTAVION_TEST_PG";

class PostgresDatabase {
public:
    // The server's parameters, or none when the variable is not set.
    static std::optional<std::string> ServerParameters();

    // Creates the database; throws std::runtime_error with the server's text on a failure.
    explicit PostgresDatabase(const std::string& serverParameters);
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    // The socket folder (or host) and user of the server.
    const std::string& Host() const noexcept { return m_host; }
    const std::string& User() const noexcept { return m_user; }
    // A SQL Server connection string for the database, without a password.
    std::u16string ConnectionString() const;
    // Runs a statement in the database directly (not through the objects under test).
    void Execute(const std::string& sql) const;
    // The first value of a query's first row as text ("NULL" for null).
    std::string Value(const std::string& query) const;
    // Every row of a query, each value as text ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& query) const;

private:
    std::string m_server;
    std::string m_host;
    std::string m_user;
    std::string m_name;
};

} // namespace fixtures
