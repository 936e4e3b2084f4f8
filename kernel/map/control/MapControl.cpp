/*
 * Joins presenter, model, view and a set of helper parts into one map control that a host can
 * embed, script and draw. Create builds the object, FinalConstruct connects events and layers, and
 * Wire hooks it up to a Locator. Layer views pass through InsertLayerView and RemoveLayerView,
 * which keep m_layers in step with the view. Window messages enter at WindowProc, find their
 * control in a shared map and go through Dispatch to MouseStep. Paint and navigation notices go to
 * the host first and then to the base class. CloseControl and the destructor undo the links in a
 * fixed order.
 */
#include "kernel/map/control/MapControl.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "kernel/layers/LayerAutomation.h"
#include "kernel/map/control/MapControlParts.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/QuietGuard.h"
#include "platform/sync/MessageQueue.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace maps {

namespace {

constexpr const char16_t* kWindowClass = u"Cartavion5.Kernel.MapControl.Window";
constexpr UINT kMouseActivate = 0x0021;
constexpr LRESULT kActivate = 1;

// The controls by their windows; the window procedure finds its control here.
std::mutex& AttachedLock() {
    // A static inside the function is built at first use, so the lock exists even for a control
    // made while other statics are still being set up.
    static std::mutex lock;
    return lock;
}

std::map<HWND, CMapControl*>& Attached() {
    static std::map<HWND, CMapControl*> controls;
    return controls;
}

LONG Handle(const void* handle) {
    return static_cast<LONG>(reinterpret_cast<intptr_t>(handle));
}

bool KeyDown(int key) {
    // GetKeyState sets the top bit while the key is down, which makes the SHORT negative; the low
    // toggle bit alone leaves it positive.
    return GetKeyState(key) < 0;
}

} // namespace

// The parts created with new serve interfaces on the control's behalf and are each given *this.
// They are plain pointers, so the destructor deletes them by hand.
CMapControl::CMapControl()
    : PropertyStore(&CLSID_MapControl), CMapView(&m_window), m_events(PropertyStore::GetUnknown()),
      m_printEvents(PropertyStore::GetUnknown()), m_controlEvents(PropertyStore::GetUnknown()),
      m_propertyNotify(m_controlEvents, IID_IPropertyNotifySink, false),
      m_geoSearch(*PropertyStore::GetUnknown()), m_commando(*PropertyStore::GetUnknown()),
      m_layers(MakeComObject<CLayers>()), m_dispatch(new DispatchPart(*this)),
      m_ole(new OlePart(*this)), m_active(new ActivePart(*this)),
      m_container(new ContainerPart(*this)), m_mapEvents(new MapEventsPart(*this)),
      m_unlocate(new UnlocatePart(*this)), m_extraLayers(new ExtraLayersPart(*this)) {
    CountObjectLifetime("CMapCommando", true);
    CountObjectLifetime("CMapControl", true);
}

CMapControl::~CMapControl() {
    // The teardown below may raise events; nothing may hold the control any more.
    RefuseEventHolds();
    // The view sink hears nothing of the teardown.
    m_viewAdvise.Clear();
    // A host that still holds one of the objects finds it detached from the control.
    m_navigation.DetachAll();
    m_controlEvents.SetControl(nullptr);
    // The window is destroyed before the parts and base classes go, as DestroyWindow sends
    // messages on this thread while it runs.
    Deactivate();
    FinalRelease();
    // A host may keep the collection longer than the control.
    m_layers->Detach();
    m_layers = nullptr;
    CountObjectLifetime("CMapControl", false);
    {
        std::lock_guard lock(m_locatorLock);
        m_locatorRemote = nullptr;
        m_locator = nullptr;
    }
    CountObjectLifetime("CMapCommando", false);
    // The parts go last: until here, an interface query made during the teardown can still hand
    // one out.
    delete m_extraLayers;
    delete m_unlocate;
    delete m_mapEvents;
    delete m_container;
    delete m_active;
    delete m_ole;
    delete m_dispatch;
}

ULONG CMapControl::AddRef() {
    return m_controlRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CMapControl::Release() {
    // The acq_rel order makes the writes of threads that released earlier visible to the one that
    // deletes.
    const ULONG left = m_controlRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // References taken and dropped while the parts are torn down do not come back here.
        m_controlRefs = 1U << 30;
        delete this;
    }
    return left;
}

