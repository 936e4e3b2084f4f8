#include "kernel/geoaccess/GeoPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using qorlib::CPointF;
using qorlib::CPointI;

TEST(GeoPredicates, RectangleAndPolygonInsideTests) {
    const GeoRectF rect{0, 10, 10, 0};
    EXPECT_TRUE(PointInRect({10, 5}, rect)); // right border
    EXPECT_TRUE(PointInRect({0, 0}, rect));
    EXPECT_FALSE(PointInRect({11, 5}, rect));

    // A triangle with a horizontal lower edge at y = 0 and its apex at y = 10.
    const CPointF triangle[] = {{0, 0}, {10, 0}, {5, 10}};
    EXPECT_TRUE(PointInPolygonF({5, 0}, triangle, 3));   // on the lower vertices' y: counted
    EXPECT_FALSE(PointInPolygonF({5, 10}, triangle, 3)); // at the upper vertex: not counted
    EXPECT_FALSE(PointInPolygonF({5, 5}, triangle, 0));

    const int32_t side = 100000;
    const CPointF squareF[] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    const CPointI squareI[] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    const CPointI probes[] = {{0, 0},       {side, side}, {side / 2, side / 2}, {-1, 5},
                              {side, 5},    {5, side},    {side - 1, side - 1}, {1, 0},
                              {side + 1, 1}};
    for (const CPointI& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(PointInPolygon(p, squareI, 4), PointInPolygonF(p, squareF, 4));
    }
    EXPECT_TRUE(PointInPolygon({side / 2, side / 2}, squareI, 4));
}

TEST(GeoPredicates, MeetingTests) {
    const GeoRectF rect{0, 10, 10, 0};
    struct Case {
        std::vector<CPointI> line;
        bool meets;
    } cases[] = {
        {{{100, 10}, {200, 10}}, false}, // on the top edge's line, far to its right
        {{{0, -50}, {0, -20}}, false},   // on the left edge's line, far below
        {{{-5, 10}, {20, 10}}, true},    // along the top edge, both ends outside
        {{{10, -5}, {10, 0}}, true},     // on the right edge's line, touching its corner
        {{{-5, 5}, {15, 5}}, true},      // crossing without a point inside
        {{{-5, 20}, {-5, 30}}, false},   // away
        {{{5, 5}}, true},                // one point inside
        {{{11, 0}, {20, -9}}, false},    // close, not touching
        {{{10, 11}, {11, 10}}, false},   // past the corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.front().x << "," << c.line.front().y);
        EXPECT_EQ(PolylineMeetsRect(c.line.data(), static_cast<uint32_t>(c.line.size()), rect),
                  c.meets);
    }
    const CPointF lineF[] = {{-1.5, 5}, {20, 5}};
    EXPECT_TRUE(PolylineFMeetsRect(lineF, 2, rect));

    // Ellipse 10 x 2: a segment 1.5 above the centre with both ends outside.
    const CPointI passing[] = {{-20, 1}, {20, 2}}; // y 1.5 at x 0
    EXPECT_FALSE(PointInEllipse(passing[0], {0, 0}, 10, 2));
    EXPECT_TRUE(PolylineMeetsEllipse(passing, 2, {0, 0}, 10, 2));
    const CPointI above[] = {{-20, 3}, {20, 3}};
    EXPECT_FALSE(PolylineMeetsEllipse(above, 2, {0, 0}, 10, 2));
    const CPointI tall[] = {{1, -20}, {2, 20}}; // b > a stretches x
    EXPECT_TRUE(PolylineMeetsEllipse(tall, 2, {0, 0}, 2, 10));
    EXPECT_TRUE(PointFInEllipse({10, 0}, {0, 0}, 10, 2)); // on the ellipse

    const CPointF polygon[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const CPointI crossing[] = {{-5, 5}, {15, 5}};
    EXPECT_TRUE(PolylineMeetsPolygon(crossing, 2, polygon, 4));
    const CPointI alongFar[] = {{20, 0}, {30, 0}}; // on the line of the bottom edge only
    EXPECT_FALSE(PolylineMeetsPolygon(alongFar, 2, polygon, 4));
    const CPointI single[] = {{-5, 5}};
    EXPECT_FALSE(PolylineMeetsPolygon(single, 1, polygon, 4));

    // An area enclosing the rectangle meets it through the corner test.
    const CPointI outline[] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    EXPECT_TRUE(AreaMeetsRect(outline, 4, rect));
    const CPointI far[] = {{50, 50}, {60, 50}, {60, 60}};
    EXPECT_FALSE(AreaMeetsRect(far, 3, rect));

    const GeoRectF swapped = NormalizeRect({10, 0, 0, 10});
    EXPECT_EQ(swapped.left, 0);
    EXPECT_EQ(swapped.top, 10);
    EXPECT_EQ(swapped.right, 10);
    EXPECT_EQ(swapped.bottom, 0);
}

TEST(GeoPredicates, Distances) {
    const double equator = 20015087.0 / 4.809543;
    EXPECT_NEAR(UnitLengthAtY(equator), 4.809543, 1e-9);
    EXPECT_LT(UnitLengthAtY(equator + 1000000), 4.809543);
    EXPECT_DOUBLE_EQ(MetresPerUnit(equator), UnitLengthAtY(equator));

    // Squared without a scale function.
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 5}, {-10, 0, 10, 0}, nullptr, nullptr, false), 25.0);
    EXPECT_DOUBLE_EQ(DistancePointToPoint({3, 4}, {0, 0}, nullptr, false), 25.0);
    EXPECT_DOUBLE_EQ(DistanceToRect({0, 10, 10, 0}, {13, 14}, nullptr, false), 25.0);
    EXPECT_DOUBLE_EQ(DistanceToRect({0, 10, 10, 0}, {3, 4}, nullptr, false), 0.0);

    // Scaled: s * length, and with the flag only x scaled.
    const ScaleFunction half = [](double) { return 0.5; };
    EXPECT_DOUBLE_EQ(DistancePointToPoint({3, 4}, {0, 0}, half, false), 2.5);
    EXPECT_DOUBLE_EQ(DistancePointToPoint({4, 3}, {0, 0}, half, true), std::sqrt(9.0 + 4.0));
    CPointF nearest;
    EXPECT_DOUBLE_EQ(DistanceToSegment({4, 3}, {0, 0, 0, 10}, &nearest, half, true), 2.0);
    EXPECT_DOUBLE_EQ(nearest.x, 0.0);
    EXPECT_DOUBLE_EQ(nearest.y, 3.0);

    const CPointI one[] = {{1, 1}};
    EXPECT_EQ(DistanceToPolyline({0, 0}, one, 1, nullptr, nullptr, nullptr, false),
              std::numeric_limits<double>::max());
    const CPointI twoEqual[] = {{3, 4}, {3, 4}};
    int32_t index = -1;
    EXPECT_DOUBLE_EQ(DistanceToPolyline({0, 0}, twoEqual, 2, &nearest, &index, nullptr, false),
                     25.0);
    EXPECT_EQ(index, 0);
    // The first of equal segments wins.
    const CPointI vee[] = {{-5, 5}, {0, 3}, {5, 5}};
    EXPECT_DOUBLE_EQ(DistanceToPolyline({0, 0}, vee, 3, &nearest, &index, nullptr, false), 9.0);
    EXPECT_EQ(index, 0);
    NearestPointOnSegment({7, 7}, {1, 1, 1, 1}, nearest);
    EXPECT_EQ(nearest, (CPointF{7, 7}));
}
