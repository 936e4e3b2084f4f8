// The map control's navigation and display objects: thin facades over the control's view,
// navigation and presenter and over the view's interactors.

#include "kernel/map/control/NavigationObjects.h"

#include "common/bstr/ExtBSTR.h"
#include "common/component/ComponentHelpers.h"
#include "kernel/layers/SelectedObjects.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/map/control/MapControlParts.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"
#include "platform/gdi/OleColor.h"

#include <array>
#include <utility>

namespace maps {

namespace {

// Gives a host small objects for the map's history, scrolling, zooming, temporary marker, scale
// and compass, with no map state of their own. Each one holds a binding; its methods go through
// OnControl to an interface of the control or through OnInteractor to the bound interactor, and
// answer E_FAIL once the binding is detached. Late-bound calls arrive in DispatchInvoke, where an
// Invocation unpacks the arguments and calls the same typed methods. NavigationObjects owns the
// current set, exchanges it under m_lock when the view's interactors change, and detaches the
// former set after the lock is released.
constexpr const OLECHAR* kSourceName = u"Cartavion5.Kernel.MapControl";
// One source per object, so that com::Guarded is told which interface a failing call belongs to.
// The compass has its own although it shares the scale's interactor.
const com::ErrorSource kHistorySource{IID_IHistory, kSourceName, E_FAIL};
const com::ErrorSource kScrollingSource{IID_IScrolling, kSourceName, E_FAIL};
const com::ErrorSource kZoomingSource{IID_IZooming, kSourceName, E_FAIL};
const com::ErrorSource kTemporarySource{IID_ITemporary, kSourceName, E_FAIL};
const com::ErrorSource kScaleSource{IID_IScale, kSourceName, E_FAIL};
const com::ErrorSource kCompassSource{IID_ICompass, kSourceName, E_FAIL};

// VARIANT_TRUE is -1, not 1, so a bool cannot simply be cast: true must come out as -1.
VARIANT_BOOL Flag(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// One of the control's parts, asked through the control's identity; null when detached.
template <class Part> ComPtr<Part> PartOf(CMapControl* control) {
    // The returned pointer holds its own reference, which lasts until the caller's body has run.
    ComPtr<Part> part;
    if (control == nullptr || FAILED(control->QueryInterface(Part::kIid, part.PutVoid()))) {
        return nullptr;
    }
    return part;
}

// Runs body on the bound interactor; E_FAIL once detached or when the body throws.
template <class Interactor, class Body>
HRESULT OnInteractor(const ControlBinding<Interactor>& binding, const com::ErrorSource& source,
                     Body body) {
    // The local pointer keeps the interactor referenced for the whole call, even if the binding is
    // detached meanwhile.
    const ComPtr<Interactor> interactor = binding.Bound();
    if (interactor == nullptr) {
        return E_FAIL;
    }
    return com::Guarded(source, [&] { return body(*interactor); });
}

// Runs body on one part of the bound control; E_FAIL once detached or when the body throws.
template <class Part, class Interactor, class Body>
HRESULT OnControl(const ControlBinding<Interactor>& binding, const com::ErrorSource& source,
                  Body body) {
    // Only the binding's control is read here, never its interactor. That is why CHistory, which
    // is bound with a null interactor, can use this function too.
    const ComPtr<Part> part = PartOf<Part>(binding.Control());
    if (part == nullptr) {
        return E_FAIL;
    }
    return com::Guarded(source, [&] { return body(*part); });
}

// Reads one state flag of the view. The result of get_State is not passed on: if the view leaves
// value alone, it stays 0 and the host reads VARIANT_FALSE with S_OK.
template <class Interactor>
HRESULT GetViewState(const ControlBinding<Interactor>& binding, const com::ErrorSource& source,
                     EMapState state, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnControl<IMapView>(binding, source, [&](IMapView& view) {
        char value = 0;
        view.get_State(state, &value);
        *pVal = Flag(value != 0);
        return S_OK;
    });
}

// Any value other than VARIANT_FALSE switches the state on. It is reduced to 1 because the view
// takes a char: VARIANT_TRUE, which is -1, arrives as 1.
template <class Interactor>
HRESULT PutViewState(const ControlBinding<Interactor>& binding, const com::ErrorSource& source,
                     EMapState state, VARIANT_BOOL newVal) {
    return OnControl<IMapView>(binding, source, [&](IMapView& view) {
        return view.put_State(state, static_cast<char>(newVal != VARIANT_FALSE ? 1 : 0));
    });
}

// Late-bound calls: one invocation's arguments and result.
class Invocation {
public:
    // A put by value and a put by reference are treated alike; everything else counts as a read or
    // a method call. The parameters are held by reference, so the object must not outlive the
    // DispatchInvoke call that made it.
    Invocation(WORD flags, DISPPARAMS& params, VARIANT* result, UINT* argErr)
        : m_put((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0), m_params(params),
          m_result(result), m_argErr(argErr) {}

    bool IsPut() const noexcept { return m_put; }

    // A number property (LONG, an enumeration or a colour), carried as VT_I4.
    template <class T, class Get, class Put> HRESULT Number(Get get, Put put) {
        // If the value cannot be converted to VT_I4, the error returns before put runs, so the
        // property keeps its value.
        if (m_put) {
            VARIANT value;
            VariantInit(&value);
            const HRESULT hr = DispatchPutValue(m_params, VT_I4, &value, m_argErr);
            return FAILED(hr) ? hr : put(static_cast<T>(value.lVal));
        }
        T value{};
        const HRESULT hr = get(&value);
        // The answer is written even if get failed; value then holds 0 unless get changed it. An
        // unsigned colour keeps its bits in the cast: 0x80000005 reaches the host as -2147483643,
        // and the cast on the put side turns it back into 0x80000005.
        Answer(VT_I4).lVal = static_cast<LONG>(value);
        return hr;
    }

    // Works as Number does, with VT_BOOL. The put callable receives boolVal as converted, so a
    // setter whose target takes a char has to reduce it to 0 or 1 itself.
    template <class Get, class Put> HRESULT Boolean(Get get, Put put) {
        if (m_put) {
            VARIANT value;
            VariantInit(&value);
            const HRESULT hr = DispatchPutValue(m_params, VT_BOOL, &value, m_argErr);
            return FAILED(hr) ? hr : put(value.boolVal);
        }
        VARIANT_BOOL value = VARIANT_FALSE;
        const HRESULT hr = get(&value);
        Answer(VT_BOOL).boolVal = value;
        return hr;
    }

    template <class Get, class Put> HRESULT Text(Get get, Put put) {
        if (m_put) {
            // The converted string belongs to this variant and is freed on return, so it is only
            // valid while put runs.
            OwnedVariant value;
            HRESULT hr = DispatchPutValue(m_params, VT_BSTR, &value.Get(), m_argErr);
            if (SUCCEEDED(hr)) {
                hr = put(value.Get().bstrVal);
            }
            return hr;
        }
        BSTR value = nullptr;
        const HRESULT hr = get(&value);
        // Ownership of the string passes to the answer. If the host wants no result, the answer is
        // m_scratch, which frees the string along with the invocation.
        Answer(VT_BSTR).bstrVal = value;
        return hr;
    }

    // A read-only property or a method: a put is no member.
    bool RefusesPut() const noexcept { return m_put; }

    // Position counts from the first argument as the host wrote it; DispGetParam does the reversal
    // that Raw and Out do by hand. The value may be used only if the returned result is a success.
    HRESULT Long(UINT position, LONG& value) {
        VARIANT arg;
        VariantInit(&arg);
        const HRESULT hr = DispGetParam(&m_params, position, VT_I4, &arg, m_argErr);
        value = arg.lVal;
        return hr;
    }

    // The argument at position as it came (a reference to a variant followed), or a missing
    // one.
    VARIANT Raw(UINT position) const {
        // Automation's usual form of an omitted optional argument. Callers such as CHistory::Move
        // test for exactly this pair of type and code.
        VARIANT missing{};
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        if (position >= m_params.cArgs) {
            return missing;
        }
        // Arguments are stored last first. With two arguments, position 0 is rgvarg[1] and
        // position 1 is rgvarg[0].
        const VARIANT& arg = m_params.rgvarg[m_params.cArgs - 1 - position];
        if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
            // This is a plain structure copy: strings and interface pointers in it still belong to
            // the host's argument, so the receiver must not clear it.
            return *arg.pvarVal;
        }
        return arg;
    }

    // Writes value into the by-reference argument at position; a value that is not handed on
    // is freed.
    HRESULT Out(UINT position, OwnedVariant value) {
        if (position >= m_params.cArgs) {
            return DISP_E_PARAMNOTFOUND;
        }
        VARIANT& arg = m_params.rgvarg[m_params.cArgs - 1 - position];
        if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
            // The caller's old value is replaced: the caller handed it over with the argument.
            VariantClear(arg.pvarVal);
            *arg.pvarVal = value.Release();
            return S_OK;
        }
        // A typed reference is accepted only if it matches the value exactly, and only for VT_I4
        // and VT_DISPATCH. For example, a VT_BYREF | VT_I4 argument takes a coordinate, while a
        // reference to a 16-bit integer ends in DISP_E_TYPEMISMATCH.
        const VARTYPE type = value.Get().vt;
        if (arg.vt == (VT_BYREF | type) && arg.byref != nullptr) {
            if (type == VT_I4) {
                *arg.plVal = value.Get().lVal;
                return S_OK;
            }
            if (type == VT_DISPATCH) {
                // The variable may already hold an object. Its reference is released before the
                // new pointer, whose reference moves over from value, takes its place.
                if (*arg.ppdispVal != nullptr) {
                    (*arg.ppdispVal)->Release();
                }
                *arg.ppdispVal = value.Release().pdispVal;
                return S_OK;
            }
        }
        // Automation wants the index within rgvarg, not the position: for the first of two
        // arguments this reports 1.
        if (m_argErr != nullptr) {
            *m_argErr = m_params.cArgs - 1 - position;
        }
        return DISP_E_TYPEMISMATCH;
    }

    // Prepares the place for the result and sets its type. The caller must write the matching
    // union member at once, as the content is not yet valid for vt. Without a result pointer from
    // the host the answer goes to m_scratch, so the call sites need no null test.
    VARIANT& Answer(VARTYPE vt) {
        VARIANT* answer = m_scratch.Out();
        if (m_result != nullptr) {
            // The caller's result is replaced: the caller handed its old value over.
            VariantClear(m_result);
            answer = m_result;
        }
        answer->vt = vt;
        return *answer;
    }

    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;

private:
    bool m_put;
    DISPPARAMS& m_params;
    // Null when the host does not ask for a result; Answer is the one place that tests it.
    VARIANT* m_result;
    UINT* m_argErr;
    // Stands in for a missing m_result and frees whatever was written to it, such as the string of
    // a text property.
    OwnedVariant m_scratch;
};

// The value owns nothing that would need freeing; it is made in this form so that OwnedVariant can
// adopt it for Invocation::Out.
VARIANT LongVariant(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Links the scripting names to the ids that DispatchInvoke switches on. A name added here also
// needs a case there, or its calls end in DISP_E_MEMBERNOTFOUND.
constexpr std::array<DispatchName, 2> kHistoryNames{{
    {u"steps", kDispIdHistorySteps},
    {u"Move", kDispIdHistoryMove},
}};

constexpr std::array<DispatchName, 6> kScrollingNames{{
    {u"Enabled", kDispIdScrollingEnabled},
    {u"factor", kDispIdScrollingFactor},
    {u"BorderWidth", kDispIdScrollingBorderWidth},
    {u"BorderPattern", kDispIdScrollingBorderPattern},
    {u"BorderPatternName", kDispIdScrollingBorderPatternName},
    {u"BorderColor", kDispIdScrollingBorderColor},
}};

constexpr std::array<DispatchName, 3> kZoomingNames{{
    {u"Enabled", kDispIdZoomingEnabled},
    {u"MouseMoveDelta", kDispIdZoomingMouseMoveDelta},
    {u"LineStyle", kDispIdZoomingLineStyle},
}};

// The array size is written out and must follow the list: a further entry does not compile, while
// a removed one leaves a last element with a null name.
constexpr std::array<DispatchName, 14> kTemporaryNames{{
    {u"ExistPoint", kDispIdTemporaryExistPoint},
    {u"GetPoint", kDispIdTemporaryGetPoint},
    {u"SetPoint", kDispIdTemporarySetPoint},
    {u"ResetPoint", kDispIdTemporaryResetPoint},
    {u"ExistObject", kDispIdTemporaryExistObject},
    {u"GetObject", kDispIdTemporaryGetObject},
    {u"SetObject", kDispIdTemporarySetObject},
    {u"ResetObject", kDispIdTemporaryResetObject},
    {u"Enabled", kDispIdTemporaryEnabled},
    {u"Shape", kDispIdTemporaryShape},
    {u"BlinkRate", kDispIdTemporaryBlinkRate},
    {u"Size", kDispIdTemporarySize},
    {u"UseMiles", kDispIdTemporaryUseMiles},
    {u"text", kDispIdTemporaryText},
}};

constexpr std::array<DispatchName, 4> kScaleNames{{
    {u"Enabled", kDispIdScaleEnabled},
    {u"Position", kDispIdScalePosition},
    {u"BackGroundColor", kDispIdScaleBackGroundColor},
    {u"Distance", kDispIdScaleDistance},
}};

constexpr std::array<DispatchName, 4> kCompassNames{{
    {u"Enabled", kDispIdCompassEnabled},
    {u"Position", kDispIdCompassPosition},
    {u"Size", kDispIdCompassSize},
    {u"Distance", kDispIdCompassDistance},
}};

} // namespace

// CHistory

HRESULT CHistory::get_steps(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The history is kept by the control's navigation interface, so these calls go through the
    // control and need no interactor.
    return OnControl<INavigate>(m_binding, kHistorySource, [&](INavigate& navigate) {
        return navigate.get_HistorySteps(pVal);
    });
}

HRESULT CHistory::put_steps(LONG newVal) {
    return OnControl<INavigate>(m_binding, kHistorySource, [&](INavigate& navigate) {
        return navigate.put_HistorySteps(newVal);
    });
}

// Moves through the history by the given number of steps, or only tests whether the move is
// possible, and reports through pVal whether it is or was done.
HRESULT CHistory::Move(LONG steps, VARIANT onlyCheck, VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    // Missing, or not a flag, means a real move.
    bool check = false;
    VARIANT flag;
    VariantInit(&flag);
    // An omitted flag is recognised before the conversion is tried. A flag of VT_I4 1 converts to
    // true and makes the call a mere check; text that is no truth value fails to convert and
    // leaves check false. The VT_BOOL in flag holds no resource, so it needs no clearing.
    if (!(onlyCheck.vt == VT_ERROR && onlyCheck.scode == DISP_E_PARAMNOTFOUND) &&
        SUCCEEDED(VariantChangeType(&flag, &onlyCheck, 0, VT_BOOL))) {
        check = flag.boolVal != VARIANT_FALSE;
    }
    return OnControl<INavigate>(m_binding, kHistorySource, [&](INavigate& navigate) {
        // Only S_OK counts as done. Another success code, such as S_FALSE, is passed on to the
        // caller together with VARIANT_FALSE.
        const HRESULT hr = navigate.History(steps, check ? navCHECK : navANIMATION);
        *pVal = Flag(hr == S_OK);
        return hr;
    });
}

// The pointer argument is not read. The span refers to a static table, so it stays valid after the
// object is gone.
std::span<const DispatchName> CHistory::DispatchNames(const IHistory*) const noexcept {
    return kHistoryNames;
}

HRESULT CHistory::DispatchInvoke(const IHistory*, DISPID id, WORD flags, DISPPARAMS& params,
                                 VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    switch (id) {
    case kDispIdHistorySteps:
        return call.Number<LONG>([&](LONG* v) { return get_steps(v); },
                                 [&](LONG v) { return put_steps(v); });
    case kDispIdHistoryMove: {
        // Move is a method, so an attempt to assign to it is refused before its arguments are
        // read.
        if (call.RefusesPut()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        LONG steps = 0;
        HRESULT hr = call.Long(0, steps);
        if (FAILED(hr)) {
            return hr;
        }
        VARIANT_BOOL done = VARIANT_FALSE;
        // The second argument goes on unconverted, because Move itself tells an omitted flag from
        // a false one.
        hr = Move(steps, call.Raw(1), &done);
        call.Answer(VT_BOOL).boolVal = done;
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// CScrolling

HRESULT CScrolling::get_Enabled(VARIANT_BOOL* pVal) {
    // Whether the map scrolls is a state of the view, not of the scroll interactor, so this works
    // through the control.
    return GetViewState(m_binding, kScrollingSource, msSCROLLABLE, pVal);
}

HRESULT CScrolling::put_Enabled(VARIANT_BOOL newVal) {
    return PutViewState(m_binding, kScrollingSource, msSCROLLABLE, newVal);
}

HRESULT CScrolling::get_factor(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The factor also lives in the view; the border settings below belong to the scroll
    // interactor.
    return OnControl<IMapView>(m_binding, kScrollingSource,
                               [&](IMapView& view) { return view.get_ScrollFactor(pVal); });
}

HRESULT CScrolling::put_factor(LONG newVal) {
    return OnControl<IMapView>(m_binding, kScrollingSource,
                               [&](IMapView& view) { return view.put_ScrollFactor(newVal); });
}

HRESULT CScrolling::get_BorderWidth(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // What the host calls the border width is the interactor's border extension.
    return OnInteractor(m_binding, kScrollingSource, [&](IScrollInteractor& scroll) {
        return scroll.get_BorderExtension(pVal);
    });
}

HRESULT CScrolling::put_BorderWidth(LONG newVal) {
    return OnInteractor(m_binding, kScrollingSource, [&](IScrollInteractor& scroll) {
        return scroll.put_BorderExtension(newVal);
    });
}

HRESULT CScrolling::get_BorderPattern(EBorderPattern* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kScrollingSource,
                        [&](IScrollInteractor& scroll) { return scroll.get_BorderPattern(pVal); });
}

HRESULT CScrolling::put_BorderPattern(EBorderPattern newVal) {
    return OnInteractor(m_binding, kScrollingSource, [&](IScrollInteractor& scroll) {
        return scroll.put_BorderPattern(newVal);
    });
}

HRESULT CScrolling::get_BorderPatternName(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    // The out string was set to null first, so a detached object returns a null string with
    // E_FAIL, not an undefined pointer.
    return OnInteractor(m_binding, kScrollingSource,
                        [&](IScrollInteractor& scroll) { return scroll.get_BorderBitmap(pVal); });
}

HRESULT CScrolling::put_BorderPatternName(BSTR newVal) {
    return OnInteractor(m_binding, kScrollingSource, [&](IScrollInteractor& scroll) {
        // A null name is replaced before the conversion. Upper case makes the comparison below
        // independent of spelling: "NavPattern" becomes "NAVPATTERN" and then "MEDIUM", while
        // other names go on in upper case.
        ExtBSTR name = ExtBSTR(newVal != nullptr ? newVal : u"").ToUpper();
        // The scripting name of the medium dot pattern.
        if (name == u"NAVPATTERN") {
            name = ExtBSTR(u"MEDIUM");
        }
        // Makes sure that the interactor gets a string pointer and not null, whatever the
        // conversion returned.
        if (name.Get() == nullptr) {
            name = ExtBSTR(u"");
        }
        return scroll.put_BorderBitmap(name.Get());
    });
}

HRESULT CScrolling::get_BorderColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kScrollingSource,
                        [&](IScrollInteractor& scroll) { return scroll.get_BorderColor(pVal); });
}

// The colour goes on as it came; CScale::put_BackGroundColor, by contrast, translates an OLE
// colour first.
HRESULT CScrolling::put_BorderColor(ULONG newVal) {
    return OnInteractor(m_binding, kScrollingSource,
                        [&](IScrollInteractor& scroll) { return scroll.put_BorderColor(newVal); });
}

std::span<const DispatchName> CScrolling::DispatchNames(const IScrolling*) const noexcept {
    return kScrollingNames;
}

// Each property is served by the typed getter and setter, so early-bound and late-bound calls
// share the same null checks and error handling.
HRESULT CScrolling::DispatchInvoke(const IScrolling*, DISPID id, WORD flags, DISPPARAMS& params,
                                   VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    switch (id) {
    case kDispIdScrollingEnabled:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_Enabled(v); },
                            [&](VARIANT_BOOL v) { return put_Enabled(v); });
    case kDispIdScrollingFactor:
        return call.Number<LONG>([&](LONG* v) { return get_factor(v); },
                                 [&](LONG v) { return put_factor(v); });
    case kDispIdScrollingBorderWidth:
        return call.Number<LONG>([&](LONG* v) { return get_BorderWidth(v); },
                                 [&](LONG v) { return put_BorderWidth(v); });
    case kDispIdScrollingBorderPattern:
        // Enumerations travel as VT_I4 and are cast on the way in; no range check happens here, so
        // the interactor sees whatever number the host sent.
        return call.Number<EBorderPattern>([&](EBorderPattern* v) { return get_BorderPattern(v); },
                                           [&](EBorderPattern v) { return put_BorderPattern(v); });
    case kDispIdScrollingBorderPatternName:
        return call.Text([&](BSTR* v) { return get_BorderPatternName(v); },
                         [&](BSTR v) { return put_BorderPatternName(v); });
    case kDispIdScrollingBorderColor:
        return call.Number<ULONG>([&](ULONG* v) { return get_BorderColor(v); },
                                  [&](ULONG v) { return put_BorderColor(v); });
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// CZooming

HRESULT CZooming::get_Enabled(VARIANT_BOOL* pVal) {
    // As with scrolling, the switch is a state flag of the view, while the line style further down
    // belongs to the zoom interactor.
    return GetViewState(m_binding, kZoomingSource, msZOOMABLE, pVal);
}

HRESULT CZooming::put_Enabled(VARIANT_BOOL newVal) {
    return PutViewState(m_binding, kZoomingSource, msZOOMABLE, newVal);
}

HRESULT CZooming::get_MouseMoveDelta(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The host's mouse move delta is the view's zoom delta.
    return OnControl<IMapView>(m_binding, kZoomingSource,
                               [&](IMapView& view) { return view.get_ZoomDelta(pVal); });
}

HRESULT CZooming::put_MouseMoveDelta(LONG newVal) {
    return OnControl<IMapView>(m_binding, kZoomingSource,
                               [&](IMapView& view) { return view.put_ZoomDelta(newVal); });
}

HRESULT CZooming::get_LineStyle(ELineStyle* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kZoomingSource,
                        [&](IZoomInteractor& zoom) { return zoom.get_LineStyle(pVal); });
}

HRESULT CZooming::put_LineStyle(ELineStyle newVal) {
    return OnInteractor(m_binding, kZoomingSource,
                        [&](IZoomInteractor& zoom) { return zoom.put_LineStyle(newVal); });
}

std::span<const DispatchName> CZooming::DispatchNames(const IZooming*) const noexcept {
    return kZoomingNames;
}

HRESULT CZooming::DispatchInvoke(const IZooming*, DISPID id, WORD flags, DISPPARAMS& params,
                                 VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    switch (id) {
    case kDispIdZoomingEnabled:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_Enabled(v); },
                            [&](VARIANT_BOOL v) { return put_Enabled(v); });
    case kDispIdZoomingMouseMoveDelta:
        return call.Number<LONG>([&](LONG* v) { return get_MouseMoveDelta(v); },
                                 [&](LONG v) { return put_MouseMoveDelta(v); });
    case kDispIdZoomingLineStyle:
        return call.Number<ELineStyle>([&](ELineStyle* v) { return get_LineStyle(v); },
                                       [&](ELineStyle v) { return put_LineStyle(v); });
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// CTemporary

HRESULT CTemporary::get_ExistPoint(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The presenter signals a set point by S_OK. Any other code becomes VARIANT_FALSE, and the
    // property itself still succeeds; the coordinates are dropped.
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        POINT point{};
        *pVal = Flag(presenter.GetTemporaryPoint(&point) == S_OK);
        return S_OK;
    });
}

