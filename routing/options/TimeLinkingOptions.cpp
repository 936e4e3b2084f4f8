// The dispatch entry point of the route options (IRoutingOptions), the linking and time
// options as dual interfaces over the native options, and the internal A* aggressiveness.

#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/options/OptionTemplates.h"

#include <limits>

namespace rtg {

namespace {

// Both ends of the range are allowed: 0 and 100 pass, -1 and 101 do not. The refusal text in
// put_ForceShortestTimeFactorTreshold spells the range out as words, so a new limit has to be
// entered there too.
constexpr int16_t kMaxForceShortestTreshold = 100;

// An entry here needs its own branch in the DispatchInvoke overload for IRoutingOptions, or its id
// ends in DISP_E_MEMBERNOTFOUND. Drawing is listed although a read of it answers E_NOTIMPL, so the
// name has an id while the property has no value.
const DispatchName kRoutingNames[] = {
    {u"Drawing", IRoutingOptions::dispidDrawing},
    {u"Linking", IRoutingOptions::dispidLinking},
    {u"RoadNetwork", IRoutingOptions::dispidRoadNetwork},
    {u"Time", IRoutingOptions::dispidTime},
    {u"Vehicle", IRoutingOptions::dispidVehicle},
    {u"Toll", IRoutingOptions::dispidToll},
    {u"DynamicRouting", IRoutingOptions::dispidDynamicRouting},
    {u"RoadEditor", IRoutingOptions::dispidRoadEditor},
    {u"RoadMatching", IRoutingOptions::dispidRoadMatching},
    {u"Isochrones", IRoutingOptions::dispidIsochrones},
};

const DispatchName kLinkingNames[] = {
    {u"MaximumLinkRadius", ILinkingOptions::dispidMaximumLinkRadius},
    {u"ToleranceRadiusForHighwayLinking", ILinkingOptions::dispidToleranceRadiusForHighwayLinking},
};

// UseOptimizedTimeFactor has an id here, but both its method and its dispatch branch answer
// E_NOTIMPL.
const DispatchName kTimeNames[] = {
    {u"TimeFactor", ITimeOptions::dispidTimeFactor},
    {u"UseOptimizedTimeFactor", ITimeOptions::dispidUseOptimizedTimeFactor},
    {u"ForceShortestTimeFactorTreshold", ITimeOptions::dispidForceShortestTimeFactorTreshold},
    {u"DateTime", ITimeOptions::dispidDateTime},
    {u"DateTimeIsStart", ITimeOptions::dispidDateTimeIsStart},
};

} // namespace

// --- IRoutingOptions ------------------------------------------------------------------------

namespace {

// Another interface of the same object, with one reference added.
template <class I> HRESULT HandOut(IUnknown* self, REFIID iid, I** out) {
    // The out pointer is checked before it is cleared, and cleared before the query, so a failed
    // query leaves the caller with null rather than an old pointer. On success the caller owns the
    // added reference and has to release it.
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return self->QueryInterface(iid, reinterpret_cast<void**>(out));
}

} // namespace

// DispatchInvoke answers E_NOTIMPL for dispidDrawing on its own, without calling this getter, so a
// change has to be made in both places.
HRESULT CRouteOptions::get_Drawing(IDispatch** /*drawing*/) {
    return E_NOTIMPL;
}

// As with the getters that follow, the query goes through GetUnknown and not through a new object:
// the options reached by the different interfaces are the same state under the same lock.
HRESULT CRouteOptions::get_Linking(ILinkingOptions** linking) {
    return HandOut(GetUnknown(), IID_ILinkingOptions, linking);
}

HRESULT CRouteOptions::get_RoadNetwork(IRoadNetworkOptions** roadNetwork) {
    return HandOut(GetUnknown(), IID_IRoadNetworkOptions, roadNetwork);
}

HRESULT CRouteOptions::get_Time(ITimeOptions** time) {
    return HandOut(GetUnknown(), IID_ITimeOptions, time);
}

HRESULT CRouteOptions::get_Vehicle(IVehicle** vehicle) {
    return HandOut(GetUnknown(), IID_IVehicle, vehicle);
}

HRESULT CRouteOptions::get_Toll(ITollDispatch** toll) {
    return HandOut(GetUnknown(), IID_ITollDispatch, toll);
}

HRESULT CRouteOptions::get_DynamicRouting(IDynamicRoutingOptions** dynamicRouting) {
    return HandOut(GetUnknown(), IID_IDynamicRoutingOptions, dynamicRouting);
}

HRESULT CRouteOptions::get_RoadEditor(IRoadEditorOptionsDispatch** roadEditor) {
    return HandOut(GetUnknown(), IID_IRoadEditorOptionsDispatch, roadEditor);
}

HRESULT CRouteOptions::get_RoadMatching(IRoadMatchingOptions** roadMatching) {
    return HandOut(GetUnknown(), IID_IRoadMatchingOptions, roadMatching);
}

HRESULT CRouteOptions::get_Isochrones(IIsochroneOptions** isochrones) {
    return HandOut(GetUnknown(), IID_IIsochroneOptions, isochrones);
}

// The unnamed pointer serves only to pick the overload by its type, since this class implements
// several dispatch interfaces; its value is not read. The span points at a static array and so
// stays valid.
std::span<const DispatchName>
CRouteOptions::DispatchNames(const IRoutingOptions* /*tag*/) const noexcept {
    return kRoutingNames;
}

// Late-bound access to the sub-interfaces. The id selects an interface id, one query fetches that
// interface, and the reference it adds ends either in result or in a Release.
HRESULT CRouteOptions::DispatchInvoke(const IRoutingOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& /*params*/, VARIANT* result, UINT* /*argErr*/) {
    // The flag is tested as a bit, because callers may combine DISPATCH_PROPERTYGET with
    // DISPATCH_METHOD. A put alone is refused: the sub-interfaces can be read but not replaced.
    if ((flags & DISPATCH_PROPERTYGET) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // This test stands after the flag test, so a read of Drawing gives E_NOTIMPL while a put to it
    // gives DISP_E_MEMBERNOTFOUND.
    if (id == IRoutingOptions::dispidDrawing) {
        return E_NOTIMPL;
    }
    IID iid{};
    switch (id) {
    case IRoutingOptions::dispidLinking:
        iid = IID_ILinkingOptions;
        break;
    case IRoutingOptions::dispidRoadNetwork:
        iid = IID_IRoadNetworkOptions;
        break;
    case IRoutingOptions::dispidTime:
        iid = IID_ITimeOptions;
        break;
    case IRoutingOptions::dispidVehicle:
        iid = IID_IVehicle;
        break;
    case IRoutingOptions::dispidToll:
        iid = IID_ITollDispatch;
        break;
    case IRoutingOptions::dispidDynamicRouting:
        iid = IID_IDynamicRoutingOptions;
        break;
    case IRoutingOptions::dispidRoadEditor:
        iid = IID_IRoadEditorOptionsDispatch;
        break;
    case IRoutingOptions::dispidRoadMatching:
        iid = IID_IRoadMatchingOptions;
        break;
    case IRoutingOptions::dispidIsochrones:
        iid = IID_IIsochroneOptions;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // The query writes straight into an IDispatch pointer, so each interface id chosen above has
    // to belong to an interface that derives from IDispatch. One that does not would be handed out
    // under VT_DISPATCH with the wrong method table.
    IDispatch* facet = nullptr;
    // Fetched before result is touched: if the query fails, there is no reference to release and
    // the caller's variant still has its earlier value.
    const HRESULT hr = GetUnknown()->QueryInterface(iid, reinterpret_cast<void**>(&facet));
    if (FAILED(hr)) {
        return hr;
    }
    // A caller may pass no result. The query has added a reference by then, which would leak
    // without this Release.
    if (result == nullptr) {
        facet->Release();
        return S_OK;
    }
    // The caller's result is replaced: its previous value is ours to release first.
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = facet; // the result owns the reference
    return S_OK;
}

// --- ILinkingOptions ------------------------------------------------------------------------

HRESULT CRouteOptions::put_MaximumLinkRadius(LONG meters) {
    {
        // The lock covers just this block and is gone before put_MaxLinkRad is called; it is taken
        // again below to store the value.
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // The comparison is with the radius kept for this interface, not with the native option.
        // S_FALSE is a success code, so an unchanged radius is no error to the caller, and the
        // native setter is not reached.
        if (meters == m_DispMaximumLinkRadius) {
            return S_FALSE;
        }
    }
    // MaxLinkRad takes metres as a negative number. The most negative radius cannot be negated;
    // the largest value is as far out of range and gets the same refusal.
    const LONG negated =
        meters == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -meters;
    // A radius of 500 goes on as -500. For -2147483648 the negation would overflow a LONG, so
    // 2147483647 is passed instead.
    const HRESULT result = put_MaxLinkRad(negated);
    // The kept value follows the native setter: a refused radius is not stored, so the getter goes
    // on reporting the last accepted one. SUCCEEDED also lets S_FALSE through.
    if (SUCCEEDED(result)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispMaximumLinkRadius = meters;
    }
    return result;
}

// Reports the metres as the caller gave them, with their own sign, so the negated native form does
// not have to be turned back.
HRESULT CRouteOptions::get_MaximumLinkRadius(LONG* meters) {
    if (meters == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *meters = m_DispMaximumLinkRadius;
    return S_OK;
}

// Works like put_MaximumLinkRadius, but without a change of sign: the radius goes to the native
// setter for section 0, the default set, and is kept here after success.
HRESULT CRouteOptions::put_ToleranceRadiusForHighwayLinking(LONG radius) {
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        if (radius == m_DispToleranceRadius) {
            return S_FALSE;
        }
    }
    const HRESULT result = put_HighwaySelrad(0, radius);
    if (SUCCEEDED(result)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispToleranceRadius = radius;
    }
    return result;
}

HRESULT CRouteOptions::get_ToleranceRadiusForHighwayLinking(LONG* radius) {
    if (radius == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *radius = m_DispToleranceRadius;
    return S_OK;
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const ILinkingOptions* /*tag*/) const noexcept {
    return kLinkingNames;
}

// The accessors passed on take the lock themselves, so none is held here. An id without a branch
// is refused before the flags or arguments are looked at.
HRESULT CRouteOptions::DispatchInvoke(const ILinkingOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    switch (id) {
    case ILinkingOptions::dispidMaximumLinkRadius:
        return InvokeValue<LONG, Self>(*this, &Self::put_MaximumLinkRadius,
                                       &Self::get_MaximumLinkRadius, flags, params, result, argErr);
    case ILinkingOptions::dispidToleranceRadiusForHighwayLinking:
        return InvokeValue<LONG, Self>(*this, &Self::put_ToleranceRadiusForHighwayLinking,
                                       &Self::get_ToleranceRadiusForHighwayLinking, flags, params,
                                       result, argErr);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- ITimeOptions ---------------------------------------------------------------------------

HRESULT CRouteOptions::put_TimeFactor(LONG factor) {
    // The two-argument overload does the native work for section 0, the default set. There is no
    // early exit for an equal factor here, so the native setter sees each put.
    const HRESULT result = put_TimeFactor(0, factor);
    // Stored after success, because get_TimeFactor answers from m_DispTimeFactor and must not
    // report a refused factor.
    if (SUCCEEDED(result)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispTimeFactor = factor;
    }
    return result;
}

HRESULT CRouteOptions::get_TimeFactor(LONG* factor) {
    if (factor == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *factor = m_DispTimeFactor;
    return S_OK;
}

HRESULT CRouteOptions::UseOptimizedTimeFactor(LONG /*costPerKM*/, LONG /*costPerHour*/) {
    return E_NOTIMPL;
}

HRESULT CRouteOptions::put_ForceShortestTimeFactorTreshold(SHORT treshold) {
    // Checked before PutNative is entered; the result decides whether it receives a refusal text
    // or null.
    const bool valid = treshold >= 0 && treshold <= kMaxForceShortestTreshold;
    // Unlike the other time options, this one has no separate copy for the dual interface: setter
    // and getter work on m_General directly. The interface id passed along is that of
    // IDrivingOptions, not ITimeOptions.
    return PutNative(
        u"put_ForceShortestTimeFactorTreshold", IID_IDrivingOptions,
        valid ? nullptr : u"Incorrect value (0..100)", true,
        [&] { return SetOption(m_General.ForceShortestTimeFactorTreshold, treshold) == S_OK; });
}

HRESULT CRouteOptions::get_ForceShortestTimeFactorTreshold(SHORT* treshold) {
    if (treshold == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_ForceShortestTimeFactorTreshold", IID_IDrivingOptions,
                     [&] { *treshold = m_General.ForceShortestTimeFactorTreshold; });
}

// The native setter takes the date and its meaning as a pair, while this interface has a property
// for each. Each of the two setters therefore adds the half that is kept and sends both.
HRESULT CRouteOptions::put_DateTime(DATE dateTime) {
    VARIANT_BOOL isStart = VARIANT_TRUE;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // Copied out under the lock, so that the native call below can run after the lock has been
        // released.
        isStart = m_DispDateTimeIsStart;
    }
    const HRESULT result = put_DateTime(dateTime, isStart);
    if (SUCCEEDED(result)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // Just the date is stored; the flag sent with it came from m_DispDateTimeIsStart and has
        // not changed. With a kept flag of VARIANT_FALSE, a new date goes out as (date,
        // VARIANT_FALSE).
        m_DispDateTime = dateTime;
    }
    return result;
}

HRESULT CRouteOptions::get_DateTime(DATE* dateTime) {
    if (dateTime == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *dateTime = m_DispDateTime;
    return S_OK;
}

// The counterpart of the one-argument put_DateTime: it sends the kept date again with the new
// flag, and a refusal of the pair leaves the old flag in place.
HRESULT CRouteOptions::put_DateTimeIsStart(VARIANT_BOOL isStart) {
    DATE dateTime = 0.0;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        dateTime = m_DispDateTime;
    }
    const HRESULT result = put_DateTime(dateTime, isStart);
    if (SUCCEEDED(result)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispDateTimeIsStart = isStart;
    }
    return result;
}

HRESULT CRouteOptions::get_DateTimeIsStart(VARIANT_BOOL* isStart) {
    if (isStart == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *isStart = m_DispDateTimeIsStart;
    return S_OK;
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const ITimeOptions* /*tag*/) const noexcept {
    return kTimeNames;
}

HRESULT CRouteOptions::DispatchInvoke(const ITimeOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    switch (id) {
    case ITimeOptions::dispidTimeFactor:
        return InvokeValue<LONG, Self>(*this, &Self::put_TimeFactor, &Self::get_TimeFactor, flags,
                                       params, result, argErr);
    // Answered before the flags and arguments are examined, so the reply is the same for a call, a
    // read or a put.
    case ITimeOptions::dispidUseOptimizedTimeFactor:
        return E_NOTIMPL;
    case ITimeOptions::dispidForceShortestTimeFactorTreshold:
        return InvokeValue<SHORT, Self>(*this, &Self::put_ForceShortestTimeFactorTreshold,
                                        &Self::get_ForceShortestTimeFactorTreshold, flags, params,
                                        result, argErr);
    case ITimeOptions::dispidDateTime:
        // DATE is a double underneath, so the C++ type cannot tell a date from a plain number;
        // VT_DATE carries that difference.
        return InvokeValue<DOUBLE, Self>(*this, &Self::put_DateTime, &Self::get_DateTime, flags,
                                         params, result, argErr, VT_DATE);
    case ITimeOptions::dispidDateTimeIsStart:
        // VARIANT_BOOL is a SHORT, hence the SHORT accessors together with VT_BOOL.
        return InvokeValue<SHORT, Self>(*this, &Self::put_DateTimeIsStart,
                                        &Self::get_DateTimeIsStart, flags, params, result, argErr,
                                        VT_BOOL);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- _IInternalOptions ----------------------------------------------------------------------

HRESULT CRouteOptions::put_AStarAggressiveness(DOUBLE value) {
    // The null stands where other setters hand over a refusal text, so no range is checked here.
    // The value goes to m_General through SetOption.
    return PutNative(u"put_AStarAggressiveness", IID_IRouteOptions, nullptr, true,
                     [&] { return SetOption(m_General.AStarAggressiveness, value) == S_OK; });
}

HRESULT CRouteOptions::get_AStarAggressiveness(DOUBLE* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    // The null test has to come first, because the lambda writes straight through the caller's
    // pointer.
    return GetNative(u"get_AStarAggressiveness", IID_IRouteOptions,
                     [&] { *value = m_General.AStarAggressiveness; });
}

} // namespace rtg
