// Manoeuvre groups: the maximum size, joining by location type and distance, roundabouts,
// start and destination groups, and the boxes (square, margins, the start point).

#include "routing/engine/lister/ManoeuvreGroups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using rtg::lister::GroupInput;
using rtg::lister::GroupParameters;
using rtg::lister::Manoeuvre;

// Manoeuvres at the positions; manoeuvre i ends its segment at polygon point i, drawn along x
// 1000 map units apart near Berlin.
struct Route {
    explicit Route(std::vector<int32_t> positions, std::vector<int32_t> types = {}) {
        manoeuvres.resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            manoeuvres[i].locationType = i < types.size() ? types[i] : 0;
            polygon.push_back({4300000 + static_cast<int32_t>(i) * 1000, 5800000});
            input.lastPointOfSegment.push_back(static_cast<int32_t>(i));
        }
        input.positions = std::move(positions);
        input.startPoint = {4300000 - 500, 5800000 + 800};
        input.destinationPoint = polygon.back();
        input.lastWaypointLength = input.positions.back();
    }
    std::vector<rtg::lister::ManoeuvreGroup> Group(const GroupParameters& parameters) {
        input.polygon = polygon;
        return rtg::lister::BuildManoeuvreGroups(manoeuvres, input, parameters);
    }
    std::vector<int32_t> GroupsOf() const {
        std::vector<int32_t> out;
        for (const Manoeuvre& m : manoeuvres) {
            out.push_back(m.group);
        }
        return out;
    }
    std::vector<Manoeuvre> manoeuvres;
    std::vector<GridPoint> polygon;
    GroupInput input;
};

TEST(ManoeuvreGroups, SizeOneMakesStartDestinationAndOneGroupEach) {
    Route route({0, 100, 200});
    GroupParameters parameters;
    parameters.maximumSize = 1;
    const auto groups = route.Group(parameters);
    ASSERT_EQ(groups.size(), 5U);
    EXPECT_EQ(route.GroupsOf(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(groups[0].firstManoeuvre, -1);
    EXPECT_EQ(groups[4].firstManoeuvre, -1);
    EXPECT_EQ(groups[2].firstManoeuvre, 1);
    EXPECT_EQ(groups[2].count, 1);
    // The start group's box is around the start point.
    EXPECT_LT(groups[0].box.left, route.input.startPoint.x);
    EXPECT_GT(groups[0].box.top, route.input.startPoint.y);
}

TEST(ManoeuvreGroups, JoiningByLocationTypeAndDistance) {
    struct Case {
        int32_t distance;
        int32_t g;
        bool joined;
    };
    for (const Case& c :
         std::vector<Case>{{1400, 300, true}, {1600, 300, false}, {1600, 1600, true}}) {
        Route route({0, c.distance}, {3, 3});
        GroupParameters parameters;
        parameters.distance = c.g;
        route.Group(parameters);
        EXPECT_EQ(route.manoeuvres[0].group == route.manoeuvres[1].group, c.joined)
            << c.distance << " " << c.g;
    }
    // Different location types never join; a located manoeuvre after an unlocated one opens
    // a group.
    Route mixed({0, 10, 20}, {3, 4, 0});
    mixed.Group({});
    EXPECT_EQ(mixed.GroupsOf(), (std::vector<int32_t>{0, 1, 1}));
}

TEST(ManoeuvreGroups, RoundaboutEntryTakesSixFollowing) {
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < 10; ++i) {
        positions.push_back(i * 1000); // every step beyond G
    }
    Route route(positions);
    route.manoeuvres[1].attributes.a = 1U << 8;
    route.Group({});
    EXPECT_EQ(route.GroupsOf(), (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1, 1, 2, 3}));
}

TEST(ManoeuvreGroups, SquareBoxesAndTheStartPoint) {
    Route route({0, 5000, 6000}, {0, 2, 2});
    GroupParameters parameters;
    parameters.squareBoxes = true;
    const auto groups = route.Group(parameters);
    ASSERT_EQ(groups.size(), 2U);
    for (const auto& group : groups) {
        EXPECT_LE(std::abs(std::abs(group.box.right - group.box.left) -
                           std::abs(group.box.top - group.box.bottom)),
                  1);
    }
    // No start group: the first regular group takes in the start point and has no location.
    EXPECT_EQ(groups[0].locationFlag, 0);
    EXPECT_LT(groups[0].box.left, route.input.startPoint.x);
    EXPECT_GT(groups[0].box.top, route.input.startPoint.y);
    EXPECT_EQ(groups[1].locationFlag, 1);
}

TEST(ManoeuvreGroups, MarginsGrowWithTheLocationType) {
    int32_t previous = 0;
    for (const int32_t type : {0, 1, 2, 3, 4}) {
        Route route({0, 5000}, {0, 0});
        // The box of group 0 is set with the location type of the manoeuvre opening group 1.
        route.manoeuvres[1].locationType = type;
        const auto groups = route.Group({});
        ASSERT_EQ(groups.size(), 2U);
        const int32_t width = groups[0].box.right - groups[0].box.left;
        EXPECT_GT(width, previous) << type;
        previous = width;
    }
}

TEST(ManoeuvreGroups, BoxesTakeTheAspectRatioAndNoRatioLeavesThemAsMeasured) {
    // One group around points 3000 map units wide, no height of their own: the margin box.
    const GridPoint points[2] = {{4300000, 5800000}, {4303000, 5800000}};
    GroupParameters plain;
    const rtg::lister::MapBox measured = rtg::lister::ComputeBox(points, 200, {}, false, plain);
    const int32_t w = measured.right - measured.left;
    const int32_t h = measured.top - measured.bottom;
    ASSERT_GT(w, h);
    ASSERT_GT(h, 0);
    struct Case {
        double ratio;  // height over width; 0 and below: none
        double wanted; // the box's height over width afterwards
    };
    // The ratios above 0 are chosen so that the box grows to them.
    const double measuredRatio = static_cast<double>(h) / w;
    const Case cases[] = {
        {-1.0, measuredRatio}, // the default: the box stays as measured
        {0.0, measuredRatio},
        {measuredRatio / 2, measuredRatio / 2},
        {2.0, 2.0},
    };
    for (const Case& c : cases) {
        GroupParameters parameters;
        parameters.aspectRatio = c.ratio;
        const rtg::lister::MapBox box = rtg::lister::ComputeBox(points, 200, {}, false, parameters);
        // The box still holds the points, left of right and below top.
        EXPECT_LE(box.left, points[0].x) << c.ratio;
        EXPECT_GE(box.right, points[1].x) << c.ratio;
        EXPECT_LE(box.bottom, points[0].y) << c.ratio;
        EXPECT_GE(box.top, points[0].y) << c.ratio;
        const double ratio =
            static_cast<double>(box.top - box.bottom) / static_cast<double>(box.right - box.left);
        EXPECT_NEAR(ratio, c.wanted, 0.002) << c.ratio;
    }
}

} // namespace
