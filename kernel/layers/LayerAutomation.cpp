/*
 * Answers automation calls on one map layer by passing them to the layer's view, or to the model
 * looked up from that view. A late-bound caller gets a member id from GetIDsOfNames and comes in
 * through Invoke, whose switch ends in the same getters, setters and searches that a direct caller
 * uses. Init has to come first: without a view the state members answer E_FAIL and the searches
 * find nothing. Searches and object queries share OnModel, which reports a failure as S_FALSE with
 * a false flag, while properties hand back the failure code itself.
 */
#include "kernel/layers/LayerAutomation.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/Variant.h"

#include <array>
#include <climits>

namespace {

const com::ErrorSource kSource{IID_ILayer, u"ILayerImpl", E_FAIL};
constexpr const char* kCountedName = "ILayerImpl";
// Left starts at the largest LONG and right at the smallest, top at the smallest and bottom at the
// largest. Callers see these values when no model fills the rectangle in: TotalRectLeft is then
// 2147483647 and TotalRectRight is -2147483648.
constexpr RECT kEmptyRect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};

// The ids are a contract with the switch in InvokeMember, which works with the bare numbers. It
// also computes table indexes from the ranges 8 to 11 and 14 to 19, so those ids must stay
// consecutive and in this order. A name added here without a case there resolves, but its call
// answers DISP_E_MEMBERNOTFOUND.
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

// Counted under the same name as in the destructor, so that the two calls balance for each object.
CLayerImpl::CLayerImpl() {
    CountObjectLifetime(kCountedName, true);
}

CLayerImpl::~CLayerImpl() {
    CountObjectLifetime(kCountedName, false);
}

// A null view is refused before anything changes. The view is stored before the two collections
// are made, so if making one throws on a first Init, the view's members already work while the
// missing collection's getter answers E_FAIL.
HRESULT CLayerImpl::Init(ILayerView* view) {
    if (view == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        m_view = view;
        m_selected = MakeComObject<CSelectedObjects>(view);
        m_paintFilter = MakeComObject<CPaintFilterObjects>(view);
        return S_OK;
    });
}

// The view gives its model up when it is taken from it (ILayerModel::RemoveLayerView), and the
// model may then go: it is looked up at each call instead of kept.
ComPtr<ILayerModel> CLayerImpl::Model() const {
    // Without a view the answer is a null pointer, which each caller tests. The returned ComPtr
    // holds a reference, so the model stays alive for the length of the call even if the view lets
    // go of it meanwhile.
    return m_view ? GetLayerModel(m_view.Get()) : nullptr;
}

// Zero says that the object offers no type information, in step with GetTypeInfo's E_NOTIMPL.
// Callers find members by name through GetIDsOfNames.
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

