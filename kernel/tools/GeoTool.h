#pragma once
// The geo tool: point in polygon and rectangle in polygon for a host
// (common/coord/PointArray.h holds the geometry). Stateless; each construction and
// destruction is counted under "CGeoTool" (common/component/ObjectLifetime.h). A fault gives
// E_FAIL. Late-bound callers find the members by name; their point arrays cannot travel in a
// VARIANT, so Invoke answers DISP_E_TYPEMISMATCH for them. Any thread may call.

#include "interfaces/kernel/KernelToolInterfaces.h"
#include "platform/com/ComObject.h"

namespace kernel {

class CGeoTool final : public ComObject<CGeoTool, IPolygon> {
public:
    CGeoTool() noexcept;
    ~CGeoTool();
    CGeoTool(const CGeoTool&) = delete;
    CGeoTool& operator=(const CGeoTool&) = delete;

    HRESULT ContainsPoint(const POINT* points, LONG count, LONG x, LONG y,
                          VARIANT_BOOL* contains) noexcept override;
    HRESULT ContainsRectangle(const POINT* points, LONG count, LONG left, LONG top, LONG right,
                              LONG bottom, VARIANT_BOOL* contains) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;
};

} // namespace kernel
