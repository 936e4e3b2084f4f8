// Routes on the sample map (and on a small drawn map) calculated by the router's route
// calculation and listed by the engine route lister from the map's tiles and lines: turns at
// junctions with their street names, the motorway's ramps, the ferry into the second country, a
// via on a link, a street split without a junction, tunnels and bridges; in each, the last
// waypoint's totals are the sums of the route's segments and the polygon runs from the first
// waypoint's position to the last one's.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/lister/NetAccessListerNetwork.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rtg;
using namespace rtg::lister;

class SampleMapRouteList : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_folder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(m_sketchText);
        m_built = mapfixture::BuildMap(m_sketch, m_folder.Path() + "/", *m_manager->GetFileCache(),
                                       m_options);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_folder.Path() + "/").c_str())), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        ASSERT_EQ(m_lister.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    // The network node drawn as the sketch's letter, in the country given (a border node is a
    // node of both).
    CUniqueID Node(char id, uint16_t country = 49, GridPoint* at = nullptr) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id));
        for (const mapfixture::BuiltCountry& c : m_built.countries) {
            for (const mapfixture::BuiltNode& node : c.nodes) {
                if (c.code == country && node.x == x && node.y == y) {
                    if (at != nullptr) {
                        *at = {x, y};
                    }
                    return {c.code, node.tile, node.index};
                }
            }
        }
        ADD_FAILURE() << "no node " << id;
        return {};
    }
    // A waypoint linked to the node of the sketch's letter.
    CLinkDesc AtNode(char id, int32_t type, uint16_t country = 49) const {
        GridPoint at;
        const CUniqueID node = Node(id, country, &at);
        CLinkDesc waypoint;
        waypoint.m_nWaypointType = type;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltMainNode;
        link.m_nNodeCount = 1;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        link.m_pRtgNodeIds[0] = node;
        link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(at.x), double(at.y)});
        link.m_pLocationCoordinate =
            std::make_unique<LinkPoint>(LinkPoint{double(at.x), double(at.y)});
        return waypoint;
    }

    // The link joining the nodes of the two letters.
    CUniqueID LinkBetween(char from, char to) const {
        NetAccess net;
        net.SetMapData(m_set.get());
        UniqueGeoID a;
        UniqueGeoID b;
        CUniqueID link;
        EXPECT_EQ(net.GetNodePosition(Node(from), a), 0);
        EXPECT_EQ(net.GetNodePosition(Node(to), b), 0);
        EXPECT_EQ(net.FindSegment(a, b, link), 0);
        return link;
    }
    // A waypoint linked half way along the link from the first letter's node to the second's.
    CLinkDesc OnLink(char from, char to, int32_t type) const {
        GridPoint a;
        GridPoint b;
        const CUniqueID first = Node(from, 49, &a);
        const CUniqueID second = Node(to, 49, &b);
        const CUniqueID id = LinkBetween(from, to);
        NetAccess net;
        net.SetMapData(m_set.get());
        SegmentInfo info;
        EXPECT_EQ(net.GetSegmentInfo(id, info), 0);
        CLinkDesc waypoint;
        waypoint.m_nWaypointType = type;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltSegment;
        link.m_pElementId = std::make_unique<CUniqueID>(id);
        link.m_nNodeCount = 2;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
        link.m_pRtgNodeIds[0] = first;
        link.m_pRtgNodeIds[1] = second;
        link.m_nLength1 = info.length / 2;
        link.m_nLength2 = info.length - info.length / 2;
        const LinkPoint point{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
        link.m_pLinkPoint = std::make_unique<LinkPoint>(point);
        link.m_pLocationCoordinate = std::make_unique<LinkPoint>(point);
        return waypoint;
    }

    // Calculates the route through the waypoints and lists it; checks the totals and the
    // polygon's ends.
    void RouteAndList(std::vector<CLinkDesc> waypoints) {
        C1To1RouteRequest request;
        request.m_nWaypointCount = static_cast<uint32_t>(waypoints.size());
        request.m_bGeoNodeIDsWanted = m_geoNodeIds;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(waypoints.size());
        for (size_t i = 0; i < waypoints.size(); ++i) {
            request.m_pWaypoints[i] = std::move(waypoints[i]);
        }
        ASSERT_EQ(m_router.CalcRoute(&request, &m_route, 0), 0);
        ASSERT_NE(m_route.m_pRoute, nullptr);
        RouteListRequest list;
        list.route = &m_route;
        ASSERT_EQ(m_lister.Calc(&list, &m_list), 0);

        const CEngineRoute& route = *m_route.m_pRoute;
        int32_t length = 0;
        int32_t time = 0;
        for (const CRouteSegment& segment : route.m_pSegments) {
            length += segment.length;
            time += segment.time;
        }
        ASSERT_FALSE(m_list.waypoints.empty());
        EXPECT_EQ(m_list.waypoints.back().length, length);
        EXPECT_EQ(m_list.waypoints.back().time, time);
        ASSERT_GE(m_list.points.size(), 2U);
        const LinkPoint& first = *request.m_pWaypoints[0].m_pLinkList[0].m_pLinkPoint;
        const LinkPoint& last =
            *request.m_pWaypoints[waypoints.size() - 1].m_pLinkList[0].m_pLinkPoint;
        EXPECT_EQ(m_list.points.front(),
                  (GridPoint{static_cast<int32_t>(first.x), static_cast<int32_t>(first.y)}));
        EXPECT_EQ(m_list.points.back(),
                  (GridPoint{static_cast<int32_t>(last.x), static_cast<int32_t>(last.y)}));
    }

    // Lists the route over the nodes of the letters as drawn, without the router.
    void ListDrawnRoute(const std::string& letters) {
        auto route = std::make_unique<CEngineRoute>();
        route->SetNodeCount(static_cast<uint32_t>(letters.size()), true, false);
        route->m_pGeoNodeIDs.clear();
        NetAccess net;
        net.SetMapData(m_set.get());
        for (size_t k = 0; k < letters.size(); ++k) {
            const CUniqueID node = Node(letters[k]);
            route->m_pNodeIDs[k] = {node.code, node.number, node.index};
            if (k + 1 == letters.size()) {
                break;
            }
            const CUniqueID link = LinkBetween(letters[k], letters[k + 1]);
            UniqueGeoID endA;
            UniqueGeoID endB;
            UniqueGeoID here;
            ASSERT_EQ(net.GetSegmentEnds(link, endA, endB), 0);
            ASSERT_EQ(net.GetNodePosition(node, here), 0);
            CRouteSegment& segment = route->m_pSegments[k];
            segment.id = {link.code, link.number, link.index};
            segment.flags = endA == here ? segmentflag::Along : 0;
            segment.length = 100;
            segment.time = 10;
        }
        route->m_RouteLinks.assign(2, CRouteLink{});
        route->m_RouteLinks[1].segmentIndex = static_cast<int32_t>(letters.size()) - 2;
        m_route.m_pRoute = std::move(route);
        RouteListRequest list;
        list.route = &m_route;
        ASSERT_EQ(m_lister.Calc(&list, &m_list), 0);
    }

    bool HasString(const char* text) const {
        const Utf8String wanted = Utf8String::FromUtf8(text);
        return std::find(m_list.strings.begin(), m_list.strings.end(), wanted) !=
               m_list.strings.end();
    }
    const Manoeuvre* FirstOfKind(int32_t kind) const {
        for (const Manoeuvre& m : m_list.manoeuvres) {
            if (m.kind == kind) {
                return &m;
            }
        }
        return nullptr;
    }
    std::string Dump() const {
        std::string text = "links " + std::to_string(m_route.m_pRoute->m_nRouteLinkCount) + " " +
                           std::to_string(m_route.m_pRoute->m_RouteLinks.size()) + " waypoints " +
                           std::to_string(m_list.waypoints.size()) + "\n";
        for (const Waypoint& w : m_list.waypoints) {
            text += "waypoint " + std::to_string(w.length) + " " + std::to_string(w.time) + "\n";
        }
        for (const Manoeuvre& m : m_list.manoeuvres) {
            text += "kind " + std::to_string(m.kind) + " side " + std::to_string(m.side) +
                    " segment " + std::to_string(m.segment) + " location " +
                    std::to_string(m.locationType) + " angle " + std::to_string(m.angle) + "\n";
        }
        for (const RouteListSegment& s : m_list.segments) {
            text += "segment class " + std::to_string(s.networkClass) + " name " +
                    std::to_string(s.name) + " country " + std::to_string(s.country) + "\n";
        }
        for (const Utf8String& s : m_list.strings) {
            text += std::string("string ") + s.CStr() + "\n";
        }
        return text;
    }

    bool m_geoNodeIds = false; // the request asks for geographic node ids
    std::string m_sketchText = mapfixture::SampleMapSketch();
    mapfixture::BuildOptions m_options;
    ScratchFolder m_folder{"samplelist"};
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    CRouterImpl m_router;
    CRouteListerImpl m_lister;
    C1To1RouteResponse m_route;
    CRouteListResponse m_list;
};

