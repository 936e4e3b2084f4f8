// The engine route lister end to end on drawn networks: no route, a route without nodes, a
// listing with its string table and totals, start and destination manoeuvres, cancel, groups,
// level-1 data missing and a failing network; and the landmark and waypoint steps.

#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/lister/RouteListPostProcessing.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/DrawnListerNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace rtg;
using namespace rtg::lister;
using fixtures::DrawnNetwork;
using fixtures::Route;

// A route over n nodes on drawn links that all carry the same street name.
struct Listed {
    explicit Listed(uint32_t nodes, const char* name = "Hauptstraße") {
        for (uint16_t i = 0; i + 1U < nodes; ++i) {
            ListerLink& link =
                network.Link(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1));
            link.name = Utf8String::FromUtf8(name);
            link.attributes[4] = 3;
        }
        routeResponse.m_pRoute = std::make_unique<CEngineRoute>(Route(nodes));
        request.route = &routeResponse;
        lister.SetNetwork(&network);
    }
    int32_t Calc(const ListerDetailParameter& parameters = {}) {
        lister.SetParameters(parameters);
        return lister.Calc(&request, &response);
    }

    DrawnNetwork network;
    C1To1RouteResponse routeResponse;
    RouteListRequest request;
    CRouteListerImpl lister;
    CRouteListResponse response;
};

// Without a route there is nothing to list: the response of an earlier listing is emptied,
// not handed back as this one's.
TEST(RouteLister, NoRouteToList) {
    Listed listed(3);
    ASSERT_EQ(listed.Calc(), 0);
    ASSERT_FALSE(listed.response.waypoints.empty());
    EXPECT_EQ(listed.lister.Calc(nullptr, &listed.response), listerr::EmptyRouteList);
    EXPECT_TRUE(listed.response.waypoints.empty());
    EXPECT_TRUE(listed.response.segments.empty());
    ASSERT_EQ(listed.Calc(), 0);
    C1To1RouteResponse empty;
    RouteListRequest request;
    request.route = &empty;
    EXPECT_EQ(listed.lister.Calc(&request, &listed.response), listerr::EmptyRouteList);
    EXPECT_TRUE(listed.response.waypoints.empty());
    EXPECT_TRUE(listed.response.m_Polygon.empty());
}

TEST(RouteLister, RouteWithoutNodesGivesOnlyWaypoints) {
    Listed listed(3);
    CEngineRoute& route = *listed.routeResponse.m_pRoute;
    route.SetNodeCount(0, false, false);
    route.m_RouteLinks[1].linkedX = 17;
    route.m_RouteLinks[1].linkedY = 18;
    route.m_RouteLinks[1].waypointX = 1.5;
    EXPECT_EQ(listed.Calc(), 0);
    ASSERT_EQ(listed.response.waypoints.size(), 2U);
    EXPECT_EQ(listed.response.waypoints[1].linkValue1, 17);
    EXPECT_EQ(listed.response.waypoints[1].linkValue2, 18);
    EXPECT_EQ(listed.response.waypoints[1].x, 1.5);
    EXPECT_TRUE(listed.response.segments.empty());
    EXPECT_TRUE(listed.response.manoeuvres.empty());
}

TEST(RouteLister, ListingHoldsTextsOnceAndTheRouteTotals) {
    Listed listed(11, "Unter den Linden#Mitte");
    ListerDetailParameter parameters;
    parameters.detailLevel = 255;
    ASSERT_EQ(listed.Calc(parameters), 0);
    const CRouteListResponse& r = listed.response;
    ASSERT_EQ(r.segments.size(), 10U);
    ASSERT_EQ(r.strings.size(), 1U);
    EXPECT_EQ(r.strings[0], Utf8String::FromUtf8("Unter den Linden/Mitte"));
    for (const RouteListSegment& segment : r.segments) {
        EXPECT_EQ(segment.name, 0);
        EXPECT_EQ(segment.number, kNone);
    }
    EXPECT_EQ(r.manoeuvres.size(), 10U);
    EXPECT_EQ(r.waypoints.back().length, 1000);
    EXPECT_EQ(r.waypoints.back().time, 100);
    EXPECT_EQ(r.waypoints.back().segmentIndex, 10);
    EXPECT_EQ(r.nodeIds.size(), 11U);
    ASSERT_EQ(r.m_Polygon.size(), 11U);
    EXPECT_EQ(r.m_Polygon.back().x, 10000);
    EXPECT_FALSE(r.groups.empty());
}

