// IMapControl: the host's scripting interface. Nearly every member forwards to one part of the
// control and adapts arguments and results to automation types.

#include "common/component/ComponentHelpers.h"
#include "kernel/map/control/MapControlParts.h"
#include "platform/gdi/OleColor.h"

#include <climits>
#include <utility>

namespace maps {

namespace {

// A map rectangle that the view did not fill: left > right and bottom > top.
constexpr RECT kUnfilledMapRect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
// A device rectangle that the view did not fill.
constexpr RECT kUnfilledDeviceRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// Automation's true is VARIANT_TRUE, which is -1, so a C++ bool (true is 1) has to be mapped and
// not merely cast.
VARIANT_BOOL Flag(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// An optional argument: missing (empty, or the "parameter not found" error) gives the default.
bool OptionalFlag(const VARIANT& value, bool defaultValue) {
    // Scripting hosts may pass a variable as a reference to a VARIANT. One level of that reference
    // is followed, so the tests below see the value itself.
    const VARIANT* v = &value;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) {
        v = v->pvarVal;
    }
    // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. Any other error
    // value goes on to the conversion below.
    if (v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND)) {
        return defaultValue;
    }
    VARIANT converted;
    VariantInit(&converted);
    // The conversion accepts numbers and strings as well as booleans: VT_I4 5 becomes VARIANT_TRUE
    // and gives true, VT_I4 0 gives false. A value that cannot be converted, such as the text
    // "abc", counts as missing. The result holds a plain VT_BOOL, so there is nothing to clear
    // afterwards.
    if (FAILED(VariantChangeType(&converted, v, 0, VT_BOOL))) {
        return defaultValue;
    }
    return converted.boolVal != VARIANT_FALSE;
}

// Translates the onlyCheck argument shared by the zoom and scroll members. A missing or
// unconvertible argument gives navANIMATION, so a plain call without it is a real navigation and
// not a check.
ENavigateFlags CheckFlags(const VARIANT& onlyCheck) {
    return OptionalFlag(onlyCheck, false) ? navCHECK : navANIMATION;
}

// Shared tail of the single-side rectangle getters. The argument is evaluated before the call, so
// the view is asked even when out is null and E_POINTER is the answer.
HRESULT Fill(LONG* out, LONG value) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = value;
    return S_OK;
}

// All four pointers are tested before the first write, so a call with one null pointer leaves the
// other three targets untouched.
HRESULT FillRect(const RECT& r, LONG* left, LONG* top, LONG* right, LONG* bottom) {
    if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) {
        return E_POINTER;
    }
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    return S_OK;
}

} // namespace

using Part = CMapControl::DispatchPart;

// IDispatch

