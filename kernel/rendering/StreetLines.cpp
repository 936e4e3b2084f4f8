/*
 * Draws streets in two opaque passes over the same lines: wide casings in the frame colour, then
 * narrower inner lines in the fill colour. Casings painted second would cover the inner lines.
 * Roads without a configured width, and lines of fewer than two points, are left out of both.
 */
#include "kernel/rendering/StreetLines.h"

#include "kernel/rendering/GraphicEngineManager.h"
#include "kernel/rendering/RenderConfiguration.h"

namespace {

// A line as one polyline when smoothing is on, else segment by segment (the segments meet
// without the joins of a polyline).
void Stroke(CGraphicEngineManager& ge, const std::vector<RasterPoint>& points, bool asPolyline) {
    if (asPolyline) {
        ge.Polyline(points.data(), static_cast<int32_t>(points.size()));
        return;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        ge.Line(points[i - 1], points[i]);
    }
}

void DrawOpaque(CGraphicEngineManager& ge) {
    ge.SetRasterOp(ropCopy);
    ge.SetTransparency(0);
}

} // namespace

// With a switch of 8 and deltas 2 and 4, width 5 gives 3 and width 10 gives 6. A delta that uses
// up the whole width gives 0, which the caller takes as no inner line.
int32_t InnerLineWidth(int32_t width, int32_t widthSwitch, int32_t lowerDelta, int32_t upperDelta) {
    const int32_t delta = width < widthSwitch ? lowerDelta : upperDelta;
    return delta < width ? width - delta : 0;
}

void DrawStreetCasings(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                       bool smooth) {
    CGraphicEngineManager* ge = config.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    DrawOpaque(*ge);
    for (const StreetLinePixels& line : lines) {
        const int32_t width = config.GetCurrentStreetWidth(line.roadClass);
        if (width <= 0 || line.points.size() < 2) {
            continue;
        }
        ge->SetPenColour(config.GetStreetFrameColor(line.roadClass));
        // The thin class is drawn one pixel wide whatever its configured width, which still has to
        // be positive to get here.
        ge->SetPenWidth(static_cast<uint16_t>(line.roadClass == kThinRoadClass ? 1 : width));
        Stroke(*ge, line.points,
               smooth && line.roadClass != kFerryRoadClass && line.roadClass != kThinRoadClass);
    }
}

void DrawStreetInnerLines(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                          bool smooth) {
    CGraphicEngineManager* ge = config.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    DrawOpaque(*ge);
    // Runs backwards, so the first line of the list ends up on top, whereas in the casing pass the
    // last one does.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const StreetLinePixels& line = *it;
        const int32_t width = config.GetCurrentStreetWidth(line.roadClass);
        // Ferry lines and narrow roads show their casing only.
        if (width < kInnerLineMinWidth || line.points.size() < 2 ||
            line.roadClass == kFerryRoadClass) {
            continue;
        }
        const int32_t inner =
            InnerLineWidth(width, config.GetInnerLineWidthSwitch(), config.GetInnerLineLowerDelta(),
                           config.GetInnerLineUpperDelta());
        if (inner <= 0) {
            continue;
        }
        ge->SetPenColour(config.GetStreetInnerColor(line.roadClass));
        ge->SetPenWidth(static_cast<uint16_t>(inner));
        Stroke(*ge, line.points, smooth && !line.tunnel);
    }
}