// Hauptstraße east to a junction at the end of segment 0, then left into Friedrichstraße;
// straight on goes on.
void DrawTurnAtTheFirstNode(Listed& listed) {
    DrawnNetwork& n = listed.network;
    n.positions = {{1, {1000, 0}}, {2, {1000, 1000}}, {3, {1000, 2000}}};
    n.Link(0, 0, 1).name = Utf8String::FromUtf8("Hauptstraße");
    n.links[0].attributes[4] = 3;
    for (uint16_t i = 1; i < 3; ++i) {
        n.Link(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)).name =
            Utf8String::FromUtf8("Friedrichstraße");
        n.links[i].attributes[4] = 3;
    }
    const auto end = [](uint16_t link, GridPoint far, const char* name) {
        lister::LinkEnd e;
        e.link = link;
        e.startsAtNode = true;
        e.position = static_cast<uint8_t>(link);
        e.length = 1000;
        e.attributeByte4 = 3;
        e.node = {1000, 0};
        e.farNode = far;
        e.shape = {e.node, far};
        e.name = Utf8String::FromUtf8(name);
        return e;
    };
    fixtures::DrawnRoads& junction = n.roads[0];
    junction.ends = {end(0, {0, 0}, "Hauptstraße"), end(1, {1000, 1000}, "Friedrichstraße"),
                     end(9, {2000, 0}, "Hauptstraße")};
    junction.ends[0].sameRecordAsArriving = true;
}

TEST(RouteLister, TurnIntoAStreetAtAJunction) {
    Listed listed(4, "Friedrichstraße");
    DrawTurnAtTheFirstNode(listed);
    ASSERT_EQ(listed.Calc(), 0);
    const CRouteListResponse& r = listed.response;
    ASSERT_FALSE(r.manoeuvres.empty());
    const Manoeuvre& turn = r.manoeuvres[0];
    EXPECT_EQ(turn.kind, manoeuvrekind::Turn);
    EXPECT_EQ(turn.side, 1);
    EXPECT_EQ(turn.segment, 0);
    ASSERT_EQ(turn.nextSegment, 1);
    EXPECT_EQ(r.stringAt(static_cast<size_t>(r.segments[0].name)),
              Utf8String::FromUtf8("Hauptstraße"));
    EXPECT_EQ(r.stringAt(static_cast<size_t>(r.segments[1].name)),
              Utf8String::FromUtf8("Friedrichstraße"));
    EXPECT_EQ(r.waypoints.back().length, 300);
}

// A junction of location type 2 whose link carries an exit text (attribute byte 0 bit 6).
TEST(RouteLister, ExitTextBecomesTheDirectionText) {
    Listed listed(3);
    ListerLink& link = listed.network.links[0];
    link.attributes[0] = 0x40;
    link.locationCode = 2;
    link.exitText = Utf8String::FromUtf8("Berlin-Mitte");
    ListerDetailParameter parameters;
    parameters.detailLevel = 255;
    ASSERT_EQ(listed.Calc(parameters), 0);
    const CRouteListResponse& r = listed.response;
    ASSERT_EQ(r.manoeuvres.size(), 2U);
    EXPECT_EQ(r.manoeuvres[0].locationType, 2);
    ASSERT_NE(r.manoeuvres[0].directionText, kNone);
    EXPECT_EQ(r.stringAt(static_cast<size_t>(r.manoeuvres[0].directionText)),
              Utf8String::FromUtf8("Berlin-Mitte"));
    // Flag bit 10 comes from the same attribute bit.
    EXPECT_NE(r.segments[0].attributes.flags & (1U << 10), 0U);
    EXPECT_EQ(r.manoeuvres[1].directionText, kNone);
}

