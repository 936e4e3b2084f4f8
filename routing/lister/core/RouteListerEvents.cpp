// The router's notifications, the events and progress they turn into, the map refresh and the
// listing thread's work of the route lister.

#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/ResultBlocks.h"
#include "routing/lister/core/RouteListerTemplates.h"
#include "routing/options/CatchTemplate.h"

#include <algorithm>

namespace rtg {

namespace {

const char16_t kCanceled[] = u"Canceled by User";

ComPtr<_IEventNotification> ReceiverOf(IUnknown* receiver) {
    ComPtr<_IEventNotification> target;
    if (receiver != nullptr) {
        receiver->QueryInterface(IID__IEventNotification, target.PutVoid());
    }
    return target;
}

IRoute* AsRoute(CRoute* route) {
    return route;
}

} // namespace

// --- event firing ------------------------------------------------------------------------------

void CRouteLister::FireCalculated(CRoute* route, int32_t alt, int32_t distance, int32_t duration,
                                  IUnknown* receiver) {
    if (receiver != nullptr) {
        if (auto target = ReceiverOf(receiver)) {
            (void)com::CallEventSink(target.Get(), [&](_IEventNotification& events) {
                return events.OnCalculated(alt, distance, duration);
            });
        }
        return;
    }
    Fire<IRouteListerEvents>(1, [&](IRouteListerEvents& sink) {
        sink.OnCalculated(AsRoute(route), alt, distance, duration);
    });
}

void CRouteLister::FireError(CRoute* route, int32_t code, int32_t alt, const ExtBSTR& text,
                             IUnknown* receiver) {
    if (receiver != nullptr) {
        if (auto target = ReceiverOf(receiver)) {
            (void)com::CallEventSink(target.Get(), [&](_IEventNotification& events) {
                return events.OnError(code, alt, text.Get());
            });
        }
        return;
    }
    Fire<IRouteListerEvents>(
        1, [&](IRouteListerEvents& sink) { sink.OnError(AsRoute(route), code, alt, text.Get()); });
}

void CRouteLister::FireListed(CRoute* route, IUnknown* receiver) {
    if (receiver != nullptr) {
        if (auto target = ReceiverOf(receiver)) {
            (void)com::CallEventSink(target.Get(),
                                     [](_IEventNotification& events) { return events.OnListed(); });
        }
        return;
    }
    Fire<IRouteListerEvents>(1, [&](IRouteListerEvents& sink) { sink.OnListed(AsRoute(route)); });
}

// The distance (metres, or yards without the metric system) and duration (seconds) of an
// alternative as the events report them.
void CRouteLister::ListedValues(CRoute& route, int32_t alt, bool metric, int32_t& distance,
                                int32_t& duration) {
    CSyncLock lock(route.DataLock());
    lock.Lock();
    const AlternativeRouteData& data = route.Alternative(alt);
    distance = metric ? data.TotalDistance
                      : static_cast<int32_t>(static_cast<double>(data.TotalDistance) * 1.0936);
    duration = data.TotalDuration / 10;
}

namespace {
bool UsesMetric(CRoute& route) {
    CSyncLock lock(route.m_Lock);
    lock.Lock();
    return route.m_General.UseMetricSystem;
}

} // namespace

void CRouteLister::RaiseCalculated(CRoute& route, int32_t alternative) {
    int32_t distance = 0;
    int32_t duration = 0;
    ListedValues(route, alternative, UsesMetric(route), distance, duration);
    FireCalculated(&route, alternative, distance, duration, nullptr);
}

bool CRouteLister::NeedsRouteLists(CRoute& route) {
    CSyncLock lock(route.m_Lock);
    lock.Lock();
    const GeneralOptions& g = route.m_General;
    const bool pause =
        (g.UsePause && ((g.DriveTime >= 0 && g.PauseTime >= 0) || g.StayTime >= 0)) ||
        (g.UseRespite && g.RespiteDriveTime >= 0 && g.RespiteTime >= 0);
    return pause || route.Stations().HasBuffer() || route.GetCorridorObject();
}

// --- notifications -----------------------------------------------------------------------------

void CRouteLister::TakeListedResults(CRoute& route, RouteResultBlock& block, int32_t first,
                                     int32_t last) {
    // The engine lists into the route's result block; the route's own alternative data is
    // what segment evaluation, list building, drawing and route files read, so the listed
    // entries and totals are copied over, replacing the results of an earlier calculation,
    // and the engine's route list is kept for the list build's toll and emission steps.
    for (int32_t alt = std::max(first, 0); alt <= last && alt < kAlternatives; ++alt) {
        ListedAlternative listed = ListedResults(block, alt);
        if (!listed.listed) {
            continue;
        }
        AlternativeRouteData& data = route.Alternative(alt);
        const bool calculated = data.Calculated;
        data.Reset();
        data.Calculated = calculated;
        route.Tree(alt).Clear();
        data.Entries = std::move(listed.entries);
        data.PointCount = listed.pointCount;
        data.RouteRect = listed.rect;
        data.TotalDistance = listed.distance;
        data.TotalDuration = listed.duration;
        data.Legs.reserve(listed.legs.size());
        for (const ListedAlternative::Leg& leg : listed.legs) {
            data.Legs.push_back({leg.endStation, leg.time, leg.distance});
        }
        data.EngineRoute = std::move(listed.engineRoute);
        route.SetEvaluatedMask(route.EvaluatedMask() & ~(1 << alt));
        route.MergeRouteRect(data.RouteRect);
    }
}

void CRouteLister::OnListedIntern(int32_t id, RouteResultBlock* block, int32_t first, int32_t last,
                                  bool listFlag, IUnknown* receiver) {
    RTG_LISTER_LOG("OnListed BEGIN");
    ComPtr<CRoute> route = FindRouteById(block);
    if (!route) {
        return;
    }
    try {
        RouterCall call(*this, route.Get(), id, receiver);
        const bool sync = IsSyncRoute(route.Get());
        if (!call.Resumed()) {
            if (sync) {
                CompleteSync(rtgcode::Cancelled, ExtBSTR(kCanceled));
            } else {
                FireError(route.Get(), rtgcode::Cancelled, first, ExtBSTR(kCanceled), receiver);
            }
            return;
        }
        m_firstListedAlt = first;
        m_lastListedAlt = last;
        const bool metric = UsesMetric(*route);
        {
            CSyncLock segments(route->DataLock());
            segments.Lock();
            TakeListedResults(*route, *block, first, last);
            if (listFlag) {
                for (int32_t alt = 0; alt <= last; ++alt) {
                    route->SetCalculated(alt, true);
                }
                if (m_drawImmediately) {
                    if (call.TakeCall(id)) {
                        m_workEvent.Release();
                    }
                    RTG_LISTER_LOG("OnListed  --> worker");
                    return;
                }
            }
            if (!sync) {
                for (int32_t alt = first; alt <= last; ++alt) {
                    try {
                        int32_t distance = 0;
                        int32_t duration = 0;
                        ListedValues(*route, alt, metric, distance, duration);
                        FireCalculated(route.Get(), alt, distance, duration, receiver);
                    } catch (...) {
                        // An alternative that cannot be read is skipped.
                    }
                }
            }
        }
        call.Abort();
        if (sync) {
            CompleteSync(0, ExtBSTR());
        } else {
            FireListed(route.Get(), receiver);
            RefreshMapViews();
        }
        RTG_LISTER_LOG("OnListed END");
    } catch (...) {
        FireError(route.Get(), E_FAIL, 0, ExtBSTR(u"IRouteLister.: Unknown error in OnListed."),
                  receiver);
        throw CurrentFailure(ExtBSTR(u"OnListed"));
    }
}

void CRouteLister::Client::OnError(int32_t id, RouteResultBlock* results, int32_t code,
                                   int32_t altRoute, const char16_t* text, IUnknown* receiver) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnError", [&] {
        ComPtr<CRoute> route;
        if (results != nullptr) {
            route = m_lister.FindRouteById(results);
            if (!route) {
                return;
            }
        }
        if (code < 0) {
            m_lister.EndCall(id, true);
        }
        const ExtBSTR message(text);
        if (m_lister.IsSyncRoute(route.Get())) {
            m_lister.CompleteSync(code, message);
        } else {
            m_lister.FireError(route.Get(), code, altRoute, message, receiver);
        }
    });
}

