/*
 * Checks the plane geometry helpers against small figures that can be worked out by hand: points
 * on segments, offsets to one side, crossings, rounding and scaled distances. Most cases sit at an
 * edge, such as a segment of no length, parallel lines or an empty polyline.
 */
#include "kernel/geoaccess/PlanarGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PlanarGeometry, PointOnSegment) {
    struct Case {
        double px, py, x1, y1, x2, y2;
        // Whether the segment ends at its two points. (15, 15) lies on the line through (0, 0) and
        // (10, 10) but past its end, so it matches only when this is false.
        bool bounded;
        int expected;
    } cases[] = {
        {5, 5, 0, 0, 10, 10, true, 1},
        {15, 15, 0, 0, 10, 10, true, 0},
        {15, 15, 0, 0, 10, 10, false, 1},
        {5, 6, 0, 0, 10, 10, false, 0},
        {0, 5, 0, 0, 0, 10, true, 1}, // vertical segment
        {0, 11, 0, 0, 0, 10, true, 0},
        {3, 3, 3, 3, 3, 3, true, 1}, // a point segment matches only its own point
        {3.0002, 3, 3, 3, 3, 3, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " on " << c.x1 << "," << c.y1
                                        << "-" << c.x2 << "," << c.y2);
        EXPECT_EQ(IsPointOnSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2, c.bounded), c.expected);
    }
}

TEST(PlanarGeometry, OffsetSignAndIntersection) {
    // Both start as 9, so an expected 0 shows that the function really stored it.
    double ox = 9, oy = 9;
    SegmentOffset(0, 0, 10, 0, false, 3, ox, oy);
    EXPECT_DOUBLE_EQ(ox, 0);
    EXPECT_DOUBLE_EQ(oy, 3);
    SegmentOffset(0, 0, 10, 0, true, 3, ox, oy);
    EXPECT_DOUBLE_EQ(oy, -3);
    // A segment of no length has no direction, and the answer is an offset of 0, 0.
    SegmentOffset(4, 4, 4, 4, true, 3, ox, oy);
    EXPECT_DOUBLE_EQ(ox, 0);
    EXPECT_DOUBLE_EQ(oy, 0);

    EXPECT_EQ(CrossSign(1, 0, 0, 1), 1);
    EXPECT_EQ(CrossSign(0, 1, 1, 0), -1);
    EXPECT_EQ(CrossSign(2, 4, 1, 2), 0);

    double x = 0, y = 0;
    EXPECT_EQ(IntersectLines(0, 0, 10, 0, 5, -1, 5, 1, x, y), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    // Parallel lines answer the start of the second line.
    EXPECT_EQ(IntersectLines(0, 0, 10, 0, 2, 3, 12, 3, x, y), -1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
}

TEST(PlanarGeometry, RoundsHalfAwayFromZero) {
    EXPECT_EQ(RoundAway(2.5), 3);
    EXPECT_EQ(RoundAway(-2.5), -3);
    EXPECT_EQ(RoundAway(2.49), 2);
    EXPECT_EQ(RoundAway(0.0), 0);
}

TEST(PlanarGeometry, OffsetPolyline) {
    const GridPoint two[] = {{0, 0}, {0, 0}, {10, 0}};
    // The repeated first point is dropped, so three points give two.
    EXPECT_EQ(OffsetPolyline(two, 3, 3, false), (std::vector<GridPoint>{{0, 3}, {10, 3}}));
    EXPECT_EQ(OffsetPolyline(two, 3, 3, true), (std::vector<GridPoint>{{0, -3}, {10, -3}}));

    const GridPoint single[] = {{7, 7}, {7, 7}};
    EXPECT_TRUE(OffsetPolyline(single, 2, 3, false).empty());
    EXPECT_TRUE(OffsetPolyline(nullptr, 0, 3, false).empty());

    // A left turn by 90 degrees, offset on the outer (right) side: the corner is cut by the
    // end of the first offset segment, a point on the bisector and the start of the second.
    const GridPoint turn[] = {{0, 0}, {100, 0}, {100, 100}};
    const std::vector<GridPoint> outer = OffsetPolyline(turn, 3, 10, true);
    // The bisector point lies 10 from the corner (100, 0), at 45 degrees: (107.07, -7.07), rounded
    // to (107, -7).
    const std::vector<GridPoint> expected = {{0, -10}, {100, -10}, {107, -7}, {110, 0}, {110, 100}};
    EXPECT_EQ(outer, expected);
}

TEST(PlanarGeometry, MercatorScaleAndScaledDistance) {
    EXPECT_NEAR(MercatorScale(20015087.0 / 4.809543), 1.0, 1e-12);
    EXPECT_LT(MercatorScale(20015087.0 / 4.809543 + 1000000), 1.0);

    // Without a scale function the answer is the squared distance, 9 + 16 = 25. With one it is the
    // real distance times the scale: 5 * 0.5 = 2.5.
    EXPECT_DOUBLE_EQ(ScaledDistance({3, 4}, {0, 0}, nullptr, false), 25.0);
    auto half = [](double) { return 0.5; };
    EXPECT_DOUBLE_EQ(ScaledDistance({3, 4}, {0, 0}, half, false), 2.5);
    // With the last argument true only the x difference is scaled: 4 * 0.5 = 2, and 2 * 2 + 3 * 3
    // = 13 under the root.
    EXPECT_DOUBLE_EQ(ScaledDistance({4, 3}, {0, 0}, half, true), std::sqrt(9.0 + 4.0));
}
