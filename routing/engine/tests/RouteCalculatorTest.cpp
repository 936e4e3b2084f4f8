// The route calculator over a scripted router: validation codes, the service checks, the
// single leg, vias carried into the next leg (fuzzy, node-linked, on a segment, after a
// ferry), violations, the clean-up after a failure, the per-leg parameters and backward mode.

#include "routing/engine/calculator/RouteCalculator.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/calculator/LegAssembler.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using rtg::CEngineRoute;
using rtg::Continuation;
using rtg::RouteCalculator;
using rtg::RouterParameter;

// A leg over nodes first .. first + n - 1, every segment 100 m and 10 s.
CEngineRoute Leg(uint16_t first, uint32_t n) {
    // Segment i joins node i to node i + 1 and takes the index of its first node, which is the
    // numbering NextNode of the scripted router counts on. Leg(2, 4) has the nodes 2 to 5, the
    // segments 2 to 4, 300 m and 30 s.
    CEngineRoute leg;
    leg.SetNodeCount(n, true, true);
    for (uint32_t i = 0; i < n; ++i) {
        leg.m_pNodeIDs[i] = {49, 7, static_cast<uint16_t>(first + i)};
        // The offset holds one byte, so node numbers above 255 would repeat geographic ids; the
        // legs in these tests end at node 24 or earlier.
        leg.m_pGeoNodeIDs[i] = {49, 7, 1, 2, static_cast<uint8_t>(first + i)};
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        leg.m_pSegments[i] = {.id = {49, 7, static_cast<uint16_t>(first + i)},
                              .flags = rtg::segmentflag::Along,
                              .time = 10,
                              .length = 100,
                              .cost = 10};
    }
    leg.m_nTotalLength = static_cast<int32_t>(100 * (n - 1));
    leg.m_nTotalTime = static_cast<int32_t>(10 * (n - 1));
    return leg;
}

// What one CalcLegRoute call was given, kept by value because the tests look at it only after
// calc() has returned.
struct LegCall {
    int32_t startValue = 0; // user value of the start waypoint as the leg saw it
    int32_t startType = 0;
    int32_t destinationValue = 0;
    Continuation startSide;
    Continuation destinationSide;
    int32_t uTurnCost = 0;
    uint16_t startNode = 0; // first node of a node-linked start
};

