// Roads at a route node drawn around one junction: the exit straight ahead, roads that may not
// be taken, a short link before a continuation node, a closed direction, a U-turn exit and
// wide alternatives.

#include "routing/engine/lister/RoadsAtNode.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using rtg::lister::LinkEnd;
using rtg::lister::NodeRoads;

constexpr GridPoint kNode{100000, 100000};

// A link end leaving the node towards (dx, dy) map units, a straight two-point shape unless
// points are given.
LinkEnd Arm(uint16_t link, int32_t dx, int32_t dy, std::vector<GridPoint> shape = {}) {
    LinkEnd end;
    end.link = link;
    end.direction = 0;
    end.startsAtNode = true;
    end.position = static_cast<uint8_t>(link);
    end.length = 500;
    end.node = kNode;
    end.farNode = {kNode.x + dx, kNode.y + dy};
    end.shape = shape.empty() ? std::vector<GridPoint>{kNode, end.farNode} : std::move(shape);
    return end;
}

class DrawnNode : public rtg::lister::RoadSource {
public:
    std::vector<LinkEnd> LinkEnds() override { return ends; }
    std::span<const uint8_t> ClosedEnds() override { return closed; }
    bool ContinueOver(const LinkEnd& from, LinkEnd& next) override {
        const auto found = continuations.find(from.link);
        if (found == continuations.end()) {
            return false;
        }
        next = found->second;
        return true;
    }

    std::vector<LinkEnd> ends;
    std::vector<uint8_t> closed;
    std::map<uint16_t, LinkEnd> continuations;
};

NodeRoads Collect(DrawnNode& node, uint16_t exitLink) {
    NodeRoads roads;
    rtg::lister::CollectRoads(node, exitLink, 0, 0, roads);
    rtg::lister::BuildTopologyIds(roads);
    return roads;
}

TEST(RoadsAtNode, ExitStraightAheadIsSectorEight) {
    DrawnNode node;
    LinkEnd arriving = Arm(0, 0, -100);
    arriving.sameRecordAsArriving = true;
    arriving.name = Utf8String::FromUtf8("Hauptstraße");
    node.ends = {arriving, Arm(1, 0, 100), Arm(2, 100, 0)};
    const NodeRoads roads = Collect(node, 1);
    EXPECT_EQ(roads.exitSector, 8);
    EXPECT_EQ(roads.roads[0].relativeHeading, 0);
    EXPECT_NE(roads.allRoadMask & (1 << 4), 0);
    EXPECT_EQ(roads.roadCount, 2);
    EXPECT_EQ(roads.name, Utf8String::FromUtf8("Hauptstraße"));
    ASSERT_EQ(roads.roads.size(), 2U);
    // The road to the east: a turn to the right. Headings round by adding 0.5 and
    // truncating, so the way back south is 1 degree and the turn -91.
    EXPECT_EQ(roads.arrivingHeading, 1);
    EXPECT_EQ(roads.roads[1].relativeHeading, -91);
    EXPECT_TRUE(roads.allowedRight);
    EXPECT_FALSE(roads.allowedLeft);
}

TEST(RoadsAtNode, ClosedRoadsCountInTheAllRoadMaskOnly) {
    for (const bool byList : {false, true}) {
        DrawnNode node;
        LinkEnd arriving = Arm(0, 0, -100);
        arriving.sameRecordAsArriving = true;
        LinkEnd closed = Arm(2, -100, 0);
        if (byList) {
            node.closed = {static_cast<uint8_t>(1 | (2 << 4))};
        } else {
            closed.directionBits = 1; // closed leaving from its start
        }
        node.ends = {arriving, Arm(1, 0, 100), closed};
        const NodeRoads roads = Collect(node, 1);
        EXPECT_FALSE(roads.roads[1].allowed);
        EXPECT_EQ(roads.roads[1].heading, 90); // still measured: it points east to the node
        EXPECT_EQ(__builtin_popcount(roads.allRoadMask), 2);
        EXPECT_EQ(__builtin_popcount(roads.allowedMask), 1);
        EXPECT_EQ(roads.alternatives, 0);
    }
}

TEST(RoadsAtNode, ShortLinkBeforeAContinuationNodeTakesTheNextShape) {
    DrawnNode node;
    LinkEnd arriving = Arm(0, 0, -100);
    arriving.sameRecordAsArriving = true;
    // About 4 m to the north, then the road bends away to the west.
    LinkEnd stub = Arm(1, 0, 1);
    stub.length = 4;
    LinkEnd further = Arm(7, 0, 0, {{kNode.x, kNode.y + 1}, {kNode.x - 100, kNode.y + 1}});
    further.name = Utf8String::FromUtf8("Friedrichstraße");
    node.continuations[1] = further;
    node.ends = {arriving, stub, Arm(2, 100, 0)};
    const NodeRoads roads = Collect(node, 1);
    EXPECT_EQ(roads.roads[0].headingPoint, (GridPoint{kNode.x - 100, kNode.y + 1}));
    EXPECT_EQ(roads.roads[0].name, Utf8String::FromUtf8("Friedrichstraße"));
    EXPECT_NEAR(roads.roads[0].relativeHeading, 89, 1);
}

TEST(RoadsAtNode, RoadWhoseLineCannotBeReadIsMeasuredFromItsFarNode) {
    DrawnNode node;
    LinkEnd arriving = Arm(0, 0, -100);
    arriving.sameRecordAsArriving = true;
    LinkEnd stub = Arm(1, 0, 1);
    stub.length = 4;
    stub.lineRead = false;
    LinkEnd further = Arm(7, 0, 0, {{kNode.x, kNode.y + 1}, {kNode.x - 100, kNode.y + 1}});
    further.name = Utf8String::FromUtf8("Friedrichstraße");
    node.continuations[1] = further;
    node.ends = {arriving, stub, Arm(2, 100, 0)};
    const NodeRoads roads = Collect(node, 1);
    // No walk over the continuation node and no texts: straight ahead from the far node.
    EXPECT_EQ(roads.roads[0].headingPoint, (GridPoint{kNode.x, kNode.y + 1}));
    EXPECT_TRUE(roads.roads[0].name.IsEmpty());
    EXPECT_EQ(roads.roads[0].relativeHeading, 0);
}

TEST(RoadsAtNode, UTurnExitRaisesTheRoadCount) {
    DrawnNode node;
    LinkEnd arriving = Arm(0, 0, -100);
    arriving.sameRecordAsArriving = true;
    node.ends = {arriving, Arm(1, 100, 0)};
    const NodeRoads roads = Collect(node, 0);
    EXPECT_EQ(roads.roadCount, 2);
    EXPECT_EQ(roads.roads[0].relativeHeading, 179);
}

TEST(RoadsAtNode, AlternativesBeyondAHundredDegreesAreWide) {
    DrawnNode node;
    LinkEnd arriving = Arm(0, 0, -100);
    arriving.sameRecordAsArriving = true;
    // Sharp back to the south-east, 45 degrees from the arriving road, and a slight right
    // bend, far from it: only the bend is a wide alternative.
    node.ends = {arriving, Arm(1, 0, 100), Arm(2, 100, -100), Arm(3, 30, 100)};
    const NodeRoads roads = Collect(node, 1);
    ASSERT_EQ(roads.roads.size(), 3U);
    EXPECT_FALSE(roads.roads[1].wide);
    EXPECT_TRUE(roads.roads[2].wide);
    EXPECT_EQ(roads.alternatives, 2);
}

} // namespace
