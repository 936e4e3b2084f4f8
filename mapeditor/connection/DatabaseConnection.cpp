#include "mapeditor/connection/DatabaseConnection.h"

#include "platform/base/DebugOutput.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/sync/SyncObjects.h"

#include <algorithm>
#include <array>

namespace {

constexpr int32_t kDefaultConnectTimeout = 10000;
constexpr int32_t kNormalPriority = 0;

std::atomic<int32_t> g_connectTimeout{kDefaultConnectTimeout};
std::atomic<int32_t> g_openCount{0};
std::atomic<int32_t> g_maxOpen{ConnectionPool::kMaxOpenConnections};

// The text in front of a failure's description: each module that compiles this library in
// supplies its own (the map editor's is empty).
std::mutex g_prefixLock;
std::u16string g_failurePrefix; // guarded by g_prefixLock

std::mutex g_factoryLock;
ConnectionFactory g_factory; // guarded by g_factoryLock

std::recursive_mutex g_poolLock;
std::unique_ptr<ConnectionPool> g_pool; // guarded by g_poolLock

// The object, or empty when the class cannot be made (operations then fail with E_POINTER).
template <class I> ComPtr<I> CreateObject(REFCLSID clsid) {
    try {
        return CreateAdoObject<I>(clsid);
    } catch (const _com_error&) {
        return {};
    }
}

ComPtr<_Connection> NewProviderConnection() {
    ConnectionFactory factory;
    {
        const std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory() : CreateObject<_Connection>(CLSID_Connection);
}

// The decimal value of a key (case-sensitive, first occurrence): the text up to the next
// semicolon, blanks trimmed, read up to its first non-digit.
std::optional<int32_t> KeyValue(const std::u16string& text, std::u16string_view key) {
    const auto at = text.find(key);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    const auto start = at + key.size();
    const auto end = text.find(u';', start);
    const auto value = TrimmedBlanks(
        std::u16string_view(text).substr(start, end == std::u16string::npos ? end : end - start));
    int64_t number = 0;
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) {
        negative = value[i] == u'-';
        ++i;
    }
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        number = std::min<int64_t>(number * 10 + (value[i] - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -number : number);
}

// The item from the first occurrence of the upper-case key (letter case of `text` ignored)
// up to the next semicolon or the end, trimmed, in the letter case of `text`.
std::u16string ItemOf(const std::u16string& text, std::u16string_view key) {
    const auto upper = UpperCased(text);
    const auto at = upper.find(key);
    if (at == std::u16string::npos) {
        return {};
    }
    const auto end = text.find(u';', at);
    return std::u16string(TrimmedBlanks(std::u16string_view(text).substr(
        at, end == std::u16string::npos ? std::u16string::npos : end - at)));
}

void CheckObject(const void* object) {
    if (object == nullptr) {
        throw _com_error(E_POINTER);
    }
}

} // namespace

DatabaseConnection::DatabaseConnection()
    : m_connection(NewProviderConnection()), m_catalog(CreateObject<_Catalog>(CLSID_Catalog)) {}

DatabaseConnection::~DatabaseConnection() {
    // The worker uses this object's members: wait for an abandoned open to finish. When the
    // worker itself destroys the object (from Exit), the wait answers at once.
    if (OpenInProgress()) {
        Wait(INFINITE);
    }
    m_catalog.Reset();
    std::u16string ignored;
    Close(ignored);
    m_connection.Reset();
}

void DatabaseConnection::SetConnectTimeout(int32_t milliseconds) noexcept {
    g_connectTimeout = milliseconds;
}

int32_t DatabaseConnection::ConnectTimeout() noexcept {
    return g_connectTimeout.load();
}

void DatabaseConnection::SetFailurePrefix(std::u16string prefix) {
    const std::lock_guard lock(g_prefixLock);
    g_failurePrefix = std::move(prefix);
}

std::u16string DatabaseConnection::FailurePrefix() {
    const std::lock_guard lock(g_prefixLock);
    return g_failurePrefix;
}

void DatabaseConnection::SetConnectionFactory(ConnectionFactory factory) {
    const std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::u16string DatabaseConnection::ProbeStatement(EProviderKind kind) {
    if (kind == pkORACLE) {
        return u"SELECT TABLE_NAME FROM USER_ALL_TABLES WHERE substr(TABLE_NAME,1,4) LIKE 'MML_'";
    }
    return u"SELECT name FROM sysobjects WHERE name LIKE 'MML_%'";
}

std::u16string DatabaseConnection::GetConnectionString() const {
    const std::lock_guard lock(m_textLock);
    return m_connectionString;
}

ProviderError DatabaseConnection::GetLastError() const {
    const std::lock_guard lock(m_textLock);
    return m_lastError;
}

LONG DatabaseConnection::GetState() const {
    LONG state = adStateClosed;
    if (!m_connection || FAILED(m_connection->get_State(&state))) {
        return adStateClosed;
    }
    return state;
}

void DatabaseConnection::CreateCatalog(const std::u16string& connectionText) {
    CheckObject(m_catalog.Get());
    m_catalog->Create(connectionText);
}

std::u16string DatabaseConnection::GetDataSourceItem() const {
    if (!m_connection) {
        return {};
    }
    try {
        return ItemOf(m_connection->GetConnectionString(), u"DATA SOURCE");
    } catch (const _com_error&) {
        return {};
    }
}

std::u16string DatabaseConnection::GetInitialCatalogItem() const {
    if (!m_connection) {
        return {};
    }
    try {
        return ItemOf(m_connection->GetConnectionString(), u"INITIAL CATALOG");
    } catch (const _com_error&) {
        return {};
    }
}

bool DatabaseConnection::IsReadOnly() const {
    return UpperCased(GetConnectionString()).find(u"FORCEREADONLY=TRUE") != std::u16string::npos;
}

bool DatabaseConnection::IsOpen() const {
    if (!m_connection) {
        return false;
    }
    LONG state = adStateClosed;
    return SUCCEEDED(m_connection->get_State(&state)) && (state & adStateOpen) != 0;
}

bool DatabaseConnection::OpenInProgress() {
    return Wait(0) == WAIT_TIMEOUT;
}

void DatabaseConnection::Remember(const _com_error& error) {
    const std::lock_guard lock(m_textLock);
    m_lastError = {error.Error(), error.Description()};
}

std::u16string DatabaseConnection::FailureText(const std::u16string& layerString) const {
    // The module's prefix (none for the map editor) leads, then the description. A failed
    // statement or close reads the same, without the connection string.
    return FailurePrefix() + GetLastError().description + MaskConnectionPasswords(layerString);
}

void DatabaseConnection::Uncount() noexcept {
    if (m_counted.exchange(false)) {
        ConnectionPool::AddOpenCount(-1);
    }
}

void DatabaseConnection::CloseDirectly() noexcept {
    if (m_connection) {
        (void)m_connection->raw_Close();
    }
}

bool DatabaseConnection::Connect(const std::u16string& layerStringIn, const std::u16string& user,
                                 const std::u16string& password, std::u16string& errorText,
                                 bool testOnly) {
    std::u16string layerString = layerStringIn;
    bool ok = true;
    try {
        CheckObject(m_connection.Get());
        if (IsOpen()) {
            const auto kind = ProviderKindOf(layerString);
            if (kind == pkJET) {
                return true;
            }
            try {
                auto probe = CreateObject<_Recordset>(CLSID_Recordset);
                CheckObject(probe.Get());
                probe->Open(ProbeStatement(kind), m_connection.Get(), adOpenForwardOnly,
                            adLockReadOnly, adCmdText);
                probe->Close();
                return true;
            } catch (const _com_error& e) {
                Remember(e);
                ok = false;
                CloseDirectly();
                Uncount();
            }
        }
        {
            // Make room among the open connections; a connection used outside a pool has
            // no pool to ask.
            const std::lock_guard lock(g_poolLock);
            if (g_pool) {
                g_pool->CloseLeastUsed();
            }
        }
        layerString = ConnectionStringOf(layerString);
        {
            const std::lock_guard lock(m_textLock);
            if (layerString != m_connectionString) {
                m_connectionString = layerString;
            }
        }
        if (const auto seconds = KeyValue(layerString, u"TimeOutReconn=")) {
            try {
                ComCheck(m_connection->put_ConnectionTimeout(*seconds));
            } catch (const _com_error& e) {
                Remember(e);
                ok = false;
                CloseDirectly();
            }
        }
        int32_t attempts = 1;
        if (!ok) {
            if (const auto count = KeyValue(layerString, u"NumReconn=")) {
                attempts = *count;
            }
        }
        if (attempts > 0) {
            const bool wasOk = ok;
            if (!OpenOnce(layerString, user, password)) {
                ok = false;
                --attempts;
            } else if (!wasOk) {
                ok = true;
            }
        }
        for (int32_t made = 0; !ok && made < attempts; ++made) {
            ok = OpenOnce(layerString, user, password);
        }
        const auto bar = layerString.find(u'|');
        if (!ok && bar != std::u16string::npos) {
            const auto next = layerString.find(u'|', bar + 1);
            const auto alternative = TrimmedBlanks(
                std::u16string_view(layerString)
                    .substr(bar + 1, next == std::u16string::npos ? next : next - bar - 1));
            std::u16string rest = layerString;
            const std::u16string removed = u"|" + alternative;
            if (const auto at = rest.find(removed); at != std::u16string::npos) {
                rest.erase(at, removed.size());
            }
            layerString = alternative + u"|" + rest;
            const auto firstFailure = GetLastError().description;
            for (int32_t made = 0; !ok && made < attempts + 1; ++made) {
                if (OpenOnce(layerString, user, password)) {
                    const std::lock_guard lock(m_textLock);
                    m_connectionString = layerString;
                    ok = true;
                }
            }
            if (ok) {
                errorText = u"Connection1 failed: " + MaskConnectionPasswords(firstFailure);
            }
        }
        if (!ok) {
            errorText = FailureText(layerString);
            return false;
        }
        if (testOnly) {
            CloseDirectly();
        } else {
            if (!m_counted.exchange(true)) {
                ConnectionPool::AddOpenCount(1);
            }
            if (m_catalog) {
                m_catalog->PutRefActiveConnection(m_connection.Get());
            }
        }
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        errorText = FailureText(layerString);
        return false;
    }
}

bool DatabaseConnection::OpenOnce(const std::u16string& connectionString,
                                  const std::u16string& user, const std::u16string& password) {
    if (OpenInProgress()) {
        return false;
    }
    {
        const std::lock_guard lock(m_openLock);
        m_openStatus = 0;
        m_openConnectionString = connectionString;
        m_openUser = user;
        m_openPassword = password;
    }
    {
        const std::lock_guard pool(g_poolLock);
        m_workerActive = true;
        Start(kNormalPriority);
        if (Wait(0) == WAIT_FAILED) {
            m_workerActive = false; // no thread could be started, or it is already done
        }
    }
    const auto timeout = std::max<int32_t>(ConnectTimeout(), 0);
    if (Wait(static_cast<DWORD>(timeout)) != WAIT_TIMEOUT) {
        return IsOpen();
    }
    const std::lock_guard lock(m_openLock);
    if (m_openStatus == 0) {
        m_openStatus = 2;
    }
    return m_openStatus == 1;
}

bool DatabaseConnection::Run() {
    std::u16string connectionString;
    std::u16string user;
    std::u16string password;
    {
        const std::lock_guard lock(m_openLock);
        connectionString = m_openConnectionString;
        user = m_openUser;
        password = m_openPassword;
    }
    try {
        CheckObject(m_connection.Get());
        m_connection->Open(connectionString, user, password, adConnectUnspecified);
    } catch (const _com_error& e) {
        Remember(e);
        return false;
    }
    const std::lock_guard lock(m_openLock);
    if (m_openStatus == 2) {
        // The caller gave up and never counted this open: close it without touching the
        // count of open connections.
        CloseDirectly();
    } else {
        m_openStatus = 1;
    }
    return true;
}

void DatabaseConnection::Exit() {
    bool destroy = false;
    {
        const std::lock_guard pool(g_poolLock);
        m_workerActive = false;
        if (g_pool && GetUseCount() <= 0) {
            auto& entries = g_pool->m_entries;
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [this](const auto& e) { return e.get() == this; });
            if (it != entries.end()) {
                // Released during the open: the pool lets go, and this thread destroys it.
                // The pool object itself stays, even when empty: a host thread may hold it
                // from Instance() for its next call.
                (void)it->release();
                entries.erase(it);
                destroy = true;
            }
        }
    }
    if (destroy) {
        delete this; // the worker thread touches the object no more
        CoUninitialize();
        return;
    }
    WorkerThread::Exit();
}

bool DatabaseConnection::Close(std::u16string& errorText) {
    if (!IsOpen()) {
        return true;
    }
    try {
        m_connection->Close();
        Uncount();
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        errorText = FailurePrefix() + e.Description();
        return false;
    }
}

ComPtr<_Connection> DatabaseConnection::GetConnection(bool reconnect) {
    if (reconnect) {
        std::u16string ignored;
        Connect(GetConnectionString(), {}, {}, ignored, false);
    }
    return m_connection;
}

bool DatabaseConnection::Execute(ComPtr<_Recordset>& recordset, const std::u16string& statement,
                                 std::u16string& errorText) {
    if (IsReadOnly()) {
        static constexpr std::array<std::u16string_view, 4> kWriting{u"UPDATE", u"INSERT",
                                                                     u"DELETE", u"DROP"};
        const auto upper = UpperCased(statement);
        for (const auto word : kWriting) {
            if (upper.find(word) != std::u16string::npos) {
                errorText = kReadOnlyMessage;
                return false;
            }
        }
    }
    try {
        CheckObject(m_connection.Get());
        recordset = m_connection->Execute(statement, nullptr, adCmdText);
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        errorText = FailurePrefix() + e.Description();
        // The statement that failed, for a developer watching in a debugger.
        OutputDebugStringW((statement + u"\n").c_str());
        return false;
    }
}

ConnectionPool* ConnectionPool::Instance() {
    const std::lock_guard lock(g_poolLock);
    if (!g_pool) {
        g_pool = std::make_unique<ConnectionPool>();
    }
    return g_pool.get();
}

DatabaseConnection* ConnectionPool::Acquire(const std::u16string& layerString) {
    const std::lock_guard lock(g_poolLock);
    const auto key = UpperCased(ConnectionStringOf(layerString));
    for (const auto& entry : m_entries) {
        if (UpperCased(entry->GetConnectionString()) == key) {
            entry->AddUse(1);
            return entry.get();
        }
    }
    m_entries.push_back(std::make_unique<DatabaseConnection>());
    m_entries.back()->AddUse(1);
    return m_entries.back().get();
}

void ConnectionPool::Release(DatabaseConnection* connection) {
    const std::lock_guard lock(g_poolLock);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [connection](const auto& e) { return e.get() == connection; });
    if (it == m_entries.end()) {
        return;
    }
    (*it)->AddUse(-1);
    if ((*it)->m_workerActive) {
        // The open's worker destroys the connection when it ends without a use left.
        return;
    }
    if ((*it)->GetUseCount() <= 0) {
        m_entries.erase(it);
    }
    if (m_entries.empty() && g_pool.get() == this) {
        g_pool.reset(); // destroys this object: nothing may follow
    }
}

