// IMapControl's late-bound side: Invoke by DISPID. Property gets answer the value in the
// result; puts take DISPID_PROPERTYPUT's argument; methods take their arguments in order, an
// optional one missing when absent, and answer their pVal flag (GetDistance its distance,
// GetDrawPosition the position) in the result. Out values (rectangle sides, transformed
// coordinates, search results) go into by-reference arguments; one the caller left out is
// not written.

#include "kernel/map/control/MapControlParts.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <initializer_list>

namespace maps {

using Part = CMapControl::DispatchPart;

namespace {

// An argument converted to vt; the variant is owned by the holder.
class Arg {
public:
    VARIANT* Out() { return m_value.Out(); }
    LONG Long() const { return m_value.Get().lVal; }
    double Double() const { return m_value.Get().dblVal; }
    VARIANT_BOOL Bool() const { return m_value.Get().boolVal; }
    BSTR Text() const { return m_value.Get().bstrVal; }
    IDispatch* Object() const { return m_value.Get().pdispVal; }

private:
    OwnedVariant m_value;
};

HRESULT Get(DISPPARAMS& params, UINT position, VARTYPE vt, Arg& arg, UINT* argErr) {
    return DispGetParam(&params, position, vt, arg.Out(), argErr);
}

// The optional argument at position as it came, or a missing one.
VARIANT Optional(DISPPARAMS& params, UINT position) {
    return DispatchArgument(params, position);
}

// An optional number: default when the argument is missing.
HRESULT OptionalLong(DISPPARAMS& params, UINT position, LONG defaultValue, LONG& out,
                     UINT* argErr) {
    const VARIANT given = DispatchArgument(params, position);
    if (given.vt == VT_EMPTY || (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND)) {
        out = defaultValue;
        return S_OK;
    }
    Arg value;
    const HRESULT hr = DispGetParam(&params, position, VT_I4, value.Out(), argErr);
    out = value.Long();
    return hr;
}

// The layer argument at position: a layer object, or null for nothing or another object.
HRESULT LayerArgument(DISPPARAMS& params, UINT position, ComPtr<ILayer>& layer, UINT* argErr) {
    Arg value;
    const HRESULT hr = DispGetParam(&params, position, VT_DISPATCH, value.Out(), argErr);
    if (FAILED(hr)) {
        return hr;
    }
    IDispatch* object = value.Object();
    if (object != nullptr) {
        object->QueryInterface(IID_ILayer, layer.PutVoid());
    }
    return S_OK;
}

// Out arguments from position on, in order.
HRESULT OutLongs(DISPPARAMS& params, UINT position, std::initializer_list<LONG> values,
                 UINT* argErr) {
    for (const LONG value : values) {
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_I4;
        out.lVal = value;
        const HRESULT hr = DispatchSetOutArgument(params, position++, out, argErr);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

void SetLong(VARIANT& result, LONG value) {
    result.vt = VT_I4;
    result.lVal = value;
}

void SetDouble(VARIANT& result, double value) {
    result.vt = VT_R8;
    result.dblVal = value;
}

void SetBool(VARIANT& result, VARIANT_BOOL value) {
    result.vt = VT_BOOL;
    result.boolVal = value;
}

void SetText(VARIANT& result, BSTR value) {
    result.vt = VT_BSTR;
    result.bstrVal = value;
}

} // namespace

HRESULT Part::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                     VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) {
    if (pDispParams != nullptr && FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS& params = pDispParams != nullptr ? *pDispParams : none;
    OwnedVariant result;
    const HRESULT hr = com::QuietGuarded(E_FAIL, [&] {
        if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            return InvokePut(dispIdMember, params, puArgErr);
        }
        HRESULT answer = DISP_E_MEMBERNOTFOUND;
        if ((wFlags & DISPATCH_PROPERTYGET) != 0) {
            answer = InvokeGet(dispIdMember, params, result.Get(), puArgErr);
        }
        if (answer == DISP_E_MEMBERNOTFOUND && (wFlags & DISPATCH_METHOD) != 0) {
            answer = InvokeMethod(dispIdMember, params, result.Get(), puArgErr);
        }
        return answer;
    });
    if (pVarResult != nullptr) {
        *pVarResult = result.Release();
    }
    return hr;
}

HRESULT Part::InvokeGet(DISPID id, DISPPARAMS&, VARIANT& result, UINT*) {
    HRESULT hr = S_OK;
    LONG number = 0;
    double real = 0.0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    BSTR text = nullptr;
    auto asLong = [&](HRESULT got) {
        SetLong(result, number);
        return got;
    };
    auto asDouble = [&](HRESULT got) {
        SetDouble(result, real);
        return got;
    };
    auto asBool = [&](HRESULT got) {
        SetBool(result, flag);
        return got;
    };
    auto asText = [&](HRESULT got) {
        SetText(result, text);
        return got;
    };
    switch (id) {
    case kDispIdMapName:
        return asText(get_MapName(&text));
    case kDispIdVisibleMapName:
        return asText(get_VisibleMapName(&text));
    case kDispIdDataDictionary:
        return asText(get_DataDictionary(&text));
    case kDispIdWindow:
        return asLong(get_Window(&number));
    case kDispIdLanguageSupported:
        return E_NOTIMPL;
    case kDispIdLanguage:
        return asLong(get_Language(&number));
    case kDispIdBackGroundColor: {
        ULONG colour = 0;
        hr = get_BackGroundColor(&colour);
        number = static_cast<LONG>(colour);
        return asLong(hr);
    }
    case kDispIdPaintQuality: {
        EPaintQuality quality{};
        hr = get_PaintQuality(&quality);
        number = quality;
        return asLong(hr);
    }
    case kDispIdPrintMode: {
        EPrintMode mode{};
        hr = get_PrintMode(&mode);
        number = mode;
        return asLong(hr);
    }
    case kDispIdTotalRectLeft:
        return asLong(get_TotalRectLeft(&number));
    case kDispIdTotalRectTop:
        return asLong(get_TotalRectTop(&number));
    case kDispIdTotalRectRight:
        return asLong(get_TotalRectRight(&number));
    case kDispIdTotalRectBottom:
        return asLong(get_TotalRectBottom(&number));
    case kDispIdLogicalRectLeft:
        return asLong(get_LogicalRectLeft(&number));
    case kDispIdLogicalRectTop:
        return asLong(get_LogicalRectTop(&number));
    case kDispIdLogicalRectRight:
        return asLong(get_LogicalRectRight(&number));
    case kDispIdLogicalRectBottom:
        return asLong(get_LogicalRectBottom(&number));
    case kDispIdTrueLogicalRectLeft:
        return asLong(get_TrueLogicalRectLeft(&number));
    case kDispIdTrueLogicalRectTop:
        return asLong(get_TrueLogicalRectTop(&number));
    case kDispIdTrueLogicalRectRight:
        return asLong(get_TrueLogicalRectRight(&number));
    case kDispIdTrueLogicalRectBottom:
        return asLong(get_TrueLogicalRectBottom(&number));
    case kDispIdCenterX:
        return asLong(get_CenterX(&number));
    case kDispIdCenterY:
        return asLong(get_CenterY(&number));
    case kDispIdDimmFactor:
        return asDouble(get_DimmFactor(&real));
    case kDispIdMaxPixelsPerUnit:
        return asDouble(get_MaxPixelsPerUnit(&real));
    case kDispIdScaling:
        return asDouble(get_Scaling(&real));
    case kDispIdRotationAngle:
        return asDouble(get_RotationAngle(&real));
    case kDispIdHistory:
    case kDispIdScrolling:
    case kDispIdZooming:
    case kDispIdTemporary:
    case kDispIdScale:
    case kDispIdCompass:
        return GetNavigationObject(id, result);
    case kDispIdAutoPaintingOrder:
        return asBool(get_AutoPaintingOrder(&flag));
    case kDispIdStopPainting:
        return asBool(get_StopPainting(&flag));
    case kDispIdInterruptable:
        return asBool(get_Interruptable(&flag));
    case kDispIdPainting:
        return asBool(get_Painting(&flag));
    case kDispIdPrinting:
        return asBool(get_Printing(&flag));
    case kDispIdShowQuickInfos:
        return asBool(get_ShowQuickInfos(&flag));
    case kDispIdLayers: {
        ILayers* layers = nullptr;
        hr = get_Layers(&layers);
        result.vt = VT_DISPATCH;
        result.pdispVal = layers;
        return hr;
    }
    case kDispIdExclusiveSelectableLayer: {
        ILayer* layer = nullptr;
        hr = get_ExclusiveSelectableLayer(&layer);
        result.vt = VT_DISPATCH;
        result.pdispVal = layer;
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT Part::InvokePut(DISPID id, DISPPARAMS& params, UINT* argErr) {
    Arg value;
    VARTYPE vt = VT_I4;
    switch (id) {
    case kDispIdVisibleMapName:
    case kDispIdDataDictionary:
        vt = VT_BSTR;
        break;
    case kDispIdDimmFactor:
    case kDispIdMaxPixelsPerUnit:
    case kDispIdScaling:
    case kDispIdRotationAngle:
        vt = VT_R8;
        break;
    case kDispIdAutoPaintingOrder:
    case kDispIdStopPainting:
    case kDispIdInterruptable:
    case kDispIdShowQuickInfos:
        vt = VT_BOOL;
        break;
    case kDispIdExclusiveSelectableLayer:
        vt = VT_DISPATCH;
        break;
    default:
        break;
    }
    const HRESULT got = DispatchPutValue(params, vt, value.Out(), argErr);
    if (FAILED(got)) {
        return got;
    }
    switch (id) {
    case kDispIdVisibleMapName:
        return put_VisibleMapName(value.Text());
    case kDispIdDataDictionary:
        return put_DataDictionary(value.Text());
    case kDispIdLanguage:
        return put_Language(value.Long());
    case kDispIdBackGroundColor:
        return put_BackGroundColor(static_cast<ULONG>(value.Long()));
    case kDispIdPaintQuality:
        return put_PaintQuality(static_cast<EPaintQuality>(value.Long()));
    case kDispIdPrintMode:
        return put_PrintMode(static_cast<EPrintMode>(value.Long()));
    case kDispIdTotalRectLeft:
        return put_TotalRectLeft(value.Long());
    case kDispIdTotalRectTop:
        return put_TotalRectTop(value.Long());
    case kDispIdTotalRectRight:
        return put_TotalRectRight(value.Long());
    case kDispIdTotalRectBottom:
        return put_TotalRectBottom(value.Long());
    case kDispIdLogicalRectLeft:
        return put_LogicalRectLeft(value.Long());
    case kDispIdLogicalRectTop:
        return put_LogicalRectTop(value.Long());
    case kDispIdLogicalRectRight:
        return put_LogicalRectRight(value.Long());
    case kDispIdLogicalRectBottom:
        return put_LogicalRectBottom(value.Long());
    case kDispIdCenterX:
        return put_CenterX(value.Long());
    case kDispIdCenterY:
        return put_CenterY(value.Long());
    case kDispIdDimmFactor:
        return put_DimmFactor(value.Double());
    case kDispIdMaxPixelsPerUnit:
        return put_MaxPixelsPerUnit(value.Double());
    case kDispIdScaling:
        return put_Scaling(value.Double());
    case kDispIdRotationAngle:
        return put_RotationAngle(value.Double());
    case kDispIdAutoPaintingOrder:
        return put_AutoPaintingOrder(value.Bool());
    case kDispIdStopPainting:
        return put_StopPainting(value.Bool());
    case kDispIdInterruptable:
        return put_Interruptable(value.Bool());
    case kDispIdShowQuickInfos:
        return put_ShowQuickInfos(value.Bool());
    case kDispIdExclusiveSelectableLayer: {
        ComPtr<ILayer> layer;
        IDispatch* object = value.Object();
        if (object != nullptr && FAILED(object->QueryInterface(IID_ILayer, layer.PutVoid()))) {
            return DISP_E_TYPEMISMATCH;
        }
        return put_ExclusiveSelectableLayer(layer.Get());
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT Part::InvokeMethod(DISPID id, DISPPARAMS& params, VARIANT& result, UINT* argErr) {
    VARIANT_BOOL flag = VARIANT_FALSE;
    auto answered = [&](HRESULT hr) {
        SetBool(result, flag);
        return hr;
    };
    Arg a;
    Arg b;
    Arg c;
    Arg d;
    Arg e;
    HRESULT hr = S_OK;
    switch (id) {
    case kDispIdZoomIn:
        return answered(ZoomIn(Optional(params, 0), &flag));
    case kDispIdZoomOut:
        return answered(ZoomOut(Optional(params, 0), &flag));
    case kDispIdZoomTotal:
        return answered(ZoomTotal(Optional(params, 0), &flag));
    case kDispIdZoom:
        if (FAILED(hr = Get(params, 0, VT_R8, a, argErr))) {
            return hr;
        }
        return answered(Zoom(a.Double(), Optional(params, 1), &flag));
    case kDispIdScroll:
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_BOOL, c, argErr))) {
            return hr;
        }
        return answered(Scroll(a.Long(), b.Long(), c.Bool(), Optional(params, 3), &flag));
    case kDispIdRefresh:
        return Refresh(Optional(params, 0));
    case kDispIdResetExclusiveSelectable:
        return ResetExclusiveSelectable();
    case kDispIdSaveState:
    case kDispIdLoadState:
        if (FAILED(hr = Get(params, 0, VT_BSTR, a, argErr))) {
            return hr;
        }
        return answered(id == kDispIdSaveState ? SaveState(a.Text(), &flag)
                                               : LoadState(a.Text(), &flag));
    case kDispIdSetTotalRect:
    case kDispIdSetLogicalRect:
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_I4, c, argErr)) ||
            FAILED(hr = Get(params, 3, VT_I4, d, argErr))) {
            return hr;
        }
        return id == kDispIdSetTotalRect ? SetTotalRect(a.Long(), b.Long(), c.Long(), d.Long())
                                         : SetLogicalRect(a.Long(), b.Long(), c.Long(), d.Long());
    case kDispIdPrintMap:
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_I4, c, argErr)) ||
            FAILED(hr = Get(params, 3, VT_I4, d, argErr)) ||
            FAILED(hr = Get(params, 4, VT_I4, e, argErr))) {
            return hr;
        }
        return answered(PrintMap(a.Long(), b.Long(), c.Long(), d.Long(), e.Long(), &flag));
    case kDispIdGetDrawPosition: {
        ComPtr<ILayer> layer;
        if (FAILED(hr = LayerArgument(params, 0, layer, argErr))) {
            return hr;
        }
        LONG position = 0;
        hr = GetDrawPosition(layer.Get(), &position);
        SetLong(result, position);
        return hr;
    }
    case kDispIdSetDrawPosition: {
        ComPtr<ILayer> layer;
        if (FAILED(hr = LayerArgument(params, 0, layer, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, a, argErr))) {
            return hr;
        }
        return SetDrawPosition(layer.Get(), a.Long(), Optional(params, 2));
    }
    case kDispIdGetTotalRect:
    case kDispIdGetLogicalRect:
    case kDispIdGetTrueLogicalRect:
    case kDispIdGetDeviceRect: {
        LONG l = 0, t = 0, r = 0, bottom = 0;
        hr = id == kDispIdGetTotalRect         ? GetTotalRect(&l, &t, &r, &bottom)
             : id == kDispIdGetLogicalRect     ? GetLogicalRect(&l, &t, &r, &bottom)
             : id == kDispIdGetTrueLogicalRect ? GetTrueLogicalRect(&l, &t, &r, &bottom)
                                               : GetDeviceRect(&l, &t, &r, &bottom);
        const HRESULT written = OutLongs(params, 0, {l, t, r, bottom}, argErr);
        return FAILED(written) ? written : hr;
    }
    case kDispIdExport:
        if (FAILED(hr = Get(params, 0, VT_BSTR, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr))) {
            return hr;
        }
        return answered(Export(a.Text(), static_cast<EGraficFormat>(b.Long()), &flag));
    case kDispIdGraphicFormatSupported:
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr))) {
            return hr;
        }
        return answered(GraphicFormatSupported(static_cast<EGraficFormat>(a.Long()), &flag));
    case kDispIdTransform: {
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_I4, c, argErr)) ||
            FAILED(hr = Get(params, 3, VT_I4, d, argErr))) {
            return hr;
        }
        LONG x = 0, y = 0;
        hr = Transform(static_cast<ECoordFormat>(a.Long()), b.Long(), c.Long(),
                       static_cast<ECoordFormat>(d.Long()), &x, &y, &flag);
        const HRESULT written = OutLongs(params, 4, {x, y}, argErr);
        return answered(FAILED(written) ? written : hr);
    }
    case kDispIdGetDistance: {
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_I4, c, argErr)) ||
            FAILED(hr = Get(params, 3, VT_I4, d, argErr))) {
            return hr;
        }
        double distance = 0.0;
        hr = GetDistance(a.Long(), b.Long(), c.Long(), d.Long(), &distance);
        SetDouble(result, distance);
        return hr;
    }
    case kDispIdShowOptionDialog: {
        LONG x = -1, y = -1;
        if (FAILED(hr = OptionalLong(params, 0, -1, x, argErr)) ||
            FAILED(hr = OptionalLong(params, 1, -1, y, argErr))) {
            return hr;
        }
        return ShowOptionDialog(x, y, Optional(params, 2));
    }
    case kDispIdRectangleSearch:
    case kDispIdEllipseSearch:
    case kDispIdNearestSearch: {
        const bool nearest = id == kDispIdNearestSearch;
        if (FAILED(hr = Get(params, 0, VT_I4, a, argErr)) ||
            FAILED(hr = Get(params, 1, VT_I4, b, argErr)) ||
            FAILED(hr = Get(params, 2, VT_I4, c, argErr)) ||
            FAILED(hr = Get(params, 3, VT_I4, d, argErr)) ||
            (!nearest && FAILED(hr = Get(params, 4, VT_I4, e, argErr)))) {
            return hr;
        }
        const auto cf = static_cast<ECoordFormat>(a.Long());
        OwnedVariant found;
        hr = nearest ? NearestSearch(cf, b.Long(), c.Long(), d.Long(), &found.Get(), &flag)
             : id == kDispIdRectangleSearch
                 ? RectangleSearch(cf, b.Long(), c.Long(), d.Long(), e.Long(), &found.Get(), &flag)
                 : EllipseSearch(cf, b.Long(), c.Long(), d.Long(), e.Long(), &found.Get(), &flag);
        if (SUCCEEDED(hr)) {
            const HRESULT written =
                DispatchSetOutArgument(params, nearest ? 4 : 5, found.Get(), argErr);
            if (FAILED(written)) {
                return written;
            }
        }
        return answered(hr);
    }
    case kDispIdGetMBR: {
        if (params.cArgs == 0) {
            return DISP_E_PARAMNOTFOUND;
        }
        LONG l = 0, t = 0, r = 0, bottom = 0;
        hr = GetMBR(Optional(params, 0), &l, &t, &r, &bottom, &flag);
        if (SUCCEEDED(hr)) {
            const HRESULT written = OutLongs(params, 1, {l, t, r, bottom}, argErr);
            if (FAILED(written)) {
                return written;
            }
        }
        return answered(hr);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace maps
