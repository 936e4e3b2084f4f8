/*
 * Runs route calculations for one route of its own on the route lister and offers them to hosts
 * through a COM facade, called directly or by name through DispatchInvoke. Interface members work
 * inside Guard, which turns a throw into error info; members that start work use GuardInitialized,
 * which also takes m_lock, creates the route on first use and claims m_busyTask. The lister
 * answers through the sink methods: with m_waiting set they store the result and wake the blocked
 * member, otherwise they end the task and raise an event. ConnectRouteLister must supply a model
 * before anything can be calculated.
 */
#include "routing/lister/view/RoutingDispatch.h"

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/lister/view/RoutingRecordSet.h"

#include <string>
#include <type_traits>
#include <vector>

namespace rtg {

namespace {

// Source name put into the error info that PlainError and ReportMemberFault report.
constexpr const char16_t* kSource = u"Cartavion5.Routing.View";
// Reported with E_FAIL when a member wants to start a task while m_busyTask still holds another
// one.
constexpr const char16_t* kBusy = u"Routing currently busy!";
// The completion of a connection check whose point the linker moved.
constexpr HRESULT kConnectionMoved = 1;
// The host events are raised with the user's default locale.
constexpr LCID kEventLocale = LOCALE_USER_DEFAULT;

// Reports the error and leaves m_busyTask and m_waiting as they are. That is what a kBusy refusal
// needs: ReportDispatchError would mark the running task of somebody else as ended.
HRESULT PlainError(const char16_t* text, HRESULT hr, REFIID iid = IID_IRoutingDispatch) {
    return ReportErrorInfo(hr, iid, kSource, text);
}

// Arguments of Invoke (position 0 is the method's first argument).
HRESULT LongArg(DISPPARAMS& params, UINT position, LONG& out, UINT* argErr) {
    // The argument is converted to a 32-bit integer, so a host may pass the string "3" and get 3.
    // On failure out keeps its value and argErr receives the position of the offending argument. A
    // VT_I4 result owns nothing, so v needs no clearing.
    VARIANT v;
    const HRESULT hr = DispGetParam(&params, position, VT_I4, &v, argErr);
    if (SUCCEEDED(hr)) {
        out = v.lVal;
    }
    return hr;
}

// Same conversion as LongArg, to VT_BOOL: a host that passes the integer 1 ends up with
// VARIANT_TRUE (-1). This matters to members such as CalcRoute, which compare with VARIANT_TRUE
// exactly.
HRESULT BoolArg(DISPPARAMS& params, UINT position, VARIANT_BOOL& out, UINT* argErr) {
    VARIANT v;
    const HRESULT hr = DispGetParam(&params, position, VT_BOOL, &v, argErr);
    if (SUCCEEDED(hr)) {
        out = v.boolVal;
    }
    return hr;
}

// A host that ignores the return value passes a null result, and nothing is written then. The
// variant is initialised rather than cleared because it is an output whose former content has no
// meaning. VT_BOOL fills the 16-bit member and any other type the 32-bit one, so vt has to be
// VT_BOOL or a type stored in lVal.
void SetResult(VARIANT* result, VARTYPE vt, LONG value) {
    if (result == nullptr) {
        return;
    }
    VariantInit(result);
    result->vt = vt;
    if (vt == VT_BOOL) {
        result->boolVal = static_cast<VARIANT_BOOL>(value);
    } else {
        result->lVal = value;
    }
}

// to_string yields digits and perhaps a minus sign, which are ASCII, so widening char by char
// gives correct UTF-16: -12 becomes u"-12".
std::u16string Utf16Number(LONG value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

// Event arguments, in the order of the event's declaration.
VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Like Bool, the variant owns no memory, so it makes no difference whether it is cleared later.
VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The variant owns the new string. RaiseEvent frees it after the event, so the result should go
// there or be cleared by the caller. Null text becomes an empty string.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text != nullptr ? text : u"");
    return v;
}

// A copy of value that the event arguments own.
VARIANT Copy(const VARIANT& value) {
    VARIANT v;
    // VariantCopy clears its destination before it writes, so the destination must be initialised;
    // with random content in vt it could free a pointer that was never allocated.
    VariantInit(&v);
    VariantCopy(&v, &value);
    return v;
}

// Both put kinds count, because a Basic host assigning an object with Set sends
// DISPATCH_PROPERTYPUTREF, while a plain assignment sends DISPATCH_PROPERTYPUT.
bool IsPut(WORD flags) {
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// The view's two sign colour arrays, which the caller frees, freed on every way out.
struct SignColorArrays {
    // texts and backs run in parallel: entry i of both belongs to road type i, and count is the
    // length of either. Before a Read they are null, which CoTaskMemFree accepts.
    ULONG* texts = nullptr;
    ULONG* backs = nullptr;
    LONG count = 0;

    SignColorArrays() = default;
    // A copy would hold the same two pointers, and the second destructor would free them again.
    SignColorArrays(const SignColorArrays&) = delete;
    SignColorArrays& operator=(const SignColorArrays&) = delete;
    ~SignColorArrays() {
        CoTaskMemFree(texts);
        CoTaskMemFree(backs);
    }
    // Meant to be called once per object: another call would overwrite the pointers without
    // freeing the arrays they hold.
    HRESULT Read(IRoutingView3& view) { return view.get_SignColors(&texts, &backs, &count); }
};

// The facade's reporting of a throw: its member's own text (the source's name) when it has
// one, else the caught description, always under the view's source name and with E_FAIL.
HRESULT ReportMemberFault(const com::ErrorSource& source, HRESULT /*code*/,
                          const OLECHAR* caught) noexcept {
    return ReportErrorInfo(E_FAIL, source.iid, kSource,
                           source.name != nullptr ? source.name : caught);
}
constexpr com::ErrorReporting kMemberFaults{&ReportMemberFault, &ReportMemberFault};

} // namespace

// Runs body and lets com::Guarded turn an exception into an HRESULT with error info. text is the
// message for a throw; null lets the caught description through instead. endsTask is for members
// that claim a task: without the reset, a throw would leave m_busyTask set and later calculations
// would be answered with kBusy. A failed HRESULT returned by body passes through unchanged, so
// body itself has to end the task in that case.
template <typename Body>
HRESULT CRoutingDispatch::Guard(const char16_t* text, bool endsTask, REFIID iid,
                                Body&& body) noexcept {
    return com::Guarded(com::ErrorSource{iid, text, E_FAIL, &kMemberFaults}, [&]() -> HRESULT {
        try {
            return body();
        } catch (...) {
            // Like a reported failure, a throw ends the calculation this member started; the
            // guard reports it.
            if (endsTask) {
                m_waiting = false;
                m_busyTask = dtNone;
            }
            throw;
        }
    });
}

// The lock is taken before EnsureInitialized, so two first calls from different threads cannot
// both create the route, and it stays held while body runs, including any wait for the lister. An
// asynchronous task does not keep it: CalcRouteAsync returns at once, and a CalcDistance that
// follows gets the lock but is refused with kBusy.
template <typename Body>
HRESULT CRoutingDispatch::GuardInitialized(const char16_t* text, bool endsTask, REFIID iid,
                                           EDispatchTask task, Body&& body) noexcept {
    return Guard(text, endsTask, iid, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        const HRESULT hr = EnsureInitialized(task);
        if (FAILED(hr)) {
            return hr;
        }
        // A body that takes the lock as its parameter can release it before it ends;
        // CalcTimeFactor does so. Bodies without a parameter keep it to their end.
        if constexpr (std::is_invocable_v<Body&, CSyncLock&>) {
            return body(lock);
        } else {
            return body();
        }
    });
}

// get_RouteList writes the name between double quotes into the query text, so a name containing a
// quote would end the string early: with A"B the parser would see the route A followed by stray
// text. Control characters (below 0x20, and 0x7F) are refused as well. The length is counted in
// UTF-16 units, and an empty name passes.
bool RouteNameFitsQuery(const std::u16string& name) {
    if (name.size() > kMaxRouteNameInQuery) {
        return false;
    }
    for (const char16_t c : name) {
        if (c == u'"' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

namespace {

// The names a late-bound host can ask for. An entry needs a case in DispatchInvoke with the same
// id, otherwise the name resolves and the call then ends in DISP_E_MEMBERNOTFOUND. CalcDistance,
// for example, has neither and is reached through the interface.
const DispatchName kNames[] = {
    {u"CalcRoute", routingdispid::CalcRoute},
    {u"NumRoutes", routingdispid::NumRoutes},
    {u"Stations", routingdispid::Stations},
    {u"DrawRoute", routingdispid::DrawRoute},
    {u"DrawStations", routingdispid::DrawStations},
    {u"DrawFlags", routingdispid::DrawFlags},
    {u"DrawSigns", routingdispid::DrawSigns},
    {u"DrawCorridorObjects", routingdispid::DrawCorridorObjects},
    {u"RouteExpansion", routingdispid::RouteExpansion},
    {u"AltRouteExpansion", routingdispid::AltRouteExpansion},
    {u"RouteColor", routingdispid::RouteColor},
    {u"CancelRouting", routingdispid::CancelRouting},
    {u"CalcRouteAsync", routingdispid::CalcRouteAsync},
    {u"ResetRoute", routingdispid::ResetRoute},
    {u"RouteList", routingdispid::RouteList},
};

} // namespace

CRoutingDispatch::CRoutingDispatch()
    : m_events(static_cast<IConnectionPointContainer*>(this), IID_IRoutingDispatchEvents) {}

CRoutingDispatch::~CRoutingDispatch() = default;

// ---- connection and initialisation ----

void CRoutingDispatch::ReleaseRouting() {
    // Unadvising and destroying the route go through the lister, so they come before m_routeLister
    // is reset. They depend on m_initialized, which InitializeRouting sets as its last step; a
    // route the view refuses is destroyed by InitializeRouting itself. Calling this again is
    // harmless, since the pointers are then empty and the flag is false.
    if (m_initialized && m_routeLister) {
        ComPtr<IConnectionPointContainer> container;
        if (SUCCEEDED(m_routeLister->QueryInterface(IID_IConnectionPointContainer,
                                                    container.PutVoid()))) {
            ComPtr<IConnectionPoint> point;
            if (SUCCEEDED(container->FindConnectionPoint(IID_IProgressCtrl,
                                                         point.ReleaseAndGetAddressOf()))) {
                // A cookie is valid for the connection point that issued it: m_progressCookie
                // belongs to the IProgressCtrl point, m_eventsCookie to the IRouteListerEvents11
                // point. Exchanged, they would end the wrong connection or none.
                point->Unadvise(m_progressCookie);
            }
            if (SUCCEEDED(container->FindConnectionPoint(IID_IRouteListerEvents11,
                                                         point.ReleaseAndGetAddressOf()))) {
                point->Unadvise(m_eventsCookie);
            }
        }
        if (m_route) {
            m_routeLister->DestroyRoute(m_route.Get(), TRUE, 0);
        }
    }
    // A host that called get_Stations may keep the collection longer than the facade does. With
    // the sink still set, a later change in it would call OnStationsChanged on a facade that has
    // let go of its route or no longer exists.
    if (m_ownStations != nullptr) {
        m_ownStations->SetSink(nullptr);
        m_ownStations = nullptr;
    }
    m_stations.Reset();
    m_drivingOptions.Reset();
    m_routeOptions.Reset();
    m_route.Reset();
    m_view = nullptr;
    m_routeLister.Reset();
    m_initialized = false;
}

// Lets go of the old lister first and then takes the new model, if there is one; a null model
// therefore just disconnects. No route is created here: m_initialized stays false and the first
// member that needs the route triggers InitializeRouting.
void CRoutingDispatch::ConnectRouteLister(IRoutingView3* view, IUnknown* model) {
    CSyncLock lock(m_lock);
    lock.Lock(INFINITE);
    ReleaseRouting();
    if (model != nullptr) {
        m_timeFactor = -1;
        m_waiting = false;
        m_busyTask = dtNone;
        m_numRoutes = 0;
        // m_view is set together with m_routeLister. A model without IRouteLister15 leaves both
        // empty, and members that need the route then fail in InitializeRouting until another
        // model is connected.
        if (SUCCEEDED(model->QueryInterface(IID_IRouteLister15, m_routeLister.PutVoid()))) {
            m_view = view;
            m_view->put_DrawSymbol(ervDrawAlways, VARIANT_TRUE);
        }
    }
    m_initialized = false;
}

void CRoutingDispatch::DisconnectFacade() {
    {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        ReleaseRouting();
    }
    // Runs after the block has released m_lock, because letting go of the host's sinks can run
    // host code, which should not meet a locked facade.
    m_events.Disconnect();
}

// Claims the facade for task, then sets the route up if that has not happened yet. The atomic
// exchange moves m_busyTask from dtNone to task in one step, so of two starters one wins and the
// other gets kBusy. Passing dtNone claims nothing and is not refused: while dtRouteAsync runs,
// put_TouristicFactor goes through but CalcDistance does not. A successful claim outlives this
// call, until the lister's answer, a reported failure, a throw or CancelRouting ends it.
HRESULT CRoutingDispatch::EnsureInitialized(EDispatchTask task) {
    EDispatchTask idle = dtNone;
    const bool started = m_busyTask.compare_exchange_strong(idle, task) && task != dtNone;
    if (!started && task != dtNone) {
        return PlainError(kBusy, E_FAIL);
    }
    if (m_initialized) {
        return S_OK;
    }
    const HRESULT hr = Guard(u"Routing via IRoutingDispatch couldn't be initialized!", false,
                             [&] { return InitializeRouting(); });
    // A failed initialisation leaves the facade idle when this call made it busy.
    if (FAILED(hr) && started) {
        m_busyTask = dtNone;
    }
    return hr;
}

HRESULT CRoutingDispatch::InitializeRouting() {
    // Both are empty after ReleaseRouting, so a facade whose view or model was taken away fails
    // here instead of calling through null.
    if (!m_routeLister || m_view == nullptr) {
        return E_FAIL;
    }
    // m_stations and m_ownStations name the same object. The second keeps the concrete type,
    // through which the sink can be detached when the collection is replaced or released.
    ComPtr<CStations> stations = MakeComObject<CStations>();
    stations->SetSink(this);
    m_ownStations = stations.Get();
    m_stations = ComPtr<IStations>(static_cast<IStations*>(stations.Get()));
    // The chain has to run in this order, since the route options are an interface of the new
    // route and the driving options are obtained from the route options.
    if (FAILED(m_routeLister->CreateNewRoute(m_route.ReleaseAndGetAddressOf())) || !m_route ||
        FAILED(m_route->QueryInterface(IID_IRouteOptions12, m_routeOptions.PutVoid())) ||
        FAILED(m_routeOptions->QueryInterface(IID_IDrivingOptions, m_drivingOptions.PutVoid()))) {
        ReleaseRouting();
        return E_FAIL;
    }
    m_routeOptions->put_AltRoutes(0, 4);
    // A view that refuses the facade's route (it shows a route of the host's) ends the
    // initialisation as a failed route creation does: the route goes back to the lister and
    // the facade lets go of all it holds, so members fail until the view's model is set again.
    if (m_view->put_RouteToConnectTo(m_route.Get()) != S_OK) {
        // m_initialized is still false, so ReleaseRouting would leave the route alone; it must be
        // destroyed here, while the lister pointer is still there. The condition compares with
        // S_OK rather than using FAILED, so a view answering S_FALSE counts as refusing too.
        m_routeLister->DestroyRoute(m_route.Get(), TRUE, 0);
        ReleaseRouting();
        return E_FAIL;
    }
    // This object is connected to the lister twice: as IRouteListerEvents11 for results and
    // errors, and as IProgressCtrl for progress. hr carries the first failure through, and the
    // steps after it are skipped.
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = m_routeLister->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(hr)) {
        hr = container->FindConnectionPoint(IID_IRouteListerEvents11,
                                            point.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = point->Advise(static_cast<IRouteListerEvents11*>(this), &m_eventsCookie);
    }
    if (SUCCEEDED(hr)) {
        hr = container->FindConnectionPoint(IID_IProgressCtrl, point.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = point->Advise(static_cast<IProgressCtrl*>(this), &m_progressCookie);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The cached settings start from the defaults.
    m_timeFactor = kDefaultTimeFactor;
    m_touristicFactor = 0;
    m_speedTable = kDefaultSpeedTable;
    m_closings = {};
    m_optimizeSequenceMode = 0;
    hr = ReadRouteOptions();
    if (FAILED(hr)) {
        return hr;
    }
    // Set after the last step that can fail. From here on EnsureInitialized returns without doing
    // the work again, and ReleaseRouting takes the flag as the sign that there are two connections
    // and a route to undo.
    m_initialized = true;
    return S_OK;
}

// Reports a failure and makes the facade idle in the same step, so a member that claimed a task
// can return this value directly. Without the reset the next calculation would be refused with
// kBusy.
HRESULT CRoutingDispatch::ReportDispatchError(const char16_t* text, HRESULT hr) {
    m_waiting = false;
    m_busyTask = dtNone;
    return PlainError(text != nullptr ? text : u"", hr);
}

// ---- calculations ----

HRESULT CRoutingDispatch::StartCalculation(bool simple, bool wait) {
    // Common start of the route and distance calculations: hands the current stations to the
    // lister and starts it. simple selects CalcRouteSimple, used for a distance and duration;
    // otherwise the extended calculation produces a route. wait says that the caller goes on to
    // WaitForCompletion. The task must already be claimed, and every failure path here gives it
    // back through ReportDispatchError.
    OwnedVariant stations;
    if (FAILED(m_stations->MakeVariant(&stations.Get()))) {
        return ReportDispatchError(u"Waypoints could not prepared for calculation.", E_FAIL);
    }
    // A new calculation starts the alternatives over. OnListed counts up from here, so the first
    // route listed makes the count 1 and has index 0.
    m_numRoutes = 0;
    if (FAILED(m_routeLister->put_RouteStations(m_route.Get(), stations.Get()))) {
        return ReportDispatchError(u"Invalid waypoint list.", E_FAIL);
    }
    // Set before the lister is started, because the answer may arrive before the start call
    // returns. A sink that found the flag still false would raise an event to the host and not
    // wake the member.
    if (wait) {
        m_waiting = true;
    }
    const HRESULT hr = simple ? m_routeLister->CalcRouteSimple(m_route.Get())
                              : m_routeLister->CalcRouteExtended(m_route.Get(), TRUE);
    if (FAILED(hr)) {
        return ReportDispatchError(u"Route could not be calculated.", hr);
    }
    return S_OK;
}

// Blocks until a sink calls CompleteWaiting, then returns the result it left. Negative means
// failure; CheckConnection also receives the positive kConnectionMoved, which passes as a success.
// The caller must have set m_waiting before starting the lister.
HRESULT CRoutingDispatch::WaitForCompletion() {
    m_completion.Wait(INFINITE);
    const HRESULT result = m_result;
    if (result < 0) {
        // COM error info belongs to a thread. The sink may run on another one, so it leaves the
        // text in m_errorText and the report is made here, on the thread whose caller will ask for
        // it.
        PlainError(m_errorText.c_str(), result);
    }
    m_waiting = false;
    return result;
}

// The result is stored before the release, because the waiting member may read m_result as soon as
// it wakes.
void CRoutingDispatch::CompleteWaiting(HRESULT result) {
    m_result = result;
    m_completion.Release();
}

// Synchronous route calculation: starts the extended calculation, waits and, if asked, reorders
// the stations. m_busyTask is cleared by the sink (OnListed or OnError) before this member wakes,
// so the facade is idle again when the call returns.
HRESULT CRoutingDispatch::CalcRoute(VARIANT_BOOL adaptStations) {
    return GuardInitialized(u"Unknown Error in CalcRoute.", true, dtRoute, [&]() -> HRESULT {
        HRESULT hr = StartCalculation(false, true);
        if (FAILED(hr)) {
            return hr;
        }
        hr = WaitForCompletion();
        // In the synchronous case the stations are reordered by the calling member; for
        // dtRouteAdapt, OnListed does it. The test is for VARIANT_TRUE (-1), so a direct caller
        // passing 1 gets the route without the reordering.
        if (SUCCEEDED(hr) && adaptStations == VARIANT_TRUE) {
            return AdaptStations();
        }
        return hr;
    });
}

// The wish to reorder is stored in the task itself: dtRouteAdapt makes OnListed call AdaptStations
// before it raises the result, dtRouteAsync does not. The member returns as soon as the lister has
// started, and the task stays claimed until OnListed, OnError or CancelRouting ends it.
HRESULT CRoutingDispatch::CalcRouteAsync(VARIANT_BOOL adaptStations) {
    return GuardInitialized(u"Unknown Error in CalcRouteAsync", true,
                            adaptStations == VARIANT_TRUE ? dtRouteAdapt : dtRouteAsync,
                            [&]() -> HRESULT { return StartCalculation(false, false); });
}

// The numbers come from two sink calls: OnCalculated stores m_distance and m_duration, and
// OnListed wakes this member. The outputs are written on success and keep their values on failure.
HRESULT CRoutingDispatch::CalcDistance(LONG* distance, LONG* duration) {
    if (distance == nullptr || duration == nullptr) {
        return E_POINTER;
    }
    return GuardInitialized(u"Unknown Error in CalcDistance.", true, dtDistance, [&]() -> HRESULT {
        HRESULT hr = StartCalculation(true, true);
        if (FAILED(hr)) {
            return hr;
        }
        hr = WaitForCompletion();
        if (SUCCEEDED(hr)) {
            *distance = m_distance;
            *duration = m_duration;
        }
        return hr;
    });
}

// Shares dtDistance with CalcDistance. The sink tells the two apart by m_waiting, which stays
// false here, so the numbers reach the host in the OnResult event with its listed flag false.
HRESULT CRoutingDispatch::CalcDistanceAsync() {
    return GuardInitialized(u"Unknown Error in CalcDistance.", true, dtDistance,
                            [&]() -> HRESULT { return StartCalculation(true, false); });
}

// Adds to the routes already listed: unlike StartCalculation it leaves m_numRoutes alone and sends
// no stations. After a CalcRoute that left the count at 1, a successful alternative makes it 2 and
// has index 1.
HRESULT CRoutingDispatch::CalcNextAltRoute() {
    return GuardInitialized(
        u"Unknown Error in CalcNextAltRoute.", true, dtAltRoute, [&]() -> HRESULT {
            m_waiting = true;
            const HRESULT hr = m_routeLister->CalcNextAltRoute(m_route.Get(), TRUE);
            if (FAILED(hr)) {
                return ReportDispatchError(u"Alternative route could not be calculated.", hr);
            }
            return WaitForCompletion();
        });
}

// An HRESULT of -2001 means there is no further alternative and is handed to the host as it is,
// without error info, so that a loop over alternatives can recognise its end. Any other failure is
// reported and becomes E_FAIL.
HRESULT CRoutingDispatch::CalcAltRouteAsync() {
    return GuardInitialized(
        u"Unknown Error in CalcAltRouteAsync", true, dtAltRoute, [&]() -> HRESULT {
            HRESULT hr = m_routeLister->CalcNextAltRoute(m_route.Get(), TRUE);
            if (SUCCEEDED(hr)) {
                return S_OK;
            }
            // Nothing was started, so the task is given back here for both outcomes. The path that
            // returns -2001 does not pass through ReportDispatchError and would otherwise leave
            // the facade busy.
            m_busyTask = dtNone;
            constexpr HRESULT kNoMoreAlternatives = -2001;
            if (hr == kNoMoreAlternatives) {
                return hr;
            }
            return ReportDispatchError(u"Unknown Error in CalcAltRouteAsync", E_FAIL);
        });
}

// Takes no lock, because a synchronous calculation holds m_lock while it waits, and a cancel that
// needed the lock could not get through before the calculation had ended. With no task running
// there is nothing to cancel and the answer is S_FALSE.
HRESULT CRoutingDispatch::CancelRouting() {
    return Guard(u"Unknown Error in CancelRouting", false, [&]() -> HRESULT {
        if (m_busyTask.load() == dtNone) {
            return S_FALSE;
        }
        const HRESULT hr =
            m_routeLister ? m_routeLister->CancelRouteCalculation(m_route.Get()) : E_FAIL;
        // The facade becomes idle when the lister accepts the cancel. An OnListed that still
        // arrives afterwards without a waiting member finds dtNone and raises no event.
        if (SUCCEEDED(hr)) {
            m_busyTask = dtNone;
        }
        return hr;
    });
}

// Claims no task (dtNone), so it is not refused while a calculation runs.
HRESULT CRoutingDispatch::ResetRoute() {
    return GuardInitialized(u"Unknown Error in ResetRoute", true, dtNone, [&]() -> HRESULT {
        m_numRoutes = 0;
        return m_routeLister->ResetRoute(m_route.Get(), TRUE, 0);
    });
}

// Reorders the stations into the order of the calculated route: row i of the station list
// names in column StationOrgIdx the station it visits i-th.
HRESULT CRoutingDispatch::AdaptStations() {
    return Guard(u"Unknown Error in AdaptStations", false, [&]() -> HRESULT {
        OwnedVariant list;
        // Reads the list of alternative 0 at DETAIL 1, without corridor objects, since an inserted
        // corridor row would break the match of one row per station.
        HRESULT hr = get_RouteList(0, 1, VARIANT_FALSE, &list.Get());
        if (FAILED(hr)) {
            return hr;
        }
        const VARIANT& rows = list.Get();
        // GetRows delivers a two-dimensional array of VARIANTs with the columns in dimension 1 and
        // the rows in dimension 2. The type is compared exactly, so an empty result or another
        // element type ends here.
        if (rows.vt != (VT_ARRAY | VT_VARIANT) || rows.parray == nullptr ||
            SafeArrayGetDim(rows.parray) != 2) {
            return E_FAIL;
        }
        // Upper bounds are highest indices, not counts: three rows give last = 2 and count = 3,
        // and the column bound must reach kColumnStationOrgIdx for the cell to exist. The row
        // count has to equal the number of stations, or the reordering could not cover the
        // collection.
        LONG columns = 0;
        LONG last = -1;
        SafeArrayGetUBound(rows.parray, 1, &columns);
        SafeArrayGetUBound(rows.parray, 2, &last);
        const LONG count = last + 1;
        LONG stationCount = 0;
        m_stations->get_Count(&stationCount);
        if (columns < kColumnStationOrgIdx || count != stationCount) {
            return PlainError(u"Unknown Error in AdaptStations", E_FAIL);
        }
        // order[k] becomes the row in which station k is visited, and -1 marks a station not seen
        // yet. Rows naming the stations 2, 0, 1 give order[2] = 0, order[0] = 1 and order[1] = 2,
        // so {1, 2, 0} is handed over. As there are count rows and a repeated index is refused, no
        // slot is still -1 after the loop.
        std::vector<LONG> order(static_cast<size_t>(count), -1);
        for (LONG i = 0; i < count; ++i) {
            OwnedVariant cell;
            // The index vector names the column first and the row second, the same dimension order
            // as the bounds read above.
            std::array<LONG, 2> at{kColumnStationOrgIdx, i};
            VARIANT number;
            VariantInit(&number);
            if (FAILED(SafeArrayGetElement(rows.parray, at.data(), &cell.Get())) ||
                FAILED(VariantChangeType(&number, &cell.Get(), 0, VT_I4))) {
                return PlainError(u"Unknown Error in AdaptStations", E_FAIL);
            }
            // An index outside the stations or named twice would scramble the collection.
            const LONG k = number.lVal;
            if (k < 0 || k >= count || order[static_cast<size_t>(k)] != -1) {
                return PlainError(u"Unknown Error in AdaptStations", E_FAIL);
            }
            order[static_cast<size_t>(k)] = i;
        }
        // The array is held by an OwnedVariant from the moment it is created, so it is freed on
        // the failure path too. It is zero-based, with one VT_I4 per station in collection order.
        SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
        OwnedVariant array;
        array.Get().vt = VT_ARRAY | VT_I4;
        array.Get().parray = SafeArrayCreate(VT_I4, 1, &bound);
        if (array.Get().parray == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (LONG k = 0; k < count; ++k) {
            LONG at = k;
            SafeArrayPutElement(array.Get().parray, &at, &order[static_cast<size_t>(k)]);
        }
        hr = m_stations->MoveToEnd(array.Get());
        return hr;
    });
}

// ---- route list ----

HRESULT CRoutingDispatch::get_RouteList(LONG altRoute, LONG detailLevel,
                                        VARIANT_BOOL withCorridorObjects, VARIANT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Builds a query in the routing recordset's language, opens a recordset on it and returns its
    // rows. It takes no lock: OnListed reaches it through AdaptStations, possibly on another
    // thread while a member holds m_lock and waits, and the two would then block each other.
    return Guard(u"Unknown Error in get_RouteList", false, [&]() -> HRESULT {
        // Local references keep the lister and the route alive to the end of the call, even if
        // ReleaseRouting empties the members meanwhile.
        ComPtr<IRouteLister15> lister = m_routeLister;
        ComPtr<IRoute> route = m_route;
        if (!lister || !route) {
            return PlainError(u"Failed to get route-list", E_FAIL);
        }
        OwnedBstr saved;
        if (FAILED(lister->GetSaveNameOfRoute(route.Get(), saved.Out()))) {
            return PlainError(u"Failed to get route-list", E_FAIL);
        }
        const std::u16string name =
            saved.Get() != nullptr ? std::u16string(saved.Get()) : std::u16string();
        // An unsuitable name is refused before the text is built, with E_INVALIDARG rather than
        // the E_FAIL of the other failures.
        if (!RouteNameFitsQuery(name)) {
            return PlainError(u"Failed to get route-list", E_INVALIDARG);
        }
        // For alternative 0, level 1 and a route named R1 the text is: Select * where DETAIL IS 1
        // AND ROUTE IS "R1" and ALTROUTE IS 0 AND INSERTCORRIDOROBJECTS IS 0. The provider is
        // asked for list level 0 then, one less than DETAIL. The lower-case words do no harm,
        // since the lexer works in upper case.
        const std::u16string query = u"Select * where DETAIL IS " + Utf16Number(detailLevel) +
                                     u" AND ROUTE IS \"" + name + u"\" and ALTROUTE IS " +
                                     Utf16Number(altRoute) + u" AND INSERTCORRIDOROBJECTS IS " +
                                     (withCorridorObjects == VARIANT_TRUE ? u"1" : u"0");
        m_lastQuery = query;
        // The provider links the name in the query to the route object. It is declared before the
        // recordset, which keeps a pointer to it, so it is destroyed after the recordset releases
        // its reference.
        ListerRowProvider provider(lister.Get());
        provider.AddRoute(name, route.Get());
        ComPtr<IGeoRecordset> recordset(new CRoutingRecordSet(&provider));
        // Owns the query string and frees it on every way out, including a failed Open.
        OwnedVariant source;
        source.Get().vt = VT_BSTR;
        source.Get().bstrVal = SysAllocString(query.c_str());
        VARIANT none;
        VariantInit(&none);
        if (FAILED(recordset->Open(source.Get(), none, 0, 0, -1))) {
            return PlainError(u"Failed to get route-list", E_FAIL);
        }
        return recordset->GetRows(-1, none, none, pVal);
    });
}

// ---- stations and drawing ----

HRESULT CRoutingDispatch::get_NumRoutes(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Reads the counter without m_lock, so a host can poll it while a calculation is running.
    return Guard(nullptr, false, [&]() -> HRESULT {
        *pVal = m_numRoutes.load();
        return S_OK;
    });
}

// Hands out a counted reference that the caller must release. As the host works on the collection
// itself, its changes come back to the facade through OnStationsChanged.
HRESULT CRoutingDispatch::get_Stations(IStations** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard(nullptr, false, [&]() -> HRESULT {
        // The collection is created by the initialisation, so reading this property sets the
        // facade up. dtNone lets it pass during a calculation.
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        if (!m_stations) {
            return ReportDispatchError(u"Waypoints could not be retrieved.", E_FAIL);
        }
        *pVal = m_stations.Get();
        (*pVal)->AddRef();
        return S_OK;
    });
}

// Replaces the facade's own collection with the host's. The old one loses its sink, so changing it
// no longer touches the route. No sink is set on the new one: its changes reach the lister when
// the next calculation sends the stations.
HRESULT CRoutingDispatch::put_Stations(IStations* newVal) {
    if (newVal == nullptr) {
        return E_INVALIDARG;
    }
    return GuardInitialized(nullptr, false, dtNone, [&]() -> HRESULT {
        if (m_ownStations != nullptr) {
            m_ownStations->SetSink(nullptr);
            m_ownStations = nullptr;
        }
        m_stations = ComPtr<IStations>(newVal);
        return S_OK;
    });
}

// Reads the view's mask into one flag per alternative. On failure the array may be filled in part,
// so callers use it only after success.
HRESULT CRoutingDispatch::DrawnRoutes(std::array<bool, 5>& drawn) {
    OwnedVariant mask;
    HRESULT hr = m_view->get_RoutesToDraw(&mask.Get());
    if (FAILED(hr)) {
        return hr;
    }
    if ((mask.Get().vt & VT_ARRAY) == 0 || mask.Get().parray == nullptr) {
        return E_FAIL;
    }
    // The loop starts from the array's own lower bound, so a mask counted from 0 and one counted
    // from 1 are both read correctly. A mask with fewer than kAlternatives elements fails at the
    // first missing one.
    LONG low = 0;
    SafeArrayGetLBound(mask.Get().parray, 1, &low);
    for (LONG k = 0; k < kAlternatives; ++k) {
        OwnedVariant element;
        LONG at = low + k;
        VARIANT flag;
        VariantInit(&flag);
        if (FAILED(SafeArrayGetElement(mask.Get().parray, &at, &element.Get())) ||
            FAILED(VariantChangeType(&flag, &element.Get(), 0, VT_BOOL))) {
            return E_FAIL;
        }
        drawn[static_cast<size_t>(k)] = flag.boolVal != VARIANT_FALSE;
    }
    return S_OK;
}

// The view takes the whole mask at once, so this reads the current flags, changes the one for
// altRoute and writes all of them back. The lock keeps two such calls from overwriting each
// other's change.
HRESULT CRoutingDispatch::put_DrawRoute(LONG altRoute, VARIANT_BOOL newVal) {
    if (altRoute < 0 || altRoute >= kAlternatives) {
        return E_INVALIDARG;
    }
    return GuardInitialized(u"Unknown Error in put_DrawRoute.", true, dtNone, [&]() -> HRESULT {
        std::array<bool, 5> drawn{};
        if (FAILED(DrawnRoutes(drawn))) {
            return ReportDispatchError(u"Route could not be set for drawing.", E_FAIL);
        }
        drawn[static_cast<size_t>(altRoute)] = newVal != VARIANT_FALSE;
        // The mask handed to the view counts from 1: alternative 0 goes to index 1 and alternative
        // 2 to index 3, hence at = k + 1 below.
        SAFEARRAYBOUND bound{kAlternatives, 1};
        OwnedVariant mask;
        mask.Get().vt = VT_ARRAY | VT_VARIANT;
        mask.Get().parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
        if (mask.Get().parray == nullptr) {
            return E_OUTOFMEMORY;
        }
        // SafeArrayPutElement stores a copy of the flag, so the local variant can be reused in
        // each turn.
        for (LONG k = 0; k < kAlternatives; ++k) {
            VARIANT flag;
            VariantInit(&flag);
            flag.vt = VT_BOOL;
            flag.boolVal = drawn[static_cast<size_t>(k)] ? VARIANT_TRUE : VARIANT_FALSE;
            LONG at = k + 1;
            SafeArrayPutElement(mask.Get().parray, &at, &flag);
        }
        HRESULT hr = m_view->put_RoutesToDraw(mask.Get());
        return FAILED(hr) ? ReportDispatchError(u"Route could not be set for drawing.", hr) : hr;
    });
}

HRESULT CRoutingDispatch::get_DrawRoute(LONG altRoute, VARIANT_BOOL* pVal) {
    if (altRoute < 0 || altRoute >= kAlternatives) {
        return E_INVALIDARG;
    }
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // A read initialises the facade as well, since the mask comes from the view and m_view is
    // known to be set once the initialisation has succeeded.
    return Guard(u"Unknown Error in get_DrawRoute", false, [&]() -> HRESULT {
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        std::array<bool, 5> drawn{};
        if (FAILED(DrawnRoutes(drawn))) {
            const std::u16string text =
                u"Alternative route " + Utf16Number(altRoute) + u"could not be set.";
            return ReportDispatchError(text.c_str(), E_FAIL);
        }
        *pVal = drawn[static_cast<size_t>(altRoute)] ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// Needs the view but no route, so it does not initialise the facade and works during a
// calculation. m_view is null until ConnectRouteLister has found a lister, and the answer is then
// E_FAIL.
HRESULT CRoutingDispatch::DrawSymbol(ERoutingView symbol, VARIANT_BOOL value) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        return m_view == nullptr ? E_FAIL : m_view->put_DrawSymbol(symbol, value);
    });
}

HRESULT CRoutingDispatch::DrawSymbol(ERoutingView symbol, VARIANT_BOOL* value) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        return m_view == nullptr ? E_FAIL : m_view->get_DrawSymbol(symbol, value);
    });
}

HRESULT CRoutingDispatch::put_DrawStations(VARIANT_BOOL v) {
    return DrawSymbol(ervDrawStation, v);
}
HRESULT CRoutingDispatch::get_DrawStations(VARIANT_BOOL* v) {
    return DrawSymbol(ervDrawStation, v);
}
HRESULT CRoutingDispatch::put_DrawFlags(VARIANT_BOOL v) {
    return DrawSymbol(ervDrawFlag, v);
}
HRESULT CRoutingDispatch::get_DrawFlags(VARIANT_BOOL* v) {
    return DrawSymbol(ervDrawFlag, v);
}
HRESULT CRoutingDispatch::put_DrawSigns(VARIANT_BOOL v) {
    return DrawSymbol(ervDrawSigns, v);
}
HRESULT CRoutingDispatch::get_DrawSigns(VARIANT_BOOL* v) {
    return DrawSymbol(ervDrawSigns, v);
}
HRESULT CRoutingDispatch::put_DrawCorridorObjects(VARIANT_BOOL v) {
    return DrawSymbol(ervDrawCorridorObjects, v);
}
HRESULT CRoutingDispatch::get_DrawCorridorObjects(VARIANT_BOOL* v) {
    return DrawSymbol(ervDrawCorridorObjects, v);
}

// The view stores both expansions in one call, so the other value is read first and written back
// unchanged. With basis 3 and others 5, setting the alternative to 8 writes (3, 8). The lock
// covers the read and the write together. error is the message for a failure of either step.
HRESULT CRoutingDispatch::PutExpansion(bool alternative, LONG value, const char16_t* error) {
    return GuardInitialized(nullptr, false, dtNone, [&]() -> HRESULT {
        LONG basis = 0;
        LONG others = 0;
        if (FAILED(m_view->get_RouteExpansion(&basis, &others))) {
            return ReportDispatchError(error, E_FAIL);
        }
        (alternative ? others : basis) = value;
        const HRESULT hr = m_view->put_RouteExpansion(basis, others);
        if (FAILED(hr)) {
            return ReportDispatchError(error, E_FAIL);
        }
        return hr;
    });
}

// Counterpart of PutExpansion: the view returns both values and alternative picks one of them. The
// output is written after success.
HRESULT CRoutingDispatch::GetExpansion(bool alternative, LONG* value, const char16_t* error) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return Guard(nullptr, false, [&]() -> HRESULT {
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        LONG basis = 0;
        LONG others = 0;
        if (FAILED(m_view->get_RouteExpansion(&basis, &others))) {
            return ReportDispatchError(error, E_FAIL);
        }
        *value = alternative ? others : basis;
        return S_OK;
    });
}

HRESULT CRoutingDispatch::put_RouteExpansion(LONG newVal) {
    return PutExpansion(false, newVal, u"Route expansion could not be set.");
}

HRESULT CRoutingDispatch::get_RouteExpansion(LONG* pVal) {
    return GetExpansion(false, pVal, u"Route expansion could not be retrieved.");
}

HRESULT CRoutingDispatch::put_AltRouteExpansion(LONG newVal) {
    return PutExpansion(true, newVal, u"Alternative route expansion could not be set.");
}

HRESULT CRoutingDispatch::get_AltRouteExpansion(LONG* pVal) {
    return GetExpansion(true, pVal, u"Alternative route expansion could not be retrieved.");
}

// altRoute is passed on unchecked, so whether an alternative exists is for the view to decide. As
// with DrawSymbol, a view is enough and no route is created.
HRESULT CRoutingDispatch::put_RouteColor(LONG altRoute, ULONG newVal) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        return m_view == nullptr ? E_FAIL : m_view->put_RouteColor(altRoute, newVal);
    });
}

