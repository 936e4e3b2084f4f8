// Anti-aliased primitives of the raster core, in 10-bit fixed point (1024 units a pixel) with
// 16 coverage levels: the two-pixel coverage blend, the thin line, spans, convex fills, caps
// and the wide polyline.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/rendering/raster/RasterCore.h"

namespace {

constexpr int64_t kOne = 1024;

// The top four of the ten fraction bits, as a level 0 ... 15: 1536 is pixel 1.5, and (1536 >> 6) &
// 15 = 24 & 15 = 8.
int32_t Level(int64_t value) {
    return static_cast<int32_t>((value >> 6) & 15);
}

// A float moved back into the fixed-point range without undefined conversion.
int64_t ToFixed(float value) {
    // Only NaN differs from itself. The clipper can produce one when two large coordinates that
    // differ as integers become equal as floats and it divides 0 by 0.
    if (!(value == value)) {
        return 0;
    }
    // The bounds lie inside the int64_t range of about 9.2e18, so infinities and huge values
    // convert to a defined result.
    return static_cast<int64_t>(std::clamp(value, -4.0e18F, 4.0e18F));
}

// colour + ((keep * (pixel - colour)) >> 4) per channel, tag 0.
uint32_t Cover(uint32_t pixel, uint32_t colour, int32_t keep) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t p = static_cast<int32_t>((pixel >> shift) & 0xFFu);
        const int32_t c = static_cast<int32_t>((colour >> shift) & 0xFFu);
        // keep 0 gives the colour exactly, while keep 15 still moves a sixteenth of the way to it.
        // For keep 8, pixel 255 and colour 0 the result is 0 + (2040 >> 4) = 127.
        const int32_t v = c + ((keep * (p - c)) >> 4);
        result |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    return result;
}

} // namespace

