// Lines and outlines of the raster core: the standard line with its round pen, polylines,
// dashed lines and the outlines of rectangles, circles, ellipses and rounded rectangles.

#include <algorithm>
#include <cstdlib>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/raster/RasterWalk.h"

using rasterwalk::Int128;

namespace {

// Bresenham on the major axis from the end with the smaller major coordinate, the larger one
// excluded: visit(x, y) for every path pixel from step `first` to step `last` (inclusive).
// Steps count from 0 at the starting end; a step's minor position and error are computed
// directly, so far-away steps are skipped without walking them.
struct LineWalk {
    bool xMajor = true;
    int64_t major0 = 0; // major coordinate of step 0
    int64_t minor0 = 0;
    int64_t majorDelta = 0; // |major delta| = number of steps
    int64_t minorDelta = 0; // |minor delta|
    int64_t sign = 1;       // minor step
    int64_t e0 = 0;

    LineWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        const int64_t dx = x1 - x0;
        const int64_t dy = y1 - y0;
        xMajor = std::llabs(dy) < std::llabs(dx);
        const int64_t a0 = xMajor ? x0 : y0;
        const int64_t a1 = xMajor ? x1 : y1;
        const int64_t b0 = xMajor ? y0 : x0;
        const int64_t b1 = xMajor ? y1 : x1;
        major0 = std::min(a0, a1);
        minor0 = a0 <= a1 ? b0 : b1;
        majorDelta = std::llabs(a1 - a0);
        minorDelta = std::llabs(b1 - b0);
        sign = (dx < 0) != (dy < 0) ? -1 : 1;
        e0 = (minorDelta - majorDelta) >> 1;
    }

    template <typename Visit> void Run(int64_t first, int64_t last, Visit&& visit) const {
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, majorDelta - 1);
        if (first > last) {
            return;
        }
        // Advances after `first` steps: the error stays in [m - M, m), so it is fixed by the
        // sum e0 + first * m. A walk from its start has made none (the wide division is
        // a library call).
        int64_t advances = 0;
        int64_t e = e0;
        if (first != 0) {
            const Int128 sum = Int128{e0} + Int128{first} * minorDelta;
            advances = static_cast<int64_t>((sum - minorDelta + majorDelta) / majorDelta);
            e = static_cast<int64_t>(sum - Int128{majorDelta} * advances);
        }
        int64_t minor = minor0 + sign * advances;
        for (int64_t k = first; k <= last; ++k) {
            const int64_t major = major0 + k;
            if (xMajor) {
                visit(major, minor, k);
            } else {
                visit(minor, major, k);
            }
            if (e >= 0) {
                minor += sign;
                e += minorDelta - majorDelta;
            } else {
                e += minorDelta;
            }
        }
    }
};

} // namespace

void RasterCore::Line(RasterPoint p1, RasterPoint p2) noexcept {
    DrawLine(p1.x, p1.y, p2.x, p2.y);
    m_current = p2;
}

void RasterCore::LineTo(RasterPoint p) noexcept {
    DrawLine(m_current.x, m_current.y, p.x, p.y);
    m_current = p;
}

void RasterCore::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    try {
        (this->*m_lineRoutine)(x0, y0, x1, y1);
    } catch (...) {
        // Only growing the round pen's profile can throw; the line is then not drawn.
    }
}

void RasterCore::BuildPenProfile(int32_t h) {
    if (m_penProfileRadius == h) {
        return;
    }
    m_penProfile.assign(static_cast<size_t>(h) + 1, 0);
    rasterwalk::CircleRows(h, [this](int64_t offset, int64_t halfWidth) {
        m_penProfile[static_cast<size_t>(offset)] = static_cast<int32_t>(halfWidth);
    });
    m_penProfileRadius = h;
}

