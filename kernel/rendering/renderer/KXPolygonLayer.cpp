/*
 * Keeps polygons in map units and paints those whose priority falls in the band being drawn.
 * Adding one copies its points and enters two band boundaries in the configuration; removing,
 * clearing and destroying go through Unregister, which takes the same two out. A held polygon's
 * priority must therefore not change. Drawing projects the stored points afresh on each call, so a
 * new view needs no update here.
 */
#include "kernel/rendering/renderer/KXPolygonLayer.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMinPoints = 3;

} // namespace

CKXPolygonLayer::CKXPolygonLayer(CRenderConfiguration* config) : CLayer("kxpolygons", config) {}

// The boundaries live in the borrowed configuration, so it must still exist when the layer is
// destroyed.
CKXPolygonLayer::~CKXPolygonLayer() {
    Clear();
}

int32_t CKXPolygonLayer::AddPolygon(const POINT* points, int32_t count, uint32_t colour,
                                    uint8_t alpha, int16_t width, int32_t priority) {
    if (points == nullptr || count < kMinPoints) {
        return 0;
    }
    Polygon polygon;
    polygon.id = ++m_counter;
    polygon.points.assign(points, points + count);
    polygon.colour = colour;
    polygon.alpha = alpha;
    polygon.width = width;
    polygon.priority = priority;
    if (m_config != nullptr) {
        // Two neighbouring boundaries isolate the priority: for priority 10, the bounds 9 and 10
        // make the band (9, 10].
        m_config->AddPriorityBound(priority - 1);
        m_config->AddPriorityBound(priority);
    }
    m_polygons.push_back(std::move(polygon));
    MarkChanged();
    return m_counter;
}

void CKXPolygonLayer::Unregister(const Polygon& polygon) {
    if (m_config != nullptr) {
        m_config->RemovePriorityBound(polygon.priority - 1);
        m_config->RemovePriorityBound(polygon.priority);
    }
}

bool CKXPolygonLayer::RemovePolygon(int32_t id) {
    const auto found = std::find_if(m_polygons.begin(), m_polygons.end(),
                                    [id](const Polygon& polygon) { return polygon.id == id; });
    if (found == m_polygons.end()) {
        return false;
    }
    // Must come before the erase, which destroys the polygon that this reference names.
    Unregister(*found);
    m_polygons.erase(found);
    MarkChanged();
    return true;
}

void CKXPolygonLayer::Clear() {
    for (const Polygon& polygon : m_polygons) {
        Unregister(polygon);
    }
    m_polygons.clear();
}

void CKXPolygonLayer::Draw(GeoResultList& /*handles*/, int32_t lower, int32_t upper,
                           bool finalPass) {
    // Reset ahead of the early returns, so that a skipped band reports 0 instead of the previous
    // band's number.
    m_drawn = 0;
    if (m_config == nullptr || finalPass || !m_visible) {
        return;
    }
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    std::vector<POINT> pixels;
    std::vector<RasterPoint> raster;
    for (const Polygon& polygon : m_polygons) {
        // Open below and closed above: priority 10 is drawn in (9, 10] but not in (10, 20], so a
        // polygon on a boundary is not painted in both bands.
        if (!(lower < polygon.priority && polygon.priority <= upper)) {
            continue;
        }
        pixels.resize(polygon.points.size());
        ge->TransformPoints(polygon.points.data(), pixels.data(),
                            static_cast<int32_t>(polygon.points.size()));
        raster.clear();
        for (const POINT& pixel : pixels) {
            raster.push_back(RasterPoint{pixel.x, pixel.y});
        }
        const auto count = static_cast<int32_t>(raster.size());
        ge->SetRasterOp(polygon.alpha != 0 ? 2 : 0);
        ge->SetTransparency(polygon.alpha);
        // The raster engine fills with the pen's colour, the device-context engine with the
        // fill colour: both are set.
        ge->SetPenColour(polygon.colour);
        ge->SetFillColour(polygon.colour);
        ge->FillPolygon(raster.data(), count, nullptr);
        if (polygon.width > 0) {
            // Width 3 at output scale 1.5 gives 4.5, which lround takes to 5 (halves go away from
            // zero).
            const double pen = m_config->GetOutputScale() * polygon.width;
            ge->SetPenWidth(static_cast<uint16_t>(std::lround(pen)));
            ge->PolygonOutline(raster.data(), count);
        }
        ++m_drawn;
    }
}
