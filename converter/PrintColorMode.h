#pragma once
// The print colour mode: one signed 32-bit value per loaded module, shared by every
// PrintColorMode object and read by the drawing routines once per call. It starts at
// cmAutomatic (2); any value is stored as given, and values outside the enumeration are
// treated like cmAutomatic by the drawing routines.
//
// CPrintColorMode: put_PrintColorMode answers S_FALSE when the value is already the mode
// (nothing changes), else S_OK; get_PrintColorMode answers E_INVALIDARG for a null pointer.
// Late-bound callers reach both through IDispatch with the property's dispatch ids.
//
// Threads: the value is read and written whole (the last writer wins); any thread may call.

#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ComObject.h"

namespace converter {

inline constexpr DISPID kDispidPutPrintColorMode = 0x60020000;
inline constexpr DISPID kDispidGetPrintColorMode = 0x60020001;

LONG CurrentPrintColorMode() noexcept;
// True when the mode changed.
bool SetPrintColorMode(LONG mode) noexcept;

class CPrintColorMode final : public ComObject<CPrintColorMode, IPrintColorMode> {
public:
    HRESULT put_PrintColorMode(LONG newVal) noexcept override;
    HRESULT get_PrintColorMode(LONG* pVal) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;
};

} // namespace converter
