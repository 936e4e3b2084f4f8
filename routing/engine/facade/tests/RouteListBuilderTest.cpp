/*
 * Scripts route list responses together with the matching route and stations, has the builder turn
 * them into entries, sections and station points, and checks the fields that come out. Add,
 * Waypoint and Manoeuvre fill the scripted data, Sources lends pointers to it, and Build runs the
 * builder on them. The response holds running lengths and times, while an entry holds the step
 * from the segment before. With segments present, entry 0 is the start station and segment k
 * becomes entry k + 1; a manoeuvre on segment k shows in the entry after that, k + 2. Two tests go
 * through EngineFacade instead, which is given a copy of the response before it builds.
 */
#include "routing/engine/facade/RouteListBuilder.h"

#include "kernel/network/LinkerTypes.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/facade/RouteListRules.h"

#include <gtest/gtest.h>

#include <string>

namespace rtg {
namespace {

std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

// Gives the expected map x of an engine x, rounded to the nearest whole unit. The conversion
// changes its arguments in place, and the y passed along is a dummy that is thrown away.
int32_t MapX(double engineX) {
    double x = engineX;
    double y = 0.0;
    BriskUnitsToMercator(x, y);
    return static_cast<int32_t>(std::lround(x));
}

// A scripted route list: segments with running lengths and times, each with its own polygon
// points and route nodes, waypoints naming the segment at which their leg starts, and the
// route whose links and station links the builder reads.
class ScriptedRouteList {
public:
    // The defaults describe a plain road, so a test names just the fields it is about. Designated
    // initialisers must follow the order of declaration. Name and number may stay null, which
    // means the segment has none.
    struct Segment {
        int32_t length = 0; // running, at the segment's end
        int32_t time = 0;
        uint8_t networkClass = 2;
        uint8_t speedClass = 5;
        uint32_t flags = 0;
        uint16_t points = 3;
        uint16_t nodes = 2;
        const char* name = nullptr;
        const char* number = nullptr;
    };

    // Appends a segment with its points, nodes and links. The points and nodes of all segments lie
    // in shared lists, and a segment records where its own begin and how many there are, so the
    // order of the Add calls is the driving order.
    void Add(const Segment& s) {
        lister::RouteListSegment segment;
        segment.length = s.length;
        segment.time = s.time;
        segment.networkClass = s.networkClass;
        segment.secondClass = s.speedClass;
        segment.attributes.flags = s.flags;
        segment.country = 49;
        segment.firstPoint = static_cast<int32_t>(m_response.points.size());
        segment.pointCount = s.points;
        for (uint16_t i = 0; i < s.points; ++i) {
            // k counts over the whole list, not within the segment, so point k lies at x = 1000 +
            // 10k. With three points per segment the third one starts at point 6, x = 1060.
            const auto k = static_cast<int32_t>(m_response.points.size());
            m_response.points.push_back({1000 + 10 * k, 2000});
        }
        segment.firstNode = static_cast<int32_t>(m_response.geoNodeIds.size());
        segment.nodeCount = s.nodes;
        for (uint16_t i = 0; i < s.nodes; ++i) {
            // Nodes and route links grow in step, one link for each node, and k tells them apart:
            // link k lies on tile 100 + k. With two nodes per segment, the third segment starts at
            // link 4, tile 104. The node's x is a byte, so node ids stay distinct for up to 256
            // nodes.
            const auto k = static_cast<uint32_t>(m_response.geoNodeIds.size());
            m_response.geoNodeIds.push_back({49, 100, static_cast<uint8_t>(k), 1, 0});
            m_route.m_pSegments.push_back(CRouteSegment{.id = {49, 100 + k, 7}});
        }
        segment.name = String(s.name);
        segment.number = String(s.number);
        m_response.segments.push_back(segment);
    }

