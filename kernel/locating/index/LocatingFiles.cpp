#include "kernel/locating/index/LocatingFiles.h"

#include <algorithm>
#include <memory>

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/locating/index/LocFileAccess.h"

namespace {

constexpr int kTenByteKeyLength = 10;

struct ManagerBinding {
    CDataAccessManager_Impl* bound = nullptr;
    std::unique_ptr<CDataAccessManager_Impl> owned; // set when the library created the bound one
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
    ReleaseAllContainers();
    Bind(nullptr);
    Binding().owned.reset();
}

bool IsFullTenByteKey(const uint8_t* key) {
    return std::none_of(key, key + kTenByteKeyLength, [](uint8_t byte) { return byte == 0; });
}
