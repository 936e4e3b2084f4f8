// The call guard and the calculation calls of the route lister.

#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteLock.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteListerTemplates.h"

namespace rtg {

namespace {

const ExtBSTR kBusy(u"RouteLister is busy!");

// The description of the thread's error info, or "Error in call to Router.".
ExtBSTR RouterFailureText() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
        OwnedBstr text;
        if (SUCCEEDED(info->GetDescription(text.Out())) && text.Get() != nullptr) {
            ExtBSTR description(text.Get());
            if (description.Length() > 0) {
                return description;
            }
        }
    }
    return ExtBSTR(u"Error in call to Router.");
}

ComPtr<IRouteOptions> OptionsOf(CRoute& route) {
    ComPtr<IRouteOptions> options;
    route.QueryInterface(IID_IRouteOptions, options.PutVoid());
    return options;
}

} // namespace

// --- call state ----------------------------------------------------------------------------------

void CRouteLister::BeginCall(CRoute* route) {
    if (m_busy) {
        throw RtgException(ExtBSTR(), rtgcode::RouteInUse, kBusy);
    }
    if (route != nullptr) {
        route->SetInUse();
    }
    m_currentRoute = ComPtr<CRoute>(route);
    m_cancelRequested = false;
}

bool CRouteLister::Resume(int32_t commandId, ComPtr<CRoute>& route) {
    CSyncLock lock(m_callLock);
    lock.Lock();
    if (commandId != m_pendingCommand || m_handedOver ||
        (route && route.Get() != m_currentRoute.Get())) {
        return false;
    }
    route = m_currentRoute;
    m_busy = true;
    return true;
}

bool CRouteLister::EndCall(int32_t commandId, bool takeLock) {
    CSyncLock lock(m_callLock, takeLock);
    lock.Lock();
    if (commandId != m_pendingCommand) {
        return false;
    }
    m_busy = false;
    if (m_currentRoute) {
        m_currentRoute->ClearInUse();
        m_currentRoute.Reset();
    }
    m_pendingCommand = 0;
    m_handedOver = false;
    m_handOverReceiver.Reset();
    // A lister let go of while this call was pending ends with the notification ending it.
    EndWithThisNotification();
    return true;
}

HRESULT CRouteLister::CancelCall(CRoute* route) {
    CSyncLock lock(m_callLock);
    lock.Lock();
    if (m_handedOver) {
        // The listing thread holds the call: only the flag reaches it.
        m_cancelRequested = true;
        return S_OK;
    }
    if (m_busy && m_pendingCommand != 0) {
        HRESULT hr = E_FAIL;
        {
            const std::lock_guard commandLock(m_routerCommandLock);
            if (m_router != nullptr) {
                hr = m_router->Cancel(route != nullptr ? BlockOf(route) : nullptr, m_clientId,
                                      m_pendingCommand);
            }
        }
        EndCall(m_pendingCommand, false);
        return hr;
    }
    m_cancelRequested = true;
    return S_FALSE;
}

// --- the guard -----------------------------------------------------------------------------------

CRouteLister::RouterCall::RouterCall(CRouteLister& lister, CRoute* route, int32_t commandId,
                                     IUnknown* receiver)
    : m_lister(lister), m_commandId(commandId), m_receiver(receiver) {
    if (commandId == 0) {
        // The error info a failing post leaves is the only one the guard reports.
        com::ClearThreadErrorInfo();
        lister.m_callLock.WaitPumpingMessages(INFINITE);
        m_holdsLock = true;
        try {
            lister.BeginCall(route);
        } catch (...) {
            m_holdsLock = false;
            lister.m_callLock.Release();
            throw;
        }
        m_route = ComPtr<CRoute>(route);
        lister.m_busy = true;
        m_active = true;
        return;
    }
    ComPtr<CRoute> resumed(route);
    m_resumed = lister.Resume(commandId, resumed);
    if (m_resumed) {
        // A notification for a request that is no longer pending changes nothing.
        m_route = resumed;
        m_active = true;
    }
}

