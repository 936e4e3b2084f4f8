#include "kernel/layers/LayerAutomation.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "platform/com/Guard.h"

#include <array>
#include <climits>

namespace {

const com::ErrorSource kSource{IID_ILayer, u"ILayerImpl", E_FAIL};
constexpr const char* kCountedName = "ILayerImpl";
constexpr RECT kEmptyRect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};

constexpr std::array<DispatchName, 27> kNames = {{
    {u"Name", 1},
    {u"VisibleName", 2},
    {u"Type", 3},
    {u"MinimalCategory", 4},
    {u"MaximalCategory", 5},
    {u"CoordinateFormat", 6},
    {u"Path", 7},
    {u"TotalRectLeft", 8},
    {u"TotalRectTop", 9},
    {u"TotalRectRight", 10},
    {u"TotalRectBottom", 11},
    {u"DetailLevel", 12},
    {u"DimmFactor", 13},
    {u"Visible", 14},
    {u"SupportsSelection", 15},
    {u"Selectable", 16},
    {u"AllSelectable", 17},
    {u"ExclusiveSelectable", 18},
    {u"ShowQuickInfo", 19},
    {u"SelectedObjects", 20},
    {u"PaintFilterObjects", 21},
    {u"NearestSearch", 22},
    {u"EllipseSearch", 23},
    {u"RectangleSearch", 24},
    {u"GetReferencePoint", 25},
    {u"GetMBR", 26},
    {u"GetDescription", 27},
}};

} // namespace

CLayerImpl::CLayerImpl() {
    CountObjectLifetime(kCountedName, true);
}

CLayerImpl::~CLayerImpl() {
    CountObjectLifetime(kCountedName, false);
}

HRESULT CLayerImpl::Init(ILayerView* view) {
    if (view == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        m_view = view;
        // Borrowed: the view holds its model.
        m_model = GetLayerModel(view).Get();
        ComPtr<INotificationSet2> selection;
        view->get_Selection(selection.ReleaseAndGetAddressOf());
        m_selected = MakeComObject<CSelectedObjects>(selection.Get());
        m_paintFilter = MakeComObject<CPaintFilterObjects>(view);
        return S_OK;
    });
}

HRESULT CLayerImpl::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT CLayerImpl::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CLayerImpl::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                  DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

HRESULT CLayerImpl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CLayerImpl::get_Name(BSTR* out) {
    return m_model ? m_model->get_Name(out) : E_FAIL;
}

HRESULT CLayerImpl::get_VisibleName(BSTR* out) {
    ComPtr<ILayerView3> view3;
    if (m_view && SUCCEEDED(m_view->QueryInterface(IID_ILayerView3, view3.PutVoid()))) {
        return view3->get_VisibleName(out);
    }
    return m_model ? m_model->get_VisibleName(out) : E_FAIL;
}

HRESULT CLayerImpl::put_VisibleName(BSTR name) {
    ComPtr<ILayerView3> view3;
    if (m_view && SUCCEEDED(m_view->QueryInterface(IID_ILayerView3, view3.PutVoid()))) {
        return view3->put_VisibleName(name);
    }
    return m_model ? m_model->put_VisibleName(name) : E_FAIL;
}

HRESULT CLayerImpl::get_Type(BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        const ComPtr<ILayerPresenter> presenter = GetLayerPresenter(m_model);
        if (!presenter) {
            return E_FAIL;
        }
        CLSID modelClass{};
        const HRESULT hr = presenter->get_LayerModelCLSID(&modelClass);
        if (FAILED(hr)) {
            return hr;
        }
        const ExtBSTR text(modelClass);
        *out = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
        return S_OK;
    });
}

HRESULT CLayerImpl::get_MinimalCategory(LONG* out) {
    LONG max = 0;
    return m_model ? m_model->get_Categories(out, &max) : E_FAIL;
}

HRESULT CLayerImpl::get_MaximalCategory(LONG* out) {
    LONG min = 0;
    return m_model ? m_model->get_Categories(&min, out) : E_FAIL;
}

HRESULT CLayerImpl::get_CoordinateFormat(ECoordFormat* out) {
    return m_model ? m_model->get_CoordFormat(out) : E_FAIL;
}

HRESULT CLayerImpl::get_Path(BSTR* out) {
    return com::Guarded(kSource, [&] { return m_model ? m_model->get_Path(out) : E_FAIL; });
}

HRESULT CLayerImpl::TotalRectSide(LONG RECT::*side, LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    RECT rect = kEmptyRect;
    if (m_model) {
        m_model->get_TotalRect(&rect);
    }
    *out = rect.*side;
    return S_OK;
}

HRESULT CLayerImpl::get_TotalRectLeft(LONG* out) {
    return TotalRectSide(&RECT::left, out);
}
HRESULT CLayerImpl::get_TotalRectTop(LONG* out) {
    return TotalRectSide(&RECT::top, out);
}
HRESULT CLayerImpl::get_TotalRectRight(LONG* out) {
    return TotalRectSide(&RECT::right, out);
}
HRESULT CLayerImpl::get_TotalRectBottom(LONG* out) {
    return TotalRectSide(&RECT::bottom, out);
}

HRESULT CLayerImpl::get_DetailLevel(LONG* out) {
    return m_view->get_Level(out);
}
HRESULT CLayerImpl::put_DetailLevel(LONG level) {
    return m_view->put_Level(level);
}
HRESULT CLayerImpl::get_DimmFactor(double* out) {
    return m_view->get_DimmFactor(out);
}
HRESULT CLayerImpl::put_DimmFactor(double factor) {
    return m_view->put_DimmFactor(factor);
}

