// Legs on the sample map searched in the exact routing modes: between two coordinates linked
// onto links in Berlin, and from Berlin over the ferry into the second country. Every mode
// gives the plain label-setting search's route (UNI, Dijkstra's order) and the map accepts it.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/lister/RouteListResponse.h"
#include "routing/engine/lister/RouteLister.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ferry/FerryAccess.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rtg;

class SampleMapLegs : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_folder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        m_built = mapfixture::BuildSampleMap(m_folder.Path() + "/", *m_manager->GetFileCache());
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_folder.Path() + "/").c_str())), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    CUniqueID Node(char id, uint16_t country) const {
        const auto [x, y] = mapfixture::SampleMapNodePosition(id);
        for (const mapfixture::BuiltCountry& c : m_built.countries) {
            for (const mapfixture::BuiltNode& node : c.nodes) {
                if (c.code == country && node.x == x && node.y == y) {
                    return {c.code, node.tile, node.index};
                }
            }
        }
        ADD_FAILURE() << "no node " << id;
        return {};
    }
    // A location linked at a share (per mille) of the link from the first letter's node to
    // the second's: a segment description with its two partial lengths.
    CLinkDesc OnLink(char from, char to, int32_t perMille, uint16_t country = 49) const {
        NetAccess net;
        net.SetMapData(m_set.get());
        UniqueGeoID a;
        UniqueGeoID b;
        CUniqueID id;
        EXPECT_EQ(net.GetNodePosition(Node(from, country), a), 0);
        EXPECT_EQ(net.GetNodePosition(Node(to, country), b), 0);
        EXPECT_EQ(net.FindSegment(a, b, id), 0);
        UniqueGeoID endA;
        UniqueGeoID endB;
        EXPECT_EQ(net.GetSegmentEnds(id, endA, endB), 0);
        SegmentInfo info;
        EXPECT_EQ(net.GetSegmentInfo(id, info), 0);
        const bool along = endA == a;
        CLinkDesc waypoint;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltSegment;
        link.m_pElementId = std::make_unique<CUniqueID>(id);
        link.m_nNodeCount = 2;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
        link.m_pRtgNodeIds[0] = along ? Node(from, country) : Node(to, country);
        link.m_pRtgNodeIds[1] = along ? Node(to, country) : Node(from, country);
        const int32_t part = info.length * perMille / 1000;
        link.m_nLength1 = along ? part : info.length - part;
        link.m_nLength2 = info.length - link.m_nLength1;
        return waypoint;
    }

    static CRouteDescription DescriptionOf(const CEngineRoute& leg) {
        CRouteDescription description;
        description.nodes = leg.m_pNodeIDs;
        for (const CRouteSegment& s : leg.m_pSegments) {
            RouteDescriptionSegment segment;
            segment.segment = s.id;
            segment.reverse = (s.flags & segmentflag::Along) == 0;
            if ((s.flags & segmentflag::Ferry) != 0) {
                segment.kind = RouteDescriptionSegment::kFerry;
                segment.reverse = false;
            } else if ((s.flags & segmentflag::Teleporter) != 0) {
                segment.kind = RouteDescriptionSegment::kTeleporter;
                segment.reverse = false;
            }
            description.segments.push_back(segment);
        }
        return description;
    }

    // The leg in each exact mode; each equals the unidirectional search's leg.
    void CompareModes(const CLinkDesc& from, const CLinkDesc& to, bool overFerry) {
        std::vector<CEngineRoute> legs;
        std::vector<int32_t> lengths;
        std::vector<int32_t> times;
        for (const int32_t mode :
             {routingmode::Uni, routingmode::Bi, routingmode::Astar, routingmode::Bistar}) {
            SCOPED_TRACE(mode);
            RouterParameter r;
            r.RoutingMode = mode;
            r.AstarAggressiveness = 1.0;
            for (int16_t& scope : r.NetworkClassLevellingScope) {
                scope = -1;
            }
            ASSERT_EQ(m_router.SetParams(r), 0);
            const Continuation none;
            CEngineRoute leg;
            ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, leg, {}), 0);
            ASSERT_GE(leg.NodeCount(), 2U);
            EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
            int32_t length = 0;
            int32_t time = 0;
            bool ferry = false;
            for (const CRouteSegment& s : leg.m_pSegments) {
                length += s.length;
                time += s.time;
                ferry = ferry || (s.flags & segmentflag::Ferry) != 0;
            }
            EXPECT_EQ(ferry, overFerry);
            if (!legs.empty()) {
                const CEngineRoute& uni = legs.front();
                EXPECT_EQ(leg.m_nRouteCost, uni.m_nRouteCost);
                EXPECT_EQ(leg.m_pNodeIDs, uni.m_pNodeIDs);
                EXPECT_EQ(length, lengths.front());
                EXPECT_EQ(time, times.front());
            }
            legs.push_back(std::move(leg));
            lengths.push_back(length);
            times.push_back(time);
        }
    }

    ScratchFolder m_folder{"samplelegs"};
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    CRouterImpl m_router;
};