// f is the share of the old pixel that is kept, not the share of the colour. The first pixel keeps
// f sixteenths and its neighbour 15 - f, so as f grows the colour moves over to the neighbour.
void RasterCore::CoverPair(int32_t x, int32_t y, Neighbour neighbour, int32_t f,
                           uint32_t colour) noexcept {
    if (!HasSurface() || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    f &= 15;
    uint32_t* pixel =
        m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    if (m_rasterOp == ropBlend && m_transparency != 0) {
        colour = Blend(*pixel, colour, m_transparency);
    }
    const int32_t nx = neighbour == Neighbour::nextColumn ? x + 1 : x;
    const int32_t ny = neighbour == Neighbour::nextRow ? y + 1 : y;
    *pixel = Cover(*pixel, colour, f);
    // The neighbour may lie just past the right or bottom edge. It is then skipped, and the first
    // pixel keeps its blend.
    if (nx < m_width && ny < m_height) {
        uint32_t* next = m_pixels + static_cast<size_t>(ny) * static_cast<size_t>(m_width) +
                         static_cast<size_t>(nx);
        *next = Cover(*next, colour, 15 - f);
    }
}

// Cohen-Sutherland clipping that changes the end points in place and interpolates z with them. It
// returns false when nothing is left to draw, and the coordinates may already have been altered by
// then. Points exactly on an edge count as inside.
bool RasterCore::AaClipSegment(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, float& z0,
                               float& z1, int64_t left, int64_t top, int64_t width,
                               int64_t height) noexcept {
    const int64_t right = left + width;
    const int64_t bottom = top + height;
    auto outcode = [&](int64_t x, int64_t y) {
        return (y > bottom ? 1 : 0) | (y < top ? 2 : 0) | (x > right ? 4 : 0) | (x < left ? 8 : 0);
    };
    // Each round moves one end onto one edge. Two ends with two edges each need at most four
    // moves, and the fifth round is there to accept the result.
    for (int round = 0; round < 5; ++round) {
        const int c0 = outcode(x0, y0);
        const int c1 = outcode(x1, y1);
        if ((c0 | c1) == 0) {
            return true;
        }
        if ((c0 & c1) != 0) {
            return false;
        }
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        // Isolates the lowest set bit so that one edge is handled per round: code 5 (below and
        // right) gives 1, the bottom edge, and the right edge waits for a later round.
        const int bit = code & -code;
        int64_t& x = first ? x0 : x1;
        int64_t& y = first ? y0 : y1;
        float& z = first ? z0 : z1;
        const float fx0 = static_cast<float>(x0);
        const float fy0 = static_cast<float>(y0);
        const float fx1 = static_cast<float>(x1);
        const float fy1 = static_cast<float>(y1);
        if (bit == 1 || bit == 2) {
            const int64_t edge = bit == 1 ? bottom : top;
            const float t = (static_cast<float>(edge) - fy0) / (fy1 - fy0);
            x = ToFixed(fx0 + (fx1 - fx0) * t);
            z = z0 + (z1 - z0) * t;
            // The edge value is assigned rather than computed, so float rounding cannot leave the
            // point outside this edge and use up the rounds.
            y = edge;
        } else {
            const int64_t edge = bit == 4 ? right : left;
            const float t = (static_cast<float>(edge) - fx0) / (fx1 - fx0);
            y = ToFixed(fy0 + (fy1 - fy0) * t);
            z = z0 + (z1 - z0) * t;
            x = edge;
        }
    }
    return false;
}

void RasterCore::AaThinLine(RasterPoint p0, RasterPoint p1) noexcept {
    // The coordinates are passed on unscaled, so these points are already in 1/1024 pixel units,
    // unlike those of AaWidePolyline, which are whole pixels.
    AaThinLineFixed(p0.x, p0.y, p1.x, p1.y);
}

void RasterCore::AaThinLineFixed(int64_t x0, int64_t y0, int64_t x1, int64_t y1) noexcept {
    // AaWalk draws only on pixels 1 ... size - 2, a range that is empty below a size of 3.
    if (!HasSurface() || m_width < 3 || m_height < 3) {
        return;
    }
    float z0 = 0;
    float z1 = 0;
    if (!AaClipSegment(x0, y0, x1, y1, z0, z1, kOne, kOne, (int64_t{m_width} - 1) * kOne,
                       (int64_t{m_height} - 1) * kOne)) {
        return;
    }
    AaWalk(x0, y0, x1, y1, m_penColour);
}

// The thin line's walk: one CoverPair per major step of 1024, the pixel and its neighbour
// across the minor axis sharing the coverage; pixels closer than one to the edges are left.
void RasterCore::AaWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) noexcept {
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const bool xMajor = std::llabs(dy) < std::llabs(dx);
    const int64_t majorDelta = xMajor ? dx : dy;
    const int64_t minorDelta = xMajor ? dy : dx;
    // At least 1, so that a segment of zero length does not divide by zero. It still takes one
    // step and draws one pair.
    const int64_t absMajor = std::max<int64_t>(std::llabs(majorDelta), 1);
    const int64_t majorStep = majorDelta < 0 ? -kOne : kOne;
    // Minor movement per whole pixel of major movement. For dx = 4096 and dy = 1024 it is 256, so
    // from a pixel boundary the five steps have levels 0, 4, 8, 12, 0.
    const int64_t minorStep = minorDelta * kOne / absMajor;
    const int64_t steps = (std::llabs(majorDelta) >> 10) + 1;
    int64_t major = xMajor ? x0 : y0;
    int64_t minor = xMajor ? y0 : x0;
    for (int64_t i = 0; i < steps; ++i) {
        const int64_t px = (xMajor ? major : minor) >> 10;
        const int64_t py = (xMajor ? minor : major) >> 10;
        // Clipping alone does not ensure this, since its far edges lie at the full surface size.
        // The test also keeps the neighbour that CoverPair touches on the surface.
        if (py >= 1 && py <= m_height - 2 && px >= 1 && px <= m_width - 2) {
            CoverPair(static_cast<int32_t>(px), static_cast<int32_t>(py),
                      xMajor ? Neighbour::nextRow : Neighbour::nextColumn, Level(minor), colour);
        }
        major += majorStep;
        minor += minorStep;
    }
}

// The polygon-edge variant: end points already inside, colour given, and edges along an axis
// left to the fill.
void RasterCore::AaEdgeLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                            uint32_t colour) noexcept {
    if (x0 == x1 || y0 == y1) {
        return;
    }
    AaWalk(x0, y0, x1, y1, colour);
}

