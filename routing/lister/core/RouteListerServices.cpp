// Distance matrices and the network services of the route lister.

#include "common/bstr/LanguageCodes.h"
#include "common/log/LogClient.h"
#include "common/os/PlatformWrappers.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/QuietGuard.h"
#include "routing/base/Station.h"
#include "routing/lister/core/RouteListerTemplates.h"

namespace rtg {

namespace {

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get()) : std::u16string();
}

// The station-list checks of a matrix: a list must have the station-list layout and must not
// start with a destination port.
void CheckStationList(const VARIANT& list) {
    if (list.vt == VT_EMPTY || list.vt == VT_NULL) {
        return;
    }
    CStationVector stations;
    stations.AddListVar(list);
}

} // namespace

// --- distance matrices ---------------------------------------------------------------------------

HRESULT CRouteLister::CalcDistanceMatrixIntern(IRoute* route, const VARIANT& starts,
                                               const VARIANT& destinations, IUnknown* receiver) {
    return RtgRethrowing(u"CalcDistanceMatrixIntern", [&]() -> HRESULT {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        RouterCall call(*this, found);
        const std::lock_guard commandLock(m_routerCommandLock);
        ComPtr<IRouteOptions> options;
        found->QueryInterface(IID_IRouteOptions, options.PutVoid());
        if (!options) {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR());
        }
        CheckStationList(starts);
        CheckStationList(destinations);
        MatrixCommand command;
        command.route = BlockOf(found);
        command.clientId = m_clientId;
        command.options = options.Get();
        command.starts = &starts;
        command.destinations = &destinations;
        ComPtr<INetState> netState = RoadEditorNetState();
        command.netState = netState.Get();
        command.allowPartialResults = m_allowPartialResults;
        command.allow1To1OnError = m_allow1To1OnError;
        command.distanceLimit = m_distanceLimit;
        command.travelTimeLimit = m_travelTimeLimit;
        command.receiver = receiver;
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr ? m_router->PostMatrix(command, &id) : E_FAIL;
        call.Finish(hr, id);
        return S_OK;
    });
}

HRESULT CRouteLister::CalcDistanceMatrix(IRoute* route, VARIANT startCoords, VARIANT endCoords) {
    return Boundary(u"CalcDistanceMatrix", IID_IRouteLister5, [&] {
        return CalcDistanceMatrixIntern(route, startCoords, endCoords, nullptr);
    });
}

HRESULT CRouteLister::CalcMatrixAsync(IRoute* route, VARIANT startStations, VARIANT destStations,
                                      _IEventNotification* receiver) {
    return Boundary(u"CalcMatrixAsync", IID__IRoutingWithReceiver, [&] {
        return CalcDistanceMatrixIntern(route, startStations, destStations, receiver);
    });
}

HRESULT CRouteLister::CalcDistanceMatrixSync(IRoute* route, VARIANT startCoords, VARIANT destCoords,
                                             VARIANT* distances, VARIANT* durations,
                                             BSTR* errorText) {
    const HRESULT claimed =
        Boundary(u"CalcDistanceMatrixSync", IID__ISyncCommands, [&]() -> HRESULT {
            ClaimSyncSlot();
            return S_OK;
        });
    if (claimed != S_OK) {
        return claimed;
    }
    ExtBSTR text;
    // A start that fails answers at once: the slot is released, no error text is written.
    bool answered = false;
    const HRESULT result = SyncBoundary(text, u"Unknown Error in CalcDistanceMatrixSync", [&] {
        {
            const std::lock_guard lock(m_syncLock);
            ComPtr<IRoute3> asRoute3;
            if (route != nullptr) {
                route->QueryInterface(IID_IRoute3, asRoute3.PutVoid());
            }
            m_sync.route = asRoute3;
            m_sync.result = 0;
            m_sync.errorText = ExtBSTR();
            m_sync.distances = OwnedVariant();
            m_sync.durations = OwnedVariant();
        }
        m_syncEvent.Wait(0);
        const HRESULT started = CalcDistanceMatrix(route, startCoords, destCoords);
        if (FAILED(started)) {
            answered = true;
            ReleaseSyncSlot();
            return started;
        }
        m_syncEvent.WaitPumpingMessages(INFINITE);
        const std::lock_guard lock(m_syncLock);
        const HRESULT code = m_sync.result;
        if (code != 0) {
            text = m_sync.errorText;
        }
        // The caller's variants take the results over and become the caller's.
        if (distances != nullptr) {
            // What the caller passed in is ours to release first.
            VariantClear(distances);
            *distances = m_sync.distances.Release();
        }
        if (durations != nullptr) {
            // What the caller passed in is ours to release first.
            VariantClear(durations);
            *durations = m_sync.durations.Release();
        }
        m_sync.distances = OwnedVariant();
        m_sync.durations = OwnedVariant();
        return code;
    });
    if (answered) {
        return result;
    }
    if (errorText != nullptr) {
        *errorText = SysAllocString(text.Get() != nullptr ? text.Get() : u"");
    }
    ReleaseSyncSlot();
    return result;
}