// The toll road "Mautstraße" (toll for cars and trucks) is the way from i to k; a blocking toll
// malus sends the leg around over h, Potsdamer Weg and Lindenweg instead, and a vignette malus
// leaves the toll road alone.
TEST_F(SampleMapLegs, ABlockingTollMalusLeavesTheTollRoad) {
    const auto atNode = [](const CUniqueID& node) {
        CLinkDesc waypoint;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltMainNode;
        link.m_nNodeCount = 1;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        link.m_pRtgNodeIds[0] = node;
        return waypoint;
    };
    const CLinkDesc from = atNode(Node('i', 49));
    const CLinkDesc to = atNode(Node('k', 49));
    const CUniqueID h = Node('h', 49);
    struct Case {
        const char* name;
        int32_t vehicle;
        int16_t toll;
        int16_t vignette;
        bool overH;
    };
    const Case cases[] = {{"car", 0, 0, 0, false},
                          {"car, tolls blocked", 0, 2501, 0, true},
                          {"truck, tolls blocked", 1, 2501, 0, true},
                          {"car, vignettes blocked", 0, 0, 2501, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t mode : {routingmode::Uni, routingmode::Bistar}) {
            SCOPED_TRACE(mode);
            RouterParameter r;
            r.RoutingMode = mode;
            r.AstarAggressiveness = 1.0;
            for (int16_t& scope : r.NetworkClassLevellingScope) {
                scope = -1;
            }
            r.VehicleType = c.vehicle;
            r.TollSegmentsMalus = c.toll;
            r.VignetteSegmentsMalus = c.vignette;
            ASSERT_EQ(m_router.SetParams(r), 0);
            const Continuation none;
            CEngineRoute leg;
            ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, leg, {}), 0);
            EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
            const bool overH = std::any_of(
                leg.m_pNodeIDs.begin(), leg.m_pNodeIDs.end(),
                [&h](const RouteElementId& n) { return n.tile == h.number && n.index == h.index; });
            EXPECT_EQ(overH, c.overH);
        }
    }
}

// From Hauptstraße between a and b to Unter den Linden between e and f: the one-way
// Friedrichstraße runs south from b to e, so the way leads over it.
TEST_F(SampleMapLegs, BetweenTwoLinkedCoordinatesInBerlin) {
    CompareModes(OnLink('a', 'b', 400), OnLink('e', 'f', 300), false);
}

// From Potsdamer Weg in Potsdam to Vestergade in Rødby: the ferry is the only way across.
TEST_F(SampleMapLegs, OverTheFerryIntoTheSecondCountry) {
    CompareModes(OnLink('h', 'j', 500), OnLink('t', 'u', 500, 45), true);
}