int32_t CRouteLister::Client::OnListed(int32_t id, RouteResultBlock* results, int32_t firstAlt,
                                       int32_t lastAlt, bool value, IUnknown* receiver) {
    const NotificationScope scope(m_lister);
    m_lister.OnListedIntern(id, results, firstAlt, lastAlt, value, receiver);
    return 0;
}

void CRouteLister::Client::OnNextRoute() {
    const NotificationScope scope(m_lister);
    if (!m_lister.m_handedOver) {
        // The worker is between commands: a call that ended there without its own end
        // notification no longer runs, and a queued one never runs once the lister has left.
        m_lister.EndWithThisNotification();
    }
    RtgRethrowing(u"OnNextRoute", [&] {
        if (m_lister.m_busy) {
            m_lister.Fire<IRouteListerEvents>(1, [](IRouteListerEvents& s) { s.OnNextRoute(); });
        }
    });
}

void CRouteLister::Client::OnOptimized(int32_t id, RouteResultBlock* results, VARIANT stations) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnOptimized", [&] {
        ComPtr<CRoute> route = m_lister.FindRouteById(results);
        if (route && m_lister.EndCall(id, true)) {
            m_lister.Fire<IRouteListerEvents>(1, [&](IRouteListerEvents& s) {
                s.OnStationsOptimized(AsRoute(route.Get()), stations);
            });
        } else {
            VARIANT empty;
            VariantInit(&empty);
            m_lister.Fire<IRouteListerEvents>(
                1, [&](IRouteListerEvents& s) { s.OnStationsOptimized(nullptr, empty); });
        }
    });
}

