// Filled shapes of the raster core: rectangles, circles, ellipses, rounded rectangles, the
// even-odd polygon filler with its clipping and edge tables, and blocks of pixels.

#include <algorithm>
#include <cstdlib>
#include <new>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/raster/RasterWalk.h"

using rasterwalk::Int128;

namespace {

// Radii and sizes beyond this would overflow the ellipse walk's decisions.
constexpr int64_t kMaxEllipseRadius = int64_t{1} << 28;

} // namespace

void RasterCore::FillRect(RasterPoint p, RasterSize size) noexcept {
    if (!HasSurface() || size.width <= 0 || size.height <= 0) {
        return;
    }
    const int64_t x = p.x;
    const int64_t y = p.y;
    if (m_rasterOp == ropCopy && BoxInside(x, y, size.width, size.height)) {
        for (int64_t row = y; row < y + size.height; ++row) {
            WriteSpan(row, x, x + size.width - 1);
        }
        return;
    }
    RasterRect r{p.x, p.y, size.width, size.height};
    if (!ClipRect(m_clip, r)) {
        return;
    }
    for (int64_t row = r.y; row < int64_t{r.y} + r.h; ++row) {
        if (m_rasterOp == ropCopy) {
            WriteSpan(row, r.x, int64_t{r.x} + r.w - 1);
        } else {
            GeneralSpan(row, r.x, int64_t{r.x} + r.w);
        }
    }
}

void RasterCore::FillCircle(RasterPoint centre, int32_t d) noexcept {
    FillCircleImpl(centre.x, centre.y, d, true);
}

// Diameter d, R = (d + 1) / 2, b = d & 1. The fast path (Copy, box inside, allowed) writes the
// midpoint circle's rows as word fills, which for odd d puts the centre between rows y and
// y + 1; the general path is symmetric about row y, leaves out each span's right end and
// writes each row once.
void RasterCore::FillCircleImpl(int64_t x, int64_t y, int32_t d, bool allowFast) noexcept {
    if (!HasSurface()) {
        return;
    }
    const int64_t bigR = (int64_t{d} + 1) / 2;
    const int64_t b = d & 1;
    const int64_t boxX = x - bigR;
    const int64_t boxY = y - bigR;
    const int64_t boxSize = int64_t{d} + 1;
    if (allowFast && m_rasterOp == ropCopy && BoxInside(boxX, boxY, boxSize, boxSize)) {
        int64_t k = 0;
        int64_t r = bigR;
        int64_t decision = 1 - bigR;
        while (k <= r) {
            WriteSpan(y + k, x - r, x + r - b);
            WriteSpan(y + b - k, x - r, x + r - b);
            if (!(b == 1 && k == 0)) {
                WriteSpan(y + r, x - k, x + k - b);
                WriteSpan(y - r + b, x - k, x + k - b);
            }
            if (decision < 0) {
                decision += 2 * k + 3;
            } else {
                decision += 2 * (k - r) + 5;
                --r;
            }
            ++k;
        }
        return;
    }
    if (!BoxOverlaps(boxX, boxY, boxSize, boxSize)) {
        return;
    }
    rasterwalk::CircleRows(bigR, [&](int64_t offset, int64_t halfWidth) {
        if (offset == 0) {
            GeneralSpan(y, x - halfWidth, x + halfWidth);
            return;
        }
        GeneralSpan(y + offset, x - halfWidth, x + halfWidth);
        GeneralSpan(y - offset, x - halfWidth, x + halfWidth);
    });
}