    // A waypoint at (x, y) in engine units whose leg starts at the segment.
    void Waypoint(int32_t segmentIndex, double x, int32_t linkLength, int32_t linkTime) {
        lister::Waypoint w;
        w.segmentIndex = segmentIndex;
        w.x = x;
        w.y = 3000.0;
        // The link point lies one unit beside the waypoint in x and in y, so a test can tell which
        // of the two the builder used.
        w.linkValue1 = static_cast<int32_t>(x) + 1;
        w.linkValue2 = 3001;
        m_response.waypoints.push_back(w);
        const size_t index = m_response.waypoints.size() - 1;
        // Route links are matched to waypoints by position, so the list grows until this waypoint
        // has its own link.
        if (m_route.m_RouteLinks.size() <= index) {
            m_route.m_RouteLinks.resize(index + 1);
        }
        m_route.m_RouteLinks[index].approachLength = linkLength;
        m_route.m_RouteLinks[index].approachTime = linkTime;
        tStation station;
        // Stations are lettered A, B, C and numbered from 10 in the order of the calls, so
        // waypoint, route link and station with the same position belong together.
        station.Description =
            ExtBSTR(std::string(1, static_cast<char>('A' + m_stations.size())).c_str());
        station.Index = static_cast<int32_t>(m_stations.size()) + 10;
        m_stations.push_back(std::move(station));
    }

    void Manoeuvre(int32_t segment, int32_t detailLevel, int32_t kind = 2,
                   const char* directionText = "Hamburg") {
        lister::Manoeuvre m;
        m.segment = segment;
        // The manoeuvre stands at the end of its segment and leads into the next one. Only
        // segment, level, kind and direction text vary by argument; side, grade, location type and
        // sign text are the same each time unless a test edits the record.
        m.nextSegment = segment + 1;
        m.detailLevel = detailLevel;
        m.kind = kind;
        m.side = 2;
        m.grade = 1;
        m.locationType = 64;
        m.signText = String("A7#E45");
        m.directionText = String(directionText);
        m_response.manoeuvres.push_back(m);
    }

    // The sources point into this object, so it has to stay alive while they are used. The
    // attribute reader is left unset; a test that wants one adds it to the result.
    RouteListSources Sources() {
        RouteListSources sources;
        sources.response = &m_response;
        sources.route = &m_route;
        return sources;
    }

    // The builder's return value is handed out through count when asked for. It is the number of
    // stations, not of entries, or kStationsOnly when there are no segments.
    BuiltRouteList Build(const RouteListSources& sources, uint16_t* count = nullptr) {
        BuiltRouteList out;
        const uint16_t written = BuildRouteList(sources, m_stations, out);
        if (count != nullptr) {
            *count = written;
        }
        return out;
    }

