/*
 * Runs CLinkerImpl::Link on small maps that are drawn as text sketches, built into a temporary
 * tree and opened through RtgMapData. The fixture prepares the map, the linker and a toll source;
 * a test then fills a request, links it and compares nodes, lengths, distances and result codes
 * with positions taken from the same sketch. Link answers with a code even when the toll source or
 * the road-editor data throws. The tests outside the fixture draw other maps or exercise the
 * street-name node list alone.
 */
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RoadEditorLinkData.h"
#include "testing/NetworkTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// Near the equator, where a map unit is about 4.8 m: the rectangle of local streets abdc
// (Hauptstraße one-way from a to b), with the motorway "A 7" one row (about 154 m) south of
// cd, all in one tile.
const char* const kSketch = R"(map:
  a-----------b
  |           |
  |           |
  c-----------d
  e===========f
ways:
  ab "Hauptstraße" class=local oneway
  ac "Lindenweg" class=local
  bd "Querweg" class=local
  cd "Lindenweg" class=local
  ef "A 7" class=motorway
countries:
  49 "Germany" deu columns=0-20
)";

// Building a map and asking for a grid position must use the same options; otherwise the positions
// computed by the tests would not lie on the built map.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// Toll locations handed out as they are listed; throws when asked to.
class FakeCountryInfo : public CCountryInfo {
public:
    // The linker holds this object by address, so a test can change the list between two runs
    // without setting the source again.
    std::vector<TollLocation> locations;
    bool fail = false;

    int32_t GetCountryTollLocations(int16_t /*countryCode*/, int32_t left, int32_t top,
                                    int32_t right, int32_t bottom,
                                    std::vector<TollLocation>& out) override {
        // Both queries answer from the same list, so a test need not know which of them the linker
        // uses.
        return GetTollLocations(left, top, right, bottom, out);
    }
    int32_t GetTollLocations(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/,
                             int32_t /*bottom*/, std::vector<TollLocation>& out) override {
        if (fail) {
            throw std::runtime_error("toll data damaged");
        }
        // The box is ignored: a listed location is handed out however far it lies from the
        // waypoint.
        out = locations;
        return 0;
    }
};

// Each test gets its own temporary tree, map, open set and initialised linker, with default
// parameters until the test sets others.
class LinkerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears a current set that an earlier test may have left behind; Init below then makes
        // this test's set current.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_sketch = mapfixture::ParseSketch(kSketch);
        // The files have to be written before Open reads them. The builder works with the file
        // cache of the same manager that the set is opened with.
        m_built = mapfixture::BuildMap(m_sketch, m_tree / "", *m_manager->GetFileCache(), kEquator);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeMapDataWherePresent);
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        ASSERT_EQ(m_linker.Init(m_set.get()), 0);
        m_linker.SetCountryInfo(&m_tolls);
    }
    // Detaches the linker from the set while the set still exists.
    void TearDown() override { m_linker.Exit(); }

    // The grid position of a sketch node, moved by (dx, dy) units.
    LinkPoint At(char id, double dx = 0.0, double dy = 0.0) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {x + dx, y + dy};
    }
    // The routing node of a sketch node.
    CUniqueID Node(char id) const {
        // The builder numbers the nodes itself, so a node is found by its exact grid position.
        // Only the first country is searched, which is enough because the fixture's sketch has
        // just one.
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        for (const mapfixture::BuiltNode& node : m_built.countries[0].nodes) {
            if (node.x == x && node.y == y) {
                return {m_built.countries[0].code, node.tile, node.index};
            }
        }
        // ADD_FAILURE does not end the test, so a default id is returned and the comparisons that
        // follow may fail as well.
        ADD_FAILURE() << "no node " << id;
        return {};
    }
    UniqueGeoID GeoNode(char id) const {
        UniqueGeoID position;
        // Reads the position through the open set, so the expected geo id comes from the same data
        // that the linker reads.
        EXPECT_EQ(m_set->GetNodePosition(Node(id), position), 0);
        return position;
    }
    // The inverse of units times metres per unit at row y. Near the equator the scale is about 1,
    // so 150 m give about 31 units.
    static double Units(double metres, double y) { return metres / (4.809543 * MercatorScale(y)); }

    // A request of one waypoint per entry, each with one location.
    static void Request(CLinkRequest& request, std::initializer_list<CLocation*> locations,
                        std::initializer_list<int32_t> types) {
        // The two lists run in parallel: types needs an entry for each location. Link type, street
        // name, coordinate and element id are taken over; a heading or a node id is not, so a test
        // that needs one sets it on the finished request.
        request.SetWaypointCount(static_cast<uint32_t>(locations.size()));
        auto type = types.begin();
        uint32_t i = 0;
        for (CLocation* location : locations) {
            CWaypointDesc& waypoint = request.m_pWaypointList[i++];
            waypoint.m_nWaypointType = *type++;
            waypoint.SetLocationCount(1);
            CLocation& target = waypoint.m_pLocationList[0];
            target.m_nLinkType = location->m_nLinkType;
            target.m_sStreetName = location->m_sStreetName;
            if (location->m_pCoordinate) {
                target.SetCoordinate(location->m_pCoordinate->x, location->m_pCoordinate->y);
            }
            if (location->m_pElementId) {
                // The request gets an element id of its own, so the caller's location can be used
                // again for the next request.
                target.m_pElementId = std::make_unique<CUniqueID>(*location->m_pElementId);
            }
        }
    }
    static CLocation Located(LinkPoint point, int32_t linkType = CLocation::ltSegment) {
        CLocation location;
        location.m_nLinkType = linkType;
        location.SetCoordinate(point.x, point.y);
        return location;
    }

    // Members are destroyed in reverse order: the linker goes before the toll source and the set
    // it uses, the set before its manager, and the temporary tree last.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    FakeCountryInfo m_tolls;
    CLinkerImpl m_linker;
};