void RasterCore::FillEllipse(RasterPoint centre, RasterSize radii) noexcept {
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
    const bool fast = m_rasterOp == ropCopy && BoxInside(x - a, y - b, 2 * a, 2 * b);
    if (!fast && !BoxOverlaps(x - a, y - b, 2 * a, 2 * b)) {
        return;
    }
    // Rows y - j and y + j get the span of width 2i from x - i; each row is written once, with
    // the widest span the walk reaches on it.
    auto row = [&](int64_t i, int64_t j) {
        if (i <= 0) {
            return;
        }
        FillSpan(y - j, x - i, x + i - 1, fast);
        if (j != 0) {
            FillSpan(y + j, x - i, x + i - 1, fast);
        }
    };
    const Int128 a2 = Int128{a} * a;
    const Int128 b2 = Int128{b} * b;
    const Int128 whole = 4 * a2 * b2;
    auto f4 = [&](Int128 twiceI, Int128 twiceJ) {
        return b2 * twiceI * twiceI + a2 * twiceJ * twiceJ - whole;
    };
    int64_t i = 0;
    int64_t j = b;
    while (j >= 0 && f4(2 * i + 2, 2 * j - 3) < 0) {
        if (f4(2 * i + 2, 2 * j - 1) >= 0) {
            row(i, j);
            --j;
        }
        ++i;
    }
    const int64_t lastRow = j;
    i = a;
    for (int64_t r = 0; r <= lastRow; ++r) {
        row(i, r);
        if (f4(2 * i - 1, 2 * r + 2) >= 0) {
            --i;
        }
    }
}

void RasterCore::FillRoundRect(RasterPoint p, RasterSize size, int32_t radius) noexcept {
    if (!HasSurface() || size.width <= 0 || size.height < 0) {
        return;
    }
    const int64_t x = p.x;
    const int64_t y = p.y;
    const int64_t w = size.width;
    const int64_t h = size.height;
    const int64_t r = std::max(radius, 0);
    const bool fast = m_rasterOp == ropCopy && BoxInside(x, y, w, h + 1);
    if (!fast && !BoxOverlaps(x, y, w, h + 1)) {
        return;
    }
    // Middle band rows y + r ... y + h - r - 1, full width.
    const int64_t middleTop = std::max<int64_t>(y + r, -1);
    const int64_t middleEnd = std::min<int64_t>(y + h - r, m_height + int64_t{1});
    for (int64_t row = middleTop; row < middleEnd; ++row) {
        FillSpan(row, x, x + w - 1, fast);
    }
    // Top band rows y ... y + r - 1 around the centre row y + r, bottom band rows
    // y + h - r ... y + h around the centre row y + h - r; the row at offset t reaches t's half
    // width beyond the straight part of w - 2r pixels.
    const int64_t topCentre = y + r;
    const int64_t bottomCentre = y + h - r;
    rasterwalk::CircleRows(r, [&](int64_t offset, int64_t halfWidth) {
        const int64_t left = x + r - halfWidth;
        const int64_t right = x + w - r + halfWidth - 1;
        if (offset > 0) {
            FillSpan(topCentre - offset, left, right, fast);
        }
        FillSpan(bottomCentre + offset, left, right, fast);
    });
}

// Sutherland-Hodgman against x >= 0, y >= 0, x <= width, y <= height, alternating between the
// two fixed point arrays; crossings interpolated in 10-bit fixed point. False when a pass would
// need more points than the tables hold.
bool RasterCore::ClipPolygon(const RasterPoint* points, int32_t n, const RasterPoint*& out,
                             int32_t& outCount) noexcept {
    const RasterPoint* input = points;
    int32_t count = n;
    RasterPoint* targets[4] = {m_clipA.data(), m_clipB.data(), m_clipA.data(), m_clipB.data()};
    for (int pass = 0; pass < 4; ++pass) {
        RasterPoint* target = targets[pass];
        int32_t produced = 0;
        const bool vertical = pass == 0 || pass == 2; // an edge x = const
        const int64_t limit = pass == 2 ? m_width : (pass == 3 ? m_height : 0);
        auto inside = [&](const RasterPoint& q) {
            switch (pass) {
            case 0:
                return q.x >= 0;
            case 1:
                return q.y >= 0;
            case 2:
                return q.x <= m_width;
            default:
                return q.y <= m_height;
            }
        };
        auto crossing = [&](const RasterPoint& s, const RasterPoint& e) {
            const int64_t x0 = s.x;
            const int64_t y0 = s.y;
            const int64_t x1 = e.x;
            const int64_t y1 = e.y;
            if (vertical) {
                const int64_t t = ((limit - x0) * 1024) / (x1 - x0);
                return RasterPoint{static_cast<int32_t>(limit),
                                   static_cast<int32_t>(y0 + ((t * (y1 - y0)) >> 10))};
            }
            const int64_t t = ((limit - y0) * 1024) / (y1 - y0);
            return RasterPoint{static_cast<int32_t>(x0 + ((t * (x1 - x0)) >> 10)),
                               static_cast<int32_t>(limit)};
        };
        auto emit = [&](const RasterPoint& q) {
            if (produced >= kPolygonTableSize) {
                return false;
            }
            target[produced++] = q;
            return true;
        };
        for (int32_t i = 0; i < count; ++i) {
            const RasterPoint& s = input[i == 0 ? count - 1 : i - 1];
            const RasterPoint& e = input[i];
            const bool sIn = inside(s);
            const bool eIn = inside(e);
            if (eIn) {
                if (!sIn && !emit(crossing(s, e))) {
                    return false;
                }
                if (!emit(e)) {
                    return false;
                }
            } else if (sIn && !emit(crossing(s, e))) {
                return false;
            }
        }
        input = target;
        count = produced;
        if (count == 0) {
            break;
        }
    }
    out = input;
    outCount = count;
    return true;
}