CRouteLister::RouterCall::RouterCall(CRouteLister& lister, HandOverTag)
    : m_lister(lister), m_commandId(0) {
    m_active = true;
    m_resumed = true;
    lister.m_busy = true;
    m_route = lister.m_currentRoute;
    m_commandId = lister.m_pendingCommand;
    m_receiver = lister.m_handOverReceiver;
    lister.m_callLock.Release();
}

CRouteLister::RouterCall::~RouterCall() {
    Abort();
    if (m_holdsLock) {
        m_lister.m_callLock.Release();
    }
}

HRESULT CRouteLister::RouterCall::Finish(HRESULT hr, int32_t commandId) {
    if (FAILED(hr)) {
        m_lister.m_busy = false;
        throw RtgException(ExtBSTR(), hr, RouterFailureText());
    }
    m_active = false;
    m_lister.m_pendingCommand = commandId;
    return hr;
}

bool CRouteLister::RouterCall::TakeCall(int32_t commandId) {
    m_lister.m_callLock.WaitPumpingMessages(INFINITE);
    if (commandId == m_lister.m_pendingCommand) {
        m_lister.m_handedOver = true;
        m_lister.m_handOverReceiver = m_receiver;
        m_active = false;
        return true;
    }
    m_lister.m_callLock.Release();
    return false;
}

void CRouteLister::RouterCall::Abort() noexcept {
    if (m_active) {
        try {
            m_lister.EndCall(m_commandId, !m_holdsLock);
        } catch (...) {
            // Ending a call never throws out of a guard.
        }
        m_active = false;
    }
}

// --- calculations --------------------------------------------------------------------------------

