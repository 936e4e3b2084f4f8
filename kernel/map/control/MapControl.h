#pragma once
// CMapControl: the map control ("Cartavion5.Kernel.MapControl"), the one object a host embeds
// to show and script a map. It is at once a map view (CMapView), a map model (CMapModel) and a
// map presenter (CMapPresenter); at creation it makes a Locator and initialises it with its
// own presenter, so the Locator runs in single-map mode and fills the control's own model with
// one map, which the control's own view draws.
//
// Interfaces: IMapControl and IDispatch (MapControlDispatch.cpp), IExtraLayerManager and
// IExtraLayerManager2 (ExtraLayers.cpp), IUnlocate, ILocator and
// ILocatorRemote (the held Locator's), the presenter's, model's and view's interfaces,
// IMapGeoSearch, IMapCommando, the persistence interfaces of its PropertyStore ("MapView"
// section of the map's "map.ini", plus "DimmFactor"), IConnectionPointContainer with seven
// points (IPropertyNotifySink, IMapEvents to IMapEvents4, IMapPrintEvents,
// IMapControlEvents), and the hosting interfaces below.
//
// Hosting: IOleObject (SetClientSite with a site or null, DoVerb to activate in place into a
// parent window, which creates the control's child window, Close, which has the site save the
// control first unless told not to, the extent, monikers: SetMoniker tells the advise sinks
// the new full name, GetMoniker is the site's; advise sinks that hear of the save, the close
// and a new name), IOleWindow,
// IOleInPlaceObject and IOleInPlaceObjectWindowless (the child window, InPlaceDeactivate,
// SetObjectRects, a message handed over as the window would take it), IOleInPlaceActiveObject,
// IViewObject, IViewObject2 and IViewObjectEx (Draw into a device context, the extent, an
// opaque view, hit tests against the bounds, one view advise sink that hears of every
// repaint of the content), IDataObject (the picture as a bitmap, an
// enhanced metafile or a metafile picture, drawn at the extent; its advise sinks hear of each
// new section), IOleControl, IQuickActivate
// (the site and the property and event sinks in one call), IProvideClassInfo and
// IProvideClassInfo2 (the class's type information made from its registration, as it has no
// type library: IMapControl its default interface, IMapControlEvents its default source) and
// ISpecifyPropertyPages (the map view's pages). The control has no mnemonics (no
// accelerators in GetControlInfo; OnMnemonic answers E_NOTIMPL) and takes no drops
// (GetDropTarget answers E_NOTIMPL). QueryInterface for IMapControlEvents answers
// E_NOINTERFACE.
//
// Events: every paint and navigation hook of the view raises the IMapControlEvents event
// first (kernel/map/control/MapControlEvents.h) and then the view's own map events; a host
// that clears fContinue in OnNextLayerPaint or OnContinuePaint skips the layer or stops the
// paint. Mouse messages of the window raise OnMouseAction before and, when no interactor
// handled the message, after the interactors. Sinks must be callable from the paint thread.
//
// Lifetime: the view, model, presenter and Locator refer to the control itself, so a host
// ends the control with IOleObject::Close (view out of the model, Locator finalised) before
// its last release; a control released without Close keeps its map. When the Locator cannot
// be created or initialised, the control is still created; SetClientSite tries the wiring
// again, and DataDictionary answers E_PENDING until it succeeds.
//
// Threads: the host's thread, except the paint hooks (the view's paint thread).

#include "common/settings/PropertyStore.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/MapSearch.h"
#include "kernel/map/control/LayerCollection.h"
#include "kernel/map/control/MapControlEvents.h"
#include "kernel/map/control/NavigationObjects.h"
#include "kernel/map/view/MapView.h"
#include "platform/window/DataAdviseHolder.h"
#include "platform/window/OleAdviseHolder.h"
#include "platform/window/OleControl.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace maps {

