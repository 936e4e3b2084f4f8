// The route list's string table, the detail filter with its remapped references, the chained
// area names and the violation text.

#include "routing/engine/lister/RouteListStrings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rtg::lister::kNone;
using rtg::lister::Manoeuvre;
using rtg::lister::StringManager;

TEST(RouteListStrings, StringTable) {
    StringManager strings;
    EXPECT_EQ(strings.intern(Utf8String()), kNone);
    std::vector<int32_t> indexes;
    for (int k = 0; k < 10; ++k) {
        indexes.push_back(strings.intern(Utf8String::FromUtf8("Friedrichstraße")));
    }
    EXPECT_EQ(indexes, std::vector<int32_t>(10, 0));
    EXPECT_EQ(strings.intern(Utf8String("B 96#B 2")), 1);
    // Beyond the last 15 texts a repeat gets a new entry; across blocks of 50 the indexes run on.
    for (int k = 0; k < 60; ++k) {
        strings.intern(Utf8String::FormatNewUtf8("Straße %d", k));
    }
    EXPECT_EQ(strings.intern(Utf8String::FromUtf8("Friedrichstraße")), 62);
    EXPECT_EQ(strings.intern(Utf8String::FromUtf8("Straße 59")), 61);
    const std::vector<Utf8String> table = strings.finalize();
    ASSERT_EQ(table.size(), 63U);
    EXPECT_EQ(table[1], Utf8String("B 96/B 2"));
    EXPECT_EQ(table[52], Utf8String::FromUtf8("Straße 50"));
}

// Half a map unit per unit: the filter's distances are scaled map units.
double HalfScale(double /*y*/) {
    return 0.5;
}

// Six manoeuvres whose segments end 100 map units apart along the route polygon, the first
// passing by its level (10), the others at level 200.
struct FilterFixture {
    std::vector<Manoeuvre> manoeuvres = std::vector<Manoeuvre>(6);
    std::vector<GridPoint> polygon;
    std::vector<GridPoint> lastPoints;
    FilterFixture() {
        const int32_t levels[] = {10, 200, 200, 30, 200, 200};
        for (size_t i = 0; i < manoeuvres.size(); ++i) {
            manoeuvres[i].detailLevel = levels[i];
            manoeuvres[i].segment = static_cast<int32_t>(i);
        }
        for (int32_t i = 0; i <= 6; ++i) {
            polygon.push_back({4300000 + i * 100, 5800000});
        }
        for (int32_t i = 0; i < 6; ++i) {
            lastPoints.push_back(polygon[static_cast<size_t>(i) + 1]);
        }
    }
    std::vector<int32_t> Kept(const rtg::lister::DetailFilter& filter) {
        rtg::lister::FilterManoeuvres(manoeuvres, lastPoints, polygon, filter);
        std::vector<int32_t> segments;
        for (const Manoeuvre& m : manoeuvres) {
            segments.push_back(m.segment);
        }
        return segments;
    }
};

TEST(RouteListStrings, DetailFilterKeepsLandmarksAndRemapsReferences) {
    FilterFixture route;
    route.manoeuvres[2].attributes.b = 1U << 2; // a landmark begins
    route.manoeuvres[3].referenceManoeuvre = 2;
    route.manoeuvres[4].referenceManoeuvre = 1; // dropped below
    rtg::lister::DetailFilter filter;
    filter.detailLevel = 50;
    filter.scale = HalfScale;
    filter.destination = {true, 100, 200};
    // 0 and 3 by level, 2 by its landmark, 4 and 5 within 100 scaled units of the destination.
    EXPECT_EQ(route.Kept(filter), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(route.manoeuvres[2].referenceManoeuvre, 1);
    EXPECT_EQ(route.manoeuvres[3].referenceManoeuvre, kNone);
}

// Each area has its own distance (scaled map units) and level. Manoeuvre i's segment ends
// 50 (i + 1) scaled units from the start and 50 (5 - i) from the destination.
TEST(RouteListStrings, DetailFilterAreasEachWithTheirOwnDistanceAndLevel) {
    using Area = rtg::lister::DetailArea;
    struct Case {
        const char* name;
        Area start;
        Area destination;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"start area", {true, 100, 200}, {}, {0, 1, 3}},
        {"start area, level below", {true, 100, 150}, {}, {0, 3}},
        {"destination area", {}, {true, 100, 200}, {0, 3, 4, 5}},
        {"start far, destination strict", {true, 100, 255}, {true, 50, 100}, {0, 1, 3}},
        {"both", {true, 150, 200}, {true, 0, 200}, {0, 1, 2, 3, 5}},
        {"disabled areas", {false, 1000, 255}, {false, 1000, 255}, {0, 3}},
        {"everything near", {true, 1000, 255}, {}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterFixture route;
        rtg::lister::DetailFilter filter;
        filter.detailLevel = 50;
        filter.scale = HalfScale;
        filter.start = c.start;
        filter.destination = c.destination;
        EXPECT_EQ(route.Kept(filter), c.kept);
    }
}

TEST(RouteListStrings, AreaNamesChainAndViolationText) {
    std::vector<Manoeuvre> manoeuvres(3);
    manoeuvres[0].areaSegment = 4;
    manoeuvres[2].areaSegment = 7;
    rtg::lister::LinkManoeuvres(manoeuvres);
    EXPECT_EQ(manoeuvres[0].previousArea, kNone);
    EXPECT_EQ(manoeuvres[1].previousArea, 4);
    EXPECT_EQ(manoeuvres[2].previousArea, kNone);

    const char* const first[] = {"Height", "Weight"};
    const char* const second[] = {"Hazardous"};
    rtg::lister::RouteViolation violation;
    violation.restriction = {1, 1, 75, 2};
    violation.index = 3;
    violation.tile = 1234;
    violation.x = 5;
    violation.y = 6;
    violation.n = 7;
    EXPECT_EQ(violation.toText(first, second), Utf8String("Weight|2=75 | 3 | 1234,5,6,7"));
    violation.restriction.kind = 2;
    violation.restriction.attribute = 0;
    EXPECT_EQ(violation.toText(first, second), Utf8String("Hazardous|2=75 | 3 | 1234,5,6,7"));
    violation.restriction.kind = 0;
    EXPECT_EQ(violation.toText(first, second), Utf8String(" | 3 | 1234,5,6,7"));
}

} // namespace