    CRouteListResponse m_response;
    CEngineRoute m_route;
    CStationVector m_stations;

private:
    // Segments and manoeuvres refer to texts by their position in the response's list, with kNone
    // for no text. Equal texts are stored again each time, so every call with a text gives a new
    // index.
    int32_t String(const char* text) {
        if (text == nullptr) {
            return lister::kNone;
        }
        m_response.strings.push_back(Utf8String::FromUtf8(text));
        return static_cast<int32_t>(m_response.strings.size() - 1);
    }
};

// Without a single segment the builder answers kStationsOnly in place of the station count. There
// is no leg to sum up, so no section appears, but the station points are still filled.
TEST(RouteListBuilderTest, WithoutSegmentsEveryStationIsAnEntry) {
    ScriptedRouteList list;
    list.Waypoint(0, 100.0, 0, 0);
    list.Waypoint(lister::kNone, 200.0, 0, 0);
    list.Waypoint(lister::kNone, 300.0, 0, 0);
    uint16_t count = 0;
    const BuiltRouteList out = list.Build(list.Sources(), &count);
    EXPECT_EQ(kStationsOnly, count);
    ASSERT_EQ(3u, out.entries.size());
    for (size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(1, out.entries[s].m_Importance);
        EXPECT_EQ(std::string(1, static_cast<char>('A' + s)), Narrow(out.entries[s].m_NodeText));
        EXPECT_EQ(static_cast<int32_t>(s) + 10, out.entries[s].m_StationNumber);
        EXPECT_EQ(MapX(100.0 * static_cast<double>(s + 1)), out.entries[s].m_X);
    }
    EXPECT_EQ(3u, out.stationPoints.size());
    EXPECT_TRUE(out.sections.empty());
}

// Three stations over four segments: the start station, then the segments, the last segment
// of each leg carrying the station that ends it.
TEST(RouteListBuilderTest, SegmentsInDrivingOrderWithTheStationsThatEndTheirLegs) {
    ScriptedRouteList list;
    // The street name literal is split after \x9F because a hex escape takes in every hex digit
    // that follows, and the "e" would count as one.
    list.Add({.length = 100,
              .time = 10,
              .name = "Hauptstra\xC3\x9F"
                      "e",
              .number = "B1"});
    list.Add({.length = 250, .time = 25, .name = "Ring"});
    list.Add({.length = 300, .time = 31, .number = "A7"});
    list.Add({.length = 480, .time = 50});
    list.Waypoint(0, 100.0, 5, 1);
    list.Waypoint(2, 200.0, 7, 2);
    list.Waypoint(lister::kNone, 300.0, 9, 3);
    uint16_t count = 0;
    const BuiltRouteList out = list.Build(list.Sources(), &count);
    EXPECT_EQ(3, count);
    ASSERT_EQ(5u, out.entries.size());

    // Distances are steps between running lengths plus an approach: 250 - 100 = 150 for the second
    // segment. The first segment of a leg adds the approach of the station it leaves and the last
    // one that of the station it reaches, so 150 gets B's 7, the next 50 gets B's 7 again, and 180
    // gets C's 9. Times work the same way: 25 - 10 = 15, plus 2.
    const struct {
        int32_t distance;
        int32_t time;
        int32_t importance;
        const char* nodeText;
        int32_t station;
        int32_t linkDistance;
        const char* street;
    } expected[] = {
        {0, 0, 1, "A", 10, 0, ""},
        // Class 2 after the start station's class 0: capped at 9.
        {100 + 5, 10 + 1, 9, "", -1, 5,
         "Hauptstra\xC3\x9F"
         "e\\B1"},
        {150 + 7, 15 + 2, 1, "B", 11, 7, "Ring"},
        {50 + 7, 6 + 2, 255, "", -1, 7, "A7"},
        {180 + 9, 19 + 3, 1, "C", 12, 9, ""},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const RouteListEntry& e = out.entries[i];
        EXPECT_EQ(expected[i].distance, e.m_Distance) << i;
        EXPECT_EQ(expected[i].time, e.m_Time) << i;
        EXPECT_EQ(expected[i].importance, e.m_Importance) << i;
        EXPECT_EQ(expected[i].nodeText, Narrow(e.m_NodeText)) << i;
        EXPECT_EQ(expected[i].station, e.m_StationNumber) << i;
        EXPECT_EQ(expected[i].linkDistance, e.m_LinkDistance) << i;
        EXPECT_EQ(expected[i].street, Narrow(e.m_StreetName)) << i;
    }
    // Sections leave the approaches out. The first leg runs to 250 in 25, and the second is the
    // rest: 480 - 250 = 230 in 50 - 25 = 25.
    EXPECT_EQ((std::vector<RouteSectionRecord>{{1, 25, 250}, {2, 25, 230}}), out.sections);
    EXPECT_EQ(3u, out.stationPoints.size());

    // Segment ids: the first and last link of a segment, none where a leg ends.
    EXPECT_EQ(PackedLinkId({49, 100, 7}), out.entries[1].m_FirstLinkId);
    EXPECT_EQ(PackedLinkId({49, 100, 7}), out.entries[1].m_MapLinkId);
    EXPECT_EQ(0, out.entries[2].m_FirstLinkId);
    EXPECT_EQ(PackedLinkId({49, 104, 7}), out.entries[3].m_FirstLinkId);
    EXPECT_EQ(0, out.entries[3].m_Reference1);
    EXPECT_EQ(49, out.entries[3].m_CountryCode);
    EXPECT_EQ(MapX(1000 + 10 * 6), out.entries[3].m_X);
}

// Stations that no segment reaches any more (here the last one, whose leg starts past the
// list): each is the entry before it again, without distance or time, named and numbered as the
// station.
TEST(RouteListBuilderTest, StationsAfterTheLastSegmentRepeatThePreviousEntry) {
    ScriptedRouteList list;
    list.Add({.length = 100, .time = 10, .name = "Ring"});
    list.Add({.length = 250, .time = 25, .name = "Hafenweg", .number = "B4"});
    // There are two segments, so index 2 is already past the end. B still has segment 1 to end its
    // leg on; C and D have nothing left and become entries 3 and 4.
    list.Waypoint(0, 100.0, 5, 1);
    list.Waypoint(2, 200.0, 7, 2);
    list.Waypoint(2, 300.0, 9, 3);
    list.Waypoint(2, 400.0, 0, 0);
    uint16_t count = 0;
    const BuiltRouteList out = list.Build(list.Sources(), &count);
    EXPECT_EQ(4, count);
    ASSERT_EQ(5u, out.entries.size());
    const RouteListEntry& last = out.entries[2];
    EXPECT_EQ("B", Narrow(last.m_NodeText));
    for (size_t i = 3; i < 5; ++i) {
        const RouteListEntry& e = out.entries[i];
        EXPECT_EQ(0, e.m_Distance) << i;
        EXPECT_EQ(0, e.m_Time) << i;
        EXPECT_EQ(1, e.m_Importance) << i;
        // Entry i belongs to station i - 1 here: entry 3 is C with number 12, entry 4 is D with
        // number 13.
        EXPECT_EQ(std::string(1, static_cast<char>('A' + i - 1)), Narrow(e.m_NodeText)) << i;
        EXPECT_EQ(static_cast<int32_t>(i) + 9, e.m_StationNumber) << i;
        EXPECT_EQ("Hafenweg\\B4", Narrow(e.m_StreetName)) << i;
        // The position is the one of B's entry, not the station's own 300 or 400, and C's approach
        // of 9 and 3 is not counted either.
        EXPECT_EQ(last.m_X, e.m_X) << i;
        EXPECT_EQ(last.m_NetworkClass, e.m_NetworkClass) << i;
        EXPECT_EQ(last.m_SegmentType, e.m_SegmentType) << i;
    }
    EXPECT_EQ(4u, out.stationPoints.size());
}

// Bit 21 or bit 0 makes a ferry, segment type 7 with road type 0, whatever the network class. Bit
// 15 makes a ramp, which keeps segment type 3 but has road type 5 instead of 6. The flags sit on
// the second segment, so entry 2 is the one to look at.
TEST(RouteListBuilderTest, SegmentAndRoadTypesFromClassesAndFlags) {
    const struct {
        uint8_t networkClass;
        uint8_t speedClass;
        uint32_t flags;
        int32_t segmentType;
        int32_t roadType;
    } cases[] = {
        {2, 5, 1U << 21, 7, 0},
        {4, 5, 1U << 0, 7, 0},
        {2, 5, 1U << 15, 3, 5},
        {2, 5, 0, 3, 6},
    };
    for (const auto& c : cases) {
        ScriptedRouteList list;
        list.Add({.length = 10, .time = 1});
        list.Add({.length = 20,
                  .time = 2,
                  .networkClass = c.networkClass,
                  .speedClass = c.speedClass,
                  .flags = c.flags});
        list.Waypoint(0, 0.0, 0, 0);
        list.Waypoint(lister::kNone, 0.0, 0, 0);
        const BuiltRouteList out = list.Build(list.Sources());
        ASSERT_EQ(3u, out.entries.size());
        EXPECT_EQ(c.segmentType, out.entries[2].m_SegmentType) << c.flags;
        EXPECT_EQ(c.roadType, out.entries[2].m_RoadType) << c.flags;
        EXPECT_EQ((c.flags & 0x200001U) != 0 ? 1 : 0, out.entries[2].m_IsFerry);
        EXPECT_EQ((c.flags & 0x8000U) != 0 ? 1 : 0, out.entries[2].m_IsRamp);
    }

    // A network class of 8 is refused: the builder throws and delivers no list, instead of giving
    // the segment some default type.
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 1, .networkClass = 8});
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    try {
        list.Build(list.Sources());
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ("unknown NetworkClass", Narrow(error.Message()));
    }
}