TEST_F(SampleMapRouteList, TurnFromHauptstrasseIntoFriedrichstrasse) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('a', 0));
    waypoints.push_back(AtNode('e', 2));
    RouteAndList(std::move(waypoints));
    ASSERT_EQ(m_list.segments.size(), 2U) << Dump();
    const Manoeuvre* turn = FirstOfKind(manoeuvrekind::Turn);
    ASSERT_NE(turn, nullptr) << Dump();
    // East along Hauptstraße, then south into Friedrichstraße: a right turn at b.
    EXPECT_EQ(turn->side, 2);
    EXPECT_EQ(turn->angle, -90);
    EXPECT_EQ(turn->segment, 0);
    EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m_list.segments[0].name)),
              Utf8String::FromUtf8("Hauptstraße"));
    EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m_list.segments[1].name)),
              Utf8String::FromUtf8("Friedrichstraße"));
}

TEST_F(SampleMapRouteList, OntoTheMotorwayAndOffAgain) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('r', 0));
    waypoints.push_back(AtNode('s', 2));
    RouteAndList(std::move(waypoints));
    const Manoeuvre* onto = FirstOfKind(manoeuvrekind::EnterClass0);
    const Manoeuvre* off = FirstOfKind(manoeuvrekind::LeaveClass0);
    ASSERT_NE(onto, nullptr) << Dump();
    ASSERT_NE(off, nullptr) << Dump();
    ASSERT_LT(onto->segment, off->segment);
    // The ramp (class 1, cut at a tile border) leads onto the motorway and off it again.
    ASSERT_GE(onto->nextSegment, 0);
    ASSERT_GE(off->nextSegment, 0);
    EXPECT_EQ(m_list.segments[static_cast<size_t>(onto->segment)].networkClass, 1);
    EXPECT_EQ(m_list.segments[static_cast<size_t>(onto->nextSegment)].networkClass, 0) << Dump();
    EXPECT_EQ(m_list.segments[static_cast<size_t>(off->segment)].networkClass, 0);
    EXPECT_EQ(m_list.segments[static_cast<size_t>(off->nextSegment)].networkClass, 1) << Dump();
    EXPECT_TRUE(HasString("A 10"));
}