namespace {

// The value a getter left in *value, into the caller's result (read after the getter ran:
// the getter's result and the address are both arguments).
HRESULT GotLong(HRESULT hr, const LONG* value, VARIANT* out) {
    // The type is set even when hr is a failure, so the result then holds the number's starting
    // value, 0 in InvokeMember, unless the getter changed it.
    out->vt = VT_I4;
    out->lVal = *value;
    return hr;
}

HRESULT GotBool(HRESULT hr, const VARIANT_BOOL* value, VARIANT* out) {
    out->vt = VT_BOOL;
    out->boolVal = *value;
    return hr;
}

HRESULT GotText(HRESULT hr, BSTR* text, VARIANT* out) {
    out->vt = VT_BSTR;
    // The string moves into the result without a copy, and the caller frees it by clearing the
    // VARIANT. A getter that failed without setting it leaves a null BSTR, which counts as an
    // empty string.
    out->bstrVal = *text;
    return hr;
}

HRESULT GotFormat(HRESULT hr, const ECoordFormat* format, VARIANT* out) {
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(*format);
    return hr;
}

HRESULT GotObjects(HRESULT hr, IGeoObjects** objects, VARIANT* out) {
    out->vt = VT_DISPATCH;
    // No AddRef here: the reference that the getter's QueryInterface took passes to the result,
    // and clearing the VARIANT releases it.
    out->pdispVal = *objects;
    return hr;
}

// The LONG arguments first ... first + count - 1.
HRESULT LongArguments(DISPPARAMS& params, UINT first, UINT count, LONG* values, UINT* argErr) {
    // Positions count from the left as in the method's signature, although DISPPARAMS stores its
    // arguments in reverse; DispGetParam does the mapping. It also converts, so a text "12"
    // arrives as the LONG 12. The first argument that is missing or cannot be converted ends the
    // loop, with its index in argErr.
    for (UINT i = 0; i < count; ++i) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = DispGetParam(&params, first + i, VT_I4, &value, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        values[i] = value.lVal;
    }
    return S_OK;
}

// Writes the LONG out arguments first ... first + count - 1.
HRESULT SetLongArguments(DISPPARAMS& params, UINT first, UINT count, const LONG* values,
                         UINT* argErr) {
    // Stops at the first argument that cannot be written; those before it keep their new values.
    for (UINT i = 0; i < count; ++i) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = values[i];
        const HRESULT hr = DispatchSetOutArgument(params, first + i, value, argErr);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

} // namespace

HRESULT CLayerImpl::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                           UINT* puArgErr) {
    // Automation reserves this parameter and requires it to be the null GUID.
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (pDispParams == nullptr || FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    // Everything past the argument checks runs guarded, because exceptions must not cross a COM
    // boundary. The body names its return type so that each path yields an HRESULT.
    return com::Guarded(kSource, [&]() -> HRESULT {
        return InvokeMember(dispIdMember, wFlags, *pDispParams, pVarResult, puArgErr);
    });
}

// Runs one member by id. A read calls the getter and wraps what it left in the result; a put first
// gets the value in the member's type and calls the setter only if that worked. Read-only
// properties answer a put with DISP_E_MEMBERNOTFOUND.
HRESULT CLayerImpl::InvokeMember(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result,
                                 UINT* argErr) {
    OwnedVariant scratch;
    // A caller may pass no result, as for a put or a method called as a statement. The value then
    // goes to scratch, so the cases below can write through out without testing it.
    VARIANT* out = result != nullptr ? result : &scratch.Get();
    // The caller's VARIANT counts as uninitialised, so it is initialised and not cleared: clearing
    // could free whatever garbage its bytes point to. A path that stores no value leaves it
    // VT_EMPTY.
    VariantInit(out);
    // Assignment by value and by reference are handled alike; a call with neither flag is treated
    // as a read.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    HRESULT hr = S_OK;
    OwnedVariant value;
    LONG number = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    BSTR text = nullptr;
    // The states by member id, 14 to 19, and whether they can be set.
    static constexpr ELayerState kStates[] = {
        lsVISIBLE,       lsSUPPORTSELECTION,    lsSELECTABLE,
        lsALLSELECTABLE, lsEXCLUSIVESELECTABLE, lsSHOWQUICKINFO};
    // Runs parallel to kStates. The false entries belong to SupportsSelection (15) and
    // ExclusiveSelectable (18), for which the class has no setter either.
    static constexpr bool kSettable[] = {true, false, true, true, false, true};
    switch (id) {
    case 1:
        hr = put ? DISP_E_MEMBERNOTFOUND : GotText(get_Name(&text), &text, out);
        break;
    case 2:
        if (put) {
            hr = DispatchPutValue(params, VT_BSTR, &value.Get(), argErr);
            hr = SUCCEEDED(hr) ? put_VisibleName(value.Get().bstrVal) : hr;
        } else {
            hr = GotText(get_VisibleName(&text), &text, out);
        }
        break;
    case 3:
        hr = put ? DISP_E_MEMBERNOTFOUND : GotText(get_Type(&text), &text, out);
        break;
    case 4:
    case 5:
        if (put) {
            hr = DISP_E_MEMBERNOTFOUND;
        } else {
            hr = GotLong(id == 4 ? get_MinimalCategory(&number) : get_MaximalCategory(&number),
                         &number, out);
        }
        break;
    case 6: {
        ECoordFormat format{};
        hr = put ? DISP_E_MEMBERNOTFOUND : GotFormat(get_CoordinateFormat(&format), &format, out);
        break;
    }
    case 7:
        hr = put ? DISP_E_MEMBERNOTFOUND : GotText(get_Path(&text), &text, out);
        break;
    case 8:
    case 9:
    case 10:
    case 11: {
        // Indexed by id - 8: id 10, TotalRectRight, gives index 2 and so RECT::right.
        static constexpr LONG RECT::*kSides[] = {&RECT::left, &RECT::top, &RECT::right,
                                                 &RECT::bottom};
        hr = put ? DISP_E_MEMBERNOTFOUND
                 : GotLong(TotalRectSide(kSides[id - 8], &number), &number, out);
        break;
    }
    case 12:
        if (put) {
            hr = DispatchPutValue(params, VT_I4, &value.Get(), argErr);
            hr = SUCCEEDED(hr) ? put_DetailLevel(value.Get().lVal) : hr;
        } else {
            hr = GotLong(get_DetailLevel(&number), &number, out);
        }
        break;
    case 13:
        if (put) {
            hr = DispatchPutValue(params, VT_R8, &value.Get(), argErr);
            hr = SUCCEEDED(hr) ? put_DimmFactor(value.Get().dblVal) : hr;
        } else {
            // The getter writes straight into the result, which is why type and zero are set
            // first: a failed call leaves a valid 0.0 there.
            out->vt = VT_R8;
            out->dblVal = 0;
            hr = get_DimmFactor(&out->dblVal);
        }
        break;
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: {
        // Id 17 gives index 3, lsALLSELECTABLE, which may be set; id 15 gives index 1,
        // lsSUPPORTSELECTION, where a put is refused.
        const size_t state = static_cast<size_t>(id - 14);
        if (!put) {
            hr = GotBool(GetFlag(kStates[state], &flag), &flag, out);
        } else if (!kSettable[state]) {
            hr = DISP_E_MEMBERNOTFOUND;
        } else {
            hr = DispatchPutValue(params, VT_BOOL, &value.Get(), argErr);
            hr = SUCCEEDED(hr) ? PutFlag(kStates[state], value.Get().boolVal) : hr;
        }
        break;
    }
    case 20:
    case 21: {
        IGeoObjects* objects = nullptr;
        if (put) {
            hr = DISP_E_MEMBERNOTFOUND;
        } else {
            hr = GotObjects(id == 20 ? get_SelectedObjects(&objects)
                                     : get_PaintFilterObjects(&objects),
                            &objects, out);
        }
        break;
    }
    case 22:
    case 23:
    case 24: {
        // (x, y, maxResults, result) or (left, top, right, bottom, result); the flag answers.
        const UINT longs = id == 22 ? 3 : 4;
        LONG values[4] = {};
        hr = LongArguments(params, 0, longs, values, argErr);
        if (FAILED(hr)) {
            break;
        }
        OwnedVariant found;
        if (id == 22) {
            hr = NearestSearch(values[0], values[1], values[2], &found.Get(), &flag);
        } else if (id == 23) {
            hr = EllipseSearch(values[0], values[1], values[2], values[3], &found.Get(), &flag);
        } else {
            hr = RectangleSearch(values[0], values[1], values[2], values[3], &found.Get(), &flag);
        }
        // Out arguments are written only by a call that answered; S_FALSE leaves them.
        const HRESULT written =
            hr == S_OK ? DispatchSetOutArgument(params, longs, found.Get(), argErr) : S_OK;
        // A failure to write the out argument outranks the search's own answer and leaves the
        // result empty. Otherwise the flag is the result: a search that failed gives False with
        // S_FALSE, which a caller testing with SUCCEEDED does not take for an error.
        hr = FAILED(written) ? written : GotBool(hr, &flag, out);
        break;
    }
    case 25:
    case 26:
    case 27: {
        const VARIANT object = DispatchArgument(params, 0);
        // VT_ERROR with DISP_E_PARAMNOTFOUND is automation's marker for an omitted parameter. It
        // is caught here so that the layer is never asked about an object nobody named.
        if (object.vt == VT_ERROR && object.scode == DISP_E_PARAMNOTFOUND) {
            hr = DISP_E_PARAMNOTFOUND;
            break;
        }
        if (id == 27) {
            LONG mode = 0;
            // The arguments are identifier, mode and the description to fill in, at positions 0, 1
            // and 2.
            hr = LongArguments(params, 1, 1, &mode, argErr);
            if (FAILED(hr)) {
                break;
            }
            hr = GetDescription(object, mode, &text, &flag);
            OwnedVariant description;
            description.Get().vt = VT_BSTR;
            description.Get().bstrVal = text;
            const HRESULT written =
                hr == S_OK ? DispatchSetOutArgument(params, 2, description.Get(), argErr) : S_OK;
            hr = FAILED(written) ? written : GotBool(hr, &flag, out);
            break;
        }
        // GetReferencePoint fills two values and GetMBR four. They go back in that order from
        // position 1, behind the identifier, so a bounding box fills positions 1 to 4.
        LONG values[4] = {};
        hr = id == 25 ? GetReferencePoint(object, &values[0], &values[1], &flag)
                      : GetMBR(object, &values[0], &values[1], &values[2], &values[3], &flag);
        const HRESULT written =
            hr == S_OK ? SetLongArguments(params, 1, id == 25 ? 2 : 4, values, argErr) : S_OK;
        hr = FAILED(written) ? written : GotBool(hr, &flag, out);
        break;
    }
    default:
        hr = DISP_E_MEMBERNOTFOUND;
        break;
    }
    return hr;
}

HRESULT CLayerImpl::get_Name(BSTR* out) {
    const ComPtr<ILayerModel> model = Model();
    return model ? model->get_Name(out) : E_FAIL;
}

HRESULT CLayerImpl::get_VisibleName(BSTR* out) {
    ComPtr<ILayerView3> view3;
    // A view that offers ILayerView3 has its own name and is preferred over the model. The setter
    // asks in the same order, so a name that was set is read back from the same place.
    if (m_view && SUCCEEDED(m_view->QueryInterface(IID_ILayerView3, view3.PutVoid()))) {
        return view3->get_VisibleName(out);
    }
    const ComPtr<ILayerModel> model = Model();
    return model ? model->get_VisibleName(out) : E_FAIL;
}

HRESULT CLayerImpl::put_VisibleName(BSTR name) {
    ComPtr<ILayerView3> view3;
    if (m_view && SUCCEEDED(m_view->QueryInterface(IID_ILayerView3, view3.PutVoid()))) {
        return view3->put_VisibleName(name);
    }
    const ComPtr<ILayerModel> model = Model();
    return model ? model->put_VisibleName(name) : E_FAIL;
}

HRESULT CLayerImpl::get_Type(BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        // The temporary model pointer lives until the end of this statement, which keeps the raw
        // pointer valid during the lookup. Without a view or model the lookup gets null.
        const ComPtr<ILayerPresenter> presenter = GetLayerPresenter(Model().Get());
        if (!presenter) {
            return E_FAIL;
        }
        CLSID modelClass{};
        const HRESULT hr = presenter->get_LayerModelCLSID(&modelClass);
        if (FAILED(hr)) {
            return hr;
        }
        // The type is the class id of the layer's model in text form, not a readable name.
        const ExtBSTR text(modelClass);
        *out = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
        return S_OK;
    });
}