HRESULT CTemporary::GetPoint(LONG* x, LONG* y) {
    if (x == nullptr || y == nullptr) {
        return E_POINTER;
    }
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        // The stored point also when none is set.
        POINT point{};
        // The result is deliberately not tested, so (0,0) can mean a point there or none at all. A
        // caller that must know the difference reads ExistPoint.
        presenter.GetTemporaryPoint(&point);
        *x = point.x;
        *y = point.y;
        return S_OK;
    });
}

HRESULT CTemporary::SetPoint(LONG x, LONG y) {
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        return presenter.SetTemporaryPoint(POINT{x, y});
    });
}

HRESULT CTemporary::ResetPoint() {
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        return presenter.ResetTemporaryPoint();
    });
}

HRESULT CTemporary::get_ExistObject(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        // The presenter call fills all three values, though only its result matters here. The
        // model's reference is dropped when the lambda ends.
        ComPtr<ILayerModel> model;
        LONG high = 0;
        LONG low = 0;
        *pVal =
            Flag(presenter.GetTemporaryObject(model.ReleaseAndGetAddressOf(), &high, &low) == S_OK);
        return S_OK;
    });
}

HRESULT CTemporary::GetObject(ILayer** layer, VARIANT* varObj) {
    if (layer == nullptr || varObj == nullptr) {
        return E_POINTER;
    }
    *layer = nullptr;
    // Initialises without clearing: varObj is a pure output, and a value already in it would not
    // be freed. DispatchInvoke therefore passes a fresh variant.
    VariantInit(varObj);
    CMapControl* control = m_binding.Control();
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        // The stored values also when no object is set.
        ComPtr<ILayerModel> model;
        LONG high = 0;
        LONG low = 0;
        presenter.GetTemporaryObject(model.ReleaseAndGetAddressOf(), &high, &low);
        // The model may belong to no layer of the control. The host then gets a null layer, with
        // the identifier and S_OK.
        ComPtr<ILayer> found = control != nullptr ? control->FindLayer(model.Get()) : nullptr;
        // The presenter uses LONG for the low part and the identifier helper ULONG. The cast keeps
        // the bits: -1 becomes 4294967295, and the opposite cast in SetObject gives -1 again.
        layers::MakeObjectIdentifier(high, static_cast<ULONG>(low), varObj);
        *layer = found.Detach();
        return S_OK;
    });
}