HRESULT CRouteLister::CalcRouteIntern(IRoute* route, bool extended, bool drawImmediately,
                                      IUnknown* receiver, const ExtBSTR& iniPath) {
    RTG_LISTER_LOG("CalcRouteIntern BEGIN");
    CRoute* found = FindRouteInList(route);
    if (found == nullptr) {
        return E_FAIL;
    }
    return RtgRethrowing(u"CalcRouteIntern", [&]() -> HRESULT {
        RouterCall call(*this, found, 0, receiver);
        m_drawImmediately = drawImmediately;
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            call.Abort();
            return E_FAIL;
        }
        OwnedVariant stations;
        const HRESULT prepared = found->PrepareForRouting(stations.Get(), false);
        if (prepared != S_OK) {
            throw RtgException(ExtBSTR(), prepared, ExtBSTR());
        }
        found->SetDrawImmediately(drawImmediately);
        found->put_RouteIsSimple(extended ? -1 : 0);
        // The route's names follow the presenter's language of geographic names; without a
        // presenter the lister's own language stands.
        int16_t language = m_languageId.load();
        GetGeoLanguageId(language);
        {
            CSyncLock lock(found->m_Lock);
            lock.Lock();
            found->m_General.LanguageId = static_cast<uint16_t>(language);
        }
        // A refused scenario choice ends the request; the station list is not posted.
        m_steps->AutoSelectScenarios(*this, *found);
        RouteCommand command;
        command.kind = extended ? RouteCommand::Kind::Extended : RouteCommand::Kind::Simple;
        command.route = BlockOf(found);
        command.clientId = m_clientId;
        command.options = options.Get();
        command.stations = &stations.Get();
        ComPtr<INetState> netState = extended ? RoadEditorNetState() : ComPtr<INetState>();
        command.netState = netState.Get();
        command.receiver = receiver;
        command.iniPath =
            iniPath.Get() != nullptr ? std::u16string(iniPath.Get()) : std::u16string();
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr ? m_router->PostRoute(command, &id) : E_FAIL;
        RTG_LISTER_LOG("CalcRouteIntern END");
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::CalcRouteSimple(IRoute* route) {
    return Boundary(nullptr, IID_IRouteLister,
                    [&] { return CalcRouteIntern(route, false, false, nullptr, ExtBSTR()); });
}

HRESULT CRouteLister::CalcRouteExtended(IRoute* route, BOOL drawImmediately) {
    return Boundary(nullptr, IID_IRouteLister, [&] {
        return CalcRouteIntern(route, true, drawImmediately != 0, nullptr, ExtBSTR());
    });
}

HRESULT CRouteLister::CalcRouteByIniFile(IRoute* route, BOOL drawImmediately, BSTR path) {
    return Boundary(nullptr, IID_IRouteLister, [&] {
        return CalcRouteIntern(route, true, drawImmediately != 0, nullptr, ExtBSTR(path));
    });
}

HRESULT CRouteLister::CalcRouteExtendedAsync(IRoute* route, BOOL drawImmediately,
                                             _IEventNotification* receiver) {
    return Boundary(u"CalcRouteExtendedAsync", IID__IRoutingWithReceiver, [&] {
        return CalcRouteIntern(route, true, drawImmediately != 0, receiver, ExtBSTR());
    });
}

HRESULT CRouteLister::CalcNextAltRoute(IRoute* route, BOOL drawImmediately) {
    return Boundary(u"CalcNextAltRoute", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        RouterCall call(*this, found);
        m_drawImmediately = drawImmediately != 0;
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR());
        }
        OwnedVariant stations;
        const HRESULT prepared = found->PrepareForRouting(stations.Get(), true);
        if (prepared != S_OK) {
            throw RtgException(ExtBSTR(u"PrepareForRouting"), prepared, ExtBSTR());
        }
        RouteCommand command;
        command.kind = RouteCommand::Kind::NextAlternative;
        command.route = BlockOf(found);
        command.clientId = m_clientId;
        command.options = options.Get();
        command.stations = &stations.Get();
        ComPtr<INetState> netState = RoadEditorNetState();
        command.netState = netState.Get();
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr ? m_router->PostRoute(command, &id) : E_FAIL;
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::CalcIsochrones(IRoute* route) {
    return Boundary(u"CalcIsochrones", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            return E_FAIL;
        }
        RouterCall call(*this, found);
        ComPtr<IIsochroneOptions> isochrone;
        found->QueryInterface(IID_IIsochroneOptions, isochrone.PutVoid());
        RouteCommand command;
        command.kind = RouteCommand::Kind::Isochrones;
        command.route = BlockOf(found);
        command.clientId = m_clientId;
        command.options = options.Get();
        command.isochrone = isochrone.Get();
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr ? m_router->PostRoute(command, &id) : E_FAIL;
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::CalcIsochrons(IRoute* route, POINT center, LONG type, LONG filter,
                                    LONG* borders, LONG borderCount) {
    return Boundary(u"CalcIsochrons", IID_IRouteLister, [&] {
        if (route == nullptr || borderCount < 0 || (borderCount > 0 && borders == nullptr)) {
            throw ArgumentError(ExtBSTR(u"Invalid isochrone arguments"));
        }
        ComPtr<IIsochroneOptions> isochrone;
        HRESULT hr = route->QueryInterface(IID_IIsochroneOptions, isochrone.PutVoid());
        if (FAILED(hr) || !isochrone) {
            return E_FAIL;
        }
        isochrone->put_CenterX(center.x);
        isochrone->put_CenterY(center.y);
        isochrone->put_LimitType(static_cast<ELimitType>(type));
        OwnedVariant limits;
        limits.Get().vt = VT_ARRAY | VT_VARIANT;
        limits.Get().parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(borderCount));
        for (LONG i = 0; i < borderCount; ++i) {
            LONG at = i;
            VARIANT border;
            VariantInit(&border);
            border.vt = VT_I4;
            border.lVal = borders[i];
            SafeArrayPutElement(limits.Get().parray, &at, &border);
        }
        hr = isochrone->put_Limits(limits.Get());
        if (FAILED(hr)) {
            return hr;
        }
        isochrone->put_SmoothingFilter(static_cast<ESmoothingFilter>(filter));
        isochrone->put_SearchMode(smExactPosition);
        return CalcIsochrones(route);
    });
}

HRESULT CRouteLister::CheckConnectionEx(IRoute* route, LONG x, LONG y, INT dir, LONG linkType) {
    return Boundary(u"CheckConnectionEx", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR());
        }
        RouterCall call(*this, nullptr);
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr
                               ? m_router->CheckConnection(m_clientId, &id, options.Get(), x, y,
                                                           dir, static_cast<int16_t>(linkType))
                               : E_FAIL;
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::CheckConnection(IRoute* route, LONG /*objId*/, LONG x, LONG y, INT dir) {
    return CheckConnectionEx(route, x, y, dir, kLinkTypeStandard);
}

HRESULT CRouteLister::CalcTimeFactor(LONG costPerKm, LONG costPerHour) {
    return Boundary(u"CalcTimeFactor", IID_IRouteLister, [&] {
        return RouterCommand(false, [&](int32_t& id) {
            return m_router->CalcTimeFactor(std::u16string(m_mapPath.Get() ? m_mapPath.Get() : u""),
                                            m_clientId, &id, costPerKm, costPerHour);
        });
    });
}

HRESULT CRouteLister::OptimizeStationSequence(IRoute* route, VARIANT stations) {
    return Boundary(u"OptimizeStationSequence", IID_IRouteLister3, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return S_FALSE;
        }
        RouterCall call(*this, found);
        const std::lock_guard commandLock(m_routerCommandLock);
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            call.Abort();
            return S_FALSE;
        }
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr
                               ? m_router->OptimizeStations(BlockOf(found), m_clientId, &id,
                                                            options.Get(), stations, nullptr, false)
                               : E_FAIL;
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::OptimizeStationSequenceExt(IRoute* route, VARIANT stationsExt,
                                                 VARIANT optParams) {
    return Boundary(u"OptimizeStationSequenceExt", IID_IRouteLister5, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        RouterCall call(*this, found);
        const std::lock_guard commandLock(m_routerCommandLock);
        ComPtr<IRouteOptions> options = OptionsOf(*found);
        if (!options) {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR());
        }
        int32_t id = 0;
        const HRESULT hr =
            m_router != nullptr
                ? m_router->OptimizeStations(BlockOf(found), m_clientId, &id, options.Get(),
                                             stationsExt, &optParams, m_allow1To1OnError.load())
                : E_FAIL;
        return call.Finish(hr, id);
    });
}