HRESULT CLayerImpl::GetFlag(ELayerState flag, VARIANT_BOOL* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    char value = 0;
    const HRESULT hr = m_view->get_State(flag, &value);
    *out = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CLayerImpl::PutFlag(ELayerState flag, VARIANT_BOOL value) {
    return m_view->put_State(flag, value != 0 ? 1 : 0);
}

HRESULT CLayerImpl::get_Visible(VARIANT_BOOL* out) {
    return GetFlag(lsVISIBLE, out);
}
HRESULT CLayerImpl::put_Visible(VARIANT_BOOL value) {
    return PutFlag(lsVISIBLE, value);
}
HRESULT CLayerImpl::get_SupportsSelection(VARIANT_BOOL* out) {
    return GetFlag(lsSUPPORTSELECTION, out);
}
HRESULT CLayerImpl::get_Selectable(VARIANT_BOOL* out) {
    return GetFlag(lsSELECTABLE, out);
}
HRESULT CLayerImpl::put_Selectable(VARIANT_BOOL value) {
    return PutFlag(lsSELECTABLE, value);
}
HRESULT CLayerImpl::get_AllSelectable(VARIANT_BOOL* out) {
    return GetFlag(lsALLSELECTABLE, out);
}
HRESULT CLayerImpl::put_AllSelectable(VARIANT_BOOL value) {
    return PutFlag(lsALLSELECTABLE, value);
}
HRESULT CLayerImpl::get_ExclusiveSelectable(VARIANT_BOOL* out) {
    return GetFlag(lsEXCLUSIVESELECTABLE, out);
}
HRESULT CLayerImpl::get_ShowQuickInfo(VARIANT_BOOL* out) {
    return GetFlag(lsSHOWQUICKINFO, out);
}
HRESULT CLayerImpl::put_ShowQuickInfo(VARIANT_BOOL value) {
    return PutFlag(lsSHOWQUICKINFO, value);
}

HRESULT CLayerImpl::get_SelectedObjects(IGeoObjects** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return m_selected ? m_selected->QueryInterface(IID_IGeoObjects, reinterpret_cast<void**>(out))
                      : E_FAIL;
}

HRESULT CLayerImpl::get_PaintFilterObjects(IGeoObjects** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return m_paintFilter
               ? m_paintFilter->QueryInterface(IID_IGeoObjects, reinterpret_cast<void**>(out))
               : E_FAIL;
}

template <class I, class Call> HRESULT CLayerImpl::OnModel(VARIANT_BOOL* found, Call&& call) {
    if (found == nullptr) {
        return E_POINTER;
    }
    *found = VARIANT_FALSE;
    ComPtr<I> target;
    if (m_model == nullptr || FAILED(m_model->QueryInterface(I::kIid, target.PutVoid()))) {
        return S_FALSE;
    }
    try {
        if (FAILED(call(target.Get()))) {
            return S_FALSE;
        }
    } catch (...) {
        return S_FALSE;
    }
    *found = VARIANT_TRUE;
    return S_OK;
}

HRESULT CLayerImpl::NearestSearch(LONG x, LONG y, LONG maxResults, VARIANT* result,
                                  VARIANT_BOOL* found) {
    return OnModel<ILayerGeoSearch>(found, [&](ILayerGeoSearch* search) {
        return search->NearestSearch(POINT{x, y}, maxResults, result);
    });
}

HRESULT CLayerImpl::EllipseSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                                  VARIANT_BOOL* found) {
    return OnModel<ILayerGeoSearch>(found, [&](ILayerGeoSearch* search) {
        return search->EllipseSearch(RECT{left, top, right, bottom}, result);
    });
}

HRESULT CLayerImpl::RectangleSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                                    VARIANT_BOOL* found) {
    return OnModel<ILayerGeoSearch>(found, [&](ILayerGeoSearch* search) {
        POINT polygon[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
        return search->PolygonSearch(polygon, 4, result);
    });
}

HRESULT CLayerImpl::GetReferencePoint(VARIANT id, LONG* x, LONG* y, VARIANT_BOOL* found) {
    return OnModel<ILayerCommando>(found, [&](ILayerCommando* commando) {
        LONG high = 0;
        ULONG low = 0;
        if (x == nullptr || y == nullptr || !layers::ReadObjectIdentifier(id, high, low)) {
            return E_INVALIDARG;
        }
        POINT point{0, 0};
        const HRESULT hr = commando->GetReferencePoint(high, static_cast<LONG>(low), &point);
        if (SUCCEEDED(hr)) {
            *x = point.x;
            *y = point.y;
        }
        return hr;
    });
}

HRESULT CLayerImpl::GetMBR(VARIANT id, LONG* left, LONG* top, LONG* right, LONG* bottom,
                           VARIANT_BOOL* found) {
    return OnModel<ILayerCommando>(found, [&](ILayerCommando* commando) {
        if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) {
            return E_POINTER;
        }
        RECT rect = kEmptyRect;
        const HRESULT hr = commando->GetMinimalBoundingRect(id, &rect);
        if (SUCCEEDED(hr)) {
            *left = rect.left;
            *top = rect.top;
            *right = rect.right;
            *bottom = rect.bottom;
        }
        return hr;
    });
}

HRESULT CLayerImpl::GetDescription(VARIANT id, LONG mode, BSTR* description, VARIANT_BOOL* found) {
    return OnModel<ILayerCommando>(found, [&](ILayerCommando* commando) {
        LONG high = 0;
        ULONG low = 0;
        if (!layers::ReadObjectIdentifier(id, high, low)) {
            return E_INVALIDARG;
        }
        return commando->GetDescription(high, static_cast<LONG>(low), mode, description);
    });
}