// Off the motorway at B onto the ramp signposted "Potsdam": the ramp's links are a motorway
// exit, and the exit text of their lines is the direction text of the manoeuvres along it.
TEST_F(SampleMapRouteList, TheRampOffTheMotorwayShowsItsExitText) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('r', 0));
    waypoints.push_back(AtNode('h', 2));
    ListerDetailParameter parameters;
    parameters.detailLevel = 255;
    m_lister.SetParameters(parameters);
    RouteAndList(std::move(waypoints));
    const Manoeuvre* off = FirstOfKind(manoeuvrekind::LeaveClass0);
    ASSERT_NE(off, nullptr) << Dump();
    size_t signposted = 0;
    for (const Manoeuvre& m : m_list.manoeuvres) {
        if (m.directionText == kNone) {
            continue;
        }
        ++signposted;
        EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m.directionText)),
                  Utf8String::FromUtf8("Potsdam"));
        EXPECT_EQ(m.locationType, 2); // a motorway exit
        EXPECT_GT(m.segment, off->segment) << "only the ramp is signposted\n" << Dump();
        EXPECT_EQ(m_list.segments[static_cast<size_t>(m.segment)].networkClass, 1);
    }
    EXPECT_GT(signposted, 0U) << Dump();
}

// Hauptstraße into Friedrichstraße lies in the built-up area "Berlin", named by the first
// manoeuvre when urban information is wanted; Friedrichstraße has an extra speed limit of 30,
// listed when its network class (4) is within the classes wanted.
TEST_F(SampleMapRouteList, TheReadmeRouteLiesInBerlinWithASpeedLimit) {
    struct Case {
        bool urbanInfo;
        int32_t maximumClass;
        bool named;
        bool limited;
    };
    for (const Case& c : {Case{true, 4, true, true}, Case{false, 2, false, false}}) {
        SCOPED_TRACE(c.urbanInfo);
        std::vector<CLinkDesc> waypoints;
        waypoints.push_back(AtNode('a', 0));
        waypoints.push_back(AtNode('e', 2));
        ListerDetailParameter parameters;
        parameters.urbanInfo = c.urbanInfo;
        parameters.maximumNetworkClassForSpeedLimits = c.maximumClass;
        m_lister.SetParameters(parameters);
        RouteAndList(std::move(waypoints));
        ASSERT_EQ(m_list.segments.size(), 2U) << Dump();
        for (const RouteListSegment& segment : m_list.segments) {
            EXPECT_NE(segment.attributes.flags & segmentbit::Urban, 0U);
        }
        EXPECT_TRUE(m_list.segments[0].attributes.speedLimits.empty());
        const std::vector<SpeedLimitEntry> limits =
            c.limited ? std::vector<SpeedLimitEntry>{{30, 0, 0}} : std::vector<SpeedLimitEntry>{};
        EXPECT_EQ(m_list.segments[1].attributes.speedLimits, limits);
        EXPECT_EQ(HasString("Berlin"), c.named) << Dump();
        if (c.named) {
            ASSERT_FALSE(m_list.manoeuvres.empty());
            const Manoeuvre& first = m_list.manoeuvres.front();
            EXPECT_EQ(first.locationType, location::BuiltUpArea);
            ASSERT_NE(first.directionText, kNone);
            EXPECT_EQ(m_list.stringAt(static_cast<size_t>(first.directionText)),
                      Utf8String::FromUtf8("Berlin"));
        }
    }
}