namespace {

// This is the only table handed to the name lookup, so a member needs a row here to be reachable
// by name. A property has one row for reading and writing, as IDispatch tells the two apart by the
// flags of Invoke and not by the id.
const DispatchName kNames[] = {
    {u"MapName", kDispIdMapName},
    {u"VisibleMapName", kDispIdVisibleMapName},
    {u"Window", kDispIdWindow},
    {u"Language", kDispIdLanguage},
    {u"LanguageSupported", kDispIdLanguageSupported},
    {u"DataDictionary", kDispIdDataDictionary},
    {u"SaveState", kDispIdSaveState},
    {u"LoadState", kDispIdLoadState},
    {u"AutoPaintingOrder", kDispIdAutoPaintingOrder},
    {u"GetDrawPosition", kDispIdGetDrawPosition},
    {u"SetDrawPosition", kDispIdSetDrawPosition},
    {u"ResetExclusiveSelectable", kDispIdResetExclusiveSelectable},
    {u"BackGroundColor", kDispIdBackGroundColor},
    {u"DimmFactor", kDispIdDimmFactor},
    {u"PaintQuality", kDispIdPaintQuality},
    {u"StopPainting", kDispIdStopPainting},
    {u"Interruptable", kDispIdInterruptable},
    {u"Painting", kDispIdPainting},
    {u"Printing", kDispIdPrinting},
    {u"PrintMode", kDispIdPrintMode},
    {u"TotalRectLeft", kDispIdTotalRectLeft},
    {u"TotalRectTop", kDispIdTotalRectTop},
    {u"TotalRectRight", kDispIdTotalRectRight},
    {u"TotalRectBottom", kDispIdTotalRectBottom},
    {u"SetTotalRect", kDispIdSetTotalRect},
    {u"GetTotalRect", kDispIdGetTotalRect},
    {u"MaxPixelsPerUnit", kDispIdMaxPixelsPerUnit},
    {u"LogicalRectLeft", kDispIdLogicalRectLeft},
    {u"LogicalRectTop", kDispIdLogicalRectTop},
    {u"LogicalRectRight", kDispIdLogicalRectRight},
    {u"LogicalRectBottom", kDispIdLogicalRectBottom},
    {u"SetLogicalRect", kDispIdSetLogicalRect},
    {u"GetLogicalRect", kDispIdGetLogicalRect},
    {u"TrueLogicalRectLeft", kDispIdTrueLogicalRectLeft},
    {u"TrueLogicalRectTop", kDispIdTrueLogicalRectTop},
    {u"TrueLogicalRectRight", kDispIdTrueLogicalRectRight},
    {u"TrueLogicalRectBottom", kDispIdTrueLogicalRectBottom},
    {u"GetTrueLogicalRect", kDispIdGetTrueLogicalRect},
    {u"GetDeviceRect", kDispIdGetDeviceRect},
    {u"Refresh", kDispIdRefresh},
    {u"ZoomIn", kDispIdZoomIn},
    {u"ZoomOut", kDispIdZoomOut},
    {u"ZoomTotal", kDispIdZoomTotal},
    {u"Zoom", kDispIdZoom},
    {u"Scroll", kDispIdScroll},
    {u"CenterX", kDispIdCenterX},
    {u"CenterY", kDispIdCenterY},
    {u"Scaling", kDispIdScaling},
    {u"RotationAngle", kDispIdRotationAngle},
    {u"History", kDispIdHistory},
    {u"Scrolling", kDispIdScrolling},
    {u"Zooming", kDispIdZooming},
    {u"Temporary", kDispIdTemporary},
    {u"Scale_", kDispIdScale},
    {u"Compass", kDispIdCompass},
    {u"ShowQuickInfos", kDispIdShowQuickInfos},
    {u"PrintMap", kDispIdPrintMap},
    {u"Export", kDispIdExport},
    {u"GraphicFormatSupported", kDispIdGraphicFormatSupported},
    {u"Transform", kDispIdTransform},
    {u"GetDistance", kDispIdGetDistance},
    {u"ShowOptionDialog", kDispIdShowOptionDialog},
    {u"RectangleSearch", kDispIdRectangleSearch},
    {u"EllipseSearch", kDispIdEllipseSearch},
    {u"NearestSearch", kDispIdNearestSearch},
    {u"GetMBR", kDispIdGetMBR},
    {u"ExclusiveSelectableLayer", kDispIdExclusiveSelectableLayer},
    {u"Layers", kDispIdLayers},
};

} // namespace

// A count of 0 is how IDispatch says that there is no type information, which agrees with
// GetTypeInfo answering E_NOTIMPL. Late-bound callers depend on GetIDsOfNames instead.
HRESULT Part::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT Part::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

// The locale is ignored, so member names are the same in every language.
HRESULT Part::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

// IMapControl

HRESULT Part::get_MapName(BSTR* pVal) {
    // The qualified name picks one base of the control and calls that base's version directly,
    // without virtual dispatch. An override in CMapControl is therefore not reached by calls of
    // this form; where the override matters, as in Refresh, the call is left unqualified.
    return m_control.CMapModel::get_Name(pVal);
}

HRESULT Part::get_VisibleMapName(BSTR* pVal) {
    return m_control.CMapModel::get_VisibleName(pVal);
}

HRESULT Part::put_VisibleMapName(BSTR newVal) {
    return m_control.CMapModel::put_VisibleName(newVal);
}

HRESULT Part::get_Window(LONG* pVal) {
    return m_control.CMapView::get_OwnerWindow(pVal);
}

