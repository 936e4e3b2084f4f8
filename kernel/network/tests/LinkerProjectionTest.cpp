/*
 * Tests how a location is projected on a segment's shape. GetSegmentShape supplies the points,
 * either the stored line moved by the tile origin or the two end nodes; ProjectOnShape finds the
 * nearest piece, the foot point and the lengths to both ends; ProjectOnSegment joins the two and
 * adds the heading test.
 */
#include "kernel/network/LinkerProjection.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kY = 5000000;

TEST(ShapeProjectionTest, LengthsAlongTheShapeAddUpAndTheHitPieceGivesTheHeading) {
    // An L: 1000 units east, then 1000 units north; the location sits 100 units off the
    // second piece.
    const std::vector<qorlib::CPointI> shape{{0, kY}, {1000, kY}, {1000, kY + 1000}};
    ShapeProjection projection;
    // The foot point is (1000, kY + 400) on the second piece, so 1400 units lie before it and 600
    // after it.
    ASSERT_TRUE(ProjectOnShape(shape, {1100.0, kY + 400.0}, projection));
    EXPECT_EQ(projection.pieceIndex, 1);
    EXPECT_DOUBLE_EQ(projection.linkPoint.x, 1000.0);
    EXPECT_DOUBLE_EQ(projection.linkPoint.y, kY + 400.0);
    // Metres per unit depend on the row, so the length of one unit is measured at the foot point's
    // own y. The location is 100 such units away.
    const double unit = LinkDistanceMetres({0.0, kY + 400.0}, {1, kY + 400});
    EXPECT_NEAR(projection.distance, 100 * unit, 0.05);
    const double total = LinkDistanceMetres({0.0, kY}, {1000, kY}) +
                         LinkDistanceMetres({1000.0, kY}, {1000, kY + 1000});
    EXPECT_NEAR(projection.lengthFromStart + projection.lengthToEnd, total, 0.01);
    EXPECT_GT(projection.lengthFromStart, projection.lengthToEnd);
    // A piece along which y grows has heading 180; one along which x grows has 90, as in the
    // heading test below.
    EXPECT_EQ(projection.pieceHeading, 180);
}

TEST(ShapeProjectionTest, AShapeOfOnePointCannotBeProjected) {
    ShapeProjection projection;
    // One point makes no piece to project on, and neither does an empty shape.
    EXPECT_FALSE(ProjectOnShape({{0, kY}}, {5.0, kY}, projection));
    EXPECT_FALSE(ProjectOnShape({}, {5.0, kY}, projection));
}

SegmentShapeSource StraightSegment() {
    SegmentShapeSource source;
    source.startNode = {0, kY};
    source.endNode = {1000, kY};
    source.tileNumber = 4711;
    return source;
}

TEST(SegmentShapeTest, FoundLineIsMovedByTheTileOriginAndAMissingOneFallsBackToTheNodes) {
    const std::vector<qorlib::CPointI> line{{0, 0}, {10, 20}, {30, 0}};
    SegmentShapeSource source = StraightSegment();
    source.shapeExpected = true;
    source.line = &line;
    // The origin is added to each point: (10, 20) becomes (110, kY + 20).
    source.tileOrigin = {100, kY};
    const std::vector<qorlib::CPointI> moved{{100, kY}, {110, kY + 20}, {130, kY}};
    EXPECT_EQ(GetSegmentShape(source), moved);

    const std::vector<qorlib::CPointI> nodes{{0, kY}, {1000, kY}};
    const struct {
        bool expected;
        bool warned;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new log for each case keeps the first case's warning out of the second.
        TempTree tree;
        LogCapture log(tree);
        source.line = nullptr;
        source.shapeExpected = c.expected;
        // The tile origin is still set from above, yet the node positions come back unmoved.
        // shapeExpected changes only whether a warning is logged, not the shape.
        EXPECT_EQ(GetSegmentShape(source), nodes);
        if (log.Active()) {
            EXPECT_EQ(log.Contains("Polygon not found for segment in tile 4711"), c.warned);
        }
    }
}

TEST(SegmentShapeTest, HeadingTestByDirectionModeWhenOnlyTheReverseHeadingMatches) {
    // The segment runs east (heading 90); the location heads west.
    LinkerParameter parameters;
    parameters.HeadingTolerance = 10;
    const struct {
        int32_t mode;
        bool passes;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ShapeProjection projection;
        // The starting value 7 shows that the call writes the value itself, also when the heading
        // test fails.
        int16_t info = 7;
        EXPECT_EQ(ProjectOnSegment(StraightSegment(), {400.0, kY + 50.0}, parameters, true, 270,
                                   c.mode, projection, info),
                  c.passes);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(projection.pieceHeading, 90);
    }
    // No location heading, or restrictions off: no heading test.
    ShapeProjection projection;
    int16_t info = 7;
    // Mode 1 failed above with heading 270. It passes here because -1 stands for no heading, which
    // info reports as -1.
    EXPECT_TRUE(ProjectOnSegment(StraightSegment(), {400.0, kY + 50.0}, parameters, true, -1, 1,
                                 projection, info));
    EXPECT_EQ(info, -1);
    EXPECT_TRUE(ProjectOnSegment(StraightSegment(), {400.0, kY + 50.0}, parameters, false, 270, 1,
                                 projection, info));
    EXPECT_GT(projection.lengthFromStart, 0.0);
}

} // namespace
