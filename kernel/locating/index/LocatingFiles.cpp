#include "kernel/locating/index/LocatingFiles.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/LocFileAccess.h"

namespace {

constexpr int kTenByteKeyLength = 10;

// The live database lists. Built in place and never destroyed: lists may go after the static
// objects of the library.
struct ListRegistry {
    std::mutex lock;
    std::set<CAddressDatabaseList*> lists; // guarded by lock
};

ListRegistry& Lists() {
    alignas(ListRegistry) static unsigned char storage[sizeof(ListRegistry)];
    // NOLINTNEXTLINE(*-owning-memory): never destroyed
    static ListRegistry* const registry = ::new (storage) ListRegistry();
    return *registry;
}

// Closes the databases of every list that reads through the manager.
void CloseListsOf(const CDataAccessManager_Impl* manager) {
    ListRegistry& registry = Lists();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (CAddressDatabaseList* list : registry.lists) {
        if (list->Manager() == manager) {
            list->CloseDatabases();
        }
    }
}

struct ManagerBinding {
    CDataAccessManager_Impl* bound = nullptr;
    std::unique_ptr<CDataAccessManager_Impl> owned; // set when the library created the bound one

    // The container cache is made first, so that it is destroyed after the binding, whichever
    // of the two the process used first.
    ManagerBinding() { MakeLocContainerCache(); }
    ManagerBinding(const ManagerBinding&) = delete;
    ManagerBinding& operator=(const ManagerBinding&) = delete;
    // At the end of the process the engines that hold lists may go after this object, and the
    // container cache goes after it: neither may read through the manager once it is deleted.
    ~ManagerBinding() {
        if (owned) {
            CloseListsOf(owned.get());
            if (bound == owned.get()) {
                bound = nullptr;
                SetLocContainerFileCache(nullptr);
            }
        }
    }
};

ManagerBinding& Binding() {
    static ManagerBinding binding;
    return binding;
}

void Bind(CDataAccessManager_Impl* manager) {
    Binding().bound = manager;
    // The containers are read through the bound manager's cache.
    SetLocContainerFileCache(manager == nullptr ? nullptr : manager->GetFileCache());
}

} // namespace

CDataAccessManager_Impl* GetDataAccessManager() {
    ManagerBinding& binding = Binding();
    if (binding.bound == nullptr) {
        // A manager the library made earlier may still be read by lists: bind it again rather
        // than replace it.
        if (!binding.owned) {
            binding.owned = std::make_unique<CDataAccessManager_Impl>();
        }
        Bind(binding.owned.get());
    }
    return binding.bound;
}

FileCache* GetLocatingFileCache() {
    return GetDataAccessManager()->GetFileCache();
}

bool SetDataAccessManager(CDataAccessManager_Impl* manager) {
    ManagerBinding& binding = Binding();
    if (binding.bound != nullptr && manager != nullptr) {
        return manager == binding.bound;
    }
    // A manager the library created stays alive until shutdown: lists may still read through it.
    Bind(manager);
    return true;
}

int32_t PurgeContainerRegistry() {
    return ReleaseUnusedContainers();
}

void ShutdownLocatingFiles() {
    if (Binding().owned) {
        CloseListsOf(Binding().owned.get());
    }
    ReleaseAllContainers();
    Bind(nullptr);
    Binding().owned.reset();
}

void EnterDatabaseList(CAddressDatabaseList* list) {
    ListRegistry& registry = Lists();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.lists.insert(list);
}

void LeaveDatabaseList(CAddressDatabaseList* list) {
    ListRegistry& registry = Lists();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.lists.erase(list);
}

bool IsFullTenByteKey(const uint8_t* key) {
    return std::none_of(key, key + kTenByteKeyLength, [](uint8_t byte) { return byte == 0; });
}