HRESULT CRoutingDispatch::get_RouteColor(LONG altRoute, ULONG* pVal) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        return m_view == nullptr ? E_FAIL : m_view->get_RouteColor(altRoute, pVal);
    });
}

// roadTyp indexes the view's arrays, so the valid range is known only after they have been read:
// with count 6, 0 to 5 are accepted. The outputs are written last and keep their values on
// failure.
HRESULT CRoutingDispatch::get_SignColors(LONG roadTyp, ULONG* textColor, ULONG* backColor) {
    if (textColor == nullptr || backColor == nullptr) {
        return E_POINTER;
    }
    return Guard(u"Unknown Error in GetSignColor", false, [&]() -> HRESULT {
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        SignColorArrays colors;
        if (FAILED(colors.Read(*m_view))) {
            return ReportDispatchError(u"Sign colors could not be retrieved.", E_FAIL);
        }
        // Uses PlainError because a wrong argument says nothing about a running task, which has to
        // stay claimed.
        if (roadTyp < 0 || roadTyp >= colors.count) {
            return PlainError(u"Invalid RoadTyp in GetSignColors", E_INVALIDARG);
        }
        *textColor = colors.texts[roadTyp];
        *backColor = colors.backs[roadTyp];
        return S_OK;
    });
}

// The view takes complete arrays, so both are read, one entry is changed and the whole set is
// written back under the lock.
HRESULT CRoutingDispatch::put_SignColors(LONG roadTyp, ULONG textColor, ULONG backColor) {
    return GuardInitialized(u"Unknown Error in PutSignColors", false, dtNone, [&]() -> HRESULT {
        SignColorArrays colors;
        if (FAILED(colors.Read(*m_view))) {
            return ReportDispatchError(u"Sign colors could not be set.", E_FAIL);
        }
        if (roadTyp < 0 || roadTyp >= colors.count) {
            return PlainError(u"Invalid RoadTyp in PutSignColors", E_INVALIDARG);
        }
        // Working copies: the arrays from Read stay untouched and are freed by colors, while the
        // vectors live until put_SignColors has returned.
        std::vector<ULONG> newTexts(colors.texts, colors.texts + colors.count);
        std::vector<ULONG> newBacks(colors.backs, colors.backs + colors.count);
        newTexts[static_cast<size_t>(roadTyp)] = textColor;
        newBacks[static_cast<size_t>(roadTyp)] = backColor;
        return m_view->put_SignColors(newTexts.data(), newBacks.data(), colors.count);
    });
}