TEST_F(LinkerRunTest, OneWaySegmentLinksByTheWaypointsRoleWithSplitLengths) {
    // 60 of the 192 units from a towards b, a little south of the one-way street.
    const CLocation location = Located(At('a', 60, -5));
    // A second reader on the same set supplies the recorded segment length, so the expected
    // lengths do not come from the linker's own answer.
    NetAccess net;
    ASSERT_EQ(net.SetMapData(m_set.get()), 0);
    const struct {
        int32_t waypointType;
        int32_t result;
        // The street is open from a to b only. A start can leave it at b only, a destination can
        // be reached from a only, a via needs both ends, and type 6 has no role that could choose.
        std::vector<char> nodes;
    } cases[] = {{0, 0, {'b'}}, {2, 0, {'a'}}, {1, 0, {'a', 'b'}}, {6, linkerr::Unknown, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waypointType);
        CLinkRequest request;
        CLocation copy = Located(*location.m_pCoordinate);
        Request(request, {&copy}, {c.waypointType});
        CLinkResponse response;
        // With a single waypoint the run returns that waypoint's own code, which is why type 6
        // answers Unknown here.
        ASSERT_EQ(m_linker.Link(&request, &response), c.result);
        const CLinkDesc& linked = response.m_pLinkDescList[0];
        // A via's two nodes belong to one description, so the count is 1 for one node as well as
        // for two.
        ASSERT_EQ(linked.m_nLinkCount, c.nodes.empty() ? 0u : 1u);
        if (c.nodes.empty()) {
            continue;
        }
        const CStandardLinkDesc& description = linked.m_pLinkList[0];
        ASSERT_EQ(description.m_nNodeCount, static_cast<int16_t>(c.nodes.size()));
        for (size_t k = 0; k < c.nodes.size(); ++k) {
            EXPECT_EQ(description.m_pRtgNodeIds[k], Node(c.nodes[k]));
            EXPECT_EQ(description.m_pGeoNodeIds[k], GeoNode(c.nodes[k]));
        }
        SegmentInfo info;
        ASSERT_EQ(net.GetSegmentInfo(*description.m_pElementId, info), 0);
        // The foot point lies 60 units from a on a street of 192 units: 0.3125 of the length is on
        // a's side and 0.6875 on b's.
        const double share = 60.0 / 192.0;
        if (c.nodes.size() == 2) {
            // The two rounded lengths have to make up the recorded length exactly; only the split
            // between them has a tolerance of 1.
            EXPECT_EQ(description.m_nLength1 + description.m_nLength2, info.length);
            EXPECT_NEAR(description.m_nLength1, share * info.length, 1.0);
        } else if (c.nodes[0] == 'b') {
            // With one node, the first length is the way between the foot point and that node, so
            // for b it is the larger share.
            EXPECT_NEAR(description.m_nLength1, (1.0 - share) * info.length, 1.0);
        } else {
            EXPECT_NEAR(description.m_nLength1, share * info.length, 1.0);
        }
        // The location is 5 units off the street, which is about 24 m here.
        EXPECT_NEAR(description.m_dDistance, 5 * 4.809543 * MercatorScale(At('a').y), 0.5);
        ASSERT_TRUE(description.m_pLocationCoordinate);
        EXPECT_EQ(description.m_pLocationCoordinate->x, location.m_pCoordinate->x);
    }
    // The counters are read after all four runs; the test asks only that some tiles were searched
    // and some projections made.
    EXPECT_GT(m_linker.GetSearchedTileCount(), 0);
    EXPECT_GT(m_linker.GetProjectionCount(), 0);
}

TEST_F(LinkerRunTest, AMotorwayBeyondItsOwnDistanceIsPassedOver) {
    // The unit length is taken at the motorway's row, since it changes with y.
    const double y = At('e').y;
    // 150 m south of the motorway (outside its tile), the local street cd behind it.
    const CLocation location = Located(At('e', 96, -Units(150, y)));
    const struct {
        int32_t highwayDistance;
        // The motorway is 150 m away and cd about 304 m. A limit of 100 rules out the nearer
        // motorway, so cd is linked and its first node is c; a limit of 200 lets the motorway win
        // with e.
        char node;
    } cases[] = {{100, 'c'}, {200, 'e'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highwayDistance);
        LinkerParameter parameters;
        parameters.MaximumDistanceForHighways = c.highwayDistance;
        ASSERT_EQ(m_linker.SetParams(parameters), 0);
        CLinkRequest request;
        CLocation copy = Located(*location.m_pCoordinate);
        Request(request, {&copy}, {1});
        CLinkResponse response;
        ASSERT_EQ(m_linker.Link(&request, &response), 0);
        const CStandardLinkDesc& description = response.m_pLinkDescList[0].m_pLinkList[0];
        EXPECT_EQ(description.m_pRtgNodeIds[0], Node(c.node));
    }
}

