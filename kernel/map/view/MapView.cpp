// The map view's construction, teardown and window message routing.

#include "kernel/map/view/MapView.h"

#include "common/component/ObjectLifetime.h"
#include "common/coord/TransformFailure.h"
#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/map/pages/LayerPropertiesFrame.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/sync/SyncObjects.h"

#include <algorithm>
#include <string>

namespace maps {

namespace {

constexpr const char* kChannel = "CVN.KE";

// A new transform object; null, with the failure in created, when it cannot be made.
ComPtr<ITransform> NewTransform(HRESULT& created) {
    ComPtr<ITransform> transform;
    created =
        CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_ALL, IID_ITransform, transform.PutVoid());
    if (SUCCEEDED(created) && transform == nullptr) {
        created = E_NOINTERFACE;
    }
    if (FAILED(created)) {
        transform = nullptr;
    }
    return transform;
}

} // namespace

CMapView::CMapView(HWND* ownerWindow) : m_ownerWindow(ownerWindow) {
    try {
        CountObjectLifetime("CMapView", true);
        LogText(kChannel, loglevel::Detail, "Create MapView");
        // A transform that cannot be made leaves its holder empty: the view is still made, and
        // its drawing fails naming what is missing (CheckTransforms).
        HRESULT work = S_OK;
        HRESULT own = S_OK;
        m_workTransform = NewTransform(work);
        m_ownTransform = NewTransform(own);
        HRESULT bounds = S_OK;
        m_boundsTransform = NewTransform(bounds);
        m_transformCreation = FAILED(work) ? work : own;
        const int32_t resolution = ModuleGlobals::ScreenResolution();
        m_resolution = resolution > 0 ? resolution : 96;
        LoadCursors();
        m_paintRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_renderer.LoadRenderConfiguration();
    } catch (...) {
        // A view that lacks a transform or its cursors is still a view.
    }
}

CMapView::~CMapView() {
    StopPaintThread();
    // The renderer goes with the view: nothing is kept for it any more.
    m_renderer.Renderer().SetSurfaceWatcher(nullptr);
    m_renderer.Reset();
    if (m_paintRequest != nullptr) {
        CloseHandle(m_paintRequest);
    }
    LogText(kChannel, loglevel::Detail, "Destroy MapView");
    CountObjectLifetime("CMapView", false);
}

HRESULT CMapView::CheckTransforms() const {
    if (m_workTransform != nullptr && m_transform != nullptr) {
        return S_OK;
    }
    try {
        const std::u16string why = FAILED(m_transformCreation)
                                       ? coord::TransformCreationFailure(m_transformCreation)
                                       : std::u16string(u"none is set");
        const std::u16string text =
            u"the map view cannot draw without its coordinate transformation: " + why;
        return ReportErrorInfo(E_FAIL, IID_IMapView, u"Cartavion5.Kernel.MapView", text.c_str());
    } catch (...) {
        return E_FAIL;
    }
}

void CMapView::LoadCursors() {
    m_cursors[ctZoomingMode] = LoadCursorW(nullptr, IDC_ARROW);
    m_cursors[ctZooming] = LoadCursorW(nullptr, IDC_CROSS);
    m_cursors[ctPanningMode] = LoadCursorW(nullptr, IDC_ARROW);
    // The module's own cursors (pan hand, scroll arrows) are drawn by the module's resources;
    // without them the system's move cursor stands in.
    for (size_t type = ctPanning; type < m_cursors.size(); ++type) {
        m_cursors[type] = LoadCursorW(nullptr, IDC_SIZEALL);
    }
}

HRESULT CMapView::FinalConstruct() {
    m_ownClip = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Clip, nullptr, CLSCTX_ALL, IID_IClip, m_ownClip.PutVoid())) ||
        m_ownClip == nullptr) {
        m_ownClip = nullptr;
        return E_FAIL;
    }
    m_clip = m_ownClip;
    m_transform = m_ownTransform;
    put_PixelRect(RECT{0, 0, 600, 400}, navCHANGE);
    return S_OK;
}

ComPtr<IUnknown> CMapView::HeldForEvents() noexcept {
    if (m_eventHoldsRefused) {
        return {};
    }
    return ComPtr<IUnknown>(static_cast<IMapViewCursor*>(this));
}

void CMapView::FinalRelease() {
    RefuseEventHolds();
    try {
        put_MapModel(nullptr);
    } catch (...) {
    }
    // The view mutex is given back before it goes: a mutex must not be destroyed while held.
    CSyncLock lock(m_viewMutex);
    try {
        lock.Lock();
        put_OwnerWindow(0);
    } catch (...) {
    }
    m_clip = nullptr;
    m_ownClip = nullptr;
    try {
        put_Transform(nullptr);
    } catch (...) {
    }
}

// The erase stretches the last composed picture over the window. Within the window's paint
// message, when the paint runs there and then and shows an opaque picture over the window, the
// erase of what that picture covers is left out (the band below the picture is erased as
// before), and owed until the paint shows a covering picture: a paint that ends without one
// pays it (PayOwedErase).
void CMapView::EraseBackground() {
    HWND window = OwnerWindow();
    RECT client{};
    GetClientRect(window, &client);
    const bool deferred = m_paintMessage && !m_interruptable && (m_state & msSTOPPAINTING) == 0 &&
                          !m_drawing.drawPending && !m_drawing.foreignDraw &&
                          (m_backgroundDC == nullptr || m_backgroundAlpha == 255);
    if (deferred) {
        m_eraseOwed = true;
        if (!m_stripeTransparent) {
            return;
        }
    }
    HDC windowDC = GetDC(window);
    if (windowDC == nullptr) {
        return;
    }
    if (deferred) {
        IntersectClipRect(windowDC, client.left, client.bottom - kCopyrightBand, client.right,
                          client.bottom);
    }
    const std::lock_guard pictureLock(m_pictureLock);
    if (m_composedBuffer.DC() != nullptr) {
        StretchBlt(windowDC, 0, 0, client.right - client.left, client.bottom - client.top,
                   m_composedBuffer.DC(), 0, 0, m_composedBuffer.GetBitmapWidth(),
                   m_composedBuffer.GetBitmapHeight(), SRCCOPY);
        if (!deferred) {
            ++m_pictureCopies; // a deferred erase fills the band below the picture alone
        }
    }
    ReleaseDC(window, windowDC);
}