// ---- members this build leaves to the route lister's own interfaces ----

HRESULT CRoutingDispatch::get_SurroundingRect(LONG altRoute, LONG* left, LONG* top, LONG* right,
                                              LONG* bottom) {
    if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) {
        return E_POINTER;
    }
    return GuardInitialized(nullptr, false, dtNone, [&]() -> HRESULT {
        // The route fills a local RECT first, so the four outputs change together or not at all.
        RECT rect{};
        if (FAILED(m_route->GetSurroundingRect(altRoute, &rect))) {
            return ReportDispatchError(u"Surrounding rect could not be retrieved.", E_FAIL);
        }
        *left = rect.left;
        *top = rect.top;
        *right = rect.right;
        *bottom = rect.bottom;
        return S_OK;
    });
}

// The factor is kept by the route, in its ITimeOptions. get_TimeFactor reads it from there and not
// from m_timeFactor, so both see changes made to the route by other means.
HRESULT CRoutingDispatch::put_TimeFactor(LONG newVal) {
    return GuardInitialized(nullptr, false, dtNone, [&]() -> HRESULT {
        ComPtr<ITimeOptions> time;
        if (FAILED(m_route->QueryInterface(IID_ITimeOptions, time.PutVoid()))) {
            return E_FAIL;
        }
        return time->put_TimeFactor(newVal);
    });
}