// An isochrone from Potsdam with a horizon beyond the route's time over the ferry reaches the
// far side in Rødby's country, and its segments cross from the near end of the ferry's
// connection to the far one: the time at the far end is the near end's plus the crossing's.
TEST_F(SampleMapLegs, AnIsochroneOverTheFerryReachesTheFarPort) {
    RouterParameter r;
    r.RoutingMode = routingmode::Uni;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    ASSERT_EQ(m_router.SetParams(r), 0);
    // The ferry's two ports, from the leg over it.
    const Continuation none;
    CEngineRoute leg;
    ASSERT_EQ(m_router.Calc1To1Intern(none, OnLink('h', 'j', 500), none, OnLink('t', 'u', 500, 45),
                                      leg, {}),
              0);
    std::pair<RouteElementId, RouteElementId> ports{};
    bool found = false;
    for (size_t k = 0; k < leg.m_pSegments.size() && k + 1 < leg.m_pNodeIDs.size(); ++k) {
        if ((leg.m_pSegments[k].flags & segmentflag::Ferry) != 0) {
            ports = {leg.m_pNodeIDs[k], leg.m_pNodeIDs[k + 1]};
            found = true;
        }
    }
    ASSERT_TRUE(found);
    ASSERT_NE(ports.first.country, ports.second.country);

    CIsochroneRouteRequest request;
    request.m_nWaypointCount = 1;
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
    request.m_pWaypoints[0] = OnLink('h', 'j', 500);
    request.m_Horizons = {36000};
    request.m_bCreateNodes = true;
    request.m_bCreateSegments = true;
    CIsochroneRouteResponse response;
    ASSERT_EQ(m_router.CalcIsochrone(&request, &response), 0);
    const auto indexOf = [&response](const RouteElementId& port) {
        for (size_t i = 0; i < response.m_Nodes.size(); ++i) {
            const CIsochroneNode& node = response.m_Nodes[i];
            if (static_cast<uint16_t>(node.country) == port.country && node.tile == port.tile &&
                node.node == port.index) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    };
    const int32_t near = indexOf(ports.first);
    const int32_t far = indexOf(ports.second);
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    const auto crossing = std::find_if(
        response.m_Segments.begin(), response.m_Segments.end(),
        [&](const CIsochroneSegment& s) { return s.startNode == near && s.endNode == far; });
    ASSERT_NE(crossing, response.m_Segments.end());
    EXPECT_EQ(crossing->record[1],
              response.m_Nodes[static_cast<size_t>(near)].value + crossing->record[3]);
    EXPECT_EQ(response.m_Nodes[static_cast<size_t>(far)].value, crossing->record[1]);
}

// Preferred street names with the fixed cost 1: every link of a matching street costs 1
// however long it is; without a fixed cost the street-name malus applies to those links; a
// name matching no street of the route changes nothing. Names compare
// by their capitals, digits and slashes, so "Friedrichstraße" matches the street's name.
TEST_F(SampleMapLegs, PreferredStreetCostsOneWhateverItsLength) {
    const CLinkDesc from = OnLink('a', 'b', 400);
    const CLinkDesc to = OnLink('e', 'f', 300);
    for (const int32_t mode : {routingmode::Uni, routingmode::Bi}) {
        SCOPED_TRACE(mode);
        RouterParameter r;
        r.RoutingMode = mode;
        for (int16_t& scope : r.NetworkClassLevellingScope) {
            scope = -1;
        }
        r.StreetNameSegmentsCost = 1;
        ASSERT_EQ(m_router.SetParams(r), 0);
        const Continuation none;
        CEngineRoute plain;
        m_router.SetPreferredStreetNames(std::string());
        ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, plain, {}), 0);
        // The links of Friedrichstraße: from b down to e.
        const auto at = [&plain](const CUniqueID& node) {
            const RouteElementId id{node.code, node.number, node.index};
            return static_cast<size_t>(
                std::find(plain.m_pNodeIDs.begin(), plain.m_pNodeIDs.end(), id) -
                plain.m_pNodeIDs.begin());
        };
        const size_t b = at(Node('b', 49));
        const size_t e = at(Node('e', 49));
        ASSERT_LT(b, e);
        ASSERT_LT(e, plain.m_pNodeIDs.size());
        int64_t street = 0;
        for (size_t i = b; i < e; ++i) {
            street += plain.m_pSegments[i].cost;
        }
        const auto links = static_cast<int64_t>(e - b);
        ASSERT_GT(street, links);

        CEngineRoute preferred;
        m_router.SetPreferredStreetNames("Friedrichstraße");
        ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, preferred, {}), 0);
        EXPECT_EQ(preferred.m_pNodeIDs, plain.m_pNodeIDs);
        EXPECT_EQ(preferred.m_nRouteCost, plain.m_nRouteCost - street + links);

        // Without a fixed cost the street's links take the street-name malus instead.
        r.StreetNameSegmentsCost = -1;
        r.StreetNameSegmentsMalus = -50;
        ASSERT_EQ(m_router.SetParams(r), 0);
        int64_t discounted = 0;
        for (size_t i = b; i < e; ++i) {
            int32_t cost = plain.m_pSegments[i].cost;
            ApplyMalus(-50, cost);
            discounted += cost;
        }
        CEngineRoute malus;
        ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, malus, {}), 0);
        EXPECT_EQ(malus.m_nRouteCost, plain.m_nRouteCost - street + discounted);
        r.StreetNameSegmentsCost = 1;
        ASSERT_EQ(m_router.SetParams(r), 0);

        CEngineRoute other;
        m_router.SetPreferredStreetNames("Berliner Allee/Mautstraße");
        ASSERT_EQ(m_router.Calc1To1Intern(none, from, none, to, other, {}), 0);
        EXPECT_EQ(other.m_nRouteCost, plain.m_nRouteCost);
        m_router.SetPreferredStreetNames(std::string());
    }
}