// The only way into the second country is the ferry, whose crossing from its port p to its
// port q is a transport segment: the transport manoeuvres, and no border manoeuvre at it.
TEST_F(SampleMapRouteList, OverTheFerryIntoTheSecondCountry) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('k', 0));
    waypoints.push_back(AtNode('t', 2, 45));
    RouteAndList(std::move(waypoints));
    const Manoeuvre* before = FirstOfKind(manoeuvrekind::BeforeTransport);
    const Manoeuvre* transport = FirstOfKind(manoeuvrekind::Transport);
    ASSERT_NE(before, nullptr) << Dump();
    ASSERT_NE(transport, nullptr) << Dump();
    EXPECT_LT(before->segment, transport->segment);
    for (const Manoeuvre& m : m_list.manoeuvres) {
        EXPECT_NE(m.locationType, location::Border) << Dump();
    }
    EXPECT_EQ(m_list.segments.front().country, 49);
    EXPECT_EQ(m_list.segments.back().country, 45);
    EXPECT_TRUE(HasString("Havnevej"));
    // The transport segment is one straight leg between the two ports.
    const RouteListSegment& crossing = m_list.segments[static_cast<size_t>(transport->segment)];
    EXPECT_TRUE(crossing.IsTransport());
    ASSERT_EQ(crossing.pointCount, 2);
    ASSERT_GE(crossing.firstPoint, 0);
    const auto point = [this](int32_t index) {
        const GridPoint& p = m_list.points.at(static_cast<size_t>(index));
        return std::make_pair(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    };
    const auto port = [this](char id) {
        return mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id));
    };
    EXPECT_EQ(point(crossing.firstPoint), port('p')) << Dump();
    EXPECT_EQ(point(crossing.firstPoint + 1), port('q')) << Dump();
}