HRESULT CRoutingDispatch::get_TimeFactor(LONG* pVal) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        ComPtr<ITimeOptions> time;
        if (FAILED(m_route->QueryInterface(IID_ITimeOptions, time.PutVoid()))) {
            return E_FAIL;
        }
        return time->get_TimeFactor(pVal);
    });
}

// Has the lister derive a time factor from the two costs, waits for it and then sets it on the
// route. OnTimeFactorCalculated stores the number in m_timeFactor and wakes this member.
HRESULT CRoutingDispatch::CalcTimeFactor(LONG costPerKm, LONG costPerHour) {
    return GuardInitialized(
        u"Unknown Error in CalcTimeFactor", true, dtTimeFactor, [&](CSyncLock& lock) -> HRESULT {
            m_timeFactor = -2;
            m_waiting = true;
            if (FAILED(m_routeLister->CalcTimeFactor(costPerKm, costPerHour))) {
                return ReportDispatchError(u"Error during timeFactor calculation.", E_FAIL);
            }
            HRESULT hr = WaitForCompletion();
            if (FAILED(hr)) {
                return hr;
            }
            // put_TimeFactor goes through GuardInitialized and takes m_lock itself, so the lock is
            // given up first. The task has been cleared by the sink at this point, so another
            // thread may start its own task in between.
            lock.Unlock();
            return put_TimeFactor(m_timeFactor);
        });
}