// The presenter works with a 16-bit language id, so it fills a local that is then widened. The
// output is written even when the presenter fails, and the caller learns of the failure from the
// returned code.
HRESULT Part::get_Language(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    USHORT language = 0;
    const HRESULT hr = m_control.CMapPresenter::get_ActualLanguageID(&language);
    *pVal = language;
    return hr;
}

// Only the low 16 bits of the argument survive the cast: 66569 (0x10409) reaches the presenter as
// 1033 (0x0409).
HRESULT Part::put_Language(LONG newVal) {
    return m_control.CMapPresenter::put_ActualLanguageID(static_cast<USHORT>(newVal));
}

HRESULT Part::get_Layers(ILayers** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    // QueryInterface adds the reference that the caller has to release.
    return m_control.LayerCollection().QueryInterface(IID_ILayers, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_DataDictionary(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    // The local pointer holds its own reference, so the Locator stays alive for the whole call
    // even if the control lets go of it meanwhile.
    ComPtr<ILocator> locator = m_control.HeldLocator();
    ComPtr<IDataDictionary> dictionary;
    // An unwired control, no Locator and a Locator without IDataDictionary all give E_PENDING. The
    // output is already null by then.
    if (!m_control.Wired() || locator == nullptr ||
        FAILED(locator->QueryInterface(IID_IDataDictionary, dictionary.PutVoid()))) {
        return E_PENDING;
    }
    return dictionary->get_DataDictionary(pVal);
}

HRESULT Part::put_DataDictionary(BSTR newVal) {
    ComPtr<ILocator> locator = m_control.HeldLocator();
    ComPtr<IDataDictionary> dictionary;
    if (!m_control.Wired() || locator == nullptr ||
        FAILED(locator->QueryInterface(IID_IDataDictionary, dictionary.PutVoid()))) {
        return E_PENDING;
    }
    // The Locator takes the new dictionary first and only then is the view bound, because the step
    // below repairs a binding that this call may have undone. When the Locator refuses the value,
    // the view's binding is left alone.
    const HRESULT hr = dictionary->put_DataDictionary(newVal);
    if (SUCCEEDED(hr)) {
        // The Locator may have taken the view out with the old map; a view the model still
        // holds is refused (E_INVALIDARG) and nothing changes. A view that cannot take the map
        // fails the call.
        const HRESULT bound =
            m_control.CMapModel::InsertMapView(static_cast<IMapViewCursor*>(&m_control));
        if (FAILED(bound) && bound != E_INVALIDARG) {
            return bound;
        }
    }
    // The Locator's own code is returned, so a success code other than S_OK still reaches the
    // host, and the tolerated E_INVALIDARG of the binding does not.
    return hr;
}

// The outcome is reported through pVal alone: a failed save still returns S_OK, so a script sees
// False and not a runtime error. Only S_OK from the store counts as saved; S_FALSE gives False.
HRESULT Part::SaveState(BSTR fileName, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Flag(m_control.PropertyStore::Save(fileName, FALSE) == S_OK);
    return S_OK;
}

// Reports in the same way as SaveState: a file that cannot be loaded gives False together with
// S_OK.
HRESULT Part::LoadState(BSTR fileName, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Flag(m_control.PropertyStore::Load(fileName, 0) == S_OK);
    return S_OK;
}

// Shared getter for the properties kept as state flags in the view. The local starts at 0 and the
// view's result code is not passed on, so a state that the view does not deliver reads as False
// with S_OK.
HRESULT Part::StateFlag(EMapState flag, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    char value = 0;
    m_control.CMapView::get_State(flag, &value);
    *pVal = Flag(value != 0);
    return S_OK;
}

// Every value except VARIANT_FALSE switches the flag on, so a caller that passes 1 instead of
// VARIANT_TRUE (-1) gets the same effect. The view receives 0 or 1.
HRESULT Part::SetStateFlag(EMapState flag, VARIANT_BOOL value) {
    return m_control.CMapView::put_State(flag, value != VARIANT_FALSE ? 1 : 0);
}

HRESULT Part::get_AutoPaintingOrder(VARIANT_BOOL* pVal) {
    return StateFlag(msDRAWBYCATEGORY, pVal);
}

HRESULT Part::put_AutoPaintingOrder(VARIANT_BOOL newVal) {
    return SetStateFlag(msDRAWBYCATEGORY, newVal);
}

HRESULT Part::GetDrawPosition(ILayer* layer, LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Positions belong to layer views, so the layer is first resolved to its view. A layer without
    // one gives E_INVALIDARG and leaves the output unchanged.
    const ComPtr<ILayerView> view = m_control.ViewOfLayer(layer);
    if (view == nullptr) {
        return E_INVALIDARG;
    }
    ULONG position = 0;
    m_control.CMapView::get_PriorityPos(view.Get(), &position);
    *pVal = static_cast<LONG>(position);
    return S_OK;
}

// The current position is read even for an absolute move, because that call also checks the layer:
// one without a view fails here before the view is changed.
HRESULT Part::SetDrawPosition(ILayer* layer, LONG newVal, VARIANT absolute) {
    LONG current = 0;
    const HRESULT hr = GetDrawPosition(layer, &current);
    if (FAILED(hr)) {
        return hr;
    }
    // Without the argument the new value is absolute. With absolute False it is an offset: current
    // 3 and newVal -1 give position 2.
    const LONG position = OptionalFlag(absolute, true) ? newVal : current + newVal;
    return m_control.CMapView::put_PriorityPos(m_control.ViewOfLayer(layer).Get(),
                                               static_cast<ULONG>(position));
}

// A null view lifts the restriction to one selectable layer.
HRESULT Part::ResetExclusiveSelectable() {
    return m_control.CMapView::put_ExclusiveSelectable(nullptr);
}

// The view stores a layer view, while the host deals in layers, so the result is looked up in the
// layer collection. The answer is S_OK with a null layer when no exclusive view is set or when the
// collection has no layer for it.
HRESULT Part::get_ExclusiveSelectableLayer(ILayer** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    ComPtr<ILayerView> view;
    m_control.CMapView::get_ExclusiveSelectable(view.ReleaseAndGetAddressOf());
    if (view != nullptr) {
        *pVal = m_control.FindLayerOfView(view.Get()).Detach();
    }
    return S_OK;
}

HRESULT Part::put_ExclusiveSelectableLayer(ILayer* newVal) {
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // stays valid during the call. A layer for which no view is found passes null, the same call
    // that ResetExclusiveSelectable makes.
    m_control.CMapView::put_ExclusiveSelectable(m_control.ViewOfLayer(newVal).Get());
    return S_OK;
}

HRESULT Part::get_BackGroundColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    ULONG colour = 0;
    const HRESULT hr = m_control.CMapView::get_BackgndColor(&colour);
    *pVal = colour;
    return hr;
}

HRESULT Part::put_BackGroundColor(ULONG newVal) {
    COLORREF colour = 0;
    // Automation colours may name a system colour instead of an RGB value: 0x80000005 stands for
    // the window background and is resolved here, while 0x000000FF stays plain red. The view gets
    // only the resolved colour, so a later change of the system colours does not reach it through
    // this property.
    const HRESULT hr = OleTranslateColor(newVal, nullptr, &colour);
    if (FAILED(hr)) {
        return hr;
    }
    return m_control.CMapView::put_BackgndColor(colour);
}

HRESULT Part::get_DimmFactor(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_control.m_dimmFactor;
    return S_OK;
}

HRESULT Part::put_DimmFactor(double newVal) {
    // The control's setter limits the value and passes it to the layer views, so the property can
    // read back differently from what was written: 1.5 is stored as 1.0.
    return m_control.SetDimmFactor(newVal);
}

HRESULT Part::get_PaintQuality(EPaintQuality* pVal) {
    return m_control.CMapView::get_PaintQuality(pVal);
}

HRESULT Part::put_PaintQuality(EPaintQuality newVal) {
    return m_control.CMapView::put_PaintQuality(newVal);
}

HRESULT Part::get_StopPainting(VARIANT_BOOL* pVal) {
    return StateFlag(msSTOPPAINTING, pVal);
}

HRESULT Part::put_StopPainting(VARIANT_BOOL newVal) {
    return SetStateFlag(msSTOPPAINTING, newVal);
}

// The view has a separate accessor for this setting, so unlike the StateFlag properties its result
// code is returned to the host.
HRESULT Part::get_Interruptable(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    char value = 0;
    const HRESULT hr = m_control.CMapView::get_Interruptable(&value);
    *pVal = Flag(value != 0);
    return hr;
}

HRESULT Part::put_Interruptable(VARIANT_BOOL newVal) {
    return m_control.CMapView::put_Interruptable(newVal != VARIANT_FALSE ? 1 : 0);
}

HRESULT Part::get_Painting(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Flag(m_control.CMapView::IsPainting() == S_OK);
    return S_OK;
}

// Asks the control's own printing state and always succeeds for a valid pointer.
HRESULT Part::get_Printing(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Flag(m_control.Printing());
    return S_OK;
}

HRESULT Part::get_PrintMode(EPrintMode* pVal) {
    return m_control.CMapView::get_PrintMode(pVal);
}

HRESULT Part::put_PrintMode(EPrintMode newVal) {
    return m_control.CMapView::put_PrintMode(newVal);
}

// Starts from the unfilled marker and drops the view's result code. If the view fills nothing, a
// single-side getter such as get_TotalRectLeft returns 2147483647 with S_OK; GetTotalRect is the
// member that also passes the code on.
RECT Part::TotalRect() {
    RECT r = kUnfilledMapRect;
    m_control.CMapView::get_TotalRect(&r);
    return r;
}

RECT Part::LogicalRect() {
    RECT r = kUnfilledMapRect;
    m_control.CMapView::get_LogicalRect(&r);
    return r;
}

// Changes one side by reading the whole rectangle, replacing the side and writing it back. With
// (0, 100, 200, 0) in left, top, right, bottom order, setting left to 50 writes (50, 100, 200, 0).
// Setting several sides one after another hands the view each intermediate rectangle; SetTotalRect
// hands over all four at once.
HRESULT Part::PutTotalSide(LONG RECT::*side, LONG value) {
    RECT r = TotalRect();
    r.*side = value;
    return m_control.CMapView::put_TotalRect(r);
}

// Works like PutTotalSide, but each write is a navigation of its own, so moving the section side
// by side takes up to four of them. SetLogicalRect does it in one.
HRESULT Part::PutLogicalSide(LONG RECT::*side, LONG value) {
    RECT r = LogicalRect();
    r.*side = value;
    return m_control.CMapView::put_LogicalRect(r, navCHANGE);
}

HRESULT Part::get_TotalRectLeft(LONG* pVal) {
    return Fill(pVal, TotalRect().left);
}
HRESULT Part::put_TotalRectLeft(LONG newVal) {
    return PutTotalSide(&RECT::left, newVal);
}
HRESULT Part::get_TotalRectTop(LONG* pVal) {
    return Fill(pVal, TotalRect().top);
}
HRESULT Part::put_TotalRectTop(LONG newVal) {
    return PutTotalSide(&RECT::top, newVal);
}
HRESULT Part::get_TotalRectRight(LONG* pVal) {
    return Fill(pVal, TotalRect().right);
}
HRESULT Part::put_TotalRectRight(LONG newVal) {
    return PutTotalSide(&RECT::right, newVal);
}
HRESULT Part::get_TotalRectBottom(LONG* pVal) {
    return Fill(pVal, TotalRect().bottom);
}
HRESULT Part::put_TotalRectBottom(LONG newVal) {
    return PutTotalSide(&RECT::bottom, newVal);
}

HRESULT Part::SetTotalRect(LONG left, LONG top, LONG right, LONG bottom) {
    return m_control.CMapView::put_TotalRect(RECT{left, top, right, bottom});
}

HRESULT Part::GetTotalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) {
    RECT r = kUnfilledMapRect;
    const HRESULT hr = m_control.CMapView::get_TotalRect(&r);
    const HRESULT filled = FillRect(r, left, top, right, bottom);
    // A null output pointer takes precedence over the view's own result. When only the view fails,
    // the four outputs have still been written, with whatever the view left in the rectangle or
    // the unfilled marker.
    return FAILED(filled) ? filled : hr;
}

