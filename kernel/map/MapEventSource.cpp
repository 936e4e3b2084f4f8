/*
 * Keeps the lists of connected event listeners and passes each event a presenter raises on to
 * them. A listener enters through Advise on the connection point for one interface, which stores
 * the pointer for that interface under a cookie, and leaves through Unadvise. A raise call copies
 * the listeners of the fitting points under the shared lock, releases it, and calls them one by
 * one in Broadcast, where a rule decides when to stop and what to answer. Points and raise
 * interfaces have no reference count of their own: they count on the owner, so a reference to
 * either keeps the whole component alive.
 */
#include "kernel/map/MapEventSource.h"

#include "kernel/layers/KernelError.h"
#include "platform/com/Enumerator.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace maps {
namespace {

// Tells the connection enumerator how to store an entry and how to hand it out. The stored side
// holds its own reference, so a listed listener stays alive while the enumerator's items do, even
// after Unadvise.
struct ConnectionPolicy {
    using Stored = std::pair<ComPtr<IUnknown>, DWORD>;
    using Out = CONNECTDATA;
    // The receiver of the copy owns one reference and has to release it, hence the AddRef here. A
    // null pointer is copied as null with its cookie.
    static HRESULT Copy(Out& out, const Stored& in) {
        out.pUnk = in.first.Get();
        if (out.pUnk != nullptr) {
            out.pUnk->AddRef();
        }
        out.dwCookie = in.second;
        return S_OK;
    }
    // Undoes the reference taken by Copy. Clearing the pointer makes a second Free of the same
    // element do nothing.
    static void Free(Out& out) {
        if (out.pUnk != nullptr) {
            out.pUnk->Release();
            out.pUnk = nullptr;
        }
    }
};
using CEnumConnections = Enumerator<IEnumConnections, ConnectionPolicy>;
using CEnumPoints = Enumerator<IEnumConnectionPoints, InterfaceEnumPolicy<IConnectionPoint>>;

// How the answers of the listeners combine into the answer of a raise call.
enum class ERule {
    kAll,           // every listener; S_OK
    kUntilNotOk,    // until one answers other than S_OK; that answer
    kUntilFalse,    // until one answers S_FALSE; the last answer
    kAllLastAnswer, // every listener; the last answer
};

// The listeners of points first..last, in point order and Advise order, referenced.
template <size_t N>
std::vector<ComPtr<IUnknown>> Snapshot(CEventSourceBase& source, CEventConnectionPoint (&points)[N],
                                       int first, int last) {
    std::vector<ComPtr<IUnknown>> listeners;
    // Held until the function returns, so the copied references exist before another thread can
    // remove an entry, and no listener is called under the lock.
    CSyncReadLock lock(source.SourceLock());
    // Point numbers are one-based: 2 to 4 reads the elements 1 to 3. Nothing removes duplicates,
    // so an object connected at two of these points is in the list twice and gets the event twice.
    for (int index = first; index <= last; ++index) {
        points[index - 1].AppendListeners(listeners);
    }
    return listeners;
}

// Calls each listener as interface I (every listener of the walked points implements I: the
// points' interfaces derive from it) and combines the answers by rule.
template <class I, class Call>
HRESULT Broadcast(const std::vector<ComPtr<IUnknown>>& listeners, ERule rule, Call&& call) {
    // Starting with S_OK is what gives a raise call without listeners, or one in which no listener
    // answered, its S_OK.
    HRESULT combined = S_OK;
    for (const ComPtr<IUnknown>& listener : listeners) {
        // Checked before the next call, so the stopping answer is also the result. With the
        // answers E_FAIL, S_FALSE, S_OK, kUntilNotOk stops after the first and gives E_FAIL, while
        // kUntilFalse passes over the failure, stops after the second and gives S_FALSE.
        if ((rule == ERule::kUntilNotOk && combined != S_OK) ||
            (rule == ERule::kUntilFalse && combined == S_FALSE)) {
            break;
        }
        // A listener that throws has given no answer.
        bool answered = false;
        HRESULT answer = S_OK;
        (void)com::CallEventSink(reinterpret_cast<I*>(listener.Get()), [&](I& target) {
            // Listeners are stored as IUnknown but hold the pointer that Advise got for the
            // point's interface, which is why the cast needs no further QueryInterface. The flag
            // is set only after the call has returned, so a throw leaves it false.
            answer = call(&target);
            answered = true;
            return answer;
        });
        // Without an answer the previous one stands, and the loop goes on to the next listener.
        if (answered && rule != ERule::kAll) {
            combined = answer;
        }
    }
    return rule == ERule::kAll ? S_OK : combined;
}

// Raises an event at the points from first to the last one. first is the lowest point whose
// interface has the event: 1 for IMapEvents, 2 for IMapEvents2, 4 for IMapEvents4. A lower number
// would make Broadcast call a method that the stored interface does not have.
template <class I, size_t N, class Call>
HRESULT Raise(CEventSourceBase& source, CEventConnectionPoint (&points)[N], int first, ERule rule,
              Call&& call) noexcept {
    // An exception, for instance from growing the snapshot, must not leave this noexcept function.
    // The snapshot is complete and the lock released before Broadcast begins, and its references
    // keep the listeners alive until the broadcast ends.
    return com::QuietGuarded(E_FAIL, [&] {
        return Broadcast<I>(Snapshot(source, points, first, static_cast<int>(N)), rule, call);
    });
}

} // namespace