void CRouteLister::Client::OnTimeFactorCalculated(int32_t id, double factor) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnTimeFactorCalculated", [&] {
        m_lister.EndCall(id, true);
        m_lister.Fire<IRouteListerEvents>(
            1, [&](IRouteListerEvents& s) { s.OnTimeFactorCalculated(factor); });
    });
}

void CRouteLister::Client::OnConnectionChecked(int32_t id, int32_t result, int32_t nodeId,
                                               int32_t x, int32_t y) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnConnectionChecked", [&] {
        const int32_t code = m_lister.EndCall(id, true) ? result : rtgcode::Cancelled;
        m_lister.Fire<IRouteListerEvents>(
            1, [&](IRouteListerEvents& s) { s.OnConnectionChecked(code, nodeId, x, y); });
    });
}

void CRouteLister::Client::OnNextNode(int32_t id, int32_t result, int32_t nodeId, int32_t x,
                                      int32_t y) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnNextNode", [&] {
        const int32_t code = m_lister.EndCall(id, true) ? result : rtgcode::Cancelled;
        m_lister.Fire<IRouteListerEvents2>(
            2, [&](IRouteListerEvents2& s) { s.OnNextNode(code, nodeId, x, y); });
    });
}

void CRouteLister::Client::OnSegmentRead(int32_t id, int32_t result, VARIANT segment) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnSegmentRead", [&] {
        const int32_t code = m_lister.EndCall(id, true) ? result : rtgcode::Cancelled;
        m_lister.Fire<IRouteListerEvents2>(
            2, [&](IRouteListerEvents2& s) { s.OnSegmentRead(code, segment); });
    });
}

void CRouteLister::Client::OnNetStatesSet(int32_t id, int32_t result) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnNetStatesSet", [&] {
        const int32_t code = m_lister.EndCall(id, true) ? result : rtgcode::Cancelled;
        m_lister.Fire<IRouteListerEvents2>(2,
                                           [&](IRouteListerEvents2& s) { s.OnNetStatesSet(code); });
    });
}

