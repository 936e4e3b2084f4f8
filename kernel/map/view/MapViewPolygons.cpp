// The polygons that layers of other modules have the view's map renderer draw (_IKXPolygons).

#include "kernel/map/view/MapView.h"

#include "common/coord/MercatorGrid.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <vector>

namespace maps {

int32_t CMapViewRenderer::AddPolygon(const POINT* points, int32_t count, int16_t width,
                                     uint32_t colour, uint8_t alpha, int32_t priority) {
    if (!EnsureInitialized()) {
        return 0;
    }
    // The renderer's trace layer draws the points as a line of the width and colour in the
    // priority pass that holds the priority (route lines of the routing layer, for one).
    std::vector<POINT> grid(points, points + count);
    for (POINT& point : grid) {
        coord::MercatorToGrid(point);
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return m_renderer.AddTrace(grid.data(), count, colour, alpha, width,
                               static_cast<uint32_t>(priority), -1, nullptr);
}

void CMapViewRenderer::RemovePolygon(int32_t id) {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    m_renderer.RemoveTrace(id);
}

void CMapViewRenderer::RenderPolygons(int32_t begin, int32_t end) {
    RenderPass(false, false, false, static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
}

void CMapViewRenderer::DropPolygons() {
    if (m_polygons == nullptr) {
        return;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    if (m_polygonLayerId != 0 && m_renderer.IsInitialized()) {
        m_renderer.RemoveLayer(m_polygonLayerId);
    }
    m_polygonLayerId = 0;
    m_polygons.reset();
}

HRESULT CMapView::AddKXPolygon(POINT* pPoints, LONG PointCount, int16_t Width, ULONG Color,
                               int16_t alpha, LONG kx_prio, LONG* pID) {
    // A striped print paints every stripe: a polygon is taken only in the last one, so that
    // it is added once.
    if (StripeIndex() < StripeCount() - 1) {
        return S_OK;
    }
    if (pPoints == nullptr || pID == nullptr) {
        return E_POINTER;
    }
    // Drawn as a line: two points make one (a ferry's straight crossing in a route).
    if (PointCount < 2) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const int32_t id = m_renderer.AddPolygon(
            pPoints, PointCount, Width, Color,
            static_cast<uint8_t>(std::clamp<int16_t>(alpha, 0, 255)), kx_prio);
        if (id == 0) {
            // No map to draw on: the caller keeps its ID.
            return E_FAIL;
        }
        *pID = id;
        return S_OK;
    });
}

HRESULT CMapView::RemoveKXPolygon(LONG ID) {
    return com::QuietGuarded(E_FAIL, [&] {
        m_renderer.RemovePolygon(ID);
        return S_OK;
    });
}

HRESULT CMapView::RenderKXPolygons(LONG /*dc*/, LONG kx_prio_begin, LONG kx_prio_end) {
    return com::QuietGuarded(E_FAIL, [&] {
        m_renderer.RenderPolygons(kx_prio_begin, kx_prio_end);
        return S_OK;
    });
}

} // namespace maps
