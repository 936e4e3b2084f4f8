// Choosing the backend of a connection string.

#include "platform/ado/Backend.h"
#include "platform/com/Bstr.h"
#include "platform/com/TextConvert.h"

#include <mutex>

namespace ado {

namespace {
// The token identifies an entry, not the name, so one provider prefix can be registered twice and
// each entry removed on its own.
struct RegisteredProvider {
    int token;
    std::u16string provider;
    SessionFactory factory;
};

struct ProviderTable {
    std::mutex mutex;
    std::vector<RegisteredProvider> entries; // guarded by mutex
    // Tokens count up from 1 and are not handed out again after removal, so a stale token cannot
    // remove a later entry.
    int next = 1;                            // guarded by mutex
};

// The table is built on the first call, so a static initialiser in another source file can
// register before this file's own statics would be ready.
ProviderTable& Providers() {
    static ProviderTable table;
    return table;
}

// An empty prefix matches every text.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (com::FoldCase(text[i]) != com::FoldCase(prefix[i])) {
            return false;
        }
    }
    return true;
}
} // namespace

int RegisterProvider(std::u16string provider, SessionFactory factory) {
    auto& table = Providers();
    std::lock_guard guard(table.mutex);
    const int token = table.next++;
    table.entries.push_back({token, std::move(provider), std::move(factory)});
    return token;
}

// An unknown token removes nothing. Sessions already opened are not touched, since the table holds
// only factories.
void UnregisterProvider(int token) noexcept {
    auto& table = Providers();
    std::lock_guard guard(table.mutex);
    std::erase_if(table.entries, [token](const RegisteredProvider& e) { return e.token == token; });
}

std::unique_ptr<Session> OpenSession(const std::u16string& connectionString,
                                     const SessionSettings& settings) {
    const ConnectionString items(connectionString);
    const ProviderChoice choice = ChooseProvider(items);
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that registered or opened another session under it would lock it
    // twice.
    SessionFactory registered;
    {
        auto& table = Providers();
        std::lock_guard guard(table.mutex);
        for (const auto& entry : table.entries) {
            // The earliest matching entry wins. Text without a Provider skips the registered
            // entries and goes on to the built-in choice.
            if (!choice.provider.empty() && StartsWithNoCase(choice.provider, entry.provider)) {
                registered = entry.factory;
                break;
            }
        }
    }
    // An entry registered with an empty function counts as no match and falls through to the
    // built-in engines.
    if (registered) {
        return registered(items, settings);
    }
    switch (choice.kind) {
    case BackendKind::kSqlite:
        return OpenSqliteSession(items, settings);
    case BackendKind::kPostgreSql:
        return OpenPostgresSession(items, settings);
    // Leaves the switch for the throw below, which names the provider as the connection string
    // spelt it.
    case BackendKind::kNone:
        break;
    }
    throw DatabaseError(adErrProviderNotFound, "Provider '" + com::ToUtf8(choice.provider) +
                                                   "' is not available on this platform");
}

namespace {
// Being noreturn lets the value-returning defaults below end without a return statement. An engine
// overrides the ones it supports.
[[noreturn]] void NotOffered(const char* what) {
    throw DatabaseError(adErrFeatureNotAvailable,
                        std::string(what) + " is not offered by this database engine");
}
} // namespace

std::vector<TableInfo> Session::ListTables() {
    NotOffered("reading the catalogue");
}
std::vector<ColumnInfo> Session::ListColumns(const std::string&) {
    NotOffered("reading the catalogue");
}
std::vector<IndexInfo> Session::ListIndexes(const std::string&) {
    NotOffered("reading the catalogue");
}
void Session::CreateTable(const std::string&, const std::vector<ColumnDeclaration>&) {
    NotOffered("changing the catalogue");
}
void Session::AddColumn(const std::string&, const ColumnDeclaration&) {
    NotOffered("changing the catalogue");
}
void Session::DropColumn(const std::string&, const std::string&) {
    NotOffered("changing the catalogue");
}
void Session::DropTable(const std::string&) {
    NotOffered("changing the catalogue");
}
void Session::DropIndex(const std::string&) {
    NotOffered("changing the catalogue");
}

} // namespace ado
