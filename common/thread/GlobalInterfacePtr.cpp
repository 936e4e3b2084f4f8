#include "common/thread/GlobalInterfacePtr.h"

#include "common/module/ModuleGlobals.h"
#include "common/thread/ThreadWait.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/sync/SyncObjects.h"

namespace {

// Holds the holder's mutex for one operation. The mutex is re-entrant, and the wait goes on
// past a WM_QUIT (posted again afterwards), so the operation never runs unguarded.
class HolderLock {
public:
    HolderLock(CSyncMutex& mutex, bool enabled) : m_mutex(mutex) {
        if (enabled) {
            const DWORD result = thread_detail::WaitUntilSignalled(mutex.Handle(), 0);
            m_bHeld = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
        }
    }
    HolderLock(const HolderLock&) = delete;
    HolderLock& operator=(const HolderLock&) = delete;
    ~HolderLock() {
        if (m_bHeld) {
            m_mutex.Release();
        }
    }

private:
    CSyncMutex& m_mutex;
    bool m_bHeld = false;
};

IGlobalInterfaceTable* Table() {
    return ModuleGlobals::GlobalInterfaceTable();
}

} // namespace

GlobalInterfacePtr::GlobalInterfacePtr(bool lockEnabled) : m_bLockEnabled(lockEnabled) {}

GlobalInterfacePtr::GlobalInterfacePtr(const GlobalInterfacePtr& other)
    : m_bLockEnabled(other.m_bLockEnabled) {
    Assign(other);
}

GlobalInterfacePtr& GlobalInterfacePtr::operator=(const GlobalInterfacePtr& other) {
    // Assign empties the holder first, so a holder assigned to itself would lose its interface.
    if (&other != this) {
        Assign(other);
    }
    return *this;
}

GlobalInterfacePtr::~GlobalInterfacePtr() {
    Revoke();
}

bool GlobalInterfacePtr::IsSet() const noexcept {
    return m_dwCookie != 0 || m_pDirect;
}

void GlobalInterfacePtr::Revoke() {
    HolderLock lock(m_lock, m_bLockEnabled);
    RevokeLocked();
}

void GlobalInterfacePtr::RevokeLocked() {
    m_pDirect = nullptr;
    if (m_dwCookie != 0) {
        if (IGlobalInterfaceTable* table = Table()) {
            table->RevokeInterfaceFromGlobal(m_dwCookie);
        }
        m_dwCookie = 0;
    }
    m_bFallback = false;
}

HRESULT GlobalInterfacePtr::Set(REFIID iid, IUnknown* iface, int32_t mode) {
    HolderLock lock(m_lock, m_bLockEnabled);
    RevokeLocked();
    if (iface == nullptr) {
        return S_OK;
    }
    if (mode < 0 || mode > 2) {
        return E_INVALIDARG;
    }
    m_iid = iid;
    if (mode == 0) {
        m_pDirect = iface;
        return S_OK;
    }
    if (mode == 2) {
        m_bFallback = true;
        m_pDirect = iface;
    }
    IGlobalInterfaceTable* table = Table();
    if (table == nullptr) {
        return E_FAIL;
    }
    DWORD cookie = 0;
    const HRESULT hr = table->RegisterInterfaceInGlobal(iface, iid, &cookie);
    if (SUCCEEDED(hr)) {
        m_dwCookie = cookie;
    }
    return hr;
}

HRESULT GlobalInterfacePtr::Get(void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    HolderLock lock(m_lock, m_bLockEnabled);
    if (!m_bFallback && m_pDirect) {
        m_pDirect->AddRef();
        *out = m_pDirect.Get();
        return S_OK;
    }
    HRESULT hr = E_FAIL;
    if (m_dwCookie != 0) {
        IGlobalInterfaceTable* table = Table();
        hr = table != nullptr ? table->GetInterfaceFromGlobal(m_dwCookie, m_iid, out) : E_FAIL;
    }
    if ((FAILED(hr) || *out == nullptr) && m_bFallback && m_pDirect) {
        if (*out != nullptr) {
            static_cast<IUnknown*>(*out)->Release();
        }
        m_pDirect->AddRef();
        *out = m_pDirect.Get();
        return S_OK;
    }
    return hr;
}

void GlobalInterfacePtr::Assign(const GlobalInterfacePtr& other) {
    HolderLock lock(m_lock, m_bLockEnabled);
    AssignLocked(other);
}

void GlobalInterfacePtr::AssignLocked(const GlobalInterfacePtr& other) {
    RevokeLocked();
    m_iid = other.m_iid;
    m_pDirect = other.m_pDirect;
    m_bFallback = other.m_bFallback;
    if (other.m_dwCookie == 0) {
        return;
    }
    IGlobalInterfaceTable* table = Table();
    if (table == nullptr) {
        return;
    }
    ComPtr<IUnknown> fetched;
    if (FAILED(table->GetInterfaceFromGlobal(other.m_dwCookie, m_iid, fetched.PutVoid())) ||
        !fetched) {
        return;
    }
    DWORD cookie = 0;
    if (SUCCEEDED(table->RegisterInterfaceInGlobal(fetched.Get(), m_iid, &cookie))) {
        m_dwCookie = cookie;
    }
}