void RasterCore::FillPolygon(const RasterPoint* points, uint16_t n,
                             const FillPattern* pattern) noexcept {
    if (!HasSurface() || points == nullptr || n < 3) {
        return;
    }
    if (pattern != nullptr &&
        (pattern->pixels == nullptr || pattern->width <= 0 || pattern->height <= 0)) {
        pattern = nullptr;
    }
    const bool large = n >= kPolygonTableSize;
    const RasterPoint* polygon = points;
    int32_t count = n;
    std::vector<EdgeRecord> heapEdges;
    if (large) {
        try {
            heapEdges.resize(n);
        } catch (const std::bad_alloc&) {
            return;
        }
        m_edgeTable = heapEdges.data();
    } else {
        if (!ClipPolygon(points, n, polygon, count) || count < 3) {
            return;
        }
        m_edgeTable = m_edges.data();
    }

    // Edge records: every non-horizontal edge not wholly below the surface, active on the rows
    // [top, bottom); an edge starting above row 0 starts there with its x stepped on to row 0.
    int32_t edgeCount = 0;
    int32_t firstRow = INT32_MAX;
    m_segmentCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const RasterPoint& a = polygon[i];
        const RasterPoint& b = polygon[i + 1 == count ? 0 : i + 1];
        if (a.y == b.y) {
            continue;
        }
        const RasterPoint& upper = a.y < b.y ? a : b;
        const RasterPoint& lower = a.y < b.y ? b : a;
        if (upper.y >= m_height || lower.y <= 0) {
            continue;
        }
        EdgeRecord& edge = m_edgeTable[edgeCount];
        edge.dy = int64_t{lower.y} - upper.y;
        edge.dx = std::llabs(int64_t{lower.x} - upper.x);
        edge.step = lower.x > upper.x ? 1 : (lower.x < upper.x ? -1 : 0);
        edge.x = upper.x;
        edge.error = edge.dy / 2;
        edge.top = upper.y;
        edge.bottom = lower.y;
        if (upper.y < 0) {
            // The rows above the surface stepped at once: x and error as the walk would have
            // left them at row 0.
            const Int128 total = Int128{edge.error} + Int128{edge.dx} * (-int64_t{upper.y});
            const Int128 steps = total / edge.dy;
            edge.x = static_cast<int64_t>(edge.x + edge.step * steps);
            edge.error = static_cast<int64_t>(total - steps * edge.dy);
            edge.top = 0;
        }
        edge.next = m_buckets[static_cast<size_t>(edge.top)];
        m_buckets[static_cast<size_t>(edge.top)] = edgeCount;
        firstRow = std::min(firstRow, edge.top);
        if (!large) {
            m_segments[static_cast<size_t>(m_segmentCount++)] = Segment{a, b};
        }
        ++edgeCount;
    }
    if (edgeCount > 0) {
        FillEdges(edgeCount, firstRow, pattern);
    }
    m_edgeTable = nullptr;

    if (!large && m_antiAliasing != 0 && m_segmentCount >= 2) {
        const uint32_t colour = pattern != nullptr ? pattern->backgroundColour : m_penColour;
        for (int32_t i = 0; i < m_segmentCount; ++i) {
            const Segment& s = m_segments[static_cast<size_t>(i)];
            AaEdgeLine(int64_t{s.a.x} * 1024, int64_t{s.a.y} * 1024, int64_t{s.b.x} * 1024,
                       int64_t{s.b.y} * 1024, colour);
        }
    }
}

