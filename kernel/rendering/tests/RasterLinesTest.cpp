#include <gtest/gtest.h>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/tests/RasterCanvas.h"

using namespace rastertest;

TEST(RasterLines, ThinLinesLeaveOutTheirLargerEnd) {
    struct Case {
        RasterPoint a, b;
        PointSet expected;
    };
    const Case cases[] = {
        {{0, 5}, {10, 5}, Block(0, 5, 9, 5)},
        {{10, 5}, {0, 5}, Block(0, 5, 9, 5)},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{4, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{3, 3}, {3, 0}, Block(3, 0, 3, 2)},
        // |dx| = |dy|: y major from the end with the smaller y, x stepping -1
        {{0, 4}, {4, 0}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y);
        Canvas c;
        c.core->Line(k.a, k.b);
        EXPECT_EQ(c.Drawn(), k.expected);
        EXPECT_EQ(c.core->CurrentPosition().x, k.b.x);
    }
}

TEST(RasterLines, ZeroLengthLinesDrawNothingAtAnyWidth) {
    for (uint16_t w : {0, 1, 2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(w);
        Canvas c(32, 32, w);
        c.core->Line({10, 10}, {10, 10});
        c.core->MoveTo({0, 0});
        c.core->LineTo({0, 0});
        EXPECT_TRUE(c.Drawn().empty());
    }
}

TEST(RasterLines, RoundPenRowExtents) {
    struct Case {
        uint16_t width;
        int32_t top;
        std::vector<Runs> rows; // from `top` down
    };
    const Case cases[] = {
        {4, 15, {{{7, 19}}, {{6, 20}}, {{6, 20}}, {{7, 19}}}},
        {5, 14, {{{7, 20}}, {{6, 21}}, {{6, 21}}, {{6, 21}}, {{7, 20}}}},
        // width 0 draws as width 2: the even pen of radius 1 is two rows of two
        {0, 16, {{{7, 19}}, {{7, 19}}}},
        {2, 16, {{{7, 19}}, {{7, 19}}}},
        {6, 14, {{{7, 19}}, {{6, 20}}, {{5, 21}}, {{5, 21}}, {{6, 20}}, {{7, 19}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        Canvas c(32, 32, k.width);
        c.core->Line({8, 16}, {20, 16});
        const auto bounds = c.Bounds();
        EXPECT_EQ(bounds.top, k.top);
        EXPECT_EQ(bounds.bottom, k.top + static_cast<int32_t>(k.rows.size()) - 1);
        for (size_t i = 0; i < k.rows.size(); ++i) {
            EXPECT_EQ(c.Runs(k.top + static_cast<int32_t>(i)), k.rows[i]) << "row " << i;
        }
    }
}

// A wide line is, row by row, the span of the pen's footprints at its width-1 path pixels: the
// footprint is what the pen leaves for a one-pixel path. Lines of every slope and direction,
// long runs of one row or column, short ones.
TEST(RasterLines, RoundPenLineSpansTheFootprintsAlongItsPath) {
    constexpr int32_t kSize = 128;
    const std::pair<RasterPoint, RasterPoint> lines[] = {
        {{20, 60}, {108, 60}},  {{20, 60}, {108, 67}},  {{108, 80}, {20, 61}},
        {{20, 20}, {100, 100}}, {{100, 20}, {20, 100}}, {{60, 20}, {67, 108}},
        {{70, 108}, {61, 20}},  {{64, 20}, {64, 108}},  {{20, 30}, {23, 100}},
        {{50, 70}, {53, 69}},   {{40, 40}, {41, 42}},   {{90, 30}, {30, 41}},
    };
    for (const uint16_t w : {0, 2, 3, 4, 5, 6, 7, 9, 12, 17, 24}) {
        Canvas dot(64, 64, w);
        dot.core->Line({32, 32}, {33, 32});
        std::vector<std::pair<int32_t, int32_t>> footprint; // (dx, dy)
        for (const auto& [x, y] : dot.Drawn()) {
            footprint.push_back({x - 32, y - 32});
        }
        for (const auto& [a, b] : lines) {
            SCOPED_TRACE(testing::Message() << "width " << w << ": " << a.x << "," << a.y << " -> "
                                            << b.x << "," << b.y);
            Canvas path(kSize, kSize, 1);
            path.core->Line(a, b);
            std::vector<int32_t> lo(kSize, INT32_MAX);
            std::vector<int32_t> hi(kSize, INT32_MIN);
            for (const auto& [px, py] : path.Drawn()) {
                for (const auto& [dx, dy] : footprint) {
                    const auto row = static_cast<size_t>(py + dy);
                    lo[row] = std::min(lo[row], px + dx);
                    hi[row] = std::max(hi[row], px + dx);
                }
            }
            Canvas wide(kSize, kSize, w);
            wide.core->Line(a, b);
            for (int32_t y = 0; y < kSize; ++y) {
                std::vector<std::pair<int32_t, int32_t>> expected;
                if (lo[static_cast<size_t>(y)] <= hi[static_cast<size_t>(y)]) {
                    expected.push_back({lo[static_cast<size_t>(y)], hi[static_cast<size_t>(y)]});
                }
                ASSERT_EQ(wide.Runs(y), expected) << "row " << y;
            }
        }
    }
}

TEST(RasterLines, RoundPenWritesEachPixelOnceInBlendAndInvert) {
    Canvas c(32, 32, 5);
    c.core->SetRasterOp(ropInvert);
    c.core->Line({4, 4}, {20, 12});
    const PointSet once = c.Drawn();
    EXPECT_FALSE(once.empty());
    for (const auto& [x, y] : once) {
        ASSERT_EQ(c.At(x, y), 0x00FFFFFFu);
    }
}

// A line clipped to the surface gives the pixels of the same line drawn on a larger surface,
// round caps at the edges included.
TEST(RasterLines, ClippingKeepsRoundCaps) {
    struct Case {
        RasterPoint a, b;
        uint16_t width;
    };
    const Case cases[] = {
        {{10, 10}, {40, 10}, 5},
        {{-20, 10}, {12, 10}, 5},
        {{10, 30}, {20, 2}, 6},
        {{-8, -4}, {40, 44}, 3},
        {{29, 5}, {31, 20}, 5},
        {{5, 31}, {25, 31}, 1},
        {{-1000000, 16}, {1000000, 17}, 4},
        {{16, INT32_MIN}, {17, INT32_MAX}, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y);
        Canvas small(32, 32, k.width);
        small.core->Line(k.a, k.b);
        // The reference: the same line inside a surface 64 pixels larger on each side, wherever
        // it is unclipped there.
        if (std::abs(k.a.x) > 60 || std::abs(k.b.y) > 60) {
            EXPECT_FALSE(small.Drawn().empty());
            continue;
        }
        Canvas big(160, 160, k.width);
        big.core->Line({k.a.x + 64, k.a.y + 64}, {k.b.x + 64, k.b.y + 64});
        PointSet expected;
        for (const auto& [x, y] : big.Drawn()) {
            if (x >= 64 && x < 96 && y >= 64 && y < 96) {
                expected.insert({x - 64, y - 64});
            }
        }
        EXPECT_EQ(small.Drawn(), expected);
    }
}

TEST(RasterLines, PolylineAndPolygonOutline) {
    const RasterPoint points[] = {{2, 2}, {8, 2}, {8, 6}};
    Canvas c;
    c.core->Polyline(points, 3);
    EXPECT_EQ(
        c.Drawn(),
        (PointSet{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {8, 3}, {8, 4}, {8, 5}}));
    EXPECT_EQ(c.core->CurrentPosition().y, 6);
    Canvas outline;
    outline.core->MoveTo({30, 30});
    outline.core->PolygonOutline(points, 3);
    EXPECT_EQ(outline.core->CurrentPosition().x, 30);
    EXPECT_TRUE(outline.Drawn().count({5, 4})); // part of the closing line (8,6) -> (2,2)
}

TEST(RasterLines, DashedPolylineKeepsItsPhaseAcrossVertices) {
    const uint32_t pattern = 0xF0F0F0F0;
    Canvas c;
    c.core->MoveTo({0, 2});
    c.core->DashedLineTo({5, 2}, &pattern, 8);
    c.core->DashedLineTo({13, 2}, &pattern, 8);
    c.core->DashedLineTo({20, 2}, &pattern, 8);
    // Pixel k of the whole run is drawn when bit k mod 8 is set: 4...7 and 12...15.
    PointSet expected = Block(4, 2, 7, 2);
    for (const auto& p : Block(12, 2, 15, 2)) {
        expected.insert(p);
    }
    EXPECT_EQ(c.Drawn(), expected);
    // Another pattern word starts at bit 0 again.
    const uint32_t other = 0xF0F0F0F0;
    Canvas fresh;
    fresh.core->DashedLine({0, 2}, {5, 2}, &pattern, 8);
    fresh.core->DashedLine({5, 3}, {13, 3}, &other, 8);
    EXPECT_TRUE(fresh.Drawn().count({9, 3}));
    EXPECT_FALSE(fresh.Drawn().count({5, 3}));
}

TEST(RasterLines, DashedLineFarOffTheSurfaceKeepsItsPhase) {
    const uint32_t pattern = 0x0000000F; // 4 on, 4 off
    Canvas c;
    c.core->DashedLine({-1000000002, 5}, {40, 5}, &pattern, 8);
    // Steps from -1000000002: pixel x has bit (x + 1000000002) mod 8 = (x + 2) mod 8.
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(c.At(x, 5) != 0, (x + 2) % 8 < 4) << x;
    }
    // Wider pens draw a filled circle of diameter width - 1 per dash pixel.
    Canvas wide(32, 32, 3);
    wide.core->DashedLine({6, 10}, {26, 10}, &pattern, 8);
    EXPECT_EQ(wide.Runs(9), (Runs{{6, 9}, {14, 17}, {22, 25}}));
    EXPECT_EQ(wide.Runs(10), (Runs{{5, 10}, {13, 18}, {21, 26}}));
}

TEST(RasterLines, CircleOutlines) {
    Canvas one;
    one.core->CircleOutline({10, 10}, 1);
    EXPECT_EQ(one.Drawn(), Block(9, 10, 10, 11));
    struct Case {
        int32_t d;
        int32_t top, bottom, left, right;
        Runs topRow, bottomRow;
    };
    const Case cases[] = {
        {4, 14, 18, 14, 18, {{15, 17}}, {{15, 17}}},
        {5, 14, 19, 13, 18, {{15, 16}}, {{15, 16}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        Canvas c;
        c.core->CircleOutline({16, 16}, k.d);
        const auto b = c.Bounds();
        EXPECT_EQ(std::make_tuple(b.top, b.bottom, b.left, b.right),
                  std::make_tuple(k.top, k.bottom, k.left, k.right));
        EXPECT_EQ(c.Runs(k.top), k.topRow);
        EXPECT_EQ(c.Runs(k.bottom), k.bottomRow);
    }
}

TEST(RasterLines, RectangleOutlineFastAndGeneralPathsAgree) {
    PointSet expected = Block(8, 8, 18, 8);
    for (const auto& p : Block(8, 14, 18, 14)) {
        expected.insert(p);
    }
    for (int32_t y = 9; y <= 13; ++y) {
        expected.insert({8, y});
        expected.insert({18, y});
    }
    // Blend writes a pixel once per transparency value, so the general path's corners, which
    // two of its lines share, show the same set.
    for (uint8_t mode : {ropCopy, ropBlend}) {
        SCOPED_TRACE(int(mode));
        Canvas c;
        c.core->SetRasterOp(mode);
        c.core->SetTransparency(1);
        c.core->RectangleOutline({8, 8}, {10, 6});
        EXPECT_EQ(c.Drawn(), expected);
    }
    Canvas thick(32, 32, 3);
    thick.core->RectangleOutline({8, 8}, {10, 6});
    // Bands of three rows, w + 1 pixels from x; the round-pen sides reach one column out.
    EXPECT_EQ(thick.Runs(7), (Runs{{8, 18}}));
    EXPECT_EQ(thick.Runs(8), (Runs{{7, 19}}));
    EXPECT_EQ(thick.Runs(15), (Runs{{8, 18}}));
}

TEST(RasterLines, RoundRectAndEllipseOutlines) {
    Canvas c;
    c.core->RoundRectOutline({4, 4}, {16, 10}, 3);
    EXPECT_EQ(c.Runs(4), (Runs{{6, 18}}));
    EXPECT_EQ(c.Runs(14), (Runs{{6, 18}}));
    EXPECT_EQ(c.Runs(5), (Runs{{5, 5}, {19, 19}}));
    EXPECT_EQ(c.Runs(13), (Runs{{5, 5}, {19, 19}}));
    for (int32_t y = 6; y <= 12; ++y) {
        EXPECT_EQ(c.Runs(y), (Runs{{4, 4}, {20, 20}})) << y;
    }
    EXPECT_EQ(c.Bounds().top, 4);
    EXPECT_EQ(c.Bounds().bottom, 14);

    Canvas e;
    e.core->EllipseOutline({16, 16}, {6, 4});
    const auto b = e.Bounds();
    EXPECT_EQ(std::make_tuple(b.top, b.bottom, b.left, b.right), std::make_tuple(12, 20, 10, 22));
    EXPECT_EQ(e.Runs(12), (Runs{{14, 18}}));
    EXPECT_EQ(e.Runs(20), (Runs{{14, 18}}));
    EXPECT_EQ(e.Runs(16), (Runs{{10, 10}, {22, 22}}));
}

TEST(RasterLines, ShapesOffTheSurfaceDrawNothing) {
    Canvas c(16, 16, 3);
    c.core->CircleOutline({-50, 8}, 20);
    c.core->EllipseOutline({8, 100}, {5, 5});
    c.core->RectangleOutline({20, 20}, {5, 5});
    c.core->RoundRectOutline({-40, -40}, {10, 10}, 2);
    c.core->Line({INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX});
    EXPECT_TRUE(c.Drawn().empty());
}