void CRouteLister::Client::OnTrafficInformationSet(int32_t id, int32_t result) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnTrafficInformationSet", [&] {
        m_lister.EndCall(id, true);
        m_lister.Fire<IRouteListerEvents3>(
            3, [&](IRouteListerEvents3& s) { s.OnTrafficInformationSet(result); });
    });
}

int32_t CRouteLister::Client::OnMatrixCalculated(int32_t id, RouteResultBlock* results,
                                                 VARIANT distances, VARIANT durations,
                                                 IUnknown* receiver) {
    const NotificationScope scope(m_lister);
    return RtgRethrowing(u"OnMatrixCalculated", [&]() -> int32_t {
        ComPtr<CRoute> route = m_lister.FindRouteById(results);
        if (!route) {
            return 0;
        }
        const bool sync = m_lister.IsSyncRoute(route.Get());
        if (m_lister.EndCall(id, true)) {
            if (sync) {
                {
                    const std::lock_guard lock(m_lister.m_syncLock);
                    VariantCopy(&m_lister.m_sync.distances.Get(), &distances);
                    VariantCopy(&m_lister.m_sync.durations.Get(), &durations);
                }
                m_lister.CompleteSync(0, ExtBSTR());
            } else if (receiver != nullptr) {
                if (auto target = ReceiverOf(receiver)) {
                    (void)com::CallEventSink(target.Get(), [&](_IEventNotification& events) {
                        return events.OnMatrixCalculated(distances, durations);
                    });
                }
            } else {
                m_lister.Fire<IRouteListerEvents4>(4, [&](IRouteListerEvents4& s) {
                    s.OnMatrixCalculated(AsRoute(route.Get()), distances, durations);
                });
            }
        } else if (sync) {
            m_lister.CompleteSync(E_FAIL, ExtBSTR(kCanceled));
        } else {
            m_lister.FireError(route.Get(), rtgcode::Cancelled, -3, ExtBSTR(kCanceled), receiver);
        }
        return 0;
    });
}

void CRouteLister::Client::OnStationsOptimizedExt(int32_t id, RouteResultBlock* results,
                                                  int32_t result, VARIANT stations) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnStationsOptimizedExt", [&] {
        ComPtr<CRoute> route = m_lister.FindRouteById(results);
        if (!route) {
            return;
        }
        const int32_t code = m_lister.EndCall(id, true) ? result : rtgcode::Cancelled;
        m_lister.Fire<IRouteListerEvents4>(4, [&](IRouteListerEvents4& s) {
            s.OnStationsOptimizedExt(AsRoute(route.Get()), code, stations);
        });
    });
}

void CRouteLister::Client::OnIsochronsCalculated(int32_t id, VARIANT result) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnIsochronsCalculated", [&] {
        ComPtr<CRoute> route;
        bool resumed = false;
        {
            RouterCall call(m_lister, nullptr, id);
            resumed = call.Resumed();
            route = ComPtr<CRoute>(call.Route());
        }
        if (resumed) {
            m_lister.Fire<IRouteListerEvents6>(6, [&](IRouteListerEvents6& s) {
                s.OnIsochronsCalculated(AsRoute(route.Get()), result);
            });
        } else {
            m_lister.FireError(nullptr, rtgcode::Cancelled, -2, ExtBSTR(kCanceled), nullptr);
        }
    });
}

void CRouteLister::Client::OnSegmentMatched(int32_t id, VARIANT result) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnSegmentMatched", [&] {
        VARIANT empty;
        VariantInit(&empty);
        const bool matched = m_lister.EndCall(id, true);
        m_lister.Fire<IRouteListerEvents10>(
            7, [&](IRouteListerEvents10& s) { s.OnSegmentMatched(matched ? result : empty); });
    });
}

void CRouteLister::Client::OnRoadMatchingCriticals(int32_t id, VARIANT indices) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnRoadMatchingCriticals", [&] {
        VARIANT empty;
        VariantInit(&empty);
        const bool matched = m_lister.EndCall(id, true);
        m_lister.Fire<IRouteListerEvents11>(8, [&](IRouteListerEvents11& s) {
            s.OnRoadMatchingCriticals(matched ? indices : empty);
        });
    });
}

