#include "kernel/network/LinkerProjection.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kY = 5000000;

TEST(ShapeProjectionTest, LengthsAlongTheShapeAddUpAndTheHitPieceGivesTheHeading) {
    // An L: 1000 units east, then 1000 units north; the location sits 100 units off the
    // second piece.
    const std::vector<qorlib::CPointI> shape{{0, kY}, {1000, kY}, {1000, kY + 1000}};
    ShapeProjection projection;
    ASSERT_TRUE(ProjectOnShape(shape, {1100.0, kY + 400.0}, projection));
    EXPECT_EQ(projection.pieceIndex, 1);
    EXPECT_DOUBLE_EQ(projection.linkPoint.x, 1000.0);
    EXPECT_DOUBLE_EQ(projection.linkPoint.y, kY + 400.0);
    const double unit = LinkDistanceMetres({0.0, kY + 400.0}, {1, kY + 400});
    EXPECT_NEAR(projection.distance, 100 * unit, 0.05);
    const double total = LinkDistanceMetres({0.0, kY}, {1000, kY}) +
                         LinkDistanceMetres({1000.0, kY}, {1000, kY + 1000});
    EXPECT_NEAR(projection.lengthFromStart + projection.lengthToEnd, total, 0.01);
    EXPECT_GT(projection.lengthFromStart, projection.lengthToEnd);
    EXPECT_EQ(projection.pieceHeading, 180);
}

TEST(ShapeProjectionTest, AShapeOfOnePointCannotBeProjected) {
    ShapeProjection projection;
    EXPECT_FALSE(ProjectOnShape({{0, kY}}, {5.0, kY}, projection));
    EXPECT_FALSE(ProjectOnShape({}, {5.0, kY}, projection));
}

} // namespace
