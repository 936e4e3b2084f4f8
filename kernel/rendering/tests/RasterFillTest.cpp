#include <gtest/gtest.h>

#include <cmath>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/tests/RasterCanvas.h"

using namespace rastertest;

namespace {

// Rows of a filled shape as {row, first column, last column}.
struct RowSpan {
    int32_t row, left, right;
};

void ExpectRows(const Canvas& c, int32_t top, int32_t bottom, const std::vector<RowSpan>& rows) {
    const auto b = c.Bounds();
    EXPECT_EQ(b.top, top);
    EXPECT_EQ(b.bottom, bottom);
    for (const RowSpan& r : rows) {
        EXPECT_EQ(c.Runs(r.row), (Runs{{r.left, r.right}})) << "row " << r.row;
    }
}

} // namespace

TEST(RasterFill, RectanglesAndRoundRectangles) {
    Canvas c;
    c.core->FillRect({2, 3}, {4, 2});
    EXPECT_EQ(c.Drawn(), Block(2, 3, 5, 4));

    Canvas clipped(8, 8);
    clipped.core->SetRasterOp(ropInvert);
    clipped.core->FillRect({-2, 6}, {4, 10});
    EXPECT_EQ(clipped.Drawn(), Block(0, 6, 1, 7));

    Canvas round;
    round.core->FillRoundRect({4, 4}, {16, 10}, 3);
    ExpectRows(
        round, 4, 14,
        {{4, 6, 17}, {14, 6, 17}, {5, 5, 18}, {13, 5, 18}, {6, 4, 19}, {9, 4, 19}, {12, 4, 19}});
}