void RasterCore::StandardLine(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    if (!HasSurface()) {
        return;
    }
    // Width 0 draws like width 2.
    const int32_t w = m_penWidth == 0 ? 2 : m_penWidth;
    const int32_t h = w / 2;
    int64_t x0 = ax;
    int64_t y0 = ay;
    int64_t x1 = bx;
    int64_t y1 = by;
    const int64_t boxX = std::min(x0, x1) - h - 1;
    const int64_t boxY = std::min(y0, y1) - h - 1;
    if (!BoxInside(boxX, boxY, std::llabs(x1 - x0) + w + 2, std::llabs(y1 - y0) + w + 2)) {
        // Cohen-Sutherland against the surface widened by the pen, so that round caps at the
        // edges stay whole.
        const int64_t left = -h;
        const int64_t top = -h;
        const int64_t right = int64_t{m_width} + w - h;
        const int64_t bottom = int64_t{m_height} + w - h;
        auto outcode = [&](int64_t x, int64_t y) {
            return (x < left ? 1 : 0) | (x > right ? 2 : 0) | (y < top ? 4 : 0) |
                   (y > bottom ? 8 : 0);
        };
        int c0 = outcode(x0, y0);
        int c1 = outcode(x1, y1);
        // Rounding can leave a moved point a unit outside; a few rounds always settle.
        for (int round = 0; (c0 | c1) != 0; ++round) {
            if ((c0 & c1) != 0 || round == 8) {
                return;
            }
            const bool first = c0 != 0;
            const int code = first ? c0 : c1;
            int64_t x = 0;
            int64_t y = 0;
            if ((code & 3) != 0) {
                const int64_t edge = (code & 1) != 0 ? left : right;
                x = edge;
                y = y0 +
                    static_cast<int64_t>((Int128{y1 - y0} * (edge - x0) * 16 / (x1 - x0)) >> 4);
            } else {
                const int64_t edge = (code & 4) != 0 ? top : bottom;
                y = edge;
                x = x0 +
                    static_cast<int64_t>((Int128{x1 - x0} * (edge - y0) * 16 / (y1 - y0)) >> 4);
            }
            if (first) {
                x0 = x;
                y0 = y;
                c0 = outcode(x0, y0);
            } else {
                x1 = x;
                y1 = y;
                c1 = outcode(x1, y1);
            }
        }
    }
    const LineWalk walk(x0, y0, x1, y1);
    if (w == 1) {
        walk.Run(0, walk.majorDelta - 1, [this](int64_t x, int64_t y, int64_t) {
            Plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
        });
        return;
    }

    // Round pen: the union of the pen's discs along the path, collected per row and written
    // once per row. The path pixels come in runs of one minor coordinate; a run's discs widen a
    // row by its ends' discs alone (a row's reach is the nearest path pixel's, the reach falling
    // away from the path), so each run costs its rows once instead of once per pixel.
    BuildPenProfile(h);
    const bool odd = (w & 1) != 0;
    if (m_penReachWidth != w) {
        // Odd widths: the disc's rows -h..h. Even widths: the disc without its centre row and
        // column, offsets >= 0 on rows y + t, offsets <= 0 on rows y + t + 1, each at least one
        // pixel either side; a lone centre pixel thus becomes two.
        const int32_t d0 = odd ? -h : 1 - h;
        const int32_t d1 = h;
        const int32_t rows = d1 - d0 + 1;
        m_penReach.assign(static_cast<size_t>(rows), 0);
        for (int32_t d = d0; d <= d1; ++d) {
            int32_t reach = 0;
            if (odd) {
                reach = m_penProfile[static_cast<size_t>(std::abs(d))];
            } else {
                if (d >= 0) {
                    reach = std::max(reach, std::max(m_penProfile[static_cast<size_t>(d)], 1));
                }
                if (d <= 1) {
                    reach = std::max(reach, std::max(m_penProfile[static_cast<size_t>(1 - d)], 1));
                }
            }
            m_penReach[static_cast<size_t>(d - d0)] = reach;
        }
        m_penReachPeaked = true;
        for (int32_t d = d0; d < 0; ++d) {
            m_penReachPeaked = m_penReachPeaked && m_penReach[static_cast<size_t>(d - d0)] <=
                                                       m_penReach[static_cast<size_t>(d + 1 - d0)];
        }
        for (int32_t d = 0; d < d1; ++d) {
            m_penReachPeaked = m_penReachPeaked && m_penReach[static_cast<size_t>(d - d0)] >=
                                                       m_penReach[static_cast<size_t>(d + 1 - d0)];
        }
        m_penReachWidth = w;
    }
    const int64_t d0 = odd ? -h : 1 - h;
    const int64_t d1 = h;
    const int64_t right = odd ? 0 : 1;
    const int32_t* reach = m_penReach.data() - d0;
    // The rows the path's discs can reach: each path pixel's rows on either side, clipped to
    // the surface. Rows of the range that no disc reached stay empty and are skipped.
    const int64_t firstRow = std::max<int64_t>(std::min(y0, y1) + d0, 0);
    const int64_t lastRow = std::min<int64_t>(std::max(y0, y1) + d1, int64_t{m_height} - 1);
    auto widen = [&](int64_t row, int64_t lo, int64_t hi) {
        if (row < 0 || row >= m_height) {
            return;
        }
        const size_t r = static_cast<size_t>(row);
        // Columns are kept within the widened clip box's range, which fits 32 bits.
        m_spanMin[r] = std::min(m_spanMin[r], static_cast<int32_t>(lo));
        m_spanMax[r] = std::max(m_spanMax[r], static_cast<int32_t>(hi));
    };
    // One run: path pixels from major a to major b (a <= b) at one minor coordinate.
    auto run = [&](int64_t minor, int64_t a, int64_t b) {
        if (walk.xMajor) {
            for (int64_t d = d0; d <= d1; ++d) {
                widen(minor + d, a - reach[d], b + reach[d] - right);
            }
        } else if (m_penReachPeaked) {
            for (int64_t row = a + d0; row <= b + d1; ++row) {
                // The run's pixel nearest to the row reaches it farthest.
                const int64_t e = reach[std::clamp<int64_t>(0, row - b, row - a)];
                widen(row, minor - e, minor + e - right);
            }
        } else {
            for (int64_t y = a; y <= b; ++y) {
                for (int64_t d = d0; d <= d1; ++d) {
                    widen(y + d, minor - reach[d], minor + reach[d] - right);
                }
            }
        }
    };
    bool open = false;
    int64_t runMinor = 0;
    int64_t runFirst = 0;
    int64_t runLast = 0;
    walk.Run(0, walk.majorDelta - 1, [&](int64_t x, int64_t y, int64_t) {
        const int64_t major = walk.xMajor ? x : y;
        const int64_t minor = walk.xMajor ? y : x;
        if (open && minor == runMinor) {
            runLast = major;
            return;
        }
        if (open) {
            run(runMinor, runFirst, runLast);
        }
        open = true;
        runMinor = minor;
        runFirst = major;
        runLast = major;
    });
    if (open) {
        run(runMinor, runFirst, runLast);
    }
    // Opaque spans are filled here (the common case, and short spans cost more in a call
    // than in their pixels); other raster operations go through WriteSpan.
    const bool copy = m_rasterOp == ropCopy;
    const int32_t lastColumn = m_width - 1;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const size_t r = static_cast<size_t>(row);
        const int32_t lo = m_spanMin[r];
        const int32_t hi = m_spanMax[r];
        m_spanMin[r] = INT32_MAX;
        m_spanMax[r] = INT32_MIN;
        if (hi < lo) {
            continue;
        }
        if (!copy) {
            WriteSpan(row, lo, hi);
            continue;
        }
        const int32_t from = std::max(lo, 0);
        const int32_t to = std::min(hi, lastColumn);
        if (to >= from) {
            std::fill_n(m_pixels + (r * static_cast<size_t>(m_width)) + static_cast<size_t>(from),
                        static_cast<size_t>(to - from) + 1, m_penColour);
        }
    }
}

