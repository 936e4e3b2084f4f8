// Pixel rules: raster operations, brushes, lines, shapes and blits.

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gdi {
namespace {

// The 8 x 8 hatch patterns, aligned to the brush origin; true where the hatch line is.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 0;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL: // "\": down to the right
        return x == y;
    case HS_BDIAGONAL: // "/": up to the right
        return x + y == 7;
    case HS_CROSS:
        return x == 0 || y == 0;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

// Shape coordinates are held within this range so that their arithmetic cannot overflow;
// everything beyond it is far outside any surface.
constexpr int kFar = 1 << 28;
int Near(int v) {
    return std::clamp(v, -kFar, kFar);
}

// The position within a pattern; the difference of two coordinates may exceed 32 bits.
int PositiveMod(int64_t value, int modulus) {
    const int64_t r = value % modulus;
    return static_cast<int>(r < 0 ? r + modulus : r);
}

// The pattern a blit combines: hatch gaps take the background colour whatever the
// background mode, and a null brush gives black.
uint32_t PatternPixel(const DeviceContext& dc, int x, int y) {
    const BrushObject* brush = dc.brush.object.get();
    if (!brush || brush->kind == BrushKind::Null) {
        return 0;
    }
    uint32_t pixel = 0;
    if (brush->kind == BrushKind::Hatch) {
        const int px = PositiveMod(int64_t{x} - dc.brushOrigin.x, 8);
        const int py = PositiveMod(int64_t{y} - dc.brushOrigin.y, 8);
        pixel = ToPixel(HatchBit(brush->hatch, px, py) ? brush->colour : dc.bkColour);
    } else {
        BrushPixel(dc, *brush, x, y, pixel);
    }
    return pixel;
}

bool Monochrome(DeviceContext& dc) {
    const Surface* s = dc.Target();
    return s && s->monochrome;
}

// Pixels of a shape collected before painting, so that each is painted once.
class Mask {
public:
    Mask(int left, int top, int right, int bottom)
        : m_left(left), m_top(top), m_width(std::max(right - left, 0)),
          m_height(std::max(bottom - top, 0)), m_bits(static_cast<size_t>(m_width) * m_height, 0) {}

    // Marks the pixels [x0, x1] of row y, clipped to the mask.
    void Run(int64_t y, double x0, double x1) {
        if (y < m_top || y >= m_top + m_height) {
            return;
        }
        const double first = std::max(std::ceil(x0 - 1e-9), static_cast<double>(m_left));
        const double last =
            std::min(std::floor(x1 + 1e-9), static_cast<double>(m_left + m_width - 1));
        uint8_t* row = m_bits.data() + static_cast<size_t>(y - m_top) * m_width;
        for (int64_t x = static_cast<int64_t>(first); x <= static_cast<int64_t>(last); ++x) {
            row[x - m_left] = 1;
        }
    }

    // Pixels whose centres (integer coordinates) lie in the disc.
    void Disc(double cx, double cy, double r) {
        const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(cy - r)), m_top);
        const int64_t y1 =
            std::min<int64_t>(static_cast<int64_t>(std::floor(cy + r)), m_top + m_height - 1);
        for (int64_t y = y0; y <= y1; ++y) {
            const double d = r * r - (y - cy) * (y - cy);
            if (d >= 0) {
                const double half = std::sqrt(d);
                Run(y, cx - half, cx + half);
            }
        }
    }

    // Pixels whose centres lie in a convex quadrilateral.
    void ConvexQuad(const double xs[4], const double ys[4]) {
        const double top = *std::min_element(ys, ys + 4);
        const double bottom = *std::max_element(ys, ys + 4);
        const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(top)), m_top);
        const int64_t y1 =
            std::min<int64_t>(static_cast<int64_t>(std::floor(bottom)), m_top + m_height - 1);
        for (int64_t y = y0; y <= y1; ++y) {
            double low = 0, high = 0;
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                const double xa = xs[i], ya = ys[i], xb = xs[(i + 1) % 4], yb = ys[(i + 1) % 4];
                if ((y < ya && y < yb) || (y > ya && y > yb)) {
                    continue;
                }
                double x = xa;
                if (ya != yb) {
                    x = xa + (y - ya) * (xb - xa) / (yb - ya);
                } else {
                    // A horizontal edge on this row: both its ends count.
                    low = any ? std::min({low, xa, xb}) : std::min(xa, xb);
                    high = any ? std::max({high, xa, xb}) : std::max(xa, xb);
                    any = true;
                    continue;
                }
                low = any ? std::min(low, x) : x;
                high = any ? std::max(high, x) : x;
                any = true;
            }
            if (any) {
                Run(y, low, high);
            }
        }
    }

    template <typename Paint> void ForEachRun(Paint&& paint) const {
        for (int row = 0; row < m_height; ++row) {
            const uint8_t* bits = m_bits.data() + static_cast<size_t>(row) * m_width;
            int x = 0;
            while (x < m_width) {
                if (!bits[x]) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < m_width && bits[x]) {
                    ++x;
                }
                paint(m_top + row, m_left + start, m_left + x);
            }
        }
    }

