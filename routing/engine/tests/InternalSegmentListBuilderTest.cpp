// The segment list builder on routes over a drawn network: merging over a link split without a
// junction, links without shapes, transport segments, waypoints on a segment's shape, the
// country check, built-up areas, speed limits and the road-editor flags.

#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "testing/DrawnListerNetwork.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace rtg;
using namespace rtg::lister;
using fixtures::DrawnNetwork;
using fixtures::kCountry;
using fixtures::Route;

// Holds the outcome of one builder run, so a test can read the result code, the response and the
// per-segment internals after the builder itself is gone. The builder writes the last two in
// place, which is why Build sizes them before it hands them over.
struct Listing {
    int32_t result = 0;
    RouteListResponse out;
    std::vector<InternalSegment> internals;
};

Listing Build(const CEngineRoute& route, DrawnNetwork& network,
              const ListerDetailParameter& parameters = {},
              InternalSegmentListBuilder::Progress progress = nullptr) {
    Listing listing;
    // One internal entry per route segment, so four nodes give three. The check keeps a route
    // without nodes from taking 1 away from zero.
    listing.internals.resize(route.NodeCount() > 0 ? route.NodeCount() - 1 : 0);
    // The response gets one waypoint entry per route link before the builder starts; the tests
    // read sums and point indexes from these entries afterwards.
    listing.out.waypoints.resize(route.m_RouteLinks.size());
    InternalSegmentListBuilder builder(route, listing.out, listing.internals, network, parameters,
                                       std::move(progress));
    listing.result = builder.build();
    return listing;
}

// A single node has no segment to list, and that counts as success rather than as inconsistent
// input.
TEST(InternalSegmentListBuilder, OneNodeGivesNoSegments) {
    DrawnNetwork network;
    CEngineRoute route = Route(1);
    const Listing listing = Build(route, network);
    EXPECT_EQ(listing.result, 0);
    EXPECT_TRUE(listing.out.segments.empty());
}

// Link 0 names element 1 as its continuation, so route segments 0 and 1 come out as one listed
// segment over nodes 0, 1 and 2. Segment 2 stays separate because link 1 names no continuation.
TEST(InternalSegmentListBuilder, LinkSplitWithoutJunctionMergesIntoOneSegment) {
    DrawnNetwork network;
    network.Link(0, 0, 1).continuation = RouteElementId{kCountry, 7, 1};
    network.Link(1, 1, 2);
    network.Link(2, 2, 3);
    CEngineRoute route = Route(4);
    // A time unlike the other segments' 10 shows that the merge really adds: 10 + 20 = 30, where
    // doubling the first segment would give 20.
    route.m_pSegments[1].time = 20;
    const Listing listing = Build(route, network);
    ASSERT_EQ(listing.result, 0);
    ASSERT_EQ(listing.out.segments.size(), 2U);
    const RouteListSegment& merged = listing.out.segments[0];
    EXPECT_EQ(merged.firstNode, 0);
    EXPECT_EQ(merged.nodeCount, 3);
    EXPECT_EQ(merged.length, 200);
    EXPECT_EQ(merged.time, 30);
    EXPECT_EQ(merged.firstPoint, 0);
    EXPECT_EQ(merged.pointCount, 3);
    // Neighbouring segments share their border point. The merged one covers points 0 to 2 and the
    // next starts again at 2, so point counts of 3 and 2 need only four stored points.
    EXPECT_EQ(listing.out.segments[1].firstPoint, 2);
    EXPECT_EQ(listing.internals[0].length, 200);
    ASSERT_EQ(listing.out.points.size(), 4U);
    EXPECT_EQ(listing.out.points[3], (GridPoint{3000, 0}));
    // The last waypoint holds the route's sums.
    EXPECT_EQ(listing.out.waypoints[1].length, 300);
    EXPECT_EQ(listing.out.waypoints[1].time, 40);
    EXPECT_EQ(listing.out.waypoints[1].pointIndex, 3);
    EXPECT_EQ(listing.out.waypoints[0].pointIndex, 0);
}

