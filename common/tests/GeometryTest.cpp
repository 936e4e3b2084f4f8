/*
 * Checks integer Point and floating-point Segment arithmetic against tables of worked examples.
 * The Point cases unpack two signed halves and take a rounded, clamped distance. The Segment cases
 * build up from slope and intercept to the meeting point of two unbounded lines, and then to a
 * crossing that must lie within both segments. The table loops trace the row they are on, so a
 * failure names its input.
 */
#include "common/coord/Point.h"
#include "common/coord/Segment.h"

#include <gtest/gtest.h>

#include <cstdint>

// The low 16 bits give x and the high 16 bits give y, each read as a signed 16-bit number:
// 0x80007FFF splits into 0x7FFF = 32767 and 0x8000 = -32768. In 0x0000FFFF the negative x must not
// spill into y, which stays 0.
TEST(GeometryPoint, FromPackedSignExtendsBothHalves) {
    const struct {
        uint32_t packed;
        int32_t x;
        int32_t y;
    } cases[] = {
        {0xFFFF0001u, 1, -1},
        {0x00020003u, 3, 2},
        {0x80007FFFu, 32767, -32768},
        {0x0000FFFFu, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        const Point p = Point::FromPacked(c.packed);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

// In the last row each coordinate differs by 4294967295, more than int32_t can hold, so the
// differences need a wider type. The true length, about 6.07e9, is then held at INT32_MAX.
TEST(GeometryPoint, DistanceRoundsHalfAwayAndSaturates) {
    const struct {
        Point a;
        Point b;
        int32_t distance;
    } cases[] = {
        {{0, 0}, {1, 1}, 1}, // 1.414
        {{0, 0}, {3, 4}, 5},
        {{0, 0}, {3, 3}, 4},   // 4.243
        {{-2, -3}, {1, 1}, 5}, // negative coordinates
        {{0, 0}, {5, 5}, 7},   // 7.071
        {{0, 0}, {2, 6}, 6},   // 6.325
        {{0, 0}, {5, 6}, 8},   // 7.81
        {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
        // Asking from both ends shows that the sign of the coordinate differences has no effect.
        EXPECT_EQ(c.a.DistanceTo(c.b), c.distance);
        EXPECT_EQ(c.b.DistanceTo(c.a), c.distance);
    }
}

TEST(GeometrySegment, SlopeMarkers) {
    EXPECT_EQ(Segment(0, 2, 5, 2).Slope(), Segment::kHorizontalSlope);
    EXPECT_EQ(Segment(3, 0, 3, 9).Slope(), Segment::kVerticalSlope);
    EXPECT_EQ(Segment(3, 3, 3, 3).Slope(), Segment::kVerticalSlope); // a point counts as vertical
    EXPECT_EQ(Segment(Point{0, 0}, Point{2, 6}).Slope(), 3.0);
    // From (0, 1) to (2, 5) the slope is 4 / 2 = 2, so the line has y = 1 at x = 0 and y = 2 * 10
    // + 1 = 21 at x = 10, well past the segment's end. These values are exact in a double, hence
    // the plain EXPECT_EQ.
    EXPECT_EQ(Segment(0, 1, 2, 5).Intercept(), 1.0);
    EXPECT_EQ(Segment(0, 1, 2, 5).YAt(10.0), 21.0);
    EXPECT_TRUE(Segment(0, 2, 5, 2).IsAxisParallel());
    EXPECT_FALSE(Segment(0, 1, 2, 5).IsAxisParallel());
}

// The segments stand for endless lines here: with slope 1.002 the lines meet where x = 5 + 1.002x,
// at -2500, far outside both. Slopes that differ by 0.0005 count as parallel and those that differ
// by 0.002 do not, so the tolerance lies between. Coinciding lines report no meeting point.
TEST(GeometrySegment, LineIntersection) {
    const struct {
        const char* name;
        Segment a;
        Segment b;
        bool meets;
        double x;
        double y;
    } cases[] = {
        {"oblique", {0, 0, 10, 10}, {0, 10, 10, 0}, true, 5, 5},
        {"slopes 1 and 1.0005 are parallel", {0, 0, 1000, 1000}, {0, 5, 1000, 1005.5}, false, 0, 0},
        {"slopes 1 and 1.002 meet", {0, 0, 1000, 1000}, {0, 5, 1000, 1007}, true, -2500, -2500},
        {"identical", {1, 2, 3, 4}, {1, 2, 3, 4}, false, 0, 0},
        {"vertical and horizontal", {3, -5, 3, 5}, {-10, 2, 10, 2}, true, 3, 2},
        {"horizontal and vertical", {-10, 2, 10, 2}, {3, -5, 3, 5}, true, 3, 2},
        {"two verticals", {3, -5, 3, 5}, {4, -5, 4, 5}, false, 0, 0},
        {"two horizontals", {-10, 2, 10, 2}, {-10, 3, 10, 3}, false, 0, 0},
        {"vertical and oblique", {2, -9, 2, 9}, {0, 1, 1, 3}, true, 2, 5},
        {"oblique and vertical", {0, 1, 1, 3}, {2, -9, 2, 9}, true, 2, 5},
        {"horizontal and oblique", {-9, 4, 9, 4}, {0, 0, 1, 2}, true, 2, 4},
        {"oblique and horizontal", {0, 0, 1, 2}, {-9, 4, 9, 4}, true, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double x = -99.0;
        double y = -99.0;
        EXPECT_EQ(c.a.LineIntersection(c.b, &x, &y), c.meets);
        // The outputs are compared only after a hit; what they hold after a miss is left open.
        if (c.meets) {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        }
    }
}

// A crossing has to lie inside both segments, and touching at an end is not enough: (3, 2)-(3, 8)
// starts on the horizontal y = 2 and gives false. The pairs of axis-parallel and oblique segments
// appear in both orders because only a.Crosses(b) is asked.
TEST(GeometrySegment, Crosses) {
    const struct {
        const char* name;
        Segment a;
        Segment b;
        bool crosses;
    } cases[] = {
        {"oblique cross", {0, 0, 10, 10}, {0, 10, 10, 0}, true},
        {"meeting point outside the other's x range", {0, 0, 10, 10}, {20, 0, 30, -10}, false},
        {"horizontal through vertical", {-10, 2, 10, 2}, {3, -5, 3, 5}, true},
        {"vertical through horizontal", {3, -5, 3, 5}, {-10, 2, 10, 2}, true},
        {"vertical beyond the horizontal's end", {-10, 2, 10, 2}, {20, -5, 20, 5}, false},
        {"horizontal beyond the vertical's end", {-10, 2, 10, 2}, {3, 5, 3, 10}, false},
        {"vertical ending on the horizontal", {3, 2, 3, 8}, {-10, 2, 10, 2}, false},
        {"parallel horizontals", {0, 2, 10, 2}, {0, 3, 10, 3}, false},
        {"parallel verticals", {2, 0, 2, 10}, {3, 0, 3, 10}, false},
        {"oblique through vertical", {0, 0, 10, 10}, {5, -1, 5, 20}, true},
        {"oblique line misses vertical", {0, 0, 10, 10}, {5, 6, 5, 20}, false},
        {"horizontal through oblique", {0, 5, 10, 5}, {0, 0, 10, 10}, true},
        {"vertical through oblique", {5, -10, 5, 10}, {0, 0, 10, 10}, true},
        {"oblique through horizontal", {0, 0, 10, 10}, {0, 5, 10, 5}, true},
        {"meeting at this segment's start", {5, 5, 10, 0}, {0, 0, 10, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Crosses(c.b), c.crosses);
    }
}