void CRouteLister::Client::OnFerriesFound(int32_t /*id*/, int32_t result, VARIANT ferries) {
    const NotificationScope scope(m_lister);
    {
        const std::lock_guard lock(m_lister.m_syncLock);
        VARIANT* kept = m_lister.m_ferryResult.Out();
        if (result == 0) {
            VariantCopy(kept, &ferries);
        }
    }
    m_lister.m_ferryEvent.Release();
}

void CRouteLister::Client::OnIDMapped(int32_t /*id*/, int32_t result, int32_t segmentHigh,
                                      int32_t segmentLow, int32_t countryCode, int32_t providerId) {
    const NotificationScope scope(m_lister);
    {
        const std::lock_guard lock(m_lister.m_syncLock);
        if (result == 0) {
            m_lister.m_idResult = {result, segmentHigh, segmentLow, countryCode, providerId};
        } else {
            m_lister.m_idResult = {result, 0, 0, 0, 0};
        }
    }
    m_lister.m_idEvent.Release();
}

void CRouteLister::Client::OnNotifyProgress(const char16_t* text, int32_t percent, bool& proceed,
                                            IUnknown* receiver) {
    const NotificationScope scope(m_lister);
    RtgRethrowing(u"OnNotifyProgress", [&] {
        const std::lock_guard lock(m_lister.m_progressLock);
        proceed = true;
        const ExtBSTR task(text);
        if (m_lister.m_externalReceiver) {
            VARIANT_BOOL flag = VARIANT_TRUE;
            // One that throws has failed, and a failure stops the command.
            const HRESULT hr =
                com::CallEventSink(m_lister.m_externalReceiver.Get(), [&](auto& external) {
                    return external.OnNotifyProgress(task.Get(), percent, &flag);
                });
            proceed = SUCCEEDED(hr) && flag != VARIANT_FALSE;
        }
        if (proceed) {
            proceed = m_lister.RelayProgress(task, percent, proceed, receiver);
        }
    });
}

// --- progress ----------------------------------------------------------------------------------

bool CRouteLister::RelayProgress(const ExtBSTR& task, int32_t progress, bool proceed,
                                 IUnknown* receiver) {
    const HRESULT relayed =
        Boundary(u"CProgressCtrl.Fire_OnNotifyProgress", IID_IProgressCtrl, [&]() -> HRESULT {
            if (receiver != nullptr) {
                if (auto target = ReceiverOf(receiver)) {
                    VARIANT_BOOL flag = proceed ? VARIANT_TRUE : VARIANT_FALSE;
                    (void)com::CallEventSink(target.Get(), [&](_IEventNotification& events) {
                        return events.OnNotifyProgress(task.Get(), progress, &flag);
                    });
                    proceed = flag != VARIANT_FALSE;
                }
                return S_OK;
            }
            // One flag goes from sink to sink; a sink that fails or throws is passed over and
            // leaves the decision to the others.
            VARIANT_BOOL flag = VARIANT_TRUE;
            for (const ComPtr<IUnknown>& sink : m_progressPoint.Sinks()) {
                (void)com::CallEventSink(
                    static_cast<IProgressCtrl*>(sink.Get()), [&](IProgressCtrl& events) {
                        const HRESULT hr = events.OnNotifyProgress(task.Get(), progress, &flag);
                        proceed = proceed && flag != VARIANT_FALSE;
                        return hr;
                    });
            }
            return S_OK;
        });
    // A failed relay stops the calculation.
    return relayed == S_OK && proceed;
}