// CEventSourceBase

DWORD CEventSourceBase::NextCookie() noexcept {
    // After 0xFFFFFFFF the first increment gives 0 and the second gives 1. Zero has to stay unused
    // because Advise reports it for a failed connection.
    ++m_nCookie;
    if (m_nCookie == 0) {
        ++m_nCookie;
    }
    return m_nCookie;
}

// CEventConnectionPoint

CEventConnectionPoint::CEventConnectionPoint(CEventSourceBase& source, const IID& iid,
                                             bool welcome) noexcept
    : m_source(source), m_iid(iid), m_bWelcome(welcome) {}

// The point has an identity separate from its owner's: asking it for IUnknown gives the point, and
// the owner's other interfaces cannot be reached from here.
HRESULT CEventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CEventConnectionPoint::AddRef() {
    return m_source.Owner()->AddRef();
}

ULONG CEventConnectionPoint::Release() {
    return m_source.Owner()->Release();
}

HRESULT CEventConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr) {
        return E_POINTER;
    }
    *pIID = m_iid;
    return S_OK;
}

// The answer is entirely the owner's, so the embedding component has to offer
// IConnectionPointContainer in its own QueryInterface.
HRESULT CEventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    return m_source.Owner()->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(ppCPC));
}

// Lists a listener in three steps: get the point's interface from the sink, enter it under the
// exclusive lock, then welcome it outside the lock.
HRESULT CEventConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pdwCookie != nullptr) {
        *pdwCookie = 0;
    }
    if (pUnkSink == nullptr || pdwCookie == nullptr) {
        return E_POINTER;
    }
    ComPtr<IUnknown> listener;
    // Runs before the lock is taken, because this is the listener's own code and may call back
    // into the source. The pointer must be for exactly this interface, since Broadcast casts it
    // without asking again.
    HRESULT hr = pUnkSink->QueryInterface(m_iid, listener.PutVoid());
    // Only a missing interface becomes the connection point error; other failures reach the caller
    // unchanged.
    if (hr == E_NOINTERFACE) {
        return CONNECT_E_CANNOTCONNECT;
    }
    if (FAILED(hr)) {
        return hr;
    }
    // A sink that reports success but gives no pointer is refused, so that no null entry gets into
    // the list.
    if (listener == nullptr) {
        return E_POINTER;
    }
    const HRESULT added = kernel::KernelQuietGuarded([&] {
        CSyncWriteLock lock(m_source.SourceLock());
        // Cookie and entry are made under one exclusive lock, so list order is also Advise order.
        // The caller's cookie is written only after push_back, so it stays 0 if the list cannot
        // grow.
        const DWORD cookie = m_source.NextCookie();
        m_connections.push_back(SinkEntry{cookie, listener});
        *pdwCookie = cookie;
        return S_OK;
    });
    if (FAILED(added)) {
        return added;
    }
    // By now the listener is listed and the lock is free, so it can insert models, Advise or
    // Unadvise from inside the welcome, and it also receives the events that its own insertions
    // raise.
    if (m_bWelcome) {
        // The new listener may insert its own map models into the presenter at once.
        ComPtr<IMapEvents> events;
        ComPtr<IMapPresenterManager> manager;
        // The interface is requested by the point's own id but used as IMapEvents, which works
        // because IMapEvents2 to IMapEvents4 derive from it. An owner without IMapPresenterManager
        // leads to no welcome, and the connection still stands.
        if (SUCCEEDED(pUnkSink->QueryInterface(m_iid, events.PutVoid())) && events != nullptr &&
            SUCCEEDED(
                m_source.Owner()->QueryInterface(IID_IMapPresenterManager, manager.PutVoid()))) {
            try {
                events->OnInsertMapModels(manager.Get());
            } catch (...) {
                // The welcome call's answer is not used, nor its failure.
            }
        }
    }
    return S_OK;
}

