#pragma once
// The shared database connection of map editor layers, and the process-wide pool that hands
// one out per connection string.
//
// A DatabaseConnection is one provider connection with a data-definition catalogue bound to
// it. Its open runs on a worker thread, so a caller never waits longer than the connect
// time-out; an open that outlives it is abandoned, and the worker closes the connection
// again when the provider answers at last. Before each use a server connection (SQL Server,
// Oracle) is probed with a listing of the layer tables and reopened when the probe fails;
// "NumReconn=" in the string sets the attempts, "|" separates an alternative string that is
// tried with the first two alternatives exchanged. "FORCEREADONLY=TRUE" opens the backend
// read-only and makes Execute refuse statements that name a writing keyword.
//
// Failures are results: every provider error is caught, kept as GetLastError and reported
// through a false result and an error text (passwords masked). No operation throws.
//
// Threads: callers take UseLock() while they work on the connection, and reconnecting
// (GetConnection(true), Connect) takes the pool's lock to make room. Lock order: a
// connection's use lock, then the pool's lock. The pool never waits for a use lock: to close
// a connection it only tries the lock, so a connection that another thread is using is never
// closed under it (with every open connection in use, the open count stays above the maximum
// until a later open finds one idle). Both locks may be taken again by the thread that holds
// them.

#include "common/thread/WorkerThread.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/ado/Ado.h"
#include "platform/ado/Adox.h"
#include "platform/com/ClassRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The last provider error of an operation.
struct ProviderError {
    HRESULT hr = S_OK;
    std::u16string description;
};

// A new object of the database access classes (connection, recordset, command, catalogue,
// table, column, Jet engine); throws _com_error when the class cannot be made.
template <class I> ComPtr<I> CreateAdoObject(REFCLSID clsid) {
    ComPtr<I> object;
    ComCheck(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<I>(), object.PutVoid()));
    return object;
}

// Makes the provider connection object of a new DatabaseConnection (tests script slow or
// failing providers with it). Null restores the platform's connection class.
using ConnectionFactory = std::function<ComPtr<_Connection>()>;

class ConnectionPool;

class DatabaseConnection : public WorkerThread {
public:
    DatabaseConnection();
    ~DatabaseConnection() override;
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Makes sure the connection is open: an open Jet connection is used as it is, an open
    // server connection is probed, a closed one is opened (with the attempts and alternatives
    // above). In test mode the connection is closed again after a successful open. An open
    // that succeeded only with an alternative string returns true with the warning
    // "Connection1 failed: " + the first string's failure in the error text.
    bool Connect(const std::u16string& layerString, const std::u16string& user,
                 const std::u16string& password, std::u16string& errorText, bool testOnly);
    // One open attempt on the worker, waiting at most ConnectTimeout() milliseconds. False
    // at once while an abandoned open still runs.
    bool OpenOnce(const std::u16string& connectionString, const std::u16string& user,
                  const std::u16string& password);
    // Closes an open connection (out of the open count when Connect counted it); false only
    // when the provider failed to close.
    bool Close(std::u16string& errorText);
    // The provider connection (reconnecting first when asked); empty when there is none.
    ComPtr<_Connection> GetConnection(bool reconnect);
    // Runs one statement; the recordset it gives (if any) goes to `recordset`. A statement the
    // provider refuses is also written to the debugger output, with a line break.
    bool Execute(ComPtr<_Recordset>& recordset, const std::u16string& statement,
                 std::u16string& errorText);

    std::u16string GetConnectionString() const;
    // The plain connection string with which the connection last opened (the pool's key).
    std::u16string GetPlainConnectionString() const { return GetConnectionString(); }
    // The state of the provider connection (adStateOpen when open), read without reopening;
    // adStateClosed when there is no provider connection or it cannot tell.
    LONG GetState() const;
    int32_t GetUseCount() const noexcept { return m_useCount.load(); }
    void AddUse(int32_t delta) noexcept { m_useCount += delta; }
    ProviderError GetLastError() const;
    // The provider error kept from the last failure.
    ProviderError GetLastComError() const { return GetLastError(); }
    // The catalogue bound to the open connection (empty when it could not be made).
    ComPtr<_Catalog> Catalog() const { return m_catalog; }
    ComPtr<_Catalog> GetCatalog() const { return m_catalog; }
    // Creates a new database through the catalogue ("Provider=…;Data Source=…;") and binds the
    // catalogue to it; throws _com_error on failure (E_POINTER without a catalogue).
    void CreateCatalog(const std::u16string& connectionText);
    // From the live connection's string: the text from the first "DATA SOURCE" (letter case
    // ignored) up to the next ";" or the end, trimmed, key included, in the string's own
    // letter case; empty when absent or when the connection cannot tell.
    std::u16string GetDataSourceItem() const;
    // The same for "INITIAL CATALOG".
    std::u16string GetInitialCatalogItem() const;
    std::recursive_mutex& UseLock() noexcept { return m_useLock; }
    // The connection string asks for a read-only connection ("FORCEREADONLY=TRUE").
    bool IsReadOnly() const;
    bool IsOpen() const;
    // An open still runs on the worker.
    bool OpenInProgress();

