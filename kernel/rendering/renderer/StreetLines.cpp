#include "kernel/rendering/renderer/StreetLines.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <algorithm>
#include <cmath>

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

void DrawTransparent(CGraphicEngineManager& ge, uint8_t transparency) {
    ge.SetRasterOp(ropBlend);
    ge.SetTransparency(transparency);
}

// The bridge casing and the tunnel band are widened by a factor of the configuration; the tunnel
// band is half as wide again as the inner line.
constexpr double kTunnelBandFactor = 1.5;

// The line dashed by the pattern: bit k of the pattern word (k = 0 ... length - 1, then again
// from 0) says whether the k-th piece of `unit` pixels along the line, counted from its first
// point across all its segments, is drawn. Each drawn run is stroked with the current pen, so
// the dashes look the same on every graphic engine.
void StrokeDashed(CGraphicEngineManager& ge, const std::vector<RasterPoint>& points,
                  const CRenderConfiguration::LinePattern& pattern, int32_t unit) {
    const int32_t m = std::clamp(pattern.length, 1, 32);
    const double u = std::max(unit, 1);
    auto on = [&](int64_t piece) { return ((pattern.bits >> (piece % m)) & 1u) != 0; };
    double along = 0.0; // length of the line before the current segment
    for (size_t i = 1; i < points.size(); ++i) {
        const RasterPoint a = points[i - 1];
        const RasterPoint b = points[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (length <= 0.0) {
            continue;
        }
        auto at = [&](double s) {
            const double f = s / length;
            return RasterPoint{static_cast<int32_t>(std::lround(a.x + dx * f)),
                               static_cast<int32_t>(std::lround(a.y + dy * f))};
        };
        double s = 0.0;
        while (s < length) {
            const auto piece = static_cast<int64_t>(std::floor((along + s) / u));
            // The run of pieces that share this piece's state, cut at the segment's end.
            int64_t next = piece + 1;
            while (on(next) == on(piece) && next - piece < m) {
                ++next;
            }
            const double end = std::min(length, static_cast<double>(next) * u - along);
            if (on(piece)) {
                ge.Line(at(s), at(end));
            }
            s = end;
        }
        along += length;
    }
}

uint16_t PenWidth(double width) {
    const auto rounded = static_cast<double>(std::lround(width));
    return static_cast<uint16_t>(std::clamp(rounded, 1.0, double{UINT16_MAX}));
}

} // namespace

namespace {

// The line segment by segment, dashed when the pattern has bits.
void StrokeSegments(CGraphicEngineManager& ge, const std::vector<RasterPoint>& points,
                    const CRenderConfiguration::LinePattern& pattern, int32_t unit) {
    if (pattern.length > 0) {
        StrokeDashed(ge, points, pattern, unit);
    } else {
        Stroke(ge, points, false);
    }
}

} // namespace

int32_t InnerLineWidth(int32_t width, int32_t widthSwitch, int32_t lowerDelta, int32_t upperDelta) {
    const int32_t delta = width < widthSwitch ? lowerDelta : upperDelta;
    return delta < width ? width - delta : 0;
}

void DrawStreetCasings(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                       bool smooth, const StreetLineDone& done) {
    CGraphicEngineManager* ge = config.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    DrawOpaque(*ge);
    const bool bridges = config.GetScale() < config.GetLineStyleScaleA();
    for (size_t i = 0; i < lines.size(); ++i) {
        const StreetLinePixels& line = lines[i];
        const int32_t width = config.GetCurrentStreetWidth(line.roadClass);
        if (width <= 0 || line.points.size() < 2) {
            continue;
        }
        const CRenderConfiguration::LinePattern pattern =
            config.GetStreetLinePattern(line.roadClass);
        if (line.bridge && bridges) {
            const uint16_t bridgeWidth = PenWidth(width * config.GetBridgeWidthFactor());
            ge->SetPenWidth(bridgeWidth);
            ge->SetPenColour(config.GetDimmedLineStyleColorA());
            DrawTransparent(*ge, kBridgeTransparency);
            StrokeSegments(*ge, line.points, pattern, bridgeWidth);
            DrawOpaque(*ge);
        }
        ge->SetPenColour(config.GetDimmedStreetFrameColor(line.roadClass));
        const bool ferry = line.roadClass == kFerryRoadClass || line.roadClass == kThinRoadClass;
        const int32_t casing = line.roadClass == kThinRoadClass ? 1 : width;
        ge->SetPenWidth(static_cast<uint16_t>(casing));
        if (ferry) {
            // Ferry lines take the ferries' own pattern.
            StrokeSegments(*ge, line.points, config.GetStreetLinePattern(kFerryRoadClass), casing);
        } else if (smooth) {
            Stroke(*ge, line.points, true);
        } else {
            StrokeSegments(*ge, line.points, pattern, casing);
        }
        if (done) {
            done(i);
            DrawOpaque(*ge);
        }
    }
}

void DrawStreetInnerLines(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                          bool smooth, const StreetLineDone& done) {
    CGraphicEngineManager* ge = config.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    DrawOpaque(*ge);
    const bool tunnels =
        config.GetShowStreetLine() && config.GetScale() < config.GetLineStyleScaleB();
    for (size_t i = lines.size(); i-- > 0;) {
        const StreetLinePixels& line = lines[i];
        const int32_t width = config.GetCurrentStreetWidth(line.roadClass);
        if (width < kInnerLineMinWidth || line.points.size() < 2) {
            continue;
        }
        // A ferry has no inner line; neither has a street whose delta eats its width.
        const int32_t inner =
            line.roadClass == kFerryRoadClass
                ? 0
                : InnerLineWidth(width, config.GetInnerLineWidthSwitch(),
                                 config.GetInnerLineLowerDelta(), config.GetInnerLineUpperDelta());
        if (inner > 0) {
            ge->SetPenColour(config.GetDimmedStreetInnerColor(line.roadClass));
            ge->SetPenWidth(static_cast<uint16_t>(inner));
            if (smooth && !line.tunnel) {
                Stroke(*ge, line.points, true);
            } else {
                StrokeSegments(*ge, line.points, config.GetStreetLinePattern(line.roadClass),
                               inner);
            }
        }
        const auto band = std::lround(config.GetTunnelWidthFactor() * inner * kTunnelBandFactor);
        if (line.tunnel && tunnels && band > 0) {
            ge->SetPenWidth(PenWidth(static_cast<double>(band)));
            ge->SetPenColour(config.GetDimmedLineStyleColorB());
            DrawTransparent(*ge, kTunnelTransparency);
            ge->Polyline(line.points.data(), static_cast<int32_t>(line.points.size()));
            DrawOpaque(*ge);
        }
        if (done) {
            done(i);
            DrawOpaque(*ge);
        }
    }
}
