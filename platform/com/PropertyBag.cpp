#include "platform/com/PropertyBag.h"

#include "platform/com/ComObject.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Owns a VARIANT.
class VariantValue {
public:
    VariantValue() noexcept { VariantInit(&m_value); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;
    ~VariantValue() { VariantClear(&m_value); }
    VARIANT& Get() noexcept { return m_value; }

private:
    VARIANT m_value;
};

struct Property {
    std::u16string name;
    std::unique_ptr<VariantValue> value;
};

bool SameName(const std::u16string& a, const OLECHAR* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0 || com::FoldCase(a[i]) != com::FoldCase(b[i])) {
            return false;
        }
    }
    return b[i] == 0;
}

void LogError(IErrorLog* log, LPCOLESTR name, HRESULT hr) {
    if (log == nullptr) {
        return;
    }
    EXCEPINFO info;
    std::memset(&info, 0, sizeof info);
    info.scode = hr;
    log->AddError(name, &info);
}

class CPropertyBag final : public ComObject<CPropertyBag, IPropertyBag> {
public:
    HRESULT Read(LPCOLESTR name, VARIANT* pVar, IErrorLog* log) override {
        if (name == nullptr || pVar == nullptr) {
            return E_POINTER;
        }
        // Copy the value out first and convert it outside the lock: converting an object
        // calls into it.
        VariantValue stored;
        HRESULT hr = E_INVALIDARG;
        {
            std::lock_guard guard(m_mutex);
            for (Property& p : m_properties) {
                if (SameName(p.name, name)) {
                    hr = VariantCopy(&stored.Get(), &p.value->Get());
                    break;
                }
            }
        }
        VARIANT result;
        VariantInit(&result);
        if (SUCCEEDED(hr)) {
            hr = pVar->vt == VT_EMPTY ? VariantCopy(&result, &stored.Get())
                                      : VariantChangeType(&result, &stored.Get(), 0, pVar->vt);
        }
        if (FAILED(hr)) {
            LogError(log, name, hr);
            return hr;
        }
        hr = VariantClear(pVar);
        if (FAILED(hr)) {
            VariantClear(&result);
            return hr;
        }
        std::memcpy(pVar, &result, sizeof(VARIANT));
        return S_OK;
    }

    HRESULT Write(LPCOLESTR name, VARIANT* pVar) override {
        if (name == nullptr || pVar == nullptr) {
            return E_POINTER;
        }
        try {
            auto value = std::make_unique<VariantValue>();
            const HRESULT hr = VariantCopy(&value->Get(), pVar);
            if (FAILED(hr)) {
                return hr;
            }
            std::lock_guard guard(m_mutex);
            for (Property& p : m_properties) {
                if (SameName(p.name, name)) {
                    p.value = std::move(value);
                    return S_OK;
                }
            }
            m_properties.push_back(Property{name, std::move(value)});
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    std::mutex m_mutex;
    std::vector<Property> m_properties; // guarded by m_mutex
};

} // namespace

HRESULT CreatePropertyBag(IPropertyBag** ppBag) noexcept {
    return CreateComInstance<CPropertyBag>(nullptr, IID_IPropertyBag,
                                           reinterpret_cast<void**>(ppBag));
}