HRESULT CRouteLister::CancelRouteCalculation(IRoute* route) {
    RTG_LISTER_LOG("CancelRouteCalculation");
    return Boundary(u"CancelRouteCalculation", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_INVALIDARG;
        }
        return CancelCall(found);
    });
}

HRESULT CRouteLister::ResetRoute(IRoute* route, BOOL complete, INT altRoute) {
    RTG_LISTER_LOG("ResetRoute BEGIN");
    return Boundary(u"ResetRoute", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return S_FALSE;
        }
        const RouteLock lock(found->m_Lock, found->m_InUse);
        if (complete != 0) {
            found->ClearAll();
        } else {
            found->ClearAllOfAltRoute(altRoute);
        }
        RTG_LISTER_LOG("ResetRoute END");
        return S_OK;
    });
}

HRESULT CRouteLister::DestroyRoute(IRoute* route, BOOL complete, INT /*altRoute*/) {
    RTG_LISTER_LOG("DestroyRoute BEGIN");
    if (complete == 0) {
        return E_NOTIMPL;
    }
    return Boundary(u"DestroyRoute", IID_IRouteLister, [&] {
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return S_FALSE;
        }
        HRESULT removed = E_FAIL;
        {
            const RouteLock lock(found->m_Lock, found->m_InUse);
            CSyncLock data(found->DataLock());
            data.Lock(INFINITE);
            removed = FindRouteAndDeleteFromList(found.Get());
        }
        if (removed == S_OK) {
            RemoveRouteFromViews(*found);
        }
        RTG_LISTER_LOG("DestroyRoute END");
        return S_OK;
    });
}

HRESULT CRouteLister::put_RouteStations(IRoute* route, VARIANT stations) {
    RTG_LISTER_LOG("put_RouteStations");
    return Boundary(u"put_RouteStations", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return S_FALSE;
        }
        const RouteLock lock(found->m_Lock, found->m_InUse);
        found->SetRouteStations(stations);
        return S_OK;
    });
}

// --- synchronous calculations --------------------------------------------------------------------

void CRouteLister::ClaimSyncSlot() {
    const std::lock_guard lock(m_syncLock);
    if (m_syncClaimed) {
        // One waiting call per lister: a second one is refused before it touches the slot.
        throw RtgException(ExtBSTR(), rtgcode::RouteInUse, kBusy);
    }
    m_syncClaimed = true;
}