TEST_F(LinkerRunTest, SmartLinkNearAMotorwayKeepsItsSegment) {
    // Without main nodes in the data the smart link answers the nearest segment, also where
    // the motorway widens its main-node search.
    for (int32_t waypointType : {0, 1}) {
        SCOPED_TRACE(waypointType);
        CLinkRequest request;
        CLocation location = Located(At('e', 96, -2), CLocation::ltSmart);
        Request(request, {&location}, {waypointType});
        CLinkResponse response;
        ASSERT_EQ(m_linker.Link(&request, &response), 0);
        const CStandardLinkDesc& description = response.m_pLinkDescList[0].m_pLinkList[0];
        // The answer carries the type of the link that was made, not the smart type that was asked
        // for.
        EXPECT_EQ(description.m_nLinkType, CLocation::ltSegment);
        EXPECT_EQ(description.m_pRtgNodeIds[0], Node('e'));
    }
}

TEST_F(LinkerRunTest, HeadingOnTheOneWayStreetMatchesItsOpenDirectionOnly) {
    LinkerParameter parameters;
    parameters.HeadingTolerance = 30;
    ASSERT_EQ(m_linker.SetParams(parameters), 0);
    const struct {
        int16_t heading;
        int32_t result;
        // Heading 90 is no failure: the one-way street drops out and the run still succeeds with
        // another segment. With -1 there is no heading test and the nearest street wins again,
        // while 400 is no valid heading and the request is refused.
        bool onHauptstrasse;
    } cases[] = {
        {270, 0, true}, {90, 0, false}, {-1, 0, true}, {400, linkerr::InvalidLocation, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        CLinkRequest request;
        CLocation location = Located(At('a', 60, -5));
        Request(request, {&location}, {1});
        // Set on the finished request because Request does not take over headings.
        request.m_pWaypointList[0].m_pLocationList[0].m_nHeading = c.heading;
        CLinkResponse response;
        ASSERT_EQ(m_linker.Link(&request, &response), c.result);
        if (c.result != 0) {
            continue;
        }
        const CStandardLinkDesc& description = response.m_pLinkDescList[0].m_pLinkList[0];
        // Both nodes are compared because Lindenweg also ends in a; node a alone would not prove
        // that the one-way street was linked.
        const bool onHauptstrasse =
            description.m_pRtgNodeIds[0] == Node('a') && description.m_pRtgNodeIds[1] == Node('b');
        EXPECT_EQ(onHauptstrasse, c.onHauptstrasse);
    }
}

TEST_F(LinkerRunTest, NodeLinksAndExplicitElements) {
    CLinkRequest request;
    // The location is a few units off d, so the node link has to find the node by distance and not
    // by equal position.
    CLocation node = Located(At('d', -3, 2), CLocation::ltNode);
    CLocation explicitSegment;
    // Segment 0 of the tile that holds a. The location has no coordinate, so the element id alone
    // decides the link.
    explicitSegment.m_pElementId = std::make_unique<CUniqueID>(Node('a').code, Node('a').number, 0);
    Request(request, {&node, &explicitSegment}, {0, 1});
    CLinkResponse response;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    const CStandardLinkDesc& linkedNode = response.m_pLinkDescList[0].m_pLinkList[0];
    EXPECT_EQ(linkedNode.m_nLinkType, CLocation::ltNode);
    EXPECT_EQ(linkedNode.m_pRtgNodeIds[0], Node('d'));
    const CStandardLinkDesc& linkedSegment = response.m_pLinkDescList[1].m_pLinkList[0];
    EXPECT_EQ(*linkedSegment.m_pElementId, *explicitSegment.m_pElementId);
    EXPECT_EQ(linkedSegment.m_nNodeCount, 2);

    // An element index past the tile's segment table, and a country the map data lacks.
    const struct {
        CUniqueID element;
        // The two failures are told apart: with a known country the segment is reported as not
        // found, while a country without map data gives -1.
        int32_t result;
    } refused[] = {{CUniqueID(Node('a').code, Node('a').number, 999), linkerr::SegmentNotFound},
                   {CUniqueID(45, Node('a').number, 0), -1}};
    for (const auto& c : refused) {
        CLinkRequest bad;
        CLocation element;
        element.m_pElementId = std::make_unique<CUniqueID>(c.element);
        Request(bad, {&element}, {1});
        EXPECT_EQ(m_linker.Link(&bad, &response), c.result);
    }
}

TEST_F(LinkerRunTest, FailingWaypointsAnswerTheirOwnCodeAloneAndTheRunCodeTogether) {
    LinkerParameter parameters;
    parameters.MaximumDistance = 50;
    ASSERT_EQ(m_linker.SetParams(parameters), 0);
    // 1000 m is far beyond the 50 m limit set above, so this location finds no segment; the next
    // one, about 10 m from c, does.
    CLocation far = Located(At('a', 0, Units(1000, At('a').y)));
    CLocation near = Located(At('c', 40, 2));
    CLinkRequest single;
    Request(single, {&far}, {0});
    CLinkResponse response;
    // One failing waypoint alone passes its own code up. With two waypoints the run answers
    // StationNotLinked, and the reason is in the description of the waypoint that failed.
    EXPECT_EQ(m_linker.Link(&single, &response), linkerr::SegmentNotFound);
    CLinkRequest both;
    Request(both, {&near, &far}, {0, 2});
    EXPECT_EQ(m_linker.Link(&both, &response), linkerr::StationNotLinked);
    // The failure of the second waypoint does not undo the link of the first.
    EXPECT_EQ(response.m_pLinkDescList[0].m_nResult, 0);
    EXPECT_EQ(response.m_pLinkDescList[0].m_nLinkCount, 1u);
    EXPECT_EQ(response.m_pLinkDescList[1].m_nResult, linkerr::SegmentNotFound);
    EXPECT_EQ(response.m_pLinkDescList[1].m_nWaypointType, 2);
}

TEST_F(LinkerRunTest, TheRunIsTracedAndAFailedStationLogged) {
    // Capture starts before SetParams because one of the expected lines comes from that call.
    LogCapture log(m_tree);
    LinkerParameter parameters;
    parameters.MaximumDistance = 50;
    ASSERT_EQ(m_linker.SetParams(parameters), 0);
    CLocation far = Located(At('a', 0, Units(1000, At('a').y)));
    CLinkRequest request;
    Request(request, {&far}, {0});
    CLinkResponse response;
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::SegmentNotFound);
    if (log.Active()) {
        for (const char* line : {"--> CLinkerImpl::Link()", "--> CLinkerImpl::LinkWaypoint()",
                                 "--> CLinkerImpl::SetParams()",
                                 "--> CLinkerImpl::LinkObjectImplicit()", "Link segment not found.",
                                 "At least one station not linked.", "<-- CLinkerImpl::Link()"}) {
            EXPECT_TRUE(log.Contains(line)) << line;
        }
    }
}

