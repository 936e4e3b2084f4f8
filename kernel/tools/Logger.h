#pragma once
// The logger object: a host's and its scripts' way into the process's log, through the
// logging client of this module (common/log/LogClient.h). One object per process: every
// creation request of the class answers a reference to the same instance, which lives until
// the module unloads (ReleaseLogger).
//
// Results follow interfaces/kernel/KernelToolInterfaces.h; a fault inside an operation gives
// E_FAIL. Texts go to the client in their narrow form. Late-bound callers reach the members
// by name and dispatch id through IDispatch (GetIDsOfNames, Invoke).
// Threads: the operations do not lock; the client may be called from any thread. Creation is
// serialised by the class's lock.

#include "interfaces/kernel/KernelToolInterfaces.h"
#include "platform/com/ComObject.h"

namespace kernel {

class CLogger final : public ComObject<CLogger, ILogging> {
public:
    HRESULT put_IniFilePath(BSTR path) noexcept override;
    HRESULT get_IniFilePath(BSTR* path) noexcept override;
    HRESULT put_LogFilePath(BSTR path) noexcept override;
    HRESULT get_LogFilePath(BSTR* path) noexcept override;
    HRESULT Log(BSTR channel, ELogLevels level, BSTR text) noexcept override;
    HRESULT IsLogEnabled(BSTR channel, ELogLevels level, VARIANT_BOOL* enabled) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;
};

// The class's creator for the object map: the one instance (made on the first request)
// asked for riid. CLASS_E_NOAGGREGATION for an outer object; when the first creation failed,
// its result for every request.
HRESULT CreateLogger(IUnknown* outer, REFIID riid, void** ppv) noexcept;
// Makes the storage of the one instance (at module load, so that it outlives the unload).
void InitializeLogger() noexcept;
// Drops the module's reference to the instance and forgets a failed creation (module unload).
void ReleaseLogger() noexcept;

} // namespace kernel