// Host that searches nothing. Its public members are the script, filled before calc(), and the
// record, read afterwards: a leg comes out of the map, and calls, parameter sets and the pointers
// handed in are kept.
class ScriptedRouter : public rtg::RouteCalculatorHost {
public:
    RouterParameter Parameters() const override { return params; }
    int32_t SetParameters(const RouterParameter& parameters) override {
        params = parameters;
        ++parameterSets;
        return 0;
    }
    int32_t CheckDynamicTravelTimeSteps() const override { return 0; }
    // A balance, not a count of calls: a test that finds 0 at the end knows that each take was
    // matched by a release, on the error paths as well.
    void TakeCountryData() override { ++taken; }
    void ReleaseCountryData() override { --taken; }
    void PrepareTimeModel() override {}
    void PrepareDynamicLayer() override {}
    bool NodeIndex(const UniqueGeoID& node, uint16_t& index) override {
        // Offset 99 plays the node the map does not know; any other offset is its own index.
        if (node.offset.n == 99) {
            return false;
        }
        index = node.offset.n;
        return true;
    }
    int32_t CalcLegRoute(const Continuation& startSide, const CLinkDesc& start,
                         const Continuation& destinationSide, const CLinkDesc& destination,
                         CEngineRoute& leg) override {
        // The U-turn cost is read from the parameters in force at this moment, so the record shows
        // whether a per-leg change arrived before the leg was calculated.
        LegCall call{start.m_nUserValue, start.m_nWaypointType, destination.m_nUserValue,
                     startSide,          destinationSide,       params.UTurnCost};
        // Only a start linked to route nodes has this list; for a segment start the recorded node
        // stays 0.
        if (start.m_nLinkCount > 0 && start.m_pLinkList[0].m_pRtgNodeIds) {
            call.startNode = start.m_pLinkList[0].m_pRtgNodeIds[0].index;
        }
        calls.push_back(call);
        // Waypoint 0 to 1 has key 1, 1 to 2 has key 102, and 0 to 2, with the via left out, has
        // key 2. A pair without an entry leaves the leg as it came and still returns legCode, so a
        // wrong pairing shows up as a missing route, not as an error code.
        const auto found = legs.find(start.m_nUserValue * 100 + destination.m_nUserValue);
        if (found != legs.end()) {
            leg = found->second;
        }
        return legCode;
    }
    bool NextNode(const rtg::CRouteSegment& segment, bool backward, CUniqueID& node) override {
        // Follows the numbering of Leg: segment 2 driven forward ends at node 3, driven backward
        // at node 2.
        node = CUniqueID(segment.id.country, segment.id.tile,
                         static_cast<uint16_t>(segment.id.index + (backward ? 0 : 1)));
        return true;
    }
    void ResetCalcFields() override {}
    std::vector<rtg::RouteConstraintViolation>& Violations() override { return violations; }
    const LegParameterCallback* LegCallback() const override {
        // An empty callback is reported as no callback at all, so the calculator never gets a
        // pointer to something it cannot call.
        return legCallback ? &legCallback : nullptr;
    }
    bool HasProgressCallback() const override { return withProgress; }
    // The pointer is only remembered. A test that finds null here afterwards knows that the router
    // was not left pointing at an object of the finished calculation; the street name filter is
    // recorded the same way.
    void SetProgressTracker(rtg::ProgressInfo* progress) override { tracker = progress; }
    void SetLegNodeIdentifiers(bool, bool) override {}
    void SetStreetNameFilter(rtg::StreetNameFilter* filter) override { streetNames = filter; }
    void SetLegStartOffset(int32_t) override {}
    rtg::DynamicLayerWaypoints* DynamicWaypoints() override { return &dynamicLayer; }

    RouterParameter params;
    int32_t parameterSets = 0;
    std::map<int32_t, CEngineRoute> legs; // by start value * 100 + destination value
    int32_t legCode = 0;
    std::vector<LegCall> calls;
    int32_t taken = 0;
    std::vector<rtg::RouteConstraintViolation> violations;
    LegParameterCallback legCallback;
    bool withProgress = false;
    rtg::ProgressInfo* tracker = nullptr;
    rtg::StreetNameFilter* streetNames = nullptr;
    rtg::DynamicLayerWaypoints dynamicLayer;
};

// Waypoints of the types, each linked to one segment (user value = its index).
rtg::C1To1RouteRequest Request(const std::vector<int32_t>& types) {
    // The user value is the waypoint's place in the request, and the scripted legs are looked up
    // by it. The segment ids start at 100, clear of the indices used in the legs, so a test can
    // tell an id taken from the request from one taken from a leg.
    rtg::C1To1RouteRequest request;
    request.m_nWaypointCount = static_cast<uint32_t>(types.size());
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        CLinkDesc& link = request.m_pWaypoints[i];
        link.m_nWaypointType = types[i];
        link.m_nUserValue = static_cast<int32_t>(i);
        link.m_nLinkCount = 1;
        link.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        link.m_pLinkList[0].m_nLinkType = CLocation::ltSegment;
        link.m_pLinkList[0].m_pElementId = std::make_unique<CUniqueID>(49, 7, 100 + i);
    }
    return request;
}

// The calculator is gone when this returns and only the response is left. Tests that need the
// fuzzy cuts or a travel time function make their own calculator.
int32_t Calculate(ScriptedRouter& router, const rtg::C1To1RouteRequest& request,
                  rtg::C1To1RouteResponse& response) {
    RouteCalculator calculator(router, request, response);
    return calculator.calc();
}