// Draws from a0 to a1 on the row (orientation 1) or column (2) that holds c. With a0 = 512 and a1
// = 3328, pixels 1 ... 3 are solid, pixel 0 keeps 8 sixteenths of its old colour, and pixel 4
// keeps 15 - 4 = 11.
void RasterCore::AaSpan(int64_t a0, int64_t a1, int64_t c, int32_t orientation) noexcept {
    if (!HasSurface() || (orientation != 1 && orientation != 2)) {
        return;
    }
    const bool horizontal = orientation == 1;
    const int64_t line = c >> 10;
    const int64_t lineLimit = horizontal ? m_height : m_width;
    const int64_t alongLimit = horizontal ? m_width : m_height;
    if (line < 0 || line >= lineLimit) {
        return;
    }
    auto at = [&](int64_t along) -> uint32_t& {
        const int64_t x = horizontal ? along : line;
        const int64_t y = horizontal ? line : along;
        return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                        static_cast<size_t>(x)];
    };
    // The pixel holding a0 is left out because it is only partly covered; the end blend below
    // draws it. A span within a single pixel therefore has no solid part.
    const int64_t first = std::max<int64_t>((a0 >> 10) + 1, 0);
    const int64_t last = std::min<int64_t>(a1 >> 10, alongLimit - 1);
    for (int64_t along = first; along <= last; ++along) {
        at(along) = m_penColour;
    }
    // End pixels are blended only well inside the surface, so that their neighbour is too.
    const int64_t margin = int64_t{m_penWidth} + 1;
    auto end = [&](int64_t fixed) {
        const int64_t along = fixed >> 10;
        const int64_t x = horizontal ? along : line;
        const int64_t y = horizontal ? line : along;
        // Both axes are tested, so a span on the last rows or columns keeps its solid pixels but
        // gets no soft ends. On a surface 100 wide with pen width 1 the margin is 2, and ends from
        // column 97 on are skipped.
        if (x < 0 || y < 0 || x >= m_width - 1 - margin || y >= m_height - 1 - margin) {
            return;
        }
        CoverPair(static_cast<int32_t>(x), static_cast<int32_t>(y),
                  horizontal ? Neighbour::nextColumn : Neighbour::nextRow, Level(fixed),
                  m_penColour);
    };
    end(a1);
    end(a0);
}

// Two chains of edges climb from the lowest vertex to the highest in opposite directions, and each
// scan line is filled between them. This relies on the outline being convex, so that a scan line
// crosses just one edge of each chain.
void RasterCore::AaConvexFill(const int64_t (*points)[2], int32_t n, int32_t orientation) noexcept {
    if (!HasSurface() || points == nullptr || n < 2 || (orientation != 1 && orientation != 2)) {
        return;
    }
    // Scan coordinate: y for horizontal spans, x for vertical ones.
    const int scan = orientation == 1 ? 1 : 0;
    const int other = 1 - scan;
    int32_t lowest = 0;
    int32_t highest = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (points[i][scan] < points[lowest][scan]) {
            lowest = i;
        }
        if (points[i][scan] > points[highest][scan]) {
            highest = i;
        }
    }
    struct Chain {
        int32_t from;
        int32_t to;
        int32_t direction;
    };
    Chain chains[2] = {{lowest, (lowest + 1) % n, 1}, {lowest, (lowest + n - 1) % n, -1}};
    const int64_t start = points[lowest][scan];
    const int64_t end = points[highest][scan];
    // Only scan lines that can touch the surface are visited.
    const int64_t limit = (orientation == 1 ? int64_t{m_height} : int64_t{m_width}) * kOne;
    // Skips whole steps only, so the scan lines keep their offset from the start vertex: a start
    // of -5000 moves by 3 * 1024 to -1928.
    const int64_t firstScan = start + std::max<int64_t>(0, (-kOne - start) / kOne * kOne);
    for (int64_t s = firstScan; s <= end && s < limit + kOne; s += kOne) {
        int64_t position[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            Chain& chain = chains[k];
            int guard = 0;
            // Moves on to the edge that reaches s, passing several short edges if needed. The
            // chain stops at the highest vertex, and the guard bounds the loop by the number of
            // points.
            while (points[chain.to][scan] < s && chain.to != highest && guard++ < n) {
                chain.from = chain.to;
                chain.to = (chain.to + chain.direction + n) % n;
            }
            const int64_t scanDelta = points[chain.to][scan] - points[chain.from][scan];
            // For a convex outline scanDelta is not negative, so adding 1 keeps the divisor
            // positive even for an edge that lies along the scan line. The price is a slightly
            // smaller slope: 1024 across 1024 gives 1023.
            const int64_t slope =
                ((points[chain.to][other] - points[chain.from][other]) * kOne) / (scanDelta + 1);
            position[k] =
                points[chain.from][other] + ((s - points[chain.from][scan]) * slope >> 10);
        }
        // Which chain is on the near side depends on the winding of the points, so the two
        // positions are sorted here.
        AaSpan(std::min(position[0], position[1]), std::max(position[0], position[1]), s,
               orientation);
    }
}