HRESULT CTemporary::SetObject(ILayer* layer, VARIANT varObj) {
    CMapControl* control = m_binding.Control();
    // Tested here because the body below calls the control directly, besides the presenter that
    // OnControl supplies.
    if (control == nullptr) {
        return E_FAIL;
    }
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        // The layer's own view, or the view the control's entry for it wraps.
        const ComPtr<ILayerView> view = control->ViewOfLayer(layer);
        const ComPtr<ILayerModel> model =
            view != nullptr ? GetLayerModel(view.Get()) : ComPtr<ILayerModel>();
        LONG high = 0;
        ULONG low = 0;
        // Both the layer's model and a readable identifier are required before the presenter is
        // called, so bad input leaves the current temporary object in place.
        if (model == nullptr || !layers::ReadObjectIdentifier(varObj, high, low)) {
            return E_INVALIDARG;
        }
        const HRESULT hr = presenter.SetTemporaryObject(model.Get(), high, static_cast<LONG>(low));
        // Success codes other than S_OK are reduced to S_OK; errors pass through.
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT CTemporary::ResetObject() {
    return OnControl<IMapPresenter2>(m_binding, kTemporarySource, [&](IMapPresenter2& presenter) {
        return presenter.ResetTemporaryObject();
    });
}

HRESULT CTemporary::get_Enabled(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The marker counts as enabled when its interactor is visible. On failure visible stays 0
    // unless the interactor changed it, and the error is returned along with the flag.
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        char visible = 0;
        const HRESULT hr = temporary.get_Visible(&visible);
        *pVal = Flag(visible != 0);
        return hr;
    });
}

