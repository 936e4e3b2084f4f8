/*
 * Ties a town connection to a process-wide table of address search engines. Opening a connection
 * stores its path, takes a counted LocatingEngineRef on the engine for that path and then walks
 * the map folder for the file list; closing undoes this before the base class closes. The table
 * has a single mutex, held while an engine is looked up, made or given back. The reverse locator
 * is not shared: each connection makes its own on demand under its own lock. FolderWalker is a
 * pull-style recursive search in which one walker per folder level hands paths up to its parent.
 */
#include "kernel/layers/LocatingEngineConnection.h"

#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/layers/KernelDataAccess.h"
#include "kernel/layers/KernelError.h"
#include "platform/fs/NativePath.h"

#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace layers {
namespace {

// The release store in the setter pairs with the acquire load at use, so a thread that sees the
// pointer also sees the factory object fully built.
std::atomic<LocatingEngineFactory*> g_engineFactory{nullptr};
std::atomic<ReverseLocatorFactory*> g_reverseLocatorFactory{nullptr};

// One shared engine. Keys are unique in the table, because the LocatingEngineRef constructor
// searches and appends under the same lock.
struct RegistryEntry {
    ExtBSTR key; // the map path upper-cased
    int32_t group = 0;
    int32_t uses = 0;
    std::unique_ptr<LocatingEngine> engine;
    // Shared with each LocatingEngineRef, so the mutex outlives the entry for as long as a
    // reference still holds it.
    std::shared_ptr<CSyncMutex> engineLock;
};

// The shared engines and the lock that guards them; recursive for its owner.
struct Registry {
    CSyncMutex lock;
    std::vector<RegistryEntry> entries; // guarded by lock
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Serialises Close of all town connections.
CSyncMutex& TownCloseLock() {
    static CSyncMutex lock;
    return lock;
}

// What each method logs and reports for any failure.
constexpr const OLECHAR* kPutConnectionStringFault =
    u"IGeoConnection::put_ConnectionString: An exception occured";
constexpr const OLECHAR* kOpenFault = u"IGeoConnection::Open: An exception occured";
constexpr const OLECHAR* kCloseFault = u"IGeoConnection::Close: An exception occured";

// "\." and "\.." entries and the folder itself are no sub-folders to walk.
bool IsSelfOrParent(const ExtBSTR& entry, const ExtPath& folder) {
    const int32_t slash = entry.FindChar(u'\\', false);
    const ExtBSTR name = slash >= 0 ? entry.Mid(slash + 1, entry.Length()) : entry;
    if (name == ExtBSTR(u".") || name == ExtBSTR(u"..")) {
        return true;
    }
    // The walker keeps its folder with a trailing backslash, while a found entry has none.
    // "D:\Maps" would never equal "D:\Maps\", so the comparison uses a stripped copy.
    ExtPath withoutSlash(folder);
    withoutSlash.RemoveTrailingBackslash();
    return entry == withoutSlash;
}

// The folder as the file system resolves it, links followed; empty when it cannot be.
std::string FolderIdentity(const ExtBSTR& folder) {
    const std::u16string_view text(folder.Get() != nullptr ? folder.Get() : u"",
                                   static_cast<size_t>(folder.Length()));
    // The error_code overload reports a missing or unreadable folder without throwing. The empty
    // result means "unknown" to the walker, which then walks the folder without recording it.
    std::error_code error;
    const std::filesystem::path real =
        std::filesystem::canonical(platform::fs::NativePath(text), error);
    return error ? std::string() : real.string();
}

} // namespace

void SetLocatingEngineFactory(LocatingEngineFactory* factory) noexcept {
    g_engineFactory.store(factory, std::memory_order_release);
}

void SetReverseLocatorFactory(ReverseLocatorFactory* factory) noexcept {
    g_reverseLocatorFactory.store(factory, std::memory_order_release);
}

int32_t LocatingEngineRegistryCount() noexcept {
    Registry& registry = TheRegistry();
    CSyncLock held(registry.lock);
    held.Lock(INFINITE);
    return static_cast<int32_t>(registry.entries.size());
}

// ---------------------------------------------------------------------------------------------
// LocatingEngineRef

LocatingEngineRef::LocatingEngineRef(ExtPath path) : m_path(std::move(path)) {
    // The lock stays held while the factory works. A second connection to the same map waits here
    // and then finds the finished entry instead of making a second engine.
    Registry& registry = TheRegistry();
    CSyncLock held(registry.lock);
    held.Lock(INFINITE);
    // The key is the whole map path, not its folder: "D:\Maps\a.x" and "d:\maps\A.X" share an
    // engine, but two different map files in one folder get one each.
    const ExtBSTR key = m_path.ToUpper();
    for (RegistryEntry& entry : registry.entries) {
        if (entry.key == key) {
            ++entry.uses;
            m_pEngine = entry.engine.get();
            m_pEngineLock = entry.engineLock;
            return;
        }
    }
    LocatingEngineFactory* factory = g_engineFactory.load(std::memory_order_acquire);
    // Leaving here, or when the factory returns null, keeps m_pEngine null and adds no entry, so
    // the destructor has nothing to give back.
    if (m_path.Length() == 0 || factory == nullptr) {
        return;
    }
    int32_t group = 0;
    std::unique_ptr<LocatingEngine> engine = factory->CreateEngine(m_path.GetDirectory(), group);
    if (!engine) {
        return;
    }
    RegistryEntry entry;
    entry.key = key;
    entry.group = group;
    entry.uses = 1;
    entry.engine = std::move(engine);
    entry.engineLock = std::make_shared<CSyncMutex>();
    // Taken before the entry is moved into the vector. The engine lives on the heap, so the
    // pointer stays valid when the vector grows and moves its entries.
    m_pEngine = entry.engine.get();
    m_pEngineLock = entry.engineLock;
    registry.entries.push_back(std::move(entry));
}

LocatingEngineRef::~LocatingEngineRef() {
    if (m_pEngine == nullptr) {
        return;
    }
    try {
        Registry& registry = TheRegistry();
        CSyncLock held(registry.lock);
        held.Lock(INFINITE);
        const ExtBSTR key = m_path.ToUpper();
        for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it) {
            // The key is tested first, so only the matching entry is counted down. With two users
            // the first release goes from 2 to 1 and keeps the engine; the second reaches 0,
            // closes the databases and erases the entry. The break is needed because erase
            // invalidates the iterator.
            if (it->key == key && --it->uses == 0) {
                it->engine->CloseDatabaseGroup(it->group);
                registry.entries.erase(it);
                break;
            }
        }
    } catch (...) {
        // A destructor lets nothing escape; the entry stays counted.
    }
}