TEST_F(LinkerRunTest, LinkingBeforeInitAnswersACode) {
    CLinkerImpl fresh;
    CLinkRequest request;
    CLocation location = Located(At('a'));
    Request(request, {&location}, {0});
    CLinkResponse response;
    // Without map data the linker answers with a code and leaves the response without
    // descriptions.
    EXPECT_EQ(fresh.Link(&request, &response), linkerr::NullArgument);
    EXPECT_EQ(response.m_nLinkDescCount, 0u);
}

TEST_F(LinkerRunTest, TollStationsTheFirstOfEqualLocationsDecides) {
    // The location halfway between a and b: both toll locations lie equally near.
    CLocation location = Located(At('a', 96, 0), CLocation::ltTollStation);
    const struct {
        std::vector<TollLocation> tolls;
        int32_t result;
        char node;
    } cases[] = {
        {{{GeoNode('b'), 7}, {GeoNode('a'), 5}}, 0, 'b'},
        {{{GeoNode('a'), 5}, {GeoNode('b'), 7}}, 0, 'a'},
        // A toll location of the station that is no routing node.
        {{{GeoNode('a'), 5}, {UniqueGeoID(49, Node('a').number, 3, 3, 0), 5}},
         linkerr::TollStationMissingRtgNode,
         0},
        {{}, linkerr::TollStationNotFound, 0},
    };
    for (const auto& c : cases) {
        // The same toll source object stays attached; only its contents change from row to row.
        m_tolls.locations = c.tolls;
        CLinkRequest request;
        Request(request, {&location}, {1});
        CLinkResponse response;
        ASSERT_EQ(m_linker.Link(&request, &response), c.result);
        if (c.result == 0) {
            const CLinkDesc& linked = response.m_pLinkDescList[0];
            ASSERT_EQ(linked.m_nLinkCount, 1u);
            EXPECT_EQ(linked.m_pLinkList[0].m_nLinkType, CLocation::ltTollStation);
            // A toll link is marked both by its link type and by the flag.
            EXPECT_TRUE(linked.m_pLinkList[0].m_bTollStation);
            EXPECT_EQ(linked.m_pLinkList[0].m_pRtgNodeIds[0], Node(c.node));
        } else {
            // Also when one location of the station is a routing node and another is not, the
            // waypoint is left without any link.
            EXPECT_EQ(response.m_pLinkDescList[0].m_nLinkCount, 0u);
        }
    }
}

TEST_F(LinkerRunTest, OneTollStationForTwoWaypointsIsRefusedForTheSecond) {
    // Both locations belong to station 5, so the first waypoint gets both a and b as links,
    // although it lies right beside a.
    m_tolls.locations = {{GeoNode('a'), 5}, {GeoNode('b'), 5}};
    CLocation first = Located(At('a', 1, 1), CLocation::ltTollStation);
    CLocation second = Located(At('b', -1, 1), CLocation::ltTollStation);
    CLinkRequest request;
    Request(request, {&first, &second}, {0, 2});
    CLinkResponse response;
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::StationNotLinked);
    EXPECT_EQ(response.m_pLinkDescList[0].m_nResult, 0);
    EXPECT_EQ(response.m_pLinkDescList[0].m_nLinkCount, 2u);
    // The second waypoint stands next to b, but its station has already been given to the first,
    // and a station serves one waypoint per run.
    EXPECT_EQ(response.m_pLinkDescList[1].m_nResult, linkerr::TollStationAlreadyUsed);

    // A failure inside the toll library ends the run with the exception code.
    m_tolls.fail = true;
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::Exception);
}