// The cached mode follows the route options when they accept the value. After a refusal the getter
// still answers the former mode.
HRESULT CRoutingDispatch::put_OptimizeSequenceMode(SHORT newVal) {
    return GuardInitialized(u"Unknown Error in PutOptimizeSequenceMode", false, dtNone,
                            [&]() -> HRESULT {
                                HRESULT hr = m_routeOptions->put_OptimizeSequenceMode(newVal);
                                if (SUCCEEDED(hr)) {
                                    m_optimizeSequenceMode = newVal;
                                }
                                return hr;
                            });
}

HRESULT CRoutingDispatch::get_OptimizeSequenceMode(SHORT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Answers from the cache without initialising the facade or asking the route.
    return Guard(nullptr, false, [&]() -> HRESULT {
        *pVal = m_optimizeSequenceMode;
        return S_OK;
    });
}

// The same pattern as the sequence mode: the cache that get_TouristicFactor reads changes after
// the route options have accepted the factor.
HRESULT CRoutingDispatch::put_TouristicFactor(LONG newVal) {
    return GuardInitialized(u"Unknown Error in put_TouristicFactor", false, dtNone,
                            [&]() -> HRESULT {
                                HRESULT hr = m_routeOptions->put_TourFactor(0, newVal);
                                if (SUCCEEDED(hr)) {
                                    m_touristicFactor = newVal;
                                }
                                return hr;
                            });
}

HRESULT CRoutingDispatch::get_TouristicFactor(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard(nullptr, false, [&]() -> HRESULT {
        *pVal = m_touristicFactor;
        return S_OK;
    });
}

// The fifteen values reach the route in two calls, twelve road speeds and three additional ones.
// The cache keeps them in parameter order, roads in 0 to 11 and ferry1, ferry2 and
// residentRestricted in 12 to 14; get_SpeedTable relies on that order.
HRESULT CRoutingDispatch::put_SpeedTable(SHORT hiWyF, SHORT hiWyM, SHORT hiWyS, SHORT federalF,
                                         SHORT federalM, SHORT federalS, SHORT countyF,
                                         SHORT countyM, SHORT countyS, SHORT cityF, SHORT cityM,
                                         SHORT cityS, SHORT ferry1, SHORT ferry2,
                                         SHORT residentRestricted) {
    return GuardInitialized(u"Unknown Error in PutSpeedTable", false, dtNone, [&]() -> HRESULT {
        const std::array<SHORT, 12> roads{hiWyF,   hiWyM,   hiWyS,   federalF, federalM, federalS,
                                          countyF, countyM, countyS, cityF,    cityM,    cityS};
        const HRESULT first =
            m_routeOptions->put_Speed(0, roads[0], roads[1], roads[2], roads[3], roads[4], roads[5],
                                      roads[6], roads[7], roads[8], roads[9], roads[10], roads[11]);
        if (SUCCEEDED(first)) {
            for (size_t i = 0; i < roads.size(); ++i) {
                m_speedTable[i] = static_cast<uint8_t>(roads[i]);
            }
        }
        // Made even when the first call failed. Each half of the cache changes with its own call:
        // if the roads are accepted and this one is refused, entries 0 to 11 are new, 12 to 14
        // keep the old values, and the host gets this call's failure.
        const HRESULT second =
            m_routeOptions->put_AdditionalSpeed(0, ferry1, ferry2, residentRestricted);
        if (SUCCEEDED(second)) {
            m_speedTable[12] = static_cast<uint8_t>(ferry1);
            m_speedTable[13] = static_cast<uint8_t>(ferry2);
            m_speedTable[14] = static_cast<uint8_t>(residentRestricted);
        }
        // With two failures the first one is answered.
        return FAILED(first) ? first : second;
    });
}

// m_closings keeps the flags in parameter order, which get_Closings repeats, and it changes after
// the route options have accepted the new set.
HRESULT CRoutingDispatch::put_Closings(VARIANT_BOOL truck, VARIANT_BOOL over28t,
                                       VARIANT_BOOL hazardMaterials, VARIANT_BOOL hazard2Water,
                                       VARIANT_BOOL routeBy77a) {
    return GuardInitialized(u"Unknown Error in PutClosings", false, dtNone, [&]() -> HRESULT {
        const HRESULT hr =
            m_routeOptions->put_Closings(truck, over28t, hazardMaterials, hazard2Water, routeBy77a);
        if (SUCCEEDED(hr)) {
            m_closings = {truck == VARIANT_TRUE, over28t == VARIANT_TRUE,
                          hazardMaterials == VARIANT_TRUE, hazard2Water == VARIANT_TRUE,
                          routeBy77a == VARIANT_TRUE};
        }
        return hr;
    });
}

// Asks whether a point can be linked to the road network and waits for the answer.
// OnConnectionChecked delivers it in two parts: the completion code kConnectionMoved says that
// m_connectionX and m_connectionY hold a new position, and for any other success m_connectionX is
// the verdict, 0 for linkable as it is.
HRESULT CRoutingDispatch::CheckConnection(LONG x, LONG y, LONG dir, LONG* newX, LONG* newY,
                                          VARIANT_BOOL* connectable) {
    if (newX == nullptr || newY == nullptr || connectable == nullptr) {
        return E_POINTER;
    }
    return GuardInitialized(
        u"Unknown Error in CheckConnection", true, dtConnection, [&]() -> HRESULT {
            m_waiting = true;
            if (FAILED(
                    m_routeLister->CheckConnection(m_route.Get(), tStation::kNoNode, x, y, dir))) {
                return ReportDispatchError(u"Unknown Error in CheckConnection", E_FAIL);
            }
            HRESULT hr = WaitForCompletion();
            if (FAILED(hr)) {
                return hr;
            }
            // Tested before m_connectionX is taken as a verdict: after a move it is a coordinate,
            // and a moved point whose x happens to be 0 would otherwise be confused with an
            // unmoved one.
            if (hr == kConnectionMoved) {
                *connectable = VARIANT_TRUE;
                *newX = m_connectionX;
                *newY = m_connectionY;
                return S_OK;
            }
            *connectable = m_connectionX == 0 ? VARIANT_TRUE : VARIANT_FALSE;
            // A point linked where it is gets its own coordinates back. For a point that cannot be
            // linked, newX and newY keep what the caller had in them.
            if (m_connectionX == 0) {
                *newX = x;
                *newY = y;
            }
            return S_OK;
        });
}

// Leaves m_waiting false, so OnConnectionChecked raises its event and does not store the answer
// for a waiting member.
HRESULT CRoutingDispatch::CheckConnectionAsync(LONG x, LONG y, LONG dir) {
    return GuardInitialized(
        u"Unknown Error in CheckConnection", true, dtConnection, [&]() -> HRESULT {
            if (FAILED(
                    m_routeLister->CheckConnection(m_route.Get(), tStation::kNoNode, x, y, dir))) {
                return ReportDispatchError(u"Unknown Error in CheckConnection", E_FAIL);
            }
            return S_OK;
        });
}
// Unlike CalcTimeFactor this does not set the factor on the route. The host receives it in the
// OnTimeFactorCalculated event and can pass it to put_TimeFactor.
HRESULT CRoutingDispatch::CalcTimeFactorAsync(LONG costPerKm, LONG costPerHour) {
    return GuardInitialized(
        u"Unknown Error in CalcTimeFactor", true, dtTimeFactor, [&]() -> HRESULT {
            if (FAILED(m_routeLister->CalcTimeFactor(costPerKm, costPerHour))) {
                return ReportDispatchError(u"Error during timeFactor calculation.", E_FAIL);
            }
            return S_OK;
        });
}
// The view's matrix settings (its IDistanceMatrix node) handed to the route lister before a
// matrix is calculated.
HRESULT CRoutingDispatch::HandMatrixSettings() {
    // The same interface is asked of two objects: the view is the source of the settings and the
    // lister their destination.
    ComPtr<IDistanceMatrix> settings;
    ComPtr<IDistanceMatrix> lister;
    if (m_view == nullptr ||
        FAILED(m_view->QueryInterface(IID_IDistanceMatrix, settings.PutVoid())) ||
        FAILED(m_routeLister->QueryInterface(IID_IDistanceMatrix, lister.PutVoid()))) {
        return E_FAIL;
    }
    BOOL partial = FALSE;
    BOOL oneToOne = FALSE;
    LONG byDistance = -1;
    LONG byTime = -1;
    // All four settings are read before the first is written, so a failing read leaves the lister
    // as it was. A failing write stops the chain, and the settings written before it stay in
    // place.
    HRESULT hr = settings->get_AllowPartialResults(&partial);
    if (SUCCEEDED(hr)) {
        hr = settings->get_Allow1To1CalculationOnError(&oneToOne);
    }
    if (SUCCEEDED(hr)) {
        hr = settings->get_SearchLimitByDistance(&byDistance);
    }
    if (SUCCEEDED(hr)) {
        hr = settings->get_SearchLimitByTravelTime(&byTime);
    }
    if (SUCCEEDED(hr)) {
        hr = lister->put_AllowPartialResults(partial);
    }
    if (SUCCEEDED(hr)) {
        hr = lister->put_Allow1To1CalculationOnError(oneToOne);
    }
    if (SUCCEEDED(hr)) {
        hr = lister->put_SearchLimitByDistance(byDistance);
    }
    if (SUCCEEDED(hr)) {
        hr = lister->put_SearchLimitByTravelTime(byTime);
    }
    return hr;
}

