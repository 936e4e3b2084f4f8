/*
 * Offers two polygon tests, for a point and for a rectangle, over an array of points supplied by
 * the caller, and leaves the geometry to the shared polygon functions. The object holds no state
 * between calls; its lifetime is merely counted. The IDispatch part resolves the method names but
 * runs nothing, so the tests are reached only by direct interface calls.
 */
#include "kernel/tools/GeoTool.h"

#include "common/component/ObjectLifetime.h"
#include "common/coord/PointArray.h"

namespace kernel {

namespace {

constexpr const char* kClassName = "CGeoTool";

enum : DISPID {
    kIdContainsPoint = 1,
    kIdContainsRectangle = 2,
};

const DispatchName kNames[] = {
    {u"ContainsPoint", kIdContainsPoint},
    {u"ContainsRectangle", kIdContainsRectangle},
};

VARIANT_BOOL AsVariantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

CGeoTool::CGeoTool() noexcept {
    CountObjectLifetime(kClassName, true);
}

CGeoTool::~CGeoTool() {
    CountObjectLifetime(kClassName, false);
}

HRESULT CGeoTool::ContainsPoint(const POINT* points, LONG count, LONG x, LONG y,
                                VARIANT_BOOL* contains) noexcept {
    // A null array is accepted with a count of 0, as an empty polygon; with a count of 3 it gives
    // E_POINTER.
    if (contains == nullptr || (points == nullptr && count > 0)) {
        return E_POINTER;
    }
    *contains = AsVariantBool(PolygonContainsPoint(CPointArray(points, count), x, y));
    return S_OK;
}

HRESULT CGeoTool::ContainsRectangle(const POINT* points, LONG count, LONG left, LONG top,
                                    LONG right, LONG bottom, VARIANT_BOOL* contains) noexcept {
    if (contains == nullptr || (points == nullptr && count > 0)) {
        return E_POINTER;
    }
    *contains =
        AsVariantBool(PolygonContainsRect(CPointArray(points, count), left, top, right, bottom));
    return S_OK;
}

HRESULT CGeoTool::GetTypeInfoCount(UINT* pctinfo) noexcept {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT CGeoTool::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CGeoTool::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                DISPID* rgDispId) noexcept {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

// Arguments are not looked at: the two known ids give DISP_E_TYPEMISMATCH, and another id gives
// DISP_E_MEMBERNOTFOUND.
HRESULT CGeoTool::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                         UINT*) noexcept {
    return dispIdMember == kIdContainsPoint || dispIdMember == kIdContainsRectangle
               ? DISP_E_TYPEMISMATCH
               : DISP_E_MEMBERNOTFOUND;
}

} // namespace kernel