namespace {
HRESULT PutFlag(std::atomic<bool>& member, BOOL value) {
    const bool wanted = value != 0;
    return member.exchange(wanted) == wanted ? S_FALSE : S_OK;
}
HRESULT GetFlag(const std::atomic<bool>& member, BOOL* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = member ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT PutLimit(std::atomic<int32_t>& member, LONG value) {
    if (value == 0 || value < -1) {
        return E_INVALIDARG;
    }
    member = value;
    return S_OK;
}
HRESULT GetLimit(const std::atomic<int32_t>& member, LONG* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = member;
    return S_OK;
}
} // namespace

HRESULT CRouteLister::put_Allow1To1CalculationOnError(BOOL allow) {
    return PutFlag(m_allow1To1OnError, allow);
}
HRESULT CRouteLister::get_Allow1To1CalculationOnError(BOOL* allow) {
    return GetFlag(m_allow1To1OnError, allow);
}
HRESULT CRouteLister::put_AllowPartialResults(BOOL allow) {
    return PutFlag(m_allowPartialResults, allow);
}
HRESULT CRouteLister::get_AllowPartialResults(BOOL* allow) {
    return GetFlag(m_allowPartialResults, allow);
}
HRESULT CRouteLister::put_SearchLimitByDistance(LONG limit) {
    return PutLimit(m_distanceLimit, limit);
}
HRESULT CRouteLister::get_SearchLimitByDistance(LONG* limit) {
    return GetLimit(m_distanceLimit, limit);
}
HRESULT CRouteLister::put_SearchLimitByTravelTime(LONG limit) {
    return PutLimit(m_travelTimeLimit, limit);
}
HRESULT CRouteLister::get_SearchLimitByTravelTime(LONG* limit) {
    return GetLimit(m_travelTimeLimit, limit);
}

// --- asynchronous network commands -------------------------------------------------------------

HRESULT CRouteLister::ReadSegment(LONG segIdHigh, LONG segIdLow, BOOL useRoadEditor) {
    return Boundary(u"ReadSegment", IID_IRouteLister2, [&] {
        ComPtr<INetState> netState =
            useRoadEditor == VARIANT_TRUE ? RoadEditorNetState() : ComPtr<INetState>();
        const std::u16string language = Text(LanguageIdToCode(static_cast<uint16_t>(LanguageId())));
        return RouterCommand(true, [&](int32_t& id) {
            return m_router->ReadSegment(Text(m_mapPath), m_clientId, &id, segIdLow, segIdHigh,
                                         netState.Get(), language);
        });
    });
}

HRESULT CRouteLister::NextNode(LONG x, LONG y) {
    if (m_router == nullptr) {
        return E_FAIL;
    }
    return Boundary(u"NextNode", IID_IRouteLister2, [&] {
        return RouterCommand(true, [&](int32_t& id) {
            return m_router->NextNode(Text(m_mapPath), m_clientId, &id, x, y);
        });
    });
}

HRESULT CRouteLister::SetNetStates(INetState* netState) {
    return Boundary(u"SetNetStates", IID_IRouteLister2, [&] {
        return RouterCommand(true, [&](int32_t& id) {
            return m_router->SetNetStates(Text(m_mapPath), m_clientId, &id, netState);
        });
    });
}

HRESULT CRouteLister::SetTrafficInformation(VARIANT trafficInformation) {
    if (m_router == nullptr) {
        // A lister that let go of the router (ReleaseDependencies) says so in its own words.
        return com::QuietGuarded(E_FAIL, [] {
            kernel::ReportComError(
                ExtBSTR(u"IRouteLister.SetTrafficInformation: Router was not created"),
                IID_IRouteLister2);
            return E_FAIL;
        });
    }
    return Boundary(u"SetTrafficInformation", IID_IRouteLister, [&] {
        return RouterCommand(true, [&](int32_t& id) {
            return m_router->SetTrafficInformation(Text(m_mapPath), m_clientId, &id,
                                                   trafficInformation);
        });
    });
}

HRESULT CRouteLister::MatchSegment(VARIANT points) {
    return Boundary(u"MatchSegment", IID_IRouteLister, [&] {
        return RouterCommand(false, [&](int32_t& id) {
            return m_router->MatchSegment(Text(m_mapPath), m_clientId, &id, points);
        });
    });
}

HRESULT CRouteLister::DoRoadMatching(IRoute* route, VARIANT trail) {
    return Boundary(u"DoRoadMatching", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        RouterCall call(*this, found);
        m_drawImmediately = true;
        ComPtr<IRouteOptions> options;
        found->QueryInterface(IID_IRouteOptions, options.PutVoid());
        if (!options) {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR());
        }
        OwnedVariant stations;
        const HRESULT prepared = found->PrepareForRouting(stations.Get(), false, &trail);
        if (prepared != S_OK) {
            throw RtgException(ExtBSTR(u"PrepareForRouting"), prepared, ExtBSTR());
        }
        RouteCommand command;
        command.kind = RouteCommand::Kind::RoadMatching;
        command.route = BlockOf(found);
        command.clientId = m_clientId;
        command.options = options.Get();
        command.stations = &stations.Get();
        command.trail = &trail;
        command.matchPointDistance = m_matchPointDistance;
        command.matchPointAmount = m_matchPointAmount;
        int32_t id = 0;
        const HRESULT hr = m_router != nullptr ? m_router->PostRoute(command, &id) : E_FAIL;
        return call.Finish(hr, id);
    });
}