TEST_F(LinkerRunTest, FuzzyLinkListsEveryAcceptableSegmentOnceInOrder) {
    CLinkRequest request;
    CLocation location = Located(At('a', 96, -48), CLocation::ltFuzzy);
    Request(request, {&location}, {4});
    // 2000 m reach the whole sketch, so the answer has to hold as many entries as the country has
    // segments.
    request.m_pWaypointList[0].m_nFuzzyRadius = 2000;
    CLinkResponse response;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    const CLinkDesc& linked = response.m_pLinkDescList[0];
    ASSERT_EQ(linked.m_nLinkCount, static_cast<uint32_t>(m_built.countries[0].links));
    for (uint32_t i = 0; i < linked.m_nLinkCount; ++i) {
        const CStandardLinkDesc& description = linked.m_pLinkList[i];
        // All segments are in one tile, so ascending order without gaps or repeats means that
        // entry i has index i.
        EXPECT_EQ(description.m_pElementId->index, i);
        EXPECT_EQ(description.m_nNodeCount, 2);
        EXPECT_LT(description.m_dDistance, 2000.0);
    }

    // The largest radius a host can give walks the country's tiles only.
    const uint32_t every = linked.m_nLinkCount;
    // The value fits in 32 unsigned bits but is above 2147483647, the largest signed value, so
    // signed arithmetic on the radius would go wrong here.
    request.m_pWaypointList[0].m_nFuzzyRadius = 4000000000U;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    EXPECT_EQ(response.m_pLinkDescList[0].m_nLinkCount, every);

    // 100 m reach the segments around the location's corner only.
    CLocation corner = Located(At('c', 2, 2), CLocation::ltFuzzy);
    Request(request, {&corner}, {4});
    // ac and cd meet at c. The motorway is one row farther south, about 164 m from this location,
    // and stays out of a 100 m radius.
    request.m_pWaypointList[0].m_nFuzzyRadius = 100;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    for (uint32_t i = 0; i < response.m_pLinkDescList[0].m_nLinkCount; ++i) {
        const CStandardLinkDesc& description = response.m_pLinkDescList[0].m_pLinkList[i];
        const bool touchesC =
            description.m_pRtgNodeIds[0] == Node('c') || description.m_pRtgNodeIds[1] == Node('c');
        EXPECT_TRUE(touchesC);
    }
}

// A radius below a tile's width never leaves out a tile of its box by the tile's corners: on
// the tile's west border at mid-height every corner of the tile lies about 610 m away, yet the
// two streets from a, about 154 m east, are found within 200 m.
TEST_F(LinkerRunTest, ASmallFuzzyRadiusSearchesEveryTileOfItsBox) {
    CLinkRequest request;
    CLocation location = Located(At('a', -32, -1), CLocation::ltFuzzy);
    Request(request, {&location}, {4});
    request.m_pWaypointList[0].m_nFuzzyRadius = 200;
    CLinkResponse response;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    const CLinkDesc& linked = response.m_pLinkDescList[0];
    // Only ab and ac end in a. The next nodes, c and d, lie three rows farther south, well beyond
    // 200 m.
    ASSERT_EQ(linked.m_nLinkCount, 2u);
    for (uint32_t i = 0; i < linked.m_nLinkCount; ++i) {
        const CStandardLinkDesc& description = linked.m_pLinkList[i];
        EXPECT_TRUE(description.m_pRtgNodeIds[0] == Node('a') ||
                    description.m_pRtgNodeIds[1] == Node('a'));
        EXPECT_LT(description.m_dDistance, 200.0);
    }
}

TEST_F(LinkerRunTest, CombinedTransportNotFoundLeavesOneDefaultDescription) {
    CLinkRequest request;
    request.SetWaypointCount(1);
    // The waypoint has a name and no locations, so the run has to go by the name.
    request.m_pWaypointList[0].m_nWaypointType = CWaypointDesc::wtByName;
    request.m_pWaypointList[0].m_sName = Utf8String("V1(49;1;2;3;0)(49;1;4;5;0)Nowhere");
    CLinkResponse response;
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::CombinedTransportNotFound);
    const CLinkDesc& linked = response.m_pLinkDescList[0];
    // The failure still leaves one entry, with no nodes and the default link type, so a caller has
    // to look at the result code and not at the count.
    ASSERT_EQ(linked.m_nLinkCount, 1u);
    EXPECT_EQ(linked.m_pLinkList[0].m_nNodeCount, 0);
    EXPECT_EQ(linked.m_pLinkList[0].m_nLinkType, CLocation::ltSegment);
}