// ---------------------------------------------------------------------------------------------
// FolderWalker

FolderWalker::FolderWalker(ExtPath folder, ExtBSTR pattern, EFindKind kind)
    : FolderWalker(std::move(folder), std::move(pattern), kind, std::make_shared<Visited>()) {
    // Only the starting walker records its own folder here. Sub-folder walkers use the other
    // constructor, since NextChild has already recorded theirs.
    const std::string identity = FolderIdentity(m_folder);
    if (!identity.empty()) {
        m_visited->folders.insert(identity);
    }
}

FolderWalker::FolderWalker(ExtPath folder, ExtBSTR pattern, EFindKind kind,
                           std::shared_ptr<Visited> visited)
    : m_visited(std::move(visited)), m_kind(kind), m_pattern(std::move(pattern)),
      m_folder(std::move(folder)) {
    // Must come before the two finders are made, as both append their pattern directly: "D:\Maps\"
    // and "*.ezi" give "D:\Maps\*.ezi".
    m_folder.AddTrailingBackslash();
    m_entries = std::make_unique<FileFinder>(ExtBSTR(m_folder) + m_pattern, kind);
    m_folders = std::make_unique<FileFinder>(ExtBSTR(m_folder) + ExtBSTR(u"*.*"), kFindDirectories);
}

FolderWalker::~FolderWalker() = default;

bool FolderWalker::Next(ExtBSTR& path) {
    if (m_entries) {
        if (m_entries->Next(path)) {
            return true;
        }
        // Dropping the exhausted finder releases it and sends later calls straight to the
        // sub-folders.
        m_entries.reset();
    }
    return NextChild(path);
}

bool FolderWalker::NextChild(ExtBSTR& path) {
    // Each round first drains the current child, then looks for the next sub-folder to walk. A
    // child without matches therefore does not end the walk, and only the folders on the current
    // branch have a walker.
    for (;;) {
        if (m_child) {
            if (m_child->Next(path)) {
                return true;
            }
            m_child.reset();
        }
        if (!m_folders) {
            return false;
        }
        ExtBSTR subFolder;
        if (!m_folders->Next(subFolder)) {
            // With the finder gone and no child left, further calls keep answering false.
            m_folders.reset();
            return false;
        }
        if (IsSelfOrParent(subFolder, m_folder)) {
            continue;
        }
        // A folder link can lead back up the tree: walking it again would never end (two
        // such links double the walk at every level), so each folder is walked once.
        const std::string identity = FolderIdentity(subFolder);
        // insert().second is false when the identity was already in the set.
        if (!identity.empty() && !m_visited->folders.insert(identity).second) {
            continue;
        }
        m_child = std::make_unique<FolderWalker>(ExtPath(subFolder), m_pattern, m_kind, m_visited);
    }
}