// --- synchronous network commands ----------------------------------------------------------------

HRESULT CRouteLister::FindFerries(LONG x, LONG y, LONG radius, VARIANT* ferries) {
    return Boundary(u"FindFerries", IID_IRouteLister, [&] {
        if (ferries == nullptr) {
            return E_POINTER;
        }
        const std::u16string language = Text(LanguageIdToCode(static_cast<uint16_t>(LanguageId())));
        RouterCall call(*this, nullptr);
        if (m_router == nullptr) {
            return E_FAIL;
        }
        m_ferryEvent.Wait(0);
        int32_t id = 0;
        const HRESULT posted =
            m_router->GetFerries(Text(m_mapPath), m_clientId, &id, x, y, radius, language);
        call.Finish(posted, id);
        m_ferryEvent.WaitPumpingMessages(INFINITE);
        // The guard holds the call lock for the whole wait.
        EndCall(id, false);
        // The caller's out value is replaced by the copy below, which becomes the caller's.
        VariantClear(ferries);
        {
            const std::lock_guard lock(m_syncLock);
            VariantCopy(ferries, &m_ferryResult.Get());
            m_ferryResult = OwnedVariant();
        }
        return ferries->vt == VT_EMPTY ? S_FALSE : S_OK;
    });
}

HRESULT CRouteLister::GetSegmentIDByProviderID(LONG countryCode, LONG providerId, LONG* segIdHigh,
                                               LONG* segIdLow) {
    return Boundary(u"GetSegmentIDByProviderID", IID_IRouteLister, [&] {
        if (segIdHigh == nullptr || segIdLow == nullptr) {
            return E_POINTER;
        }
        RouterCall call(*this, nullptr);
        if (m_router == nullptr) {
            return E_FAIL;
        }
        m_idEvent.Wait(0);
        int32_t id = 0;
        const HRESULT posted = m_router->GetSegmentIDByProviderID(Text(m_mapPath), m_clientId, &id,
                                                                  countryCode, providerId);
        call.Finish(posted, id);
        m_idEvent.WaitPumpingMessages(INFINITE);
        // The guard holds the call lock for the whole wait.
        EndCall(id, false);
        const std::lock_guard lock(m_syncLock);
        *segIdHigh = m_idResult[1];
        *segIdLow = m_idResult[2];
        return static_cast<HRESULT>(m_idResult[0]);
    });
}

