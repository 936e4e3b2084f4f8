/*
 * Checks how CLineTiler splits a polyline at the borders of 254-unit tiles and groups the
 * resulting points into runs that are looked up by level and tile key. Points come out in the
 * input's order with the crossings inserted between them, and a run names its first and last point
 * by index into that list. The other tests cover the bounds check with a margin and coordinates
 * far outside the tile range.
 */
#include "kernel/rendering/renderer/LineTiler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::pair<int32_t, int32_t>> Tiled(std::vector<POINT> in) {
    CLineTiler tiler(in.data(), static_cast<int32_t>(in.size()));
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const POINT& p : tiler.Points()) {
        out.emplace_back(p.x, p.y);
    }
    return out;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

} // namespace

TEST(LineTiler, CutsAtTileBorders) {
    // Borders lie at multiples of 254, so the way from x 10 to 600 meets 254 and 508; the next
    // check shows that crossings follow the line's direction.
    EXPECT_EQ(Tiled({{10, 10}, {600, 10}}), (Points{{10, 10}, {254, 10}, {508, 10}, {600, 10}}));
    EXPECT_EQ(Tiled({{10, 600}, {10, 10}}), (Points{{10, 600}, {10, 508}, {10, 254}, {10, 10}}));
    // Through a tile corner diagonally: one crossing point.
    EXPECT_EQ(Tiled({{250, 250}, {258, 258}}), (Points{{250, 250}, {254, 254}, {258, 258}}));
    // A point on a border lies in both tiles: nothing to insert.
    EXPECT_EQ(Tiled({{254, 10}, {300, 20}}), (Points{{254, 10}, {300, 20}}));
    EXPECT_EQ(Tiled({{254, 10}, {200, 20}}), (Points{{254, 10}, {200, 20}}));
}

TEST(LineTiler, EveryPieceStaysInOneTile) {
    const std::vector<POINT> in{{-700, 1300}, {900, -40}, {905, 2000}, {-3000, -3000}};
    CLineTiler tiler(in.data(), 4);
    const auto& p = tiler.Points();
    ASSERT_GE(p.size(), 4U);
    // Division truncates toward zero, so negative values are shifted to round down: -1 gives -254
    // / 254 = -1, not 0.
    auto tile = [](int32_t v) { return v >= 0 ? v / 254 : (v - 253) / 254; };
    for (size_t i = 1; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        // Both ends lie in one closed tile square.
        const int32_t mx = (p[i - 1].x + p[i].x) / 2;
        const int32_t my = (p[i - 1].y + p[i].y) / 2;
        // The midpoint picks the tile, since an end on a border belongs to two.
        const int32_t tx = tile(mx);
        const int32_t ty = tile(my);
        for (const POINT& q : {p[i - 1], p[i]}) {
            // One unit of slack on either side allows for rounding.
            EXPECT_GE(q.x, tx * 254 - 1);
            EXPECT_LE(q.x, tx * 254 + 255);
            EXPECT_GE(q.y, ty * 254 - 1);
            EXPECT_LE(q.y, ty * 254 + 255);
        }
    }
}

TEST(LineTiler, FindRun) {
    const std::vector<POINT> in{{10, 10}, {600, 10}};
    CLineTiler tiler(in.data(), 2);
    const CLineTiler::Run* first = tiler.FindRun(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, 0U);
    EXPECT_EQ(first->firstSegment, 0);
    EXPECT_EQ(first->lastSegment, 1);
    const CLineTiler::Run* last = tiler.FindRun(1, 0x20000);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->key, 0x20000U);
    EXPECT_EQ(tiler.FindRun(1, 0x30000), nullptr);
    // At level 2 the whole line falls into one key.
    const CLineTiler::Run* coarse = tiler.FindRun(2, 0);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->firstSegment, 0);
    EXPECT_EQ(coarse->lastSegment, 3);
    EXPECT_EQ(tiler.FindRun(2, 1), nullptr);
    EXPECT_EQ(tiler.FindRun(9, 0), nullptr);

    const POINT one{600, 300};
    CLineTiler single(&one, 1);
    // The key asked for is a lower bound: 0 finds 0x20001, with column 600 / 254 = 2 in the high
    // half and row 300 / 254 = 1 in the low.
    const CLineTiler::Run* run = single.FindRun(1, 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->key, 0x20001U);
    EXPECT_EQ(run->lastSegment, 0);
}

TEST(LineTiler, IntersectsRectWithMargin) {
    const std::vector<POINT> in{{100, 100}, {200, 200}};
    CLineTiler tiler(in.data(), 2);
    EXPECT_TRUE(tiler.IntersectsRect(RECT{150, 300, 400, 150}, 0));
    EXPECT_FALSE(tiler.IntersectsRect(RECT{210, 300, 400, 150}, 0));
    // The line's bounds end at x 200; a margin of 10 reaches from the rectangle's left side at 210
    // exactly to there, and touching counts.
    EXPECT_TRUE(tiler.IntersectsRect(RECT{210, 300, 400, 150}, 10));
}

TEST(LineTiler, FarOutsidePointsStayInsideTheAllocation) {
    // Far beyond the 16-bit tile range: the bound must follow the walk's own arithmetic.
    const std::vector<POINT> in{{-20000000, 5}, {20000000, 300}, {7, -21000000}};
    CLineTiler tiler(in.data(), 3);
    EXPECT_GE(tiler.PointCount(), 3);
    EXPECT_EQ(tiler.Points().back().x, 7);
    EXPECT_EQ(tiler.Points().back().y, -21000000);
}