HRESULT CTemporary::put_Enabled(VARIANT_BOOL newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_Visible(static_cast<char>(newVal != VARIANT_FALSE ? 1 : 0));
    });
}

HRESULT CTemporary::get_Shape(EShapeType* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kTemporarySource,
                        [&](ITemporaryInteractor& temporary) { return temporary.get_Shape(pVal); });
}

HRESULT CTemporary::put_Shape(EShapeType newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_Shape(newVal);
    });
}

HRESULT CTemporary::get_BlinkRate(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.get_BlinkRate(pVal);
    });
}

HRESULT CTemporary::put_BlinkRate(LONG newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_BlinkRate(newVal);
    });
}

HRESULT CTemporary::get_Size(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kTemporarySource,
                        [&](ITemporaryInteractor& temporary) { return temporary.get_Size(pVal); });
}

HRESULT CTemporary::put_Size(LONG newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_Size(newVal);
    });
}

HRESULT CTemporary::get_UseMiles(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Unlike the visibility, this flag is a VARIANT_BOOL on the interactor too, so it passes
    // through without conversion.
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.get_UseMiles(pVal);
    });
}

HRESULT CTemporary::put_UseMiles(VARIANT_BOOL newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_UseMiles(newVal);
    });
}

HRESULT CTemporary::get_text(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return OnInteractor(m_binding, kTemporarySource,
                        [&](ITemporaryInteractor& temporary) { return temporary.get_Text(pVal); });
}