HRESULT CMapControl::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The local pointer holds the control through construction. After a failed FinalConstruct
        // or an unknown riid it drops the control; on success QueryInterface has already added the
        // caller's reference.
        ComPtr<CMapControl> control = MakeComObject<CMapControl>();
        const HRESULT hr = control->FinalConstruct();
        if (FAILED(hr)) {
            return hr;
        }
        return control->QueryInterface(riid, ppv);
    });
}

HRESULT CMapControl::FinalConstruct() {
    // The event sender and the layer collection get their targets before Wire runs, so that a
    // layer inserted during the wiring already reaches both.
    m_controlEvents.SetControl(static_cast<IMapControl*>(m_dispatch));
    m_layers->SetOwner(static_cast<IMapViewManager*>(this));
    const HRESULT hr = CMapView::FinalConstruct();
    if (FAILED(hr)) {
        return hr;
    }
    m_navigation.CreateHistory(*this);
    // The result is not checked: where no Locator can be created the control still comes up, and a
    // query for ILocator answers E_NOINTERFACE.
    Wire();
    return S_OK;
}

// One COM identity is spread over several objects. The branches that set *ppv share the AddRef at
// the end, while those that return early leave the counting to the object they ask. An older
// interface version is answered with the newest of its family, which relies on the newer one
// starting with the older one's methods.
HRESULT CMapControl::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (riid == IID_IMapControl || riid == IID_IDispatch) {
        *ppv = static_cast<IMapControl*>(m_dispatch);
    } else if (riid == IID_IExtraLayerManager || riid == IID_IExtraLayerManager2) {
        *ppv = static_cast<IExtraLayerManager2*>(m_extraLayers);
    } else if (riid == IID_IUnlocate) {
        *ppv = static_cast<IUnlocate*>(m_unlocate);
    } else if (riid == IID_ILocator || riid == IID_ILocatorRemote) {
        ComPtr<IUnknown> locator;
        {
            // Only the pointer is copied under the lock; the query runs outside it, as it calls
            // into the Locator.
            std::lock_guard lock(m_locatorLock);
            locator = riid == IID_ILocator ? ComPtr<IUnknown>(m_locator.Get())
                                           : ComPtr<IUnknown>(m_locatorRemote.Get());
        }
        return locator == nullptr ? E_NOINTERFACE : locator->QueryInterface(riid, ppv);
    } else if (riid == IID_IMapPresenter || riid == IID_IMapPresenter2 ||
               riid == IID_IMapPresenter3 || riid == IID_IMapPresenterManager ||
               riid == IID_ILanguageID || riid == IID__ICvn5MapPresenter ||
               riid == IID__ICvn5KXSettings) {
        return CMapPresenter::QueryInterface(riid, ppv);
    } else if (riid == IID_IMapModel || riid == IID_IMapModelManager) {
        return CMapModel::QueryInterface(riid, ppv);
    } else if (riid == IID_IMapView || riid == IID_IMapView2 || riid == IID_IMapView3 ||
               riid == IID_IMapView4 || riid == IID_IMapView5 || riid == IID_IMapView6 ||
               riid == IID_IMapViewCursor) {
        *ppv = static_cast<IMapViewCursor*>(this);
    } else if (riid == IID_INavigate || riid == IID_INavigate2) {
        *ppv = static_cast<INavigate2*>(this);
    } else if (riid == IID_IBackground) {
        *ppv = static_cast<IBackground*>(this);
    } else if (riid == IID_IMapViewManager) {
        *ppv = static_cast<IMapViewManager*>(this);
    } else if (riid == IID_IAnimation) {
        *ppv = static_cast<IAnimation*>(this);
    } else if (riid == IID_IQuickInfo || riid == IID_IQuickInfo2 || riid == IID_IQuickInfo3 ||
               riid == IID_IQuickInfo4) {
        *ppv = static_cast<IQuickInfo4*>(this);
    } else if (riid == IID__IKXPolygons) {
        *ppv = static_cast<_IKXPolygons*>(this);
    } else if (riid == IID__ICvn5) {
        *ppv = static_cast<_ICvn5*>(this);
    } else if (riid == IID_IMapGeoSearch) {
        *ppv = static_cast<IMapGeoSearch*>(this);
    } else if (riid == IID_IMapCommando) {
        *ppv = static_cast<IMapCommando*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer*>(m_container);
    } else if (riid == IID_IMapEvents || riid == IID_IMapEvents2 || riid == IID_IMapEvents3 ||
               riid == IID_IMapEvents4) {
        *ppv = static_cast<IMapEvents4*>(m_mapEvents);
    } else if (riid == IID_IMapPrintEvents) {
        *ppv = static_cast<IMapPrintEvents*>(&m_printEvents);
    } else if (riid == IID_IOleObject) {
        *ppv = static_cast<IOleObject*>(m_ole);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject ||
               riid == IID_IOleInPlaceObjectWindowless) {
        *ppv = static_cast<IOleInPlaceObjectWindowless*>(m_ole);
    } else if (riid == IID_IViewObject || riid == IID_IViewObject2 || riid == IID_IViewObjectEx) {
        *ppv = static_cast<IViewObjectEx*>(m_ole);
    } else if (riid == IID_IOleInPlaceActiveObject) {
        *ppv = static_cast<IOleInPlaceActiveObject*>(m_active);
    } else if (riid == IID_IOleControl) {
        *ppv = static_cast<IOleControl*>(m_active);
    } else if (riid == IID_IQuickActivate) {
        *ppv = static_cast<IQuickActivate*>(m_active);
    } else if (riid == IID_IDataObject) {
        *ppv = static_cast<IDataObject*>(m_active);
    } else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) {
        *ppv = static_cast<IProvideClassInfo2*>(m_active);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(m_active);
    } else {
        // IUnknown and the persistence interfaces.
        return PropertyStore::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// The wiring

bool CMapControl::Wire() {
    if (m_wired) {
        return true;
    }
    try {
        ComPtr<ILocator> locator;
        ComPtr<ILocatorRemote> remote;
        {
            std::lock_guard lock(m_locatorLock);
            m_locator = nullptr;
        }
        if (FAILED(CoCreateInstance(CLSID_Locator, nullptr, CLSCTX_ALL, IID_ILocator,
                                    locator.PutVoid())) ||
            locator == nullptr) {
            return false;
        }
        // A Locator without the remote interface is accepted: remote stays null, and a query for
        // ILocatorRemote then answers E_NOINTERFACE.
        locator->QueryInterface(IID_ILocatorRemote, remote.PutVoid());
        {
            // Published before Initialize, so that code called back from there can already query
            // the control for its Locator.
            std::lock_guard lock(m_locatorLock);
            m_locator = locator;
            m_locatorRemote = remote;
        }
        if (FAILED(locator->Initialize(static_cast<IMapPresenter3*>(this), nullptr))) {
            return false;
        }
        // The control's own roles are chained only after the Locator accepted the presenter: the
        // model goes into the presenter, then the view into the model. CloseControl takes both
        // links out again.
        CMapPresenter::InsertMapModel(static_cast<IMapModel*>(this));
        CMapModel::InsertMapView(static_cast<IMapViewCursor*>(this));
        m_wired = true;
        return true;
    } catch (...) {
        return false;
    }
}

// Returns a counted copy, so callers can use the Locator without the lock while another thread
// replaces or clears the member.
ComPtr<ILocator> CMapControl::HeldLocator() {
    std::lock_guard lock(m_locatorLock);
    return m_locator;
}

HRESULT CMapControl::CloseControl() {
    // A closed control draws no more: its view sink is let go first.
    m_viewAdvise.Clear();
    // Undoes the second link made in Wire; the first follows below, after the Locator is
    // finalized.
    CMapModel::RemoveMapView(static_cast<IMapViewCursor*>(this));
    if (ComPtr<ILocator> locator = HeldLocator()) {
        locator->Finalize();
    }
    // The wiring put the control's own model into its presenter; without a map the Locator
    // does not know it, and the two parts would keep each other.
    CMapPresenter::RemoveMapModel(static_cast<IMapModel*>(this));
    Deactivate();
    m_dataAdvise.Clear();
    // An embedded object and its site usually hold each other, and dropping the site breaks that
    // cycle.
    m_site = nullptr;
    // The object's sinks hear of the close, then the control lets go of them as of the others.
    m_oleAdvise.SendOnClose();
    m_oleAdvise.Clear();
    return S_OK;
}

// The event sender is cut off from the control before the Locator is finalized. Unlike
// CloseControl, this leaves the window, the site and the advise sinks alone.
HRESULT CMapControl::Unlocate() {
    m_controlEvents.SetControl(nullptr);
    if (ComPtr<ILocator> locator = HeldLocator()) {
        locator->Finalize();
    }
    return S_OK;
}

// Overrides of the view

HRESULT CMapControl::put_OwnerWindow(LONG) {
    return E_FAIL;
}

HRESULT CMapControl::Refresh(char onlyTopPriorities) {
    const HRESULT hr = CMapView::Refresh(onlyTopPriorities);
    // Without a window (a host that only draws the control) the view cannot repaint, but the
    // content changed all the same.
    m_viewAdvise.SendOnViewChange(DVASPECT_CONTENT, -1);
    return hr;
}

HRESULT CMapControl::put_MapModel(IMapModel* newVal) {
    return com::QuietGuarded(E_FAIL, [&] {
        const HRESULT hr = CMapView::put_MapModel(newVal);
        // Only a plain S_OK rebinds the navigation; an S_FALSE from the base class is passed on
        // without touching it.
        if (hr == S_OK) {
            m_navigation.Rebind(*this, newVal != nullptr);
        }
        return hr;
    });
}

HRESULT CMapControl::InsertLayerView(ILayerView* layerView) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The view decides first, so a layer view it refuses gets neither an entry nor an event.
        const HRESULT hr = CMapView::InsertLayerView(layerView);
        if (FAILED(hr)) {
            return hr;
        }
        ComPtr<ILayer> layer;
        if (FAILED(layerView->QueryInterface(IID_ILayer, layer.PutVoid()))) {
            // A view that is no ILayer itself gets a wrapper, which becomes the layer that hosts
            // see. If Init fails the view stays inserted, but without an entry or an event.
            auto wrapper = MakeComObject<CLayerImpl>();
            if (SUCCEEDED(wrapper->Init(layerView))) {
                layer = wrapper.Get();
            }
        }
        if (layer != nullptr) {
            // Appended before the event, so a handler that looks into the collection already finds
            // the new layer.
            m_layers->Append({layer, ComPtr<ILayerView>(layerView)});
            m_controlEvents.LayerInserted(layer.Get());
        }
        return hr;
    });
}