// The linker reads the set it was given, whichever set the module holds as current: a street
// name (the names of the lines), an explicit segment (its end positions) and a coordinate
// answer alike with the linker's set current, another set current and none.
TEST_F(LinkerRunTest, LinksReadTheLinkersOwnSetWhicheverIsCurrent) {
    // Turns a whole answer into one string, so that answers can be compared with a single
    // equality. Result codes and radii are included, and failures are compared as well as links.
    const auto answer = [&](CLocation& location) {
        CLinkRequest request;
        Request(request, {&location}, {1});
        CLinkResponse response;
        std::ostringstream out;
        out << m_linker.Link(&request, &response);
        for (uint32_t d = 0; d < response.m_nLinkDescCount; ++d) {
            const CLinkDesc& desc = response.m_pLinkDescList[d];
            out << " | " << desc.m_nResult << " r" << desc.m_nSearchRadius;
            for (uint32_t k = 0; k < desc.m_nLinkCount; ++k) {
                const CStandardLinkDesc& link = desc.m_pLinkList[k];
                // The stream prints doubles with six significant digits, so distances are compared
                // to that precision.
                out << " t" << link.m_nLinkType << " d" << link.m_dDistance << " l"
                    << link.m_nLength1 << "/" << link.m_nLength2;
                for (int16_t n = 0; n < link.m_nNodeCount; ++n) {
                    const CUniqueID& id = link.m_pRtgNodeIds[n];
                    out << " n" << id.code << ":" << id.number << ":" << id.index;
                }
                if (link.m_pLinkPoint) {
                    out << " p" << link.m_pLinkPoint->x << "," << link.m_pLinkPoint->y;
                }
            }
        }
        return out.str();
    };
    // Builds the three locations anew for each round, so nothing that one run changes can reach
    // the next.
    const auto answers = [&] {
        CLocation named = Located(At('c', 3, 3), CLocation::ltStreetName);
        // The map spells the name Lindenweg; the search ignores case.
        named.m_sStreetName = WideString::FromUtf8("LINDENWEG");
        CLocation element;
        element.m_pElementId = std::make_unique<CUniqueID>(Node('a').code, Node('a').number, 0);
        CLocation point = Located(At('d', -3, 2));
        return std::vector<std::string>{answer(named), answer(element), answer(point)};
    };
    // The reference round, run while the linker's own set is current because Init made it so.
    const std::vector<std::string> alone = answers();
    // The code stands first in the string. Requiring "0 " makes sure that the comparisons below do
    // not merely match equal failures.
    ASSERT_EQ(alone[0].substr(0, 2), "0 ") << alone[0];
    ASSERT_EQ(alone[1].substr(0, 2), "0 ") << alone[1];

    // This set is never opened, so a linker that read the current set instead of its own would
    // find no map data in it.
    RtgMapData other(RtgMapData::modeMapDataWherePresent);
    RtgMapData::SetCurrent(&other);
    EXPECT_EQ(answers(), alone) << "another set current";
    // Also keeps the module from pointing at the local set after the test.
    RtgMapData::SetCurrent(nullptr);
    EXPECT_EQ(answers(), alone) << "no set current";
}

TEST_F(LinkerRunTest, StreetNameLinksListANodeReachedTwiceOnce) {
    CLocation location = Located(At('c', 3, 3), CLocation::ltStreetName);
    location.m_sStreetName = WideString::FromUtf8("LINDENWEG");
    CLinkRequest request;
    Request(request, {&location}, {1});
    CLinkResponse response;
    ASSERT_EQ(m_linker.Link(&request, &response), 0);
    const CLinkDesc& linked = response.m_pLinkDescList[0];
    // Two streets named Lindenweg, ac and cd, meet at c, so the search comes to the node twice but
    // has to list it once.
    ASSERT_EQ(linked.m_nLinkCount, 1u);
    EXPECT_EQ(linked.m_pLinkList[0].m_nLinkType, CLocation::ltStreetName);
    EXPECT_EQ(linked.m_pLinkList[0].m_pRtgNodeIds[0], Node('c'));
    EXPECT_EQ(linked.m_nSearchRadius, 100);

    // Hauptstraße is not near c: the radius grows to its bound and the link fails.
    location.m_sStreetName = WideString::FromUtf8("Hauptstrasse");
    LinkerParameter parameters;
    // With these bounds the search may widen up to 120 m. The radius it reports has to be that
    // bound exactly, although the search has not found the name.
    parameters.StreetNameMinimumDistance = 0;
    parameters.StreetNameMaximumDistance = 120;
    ASSERT_EQ(m_linker.SetParams(parameters), 0);
    Request(request, {&location}, {1});
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::NoStreetNameLink);
    EXPECT_EQ(response.m_pLinkDescList[0].m_nSearchRadius, 120);

    // The name holds nothing but separators, so there is no word to search for. That has a code of
    // its own, distinct from a name that was not found nearby.
    location.m_sStreetName = WideString::FromUtf8(" ,;. ");
    Request(request, {&location}, {1});
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::NoStreetNameToken);

    // A segment link whose name has no tokens fails in its first tile.
    location.m_nLinkType = CLocation::ltSegment;
    Request(request, {&location}, {1});
    EXPECT_EQ(m_linker.Link(&request, &response), linkerr::NoStreetNameToken);
}