private:
    int m_left, m_top, m_width, m_height;
    std::vector<uint8_t> m_bits;
};

// Visits the pixels of a line from (x0, y0) to (x1, y1); the last one only when asked. A line
// that reaches far beyond `area` is first cut to it, so that a line to a distant point costs
// no more than one across the surface.
template <typename Visit>
void LinePixels(int x0, int y0, int x1, int y1, bool last, const RECT& area, Visit&& visit) {
    const int64_t span = std::max(std::abs(int64_t{x1} - x0), std::abs(int64_t{y1} - y0));
    const int64_t areaSpan = int64_t{area.right} - area.left + area.bottom - area.top;
    if (span > 2 * areaSpan) {
        const double dx = static_cast<double>(x1) - x0;
        const double dy = static_cast<double>(y1) - y0;
        double t0 = 0;
        double t1 = 1;
        auto limit = [&](double p, double q) { // keeps p * t <= q
            if (p == 0) {
                return q >= 0;
            }
            const double r = q / p;
            if (p < 0) {
                t0 = std::max(t0, r);
            } else {
                t1 = std::min(t1, r);
            }
            return t0 <= t1;
        };
        if (!limit(-dx, static_cast<double>(x0) - area.left) ||
            !limit(dx, static_cast<double>(area.right) - 1 - x0) ||
            !limit(-dy, static_cast<double>(y0) - area.top) ||
            !limit(dy, static_cast<double>(area.bottom) - 1 - y0)) {
            return;
        }
        const int cx0 = static_cast<int>(std::lround(x0 + t0 * dx));
        const int cy0 = static_cast<int>(std::lround(y0 + t0 * dy));
        const int cx1 = static_cast<int>(std::lround(x0 + t1 * dx));
        const int cy1 = static_cast<int>(std::lround(y0 + t1 * dy));
        last = last || t1 < 1;
        x0 = cx0;
        y0 = cy0;
        x1 = cx1;
        y1 = cy1;
    }
    const int64_t dx = std::abs(int64_t{x1} - x0);
    const int64_t dy = -std::abs(int64_t{y1} - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int x = x0;
    int y = y0;
    while (true) {
        if (x == x1 && y == y1) {
            if (last) {
                visit(x, y);
            }
            return;
        }
        visit(x, y);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Dash patterns of one-pixel pens: lengths of on and off runs.
std::vector<int> DashPattern(int style) {
    switch (style) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

bool HasPen(const DeviceContext& dc) {
    return dc.pen.object && dc.pen.object->style != PS_NULL;
}

// Strokes a path with the selected pen; a closed path goes back to its first point.
void Stroke(DeviceContext& dc, const POINT* points, int count, bool closed) {
    if (!HasPen(dc) || count < 2 || !dc.Target()) {
        return;
    }
    const PenObject& pen = *dc.pen.object;
    const std::vector<RECT> clip = dc.ClipBoxes();
    uint32_t colour = ToPixel(pen.colour);
    uint32_t gap = ToPixel(dc.bkColour);
    if (Monochrome(dc)) {
        colour = ToMonochrome(colour);
        gap = ToMonochrome(gap);
    }
    const int segments = closed ? count : count - 1;
    const Surface& surface = *dc.Target();
    const int margin = pen.width + 2;
    const RECT area{-margin, -margin, surface.width + margin, surface.height + margin};
    if (pen.width <= 1) {
        const std::vector<int> dashes = DashPattern(pen.style);
        size_t dash = 0;
        int left = dashes.empty() ? 0 : dashes[0];
        for (int i = 0; i < segments; ++i) {
            const POINT a = points[i];
            const POINT b = points[(i + 1) % count];
            LinePixels(a.x, a.y, b.x, b.y, false, area, [&](int x, int y) {
                if (dashes.empty()) {
                    PaintSpanPen(dc, clip, y, x, x + 1, colour);
                    return;
                }
                if (dash % 2 == 0) {
                    PaintSpanPen(dc, clip, y, x, x + 1, colour);
                } else if (dc.bkMode == OPAQUE) {
                    PaintSpanPen(dc, clip, y, x, x + 1, gap);
                }
                if (--left == 0) {
                    dash = (dash + 1) % dashes.size();
                    left = dashes[dash];
                }
            });
        }
        return;
    }
    // Wide pens: round ends and joins, every pixel painted once.
    const int w = pen.width;
    int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    Mask mask(static_cast<int>(std::max<int64_t>(int64_t{minX} - w, 0)),
              static_cast<int>(std::max<int64_t>(int64_t{minY} - w, 0)),
              static_cast<int>(std::min<int64_t>(int64_t{maxX} + w + 1, surface.width)),
              static_cast<int>(std::min<int64_t>(int64_t{maxY} + w + 1, surface.height)));
    // Each segment is a band w wide, each point a disc of diameter w; an even width is centred
    // half a pixel up and left of the point, so the band covers exactly w pixels across.
    const double shift = (w % 2 == 0) ? 0.5 : 0.0;
    const double radius = w / 2.0;
    for (int i = 0; i < count; ++i) {
        mask.Disc(points[i].x - shift, points[i].y - shift, radius);
    }
    for (int i = 0; i < segments; ++i) {
        const POINT a = points[i];
        const POINT b = points[(i + 1) % count];
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double length = std::hypot(dx, dy);
        if (length == 0) {
            continue;
        }
        const double nx = -dy / length * radius;
        const double ny = dx / length * radius;
        const double ax = a.x - shift, ay = a.y - shift, bx = b.x - shift, by = b.y - shift;
        const double xs[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
        const double ys[4] = {ay + ny, by + ny, by - ny, ay - ny};
        mask.ConvexQuad(xs, ys);
    }
    mask.ForEachRun([&](int y, int x0, int x1) { PaintSpanPen(dc, clip, y, x0, x1, colour); });
}

// Fills or outlines a rounded rectangle whose pixel centres span [l, r] x [t, b]; an ellipse
// when the corner radii are half the sides.
bool InsideRounded(double px, double py, double l, double t, double r, double b, double rx,
                   double ry) {
    constexpr double kEdge = 1e-9;
    if (px < l - kEdge || px > r + kEdge || py < t - kEdge || py > b + kEdge) {
        return false;
    }
    if (rx <= 0 || ry <= 0) {
        return true;
    }
    // Corner arcs through the outermost pixel centres reach half a pixel beyond them, so
    // the shape touches every side of its box.
    const double cx = std::clamp(px, l + rx, r - rx);
    const double cy = std::clamp(py, t + ry, b - ry);
    const double nx = (px - cx) / (rx + 0.5);
    const double ny = (py - cy) / (ry + 0.5);
    return nx * nx + ny * ny <= 1.0 + 1e-6;
}

void RoundedShape(DeviceContext& dc, int left, int top, int right, int bottom, double cornerX,
                  double cornerY, bool ellipse) {
    Surface* surface = dc.Target();
    if (!surface) {
        return;
    }
    left = Near(left);
    top = Near(top);
    right = Near(right);
    bottom = Near(bottom);
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    const bool pen = HasPen(dc);
    // Without a pen the shape is one pixel smaller on the right and at the bottom.
    const double l = left;
    const double t = top;
    const double r = right - (pen ? 1 : 2);
    const double b = bottom - (pen ? 1 : 2);
    if (r < l || b < t) {
        return;
    }
    const double rx = ellipse ? (r - l) / 2 : std::min(cornerX / 2, (r - l) / 2);
    const double ry = ellipse ? (b - t) / 2 : std::min(cornerY / 2, (b - t) / 2);
    const int w = pen ? dc.pen.object->width : 0;
    const std::vector<RECT> clip = dc.ClipBoxes();
    uint32_t colour = pen ? ToPixel(dc.pen.object->colour) : 0;
    if (Monochrome(dc)) {
        colour = ToMonochrome(colour);
    }
    const BrushObject* brush = dc.brush.object.get();
    const int y0 = std::max(top, 0);
    const int y1 = std::min(static_cast<int>(b), surface->height - 1);
    const int x0 = std::max(left, 0);
    const int x1 = std::min(static_cast<int>(r), surface->width - 1);
    for (int y = y0; y <= y1; ++y) {
        int runStart = -1;
        bool runIsPen = false;
        auto flush = [&](int end) {
            if (runStart < 0) {
                return;
            }
            if (runIsPen) {
                PaintSpanPen(dc, clip, y, runStart, end, colour);
            } else if (brush) {
                PaintSpanBrush(dc, clip, y, runStart, end, *brush);
            }
            runStart = -1;
        };
        for (int x = x0; x <= x1 + 1; ++x) {
            int kind = 0; // 0 outside, 1 fill, 2 outline
            if (x <= x1 && InsideRounded(x, y, l, t, r, b, rx, ry)) {
                kind = 1;
                if (w > 0 && !InsideRounded(x, y, l + w, t + w, r - w, b - w, std::max(rx - w, 0.0),
                                            std::max(ry - w, 0.0))) {
                    kind = 2;
                }
            }
            const bool isPen = kind == 2;
            if (kind == 0 || (runStart >= 0 && isPen != runIsPen)) {
                flush(x);
            }
            if (kind != 0 && runStart < 0) {
                runStart = x;
                runIsPen = isPen;
            }
        }
    }
}

} // namespace

uint32_t Rop2(int mode, uint32_t pen, uint32_t dest) {
    const unsigned table = static_cast<unsigned>(mode - 1) & 0xF;
    switch (mode) {
    case R2_COPYPEN:
        return pen & kPixelMask;
    case R2_XORPEN:
        return (pen ^ dest) & kPixelMask;
    default:
        break;
    }
    uint32_t result = 0;
    for (unsigned index = 0; index < 4; ++index) {
        if (table & (1u << index)) {
            result |= ((index & 2) ? pen : ~pen) & ((index & 1) ? dest : ~dest);
        }
    }
    return result & kPixelMask;
}

uint32_t Rop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t dest) {
    switch (code) {
    case 0xCC:
        return source & kPixelMask;
    case 0xF0:
        return pattern & kPixelMask;
    case 0x88:
        return source & dest & kPixelMask;
    case 0xEE:
        return (source | dest) & kPixelMask;
    case 0x66:
        return (source ^ dest) & kPixelMask;
    default:
        break;
    }
    uint32_t result = 0;
    for (unsigned index = 0; index < 8; ++index) {
        if (code & (1u << index)) {
            result |= ((index & 4) ? pattern : ~pattern) & ((index & 2) ? source : ~source) &
                      ((index & 1) ? dest : ~dest);
        }
    }
    return result & kPixelMask;
}

bool BrushPixel(const DeviceContext& dc, const BrushObject& brush, int x, int y, uint32_t& out) {
    switch (brush.kind) {
    case BrushKind::Null:
        return false;
    case BrushKind::Solid:
        out = ToPixel(brush.colour);
        return true;
    case BrushKind::Hatch: {
        const int px = PositiveMod(int64_t{x} - dc.brushOrigin.x, 8);
        const int py = PositiveMod(int64_t{y} - dc.brushOrigin.y, 8);
        if (HatchBit(brush.hatch, px, py)) {
            out = ToPixel(brush.colour);
            return true;
        }
        if (dc.bkMode != OPAQUE) {
            return false;
        }
        out = ToPixel(dc.bkColour);
        return true;
    }
    case BrushKind::Pattern: {
        const Surface& p = brush.pattern;
        if (p.width <= 0 || p.height <= 0) {
            return false;
        }
        const uint32_t pixel = p.At(PositiveMod(int64_t{x} - dc.brushOrigin.x, p.width),
                                    PositiveMod(int64_t{y} - dc.brushOrigin.y, p.height));
        if (p.monochrome) {
            out = ToPixel(pixel == 0 ? dc.textColour : dc.bkColour);
        } else {
            out = pixel;
        }
        return true;
    }
    }
    return false;
}

void PaintSpanPen(DeviceContext& dc, const std::vector<RECT>& clip, int y, int x0, int x1,
                  uint32_t pixel) {
    Surface* surface = dc.Target();
    for (const RECT& box : clip) {
        if (y < box.top || y >= box.bottom) {
            continue;
        }
        const int a = std::max(x0, static_cast<int>(box.left));
        const int b = std::min(x1, static_cast<int>(box.right));
        uint32_t* row = surface->Row(y);
        for (int x = a; x < b; ++x) {
            row[x] = Rop2(dc.rop2, pixel, row[x]);
        }
    }
}

void PaintSpanBrush(DeviceContext& dc, const std::vector<RECT>& clip, int y, int x0, int x1,
                    const BrushObject& brush) {
    if (brush.kind == BrushKind::Null) {
        return;
    }
    Surface* surface = dc.Target();
    const bool mono = surface->monochrome;
    for (const RECT& box : clip) {
        if (y < box.top || y >= box.bottom) {
            continue;
        }
        const int a = std::max(x0, static_cast<int>(box.left));
        const int b = std::min(x1, static_cast<int>(box.right));
        if (a >= b) {
            continue;
        }
        uint32_t* row = surface->Row(y);
        if (brush.kind == BrushKind::Solid) {
            // One colour for the whole span.
            uint32_t pixel = ToPixel(brush.colour);
            if (mono) {
                pixel = ToMonochrome(pixel);
            }
            if (dc.rop2 == R2_COPYPEN) {
                std::fill(row + a, row + b, pixel & kPixelMask);
            } else {
                for (int x = a; x < b; ++x) {
                    row[x] = Rop2(dc.rop2, pixel, row[x]);
                }
            }
            continue;
        }
        for (int x = a; x < b; ++x) {
            uint32_t pixel = 0;
            if (BrushPixel(dc, brush, x, y, pixel)) {
                row[x] = Rop2(dc.rop2, mono ? ToMonochrome(pixel) : pixel, row[x]);
            }
        }
    }
}

void FillPolygonSpans(DeviceContext& dc, const std::vector<RECT>& clip, const POINT* points,
                      int count, const BrushObject& brush) {
    const Surface* surface = dc.Target();
    if (count < 3 || !surface || brush.kind == BrushKind::Null) {
        return;
    }
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    minY = std::max(minY, 0);
    maxY = std::min(maxY, surface->height);
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    for (int y = minY; y < maxY; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT a = points[i];
            const POINT b = points[(i + 1) % count];
            if (a.y == b.y) {
                continue;
            }
            const bool down = a.y < b.y;
            const double ya = down ? a.y : b.y;
            const double yb = down ? b.y : a.y;
            if (yc < ya || yc >= yb) {
                continue;
            }
            const double x = a.x + (yc - a.y) * (static_cast<double>(b.x) - a.x) /
                                       (static_cast<double>(b.y) - a.y);
            crossings.push_back({x, down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            const bool inside = dc.polyFillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside) {
                continue;
            }
            const double limit = surface->width + 1.0;
            const int x0 =
                static_cast<int>(std::clamp(std::ceil(crossings[i].x - 0.5), -1.0, limit));
            const int x1 =
                static_cast<int>(std::clamp(std::ceil(crossings[i + 1].x - 0.5), -1.0, limit));
            if (x0 < x1) {
                PaintSpanBrush(dc, clip, y, x0, x1, brush);
            }
        }
    }
}

namespace {

// One row of a blit whose pattern is a single colour: `n` destination pixels combined with
// the source pixels at `source` (null for an operation without a source). The common
// operations run as plain loops; any other one goes through the full table, pixel by pixel.
void CombineRow(uint8_t code, uint32_t pattern, const uint32_t* source, uint32_t* row, int n) {
    const uint32_t p = pattern;
    const auto each = [&](auto op) {
        for (int i = 0; i < n; ++i) {
            row[i] = op(source ? source[i] : 0u, row[i]) & kPixelMask;
        }
    };
    switch (code) {
    case 0x00: // BLACKNESS
        std::fill(row, row + n, 0u);
        return;
    case 0xFF: // WHITENESS
        std::fill(row, row + n, kPixelMask);
        return;
    case 0xF0: // PATCOPY
        std::fill(row, row + n, p & kPixelMask);
        return;
    case 0x0F:
        std::fill(row, row + n, ~p & kPixelMask);
        return;
    case 0xCC: // SRCCOPY
        each([](uint32_t s, uint32_t) { return s; });
        return;
    case 0x33: // NOTSRCCOPY
        each([](uint32_t s, uint32_t) { return ~s; });
        return;
    case 0x88: // SRCAND
        each([](uint32_t s, uint32_t d) { return s & d; });
        return;
    case 0xEE: // SRCPAINT
        each([](uint32_t s, uint32_t d) { return s | d; });
        return;
    case 0x66: // SRCINVERT
        each([](uint32_t s, uint32_t d) { return s ^ d; });
        return;
    case 0x44: // SRCERASE
        each([](uint32_t s, uint32_t d) { return s & ~d; });
        return;
    case 0x11: // NOTSRCERASE
        each([](uint32_t s, uint32_t d) { return ~(s | d); });
        return;
    case 0xBB: // MERGEPAINT
        each([](uint32_t s, uint32_t d) { return ~s | d; });
        return;
    case 0xC0: // MERGECOPY
        each([p](uint32_t s, uint32_t) { return p & s; });
        return;
    case 0x5A: // PATINVERT
        each([p](uint32_t, uint32_t d) { return p ^ d; });
        return;
    case 0x55: // DSTINVERT
        each([](uint32_t, uint32_t d) { return ~d; });
        return;
    case 0xAA:
        each([](uint32_t, uint32_t d) { return d; });
        return;
    default:
        for (int i = 0; i < n; ++i) {
            row[i] = Rop3(code, p, source ? source[i] : 0u, row[i]);
        }
        return;
    }
}

} // namespace

bool StretchSurface(DeviceContext& dest, int x32, int y32, int width32, int height32,
                    const Surface* src, COLORREF srcBk, int srcX32, int srcY32, int srcWidth32,
                    int srcHeight32, DWORD rop) {
    Surface* target = dest.Target();
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
    const bool usesPattern = (((code >> 4) ^ code) & 0x0F) != 0;
    if (usesSource && !src) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Worked in 64 bits: no sum of the caller's coordinates overflows.
    int64_t x = x32, y = y32, width = width32, height = height32;
    int64_t srcX = srcX32, srcY = srcY32, srcWidth = srcWidth32, srcHeight = srcHeight32;
    bool flipX = false;
    bool flipY = false;
    if (width < 0) {
        x += width;
        width = -width;
        flipX = !flipX;
    }
    if (height < 0) {
        y += height;
        height = -height;
        flipY = !flipY;
    }
    if (srcWidth < 0) {
        srcX += srcWidth;
        srcWidth = -srcWidth;
        flipX = !flipX;
    }
    if (srcHeight < 0) {
        srcY += srcHeight;
        srcHeight = -srcHeight;
        flipY = !flipY;
    }
    if (width == 0 || height == 0 || (usesSource && (srcWidth == 0 || srcHeight == 0))) {
        return true;
    }
    const bool mono = target->monochrome;
    const std::vector<RECT> clip = dest.ClipBoxes();
    // Without stretching, mirroring left to right or a change between colour and monochrome,
    // and with a pattern of one colour, every row is a run of source pixels combined with a
    // run of destination pixels.
    const BrushObject* brush = dest.brush.object.get();
    const bool plainPattern =
        !usesPattern || !brush || brush->kind == BrushKind::Null || brush->kind == BrushKind::Solid;
    const bool rowWise =
        plainPattern && (!usesSource || (srcWidth == width && srcHeight == height && !flipX &&
                                         src->monochrome == mono));
    if (rowWise) {
        uint32_t pattern = 0;
        if (usesPattern && brush && brush->kind == BrushKind::Solid) {
            pattern = ToPixel(brush->colour);
        }
        if (mono) {
            pattern = ToMonochrome(pattern);
        }
        // A blit within one surface reads each source row before it is written: rows run
        // away from the side the source lies on, and each row's source is taken first. Under
        // several clip boxes or upside down the whole source is copied first instead.
        const bool inPlace = usesSource && src == target;
        Surface copy;
        if (inPlace && (clip.size() > 1 || flipY)) {
            copy = *src;
            src = &copy;
        }
        const bool upwards = inPlace && src == target && srcY < y;
        std::vector<uint32_t> scratch;
        for (const RECT& box : clip) {
            const int y0 = static_cast<int>(std::max<int64_t>(y, box.top));
            const int y1 = static_cast<int>(std::min<int64_t>(y + height, box.bottom));
            int64_t x0 = std::max<int64_t>(x, box.left);
            int64_t x1 = std::min<int64_t>(x + width, box.right);
            if (usesSource) {
                // Destination columns whose source column lies on the source surface.
                x0 = std::max(x0, x - srcX);
                x1 = std::min(x1, x - srcX + src->width);
            }
            if (x0 >= x1) {
                continue;
            }
            const int n = static_cast<int>(x1 - x0);
            for (int i = 0; i < y1 - y0; ++i) {
                const int dy = upwards ? y1 - 1 - i : y0 + i;
                const uint32_t* source = nullptr;
                if (usesSource) {
                    const int64_t v = dy - y;
                    const int64_t sy = flipY ? srcY + srcHeight - 1 - v : srcY + v;
                    if (sy < 0 || sy >= src->height) {
                        continue;
                    }
                    source = src->Row(static_cast<int>(sy)) + (x0 - x + srcX);
                    if (src == target) {
                        scratch.assign(source, source + n);
                        source = scratch.data();
                    }
                }
                CombineRow(code, pattern, source, target->Row(dy) + x0, n);
            }
        }
        return true;
    }
    // A copy within one surface reads the source before anything is written.
    Surface copy;
    if (usesSource && src == target) {
        copy = *src;
        src = &copy;
    }
    const uint32_t srcBkPixel = ToPixel(srcBk);
    const uint32_t textPixel = ToPixel(dest.textColour);
    const uint32_t bkPixel = ToPixel(dest.bkColour);
    for (const RECT& box : clip) {
        const int y0 = static_cast<int>(std::max<int64_t>(y, box.top));
        const int y1 = static_cast<int>(std::min<int64_t>(y + height, box.bottom));
        const int x0 = static_cast<int>(std::max<int64_t>(x, box.left));
        const int x1 = static_cast<int>(std::min<int64_t>(x + width, box.right));
        for (int dy = y0; dy < y1; ++dy) {
            int64_t sy = 0;
            if (usesSource) {
                const int64_t v = ((dy - y) * 2 + 1) * srcHeight / (2 * height);
                sy = flipY ? srcY + srcHeight - 1 - v : srcY + v;
                if (sy < 0 || sy >= src->height) {
                    continue;
                }
            }
            uint32_t* row = target->Row(dy);
            const uint32_t* srcRow = usesSource ? src->Row(static_cast<int>(sy)) : nullptr;
            for (int dx = x0; dx < x1; ++dx) {
                uint32_t s = 0;
                if (usesSource) {
                    const int64_t u = ((dx - x) * 2 + 1) * srcWidth / (2 * width);
                    const int64_t sx = flipX ? srcX + srcWidth - 1 - u : srcX + u;
                    if (sx < 0 || sx >= src->width) {
                        continue;
                    }
                    s = srcRow[sx];
                    if (src->monochrome && !mono) {
                        s = s == 0 ? textPixel : bkPixel;
                    } else if (!src->monochrome && mono) {
                        s = (s & kPixelMask) == srcBkPixel ? kWhitePixel : 0;
                    }
                }
                uint32_t p = usesPattern ? PatternPixel(dest, dx, dy) : 0;
                if (mono) {
                    p = ToMonochrome(p);
                }
                row[dx] = Rop3(code, p, s, row[dx]);
            }
        }
    }
    return true;
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

std::vector<POINT> ToDevicePoints(const DeviceContext& dc, const POINT* points, int count) {
    std::vector<POINT> device(points, points + count);
    for (POINT& p : device) {
        p = dc.ToDevice(p.x, p.y);
    }
    return device;
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (previous) {
        *previous = dc->position;
    }
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    const POINT points[2] = {dc->ToDevice(dc->position.x, dc->position.y), dc->ToDevice(x, y)};
    Stroke(*dc, points, 2, false);
    dc->position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<POINT> device = ToDevicePoints(*dc, points, count);
    Stroke(*dc, device.data(), count, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<POINT> device = ToDevicePoints(*dc, points, count);
    if (dc->brush.object && dc->Target()) {
        FillPolygonSpans(*dc, dc->ClipBoxes(), device.data(), count, *dc->brush.object);
    }
    Stroke(*dc, device.data(), count, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (!dc->Target()) {
        return TRUE;
    }
    left = Near(left) + dc->origin.x;
    top = Near(top) + dc->origin.y;
    right = Near(right) + dc->origin.x;
    bottom = Near(bottom) + dc->origin.y;
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    const bool pen = HasPen(*dc);
    const int inset = pen ? 1 : 0;
    if (dc->brush.object) {
        const std::vector<RECT> clip = dc->ClipBoxes();
        const int last = std::min(bottom - 1, dc->Target()->height);
        for (int y = std::max(top + inset, 0); y < last; ++y) {
            PaintSpanBrush(*dc, clip, y, left + inset, right - 1, *dc->brush.object);
        }
    }
    if (pen) {
        const POINT frame[4] = {
            {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        Stroke(*dc, frame, 4, true);
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    const POINT from = dc->ToDevice(Near(left), Near(top));
    const POINT to = dc->ToDevice(Near(right), Near(bottom));
    RoundedShape(*dc, from.x, from.y, to.x, to.y, 0, 0, true);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    const POINT from = dc->ToDevice(Near(left), Near(top));
    const POINT to = dc->ToDevice(Near(right), Near(bottom));
    RoundedShape(*dc, from.x, from.y, to.x, to.y, std::abs(width), std::abs(height), false);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brushHandle) {
    auto dc = LookupDc(hdc);
    auto brush = dc ? LookupAs<BrushObject>(brushHandle, ObjectType::Brush) : nullptr;
    if (!brush || !rect) {
        return 0;
    }
    if (!dc->Target()) {
        return 1;
    }
    // FillRect always copies the brush, whatever the binary raster operation.
    const int rop = dc->rop2;
    dc->rop2 = R2_COPYPEN;
    const std::vector<RECT> clip = dc->ClipBoxes();
    const POINT from = dc->ToDevice(Near(rect->left), Near(rect->top));
    const POINT to = dc->ToDevice(Near(rect->right), Near(rect->bottom));
    const int last = std::min(static_cast<int>(to.y), dc->Target()->height);
    for (int y = std::max(static_cast<int>(from.y), 0); y < last; ++y) {
        PaintSpanBrush(*dc, clip, y, from.x, to.x, *brush);
    }
    dc->rop2 = rop;
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    auto dc = LookupDc(hdc);
    Surface* surface = dc ? dc->Target() : nullptr;
    if (!surface) {
        return CLR_INVALID;
    }
    x += dc->origin.x;
    y += dc->origin.y;
    const std::vector<RECT> clip = dc->ClipBoxes();
    const bool inside = std::any_of(clip.begin(), clip.end(), [&](const RECT& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
    if (!inside) {
        return CLR_INVALID;
    }
    uint32_t pixel = ToPixel(colour & 0x00FFFFFFu);
    if (surface->monochrome) {
        pixel = ToMonochrome(pixel);
    }
    surface->Row(y)[x] = pixel;
    return ToColorRef(pixel);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    Surface* surface = dc ? dc->Target() : nullptr;
    if (!surface) {
        return CLR_INVALID;
    }
    x += dc->origin.x;
    y += dc->origin.y;
    if (x < 0 || y < 0 || x >= surface->width || y >= surface->height ||
        (dc->bounds && (x < dc->bounds->left || y < dc->bounds->top || x >= dc->bounds->right ||
                        y >= dc->bounds->bottom))) {
        return CLR_INVALID;
    }
    return ToColorRef(surface->At(x, y) & kPixelMask);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY,
            DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
    auto dc = LookupDc(dest);
    if (!dc) {
        return FALSE;
    }
    const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
    std::shared_ptr<DeviceContext> src;
    if (usesSource) {
        src = LookupDc(source);
        if (!src || !src->Target()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    const POINT to = dc->ToDevice(x, y);
    const POINT from = src ? src->ToDevice(srcX, srcY) : POINT{srcX, srcY};
    return StretchSurface(*dc, to.x, to.y, width, height, src ? src->Target() : nullptr,
                          src ? src->bkColour : 0, from.x, from.y, srcWidth, srcHeight, rop)
               ? TRUE
               : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    if ((((code >> 2) ^ code) & 0x33) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER); // an operation that reads a source
        return FALSE;
    }
    const POINT to = dc->ToDevice(x, y);
    return StretchSurface(*dc, to.x, to.y, width, height, nullptr, 0, 0, 0, 0, 0, rop) ? TRUE
                                                                                       : FALSE;
}