TEST(RouteListBuilderTest, ManoeuvreFieldsAndImportances) {
    ScriptedRouteList list;
    for (int32_t k = 0; k < 6; ++k) {
        list.Add({.length = 10 * (k + 1), .time = k + 1, .name = "Ring"});
    }
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    // The levels lie on both sides of two borders: 20 gives importance 4, 21 and 50 give 12, and
    // 51 gives 255. The manoeuvre of segment 0 shows in entry 2, so these four values stand at
    // entries 2 to 5. Entry 6 ends the leg and has the 1 of a station.
    const int32_t levels[] = {20, 21, 50, 51};
    for (int32_t k = 0; k < 4; ++k) {
        list.Manoeuvre(k, levels[k]);
    }
    const BuiltRouteList out = list.Build(list.Sources());
    ASSERT_EQ(7u, out.entries.size());
    // The first road (class 2) follows the start station's entry (class 0): capped at 9.
    const int32_t importances[] = {9, 4, 12, 12, 255, 1};
    for (size_t i = 1; i < out.entries.size(); ++i) {
        EXPECT_EQ(importances[i - 1], out.entries[i].m_Importance) << i;
    }
    const RouteListEntry& turn = out.entries[2];
    EXPECT_EQ(2, turn.m_Turn);
    EXPECT_EQ(1, turn.m_Direction);
    EXPECT_EQ(2, turn.m_ManeuverKind);
    EXPECT_EQ(10, turn.m_LocationType);
    EXPECT_EQ(10, turn.m_NodeType);
    // The "#" between the parts of the scripted sign text A7#E45 comes out as a slash.
    EXPECT_EQ("A7/E45", Narrow(turn.m_SignText));
    EXPECT_EQ("Hamburg", Narrow(turn.m_LocationInfo));
    EXPECT_EQ("Ring", Narrow(turn.m_SuccessorRoad));

    // A change of network class caps the importance at 9.
    ScriptedRouteList change;
    change.Add({.length = 10, .time = 1, .networkClass = 0});
    change.Add({.length = 20, .time = 2, .networkClass = 3});
    change.Add({.length = 30, .time = 3, .networkClass = 3});
    change.Waypoint(0, 0.0, 0, 0);
    change.Waypoint(lister::kNone, 0.0, 0, 0);
    // Level 51 alone would give 255. Entry 2 goes from class 0 to class 3 and is capped at 9,
    // while entry 3 ends at the destination, where the station's 1 wins over its manoeuvre.
    change.Manoeuvre(0, 51);
    change.Manoeuvre(1, 51);
    const BuiltRouteList changed = change.Build(change.Sources());
    EXPECT_EQ(255, changed.entries[1].m_Importance); // class 0 like the start station's entry
    EXPECT_EQ(9, changed.entries[2].m_Importance);
    EXPECT_EQ(1, changed.entries[3].m_Importance);
}

