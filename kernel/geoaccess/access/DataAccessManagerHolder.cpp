#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include "common/log/LogClient.h"

#include <cstring>
#include <new>

DataAccessManagerHolder::DataAccessManagerHolder() = default;

DataAccessManagerHolder::DataAccessManagerHolder(const WideString& cacheSettingsPath)
    : m_bHasSettingsPath(true), m_settingsPath(cacheSettingsPath) {}

DataAccessManagerHolder::~DataAccessManagerHolder() {
    CDataAccessManager_Impl* manager = m_pManager.exchange(nullptr);
    if (m_bOwner) {
        // The holder owns the manager only when it created it; others lend it theirs.
        delete manager; // NOLINT(*-owning-memory)
    }
}

namespace {

constexpr const char* kNoManagerText =
    "Not enough memory to create CDataAccessManager_Impl in DataAccessManagerHolder::Get()";

} // namespace

// Modules of other deliverables call the holder: running out of memory, in the wait for the
// holder's mutex too, answers null (or the out-of-memory code) rather than sending an
// exception across the module boundary.
CDataAccessManager_Impl* DataAccessManagerHolder::Get() {
    try {
        return GetOrCreate();
    } catch (const std::bad_alloc&) {
        LogText("GeoAccess", loglevel::Error, kNoManagerText);
        return nullptr;
    }
}

CDataAccessManager_Impl* DataAccessManagerHolder::GetOrCreate() {
    CSyncLock lock(m_mutex);
    lock.Lock();
    CDataAccessManager_Impl* manager = m_pManager.load(std::memory_order_acquire);
    if (manager != nullptr) {
        return manager;
    }
    manager = m_bHasSettingsPath ? new (std::nothrow) CDataAccessManager_Impl(m_settingsPath)
                                 : new (std::nothrow) CDataAccessManager_Impl();
    if (manager == nullptr) {
        LogText("GeoAccess", loglevel::Error, kNoManagerText);
        return nullptr;
    }
    if (FileCache* cache = manager->GetFileCache()) {
        cache->SetPageSizeExp(kPageSizeExp);
        cache->SetMaxBuffers(kMaxBuffers);
        cache->SetDesiredBuffers(kDesiredBuffers);
    }
    m_bOwner = true;
    m_pManager.store(manager, std::memory_order_release);
    return manager;
}

bool DataAccessManagerHolder::Borrow(const char* lenderVersion, CDataAccessManager_Impl* manager) {
    if (lenderVersion == nullptr || manager == nullptr ||
        std::strcmp(lenderVersion, GetKXVersion()) != 0) {
        return false;
    }
    CSyncLock lock(m_mutex);
    lock.Lock();
    if (m_pManager.load(std::memory_order_acquire) != nullptr) {
        return false;
    }
    m_bOwner = false;
    m_pManager.store(manager, std::memory_order_release);
    return true;
}

int32_t DataAccessManagerHolder::SetMaxBuffers(uint32_t count) {
    return WithCache([count](FileCache& cache) { return cache.SetMaxBuffers(count); });
}

int32_t DataAccessManagerHolder::SetDesiredBuffers(uint32_t count) {
    return WithCache([count](FileCache& cache) { return cache.SetDesiredBuffers(count); });
}

template <typename Set> int32_t DataAccessManagerHolder::WithCache(Set set) {
    try {
        CSyncLock lock(m_mutex);
        lock.Lock();
        CDataAccessManager_Impl* manager = GetOrCreate();
        FileCache* cache = manager != nullptr ? manager->GetFileCache() : nullptr;
        return cache != nullptr ? set(*cache) : geoerr::OutOfMemory;
    } catch (const std::bad_alloc&) {
        return geoerr::OutOfMemory;
    }
}

int32_t DataAccessManagerHolder::GetMaxBuffers() const {
    CDataAccessManager_Impl* manager = m_pManager.load(std::memory_order_acquire);
    if (manager == nullptr || manager->GetFileCache() == nullptr) {
        return -1;
    }
    return manager->GetFileCache()->GetStatistic(FileCache::kStatMaxBuffers);
}

int32_t DataAccessManagerHolder::GetDesiredBuffers() const {
    CDataAccessManager_Impl* manager = m_pManager.load(std::memory_order_acquire);
    if (manager == nullptr || manager->GetFileCache() == nullptr) {
        return -1;
    }
    return manager->GetFileCache()->GetStatistic(FileCache::kStatDesiredBuffers);
}