// Fewer than two waypoints are refused for their count, whatever their types. Otherwise the first
// must be a start (0), the last a destination (2), and neither type may stand in between: {0, 0,
// 2} has a second start, {0, 1, 1} no destination, {1, 2} no start.
TEST(RouteCalculator, WaypointCountAndTypes) {
    struct Case {
        std::vector<int32_t> types;
        int32_t code;
        int32_t logWrites; // entry and exit lines included
    };
    const std::vector<Case> cases{
        {{0}, rtg::routererr::NotEnoughStations, 4}, // both messages
        {{}, rtg::routererr::NotEnoughStations, 3},
        {{0, 0, 2}, rtg::routererr::InvalidWaypointTypes, 3},
        {{0, 1, 1}, rtg::routererr::InvalidWaypointTypes, 3},
        {{1, 2}, rtg::routererr::InvalidWaypointTypes, 3},
    };
    for (const Case& c : cases) {
        ScriptedRouter router;
        const auto request = Request(c.types);
        rtg::C1To1RouteResponse response;
        FakeLogRecord* log = fixtures::FreshLogRecord();
        EXPECT_EQ(Calculate(router, request, response), c.code) << c.types.size();
        // Without a log record the line counts are skipped, while the codes are still checked.
        if (log != nullptr) {
            EXPECT_EQ(log->writes, c.logWrites) << c.types.size();
        }
        EXPECT_TRUE(router.calls.empty());
        EXPECT_EQ(router.taken, 0);
        EXPECT_EQ(response.m_pRoute, nullptr);
    }
}

// In the first round both parameters are set and the code for dynamic times comes back, so that
// check comes first. The second round leaves only the destination time to object to.
TEST(RouteCalculator, ServiceRecordsRefuseDynamicTimesAndDestinationTime) {
    for (const bool dynamicTimes : {true, false}) {
        ScriptedRouter router;
        router.params.m_calculateDynamicTravelTime = dynamicTimes;
        router.params.m_bIsDestTime = true;
        auto request = Request({0, 2});
        // One waypoint with such a record is enough. Later tests run dynamic times, and
        // destination time in backward mode, without it and are not refused.
        request.m_pWaypoints[1].m_extra = {0, 0, 600, 1};
        rtg::C1To1RouteResponse response;
        FakeLogRecord* log = fixtures::FreshLogRecord();
        EXPECT_EQ(Calculate(router, request, response),
                  dynamicTimes ? rtg::routererr::ServiceWithDynamicTimes
                               : rtg::routererr::ServiceWithDestinationTime);
        if (log != nullptr) {
            // Just the entry line: this refusal returns before an exit line is written, unlike the
            // waypoint checks above, which count one.
            EXPECT_EQ(log->writes, 1);
            EXPECT_EQ(log->format, "--> kx::RouteCalculator::calc()");
        }
        EXPECT_EQ(router.taken, 0);
    }
}

TEST(RouteCalculator, TwoWaypointsGiveACopyOfTheLeg) {
    ScriptedRouter router;
    router.legs[1] = Leg(0, 3);
    // A mark that only a copied route link can carry; a link built anew for the response would
    // lose the 17.
    router.legs[1].m_RouteLinks[1].approachLength = 17;
    const auto request = Request({0, 2});
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(Calculate(router, request, response), 0);
    ASSERT_NE(response.m_pRoute, nullptr);
    EXPECT_EQ(response.m_pRoute->m_nRouteLinkCount, 2);
    EXPECT_EQ(response.m_pRoute->m_RouteLinks[1].approachLength, 17);
    EXPECT_EQ(response.m_pRoute->m_nTotalLength, 200);
    EXPECT_EQ(response.m_pRoute->NodeCount(), 3U);
    // The start on the first segment, the destination on the last, whatever the leg left.
    EXPECT_EQ(response.m_pRoute->m_RouteLinks[0].segmentIndex, 0);
    EXPECT_EQ(response.m_pRoute->m_RouteLinks[1].segmentIndex, 1);
    EXPECT_EQ(router.taken, 0);
    // One element for each waypoint in request order; index 101 is the segment Request gave to
    // waypoint 1.
    ASSERT_EQ(router.dynamicLayer.Elements().size(), 2U);
    EXPECT_TRUE(router.dynamicLayer.Elements()[0]->IsSegment());
    EXPECT_EQ(router.dynamicLayer.Elements()[1]->Index(), 101);
}