HRESULT Part::get_MaxPixelsPerUnit(double* pVal) {
    return m_control.CMapView::get_MaxPixelsPerUnit(pVal);
}

HRESULT Part::put_MaxPixelsPerUnit(double newVal) {
    return m_control.CMapView::put_MaxPixelsPerUnit(newVal);
}

HRESULT Part::get_LogicalRectLeft(LONG* pVal) {
    return Fill(pVal, LogicalRect().left);
}
HRESULT Part::put_LogicalRectLeft(LONG newVal) {
    return PutLogicalSide(&RECT::left, newVal);
}
HRESULT Part::get_LogicalRectTop(LONG* pVal) {
    return Fill(pVal, LogicalRect().top);
}
HRESULT Part::put_LogicalRectTop(LONG newVal) {
    return PutLogicalSide(&RECT::top, newVal);
}
HRESULT Part::get_LogicalRectRight(LONG* pVal) {
    return Fill(pVal, LogicalRect().right);
}
HRESULT Part::put_LogicalRectRight(LONG newVal) {
    return PutLogicalSide(&RECT::right, newVal);
}
HRESULT Part::get_LogicalRectBottom(LONG* pVal) {
    return Fill(pVal, LogicalRect().bottom);
}
HRESULT Part::put_LogicalRectBottom(LONG newVal) {
    return PutLogicalSide(&RECT::bottom, newVal);
}