HRESULT CMapControl::RemoveLayerView(ILayerView* layerView) {
    return com::QuietGuarded(E_FAIL, [&] {
        if (layerView != nullptr) {
            if (ComPtr<ILayer> layer = FindLayerOfView(layerView)) {
                // The event goes out while the entry is still listed, so a handler can look the
                // layer up. The local pointer keeps the layer alive past RemoveLayer.
                m_controlEvents.LayerRemoved(layer.Get());
                m_layers->RemoveLayer(layer.Get());
            }
        }
        return CMapView::RemoveLayerView(layerView);
    });
}

// May answer with a layer whose model merely has the same name, as FindByModel falls back to
// names; FindLayerOfView is the one to use where the exact view matters.
ComPtr<ILayer> CMapControl::FindLayer(ILayerModel* model) {
    const auto entry = m_layers->FindByModel(model);
    return entry ? entry->layer : nullptr;
}

ComPtr<ILayer> CMapControl::FindLayerOfView(ILayerView* view) {
    // By the view itself, not by its model: two views of one model each have their own layer,
    // and a view that was never shown has none, even when its model is named as a shown one's
    // (its removal would otherwise drop that layer while the view refuses the removal).
    const auto entry = m_layers->FindByView(view);
    return entry ? entry->layer : nullptr;
}

