#pragma once
// The event sources of a map presenter: connection points for the map events (IMapEvents to
// IMapEvents4) and the print events (IMapPrintEvents), and the raise interfaces through which
// the presenter's objects report an event to every connected listener.
//
// Each source shares one cookie counter among its points (cookies are never 0 and wrap from
// 0xFFFFFFFF to 1) and one shared/exclusive lock over its connection lists. A raise call takes
// a snapshot of the listeners under the shared side and calls them after releasing it, so a
// listener may Advise, Unadvise or raise another event of the same source from inside an
// event, and a thread waiting for the exclusive side never blocks a running broadcast. A
// listener that was removed while a broadcast on another thread had already taken its
// snapshot may still receive that one event.
//
// Answer rules of the raise calls: "Query" questions stop at the first answer other than
// S_OK and answer it; OnNextLayerPaint stops at the first S_FALSE and answers the last answer;
// OnContinuePrint calls every listener and answers the last answer; every other event calls
// every listener and answers S_OK. A listener that throws counts as no answer. With no
// listener every raise call answers S_OK.
//
// The IUnknown methods of the points and the raise interfaces are those of the owning
// component (borrowed; the owner embeds the source and outlives it). Any thread may call.

#include "common/sync/SyncReadWriteLock.h"
#include "interfaces/map/MapEvents.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"

#include <cstdint>
#include <span>
#include <vector>

namespace maps {

class CEventSourceBase;

// The connection point of one outgoing interface, inside an event source.
class CEventConnectionPoint final : public IConnectionPoint {
public:
    // welcome: after a successful Advise, call OnInsertMapModels on the new listener.
    CEventConnectionPoint(CEventSourceBase& source, const IID& iid, bool welcome) noexcept;
    CEventConnectionPoint(const CEventConnectionPoint&) = delete;
    CEventConnectionPoint& operator=(const CEventConnectionPoint&) = delete;
    ~CEventConnectionPoint() = default;

    // Answers IConnectionPoint and IUnknown with itself; the count is the owner's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // E_POINTER for a null argument; CONNECT_E_CANNOTCONNECT for a sink without the point's
    // interface; the cookie is 0 after every failure.
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    // CONNECT_E_NOCONNECTION for a cookie that is not listed.
    HRESULT Unadvise(DWORD dwCookie) override;
    // A snapshot in Advise order.
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& Iid() const noexcept { return m_iid; }
    // The listeners (as the point's interface, referenced) in Advise order. The caller holds
    // the source's lock.
    void AppendListeners(std::vector<ComPtr<IUnknown>>& out) const;

private:
    struct SinkEntry {
        DWORD cookie;
        ComPtr<IUnknown> listener; // the point's interface, held directly
    };

    CEventSourceBase& m_source;
    IID m_iid;
    bool m_bWelcome;
    std::vector<SinkEntry> m_connections; // guarded by the source's lock
};

// What the sources share: the owner, the cookie counter and the lock.
class CEventSourceBase {
public:
    // owner: the component that embeds the source (borrowed).
    explicit CEventSourceBase(IUnknown* owner) noexcept : m_pOwner(owner) {}
    CEventSourceBase(const CEventSourceBase&) = delete;
    CEventSourceBase& operator=(const CEventSourceBase&) = delete;

    IUnknown* Owner() const noexcept { return m_pOwner; }
    // The next cookie; the caller holds the exclusive side of the lock.
    DWORD NextCookie() noexcept;
    CSyncReadWriteLock& SourceLock() noexcept { return m_lock; }

