// The manoeuvre calculator on route lists laid out by hand: roundabouts by driving side,
// transport segments, borders, entering and leaving network class 0, a road number change on
// class 0, a closed sequence, a turn at a junction and the cancel answer.

#include "routing/engine/lister/ManoeuvreCalculator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace rtg;
using namespace rtg::lister;

struct Drawn {
    RouteListResponse list;
    std::vector<InternalSegment> internals;
    CEngineRoute route;
};

// Segments of the given classes in one country, every node without roads.
Drawn Straight(const std::vector<uint8_t>& classes, uint16_t country = 49) {
    Drawn d;
    for (const uint8_t c : classes) {
        RouteListSegment segment;
        segment.networkClass = c;
        segment.country = country;
        d.list.segments.push_back(segment);
    }
    d.internals.resize(classes.size());
    return d;
}

// A node where the route leaves at exitHeading, with further roads at the given headings;
// the arriving road's heading is 0, so a heading is the road's relative heading too.
void Roads(InternalSegment& internal, int32_t exitHeading, const std::vector<int32_t>& others,
           bool othersAllowed = true) {
    NodeRoads& node = internal.node;
    node.arrivingHeading = 0;
    node.roads.clear();
    const auto road = [](int32_t heading, bool allowed) {
        RouteListTrail t;
        t.heading = static_cast<uint16_t>((heading + 360) % 360);
        t.relativeHeading = static_cast<int16_t>(heading);
        t.allowed = allowed;
        t.networkClass = 2;
        return t;
    };
    node.roads.push_back(road(exitHeading, true));
    for (const int32_t h : others) {
        node.roads.push_back(road(h, othersAllowed));
    }
    node.roadCount = static_cast<int32_t>(node.roads.size());
    node.alternatives = othersAllowed ? static_cast<int32_t>(others.size()) : 0;
}

std::vector<Manoeuvre> Calc(Drawn& d, const ListerDetailParameter& parameters = {},
                            int32_t* result = nullptr) {
    std::vector<Manoeuvre> manoeuvres;
    ManoeuvreCalculator calculator(parameters, nullptr);
    const int32_t code = calculator.calc(d.route, d.list, d.internals, manoeuvres);
    if (result != nullptr) {
        *result = code;
    }
    return manoeuvres;
}

TEST(ManoeuvreCalculator, RoundaboutSideByCountryAndExitsCounted) {
    for (const uint16_t country : {uint16_t{44}, uint16_t{49}}) {
        Drawn d = Straight({2, 2, 2, 2}, country);
        d.list.segments[1].attributes.flags |= segmentbit::Roundabout;
        d.list.segments[2].attributes.flags |= segmentbit::Roundabout;
        // Inside the roundabout an exit on its outer side is passed.
        Roads(d.internals[1], 0, {country == 44 ? 40 : -40});
        const std::vector<Manoeuvre> m = Calc(d);
        const int32_t side = country == 44 ? 1 : 2;
        EXPECT_EQ(m[0].kind, manoeuvrekind::EnterRoundabout) << country;
        EXPECT_EQ(m[0].side, side);
        EXPECT_EQ(m[1].kind, manoeuvrekind::PassRoundaboutExit);
        EXPECT_EQ(m[2].kind, manoeuvrekind::LeaveRoundabout);
        EXPECT_EQ(m[2].side, side);
        EXPECT_EQ(m[2].roundaboutExits, 2);
    }
}

TEST(ManoeuvreCalculator, TransportSegments) {
    Drawn d = Straight({2, 2, 2, 2});
    d.list.segments[1].attributes.flags |= segmentbit::TransportLow;
    d.list.segments[2].attributes.flags |= segmentbit::TransportLow;
    const std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[0].kind, manoeuvrekind::BeforeTransport);
    EXPECT_LE(m[0].detailLevel, 10);
    EXPECT_EQ(m[0].locationType, location::TransportBit0);
    // The manoeuvre before the second ferry is only a continuation.
    EXPECT_EQ(m[1].kind, manoeuvrekind::Continue);
    EXPECT_EQ(m[1].detailLevel, 40);
    EXPECT_EQ(m[2].kind, manoeuvrekind::Transport);
    EXPECT_EQ(m[2].attributes.a & (1U << 5), 1U << 5);
}

TEST(ManoeuvreCalculator, BorderUnlessAtATransportSegment) {
    Drawn d = Straight({2, 2, 2});
    d.list.segments[2].country = 43;
    std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[1].locationType, location::Border);
    EXPECT_EQ(m[1].detailLevel, 0);
    EXPECT_EQ(m[0].locationType, 0);

    d.list.segments[2].attributes.flags |= segmentbit::TransportHigh;
    m = Calc(d);
    EXPECT_EQ(m[1].locationType, location::TransportBit21);
    EXPECT_EQ(m[1].detailLevel, 0);
    EXPECT_EQ(m[1].attributes.a & (1U << 3), 1U << 3);
}

TEST(ManoeuvreCalculator, EnteringAndLeavingClassZeroOverRamps) {
    Drawn d = Straight({2, 2, 0, 0, 2, 2});
    d.list.segments[1].attributes.flags |= segmentbit::Ramp;
    d.list.segments[4].attributes.flags |= segmentbit::Ramp;
    const std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[0].kind, manoeuvrekind::EnterClass0);
    EXPECT_EQ(m[0].firstSegment, 0);
    EXPECT_EQ(m[0].nextSegment, 2);
    EXPECT_LE(m[0].detailLevel, 10);
    EXPECT_EQ(m[3].kind, manoeuvrekind::LeaveClass0);
    EXPECT_EQ(m[3].firstSegment, 3);
    EXPECT_EQ(m[3].nextSegment, 5);
    EXPECT_EQ(m[5].nextSegment, kNone);
}

