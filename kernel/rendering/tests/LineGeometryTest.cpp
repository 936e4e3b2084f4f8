#include "kernel/rendering/renderer/LineGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::pair<LONG, LONG>> Pairs(const POINT* p, size_t n) {
    std::vector<std::pair<LONG, LONG>> out;
    for (size_t i = 0; i < n; ++i) {
        out.emplace_back(p[i].x, p[i].y);
    }
    return out;
}

using Pts = std::vector<std::pair<LONG, LONG>>;

TEST(LineGeometry, DashPieceCorners) {
    struct Case {
        const char* name;
        POINT start;
        POINT end;
        Pts corners;
    };
    const std::vector<Case> cases = {
        {"horizontal", {0, 0}, {10, 0}, {{0, -2}, {0, 2}, {10, 2}, {10, -2}}},
        {"vertical", {0, 0}, {0, 10}, {{-2, 0}, {2, 0}, {2, 10}, {-2, 10}}},
        // 45 degrees: h cos = h sin = round(1.414) = 1; s negated for the positive slope.
        {"diagonal", {0, 0}, {10, 10}, {{1, -1}, {-1, 1}, {9, 11}, {11, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLine2D line(c.start.x, c.start.y, c.end.x, c.end.y);
        const DashQuad quad = DashPiece(c.start, c.end, line.Slope(), 2);
        EXPECT_EQ(Pairs(quad.data(), quad.size()), c.corners);
    }
}

// The stretch along the outline that each drawn piece covers, as distances from its start.
struct Recorded {
    std::vector<POINT> starts;
    std::vector<POINT> ends;
};

TEST(LineGeometry, DashesCarryAcrossOutlines) {
    // A diagonal of length 25 (3-4-5 triangle times 5).
    const std::vector<POINT> outline = {{0, 0}, {15, 20}};
    CDashState state; // as after Clear
    Recorded drawn;
    const auto record = [&](const DashQuad& quad) {
        // The piece's ends are the midpoints of the quad's two short sides.
        drawn.starts.push_back(POINT{(quad[0].x + quad[1].x) / 2, (quad[0].y + quad[1].y) / 2});
        drawn.ends.push_back(POINT{(quad[2].x + quad[3].x) / 2, (quad[2].y + quad[3].y) / 2});
    };
    DrawDashes(outline.data(), 2, 10, 2, state, record);
    EXPECT_EQ(Pairs(drawn.starts.data(), drawn.starts.size()), (Pts{{0, 0}, {12, 16}}));
    EXPECT_EQ(Pairs(drawn.ends.data(), drawn.ends.size()), (Pts{{6, 8}, {15, 20}}));
    EXPECT_TRUE(state.penDown);
    EXPECT_DOUBLE_EQ(state.rest, 5.0);

    drawn = {};
    const std::vector<POINT> next = {{100, 100}, {115, 120}};
    DrawDashes(next.data(), 2, 10, 2, state, record);
    // 5 units of the running dash, a gap of 10, then a new dash of 10.
    EXPECT_EQ(Pairs(drawn.starts.data(), drawn.starts.size()), (Pts{{100, 100}, {109, 112}}));
    EXPECT_EQ(Pairs(drawn.ends.data(), drawn.ends.size()), (Pts{{103, 104}, {115, 120}}));
}

TEST(LineGeometry, DashesOnAxisParallelSegmentsStayOnTheSegment) {
    for (const std::vector<POINT>& outline :
         {std::vector<POINT>{{30, 5}, {0, 5}}, std::vector<POINT>{{5, 30}, {5, 0}}}) {
        CDashState state;
        std::vector<POINT> ends;
        DrawDashes(outline.data(), 2, 10, 1, state, [&](const DashQuad& quad) {
            for (const POINT& p : quad) {
                ends.push_back(p);
            }
        });
        ASSERT_EQ(ends.size(), 8U); // pieces 0-10 and 20-30 from the start
        for (const POINT& p : ends) {
            EXPECT_GE(std::min(p.x, p.y), 0);
            EXPECT_LE(std::max(p.x, p.y), 30);
        }
        EXPECT_EQ(outline[0].x == 30 ? ends[0].x : ends[0].y, 30);
    }
}

TEST(LineGeometry, IntersectCases) {
    struct Case {
        const char* name;
        CLine2D a;
        CLine2D b;
        bool crosses;
        double x;
        double y;
    };
    const std::vector<Case> cases = {
        {"nearly parallel", {0, 0, 1000, 500}, {0, 10, 1000, 510.4}, false, 0, 0},
        {"same ends", {0, 0, 4, 2}, {0, 0, 4, 2}, false, 0, 0},
        {"sloped", {0, 0, 10, 10}, {0, 10, 10, 0}, true, 5, 5},
        {"vertical", {3, -5, 3, 5}, {0, 0, 10, 5}, true, 3, 1.5},
        {"horizontal", {0, 2, 10, 2}, {0, 0, 10, 5}, true, 4, 2},
        {"vertical and horizontal", {3, 0, 3, 9}, {0, 7, 9, 7}, true, 3, 7},
        {"two verticals", {3, 0, 3, 9}, {4, 0, 4, 9}, false, 0, 0},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        double x = 0;
        double y = 0;
        ASSERT_EQ(c.a.Intersect(c.b, &x, &y), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        }
    }
}

TEST(LineGeometry, ClipToRect) {
    const RECT view{0, 0, 100, 100};
    struct Case {
        const char* name;
        Pts in;
        Pts out;
    };
    const std::vector<Case> cases = {
        {"inside",
         {{10, 10}, {90, 10}, {90, 90}, {10, 10}},
         {{10, 10}, {90, 10}, {90, 90}, {10, 10}}},
        {"leaving", {{50, 50}, {150, 50}}, {{50, 50}, {100, 50}}},
        {"entering", {{-50, 20}, {50, 20}}, {{0, 20}, {50, 20}}},
        {"passing through", {{-10, 50}, {110, 50}}, {{0, 50}, {100, 50}}},
        {"outside", {{200, 200}, {300, 300}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT> points;
        for (auto [x, y] : c.in) {
            points.push_back(POINT{x, y});
        }
        ClipToRect(points, view);
        EXPECT_EQ(Pairs(points.data(), points.size()), c.out);
    }
}

TEST(LineGeometry, OffsetPolyline) {
    std::vector<POINT> out;
    // Straight line eastward, repeated point dropped: moved by 3 to its left (up the screen).
    const std::vector<POINT> straight = {{0, 0}, {10, 0}, {10, 0}, {20, 0}};
    OffsetPolyline(straight.data(), 4, 3.0, true, out);
    EXPECT_EQ(out.front().y, -3);
    EXPECT_EQ(out.back().x, 20);
    EXPECT_EQ(out.back().y, -3);
    OffsetPolyline(straight.data(), 4, 3.0, false, out);
    EXPECT_EQ(out.front().y, 3);

    // A right-angle turn to the right (down the screen), offset on its outer left side: the
    // vertex becomes the crossing of the two moved segments, and after a turn of 60 degrees or
    // more the next segment moves by sqrt(2) times the distance (2.83, rounded to 3).
    const std::vector<POINT> corner = {{0, 0}, {10, 0}, {10, 10}};
    OffsetPolyline(corner.data(), 3, 2.0, true, out);
    EXPECT_EQ(Pairs(out.data(), out.size()), (Pts{{0, -2}, {12, -2}, {13, 10}}));
    // The same turn with the offset on the inner side: the moved end, the crossing and the
    // moved start.
    OffsetPolyline(corner.data(), 3, 2.0, false, out);
    EXPECT_EQ(out.size(), 5U);

    const std::vector<POINT> single = {{4, 4}, {4, 4}};
    OffsetPolyline(single.data(), 2, 2.0, true, out);
    EXPECT_EQ(Pairs(out.data(), out.size()), (Pts{{4, 4}}));
}

} // namespace
