#include "kernel/map/interactors/PanningInteractor.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/layers/MapRendererFacade.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "kernel/map/view/MapViewRenderer.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cmath>

namespace interactors {

namespace {

// The renderer behind a kernel map view's facade; a facade of another kind offers its own.
CMapRenderer* RendererOf(MapRendererFacade* facade) {
    if (auto* own = dynamic_cast<maps::CMapViewRenderer*>(facade)) {
        return &own->Renderer();
    }
    return facade != nullptr ? facade->GetMapRenderer() : nullptr;
}

ComPtr<_ICvn5> RenderingOf(IMapView* view) {
    ComPtr<_ICvn5> rendering;
    if (view != nullptr) {
        view->QueryInterface(IID__ICvn5, rendering.PutVoid());
    }
    return rendering;
}

} // namespace

CPanningInteractor::CPanningInteractor()
    : CMapInteractor(&CLSID_PanningInteractor, u"PanningInteractor", kPriority,
                     "CPanningInteractor") {}

CPanningInteractor::~CPanningInteractor() = default;

void* CPanningInteractor::OwnInterface(REFIID riid) {
    return riid == IID_IPanningInteractor ? static_cast<IPanningInteractor*>(this) : nullptr;
}

HRESULT CPanningInteractor::IsPanning(BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_panning ? -1 : 0;
    return S_OK;
}

HRESULT CPanningInteractor::put_MapView(IMapView* newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const ComPtr<_ICvn5> rendering = RenderingOf(newVal);
        if (newVal != nullptr && rendering == nullptr) {
            return E_INVALIDARG;
        }
        // A pan still running holds the old view's rendering lock, the mouse capture and the
        // drag priority; left running, the old view would never paint again. It ends as a pan
        // whose button went elsewhere: nothing is applied. A press made before is forgotten.
        if (m_panning) {
            EndPan(false);
        }
        m_button = 0;
        if (rendering != nullptr) {
            intptr_t address = 0;
            rendering->get_MapRenderer(&address);
            m_renderer = reinterpret_cast<MapRendererFacade*>(address);
        }
        m_navigation.Reset();
        if (newVal != nullptr) {
            newVal->QueryInterface(IID_INavigate2, m_navigation.PutVoid());
        }
        return AttachView(newVal);
    });
}

HRESULT CPanningInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        HWND window = WindowFromValue(wnd);
        switch (static_cast<UINT>(uMsg)) {
        case WM_SETCURSOR:
            if (!m_panning) {
                return S_OK;
            }
            ShowViewCursor(View().Get(), ctPanning);
            return E_ABORT;
        case WM_LBUTTONDOWN:
            return Press(window, true);
        case WM_RBUTTONDOWN:
            return Press(window, false);
        case WM_MOUSEMOVE:
            return Move(window, wParam, lParam);
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            const bool wasPanning = m_panning;
            const bool left = static_cast<UINT>(uMsg) == WM_LBUTTONUP;
            if ((m_button == 1 && left) || (m_button == 2 && !left)) {
                m_window = window;
                EndPan(true);
            }
            return wasPanning ? S_FALSE : S_OK;
        }
        default:
            return S_OK;
        }
    });
}

HRESULT CPanningInteractor::Press(HWND window, bool left) {
    if (m_panning) {
        return S_FALSE;
    }
    if (left) {
        if (m_navigation == nullptr) {
            return S_OK;
        }
        m_navigation->get_LeftMouseButtonAction(&m_leftAction);
        if (m_leftAction != lmbPANNING) {
            return S_OK;
        }
    }
    m_button = left ? 1 : 2;
    m_window = window;
    m_last = CursorInClient(window);
    return left ? S_FALSE : S_OK;
}

HRESULT CPanningInteractor::Move(HWND window, LONG wParam, LONG lParam) {
    if (m_button == 0) {
        return S_OK;
    }
    m_window = window;
    const POINT point = CursorInClient(window);
    if (!m_panning && (point.x != m_last.x || point.y != m_last.y)) {
        BeginPan(window);
    }
    if (!m_panning) {
        return S_OK;
    }
    const auto buttons = static_cast<uint32_t>(wParam);
    const uint32_t bit = m_button == 1 ? MK_LBUTTON : MK_RBUTTON;
    if ((buttons & bit) == 0) {
        EndPan(false);
        return S_OK;
    }
    if (point.x == m_last.x && point.y == m_last.y) {
        return S_FALSE;
    }
    // The pixel y axis is turned upwards for the renderer by subtracting from the message's y.
    const LONG y = PointFromPacked(lParam).y;
    if (CMapRenderer* renderer = RendererOf(m_renderer)) {
        renderer->MoveCenter(POINT{m_last.x, y - m_last.y}, POINT{point.x, y - point.y});
    }
    if (const ComPtr<_ICvn5> rendering = RenderingOf(View().Get())) {
        rendering->IntermediateDraw();
    }
    m_last = point;
    return S_FALSE;
}