// Passing false draws a link without a shape, so the polygon has to come from the positions of the
// link's two ends.
TEST(InternalSegmentListBuilder, LinkWithoutShapeAddsItsEndNode) {
    DrawnNetwork network;
    network.Link(0, 0, 1, false);
    network.Link(1, 1, 2, false);
    CEngineRoute route = Route(3);
    route.m_pSegments[1].flags = 0; // driven against the link
    // The link now runs from node 2 to node 1 while the route still goes from 1 to 2. The point to
    // add is therefore the link's from end; taking its to end would give (1000, 0) a second time
    // instead of (2000, 0).
    network.links[1].from = network.Position(2);
    network.links[1].to = network.Position(1);
    const Listing listing = Build(route, network);
    ASSERT_EQ(listing.result, 0);
    const std::vector<GridPoint> expected{{0, 0}, {1000, 0}, {2000, 0}};
    EXPECT_EQ(listing.out.points, expected);
    EXPECT_EQ(listing.out.segments[1].pointCount, 2);
    // The Forward bit follows the direction of travel: set for segment 0, driven along its link,
    // and clear for segment 1, whose flags were zeroed.
    EXPECT_EQ(listing.out.segments[0].attributes.flags & segmentbit::Forward, segmentbit::Forward);
    EXPECT_EQ(listing.out.segments[1].attributes.flags & segmentbit::Forward, 0U);
}

TEST(InternalSegmentListBuilder, SegmentAfterTransportMovesItsFirstNode) {
    DrawnNetwork network;
    network.Link(0, 0, 1);
    // The road leaves the ferry terminal at its node.
    network.positions[3] = {2000, 0};
    network.Link(3, 3, 4);
    CEngineRoute route = Route(5);
    route.m_pSegments[1].flags = 0x02 | segmentflag::Along; // transport
    route.m_pSegments[2].flags = 0x04 | segmentflag::Along; // value 2
    // Route segments 2 and 3 both carry the index of link 3, the road beyond the ferry; no link 2
    // is drawn. Segment 2 is taken into the transport, so four route segments become three listed
    // ones.
    route.m_pSegments[2].id.index = 3;
    route.m_pSegments[3].id.index = 3;
    // Editor data are entries of three bytes, a code and two value bytes, closed by code 255. They
    // are stored for node 1, where the transport begins.
    network.nodeEditor[1] = {5, 1, 0, 7, 1, 0, 255, 0, 0};
    const Listing listing = Build(route, network);
    ASSERT_EQ(listing.result, 0);
    ASSERT_EQ(listing.out.segments.size(), 3U);
    const RouteListSegment& transport = listing.out.segments[1];
    EXPECT_TRUE(transport.IsTransport());
    EXPECT_EQ(transport.attributes.flags & segmentbit::TransportLow, segmentbit::TransportLow);
    // Code 5 is a flag code and sets bit 1; code 7 is not one here.
    EXPECT_EQ(transport.attributes.flags & 0x1EU, 0x02U);
    // The transport spans nodes 1, 2 and 3, and the road after it starts at node 3 instead of node
    // 2. Its first node has moved to the place where the transport ends.
    EXPECT_EQ(transport.firstNode, 1);
    EXPECT_EQ(transport.nodeCount, 3);
    EXPECT_EQ(listing.out.segments[2].firstNode, 3);
    EXPECT_EQ(listing.out.segments[2].nodeCount, 2);
    // The ferry is a straight leg to its far node.
    EXPECT_EQ(listing.out.points[transport.firstPoint + transport.pointCount - 1],
              (GridPoint{2000, 0}));
}