HRESULT Part::SetLogicalRect(LONG left, LONG top, LONG right, LONG bottom) {
    // The section is replaced in a single navigation, so no rectangle mixed from old and new sides
    // reaches the view.
    return m_control.CMapView::put_LogicalRect(RECT{left, top, right, bottom}, navCHANGE);
}

HRESULT Part::GetLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) {
    RECT r = kUnfilledMapRect;
    const HRESULT hr = m_control.CMapView::get_LogicalRect(&r);
    const HRESULT filled = FillRect(r, left, top, right, bottom);
    return FAILED(filled) ? filled : hr;
}

namespace {

// Shared by the four getters below, which pass the control as its CMapView base. As in
// LogicalRect, the result code is dropped and the unfilled marker shows through when the view
// supplies nothing.
RECT TrueLogical(CMapView& view) {
    RECT r = kUnfilledMapRect;
    view.get_TrueLogicalRect(&r);
    return r;
}

} // namespace

HRESULT Part::get_TrueLogicalRectLeft(LONG* pVal) {
    return Fill(pVal, TrueLogical(m_control).left);
}
HRESULT Part::get_TrueLogicalRectTop(LONG* pVal) {
    return Fill(pVal, TrueLogical(m_control).top);
}
HRESULT Part::get_TrueLogicalRectRight(LONG* pVal) {
    return Fill(pVal, TrueLogical(m_control).right);
}
HRESULT Part::get_TrueLogicalRectBottom(LONG* pVal) {
    return Fill(pVal, TrueLogical(m_control).bottom);
}