// The text is handed on unchanged, a null pointer included.
HRESULT CTemporary::put_text(BSTR newVal) {
    return OnInteractor(m_binding, kTemporarySource, [&](ITemporaryInteractor& temporary) {
        return temporary.put_Text(newVal);
    });
}

std::span<const DispatchName> CTemporary::DispatchNames(const ITemporary*) const noexcept {
    return kTemporaryNames;
}

HRESULT CTemporary::DispatchInvoke(const ITemporary*, DISPID id, WORD flags, DISPPARAMS& params,
                                   VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    // Relies on the ids of the point and object members lying between these two. An id for a
    // writable property placed in this range would have its puts refused.
    const bool method = id >= kDispIdTemporaryExistPoint && id <= kDispIdTemporaryResetObject;
    if (method && call.RefusesPut()) {
        return DISP_E_MEMBERNOTFOUND;
    }
    switch (id) {
    case kDispIdTemporaryExistPoint:
        // Boolean needs a callable for each direction, so the put side simply repeats the refusal
        // made above.
        return call.Boolean([&](VARIANT_BOOL* v) { return get_ExistPoint(v); },
                            [](VARIANT_BOOL) { return DISP_E_MEMBERNOTFOUND; });
    case kDispIdTemporaryExistObject:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_ExistObject(v); },
                            [](VARIANT_BOOL) { return DISP_E_MEMBERNOTFOUND; });
    case kDispIdTemporaryGetPoint: {
        LONG x = 0;
        LONG y = 0;
        // The coordinates are fetched into locals first, so the host's variables stay untouched if
        // the call fails.
        HRESULT hr = GetPoint(&x, &y);
        if (SUCCEEDED(hr)) {
            OwnedVariant first = OwnedVariant::Adopt(LongVariant(x));
            OwnedVariant second = OwnedVariant::Adopt(LongVariant(y));
            // The two outputs are written one after the other: if the second argument has the
            // wrong type, the first already holds x when the error returns.
            hr = call.Out(0, std::move(first));
            if (SUCCEEDED(hr)) {
                hr = call.Out(1, std::move(second));
            }
        }
        return hr;
    }
    case kDispIdTemporarySetPoint: {
        LONG x = 0;
        LONG y = 0;
        HRESULT hr = call.Long(0, x);
        // The second coordinate is read only if the first converted, so the reported argument
        // index belongs to the first bad argument.
        if (SUCCEEDED(hr)) {
            hr = call.Long(1, y);
        }
        return FAILED(hr) ? hr : SetPoint(x, y);
    }
    case kDispIdTemporaryResetPoint:
        return ResetPoint();
    case kDispIdTemporaryGetObject: {
        ComPtr<ILayer> layer;
        OwnedVariant identifier;
        HRESULT hr = GetObject(layer.ReleaseAndGetAddressOf(), &identifier.Get());
        if (SUCCEEDED(hr)) {
            OwnedVariant first;
            first.Get().vt = VT_DISPATCH;
            // The layer's reference moves into the variant. If Out cannot place it, the variant
            // frees it; a null layer travels as VT_DISPATCH with a null pointer.
            first.Get().pdispVal = layer.Detach();
            hr = call.Out(0, std::move(first));
            if (SUCCEEDED(hr)) {
                // The identifier goes last; unless its type is VT_I4 or VT_DISPATCH, the host's
                // argument must be a reference to a variant to receive it.
                return call.Out(1, std::move(identifier));
            }
        }
        return hr;
    }
    case kDispIdTemporarySetObject: {
        const VARIANT first = call.Raw(0);
        ComPtr<ILayer> layer;
        // Accepts the object under either interface type. Anything else leaves layer null, and
        // SetObject decides what becomes of it.
        if ((first.vt == VT_DISPATCH || first.vt == VT_UNKNOWN) && first.punkVal != nullptr) {
            first.punkVal->QueryInterface(IID_ILayer, layer.PutVoid());
        }
        return SetObject(layer.Get(), call.Raw(1));
    }
    case kDispIdTemporaryResetObject:
        return ResetObject();
    case kDispIdTemporaryEnabled:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_Enabled(v); },
                            [&](VARIANT_BOOL v) { return put_Enabled(v); });
    case kDispIdTemporaryShape:
        return call.Number<EShapeType>([&](EShapeType* v) { return get_Shape(v); },
                                       [&](EShapeType v) { return put_Shape(v); });
    case kDispIdTemporaryBlinkRate:
        return call.Number<LONG>([&](LONG* v) { return get_BlinkRate(v); },
                                 [&](LONG v) { return put_BlinkRate(v); });
    case kDispIdTemporarySize:
        return call.Number<LONG>([&](LONG* v) { return get_Size(v); },
                                 [&](LONG v) { return put_Size(v); });
    case kDispIdTemporaryUseMiles:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_UseMiles(v); },
                            [&](VARIANT_BOOL v) { return put_UseMiles(v); });
    case kDispIdTemporaryText:
        return call.Text([&](BSTR* v) { return get_text(v); }, [&](BSTR v) { return put_text(v); });
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// CScale

