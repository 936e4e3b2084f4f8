// The map editor view's geo searches (in pixels, run by the model in map units), its temporary
// object drawn inverted, and its layer bitmap.

#include "common/coord/PointsFromVariant.h"
#include "interfaces/map/InteractorInterfaces.h"
#include "mapeditor/store/MESearchContext.h"
#include "mapeditor/view/MEView.h"
#include "platform/ado/Ado.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// These ids tie the name table to DispatchInvoke, which accepts these two and no others.
constexpr DISPID kDispPolygonSearch = 1;
constexpr DISPID kDispIntersectionSearch = 2;
const DispatchName kGeoSearchNames[] = {
    {u"PolygonSearch", kDispPolygonSearch},
    {u"IntersectionSearch", kDispIntersectionSearch},
};
// The layer icon among the module's bitmaps.
constexpr int kLayerBitmap = 223;
// The capture distance of a nearest search, in pixels.
constexpr LONG kCapturePixels = 6;

HDC ContextOf(LONG handle) {
    return HandleFromLong<HDC>(handle);
}

} // namespace

// Shared first step of the searches. The result variant carries data both ways: it goes to the
// model holding the current map scale as a double and comes back with the answer. Returns null
// when there is no layer model or it lacks the search interface, which the callers turn into
// E_FAIL; the variant then still holds the scale.
ComPtr<ILayerGeoSearch> CMEView::PrepareSearch(VARIANT* result) {
    if (result != nullptr) {
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = m_settings.mapScale;
    }
    ComPtr<ILayerGeoSearch> search;
    if (LayerModel()) {
        LayerModel()->QueryInterface(IID_ILayerGeoSearch, search.PutVoid());
    }
    return search;
}

// Converts the points from pixels to map units in the caller's own array, so the caller must not
// use them as pixels afterwards. Without a transform they reach the model unchanged.
HRESULT CMEView::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // A null array is refused only together with a positive count; null with a count of 0 goes
        // on to the model.
        if (polyPoints == nullptr && numPoints > 0) {
            return E_POINTER;
        }
        if (auto transform = Transform()) {
            transform->Trans(cfPIXEL, cfMERCATOR, polyPoints, numPoints);
        }
        auto search = PrepareSearch(vResult);
        return search ? search->PolygonSearch(polyPoints, numPoints, vResult) : E_FAIL;
    });
}

// Converts the top left and bottom right corners one by one and passes them on as they come out,
// without sorting the edges.
HRESULT CMEView::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const POINT a = ToMap({boundingRect.left, boundingRect.top});
        const POINT b = ToMap({boundingRect.right, boundingRect.bottom});
        auto search = PrepareSearch(vResult);
        return search ? search->EllipseSearch(RECT{a.x, a.y, b.x, b.y}, vResult) : E_FAIL;
    });
}

// Lends the model a search context (capture distance, transform, popup flag) before the search and
// withdraws it afterwards. The context pointer is declared outside the guarded block so that the
// withdrawal is also reached when the block fails.
HRESULT CMEView::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    ComPtr<IMESearchContext> context;
    const HRESULT hr = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const POINT map = ToMap(referencePoint);
        auto search = PrepareSearch(vResult);
        if (!search ||
            FAILED(LayerModel()->QueryInterface(IID_IMESearchContext, context.PutVoid()))) {
            return E_FAIL;
        }
        char popup = 0;
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> interactors;
        if (MapView() &&
            SUCCEEDED(MapView()->QueryInterface(IID_IMapViewManager, manager.PutVoid())) &&
            SUCCEEDED(manager->EnumMapInteractors(interactors.ReleaseAndGetAddressOf())) &&
            interactors) {
            // Next hands over a reference with each item, and Attach takes it without adding
            // another, so every item is released once. The first interactor that offers the select
            // interface decides the flag; with none found it stays 0.
            IUnknown* item = nullptr;
            ULONG fetched = 0;
            while (interactors->Next(1, &item, &fetched) == S_OK && fetched == 1) {
                ComPtr<IUnknown> held;
                held.Attach(item);
                ComPtr<ISelectInteractor3> select;
                if (SUCCEEDED(item->QueryInterface(IID_ISelectInteractor3, select.PutVoid()))) {
                    select->get_NearestSearchPopupMenuVisible(&popup);
                    break;
                }
            }
        }
        // The capture distance is 6 pixels in map units, measured beside the host's point: to
        // its right, or to its left where the right would leave the coordinate range. The
        // difference is taken in 64 bits and kept to the range of the distance.
        const POINT a = ToMap(referencePoint);
        // For x = 100 the side point is 106. For x = INT32_MAX the sum would overflow, so the
        // point 6 pixels to the left is used.
        const LONG side = referencePoint.x <= INT32_MAX - kCapturePixels
                              ? referencePoint.x + kCapturePixels
                              : referencePoint.x - kCapturePixels;
        const POINT b = ToMap({side, referencePoint.y});
        // With a.x = 1000 and b.x = 1090 the distance is 90, and the absolute value gives the same
        // for a point on the left. Ends at -2000000000 and 2000000000 lie 4000000000 apart, which
        // is cut to INT32_MAX.
        const int64_t span = std::abs(static_cast<int64_t>(b.x) - static_cast<int64_t>(a.x));
        const auto distance = static_cast<LONG>(std::min<int64_t>(span, INT32_MAX));
        context->SetSearchContext(distance, Transform().Get(), popup != 0 ? 1 : 0);
        return search->NearestSearch(map, maxResults, vResult);
    });
    // The search context lives for this search only.
    if (context) {
        context->SetSearchContext(0, nullptr, 0);
    }
    return hr;
}