HRESULT Part::GetTrueLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) {
    RECT r = kUnfilledMapRect;
    const HRESULT hr = m_control.CMapView::get_TrueLogicalRect(&r);
    const HRESULT filled = FillRect(r, left, top, right, bottom);
    return FAILED(filled) ? filled : hr;
}

HRESULT Part::GetDeviceRect(LONG* left, LONG* top, LONG* right, LONG* bottom) {
    // Device coordinates grow downwards, so here the inverted marker has top greater than bottom,
    // the opposite of the map marker.
    RECT r = kUnfilledDeviceRect;
    const HRESULT hr = m_control.CMapView::get_PixelRect(&r);
    const HRESULT filled = FillRect(r, left, top, right, bottom);
    return FAILED(filled) ? filled : hr;
}

HRESULT Part::Refresh(VARIANT onlyTopLayers) {
    // The unqualified call reaches the control's own override, so the view advise sink hears of
    // the repaint. Calling the CMapView version directly would skip that. Without the argument all
    // layers are repainted, not just the top ones.
    return m_control.Refresh(OptionalFlag(onlyTopLayers, false) ? 1 : 0);
}

// The factor applies to the visible section and not to the magnification, so a value below 1 zooms
// in. ZoomOut passes the reciprocal, 2.0, and 0.5 * 2.0 = 1 brings the size back.
HRESULT Part::ZoomIn(VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    return Zoom(0.5, onlyCheck, pVal);
}