void CMapView::PayOwedErase() {
    if (m_eraseOwed) {
        m_eraseOwed = false;
        EraseBackground();
    }
}

void CMapView::PaintWindow(HWND window) {
    m_eraseOwed = false;
    m_paintMessage = true;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    m_paintMessage = false;
    RECT bounds{};
    GetClientRect(window, &bounds);
    try {
        OnDraw(dc, bounds);
    } catch (...) {
        // A failed draw leaves the window as it was.
    }
    PayOwedErase();
    EndPaint(window, &paint);
}

LRESULT CMapView::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    if (OwnerWindow() == nullptr) {
        return 1;
    }
    handled = FALSE;
    try {
        switch (message) {
        case WM_CREATE:
            StartPaintThread();
            break;
        case WM_DESTROY:
            StopPaintThread();
            break;
        case WM_SIZE: {
            // A negative width or height (a window larger than 32767 pixels) ends up as the
            // left or top edge.
            const int x = GET_X_LPARAM(lParam);
            const int y = GET_Y_LPARAM(lParam);
            const RECT pixels{std::min(x, 0), std::min(y, 0), std::max(x, 0), std::max(y, 0)};
            put_PixelRect(pixels, navCHANGE);
            break;
        }
        case WM_ERASEBKGND:
            EraseBackground();
            handled = TRUE;
            return 1;
        case WM_SETCURSOR:
            if (LOWORD(static_cast<uintptr_t>(lParam)) != HTCLIENT ||
                HIWORD(static_cast<uintptr_t>(lParam)) == 0) {
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            SetFocus(OwnerWindow());
            if (m_leftButton) {
                return 0;
            }
            m_leftButton = true;
            break;
        case WM_LBUTTONUP:
            if (!m_leftButton) {
                return 0;
            }
            m_leftButton = false;
            break;
        case WM_RBUTTONDOWN:
            HideQuickInfo();
            break;
        case WM_MOUSELEAVE:
            m_leftButton = false;
            break;
        case WM_TIMER:
            if (wParam == kPaintProgressTimer && m_painting && !m_animationRunning &&
                !ShowProgress()) {
                return 0;
            }
            // A quick frame draws into the back buffer that a running paint is building: the
            // animation waits for the paint to end.
            if (wParam == kAnimationTimer && !m_painting) {
                AnimationTick();
            }
            if (wParam == kQuickInfoHoverTimer) {
                OnHoverTimer();
                return 0;
            }
            if (wParam == kBlinkTimer && m_animationRunning) {
                return 0;
            }
            break;
        default:
            break;
        }
        const HRESULT interactorResult = OfferToInteractors(message, wParam, lParam);
        return AfterInteractors(message, lParam, interactorResult, handled);
    } catch (...) {
        handled = FALSE;
        return 0;
    }
}

HRESULT CMapView::OfferToInteractors(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((m_drawing.drawPending || m_drawing.foreignDraw) && !m_display) {
        return S_OK;
    }
    const auto window = static_cast<LONG>(reinterpret_cast<intptr_t>(OwnerWindow()));
    for (const auto& interactor : Interactors()) {
        const HRESULT hr =
            interactor->WindowProc(window, static_cast<LONG>(message), static_cast<LONG>(wParam),
                                   static_cast<LONG>(lParam));
        if (hr == S_OK) {
            continue;
        }
        if (hr == S_FALSE) {
            ComPtr<IUnknown> panning;
            if (SUCCEEDED(interactor->QueryInterface(IID_IPanningInteractor, panning.PutVoid()))) {
                KillTimer(OwnerWindow(), kAnimationTimer);
                m_animationRunning = false;
            }
        }
        return hr;
    }
    return S_OK;
}

LRESULT CMapView::AfterInteractors(UINT message, LPARAM lParam, HRESULT interactorResult,
                                   BOOL& handled) {
    if (FAILED(interactorResult)) {
        handled = TRUE;
        return 1;
    }
    if (message == WM_LBUTTONDOWN) {
        if (interactorResult == S_FALSE) {
            HideQuickInfo();
        }
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        const POINT cursor{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (interactorResult == S_FALSE) {
            HideQuickInfo();
        } else {
            bool moved = false;
            {
                const std::lock_guard lock(m_quickInfoLock);
                moved = cursor.x != m_lastCursor.x || cursor.y != m_lastCursor.y;
            }
            if (moved) {
                PointerRest();
            }
        }
        return 0;
    }
    if (message > WM_MOUSEMOVE) {
        return 0;
    }
    if (message == WM_SETCURSOR) {
        SetCursor(m_cursors[m_leftMouseButtonAction == lmbZOOMING ? ctZoomingMode : ctPanningMode]);
        handled = TRUE;
        return 1;
    }
    if (message == WM_PAINT) {
        handled = TRUE;
        return 1;
    }
    return 0;
}

} // namespace maps