class CMapControl final : public PropertyStore,
                          public CMapView,
                          public CMapModel,
                          public CMapPresenter,
                          public IMapGeoSearch,
                          public IMapCommando {
public:
    CMapControl();
    ~CMapControl() override;
    CMapControl(const CMapControl&) = delete;
    CMapControl& operator=(const CMapControl&) = delete;

    // The creator for the class's factory: constructs and runs the final construction.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    // One count for every part; the last release deletes the control once.
    ULONG AddRef() override;
    ULONG Release() override;

    // IMapView: the control's window is its own.
    HRESULT put_OwnerWindow(LONG newVal) override;
    // The view's repaint; the view advise sink hears that the content changed.
    HRESULT Refresh(char onlyTopPriorities) override;
    // IMapViewManager
    HRESULT put_MapModel(IMapModel* newVal) override;
    HRESULT InsertLayerView(ILayerView* layerView) override;
    HRESULT RemoveLayerView(ILayerView* layerView) override;

    // IMapGeoSearch
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    // IMapCommando
    HRESULT PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                          VARIANT* vResult) override;
    HRESULT EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                          VARIANT* vResult) override;
    HRESULT IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                               VARIANT* vResult) override;
    HRESULT TextSearch(LONG mode, BSTR searchText, VARIANT* vResult) override;
    HRESULT GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                           BSTR* description) override;
    HRESULT GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                              POINT* referencePoint) override;
    HRESULT GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) override;

    // The layers the control's view shows, in insertion order: the layer view's own ILayer
    // or a wrapper around it (the layer collection, LayerCollection.h). Lookups by layer model,
    // and the layer made for a layer view of the control's view (null for any other view).
    ComPtr<ILayer> FindLayer(ILayerModel* model);
    ComPtr<ILayer> FindLayerOfView(ILayerView* view);
    std::vector<ComPtr<ILayer>> Layers();
    // The layer model of a layer of the collection (null for any other layer).
    ComPtr<ILayerModel> ModelOfLayer(ILayer* layer);
    // The layer view of a layer: the layer itself when it is a view, else the view the
    // collection's entry wraps; null when there is none.
    ComPtr<ILayerView> ViewOfLayer(ILayer* layer);
    // The collection itself.
    CLayers& LayerCollection() noexcept { return *m_layers; }

    // For tests and the dispatch part.
    CMapControlEventSource& ControlEvents() noexcept { return m_controlEvents; }
    CMapEventSource& MapEvents() noexcept { return m_events; }
    ComPtr<ILocator> HeldLocator();
    bool Wired() const noexcept { return m_wired; }
    double StoredDimmFactor() const noexcept { return m_dimmFactor; }
    HWND ControlWindow() const noexcept { return m_window; }
    // The navigation and display objects the control hands out.
    NavigationObjects& Navigation() noexcept { return m_navigation; }

protected:
    // Paint and navigation hooks: the control's event first, then the view's own.
    HRESULT FireBeginPaint(LONG dc, LONG dcInfo) override;
    HRESULT FireNextLayerPaint(ILayerView* layerView, ULONG priority, LONG dc,
                               LONG dcInfo) override;
    HRESULT FireContinuePaint(LONG dc, LONG dcInfo) override;
    HRESULT FireEndPaint(LONG dc, LONG dcInfo, bool aborted) override;
    HRESULT FireNavigationChanged() override;
    HRESULT FireLogicalRectChanged(const RECT& rect) override;
    bool SubclassWindow(HWND window) override;
    void UnsubclassWindow() override;

    // PropertyStore
    void SaveProperties() override;
    void LoadProperties() override;
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;

public:
    // The tear-off parts (MapControlParts.h).
    class DispatchPart;
    class OlePart;
    class ActivePart;
    class ContainerPart;
    class MapEventsPart;
    class UnlocatePart;
    class ExtraLayersPart;

private:
    friend class DispatchPart;
    friend class OlePart;
    friend class ActivePart;
    friend class ContainerPart;
    friend class MapEventsPart;

    HRESULT FinalConstruct();
    // Creates and initialises the Locator and binds model, presenter and view; true once done.
    bool Wire();
    // In-place activation: the child window in parent at rect.
    HRESULT Activate(HWND parent, const RECT* rect);
    HRESULT Deactivate();
    HRESULT CloseControl();
    HRESULT Unlocate();
    // Clamped into [-1, 1] and handed to every layer view; S_FALSE when unchanged, E_INVALIDARG
    // for a value that is no number.
    HRESULT SetDimmFactor(double value);

    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // The mouse step: true when the message counts as handled.
    bool MouseStep(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    std::atomic<ULONG> m_controlRefs{0};
    HWND m_window = nullptr;
    CMapEventSource m_events;
    CMapPrintEventSource m_printEvents;
    CMapControlEventSource m_controlEvents;
    CEventConnectionPoint m_propertyNotify;
    // The data object's advise connections, the object's and the view's.
    DataAdviseHolder m_dataAdvise;
    OleAdviseHolder m_oleAdvise;
    ViewAdviseHolder m_viewAdvise;
    CMapGeoSearch m_geoSearch;
    CMapCommando m_commando;

    std::mutex m_locatorLock;
    ComPtr<ILocator> m_locator;             // guarded by m_locatorLock
    ComPtr<ILocatorRemote> m_locatorRemote; // guarded by m_locatorLock
    bool m_wired = false;

    // The layer collection, read by the paint thread while the host's thread changes it (it
    // has its own lock).
    ComPtr<CLayers> m_layers;

    ComPtr<IOleClientSite> m_site;
    // The content's extent in 0.01 mm (two inches square until the host sets it) and the
    // host's count of FreezeEvents calls.
    SIZEL m_extent{5080, 5080};
    std::atomic<LONG> m_freezeEvents{0};
    double m_dimmFactor = 0.0;
    NavigationObjects m_navigation;

    // The tear-off parts, each answering for the control's identity.
    DispatchPart* m_dispatch;
    OlePart* m_ole;
    ActivePart* m_active;
    ContainerPart* m_container;
    MapEventsPart* m_mapEvents;
    UnlocatePart* m_unlocate;
    ExtraLayersPart* m_extraLayers;
};

} // namespace maps
