// Which polylines the route's drawing data takes as touching the drawn rectangle.

#include "routing/lister/results/RouteDrawGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

GeoRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GeoRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

TEST(RouteDrawGeometry, PolylineRectangleTest) {
    struct Case {
        std::string name;
        std::vector<POINT> line;
        bool touches;
    };
    // Top is the larger y, so this covers x 0 to 10 and y 0 to 10. The line from (-5,8) to (8,25)
    // rises 17 over 13 and is already at about y 14.5 where x is 0: its box meets the rectangle,
    // the line does not.
    const GeoRect rect = Rect(0, 10, 10, 0);
    const std::vector<Case> cases{
        {"a point inside", {{-20, -20}, {5, 5}, {30, 30}}, true},
        {"a crossing without a point inside", {{-5, 5}, {15, 5}}, true},
        {"a segment touching a corner", {{-5, 5}, {5, 15}}, true},
        {"a segment running along a side", {{-5, 10}, {15, 10}}, true},
        {"a one-point line inside", {{3, 3}}, true},
        {"a one-point line outside", {{30, 3}}, false},
        {"a box that meets but a line that misses", {{-5, 8}, {8, 25}}, false},
        {"a box that misses", {{20, 20}, {30, 25}}, false},
        {"collinear with a side but beyond it", {{20, 0}, {30, 0}}, false},
        {"no points", {}, false},
    };
    for (const Case& c : cases) {
        // With no points data() may be null, so the count has to decide before a point is read.
        EXPECT_EQ(rtg::PolylineTouchesRect(c.line.data(), c.line.size(), rect), c.touches)
            << c.name;
    }
    // This point would lie inside the rectangle above, so the false answer comes from GeoRect{}
    // being empty.
    const POINT inside{5, 5};
    EXPECT_FALSE(rtg::PolylineTouchesRect(&inside, 1, GeoRect{})); // an empty rectangle
}

} // namespace