TEST(RouteListBuilderTest, OnlyTheSignTextHasItsHashesReplaced) {
    // "#" separates the parts of a sign text; in names and the second sign text it is a
    // character like any other.
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 1, .name = "Rue #5", .number = "N#7"});
    list.Add({.length = 20, .time = 2, .name = "Rue #5", .number = "N#7"});
    list.Add({.length = 30, .time = 3});
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    // This manoeuvre on segment 0 shows in entry 2. No station ends there, so the node text is the
    // direction text as well.
    list.Manoeuvre(0, 51, 2, "Exit #12");
    const BuiltRouteList out = list.Build(list.Sources());
    ASSERT_EQ(4u, out.entries.size());
    const RouteListEntry& turn = out.entries[2];
    EXPECT_EQ("Rue #5\\N#7", Narrow(turn.m_StreetName));
    EXPECT_EQ("Rue #5\\N#7", Narrow(turn.m_SuccessorRoad));
    EXPECT_EQ("A7/E45", Narrow(turn.m_SignText));
    EXPECT_EQ("Exit #12", Narrow(turn.m_LocationInfo));
    EXPECT_EQ("Exit #12", Narrow(turn.m_NodeText));
}

// A listing with start and destination manoeuvres: the one from the start waypoint onto the
// road stands on segment 0 before the turn at its end, the one back to the destination on the
// last segment. The entries show the turns at the ends of their segments.
TEST(RouteListBuilderTest, StartAndDestinationManoeuvresAreNotTheTurnsOfTheirSegments) {
    ScriptedRouteList list;
    for (int32_t k = 0; k < 3; ++k) {
        list.Add({.length = 10 * (k + 1), .time = k + 1, .name = "Ring"});
    }
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    // Appends an ordinary manoeuvre and then turns it into a waypoint one in place. The reference
    // points into the vector and must not be used after another manoeuvre is added.
    const auto end = [&list](int32_t segment) {
        list.Manoeuvre(segment, 10, lister::manoeuvrekind::Continue);
        lister::Manoeuvre& m = list.m_response.manoeuvres.back();
        m.side = 0;
        m.grade = 0;
        m.locationType = lister::location::Waypoint;
    };
    // The order of the calls is the order in the listing. Segment 0 has the waypoint manoeuvre
    // before its turn, and segment 2 has it after its own, so taking simply the first record of a
    // segment would show the wrong one in entry 2.
    end(0);
    list.Manoeuvre(0, 20, lister::manoeuvrekind::Turn);
    list.Manoeuvre(1, 20, lister::manoeuvrekind::UTurn);
    list.Manoeuvre(2, 20, lister::manoeuvrekind::Continue);
    end(2);
    const BuiltRouteList out = list.Build(list.Sources());
    ASSERT_EQ(4u, out.entries.size());
    EXPECT_EQ(2, out.entries[2].m_ManeuverKind);
    EXPECT_EQ(2, out.entries[2].m_Turn);
    // The 10 comes from the turn's location type of 64, so the waypoint manoeuvre on the same
    // segment was passed over.
    EXPECT_EQ(10, out.entries[2].m_LocationType);
    // The kind expected for the U-turn is worked out with the builder's own rule, so this checks
    // which manoeuvre was picked rather than how kinds are translated.
    EXPECT_EQ(out.entries[3].m_ManeuverKind,
              routelist::ManoeuvreKind(lister::manoeuvrekind::UTurn, 2));
}