// The start and destination manoeuvres stand around the regular ones, which are those of the
// listing without them: the turn at the end of segment 0 is kept and no manoeuvre is blank.
// The waypoints point past the start manoeuvre. Without a polygon the two still stand at their
// segments.
TEST(RouteLister, StartAndDestinationManoeuvres) {
    Listed plain(4, "Friedrichstraße");
    DrawTurnAtTheFirstNode(plain);
    ListerDetailParameter parameters;
    parameters.detailLevel = 255;
    ASSERT_EQ(plain.Calc(parameters), 0);
    const std::vector<Manoeuvre>& regular = plain.response.manoeuvres;
    ASSERT_EQ(regular.size(), 3U);
    ASSERT_EQ(regular[0].kind, manoeuvrekind::Turn);

    for (const bool polygons : {true, false}) {
        Listed listed(4, "Friedrichstraße");
        DrawTurnAtTheFirstNode(listed);
        parameters.startAndDestinationManoeuvres = true;
        parameters.polygons = polygons;
        ASSERT_EQ(listed.Calc(parameters), 0);
        const std::vector<Manoeuvre>& m = listed.response.manoeuvres;
        ASSERT_EQ(m.size(), 5U);
        EXPECT_EQ(m.front().locationType, location::Waypoint);
        EXPECT_EQ(m.front().segment, 0);
        EXPECT_EQ(m.front().detailLevel, 10);
        EXPECT_EQ(m.back().locationType, location::Waypoint);
        EXPECT_EQ(m.back().segment, 2);
        EXPECT_EQ(m.back().detailLevel, 10);
        for (size_t i = 0; i < regular.size(); ++i) {
            const Manoeuvre& got = m[i + 1];
            EXPECT_EQ(got.segment, regular[i].segment) << i;
            EXPECT_EQ(got.kind, regular[i].kind) << i;
            EXPECT_EQ(got.side, regular[i].side) << i;
            EXPECT_EQ(got.detailLevel, regular[i].detailLevel) << i;
            EXPECT_EQ(got.nextSegment, regular[i].nextSegment) << i;
            EXPECT_EQ(got.locationType, regular[i].locationType) << i;
        }
        const std::vector<Waypoint>& w = listed.response.waypoints;
        ASSERT_EQ(w.size(), plain.response.waypoints.size());
        EXPECT_EQ(w.front().manoeuvreIndex, 0);
        // Past the last manoeuvre: the manoeuvre count.
        const auto shifted = [&](int32_t index) {
            return index == static_cast<int32_t>(regular.size()) ? static_cast<int32_t>(m.size())
                                                                 : index + 1;
        };
        for (size_t i = 1; i < w.size(); ++i) {
            EXPECT_EQ(w[i].manoeuvreIndex, shifted(plain.response.waypoints[i].manoeuvreIndex))
                << i;
        }
    }
}

TEST(RouteLister, CancelAtTheFirstCallLeavesAnEmptyResponse) {
    Listed listed(4);
    listed.lister.SetProgressCallback([](int32_t) { return false; });
    EXPECT_EQ(listed.Calc(), kListerCanceled);
    EXPECT_TRUE(listed.response.waypoints.empty());
    EXPECT_TRUE(listed.response.segments.empty());
    EXPECT_TRUE(listed.response.m_Polygon.empty());
    listed.lister.ResetProgressCallback();
    EXPECT_EQ(listed.Calc(), 0);
}

TEST(RouteLister, NoGroupsWithoutManoeuvres) {
    Listed listed(4);
    ListerDetailParameter parameters;
    parameters.manoeuvres = false;
    parameters.manoeuvreGroups = true;
    ASSERT_EQ(listed.Calc(parameters), 0);
    EXPECT_TRUE(listed.response.groups.empty());
}

