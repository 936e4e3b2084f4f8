// Isochrone polygon shaping: polar points, the gap filling's windows, the angle and notch
// passes and the filter switch, and the copy of a polygon.

#include "routing/engine/search/isochrone/IsochronePolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using rtg::CIsochronePolygon;
using rtg::IsochronePoint;
using rtg::PolarPoint;

constexpr IsochronePoint kCentre{1000, 2000};

// A point at the angle (degrees) and distance (map units) from the centre.
IsochronePoint At(double degrees, double distance) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return {kCentre.x + static_cast<int32_t>(std::lround(distance * std::cos(radians))),
            kCentre.y + static_cast<int32_t>(std::lround(distance * std::sin(radians)))};
}

std::vector<PolarPoint> Polar(const std::vector<std::pair<double, int32_t>>& points) {
    std::vector<PolarPoint> list;
    for (const auto& [angle, distance] : points) {
        PolarPoint p;
        p.angle = angle;
        p.distance = distance;
        list.push_back(p);
    }
    return list;
}

std::vector<double> Angles(const std::vector<PolarPoint>& list) {
    std::vector<double> angles;
    for (const PolarPoint& p : list) {
        angles.push_back(p.angle);
    }
    return angles;
}

std::vector<double> Angles(const CIsochronePolygon& polygon) {
    std::vector<double> angles;
    for (const IsochronePoint& p : polygon.Points()) {
        angles.push_back(std::round(CIsochronePolygon::MakeItem(p, kCentre).angle));
    }
    return angles;
}

TEST(IsochronePolygon, PolarPoints) {
    const PolarPoint centre = CIsochronePolygon::MakeItem(kCentre, kCentre);
    EXPECT_EQ(centre.angle, 90.0);
    EXPECT_EQ(centre.distance, 0);
    const PolarPoint below = CIsochronePolygon::MakeItem({kCentre.x, kCentre.y - 5}, kCentre);
    EXPECT_EQ(below.angle, 270.0);
    EXPECT_EQ(below.distance, 5);
    const PolarPoint diagonal =
        CIsochronePolygon::MakeItem({kCentre.x - 3, kCentre.y - 4}, kCentre);
    EXPECT_NEAR(diagonal.angle, 180.0 + 53.130102, 1e-5);
    EXPECT_EQ(diagonal.distance, 5);
    EXPECT_NEAR(rtg::PolarAngle(1, -1), 315.0, 1e-9);
}

// An outline every 20 degrees except a gap of 100 degrees from 10 to 110, with candidates in
// it. MaxEmptyAngle 30 walks the gap in four windows (10-40, 40-70, 70-100, 100-130), each
// picking its farthest candidate; the last window ends 20 degrees past the outline point at
// 110, so the candidate at 115 is taken and the one at 135 is not.
TEST(IsochronePolygon, GapFillingWalksWindowsAcrossTheGap) {
    std::vector<IsochronePoint> outline{At(10, 1000)};
    for (int angle = 110; angle <= 350; angle += 20) {
        outline.push_back(At(angle, 1000));
    }
    const std::vector<IsochronePoint> candidates{At(20, 800), At(25, 900),  At(50, 700),
                                                 At(80, 600), At(115, 500), At(135, 2000)};
    CIsochronePolygon polygon;
    polygon.SetPoints(outline);
    ASSERT_EQ(polygon.ShapePolygon(kCentre, 0, 0, 0, 30, static_cast<uint32_t>(candidates.size()),
                                   candidates.data()),
              0);
    std::vector<double> expected{10, 25, 50, 80, 110, 115};
    for (int angle = 130; angle <= 350; angle += 20) {
        expected.push_back(angle);
    }
    EXPECT_EQ(Angles(polygon), expected);

    // Off at 360 (the default), and for a single point, whose only gap measures 0 degrees.
    for (const auto& [points, maxEmpty] :
         std::vector<std::pair<std::vector<IsochronePoint>, double>>{{outline, 360},
                                                                     {{At(45, 10)}, 30}}) {
        CIsochronePolygon unchanged;
        unchanged.SetPoints(points);
        ASSERT_EQ(unchanged.ShapePolygon(kCentre, 2, 5, 5, maxEmpty,
                                         static_cast<uint32_t>(candidates.size()),
                                         candidates.data()),
                  0);
        EXPECT_EQ(unchanged.m_nPointCount, static_cast<int32_t>(points.size()));
    }
}

// The angle pass keeps the farther of two points closer in angle than the limit and compares
// the last points with the first ones across 0 degrees.
TEST(IsochronePolygon, AnglePassAcrossZeroDegrees) {
    std::vector<PolarPoint> list = Polar({{1, 100}, {180, 100}, {359, 50}});
    ASSERT_EQ(CIsochronePolygon::SmoothByAngle(&list, 5), 0);
    EXPECT_EQ(Angles(list), (std::vector<double>{1, 180}));

    list = Polar({{1, 40}, {180, 100}, {359, 50}});
    ASSERT_EQ(CIsochronePolygon::SmoothByAngle(&list, 5), 0);
    EXPECT_EQ(Angles(list), (std::vector<double>{180, 359}));

    // A run of close points keeps the farthest.
    list = Polar({{10, 10}, {11, 30}, {12, 20}, {200, 5}});
    ASSERT_EQ(CIsochronePolygon::SmoothByAngle(&list, 5), 0);
    EXPECT_EQ(Angles(list), (std::vector<double>{11, 200}));

    EXPECT_EQ(CIsochronePolygon::SmoothByAngle(nullptr, 5), -3201);
    EXPECT_EQ(CIsochronePolygon::RemoveNotches(nullptr, 5), -3201);
}

// A notch (a point nearer than both neighbours, which lie within Smoothe2 of each other) that
// the angle pass leaves: Filter 1 keeps it, Filter 2 removes it; Filter 0 changes nothing.
TEST(IsochronePolygon, FilterSelectsThePasses) {
    const std::vector<IsochronePoint> outline{At(0, 1000), At(10, 500), At(15, 1000), At(180, 1000),
                                              At(183, 900)};
    struct Case {
        int32_t filter;
        std::vector<double> angles;
    };
    for (const Case& c :
         {Case{0, {0, 10, 15, 180, 183}}, Case{1, {0, 10, 15, 180}}, Case{2, {0, 15, 180}}}) {
        SCOPED_TRACE(c.filter);
        CIsochronePolygon polygon;
        polygon.SetPoints(outline);
        ASSERT_EQ(polygon.ShapePolygon(kCentre, c.filter, 4, 20, 360, 0, nullptr), 0);
        EXPECT_EQ(Angles(polygon), c.angles);
    }
}

TEST(IsochronePolygon, CopyOwnsItsPoints) {
    CIsochronePolygon polygon;
    polygon.SetPoints({{1, 2}, {3, 4}});
    polygon.m_nHorizon = 3;
    CIsochronePolygon copy;
    copy = polygon;
    polygon.m_pPolyPoint[0] = IsochronePoint{9, 9};
    ASSERT_EQ(copy.m_nPointCount, 2);
    EXPECT_EQ(copy.m_pPolyPoint[0].x, 1);
    EXPECT_EQ(copy.m_pPolyPoint[1].y, 4);
    EXPECT_EQ(copy.m_nHorizon, 3);
}

} // namespace