TEST(RouteListBuilderTest, AFerryManoeuvreNamesBothPorts) {
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 1});
    list.Add({.length = 900, .time = 300, .flags = 1U << 21});
    list.Add({.length = 910, .time = 301});
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    // The manoeuvre at the end of segment 0 leads onto the ferry, segment 1, and so shows in entry
    // 2. The two ports of that segment's connection take the place of the direction text
    // "Hamburg".
    list.Manoeuvre(0, 20);
    auto connection = std::make_shared<lister::TransportConnectionInfo>();
    connection->firstText = Utf8String::FromUtf8("Rostock");
    connection->secondText = Utf8String::FromUtf8("Gedser");
    list.m_response.segments[1].connection = connection;
    const BuiltRouteList out = list.Build(list.Sources());
    EXPECT_EQ("Rostock - Gedser", Narrow(out.entries[2].m_LocationInfo));
    EXPECT_EQ(0, out.entries[2].m_RealFerry);
}

// Each segment has just two points, so station and link points decide whether there is a polygon.
// Entry 1 has x = 500, 501, 1000 and 1010. Entry 3 runs the other way round, from its road points
// over the link point to the station, which is why 700 comes last.
TEST(RouteListBuilderTest, EntryPolygons) {
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 1, .points = 2});
    list.Add({.length = 20, .time = 2, .points = 2});
    list.Add({.length = 30, .time = 3, .points = 2});
    list.Waypoint(0, 500.0, 0, 0);
    list.Waypoint(lister::kNone, 700.0, 0, 0);
    const BuiltRouteList out = list.Build(list.Sources());
    ASSERT_EQ(4u, out.entries.size());
    // The start station's point and its link point lead into the first segment's points.
    ASSERT_EQ(4u, out.entries[1].m_Polygon.size());
    EXPECT_EQ(MapX(500.0), out.entries[1].m_Polygon[0].x);
    EXPECT_EQ(MapX(501.0), out.entries[1].m_Polygon[1].x);
    EXPECT_EQ(MapX(1000.0), out.entries[1].m_Polygon[2].x);
    // Two points alone make no polygon.
    EXPECT_TRUE(out.entries[2].m_Polygon.empty());
    ASSERT_EQ(4u, out.entries[3].m_Polygon.size());
    EXPECT_EQ(MapX(700.0), out.entries[3].m_Polygon[3].x);
}

// A reader that answers the same attributes for every segment.
class FixedReader : public RouteAttributeReader {
public:
    // Each value is a pair: the first holds along the stored direction of the segment, the second
    // against it. The texts are kept as plain pointers, so they must outlive the reader; the tests
    // pass literals.
    FixedReader(int32_t truckKind,
                std::vector<std::pair<int32_t, std::pair<double, double>>> values,
                std::vector<std::pair<int32_t, const char*>> texts = {})
        : m_truckKind(truckKind), m_values(std::move(values)), m_texts(std::move(texts)) {}