HRESULT CEventConnectionPoint::Unadvise(DWORD dwCookie) {
    ComPtr<IUnknown> released; // let go after the lock
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        CSyncWriteLock lock(m_source.SourceLock());
        // Points of one source share the counter but not the list. If point 1 gave out cookie 1
        // and point 2 cookie 2, then Unadvise(1) on point 2 finds nothing.
        const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                        [&](const SinkEntry& e) { return e.cookie == dwCookie; });
        if (found == m_connections.end()) {
            return CONNECT_E_NOCONNECTION;
        }
        // Moved out before the erase, because dropping the last reference runs the listener's
        // destructor, which may call into this source and would then meet the lock this thread
        // still holds.
        released = std::move(found->listener);
        m_connections.erase(found);
        return S_OK;
    });
}

HRESULT CEventConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<std::vector<ConnectionPolicy::Stored>>();
        {
            // The inner block ends the lock before the enumerator is created. The enumerator works
            // on this copy, so later Advise and Unadvise calls do not change what it returns.
            CSyncReadLock lock(m_source.SourceLock());
            for (const SinkEntry& entry : m_connections) {
                items->emplace_back(entry.listener, entry.cookie);
            }
        }
        return CEnumConnections::Create(std::move(items), ppEnum);
    });
}

// Takes no lock itself: both callers hold the shared side around it, in Snapshot for several
// points at once. Each copied pointer adds a reference.
void CEventConnectionPoint::AppendListeners(std::vector<ComPtr<IUnknown>>& out) const {
    for (const SinkEntry& entry : m_connections) {
        if (entry.listener != nullptr) {
            out.push_back(entry.listener);
        }
    }
}

// CMapEventSource

CMapEventSource::CMapEventSource(IUnknown* owner) noexcept
    : CEventSourceBase(owner), m_points{{*this, IID_IMapEvents, true},
                                        {*this, IID_IMapEvents2, true},
                                        {*this, IID_IMapEvents3, true},
                                        {*this, IID_IMapEvents4, true}} {}

HRESULT CMapEventSource::QueryInterface(REFIID riid, void** ppv) {
    return Owner()->QueryInterface(riid, ppv);
}

ULONG CMapEventSource::AddRef() {
    return Owner()->AddRef();
}

ULONG CMapEventSource::Release() {
    return Owner()->Release();
}

// The welcome is meant for one new listener, and Advise calls it there directly; it is not an
// event for those already connected.
HRESULT CMapEventSource::OnInsertMapModels(IMapPresenterManager*) {
    return E_NOTIMPL;
}

// The first answer other than S_OK decides, and failure codes count too: a listener that answers
// E_NOTIMPL to the question ends it, and later listeners are not asked.
HRESULT CMapEventSource::QueryInsertLayerPresenter(ILayerPresenter* layerPresenter) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kUntilNotOk, [&](IMapEvents* l) {
        return l->QueryInsertLayerPresenter(layerPresenter);
    });
}

// The listeners' answers are dropped, so the presenter cannot learn from the result that one of
// them failed.
HRESULT CMapEventSource::OnLayerPresenterInserted(ILayerPresenter* layerPresenter) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnLayerPresenterInserted(layerPresenter);
    });
}

HRESULT CMapEventSource::OnLayerPresenterRemoved(ILayerPresenter* layerPresenter) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnLayerPresenterRemoved(layerPresenter);
    });
}

HRESULT CMapEventSource::QueryInsertLayerModel(ILayerModel* layerModel, IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kUntilNotOk, [&](IMapEvents* l) {
        return l->QueryInsertLayerModel(layerModel, mapModel);
    });
}