TEST(RouteLister, MissingLevelOneIsAWarning) {
    Listed listed(3);
    RtgMapData unopened(0);
    EXPECT_EQ(listed.lister.Init(&unopened), kListerLevel1Missing);
    EXPECT_EQ(listed.Calc(), 0);
    EXPECT_EQ(listed.response.segments.size(), 2U);
    EXPECT_EQ(listed.lister.Exit(), 0);
}

TEST(RouteLister, FailingNetworkGivesAnEmptyResponse) {
    Listed listed(3);
    listed.network.throwOnRead = true;
    EXPECT_EQ(listed.Calc(), kListerException);
    EXPECT_TRUE(listed.response.segments.empty());
    EXPECT_TRUE(listed.response.waypoints.empty());
}

TEST(RouteLister, ParametersRoundTrip) {
    CRouteListerImpl lister;
    ListerDetailParameter parameters;
    parameters.detailLevel = 40;
    lister.SetParameters(parameters);
    ListerDetailParameter out;
    EXPECT_EQ(lister.GetParameters(&out), 0);
    EXPECT_EQ(out, parameters);
    EXPECT_EQ(lister.GetParameters(nullptr), 0);
}

// Four segments of 50 units with a tunnel on segment 1 (and on 2 in the long case).
// A tunnel's end is referred to by the manoeuvres past it only when the tunnel has its minimum
// length and no other tunnel leaves the node where it ends.
TEST(RouteListLandmarks, TunnelEndReferredToOnlyWhenLongAndAlone) {
    struct Case {
        bool longTunnel;
        bool tunnelBeside;
        bool referred;
    };
    for (const bool ends : {false, true})
        for (const Case c :
             {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
            // With start and destination manoeuvres, the manoeuvre at the end of segment k is k
            // + 1.
            const size_t o = ends ? 1 : 0;
            RouteListResponse response;
            response.segments.resize(5);
            response.manoeuvres.resize(5 + 2 * o);
            std::vector<InternalSegment> internals(5);
            for (InternalSegment& s : internals) {
                s.length = 50;
            }
            response.segments[1].attributes.structureType = 7;
            if (c.longTunnel) {
                response.segments[2].attributes.structureType = 7;
            }
            const size_t end = c.longTunnel ? 2 : 1;
            // The node where the tunnel ends: the exit and another road, with an alternative.
            internals[end].node.roads.resize(2);
            internals[end].node.roads[1].allowed = true;
            internals[end].node.alternatives = 1;
            if (c.tunnelBeside) {
                internals[end].node.roads[1].structureType = 7;
            }
            ListerDetailParameter parameters;
            parameters.tunnel.enabled = true;
            parameters.startAndDestinationManoeuvres = ends;
            MarkLandmarks(response, internals, parameters);
            const std::vector<Manoeuvre>& m = response.manoeuvres;
            const auto ref = [o](size_t k) { return static_cast<int32_t>(k + o); };
            EXPECT_EQ(m[o].attributes.b & (1U << 2), 1U << 2) << c.longTunnel << ends;
            EXPECT_LE(m[o].detailLevel, 240);
            EXPECT_EQ(m[o + end].attributes.b & (1U << 3), 1U << 3) << c.longTunnel << ends;
            // Inside, the tunnel's start; a referred end refers to itself at distance 0.
            EXPECT_EQ(m[o + end].referenceManoeuvre, c.referred ? ref(end) : ref(0)) << ends;
            EXPECT_EQ(m[o + end + 1].referenceManoeuvre, c.referred ? ref(end) : kNone)
                << c.longTunnel << c.tunnelBeside << ends;
            if (ends) {
                EXPECT_EQ(m.front().attributes.b, 0U);
                EXPECT_EQ(m.front().referenceManoeuvre, kNone);
            }
        }
}

// A built-up area entered at the end of segment 1 and left at the end of segment 3 marks the
// manoeuvres of segments 1 to 3; with start and destination manoeuvres the same ones, one
// place further on, and the two ends stay unmarked.
TEST(RouteListLandmarks, BuiltUpAreaMarksTheManoeuvresOfItsSegments) {
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends);
        const size_t o = ends ? 1 : 0;
        RouteListResponse response;
        response.segments.resize(5);
        for (size_t k = 0; k < 5; ++k) {
            response.segments[k].length = static_cast<int32_t>(100 * (k + 1)); // accumulated
            response.segments[k].networkClass = 3;
        }
        response.manoeuvres.resize(5 + 2 * o);
        std::vector<InternalSegment> internals(5);
        internals[1].urbanFlags = 1; // enters
        internals[3].urbanFlags = 2; // leaves
        ListerDetailParameter parameters;
        parameters.urbanInfo = true;
        parameters.startAndDestinationManoeuvres = ends;
        MarkLandmarks(response, internals, parameters);
        const std::vector<Manoeuvre>& m = response.manoeuvres;
        for (size_t k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const Manoeuvre& at = m[k + o];
            const bool inside = k >= 1 && k <= 3;
            EXPECT_EQ(at.locationType, inside ? location::BuiltUpArea : 0);
            EXPECT_EQ(at.areaSegment, inside ? (k == 3 ? 3 : 1) : kNone);
            EXPECT_EQ(at.attributes.b & 3U, k == 1 ? 1U : (k == 3 ? 2U : 0U));
        }
        if (ends) {
            EXPECT_EQ(m.front().areaSegment, kNone);
            EXPECT_EQ(m.back().areaSegment, kNone);
            EXPECT_EQ(m.front().attributes.b | m.back().attributes.b, 0U);
        }
    }
}