HRESULT CLayerImpl::get_MinimalCategory(LONG* out) {
    // The model answers both limits in one call; the one not asked for goes into a local and is
    // dropped.
    LONG max = 0;
    const ComPtr<ILayerModel> model = Model();
    return model ? model->get_Categories(out, &max) : E_FAIL;
}

HRESULT CLayerImpl::get_MaximalCategory(LONG* out) {
    LONG min = 0;
    const ComPtr<ILayerModel> model = Model();
    return model ? model->get_Categories(&min, out) : E_FAIL;
}

HRESULT CLayerImpl::get_CoordinateFormat(ECoordFormat* out) {
    const ComPtr<ILayerModel> model = Model();
    return model ? model->get_CoordFormat(out) : E_FAIL;
}

HRESULT CLayerImpl::get_Path(BSTR* out) {
    return com::Guarded(kSource, [&] {
        const ComPtr<ILayerModel> model = Model();
        return model ? model->get_Path(out) : E_FAIL;
    });
}

HRESULT CLayerImpl::TotalRectSide(LONG RECT::*side, LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // The model's result code is not passed on: without a model, or when the call leaves the
    // rectangle untouched, the side comes from kEmptyRect and the method still answers S_OK.
    RECT rect = kEmptyRect;
    if (const ComPtr<ILayerModel> model = Model()) {
        model->get_TotalRect(&rect);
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

// A layer object that was never given a view (Init not called) answers E_FAIL.
HRESULT CLayerImpl::get_DetailLevel(LONG* out) {
    return m_view ? m_view->get_Level(out) : E_FAIL;
}
HRESULT CLayerImpl::put_DetailLevel(LONG level) {
    return m_view ? m_view->put_Level(level) : E_FAIL;
}
HRESULT CLayerImpl::get_DimmFactor(double* out) {
    return m_view ? m_view->get_DimmFactor(out) : E_FAIL;
}
HRESULT CLayerImpl::put_DimmFactor(double factor) {
    return m_view ? m_view->put_DimmFactor(factor) : E_FAIL;
}

HRESULT CLayerImpl::GetFlag(ELayerState flag, VARIANT_BOOL* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // Starts at 0, so without a view the caller gets VARIANT_FALSE along with E_FAIL. The view's
    // char becomes a proper VARIANT_BOOL, in which true is -1 and not 1.
    char value = 0;
    const HRESULT hr = m_view ? m_view->get_State(flag, &value) : E_FAIL;
    *out = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CLayerImpl::PutFlag(ELayerState flag, VARIANT_BOOL value) {
    // Any nonzero value counts as true, so VARIANT_TRUE (-1) and a plain 1 both reach the view as
    // 1.
    return m_view ? m_view->put_State(flag, value != 0 ? 1 : 0) : E_FAIL;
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
    // Each call gives out another reference to the one collection made in Init, and the caller
    // must release it. Before Init there is none, and the answer is E_FAIL.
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
    const ComPtr<ILayerModel> model = Model();
    if (model == nullptr || FAILED(model->QueryInterface(I::kIid, target.PutVoid()))) {
        return S_FALSE;
    }
    // A failed call, or one that threw, finds nothing.
    if (FAILED(com::QuietGuarded(E_FAIL, [&] { return call(target.Get()); }))) {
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
        // The corners follow the outline, so no two edges cross: for 0, 10, 20, 0 they are (0,10),
        // (0,0), (20,0), (20,10). The first point is not repeated at the end.
        POINT polygon[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
        return search->PolygonSearch(polygon, 4, result);
    });
}

HRESULT CLayerImpl::GetReferencePoint(VARIANT id, LONG* x, LONG* y, VARIANT_BOOL* found) {
    return OnModel<ILayerCommando>(found, [&](ILayerCommando* commando) {
        LONG high = 0;
        ULONG low = 0;
        // The identifier is read as the layer's own collections read it (two VARIANT halves
        // or a plain number), not by the map control's wider rule.
        if (x == nullptr || y == nullptr || !layers::ReadPairIdentifier(id, high, low)) {
            return E_INVALIDARG;
        }
        POINT point{0, 0};
        // The cast keeps the bits of the low half: 0xFFFFFFFF goes over as -1. The outputs are
        // written only on success, so a failed lookup leaves the caller's x and y as they were.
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
        // This call takes the identifier as the VARIANT it came in, so it is not split into halves
        // here as in GetReferencePoint and GetDescription.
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
        if (!layers::ReadPairIdentifier(id, high, low)) {
            return E_INVALIDARG;
        }
        // The mode goes through unchanged, and the model's method writes the description directly
        // into the caller's pointer.
        return commando->GetDescription(high, static_cast<LONG>(low), mode, description);
    });
}
