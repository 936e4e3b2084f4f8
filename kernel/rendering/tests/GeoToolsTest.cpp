/*
 * Checks line intersection, segment clipping and the choice of an end point inside a rectangle.
 * IntersectLines returns whether the lines meet and writes x and y through references;
 * ClipSegmentToRect adds nothing when the segment misses. Clipped points are compared in order,
 * which need not follow the direction of the segment.
 */
#include "kernel/rendering/GeoTools.h"

#include <gtest/gtest.h>

using geotools::GeoRect;
using geotools::IntPoint;

TEST(GeoTools, SlopesCloserThanTheToleranceAreParallel) {
    const geotools::Line a{0, 0, 1, 1.0};
    const geotools::Line b{0, 5, 1, 6.0005};
    double x = 0;
    double y = 0;
    EXPECT_FALSE(geotools::IntersectLines(a, b, x, y));
    // c has slope 2, so x = 2x + 5 gives x = -5, outside both segments: the lines are treated as
    // infinite.
    const geotools::Line c{0, 5, 1, 7.0};
    ASSERT_TRUE(geotools::IntersectLines(a, c, x, y));
    EXPECT_DOUBLE_EQ(x, -5.0);
    EXPECT_DOUBLE_EQ(y, -5.0);
}

TEST(GeoTools, ClipSegmentToRect) {
    const GeoRect rect{0, 0, 100, 100};
    struct Case {
        const char* name;
        IntPoint a;
        IntPoint b;
        std::vector<IntPoint> expected;
    };
    // Results are rounded to whole units: the crossing segment has y 32.5 at x 0 and 57.5 at x
    // 100, giving 33 and 58.
    const Case cases[] = {
        {"outside to inside", {-50, 25}, {50, 75}, {{0, 50}, {50, 75}}},
        {"crossing", {-50, 20}, {150, 70}, {{100, 58}, {0, 33}}},
        {"through a corner", {-10, -20}, {110, 220}, {{0, 0}, {50, 100}}},
        {"wholly outside", {-50, 20}, {-10, 80}, {}},
        {"horizontal, entering", {-10, 50}, {50, 50}, {{0, 50}, {50, 50}}},
        {"horizontal, crossing", {-10, 50}, {150, 50}, {{100, 50}, {0, 50}}},
        {"vertical, entering", {50, -10}, {50, 50}, {{50, 0}, {50, 50}}},
        {"vertical, crossing", {50, -100}, {50, 200}, {{50, 0}, {50, 100}}},
        {"vertical, beside", {150, -100}, {150, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntPoint> out;
        geotools::ClipSegmentToRect(rect, c.a, c.b, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(GeoTools, AxisParallelLinesMeetExactly) {
    double x = 0;
    double y = 0;
    ASSERT_TRUE(geotools::IntersectLines({0, 0, 100, 0}, {30, -5, 30, 80}, x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(geotools::IntersectLines({0, 0, 100, 0}, {0, 7, 50, 7}, x, y));
    EXPECT_FALSE(geotools::IntersectLines({4, 0, 4, 10}, {9, 0, 9, 10}, x, y));
}

TEST(GeoTools, InsideEndPointPrefersTheFirstPoint) {
    const GeoRect rect{100, 0, 0, 100}; // reversed: normalised on use
    // The edge counts as inside, as (100, 100) shows; with neither point inside the answer is (0,
    // 0).
    EXPECT_EQ(geotools::InsideEndPoint(rect, {5, 5}, {6, 6}), (IntPoint{5, 5}));
    EXPECT_EQ(geotools::InsideEndPoint(rect, {-5, 5}, {100, 100}), (IntPoint{100, 100}));
    EXPECT_EQ(geotools::InsideEndPoint(rect, {-5, 5}, {200, 5}), (IntPoint{0, 0}));
}