HRESULT CMEView::IntersectionSearch(POINT* /*polyPoints*/, LONG /*numPoints*/,
                                    VARIANT* /*vResult*/) {
    return E_NOTIMPL;
}

// Copies the points into a buffer of its own, because the pixel overload overwrites its input with
// map units.
HRESULT CMEView::PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    std::unique_ptr<Point[]> points;
    int32_t count = 0;
    const HRESULT hr = PointsFromVariant(varPolyPoints, points, count);
    if (FAILED(hr)) {
        return hr;
    }
    std::vector<POINT> buffer(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        buffer[static_cast<size_t>(i)] = {points[static_cast<size_t>(i)].x,
                                          points[static_cast<size_t>(i)].y};
    }
    return PolygonSearch(buffer.data(), count, vResult);
}

HRESULT CMEView::IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    std::unique_ptr<Point[]> points;
    int32_t count = 0;
    const HRESULT hr = PointsFromVariant(varPolyPoints, points, count);
    if (FAILED(hr)) {
        return hr;
    }
    return IntersectionSearch(static_cast<POINT*>(nullptr), count, vResult);
}

std::span<const DispatchName>
CMEView::DispatchNames(const ILayerGeoSearchDispatch*) const noexcept {
    return kGeoSearchNames;
}

// Automation passes arguments in reverse order, so the first one sits at cArgs - 1 and the second
// at cArgs - 2; named arguments come at the front of the array and are not counted here.
HRESULT CMEView::DispatchInvoke(const ILayerGeoSearchDispatch*, DISPID id, WORD /*flags*/,
                                DISPPARAMS& params, VARIANT* result, UINT* /*argErr*/) {
    if (id != kDispPolygonSearch && id != kDispIntersectionSearch) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    if (unnamed < 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    // A plain copy of the variant that owns nothing, so it must not be cleared. A caller that
    // passes a variable by reference is followed one level to the value.
    VARIANT points = params.rgvarg[params.cArgs - 1];
    if (points.vt == (VT_BYREF | VT_VARIANT) && points.pvarVal != nullptr) {
        points = *points.pvarVal;
    }
    // The answer goes to a by-reference second argument if there is one, else to the return value,
    // else to this local variant, which takes it when the caller wants none.
    OwnedVariant local;
    VARIANT* out = result != nullptr ? result : &local.Get();
    if (unnamed >= 2) {
        VARIANT& arg = params.rgvarg[params.cArgs - 2];
        if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
            out = arg.pvarVal;
        }
    }
    const HRESULT hr =
        id == kDispPolygonSearch ? PolygonSearch(points, out) : IntersectionSearch(points, out);
    return hr;
}

// Loads the object with this id as the temporary object; only the low part of the id is used. The
// member is replaced as the last step, so after a failure the previous object is still set.
HRESULT CMEView::Set(LONG /*IDHigh*/, LONG IDLow) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IMEModel> model;
        if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            return E_FAIL;
        }
        ComPtr<IUnknown> result;
        if (FAILED(model->GetRecordSetByID(IDLow, result.ReleaseAndGetAddressOf())) || !result) {
            return E_FAIL;
        }
        ComPtr<_Recordset> rows;
        // An id without a record gives an empty recordset, which must be caught before GetRows is
        // called on it.
        if (FAILED(result->QueryInterface(IID__Recordset, rows.PutVoid())) || rows->GetEOF()) {
            return E_FAIL;
        }
        ado::OwnedVariant block = rows->GetRows();
        auto row = std::make_unique<meview::ObjectRow>();
        if ((block.Get().vt & VT_ARRAY) == 0 ||
            !meview::ReadObjectRow(block.Get().parray, 0, *row)) {
            return E_FAIL;
        }
        m_temporary = std::move(row);
        return S_OK;
    });
}

HRESULT CMEView::Reset() {
    // The object stays set: the next Draw shows it again.
    return S_OK;
}

// R2_NOT inverts the pixels under the object and ignores the pen colour, so drawing the same
// object a second time restores the picture. Having nothing to draw counts as success; a failed
// drawing gives S_FALSE.
HRESULT CMEView::Draw(LONG dc) {
    if (!m_temporary || m_temporary->index[meview::kIndexType] == 0) {
        return S_OK;
    }
    const HDC context = ContextOf(dc);
    const int rop = SetROP2(context, R2_NOT);
    const HRESULT hr = com::QuietGuarded(S_FALSE, [&] {
        // Must run before the drawer is built, which is handed m_settings.
        PrepareSettings();
        meview::GdiObjectSurface surface(context, Canvas());
        meview::PassState pass;
        auto transform = Transform();
        meview::ObjectDrawer drawer(surface, transform.Get(), nullptr, m_settings, pass);
        drawer.DrawObject(*m_temporary, false, layers::kAllRect);
        return S_OK;
    });
    // Also after a failed drawing: the host's device context must not stay inverting.
    SetROP2(context, rop);
    return hr;
}

// Returns the bitmap handle as a 32-bit number; the output is written only when loading succeeded.
HRESULT CMEView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kLayerBitmap));
        if (bitmap == nullptr) {
            return E_FAIL;
        }
        *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
        return S_OK;
    });
}