void RasterCore::Polyline(const RasterPoint* points, uint16_t n) noexcept {
    if (points == nullptr || n == 0) {
        return;
    }
    m_current = points[0];
    for (uint16_t i = 1; i < n; ++i) {
        LineTo(points[i]);
    }
}

void RasterCore::PolygonOutline(const RasterPoint* points, uint16_t n) noexcept {
    if (points == nullptr || n == 0) {
        return;
    }
    for (uint16_t i = 0; i + 1 < n; ++i) {
        DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    }
    DrawLine(points[n - 1].x, points[n - 1].y, points[0].x, points[0].y);
}

void RasterCore::DashedLine(RasterPoint p1, RasterPoint p2, const uint32_t* pattern,
                            int32_t m) noexcept {
    m_current = p2;
    if (pattern == nullptr || m <= 0) {
        return;
    }
    m = std::min(m, 32);
    int64_t index = pattern == m_dashPattern ? m_dashIndex % m : 0;
    const LineWalk walk(p1.x, p1.y, p2.x, p2.y);
    // The phase moves on by every path pixel, drawn or not.
    m_dashPattern = pattern;
    m_dashIndex = static_cast<int32_t>((index + walk.majorDelta) % m);
    if (!HasSurface()) {
        return;
    }
    const int32_t w = m_penWidth;
    const uint32_t bits = *pattern;
    const int64_t reach = w / 2 + 2;
    const bool inside = BoxInside(
        int64_t{std::min(p1.x, p2.x)} - reach, int64_t{std::min(p1.y, p2.y)} - reach,
        std::llabs(int64_t{p2.x} - p1.x) + 2 * reach, std::llabs(int64_t{p2.y} - p1.y) + 2 * reach);
    // Steps whose pixel lies farther than the pen's reach from the surface draw nothing.
    const int64_t extent = walk.xMajor ? m_width : m_height;
    const int64_t first = -reach - walk.major0;
    const int64_t last = extent + reach - walk.major0;
    walk.Run(first, last, [&](int64_t x, int64_t y, int64_t k) {
        const int64_t bit = (index + k) % m;
        if (((bits >> bit) & 1u) == 0) {
            return;
        }
        if (w <= 1) {
            Plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
        } else {
            FillCircleImpl(x, y, w - 1, inside);
        }
    });
}