// Horizontal spans whose half width shrinks from r on the centre row to 0 at y - r and y + r,
// in steps of 1024; the centre row comes first so that the widest span is always drawn.
void RasterCore::DiamondCap(int64_t x, int64_t y, int64_t r) noexcept {
    for (int64_t s = 0; s <= r; s += kOne) {
        AaSpan(x - (r - s), x + (r - s), y - s, 1);
        // The centre row has no mirror image; drawing it twice would blend its end pixels twice.
        if (s != 0) {
            AaSpan(x - (r - s), x + (r - s), y + s, 1);
        }
    }
}

// An octagon of radius r: full width within r * tan(22.5 degrees) of the centre row, then
// narrowing at 45 degrees; drawn as horizontal spans from the centre row shifted by 512.
void RasterCore::DiscCap(int64_t x, int64_t y, int64_t r) noexcept {
    // 724 / 1024 is about the cosine of 45 degrees.
    const int64_t c = std::max<int64_t>((r * 724) >> 10, 1);
    const int64_t flat = r - c + (r - c) / 2; // about r * 0.41
    // Rows start 512 inside the top. For r = 3000, flat is 1318 and t runs -2488, -1464, -440,
    // 584, 1608, 2632; the row at 1608 gets a half width of 3000 - 290 = 2710.
    for (int64_t t = 512 - r; t < r; t += kOne) {
        const int64_t distance = std::llabs(t);
        const int64_t half = distance <= flat ? r : r - (distance - flat);
        if (half > 0) {
            AaSpan(x - half, x + half, y + t, 1);
        }
    }
}