// ---------------------------------------------------------------------------------------------
// CLocatingEngineConnection

CLocatingEngineConnection::CLocatingEngineConnection() = default;

// The qualified call names this class's version explicitly. It runs while the members it releases
// still exist.
CLocatingEngineConnection::~CLocatingEngineConnection() {
    (void)CLocatingEngineConnection::CloseConnection();
}

// Clears first, so a string without a folder leaves an empty list rather than the previous one.
void CLocatingEngineConnection::RebuildEziList() {
    m_eziFiles.clear();
    const ExtPath folder = ExtPath(m_connectionString).GetDirectory();
    if (folder.Length() == 0) {
        return;
    }
    FolderWalker walker(folder, ExtBSTR(u"*.ezi"), kFindFiles);
    ExtBSTR path;
    while (walker.Next(path)) {
        m_eziFiles.push_back(path);
    }
}

HRESULT CLocatingEngineConnection::PutConnectionString(BSTR text) noexcept {
    const HRESULT result = CLayerGeoConnection::PutConnectionString(text);
    // The base call has its own result, which is passed on once the list is rebuilt; the guard
    // covers exceptions from the rebuild.
    return kernel::KernelGuardedAs(IID_IGeoConnection, kPutConnectionStringFault, [&] {
        RebuildEziList();
        return result;
    });
}

HRESULT CLocatingEngineConnection::OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                                                  LONG options) noexcept {
    const HRESULT result =
        CLayerGeoConnection::OpenConnection(connectionString, userId, password, options);
    // Returns before this method changes the path, the engine reference or the file list.
    if (FAILED(result)) {
        return result;
    }
    return kernel::KernelGuardedAs(IID_IGeoConnection, kOpenFault, [&] {
        // Set before EnsureLocatingEngine, which builds the registry key and the engine's folder
        // from it.
        m_connectionPath = ExtPath(ExtBSTR(connectionString));
        EnsureLocatingEngine();
        RebuildEziList();
        return result;
    });
}

HRESULT CLocatingEngineConnection::CloseConnection() noexcept {
    return kernel::KernelGuardedAs(IID_IGeoConnection, kCloseFault, [&] {
        CSyncLock held(TownCloseLock());
        held.Lock(INFINITE);
        m_eziFiles.clear();
        // Takes the registry lock inside the close lock. Code that holds the registry lock must
        // therefore not wait for the close lock, or two threads could block each other.
        m_pEngineRef.reset();
        {
            // GetReverseLocator hands this same mutex to its callers, so a caller that holds it
            // while using the locator keeps it from being destroyed meanwhile.
            CSyncLock locatorHeld(m_reverseLocatorLock);
            locatorHeld.Lock(INFINITE);
            m_pReverseLocator.reset();
            m_nRoutingDataResult = -1;
        }
        // Comes last because the locator was created over the manager of this connection and must
        // be gone before the base closes.
        return CLayerGeoConnection::CloseConnection();
    });
}

void CLocatingEngineConnection::EnsureLocatingEngine() {
    if (!m_pEngineRef) {
        m_pEngineRef = std::make_unique<LocatingEngineRef>(m_connectionPath);
    }
}

bool CLocatingEngineConnection::GetLocatingEngine(LocatingEngine*& engine, CSyncMutex*& lock) {
    EnsureLocatingEngine();
    engine = m_pEngineRef->Engine();
    lock = engine != nullptr ? m_pEngineRef->EngineLock() : nullptr;
    return engine != nullptr;
}

// The lock covers creation, so two threads cannot both make a locator. A null from the factory is
// not remembered and the next call tries again. A locator whose routing data failed to open is
// kept and still answers true; callers tell the difference through RoutingDataResult.
bool CLocatingEngineConnection::GetReverseLocator(ReverseLocator*& locator, CSyncMutex*& lock) {
    CSyncLock held(m_reverseLocatorLock);
    held.Lock(INFINITE);
    if (!m_pReverseLocator) {
        ReverseLocatorFactory* factory = g_reverseLocatorFactory.load(std::memory_order_acquire);
        if (factory != nullptr) {
            m_pReverseLocator = factory->CreateReverseLocator(Manager());
            if (m_pReverseLocator) {
                ExtPath folder = m_connectionPath.GetDirectory();
                m_nRoutingDataResult = m_pReverseLocator->OpenRoutingData(folder.ToNarrow());
            }
        }
    }
    locator = m_pReverseLocator.get();
    lock = locator != nullptr ? &m_reverseLocatorLock : nullptr;
    return locator != nullptr;
}

} // namespace layers