// A request that prefers the motorway: its links cost 1, so the route leaves Hauptstraße over
// the unnamed ramps, which match no name and are driven as any other link. The preference
// lasts for the calculation only.
TEST_F(SampleMapLegs, PreferredMotorwayOverUnnamedRamps) {
    RouterParameter r;
    r.RoutingMode = routingmode::Bi;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.StreetNameSegmentsCost = 1;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const auto route = [this](const std::string& names) {
        C1To1RouteRequest request;
        request.m_nWaypointCount = 2;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        request.m_pWaypoints[0] = OnLink('a', 'b', 500);
        // The destination at node h, where the ramp from the motorway comes down.
        CLinkDesc& destination = request.m_pWaypoints[1];
        destination.m_nWaypointType = 2;
        destination.m_nLinkCount = 1;
        destination.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& node = destination.m_pLinkList[0];
        node.m_nLinkType = CLocation::ltMainNode;
        node.m_nNodeCount = 1;
        node.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        node.m_pRtgNodeIds[0] = Node('h', 49);
        for (size_t i = 0; i < 2; ++i) {
            CStandardLinkDesc& link = request.m_pWaypoints[i].m_pLinkList[0];
            const auto [x, y] = mapfixture::SampleMapNodePosition(i == 0 ? 'a' : 'h');
            link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
        }
        request.m_PreferredStreetNames = names;
        C1To1RouteResponse response;
        EXPECT_EQ(m_router.CalcRoute(&request, &response, 0), 0);
        EXPECT_TRUE(m_router.PreferredStreetNames().empty());
        return response.m_pRoute != nullptr ? response.m_pRoute->m_pNodeIDs
                                            : std::vector<RouteElementId>();
    };
    const CUniqueID a = Node('A', 49);
    const RouteElementId motorway{a.code, a.number, a.index};
    const std::vector<RouteElementId> plain = route("");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(std::find(plain.begin(), plain.end(), motorway), plain.end());
    const std::vector<RouteElementId> preferred = route("A 10");
    EXPECT_NE(std::find(preferred.begin(), preferred.end(), motorway), preferred.end());
}