HRESULT CRouteLister::GetProviderIDBySegmentID(LONG segIdHigh, LONG segIdLow, LONG* countryCode,
                                               LONG* providerId) {
    return Boundary(u"GetProviderIDBySegmentID", IID_IRouteLister, [&] {
        if (countryCode == nullptr || providerId == nullptr) {
            return E_POINTER;
        }
        RouterCall call(*this, nullptr);
        if (m_router == nullptr) {
            return E_FAIL;
        }
        m_idEvent.Wait(0);
        int32_t id = 0;
        const HRESULT posted = m_router->GetProviderIDBySegmentID(Text(m_mapPath), m_clientId, &id,
                                                                  segIdHigh, segIdLow);
        call.Finish(posted, id);
        m_idEvent.WaitPumpingMessages(INFINITE);
        // The guard holds the call lock for the whole wait.
        EndCall(id, false);
        const std::lock_guard lock(m_syncLock);
        *countryCode = m_idResult[3];
        *providerId = m_idResult[4];
        return static_cast<HRESULT>(m_idResult[0]);
    });
}

// --- route-bound readers -----------------------------------------------------------------------

HRESULT CRouteLister::GetPolygon(IRoute* route, INT altRoute, VARIANT* polygon) {
    return Boundary(u"GetPolygon", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        return found == nullptr ? S_FALSE : found->GetPolygon(altRoute, polygon);
    });
}

HRESULT CRouteLister::GetSegmentIds64(IRoute* route, INT altRoute, VARIANT* segmentIds) {
    return Boundary(u"GetSegmentIds64", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        return found == nullptr ? S_FALSE : found->GetSegmentIds(altRoute, segmentIds);
    });
}

// --- attachments and settings --------------------------------------------------------------------

HRESULT CRouteLister::put_RoadEditorInterface(IUnknown* roadEditor, INT combineModus) {
    return FixedTextBoundary(u"IRouteLister.PutRoadEditorInterface: Unknown error", E_FAIL, [&] {
        if (roadEditor == nullptr) {
            const std::lock_guard lock(m_holderLock);
            m_roadEditorNetState.Reset();
            return S_OK;
        }
        ComPtr<IStreetModel> model;
        if (FAILED(roadEditor->QueryInterface(IID_IStreetModel, model.PutVoid())) || !model) {
            const std::lock_guard lock(m_holderLock);
            m_roadEditorNetState.Reset();
            return E_FAIL;
        }
        if (combineModus == 1) {
            return S_OK;
        }
        ComPtr<INetState> state;
        model->get_NetState(state.ReleaseAndGetAddressOf());
        const std::lock_guard lock(m_holderLock);
        m_roadEditorNetState = state;
        return state ? S_OK : E_FAIL;
    });
}