int32_t ConnectionPool::AddOpenCount(int32_t delta) noexcept {
    return g_openCount += delta;
}

int32_t ConnectionPool::OpenCount() noexcept {
    return g_openCount.load();
}

int32_t ConnectionPool::GetMaxConnections() noexcept {
    return g_maxOpen.load();
}

void ConnectionPool::SetMaxConnections(int32_t maximum) {
    maximum = std::max<int32_t>(maximum, 1);
    const std::lock_guard lock(g_poolLock);
    if (maximum == g_maxOpen.load()) {
        return;
    }
    g_maxOpen = maximum;
    if (!g_pool) {
        return;
    }
    while (OpenCount() > maximum && g_pool->CloseOneLeastUsed()) {
    }
}

void ConnectionPool::CloseLeastUsed() {
    const std::lock_guard lock(g_poolLock);
    if (OpenCount() < GetMaxConnections()) {
        return;
    }
    (void)CloseOneLeastUsed();
}

bool ConnectionPool::CloseOneLeastUsed() {
    // The pool's lock is held, and a user holds its connection's use lock while it asks the
    // pool for room: waiting here for a use lock would close a cycle. A connection whose use
    // lock another thread holds is in use and is passed over; the least used open one of the
    // others is closed under its use lock, taken without waiting, and only read under it.
    std::vector<DatabaseConnection*> candidates;
    candidates.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        candidates.push_back(entry.get());
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto* a, const auto* b) {
        return a->GetUseCount() < b->GetUseCount();
    });
    for (DatabaseConnection* candidate : candidates) {
        const std::unique_lock use(candidate->UseLock(), std::try_to_lock);
        if (!use.owns_lock() || !candidate->IsOpen()) {
            continue;
        }
        std::u16string ignored;
        return candidate->Close(ignored);
    }
    return false;
}

size_t ConnectionPool::Size() {
    const std::lock_guard lock(g_poolLock);
    return g_pool ? g_pool->m_entries.size() : 0;
}