    // Gives the numbers first and then the texts, each in the order of the constructor's lists.
    // That order matters, since a later code can replace what an earlier one set in the entry.
    std::vector<DirectedRouteAttribute> Read(const lister::RouteListSegment&) override {
        std::vector<DirectedRouteAttribute> out;
        for (const auto& [code, pair] : m_values) {
            DirectedRouteAttribute a;
            a.code = code;
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = pair.first;
            a.first = RouteAttribute(code, v);
            v.dblVal = pair.second;
            a.second = RouteAttribute(code, v);
            out.push_back(std::move(a));
        }
        for (const auto& [code, text] : m_texts) {
            DirectedRouteAttribute a;
            a.code = code;
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            // The variant owns the allocated string. It is cleared only after both attributes have
            // been built from it, and since both get the same text, the direction makes no
            // difference for texts.
            v.bstrVal = SysAllocString(ExtBSTR(text).Get());
            a.first = RouteAttribute(code, v);
            a.second = RouteAttribute(code, v);
            VariantClear(&v);
            out.push_back(std::move(a));
        }
        return out;
    }
    int32_t TruckRestrictionKind() const override { return m_truckKind; }

private:
    int32_t m_truckKind;
    std::vector<std::pair<int32_t, std::pair<double, double>>> m_values;
    std::vector<std::pair<int32_t, const char*>> m_texts;
};

// Two values far from those the tests use mark the failures: -2000 when the entry has no attribute
// of that code, -1000 when it has one that is not a double. A failed comparison then tells which
// of the two happened.
double AttributeValue(const RouteListEntry& entry, int32_t code) {
    for (const RouteAttribute& a : entry.m_Attributes) {
        if (a.Code() == code) {
            return a.Value().vt == VT_R8 ? a.Value().dblVal : -1000.0;
        }
    }
    return -2000.0;
}

TEST(RouteListBuilderTest, RoadEditorAttributes) {
    struct Case {
        uint32_t flags; // bit 22: along the stored direction
        int32_t truckKind;
        double code44; // directional: the direction's value
        double code12; // not directional: always the first value
        uint8_t tollFlag;
        int64_t spareValue;
    };
    // 12.345 turns into 123500, which is 12.35 times 10000: the third decimal is rounded away
    // before scaling.
    const Case cases[] = {
        {1U << 22, 0, 1.0, 3.0, 0, 123500}, // 500 for kinds below 3, 92 not for kind 0
        {0, 1, 2.0, 3.0, 1, 123500},        // 92 for kinds 1 and 2, 500 below 3
        {0, 3, 2.0, 3.0, 0, 0},             // kind 3: every code counts, 93 and 515 come last
    };
    for (const Case& c : cases) {
        ScriptedRouteList list;
        list.Add({.length = 10, .time = 1});
        // The middle segment carries the flags because no station ends there; the last one would
        // have a station's importance of 1, and the cap of 11 would not show.
        list.Add({.length = 20, .time = 2, .flags = c.flags});
        list.Add({.length = 30, .time = 3});
        list.Waypoint(0, 0.0, 0, 0);
        list.Waypoint(lister::kNone, 0.0, 0, 0);
        // The order of the codes is part of the test. 93 follows 92 and 515 follows 500, both with
        // 0, so when kind 3 lets every code count, toll flag and spare value are set and then put
        // back to 0. For the same reason 350 stands before 330.
        FixedReader reader(c.truckKind,
                           {{44, {1.0, 2.0}},
                            {12, {3.0, 4.0}},
                            {92, {1.0, 1.0}},
                            {93, {0.0, 0.0}},
                            {500, {12.345, 12.345}},
                            {515, {0.0, 0.0}}},
                           {{300, "Alte Allee"}, {350, "Zentrum"}, {330, "Nord"}});
        RouteListSources sources = list.Sources();
        sources.attributes = &reader;
        const BuiltRouteList out = list.Build(sources);
        const RouteListEntry& e = out.entries[2];
        EXPECT_EQ(c.code44, AttributeValue(e, 44)) << c.truckKind;
        EXPECT_EQ(c.code12, AttributeValue(e, 12)) << c.truckKind;
        EXPECT_EQ(c.tollFlag, e.m_TollFlag) << c.truckKind;
        EXPECT_EQ(c.spareValue, e.m_SpareValue) << c.truckKind;
        EXPECT_EQ("Alte Allee", Narrow(e.m_StreetName));
        EXPECT_EQ(1, e.m_AliasUsed);
        EXPECT_EQ("Nord", Narrow(e.m_DirectionInfo)); // 330 replaces what 350 set
        EXPECT_EQ(11, e.m_Importance);                // capped for an entry with attributes
    }
}

