// Drawing of the stored area records: filled areas with colour, transparency, hatching or a
// pattern, and the linear types river, rail, country border and federal border.

#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/LineGeometry.h"

#include <array>
#include <cmath>

namespace {

constexpr uint8_t kOpaque = ropCopy;
constexpr uint8_t kTransparent = ropBlend;
// Borders draw their wide band only at larger scales.
constexpr double kBorderBandScale = 1000.0;
// The dashed rail: dash length per unit of rail width.
constexpr double kRailDashFactor = 2.3255813953488373;
// The thin dashed rail's dash record: 13 on, 7 off.
constexpr std::array<uint32_t, 2> kRailDash = {13, 7};
constexpr int32_t kLineStyleSolid = 0;
constexpr int32_t kLineStyleDashed = 1;

// The coarsest map level.
constexpr int32_t kCoarsestLevel = 7;
// The area source of a selection for a height level.
constexpr int32_t kHeightSource = 2;

RasterPoint ToRaster(POINT p) {
    return RasterPoint{p.x, p.y};
}

} // namespace

std::vector<RasterPoint> CAreaPolygonStore::PixelPoints(const CAreaRecord& record) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const auto project = [ge](const POINT* map, int32_t n, POINT* pixels) {
        ge->TransformPoints(map, pixels, n);
    };
    std::vector<RasterPoint> out;
    if (record.pointCount > 0) {
        const POINT* pixels = ProjectRecord(record, project);
        out.reserve(record.pointCount);
        for (int32_t i = 0; i < record.pointCount; ++i) {
            out.push_back(ToRaster(pixels[i]));
        }
        return out;
    }
    // A record without points covers its whole tile, except on the coarsest level, where a
    // tile spans a large part of a country: there it has no outline to draw. The tile square
    // serves with or without a texture: the render configuration keeps no table of smaller
    // squares per kind, and the tile is what the record's area covers.
    if (record.level == kCoarsestLevel) {
        return out;
    }
    const std::array<POINT, 4> square = {
        POINT{TileToMap(record.tileX, 0, record.shift), TileToMap(record.tileY, 0, record.shift)},
        POINT{TileToMap(record.tileX, 0, record.shift),
              TileToMap(record.tileY, kTileSpan, record.shift)},
        POINT{TileToMap(record.tileX, kTileSpan, record.shift),
              TileToMap(record.tileY, kTileSpan, record.shift)},
        POINT{TileToMap(record.tileX, kTileSpan, record.shift),
              TileToMap(record.tileY, 0, record.shift)}};
    std::array<POINT, 4> pixels{};
    project(square.data(), 4, pixels.data());
    for (const POINT& p : pixels) {
        out.push_back(ToRaster(p));
    }
    return out;
}

// The lists the configuration selected for drawing: those of the heights after a selection
// for a height level, else those of the current background configuration.
const PolygonConfigurationImpl& CAreaPolygonStore::Lists() const {
    return m_config->GetAreaSource() == kHeightSource ? m_config->Heights().Impl()
                                                      : m_config->GetCurrentArea()->Impl();
}

// The fill colour of a type from the colour list the selection made for drawing (the heights'
// colours of the view for height levels and the coarsest levels); a type past that list takes
// the colour of the selected lists.
uint32_t CAreaPolygonStore::FillColour(int type) const {
    const std::vector<uint32_t>& colours = m_config->GetAreaColors();
    if (type >= 0 && static_cast<size_t>(type) < colours.size()) {
        return colours[static_cast<size_t>(type)];
    }
    return Lists().GetColor(type);
}

void CAreaPolygonStore::DrawArea(const CAreaRecord& record) {
    if (m_config == nullptr || m_config->GetCurrentArea() == nullptr) {
        return;
    }
    // A height type is shown by the view's height switches, any other by its list.
    if (m_config->GetAreaSource() == kHeightSource) {
        const std::vector<uint8_t>& switches = m_config->GetHeightSwitches();
        const auto type = static_cast<size_t>(record.areaType);
        if (type < switches.size() ? switches[type] == 0 : !Lists().IsVisible(record.areaType)) {
            return;
        }
    } else if (!Lists().IsVisible(record.areaType)) {
        return;
    }
    if (record.kind == 1) {
        FillArea(record);
    } else {
        DrawLinearArea(record);
    }
}

void CAreaPolygonStore::FillArea(const CAreaRecord& record) {
    const PolygonConfigurationImpl& list = Lists();
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const int type = record.areaType;
    const uint32_t colour = FillColour(type);
    const FillPattern* texture = list.HasPatterns() ? list.GetPatternInfo(type) : nullptr;
    const HatchPattern* hatch = list.GetHatchBrush(type);
    if (hatch != nullptr && list.GetHatchStyle(type) != 0) {
        texture = hatch->Descriptor();
    }
    const std::vector<RasterPoint> points = PixelPoints(record);
    const auto n = static_cast<int32_t>(points.size());
    const uint8_t a = list.GetAlpha(type);
    const uint8_t b = list.GetHatchAlpha(type);

    // The pass's smoothing (off in a quick pass and while the background layers draw), but
    // hard edges for a dimmed type, and for the two fills of a texture over a colour of its own
    // transparency; the pass's switch is restored after the fills.
    const int smoothing = ge->GetAntiAliasing();
    ge->SetPenColour(colour);
    ge->SetFillColour(colour);
    if (texture != nullptr && a != b) {
        ge->SetAntiAliasing(0);
        ge->SetRasterOp(a != 0 ? kTransparent : kOpaque);
        ge->SetTransparency(a);
        ge->FillPolygon(points.data(), n, nullptr);
        ge->SetRasterOp(kTransparent);
        ge->SetTransparency(b);
        ge->FillPolygon(points.data(), n, texture);
    } else {
        // Equal transparencies: one fill, textured when there is a texture.
        ge->SetAntiAliasing(smoothing != 0 && list.GetDim(type) == 0 ? 1 : 0);
        const uint8_t t = texture != nullptr ? b : a;
        ge->SetRasterOp(t != 0 ? kTransparent : kOpaque);
        ge->SetTransparency(t);
        ge->FillPolygon(points.data(), n, texture);
    }
    ge->SetRasterOp(kOpaque);
    ge->SetTransparency(0);
    ge->SetAntiAliasing(static_cast<uint8_t>(smoothing != 0 ? 1 : 0));
}