HRESULT CScale::get_Enabled(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Visibility is a char on the interactor and a VARIANT_BOOL for the host, so it is converted
    // here and turned back into 0 or 1 in the setter.
    return OnInteractor(m_binding, kScaleSource, [&](IScaleInteractor& scale) {
        char visible = 0;
        const HRESULT hr = scale.get_ScaleVisible(&visible);
        *pVal = Flag(visible != 0);
        return hr;
    });
}

HRESULT CScale::put_Enabled(VARIANT_BOOL newVal) {
    return OnInteractor(m_binding, kScaleSource, [&](IScaleInteractor& scale) {
        return scale.put_ScaleVisible(static_cast<char>(newVal != VARIANT_FALSE ? 1 : 0));
    });
}

HRESULT CScale::get_Position(EPosition* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kScaleSource,
                        [&](IScaleInteractor& scale) { return scale.get_ScalePosition(pVal); });
}

HRESULT CScale::put_Position(EPosition newVal) {
    return OnInteractor(m_binding, kScaleSource,
                        [&](IScaleInteractor& scale) { return scale.put_ScalePosition(newVal); });
}

HRESULT CScale::get_BackGroundColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kScaleSource, [&](IScaleInteractor& scale) {
        return scale.get_ScaleBackgroundColor(pVal);
    });
}