// The legs overlap in one segment: the first has nodes 0 to 3, the second 2 to 5, and both hold
// segment 2 from node 2 to node 3. The joined route must be 0 to 5.
TEST(RouteCalculator, ViaOnASegmentConstrainsTheNextLegUnlessAFerryEndsTheLeg) {
    // The leg's last segment a road, a ferry or a teleporter: only after a road does the next
    // leg have to leave the via's segment on the side it was reached.
    for (const uint8_t last :
         {rtg::segmentflag::Along, rtg::segmentflag::Ferry, rtg::segmentflag::Teleporter}) {
        const bool ferry = last != rtg::segmentflag::Along;
        ScriptedRouter router;
        router.legs[1] = Leg(0, 4);
        router.legs[1].m_pSegments[2].flags = last;
        router.legs[102] = Leg(2, 4);
        const auto request = Request({0, 1, 2});
        rtg::C1To1RouteResponse response;
        ASSERT_EQ(Calculate(router, request, response), 0);
        ASSERT_EQ(router.calls.size(), 2U);
        EXPECT_FALSE(router.calls[0].startSide.valid);
        EXPECT_EQ(router.calls[1].startSide.valid, !ferry) << int{last};
        if (!ferry) {
            // The side comes from the leg that was driven, not from the request: the via is linked
            // to segment 101, yet the constraint names the leg's last segment 2 and node 3, where
            // the leg arrived.
            EXPECT_EQ(router.calls[1].startSide.segment.index, 2);
            EXPECT_EQ(router.calls[1].startSide.node.index, 3);
        }
        // Joined with the via's segment once: 4 + 4 - 2 nodes.
        EXPECT_EQ(response.m_pRoute->NodeCount(), 6U);
        EXPECT_EQ(response.m_pRoute->m_nRouteLinkCount, 3);
    }
}

TEST(RouteCalculator, FuzzyViaCutsThePreviousLegOrFallsBackToTheEarlierWaypoint) {
    // Radius 150 m over segments of 100 m: the second leg starts one node before the end.
    {
        ScriptedRouter router;
        router.legs[1] = Leg(0, 4);
        // The via keeps user value 1 although it now starts at a route node; otherwise the entry
        // 102 would not be found and the node count below could not be reached.
        router.legs[102] = Leg(2, 3);
        auto request = Request({0, 4, 2});
        request.m_pWaypoints[1].m_nSearchRadius = 150;
        rtg::C1To1RouteResponse response;
        RouteCalculator calculator(router, request, response);
        ASSERT_EQ(calculator.calc(), 0);
        ASSERT_EQ(router.calls.size(), 2U);
        EXPECT_EQ(router.calls[1].startType, rtg::waypointtype::ViaAtRouteNode);
        // Going back from node 3, node 2 lies 100 m away and inside the radius, node 1 lies 200 m
        // away and outside. The first leg keeps the nodes 0 to 2 and shares only node 2 with the
        // second, hence one node less than the sum.
        EXPECT_EQ(router.calls[1].startNode, 2);
        ASSERT_EQ(calculator.fuzzyCuts().size(), 2U);
        EXPECT_EQ(calculator.fuzzyCuts()[0], 2);
        EXPECT_EQ(response.m_pRoute->NodeCount(), 3U + 3U - 1U);
    }
    // A radius covering the whole leg: the second leg starts from the start waypoint's link.
    {
        ScriptedRouter router;
        router.legs[1] = Leg(0, 3);
        // The leg of 200 m lies wholly within 1000 m, so nothing of it remains to start from. The
        // second search runs from waypoint 0 to waypoint 2, which is key 2.
        router.legs[2] = Leg(0, 5);
        auto request = Request({0, 4, 2});
        request.m_pWaypoints[1].m_nSearchRadius = 1000;
        rtg::C1To1RouteResponse response;
        ASSERT_EQ(Calculate(router, request, response), 0);
        ASSERT_EQ(router.calls.size(), 2U);
        EXPECT_EQ(router.calls[1].startValue, 0);
        EXPECT_EQ(router.calls[1].destinationValue, 2);
    }
}