// Synchronous matrix through the lister's _ISyncCommands: the result comes back from the call
// itself, so neither m_waiting nor WaitForCompletion is involved. m_lock is held for the whole
// calculation.
HRESULT CRoutingDispatch::CalcDistanceMatrix(VARIANT startStations, VARIANT destStations,
                                             VARIANT* distances, VARIANT* durations) {
    if (distances == nullptr || durations == nullptr) {
        return E_POINTER;
    }
    return GuardInitialized(
        u"Unknown Error in CalcDistanceMatrix", true, dtMatrix, [&]() -> HRESULT {
            ComPtr<_ISyncCommands> sync;
            if (FAILED(HandMatrixSettings()) ||
                FAILED(m_routeLister->QueryInterface(IID__ISyncCommands, sync.PutVoid()))) {
                return ReportDispatchError(u"Unknown Error in CalcDistanceMatrix", E_FAIL);
            }
            OwnedBstr error;
            const HRESULT hr = sync->CalcDistanceMatrixSync(
                m_route.Get(), startStations, destStations, distances, durations, error.Out());
            // A failure is reported in the lister's own words; when it supplied no text, the
            // message is empty.
            const std::u16string text =
                error.Get() != nullptr ? std::u16string(error.Get()) : std::u16string();
            if (FAILED(hr)) {
                return ReportDispatchError(text.c_str(), hr);
            }
            // The route lister raises no OnMatrixCalculated for a matrix it calculated
            // synchronously: the task ends here.
            EndTask(dtMatrix);
            return hr;
        });
}

// Uses the same task as the synchronous form but leaves it claimed. OnMatrixCalculated or OnError
// ends it and raises the event.
HRESULT CRoutingDispatch::CalcDistanceMatrixAsync(VARIANT startStations, VARIANT destStations) {
    return GuardInitialized(u"Unknown Error in CalcMatrixAsync", true, dtMatrix, [&]() -> HRESULT {
        if (FAILED(HandMatrixSettings()) ||
            FAILED(m_routeLister->CalcDistanceMatrix(m_route.Get(), startStations, destStations))) {
            return ReportDispatchError(u"Unknown Error in CalcMatrixAsync", E_FAIL);
        }
        return S_OK;
    });
}
// Answers from the cached table and not from the route. The pointer order has to match the index
// order used by put_SpeedTable, where ferry1 is entry 12 for example.
HRESULT CRoutingDispatch::get_SpeedTable(SHORT* hiWyF, SHORT* hiWyM, SHORT* hiWyS, SHORT* federalF,
                                         SHORT* federalM, SHORT* federalS, SHORT* countyF,
                                         SHORT* countyM, SHORT* countyS, SHORT* cityF, SHORT* cityM,
                                         SHORT* cityS, SHORT* ferry1, SHORT* ferry2,
                                         SHORT* residentRestricted) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        const std::array<SHORT*, 15> out{hiWyF,    hiWyM,   hiWyS,   federalF, federalM,
                                         federalS, countyF, countyM, countyS,  cityF,
                                         cityM,    cityS,   ferry1,  ferry2,   residentRestricted};
        // The pointers are checked before anything is written, so one null pointer leaves the
        // other fourteen outputs untouched.
        for (SHORT* value : out) {
            if (value == nullptr) {
                return E_POINTER;
            }
        }
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            *out[i] = m_speedTable[i];
        }
        return S_OK;
    });
}

HRESULT CRoutingDispatch::get_Closings(VARIANT_BOOL* truck, VARIANT_BOOL* over28t,
                                       VARIANT_BOOL* hazardMaterials, VARIANT_BOOL* hazard2Water,
                                       VARIANT_BOOL* routeBy77a) {
    // Built like get_SpeedTable: check the pointers, initialise, then copy from the cache, here
    // turning each bool into VARIANT_TRUE or VARIANT_FALSE.
    return Guard(nullptr, false, [&]() -> HRESULT {
        const std::array<VARIANT_BOOL*, 5> out{truck, over28t, hazardMaterials, hazard2Water,
                                               routeBy77a};
        for (VARIANT_BOOL* value : out) {
            if (value == nullptr) {
                return E_POINTER;
            }
        }
        const HRESULT hr = EnsureInitialized(dtNone);
        if (FAILED(hr)) {
            return hr;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            *out[i] = m_closings[i] ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    });
}

HRESULT CRoutingDispatch::put_DateTime(DATE dateTime, VARIANT_BOOL start) {
    return GuardInitialized(u"Unknown Error in put_DateTime", true, dtNone, [&]() -> HRESULT {
        return m_routeOptions->put_DateTime(dateTime, start);
    });
}

// This member belongs to IRoutingDispatch2, so that interface is named to the guard; otherwise a
// throw would be reported under the default one. The other IRoutingDispatch2 members do the same.
HRESULT CRoutingDispatch::put_AddCountryInfo(VARIANT_BOOL newVal) {
    return GuardInitialized(u"Unknown Error in put_AddCountryInfo", false, IID_IRoutingDispatch2,
                            dtNone,
                            [&]() -> HRESULT { return m_routeOptions->AddCountryInfo(newVal); });
}

// The result queries answer what the route lister answers for the facade's route, its error
// info included.
HRESULT CRoutingDispatch::GetCountryListSingle(LONG alt, VARIANT* result) {
    // No extra report is added on failure, because PlainError or ReportDispatchError would replace
    // the error info the lister has set.
    return GuardInitialized(u"Unknown Error in GetCountryListSingle", false, IID_IRoutingDispatch2,
                            dtNone, [&]() -> HRESULT {
                                return m_routeLister->GetCountryListSingle(m_route.Get(), alt,
                                                                           result);
                            });
}

HRESULT CRoutingDispatch::GetCountryListSummedUp(LONG alt, VARIANT* result) {
    return GuardInitialized(u"Unknown Error in GetCountryListSummedUp", false,
                            IID_IRoutingDispatch2, dtNone, [&]() -> HRESULT {
                                return m_routeLister->GetCountryListSumedUp(m_route.Get(), alt,
                                                                            result);
                            });
}

HRESULT CRoutingDispatch::GetPauseInfo(LONG altRoute, LONG* buffer, LONG* prescribed,
                                       LONG* respite) {
    return GuardInitialized(u"Unknown Error in GetPauseInfo", false, IID_IRoutingDispatch2, dtNone,
                            [&]() -> HRESULT {
                                return m_routeLister->GetPauseInfo(m_route.Get(), altRoute, buffer,
                                                                   prescribed, respite);
                            });
}

HRESULT CRoutingDispatch::GetSectionInfo(LONG altRoute, LONG section, VARIANT* result) {
    return GuardInitialized(
        u"Unknown Error in GetSectionInfo", false, IID_IRoutingDispatch2, dtNone, [&]() -> HRESULT {
            return m_routeLister->GetSectionInfo(m_route.Get(), altRoute, section, result);
        });
}
// The sequence's result arrives as OnStationsOptimizedExt; a refused start leaves the facade
// idle with the lister's failure.
HRESULT CRoutingDispatch::OptimizeStationSequenceExt(VARIANT stations, VARIANT options) {
    // On refusal m_busyTask is reset by hand and not through ReportDispatchError, which would put
    // its own text over the lister's error info.
    return GuardInitialized(nullptr, true, IID_IRoutingDispatch2, dtSequence, [&]() -> HRESULT {
        const HRESULT started =
            m_routeLister->OptimizeStationSequenceExt(m_route.Get(), stations, options);
        if (FAILED(started)) {
            m_busyTask = dtNone;
        }
        return started;
    });
}
// The pause switches on only when both prescribed values are above 0, the respite only when both
// respite values are. The first failure of the two option calls is the answer.
HRESULT CRoutingDispatch::put_Pause(LONG buffer, LONG prescribedDriveTime, LONG prescribedTime,
                                    LONG respiteDriveTime, LONG respiteTime) {
    // The options take the duration of the pause before the driving time, while this member takes
    // the driving time first. put_Pause(5, 270, 45, 0, 0) therefore calls the first option with
    // VARIANT_TRUE, 45, 270, 5 and switches the respite off.
    return GuardInitialized(
        u"Unknown Error in put_Pause", false, IID_IRoutingDispatch2, dtNone, [&]() -> HRESULT {
            const VARIANT_BOOL use =
                prescribedDriveTime > 0 && prescribedTime > 0 ? VARIANT_TRUE : VARIANT_FALSE;
            const HRESULT first =
                m_routeOptions->put_Pause(use, prescribedTime, prescribedDriveTime, buffer);
            const VARIANT_BOOL respite =
                respiteDriveTime > 0 && respiteTime > 0 ? VARIANT_TRUE : VARIANT_FALSE;
            const HRESULT second =
                m_routeOptions->put_Pause2(VARIANT_FALSE, respite, respiteTime, respiteDriveTime);
            // Both calls are made; a refusal of either is answered (the first one's before the
            // second's) rather than S_OK, which would tell the host a pause rule was set that the
            // route never got.
            if (FAILED(first)) {
                return first;
            }
            return FAILED(second) ? second : S_OK;
        });
}

// The matching's outcome arrives as OnRoadMatchingCriticals, OnListed or OnError, whichever
// comes first.
HRESULT CRoutingDispatch::DoRoadMatching(VARIANT trail) {
    // Sends the stations and then the trail. Like StartCalculation it resets m_numRoutes, because
    // a matched trail is listed as a route and OnListed counts it.
    return GuardInitialized(nullptr, true, dtRoadMatching, [&]() -> HRESULT {
        LONG count = 0;
        m_stations->get_Count(&count);
        OwnedVariant stations;
        // A trail can be matched without any stations. MakeVariant is then not called, and the
        // empty variant goes to the lister in place of a station list.
        if (count >= 1 && FAILED(m_stations->MakeVariant(&stations.Get()))) {
            return ReportDispatchError(u"Waypoints could not prepared for calculation.", E_FAIL);
        }
        m_numRoutes = 0;
        if (FAILED(m_routeLister->put_RouteStations(m_route.Get(), stations.Get()))) {
            return ReportDispatchError(u"Invalid waypoint list.", E_FAIL);
        }
        ComPtr<IRoadMatching2> matching;
        HRESULT started = m_routeLister->QueryInterface(IID_IRoadMatching2, matching.PutVoid());
        if (SUCCEEDED(started)) {
            started = matching->DoRoadMatching(m_route.Get(), trail);
        }
        // Covers both a lister without IRoadMatching2 and a refused trail; the HRESULT passed on
        // tells them apart.
        if (FAILED(started)) {
            return ReportDispatchError(u"Invalid arguments in trail parameter.", started);
        }
        return S_OK;
    });
}

// The matched segment arrives as OnSegmentMatched.
HRESULT CRoutingDispatch::MatchSegment(VARIANT points) {
    // Works on the points alone, so no stations are sent and the facade's route is not involved.
    return GuardInitialized(nullptr, true, dtSegmentMatch, [&]() -> HRESULT {
        ComPtr<IRoadMatching2> matching;
        HRESULT started = m_routeLister->QueryInterface(IID_IRoadMatching2, matching.PutVoid());
        if (SUCCEEDED(started)) {
            started = matching->MatchSegment(points);
        }
        if (FAILED(started)) {
            return ReportDispatchError(u"Points could not be matched to a segment.", started);
        }
        return S_OK;
    });
}

// The lister calculates with the isochrone options of the facade's route; the result arrives
// as OnIsochronesCalculated.
HRESULT CRoutingDispatch::CalcIsochrones() {
    // The task is claimed before the lister is asked, so OnIsochronsCalculated finds dtIsochrones
    // even if it runs before this call returns.
    return GuardInitialized(nullptr, true, dtIsochrones, [&]() -> HRESULT {
        const HRESULT started = m_routeLister->CalcIsochrones(m_route.Get());
        if (FAILED(started)) {
            return ReportDispatchError(u"Isochrone calculation could not be started.", started);
        }
        return S_OK;
    });
}

// ---- the sink on the route lister ----

bool CRoutingDispatch::IsOwnRoute(IRoute* route) {
    // Tells whether an event concerns the facade's route, since the lister can also report on
    // routes of others. Without a route on either side the answer is false, so results arriving
    // after ReleaseRouting are ignored.
    IRoute* own = m_route.Get();
    if (route == nullptr || own == nullptr) {
        return false;
    }
    if (route == own) {
        return true;
    }
    // Different pointers may still stand for the same route, so the identifying strings are
    // compared next. If either route has no IRoute3 or no string, they count as different.
    ComPtr<IRoute3> a;
    ComPtr<IRoute3> b;
    if (FAILED(route->QueryInterface(IID_IRoute3, a.PutVoid())) ||
        FAILED(own->QueryInterface(IID_IRoute3, b.PutVoid()))) {
        return false;
    }
    OwnedBstr first;
    OwnedBstr second;
    return SUCCEEDED(a->GetIdentifingString(first.Out())) &&
           SUCCEEDED(b->GetIdentifingString(second.Out())) && first.Get() != nullptr &&
           second.Get() != nullptr && std::u16string(first.Get()) == std::u16string(second.Get());
}

// Takes the arguments in declaration order and owns them: they are cleared after the event, so a
// caller must not pass a variant whose content it frees itself. That is why results from the
// lister go through Copy.
void CRoutingDispatch::RaiseEvent(DISPID id, std::vector<VARIANT> args) {
    // The sinks get the arguments in reverse order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // IDispatch expects the last argument first. For OnTimeFactorCalculated, {true, factor, text}
    // is sent as {text, factor, true}.
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    m_events.FireDispatch(id, &params, kEventLocale);
    for (VARIANT& v : reversed) {
        // The arguments were handed to this call to own: they go with the event.
        VariantClear(&v);
    }
}

// Raises OnResult, the common event of the route and distance calculations. listed tells a route
// from a plain distance, optimized whether the stations were reordered, and text carries the
// outcome in words.
void CRoutingDispatch::RaiseResult(bool success, LONG altRoute, LONG distance, LONG duration,
                                   bool listed, bool optimized, const char16_t* text) {
    // Arguments in reverse order.
    std::array<VARIANT, 7> args{};
    for (VARIANT& a : args) {
        VariantInit(&a);
    }
    args[6].vt = VT_BOOL;
    args[6].boolVal = success ? VARIANT_TRUE : VARIANT_FALSE;
    args[5].vt = VT_I4;
    args[5].lVal = altRoute;
    args[4].vt = VT_I4;
    args[4].lVal = distance;
    args[3].vt = VT_I4;
    args[3].lVal = duration;
    args[2].vt = VT_BOOL;
    args[2].boolVal = listed ? VARIANT_TRUE : VARIANT_FALSE;
    args[1].vt = VT_BOOL;
    args[1].boolVal = optimized ? VARIANT_TRUE : VARIANT_FALSE;
    // The string is owned by textArgument and lent to the variant for the duration of the event.
    // Clearing args afterwards would free it a second time.
    const OwnedBstr textArgument(text != nullptr ? text : u"");
    args[0].vt = VT_BSTR;
    args[0].bstrVal = textArgument.Get();
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    m_events.FireDispatch(routingeventid::OnResult, &params, kEventLocale);
}

// Keeps the numbers until OnListed, which ends the task and passes them on. This sink neither
// wakes a waiting member nor raises an event, so the numbers have to arrive before the listing.
HRESULT CRoutingDispatch::OnCalculated(IRoute* route, LONG /*altRoute*/, LONG distance,
                                       LONG duration) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (IsOwnRoute(route)) {
            m_distance = distance;
            m_duration = duration;
        }
        return S_OK;
    });
}