HRESULT CScale::put_BackGroundColor(ULONG newVal) {
    return OnInteractor(m_binding, kScaleSource, [&](IScaleInteractor& scale) {
        // A host may pass an OLE colour such as 0x80000005, which names a system colour by index.
        // The interactor receives the RGB value it stands for at the time of the call.
        COLORREF colour = 0;
        // A colour that cannot be translated changes nothing.
        const HRESULT hr = OleTranslateColor(newVal, nullptr, &colour);
        return FAILED(hr) ? hr : scale.put_ScaleBackgroundColor(colour);
    });
}

HRESULT CScale::get_Distance(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kScaleSource,
                        [&](IScaleInteractor& scale) { return scale.get_ScaleDistance(pVal); });
}

HRESULT CScale::put_Distance(LONG newVal) {
    return OnInteractor(m_binding, kScaleSource,
                        [&](IScaleInteractor& scale) { return scale.put_ScaleDistance(newVal); });
}

std::span<const DispatchName> CScale::DispatchNames(const IScale*) const noexcept {
    return kScaleNames;
}

HRESULT CScale::DispatchInvoke(const IScale*, DISPID id, WORD flags, DISPPARAMS& params,
                               VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    switch (id) {
    case kDispIdScaleEnabled:
        return call.Boolean([&](VARIANT_BOOL* v) { return get_Enabled(v); },
                            [&](VARIANT_BOOL v) { return put_Enabled(v); });
    case kDispIdScalePosition:
        return call.Number<EPosition>([&](EPosition* v) { return get_Position(v); },
                                      [&](EPosition v) { return put_Position(v); });
    case kDispIdScaleBackGroundColor:
        // Colours share the VT_I4 path, so a value with the top bit set shows up as a negative
        // number in scripts.
        return call.Number<ULONG>([&](ULONG* v) { return get_BackGroundColor(v); },
                                  [&](ULONG v) { return put_BackGroundColor(v); });
    case kDispIdScaleDistance:
        return call.Number<LONG>([&](LONG* v) { return get_Distance(v); },
                                 [&](LONG v) { return put_Distance(v); });
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// CCompass

HRESULT CCompass::get_Enabled(ECompassVisible* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Scale and compass are two faces of one IScaleInteractor; the compass methods use its compass
    // members and leave the scale's settings alone.
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.get_CompassVisible(pVal); });
}

HRESULT CCompass::put_Enabled(ECompassVisible newVal) {
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.put_CompassVisible(newVal); });
}

HRESULT CCompass::get_Position(EPosition* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.get_CompassPosition(pVal); });
}

HRESULT CCompass::put_Position(EPosition newVal) {
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.put_CompassPosition(newVal); });
}

HRESULT CCompass::get_Size(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.get_CompassSize(pVal); });
}

HRESULT CCompass::put_Size(LONG newVal) {
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.put_CompassSize(newVal); });
}

HRESULT CCompass::get_Distance(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.get_CompassDistance(pVal); });
}

HRESULT CCompass::put_Distance(LONG newVal) {
    return OnInteractor(m_binding, kCompassSource,
                        [&](IScaleInteractor& scale) { return scale.put_CompassDistance(newVal); });
}

std::span<const DispatchName> CCompass::DispatchNames(const ICompass*) const noexcept {
    return kCompassNames;
}

