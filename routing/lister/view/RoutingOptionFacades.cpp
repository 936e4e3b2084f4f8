/*
 * One object stands for a whole tree of option nodes: the node getters return the same object
 * under another interface, with a reference added for the caller. A member then works on one of
 * four places: the facade behind m_facade, the view behind m_view, the route reached through
 * Forward, or the matrix fields kept in this object. Members that use m_view first run the
 * facade's initialisation and stop if it fails. Late-bound calls reach the same members through
 * DispatchNames and DispatchInvoke for nodes served here, and through ForwardNames and
 * ForwardInvoke for nodes the route answers, with a few ids caught on the way.
 */
#include "routing/lister/view/RoutingOptionFacades.h"

#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/options/DispatchValues.h"

#include <array>
#include <utility>

namespace rtg {

namespace {

// Source name given with every error that ReportFacadeFault reports, whichever node raised it. The
// failing member is told apart by its text, not by this name.
constexpr const char16_t* kSource = u"Cartavion5.Routing.View";

// The facades' reporting of a throw: the member's own text under the view's source name, with
// E_FAIL.
HRESULT ReportFacadeFault(const com::ErrorSource& source, HRESULT /*code*/,
                          const OLECHAR* /*caught*/) noexcept {
    // The code and the text of the caught fault are dropped on purpose of the signature: a caller
    // gets E_FAIL and the fixed text of the member, whatever was thrown.
    return ReportErrorInfo(E_FAIL, source.iid, kSource, source.name);
}
// Both reporting slots hold the same function, so the two kinds of fault look alike to the caller.
// Guard stores the address of this object in an ErrorSource, which works because a namespace-scope
// constant lives as long as the module.
constexpr com::ErrorReporting kFacadeFaults{&ReportFacadeFault, &ReportFacadeFault};

// True when either put bit is set, even if other bits are set as well. PROPERTYPUT is 4 and
// PROPERTYPUTREF is 8, so flags of 4, 8 or 12 count as a put, while 1 (method), 2 (get) and 3 do
// not.
bool IsPut(WORD flags) {
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// Setters and methods hold the facade lock; property reads do not.
bool NeedsLock(WORD flags) {
    // A script engine often sends method and get together, 1 | 2 = 3, because it cannot tell the
    // two apart. The get bit makes that a read here, so no lock is asked for; a plain method call
    // with flags 1 does ask for it, and so does any put.
    return IsPut(flags) || (flags & DISPATCH_PROPERTYGET) == 0;
}

// Reads one argument and converts it to a LONG. DispGetParam counts positions from the left
// although the arguments are stored in reverse: with two positional arguments, position 0 is
// rgvarg[1]. Text such as "12" is converted to 12, and a value that cannot be converted gives a
// failure code. On failure out keeps its old value, which ByteArg relies on.
HRESULT LongArg(DISPPARAMS& params, UINT position, LONG& out, UINT* argErr) {
    VARIANT v;
    const HRESULT hr = DispGetParam(&params, position, VT_I4, &v, argErr);
    if (SUCCEEDED(hr)) {
        // A VT_I4 value owns no memory, so the variant needs no clearing after it has been read.
        out = v.lVal;
    }
    return hr;
}

// Reads one argument as a LONG and keeps its low eight bits, with no range check: 1 stays 1, while
// 300 becomes 300 - 256 = 44. On failure out becomes 0, since value starts at 0 and LongArg leaves
// it alone; the caller must look at the returned code first.
HRESULT ByteArg(DISPPARAMS& params, UINT position, BYTE& out, UINT* argErr) {
    LONG value = 0;
    const HRESULT hr = LongArg(params, position, value, argErr);
    out = static_cast<BYTE>(value);
    return hr;
}

// Stores a LONG or a VARIANT_BOOL in the caller's result. A null result means the caller does not
// want the value, which is no error. The two types in use here are VT_BOOL and VT_I4; another vt
// would be stored through lVal as well, so it must be one that fits that member.
void SetResult(VARIANT* result, VARTYPE vt, LONG value) {
    if (result == nullptr) {
        return;
    }
    // The caller's result is replaced: its old value is the caller's to let go.
    VariantClear(result);
    result->vt = vt;
    if (vt == VT_BOOL) {
        // Narrowing keeps the truth value: VARIANT_TRUE arrives as the LONG -1 and is still -1 in
        // 16 bits.
        result->boolVal = static_cast<VARIANT_BOOL>(value);
    } else {
        result->lVal = value;
    }
}

// Takes over the reference that node carries. It goes either into the result, whose later
// VariantClear releases it, or is released at once when no result is wanted. The caller must not
// release the node after this call.
void SetDispatchResult(VARIANT* result, IDispatch* node) {
    if (result == nullptr) {
        // Without this release, a late-bound read whose result is ignored would leave one
        // reference too many, and the object would never be destroyed.
        if (node != nullptr) {
            node->Release();
        }
        return;
    }
    // The caller's result is replaced: its old value is the caller's to let go.
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = node;
}

// A node getter invoked late-bound: the node as VT_DISPATCH.
template <class Node, class Self>
HRESULT InvokeNode(Self& self, HRESULT (Self::*get)(Node**), WORD flags, VARIANT* result) {
    // Nodes are read-only. Flags of 2 or 3 pass, a plain method call (1) lacks the get bit, and a
    // put (4 or 8) is refused even when the get bit comes with it.
    if ((flags & DISPATCH_PROPERTYGET) == 0 || IsPut(flags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    Node* node = nullptr;
    // The getter adds a reference for us, and SetDispatchResult takes it over on success. On
    // failure the result is left untouched, as there is no node to store; get_Corridor ends this
    // way.
    const HRESULT hr = (self.*get)(&node);
    if (SUCCEEDED(hr)) {
        SetDispatchResult(result, node);
    }
    return hr;
}

// An indexed property (altRoute, value) of type T: LONG or VARIANT_BOOL (vt VT_BOOL).
template <class T, class Self>
HRESULT InvokeIndexed(Self& self, HRESULT (Self::*put)(LONG, T), HRESULT (Self::*get)(LONG, T*),
                      WORD flags, DISPPARAMS& params, VARIANT* result, UINT* argErr, VARTYPE vt) {
    // The index is the first argument for both directions. In a put such as Color(2) = 255, the
    // named value does not count as a positional argument, so position 0 is still the index 2 and
    // DispatchPutValue fetches 255.
    LONG index = 0;
    HRESULT hr = LongArg(params, 0, index, argErr);
    if (FAILED(hr)) {
        return hr;
    }
    if (IsPut(flags)) {
        VARIANT value;
        if (FAILED(hr = DispatchPutValue(params, vt, &value, argErr))) {
            return hr;
        }
        // DispatchPutValue was asked for the type vt, so the union member read here has to match
        // it: boolVal for VT_BOOL, lVal otherwise. With T = ULONG the cast keeps the bits, so -1
        // becomes 0xFFFFFFFF and is given back as -1 by the read below.
        return (self.*put)(index, vt == VT_BOOL ? static_cast<T>(value.boolVal)
                                                : static_cast<T>(value.lVal));
    }
    // Any call without a put bit ends up here as a read. The value is fetched into a local first,
    // so the caller's result is replaced only after the getter has succeeded.
    T value{};
    hr = (self.*get)(index, &value);
    if (SUCCEEDED(hr)) {
        SetResult(result, vt, static_cast<LONG>(value));
    }
    return hr;
}

// Names a late-bound caller can look up on the root node. Each id needs its case in the matching
// DispatchInvoke: a name without one would resolve and then fail with DISP_E_MEMBERNOTFOUND when
// called. The array length is deduced, so a new row needs no count changed. The same holds for the
// tables below.
constexpr std::array kRoutingOptionsNames{
    DispatchName{u"Drawing", IRoutingOptions::dispidDrawing},
    DispatchName{u"Linking", IRoutingOptions::dispidLinking},
    DispatchName{u"RoadNetwork", IRoutingOptions::dispidRoadNetwork},
    DispatchName{u"Time", IRoutingOptions::dispidTime},
    DispatchName{u"Vehicle", IRoutingOptions::dispidVehicle},
    DispatchName{u"Toll", IRoutingOptions::dispidToll},
    DispatchName{u"DynamicRouting", IRoutingOptions::dispidDynamicRouting},
    DispatchName{u"RoadEditor", IRoutingOptions::dispidRoadEditor},
    DispatchName{u"RoadMatching", IRoutingOptions::dispidRoadMatching},
    DispatchName{u"Isochrones", IRoutingOptions::dispidIsochrones},
};

// Corridor is listed although its getter returns E_NOTIMPL. A script therefore finds the name and
// gets "not implemented" from the call, instead of an unknown name from the lookup.
constexpr std::array kDrawingNames{
    DispatchName{u"Enabled", IDrawingOptions::dispidEnabled},
    DispatchName{u"Polyline", IDrawingOptions::dispidPolyline},
    DispatchName{u"StationTexts", IDrawingOptions::dispidStationTexts},
    DispatchName{u"Flags", IDrawingOptions::dispidFlags},
    DispatchName{u"Signs", IDrawingOptions::dispidSigns},
    DispatchName{u"NavigationHints", IDrawingOptions::dispidNavigationHints},
    DispatchName{u"Corridor", IDrawingOptions::dispidCorridor},
    DispatchName{u"QuickInfoText", IDrawingOptions::dispidQuickInfoText},
};

constexpr std::array kPolylineNames{
    DispatchName{u"Width", IPolylineOptions::dispidWidth},
    DispatchName{u"AdditionalWidthForAlternatives",
                 IPolylineOptions::dispidAdditionalWidthForAlternatives},
    DispatchName{u"Color", IPolylineOptions::dispidColor},
    DispatchName{u"AlphaBlending", IPolylineOptions::dispidAlphaBlending},
};

// The font is offered as two methods with an id each, not as one property, because it is passed as
// fourteen separate arguments. The put_ and get_ prefixes are therefore part of the names a script
// has to write.
constexpr std::array kSignNames{
    DispatchName{u"Enabled", ISignOptions::dispidEnabled},
    DispatchName{u"put_Font", ISignOptions::dispidPutFont},
    DispatchName{u"get_Font", ISignOptions::dispidGetFont},
    DispatchName{u"AdditionalSpace", ISignOptions::dispidAdditionalSpace},
    DispatchName{u"CheckSpace", ISignOptions::dispidCheckSpace},
};

constexpr std::array kNavigationHintNames{
    DispatchName{u"Enabled", INavigationHintOptions::dispidEnabled},
    DispatchName{u"Colored", INavigationHintOptions::dispidColored},
};

constexpr std::array kRoadMatchingNames{
    DispatchName{u"MinimalDistanceForTrailPoints",
                 IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints},
};

} // namespace

// ---- interfaces and nodes ----

bool CRoutingOptionFacades::FindOptionInterface(REFIID riid, void** ppv) noexcept {
    // Maps an interface id to the matching base of this object. The casts matter: each interface
    // base has its own vtable, so its address within the object differs and a plain this would
    // point to the wrong one. Older ids of an interface give the same pointer as the current one,
    // so the current vtable must begin with the slots that holders of those older ids call. New
    // methods may be added at its end but not in between.
    if (riid == IID_IRoutingOptions || riid == IID_IRoutingOptions_5_7_1_10) {
        *ppv = static_cast<IRoutingOptions*>(this);
    } else if (riid == IID_IDrawingOptions) {
        *ppv = static_cast<IDrawingOptions*>(this);
    } else if (riid == IID_IPolylineOptions) {
        *ppv = static_cast<IPolylineOptions*>(this);
    } else if (riid == IID_ISignOptions) {
        *ppv = static_cast<ISignOptions*>(this);
    } else if (riid == IID_INavigationHintOptions) {
        *ppv = static_cast<INavigationHintOptions*>(this);
    } else if (riid == IID_IRoadEditorOptionsDispatch) {
        *ppv = static_cast<IRoadEditorOptionsDispatch*>(this);
    } else if (riid == IID_IRoadMatchingOptions) {
        *ppv = static_cast<IRoadMatchingOptions*>(this);
    } else if (riid == IID_ILinkingOptions) {
        *ppv = static_cast<ILinkingOptions*>(this);
    } else if (riid == IID_ITimeOptions) {
        *ppv = static_cast<ITimeOptions*>(this);
    } else if (riid == IID_IVehicle) {
        *ppv = static_cast<IVehicle*>(this);
    } else if (riid == IID_IRoadNetworkOptions) {
        *ppv = static_cast<IRoadNetworkOptions*>(this);
    } else if (riid == IID_IDrivingOptions || riid == IID_IDrivingOptions_5_6_2_12 ||
               riid == IID_IDrivingOptions_5_5_1_29 || riid == IID_IDrivingOptions_5_5_1_23 ||
               riid == IID_IDrivingOptions_5_4_2_44 || riid == IID_IDrivingOptions_5_4_2_26 ||
               riid == IID_IDrivingOptions_5_4_2_13 || riid == IID_IDrivingOptions_5_4_0_59 ||
               riid == IID_IDrivingOptions_5_4_0_47 || riid == IID_IDrivingOptions_5_4_0_0) {
        *ppv = static_cast<IDrivingOptions*>(this);
    } else if (riid == IID_ITollDispatch || riid == IID_ITollDispatch_5_6_2_39 ||
               riid == IID_ITollDispatch_5_5_1_23) {
        *ppv = static_cast<ITollDispatch*>(this);
    } else if (riid == IID_IDynamicRoutingOptions) {
        *ppv = static_cast<IDynamicRoutingOptions*>(this);
    } else if (riid == IID_IIsochroneOptions) {
        *ppv = static_cast<IIsochroneOptions*>(this);
    } else if (riid == IID_IDistanceMatrix) {
        *ppv = static_cast<IDistanceMatrix*>(this);
    } else {
        // On false *ppv has not been written, and on true no reference has been added; both are
        // left to the caller. IID_IUnknown and IID_IDispatch are not matched here, so they end on
        // this line too.
        return false;
    }
    return true;
}

// Gives out one node interface with a reference the caller must release. The getters below name
// Node explicitly: this has the class type and out the interface type, so deduction would find two
// different types for Node. Naming it also makes the compiler convert this to the right base
// before the call.
template <class Node> HRESULT CRoutingOptionFacades::Hand(Node* node, Node** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // The reference is added before the pointer becomes visible to the caller, who may release it
    // at any time afterwards.
    node->AddRef();
    *out = node;
    return S_OK;
}

// Hand cannot be used directly, as the out type is IDispatch and several bases of this object
// derive from that. Going through IDrawingOptions settles which one is meant, so late-bound calls
// on the returned pointer arrive at the drawing node and not at another one.
HRESULT CRoutingOptionFacades::get_Drawing(IDispatch** drawing) {
    if (drawing == nullptr) {
        return E_POINTER;
    }
    IDrawingOptions* node = this;
    node->AddRef();
    *drawing = node;
    return S_OK;
}
// This getter and those that follow return the same object under another interface. They create
// nothing, so a node taken early stays usable and shows later changes. They also run no
// initialisation of the facade; that happens when a member of the node is used.
HRESULT CRoutingOptionFacades::get_Linking(ILinkingOptions** node) {
    return Hand<ILinkingOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_RoadNetwork(IRoadNetworkOptions** node) {
    return Hand<IRoadNetworkOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_Time(ITimeOptions** node) {
    return Hand<ITimeOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_Vehicle(IVehicle** node) {
    return Hand<IVehicle>(this, node);
}
HRESULT CRoutingOptionFacades::get_Toll(ITollDispatch** node) {
    return Hand<ITollDispatch>(this, node);
}
HRESULT CRoutingOptionFacades::get_DynamicRouting(IDynamicRoutingOptions** node) {
    return Hand<IDynamicRoutingOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_RoadEditor(IRoadEditorOptionsDispatch** node) {
    return Hand<IRoadEditorOptionsDispatch>(this, node);
}
HRESULT CRoutingOptionFacades::get_RoadMatching(IRoadMatchingOptions** node) {
    return Hand<IRoadMatchingOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_Isochrones(IIsochroneOptions** node) {
    return Hand<IIsochroneOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_Polyline(IPolylineOptions** node) {
    return Hand<IPolylineOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_Signs(ISignOptions** node) {
    return Hand<ISignOptions>(this, node);
}
HRESULT CRoutingOptionFacades::get_NavigationHints(INavigationHintOptions** node) {
    return Hand<INavigationHintOptions>(this, node);
}
// The out pointer is cleared before the failure is returned, so a caller that ignores the code
// finds null and not a stray value. A null out pointer is accepted, and the answer is E_NOTIMPL
// either way.
HRESULT CRoutingOptionFacades::get_Corridor(IDispatch** corridor) {
    if (corridor != nullptr) {
        *corridor = nullptr;
    }
    return E_NOTIMPL;
}

// ---- helpers ----

HRESULT CRoutingOptionFacades::Initialize(bool locked) {
    CSyncLock lock(m_facade.m_lock, locked);
    lock.Lock(INFINITE);
    return m_facade.EnsureInitialized(dtNone);
}

// Runs the body and turns a throw into error info and a failure code, because an exception must
// not cross a COM call. The text is the fixed message of the member and iid names the interface
// the error is reported for. HRESULTs that the body returns are not throws and reach the caller as
// they are.
template <class Body>
HRESULT CRoutingOptionFacades::Guard(const char16_t* text, REFIID iid, Body&& body) noexcept {
    return com::Guarded(com::ErrorSource{iid, text, E_FAIL, &kFacadeFaults},
                        std::forward<Body>(body));
}

// Guard for members that must also leave the facade idle after a throw. The inner catch resets the
// waiting state and rethrows, then the outer Guard reports the error. A failure returned as an
// HRESULT skips the catch, so the waiting state stays as it was. Errors are reported for
// IID_IRoutingDispatch, whichever node the member belongs to.
template <class Body>
HRESULT CRoutingOptionFacades::DispatchGuard(const char16_t* text, Body&& body) noexcept {
    return Guard(text, IID_IRoutingDispatch, [&]() -> HRESULT {
        try {
            return body();
        } catch (...) {
            // The guard reports it; the facade waits for nothing any more.
            m_facade.m_waiting = false;
            // Reset along with m_waiting: the two describe one state, and a throw must not leave a
            // task marked as running.
            m_facade.m_busyTask = dtNone;
            // The rethrow is what lets Guard see the fault. Swallowing it here would leave no
            // error info and no return value.
            throw;
        }
    });
}

// Short form of Forward for IDynamicOptions. Its callers below pass true for locked when they
// write and false when they read.
template <class Call> HRESULT CRoutingOptionFacades::Dynamic(bool locked, Call&& call) {
    return Forward<IDynamicOptions>(locked, std::forward<Call>(call));
}

// Lets the target resolve the names, so the ids given back are the target's own. They must later
// go to the same interface through ForwardInvokeTo. GUID_NULL fills a parameter that IDispatch
// reserves, and the locale is passed as 0.
template <class Target>
HRESULT CRoutingOptionFacades::ForwardNamesTo(LPOLESTR* names, UINT count, DISPID* ids) {
    return Forward<Target>(
        false, [&](Target& t) { return t.GetIDsOfNames(GUID_NULL, names, count, 0, ids); });
}

// Passes the call to the target unchanged, with the lock chosen from the flags by NeedsLock. The
// target writes result and argErr itself. No EXCEPINFO is handed over, so a failing target can
// tell the caller its HRESULT but no further text through this call.
template <class Target>
HRESULT CRoutingOptionFacades::ForwardInvokeTo(DISPID id, WORD flags, DISPPARAMS& params,
                                               VARIANT* result, UINT* argErr) {
    return Forward<Target>(NeedsLock(flags), [&](Target& t) {
        return t.Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, argErr);
    });
}

// ---- drawing ----

HRESULT CRoutingOptionFacades::PutRouteEnabled(LONG altRoute, VARIANT_BOOL enabled) {
    return m_facade.put_DrawRoute(altRoute, enabled);
}
HRESULT CRoutingOptionFacades::GetRouteEnabled(LONG altRoute, VARIANT_BOOL* enabled) {
    return m_facade.get_DrawRoute(altRoute, enabled);
}
HRESULT CRoutingOptionFacades::put_StationTexts(VARIANT_BOOL draw) {
    return m_facade.put_DrawStations(draw);
}
HRESULT CRoutingOptionFacades::get_StationTexts(VARIANT_BOOL* draw) {
    return m_facade.get_DrawStations(draw);
}
HRESULT CRoutingOptionFacades::put_Flags(VARIANT_BOOL draw) {
    return m_facade.put_DrawFlags(draw);
}
HRESULT CRoutingOptionFacades::get_Flags(VARIANT_BOOL* draw) {
    return m_facade.get_DrawFlags(draw);
}
HRESULT CRoutingOptionFacades::PutSignsEnabled(VARIANT_BOOL enabled) {
    return m_facade.put_DrawSigns(enabled);
}
HRESULT CRoutingOptionFacades::GetSignsEnabled(VARIANT_BOOL* enabled) {
    return m_facade.get_DrawSigns(enabled);
}

// The quick info text belongs to the route's options: without a route (before the facade's
// initialisation) there is nothing to read or write.
HRESULT CRoutingOptionFacades::put_QuickInfoText(BSTR text) {
    // The local pointer holds its own reference, so the options object stays alive until the call
    // returns even if m_routeOptions is exchanged meanwhile.
    ComPtr<IRouteOptions12> options = m_facade.m_routeOptions;
    if (!options) {
        return E_FAIL;
    }
    return options->put_QuickInfoText(text);
}
HRESULT CRoutingOptionFacades::get_QuickInfoText(BSTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    *text = nullptr;
    // By now the caller's text has been set to null, so it can be freed without harm when the read
    // ends with E_FAIL for want of a route. No initialisation is started here; a read alone does
    // not create the route.
    ComPtr<IRouteOptions12> options = m_facade.m_routeOptions;
    if (!options) {
        return E_FAIL;
    }
    return options->get_QuickInfoText(text);
}

// Width is the facade's route expansion, and the additional width for alternatives is its separate
// expansion for alternative routes. The second value is not added to the first here.
HRESULT CRoutingOptionFacades::put_Width(LONG width) {
    return m_facade.put_RouteExpansion(width);
}
HRESULT CRoutingOptionFacades::get_Width(LONG* width) {
    return m_facade.get_RouteExpansion(width);
}
HRESULT CRoutingOptionFacades::put_AdditionalWidthForAlternatives(LONG width) {
    return m_facade.put_AltRouteExpansion(width);
}
HRESULT CRoutingOptionFacades::get_AdditionalWidthForAlternatives(LONG* width) {
    return m_facade.get_AltRouteExpansion(width);
}
// The cast makes the compiler look the name up in IRoutingDispatch and not in the facade class, so
// the interface's version with index and colour is the one called. get_Color does the same, which
// keeps the pair on one path.
HRESULT CRoutingOptionFacades::put_Color(LONG altRoute, ULONG color) {
    return static_cast<IRoutingDispatch&>(m_facade).put_RouteColor(altRoute, color);
}
HRESULT CRoutingOptionFacades::get_Color(LONG altRoute, ULONG* color) {
    return static_cast<IRoutingDispatch&>(m_facade).get_RouteColor(altRoute, color);
}

// Writes the transparency of one route through the view. The lock is taken inside the guarded body
// and held over both steps, so the route that EnsureInitialized has prepared is still the one
// passed to the view. A throw is reported for IPolylineOptions, and unwinding lets the lock go
// first.
HRESULT CRoutingOptionFacades::put_AlphaBlending(LONG altRoute, LONG transparency) {
    return Guard(u"Unknown Error in put_AlphaBlending", IID_IPolylineOptions, [&]() -> HRESULT {
        CSyncLock lock(m_facade.m_lock);
        lock.Lock(INFINITE);
        const HRESULT hr = m_facade.EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        return m_view.put_RouteTransparency(m_facade.m_route.Get(), altRoute, transparency);
    });
}
HRESULT CRoutingOptionFacades::get_AlphaBlending(LONG altRoute, LONG* transparency) {
    return Guard(u"Unknown Error in get_AlphaBlending", IID_IPolylineOptions, [&]() -> HRESULT {
        // Needed before m_route is read: until the facade is initialised there may be no route to
        // ask about.
        const HRESULT hr = Initialize(false);
        if (FAILED(hr)) {
            return hr;
        }
        return m_view.get_RouteTransparency(m_facade.m_route.Get(), altRoute, transparency);
    });
}

// Fourteen values describe the font: five LONGs, eight BYTEs and the face name. They go to the
// view in the same order as they arrive. Many neighbours share a type, so two swapped arguments
// would still compile. The late-bound path in DispatchInvoke for ISignOptions counts on this same
// order.
HRESULT CRoutingOptionFacades::put_Font(LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                                        LONG lfOrientation, LONG lfWeight, BYTE lfItalic,
                                        BYTE lfUnderline, BYTE lfStrikeOut, BYTE lfCharSet,
                                        BYTE lfOutPrecision, BYTE lfClipPrecision, BYTE lfQuality,
                                        BYTE lfPitchAndFamily, BSTR lfFaceName) {
    return DispatchGuard(u"Unknown Error in ISignOptions::put_Font.", [&]() -> HRESULT {
        CSyncLock lock(m_facade.m_lock);
        lock.Lock(INFINITE);
        // Called under the lock, which stays held until the view has taken the font. Initialize
        // would not do here, as its lock ends before the next step.
        const HRESULT hr = m_facade.EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        return m_view.put_SignFont(lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                                   lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                                   lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
    });
}
HRESULT CRoutingOptionFacades::get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                        LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                                        BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                                        BYTE* lfOutPrecision, BYTE* lfClipPrecision,
                                        BYTE* lfQuality, BYTE* lfPitchAndFamily, BSTR* lfFaceName) {
    return DispatchGuard(u"Unknown Error in ISignOptions::get_Font.", [&]() -> HRESULT {
        // A failed initialisation returns before the view is asked, so none of the out arguments
        // has been written.
        const HRESULT hr = Initialize(false);
        if (FAILED(hr)) {
            return hr;
        }
        return m_view.get_SignFont(lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                                   lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                                   lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
    });
}
// Same steps as put_Font: lock, initialise, then write to the view, with a failed initialisation
// returned instead of the write. put_CheckSpace follows this pattern as well, and the two getters
// use Initialize in its place.
HRESULT CRoutingOptionFacades::put_AdditionalSpace(LONG space) {
    return DispatchGuard(u"Unknown Error in ISignOptions::put_AdditionalSpace.", [&]() -> HRESULT {
        CSyncLock lock(m_facade.m_lock);
        lock.Lock(INFINITE);
        const HRESULT hr = m_facade.EnsureInitialized(dtNone);
        return FAILED(hr) ? hr : m_view.put_SignTextAdditionalSpace(space);
    });
}
HRESULT CRoutingOptionFacades::get_AdditionalSpace(LONG* space) {
    return DispatchGuard(u"Unknown Error in ISignOptions::get_AdditionalSpace.", [&]() -> HRESULT {
        const HRESULT hr = Initialize(false);
        return FAILED(hr) ? hr : m_view.get_SignTextAdditionalSpace(space);
    });
}
HRESULT CRoutingOptionFacades::put_CheckSpace(LONG space) {
    return DispatchGuard(u"Unknown Error in ISignOptions::put_CheckSpace.", [&]() -> HRESULT {
        CSyncLock lock(m_facade.m_lock);
        lock.Lock(INFINITE);
        const HRESULT hr = m_facade.EnsureInitialized(dtNone);
        return FAILED(hr) ? hr : m_view.put_SignTextCheckSpace(space);
    });
}
HRESULT CRoutingOptionFacades::get_CheckSpace(LONG* space) {
    return DispatchGuard(u"Unknown Error in ISignOptions::get_CheckSpace.", [&]() -> HRESULT {
        const HRESULT hr = Initialize(false);
        return FAILED(hr) ? hr : m_view.get_SignTextCheckSpace(space);
    });
}

// The hint switch is one for the basis route and every alternative.
HRESULT CRoutingOptionFacades::PutHintsEnabled(VARIANT_BOOL enabled) {
    const HRESULT hr = Initialize(false);
    if (FAILED(hr)) {
        return hr;
    }
    // The view takes one switch per route, five in all, and gets the same value for each. This
    // keeps the routes alike, which GetHintsEnabled depends on.
    return m_view.put_ShowNavigationHints(enabled, enabled, enabled, enabled, enabled);
}
HRESULT CRoutingOptionFacades::GetHintsEnabled(VARIANT_BOOL* enabled) {
    if (enabled == nullptr) {
        return E_POINTER;
    }
    const HRESULT hr = Initialize(false);
    if (FAILED(hr)) {
        return hr;
    }
    // The view fills five switches at once, so the array must have at least five elements;
    // kAlternatives may not fall below that while &shown[4] is used.
    std::array<VARIANT_BOOL, kAlternatives> shown{};
    const HRESULT result =
        m_view.get_ShowNavigationHints(&shown[0], &shown[1], &shown[2], &shown[3], &shown[4]);
    // The first switch answers for all, since PutHintsEnabled writes them equal. If the view was
    // given different values in some other way, for example on for the first route and off for the
    // rest, the answer would still be "on". On failure *enabled keeps its old value.
    if (SUCCEEDED(result)) {
        *enabled = shown[0];
    }
    return result;
}
// One setting for the whole view, with no route index. The getter mirrors it and leaves the check
// of its out pointer to the view.
HRESULT CRoutingOptionFacades::put_Colored(VARIANT_BOOL colored) {
    const HRESULT hr = Initialize(false);
    return FAILED(hr) ? hr : m_view.put_ColorizeNavigationHints(colored);
}
HRESULT CRoutingOptionFacades::get_Colored(VARIANT_BOOL* colored) {
    const HRESULT hr = Initialize(false);
    return FAILED(hr) ? hr : m_view.get_ColorizeNavigationHints(colored);
}

// ---- road matching ----

HRESULT CRoutingOptionFacades::put_MinimalDistanceForTrailPoints(LONG distance) {
    CSyncLock lock(m_facade.m_lock);
    lock.Lock(INFINITE);
    HRESULT hr = m_facade.EnsureInitialized(dtNone);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IRoadMatching> matching;
    // m_routeLister is used without a check, which is why EnsureInitialized has to have succeeded
    // first. The interface is asked for on each call and released when the method returns.
    if (FAILED(hr =
                   m_facade.m_routeLister->QueryInterface(IID_IRoadMatching, matching.PutVoid()))) {
        return hr;
    }
    LONG minAmount = 0;
    // A failed read ends the call here; going on would overwrite the stored amount with the 0 that
    // minAmount starts with.
    if (FAILED(hr = matching->get_MinMatchPointDist(nullptr, &minAmount))) {
        return hr;
    }
    return matching->put_MinMatchPointDist(distance, minAmount);
}
HRESULT CRoutingOptionFacades::get_MinimalDistanceForTrailPoints(LONG* distance) {
    if (distance == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = Initialize(false);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IRoadMatching> matching;
    if (FAILED(hr =
                   m_facade.m_routeLister->QueryInterface(IID_IRoadMatching, matching.PutVoid()))) {
        return hr;
    }
    // nullptr takes the place of the amount, which is of no interest here.
    // put_MinimalDistanceForTrailPoints does the reverse and passes nullptr for the distance.
    return matching->get_MinMatchPointDist(distance, nullptr);
}

// ---- time ----

HRESULT CRoutingOptionFacades::put_TimeFactor(LONG factor) {
    return m_facade.put_TimeFactor(factor);
}
HRESULT CRoutingOptionFacades::get_TimeFactor(LONG* factor) {
    return m_facade.get_TimeFactor(factor);
}
// Hands both costs to the facade, which does the calculation. No factor comes back from this call;
// get_TimeFactor is the way to read one.
HRESULT CRoutingOptionFacades::UseOptimizedTimeFactor(LONG costPerKM, LONG costPerHour) {
    return m_facade.CalcTimeFactor(costPerKM, costPerHour);
}

// ---- driving options with many values ----

HRESULT CRoutingOptionFacades::put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                                SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                                SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast,
                                                SHORT nc3Slow, SHORT nc4Fast, SHORT nc4Slow,
                                                SHORT nc5Fast, SHORT nc5Slow, SHORT nc6Fast,
                                                SHORT nc6Slow, SHORT noCar) {
    return Forward<IDrivingOptions>(true, [&](IDrivingOptions& t) {
        return t.put_SpeedProfile(section, maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow,
                                  nc2Fast, nc2Slow, nc3Fast, nc3Slow, nc4Fast, nc4Slow, nc5Fast,
                                  nc5Slow, nc6Fast, nc6Slow, noCar);
    });
}
HRESULT CRoutingOptionFacades::get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                                SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                                SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast,
                                                SHORT* nc3Slow, SHORT* nc4Fast, SHORT* nc4Slow,
                                                SHORT* nc5Fast, SHORT* nc5Slow, SHORT* nc6Fast,
                                                SHORT* nc6Slow, SHORT* noCar) {
    return Forward<IDrivingOptions>(false, [&](IDrivingOptions& t) {
        return t.get_SpeedProfile(section, maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow,
                                  nc2Fast, nc2Slow, nc3Fast, nc3Slow, nc4Fast, nc4Slow, nc5Fast,
                                  nc5Slow, nc6Fast, nc6Slow, noCar);
    });
}
// Same scheme as the speed profile with one factor per class, nine SHORTs in all. The setter
// forwards with the lock and the getter without it.
HRESULT CRoutingOptionFacades::put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2,
                                             SHORT nc3, SHORT nc4, SHORT nc5, SHORT nc6,
                                             SHORT noCar) {
    return Forward<IDrivingOptions>(true, [&](IDrivingOptions& t) {
        return t.put_NCFactors(section, motorway, nc1, nc2, nc3, nc4, nc5, nc6, noCar);
    });
}
HRESULT CRoutingOptionFacades::get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2,
                                             SHORT* nc3, SHORT* nc4, SHORT* nc5, SHORT* nc6,
                                             SHORT* noCar) {
    return Forward<IDrivingOptions>(false, [&](IDrivingOptions& t) {
        return t.get_NCFactors(section, motorway, nc1, nc2, nc3, nc4, nc5, nc6, noCar);
    });
}

// ---- toll ----

HRESULT CRoutingOptionFacades::put_EmissionClass(EEmissionClass value) {
    return put_EmissionClass(0, static_cast<LONG>(value));
}
HRESULT CRoutingOptionFacades::get_EmissionClass(EEmissionClass* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    // An enum pointer cannot be passed where a LONG pointer is expected, so the value takes a
    // detour over a LONG. It is copied to the caller only on success; otherwise *value keeps what
    // it held. get_VehicleType works alike.
    LONG stored = 0;
    const HRESULT hr = get_EmissionClass(0, &stored);
    if (SUCCEEDED(hr)) {
        *value = static_cast<EEmissionClass>(stored);
    }
    return hr;
}
HRESULT CRoutingOptionFacades::put_VehicleType(EVehicleType value) {
    return put_Type(0, static_cast<LONG>(value));
}
HRESULT CRoutingOptionFacades::get_VehicleType(EVehicleType* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    LONG stored = 0;
    const HRESULT hr = get_Type(0, &stored);
    if (SUCCEEDED(hr)) {
        *value = static_cast<EVehicleType>(stored);
    }
    return hr;
}

// ---- dynamic routing ----

HRESULT CRoutingOptionFacades::put_DynamicSpeedProfile(
    SHORT speedVal1, SHORT speedVal10, SHORT speedVal20, SHORT speedVal30, SHORT speedVal40,
    SHORT speedVal50, SHORT speedVal60, SHORT speedVal70, SHORT speedVal80, SHORT speedVal90,
    SHORT speedVal100, SHORT speedVal110, SHORT speedVal120, SHORT speedVal130, SHORT speedVal140) {
    return Dynamic(true, [&](IDynamicOptions& t) {
        return t.put_DynamicSpeedProfile(0, speedVal1, speedVal10, speedVal20, speedVal30,
                                         speedVal40, speedVal50, speedVal60, speedVal70, speedVal80,
                                         speedVal90, speedVal100, speedVal110, speedVal120,
                                         speedVal130, speedVal140);
    });
}
HRESULT CRoutingOptionFacades::get_DynamicSpeedProfile(
    SHORT* speedVal1, SHORT* speedVal10, SHORT* speedVal20, SHORT* speedVal30, SHORT* speedVal40,
    SHORT* speedVal50, SHORT* speedVal60, SHORT* speedVal70, SHORT* speedVal80, SHORT* speedVal90,
    SHORT* speedVal100, SHORT* speedVal110, SHORT* speedVal120, SHORT* speedVal130,
    SHORT* speedVal140) {
    return Dynamic(false, [&](IDynamicOptions& t) {
        return t.get_DynamicSpeedProfile(0, speedVal1, speedVal10, speedVal20, speedVal30,
                                         speedVal40, speedVal50, speedVal60, speedVal70, speedVal80,
                                         speedVal90, speedVal100, speedVal110, speedVal120,
                                         speedVal130, speedVal140);
    });
}
HRESULT CRoutingOptionFacades::put_CutSpeeds(VARIANT_BOOL cutSpeeds) {
    return Dynamic(true, [&](IDynamicOptions& t) { return t.put_CutSpeeds(0, cutSpeeds); });
}
HRESULT CRoutingOptionFacades::get_CutSpeeds(VARIANT_BOOL* cutSpeeds) {
    return Dynamic(false, [&](IDynamicOptions& t) { return t.get_CutSpeeds(0, cutSpeeds); });
}
HRESULT CRoutingOptionFacades::put_EnableTravelTimeCalculation(VARIANT_BOOL enable) {
    return Dynamic(true,
                   [&](IDynamicOptions& t) { return t.put_EnableTravelTimeCalculation(enable); });
}
HRESULT CRoutingOptionFacades::get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) {
    return Dynamic(false,
                   [&](IDynamicOptions& t) { return t.get_EnableTravelTimeCalculation(enable); });
}
// The route stores the interval count and the start-at-midnight switch as one pair with a single
// setter. The switch is therefore read and written back unchanged: with 24 and VARIANT_TRUE
// stored, putting 48 writes 48 and VARIANT_TRUE. Both steps run within one locked Forward call,
// which keeps other locked writers from coming between them.
HRESULT CRoutingOptionFacades::put_TravelIntervalCount(LONG count) {
    return Dynamic(true, [&](IDynamicOptions& t) {
        LONG stored = 0;
        VARIANT_BOOL midnight = VARIANT_FALSE;
        const HRESULT hr = t.get_TravelIntervalCount(&stored, &midnight);
        // Writing after a failed read would reset the switch to the VARIANT_FALSE it was given
        // above, so the failure is returned instead.
        return FAILED(hr) ? hr : t.put_TravelIntervalCount(count, midnight);
    });
}
HRESULT CRoutingOptionFacades::get_TravelIntervalCount(LONG* count) {
    // Checked here because the pointer goes to the route together with the address of a local, in
    // a call that returns both halves of the pair.
    if (count == nullptr) {
        return E_POINTER;
    }
    return Dynamic(false, [&](IDynamicOptions& t) {
        VARIANT_BOOL midnight = VARIANT_FALSE;
        return t.get_TravelIntervalCount(count, &midnight);
    });
}
// Counterpart of put_TravelIntervalCount: keeps the count and replaces the switch. From 48 and
// VARIANT_TRUE, putting VARIANT_FALSE writes 48 and VARIANT_FALSE. The order of the two setters
// does not matter, as each preserves the other's half.
HRESULT CRoutingOptionFacades::put_StartTravelIntervalAtMidnight(VARIANT_BOOL startAtMidnight) {
    return Dynamic(true, [&](IDynamicOptions& t) {
        LONG count = 0;
        VARIANT_BOOL stored = VARIANT_FALSE;
        const HRESULT hr = t.get_TravelIntervalCount(&count, &stored);
        return FAILED(hr) ? hr : t.put_TravelIntervalCount(count, startAtMidnight);
    });
}
HRESULT CRoutingOptionFacades::get_StartTravelIntervalAtMidnight(VARIANT_BOOL* startAtMidnight) {
    if (startAtMidnight == nullptr) {
        return E_POINTER;
    }
    return Dynamic(false, [&](IDynamicOptions& t) {
        LONG count = 0;
        return t.get_TravelIntervalCount(&count, startAtMidnight);
    });
}
// The node's length is the route's travel interval under another name. It has a setter of its own
// there, so nothing needs to be read first.
HRESULT CRoutingOptionFacades::put_TravelIntervalLength(LONG length) {
    return Dynamic(true, [&](IDynamicOptions& t) { return t.put_TravelInterval(length); });
}
HRESULT CRoutingOptionFacades::get_TravelIntervalLength(LONG* length) {
    return Dynamic(false, [&](IDynamicOptions& t) { return t.get_TravelInterval(length); });
}

// ---- distance matrix ----

HRESULT CRoutingOptionFacades::put_AllowPartialResults(BOOL allow) {
    CSyncLock lock(m_facade.m_lock);
    lock.Lock(INFINITE);
    const HRESULT hr = m_facade.EnsureInitialized(dtNone);
    if (FAILED(hr)) {
        return hr;
    }
    // Narrowed before the comparison, so that it is compared in the form in which it is stored.
    // FALSE and TRUE stay 0 and 1.
    const auto value = static_cast<int16_t>(allow);
    if (value == m_allowPartialResults) {
        return S_FALSE;
    }
    m_allowPartialResults = value;
    return S_OK;
}
// Reads the stored field alone, so it also works before the facade has been initialised and then
// gives the value the field started with. The other three matrix getters behave the same.
HRESULT CRoutingOptionFacades::get_AllowPartialResults(BOOL* allow) {
    if (allow == nullptr) {
        return E_POINTER;
    }
    *allow = m_allowPartialResults;
    return S_OK;
}
// Touches this object's field and nothing else, so unlike put_AllowPartialResults it does not
// depend on the facade's initialisation and cannot fail.
HRESULT CRoutingOptionFacades::put_Allow1To1CalculationOnError(BOOL allow) {
    const auto value = static_cast<int16_t>(allow);
    if (value == m_allow1To1CalculationOnError) {
        return S_FALSE;
    }
    m_allow1To1CalculationOnError = value;
    return S_OK;
}
HRESULT CRoutingOptionFacades::get_Allow1To1CalculationOnError(BOOL* allow) {
    if (allow == nullptr) {
        return E_POINTER;
    }
    *allow = m_allow1To1CalculationOnError;
    return S_OK;
}
HRESULT CRoutingOptionFacades::put_SearchLimitByDistance(LONG limit) {
    CSyncLock lock(m_facade.m_lock);
    lock.Lock(INFINITE);
    const HRESULT hr = m_facade.EnsureInitialized(dtNone);
    if (FAILED(hr)) {
        return hr;
    }
    // Zero is not a limit, and values below kNoSearchLimit are refused; the bound itself is not
    // below it and so passes this second test. The check comes after the initialisation, so when
    // both go wrong the caller sees the initialisation's code and not E_INVALIDARG.
    if (limit == 0 || limit < kNoSearchLimit) {
        return E_INVALIDARG;
    }
    // Tested after the range, so S_FALSE always stands for a valid limit that is already in force.
    if (limit == m_searchLimitByDistance) {
        return S_FALSE;
    }
    m_searchLimitByDistance = limit;
    return S_OK;
}
HRESULT CRoutingOptionFacades::get_SearchLimitByDistance(LONG* limit) {
    if (limit == nullptr) {
        return E_POINTER;
    }
    *limit = m_searchLimitByDistance;
    return S_OK;
}
// Same range rule and same S_FALSE answer as for the distance limit, but without the
// initialisation step. A wrong limit is thus reported as E_INVALIDARG at any time.
HRESULT CRoutingOptionFacades::put_SearchLimitByTravelTime(LONG limit) {
    if (limit == 0 || limit < kNoSearchLimit) {
        return E_INVALIDARG;
    }
    if (limit == m_searchLimitByTravelTime) {
        return S_FALSE;
    }
    m_searchLimitByTravelTime = limit;
    return S_OK;
}
HRESULT CRoutingOptionFacades::get_SearchLimitByTravelTime(LONG* limit) {
    if (limit == nullptr) {
        return E_POINTER;
    }
    *limit = m_searchLimitByTravelTime;
    return S_OK;
}

// Hands the four stored settings to a lister, one after the other, and stops at the first failure.
// Settings written before that stay in the lister, as nothing is rolled back. A setter that
// answers S_FALSE for an unchanged value does not stop the chain, and the last S_FALSE may become
// the return value, so callers should test with SUCCEEDED.
HRESULT CRoutingOptionFacades::CopyMatrixSettings(IDistanceMatrix& lister) {
    HRESULT hr = lister.put_AllowPartialResults(m_allowPartialResults);
    if (SUCCEEDED(hr)) {
        hr = lister.put_Allow1To1CalculationOnError(m_allow1To1CalculationOnError);
    }
    if (SUCCEEDED(hr)) {
        hr = lister.put_SearchLimitByDistance(m_searchLimitByDistance);
    }
    if (SUCCEEDED(hr)) {
        hr = lister.put_SearchLimitByTravelTime(m_searchLimitByTravelTime);
    }
    return hr;
}

// ---- late-bound calls of the nodes served here ----

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const IRoutingOptions* /*tag*/) const noexcept {
    return kRoutingOptionsNames;
}
// Serves the root node, whose members are all nodes. There are no arguments to read, so params and
// argErr stay unused, and InvokeNode refuses anything but a property read.
HRESULT CRoutingOptionFacades::DispatchInvoke(const IRoutingOptions* /*tag*/, DISPID id, WORD flags,
                                              DISPPARAMS& /*params*/, VARIANT* result,
                                              UINT* /*argErr*/) {
    using Self = CRoutingOptionFacades;
    switch (id) {
    case IRoutingOptions::dispidDrawing:
        return InvokeNode<IDispatch>(*this, &Self::get_Drawing, flags, result);
    case IRoutingOptions::dispidLinking:
        return InvokeNode<ILinkingOptions>(*this, &Self::get_Linking, flags, result);
    case IRoutingOptions::dispidRoadNetwork:
        return InvokeNode<IRoadNetworkOptions>(*this, &Self::get_RoadNetwork, flags, result);
    case IRoutingOptions::dispidTime:
        return InvokeNode<ITimeOptions>(*this, &Self::get_Time, flags, result);
    case IRoutingOptions::dispidVehicle:
        return InvokeNode<IVehicle>(*this, &Self::get_Vehicle, flags, result);
    case IRoutingOptions::dispidToll:
        return InvokeNode<ITollDispatch>(*this, &Self::get_Toll, flags, result);
    case IRoutingOptions::dispidDynamicRouting:
        return InvokeNode<IDynamicRoutingOptions>(*this, &Self::get_DynamicRouting, flags, result);
    case IRoutingOptions::dispidRoadEditor:
        return InvokeNode<IRoadEditorOptionsDispatch>(*this, &Self::get_RoadEditor, flags, result);
    case IRoutingOptions::dispidRoadMatching:
        return InvokeNode<IRoadMatchingOptions>(*this, &Self::get_RoadMatching, flags, result);
    case IRoutingOptions::dispidIsochrones:
        return InvokeNode<IIsochroneOptions>(*this, &Self::get_Isochrones, flags, result);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const IDrawingOptions* /*tag*/) const noexcept {
    return kDrawingNames;
}
// Late-bound entry of the drawing node. Each case calls the member that an early-bound caller
// would use, so both ways of calling give the same result.
HRESULT CRoutingOptionFacades::DispatchInvoke(const IDrawingOptions* /*tag*/, DISPID id, WORD flags,
                                              DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    using Self = CRoutingOptionFacades;
    switch (id) {
    case IDrawingOptions::dispidEnabled:
        // Enabled takes a route index here, whereas Enabled of the sign and hint nodes has none.
        // The index comes first, followed by the value in a put.
        return InvokeIndexed<VARIANT_BOOL>(*this, &Self::PutRouteEnabled, &Self::GetRouteEnabled,
                                           flags, params, result, argErr, VT_BOOL);
    case IDrawingOptions::dispidStationTexts:
        // VARIANT_BOOL is a 16-bit short, so the member pointers fit InvokeValue<SHORT>. VT_BOOL
        // has to be named in addition, or the type alone could not tell a truth value from a
        // number.
        return InvokeValue<SHORT>(*this, &Self::put_StationTexts, &Self::get_StationTexts, flags,
                                  &params, result, argErr, VT_BOOL);
    case IDrawingOptions::dispidFlags:
        return InvokeValue<SHORT>(*this, &Self::put_Flags, &Self::get_Flags, flags, &params, result,
                                  argErr, VT_BOOL);
    case IDrawingOptions::dispidPolyline:
        return InvokeNode<IPolylineOptions>(*this, &Self::get_Polyline, flags, result);
    case IDrawingOptions::dispidSigns:
        return InvokeNode<ISignOptions>(*this, &Self::get_Signs, flags, result);
    case IDrawingOptions::dispidNavigationHints:
        return InvokeNode<INavigationHintOptions>(*this, &Self::get_NavigationHints, flags, result);
    case IDrawingOptions::dispidCorridor:
        return InvokeNode<IDispatch>(*this, &Self::get_Corridor, flags, result);
    case IDrawingOptions::dispidQuickInfoText: {
        if (IsPut(flags)) {
            // Holds the text converted for this call and frees it on every way out, including the
            // early return. It must therefore live until put_QuickInfoText has returned.
            OwnedVariant text;
            HRESULT hr = DispatchPutValue(params, VT_BSTR, &text.Get(), argErr);
            if (FAILED(hr)) {
                return hr;
            }
            hr = put_QuickInfoText(text.Get().bstrVal);
            return hr;
        }
        // Owns the text until it is given to the result. If the read fails, or the caller wants no
        // result, the string is freed here when the block ends.
        OwnedBstr text;
        const HRESULT hr = get_QuickInfoText(text.Out());
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its old value is the caller's to let go.
            VariantClear(result);
            result->vt = VT_BSTR;
            // Release gives up the ownership, so the string belongs to the result from now on. Get
            // would leave two owners and free the string twice.
            result->bstrVal = text.Release();
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const IPolylineOptions* /*tag*/) const noexcept {
    return kPolylineNames;
}
HRESULT CRoutingOptionFacades::DispatchInvoke(const IPolylineOptions* /*tag*/, DISPID id,
                                              WORD flags, DISPPARAMS& params, VARIANT* result,
                                              UINT* argErr) {
    using Self = CRoutingOptionFacades;
    switch (id) {
    case IPolylineOptions::dispidWidth:
        // The casts spell out the exact signatures wanted. This keeps the member address
        // unambiguous even if other interfaces of this object bring in a put_Width or get_Width
        // with different parameters.
        return InvokeValue<LONG>(*this, static_cast<HRESULT (Self::*)(LONG)>(&Self::put_Width),
                                 static_cast<HRESULT (Self::*)(LONG*)>(&Self::get_Width), flags,
                                 &params, result, argErr);
    case IPolylineOptions::dispidAdditionalWidthForAlternatives:
        return InvokeValue<LONG>(*this, &Self::put_AdditionalWidthForAlternatives,
                                 &Self::get_AdditionalWidthForAlternatives, flags, &params, result,
                                 argErr);
    case IPolylineOptions::dispidColor:
        // Automation callers see the colour as a signed VT_I4. The bits are kept both ways, so a
        // colour with its top bit set reads as a negative number: 0xFF000000 is given back as
        // -16777216.
        return InvokeIndexed<ULONG>(*this, &Self::put_Color, &Self::get_Color, flags, params,
                                    result, argErr, VT_I4);
    case IPolylineOptions::dispidAlphaBlending:
        return InvokeIndexed<LONG>(*this, &Self::put_AlphaBlending, &Self::get_AlphaBlending, flags,
                                   params, result, argErr, VT_I4);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const ISignOptions* /*tag*/) const noexcept {
    return kSignNames;
}
HRESULT CRoutingOptionFacades::DispatchInvoke(const ISignOptions* /*tag*/, DISPID id, WORD flags,
                                              DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    using Self = CRoutingOptionFacades;
    switch (id) {
    case ISignOptions::dispidEnabled:
        return InvokeValue<SHORT>(*this, &Self::PutSignsEnabled, &Self::GetSignsEnabled, flags,
                                  &params, result, argErr, VT_BOOL);
    case ISignOptions::dispidAdditionalSpace:
        return InvokeValue<LONG>(*this, &Self::put_AdditionalSpace, &Self::get_AdditionalSpace,
                                 flags, &params, result, argErr);
    case ISignOptions::dispidCheckSpace:
        return InvokeValue<LONG>(*this, &Self::put_CheckSpace, &Self::get_CheckSpace, flags,
                                 &params, result, argErr);
    // Collects the fourteen arguments by position: 0 to 4 are the LONGs, 5 to 12 the BYTEs, 13 the
    // face name. The font is set only after all of them have been converted, so a bad argument
    // changes nothing. The call stops at the first one that fails, and argErr refers to that one.
    case ISignOptions::dispidPutFont: {
        std::array<LONG, 5> numbers{};
        std::array<BYTE, 8> bytes{};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < numbers.size(); ++i) {
            if (FAILED(hr = LongArg(params, i, numbers.at(i), argErr))) {
                return hr;
            }
        }
        for (UINT i = 0; i < bytes.size(); ++i) {
            // The bytes follow the five LONGs, hence the offset: i = 0 reads position 5 and i = 7
            // reads position 12. The 5 must stay equal to numbers.size().
            if (FAILED(hr = ByteArg(params, 5 + i, bytes.at(i), argErr))) {
                return hr;
            }
        }
        // Owns the converted face name until put_Font has returned, then frees it.
        OwnedVariant face;
        if (FAILED(hr = DispGetParam(&params, 13, VT_BSTR, &face.Get(), argErr))) {
            return hr;
        }
        hr = put_Font(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], bytes[0],
                      bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                      face.Get().bstrVal);
        return hr;
    }
    // Writes the font back into the caller's arguments, at the same positions that put_Font uses.
    // All values are read into locals first, so a failing get_Font leaves the arguments untouched.
    case ISignOptions::dispidGetFont: {
        std::array<LONG, 5> numbers{};
        std::array<BYTE, 8> bytes{};
        OwnedBstr face;
        HRESULT hr = get_Font(&numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4],
                              &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5],
                              &bytes[6], &bytes[7], face.Out());
        if (FAILED(hr)) {
            return hr;
        }
        // One variant carries each value in turn. It owns nothing at any time, so it needs no
        // clearing between the rounds.
        VARIANT out;
        // The loops and the last step run only while hr is a success. The first argument that
        // cannot be set ends the work and its code is returned; arguments before it have already
        // been written.
        for (UINT i = 0; i < numbers.size() && SUCCEEDED(hr); ++i) {
            out.vt = VT_I4;
            out.lVal = numbers.at(i);
            hr = DispatchSetOutArgument(params, i, out, argErr);
        }
        for (UINT i = 0; i < bytes.size() && SUCCEEDED(hr); ++i) {
            out.vt = VT_UI1;
            out.bVal = bytes.at(i);
            hr = DispatchSetOutArgument(params, 5 + i, out, argErr);
        }
        if (SUCCEEDED(hr)) {
            out.vt = VT_BSTR;
            // Get only lends the string: face remains the owner and frees it when the block ends.
            // Clearing out here would free it a second time.
            out.bstrVal = face.Get();
            hr = DispatchSetOutArgument(params, 13, out, argErr);
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const INavigationHintOptions* /*tag*/) const noexcept {
    return kNavigationHintNames;
}
HRESULT CRoutingOptionFacades::DispatchInvoke(const INavigationHintOptions* /*tag*/, DISPID id,
                                              WORD flags, DISPPARAMS& params, VARIANT* result,
                                              UINT* argErr) {
    using Self = CRoutingOptionFacades;
    switch (id) {
    case INavigationHintOptions::dispidEnabled:
        // The switch is read and written through the pair that treats all routes as one, so it
        // takes no index, unlike Enabled on the drawing node.
        return InvokeValue<SHORT>(*this, &Self::PutHintsEnabled, &Self::GetHintsEnabled, flags,
                                  &params, result, argErr, VT_BOOL);
    case INavigationHintOptions::dispidColored:
        return InvokeValue<SHORT>(*this, &Self::put_Colored, &Self::get_Colored, flags, &params,
                                  result, argErr, VT_BOOL);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The road editor node offers no members: every name and id is unknown.
std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const IRoadEditorOptionsDispatch* /*tag*/) const noexcept {
    // With an empty table there is no id to give out, which agrees with DispatchInvoke below
    // refusing any id.
    return {};
}
HRESULT CRoutingOptionFacades::DispatchInvoke(const IRoadEditorOptionsDispatch* /*tag*/,
                                              DISPID /*id*/, WORD /*flags*/, DISPPARAMS& /*params*/,
                                              VARIANT* /*result*/, UINT* /*argErr*/) {
    return DISP_E_MEMBERNOTFOUND;
}

std::span<const DispatchName>
CRoutingOptionFacades::DispatchNames(const IRoadMatchingOptions* /*tag*/) const noexcept {
    return kRoadMatchingNames;
}
HRESULT CRoutingOptionFacades::DispatchInvoke(const IRoadMatchingOptions* /*tag*/, DISPID id,
                                              WORD flags, DISPPARAMS& params, VARIANT* result,
                                              UINT* argErr) {
    using Self = CRoutingOptionFacades;
    // The node has a single member, so one comparison takes the place of the switch used by the
    // other nodes. Another name in kRoadMatchingNames would need its own case here.
    if (id != IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints) {
        return DISP_E_MEMBERNOTFOUND;
    }
    return InvokeValue<LONG>(*this, &Self::put_MinimalDistanceForTrailPoints,
                             &Self::get_MinimalDistanceForTrailPoints, flags, &params, result,
                             argErr);
}

// ---- late-bound calls handed to the route ----

HRESULT CRoutingOptionFacades::ForwardNames(const ILinkingOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<ILinkingOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const ILinkingOptions* /*tag*/, DISPID id, WORD flags,
                                             DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return ForwardInvokeTo<ILinkingOptions>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const ITimeOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<ITimeOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const ITimeOptions* /*tag*/, DISPID id, WORD flags,
                                             DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    // Two members of this node are caught before they reach the route, because the facade serves
    // them. Late-bound and early-bound calls thus take the same path. This works as long as the
    // route resolves the two names to the ids declared in ITimeOptions.
    if (id == ITimeOptions::dispidUseOptimizedTimeFactor) {
        LONG costPerKm = 0;
        LONG costPerHour = 0;
        // Cost per kilometre is argument 0 and cost per hour argument 1. The second is read only
        // if the first was converted, so argErr keeps pointing to the first bad one. The caller's
        // result is not written, as the method returns no value.
        HRESULT hr = LongArg(params, 0, costPerKm, argErr);
        if (SUCCEEDED(hr)) {
            hr = LongArg(params, 1, costPerHour, argErr);
        }
        return FAILED(hr) ? hr : UseOptimizedTimeFactor(costPerKm, costPerHour);
    }
    if (id == ITimeOptions::dispidTimeFactor) {
        using Self = CRoutingOptionFacades;
        // The casts name the signatures of the plain LONG property, so the address is clear even
        // where the name is overloaded. The call then goes to the facade's time factor through
        // put_TimeFactor or get_TimeFactor.
        return InvokeValue<LONG>(*this, static_cast<HRESULT (Self::*)(LONG)>(&Self::put_TimeFactor),
                                 static_cast<HRESULT (Self::*)(LONG*)>(&Self::get_TimeFactor),
                                 flags, &params, result, argErr);
    }
    return ForwardInvokeTo<ITimeOptions>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const IVehicle* /*tag*/, LPOLESTR* names, UINT count,
                                            DISPID* ids) {
    return ForwardNamesTo<IVehicle>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const IVehicle* /*tag*/, DISPID id, WORD flags,
                                             DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return ForwardInvokeTo<IVehicle>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const IRoadNetworkOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<IRoadNetworkOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const IRoadNetworkOptions* /*tag*/, DISPID id,
                                             WORD flags, DISPPARAMS& params, VARIANT* result,
                                             UINT* argErr) {
    return ForwardInvokeTo<IRoadNetworkOptions>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const IDrivingOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<IDrivingOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const IDrivingOptions* /*tag*/, DISPID id, WORD flags,
                                             DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return ForwardInvokeTo<IDrivingOptions>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const ITollDispatch* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<ITollDispatch>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const ITollDispatch* /*tag*/, DISPID id, WORD flags,
                                             DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return ForwardInvokeTo<ITollDispatch>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const IDynamicRoutingOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<IDynamicRoutingOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const IDynamicRoutingOptions* /*tag*/, DISPID id,
                                             WORD flags, DISPPARAMS& params, VARIANT* result,
                                             UINT* argErr) {
    using Self = CRoutingOptionFacades;
    // These two ids are caught because each is only half of the pair the route stores. The members
    // called here read the other half and write it back, and an early-bound caller goes through
    // the same ones. The remaining ids of the node are passed on.
    if (id == IDynamicRoutingOptions::dispidTravelIntervalCount) {
        return InvokeValue<LONG>(*this, &Self::put_TravelIntervalCount,
                                 &Self::get_TravelIntervalCount, flags, &params, result, argErr);
    }
    if (id == IDynamicRoutingOptions::dispidStartTravelIntervalAtMidnight) {
        // SHORT with VT_BOOL again marks a truth value: a script gets True or False here, not -1
        // or 0 as a number.
        return InvokeValue<SHORT>(*this, &Self::put_StartTravelIntervalAtMidnight,
                                  &Self::get_StartTravelIntervalAtMidnight, flags, &params, result,
                                  argErr, VT_BOOL);
    }
    return ForwardInvokeTo<IDynamicRoutingOptions>(id, flags, params, result, argErr);
}
HRESULT CRoutingOptionFacades::ForwardNames(const IIsochroneOptions* /*tag*/, LPOLESTR* names,
                                            UINT count, DISPID* ids) {
    return ForwardNamesTo<IIsochroneOptions>(names, count, ids);
}
HRESULT CRoutingOptionFacades::ForwardInvoke(const IIsochroneOptions* /*tag*/, DISPID id,
                                             WORD flags, DISPPARAMS& params, VARIANT* result,
                                             UINT* argErr) {
    return ForwardInvokeTo<IIsochroneOptions>(id, flags, params, result, argErr);
}

} // namespace rtg