// With geographic node ids the ferry's crossing finds its combined transport record in the
// map data: the connection joins the two ports and carries the ferry's name.
TEST_F(SampleMapRouteList, TheFerrysConnectionComesFromTheMapData) {
    m_geoNodeIds = true;
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('k', 0));
    waypoints.push_back(AtNode('t', 2, 45));
    RouteAndList(std::move(waypoints));
    const auto crossing =
        std::find_if(m_list.segments.begin(), m_list.segments.end(),
                     [](const RouteListSegment& segment) { return segment.IsTransport(); });
    ASSERT_NE(crossing, m_list.segments.end()) << Dump();
    ASSERT_NE(crossing->connection, nullptr) << Dump();
    const TransportConnectionInfo& connection = *crossing->connection;
    const auto place = [](const RouteGeoNodeId& node) {
        const GridPoint at = TileGridPoint(node.tile, node.x, node.y);
        return std::make_pair(at.x, at.y);
    };
    EXPECT_EQ(place(connection.firstNode),
              mapfixture::GridPosition(m_sketch, *m_sketch.FindNode('p')));
    EXPECT_EQ(place(connection.secondNode),
              mapfixture::GridPosition(m_sketch, *m_sketch.FindNode('q')));
    EXPECT_EQ(connection.text, Utf8String::FromUtf8("Fehmarnbelt"));
    EXPECT_EQ(connection.values[1], 0); // a ferry
}

// Over Mautstraße, whose links carry car and truck toll flags: its segments, and no other, have
// the car and truck toll bits in their flag words; with geographic node ids asked for, every
// listed node has one, at the node's position in its tile.
TEST_F(SampleMapRouteList, TollBitsAndGeographicNodeIds) {
    ListerDetailParameter parameters;
    parameters.nodeIds = true;
    parameters.geoNodeIds = true;
    ASSERT_EQ(m_lister.SetParameters(parameters), 0);
    m_geoNodeIds = true;
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('g', 0));
    waypoints.push_back(AtNode('p', 2));
    RouteAndList(std::move(waypoints));
    constexpr uint32_t kTollBits = 1U << 3 | 1U << 4;
    int32_t tolled = 0;
    for (const RouteListSegment& segment : m_list.segments) {
        const bool toll = m_list.stringAt(static_cast<size_t>(segment.name)) ==
                          Utf8String::FromUtf8("Mautstraße");
        EXPECT_EQ(segment.attributes.flags & kTollBits, toll ? kTollBits : 0U) << Dump();
        tolled += toll ? 1 : 0;
    }
    EXPECT_GT(tolled, 0) << Dump();
    ASSERT_FALSE(m_list.nodeIds.empty());
    ASSERT_EQ(m_list.geoNodeIds.size(), m_list.nodeIds.size());
    NetAccess net;
    net.SetMapData(m_set.get());
    for (size_t k = 0; k < m_list.nodeIds.size(); ++k) {
        const RouteElementId& id = m_list.nodeIds[k];
        UniqueGeoID position;
        ASSERT_EQ(net.GetNodePosition(
                      CUniqueID(static_cast<int16_t>(id.country), id.tile, id.index), position),
                  0);
        const RouteGeoNodeId& geo = m_list.geoNodeIds[k];
        EXPECT_EQ(geo.country, id.country);
        // The position is a packed record: its fields are copied before they are compared.
        const uint32_t tile = position.tileNumber;
        const uint8_t x = position.offset.x;
        const uint8_t y = position.offset.y;
        const uint8_t n = position.offset.n;
        EXPECT_EQ(geo.tile, tile);
        EXPECT_EQ(geo.x, x);
        EXPECT_EQ(geo.y, y);
        EXPECT_EQ(geo.n, n);
    }
}

TEST_F(SampleMapRouteList, ViaOnALinkKeepsThatLinkOnce) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('a', 0));
    waypoints.push_back(OnLink('b', 'c', 1));
    waypoints.push_back(AtNode('g', 2));
    RouteAndList(std::move(waypoints));
    const CUniqueID bc = LinkBetween('b', 'c');
    int32_t onBc = 0;
    for (const CRouteSegment& segment : m_route.m_pRoute->m_pSegments) {
        onBc += segment.id.tile == bc.number && segment.id.index == bc.index ? 1 : 0;
    }
    EXPECT_EQ(onBc, 1);
    ASSERT_EQ(m_list.waypoints.size(), 3U);
    EXPECT_GT(m_list.waypoints[1].length, 0);
    EXPECT_LT(m_list.waypoints[1].length, m_list.waypoints[2].length);
}

