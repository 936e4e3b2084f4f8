// The map view's events, raised on the map presenter of its map model, and the paint
// notification of its interactors.

#include "interfaces/map/MapEvents.h"
#include "kernel/map/view/MapView.h"
#include "platform/com/QuietGuard.h"

namespace maps {

namespace {

// Interactors take the window as a 32-bit LONG. Window handles carry only 32 significant bits, so
// the cast keeps the handle's value on 64-bit Windows too.
LONG WindowValue(HWND window) {
    return static_cast<LONG>(reinterpret_cast<intptr_t>(window));
}

} // namespace

// The event interface of the bound model's presenter: the model itself when it is a
// presenter, else the presenter its manager names. Null when there is none to ask.
template <class Events> ComPtr<Events> CMapView::EventTarget() {
    // The local reference keeps the model alive through the calls below, even if one of them leads
    // to the view being bound to another model.
    ComPtr<IMapModel> model = m_mapModel;
    if (model == nullptr) {
        return nullptr;
    }
    ComPtr<IMapPresenter> presenter;
    if (FAILED(model->QueryInterface(IID_IMapPresenter, presenter.PutVoid()))) {
        presenter = nullptr;
        ComPtr<IMapModelManager> manager;
        if (FAILED(model->QueryInterface(IID_IMapModelManager, manager.PutVoid())) ||
            FAILED(manager->get_MapPresenter(presenter.ReleaseAndGetAddressOf()))) {
            return nullptr;
        }
    }
    ComPtr<Events> events;
    // The null test covers a manager that answers success but names no presenter. The interface id
    // comes from Events::kIid, so each event interface used with this template has to declare one.
    if (presenter == nullptr || FAILED(presenter->QueryInterface(Events::kIid, events.PutVoid()))) {
        return nullptr;
    }
    return events;
}

// Stops at the first interactor that answers anything but S_OK. S_FALSE counts as well as a
// failure, and the interactors after it are not told.
HRESULT CMapView::NotifyInteractorsPaint(LONG dc, LONG dcInfo, EPaintMode mode) {
    const LONG window = WindowValue(OwnerWindow());
    for (const auto& interactor : Interactors()) {
        const HRESULT hr = interactor->Paint(window, dc, dcInfo, mode);
        if (hr != S_OK) {
            return hr;
        }
    }
    return 0;
}

// Raised once for each time m_beginPaintPending is set. The flag is cleared last, so an exception
// on the way leaves the begin pending for the next call.
HRESULT CMapView::FireBeginPaint(LONG dc, LONG dcInfo) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_beginPaintPending) {
            return S_OK;
        }
        // The else belongs to the test of m_display: a display view whose presenter lacks
        // IMapEvents2 raises nothing here and does not fall back to the print events.
        if (m_display) {
            if (auto events = EventTarget<IMapEvents2>()) {
                events->OnBeginPaint(Self());
                events->OnBeginPaintExt(Self(), dc, dcInfo);
            }
        } else if (auto events = EventTarget<IMapPrintEvents>()) {
            events->OnBeginPrint(Self(), dc, dcInfo);
        }
        // The mode is the phase constant shifted by DeviceValue(), so one number tells an
        // interactor both. The interactors' answer is dropped and cannot hold up the start of the
        // paint.
        NotifyInteractorsPaint(dc, dcInfo, static_cast<EPaintMode>(DeviceValue() + pmBEGINPAINT));
        m_beginPaintPending = false;
        return S_OK;
    });
}

HRESULT CMapView::FireNextLayerPaint(ILayerView* layerView, ULONG priority, LONG dc, LONG dcInfo) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT answer = S_OK;
        if (m_display) {
            if (auto events = EventTarget<IMapEvents2>()) {
                answer = events->OnNextLayerPaint(Self(), layerView, priority, dc, dcInfo);
            }
        } else if (auto events = EventTarget<IMapPrintEvents>()) {
            answer = events->OnNextLayerPrint(Self(), layerView, priority, dc, dcInfo);
        }
        // Only S_FALSE from the presenter holds the layer back, and the interactors are then not
        // told. A failure code, or having no presenter to ask, counts as consent.
        if (answer == S_FALSE) {
            return 1;
        }
        NotifyInteractorsPaint(dc, dcInfo,
                               static_cast<EPaintMode>(DeviceValue() + pmNEXTLAYERPAINT));
        return 0;
    });
}

HRESULT CMapView::FireContinuePaint(LONG dc, LONG dcInfo) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT answer = S_OK;
        if (m_display) {
            if (auto events = EventTarget<IMapEvents2>()) {
                answer = events->OnContinuePaint(Self());
            }
        } else if (auto events = EventTarget<IMapPrintEvents>()) {
            answer = events->OnContinuePrint(Self());
        }
        if (answer == S_FALSE) {
            return 1;
        }
        // Unlike the other paint notifications, this one hands the interactors' answer to the
        // caller, so an interactor can answer S_FALSE here with the same effect as the presenter.
        return NotifyInteractorsPaint(dc, dcInfo,
                                      static_cast<EPaintMode>(DeviceValue() + pmCONTINUEPAINT));
    });
}

HRESULT CMapView::FireEndPaint(LONG dc, LONG dcInfo, bool aborted) {
    return com::QuietGuarded(E_FAIL, [&] {
        const char abortedFlag = aborted ? 1 : 0;
        if (m_display) {
            // OnEndPaint carries no abort flag; a presenter learns of an aborted paint from
            // OnEndPaintExt.
            if (auto events = EventTarget<IMapEvents2>()) {
                events->OnEndPaint(Self());
                events->OnEndPaintExt(Self(), dc, dcInfo, abortedFlag);
            }
        } else if (auto events = EventTarget<IMapPrintEvents>()) {
            events->OnEndPrint(Self(), dc, dcInfo, abortedFlag);
        }
        // Presenters hear of every end, interactors only of a paint that ran to completion.
        if (!aborted) {
            NotifyInteractorsPaint(dc, dcInfo,
                                   static_cast<EPaintMode>(DeviceValue() + pmPOSTPAINT));
        }
        return S_OK;
    });
}

// Uses the base IMapEvents whatever m_display says, and answers S_OK when nobody is there to
// receive the event.
HRESULT CMapView::FireNavigationChanged() {
    return com::QuietGuarded(E_FAIL, [&] {
        if (auto events = EventTarget<IMapEvents>()) {
            events->OnNavigationChanged(Self());
        }
        return S_OK;
    });
}

// put_LogicalRect raises this after the transform has accepted a section. put_PixelRect raises it
// after a resize as well, even if the section stayed the same, unless navNEWDC is set.
HRESULT CMapView::FireLogicalRectChanged(const RECT& rect) {
    return com::QuietGuarded(E_FAIL, [&] {
        if (auto events = EventTarget<IMapEvents>()) {
            events->OnLogicalRectChanged(Self(), rect);
        }
        return S_OK;
    });
}

} // namespace maps
