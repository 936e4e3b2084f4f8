// The map view's navigation animation: quick renderer-only frames from the shown section to
// the new one on timer 798, then a normal repaint.

#include "kernel/map/view/MapView.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "platform/sync/Clock.h"

#include <algorithm>

namespace maps {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

HRESULT CMapView::put_Mode(EAnimationMode newVal) {
    if (static_cast<int32_t>(newVal) == m_animationMode) {
        return S_FALSE;
    }
    m_animationMode = newVal;
    return S_OK;
}

HRESULT CMapView::get_Mode(EAnimationMode* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = static_cast<EAnimationMode>(m_animationMode);
    return S_OK;
}

HRESULT CMapView::put_Duration(LONG newVal) {
    if (newVal == m_animationDuration) {
        return S_FALSE;
    }
    m_animationDuration = newVal;
    return S_OK;
}

HRESULT CMapView::get_Duration(LONG* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = m_animationDuration;
    return S_OK;
}

AnimationState CMapView::ComputeAnimationState(const RECT& section) {
    // Beyond the world a corner would wrap round to the other side in grid units.
    constexpr LONG kWorld = coord::kMercatorHalfCircumference;
    POINT topLeft{std::max(section.left, -kWorld), std::min(section.top, kWorld)};
    POINT bottomRight{std::min(section.right, kWorld), std::max(section.bottom, -kWorld)};
    coord::MercatorToGrid(topLeft);
    coord::MercatorToGrid(bottomRight);
    AnimationState state;
    state.x = static_cast<double>((static_cast<int64_t>(topLeft.x) + bottomRight.x) >> 1);
    state.y = static_cast<double>((static_cast<int64_t>(topLeft.y) + bottomRight.y) >> 1);
    RECT pixels = m_renderer.GetPixelRect();
    if (pixels.right <= pixels.left) {
        pixels = m_pixelRect;
    }
    const double width = static_cast<double>(pixels.right) - pixels.left;
    state.zoom =
        width > 0.0 ? (static_cast<double>(bottomRight.x) - topLeft.x) / width : state.zoom;
    state.angle = m_rotationAngle * 180.0 / kPi;
    return state;
}

bool CMapView::StartAnimation() {
    if (m_animationMode == amNONE || (m_state & msSTOPPAINTING) != 0 || m_sectionConverged ||
        m_renderer.IsInterrupted() || m_transform == nullptr) {
        return false;
    }
    // The frames come on the owner window's timer. Without a window a timer would be the
    // thread's, whose messages never reach the view: the animation would never end, and every
    // later animated navigation would neither animate nor repaint.
    HWND window = OwnerWindow();
    if (!m_animationRunning &&
        (IsWindow(window) == FALSE || SetTimer(window, kAnimationTimer, 0, nullptr) == 0)) {
        return false;
    }
    m_animationTo = ComputeAnimationState(GetUnrotatedCurrentSection());
    m_animationStart = GetTickCount();
    if (m_animationRunning) {
        // A new target while moving: go on from the frame shown now.
        m_animationFrom = m_animationNow;
    } else {
        m_animationRunning = true;
        KillTimer(window, kQuickInfoHoverTimer);
        m_hoverArmed = false;
    }
    return true;
}

void CMapView::AnimationTick() {
    const double progress =
        AnimationProgress(m_animationMode, GetTickCount() - m_animationStart, m_animationDuration);
    if (progress < 1.0) {
        m_animationNow = InterpolateAnimation(m_animationFrom, m_animationTo, progress);
        if (CGraphicEngineManager* engines = m_renderer.GetEngineManager();
            engines != nullptr && engines->IsInitialized()) {
            engines->SetView(DoublePoint{m_animationNow.x, m_animationNow.y}, m_animationNow.zoom,
                             m_animationNow.angle);
        }
        IntermediateDraw();
        return;
    }
    KillTimer(OwnerWindow(), kAnimationTimer);
    {
        CSyncLock lock(m_viewMutex);
        lock.Lock();
        const RECT pixels = m_renderer.GetPixelRect();
        m_renderer.SyncScale(pixels);
        m_renderer.SyncCenter();
        m_renderer.SyncRotation();
    }
    m_animationNow = m_animationTo;
    m_animationRunning = false;
    Refresh(FALSE);
}

} // namespace maps