void CAreaPolygonStore::DrawLinearArea(const CAreaRecord& record) {
    const PolygonConfigurationImpl& list = Lists();
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    ge->SetRasterOp(kOpaque);
    const std::vector<RasterPoint> points = PixelPoints(record);
    const auto n = static_cast<int32_t>(points.size());
    const int type = record.areaType;
    const double scale = m_config->GetScale();

    const auto border = [&](int entry, bool clearTransparency) {
        if (scale < kBorderBandScale) {
            ge->SetPenWidth(static_cast<uint16_t>(m_config->GetLineWidth(entry)));
            ge->SetPenColour(list.GetColor(entry));
            ge->SetRasterOp(kTransparent);
            ge->SetTransparency(list.GetAlpha(entry));
            ge->Polyline(points.data(), n);
            ge->SetRasterOp(kOpaque);
        }
        if (clearTransparency) {
            ge->SetTransparency(0);
        }
        ge->SetPenWidth(1);
        ge->SetPenColour(list.GetFrameColor(entry));
        ge->Polyline(points.data(), n);
    };

    switch (type) {
    case 0:
    case atFederalBorder:
        border(atFederalBorder, false);
        break;
    case atCountryBorder:
        border(atCountryBorder, true);
        break;
    case atRiver:
        ge->SetPenWidth(static_cast<uint16_t>(m_config->GetLineWidth(atRiver)));
        ge->SetPenColour(list.GetColor(atRiver));
        ge->Polyline(points.data(), n);
        break;
    case atRail: {
        const int32_t r = m_config->GetLineWidth(atRail);
        const int32_t style = m_config->GetAreaLineStyle();
        if (style == kLineStyleSolid) {
            ge->SetPenColour(list.GetColor(atRail));
            ge->WidePolyline(points.data(), r, n);
        } else if (style == kLineStyleDashed) {
            DrawDashedRail(r);
        } else {
            const int32_t b = r & 0xFF;
            ge->SetPenWidth(static_cast<uint16_t>(b));
            ge->SetPenColour(list.GetColor(atRail));
            ge->WidePolyline(points.data(), b, n);
            if (b > 2) {
                ge->SetPenWidth(static_cast<uint16_t>(b >= 5 ? b - 4 : b - 2));
            }
            ge->SetPenColour(list.GetFrameColor(atRail));
            if (n > 0) {
                ge->MoveTo(points[0]);
                for (int32_t i = 1; i < n; ++i) {
                    ge->DashedLineTo(points[static_cast<size_t>(i)], kRailDash.data(),
                                     static_cast<int32_t>(kRailDash.size()));
                }
            }
        }
        break;
    }
    default:
        break;
    }
    ge->SetRasterOp(kOpaque);
    ge->SetTransparency(0);
}

void CAreaPolygonStore::DrawDashedRail(int32_t r) {
    if (m_outlines.empty()) {
        return;
    }
    const PolygonConfigurationImpl& list = Lists();
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    int32_t x = r + ((r % 2 == 0) ? 1 : 0);
    bool wasThree = false;
    if (x > 4) {
        x -= 4;
    } else if (x == 3) {
        x = 1;
        wasThree = true;
    }
    const int32_t pen = (r & 0xFF) + (wasThree ? 1 : 0);
    ge->SetPenWidth(static_cast<uint16_t>(pen));
    ge->SetPenColour(list.GetColor(atRail));
    std::vector<RasterPoint> raster;
    for (const COutlineNode& node : m_outlines) {
        raster.clear();
        for (const POINT& p : node.points) {
            raster.push_back(ToRaster(p));
        }
        ge->WidePolyline(raster.data(), pen, static_cast<int32_t>(raster.size()));
    }
    const auto dash = static_cast<int32_t>(std::lround(r * kRailDashFactor));
    const auto half = static_cast<int32_t>(std::lround(x / 2.0));
    ge->SetPenColour(list.GetFrameColor(atRail));
    ge->SetFillColour(list.GetFrameColor(atRail));
    for (const COutlineNode& node : m_outlines) {
        std::vector<POINT> clipped = node.points;
        ClipToRect(clipped, m_config->GetPixelRect());
        if (clipped.empty()) {
            continue;
        }
        DrawDashes(clipped.data(), static_cast<int32_t>(clipped.size()), dash, half, m_dash,
                   [ge](const DashQuad& quad) {
                       const std::array<RasterPoint, 4> corners = {
                           ToRaster(quad[0]), ToRaster(quad[1]), ToRaster(quad[2]),
                           ToRaster(quad[3])};
                       ge->FillPolygon(corners.data(), 4, nullptr);
                   });
    }
}