HRESULT CCompass::DispatchInvoke(const ICompass*, DISPID id, WORD flags, DISPPARAMS& params,
                                 VARIANT* result, UINT* argErr) {
    Invocation call(flags, params, result, argErr);
    switch (id) {
    case kDispIdCompassEnabled:
        // Enabled is an enumeration here, not a flag as in the other objects, and is therefore
        // carried as VT_I4 instead of VT_BOOL.
        return call.Number<ECompassVisible>([&](ECompassVisible* v) { return get_Enabled(v); },
                                            [&](ECompassVisible v) { return put_Enabled(v); });
    case kDispIdCompassPosition:
        return call.Number<EPosition>([&](EPosition* v) { return get_Position(v); },
                                      [&](EPosition v) { return put_Position(v); });
    case kDispIdCompassSize:
        return call.Number<LONG>([&](LONG* v) { return get_Size(v); },
                                 [&](LONG v) { return put_Size(v); });
    case kDispIdCompassDistance:
        return call.Number<LONG>([&](LONG* v) { return get_Distance(v); },
                                 [&](LONG v) { return put_Distance(v); });
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// NavigationObjects

NavigationObjects::~NavigationObjects() {
    // Hosts may still hold these objects after the control has gone. Detaching makes their later
    // calls return E_FAIL and not reach for the control.
    DetachAll();
}

// Any of the objects may be missing, as a view need not have an interactor of each kind. The
// objects themselves live on for as long as a host holds them.
void NavigationObjects::Bound::Detach() noexcept {
    if (scrolling != nullptr) {
        scrolling->Binding().Detach();
    }
    if (zooming != nullptr) {
        zooming->Binding().Detach();
    }
    if (temporary != nullptr) {
        temporary->Binding().Detach();
    }
    if (scale != nullptr) {
        scale->Binding().Detach();
    }
    if (compass != nullptr) {
        compass->Binding().Detach();
    }
}

void NavigationObjects::CreateHistory(CMapControl& control) {
    auto history = MakeComObject<CHistory>();
    // Bound to the control alone. As the history depends on no interactor, Rebind leaves it in
    // place when the map changes.
    history->Binding().Bind(&control, nullptr);
    // Declared outside the locked block, so that detaching the old history, and perhaps its last
    // release, happens after m_lock is free again.
    ComPtr<CHistory> former;
    {
        std::lock_guard lock(m_lock);
        former = std::exchange(m_history, history);
    }
    if (former != nullptr) {
        former->Binding().Detach();
    }
}

// Builds a complete new set from the view's interactors and then exchanges it with the current
// one. Without a model, or if the enumeration fails, the new set is empty, and Get answers E_FAIL
// for these objects until the next call.
void NavigationObjects::Rebind(CMapControl& control, bool hasModel) {
    Bound made;
    ComPtr<IEnumUnknown> interactors;
    if (hasModel && SUCCEEDED(control.EnumMapInteractors(interactors.ReleaseAndGetAddressOf())) &&
        interactors != nullptr) {
        // The first interactor of each kind, in the view's order.
        IUnknown* item = nullptr;
        ULONG fetched = 0;
        // Ends at the first answer that delivers no item. Both conditions are needed to be sure
        // that item holds a new pointer.
        while (interactors->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            ComPtr<IUnknown> interactor;
            // Next already returned a counted reference; Attach takes it over without adding
            // another, so each interactor is released once per pass.
            interactor.Attach(item);
            ComPtr<IScrollInteractor> scroll;
            // The null test keeps the first match: a second scroll interactor is passed over. The
            // four tests are independent, so one interactor that offers several of the interfaces
            // fills several slots.
            if (made.scrolling == nullptr &&
                SUCCEEDED(interactor->QueryInterface(IID_IScrollInteractor, scroll.PutVoid()))) {
                made.scrolling = MakeComObject<CScrolling>();
                made.scrolling->Binding().Bind(&control, scroll.Get());
            }
            ComPtr<IZoomInteractor> zoom;
            if (made.zooming == nullptr &&
                SUCCEEDED(interactor->QueryInterface(IID_IZoomInteractor, zoom.PutVoid()))) {
                made.zooming = MakeComObject<CZooming>();
                made.zooming->Binding().Bind(&control, zoom.Get());
            }
            ComPtr<ITemporaryInteractor> temporary;
            if (made.temporary == nullptr && SUCCEEDED(interactor->QueryInterface(
                                                 IID_ITemporaryInteractor, temporary.PutVoid()))) {
                made.temporary = MakeComObject<CTemporary>();
                made.temporary->Binding().Bind(&control, temporary.Get());
            }
            ComPtr<IScaleInteractor> scale;
            if (made.scale == nullptr &&
                SUCCEEDED(interactor->QueryInterface(IID_IScaleInteractor, scale.PutVoid()))) {
                made.scale = MakeComObject<CScale>();
                made.scale->Binding().Bind(&control, scale.Get());
                // The compass is made together with the scale on the same interactor, so the test
                // for a missing scale covers both.
                made.compass = MakeComObject<CCompass>();
                made.compass->Binding().Bind(&control, scale.Get());
            }
        }
    }
    {
        std::lock_guard lock(m_lock);
        // Exchanging the whole set under the lock means that Get sees either the old objects or
        // the new ones, not a mixture.
        std::swap(made, m_bound);
    }
    // What the control held before: a host that still holds one finds it detached.
    made.Detach();
}

// Takes all objects out under the lock and detaches them afterwards. A second call finds the
// members empty and does nothing, so an explicit call before the destructor does no harm.
void NavigationObjects::DetachAll() noexcept {
    Bound former;
    ComPtr<CHistory> history;
    {
        std::lock_guard lock(m_lock);
        std::swap(former, m_bound);
        history = std::move(m_history);
    }
    former.Detach();
    if (history != nullptr) {
        history->Binding().Detach();
    }
}

HRESULT NavigationObjects::Get(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Takes a reference under the lock, so the object survives if Rebind or DetachAll drops it
    // before the QueryInterface call at the end.
    ComPtr<IUnknown> object;
    {
        std::lock_guard lock(m_lock);
        if (riid == IID_IHistory && m_history != nullptr) {
            object = m_history->GetUnknown();
        } else if (riid == IID_IScrolling && m_bound.scrolling != nullptr) {
            object = m_bound.scrolling->GetUnknown();
        } else if (riid == IID_IZooming && m_bound.zooming != nullptr) {
            object = m_bound.zooming->GetUnknown();
        } else if ((riid == IID_ITemporary || riid == IID_ITemporary_5_4_1_18) &&
                   m_bound.temporary != nullptr) {
            // Two interface ids lead to the same object; the final QueryInterface returns the one
            // that was asked for.
            object = m_bound.temporary->GetUnknown();
        } else if (riid == IID_IScale && m_bound.scale != nullptr) {
            object = m_bound.scale->GetUnknown();
        } else if (riid == IID_ICompass && m_bound.compass != nullptr) {
            object = m_bound.compass->GetUnknown();
        }
    }
    // An unknown interface id and an object that does not exist at the moment give the same
    // E_FAIL.
    if (object == nullptr) {
        return E_FAIL;
    }
    return object->QueryInterface(riid, ppv);
}

// The control's getters, late-bound.

HRESULT CMapControl::DispatchPart::GetNavigationObject(DISPID id, VARIANT& result) {
    // Stays null if the id is unknown or the object is missing; the result is then a null
    // VT_DISPATCH, returned together with the error.
    IDispatch* object = nullptr;
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    switch (id) {
    case kDispIdHistory:
        // The cast relies on these interfaces deriving from IDispatch, so that the pointer
        // returned for the specific interface id can be used as an IDispatch pointer.
        hr = m_control.Navigation().Get(IID_IHistory, reinterpret_cast<void**>(&object));
        break;
    case kDispIdScrolling:
        hr = m_control.Navigation().Get(IID_IScrolling, reinterpret_cast<void**>(&object));
        break;
    case kDispIdZooming:
        hr = m_control.Navigation().Get(IID_IZooming, reinterpret_cast<void**>(&object));
        break;
    case kDispIdTemporary:
        hr = m_control.Navigation().Get(IID_ITemporary, reinterpret_cast<void**>(&object));
        break;
    case kDispIdScale:
        hr = m_control.Navigation().Get(IID_IScale, reinterpret_cast<void**>(&object));
        break;
    case kDispIdCompass:
        hr = m_control.Navigation().Get(IID_ICompass, reinterpret_cast<void**>(&object));
        break;
    default:
        break;
    }
    // Written without clearing, so result must arrive empty. The reference obtained from Get moves
    // into it, and whoever owns result has to free it.
    result.vt = VT_DISPATCH;
    result.pdispVal = object;
    return hr;
}

} // namespace maps