// Draws each segment on its own, with caps at both ends that also cover the joints. The effective
// width picks one of three methods: a filled quad with discs, a thin line, or stacked spans with
// diamonds.
void RasterCore::AaWidePolyline(const RasterPoint* points, int32_t n, int32_t width) noexcept {
    if (!HasSurface() || points == nullptr || n < 2) {
        return;
    }
    // The top byte of the width is masked off. Widths 0 and 1 give at most 512 and become thin
    // lines, 2 ... 4 give 1536 ... 3584 and use spans, and from 5 (4608) on the quad is used.
    const int64_t w = int64_t{width & 0xFFFFFF} * kOne - 512;
    int64_t currentX = points[0].x;
    int64_t currentY = points[0].y;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int64_t nextX = points[i + 1].x;
        const int64_t nextY = points[i + 1].y;
        // The first and last segments are exempt, so both ends of the polyline are kept.
        if (m_minSegmentLength > 0 && i != 0 && i != n - 2) {
            const double adx = std::fabs(static_cast<double>(nextX - currentX));
            const double ady = std::fabs(static_cast<double>(nextY - currentY));
            // Estimates the length without a square root: for 3 by 4 it gives 4 + 1.03125 + 0.001,
            // about 5.03.
            const double length = std::max(adx, ady) + 0.34375 * std::min(adx, ady) + 0.001;
            if (m_minSegmentLength >= 1.1 * length) {
                // The current point stays where it is, so the next segment starts from the last
                // point drawn and the line has no gap.
                continue;
            }
        }
        int64_t x0 = currentX * kOne;
        int64_t y0 = currentY * kOne;
        int64_t x1 = nextX * kOne;
        int64_t y1 = nextY * kOne;
        currentX = nextX;
        currentY = nextY;
        float z0 = 0;
        float z1 = 0;
        if (w > 4095) {
            // The clip area reaches w beyond the surface on each side, so a line whose centre is
            // outside still shows its visible edge, and the cap at a cut end falls off the
            // surface.
            if (!AaClipSegment(x0, y0, x1, y1, z0, z1, -w, -w, int64_t{m_width} * kOne + 2 * w,
                               int64_t{m_height} * kOne + 2 * w)) {
                continue;
            }
            const int64_t h = w / 2;
            const int64_t dx = x1 - x0;
            const int64_t dy = y1 - y0;
            // At least 1, so that a segment of two equal points does not divide by zero. Its quad
            // shrinks to a point and the discs draw the dot.
            const int64_t length = std::max<int64_t>(
                std::llround(std::sqrt(static_cast<double>(dx) * static_cast<double>(dx) +
                                       static_cast<double>(dy) * static_cast<double>(dy))),
                1);
            // f and g are the half width h along the perpendicular of the segment, rounded to the
            // nearest unit. A horizontal line with h = 2304 gets f = 0 and g = 2304, so the quad
            // is 4608 thick.
            const int64_t f = (h * ((dy * kOne) / length) + 512) >> 10;
            const int64_t g = (h * ((dx * kOne) / length) + 512) >> 10;
            const int64_t quad[4][2] = {
                {x0 - f, y0 + g}, {x0 + f, y0 - g}, {x1 + f, y1 - g}, {x1 - f, y1 + g}};
            // Steep segments use horizontal spans and flat ones vertical spans, so the blended
            // span ends fall on the long sides of the line.
            AaConvexFill(quad, 4, std::llabs(dy) >= std::llabs(dx) ? 1 : 2);
            DiscCap(x0, y0, h - 512);
            DiscCap(x1, y1, h - 512);
            continue;
        }
        // This case comes before the clipping below because AaThinLineFixed clips to its own,
        // tighter area.
        if (w < kOne) {
            AaThinLineFixed(x0, y0, x1, y1);
            continue;
        }
        if (!AaClipSegment(x0, y0, x1, y1, z0, z1, -w, -w, int64_t{m_width} * kOne + 2 * w,
                           int64_t{m_height} * kOne + 2 * w)) {
            continue;
        }
        DiamondCap(x0, y0, w / 2);
        DiamondCap(x1, y1, w / 2);
        const int64_t dx = x1 - x0;
        const int64_t dy = y1 - y0;
        const bool xMajor = std::llabs(dy) < std::llabs(dx);
        const int64_t majorDelta = xMajor ? dx : dy;
        const int64_t minorDelta = xMajor ? dy : dx;
        // Less than a pixel long: the two caps already cover it. Leaving here also keeps the
        // division below from meeting zero.
        if (std::llabs(majorDelta) < kOne) {
            continue;
        }
        const int64_t slope = minorDelta * kOne / std::llabs(majorDelta);
        // Spans run along an axis rather than across the line, so they have to widen with the
        // slope. This approximates the square root of 1 + slope squared: with w = 2560 a flat line
        // gets half = 1280, and a 45-degree one gets c = 1386 and half = 1732.
        const int64_t c = kOne + ((std::llabs(slope) * 362) >> 10);
        const int64_t half = (c * w) >> 11;
        const int64_t majorStep = majorDelta < 0 ? -kOne : kOne;
        int64_t major = xMajor ? x0 : y0;
        int64_t minor = xMajor ? y0 : x0;
        const int64_t steps = (std::llabs(majorDelta) >> 10) + 1;
        for (int64_t k = 0; k < steps; ++k) {
            AaSpan(minor - half, minor + half, major, xMajor ? 2 : 1);
            major += majorStep;
            minor += slope;
        }
    }
}
