#include "common/coord/MercatorGrid.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(MercatorGrid, ScaleToMercatorOriginTruncatesTowardZero) {
    struct Case {
        int32_t grid;
        int32_t mercator;
    };
    // -1 gives a negative product that is truncated, not rounded half up.
    constexpr std::array<Case, 5> kCases{
        {{0, -20015087}, {1, -20015082}, {4161536, -1}, {8323072, 20015086}, {-1, -20015091}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(coord::ScaleToMercatorOrigin(c.grid), c.mercator);
    }
}

TEST(MercatorGrid, RectangleConvertsBothCorners) {
    GeoRect rect{0, 8323072, 4161536, 1};
    coord::ScaleRectToMercatorOrigin(rect);
    EXPECT_EQ(rect, (GeoRect{-20015087, 20015086, -1, -20015082}));
}

TEST(MercatorGrid, MercatorToGridWrapsWestOfTheDateLine) {
    struct Case {
        POINT mercator;
        POINT grid;
    };
    constexpr std::array<Case, 3> kCases{{{{-20015087, 0}, {0, 4161536}},
                                          {{-20015088, 0}, {8323072, 4161536}},
                                          {{-1, 20015086}, {4161536, 8323072}}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mercator.x);
        POINT p = c.mercator;
        coord::MercatorToGrid(p);
        EXPECT_EQ(p.x, c.grid.x);
        EXPECT_EQ(p.y, c.grid.y);
    }
}

} // namespace