// Ends the running task as failed. Codes of 0 and above are not failures and are ignored, as are
// errors of other routes. A waiting member is woken with E_FAIL; otherwise the host gets the
// failure form of the event that belongs to the task.
HRESULT CRoutingDispatch::OnError(IRoute* route, LONG errorCode, LONG altRoute, BSTR errorText) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (!IsOwnRoute(route) || errorCode >= 0) {
            return S_OK;
        }
        std::u16string text = errorText != nullptr ? std::u16string(errorText) : std::u16string();
        if (m_waiting.load()) {
            // The text is stored before CompleteWaiting wakes the member, which reports it on its
            // own thread. The task is cleared first as well, so the woken caller can start again
            // without meeting kBusy.
            m_errorText = text;
            m_busyTask = dtNone;
            CompleteWaiting(E_FAIL);
            return S_OK;
        }
        // Fetches and clears the task in one step, before any event is raised. A second report for
        // the same task finds dtNone and raises nothing, and a host may start its next calculation
        // from inside the event handler.
        const EDispatchTask task = m_busyTask.exchange(dtNone);
        switch (task) {
        case dtAltRoute:
            // For this code the lister's text is replaced by a fixed one, whatever the lister
            // sent.
            if (errorCode == -16) {
                text = u"no more alternative routes";
            }
            RaiseResult(false, altRoute, 0, 0, true, false, text.c_str());
            break;
        case dtRoute:
        case dtRouteAdapt:
        case dtRouteAsync:
        case dtRoadMatching:
            RaiseResult(false, altRoute, 0, 0, true, false, text.c_str());
            break;
        case dtDistance:
            // The same event as for a route, with listed false because a distance calculation puts
            // no route into the list.
            RaiseResult(false, altRoute, 0, 0, false, false, text.c_str());
            break;
        case dtConnection:
            // The first flag says whether the check itself worked, the second whether the point
            // can be linked. A point that cannot be linked is not an error: OnConnectionChecked
            // reports it with true, false.
            RaiseEvent(routingeventid::OnConnectionChecked,
                       {Bool(false), Bool(false), Long(0), Long(0), Text(text.c_str())});
            break;
        case dtTimeFactor:
            RaiseEvent(routingeventid::OnTimeFactorCalculated,
                       {Bool(false), Long(0), Text(text.c_str())});
            break;
        case dtIsochrones: {
            // The host still gets the declared number of arguments, with an empty variant where
            // the result would be.
            VARIANT empty;
            VariantInit(&empty);
            RaiseEvent(routingeventid::OnIsochronesCalculated, {Bool(false), empty});
            break;
        }
        case dtMatrix: {
            VARIANT none;
            VariantInit(&none);
            RaiseEvent(routingeventid::OnMatrixCalculated,
                       {Bool(false), none, none, Text(text.c_str())});
            break;
        }
        default:
            break;
        }
        return S_OK;
    });
}

// The lister has finished the facade's route. Depending on the task this counts the route,
// reorders the stations, wakes the waiting member or raises OnResult. Without a waiting member,
// dtNone means that the task was cancelled or ended by another event, and nothing is raised.
HRESULT CRoutingDispatch::OnListed(IRoute* route) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (!IsOwnRoute(route)) {
            return S_OK;
        }
        const EDispatchTask task = m_busyTask.load();
        // Tasks that leave a route in the list. A distance calculation also ends in this sink but
        // must not raise m_numRoutes.
        const bool listed = task == dtRoute || task == dtAltRoute || task == dtRouteAdapt ||
                            task == dtRouteAsync || task == dtRoadMatching;
        if (listed) {
            ++m_numRoutes;
        }
        HRESULT adapted = S_OK;
        bool optimized = false;
        // Reordering runs while the task is still claimed, so no new calculation can start between
        // the listing and the reading of the list. A failure does not turn the result into an
        // error: the event still reports success, with optimized false and a text saying that the
        // stations were not reordered.
        if (task == dtRouteAdapt) {
            adapted = AdaptStations();
            optimized = adapted == S_OK;
        }
        // Cleared before the member is woken or the event raised. In the other order the woken
        // caller could be refused with kBusy, or this store could wipe out the task it had just
        // claimed.
        m_busyTask = dtNone;
        if (m_waiting.load()) {
            CompleteWaiting(S_OK);
            return S_OK;
        }
        if (task == dtNone) {
            return S_OK;
        }
        // The index of the route is one less than the count: the first route after a reset makes
        // the count 1 and is reported as 0.
        RaiseResult(true, m_numRoutes.load() - 1, m_distance, m_duration, listed, optimized,
                    adapted < 0 ? u"Failed to reorder Stations" : u"No Error");
        return S_OK;
    });
}

// The exchange accepts the result only while dtTimeFactor is claimed, so a late factor after a
// cancel is dropped.
HRESULT CRoutingDispatch::OnTimeFactorCalculated(DOUBLE timeFactor) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        EDispatchTask expected = dtTimeFactor;
        if (!m_busyTask.compare_exchange_strong(expected, dtNone)) {
            return S_OK;
        }
        // The conversion cuts off the fraction, so 12.7 becomes 12.
        m_timeFactor = static_cast<LONG>(timeFactor);
        if (m_waiting.load()) {
            CompleteWaiting(S_OK);
            return S_OK;
        }
        RaiseEvent(routingeventid::OnTimeFactorCalculated,
                   {Bool(true), Long(m_timeFactor), Text(u"No Error")});
        return S_OK;
    });
}
// result 0: linked at the point; 1: linked at (x, y); anything else: not linkable.
HRESULT CRoutingDispatch::OnConnectionChecked(LONG result, LONG /*objId*/, LONG x, LONG y) {
    // Stores the answer for a waiting CheckConnection or raises it as an event. As with the time
    // factor, an answer without a matching task is dropped.
    return Guard(nullptr, false, [&]() -> HRESULT {
        EDispatchTask expected = dtConnection;
        if (!m_busyTask.compare_exchange_strong(expected, dtNone)) {
            return S_OK;
        }
        if (m_waiting.load()) {
            // Three outcomes travel through two fields and a completion code. Result 0 stores 0
            // and completes with S_OK; result 1 stores the new point and completes with
            // kConnectionMoved.
            if (result == 0) {
                m_connectionX = 0;
                CompleteWaiting(S_OK);
            } else if (result == 1) {
                m_connectionX = x;
                m_connectionY = y;
                CompleteWaiting(kConnectionMoved);
            } else {
                // The stored value must not be 0, which CheckConnection takes as linkable. A
                // result of -3 is kept as it is, and a result of 5 becomes -1.
                m_connectionX = result < 0 ? result : -1;
                CompleteWaiting(S_OK);
            }
            return S_OK;
        }
        const bool connectable = result == 0 || result == 1;
        const char16_t* text = result == 0   ? u"connectable"
                               : result == 1 ? u"coordinates changed"
                                             : u"not connectable";
        std::array<VARIANT, 5> args{};
        for (VARIANT& a : args) {
            VariantInit(&a);
        }
        // Last argument first, as in RaiseResult: index 4 is the first declared one. It is true
        // here because the check was carried out, whatever its outcome; index 3 holds the outcome.
        args[4].vt = VT_BOOL;
        args[4].boolVal = VARIANT_TRUE;
        args[3].vt = VT_BOOL;
        args[3].boolVal = connectable ? VARIANT_TRUE : VARIANT_FALSE;
        args[2].vt = VT_I4;
        args[2].lVal = x;
        args[1].vt = VT_I4;
        args[1].lVal = y;
        const OwnedBstr textArgument(text);
        args[0].vt = VT_BSTR;
        args[0].bstrVal = textArgument.Get();
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        m_events.FireDispatch(routingeventid::OnConnectionChecked, &params, kEventLocale);
        return S_OK;
    });
}
HRESULT CRoutingDispatch::OnMatrixCalculated(IRoute* route, VARIANT distances, VARIANT durations) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        // The route is tested first, so a matrix calculated for another route does not end the
        // facade's task. The variants still belong to the lister, and Copy gives the event its
        // own, which RaiseEvent then frees.
        if (IsOwnRoute(route) && EndTask(dtMatrix)) {
            RaiseEvent(routingeventid::OnMatrixCalculated,
                       {Bool(true), Copy(distances), Copy(durations), Text(u"No Error")});
        }
        return S_OK;
    });
}
// The events below end their task and reach the host; they answer S_FALSE whether they acted
// or not. Their route is not compared: the lister runs one request at a time.
bool CRoutingDispatch::EndTask(EDispatchTask task) {
    // Returns true to one caller per claimed task. The sinks use this as permission to raise their
    // event, so a repeated or late answer stays silent.
    EDispatchTask expected = task;
    return m_busyTask.compare_exchange_strong(expected, dtNone);
}