// The sample map, drawn near the equator (its usual place lies south of the rows a location
// may have).
TEST(LinkerSampleMapTest, WaypointsByNameAndByALocationListAcrossTwoCountries) {
    // Declared first and so destroyed last, after the linker, the set and the manager that work
    // with files in it.
    TempTree tree;
    RtgMapData::SetCurrent(nullptr);
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    mapfixture::BuildMap(sketch, tree / "", *manager->GetFileCache(), kEquator);
    RtgMapData set(RtgMapData::modeMapDataWherePresent);
    ASSERT_EQ(set.Open(manager.get(), Wide(tree / "")), 0);
    CLinkerImpl linker;
    ASSERT_EQ(linker.Init(&set), 0);
    const auto at = [&](char id, int32_t dx, int32_t dy) {
        // Uses this test's own sketch; the fixture's helper of the same purpose knows only the
        // fixture's map.
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
        return LinkPoint{static_cast<double>(x + dx), static_cast<double>(y + dy)};
    };

    // Start on Hauptstraße by name, and a destination given by two locations (Havnevej in
    // Denmark and Lindenweg).
    CLinkRequest request;
    request.SetWaypointCount(2);
    CWaypointDesc& start = request.m_pWaypointList[0];
    start.SetLocationCount(1);
    start.m_pLocationList[0].m_nLinkType = CLocation::ltStreetName;
    // The capital spelling with SS has to match the street Hauptstraße.
    start.m_pLocationList[0].m_sStreetName = WideString::FromUtf8("HAUPTSTRASSE");
    const LinkPoint nearB = at('b', 2, -3);
    start.m_pLocationList[0].SetCoordinate(nearB.x, nearB.y);
    CWaypointDesc& destination = request.m_pWaypointList[1];
    destination.m_nWaypointType = CWaypointDesc::wtDestination;
    // Each location of a waypoint adds its own link, so the destination gets two entries, in the
    // order in which the locations are given.
    destination.SetLocationCount(2);
    const LinkPoint havnevej = at('q', 20, 1);
    const LinkPoint lindenweg = at('j', 24, -2);
    destination.m_pLocationList[0].SetCoordinate(havnevej.x, havnevej.y);
    destination.m_pLocationList[1].SetCoordinate(lindenweg.x, lindenweg.y);
    CLinkResponse response;
    ASSERT_EQ(linker.Link(&request, &response), 0);

    const CLinkDesc& named = response.m_pLinkDescList[0];
    ASSERT_GE(named.m_nLinkCount, 1u);
    for (uint32_t i = 0; i < named.m_nLinkCount; ++i) {
        EXPECT_EQ(named.m_pLinkList[i].m_nLinkType, CLocation::ltStreetName);
        if (i > 0) {
            // Named links come nearest first; equal distances are allowed.
            EXPECT_LE(named.m_pLinkList[i - 1].m_dDistance, named.m_pLinkList[i].m_dDistance);
        }
    }
    const CLinkDesc& listed = response.m_pLinkDescList[1];
    ASSERT_EQ(listed.m_nLinkCount, 2u);
    // Code 45 is the Danish location and 49 the German one, in the order of the request.
    EXPECT_EQ(listed.m_pLinkList[0].m_pElementId->code, 45);
    EXPECT_EQ(listed.m_pLinkList[1].m_pElementId->code, 49);

    // A fuzzy via over the whole map: every segment in country, tile and segment order.
    CLinkRequest fuzzy;
    fuzzy.SetWaypointCount(1);
    fuzzy.m_pWaypointList[0].m_nWaypointType = CWaypointDesc::wtFuzzyVia;
    fuzzy.m_pWaypointList[0].SetLocationCount(1);
    fuzzy.m_pWaypointList[0].m_nFuzzyRadius = 20000;
    fuzzy.m_pWaypointList[0].m_pLocationList[0].m_nLinkType = CLocation::ltFuzzy;
    const LinkPoint middle = at('h', 0, 0);
    fuzzy.m_pWaypointList[0].m_pLocationList[0].SetCoordinate(middle.x, middle.y);
    ASSERT_EQ(linker.Link(&fuzzy, &response), 0);
    const CLinkDesc& everything = response.m_pLinkDescList[0];
    ASSERT_GT(everything.m_nLinkCount, 10u);
    const auto key = [&](uint32_t i) {
        const CUniqueID& id = *everything.m_pLinkList[i].m_pElementId;
        // Countries are compared by their index in the set and not by their code, because the list
        // follows the order in which the set holds them.
        return std::make_tuple(set.FindCountryIndex(id.code), id.number, id.index);
    };
    for (uint32_t i = 1; i < everything.m_nLinkCount; ++i) {
        // Strictly less, so the test rules out a segment listed twice as well as a wrong order.
        EXPECT_LT(key(i - 1), key(i)) << i;
    }
    linker.Exit();
}