void CPanningInteractor::BeginPan(HWND window) {
    if (m_busy) {
        return;
    }
    m_busy = true;
    const ComPtr<IMapView> view = View();
    const ComPtr<_ICvn5> rendering = RenderingOf(view.Get());
    const HRESULT locked = rendering != nullptr ? rendering->LockRendering(TRUE) : E_FAIL;
    m_busy = false;
    if (locked != S_OK) {
        return;
    }
    m_panning = true;
    SetCapture(window);
    // The renderer may still hold another view than the window shows (an animation's frame, a
    // paint that was cut short): the pan starts from the view's own section, and only the
    // distance it moves the renderer is written back at its end.
    if (auto* own = dynamic_cast<maps::CMapViewRenderer*>(m_renderer)) {
        own->SyncScale(own->GetPixelRect());
        own->SyncCenter();
        own->SyncRotation();
    }
    m_startCentre[0] = 0.0;
    m_startCentre[1] = 0.0;
    if (CMapRenderer* renderer = RendererOf(m_renderer)) {
        renderer->GetCenter(m_startCentre);
    }
    CRenderConfiguration* config =
        m_renderer != nullptr ? m_renderer->GetRenderConfiguration() : nullptr;
    RECT total{};
    RECT visible{};
    if (config != nullptr && m_navigation != nullptr &&
        SUCCEEDED(m_navigation->get_TotalRect(&total)) &&
        SUCCEEDED(m_navigation->get_TrueLogicalRect(&visible))) {
        POINT topLeft{std::min(total.left, visible.left), std::max(total.top, visible.top)};
        POINT bottomRight{std::max(total.right, visible.right),
                          std::min(total.bottom, visible.bottom)};
        coord::MercatorToGrid(topLeft);
        coord::MercatorToGrid(bottomRight);
        config->SetTotalRect(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
    }
    if (config != nullptr) {
        // The pan's frames are quick ones: streets and towns of the view's own level only. The
        // full paint's values come back with the end of the pan.
        config->SetPanning(true);
        m_savedStreetDelta = config->GetStreetMaxDeltaLevel();
        m_savedTownDelta = config->GetTownLevelDelta();
        m_deltasSaved = true;
        config->SetStreetMaxDeltaLevel(0);
        config->SetTownLevelDelta(0);
        // The frames follow the renderer's own projection, which the pan moves, not the view's
        // transform, which stays where the pan started.
        if (CGraphicEngineManager* engines = config->GetGraphicEngineManager()) {
            engines->SetPointProjection(nullptr);
        }
    }
    SetPriority(kDragPriority);
    ShowViewCursor(view.Get(), ctPanning);
}

void CPanningInteractor::EndPan(bool apply) {
    const ComPtr<IMapView> view = View();
    ShowViewCursor(view.Get(), m_leftAction == lmbZOOMING ? ctZoomingMode : ctPanningMode);
    m_button = 0;
    if (!m_panning) {
        return;
    }
    ReleaseCapture();
    SetPriority(kPriority);
    if (CRenderConfiguration* config =
            m_renderer != nullptr ? m_renderer->GetRenderConfiguration() : nullptr) {
        config->SetPanning(false);
        if (m_deltasSaved) {
            config->SetStreetMaxDeltaLevel(m_savedStreetDelta);
            config->SetTownLevelDelta(m_savedTownDelta);
        }
    }
    m_deltasSaved = false;
    if (const ComPtr<_ICvn5> rendering = RenderingOf(view.Get())) {
        rendering->LockRendering(FALSE);
    }
    m_panning = false;
    if (apply && view != nullptr) {
        ApplyPan(m_window);
        view->Refresh(FALSE);
    }
}

void CPanningInteractor::ApplyPan(HWND window) {
    CMapRenderer* renderer = RendererOf(m_renderer);
    // A renderer without a map moved nothing: its centre is no position to go to.
    if (renderer == nullptr || !renderer->IsInitialized() || m_navigation == nullptr) {
        return;
    }
    double centre[2] = {0.0, 0.0};
    renderer->GetCenter(centre);
    // The view moves by the distance the pan moved the renderer, in whole grid units.
    POINT mapCentre{};
    if (FAILED(m_navigation->get_Center(&mapCentre))) {
        return;
    }
    const auto toMap = [](double grid) {
        return static_cast<LONG>(std::lround(std::round(grid) * coord::kGridToMercator));
    };
    mapCentre.x += toMap(centre[0] - m_startCentre[0]);
    mapCentre.y += toMap(centre[1] - m_startCentre[1]);
    int resolution = 96;
    if (HDC dc = GetDC(window)) {
        resolution = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(window, dc);
    }
    m_navigation->put_Scale(
        renderer->GetScaleFactor() * coord::kGridToMercator * resolution / 2540.0, navNOHISTORY);
    m_navigation->put_Center(mapCentre, navCHANGE);
}

} // namespace interactors