HRESULT CRouteLister::OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) {
    return Boundary(u"OnNotifyProgress", IID_IProgressCtrl, [&] {
        if (proceed == nullptr) {
            return E_POINTER;
        }
        *proceed = VARIANT_TRUE;
        const bool go = RelayProgress(ExtBSTR(taskInfo), progress, true, nullptr);
        *proceed = go ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CRouteLister::put_ExternalNotificationReceiver(IUnknown* receiver) {
    return Boundary(u"put_ExternalNotificationReceiver", IID__ISyncCommands, [&] {
        const std::lock_guard lock(m_progressLock);
        ComPtr<IUnknown> held;
        if (m_externalReceiver) {
            m_externalReceiver->QueryInterface(IID_IUnknown, held.PutVoid());
        }
        ComPtr<IUnknown> given;
        if (receiver != nullptr) {
            receiver->QueryInterface(IID_IUnknown, given.PutVoid());
        }
        if (held.Get() != given.Get()) {
            ComPtr<_IExternalNotification> target;
            if (receiver != nullptr) {
                receiver->QueryInterface(IID__IExternalNotification, target.PutVoid());
            }
            m_externalReceiver = target;
        }
        return S_OK;
    });
}

// --- map refresh -------------------------------------------------------------------------------

HRESULT CRouteLister::RegisterForRefresh(IUnknown* mapView) {
    return Boundary(u"RegisterForRefresh", IID_IRouteLister, [&] {
        ComPtr<IMapView> view;
        if (mapView == nullptr || FAILED(mapView->QueryInterface(IID_IMapView, view.PutVoid()))) {
            return E_INVALIDARG;
        }
        const std::lock_guard lock(m_refreshLock);
        m_refreshViews.push_back(view);
        return S_OK;
    });
}

void CRouteLister::RefreshMapViews() {
    std::vector<ComPtr<IMapView>> views;
    {
        // Registrations arrive on the host's thread while a refresh runs on another one.
        const std::lock_guard lock(m_refreshLock);
        views.swap(m_refreshViews);
    }
    for (const ComPtr<IMapView>& view : views) {
        if (!view) {
            continue;
        }
        RTG_LISTER_LOG("RefreshMapViews BEGIN");
        try {
            view->Refresh(0);
        } catch (...) {
            // A view that fails is skipped.
        }
        RTG_LISTER_LOG("RefreshMapViews END");
    }
}

size_t CRouteLister::RefreshRegistrations() {
    const std::lock_guard lock(m_refreshLock);
    return m_refreshViews.size();
}

// --- listing -----------------------------------------------------------------------------------

void CRouteLister::ProcessRoute(CRoute& route, int32_t first, int32_t last, bool cancellable,
                                bool lists) {
    RTG_LISTER_LOG("ProcessRoute BEGIN");
    {
        for (int32_t alt = first; alt <= last; ++alt) {
            if (cancellable && m_cancelRequested) {
                break;
            }
            m_steps->GetSegments(*this, route, alt);
        }
        if (lists) {
            for (int32_t alt = first; alt <= last; ++alt) {
                if (cancellable && m_cancelRequested) {
                    break;
                }
                m_steps->BuildRouteList(*this, route, alt, 1);
            }
        }
    }
    RTG_LISTER_LOG("ProcessRoute END");
}

HRESULT CRouteLister::FillSegmentVector() {
    RTG_LISTER_LOG("FillSegmentVector BEGIN");
    return Boundary(u"FillSegmentVector", IID_IRouteLister, [&]() -> HRESULT {
        ComPtr<CRoute> route;
        ComPtr<IUnknown> receiver;
        const int32_t first = m_firstListedAlt;
        const int32_t last = m_lastListedAlt;
        bool cancelled = false;
        bool sync = false;
        {
            RouterCall call(*this, RouterCall::HandOverTag{});
            route = ComPtr<CRoute>(call.Route());
            receiver = ComPtr<IUnknown>(call.Receiver());
            if (!route) {
                return S_OK;
            }
            const bool lists = NeedsRouteLists(*route);
            {
                // The route is in use until the call ends: no options lock (RouteListLocks).
                const RouteListLocks locks(*this, *route, false);
                ProcessRoute(*route, first, last, true, lists);
            }
            cancelled = m_cancelRequested;
            sync = IsSyncRoute(route.Get());
            if (!cancelled && !sync) {
                const bool metric = UsesMetric(*route);
                for (int32_t alt = first; alt <= last; ++alt) {
                    try {
                        int32_t distance = 0;
                        int32_t duration = 0;
                        ListedValues(*route, alt, metric, distance, duration);
                        FireCalculated(route.Get(), alt, distance, duration, receiver.Get());
                    } catch (...) {
                        // An alternative that cannot be read is skipped.
                    }
                }
            }
        }
        if (cancelled) {
            m_cancelRequested = false;
            if (sync) {
                CompleteSync(rtgcode::Cancelled, ExtBSTR(kCanceled));
            } else {
                FireError(route.Get(), rtgcode::Cancelled, -1, ExtBSTR(kCanceled), receiver.Get());
            }
        } else {
            route->NotifyChangeReceivers((2 << last) - (1 << first));
            if (sync) {
                CompleteSync(0, ExtBSTR());
            } else {
                FireListed(route.Get(), receiver.Get());
                RefreshMapViews();
            }
        }
        RTG_LISTER_LOG("FillSegmentVector END");
        return S_OK;
    });
}

HRESULT CRouteLister::GetRoute(IRoute* route, LONG altRoute, LONG level,
                               VARIANT_BOOL insertCorridorObjects, VARIANT* routeVar) {
    return Boundary(u"GetRoute", IID_IRouteLister, [&] {
        RTG_LISTER_LOG("GetRoute BEGIN");
        if (altRoute < 0 || altRoute > 4) {
            throw ArgumentError(ExtBSTR(u"CROUTELISTER: Value of alternative is invalid."));
        }
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return S_FALSE;
        }
        if (routeVar == nullptr) {
            return E_POINTER;
        }
        HRESULT result = S_OK;
        {
            const RouteListLocks locks(*this, *found);
            // The caller's value is replaced by the route, which becomes the caller's.
            VariantClear(routeVar);
            result = m_steps->BuildRouteList(*this, *found, altRoute, 0);
            if (result == 0) {
                result = found->GetRoute(altRoute, level - 1, insertCorridorObjects == VARIANT_TRUE,
                                         routeVar);
            }
        }
        RefreshMapViews();
        RTG_LISTER_LOG("GetRoute END");
        return result;
    });
}

HRESULT CRouteLister::GetRouteRows(IRoute* route, LONG altRoute, LONG level,
                                   bool insertCorridorObjects, std::vector<RouteRowValues>& rows) {
    return Boundary(u"GetRoute", IID_IRouteLister, [&] {
        if (altRoute < 0 || altRoute > 4) {
            throw ArgumentError(ExtBSTR(u"CROUTELISTER: Value of alternative is invalid."));
        }
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return S_FALSE;
        }
        HRESULT result = S_OK;
        {
            const RouteListLocks locks(*this, *found);
            result = m_steps->BuildRouteList(*this, *found, altRoute, 0);
            if (result == 0) {
                result = found->GetRouteRows(altRoute, level - 1, insertCorridorObjects, rows);
            }
        }
        RefreshMapViews();
        return result;
    });
}

HRESULT CRouteLister::GetEntry(IRoute* route, LONG altRoute, LONG* index, LONG* level,
                               BSTR* entryId, LONG* expandable, LONG levelDiffKm, VARIANT* entry) {
    return Boundary(u"GetEntry", IID_IRouteLister, [&] {
        if (entry == nullptr || index == nullptr || level == nullptr || entryId == nullptr) {
            return E_POINTER;
        }
        VariantInit(entry);
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return S_FALSE;
        }
        RouterCall call(*this, found.Get());
        const RouteListLocks locks(*this, *found);
        const HRESULT built = m_steps->BuildRouteList(*this, *found, altRoute, 0);
        if (built != 0) {
            throw RtgException(ExtBSTR(), built, ExtBSTR());
        }
        ExtBSTR id(*entryId);
        const HRESULT hr = found->GetEntry(altRoute, *index, *level, id, levelDiffKm, entry);
        if (SUCCEEDED(hr)) {
            // The EntryID is [in, out]: an entry asked for by its number answers the id the
            // host names it by in later calls (edits, deletions, asking by id).
            BSTR answered = SysAllocStringLen(id.Get(), static_cast<UINT>(id.Length()));
            if (answered == nullptr && id.Length() > 0) {
                return E_OUTOFMEMORY;
            }
            SysFreeString(*entryId);
            *entryId = answered;
        }
        if (expandable != nullptr) {
            *expandable = 0;
        }
        return hr;
    });
}

