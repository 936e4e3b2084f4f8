#pragma once
// The module object of a component server: it counts the server's live objects and the
// locks that clients take with IClassFactory::LockServer, so that DllCanUnloadNow can tell
// whether the server may be unloaded.
//
// Every shared object (and the executable) has its own module object: ThisModule() is hidden
// from other shared objects, as a module's globals are on the original platform.

#include "platform/com/Hresult.h"

#include <atomic>

class ComModule {
public:
    void ObjectCreated() noexcept { m_objects.fetch_add(1, std::memory_order_relaxed); }
    void ObjectDestroyed() noexcept { m_objects.fetch_sub(1, std::memory_order_acq_rel); }
    void Lock() noexcept { m_locks.fetch_add(1, std::memory_order_relaxed); }
    void Unlock() noexcept { m_locks.fetch_sub(1, std::memory_order_acq_rel); }

    LONG LiveObjects() const noexcept { return m_objects.load(std::memory_order_acquire); }
    LONG ServerLocks() const noexcept { return m_locks.load(std::memory_order_acquire); }

    // S_OK when no object lives and no lock is held, S_FALSE otherwise.
    HRESULT CanUnloadNow() const noexcept {
        return LiveObjects() == 0 && ServerLocks() == 0 ? S_OK : S_FALSE;
    }

private:
    std::atomic<LONG> m_objects{0};
    std::atomic<LONG> m_locks{0};
};

// The module object of the shared object whose code calls this.
[[gnu::visibility("hidden")]] inline ComModule& ThisModule() noexcept {
    static ComModule module;
    return module;
}

// The module object of the platform library itself (its memory streams, storages, property
// bags, error info objects, enumerators...), so that tests can check that none is left.
ComModule& PlatformModule() noexcept;