// The row walk: at each row the edges that ended leave the active list, the row's bucket joins
// it, the active edges' x values are sorted into the crossing list and stepped, and the pairs
// of crossings are filled by the even-odd rule.
void RasterCore::FillEdges(int32_t edgeCount, int32_t firstRow,
                           const FillPattern* pattern) noexcept {
    int32_t active = -1;
    for (int32_t y = firstRow; y < m_height; ++y) {
        int32_t* link = &active;
        while (*link != -1) {
            EdgeRecord& edge = m_edgeTable[*link];
            if (edge.bottom <= y) {
                *link = edge.next;
            } else {
                link = &edge.next;
            }
        }
        int32_t& bucket = m_buckets[static_cast<size_t>(y)];
        while (bucket != -1) {
            const int32_t index = bucket;
            bucket = m_edgeTable[index].next;
            m_edgeTable[index].next = active;
            active = index;
        }
        if (active == -1) {
            break;
        }
        m_crossings.clear();
        for (int32_t index = active; index != -1; index = m_edgeTable[index].next) {
            EdgeRecord& edge = m_edgeTable[index];
            // The list only grows past the fixed size on the large path, which may allocate.
            try {
                m_crossings.push_back(edge.x);
            } catch (const std::bad_alloc&) {
                break;
            }
            edge.error += edge.dx;
            if (edge.error >= edge.dy) {
                const int64_t steps = edge.error / edge.dy;
                edge.x += edge.step * steps;
                edge.error -= steps * edge.dy;
            }
        }
        // Sorted once per row: by insertion while the row has few crossings (the common case),
        // else as a whole; a polygon of many vertices has thousands of active edges, and their
        // insertion took the square of their number.
        constexpr size_t kInsertionLimit = 32;
        if (m_crossings.size() <= kInsertionLimit) {
            for (size_t i = 1; i < m_crossings.size(); ++i) {
                const int64_t x = m_crossings[i];
                size_t k = i;
                for (; k > 0 && m_crossings[k - 1] > x; --k) {
                    m_crossings[k] = m_crossings[k - 1];
                }
                m_crossings[k] = x;
            }
        } else {
            std::sort(m_crossings.begin(), m_crossings.end());
        }
        for (size_t k = 0; k + 1 < m_crossings.size(); k += 2) {
            const int64_t x0 = std::max<int64_t>(m_crossings[k], 0);
            const int64_t x1 = std::min<int64_t>(m_crossings[k + 1], m_width);
            if (x1 > x0) {
                FillPatternSpan(y, static_cast<int32_t>(x0), static_cast<int32_t>(x1), pattern);
            }
        }
    }
    // Buckets of rows the walk never reached are emptied for the next polygon.
    for (int32_t i = 0; i < edgeCount; ++i) {
        m_buckets[static_cast<size_t>(m_edgeTable[i].top)] = -1;
    }
}

