#include "platform/com/GlobalInterfaceTable.h"

#include "platform/com/BuiltinClasses.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

namespace com {
namespace {

std::atomic<bool> g_failCreation{false};

// The process's table. It is never freed: references still registered when the process ends
// are not released at exit, when the modules that own the objects may be gone already.
class CGlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IGlobalInterfaceTable) {
            *ppv = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One table for the whole process: references do not govern its life.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) override {
        if (pdwCookie == nullptr) {
            return E_INVALIDARG;
        }
        *pdwCookie = 0;
        if (pUnk == nullptr) {
            return E_INVALIDARG;
        }
        IUnknown* held = nullptr;
        const HRESULT hr = pUnk->QueryInterface(riid, reinterpret_cast<void**>(&held));
        if (FAILED(hr)) {
            return hr;
        }
        try {
            std::lock_guard guard(m_mutex);
            DWORD cookie = m_nextCookie;
            while (cookie == 0 || m_entries.count(cookie) != 0) {
                ++cookie;
            }
            m_nextCookie = cookie + 1;
            m_entries.emplace(cookie, held);
            *pdwCookie = cookie;
            return S_OK;
        } catch (...) {
            held->Release();
            return E_OUTOFMEMORY;
        }
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD dwCookie) override {
        IUnknown* held = nullptr;
        {
            std::lock_guard guard(m_mutex);
            const auto it = m_entries.find(dwCookie);
            if (it == m_entries.end()) {
                return E_INVALIDARG;
            }
            held = it->second;
            m_entries.erase(it);
        }
        held->Release();
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_INVALIDARG;
        }
        *ppv = nullptr;
        IUnknown* held = nullptr;
        {
            std::lock_guard guard(m_mutex);
            const auto it = m_entries.find(dwCookie);
            if (it == m_entries.end()) {
                return E_INVALIDARG;
            }
            held = it->second;
            held->AddRef(); // keeps it alive past a concurrent revoke
        }
        const HRESULT hr = held->QueryInterface(riid, ppv);
        held->Release();
        return hr;
    }

private:
    std::mutex m_mutex;
    std::map<DWORD, IUnknown*> m_entries; // guarded by m_mutex; one reference each
    DWORD m_nextCookie = 0x100;           // guarded by m_mutex
};

// Built in place and never destroyed, so a module that releases its pointer to the table
// from its own static destructors at exit still finds a live object.
CGlobalInterfaceTable& TheTable() {
    alignas(CGlobalInterfaceTable) static unsigned char storage[sizeof(CGlobalInterfaceTable)];
    // NOLINTNEXTLINE(*-owning-memory): never destroyed
    static CGlobalInterfaceTable* const table = ::new (storage) CGlobalInterfaceTable();
    return *table;
}

} // namespace

void FailGlobalInterfaceTableCreation(bool fail) noexcept {
    g_failCreation = fail;
}

HRESULT CreateGlobalInterfaceTable(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if (g_failCreation) {
        return E_OUTOFMEMORY;
    }
    return TheTable().QueryInterface(riid, ppv);
}

} // namespace com