// A ferry with a known course is drawn along it, from the route's last point before the ferry
// to its far terminal; the network is asked with the nodes around the ferry in travel order.
// As the first segment of a route, the course starts the polygon.
TEST(InternalSegmentListBuilder, AFerryFollowsItsCourse) {
    // The first case has a road before the ferry, the second starts with the ferry. The course
    // already contains both terminals, so the terminal reached shows up twice in the drawn points.
    // The one left is doubled only in the first case, where the route's last point comes before
    // the course.
    const struct {
        size_t ferry;
        std::vector<GridPoint> course;
        std::vector<GridPoint> drawn; // the ferry's points
        std::vector<GridPoint> points;
        std::vector<uint8_t> asked;
    } cases[] = {
        {1,
         {{1000, 0}, {1300, 400}, {1700, 400}, {2000, 0}},
         {{1000, 0}, {1000, 0}, {1300, 400}, {1700, 400}, {2000, 0}, {2000, 0}},
         {{0, 0}, {1000, 0}, {1000, 0}, {1300, 400}, {1700, 400}, {2000, 0}, {2000, 0}, {3000, 0}},
         {0, 1, 2, 3}},
        {0,
         {{0, 0}, {300, 400}, {700, 400}, {1000, 0}},
         {{0, 0}, {300, 400}, {700, 400}, {1000, 0}, {1000, 0}},
         {{0, 0}, {300, 400}, {700, 400}, {1000, 0}, {1000, 0}, {2000, 0}},
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        DrawnNetwork network;
        network.ferryCourse = c.course;
        for (uint16_t s = 0; s < 3; ++s) {
            network.Link(s, static_cast<uint8_t>(s), static_cast<uint8_t>(s + 1));
        }
        // In both cases one road segment follows the ferry: segments 0 to 2 with the ferry at 1,
        // or segments 0 and 1 with the ferry at 0.
        CEngineRoute route = Route(c.ferry == 0 ? 3 : 4);
        route.m_pSegments[c.ferry].flags = 0x02 | segmentflag::Along;
        ListerDetailParameter parameters;
        parameters.polygons = true;
        const Listing listing = Build(route, network, parameters);
        ASSERT_EQ(listing.result, 0);
        std::vector<uint8_t> asked;
        for (const RouteGeoNodeId& node : network.ferryAsked) {
            asked.push_back(node.n);
        }
        // For the ferry at 1 these are the node before it, its two ends and the node after it. For
        // the ferry at 0 there is no node before, so only three are asked.
        EXPECT_EQ(asked, c.asked) << "ferry " << c.ferry;
        EXPECT_EQ(listing.out.points, c.points) << "ferry " << c.ferry;
        const RouteListSegment& ferry = listing.out.segments[c.ferry];
        ASSERT_TRUE(ferry.IsTransport());
        // The index is signed and is about to be added to an iterator, so a negative value has to
        // stop the test here.
        ASSERT_GE(ferry.firstPoint, 0);
        const auto first = listing.out.points.begin() + ferry.firstPoint;
        EXPECT_EQ(std::vector<GridPoint>(first, first + ferry.pointCount), c.drawn)
            << "ferry " << c.ferry;
    }
}

TEST(InternalSegmentListBuilder, WaypointsCutTheShape) {
    DrawnNetwork network;
    // A shape of five points, four legs of 100 units along y = 0 from x = 0.
    ListerLink& link = network.Link(0, 0, 1);
    link.shape = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}};
    network.Link(1, 1, 2);
    // Node 1 moves to the end of the drawn shape, and link 1 is made to start there too, so that
    // the two shapes meet at (400, 0).
    network.positions[1] = {400, 0};
    network.links[1].from = {400, 0};
    network.links[1].shape = {{400, 0}, {1400, 0}};
    CEngineRoute route = Route(3);
    // The partial flags are added with |= so that the direction flag set by Route survives. They
    // tell the builder that the route begins and ends part of the way along its outer segments.
    route.m_pSegments[0].flags |= segmentflag::PartialStart;
    route.m_pSegments[1].flags |= segmentflag::PartialDestination;
    route.m_RouteLinks[0].waypointX = 250.7; // on the third leg
    route.m_RouteLinks[0].waypointY = 3.2;
    route.m_RouteLinks[1].waypointX = 900.4;
    route.m_RouteLinks[1].waypointY = -2.0;
    const Listing listing = Build(route, network);
    ASSERT_EQ(listing.result, 0);
    // Waypoint coordinates are cut to whole units, not rounded: 250.7 becomes 250. The shape
    // points 0, 100 and 200 lie before the start waypoint and drop out, as does (1400, 0) beyond
    // the destination.
    const std::vector<GridPoint> expected{{250, 3}, {300, 0}, {400, 0}, {900, -2}};
    EXPECT_EQ(listing.out.points, expected);
    // Segment 0 keeps the waypoint, (300, 0) and (400, 0). Segment 1 shares that last point and
    // adds only the destination, which makes 3 + 2 - 1 = 4 points.
    EXPECT_EQ(listing.out.segments[0].pointCount, 3);
    EXPECT_EQ(listing.out.segments[1].firstPoint, 2);
    EXPECT_EQ(listing.out.segments[1].pointCount, 2);
    EXPECT_EQ(listing.out.waypoints[1].pointIndex, 3);
}

