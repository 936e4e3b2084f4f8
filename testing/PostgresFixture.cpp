/*
 * Creates a uniquely named database on a PostgreSQL server, runs SQL in it and drops it again with
 * the object. Each operation opens its own connection through Connect and closes it on return, so
 * session state such as a temporary table does not carry from one call to the next. Creating and
 * dropping go through the postgres database, since a database cannot be dropped from a session
 * inside it. Failures surface as std::runtime_error, except in the destructor.
 */
#include "testing/PostgresFixture.h"
#include "platform/base/Environment.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fixtures {
namespace {

struct Closer {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, Closer>;
struct Clearer {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Clearer>;

Connection Connect(const std::string& parameters) {
    Connection connection(PQconnectdb(parameters.c_str()));
    // Swallows notices, such as the one DROP DATABASE IF EXISTS sends for a missing database;
    // libpq would print them to stderr.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        // The text is copied into the exception before unwinding closes the connection that owns
        // it.
        throw std::runtime_error("cannot reach the test server: " +
                                 std::string(PQerrorMessage(connection.get())));
    }
    return connection;
}

Result Run(PGconn* connection, const std::string& sql) {
    Result result(PQexec(connection, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    // Statements without rows end in COMMAND_OK, queries in TUPLES_OK. A null result reads as a
    // fatal error and throws too.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(connection));
    }
    return result;
}

std::string Item(const std::string& parameters, const std::string& key) {
    std::istringstream in(parameters);
    std::string word;
    while (in >> word) {
        // The "=" belongs to the match, so key "host" does not pick up a "hostaddr=" word.
        if (word.rfind(key + "=", 0) == 0) {
            return word.substr(key.size() + 1);
        }
    }
    return {};
}

} // namespace

std::optional<std::string> PostgresDatabase::ServerParameters() {
    return platform::base::ReadSetting(kTestServerVariable);
}

PostgresDatabase::PostgresDatabase(const std::string& serverParameters)
    : m_server(serverParameters), m_host(Item(serverParameters, "host")),
      m_user(Item(serverParameters, "user")) {
    static std::atomic<int> counter{0};
    // The process id separates programs running side by side, the counter the objects within one:
    // the third object of process 4711 gets adotest_4711_2.
    m_name = "adotest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    auto connection = Connect(m_server + " dbname=postgres");
    // Removes a leftover under a reused process id. The two statements are sent apart because
    // CREATE DATABASE cannot run inside a transaction, which one multi-statement call would be.
    Run(connection.get(), "DROP DATABASE IF EXISTS " + m_name);
    Run(connection.get(), "CREATE DATABASE " + m_name);
}

PostgresDatabase::~PostgresDatabase() {
    try {
        auto connection = Connect(m_server + " dbname=postgres");
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        Run(connection.get(), "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The server goes away with the test run.
    }
}

std::u16string PostgresDatabase::ConnectionString() const {
    const std::string text = "Provider=SQLOLEDB;Data Source=" + m_host +
                             ";Initial Catalog=" + m_name + ";User ID=" + m_user;
    // Widens byte by byte, which suits ASCII names.
    return std::u16string(text.begin(), text.end());
}

void PostgresDatabase::Execute(const std::string& sql) const {
    auto connection = Connect(m_server + " dbname=" + m_name);
    Run(connection.get(), sql);
}

std::vector<std::vector<std::string>> PostgresDatabase::Rows(const std::string& query) const {
    auto connection = Connect(m_server + " dbname=" + m_name);
    auto result = Run(connection.get(), query);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(PQnfields(result.get())));
        for (int f = 0; f < PQnfields(result.get()); ++f) {
            // PQgetvalue gives an empty string for null, so null has to be asked for separately.
            row.emplace_back(PQgetisnull(result.get(), r, f) != 0 ? "NULL"
                                                                  : PQgetvalue(result.get(), r, f));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string PostgresDatabase::Value(const std::string& query) const {
    auto connection = Connect(m_server + " dbname=" + m_name);
    auto result = Run(connection.get(), query);
    if (PQntuples(result.get()) == 0 || PQnfields(result.get()) == 0) {
        return {};
    }
    return PQgetisnull(result.get(), 0, 0) != 0 ? "NULL" : PQgetvalue(result.get(), 0, 0);
}

} // namespace fixtures