HRESULT Part::ZoomOut(VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    return Zoom(2.0, onlyCheck, pVal);
}

HRESULT Part::ZoomTotal(VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    // The view takes the factor 0 as the zoom to the total rectangle.
    return Zoom(0.0, onlyCheck, pVal);
}

// The zoom members all end here. Only S_OK gives True; S_FALSE from the view gives False while the
// call itself still succeeds, so scripts read pVal and not an error. With onlyCheck True the view
// gets navCHECK and pVal carries its answer to the check.
HRESULT Part::Zoom(double factor, VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const HRESULT hr = m_control.CMapView::Zoom(factor, CheckFlags(onlyCheck));
    *pVal = Flag(hr == S_OK);
    return hr;
}

HRESULT Part::Scroll(LONG x, LONG y, VARIANT_BOOL percent, VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The automation boolean is reduced to 0 or 1 for the view's char parameter. The result is
    // reported as in Zoom.
    const HRESULT hr =
        m_control.CMapView::Scroll(x, y, percent != VARIANT_FALSE ? 1 : 0, CheckFlags(onlyCheck));
    *pVal = Flag(hr == S_OK);
    return hr;
}

HRESULT Part::get_CenterX(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    POINT centre{0, 0};
    const HRESULT hr = m_control.CMapView::get_Center(&centre);
    *pVal = centre.x;
    return hr;
}

// The view takes the centre as one point, so the current one is read first to keep the other
// coordinate: from (100, 200), setting CenterX to 150 moves to (150, 200). Setting both
// coordinates means two navigations.
HRESULT Part::put_CenterX(LONG newVal) {
    POINT centre{0, 0};
    m_control.CMapView::get_Center(&centre);
    centre.x = newVal;
    return m_control.CMapView::put_Center(centre, navCHANGE);
}

HRESULT Part::get_CenterY(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    POINT centre{0, 0};
    const HRESULT hr = m_control.CMapView::get_Center(&centre);
    *pVal = centre.y;
    return hr;
}

HRESULT Part::put_CenterY(LONG newVal) {
    POINT centre{0, 0};
    m_control.CMapView::get_Center(&centre);
    centre.y = newVal;
    return m_control.CMapView::put_Center(centre, navCHANGE);
}

HRESULT Part::get_Scaling(double* pVal) {
    return m_control.CMapView::get_Scale(pVal);
}

HRESULT Part::put_Scaling(double newVal) {
    // Writes to the scale, rotation, centre and logical rectangle pass navCHANGE, while Zoom and
    // Scroll choose between navANIMATION and navCHECK.
    return m_control.CMapView::put_Scale(newVal, navCHANGE);
}

HRESULT Part::get_RotationAngle(double* pVal) {
    return m_control.CMapView::get_RotationAngle(pVal);
}

HRESULT Part::put_RotationAngle(double newVal) {
    return m_control.CMapView::put_RotationAngle(newVal, navCHANGE);
}

