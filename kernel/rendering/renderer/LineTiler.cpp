/*
 * Walks a polyline in 64-bit arithmetic, inserts points where it meets tile borders, and groups
 * the resulting segments into runs that share a tile key. Tile does the cutting and drops the old
 * indexes; RunsFrom builds the index of a level when that level is first asked for, and FindRun
 * goes through it. Runs name segments by their position in m_points, so a new Tile call ends the
 * life of earlier run pointers and spans.
 */
#include "kernel/rendering/renderer/LineTiler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

constexpr int64_t kTile = CLineTiler::kTileSize;

// C++ division cuts towards zero, which would put -1 in tile 0; the correction moves it to tile
// -1, while -254 divides evenly and needs none. d must be positive.
int64_t FloorDiv(int64_t v, int64_t d) {
    const int64_t q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}

int64_t TileOf(int64_t v) {
    return FloorDiv(v, kTile);
}

bool OnBorder(int64_t v) {
    return v % kTile == 0;
}

bool InClosedTile(int64_t tx, int64_t ty, int64_t x, int64_t y) {
    return x >= tx * kTile && x <= tx * kTile + kTile && y >= ty * kTile && y <= ty * kTile + kTile;
}

// Tells whether one closed tile holds both points. TileOf puts a border point in the higher tile,
// so testing the two own tiles is not enough: (254, 100) and (100, 254) fall in tiles (1, 0) and
// (0, 1), yet both lie on the edge of tile (0, 0), which the diagonal case tries.
template <typename P> bool TileCompatible(const P& a, const P& b) {
    const int64_t ax = TileOf(a.x);
    const int64_t ay = TileOf(a.y);
    const int64_t bx = TileOf(b.x);
    const int64_t by = TileOf(b.y);
    if (InClosedTile(ax, ay, b.x, b.y) || InClosedTile(bx, by, a.x, a.y)) {
        return true;
    }
    if ((ax - bx == 1 || bx - ax == 1) && (ay - by == 1 || by - ay == 1)) {
        const int64_t tx = std::min(ax, bx);
        const int64_t ty = std::min(ay, by);
        return InClosedTile(tx, ty, a.x, a.y) && InClosedTile(tx, ty, b.x, b.y);
    }
    return false;
}

int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The halved limits leave room for adding a 32-bit coordinate without overflow.
int64_t Truncate(double v) {
    // Values stay between the segment's ends, which are 32-bit; the clamp only guards NaN-free
    // extremes of the division.
    if (!(v > -9.0e18)) {
        return std::numeric_limits<int64_t>::min() / 2;
    }
    if (!(v < 9.0e18)) {
        return std::numeric_limits<int64_t>::max() / 2;
    }
    return static_cast<int64_t>(v);
}

} // namespace

CLineTiler::CLineTiler(const POINT* points, int32_t count) {
    Tile(points, count);
}

// The shift rounds down for negative tiles too, and only the low 16 bits of each number survive.
// At level 2 the point (1300, -1) has tiles 5 and -1, shifted to 1 and -1, so its key is
// 0x0001FFFF. Negative columns therefore sort after positive ones.
uint32_t CLineTiler::PointKey(int64_t x, int64_t y, int32_t level) {
    const int shift = 2 * (std::clamp(level, 1, kLevels) - 1);
    const auto tx = static_cast<uint32_t>(TileOf(x) >> shift);
    const auto ty = static_cast<uint32_t>(TileOf(y) >> shift);
    return (tx << 16) | (ty & 0xFFFFU);
}

bool CLineTiler::Append(Point64 p) {
    const POINT q{Narrow(p.x), Narrow(p.y)};
    if (!m_points.empty() && m_points.back().x == q.x && m_points.back().y == q.y) {
        return true;
    }
    if (m_points.size() >= m_capacity) {
        return false; // the bound holds for every input; this only guards it
    }
    m_points.push_back(q);
    return true;
}