HRESULT CMapEventSource::OnLayerModelInserted(ILayerModel* layerModel, IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnLayerModelInserted(layerModel, mapModel);
    });
}

HRESULT CMapEventSource::OnLayerModelRemoved(ILayerModel* layerModel, IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnLayerModelRemoved(layerModel, mapModel);
    });
}

HRESULT CMapEventSource::QueryInsertMapModel(IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kUntilNotOk,
                             [&](IMapEvents* l) { return l->QueryInsertMapModel(mapModel); });
}

HRESULT CMapEventSource::OnMapModelInserted(IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnMapModelInserted(mapModel); });
}

HRESULT CMapEventSource::OnMapModelRemoved(IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnMapModelRemoved(mapModel); });
}

HRESULT CMapEventSource::OnMapViewInserted(IMapView* mapView, IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnMapViewInserted(mapView, mapModel);
    });
}

HRESULT CMapEventSource::OnMapViewRemoved(IMapView* mapView, IMapModel* mapModel) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnMapViewRemoved(mapView, mapModel); });
}

HRESULT CMapEventSource::QueryInsertSubMap(LONG ID) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kUntilNotOk,
                             [&](IMapEvents* l) { return l->QueryInsertSubMap(ID); });
}

HRESULT CMapEventSource::OnBeginPaint(IMapView* mapView) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnBeginPaint(mapView); });
}

HRESULT CMapEventSource::OnEndPaint(IMapView* mapView) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnEndPaint(mapView); });
}

HRESULT CMapEventSource::OnLogicalRectChanged(IMapView* mapView, RECT newVal) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnLogicalRectChanged(mapView, newVal);
    });
}

HRESULT CMapEventSource::OnNavigationChanged(IMapView* mapView) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll,
                             [&](IMapEvents* l) { return l->OnNavigationChanged(mapView); });
}

HRESULT CMapEventSource::OnPopupMenuCreated(IMapView* mapView, LONG lMenu, LONG* lActCommand) {
    // Every listener works on the caller's variable, so each sees what the one before left.
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kAll, [&](IMapEvents* l) {
        return l->OnPopupMenuCreated(mapView, lMenu, lActCommand);
    });
}

// Ends at the first answer other than S_OK, so listeners further on do not see the command.
HRESULT CMapEventSource::OnPopupMenuCommand(IMapView* mapView, LONG lMenu, LONG lCommand) {
    return Raise<IMapEvents>(*this, m_points, 1, ERule::kUntilNotOk, [&](IMapEvents* l) {
        return l->OnPopupMenuCommand(mapView, lMenu, lCommand);
    });
}

// Begins at point 2: a listener connected only through IMapEvents is not called, even if its
// object also implements IMapEvents2. A failure does not stop the round and can be overwritten:
// E_FAIL followed by S_OK answers S_OK.
HRESULT CMapEventSource::OnNextLayerPaint(IMapView* mapView, ILayerView* layerView, ULONG priority,
                                          LONG dc, LONG dcInfo) {
    return Raise<IMapEvents2>(*this, m_points, 2, ERule::kUntilFalse, [&](IMapEvents2* l) {
        return l->OnNextLayerPaint(mapView, layerView, priority, dc, dcInfo);
    });
}

// Unlike OnNextLayerPaint, a failure code ends this round as well as S_FALSE.
HRESULT CMapEventSource::OnContinuePaint(IMapView* mapView) {
    return Raise<IMapEvents2>(*this, m_points, 2, ERule::kUntilNotOk,
                              [&](IMapEvents2* l) { return l->OnContinuePaint(mapView); });
}

HRESULT CMapEventSource::OnBeginPaintExt(IMapView* mapView, LONG dc, LONG dcInfo) {
    return Raise<IMapEvents2>(*this, m_points, 2, ERule::kAll, [&](IMapEvents2* l) {
        return l->OnBeginPaintExt(mapView, dc, dcInfo);
    });
}

HRESULT CMapEventSource::OnEndPaintExt(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) {
    return Raise<IMapEvents2>(*this, m_points, 2, ERule::kAll, [&](IMapEvents2* l) {
        return l->OnEndPaintExt(mapView, dc, dcInfo, fAborted);
    });
}

HRESULT CMapEventSource::OnRemoteError(BSTR*) {
    return S_OK;
}

