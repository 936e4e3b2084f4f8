/*
 * Checks the integer geometry of point arrays and rectangles: the distance from a point to a
 * figure or a rectangle, the outcodes of a point against a screen rectangle, and whether a polygon
 * contains a point or a whole rectangle. The figure distances run as one parameterised test over a
 * list of named cases; the others call the functions directly. The last tests use coordinates from
 * INT_MIN to INT_MAX, where differences and products outgrow their usual types.
 */
#include "common/coord/PointArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

struct DistanceCase {
    // Becomes part of the test's name, so it must be unique in the list and consist of letters and
    // digits.
    const char* name;
    std::vector<POINT> points;
    // A closed figure also has an inside: a point there is at distance 0 and gets no nearest
    // point. The same points taken as open are just a line.
    bool closed;
    POINT p;
    int32_t distance;
    POINT nearest; // {-99, -99}: not written
};

// Put into nearest before the call and expected again where nothing may be written.
const POINT kUntouched{-99, -99};

class Distances : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(Distances, ToTheFigureWithTheNearestPoint) {
    const auto& c = GetParam();
    const CPointArray figure(c.points.data(), static_cast<int32_t>(c.points.size()));
    POINT nearest = kUntouched;
    EXPECT_EQ(figure.DistanceToPoint(c.p, c.closed, &nearest), c.distance);
    EXPECT_EQ(nearest.x, c.nearest.x);
    EXPECT_EQ(nearest.y, c.nearest.y);
}

const std::vector<POINT> kSegment{{0, 0}, {10, 0}};
const std::vector<POINT> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// In InsideOpen, (5,6) is 6 from the edge at y 0, 5 from the one at x 10 and 4 from the one at y
// 10, hence (5,10). BeyondTheEnd measures to the end point: the root of 25 + 16 is 6.4, given as
// 6. EqualPoints is an edge of length zero, which has no direction to project on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Distances,
    ::testing::Values(DistanceCase{"Empty", {}, true, {1, 1}, INT32_MAX, kUntouched},
                      DistanceCase{"InsideClosed", kSquare, true, {5, 5}, 0, kUntouched},
                      DistanceCase{"InsideOpen", kSquare, false, {5, 6}, 4, {5, 10}},
                      DistanceCase{"Perpendicular", kSegment, false, {5, 3}, 3, {5, 0}},
                      DistanceCase{"BeyondTheEnd", kSegment, false, {15, 4}, 6, {10, 0}},
                      DistanceCase{"BeforeTheStart", kSegment, false, {-3, 4}, 5, {0, 0}},
                      DistanceCase{"EqualPoints", {{3, 4}, {3, 4}}, false, {0, 0}, 5, {3, 4}},
                      DistanceCase{"OutsideSquare", kSquare, true, {20, 5}, 10, {10, 5}}),
    [](const auto& param) { return std::string(param.param.name); });

// The rectangle covers 0 to 10 both ways. (13,14) is 3 and 4 beyond its corner, which gives 5; a
// point on the border is at distance 0.
TEST(RectDistance, InsideOnTheBorderAndOutside) {
    const GeoRect r{0, 10, 10, 0};
    EXPECT_EQ(RectDistance(r, {13, 14}), 5);
    EXPECT_EQ(RectDistance(r, {10, 5}), 0);
    EXPECT_EQ(RectDistance(r, {5, 5}), 0);
    EXPECT_EQ(RectDistance(r, {5, -7}), 7);
}

TEST(ScreenRect, BoundingRectAndOutcodes) {
    const CPointArray empty;
    const RECT none = empty.GetScreenBoundingRect();
    // With no points the bounds are inside out, the left side at the largest value and the bottom
    // at the smallest, so the result cannot be mistaken for a real rectangle.
    EXPECT_EQ(none.left, INT32_MAX);
    EXPECT_EQ(none.bottom, INT32_MIN);
    const RECT r{0, 0, 10, 10};
    // Each side has its own bit: 1 left, 2 right, 4 below the bottom, 8 above the top, with y
    // growing downwards. A corner region adds two of them, so (-1,-1) gives 1 + 8 = 9, and the
    // border itself gives 0.
    EXPECT_EQ(ScreenOutcode(r, {-1, 5}), 1);
    EXPECT_EQ(ScreenOutcode(r, {11, 5}), 2);
    EXPECT_EQ(ScreenOutcode(r, {5, 11}), 4);
    EXPECT_EQ(ScreenOutcode(r, {5, -1}), 8);
    EXPECT_EQ(ScreenOutcode(r, {10, 10}), 0);
    EXPECT_EQ(ScreenOutcode(r, {-1, -1}), 9);
}

TEST(ScreenRect, ContainedOnlyWhollyInside) {
    const std::vector<POINT> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const CPointArray polygon(square.data(), 4);
    EXPECT_TRUE(polygon.ContainsScreenRect({10, 10, 20, 20}));
    EXPECT_FALSE(polygon.ContainsScreenRect({0, 0, 20, 20}));    // a vertex on its border
    EXPECT_FALSE(polygon.ContainsScreenRect({90, 90, 110, 95})); // beyond the box
    // A notch reaching into the rectangle from above.
    const std::vector<POINT> notched{{0, 0},   {40, 0},    {50, 15}, {60, 0},
                                     {100, 0}, {100, 100}, {0, 100}};
    const CPointArray withNotch(notched.data(), 7);
    // All four corners of this rectangle lie in the polygon: at x 45 and 55 the notch ends at y
    // 7.5, above the rectangle's top at 10. Testing corners alone would accept it; the notch's tip
    // (50,15) is what rules it out.
    EXPECT_FALSE(withNotch.ContainsScreenRect({45, 10, 55, 20})); // a vertex inside
    EXPECT_FALSE(withNotch.ContainsScreenRect({30, 5, 70, 20}));  // an edge through it
    EXPECT_TRUE(withNotch.ContainsScreenRect({30, 30, 70, 40}));
}

// The crossing of an edge over the whole range with the rectangle's top line: the product of
// the two differences needs more than 64 bits.
TEST(ScreenRect, ContainedInAPolygonOverTheWholeRange) {
    // The long side runs where x + y = -1. The first rectangle sits at the right-angled corner;
    // the second is inside the bounding box but far beyond the long side.
    const std::vector<POINT> triangle{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    const CPointArray polygon(triangle.data(), 3);
    EXPECT_TRUE(
        polygon.ContainsScreenRect({INT_MIN + 10, INT_MIN + 10, INT_MIN + 20, INT_MIN + 20}));
    EXPECT_FALSE(
        polygon.ContainsScreenRect({INT_MAX - 20, INT_MAX - 20, INT_MAX - 10, INT_MAX - 10}));
}

// A polygon over the whole coordinate range (a host's "everything" area): the crossing test
// stays exact where its product no longer fits 64 bits.
TEST(PolygonContains, PointsOfAPolygonOverTheWholeRange) {
    const std::vector<POINT> triangle{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    const CPointArray polygon(triangle.data(), 3);
    // Inside means that x + y does not exceed -1. Here the sum is -2, a hair within the long side;
    // (0, INT_MAX - 1) is far outside, and (-10,-10) gives -20.
    EXPECT_TRUE(PolygonContainsPoint(polygon, INT_MIN, INT_MAX - 1));
    EXPECT_FALSE(PolygonContainsPoint(polygon, 0, INT_MAX - 1));
    EXPECT_TRUE(PolygonContainsPoint(polygon, -10, -10));
}

} // namespace