// Advances q from a towards b: each round picks a target, either a row border or b itself, adds
// the column borders passed on the way, then the target. Tile appends b afterwards in any case,
// and Append drops the repeat.
void CLineTiler::InsertCrossings(Point64 a, Point64 b) {
    m_vertical = a.x == b.x;
    m_upward = a.y < b.y;
    if (m_vertical) {
        m_slope = b.y >= a.y ? 1.0 : -1.0;
    } else {
        m_slope = static_cast<double>(b.y - a.y) / static_cast<double>(b.x - a.x);
    }
    const int64_t stepX = b.x > a.x ? 1 : -1;
    const int64_t loX = std::min(a.x, b.x);
    const int64_t hiX = std::max(a.x, b.x);
    const int64_t loY = std::min(a.y, b.y);
    const int64_t hiY = std::max(a.y, b.y);

    Point64 q = a;
    // Every round moves the target at least one tile row towards b, so the rounds are bounded
    // by the rows between the ends; the cap only guards that argument.
    const int64_t maxRounds = (TileOf(hiY) - TileOf(loY)) + 3;
    for (int64_t round = 0; round < maxRounds && !TileCompatible(q, b); ++round) {
        const int64_t rowQ = TileOf(q.y);
        const int64_t rowB = TileOf(b.y);
        Point64 target = b;
        const bool sameRow = rowQ == rowB || (rowQ == rowB + 1 && !OnBorder(b.y)) ||
                             (rowQ + 1 == rowB && !OnBorder(q.y));
        if (!sameRow) {
            int64_t y = 0;
            if (m_upward) {
                // From y = 100 the next border is 254; from 254 itself it is 508, since a point on
                // a border has to move a whole tile to get on.
                y = OnBorder(q.y) ? q.y + kTile : (rowQ + 1) * kTile;
                y = std::min(y, b.y);
            } else {
                y = OnBorder(q.y) ? q.y - kTile : rowQ * kTile;
                y = std::max(y, b.y);
            }
            int64_t x = a.x;
            if (!m_vertical) {
                // Computed from a rather than q, so the truncation errors of earlier rounds do not
                // add up. m_slope is not 0 here, because a horizontal segment counts as sameRow.
                x = a.x + Truncate(static_cast<double>(y - a.y) / m_slope);
            }
            target = {std::clamp(x, loX, hiX), y};
        }
        // Vertical borders between q and the target.
        if (!m_vertical) {
            int64_t x = 0;
            if (stepX > 0) {
                x = OnBorder(q.x) ? q.x + kTile : (TileOf(q.x) + 1) * kTile;
            } else {
                x = OnBorder(q.x) ? q.x - kTile : TileOf(q.x) * kTile;
            }
            while (stepX > 0 ? x <= target.x : x >= target.x) {
                const int64_t y = a.y + Truncate(static_cast<double>(x - a.x) * m_slope);
                if (!Append({x, std::clamp(y, loY, hiY)})) {
                    return;
                }
                x += stepX * kTile;
            }
        }
        if (!Append(target)) {
            return;
        }
        q = {m_points.back().x, m_points.back().y};
    }
}

// Drops the old points and indexes first, so on failure or empty input nothing of the former
// polyline can be found. Empty input leaves the bounding box as it was, which is why
// IntersectsRect looks for points before reading it.
bool CLineTiler::Tile(const POINT* points, int32_t count) {
    m_points.clear();
    m_points.shrink_to_fit();
    m_capacity = 0;
    for (auto& index : m_indexes) {
        index.reset();
    }
    if (points == nullptr || count <= 0) {
        return true;
    }
    m_minX = m_maxX = points[0].x;
    m_minY = m_maxY = points[0].y;
    size_t bound = static_cast<size_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        m_minX = std::min<int64_t>(m_minX, points[i].x);
        m_maxX = std::max<int64_t>(m_maxX, points[i].x);
        m_minY = std::min<int64_t>(m_minY, points[i].y);
        m_maxY = std::max<int64_t>(m_maxY, points[i].y);
        if (i > 0) {
            const int64_t dx = TileOf(points[i].x) - TileOf(points[i - 1].x);
            const int64_t dy = TileOf(points[i].y) - TileOf(points[i - 1].y);
            // Makes room for each tile column and row between the ends, plus one: going from tile
            // (0, 0) to (2, 1) adds 2 + 1 + 1 = 4.
            bound += static_cast<size_t>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)) + 1;
        }
    }
    try {
        m_points.reserve(bound);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    m_capacity = bound;
    Append({points[0].x, points[0].y});
    for (int32_t i = 1; i < count; ++i) {
        const Point64 a{m_points.back().x, m_points.back().y};
        const Point64 b{points[i].x, points[i].y};
        if (!TileCompatible(a, b)) {
            InsertCrossings(a, b);
        }
        Append(b);
    }
    return true;
}