ComPtr<ILayerModel> CMapControl::ModelOfLayer(ILayer* layer) {
    // The result is null both for a layer that is not in the collection and for one whose view has
    // no model at the moment.
    const auto entry = m_layers->FindByLayer(layer);
    return entry ? CLayers::ModelOf(*entry) : nullptr;
}

ComPtr<ILayerView> CMapControl::ViewOfLayer(ILayer* layer) {
    ComPtr<ILayerView> view;
    // A null layer returns the still empty view. A layer that is itself a view answers directly
    // and needs no entry; the others, such as wrappers, are looked up in the collection.
    if (layer == nullptr || SUCCEEDED(layer->QueryInterface(IID_ILayerView, view.PutVoid()))) {
        return view;
    }
    const auto entry = m_layers->FindByLayer(layer);
    return entry ? entry->view : nullptr;
}

std::vector<ComPtr<ILayer>> CMapControl::Layers() {
    std::vector<ComPtr<ILayer>> layers;
    // The result is a picture of this moment: it holds the layers, but later changes to the
    // collection do not show in it.
    for (const CLayers::Entry& entry : m_layers->Snapshot()) {
        layers.push_back(entry.layer);
    }
    return layers;
}

HRESULT CMapControl::FireBeginPaint(LONG dc, LONG dcInfo) {
    m_controlEvents.BeginPaint(dc, dcInfo, Printing());
    return CMapView::FireBeginPaint(dc, dcInfo);
}