// Both waypoints on links: from the middle of Hauptstraße's first link to the middle of
// Friedrichstraße south of e. The polygon runs from the one waypoint to the other, and the turn
// into Friedrichstraße at b is still a right turn.
TEST_F(SampleMapRouteList, WaypointsOnLinksBeginAndEndThePolygon) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(OnLink('a', 'b', 0));
    waypoints.push_back(OnLink('e', 'm', 2));
    RouteAndList(std::move(waypoints));
    const Manoeuvre* turn = FirstOfKind(manoeuvrekind::Turn);
    ASSERT_NE(turn, nullptr) << Dump();
    EXPECT_EQ(turn->side, 2);
    EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m_list.segments.front().name)),
              Utf8String::FromUtf8("Hauptstraße"));
    EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m_list.segments.back().name)),
              Utf8String::FromUtf8("Friedrichstraße"));
}

// With nodes of two links marked as continuation nodes, Berliner Allee from c to h (cut at the
// tile border and passing g) is one route list segment over all its links.
class SampleMapContinuations : public SampleMapRouteList {
protected:
    void SetUp() override {
        m_options.markPassThroughNodes = true;
        SampleMapRouteList::SetUp();
    }
};

TEST_F(SampleMapContinuations, LinksSplitWithoutAJunctionAreOneSegment) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('c', 0));
    waypoints.push_back(AtNode('h', 2));
    RouteAndList(std::move(waypoints));
    const size_t links = m_route.m_pRoute->m_pSegments.size();
    ASSERT_EQ(links, 3U);
    ASSERT_EQ(m_list.segments.size(), 1U) << Dump();
    EXPECT_EQ(m_list.segments[0].pointCount, static_cast<int32_t>(m_list.points.size()));
    EXPECT_EQ(m_list.points.size(), links + 1);
    EXPECT_EQ(m_list.stringAt(static_cast<size_t>(m_list.segments[0].name)),
              Utf8String::FromUtf8("Berliner Allee"));
}

// A crossing of four arms and a junction of three, with a tunnel and a bridge drawn on the
// lines: the structure types reach the route list segments from the map data, and the turns
// at the junctions come from the roads of the tiles' link tables.
class DrawnMapRouteList : public SampleMapRouteList {
protected:
    void SetUp() override {
        m_sketchText = R"(
map:
  a-----b-----c
        |     |
  f-----g-----h
        |
        k
ways:
  abc "Hauptstraße" class=local
  bgk "Tunnelstraße" class=local tunnel
  fgh "Brückenweg" class=local bridge
  ch  "Querweg" class=local
turns:
  cbg
countries:
  49 "Germany" deu columns=0-39
)";
        SampleMapRouteList::SetUp();
    }
};

TEST_F(DrawnMapRouteList, TunnelBridgeAndTurnsFromTheTiles) {
    std::vector<CLinkDesc> waypoints;
    waypoints.push_back(AtNode('a', 0));
    waypoints.push_back(AtNode('f', 2));
    RouteAndList(std::move(waypoints));
    // a - b along Hauptstraße, b - g through the tunnel, g - f over the bridge.
    ASSERT_EQ(m_list.segments.size(), 3U) << Dump();
    EXPECT_EQ(m_list.segments[0].attributes.structureType, 0);
    EXPECT_EQ(m_list.segments[1].attributes.structureType, 7);
    EXPECT_EQ(m_list.segments[2].attributes.structureType, 8);
    std::vector<std::pair<int32_t, int32_t>> turns;
    for (const Manoeuvre& m : m_list.manoeuvres) {
        if (m.kind == manoeuvrekind::Turn) {
            turns.emplace_back(m.segment, m.side);
        }
    }
    // Right at b (three arms), right again at g (four arms).
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 2}, {1, 2}};
    EXPECT_EQ(turns, expected) << Dump();
}