TEST(RasterFill, CirclesOfBothParities) {
    struct Case {
        int32_t d;
        int32_t top, bottom;
        std::vector<RowSpan> rows;
    };
    const Case cases[] = {
        {4, 14, 18, {{14, 15, 17}, {18, 15, 17}, {15, 14, 18}, {16, 14, 18}, {17, 14, 18}}},
        {5,
         14,
         19,
         {{14, 15, 16}, {19, 15, 16}, {15, 14, 17}, {18, 14, 17}, {16, 13, 18}, {17, 13, 18}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        Canvas c;
        c.core->FillCircle({16, 16}, k.d);
        ExpectRows(c, k.top, k.bottom, k.rows);
    }
    // The general path (here Blend) is symmetric about row y and leaves out each span's
    // right end; every pixel is written once.
    Canvas general;
    general.core->SetRasterOp(ropBlend);
    general.core->SetTransparency(7);
    general.core->FillCircle({16, 16}, 4);
    ExpectRows(general, 14, 18, {{14, 15, 16}, {16, 14, 17}, {18, 15, 16}});
}

TEST(RasterFill, Ellipse) {
    Canvas c;
    c.core->FillEllipse({16, 16}, {6, 4});
    ExpectRows(c, 12, 20, {{12, 14, 17}, {20, 14, 17}, {15, 10, 21}, {16, 10, 21}, {17, 10, 21}});
}

TEST(RasterFill, SquarePolygonLeavesOutRightAndBottomEdges) {
    const RasterPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Canvas c;
    c.core->FillPolygon(square, 4, nullptr);
    EXPECT_EQ(c.Drawn(), Block(0, 0, 9, 9));
}

TEST(RasterFill, StarIsFilledEvenOdd) {
    // A pentagram through the points of a circle of radius 12, every second point.
    std::vector<RasterPoint> star;
    for (int i = 0; i < 5; ++i) {
        const double angle = (-90.0 + 144.0 * i) * 3.14159265358979 / 180.0;
        star.push_back({static_cast<int32_t>(std::lround(16 + 12 * std::cos(angle))),
                        static_cast<int32_t>(std::lround(16 + 12 * std::sin(angle)))});
    }
    Canvas c;
    c.core->FillPolygon(star.data(), 5, nullptr);
    EXPECT_EQ(c.At(16, 16), 0u);  // the centre pentagon
    EXPECT_EQ(c.At(16, 7), kPen); // the top point
    EXPECT_EQ(c.At(8, 13), kPen); // the left point's arm
}

TEST(RasterFill, CombOfManyTeethFillsEachToothAndNoGap) {
    // 32 teeth two columns wide, two apart, rows 0 to 9, on a back from row 10 down: each of
    // the top rows crosses 64 edges, met right to left as the outline runs.
    constexpr int32_t kTeeth = 32;
    std::vector<RasterPoint> comb{{4 * kTeeth, 31}};
    for (int32_t t = kTeeth - 1; t >= 0; --t) {
        comb.push_back({4 * t + 4, 10});
        comb.push_back({4 * t + 2, 10});
        comb.push_back({4 * t + 2, 0});
        comb.push_back({4 * t, 0});
    }
    comb.push_back({0, 31});
    Canvas c(4 * kTeeth, 32);
    c.core->FillPolygon(comb.data(), static_cast<uint16_t>(comb.size()), nullptr);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 4 * kTeeth; ++x) {
            const bool inside = y < 10 ? x % 4 < 2 : y < 31;
            wrong += (c.At(x, y) == kPen) != inside ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RasterFill, PolygonsAreClippedWithoutDistortion) {
    const RasterPoint left[] = {{-30, 2}, {-5, 2}, {-5, 20}};
    Canvas c;
    c.core->FillPolygon(left, 3, nullptr);
    EXPECT_TRUE(c.Drawn().empty());

    // Its edge from (-10, 0) to (10, 20) crosses x = 0 exactly at row 10; the part on the
    // surface is what a surface shifted by 16 columns shows.
    const RasterPoint straddling[] = {{-10, 0}, {10, 20}, {20, 20}, {20, 0}};
    Canvas clipped;
    clipped.core->FillPolygon(straddling, 4, nullptr);
    RasterPoint shifted[4];
    for (int i = 0; i < 4; ++i) {
        shifted[i] = {straddling[i].x + 16, straddling[i].y};
    }
    Canvas whole(64, 32);
    whole.core->FillPolygon(shifted, 4, nullptr);
    PointSet expected;
    for (const auto& [x, y] : whole.Drawn()) {
        if (x >= 16 && x < 48) {
            expected.insert({x - 16, y});
        }
    }
    EXPECT_EQ(clipped.Drawn(), expected);

    // Crossings are interpolated in 10-bit fixed point: exact here, where the crossing lies
    // half-way along each cut edge.
    const RasterPoint huge[] = {{-1000, -1000}, {1000, -1000}, {1000, 1000}};
    Canvas big(16, 16);
    big.core->FillPolygon(huge, 3, nullptr);
    EXPECT_EQ(big.At(15, 0), kPen); // above the diagonal
    EXPECT_EQ(big.At(0, 15), 0u);
}

namespace {

// A triangle (2, 2), (28, 2), (2, 28) with its long edge split into n - 2 equal steps.
std::vector<RasterPoint> SplitTriangle(int32_t n) {
    std::vector<RasterPoint> points{{2, 2}, {28, 2}};
    for (int32_t i = 1; i <= n - 2; ++i) {
        const int32_t t = 26 * i / (n - 2);
        points.push_back({28 - t, 2 + t});
    }
    points.back() = {2, 28};
    return points;
}

size_t CountNot(const Canvas& c, uint32_t a, uint32_t b) {
    size_t count = 0;
    for (uint32_t p : c.pixels) {
        count += (p != a && p != b) ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(RasterFill, PolygonPathsBySize) {
    for (int32_t n : {4999, 5000}) {
        SCOPED_TRACE(n);
        const std::vector<RasterPoint> points = SplitTriangle(n);
        Canvas c;
        c.core->SetAntiAliasing(1);
        c.core->FillPolygon(points.data(), static_cast<uint16_t>(n), nullptr);
        EXPECT_EQ(c.At(5, 5), kPen);
        EXPECT_EQ(c.At(27, 27), 0u);
        // Only the clipped path blends its diagonal edge.
        EXPECT_EQ(CountNot(c, 0, kPen) > 0, n < 5000);
    }
    // The large path is not clipped: spans are cut to the surface columns.
    std::vector<RasterPoint> wide = SplitTriangle(5000);
    for (RasterPoint& p : wide) {
        p.x = p.x * 100000 - 1000000;
        p.y = p.y * 100000 - 1000000;
    }
    Canvas c;
    c.core->FillPolygon(wide.data(), 5000, nullptr);
    EXPECT_EQ(c.Drawn(), Block(0, 0, 31, 31));
}

TEST(RasterFill, ClippingThatWouldOverflowItsTableDrawsNothing) {
    // 4999 points zigzagging across x = 0: the first pass would need about 7500 points.
    std::vector<RasterPoint> zigzag;
    for (int32_t i = 0; i < 4999; ++i) {
        zigzag.push_back({(i % 2) == 0 ? -1 : 1, i % 30});
    }
    Canvas c;
    c.core->FillPolygon(zigzag.data(), 4999, nullptr);
    EXPECT_TRUE(c.Drawn().empty());
}

TEST(RasterFill, PatternIsTiledFromTheSurfaceOrigin) {
    // A 3 x 2 pattern with distinct pixels and one transparent colour.
    const uint32_t cells[] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006};
    const uint8_t transparentRgb[3] = {0x00, 0x00, 0x05};
    FillPattern pattern;
    pattern.pixels = cells;
    pattern.width = 3;
    pattern.height = 2;
    for (int32_t offset : {0, 7}) {
        SCOPED_TRACE(offset);
        const RasterPoint box[] = {
            {offset, offset}, {offset + 9, offset}, {offset + 9, offset + 9}, {offset, offset + 9}};
        Canvas c;
        c.Fill(0x00FFFFFF);
        c.core->FillPolygon(box, 4, &pattern);
        EXPECT_EQ(c.At(offset + 4, offset + 3), cells[((offset + 3) % 2) * 3 + (offset + 4) % 3]);
        EXPECT_EQ(c.At(offset, offset), cells[(offset % 2) * 3 + offset % 3]);
        pattern.transparent = transparentRgb;
        c.Fill(0x00FFFFFF);
        c.core->FillPolygon(box, 4, &pattern);
        for (int32_t y = offset; y < offset + 9; ++y) {
            for (int32_t x = offset; x < offset + 9; ++x) {
                const uint32_t cell = cells[(y % 2) * 3 + x % 3];
                ASSERT_EQ(c.At(x, y), cell == 5 ? 0x00FFFFFFu : cell) << x << "," << y;
            }
        }
        pattern.transparent = nullptr;
    }
}

TEST(RasterFill, SpanRulesByRasterOperation) {
    const uint32_t cells[] = {0x00808080};
    FillPattern pattern;
    pattern.pixels = cells;
    pattern.width = 1;
    pattern.height = 1;
    const RasterPoint box[] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}};
    struct Case {
        uint8_t mode;
        const FillPattern* pattern;
        uint32_t expected;
    };
    const Case cases[] = {
        {ropCopy, nullptr, kPen},
        {ropInvert, nullptr, 0x00FFFFFF ^ 0x00102030},
        {ropInvert, &pattern, 0x00808080}, // Invert with a pattern copies it
        {ropBlend, nullptr, RasterCore::Blend(0x00102030, kPen, 9)},
        {ropBlend, &pattern, RasterCore::Blend(0x00102030, 0x00808080, 9)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.mode) << (k.pattern ? " pattern" : ""));
        Canvas c;
        c.Fill(0x00102030);
        c.core->SetRasterOp(k.mode);
        c.core->SetTransparency(9);
        c.core->FillPolygon(box, 4, k.pattern);
        EXPECT_EQ(c.At(1, 1), k.expected);
        EXPECT_EQ(c.At(2, 1), k.expected);
        EXPECT_EQ(c.At(3, 1), 0x00102030u);
    }
}

TEST(RasterFill, DrawPixelsAnchorsAndTransparency) {
    std::vector<uint32_t> block(25);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = 0x00010000 + static_cast<uint32_t>(i);
    }
    struct Case {
        uint8_t flags;
        RasterPoint first;
    };
    const Case cases[] = {
        {34, {8, 8}}, {0, {10, 10}}, {4 | 16, {5, 5}}, {2 | 16, {8, 5}}, {4 | 32, {5, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.flags));
        Canvas c;
        c.core->SetAnchorFlags(k.flags);
        c.core->DrawPixels({10, 10}, block.data(), 5, 5, nullptr);
        EXPECT_EQ(c.At(k.first.x, k.first.y), block[0]);
        EXPECT_EQ(c.At(k.first.x + 4, k.first.y + 4), block[24]);
        EXPECT_EQ(c.Drawn().size(), 25u);
    }
    // Transparent pixels are left out; blocks at the edge are cut; Blend blends.
    const uint8_t transparent[3] = {0x01, 0x00, 0x06}; // the value of block[6]
    Canvas c(8, 8);
    c.core->SetAnchorFlags(0);
    c.core->DrawPixels({-1, 5}, block.data(), 5, 5, transparent);
    EXPECT_EQ(c.At(0, 5), block[1]);
    EXPECT_EQ(c.At(0, 6), 0u); // block[6]
    EXPECT_EQ(c.Drawn().size(), 4u * 3u - 1u);
    c.core->SetRasterOp(ropBlend);
    c.core->SetTransparency(100);
    c.core->DrawPixels({4, 0}, block.data(), 5, 5, nullptr);
    EXPECT_EQ(c.At(4, 0), RasterCore::Blend(0, block[0], 100));
}

TEST(RasterFill, ShapesAtHugeCoordinatesStayOnTheSurface) {
    Canvas c(8, 8);
    c.core->FillCircle({INT32_MAX, INT32_MAX}, 1000);
    c.core->FillEllipse({INT32_MIN, 4}, {100, 100});
    c.core->FillRoundRect({INT32_MAX - 5, INT32_MAX - 5}, {INT32_MAX, 100}, 3);
    c.core->FillRect({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX});
    EXPECT_TRUE(c.Drawn().empty());
    c.core->FillRect({INT32_MIN, 2}, {INT32_MAX, INT32_MAX});
    EXPECT_TRUE(c.Drawn().empty()); // ends at column -1
    c.core->FillEllipse({4, 4}, {100, 100});
    EXPECT_EQ(c.Drawn().size(), 64u);
}
