// Point and rectangle in polygon through the geo tool, with the figures drawn near 0 and again
// shifted to Mercator metres near 20,000,000.

#include "kernel/tools/GeoTool.h"

#include "common/coord/PointArray.h"
#include "platform/com/ComPtr.h"

#include <vector>

namespace {

using Polygon = std::vector<POINT>;

const Polygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// A U open at the top: its notch x 4..6, y 2..10 runs down through the middle of the
// rectangle {2, 8, 8, 3}, whose corners all lie inside the U's arms, with no point of the U
// in it.
const Polygon kU = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}};

constexpr LONG kShift = 20'000'000;

Polygon Shifted(const Polygon& polygon, LONG by) {
    Polygon out = polygon;
    for (POINT& p : out) {
        p.x += by;
        p.y += by;
    }
    return out;
}

class GeoToolTest : public ::testing::TestWithParam<LONG> {
protected:
    bool ContainsPoint(const Polygon& polygon, LONG x, LONG y) {
        const Polygon p = Shifted(polygon, GetParam());
        VARIANT_BOOL answer = 1;
        EXPECT_EQ(m_tool->ContainsPoint(p.data(), static_cast<LONG>(p.size()), x + GetParam(),
                                        y + GetParam(), &answer),
                  S_OK);
        EXPECT_TRUE(answer == VARIANT_TRUE || answer == VARIANT_FALSE);
        return answer == VARIANT_TRUE;
    }
    bool ContainsRect(const Polygon& polygon, LONG left, LONG top, LONG right, LONG bottom) {
        const Polygon p = Shifted(polygon, GetParam());
        const LONG s = GetParam();
        VARIANT_BOOL answer = 1;
        EXPECT_EQ(m_tool->ContainsRectangle(p.data(), static_cast<LONG>(p.size()), left + s,
                                            top + s, right + s, bottom + s, &answer),
                  S_OK);
        return answer == VARIANT_TRUE;
    }

    ComPtr<kernel::CGeoTool> m_tool = MakeComObject<kernel::CGeoTool>();
};

TEST_P(GeoToolTest, PointInSquare) {
    const struct {
        LONG x, y;
        bool inside;
    } cases[] = {
        {5, 5, true},
        {10, 5, false}, // on the crossing abscissa of the right edge
        {0, 5, true},
        {5, 10, false}, // the top edge is horizontal, the side edges exclude their
                        // upper end
        {5, 0, true},   // the bottom edge's side ends count
        {-1, 5, false},
        {11, 5, false},
        {5, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(ContainsPoint(kSquare, c.x, c.y), c.inside);
    }
}

TEST_P(GeoToolTest, PointInU) {
    EXPECT_TRUE(ContainsPoint(kU, 2, 8));
    EXPECT_FALSE(ContainsPoint(kU, 5, 8)); // in the notch
    EXPECT_TRUE(ContainsPoint(kU, 5, 1));
    EXPECT_FALSE(ContainsPoint(kU, 5, 2)); // on the notch's floor, left of its right side
}

TEST_P(GeoToolTest, RectangleInPolygon) {
    const struct {
        const char* name;
        const Polygon* polygon;
        LONG left, top, right, bottom;
        bool inside;
    } cases[] = {
        {"inside the square", &kSquare, 2, 8, 8, 2, true},
        {"beyond the bounding box", &kSquare, 2, 8, 12, 2, false},
        {"the polygon's points on the rectangle", &kSquare, 0, 10, 10, 0, false},
        {"touching the right edge", &kSquare, 2, 8, 10, 2, false},
        {"the notch cuts through it", &kU, 2, 8, 8, 3, false},
        {"inside one arm", &kU, 1, 9, 3, 4, true},
        {"inside the base, under the notch", &kU, 1, 1, 9, 1, true},
        {"the notch's floor on it", &kU, 3, 4, 7, 2, false},
        {"across the outer edge", &kU, 1, 9, 3, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContainsRect(*c.polygon, c.left, c.top, c.right, c.bottom), c.inside);
    }
}

INSTANTIATE_TEST_SUITE_P(NearZeroAndInMercatorMetres, GeoToolTest,
                         ::testing::Values(LONG{0}, kShift, -kShift));

TEST(GeoTool, AnEmptyPolygonContainsNothing) {
    const ComPtr<kernel::CGeoTool> tool = MakeComObject<kernel::CGeoTool>();
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(tool->ContainsPoint(nullptr, 0, 0, 0, &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    answer = VARIANT_TRUE;
    EXPECT_EQ(tool->ContainsRectangle(nullptr, 0, 0, 0, 0, 0, &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    // Even the rectangle equal to the empty accumulator.
    const POINT none[1] = {};
    EXPECT_EQ(tool->ContainsRectangle(none, 0, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, &answer),
              S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
}

TEST(GeoTool, NullArgumentsGivePointerErrors) {
    const ComPtr<kernel::CGeoTool> tool = MakeComObject<kernel::CGeoTool>();
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_EQ(tool->ContainsPoint(kSquare.data(), 4, 1, 1, nullptr), E_POINTER);
    EXPECT_EQ(tool->ContainsPoint(nullptr, 4, 1, 1, &answer), E_POINTER);
    EXPECT_EQ(tool->ContainsRectangle(nullptr, 4, 1, 1, 1, 1, &answer), E_POINTER);
}

TEST(GeoRect, TheBoundingRectangleIsTheEmptyAccumulatorExtendedByEveryPoint) {
    GeoRect empty;
    EXPECT_EQ(empty, (GeoRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(CPointArray().GetBoundingRect(), empty);
    const POINT points[] = {{3, -2}, {-5, 7}, {1, 1}};
    const GeoRect box = CPointArray(points, 3).GetBoundingRect();
    EXPECT_EQ(box, (GeoRect{-5, 7, 3, -2}));
    EXPECT_FALSE(box.IsEmpty());
}

} // namespace