// The tile's banned turn from Hauptstraße at c into Tunnelstraße towards g marks the segment
// before it; the turn from a is free.
TEST_F(DrawnMapRouteList, BannedTurnIntoTheNextSegmentIsMarked) {
    for (const char* letters : {"cbg", "abg"}) {
        ListDrawnRoute(letters);
        ASSERT_EQ(m_list.segments.size(), 2U) << letters;
        const bool banned = letters[0] == 'c';
        EXPECT_EQ((m_list.segments[0].attributes.flags & segmentbit::BannedTurn) != 0, banned)
            << letters;
        EXPECT_EQ(m_list.segments[0].attributes.turn & 0x0FU, 0U) << letters;
        EXPECT_EQ(m_list.segments[1].attributes.flags & segmentbit::BannedTurn, 0U) << letters;
    }
}

// At b the turn from c towards g is banned: for a route arriving from c the road to g is a
// closed link end and no alternative, for one arriving from a it stays open; the route's own
// exit is never closed, even where it takes the banned turn.
TEST_F(DrawnMapRouteList, ABannedTurnClosesTheRoadItLeadsInto) {
    NetAccessListerNetwork network(m_set.get());
    const auto id = [&](char from, char to) {
        const CUniqueID link = LinkBetween(from, to);
        return RouteElementId{link.code, link.number, link.index};
    };
    const GridPoint g = [&] {
        GridPoint at;
        Node('g', 49, &at);
        return at;
    }();
    struct Case {
        char from, leave;
        bool gOpen;
    };
    for (const Case& c : {Case{'c', 'a', false}, Case{'a', 'c', true}, Case{'c', 'g', true}}) {
        SCOPED_TRACE((std::string{c.from, 'b', c.leave}));
        NetAccess net;
        net.SetMapData(m_set.get());
        UniqueGeoID endA;
        UniqueGeoID endB;
        UniqueGeoID b;
        ASSERT_EQ(net.GetSegmentEnds(LinkBetween(c.from, 'b'), endA, endB), 0);
        ASSERT_EQ(net.GetNodePosition(Node('b'), b), 0);
        uint16_t exitLink = 0;
        uint8_t exitDirection = 0;
        RoadSource* roads = network.RoadsAt(id(c.from, 'b'), endB == b, id('b', c.leave), true,
                                            exitLink, exitDirection);
        ASSERT_NE(roads, nullptr);
        const std::vector<LinkEnd> ends = roads->LinkEnds();
        const auto toG = std::find_if(ends.begin(), ends.end(),
                                      [&](const LinkEnd& end) { return end.farNode == g; });
        ASSERT_NE(toG, ends.end());
        EXPECT_EQ(RoadAllowed(*toG, roads->ClosedEnds()), c.gOpen);
        network.EndListing();
    }
}

// A road-editor layer holding one link's attribute entries.
class OneLinkLayer : public LayerAccess {
public:
    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return country == link.code && tile == link.number && index == link.index ? list.data()
                                                                                  : nullptr;
    }
    CUniqueID link;
    std::vector<uint8_t> list;
};

// The provider's entries of the tunnel link: code 5 switched on sets flag bit 1, code 7 (off)
// sets nothing; both stand in the segment's attribute list.
TEST_F(DrawnMapRouteList, RoadEditorAttributesFromTheProvider) {
    OneLinkLayer layer;
    layer.link = LinkBetween('b', 'g');
    layer.list = {5, 1, 0, 7, 1, 0, 255, 0, 0};
    AttributeValueTable values;
    values.segments[5].active = true;
    layer.SetAttributeValues(values);
    m_lister.SetAttributeProvider(&layer);
    ListDrawnRoute("abg");
    ASSERT_EQ(m_list.segments.size(), 2U);
    EXPECT_EQ(m_list.segments[0].attributes.flags & 0x1EU, 0U);
    EXPECT_EQ(m_list.segments[1].attributes.flags & 0x1EU, 1U << 1);
    std::vector<int16_t> codes;
    for (const RestrictionRef& r : m_list.segments[1].attributes.attributes) {
        codes.push_back(r.attribute);
    }
    EXPECT_EQ(codes, (std::vector<int16_t>{5, 7}));
    m_lister.SetAttributeProvider(nullptr);
}

} // namespace
