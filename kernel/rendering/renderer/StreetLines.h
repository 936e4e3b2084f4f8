#pragma once
// The street passes of the map level renderer, in pixels: the casings of the collected lines
// (list order, the frame colour of the road class at its full width) and their inner lines
// (reverse order, the inner colour at the width less the inner-line delta), so that the inner
// line of a street covers the casings of the streets drawn after it.
//
// A road class whose current width is 0 draws nothing; inner lines need a width above 2 and two
// points. Ferries (road class 7) have a casing only; the other class drawn at width 1 is 10.
// Below the bridge (tunnel) display scale a bridge gets a wide transparent casing under its
// casing, and a tunnel a wide transparent band over its inner line, in the configured colours.
// Drawn segment by segment (without smoothing, and a tunnel's inner line always), a line of a
// road class with a dash pattern is dashed, each bit of the pattern covering as many pixels of
// length as the pen is wide, so that the dashes keep their proportions at every width; the
// pattern starts afresh at each line's first point. With smoothing a line is one solid
// polyline, and so is its casing: a tunnel's dashed inner line then shows the casing between
// its dashes. Every colour is the configuration's copy dimmed with the street dim factor.
//
// The inner pass reaches every line of width 3 and more: a ferry, or a line whose inner width
// is 0, gets no inner line, but its tunnel band (none for a band 0 wide) and the call-back,
// which draws the hook style kept for the inner pass.
//
// Nothing here fails; the graphic engine's results are not checked per stroke.
// Threads: under the renderer's render lock, like the configuration it draws with.

#include "kernel/rendering/raster/RasterCore.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CRenderConfiguration;

constexpr int32_t kFerryRoadClass = 7;
constexpr int32_t kThinRoadClass = 10;
// The least width of a street with an inner line.
constexpr int32_t kInnerLineMinWidth = 3;

// One collected street line, projected to pixels.
struct StreetLinePixels {
    int32_t roadClass = 0;
    bool tunnel = false;
    std::vector<RasterPoint> points;
    bool bridge = false;
};

// The inner width of a street of `width` pixels: width less the lower delta below the switch
// width, less the upper delta from it on; 0 when the delta is not smaller than the width.
int32_t InnerLineWidth(int32_t width, int32_t widthSwitch, int32_t lowerDelta, int32_t upperDelta);

// The transparency of the bridge casing and of the tunnel band.
constexpr uint8_t kBridgeTransparency = 180;
constexpr uint8_t kTunnelTransparency = 139;

// Called with the index of each line after its casing (inner line) is drawn, with the engine's
// drawing opaque again; the level renderer draws the hook styles there.
using StreetLineDone = std::function<void(size_t index)>;

// `smooth` is the render pass's smoothing switch: lines as one polyline rather than segment by
// segment (tunnels' inner lines and ferries always go segment by segment). Drawn segment by
// segment, a line takes its road class's dash pattern (bridge casings always; ferries, road
// classes 7 and 10, the pattern of class 7).
void DrawStreetCasings(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                       bool smooth, const StreetLineDone& done = {});
void DrawStreetInnerLines(CRenderConfiguration& config, std::span<const StreetLinePixels> lines,
                          bool smooth, const StreetLineDone& done = {});