HRESULT CRouteLister::put_BreakCalculator(IUnknown* breakCalculator) {
    return Boundary(u"put_BreakCalculator", IID_IExternalBreaks, [&] {
        CSyncLock lock(m_callLock);
        lock.Lock();
        if (m_busy) {
            throw RtgException(ExtBSTR(), rtgcode::RouteInUse, ExtBSTR(u"RouteLister is busy!"));
        }
        ComPtr<IUnknown> calculator;
        if (breakCalculator != nullptr) {
            breakCalculator->QueryInterface(IID__IExternalBreakCalculator, calculator.PutVoid());
        }
        const std::lock_guard holder(m_holderLock);
        m_breakCalculator = calculator;
        return S_OK;
    });
}

HRESULT CRouteLister::put_OptionalFlagMode(EOptFlagMode mode) {
    return Boundary(u"put_OptionalFlagMode", IID_IRouteLister, [&] {
        RouterCall call(*this, nullptr);
        m_optionalFlagMode = mode;
        return S_OK;
    });
}

HRESULT CRouteLister::get_OptionalFlagMode(EOptFlagMode* mode) {
    if (mode == nullptr) {
        return E_POINTER;
    }
    *mode = m_optionalFlagMode;
    return S_OK;
}

HRESULT CRouteLister::put_DynamicDataPath(BSTR dataPath) {
    return Boundary(u"put_DynamicDataPath", IID_IRouteLister, [&] {
        if (m_router == nullptr) {
            return E_FAIL;
        }
        return m_router->SetDynamicDataPath(Text(m_mapPath), Text(ExtBSTR(dataPath)));
    });
}

HRESULT CRouteLister::get_DynamicDataPath(BSTR* dataPath) {
    return Boundary(u"get_DynamicDataPath", IID_IRouteLister, [&] {
        if (dataPath == nullptr) {
            return E_POINTER;
        }
        std::u16string path;
        const HRESULT hr = m_router != nullptr ? m_router->GetDynamicDataPath(path) : S_OK;
        *dataPath = path.empty() ? nullptr : SysAllocString(path.c_str());
        return hr;
    });
}

HRESULT CRouteLister::put_HeightDataPath(BSTR dataPath) {
    return Boundary(u"put_HeightDataPath", IID_IRouteLister, [&] {
        LogText(kRoutingLogChannel, 300, "CRouteLister::put_HeightDataPath");
        const ExtBSTR path(dataPath);
        if (path.Length() > 0 && !DirectoryExists(WideString(path.Get()))) {
            return E_INVALIDARG;
        }
        m_heightDataPath = path;
        return S_OK;
    });
}

HRESULT CRouteLister::get_HeightDataPath(BSTR* dataPath) {
    if (dataPath == nullptr) {
        return E_POINTER;
    }
    *dataPath = m_heightDataPath.Length() > 0 ? SysAllocString(m_heightDataPath.Get()) : nullptr;
    return S_OK;
}

HRESULT CRouteLister::ReadSegmentBatchBegin() {
    return m_router != nullptr ? m_router->SetSegmentBatch(true) : E_FAIL;
}

HRESULT CRouteLister::ReadSegmentBatchEnd() {
    return m_router != nullptr ? m_router->SetSegmentBatch(false) : E_FAIL;
}

HRESULT CRouteLister::get_LayerManagement(intptr_t* layerManagement) {
    return Boundary(u"get_LayerManagement", IID_IRouteLister, [&] {
        if (layerManagement == nullptr) {
            return E_POINTER;
        }
        *layerManagement = m_router != nullptr ? m_router->LayerManagement(Text(m_mapPath)) : 0;
        return *layerManagement != 0 ? S_OK : E_FAIL;
    });
}

HRESULT CRouteLister::GetDistLibVersion(BSTR* version) {
    if (version == nullptr) {
        return E_POINTER;
    }
    // The out value is the caller's until written: it starts empty, so the failure path below
    // never takes what the caller left in it for a text of ours.
    *version = nullptr;
    const HRESULT hr = com::QuietGuarded(E_FAIL, [&] {
        *version = SysAllocString(u"5.0.85.4");
        return S_OK;
    });
    if (FAILED(hr) && *version == nullptr) {
        *version = SysAllocString(u"No Distlib version available due to exception.");
    }
    return hr;
}

} // namespace rtg
