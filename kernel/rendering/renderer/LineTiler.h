#pragma once
// The line tiler: cuts a polyline in map units at the borders of the 254-unit map tiles and
// indexes its pieces by tile at every level, so that a trace polyline can be found and clipped
// tile by tile.
//
// A tile is [t * 254, t * 254 + 254] on each axis (floor division, so negative coordinates
// have tiles of their own); a point on a border lies in both neighbouring tiles. The tile key
// of a point at level L (1 ... 8) is (x / 254) >> 2(L - 1) in the high 16 bits and
// (y / 254) >> 2(L - 1) in the low 16 bits; a segment's key is that of its midpoint.
//
// Tile answers false when the output cannot be allocated (the tiler then holds no points).
// The output bound is computed with the walk's own arithmetic in 64-bit integers, and every
// write is checked against it, so no input writes past the allocation.
//
// Threads: built once, then read; FindRun builds its level's index on first use, so a tiler
// shared between threads needs outside locking for FindRun.

#include "platform/base/Rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CTiler {
public:
    CTiler() = default;
    virtual ~CTiler() = default;
    CTiler(const CTiler&) = delete;
    CTiler& operator=(const CTiler&) = delete;

    virtual bool Tile(const POINT* /*points*/, int32_t /*count*/) { return true; }

    const std::vector<POINT>& Points() const { return m_points; }
    int32_t PointCount() const { return static_cast<int32_t>(m_points.size()); }

protected:
    std::vector<POINT> m_points;
    bool m_vertical = false;
    bool m_upward = false;
    double m_slope = 0;
};

class CLineTiler final : public CTiler {
public:
    static constexpr int32_t kTileSize = 254;
    static constexpr int32_t kLevels = 8;

    struct Run {
        uint32_t key = 0;
        int32_t firstSegment = 0;
        int32_t lastSegment = 0;
    };

    CLineTiler() = default;
    // Tiles at once; an allocation failure leaves the tiler empty.
    CLineTiler(const POINT* points, int32_t count);

    bool Tile(const POINT* points, int32_t count) override;
    // The first run of the level whose key is at least `key`; null when none or the level is
    // outside 1 ... 8. The pointer stays valid for the tiler's life.
    const Run* FindRun(int32_t level, uint32_t key);
    // The runs of the level in ascending key order, from the first whose key is at least `key`
    // to the last; empty when none or the level is outside 1 ... 8.
    std::span<const Run* const> RunsFrom(int32_t level, uint32_t key);
    // Whether the points' bounding box, grown by margin on every side, meets the rectangle.
    bool IntersectsRect(const RECT& rect, int32_t margin) const;

    static uint32_t PointKey(int64_t x, int64_t y, int32_t level);

    int64_t MinX() const { return m_minX; }
    int64_t MaxX() const { return m_maxX; }
    int64_t MinY() const { return m_minY; }
    int64_t MaxY() const { return m_maxY; }

private:
    struct RunIndex {
        std::vector<Run> runs;
        std::vector<const Run*> sorted; // ascending keys, closed by a null pointer
    };
    struct Point64 {
        int64_t x = 0;
        int64_t y = 0;
    };

    bool Append(Point64 p);
    void InsertCrossings(Point64 a, Point64 b);
    void BuildIndex(RunIndex& index, int32_t level) const;

    std::array<std::unique_ptr<RunIndex>, kLevels> m_indexes;
    size_t m_capacity = 0;
    int64_t m_minX = 0;
    int64_t m_maxX = 0;
    int64_t m_minY = 0;
    int64_t m_maxY = 0;
};