// Columns [x0, x1) of row y, both inside the surface, with the span rules of the raster
// operation; a pattern is anchored at the surface origin.
void RasterCore::FillPatternSpan(int32_t y, int32_t x0, int32_t x1,
                                 const FillPattern* pattern) noexcept {
    uint32_t* row = m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
    if (pattern == nullptr) {
        if (m_rasterOp == ropCustom) {
            for (int32_t x = x0; x < x1; ++x) {
                WritePixelAt(x, y);
            }
        } else {
            WriteSpan(y, x0, int64_t{x1} - 1);
        }
        return;
    }
    const uint32_t* patternRow = pattern->pixels + static_cast<size_t>(y % pattern->height) *
                                                       static_cast<size_t>(pattern->width);
    const bool hasTransparent = pattern->transparent != nullptr;
    const uint32_t transparent = hasTransparent ? (uint32_t{pattern->transparent[0]} << 16) |
                                                      (uint32_t{pattern->transparent[1]} << 8) |
                                                      pattern->transparent[2]
                                                : 0;
    int32_t column = x0 % pattern->width;
    switch (m_rasterOp) {
    case ropCopy:
        if (!hasTransparent) {
            // Whole runs of the pattern row at a time.
            for (int32_t x = x0; x < x1;) {
                const int32_t run = std::min(x1 - x, pattern->width - column);
                std::copy_n(patternRow + column, run, row + x);
                x += run;
                column = 0;
            }
            return;
        }
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t source = patternRow[column];
            if (source != transparent) {
                row[x] = source;
            }
            if (++column == pattern->width) {
                column = 0;
            }
        }
        return;
    case ropInvert:
        for (int32_t x = x0; x < x1; ++x) {
            row[x] = patternRow[column];
            if (++column == pattern->width) {
                column = 0;
            }
        }
        return;
    case ropBlend:
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t source = patternRow[column];
            if (!hasTransparent || source != transparent) {
                row[x] = Blend(row[x], source, m_transparency);
            }
            if (++column == pattern->width) {
                column = 0;
            }
        }
        return;
    case ropCustom:
        for (int32_t x = x0; x < x1; ++x) {
            WritePixelAt(x, y);
        }
        return;
    default:
        return;
    }
}

void RasterCore::DrawPixels(RasterPoint p, const uint32_t* pixels, int32_t w, int32_t h,
                            const uint8_t* transparent) noexcept {
    if (!HasSurface() || pixels == nullptr || w <= 0 || h <= 0) {
        return;
    }
    int64_t x = p.x;
    int64_t y = p.y;
    if ((m_anchorFlags & ranchorCentreX) != 0) {
        x -= w / 2;
    } else if ((m_anchorFlags & ranchorRight) != 0) {
        x -= w;
    }
    if ((m_anchorFlags & ranchorCentreY) != 0) {
        y -= h / 2;
    } else if ((m_anchorFlags & ranchorBottom) != 0) {
        y -= h;
    }
    const bool hasTransparent = transparent != nullptr;
    const uint32_t key = hasTransparent ? (uint32_t{transparent[0]} << 16) |
                                              (uint32_t{transparent[1]} << 8) | transparent[2]
                                        : 0;
    const bool blend = m_rasterOp == ropBlend;
    if (!hasTransparent && !blend && BoxInside(x, y, w, h)) {
        for (int32_t j = 0; j < h; ++j) {
            std::copy_n(pixels + static_cast<size_t>(j) * static_cast<size_t>(w), w,
                        m_pixels + static_cast<size_t>(y + j) * static_cast<size_t>(m_width) +
                            static_cast<size_t>(x));
        }
        return;
    }
    const int64_t firstRow = std::max<int64_t>(0, -y);
    const int64_t lastRow = std::min<int64_t>(h, int64_t{m_height} - y);
    const int64_t firstColumn = std::max<int64_t>(0, -x);
    const int64_t lastColumn = std::min<int64_t>(w, int64_t{m_width} - x);
    for (int64_t j = firstRow; j < lastRow; ++j) {
        const uint32_t* source = pixels + static_cast<size_t>(j) * static_cast<size_t>(w);
        uint32_t* target = m_pixels + static_cast<size_t>(y + j) * static_cast<size_t>(m_width);
        for (int64_t i = firstColumn; i < lastColumn; ++i) {
            const uint32_t value = source[i];
            if (hasTransparent && value == key) {
                continue;
            }
            uint32_t& pixel = target[x + i];
            pixel = blend ? Blend(pixel, value, m_transparency) : value;
        }
    }
}