TEST(RouteListBuilderTest, FacadeTakesTheRoadEditorAttributesOnlyWhenEnabled) {
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 1});
    list.Add({.length = 20, .time = 2});
    list.m_response.segments[1].attributes.attributes.push_back({1, 5, 1, 0});
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    EngineFacade facade;
    // The facade gets a copy, so later changes to the scripted list would not reach it. The
    // attribute on segment 1 therefore has to be added before this line.
    facade.RouteListResponse() = list.m_response;
    BuiltRouteList out;
    EXPECT_EQ(2, facade.BuildRouteList(out, list.m_stations));
    EXPECT_TRUE(out.entries[2].m_Attributes.empty());

    // The switch is read at each build, so the same facade gives the attributes on the next call
    // without a new response.
    facade.RouterParams().m_bEnableRoadEditor = true;
    facade.BuildRouteList(out, list.m_stations);
    ASSERT_EQ(1u, out.entries[2].m_Attributes.size());
    EXPECT_EQ(5, out.entries[2].m_Attributes[0].Code());
    EXPECT_EQ(VT_BOOL, out.entries[2].m_Attributes[0].Value().vt); // code 5 as a flag

    int made = 0;
    // Once a factory is set, its reader takes the place of the response's own attributes: code 7
    // comes first where code 5 was. One build makes one reader, not one per segment.
    facade.SetAttributeReaderFactoryForTesting([&made](EngineFacade&) {
        ++made;
        return std::make_unique<FixedReader>(
            0, std::vector<std::pair<int32_t, std::pair<double, double>>>{{7, {1.0, 1.0}}});
    });
    facade.BuildRouteList(out, list.m_stations);
    EXPECT_EQ(1, made);
    EXPECT_EQ(7, out.entries[2].m_Attributes[0].Code());
}

TEST(RouteListBuilderTest, ShortTrafficExceptionsMultiplyTheTime) {
    ScriptedRouteList list;
    list.Add({.length = 10, .time = 4});
    list.Add({.length = 30, .time = 10, .nodes = 3}); // three links, two link pairs
    list.Add({.length = 40, .time = 12});
    list.Waypoint(0, 0.0, 0, 0);
    list.Waypoint(lister::kNone, 0.0, 0, 0);
    // Node positions are taken from the scripted list by their place over all segments. Segment 0
    // has nodes 0 and 1, so 2, 3 and 4 are the three of segment 1.
    const auto node = [&](size_t i) {
        const RouteGeoNodeId& id = list.m_response.geoNodeIds[i];
        return ExceptionNodePosition{id.country, id.tile, id.x, id.y, id.n};
    };
    EngineFacade facade;
    facade.RouteListResponse() = list.m_response;
    facade.ResetSectionExceptions(true, 1, true);
    facade.AddSectionException(1, {node(2), node(3), node(4)}, 1);
    BuiltRouteList out;
    facade.BuildRouteList(out, list.m_stations);
    ASSERT_EQ(4u, out.entries.size());
    EXPECT_EQ(4, out.entries[1].m_Time);
    // The segment's own time is 10 - 4 = 6, and the exception over its nodes multiplies it to 150.
    // The neighbours keep their 4 and 12 - 10 = 2, so the factor does not spill over to segments
    // outside the exception.
    EXPECT_EQ(6 * 25, out.entries[2].m_Time);
    EXPECT_EQ(2, out.entries[3].m_Time);
    // The section keeps the engine's own times.
    EXPECT_EQ(12, out.sections[0].time);
}

} // namespace
} // namespace rtg