HRESULT CRoutingDispatch::OnStationsOptimizedExt(IRoute*, LONG result, VARIANT stations) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (EndTask(dtSequence)) {
            RaiseEvent(routingeventid::OnStationsOptimizedExt, {Long(result), Copy(stations)});
        }
        return S_FALSE;
    });
}
HRESULT CRoutingDispatch::OnIsochronsCalculated(IRoute*, VARIANT result) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (EndTask(dtIsochrones)) {
            RaiseEvent(routingeventid::OnIsochronesCalculated, {Bool(true), Copy(result)});
        }
        return S_FALSE;
    });
}
HRESULT CRoutingDispatch::OnSegmentMatched(VARIANT result) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (EndTask(dtSegmentMatch)) {
            RaiseEvent(routingeventid::OnSegmentMatched, {Copy(result)});
        }
        return S_FALSE;
    });
}
// Competes with OnListed for the same task. If this sink comes first, OnListed finds dtNone and
// raises no result; if OnListed comes first, EndTask fails here and this event is left out.
HRESULT CRoutingDispatch::OnRoadMatchingCriticals(VARIANT criticalTrailIndices) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (EndTask(dtRoadMatching)) {
            RaiseEvent(routingeventid::OnRoadMatchingCriticals, {Copy(criticalTrailIndices)});
        }
        return S_FALSE;
    });
}

// The lister asks with each notice whether to go on, and the answer is yes, given before anything
// else so that it also holds when no event is raised. Stopping is done through CancelRouting.
HRESULT CRoutingDispatch::OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        if (proceed != nullptr) {
            *proceed = VARIANT_TRUE;
        }
        // Progress reaches the host for asynchronous tasks. During a synchronous call the host is
        // waiting for the return value, so no progress event is raised.
        if (m_busyTask.load() == dtNone || m_waiting.load()) {
            return S_OK;
        }
        std::array<VARIANT, 2> args{};
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        // Lent to the variant during the event and freed here afterwards, so args is not cleared.
        const OwnedBstr taskArgument(taskInfo != nullptr ? taskInfo : u"");
        args[1].vt = VT_BSTR;
        args[1].bstrVal = taskArgument.Get();
        args[0].vt = VT_I4;
        args[0].lVal = progress;
        DISPPARAMS params{args.data(), nullptr, 2, 0};
        m_events.FireDispatch(routingeventid::OnNotifyProgress, &params, kEventLocale);
        return S_OK;
    });
}

HRESULT CRoutingDispatch::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // The list of points is built for the call and holds one entry, m_events. A further event
    // interface would have to be added here and in FindConnectionPoint.
    return Guard(nullptr, false,
                 [&]() -> HRESULT { return ConnectionPoints({&m_events}).Enum(ppEnum); });
}

HRESULT CRoutingDispatch::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return Guard(nullptr, false,
                 [&]() -> HRESULT { return ConnectionPoints({&m_events}).Find(riid, ppCP); });
}

void CRoutingDispatch::OnStationsChanged() {
    // Called by the facade's own collection when the host changes it. Hands the new stations to
    // the lister at once, so the route has them before the next calculation starts; the facade is
    // initialised first if need be.
    CSyncLock lock(m_lock);
    lock.Lock(INFINITE);
    if (FAILED(EnsureInitialized(dtNone)) || !m_stations) {
        return;
    }
    OwnedVariant stations;
    // If the stations cannot be put into an array, the lister keeps its former list; the map is
    // redrawn in either case.
    if (SUCCEEDED(m_stations->MakeVariant(&stations.Get()))) {
        m_routeLister->put_RouteStations(m_route.Get(), stations.Get());
    }
    // The lock covers the hand-over of the stations. The redraw runs outside it, so members called
    // from other threads meanwhile are not held up by it.
    lock.Unlock();
    RefreshWholeMap();
}

// ---- dispatch ----

std::span<const DispatchName>
CRoutingDispatch::DispatchNames(const IRoutingDispatch* /*tag*/) const noexcept {
    return kNames;
}

// Entry for late-bound hosts: converts the arguments, calls the same public member that direct
// callers use and packs the answer into result. For properties, flags decides between setter and
// getter. A failed conversion is returned at once, with argErr set, and the member is not called.
HRESULT CRoutingDispatch::DispatchInvoke(const IRoutingDispatch* /*tag*/, DISPID id, WORD flags,
                                         DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return Guard(nullptr, false, [&]() -> HRESULT {
        HRESULT hr = S_OK;
        LONG number = 0;
        VARIANT_BOOL flag = VARIANT_FALSE;
        switch (id) {
        case routingdispid::CalcRoute:
            if (FAILED(hr = BoolArg(params, 0, flag, argErr))) {
                return hr;
            }
            return CalcRoute(flag);
        case routingdispid::CalcRouteAsync:
            if (FAILED(hr = BoolArg(params, 0, flag, argErr))) {
                return hr;
            }
            return CalcRouteAsync(flag);
        case routingdispid::NumRoutes:
            hr = get_NumRoutes(&number);
            SetResult(result, VT_I4, number);
            return hr;
        case routingdispid::Stations: {
            if (IsPut(flags)) {
                OwnedVariant value;
                if (FAILED(hr = DispGetParam(&params, 0, VT_DISPATCH, &value.Get(), argErr))) {
                    return hr;
                }
                ComPtr<IStations> stations;
                // Hosts pass a plain IDispatch. It may be null, as when a Basic host assigns
                // Nothing, and the object has to offer IStations; both cases are answered with
                // E_INVALIDARG.
                IDispatch* const object = value.Get().pdispVal;
                if (object == nullptr ||
                    FAILED(object->QueryInterface(IID_IStations, stations.PutVoid()))) {
                    return E_INVALIDARG;
                }
                return put_Stations(stations.Get());
            }
            IStations* stations = nullptr;
            // get_Stations returns a reference that has to end up somewhere: result takes it over,
            // or it is released here when the host did not ask for a value.
            hr = get_Stations(&stations);
            if (SUCCEEDED(hr) && result != nullptr) {
                VariantInit(result);
                result->vt = VT_DISPATCH;
                result->pdispVal = stations;
            } else if (stations != nullptr) {
                stations->Release();
            }
            return hr;
        }
        case routingdispid::DrawRoute:
            if (FAILED(hr = LongArg(params, 0, number, argErr))) {
                return hr;
            }
            if (IsPut(flags)) {
                if (FAILED(hr = BoolArg(params, 1, flag, argErr))) {
                    return hr;
                }
                return put_DrawRoute(number, flag);
            }
            hr = get_DrawRoute(number, &flag);
            SetResult(result, VT_BOOL, flag);
            return hr;
        case routingdispid::DrawStations:
        case routingdispid::DrawFlags:
        case routingdispid::DrawSigns:
        case routingdispid::DrawCorridorObjects: {
            // Turns the id into the view's symbol by position: DrawStations gives 1, and the id
            // after it gives 2. The four ids must stay consecutive and in the order of the
            // ERoutingView values, or a property would switch another symbol.
            const auto symbol = static_cast<ERoutingView>(id - routingdispid::DrawStations + 1);
            if (IsPut(flags)) {
                if (FAILED(hr = BoolArg(params, 0, flag, argErr))) {
                    return hr;
                }
                return DrawSymbol(symbol, flag);
            }
            hr = DrawSymbol(symbol, &flag);
            SetResult(result, VT_BOOL, flag);
            return hr;
        }
        case routingdispid::RouteExpansion:
        case routingdispid::AltRouteExpansion: {
            const bool basis = id == routingdispid::RouteExpansion;
            if (IsPut(flags)) {
                if (FAILED(hr = LongArg(params, 0, number, argErr))) {
                    return hr;
                }
                return basis ? put_RouteExpansion(number) : put_AltRouteExpansion(number);
            }
            hr = basis ? get_RouteExpansion(&number) : get_AltRouteExpansion(&number);
            SetResult(result, VT_I4, number);
            return hr;
        }
        case routingdispid::RouteColor: {
            if (FAILED(hr = LongArg(params, 0, number, argErr))) {
                return hr;
            }
            if (IsPut(flags)) {
                LONG colour = 0;
                if (FAILED(hr = LongArg(params, 1, colour, argErr))) {
                    return hr;
                }
                // Automation hosts pass the colour as a signed integer, and the cast keeps its
                // bits: -16776961 becomes 0xFF0000FF. The getter casts back the same way, so a
                // host reads the number it has set.
                return put_RouteColor(number, static_cast<ULONG>(colour));
            }
            ULONG colour = 0;
            hr = get_RouteColor(number, &colour);
            SetResult(result, VT_I4, static_cast<LONG>(colour));
            return hr;
        }
        case routingdispid::CancelRouting:
            return CancelRouting();
        case routingdispid::ResetRoute:
            return ResetRoute();
        case routingdispid::RouteList: {
            LONG level = 0;
            if (FAILED(hr = LongArg(params, 0, number, argErr)) ||
                FAILED(hr = LongArg(params, 1, level, argErr)) ||
                FAILED(hr = BoolArg(params, 2, flag, argErr))) {
                return hr;
            }
            OwnedVariant list;
            hr = get_RouteList(number, level, flag, &list.Get());
            // Ownership of the array moves to the host. If it asked for no result, or the call
            // failed, list frees whatever it holds.
            if (SUCCEEDED(hr) && result != nullptr) {
                *result = list.Release();
            }
            return hr;
        }
        default:
            // Reached for ids without a case above; a new member needs its case here as well as
            // its name in kNames.
            return DISP_E_MEMBERNOTFOUND;
        }
    });
}

} // namespace rtg
