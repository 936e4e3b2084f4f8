#include "kernel/tools/Logger.h"

#include "common/bstr/ExtBSTR.h"
#include "common/log/LogClient.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <mutex>
#include <string>
#include <utility>

namespace kernel {

namespace {

constexpr int32_t kFileOutput = 1;
constexpr int32_t kOutputOption = 0;

enum : DISPID {
    kIdIniFilePath = 0,
    kIdLogFilePath = 1,
    kIdLog = 2,
    kIdIsLogEnabled = 3,
};

const DispatchName kNames[] = {
    {u"IniFilePath", kIdIniFilePath},
    {u"LogFilePath", kIdLogFilePath},
    {u"Log", kIdLog},
    {u"IsLogEnabled", kIdIsLogEnabled},
};

// The narrow form of a BSTR argument; "" for null.
std::string Narrow(BSTR text) {
    ExtBSTR wide(text);
    return wide.ToNarrow();
}

struct Singleton {
    std::mutex lock;
    ComPtr<CLogger> instance; // guarded by lock
    HRESULT failure = S_OK;   // guarded by lock: the first creation's failure
};

Singleton& TheLogger() {
    static Singleton singleton;
    return singleton;
}

// A BSTR argument of Invoke at position, owned by the holder.
class BstrArgument {
public:
    HRESULT Read(DISPPARAMS* params, UINT position, UINT* argErr) {
        return DispGetParam(params, position, VT_BSTR, m_value.Out(), argErr);
    }
    BSTR Get() const { return m_value.Get().bstrVal; }

private:
    OwnedVariant m_value;
};

HRESULT LevelArgument(DISPPARAMS* params, UINT position, UINT* argErr, ELogLevels& level) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = DispGetParam(params, position, VT_I4, &value, argErr);
    if (SUCCEEDED(hr)) {
        level = static_cast<ELogLevels>(value.lVal);
    }
    return hr;
}

} // namespace

HRESULT CLogger::put_IniFilePath(BSTR path) noexcept {
    return com::QuietGuarded(
        E_FAIL, [&] { return LogSetIniFile(Narrow(path).c_str()) != 0 ? S_OK : E_INVALIDARG; });
}

HRESULT CLogger::get_IniFilePath(BSTR*) noexcept {
    return E_NOTIMPL;
}

HRESULT CLogger::put_LogFilePath(BSTR path) noexcept {
    return com::QuietGuarded(E_FAIL, [&] {
        const std::string descriptor = "0," + Narrow(path) + ",,,,";
        return LogConfigureOutput(kFileOutput, descriptor.c_str(), kOutputOption) != 0
                   ? S_OK
                   : E_INVALIDARG;
    });
}

HRESULT CLogger::get_LogFilePath(BSTR*) noexcept {
    return E_NOTIMPL;
}

HRESULT CLogger::Log(BSTR channel, ELogLevels level, BSTR text) noexcept {
    return com::QuietGuarded(E_FAIL, [&] {
        LogText(Narrow(channel).c_str(), level, Narrow(text).c_str());
        return S_OK;
    });
}

HRESULT CLogger::IsLogEnabled(BSTR, ELogLevels, VARIANT_BOOL* enabled) noexcept {
    if (enabled == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        *enabled = LogIsEnabled() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CLogger::GetTypeInfoCount(UINT* pctinfo) noexcept {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT CLogger::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CLogger::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                               DISPID* rgDispId) noexcept {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

HRESULT CLogger::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) noexcept {
    if (pDispParams != nullptr && FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const bool put = (wFlags & DISPATCH_PROPERTYPUT) != 0;
        BstrArgument first;
        switch (dispIdMember) {
        case kIdIniFilePath:
        case kIdLogFilePath: {
            if (!put) {
                return E_NOTIMPL;
            }
            if (pDispParams == nullptr || pDispParams->cArgs != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            // A put's one value is named DISPID_PROPERTYPUT: read it as the first argument.
            DISPPARAMS value{pDispParams->rgvarg, nullptr, 1, 0};
            const HRESULT hr = first.Read(&value, 0, puArgErr);
            if (FAILED(hr)) {
                return hr;
            }
            return dispIdMember == kIdIniFilePath ? put_IniFilePath(first.Get())
                                                  : put_LogFilePath(first.Get());
        }
        case kIdLog:
        case kIdIsLogEnabled: {
            ELogLevels level = ellFATAL;
            HRESULT hr = first.Read(pDispParams, 0, puArgErr);
            if (SUCCEEDED(hr)) {
                hr = LevelArgument(pDispParams, 1, puArgErr, level);
            }
            if (FAILED(hr)) {
                return hr;
            }
            if (dispIdMember == kIdIsLogEnabled) {
                VARIANT_BOOL enabled = VARIANT_FALSE;
                hr = IsLogEnabled(first.Get(), level, &enabled);
                if (SUCCEEDED(hr) && pVarResult != nullptr) {
                    VariantInit(pVarResult);
                    pVarResult->vt = VT_BOOL;
                    pVarResult->boolVal = enabled;
                }
                return hr;
            }
            BstrArgument text;
            hr = text.Read(pDispParams, 2, puArgErr);
            return FAILED(hr) ? hr : Log(first.Get(), level, text.Get());
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    });
}

HRESULT CreateLogger(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    Singleton& singleton = TheLogger();
    const std::lock_guard<std::mutex> guard(singleton.lock);
    if (FAILED(singleton.failure)) {
        return singleton.failure;
    }
    if (!singleton.instance) {
        try {
            singleton.instance = MakeComObject<CLogger>();
        } catch (...) {
            singleton.failure = E_OUTOFMEMORY;
            return singleton.failure;
        }
    }
    return singleton.instance->QueryInterface(riid, ppv);
}

void InitializeLogger() noexcept {
    TheLogger();
}

void ReleaseLogger() noexcept {
    Singleton& singleton = TheLogger();
    const std::lock_guard<std::mutex> guard(singleton.lock);
    singleton.instance.Reset();
    singleton.failure = S_OK;
}

} // namespace kernel
