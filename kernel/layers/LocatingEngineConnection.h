#pragma once
// The geo connection of the town model. Beyond the map data files it gives the town layer's
// address searches an address search engine over the address databases of the map folder,
// a reverse locator over its routing data and the ".ezi" files in and below the folder.
//
// Engines are expensive: one engine per map path (compared without regard to letter case) is
// shared by every town connection of the process through a counted registry, and the
// connections that share it share one engine lock, so that two connections on one map never
// search the engine at once. The engine is made at the first successful Open (or the first
// GetLocatingEngine) through the process's engine factory and destroyed, with its databases
// closed, when the last connection that holds it closes. Without a factory no engine is made
// and GetLocatingEngine answers false.
//
// put_ConnectionString and Open rebuild the ".ezi" list from the folder of the stored string,
// also when the base refuses the store; Close empties it. Close of all town connections runs
// one at a time across the process; destroying a connection closes it. Faults give E_FAIL with
// "IGeoConnection::<op>: An exception occured". Any thread may call.

#include "common/bstr/ExtPath.h"
#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/LayerPresenter.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace layers {

// The address search engine of one map folder, as the connections share it.
class LocatingEngine {
public:
    virtual ~LocatingEngine() = default;
    // Closes the databases the engine opened as group.
    virtual void CloseDatabaseGroup(int32_t group) = 0;
};

// Makes engines: a new engine with the address databases of folder (ending with "\") opened,
// and the number of the group it opened them as. Null when no engine can be made.
class LocatingEngineFactory {
public:
    virtual ~LocatingEngineFactory() = default;
    virtual std::unique_ptr<LocatingEngine> CreateEngine(const ExtPath& folder, int32_t& group) = 0;
};

// Coordinates back to addresses over the routing data of a folder.
class ReverseLocator {
public:
    virtual ~ReverseLocator() = default;
    // Opens the routing data of the folder (UTF-8); 0 on success, -1 on failure.
    virtual int32_t OpenRoutingData(const std::string& folder) = 0;
};

class ReverseLocatorFactory {
public:
    virtual ~ReverseLocatorFactory() = default;
    // A new locator that reads its data through manager (borrowed); null when none can be made.
    virtual std::unique_ptr<ReverseLocator>
    CreateReverseLocator(CDataAccessManager_Impl* manager) = 0;
};

// The factories the town connections of the process use (borrowed; they must outlive every
// connection that uses them); null, the start value, for none. Not to be changed while
// connections are open.
void SetLocatingEngineFactory(LocatingEngineFactory* factory) noexcept;
void SetReverseLocatorFactory(ReverseLocatorFactory* factory) noexcept;

// The shared engines of the process, for diagnostics and tests.
int32_t LocatingEngineRegistryCount() noexcept;

// One connection's use of a shared engine.
class LocatingEngineRef {
public:
    explicit LocatingEngineRef(ExtPath path);
    // Gives back the registry use; the last one destroys the engine.
    virtual ~LocatingEngineRef();
    LocatingEngineRef(const LocatingEngineRef&) = delete;
    LocatingEngineRef& operator=(const LocatingEngineRef&) = delete;

    LocatingEngine* Engine() const noexcept { return m_pEngine; }
    CSyncMutex* EngineLock() const noexcept { return m_pEngineLock.get(); }

private:
    ExtPath m_path;
    LocatingEngine* m_pEngine = nullptr;       // owned by the registry
    std::shared_ptr<CSyncMutex> m_pEngineLock; // shared with the registry entry
};

// Walks a folder and all its sub-folders, depth first, for the entries that match a pattern
// (files or folders): the matches of a folder come before those of its sub-folders. A folder
// that the walk reaches a second time (through a link back up the tree or to a folder walked
// already) is passed over, so the walk ends and lists each entry once.
class FolderWalker {
public:
    FolderWalker(ExtPath folder, ExtBSTR pattern, EFindKind kind);
    // The folders of the whole walk, as resolved; a sub-folder's walker shares its parent's.
    struct Visited {
        std::unordered_set<std::string> folders;
    };
    FolderWalker(ExtPath folder, ExtBSTR pattern, EFindKind kind, std::shared_ptr<Visited> visited);
    ~FolderWalker();
    FolderWalker(const FolderWalker&) = delete;
    FolderWalker& operator=(const FolderWalker&) = delete;

    bool Next(ExtBSTR& path);

private:
    bool NextChild(ExtBSTR& path);

    std::shared_ptr<Visited> m_visited;
    EFindKind m_kind;
    ExtBSTR m_pattern;
    ExtPath m_folder; // with a trailing "\"
    std::unique_ptr<FileFinder> m_entries;
    std::unique_ptr<FileFinder> m_folders;
    std::unique_ptr<FolderWalker> m_child;
};

class CLocatingEngineConnection : public CLayerGeoConnection {
public:
    CLocatingEngineConnection();
    ~CLocatingEngineConnection() override;

    HRESULT PutConnectionString(BSTR text) noexcept override;
    HRESULT OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                           LONG options) noexcept override;
    HRESULT CloseConnection() noexcept override;

    // The shared engine and its lock (both borrowed while the connection holds the engine);
    // false without an engine.
    bool GetLocatingEngine(LocatingEngine*& engine, CSyncMutex*& lock);
    // The full paths of the ".ezi" files of the folder, in walk order.
    const std::vector<ExtBSTR>* GetEziFiles() const noexcept { return &m_eziFiles; }
    // The reverse locator (made on first use) and its lock; false without a locator.
    bool GetReverseLocator(ReverseLocator*& locator, CSyncMutex*& lock);
    // The result of opening the locator's routing data: 0, or -1 (also before).
    int32_t RoutingDataResult() const noexcept { return m_nRoutingDataResult; }

private:
    void EnsureLocatingEngine();
    void RebuildEziList();

    std::unique_ptr<LocatingEngineRef> m_pEngineRef;
    ExtPath m_connectionPath;
    std::vector<ExtBSTR> m_eziFiles;
    std::unique_ptr<ReverseLocator> m_pReverseLocator;
    int32_t m_nRoutingDataResult = -1;
    CSyncMutex m_reverseLocatorLock;
};

} // namespace layers