TEST(InternalSegmentListBuilder, CountryZeroEndsTheListing) {
    DrawnNetwork network;
    network.Link(0, 0, 1);
    CEngineRoute route = Route(3);
    // Country 0 on the second segment makes the route inconsistent there. The first segment is
    // still listed, and link 1 is never drawn in this test.
    route.m_pSegments[1].id.country = 0;
    route.m_Violations.emplace_back(route.m_pSegments[0].id, ViolationCode{1, 5, 1, 0});
    const Listing listing = Build(route, network);
    EXPECT_EQ(listing.result, kListerInconsistentInput);
    ASSERT_EQ(listing.out.segments.size(), 1U);
    EXPECT_EQ(listing.out.segments[0].length, 100);
    // The violation belongs to segment 0, which was listed, yet none is reported once the listing
    // has ended early.
    EXPECT_TRUE(listing.out.violations.empty());
    // The last waypoint still receives the sums, here over the one segment that was listed.
    EXPECT_EQ(listing.out.waypoints[1].length, 100);
}

TEST(InternalSegmentListBuilder, ViolationsAndCancel) {
    DrawnNetwork network;
    network.Link(0, 0, 1);
    network.Link(1, 1, 2);
    CEngineRoute route = Route(3);
    // The violation names its segment by id; the response gives the index of the listed segment, 1
    // here.
    route.m_Violations.emplace_back(route.m_pSegments[1].id, ViolationCode{1, 5, 1, 0});
    Listing listing = Build(route, network);
    ASSERT_EQ(listing.out.violations.size(), 1U);
    EXPECT_EQ(listing.out.violations[0].index, 1);
    EXPECT_EQ(listing.out.violations[0].restriction.attribute, 5);

    int32_t calls = 0;
    // The callback returns true to go on. It gives 1 < 2, then 2 < 2, so the second call cancels;
    // the count of 2 also shows that it is not asked again afterwards.
    listing = Build(route, network, {}, [&calls](int32_t) { return ++calls < 2; });
    EXPECT_EQ(listing.result, kListerCanceled);
    EXPECT_EQ(calls, 2);
    // A refusal at the first call comes before anything is listed.
    listing = Build(route, network, {}, [](int32_t) { return false; });
    EXPECT_EQ(listing.result, kListerCanceled);
    EXPECT_TRUE(listing.out.segments.empty());
}

// Of four links in a row, 1 and 2 carry the urban bit and a name. The change is noted on the
// segment before it: segment 0 gets 1 because the next link enters the area, segment 2 gets 2
// because the next one leaves it, and segment 1 gets 0 because both sides are urban.
TEST(InternalSegmentListBuilder, BuiltUpAreaEnteredAndLeft) {
    DrawnNetwork network;
    const Utf8String town = Utf8String::FromUtf8("Mitte");
    for (uint16_t i = 0; i < 4; ++i) {
        ListerLink& link = network.Link(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1));
        link.attributes[4] = 2; // network class 2
        if (i == 1 || i == 2) {
            link.linkWord = 1U << 11;
            link.areaName = town;
        }
    }
    CEngineRoute route = Route(5);
    ListerDetailParameter parameters;
    parameters.urbanInfo = true;
    const Listing listing = Build(route, network, parameters);
    ASSERT_EQ(listing.result, 0);
    EXPECT_EQ(listing.internals[0].urbanFlags, 1);
    // Segment 0 lies outside the area itself and carries the name of the one being entered.
    EXPECT_EQ(listing.internals[0].areaName, town);
    EXPECT_EQ(listing.internals[1].urbanFlags, 0);
    EXPECT_EQ(listing.internals[2].urbanFlags, 2);
    EXPECT_EQ(listing.internals[2].areaName, town);

    // Below the minimum class a link with the urban flag is no area.
    parameters.urbanInfoMinimumNetworkClass = 3;
    // The links are of class 2, under the new minimum of 3, so nothing is entered at segment 0.
    const Listing below = Build(route, network, parameters);
    EXPECT_EQ(below.internals[0].urbanFlags, 0);
}

// All three links have the same limit and differ only in class. With default parameters classes 1
// and 2 list it and class 3 does not, so the default maximum is 2.
TEST(InternalSegmentListBuilder, SpeedLimitsUpToTheMaximumClass) {
    DrawnNetwork network;
    packed::ExtraSpeedLimit limit;
    limit.bytes = {0x30, 0x50, 80};
    limit.type = 1;
    for (uint16_t i = 0; i < 3; ++i) {
        ListerLink& link = network.Link(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1));
        link.attributes[4] = static_cast<uint8_t>(i + 1); // classes 1, 2, 3
        link.speedLimits = {limit};
    }
    CEngineRoute route = Route(4);
    Listing listing = Build(route, network);
    ASSERT_EQ(listing.out.segments.size(), 3U);
    const std::vector<SpeedLimitEntry> one{{80, 3, 5}};
    EXPECT_EQ(listing.out.segments[0].attributes.speedLimits, one);
    EXPECT_EQ(listing.out.segments[1].attributes.speedLimits, one);
    EXPECT_TRUE(listing.out.segments[2].attributes.speedLimits.empty());
    // With the switch off, even the class 1 link that had a limit before lists none.
    ListerDetailParameter off;
    off.speedLimits = false;
    listing = Build(route, network, off);
    EXPECT_TRUE(listing.out.segments[0].attributes.speedLimits.empty());
}