    // Milliseconds an open may take before it is abandoned (the module's setting; 10000).
    static void SetConnectTimeout(int32_t milliseconds) noexcept;
    static int32_t ConnectTimeout() noexcept;
    static void SetConnectionFactory(ConnectionFactory factory);
    // The text in front of the description in the error text of a failed open, statement or
    // close; the module that compiles this library in sets it once (empty until set).
    static void SetFailurePrefix(std::u16string prefix);
    static std::u16string FailurePrefix();

    // The listing statement that checks a server connection.
    static std::u16string ProbeStatement(EProviderKind kind);
    // The message of a refused writing statement.
    static constexpr std::u16string_view kReadOnlyMessage =
        u"You have only permission to read data!";

protected:
    bool Run() override;
    // On the worker, after Run: a pooled connection whose last use was released while its
    // open ran is destroyed here, when the open has ended.
    void Exit() override;

private:
    friend class ConnectionPool;

    void Remember(const _com_error& error);
    std::u16string FailureText(const std::u16string& layerString) const;
    void CloseDirectly() noexcept;
    // Takes this connection's open out of the pool's open count, when Connect put it there.
    void Uncount() noexcept;

    std::recursive_mutex m_useLock;
    mutable std::mutex m_textLock; // guards m_connectionString and m_lastError
    std::u16string m_connectionString;
    ComPtr<_Connection> m_connection;
    ComPtr<_Catalog> m_catalog;
    std::atomic<int32_t> m_useCount{0};
    // The open connection is in the pool's open count: Connect counts an open once, and
    // Close or a failed probe takes it out again.
    std::atomic<bool> m_counted{false};
    ProviderError m_lastError;
    int32_t m_openStatus = 0; // guarded by m_openLock: 0 pending or failed, 1 opened, 2 abandoned
    std::mutex m_openLock;
    std::u16string m_openConnectionString;
    std::u16string m_openUser;
    std::u16string m_openPassword;
    // A worker of OpenOnce has started and has not reached Exit yet; guarded by the pool's
    // lock, so that a Release during the open and the worker's end agree on who destroys.
    bool m_workerActive = false;
};

// The process-wide list of shared connections, one per connection string. The pool object
// lives while its list holds an entry.
class ConnectionPool {
public:
    // The maximum of open connections until SetMaxConnections changes it.
    static constexpr int32_t kMaxOpenConnections = 50;

    // The pool, created when there is none.
    static ConnectionPool* Instance();
    // The connection for the layer string's connection string (letter case ignored), created when
    // none has it; its use count raised by one. The pool owns it.
    DatabaseConnection* Acquire(const std::u16string& layerString);
    // One use less; the connection is destroyed at zero, and the pool with its last entry.
    // While an open runs on the connection's worker, the use is taken off at once and the
    // destruction waits for the open's end: the worker destroys the connection when it
    // finishes with no use left (the pool object stays, empty, for the next Instance()).
    // (Ignoring such a release would keep the connection, its database and the pool open
    // until the process ends.)
    void Release(DatabaseConnection* connection);
    // The count of connections left open by Connect, changed by delta; the new count.
    static int32_t AddOpenCount(int32_t delta) noexcept;
    static int32_t OpenCount() noexcept;
    static int32_t GetOpenConnectionCount() noexcept { return OpenCount(); }
    // Sets the maximum of open connections (values below 1 give 1; an unchanged value does
    // nothing); while more are open, closes the idle open one with the fewest users (one that
    // no other thread uses), one at a time.
    static void SetMaxConnections(int32_t maximum);
    static int32_t GetMaxConnections() noexcept;
    // With the maximum or more open: closes the idle open one with the fewest users.
    void CloseLeastUsed();
    // The number of pooled connections (0 when there is no pool).
    static size_t Size();

private:
    friend class DatabaseConnection;

    // Closes the open connection with the fewest users among those whose use lock is free (or
    // the caller's); false when there is none.
    bool CloseOneLeastUsed();

    std::vector<std::unique_ptr<DatabaseConnection>> m_entries;
};