void CLineTiler::BuildIndex(RunIndex& index, int32_t level) const {
    const auto n = static_cast<int32_t>(m_points.size());
    if (n == 1) {
        index.runs.push_back({PointKey(m_points[0].x, m_points[0].y, level), 0, 0});
    }
    for (int32_t s = 0; s + 1 < n; ++s) {
        // Dividing the sum by two tile widths gives the midpoint's tile without rounding the
        // midpoint. For x = 200 and 254 it is 454 / 508 = 0, so a segment that ends on the border
        // stays in tile 0.
        const int64_t mx = FloorDiv(int64_t{m_points[s].x} + m_points[s + 1].x, 2 * kTile);
        const int64_t my = FloorDiv(int64_t{m_points[s].y} + m_points[s + 1].y, 2 * kTile);
        const uint32_t key = PointKey(mx * kTile, my * kTile, level);
        // A run covers the segments from firstSegment up to but not including lastSegment, which
        // is also the index of its last point. A polyline that comes back to a tile later gets a
        // second run with the same key.
        if (!index.runs.empty() && index.runs.back().key == key &&
            index.runs.back().lastSegment == s) {
            index.runs.back().lastSegment = s + 1;
        } else {
            index.runs.push_back({key, s, s + 1});
        }
    }
    // Ascending keys; a run goes before the earlier runs of its key, as inserting each run
    // before the first one whose key is not smaller would place it, in n log n.
    index.sorted.reserve(index.runs.size() + 1);
    // Pointers are taken only now, because growing runs would have moved its elements.
    for (const Run& run : index.runs) {
        index.sorted.push_back(&run);
    }
    std::sort(index.sorted.begin(), index.sorted.end(), [](const Run* a, const Run* b) {
        return a->key != b->key ? a->key < b->key : a > b;
    });
    index.sorted.push_back(nullptr);
}

const CLineTiler::Run* CLineTiler::FindRun(int32_t level, uint32_t key) {
    const std::span<const Run* const> runs = RunsFrom(level, key);
    return runs.empty() ? nullptr : runs.front();
}

std::span<const CLineTiler::Run* const> CLineTiler::RunsFrom(int32_t level, uint32_t key) {
    if (level < 1 || level > kLevels || m_points.empty()) {
        return {};
    }
    auto& index = m_indexes[static_cast<size_t>(level - 1)];
    if (!index) {
        index = std::make_unique<RunIndex>();
        BuildIndex(*index, level);
    }
    // The closing null pointer keeps sorted from being empty, so stepping back from its end is
    // valid; the search must leave it out, since it reads run->key.
    const auto end = index->sorted.end() - 1; // the closing null pointer
    const auto at = std::lower_bound(index->sorted.begin(), end, key,
                                     [](const Run* run, uint32_t k) { return run->key < k; });
    return {at, end};
}

bool CLineTiler::IntersectsRect(const RECT& rect, int32_t margin) const {
    if (m_points.empty()) {
        return false;
    }
    // The rectangle's sides may come in either order, and the 64-bit sums below keep the margin
    // from overflowing.
    const int64_t left = std::min(rect.left, rect.right);
    const int64_t right = std::max(rect.left, rect.right);
    const int64_t bottom = std::min(rect.top, rect.bottom);
    const int64_t top = std::max(rect.top, rect.bottom);
    return m_minX - margin <= right && m_maxX + margin >= left && m_minY - margin <= top &&
           m_maxY + margin >= bottom;
}