TEST(InternalSegmentListBuilder, EditorCodesSetFlagBits) {
    // Accepts every code, so the table is tested by itself. The builder can be stricter: in the
    // transport test above code 7 sets no bit.
    const auto always = [](uint8_t) { return true; };
    struct Case {
        uint8_t code;
        uint32_t bit;
    };
    // The first element spells out Case so that the element type of the braced list can be
    // deduced. The message prints the code through int because a uint8_t would be written as a
    // character.
    for (const Case c : {Case{5, 1}, {6, 2}, {7, 3}, {8, 4}, {2, 8}, {3, 15}}) {
        const std::vector<uint8_t> entries{c.code, 1, 0, 255, 0, 0};
        EXPECT_EQ(EditorFlagBits(entries, always), 1U << c.bit) << int{c.code};
        // The same code with the value 0 must leave its bit clear: the value decides, not the mere
        // presence of the entry.
        const std::vector<uint8_t> zero{c.code, 0, 0, 255, 0, 0};
        EXPECT_EQ(EditorFlagBits(zero, always), 0U) << int{c.code};
    }
    // Entries after the end code and a cut entry are not read.
    const std::vector<uint8_t> cut{255, 0, 0, 5, 1, 0, 6};
    // Code 5 with value 1 would set bit 1 if it were read, but it stands behind the end code. The
    // single 6 has no value bytes after it.
    EXPECT_EQ(EditorFlagBits(cut, always), 0U);
}

TEST(InternalSegmentListBuilder, EditorRestrictionsByDirection) {
    // Code 40 holds a byte per direction and its consecutive entries add up; code 2 does not.
    const std::vector<uint8_t> entries{40, 3, 9, 40, 1, 1, 2, 0x34, 0x12, 2, 0x34, 0x12, 255, 0, 0};
    // The second byte of a code 40 entry counts forward and the third backward: 3 + 1 = 4 one way,
    // 9 + 1 = 10 the other.
    const std::vector<RestrictionRef> forward = EditorRestrictions(entries, true);
    // Four entries give two restrictions: the pair of code 40 is summed, and the repeated code 2
    // entry appears once.
    ASSERT_EQ(forward.size(), 2U);
    EXPECT_EQ(forward[0].attribute, 40);
    EXPECT_EQ(forward[0].value, 4);
    EXPECT_EQ(forward[0].flag, 0);
    // Code 2 uses both bytes as one value, low byte first, so 0x34, 0x12 reads as 0x1234.
    EXPECT_EQ(forward[1].value, 0x1234);
    const std::vector<RestrictionRef> backward = EditorRestrictions(entries, false);
    EXPECT_EQ(backward[0].value, 10);
    EXPECT_EQ(backward[0].flag, 1);
}

TEST(InternalSegmentListBuilder, LinkFlagWordBits) {
    ListerLink link;
    link.attributes[0] = 0x01 | 0x40 | 0x20;
    link.attributes[3] = 0x80;
    link.linkWord = (1U << 12);
    link.keyedFlags = 0x7F;
    link.dynamicAttribute = 0x41; // bits 0 and 6
    link.bannedTurn = 3;
    const uint32_t backward = LinkFlagWord(link, false);
    // The whole word is compared, so a stray bit fails the test as well. The seven keyed flags
    // fill bits 24 to 30, right below bit 31.
    EXPECT_EQ(backward, (1U << 9) | (1U << 10) | (1U << 11) | (1U << 6) | (1U << 15) |
                            (0x7FU << 24) | (1U << 3) | (1U << 5) | (1U << 31));
    // Direction changes the word: travelled backward this link sets bit 11 and not 22, travelled
    // forward it sets 22 and not 11.
    EXPECT_EQ(LinkFlagWord(link, true) & ((1U << 11) | (1U << 22)), 1U << 22);
}

} // namespace
