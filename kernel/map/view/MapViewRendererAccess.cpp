// The map view's renderer as other modules' layer views reach it: the renderer's address, the
// scale correction, the rendering lock, the borrowed country information and quick frames.

#include "kernel/map/view/MapView.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <mutex>

#include "platform/com/QuietGuard.h"
#include "platform/sync/HandleValue.h"
#include "platform/sync/SyncObjects.h"

namespace maps {

namespace {

constexpr double kGridUnit = 4.809543;
// Renderer layers drawn by a quick frame.
constexpr uint32_t kQuickFrameLast = 50000;

// The settings a quick frame draws with: no data from levels below the view's for streets and
// towns, and without a street view of its own no street lines or names from the renderer. The
// full paint's values come back when the frame is drawn, so the next paint shows the streets
// and towns of the lower levels again.
class QuickFrameSettings {
public:
    QuickFrameSettings(CRenderConfiguration* config, bool streetView) : m_config(config) {
        if (m_config == nullptr) {
            return;
        }
        m_streetDelta = m_config->GetStreetMaxDeltaLevel();
        m_townDelta = m_config->GetTownLevelDelta();
        m_streetLine = m_config->GetShowStreetLine();
        m_streetName = m_config->GetShowStreetName();
        if (!streetView) {
            m_config->SetShowStreetLine(false);
            m_config->SetShowStreetName(false);
        }
        m_config->SetTownLevelDelta(0);
        m_config->SetStreetMaxDeltaLevel(0);
    }
    ~QuickFrameSettings() {
        if (m_config == nullptr) {
            return;
        }
        m_config->SetStreetMaxDeltaLevel(m_streetDelta);
        m_config->SetTownLevelDelta(m_townDelta);
        m_config->SetShowStreetLine(m_streetLine);
        m_config->SetShowStreetName(m_streetName);
    }
    QuickFrameSettings(const QuickFrameSettings&) = delete;
    QuickFrameSettings& operator=(const QuickFrameSettings&) = delete;

private:
    CRenderConfiguration* m_config;
    int16_t m_streetDelta = 0;
    int16_t m_townDelta = 0;
    bool m_streetLine = true;
    bool m_streetName = true;
};

} // namespace

HRESULT CMapView::get_MapRenderer(intptr_t* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(&m_renderer));
    return m_renderer.IsInitialized() ? S_OK : E_FAIL;
}

HRESULT CMapView::ScaleCorrection(double* dCorrection) {
    if (dCorrection == nullptr) {
        return E_INVALIDARG;
    }
    *dCorrection = 2540.0 / (kGridUnit * m_printerScaleCorrection * m_resolution);
    return S_OK;
}

HRESULT CMapView::LockRendering(BOOL bStart) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const bool start = (static_cast<uint32_t>(bStart) & 0xFFFFU) != 0;
        if (start && !m_renderingLocked) {
            put_MessageBreak();
            const DWORD waited = m_viewMutex.Wait(INFINITE);
            if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED_0) {
                return E_FAIL;
            }
            m_renderingLocked = true;
            return S_OK;
        }
        if (!start && m_renderingLocked) {
            // Only the thread that took the lock can give it back; another thread's unlock
            // would leave the paint thread waiting for good while reporting success.
            if (m_viewMutex.Release() == FALSE) {
                return E_FAIL;
            }
            m_renderingLocked = false;
            return S_OK;
        }
        return E_FAIL;
    });
}

HRESULT CMapView::put_CountryInfo(intptr_t pVal) {
    m_countryInfo = pVal;
    return S_OK;
}

HRESULT CMapView::get_CountryInfo(intptr_t* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = m_countryInfo;
    return S_OK;
}

HRESULT CMapView::IntermediateDraw() {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The quick frame replaces the engine surface: a base picture held there is kept first,
        // outside the renderer's lock.
        KeepBasePicture();
        {
            // The settings change for this frame alone: no other pass may draw with them.
            const std::lock_guard renderLock(CMapRenderer::GlobalLock());
            const QuickFrameSettings quick(m_renderer.GetRenderConfiguration(),
                                           StreetView() != nullptr);
            m_renderer.RenderPass(true, true, true, 0, kQuickFrameLast);
        }
        HWND window = OwnerWindow();
        HDC windowDC = GetDC(window);
        if (windowDC == nullptr) {
            return S_OK;
        }
        HDC back = nullptr;
        {
            const std::lock_guard pictureLock(m_pictureLock);
            FitBuffer(m_backBuffer);
            m_renderer.BlitEngineBuffer(m_backBuffer.DC());
            back = m_backBuffer.DC();
        }
        NotifyInteractorsPaint(LongFromHandle(back), LongFromHandle(back),
                               static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
        const std::lock_guard pictureLock(m_pictureLock);
        if (m_backgroundDC != nullptr && m_backgroundAlpha < 255) {
            m_backBuffer.BlitBlended(
                windowDC, BlendBackground{m_backgroundDC, m_backgroundWidth, m_backgroundHeight},
                m_backgroundAlpha);
        } else {
            m_backBuffer.Blit(windowDC);
        }
        ReleaseDC(window, windowDC);
        return S_OK;
    });
}

} // namespace maps