void CRouteLister::ReleaseSyncSlot() noexcept {
    const std::lock_guard lock(m_syncLock);
    m_sync.route.Reset();
    m_syncClaimed = false;
}

bool CRouteLister::IsSyncRoute(CRoute* route) {
    if (route == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_syncLock);
    return m_sync.route && route->IsRouteIdentical(m_sync.route.Get()) == S_OK;
}

void CRouteLister::CompleteSync(int32_t result, const ExtBSTR& text) {
    {
        const std::lock_guard lock(m_syncLock);
        m_sync.result = result;
        m_sync.errorText = text;
    }
    m_syncEvent.Release();
}

HRESULT CRouteLister::CalcSync(IRoute* route, bool nextAlternative, BOOL drawImmediately,
                               INT* distance, INT* duration, BSTR* errorText) {
    const char16_t* name = nextAlternative ? u"CalcNextAltRouteSync" : u"CalcRouteExtendedSync";
    const HRESULT claimed = Boundary(name, IID_IRouteLister15, [&]() -> HRESULT {
        ClaimSyncSlot();
        return S_OK;
    });
    if (claimed != S_OK) {
        return claimed;
    }
    ExtBSTR text;
    // A route that is not listed or a start that fails answers at once: the slot is released,
    // no error text is written.
    bool answered = false;
    const char16_t* failureText = nextAlternative ? u"Unknown Error in CalcNextAltRouteSync"
                                                  : u"Unknown Error in CalcRouteExtendedSync";
    const HRESULT result = SyncBoundary(text, failureText, [&]() -> HRESULT {
        {
            const std::lock_guard lock(m_syncLock);
            ComPtr<IRoute3> asRoute3;
            if (route != nullptr) {
                route->QueryInterface(IID_IRoute3, asRoute3.PutVoid());
            }
            m_sync.route = asRoute3;
            m_sync.result = 0;
            m_sync.errorText = ExtBSTR();
        }
        if (distance != nullptr) {
            *distance = -1;
        }
        if (duration != nullptr) {
            *duration = -1;
        }
        m_syncEvent.Wait(0); // an automatic event: takes a stale signal away
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            answered = true;
            ReleaseSyncSlot();
            return E_FAIL;
        }
        const HRESULT started =
            nextAlternative
                ? CalcNextAltRoute(route, drawImmediately)
                : Boundary(nullptr, IID_IRouteLister, [&] {
                      return CalcRouteIntern(route, true, drawImmediately != 0, nullptr, ExtBSTR());
                  });
        if (FAILED(started)) {
            answered = true;
            ReleaseSyncSlot();
            return started;
        }
        m_syncEvent.WaitPumpingMessages(INFINITE);
        int32_t code = 0;
        {
            const std::lock_guard lock(m_syncLock);
            code = m_sync.result;
            text = m_sync.errorText;
        }
        if (code == 0) {
            const bool metric = [&] {
                CSyncLock lock(found->m_Lock);
                lock.Lock();
                return found->m_General.UseMetricSystem;
            }();
            int32_t d = 0;
            int32_t t = 0;
            ListedValues(*found, m_firstListedAlt, metric, d, t);
            if (distance != nullptr) {
                *distance = d;
            }
            if (duration != nullptr) {
                *duration = t;
            }
            text = ExtBSTR();
        }
        // The next alternative's failure shows in the error text and the -1 values alone.
        return nextAlternative ? S_OK : code;
    });
    if (answered) {
        return result;
    }
    if (errorText != nullptr) {
        *errorText = text.Length() > 0 ? SysAllocString(text.Get()) : nullptr;
    }
    ReleaseSyncSlot();
    return result;
}

HRESULT CRouteLister::CalcRouteExtendedSync(IRoute* route, BOOL drawImmediately, INT* distance,
                                            INT* duration, BSTR* errorText) {
    return CalcSync(route, false, drawImmediately, distance, duration, errorText);
}

HRESULT CRouteLister::CalcNextAltRouteSync(IRoute* route, BOOL drawImmediately, INT* distance,
                                           INT* duration, BSTR* errorText) {
    return CalcSync(route, true, drawImmediately, distance, duration, errorText);
}

} // namespace rtg