HRESULT CMapControl::FireNextLayerPaint(ILayerView* layerView, ULONG priority, LONG dc,
                                        LONG dcInfo) {
    try {
        if (ComPtr<ILayer> layer = FindLayerOfView(layerView)) {
            // A host that refuses the layer ends the step with 1 (S_FALSE), and the base class is
            // not told. A view without an entry raises no host event and goes straight to the base
            // class.
            if (!m_controlEvents.NextLayerPaint(layer.Get(), priority, dc, dcInfo, Printing())) {
                return 1;
            }
        }
    } catch (...) {
        return E_FAIL;
    }
    return CMapView::FireNextLayerPaint(layerView, priority, dc, dcInfo);
}

HRESULT CMapControl::FireContinuePaint(LONG dc, LONG dcInfo) {
    // As with a single layer, a refusal returns 1 before the base class is reached.
    if (!m_controlEvents.ContinuePaint(dc, dcInfo, Printing())) {
        return 1;
    }
    return CMapView::FireContinuePaint(dc, dcInfo);
}

HRESULT CMapControl::FireEndPaint(LONG dc, LONG dcInfo, bool aborted) {
    // There is no veto here: host and base class both hear of the end, and aborted tells them how
    // it came about.
    m_controlEvents.EndPaint(dc, dcInfo, Printing(), aborted);
    return CMapView::FireEndPaint(dc, dcInfo, aborted);
}

HRESULT CMapControl::FireNavigationChanged() {
    m_controlEvents.NavigationChanged();
    return CMapView::FireNavigationChanged();
}

HRESULT CMapControl::FireLogicalRectChanged(const RECT& rect) {
    m_controlEvents.LogicalRectChanged(rect);
    const HRESULT hr = CMapView::FireLogicalRectChanged(rect);
    // The picture of the data object changed with the section.
    m_dataAdvise.SendOnDataChange(*static_cast<IDataObject*>(m_active));
    return hr;
}

// The window

HRESULT CMapControl::Activate(HWND parent, const RECT* rect) {
    // A control that has its window is only moved: parent is not looked at, and without a rect the
    // call changes nothing.
    if (m_window != nullptr) {
        if (rect != nullptr) {
            MoveWindow(m_window, rect->left, rect->top, rect->right - rect->left,
                       rect->bottom - rect->top, TRUE);
        }
        return S_OK;
    }
    if (parent == nullptr || !IsWindow(parent)) {
        return E_INVALIDARG;
    }
    WNDCLASSW existing;
    // The class is registered once and shared by later controls; registering the same name again
    // would fail and end the activation.
    if (!GetClassInfoW(nullptr, kWindowClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &WindowProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassW(&wc)) {
            return E_FAIL;
        }
    }
    RECT place{0, 0, 0, 0};
    if (rect != nullptr) {
        place = *rect;
    } else {
        // Without a rect the control fills its parent: a client area of 800 by 600 gives a window
        // at 0, 0 of that size.
        GetClientRect(parent, &place);
    }
    HWND window = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE, place.left,
                                  place.top, place.right - place.left, place.bottom - place.top,
                                  parent, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        return E_FAIL;
    }
    // Called on the base class by name, as the control's own override refuses every window.
    const HRESULT hr = CMapView::put_OwnerWindow(Handle(window));
    if (FAILED(hr)) {
        // The view did not take the window, so it is destroyed here rather than left behind in the
        // parent.
        DestroyWindow(window);
        return hr;
    }
    InvalidateRect(window, nullptr, TRUE);
    return S_OK;
}

HRESULT CMapControl::Deactivate() {
    // Copied first, because UnsubclassWindow clears m_window and the handle is still needed for
    // DestroyWindow.
    HWND window = m_window;
    if (window == nullptr) {
        return S_OK;
    }
    CMapView::put_OwnerWindow(0);
    // Windows destroys child windows along with their parent, so the handle may be dead already.
    if (IsWindow(window)) {
        DestroyWindow(window);
    }
    return S_OK;
}