    // For tests only: sets the last cookie handed out.
    void SetCookieCounterForTesting(DWORD value) noexcept { m_nCookie = value; }

private:
    IUnknown* m_pOwner;
    DWORD m_nCookie = 0; // guarded by m_lock (exclusive side)
    CSyncReadWriteLock m_lock;
};

// The raise interface and the four points of the map events.
class CMapEventSource final : public IMapEvents4, public CEventSourceBase {
public:
    explicit CMapEventSource(IUnknown* owner) noexcept;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Not passed on: E_NOTIMPL.
    HRESULT OnInsertMapModels(IMapPresenterManager* mapPresenterManager) override;
    HRESULT QueryInsertLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT OnLayerPresenterInserted(ILayerPresenter* layerPresenter) override;
    HRESULT OnLayerPresenterRemoved(ILayerPresenter* layerPresenter) override;
    HRESULT QueryInsertLayerModel(ILayerModel* layerModel, IMapModel* mapModel) override;
    HRESULT OnLayerModelInserted(ILayerModel* layerModel, IMapModel* mapModel) override;
    HRESULT OnLayerModelRemoved(ILayerModel* layerModel, IMapModel* mapModel) override;
    HRESULT QueryInsertMapModel(IMapModel* mapModel) override;
    HRESULT OnMapModelInserted(IMapModel* mapModel) override;
    HRESULT OnMapModelRemoved(IMapModel* mapModel) override;
    HRESULT OnMapViewInserted(IMapView* mapView, IMapModel* mapModel) override;
    HRESULT OnMapViewRemoved(IMapView* mapView, IMapModel* mapModel) override;
    HRESULT QueryInsertSubMap(LONG ID) override;
    HRESULT OnBeginPaint(IMapView* mapView) override;
    HRESULT OnEndPaint(IMapView* mapView) override;
    HRESULT OnLogicalRectChanged(IMapView* mapView, RECT newVal) override;
    HRESULT OnNavigationChanged(IMapView* mapView) override;
    HRESULT OnPopupMenuCreated(IMapView* mapView, LONG lMenu, LONG* lActCommand) override;
    HRESULT OnPopupMenuCommand(IMapView* mapView, LONG lMenu, LONG lCommand) override;
    HRESULT OnNextLayerPaint(IMapView* mapView, ILayerView* layerView, ULONG priority, LONG dc,
                             LONG dcInfo) override;
    HRESULT OnContinuePaint(IMapView* mapView) override;
    HRESULT OnBeginPaintExt(IMapView* mapView, LONG dc, LONG dcInfo) override;
    HRESULT OnEndPaintExt(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) override;
    // Not passed on: S_OK.
    HRESULT OnRemoteError(BSTR* serverName) override;
    HRESULT OnLanguageChanged(USHORT languageID) override;

    // Points 1 to 4: IMapEvents, IMapEvents2, IMapEvents3, IMapEvents4.
    CEventConnectionPoint& Point(int index) noexcept { return m_points[index - 1]; }

private:
    CEventConnectionPoint m_points[4];
};

// The raise interface and the single point of the print events.
class CMapPrintEventSource final : public IMapPrintEvents, public CEventSourceBase {
public:
    explicit CMapPrintEventSource(IUnknown* owner) noexcept;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT OnBeginPrint(IMapView* mapView, LONG dc, LONG dcInfo) override;
    HRESULT OnNextLayerPrint(IMapView* mapView, ILayerView* layerView, ULONG priority, LONG dc,
                             LONG dcInfo) override;
    HRESULT OnContinuePrint(IMapView* mapView) override;
    HRESULT OnEndPrint(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) override;

    CEventConnectionPoint& Point() noexcept { return m_point; }

private:
    CEventConnectionPoint m_point;
};

// The container side over the points of a component, in map order: FindConnectionPoint
// (CONNECT_E_NOCONNECTION when none) and EnumConnectionPoints (each point referenced).
HRESULT FindEventPoint(std::span<CEventConnectionPoint* const> points, REFIID riid,
                       IConnectionPoint** ppCP) noexcept;
HRESULT EnumEventPoints(std::span<CEventConnectionPoint* const> points,
                        IEnumConnectionPoints** ppEnum) noexcept;

} // namespace maps
