// Approaches of the waypoint kinds and the same-segment check: empty route, direct
// connection, stretches too short, blocked stretches and unknown countries.

#include "routing/engine/SearchStart.h"

#include "routing/engine/CostModel.h"
#include "routing/engine/RouterError.h"

#include <gtest/gtest.h>

namespace {

using namespace rtg;

const CUniqueID kSegment{49, 0x00030004, 7};
const CUniqueID kFirst{49, 0x00030004, 1};
const CUniqueID kSecond{49, 0x00030004, 2};

// One segment of 1000 m from kFirst to kSecond in country 49, at 1 ms per metre.
struct OneSegment final : SameSegmentNetwork {
    int16_t fixedMalus = 0;
    int16_t dynamicMalus = 0;
    bool CountryIndex(uint16_t code, uint16_t& index) const override {
        index = 0;
        return code == 49;
    }
    bool Segment(const CUniqueID&, uint32_t& length, CUniqueID& first, CUniqueID& second) override {
        length = 1000;
        first = kFirst;
        second = kSecond;
        return true;
    }
    int32_t TravelTime(const CUniqueID&, bool, uint32_t length, int32_t) override {
        return static_cast<int32_t>(length);
    }
    int16_t StaticMalus(const CUniqueID&, bool) override { return fixedMalus; }
    int16_t DynamicMalus(const CUniqueID&, bool) override { return dynamicMalus; }
};

// A waypoint on kSegment at point x with the partial lengths to both nodes.
CLinkDesc OnSegment(double x, int32_t toFirst, int32_t toSecond, double approach = 0.0,
                    int32_t type = 0, CUniqueID segment = kSegment) {
    CLinkDesc desc;
    desc.m_nWaypointType = type;
    desc.m_nLinkCount = 1;
    desc.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = desc.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltSegment;
    link.m_pElementId = std::make_unique<CUniqueID>(segment);
    link.m_nNodeCount = 2;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    link.m_pRtgNodeIds[0] = kFirst;
    link.m_pRtgNodeIds[1] = kSecond;
    link.m_nLength1 = toFirst;
    link.m_nLength2 = toSecond;
    link.m_dDistance = approach;
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{x, 0.0});
    return desc;
}

TEST(SearchStart, ApproachCostsOnlyForStartAndDestinationOffTheNodes) {
    const PrecomputedRouterParameter p{RouterParameter()};
    struct Case {
        int32_t type;
        int32_t kind;
        bool charged;
    };
    for (const Case c : {Case{0, CLocation::ltSegment, true}, Case{2, CLocation::ltSegment, true},
                         Case{1, CLocation::ltSegment, false}, Case{4, CLocation::ltSegment, false},
                         Case{0, CLocation::ltMainNode, false}, Case{5, CLocation::ltSmart, true}}) {
        CStandardLinkDesc link;
        link.m_nLinkType = c.kind;
        link.m_dDistance = 99.6;
        const Approach approach = ApproachOf(p, c.type, link);
        if (!c.charged) {
            EXPECT_EQ(approach.cost, 0) << c.type << " " << c.kind;
            EXPECT_EQ(approach.length, 0);
            continue;
        }
        EXPECT_EQ(approach.length, 100);
        EXPECT_EQ(approach.timeMs, std::lround(99.6 * p.LinkDistanceSecondsPerKm()));
        EXPECT_EQ(approach.cost,
                  LinkCost(approach.timeMs, 100, p.TimeWeight(), p.DistanceWeight()));
    }
}

TEST(SearchStart, StartAndDestinationAtOnePointAreAnEmptyRoute) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    const CLinkDesc start = OnSegment(500.0, 300, 700, 20.0);
    const CLinkDesc destination = OnSegment(500.0, 300, 700, 40.0);
    MeetingRecord meeting;
    CEngineRoute leg;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg),
              routererr::EmptyRoute);
    ASSERT_EQ(leg.SegmentCount(), 2U);
    EXPECT_EQ(leg.m_pSegments[0].length, 20);
    EXPECT_EQ(leg.m_pSegments[1].length, 40);
    EXPECT_EQ(leg.m_pSegments[1].id, (RouteElementId{49, 0x00030004, 7}));
    EXPECT_FALSE(meeting.found);
}

TEST(SearchStart, DirectConnectionAlongTheSharedSegment) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    // Partial lengths 300 + 900 at kFirst over a segment of 1000 m: 200 m; at kSecond the pair
    // (700 + 100) is too short. Each approach of 0 m still costs the smallest cost, 1.
    const CLinkDesc start = OnSegment(300.0, 300, 700);
    const CLinkDesc destination = OnSegment(100.0, 900, 100);
    MeetingRecord meeting;
    CEngineRoute leg;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg), 0);
    ASSERT_TRUE(meeting.found);
    EXPECT_TRUE(meeting.direct);
    EXPECT_EQ(meeting.directLength, 200);
    EXPECT_EQ(meeting.bestCost, LinkCost(200, 200, p.TimeWeight(), p.DistanceWeight()) + 2);
    EXPECT_EQ(meeting.directTime, 0);
    EXPECT_EQ(meeting.orientation, 1); // the common node is the first node
    EXPECT_EQ(meeting.segmentLinkIndex, 7);

    // a + b < L at both nodes: nothing recorded.
    MeetingRecord none;
    const CLinkDesc near = OnSegment(300.0, 300, 700);
    const CLinkDesc far = OnSegment(600.0, 600, 200);
    EXPECT_EQ(FindSameSegmentRoute(p, network, near, far, none, leg), 0);
    EXPECT_FALSE(none.found);
}

TEST(SearchStart, BlockedStretchLeavesTheLegToTheSearch) {
    RouterParameter base;
    OneSegment network;
    const CLinkDesc start = OnSegment(300.0, 300, 700);
    const CLinkDesc destination = OnSegment(100.0, 900, 100);
    CEngineRoute leg;
    for (const auto& [fixed, dynamic] : {std::pair<int16_t, int16_t>{2501, 0}, {0, 2501}}) {
        network.fixedMalus = fixed;
        network.dynamicMalus = dynamic;
        MeetingRecord meeting;
        EXPECT_EQ(FindSameSegmentRoute(PrecomputedRouterParameter(base), network, start,
                                       destination, meeting, leg),
                  0);
        EXPECT_FALSE(meeting.found) << fixed << " " << dynamic;
    }
    // With additional blocking the blocked stretch is charged instead.
    base.m_enableAdditionalBlockingCost = true;
    base.m_additionalBlockingCost = 50000;
    const PrecomputedRouterParameter p(base);
    MeetingRecord meeting;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg), 0);
    ASSERT_TRUE(meeting.found);
    EXPECT_EQ(meeting.bestCost, LinkCost(200, 200, p.TimeWeight(), p.DistanceWeight()) + 50000 + 2);
    // A percentage applies.
    network.dynamicMalus = 100;
    meeting.Clear();
    FindSameSegmentRoute(p, network, start, destination, meeting, leg);
    EXPECT_EQ(meeting.bestCost, 2 * LinkCost(200, 200, p.TimeWeight(), p.DistanceWeight()) + 2);
}

TEST(SearchStart, UnknownCountryFailsTheCheck) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    const CUniqueID foreign{77, 0x00030004, 7};
    const CLinkDesc start = OnSegment(300.0, 300, 700, 0.0, 0, foreign);
    const CLinkDesc destination = OnSegment(100.0, 900, 100, 0.0, 2, foreign);
    MeetingRecord meeting;
    CEngineRoute leg;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg),
              routererr::InvalidCountryCode);
}

} // namespace