// A segment whose line bends is measured along its line, not along the straight way between its
// end nodes: a location just inside the corner of the L-shaped Winkelweg lies some 15 m from the
// street and several hundred metres from the chord a-b, both for a segment link and a fuzzy via.
TEST(LinkerShapedSegmentTest, DistancesFollowTheLineOfABentSegment) {
    TempTree tree;
    RtgMapData::SetCurrent(nullptr);
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(R"(map:
  a-----------x
              |
              |
              b
ways:
  axb "Winkelweg" class=local bends=x
countries:
  49 "Germany" deu columns=0-20
)");
    mapfixture::BuildMap(sketch, tree / "", *manager->GetFileCache(), kEquator);
    RtgMapData set(RtgMapData::modeMapDataWherePresent);
    ASSERT_EQ(set.Open(manager.get(), Wide(tree / "")), 0);
    CLinkerImpl linker;
    ASSERT_EQ(linker.Init(&set), 0);
    const auto [cx, cy] = mapfixture::GridPosition(sketch, *sketch.FindNode('x'), kEquator);
    // The point lies 2 units from the piece a-x and 3 units from the piece x-b, so the nearest way
    // to the street is about 10 m.
    const LinkPoint corner{static_cast<double>(cx - 3), static_cast<double>(cy - 2)};

    CLinkRequest request;
    request.SetWaypointCount(1);
    request.m_pWaypointList[0].m_nWaypointType = 1;
    request.m_pWaypointList[0].SetLocationCount(1);
    request.m_pWaypointList[0].m_pLocationList[0].SetCoordinate(corner.x, corner.y);
    CLinkResponse response;
    ASSERT_EQ(linker.Link(&request, &response), 0);
    ASSERT_GE(response.m_pLinkDescList[0].m_nLinkCount, 1u);
    EXPECT_LT(response.m_pLinkDescList[0].m_pLinkList[0].m_dDistance, 30.0) << "segment link";

    request.m_pWaypointList[0].m_nWaypointType = CWaypointDesc::wtFuzzyVia;
    // 60 m is far less than the roughly 400 m to the straight line between a and b. If the fuzzy
    // search measured along that line, it would not list the segment at all.
    request.m_pWaypointList[0].m_nFuzzyRadius = 60;
    request.m_pWaypointList[0].m_pLocationList[0].m_nLinkType = CLocation::ltFuzzy;
    ASSERT_EQ(linker.Link(&request, &response), 0) << "fuzzy via";
    ASSERT_EQ(response.m_pLinkDescList[0].m_nLinkCount, 1u);
    const CStandardLinkDesc& fuzzy = response.m_pLinkDescList[0].m_pLinkList[0];
    EXPECT_LT(fuzzy.m_dDistance, 30.0);
    EXPECT_NEAR(fuzzy.m_pLinkPoint->x, corner.x, 4.0);
    // The nearest piece is a-x, so the foot point has the x of the location and the y of the
    // corner.
    EXPECT_NEAR(fuzzy.m_pLinkPoint->y, cy, 4.0);
    linker.Exit();
}

// Road-editor data whose link modifier fails by throwing while the passes of a street-name or
// smart link run.
class ThrowingEditor final : public RoadEditorLinkData, public LinkModifier {
public:
    // The other queries answer with nothing, so the throw in GetOverrides is the only effect this
    // object has on a run.
    size_t GetCountryCount() const override { return 0; }
    const RoadEditorCountry* GetCountry(size_t /*index*/) const override { return nullptr; }
    const RoadEditorLinkData* GetCurrentLinkData() const override { return nullptr; }
    bool IsActive(uint8_t /*code*/) const override { return false; }
    const uint8_t* GetOverrides(uint16_t /*country*/, uint32_t /*tile*/,
                                uint16_t /*link*/) override {
        throw std::runtime_error("road editor data damaged");
    }
};

// A pass that links a street-name or smart location as another type with another radius
// gives both back however it ends: after a throw the linker's maximum distance and the
// caller's location are as they were, and the next run links as before.
TEST_F(LinkerRunTest, AThrowInALinkPassLeavesTheRadiusAndTheLinkType) {
    LinkerParameter parameters;
    // An unusual value, so that a radius left over from a pass cannot be mistaken for it.
    parameters.MaximumDistance = 777;
    ASSERT_EQ(m_linker.SetParams(parameters), 0);
    ThrowingEditor editor;
    for (const int32_t type : {CLocation::ltStreetName, CLocation::ltSmart}) {
        SCOPED_TRACE(type);
        CLocation location = Located(At('c', 3, 3), type);
        location.m_sStreetName = WideString::FromUtf8("LINDENWEG");
        CLinkRequest request;
        Request(request, {&location}, {1});
        // The same object serves in both roles. The set refers to it by address, so both settings
        // are taken back before the object goes out of scope.
        m_set->SetRoadEditorData(&editor);
        m_set->SetLinkModifier(&editor);
        CLinkResponse response;
        EXPECT_EQ(m_linker.Link(&request, &response), linkerr::Exception);
        m_set->SetRoadEditorData(nullptr);
        m_set->SetLinkModifier(nullptr);
        LinkerParameter now;
        ASSERT_EQ(m_linker.GetParams(&now), 0);
        EXPECT_EQ(now.MaximumDistance, 777);
        // The passes work on the caller's own location, so its link type is read from the request
        // and not from the response.
        EXPECT_EQ(request.m_pWaypointList[0].m_pLocationList[0].m_nLinkType, type);
        // The same request is linked again with the editor removed, which shows that neither the
        // linker nor the request was left half changed.
        EXPECT_EQ(m_linker.Link(&request, &response), 0);
    }
}

TEST(StreetNameNodeListTest, ANodeIsListedOnceWithItsSmallerDistance) {
    std::vector<StreetNameNode> list;
    const struct {
        uint16_t node;
        double distance;
    } added[] = {{1, 30.0}, {2, 10.0}, {1, 5.0}, {3, 10.0}, {2, 40.0}};
    for (const auto& a : added) {
        StreetNameNode node;
        node.rtgNode = CUniqueID(49, 1, a.node);
        node.distance = a.distance;
        PlausibleSteetNames::AddNode(node, list);
    }
    // Five additions leave three entries: a repeated node updates its entry or is dropped, but
    // never adds another.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].rtgNode.index, 1);
    EXPECT_EQ(list[0].distance, 5.0);
    EXPECT_EQ(list[1].rtgNode.index, 2);
    EXPECT_EQ(list[1].distance, 10.0);
    EXPECT_EQ(list[2].rtgNode.index, 3);
}

} // namespace