TEST(RouteListWaypoints, WaypointNotReachedTakesThePreviousValues) {
    CEngineRoute route = Route(3);
    route.m_RouteLinks.resize(3);
    route.m_RouteLinks[2].linkedX = 5;
    route.m_RouteLinks[2].waypointX = 2000.0;
    RouteListResponse response;
    response.segments.resize(2);
    response.segments[0].country = 49;
    response.waypoints.resize(3);
    response.waypoints[1] = {300, 200, 49, 4, 2, 1};
    ListerDetailParameter parameters;
    parameters.manoeuvres = false;
    CompleteWaypoints(response, route, parameters);
    const Waypoint& last = response.waypoints[2];
    EXPECT_EQ(last.length, 200);
    EXPECT_EQ(last.time, 300);
    EXPECT_EQ(last.pointIndex, 4);
    EXPECT_EQ(last.segmentIndex, 1);
    EXPECT_EQ(last.linkValue1, 5);
    EXPECT_EQ(last.x, 2000.0);
    EXPECT_EQ(response.waypoints[0].country, 49);
    EXPECT_EQ(response.waypoints[0].segmentIndex, 0);
}

} // namespace

// The progress a listing reports: the building loop up to 70 percent, the manoeuvre loop from
// 70 on, each value only when it rises; the first value of the manoeuvre loop is reported too,
// so that a route of one segment can still be cancelled there.
TEST(RouteLister, ProgressRisesThroughBothLoops) {
    const struct {
        uint32_t nodes;
        std::vector<int32_t> reported;
    } cases[] = {
        {2, {0, 70}},
        {5, {0, 17, 35, 52, 70, 77, 85, 92}},
    };
    for (const auto& c : cases) {
        Listed listed(c.nodes);
        std::vector<int32_t> reported;
        listed.lister.SetProgressCallback([&reported](int32_t percent) {
            reported.push_back(percent);
            return true;
        });
        ASSERT_EQ(listed.Calc(), 0);
        EXPECT_EQ(reported, c.reported) << c.nodes << " nodes";
    }
    Listed one(2);
    one.lister.SetProgressCallback([](int32_t percent) { return percent < 70; });
    EXPECT_EQ(one.Calc(), kListerCanceled);
    EXPECT_TRUE(one.response.segments.empty());
    EXPECT_TRUE(one.response.manoeuvres.empty());
}