HRESULT CRouteLister::AddEntry(IRoute* route, INT altRoute, INT mode, BSTR entryId, VARIANT entry) {
    return Boundary(u"AddEntry", IID_IRouteLister, [&] {
        return m_steps->AddEntry(*this, route, altRoute, mode, ExtBSTR(entryId), entry);
    });
}

HRESULT CRouteLister::EditEntry(IRoute* route, INT altRoute, BSTR entryId, VARIANT entry,
                                BOOL /*adjust*/) {
    return Boundary(u"EditEntry", IID_IRouteLister2, [&] {
        return m_steps->EditEntry(*this, route, altRoute, ExtBSTR(entryId), entry);
    });
}

HRESULT CRouteLister::DeleteEntry(IRoute* route, INT altRoute, BSTR entryId, BOOL deleteSubLevels,
                                  BOOL onlyFromRouteDescription) {
    return Boundary(u"DeleteEntry", IID_IRouteLister, [&] {
        return m_steps->DeleteEntry(*this, route, altRoute, ExtBSTR(entryId), deleteSubLevels != 0,
                                    onlyFromRouteDescription != 0);
    });
}

HRESULT CRouteLister::DeleteEntries(IRoute* route, INT altRoute, BSTR startAfter, BSTR stopBefore,
                                    BOOL onlyFromRouteDescription) {
    return Boundary(u"DeleteEntries", IID_IRouteLister, [&] {
        return m_steps->DeleteEntries(*this, route, altRoute, ExtBSTR(startAfter),
                                      ExtBSTR(stopBefore), onlyFromRouteDescription != 0);
    });
}