void RasterCore::DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t m) noexcept {
    DashedLine(m_current, p, pattern, m);
}

void RasterCore::RectangleOutline(RasterPoint p, RasterSize size) noexcept {
    if (!HasSurface()) {
        return;
    }
    const int64_t pw = m_penWidth;
    const int64_t x = p.x;
    const int64_t y = p.y;
    const int64_t w = size.width;
    const int64_t h = size.height;
    const int64_t bx = x - pw / 2;
    const int64_t by = y - pw / 2;
    auto line = [this](int64_t ax, int64_t ay, int64_t bx2, int64_t by2) {
        DrawLine(static_cast<int32_t>(std::clamp<int64_t>(ax, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(ay, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(bx2, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(by2, INT32_MIN, INT32_MAX)));
    };
    if (m_rasterOp == ropCopy && BoxInside(bx, by, w + pw, h + pw)) {
        line(x, y, x, y + h + 1);
        line(x + w, y, x + w, y + h + 1);
        for (int64_t i = ((pw & 1) == 0 ? 1 : 0) - pw / 2; i <= pw / 2; ++i) {
            WriteSpan(y + i, x, x + w);
            WriteSpan(y + h + i, x, x + w);
        }
        return;
    }
    if (!BoxOverlaps(bx, by, w + pw, h + pw)) {
        return;
    }
    line(x + w, y + h, x + w, y);
    line(x + w, y, x, y);
    line(x, y, x, y + h);
    line(x, y + h, x + w + 1, y + h);
    m_current =
        RasterPoint{static_cast<int32_t>(std::clamp<int64_t>(x + w + 1, INT32_MIN, INT32_MAX)),
                    static_cast<int32_t>(std::clamp<int64_t>(y + h, INT32_MIN, INT32_MAX))};
}

void RasterCore::CircleOutline(RasterPoint centre, int32_t d) noexcept {
    if (!HasSurface()) {
        return;
    }
    const int64_t x = centre.x;
    const int64_t y = centre.y;
    const int64_t bx = x - d / 2;
    const int64_t by = y - d / 2;
    if (!(m_rasterOp == ropCopy && BoxInside(bx, by, d, d)) && !BoxOverlaps(bx, by, d, d)) {
        return;
    }
    int64_t r = (int64_t{d} + 1) / 2;
    const int64_t b = d & 1;
    int64_t c = 1 - r;
    auto stamp = [this](int64_t px, int64_t py) {
        if (px >= -32768 - int64_t{m_width} && px <= int64_t{m_width} + 32768 &&
            py >= -32768 - int64_t{m_height} && py <= int64_t{m_height} + 32768) {
            Plot(static_cast<int32_t>(px), static_cast<int32_t>(py));
        }
    };
    for (int64_t i = 0; i <= r; ++i) {
        stamp(x - b + r, y + i);
        stamp(x - b + i, y + r);
        stamp(x - i, y + r);
        stamp(x - r, y + i);
        stamp(x - r, y + b - i);
        stamp(x - i, y + b - r);
        stamp(x - b + i, y + b - r);
        stamp(x - b + r, y + b - i);
        if (c < 0) {
            c += 2 * i + 3;
        } else {
            c += 2 * i + 5 - 2 * r;
            --r;
        }
    }
}

namespace {

// The two-region midpoint ellipse with radii (a, b), reported as points (i, j) of the quadrant
// i, j >= 0. Region 1 runs from (0, b) while F(i + 1, j - 3/2) < 0 (F the ellipse function,
// initially 9a^2/4 + b^2 - 3a^2 b), stepping i and moving j inward when F(i + 1, j - 1/2) is
// not negative; region 2 runs from (a, 0) over the rows region 1 left, stepping j and moving i
// inward when F(i - 1/2, j + 1) is not negative. All values are taken four times over so they
// stay integers. region1(i, j, rowDone) is told when a row of region 1 is complete.
template <typename Region1, typename Region2>
void EllipseWalk(int64_t a, int64_t b, Region1&& region1, Region2&& region2) {
    const Int128 a2 = Int128{a} * a;
    const Int128 b2 = Int128{b} * b;
    const Int128 whole = 4 * a2 * b2;
    auto f4 = [&](Int128 twiceI, Int128 twiceJ) {
        return b2 * twiceI * twiceI + a2 * twiceJ * twiceJ - whole;
    };
    int64_t i = 0;
    int64_t j = b;
    while (j >= 0 && f4(2 * i + 2, 2 * j - 3) < 0) {
        const bool down = f4(2 * i + 2, 2 * j - 1) >= 0;
        region1(i, j, down);
        if (down) {
            --j;
        }
        ++i;
    }
    const int64_t lastRow = j;
    i = a;
    for (int64_t row = 0; row <= lastRow; ++row) {
        region2(i, row);
        if (f4(2 * i - 1, 2 * row + 2) >= 0) {
            --i;
        }
    }
}

// Radii beyond this would overflow the walk's 128-bit decisions; such an ellipse is not drawn.
constexpr int32_t kMaxEllipseRadius = 1 << 28;

} // namespace

void RasterCore::EllipseOutline(RasterPoint centre, RasterSize radii) noexcept {
    if (!HasSurface()) {
        return;
    }
    const int64_t a = radii.width;
    const int64_t b = radii.height;
    if (a < 0 || b < 0 || a > kMaxEllipseRadius || b > kMaxEllipseRadius) {
        return;
    }
    const int64_t x = centre.x;
    const int64_t y = centre.y;
    const int64_t reach = m_penWidth / 2 + 1;
    if (!BoxOverlaps(x - a - reach, y - b - reach, 2 * (a + reach), 2 * (b + reach))) {
        return;
    }
    auto stamp4 = [&](int64_t i, int64_t j) {
        for (const int64_t px : {x - i, x + i}) {
            for (const int64_t py : {y - j, y + j}) {
                if (px >= -reach && px < m_width + reach && py >= -reach && py < m_height + reach) {
                    Plot(static_cast<int32_t>(px), static_cast<int32_t>(py));
                }
            }
        }
    };
    EllipseWalk(
        a, b, [&](int64_t i, int64_t j, bool) { stamp4(i, j); },
        [&](int64_t i, int64_t j) { stamp4(i, j); });
}

void RasterCore::RoundRectOutline(RasterPoint p, RasterSize size, int32_t radius) noexcept {
    if (!HasSurface()) {
        return;
    }
    const int64_t pw = m_penWidth;
    const int64_t x = p.x;
    const int64_t y = p.y;
    const int64_t w = size.width;
    const int64_t h = size.height;
    const int64_t r = std::max(radius, 0);
    const int64_t bx = x - pw / 2;
    const int64_t by = y - pw / 2;
    const bool inside = BoxInside(bx, by, w + pw / 2, h + pw / 2);
    if (!inside && !BoxOverlaps(bx, by, w + pw / 2, h + pw / 2)) {
        return;
    }
    const int64_t left = x + r;
    const int64_t right = x + w - r;
    const int64_t top = y + r;
    const int64_t bottom = y + h - r;
    const int64_t reach = pw / 2 + 1;
    auto stamp = [&](int64_t px, int64_t py) {
        if (px >= -reach && px < m_width + reach && py >= -reach && py < m_height + reach) {
            Plot(static_cast<int32_t>(px), static_cast<int32_t>(py));
        }
    };
    // Each corner stamps its quarter of the midpoint circle.
    int64_t i = 0;
    int64_t j = r;
    int64_t c = 1 - r;
    while (i <= j) {
        for (const auto& [dx, dy] : {std::pair{i, j}, std::pair{j, i}}) {
            stamp(right + dx, bottom + dy);
            stamp(left - dx, bottom + dy);
            stamp(right + dx, top - dy);
            stamp(left - dx, top - dy);
        }
        if (c < 0) {
            c += 2 * i + 3;
        } else {
            c += 2 * (i - j) + 5;
            --j;
        }
        ++i;
    }
    auto line = [this](int64_t ax, int64_t ay, int64_t bx2, int64_t by2) {
        DrawLine(static_cast<int32_t>(std::clamp<int64_t>(ax, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(ay, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(bx2, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(by2, INT32_MIN, INT32_MAX)));
    };
    if (right > left) {
        if (m_rasterOp == ropCopy && inside) {
            for (int64_t k = ((pw & 1) == 0 ? 1 : 0) - pw / 2; k <= pw / 2; ++k) {
                WriteSpan(y + k, left, right - 1);
                WriteSpan(y + h + k, left, right - 1);
            }
        } else {
            line(left, y, right, y);
            line(left, y + h, right, y + h);
        }
    }
    if (bottom > top) {
        line(x, top, x, bottom);
        line(x + w, top, x + w, bottom);
    }
}