// One window serves one control: a handle already in the map is refused, and the map and m_window
// stay as they were.
bool CMapControl::SubclassWindow(HWND window) {
    std::lock_guard lock(AttachedLock());
    if (Attached().contains(window)) {
        return false;
    }
    Attached()[window] = this;
    m_window = window;
    return true;
}

void CMapControl::UnsubclassWindow() {
    if (m_window == nullptr) {
        return;
    }
    std::lock_guard lock(AttachedLock());
    // Once erased, later messages for the window fall through to DefWindowProcW in WindowProc.
    Attached().erase(m_window);
    m_window = nullptr;
}

LRESULT CMapControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ComPtr<CMapControl> control;
    {
        std::lock_guard lock(AttachedLock());
        const auto found = Attached().find(window);
        if (found != Attached().end()) {
            // The counted pointer is taken under the lock and keeps the control alive until
            // Dispatch returns, even if a handler drops the host's last reference. The lock is
            // released before Dispatch, which may itself attach or detach windows.
            control = found->second;
        }
    }
    if (control == nullptr) {
        // Reached by messages that come before the window is attached, such as those sent inside
        // CreateWindowExW, and by those after it is detached.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return control->Dispatch(message, wParam, lParam);
}

LRESULT CMapControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_window;
    if (message == WM_PAINT) {
        PaintWindow(window);
        return 0;
    }
    if (message == kMouseActivate) {
        // The click takes the keyboard focus, and the answer activates the window without
        // discarding the click, so the button message still arrives.
        SetFocus(window);
        return kActivate;
    }
    // Messages above WM_USER skip the mouse handling and go to the default procedure.
    if (message <= WM_USER) {
        LRESULT result = 0;
        if (MouseStep(message, wParam, lParam, result)) {
            return result;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Answers true when the message is done and result holds its value, false when Dispatch should
// pass it to DefWindowProcW. Move and button messages run in up to three steps: a host event
// before, the map's handling, and a host event after if the map left the message unhandled.
bool CMapControl::MouseStep(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    BOOL handled = TRUE;
    // Messages outside the move and button range, the wheel among them, go to the map without a
    // host event.
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONDBLCLK) {
        result = ProcessMessage(message, wParam, lParam, handled);
        return handled != FALSE;
    }
    EMouseAction action = maMOVE;
    EPressedButton button = pbNONE;
    switch (message) {
    case WM_MOUSEMOVE:
        // A move message names no single button, so the key states are asked. With several held,
        // left wins over middle and middle over right.
        button = KeyDown(VK_LBUTTON)   ? pbLEFT
                 : KeyDown(VK_MBUTTON) ? pbMIDDLE
                 : KeyDown(VK_RBUTTON) ? pbRIGHT
                                       : pbNONE;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        action = maDOWN;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        action = maUP;
        break;
    default:
        // The range test above leaves only the three double clicks for this case.
        action = maDBLCLK;
        break;
    }
    if (message != WM_MOUSEMOVE) {
        // The codes lie in groups of three: left, right, middle, each as down, up and double
        // click. WM_RBUTTONUP (0x0205) is above WM_LBUTTONDBLCLK (0x0203) but not above
        // WM_RBUTTONDBLCLK (0x0206), so it gives pbRIGHT.
        button = message <= WM_LBUTTONDBLCLK   ? pbLEFT
                 : message <= WM_RBUTTONDBLCLK ? pbRIGHT
                                               : pbMIDDLE;
    }
    const bool shift = (wParam & MK_SHIFT) != 0;
    const bool ctrl = (wParam & MK_CONTROL) != 0;
    // The position's two halves without sign: a captured position left of the window is
    // reported near 65535, as hosts of this event have always read it.
    const LONG x = LOWORD(static_cast<uintptr_t>(lParam));
    // An lParam of 0x0010FFFB, a point 5 pixels left of the window and 16 down, gives x = 65531
    // and y = 16.
    const LONG y = HIWORD(static_cast<uintptr_t>(lParam));
    result = 0;
    // A host that returns false here keeps the message to itself: it counts as handled with result
    // 0, and the map never sees it.
    if (!m_controlEvents.MouseAction(action, button, shift, ctrl, KeyDown(VK_MENU), true, x, y)) {
        return true;
    }
    result = ProcessMessage(message, wParam, lParam, handled);
    if (handled) {
        return true;
    }
    // Whatever ProcessMessage left for a message it did not handle is not to be returned, so the
    // value is cleared before the host's second event.
    result = 0;
    // The sense is reversed: false from the host means done, so true goes back and the default
    // procedure is skipped.
    return !m_controlEvents.MouseAction(action, button, shift, ctrl, KeyDown(VK_MENU), false, x, y);
}

// Persistence

void CMapControl::SaveProperties() {
    SaveSettings(*this);
    WriteDouble(ExtBSTR(u"DimmFactor"), m_dimmFactor);
}

void CMapControl::LoadProperties() {
    LoadSettings(*this);
    // Going through SetDimmFactor clamps a stored value that is out of range, refuses one that is
    // no number and passes the factor on to the layer views. 0.0 is the fallback for a missing
    // entry.
    SetDimmFactor(ReadDouble(ExtBSTR(u"DimmFactor"), 0.0));
}

void CMapControl::GetSectionName(ExtBSTR& name) {
    name = SettingsSection();
}

void CMapControl::GetDefaultFilePath(ExtBSTR& path) {
    path = DefaultSettingsFile();
}

HRESULT CMapControl::SetDimmFactor(double value) {
    // A factor that is no number passes the clamp unchanged and no layer could draw with it.
    if (std::isnan(value)) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // 2.5 becomes 1.0 and -3 becomes -1.0. The comparison below uses the clamped value, so
        // with 1.0 already set, 2.5 answers S_FALSE and no view is called.
        value = std::clamp(value, -1.0, 1.0);
        if (value == m_dimmFactor) {
            return S_FALSE;
        }
        m_dimmFactor = value;
        ComPtr<IEnumUnknown> views;
        // If the views cannot be enumerated, the new factor stays stored and the answer is S_OK
        // all the same.
        if (SUCCEEDED(EnumLayerViews(views.ReleaseAndGetAddressOf())) && views != nullptr) {
            IUnknown* item = nullptr;
            while (views->Next(1, &item, nullptr) == S_OK) {
                ComPtr<IUnknown> held;
                // Next hands out a reference of its own; Attach takes it over without another
                // AddRef, so it is released at the end of each pass.
                held.Attach(item);
                ComPtr<ILayerView> view;
                if (SUCCEEDED(held->QueryInterface(IID_ILayerView, view.PutVoid()))) {
                    view->put_DimmFactor(value);
                }
            }
        }
        return S_OK;
    });
}