HRESULT CRouteLister::ClearRouteList(IRoute* route, BOOL complete, INT altRoute) {
    return Boundary(u"ClearRouteList", IID_IRouteLister2,
                    [&] { return m_steps->ClearRouteList(*this, route, complete != 0, altRoute); });
}

HRESULT CRouteLister::GetSectionInfo(IRoute* route, LONG altRoute, LONG section,
                                     VARIANT* sectionInfo) {
    return Boundary(u"GetSectionInfo", IID_IRouteLister6, [&] {
        return m_steps->GetSectionInfo(*this, route, altRoute, section, sectionInfo);
    });
}

HRESULT CRouteLister::GetPauseInfo(IRoute* route, LONG altRoute, LONG* buffer, LONG* prescribed,
                                   LONG* respite) {
    return Boundary(u"GetPauseInfo", IID_IRouteLister6, [&] {
        return m_steps->GetPauseInfo(*this, route, altRoute, buffer, prescribed, respite);
    });
}

HRESULT CRouteLister::EvluateRouteForDrawing(IRoute* route, VARIANT_BOOL complete, LONG altRoute) {
    return Boundary(u"EvluateRouteForDrawing", IID_IRouteLister2, [&] {
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return S_FALSE;
        }
        int32_t first = 0;
        int32_t last = 4;
        if (complete == 0) {
            if (altRoute < 0 || altRoute > 4) {
                throw ArgumentError(ExtBSTR(u"CROUTELISTER: Value of alternative is invalid."));
            }
            first = last = altRoute;
        }
        const bool lists = NeedsRouteLists(*found);
        {
            const RouteListLocks locks(*this, *found);
            ProcessRoute(*found, first, last, false, lists);
        }
        found->NotifyChangeReceivers(complete != 0 ? 31 : 1 << altRoute);
        return S_OK;
    });
}

} // namespace rtg