TEST(RouteCalculator, NodeLinkedViaStartsAtTheLastRouteNode) {
    ScriptedRouter router;
    router.legs[1] = Leg(20, 3);
    router.legs[2] = Leg(22, 3);
    auto request = Request({0, 1, 2});
    request.m_pWaypoints[1].m_pLinkList[0].m_nLinkType = CLocation::ltMainNode;
    request.m_pWaypoints[1].m_pLinkList[0].m_nNodeCount = 1;
    // The via's node id is left at its default, so the 22 expected below can only be the last node
    // of the first leg with nodes 20, 21 and 22.
    request.m_pWaypoints[1].m_pLinkList[0].m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(Calculate(router, request, response), 0);
    ASSERT_EQ(router.calls.size(), 2U);
    EXPECT_EQ(router.calls[1].startType, rtg::waypointtype::ViaAtRouteNode);
    EXPECT_EQ(router.calls[1].startNode, 22);
}

TEST(RouteCalculator, UnknownNodePositionIsAnInvalidNode) {
    ScriptedRouter router;
    auto request = Request({0, 2});
    CStandardLinkDesc& link = request.m_pWaypoints[1].m_pLinkList[0];
    link.m_nLinkType = CLocation::ltNode;
    link.m_nNodeCount = 1;
    link.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(1);
    // A geographic id has to be turned into a route node index by the host, and offset 99 is the
    // one it refuses. The failure must come before any leg is calculated.
    link.m_pGeoNodeIds[0] = UniqueGeoID(49, 7, 1, 1, 99);
    rtg::C1To1RouteResponse response;
    FakeLogRecord* log = fixtures::FreshLogRecord();
    EXPECT_EQ(Calculate(router, request, response), rtg::routererr::InvalidNode);
    if (log != nullptr) {
        EXPECT_EQ(log->writes, 3);
    }
    EXPECT_TRUE(router.calls.empty());
}

TEST(RouteCalculator, ViolationsComeWithTheCompleteRoute) {
    ScriptedRouter router;
    router.legs[1] = Leg(0, 3);
    // The code is not zero and yet the route is there: callers must not drop the route on this
    // result. The list moves from the router into the route and leaves the router empty for the
    // next calculation.
    router.violations.emplace_back(rtg::RouteElementId{49, 7, 1}, rtg::ViolationCode{1, 5, 0, 0});
    const auto request = Request({0, 2});
    rtg::C1To1RouteResponse response;
    EXPECT_EQ(Calculate(router, request, response), rtg::routererr::RouteWithViolations);
    ASSERT_NE(response.m_pRoute, nullptr);
    EXPECT_EQ(response.m_pRoute->NodeCount(), 3U);
    ASSERT_EQ(response.m_pRoute->m_Violations.size(), 1U);
    EXPECT_EQ(response.m_pRoute->m_Violations[0].segment.index, 1);
    EXPECT_TRUE(router.violations.empty());
}

TEST(RouteCalculator, FailedValidationLeavesTheRouterAsBefore) {
    ScriptedRouter router;
    router.withProgress = true;
    router.params.UTurnCost = 1234;
    // The callback and the violation are there so that the checks have something to find: a cost
    // of 1 left in the parameters, or an old violation kept for the next request, would fail the
    // test.
    router.legCallback = [](int32_t, RouterParameter* parameters) { parameters->UTurnCost = 1; };
    router.violations.emplace_back();
    auto request = Request({0, 0, 2});
    request.m_PreferredStreetNames = " Hauptstraße / /Friedrichstraße";
    rtg::C1To1RouteResponse response;
    EXPECT_EQ(Calculate(router, request, response), rtg::routererr::InvalidWaypointTypes);
    EXPECT_EQ(router.tracker, nullptr);
    EXPECT_EQ(router.streetNames, nullptr);
    EXPECT_TRUE(router.violations.empty());
    EXPECT_EQ(router.params.UTurnCost, 1234);
    EXPECT_EQ(router.taken, 0);
}

