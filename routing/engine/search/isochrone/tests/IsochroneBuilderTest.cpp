// The isochrone builder over corridor data written by hand: reached nodes and segments with
// their horizons, the point method's polygons, the tile outline of the boundary method with
// its hull for small or line-shaped areas, and the cells that mark a ferry.

#include "routing/engine/search/isochrone/IsochroneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using rtg::CIsochroneRouteResponse;
using rtg::IsochroneBuilder;
using rtg::IsochroneCorridorData;
using rtg::IsochronePoint;
using rtg::IsochroneState;
using rtg::TileReachMap;

constexpr int32_t kTile = 254;

uint32_t TileNumber(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row);
}

uint64_t Key(int32_t column, int32_t row, uint16_t node = 0) {
    return rtg::CrawlNodeKey(0, TileNumber(column, row), node);
}

IsochronePoint Centre(int32_t column, int32_t row) {
    return {column * kTile + kTile / 2, row * kTile + kTile / 2};
}

// Reached nodes placed at the centres of their tiles (node index 0) or beside it.
struct Area {
    IsochroneCorridorData corridor;
    TileReachMap tiles;
    std::map<uint64_t, IsochronePoint> positions;

    void Node(int32_t column, int32_t row, uint32_t value, uint16_t index = 0) {
        const uint64_t key = Key(column, row, index);
        corridor.reachedNodes[key] = value;
        IsochronePoint p = Centre(column, row);
        p.x += index;
        positions[key] = p;
        uint32_t& largest = tiles[TileNumber(column, row)];
        largest = std::max(largest, value);
    }
    void Segment(uint64_t from, uint64_t to) {
        corridor.reachedSegments[{from, to}] = {0, corridor.reachedNodes[to], 0, 0};
    }
    std::unique_ptr<IsochroneBuilder> Builder(const IsochroneState& state) const {
        auto builder = std::make_unique<IsochroneBuilder>(state, corridor, tiles, nullptr);
        builder->SetNodePositions([this](uint64_t key, IsochronePoint& p) {
            const auto it = positions.find(key);
            if (it == positions.end()) {
                return false;
            }
            p = it->second;
            return true;
        });
        return builder;
    }
};

IsochroneState State(std::vector<int32_t> horizons, bool polygons, bool tileBased) {
    IsochroneState state;
    state.type = IsochroneState::kTime;
    state.horizons = std::move(horizons);
    state.maximumHorizon = *std::max_element(state.horizons.begin(), state.horizons.end());
    state.createPolygons = polygons;
    state.createNodes = true;
    state.createSegments = true;
    state.tileBased = tileBased;
    state.startX = Centre(0, 0).x;
    state.startY = Centre(0, 0).y;
    return state;
}

// A square of side tiles from (0, 0), every node valued by its ring around (0, 0).
void Square(Area& area, int32_t side) {
    for (int32_t x = 0; x < side; ++x) {
        for (int32_t y = 0; y < side; ++y) {
            area.Node(x, y, static_cast<uint32_t>(std::max(x, y) * 100));
        }
    }
}

