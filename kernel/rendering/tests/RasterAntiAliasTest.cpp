#include <gtest/gtest.h>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/tests/RasterCanvas.h"

using namespace rastertest;

namespace {

// A white canvas with a black pen.
Canvas WhiteCanvas(int32_t w = 40, int32_t h = 32) {
    Canvas c(w, h, 1);
    c.Fill(0x00FFFFFF);
    c.core->SetPenColour(0);
    return c;
}

uint32_t Grey(uint32_t level) {
    return level << 16 | level << 8 | level;
}

} // namespace

TEST(RasterAntiAlias, ThinLineSharesCoverageBetweenTwoRows) {
    Canvas c = WhiteCanvas();
    c.core->AaThinLine({2 * 1024, 10752}, {20 * 1024, 10752}); // y = 10.5 px: level 8
    for (int32_t x = 2; x <= 20; ++x) {
        ASSERT_EQ(c.At(x, 10), Grey(8 * 255 >> 4)) << x; // keeps 8/16
        ASSERT_EQ(c.At(x, 11), Grey(7 * 255 >> 4)) << x; // keeps 7/16
    }
    EXPECT_EQ(c.At(1, 10), 0x00FFFFFFu);
    EXPECT_EQ(c.At(21, 10), 0x00FFFFFFu);
    // A vertical line shares between two columns; pixels next to the top and left edges stay.
    Canvas v = WhiteCanvas();
    v.core->AaThinLine({5 * 1024 + 256, -4000}, {5 * 1024 + 256, 8 * 1024});
    EXPECT_EQ(v.At(5, 3), Grey(4 * 255 >> 4));
    EXPECT_EQ(v.At(6, 3), Grey(11 * 255 >> 4));
    EXPECT_EQ(v.At(5, 0), 0x00FFFFFFu);
}

TEST(RasterAntiAlias, CoverPairBlendsFirstWithTransparency) {
    Canvas c = WhiteCanvas();
    c.core->SetRasterOp(ropBlend);
    c.core->SetTransparency(128);
    c.core->CoverPair(3, 3, RasterCore::Neighbour::nextColumn, 0, 0);
    // The colour becomes Blend(white, black, 128) = grey 128 and covers the pixel fully.
    EXPECT_EQ(c.At(3, 3), Grey(128));
    EXPECT_EQ(c.At(4, 3), Grey(128 + ((15 * (255 - 128)) >> 4)));
    c.core->CoverPair(39, 31, RasterCore::Neighbour::nextRow, 0, 0); // neighbour off the surface
    EXPECT_EQ(c.At(39, 31), Grey(128));
}

TEST(RasterAntiAlias, ClipSegmentMovesEndsOntoTheEdges) {
    struct Case {
        int64_t x0, y0, x1, y1;
        bool accepted;
        int64_t cx0, cy0, cx1, cy1;
        float z0;
    };
    // Rectangle [0, 100] x [0, 100]; z runs 0 ... 1 along the segment.
    const Case cases[] = {
        {10, 10, 90, 90, true, 10, 10, 90, 90, 0.0F},
        {-50, 50, 50, 50, true, 0, 50, 50, 50, 0.5F},
        {-50, -50, 150, 150, true, 0, 0, 100, 100, 0.25F},
        {-10, 0, -5, 100, false, 0, 0, 0, 0, 0.0F},
        {90, 130, 130, 90, false, 0, 0, 0, 0, 0.0F}, // passes by the corner
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1);
        int64_t x0 = k.x0, y0 = k.y0, x1 = k.x1, y1 = k.y1;
        float z0 = 0, z1 = 1;
        const bool accepted = RasterCore::AaClipSegment(x0, y0, x1, y1, z0, z1, 0, 0, 100, 100);
        EXPECT_EQ(accepted, k.accepted);
        if (accepted) {
            EXPECT_EQ(std::make_tuple(x0, y0, x1, y1), std::make_tuple(k.cx0, k.cy0, k.cx1, k.cy1));
            EXPECT_FLOAT_EQ(z0, k.z0);
        }
    }
}

TEST(RasterAntiAlias, ShortSegmentsAreSkippedButNotTheEnds) {
    // Points one pixel apart on row 10: each drawn segment covers its two ends, so the vertices
    // where two drawn segments meet get row 11 blended twice.
    std::vector<RasterPoint> points;
    for (int32_t x = 2; x <= 22; ++x) {
        points.push_back({x, 10});
    }
    const uint32_t once = Grey(15 * 255 >> 4);
    const uint32_t twice = Grey(15 * (15 * 255 >> 4) >> 4);
    struct Case {
        int32_t minLength;
        std::set<int32_t> doubled;
    };
    const Case cases[] = {
        {0, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        // First segment 2-3, then 3-8, 8-13, 13-18, and the last one 18-22.
        {5, {3, 8, 13, 18}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.minLength);
        Canvas c = WhiteCanvas();
        c.core->SetMinSegmentLength(k.minLength);
        c.core->AaWidePolyline(points.data(), static_cast<int32_t>(points.size()), 1);
        for (int32_t x = 2; x <= 22; ++x) {
            EXPECT_EQ(c.At(x, 10), 0u) << x;
            EXPECT_EQ(c.At(x, 11), k.doubled.count(x) ? twice : once) << x;
        }
    }
    // Two points are the first and the last segment: always drawn.
    Canvas c = WhiteCanvas();
    c.core->SetMinSegmentLength(50);
    const RasterPoint pair[] = {{4, 4}, {6, 4}};
    c.core->AaWidePolyline(pair, 2, 1);
    EXPECT_EQ(c.At(5, 4), 0u);
}

TEST(RasterAntiAlias, NarrowAndWidePaths) {
    const RasterPoint points[] = {{8, 16}, {24, 16}};
    // Width 4 (3584 units) takes the narrow path: vertical spans 14592 ... 18176 give solid
    // rows 15 ... 17; width 5 (4608) the wide quad of half width 2304, spans 14080 ... 18688:
    // solid rows 14 ... 18.
    struct Case {
        int32_t width;
        int32_t firstSolid, lastSolid;
    };
    for (const Case& k : {Case{4, 15, 17}, Case{5, 14, 18}}) {
        SCOPED_TRACE(k.width);
        Canvas c = WhiteCanvas();
        c.core->AaWidePolyline(points, 2, k.width);
        for (int32_t y = 10; y <= 22; ++y) {
            const bool solid = y >= k.firstSolid && y <= k.lastSolid;
            EXPECT_EQ(c.At(16, y) == 0, solid) << y;
        }
        EXPECT_NE(c.At(16, k.firstSolid - 1), 0x00FFFFFFu); // an anti-aliased edge row
        EXPECT_EQ(c.At(16, k.firstSolid - 3), 0x00FFFFFFu);
        EXPECT_EQ(c.At(7, 16), 0u);          // the cap beyond the first point
        EXPECT_EQ(c.At(4, 16), 0x00FFFFFFu); // and no farther
    }
}

TEST(RasterAntiAlias, PolylinesFarOffOrHugeStayOnTheSurface) {
    Canvas c = WhiteCanvas(16, 16);
    const RasterPoint far[] = {{-100000, -100000}, {-90000, -100000}};
    c.core->AaWidePolyline(far, 2, 9);
    EXPECT_TRUE(c.Drawn(0x00FFFFFF).empty());
    const RasterPoint across[] = {{INT32_MIN, 8}, {INT32_MAX, 8}, {8, INT32_MIN}};
    for (int32_t width : {1, 3, 5, 40}) {
        c.core->AaWidePolyline(across, 3, width);
    }
    EXPECT_EQ(c.At(8, 8), 0u);
}