// The sample map's ferry files (written with the map) give the ferry its drawn course: from
// the terminal p over the bend to the terminal q, with every tile-border joint once.
TEST_F(SampleMapLegs, FerryFilesGiveTheDrawnCourse) {
    FerryAccess ferry;
    ASSERT_EQ(ferry.Init(WideString::FromUtf8(m_folder.Path().c_str()), m_manager.get()), 0);
    const auto course = mapfixture::SampleMapFerryCourse();
    const auto geo = [](std::pair<int32_t, int32_t> at, uint16_t country) {
        const auto column = static_cast<uint32_t>(at.first / 254);
        const auto row = static_cast<uint32_t>(at.second / 254);
        return UniqueGeoID(country, column << 16 | row, static_cast<uint8_t>(at.first % 254),
                           static_cast<uint8_t>(at.second % 254), 0);
    };
    ASSERT_EQ(ferry.MoveTo(geo(course.front(), 49), geo(course.back(), 45), nullptr, nullptr), 0);
    std::vector<FerryPoint> polyline;
    ASSERT_GT(ferry.GetPolyline(polyline), 0);
    ASSERT_GE(polyline.size(), course.size());
    EXPECT_EQ(polyline.front(), (FerryPoint{course.front().first, course.front().second}));
    EXPECT_EQ(polyline.back(), (FerryPoint{course.back().first, course.back().second}));
    // The bend is on the course, and no joint appears twice in a row.
    EXPECT_NE(
        std::find(polyline.begin(), polyline.end(), FerryPoint{course[1].first, course[1].second}),
        polyline.end());
    for (size_t i = 1; i < polyline.size(); ++i) {
        EXPECT_NE(polyline[i], polyline[i - 1]) << i;
    }
}

// The route list of a route over the ferry draws the crossing along the ferry's course in the
// ferry files, over its bend; without the files the crossing is a straight line.
TEST_F(SampleMapLegs, TheRouteListDrawsTheFerryAlongItsCourse) {
    RouterParameter r;
    r.RoutingMode = routingmode::Uni;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    ASSERT_EQ(m_router.SetParams(r), 0);
    C1To1RouteRequest calculation;
    calculation.m_nWaypointCount = 2;
    calculation.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
    calculation.m_pWaypoints[0] = OnLink('h', 'j', 500);
    calculation.m_pWaypoints[1] = OnLink('t', 'u', 500, 45);
    calculation.m_pWaypoints[1].m_nWaypointType = 2; // the destination
    const char ends[2][2] = {{'h', 'j'}, {'t', 'u'}};
    for (size_t i = 0; i < 2; ++i) {
        const auto a = mapfixture::SampleMapNodePosition(ends[i][0]);
        const auto b = mapfixture::SampleMapNodePosition(ends[i][1]);
        calculation.m_pWaypoints[i].m_pLinkList[0].m_pLinkPoint = std::make_unique<LinkPoint>(
            LinkPoint{(a.first + b.first) / 2.0, (a.second + b.second) / 2.0});
    }
    C1To1RouteResponse route;
    ASSERT_EQ(m_router.CalcRoute(&calculation, &route, 0), 0);
    ASSERT_TRUE(route.m_pRoute);
    const auto course = mapfixture::SampleMapFerryCourse();
    const RouteListPolygonPoint bend{course[1].first, course[1].second};
    const auto drawn = [&](bool withFerryFiles) {
        std::unique_ptr<RouteLister> lister = CreateRouteLister();
        EXPECT_EQ(lister->Init(m_set.get()), 0);
        if (withFerryFiles) {
            auto ferries = std::make_shared<FerryAccess>();
            EXPECT_EQ(ferries->Init(WideString::FromUtf8(m_folder.Path().c_str()), m_manager.get()),
                      0);
            lister->SetFerryAccess(ferries);
        }
        RouteListRequest request;
        request.route = &route;
        CRouteListResponse response;
        EXPECT_GE(lister->Calc(&request, &response), 0);
        EXPECT_FALSE(response.m_Polygon.empty());
        return std::any_of(
            response.m_Polygon.begin(), response.m_Polygon.end(),
            [&](const RouteListPolygonPoint& p) { return p.x == bend.x && p.y == bend.y; });
    };
    EXPECT_TRUE(drawn(true)) << "the ferry's bend is on the route's polygon";
    EXPECT_FALSE(drawn(false));
}

} // namespace