TEST(RouteCalculator, EachLegRunsWithTheCallbacksParameters) {
    ScriptedRouter router;
    router.params.UTurnCost = 1234;
    // Legs are numbered from 0, so the two calls must see 100 and 101.
    router.legCallback = [](int32_t leg, RouterParameter* parameters) {
        parameters->UTurnCost = 100 + leg;
    };
    router.legs[1] = Leg(0, 3);
    router.legs[102] = Leg(1, 3);
    const auto request = Request({0, 1, 2});
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(Calculate(router, request, response), 0);
    ASSERT_EQ(router.calls.size(), 2U);
    EXPECT_EQ(router.calls[0].uTurnCost, 100);
    EXPECT_EQ(router.calls[1].uTurnCost, 101);
    // The host prices the legs with the callback's parameters; the calculator sets none of its
    // own (it does not put the first ones back: the host leaves the router's own as they were).
    EXPECT_EQ(router.parameterSets, 2);
}

TEST(RouteCalculator, BackwardModeRunsTheLastLegFirstIntoItsSlot) {
    ScriptedRouter router;
    router.params.m_bIsDestTime = true;
    router.params.m_bEnableDynamic = true;
    router.legs[1] = Leg(0, 3);
    // The two legs have no node in common, 0 to 2 and 10 to 12, so joining drops none: 3 + 3
    // nodes, with the connection between node 2 and node 10.
    router.legs[102] = Leg(10, 3);
    const auto request = Request({0, 3, 2});
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(Calculate(router, request, response), 0);
    ASSERT_EQ(router.calls.size(), 2U);
    // The first call starts at the via, waypoint 1: the time is known at the destination, so the
    // leg that ends there has to be calculated before the one leading up to it.
    EXPECT_EQ(router.calls[0].startValue, 1);
    EXPECT_EQ(router.calls[1].startValue, 0);
    // Joined in waypoint order with a connection segment at the via.
    const CEngineRoute& route = *response.m_pRoute;
    ASSERT_EQ(route.NodeCount(), 6U);
    EXPECT_EQ(route.m_pNodeIDs[0].index, 0);
    EXPECT_EQ(route.m_pNodeIDs[5].index, 12);
}

TEST(RouteCalculator, DynamicTravelTimesRunOnTheFinishedRoute) {
    ScriptedRouter router;
    router.params.m_calculateDynamicTravelTime = true;
    router.legs[1] = Leg(0, 3);
    router.legs[102] = Leg(2, 3);
    const auto request = Request({0, 1, 2});
    rtg::C1To1RouteResponse response;
    RouteCalculator calculator(router, request, response);
    uint32_t seenNodes = 0;
    calculator.SetDynamicTravelTime([&](CEngineRoute& route) {
        seenNodes = route.NodeCount();
        // The function's result becomes the result of calc(), and the country data must be given
        // back even then.
        return -3270;
    });
    EXPECT_EQ(calculator.calc(), -3270);
    EXPECT_EQ(seenNodes, 4U); // the joined route: 3 + 3 - 2 nodes
    EXPECT_EQ(router.taken, 0);
}

TEST(RouteCalculator, StreetNameTokensAreJoinedBySlashes) {
    rtg::StreetNameFilter filter;
    // The text is changed in place: blanks around a name go and the blank token between the
    // slashes is dropped. With no name left, as in the second text, the filter stays off and the
    // text is not touched.
    std::string text = " Hauptstraße / /Friedrichstraße";
    filter.setText(text);
    EXPECT_TRUE(filter.active());
    EXPECT_EQ(text, "Hauptstraße/Friedrichstraße");
    std::string empty = " / ";
    filter.setText(empty);
    EXPECT_FALSE(filter.active());
    EXPECT_EQ(empty, " / ");
}

} // namespace
