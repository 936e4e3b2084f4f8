#pragma once
// A holder of one interface pointer that threads of other apartments can use. Set keeps the
// pointer in one of three modes:
//   0  directly, for use in the apartment that set it;
//   1  registered in the process's Global Interface Table (kept by the module start-up), so
//      that Get hands out the pointer valid in the calling apartment;
//   2  both: Get asks the table first and falls back to the direct pointer.
//
// Set, Get, Revoke and Assign run under the holder's own re-entrant mutex unless the holder
// was built with locking disabled; waiting for it pumps messages. IsSet does not lock, and
// Assign does not lock the holder it copies. Every copy owns its own registration and revokes
// it when emptied or destroyed. Registrations are to be revoked before the module releases
// the Global Interface Table at its unload.

#include "common/sync/SyncObject.h"
#include "platform/com/ComPtr.h"

#include <cstdint>

class GlobalInterfacePtr {
public:
    explicit GlobalInterfacePtr(bool lockEnabled = true);
    // Same lock setting as other, then Assign(other).
    GlobalInterfacePtr(const GlobalInterfacePtr& other);
    GlobalInterfacePtr& operator=(const GlobalInterfacePtr& other);
    ~GlobalInterfacePtr();

    // Holds an interface, directly or registered.
    bool IsSet() const noexcept;
    // Empties the holder: releases the direct pointer and revokes the registration.
    void Revoke();
    // Empties the holder, then keeps iface as interface iid in the given mode. A null iface
    // leaves it empty (S_OK). Modes 1 and 2 answer the table's result (E_FAIL when the process
    // has no table); mode 2 keeps the direct pointer even then. Other modes: E_INVALIDARG and
    // the holder stays empty.
    HRESULT Set(REFIID iid, IUnknown* iface, int32_t mode);
    // The held interface with a new reference in *out (null on failure). E_POINTER for a null
    // out, E_FAIL for an empty holder, else the table's result; mode 2 hands out the direct
    // pointer when the table cannot give one, also when the pointer could never be registered
    // (no table at Set): the fallback exists for exactly that case, and refusing a pointer the
    // holder keeps would leave a mode-2 holder unusable in the very apartment that set it.
    HRESULT Get(void** out);
    // Empties this holder and copies other's interface; a registration of other is
    // registered again for this holder (when that fails, this holder keeps no registration).
    void Assign(const GlobalInterfacePtr& other);

private:
    void RevokeLocked();
    void AssignLocked(const GlobalInterfacePtr& other);

    IID m_iid{};
    bool m_bLockEnabled;
    CSyncMutex m_lock;
    ComPtr<IUnknown> m_pDirect; // guarded by m_lock
    DWORD m_dwCookie = 0;       // guarded by m_lock; 0 = not registered
    bool m_bFallback = false;   // guarded by m_lock
};
