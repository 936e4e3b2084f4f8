/*
 * Keeps one error info object per thread and supplies the object that goes there. A failing method
 * fills a new object through ICreateErrorInfo, and the slot then holds it through IErrorInfo until
 * a reader takes it out. The slot needs no lock, being thread_local, but the object has a mutex
 * because its pointer can be shared between threads.
 */
#include "platform/com/ErrorInfo.h"

#include "platform/com/ComObject.h"

#include <mutex>
#include <string>

namespace {

// Text fields are kept as strings; readers get new BSTR copies.
class CErrorInfo final : public ComObject<CErrorInfo, IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* pGUID) override {
        if (pGUID == nullptr) {
            return E_INVALIDARG;
        }
        std::lock_guard guard(m_mutex);
        *pGUID = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return Read(m_source, out); }
    HRESULT GetDescription(BSTR* out) override { return Read(m_description, out); }
    HRESULT GetHelpFile(BSTR* out) override { return Read(m_helpFile, out); }
    HRESULT GetHelpContext(DWORD* out) override {
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        std::lock_guard guard(m_mutex);
        *out = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID rguid) override {
        std::lock_guard guard(m_mutex);
        m_guid = rguid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR text) override { return Write(m_source, text); }
    HRESULT SetDescription(LPOLESTR text) override { return Write(m_description, text); }
    HRESULT SetHelpFile(LPOLESTR text) override { return Write(m_helpFile, text); }
    HRESULT SetHelpContext(DWORD context) override {
        std::lock_guard guard(m_mutex);
        m_helpContext = context;
        return S_OK;
    }

private:
    HRESULT Read(const std::u16string& field, BSTR* out) {
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        std::lock_guard guard(m_mutex);
        *out = SysAllocStringLen(field.data(), static_cast<UINT>(field.size()));
        // Even an empty field gives a non-null BSTR of length zero, so null here means that the
        // allocation failed.
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT Write(std::u16string& field, LPOLESTR text) {
        try {
            std::lock_guard guard(m_mutex);
            // The new string is complete before it replaces the field, so a failed allocation
            // leaves the old text in place. Null text is stored as empty.
            field = text == nullptr ? std::u16string() : std::u16string(text);
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    std::mutex m_mutex;
    GUID m_guid{};                // guarded by m_mutex
    std::u16string m_source;      // guarded by m_mutex
    std::u16string m_description; // guarded by m_mutex
    std::u16string m_helpFile;    // guarded by m_mutex
    DWORD m_helpContext = 0;      // guarded by m_mutex
};

// The calling thread's slot.
ComPtr<IErrorInfo>& Slot() {
    thread_local ComPtr<IErrorInfo> slot;
    return slot;
}

} // namespace

namespace com {
void ClearThreadErrorInfo() noexcept {
    // Drops the reference now instead of at thread exit, when the thread_local itself is
    // destroyed.
    Slot().Reset();
}
} // namespace com

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) noexcept {
    return CreateComInstance<CErrorInfo>(nullptr, IID_ICreateErrorInfo,
                                         reinterpret_cast<void**>(pperrinfo));
}

HRESULT SetErrorInfo(ULONG /*dwReserved*/, IErrorInfo* perrinfo) noexcept {
    // Release the old one after the slot holds the new one: its release may run code that
    // sets error info again.
    ComPtr<IErrorInfo> old = std::move(Slot());
    Slot() = perrinfo;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG /*dwReserved*/, IErrorInfo** pperrinfo) noexcept {
    if (pperrinfo == nullptr) {
        return E_INVALIDARG;
    }
    *pperrinfo = Slot().Detach();
    // Detach passes the slot's own reference to the caller without an AddRef, so a second call in
    // a row finds null and answers S_FALSE.
    return *pperrinfo != nullptr ? S_OK : S_FALSE;
}

HRESULT ReportErrorInfo(HRESULT hr, REFIID iid, const OLECHAR* source,
                        const OLECHAR* description) noexcept {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) {
        // With no new object to store, the slot is emptied so that a reader does not take an
        // earlier failure's description for this one.
        SetErrorInfo(0, nullptr);
        return hr;
    }
    create->SetGUID(iid);
    // The setters take non-const text but only copy it, so the casts never lead to a write into
    // the caller's strings.
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetDescription(const_cast<LPOLESTR>(description));
    ComPtr<IErrorInfo> info;
    // The slot holds the object by its IErrorInfo interface and adds its own reference; both local
    // pointers release theirs on return.
    if (SUCCEEDED(create.As(&info))) {
        SetErrorInfo(0, info.Get());
    }
    return hr;
}