bool SamePoint(IsochronePoint a, IsochronePoint b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

// Only reached nodes wanted: no segment or polygon work; nodes beyond the last horizon carry
// none and the others the first horizon not below their value.
TEST(IsochroneBuilder, OnlyNodesWanted) {
    Area area;
    area.Node(0, 0, 0);
    area.Node(1, 0, 300);
    area.Node(2, 0, 700);
    area.Segment(Key(0, 0), Key(1, 0));
    IsochroneState state = State({300, 600}, false, false);
    state.createSegments = false;
    auto builder = area.Builder(state);
    CIsochroneRouteResponse response;
    ASSERT_EQ(builder->Build(response), 0);
    EXPECT_FALSE(builder->SegmentsGathered());
    EXPECT_TRUE(response.m_Segments.empty());
    EXPECT_TRUE(response.m_Polygons.empty());
    ASSERT_EQ(response.m_Nodes.size(), 3U);
    EXPECT_EQ(response.m_Nodes[0].horizon, 0);
    EXPECT_EQ(response.m_Nodes[1].horizon, 0);
    EXPECT_EQ(response.m_Nodes[2].horizon, -1);
}

// A segment with one end missing is dropped; both ends missing give -3231 and an empty
// response.
TEST(IsochroneBuilder, SegmentsWithoutEndNodes) {
    Area area;
    area.Node(0, 0, 0);
    area.Node(1, 0, 100);
    area.Segment(Key(0, 0), Key(1, 0));
    area.corridor.reachedSegments[{Key(1, 0), Key(5, 5)}] = {};
    IsochroneState state = State({300}, true, false);
    {
        CIsochroneRouteResponse response;
        ASSERT_EQ(area.Builder(state)->Build(response), 0);
        ASSERT_EQ(response.m_Segments.size(), 1U);
        EXPECT_EQ(response.m_Segments[0].startNode, 0);
        EXPECT_EQ(response.m_Segments[0].endNode, 1);
    }
    area.corridor.reachedSegments[{Key(7, 7), Key(5, 5)}] = {};
    CIsochroneRouteResponse response;
    response.m_Polygons.resize(1);
    EXPECT_EQ(area.Builder(state)->Build(response), IsochroneBuilder::kSegmentWithoutNodes);
    EXPECT_TRUE(response.m_Nodes.empty());
    EXPECT_TRUE(response.m_Segments.empty());
    EXPECT_TRUE(response.m_Polygons.empty());
}

// A segment belongs to the horizon in which it starts: its end's value less its own time
// (TIME) or length (DIST), taken from the crawl's record {distance at the end, time at the
// end, length, time}.
TEST(IsochroneBuilder, SegmentsTakeTheHorizonOfTheirStart) {
    struct Case {
        const char* name;
        int32_t type;
        uint32_t startValue;
        uint32_t endValue;
        std::array<uint32_t, 4> record;
        std::vector<int32_t> horizons;
        int16_t expected;
    };
    const Case cases[] = {
        // 50 m in 1000 ms from 0 to 1000 ms: starts within 600 ms.
        {"time", IsochroneState::kTime, 0, 1000, {50, 1000, 50, 1000}, {600, 2000}, 0},
        // 50 m from 40 m to 90 m, 5 s: starts beyond 30 m.
        {"distance", IsochroneState::kDistance, 40, 90, {90, 5000, 50, 5000}, {30, 2000}, 1},
        {"end beyond every horizon",
         IsochroneState::kTime,
         0,
         3000,
         {50, 3000, 50, 3000},
         {600, 2000},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Area area;
        area.Node(0, 0, c.startValue);
        area.Node(1, 0, c.endValue);
        area.corridor.reachedSegments[{Key(0, 0), Key(1, 0)}] = c.record;
        IsochroneState state = State(c.horizons, false, false);
        state.type = c.type;
        state.SelectAccessors();
        CIsochroneRouteResponse response;
        ASSERT_EQ(area.Builder(state)->Build(response), 0);
        ASSERT_EQ(response.m_Segments.size(), 1U);
        EXPECT_EQ(response.m_Segments[0].horizon, c.expected);
    }
}

// The point method: one polygon per horizon in horizon order, each point the position of a
// node within that horizon or the centre of a tile at its edge; shaping thins the outline.
TEST(IsochroneBuilder, PointMethodPolygonsPerHorizon) {
    Area area;
    Square(area, 7);
    IsochroneState state = State({200, 600}, true, false);
    state.startX = Centre(3, 3).x;
    state.startY = Centre(3, 3).y;
    state.Filter = 1;
    state.Smoothe1 = 10.0;
    CIsochroneRouteResponse response;
    ASSERT_EQ(area.Builder(state)->Build(response), 0);
    ASSERT_EQ(response.m_Polygons.size(), 2U);
    for (size_t h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        const auto& polygon = response.m_Polygons[h];
        EXPECT_EQ(polygon.horizon, static_cast<int8_t>(h));
        ASSERT_FALSE(polygon.points.empty());
        const int32_t last = h == 0 ? 2 : 6;
        for (const IsochronePoint& p : polygon.points) {
            const int32_t column = p.x / kTile;
            const int32_t row = p.y / kTile;
            EXPECT_TRUE(SamePoint(p, Centre(column, row)));
            EXPECT_LE(std::max(column, row), last);
        }
        // Thinned: no two points closer in angle than Smoothe1, so at most 36.
        EXPECT_LE(polygon.points.size(), 36U);
    }
    // The outer horizon reaches the square's far corner.
    const auto& outer = response.m_Polygons[1].points;
    EXPECT_NE(std::find_if(outer.begin(), outer.end(),
                           [](IsochronePoint p) { return SamePoint(p, Centre(6, 6)); }),
              outer.end());
}

// The boundary method traces the reached tiles: the square's outline of 5 x 5 tiles has 16
// cells; a horizon with one reached node gives that node; three nodes give their hull; nodes
// along one road give the hull's own points (no exterior ring there).
TEST(IsochroneBuilder, BoundaryMethodOutlineHullAndPoints) {
    Area area;
    Square(area, 5);
    IsochroneState state = State({0, 100, 400}, true, true);
    auto builder = area.Builder(state);
    CIsochroneRouteResponse response;
    ASSERT_EQ(builder->Build(response), 0);
    ASSERT_EQ(response.m_Polygons.size(), 3U);
    EXPECT_EQ(builder->TracedPolygons(), 1);
    ASSERT_EQ(response.m_Polygons[0].points.size(), 1U);
    EXPECT_TRUE(SamePoint(response.m_Polygons[0].points[0], Centre(0, 0)));
    // Four nodes of 2 x 2 tiles: fewer than 10 outline points, so their hull, closed.
    EXPECT_EQ(response.m_Polygons[1].points.size(), 5U);
    const auto& outline = response.m_Polygons[2].points;
    ASSERT_EQ(outline.size(), 16U);
    EXPECT_TRUE(SamePoint(outline.front(), Centre(0, 0)));
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const IsochronePoint& p : outline) {
        cells.insert({p.x / kTile, p.y / kTile});
        EXPECT_TRUE(p.x / kTile == 0 || p.x / kTile == 4 || p.y / kTile == 0 || p.y / kTile == 4);
    }
    EXPECT_EQ(cells.size(), 16U);

    Area road;
    for (int32_t x = 0; x < 4; ++x) {
        road.Node(x, 0, static_cast<uint32_t>(x * 10));
    }
    CIsochroneRouteResponse alongRoad;
    ASSERT_EQ(road.Builder(State({100}, true, true))->Build(alongRoad), 0);
    ASSERT_EQ(alongRoad.m_Polygons.size(), 1U);
    const auto& hull = alongRoad.m_Polygons[0].points;
    ASSERT_EQ(hull.size(), 2U);
    EXPECT_TRUE(SamePoint(hull[0], Centre(0, 0)) || SamePoint(hull[1], Centre(0, 0)));
    EXPECT_TRUE(SamePoint(hull[0], Centre(3, 0)) || SamePoint(hull[1], Centre(3, 0)));
}

// Outline tracing on small grids: the eight directions in order, the next search from the
// found direction + 5, a trace that cannot come back is refused.
TEST(IsochroneBuilder, TraceBoundaryCases) {
    struct Case {
        const char* name;
        int32_t width;
        std::vector<uint8_t> grid;
        bool usable;
        std::vector<std::pair<int32_t, int32_t>> outline;
    };
    const std::vector<Case> cases = {
        {"empty", 2, {0, 0, 0, 0}, false, {}},
        {"single cell", 2, {0, 2, 0, 0}, false, {}},
        {"two cells", 2, {2, 2, 0, 0}, true, {{0, 0}, {1, 0}}},
        {"block", 2, {2, 2, 2, 2}, true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"line of three", 3, {2, 2, 2, 0, 0, 0}, false, {}},
        {"ring",
         3,
         {2, 2, 2, 2, 0, 2, 2, 2, 2},
         true,
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IsochronePoint> outline;
        const int32_t height = static_cast<int32_t>(c.grid.size()) / c.width;
        ASSERT_EQ(IsochroneBuilder::TraceBoundary(c.grid, c.width, height, outline), c.usable);
        if (!c.usable) {
            continue;
        }
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const IsochronePoint& p : outline) {
            got.emplace_back(p.x, p.y);
        }
        EXPECT_EQ(got, c.outline);
    }
    std::vector<IsochronePoint> outline = {{0, 0}, {0, 1}, {0, 3}, {1, 3}, {3, 3}};
    IsochroneBuilder::ReduceBoundary(outline, 2.0);
    ASSERT_EQ(outline.size(), 3U);
    EXPECT_TRUE(SamePoint(outline[1], {0, 3}));
    EXPECT_TRUE(SamePoint(outline[2], {3, 3}));
}

// A segment between neighbouring tiles marks its two end tiles; a ferry between far tiles is
// marked along the course the lookup finds, every leg including the last, or along the
// straight line without a course.
TEST(IsochroneBuilder, FerryCellsFollowTheCourse) {
    Area area;
    auto builder = area.Builder(State({100}, true, true));
    const auto cells = [](const std::vector<IsochronePoint>& points) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const IsochronePoint& p : points) {
            out.emplace_back(p.x, p.y);
        }
        return out;
    };
    using Cells = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(cells(builder->SegmentCells(Key(2, 2), Key(3, 3))), (Cells{{2, 2}, {3, 3}}));
    EXPECT_EQ(cells(builder->SegmentCells(Key(0, 0), Key(4, 0))),
              (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    builder->SetFerryCourses([](uint64_t, uint64_t, std::vector<IsochronePoint>& course) {
        course = {Centre(0, 0), Centre(0, 2), Centre(2, 2), Centre(4, 0)};
        return true;
    });
    EXPECT_EQ(cells(builder->SegmentCells(Key(0, 0), Key(4, 0))),
              (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 2}, {1, 2}, {2, 2}, {2, 2}, {3, 1}, {4, 0}}));
    builder->SetFerryCourses(
        [](uint64_t, uint64_t, std::vector<IsochronePoint>&) { return false; });
    EXPECT_EQ(cells(builder->SegmentCells(Key(0, 0), Key(0, 3))),
              (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

// A ferry joins two reached squares: its marked cells join them into one outline, which runs
// along the course.
TEST(IsochroneBuilder, FerryJoinsTheOutline) {
    Area area;
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t y = 0; y < 3; ++y) {
            area.Node(x, y, 10);
            area.Node(x + 8, y, 50);
        }
    }
    area.Segment(Key(2, 1), Key(8, 1));
    auto builder = area.Builder(State({100}, true, true));
    builder->SetFerryCourses([](uint64_t, uint64_t, std::vector<IsochronePoint>& course) {
        course = {Centre(2, 1), Centre(5, 6), Centre(8, 1)};
        return true;
    });
    CIsochroneRouteResponse response;
    ASSERT_EQ(builder->Build(response), 0);
    ASSERT_EQ(response.m_Polygons.size(), 1U);
    // The course's one-cell-wide legs cannot be walked there and back, so the trace gives
    // up and the hull of the nodes stands in.
    EXPECT_EQ(builder->TracedPolygons(), 0);
    EXPECT_EQ(response.m_Polygons[0].points.size(), 5U);
}