TEST(ManoeuvreCalculator, LeavingARoundaboutOntoClassZero) {
    Drawn d = Straight({2, 2, 0, 0});
    d.list.segments[0].attributes.flags |= segmentbit::Roundabout;
    d.list.segments[1].attributes.flags |= segmentbit::Roundabout;
    const std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[1].kind, manoeuvrekind::RoundaboutToClass0);
    EXPECT_EQ(m[1].nextSegment, 2);
}

TEST(ManoeuvreCalculator, RoadNumberChangeOnClassZero) {
    Drawn d = Straight({2, 0, 0, 0});
    for (size_t i = 1; i < 4; ++i) {
        d.internals[i].node.number = Utf8String::FromUtf8(i < 3 ? "A 1" : "A 2");
    }
    const std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[0].kind, manoeuvrekind::EnterClass0);
    EXPECT_EQ(m[2].kind, manoeuvrekind::Class0NumberChange);
    EXPECT_EQ(m[2].firstSegment, 2);
    EXPECT_EQ(m[2].nextSegment, 3);
    EXPECT_EQ(m[2].attributes.a & (1U << 2), 1U << 2);
}

TEST(ManoeuvreCalculator, ClosedSequenceMarksItsInnerManoeuvres) {
    Drawn d = Straight({2, 2, 2, 2, 2});
    // Segments 1 and 2 hold the sequence open (attribute byte 0 bit 6).
    d.list.segments[1].attributes.flags |= 1U << 10;
    d.list.segments[2].attributes.flags |= 1U << 10;
    const std::vector<Manoeuvre> m = Calc(d);
    for (const size_t k : {1, 2}) {
        EXPECT_EQ(m[k].attributes.b & (1U << 4), 1U << 4) << k;
        EXPECT_EQ(m[k].detailLevel, 224) << k;
    }
    EXPECT_EQ(m[0].attributes.b & (1U << 4), 0U);
    EXPECT_EQ(m[0].nextSegment, 3);
}

TEST(ManoeuvreCalculator, AFerryEndsTheSequenceOpenBeforeIt) {
    // Segment 1 holds the sequence of segment 0 open; segment 2 is a ferry.
    Drawn d = Straight({2, 2, 2, 2, 2});
    d.list.segments[1].attributes.flags |= 1U << 10;
    d.list.segments[2].attributes.flags |= segmentbit::TransportLow;
    const std::vector<Manoeuvre> m = Calc(d);
    // Neither the ferry nor the manoeuvre before it is an inner node of a turn, and the
    // manoeuvre that opened the sequence does not lead onto the ferry.
    for (const size_t k : {1, 2}) {
        EXPECT_EQ(m[k].attributes.b & (1U << 4), 0U) << k;
    }
    EXPECT_EQ(m[1].kind, manoeuvrekind::BeforeTransport);
    EXPECT_EQ(m[2].kind, manoeuvrekind::Transport);
    EXPECT_EQ(m[0].nextSegment, 1);
}

TEST(ManoeuvreCalculator, TurnAtAJunction) {
    Drawn d = Straight({2, 2});
    Roads(d.internals[0], 90, {0});
    std::vector<Manoeuvre> m = Calc(d);
    EXPECT_EQ(m[0].kind, manoeuvrekind::Turn);
    EXPECT_EQ(m[0].side, 1);
    EXPECT_EQ(m[0].angle, 90);
    EXPECT_LE(m[0].detailLevel, 20);
    // Straight on past a road that may not be taken is no manoeuvre.
    Roads(d.internals[0], 0, {90}, false);
    m = Calc(d);
    EXPECT_EQ(m[0].kind, manoeuvrekind::Continue);
    EXPECT_EQ(m[0].detailLevel, 255);
}

// A road that forks off widely at a slight bend: when it alone keeps the arriving road's name,
// the bend is important; when the route's road keeps the name too, it is not.
TEST(ManoeuvreCalculator, WideForkRaisedOnlyWhenTheOtherRoadAloneKeepsTheName) {
    const struct {
        const char* exitName;
        int32_t level;
    } cases[] = {{"Feldweg", 20}, {"Hauptstraße", 50}};
    for (const auto& c : cases) {
        Drawn d = Straight({2, 2, 2});
        for (InternalSegment& internal : d.internals) {
            internal.node.name = Utf8String::FromUtf8("Hauptstraße");
        }
        InternalSegment& at = d.internals[1];
        Roads(at, 20, {-60});
        at.wideAlternatives = 1;
        at.node.roads[0].networkClass = 3;
        at.node.roads[0].name = Utf8String::FromUtf8(c.exitName);
        at.node.roads[1].name = Utf8String::FromUtf8("Hauptstraße");
        const std::vector<Manoeuvre> m = Calc(d);
        EXPECT_EQ(m[1].detailLevel, c.level) << c.exitName;
        EXPECT_EQ(m[1].kind, manoeuvrekind::Continue) << c.exitName;
    }
}

TEST(ManoeuvreCalculator, CancelAndEmptyList) {
    Drawn d = Straight({2, 2, 2});
    std::vector<Manoeuvre> manoeuvres;
    ManoeuvreCalculator calculator({}, [](int32_t) { return false; });
    EXPECT_EQ(calculator.calc(d.route, d.list, d.internals, manoeuvres), kListerCanceled);
    Drawn empty = Straight({});
    int32_t result = -1;
    EXPECT_TRUE(Calc(empty, {}, &result).empty());
    EXPECT_EQ(result, 0);
}

} // namespace