// The searches of the map-wide parts

HRESULT CMapControl::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return m_geoSearch.PolygonSearch(polyPoints, numPoints, vResult);
}

HRESULT CMapControl::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    return m_geoSearch.EllipseSearch(boundingRect, vResult);
}

HRESULT CMapControl::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    return m_geoSearch.NearestSearch(referencePoint, maxResults, vResult);
}

HRESULT CMapControl::IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return m_geoSearch.IntersectionSearch(polyPoints, numPoints, vResult);
}

// Told apart from the overload above by the first argument alone.
HRESULT CMapControl::PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                   VARIANT* vResult) {
    return m_commando.PolygonSearch(cf, polyPoints, numPoints, vResult);
}

HRESULT CMapControl::EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) {
    return m_commando.EllipseSearch(cf, boundingRect, vResult);
}

HRESULT CMapControl::NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                                   VARIANT* vResult) {
    return m_commando.NearestSearch(cf, referencePoint, maxResults, vResult);
}

HRESULT CMapControl::IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                        VARIANT* vResult) {
    return m_commando.IntersectionSearch(cf, polyPoints, numPoints, vResult);
}

HRESULT CMapControl::TextSearch(LONG mode, BSTR searchText, VARIANT* vResult) {
    return m_commando.TextSearch(mode, searchText, vResult);
}

HRESULT CMapControl::GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                                    BSTR* description) {
    return m_commando.GetDescription(layerModel, idHigh, idLow, mode, description);
}

HRESULT CMapControl::GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                                       POINT* referencePoint) {
    return m_commando.GetReferencePoint(layerModel, idHigh, idLow, referencePoint);
}

// The variant travels on as a plain struct copy: its contents are not duplicated and stay the
// caller's to free.
HRESULT CMapControl::GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) {
    return m_commando.GetMinimalBoundingRect(objects, boundingRect);
}

} // namespace maps
