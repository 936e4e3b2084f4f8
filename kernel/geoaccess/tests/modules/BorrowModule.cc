// A stand-in for a component server that compiles the map data access: it keeps its own
// holder object, and either creates the manager through it or borrows another module's.
// The test host loads two copies of it (two shared objects) and drives them through these
// entries.

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include <cstring>

#define BORROW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
DataAccessManagerHolder g_holder;
} // namespace

// The module's start-up: sets the platform context flag.
BORROW_EXPORT void BorrowModuleStartUp() {
    PlatformContext::Set(1);
}

BORROW_EXPORT const char* BorrowModuleVersion() {
    return GetKXVersion();
}

BORROW_EXPORT void* BorrowModuleCreateManager() {
    return g_holder.Get();
}

// 1 when the holder took the manager without the owner mark.
BORROW_EXPORT int BorrowModuleBorrow(const char* lenderVersion, void* manager) {
    return g_holder.Borrow(lenderVersion, static_cast<CDataAccessManager_Impl*>(manager)) &&
                   !g_holder.OwnsManager()
               ? 1
               : 0;
}

BORROW_EXPORT void* BorrowModuleManager() {
    return g_holder.Peek();
}

// Opens the file (unshared, so a second object of its own) through the module's manager,
// copies the first tile's bytes into text and answers the file identifier, or a negative
// code. The object stays open until BorrowModuleRelease.
namespace {
CDataAccess* g_access = nullptr;
} // namespace

BORROW_EXPORT int BorrowModuleOpenAndRead(const char16_t* path, char* text, int size) {
    CDataAccessManager_Impl* manager = g_holder.Peek();
    if (manager == nullptr) {
        return -1;
    }
    int32_t result = manager->GetDataAccess(WideString(path), g_access, true, false);
    if (result != 0) {
        return result;
    }
    result = g_access->Access();
    if (result != 0) {
        return result;
    }
    CachePointer pointer;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    result = g_access->GetTileSet().LockTileData(0, pointer, begin, end);
    if (result == 0) {
        const auto length = static_cast<int>(end - begin) < size - 1 ? end - begin : size - 1;
        std::memcpy(text, begin, static_cast<size_t>(length));
        text[length] = '\0';
    }
    pointer.Uninitialize();
    g_access->Unaccess();
    return result == 0 ? g_access->GetFileId() : result;
}

BORROW_EXPORT int BorrowModuleRelease() {
    CDataAccessManager_Impl* manager = g_holder.Peek();
    const int result = manager != nullptr ? manager->ReleaseDataAccess(g_access) : -1;
    g_access = nullptr;
    return result;
}

// 1 when a cache built now locks.
BORROW_EXPORT int BorrowModuleNewCacheLocks() {
    FileCache cache;
    return cache.IsMultiThreaded() ? 1 : 0;
}