// Only point 4 is walked, so an object that wants language changes has to be connected there; a
// connection at points 1 to 3 does not bring them.
HRESULT CMapEventSource::OnLanguageChanged(USHORT languageID) {
    return Raise<IMapEvents4>(*this, m_points, 4, ERule::kAll,
                              [&](IMapEvents4* l) { return l->OnLanguageChanged(languageID); });
}

// CMapPrintEventSource

CMapPrintEventSource::CMapPrintEventSource(IUnknown* owner) noexcept
    : CEventSourceBase(owner), m_point(*this, IID_IMapPrintEvents, false) {}

HRESULT CMapPrintEventSource::QueryInterface(REFIID riid, void** ppv) {
    return Owner()->QueryInterface(riid, ppv);
}

ULONG CMapPrintEventSource::AddRef() {
    return Owner()->AddRef();
}

ULONG CMapPrintEventSource::Release() {
    return Owner()->Release();
}

namespace {
// The print counterpart of Raise, for a source with a single point and so without a range of
// points.
template <class Call>
HRESULT RaisePrint(CEventSourceBase& source, CEventConnectionPoint& point, ERule rule,
                   Call&& call) noexcept {
    return com::QuietGuarded(E_FAIL, [&] {
        std::vector<ComPtr<IUnknown>> listeners;
        {
            // The block matters: without it the shared lock would last through the broadcast, and
            // a listener calling Advise or Unadvise from inside the event would wait for its own
            // thread.
            CSyncReadLock lock(source.SourceLock());
            point.AppendListeners(listeners);
        }
        return Broadcast<IMapPrintEvents>(listeners, rule, call);
    });
}
} // namespace

HRESULT CMapPrintEventSource::OnBeginPrint(IMapView* mapView, LONG dc, LONG dcInfo) {
    return RaisePrint(*this, m_point, ERule::kAll,
                      [&](IMapPrintEvents* l) { return l->OnBeginPrint(mapView, dc, dcInfo); });
}

// Listeners cannot cut printing short here: S_FALSE has no effect, unlike in OnNextLayerPaint.
HRESULT CMapPrintEventSource::OnNextLayerPrint(IMapView* mapView, ILayerView* layerView,
                                               ULONG priority, LONG dc, LONG dcInfo) {
    return RaisePrint(*this, m_point, ERule::kAll, [&](IMapPrintEvents* l) {
        return l->OnNextLayerPrint(mapView, layerView, priority, dc, dcInfo);
    });
}

// The last listener that answers decides alone. The answers S_FALSE, S_OK give S_OK; in the
// reverse order they give S_FALSE.
HRESULT CMapPrintEventSource::OnContinuePrint(IMapView* mapView) {
    return RaisePrint(*this, m_point, ERule::kAllLastAnswer,
                      [&](IMapPrintEvents* l) { return l->OnContinuePrint(mapView); });
}

HRESULT CMapPrintEventSource::OnEndPrint(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) {
    return RaisePrint(*this, m_point, ERule::kAll, [&](IMapPrintEvents* l) {
        return l->OnEndPrint(mapView, dc, dcInfo, fAborted);
    });
}

// The container side

HRESULT FindEventPoint(std::span<CEventConnectionPoint* const> points, REFIID riid,
                       IConnectionPoint** ppCP) noexcept {
    if (ppCP == nullptr) {
        return E_POINTER;
    }
    *ppCP = nullptr;
    for (CEventConnectionPoint* point : points) {
        // The id has to match exactly. Asking for IMapEvents finds that point and not one of a
        // derived interface.
        if (point->Iid() == riid) {
            // The reference handed to the caller is counted on the owner, so the point stays valid
            // until the caller releases it.
            point->AddRef();
            *ppCP = point;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT EnumEventPoints(std::span<CEventConnectionPoint* const> points,
                        IEnumConnectionPoints** ppEnum) noexcept {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<std::vector<ComPtr<IConnectionPoint>>>();
        // Each entry holds a reference to its point, and through it to the owner, so the component
        // lives at least as long as these items. The enumerator lists the points in the order the
        // caller gave.
        for (CEventConnectionPoint* point : points) {
            items->emplace_back(point);
        }
        return CEnumPoints::Create(std::move(items), ppEnum);
    });
}

} // namespace maps