HRESULT Part::get_History(IHistory** pVal) {
    // The interface id and the pointer type must name the same interface, here and in the five
    // getters that follow: the cast to void** takes away the compiler's check.
    return m_control.Navigation().Get(IID_IHistory, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_Scrolling(IScrolling** pVal) {
    return m_control.Navigation().Get(IID_IScrolling, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_Zooming(IZooming** pVal) {
    return m_control.Navigation().Get(IID_IZooming, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_Temporary(ITemporary** pVal) {
    return m_control.Navigation().Get(IID_ITemporary, reinterpret_cast<void**>(pVal));
}

// Hands out the scale object; the numeric scale of the view is the separate Scaling property.
HRESULT Part::get_Scale_(IScale** pVal) {
    return m_control.Navigation().Get(IID_IScale, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_Compass(ICompass** pVal) {
    return m_control.Navigation().Get(IID_ICompass, reinterpret_cast<void**>(pVal));
}

HRESULT Part::get_ShowQuickInfos(VARIANT_BOOL* pVal) {
    return StateFlag(msSHOWQUICKINFO, pVal);
}

HRESULT Part::put_ShowQuickInfos(VARIANT_BOOL newVal) {
    return SetStateFlag(msSHOWQUICKINFO, newVal);
}

// The device context handle travels as a LONG, the automation form of the value. As in Zoom,
// S_FALSE gives False with a call that succeeds.
HRESULT Part::PrintMap(LONG dc, LONG left, LONG top, LONG right, LONG bottom, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const HRESULT hr = m_control.CMapView::Print(dc, RECT{left, top, right, bottom});
    *pVal = Flag(hr == S_OK);
    return hr;
}

HRESULT Part::Export(BSTR fileName, EGraficFormat format, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Success is taken from the flag that the view fills and not from the result code. It starts
    // as FALSE, so a call that fails before setting it reports False, and the code is returned as
    // well.
    BOOL written = FALSE;
    const HRESULT hr = m_control.CMapView::Export(fileName, format, &written);
    *pVal = Flag(written != FALSE);
    return hr;
}

HRESULT Part::GraphicFormatSupported(EGraficFormat format, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The view's BOOL is mapped through Flag because TRUE is 1 and VARIANT_TRUE is -1.
    BOOL supported = FALSE;
    const HRESULT hr = m_control.CMapView::GraphicFormatSupported(format, &supported);
    *pVal = Flag(supported != FALSE);
    return hr;
}

HRESULT Part::Transform(ECoordFormat cfIn, LONG xIn, LONG yIn, ECoordFormat cfOut, LONG* xOut,
                        LONG* yOut, VARIANT_BOOL* pVal) {
    if (xOut == nullptr || yOut == nullptr || pVal == nullptr) {
        return E_POINTER;
    }
    // The point is converted in place, so it holds the input until the transform succeeds in
    // changing it.
    POINT point{xIn, yIn};
    *pVal = VARIANT_FALSE;
    ComPtr<ITransform> transform;
    HRESULT hr = m_control.CMapView::get_Transform(transform.ReleaseAndGetAddressOf());
    // The pointer is tested besides the result code, so a view that succeeds without supplying a
    // transform also leaves pVal False.
    if (SUCCEEDED(hr) && transform != nullptr) {
        hr = transform->Trans(cfIn, cfOut, &point, 1);
        *pVal = Flag(SUCCEEDED(hr));
    }
    *xOut = point.x;
    *yOut = point.y;
    // The conversion's failure shows only in pVal. When there is no transform, the input comes
    // back unchanged: (10, 20) gives (10, 20) with False.
    return S_OK;
}

HRESULT Part::GetDistance(LONG p1x, LONG p1y, LONG p2x, LONG p2y, double* distance) {
    if (distance == nullptr) {
        return E_POINTER;
    }
    ComPtr<ITransform> transform;
    ComPtr<ITransform2> measuring;
    // The order of the tests matters: each step uses the pointer obtained by the one before, and
    // the first failure ends the chain. Every failure becomes S_FALSE, which is a success code, so
    // a caller must compare with S_OK before using the distance.
    if (FAILED(m_control.CMapView::get_Transform(transform.ReleaseAndGetAddressOf())) ||
        transform == nullptr ||
        FAILED(transform->QueryInterface(IID_ITransform2, measuring.PutVoid())) ||
        FAILED(measuring->Distance(POINT{p1x, p1y}, POINT{p2x, p2y}, distance))) {
        return S_FALSE;
    }
    return S_OK;
}

HRESULT Part::ShowOptionDialog(LONG xPos, LONG yPos, VARIANT title) {
    // Only a string passed directly is used as the caption; a missing title, a number or a
    // reference to a string gives null. The text still belongs to the caller's VARIANT and is not
    // freed here.
    BSTR caption = title.vt == VT_BSTR ? title.bstrVal : nullptr;
    return m_control.CMapView::ShowOptionDialog(POINT{xPos, yPos}, caption);
}

} // namespace maps
