#pragma once
// A module's hold on its data access manager. Each module keeps its own holder object (the
// kernel's process-wide one, the routing module's); the holder points at the manager that
// its module created (owner mark set, destroyed with the holder) or borrowed from another
// module (owner mark clear, never destroyed by it).
//
// Get creates the manager on first use and fixes its cache geometry: pages of 2^18 bytes,
// MaxBuffers 4096, DesiredBuffers 1280, whatever the cache's settings file named. The
// setters run Get first (geoerr::OutOfMemory when it gives null); MaxBuffers is limited to 4096 and
// pulls DesiredBuffers down with it, DesiredBuffers is limited to MaxBuffers. The getters answer -1
// while there is no manager.
//
// Threads: Get, Borrow and the setters are serialised by the holder's re-entrant mutex; the
// getters read without it.

#include "common/sync/SyncObject.h"
#include "common/text/WideString.h"

#include <atomic>
#include <cstdint>

class CDataAccessManager_Impl;

class DataAccessManagerHolder {
public:
    static constexpr uint8_t kPageSizeExp = 18;
    static constexpr uint32_t kMaxBuffers = 4096;
    static constexpr uint32_t kDesiredBuffers = 1280;

    DataAccessManagerHolder();
    // The manager's cache reads this settings file instead of the one in the current folder.
    explicit DataAccessManagerHolder(const WideString& cacheSettingsPath);
    ~DataAccessManagerHolder();
    DataAccessManagerHolder(const DataAccessManagerHolder&) = delete;
    DataAccessManagerHolder& operator=(const DataAccessManagerHolder&) = delete;

    // Null when the manager cannot be allocated (logged "Not enough memory to create
    // CDataAccessManager_Impl in DataAccessManagerHolder::Get()"); a later call tries again.
    // Never throws.
    CDataAccessManager_Impl* Get();
    // Keeps another module's manager, without the owner mark, when the lender's version text
    // equals this library's and the holder has no manager yet. True when it did.
    bool Borrow(const char* lenderVersion, CDataAccessManager_Impl* manager);
    bool OwnsManager() const { return m_bOwner; }
    // The manager, or null before Get or Borrow.
    CDataAccessManager_Impl* Peek() const { return m_pManager.load(std::memory_order_acquire); }

    int32_t SetMaxBuffers(uint32_t count);
    int32_t SetDesiredBuffers(uint32_t count);
    int32_t GetMaxBuffers() const;
    int32_t GetDesiredBuffers() const;

private:
    CDataAccessManager_Impl* GetOrCreate();
    // Runs the setter on the manager's cache under the mutex, after GetOrCreate.
    template <typename Set> int32_t WithCache(Set set);

    std::atomic<CDataAccessManager_Impl*> m_pManager{nullptr};
    CSyncMutex m_mutex;
    bool m_bOwner = false;
    bool m_bHasSettingsPath = false;
    WideString m_settingsPath;
};
