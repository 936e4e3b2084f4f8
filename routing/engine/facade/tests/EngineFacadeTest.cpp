/*
 * Checks the engine facade from opening a session through linking, routing, route lists and road
 * matching to alternatives, section exceptions, error texts and the input dump. In the
 * fixture-based tests the router and the lister are mocks made by factories that the facade calls,
 * while the map folders are written by the fixture builder and read by the real map data and
 * linker. The usual order is to open a map, fill the link request, link, and only then calculate,
 * because the route request is filled from the linked waypoints. Sketch positions are in engine
 * units, whereas linked positions, polygons and tracks come and go in map units, so many tests
 * convert between the two. The tests of errors, marks, distances, stored alternatives and
 * exceptions need no map at all.
 */
#include "routing/engine/facade/EngineFacade.h"

#include "interfaces/routing/SegmentReadFields.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/toll/CountryInfo.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"
#include "testing/doubles/FakeMatching.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/FerryFileWriter.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace rtg {
namespace {

using ::testing::_;
using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;
using ::testing::Return;

// BuildMap and GridPosition must get the same options: with different origins the positions
// computed for the sketch's nodes would no longer lie on the map that was written.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// Works on a copy, so the text held by a caught exception stays as it is.
std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

// The whole text as a caller sees it, with the "KX Error: " prefix and any appended detail, so the
// tests compare it exactly.
std::string MessageOf(const RtgException& error) {
    return Narrow(error.Message());
}

// A facade whose router and lister are scripted; the map data and the linker are real.
class EngineFacadeTest : public ::testing::Test {
protected:
    // The factories capture this and run when the facade asks for its engines, so the fixture must
    // stay at its address as long as the facade lives.
    EngineFacadeTest()
        : m_facade(EngineFactories{[this] {
                                       // The raw pointer is kept before the unique_ptr goes to the
                                       // facade: the facade owns the mock, and the tests can still
                                       // set expectations on it. NiceMock lets calls without an
                                       // expectation pass silently with default results.
                                       auto router = std::make_unique<NiceMock<MockRouter>>();
                                       router_ = router.get();
                                       return router;
                                   },
                                   [this] {
                                       auto lister = std::make_unique<NiceMock<MockRouteLister>>();
                                       lister_ = lister.get();
                                       return lister;
                                   }}) {}

    // The sample map's sketch, drawn near the equator where the linker accepts positions,
    // written into its own folder and opened by the facade.
    void OpenSampleMap() {
        // Kept without the closing slash for creating the directory; the map builder and
        // InitSession get the path with the slash. A test that opens the session again has to pass
        // exactly that second form.
        const std::string folder = m_folder.Path() + "/sample";
        std::filesystem::create_directories(folder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        // True stands for a session newly opened. The assertion leaves only this helper when it
        // fails; a caller's body would run on.
        ASSERT_TRUE(m_facade.InitSession(WideString::FromUtf8((folder + "/").c_str())));
    }

    // A sketch node's position in engine units, moved by (dx, dy).
    LinkPoint At(char id, double dx = 0.0, double dy = 0.0) const {
        // The node found is dereferenced at once, so the sketch must have been parsed before and
        // must contain the id.
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {x + dx, y + dy};
    }

    // Replaces the whole request: the reset fixes the number of waypoints first, and each index
    // set afterwards has to lie below it. Nothing is linked yet; the caller does that with
    // LinkWaypoints.
    void Waypoints(const std::vector<LinkPoint>& points) {
        m_facade.ResetLinkRequest(static_cast<uint32_t>(points.size()));
        for (uint32_t i = 0; i < points.size(); ++i) {
            m_facade.SetWaypoint(i, points[i].x, points[i].y, 1, 1000, false);
        }
    }

    ScratchFolder m_folder{"facade"};
    // Both pointers are null until the facade has called its factories. They stand before m_facade
    // because members are initialised in declaration order: placed after it, their null
    // initialisers would overwrite whatever a factory had stored during the facade's construction.
    MockRouter* router_ = nullptr;
    MockRouteLister* lister_ = nullptr;
    EngineFacade m_facade;
    mapfixture::Sketch m_sketch;
};

// A second InitSession with the path already open returns false and does no work on the router.
TEST_F(EngineFacadeTest, SessionOpensOncePerPath) {
    OpenSampleMap();
    const std::string folder = m_folder.Path() + "/sample/";
    // Set after the first opening, so only calls made by the second InitSession count against it.
    EXPECT_CALL(*router_, Init(_)).Times(0);
    EXPECT_FALSE(m_facade.InitSession(WideString::FromUtf8(folder.c_str())));
}

// Checks both ends of the hand-over: the map data holds a country information object, and the
// session's own one answers with a complete vehicle.
TEST_F(EngineFacadeTest, TheMapDataGetsTheSessionsCountryInformation) {
    OpenSampleMap();
    EXPECT_NE(m_facade.MapData().GetCountryInfo(), nullptr);
    // It starts with the vehicle of a fresh vehicle block: a passenger car with its axles,
    // axle weight, dimensions and seats.
    ASSERT_NE(m_facade.CountryInfo(), nullptr);
    toll::TollVehicleParameter vehicle;
    // Cleared first, so the 2 expected below can only come from GetVehicleParameters and not from
    // the default of a new parameter object.
    vehicle.axles = 0;
    ASSERT_EQ(m_facade.CountryInfo()->GetVehicleParameters(vehicle), 0);
    EXPECT_EQ(vehicle.vehicleType, 1);
    EXPECT_EQ(vehicle.axles, 2);
    EXPECT_EQ(vehicle.axleLoad, 920);
    EXPECT_EQ(vehicle.height, 148);
    EXPECT_EQ(vehicle.length, 420);
    EXPECT_EQ(vehicle.width, 179);
    EXPECT_EQ(vehicle.maxPassengers, 5);
}

// The ferry files are opened once per session: the lister shares the facade's access to them.
TEST(EngineFacadeFerries, TheListerGetsTheFerryCoursesOnlyWhenTheMapHasTheirFiles) {
    // Each pass has its own scratch folder, facade and mocks, so files written in the second pass
    // cannot influence the first.
    for (const bool withFiles : {false, true}) {
        SCOPED_TRACE(withFiles ? "with ferry files" : "without ferry files");
        ScratchFolder scratch{"facadeferries"};
        const std::string folder = scratch.Path() + "/sample/";
        std::filesystem::create_directories(folder);
        FileCache& cache = *RoutingDataAccess().Get()->GetFileCache();
        mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()), folder, cache,
                             kEquator);
        // The only difference between the passes. An empty course list is enough, since it is the
        // presence of the files that decides whether an access object is made.
        if (withFiles) {
            fixtures::WriteFerryFiles(cache, folder, "tst", {});
        }
        // Declared before the facade because the lister's action writes into it by reference. It
        // stays empty in the pass without files, so the comparison with FerryCourses() then
        // compares null with null.
        std::shared_ptr<rtg::FerryAccess> handed;
        EngineFacade facade(
            EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                            [withFiles, &handed] {
                                auto lister = std::make_unique<NiceMock<MockRouteLister>>();
                                // The expectation has to be set inside the factory, since the
                                // lister does not exist earlier and may get its ferry access while
                                // InitSession is still running. With Times(0) a single call fails
                                // the first pass.
                                EXPECT_CALL(*lister, SetFerryAccess(::testing::NotNull()))
                                    .Times(withFiles ? 1 : 0)
                                    .WillRepeatedly(::testing::DoAll(::testing::SaveArg<0>(&handed),
                                                                     ::testing::Return(0)));
                                return lister;
                            }});
        EXPECT_TRUE(facade.InitSession(WideString::FromUtf8(folder.c_str())));
        EXPECT_EQ(facade.FerryCourses(), handed.get());
        EXPECT_EQ(facade.FerryCourses() != nullptr, withFiles);
    }
}

// A segment read tells a bridge, a tunnel and a plain road apart by the map data's line.
TEST_F(EngineFacadeTest, SegmentReadsGiveTheTunnelOrBridgeOfTheLine) {
    const std::string folder = m_folder.Path() + "/brunnels";
    std::filesystem::create_directories(folder);
    // Three neighbouring ways that differ only in name and structure, so the name read back tells
    // which structure value to expect.
    m_sketch = mapfixture::ParseSketch(R"(map:
  a---b---c---d
ways:
  ab "Feldweg" class=local
  bc "Talbruecke" class=local bridge
  cd "Bergtunnel" class=local tunnel
countries:
  49 "Germany" deu columns=0-20
)");
    const mapfixture::BuiltMap built = mapfixture::BuildMap(
        m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    ASSERT_TRUE(m_facade.InitSession(WideString::FromUtf8((folder + "/").c_str())));
    ASSERT_EQ(built.countries.size(), 1U);
    // Keyed by street name, so reading several pieces of one street leaves one entry. Comparing
    // the whole map at the end also catches a missing street or an unexpected one.
    std::map<std::u16string, uint8_t> structures;
    for (const uint32_t tile : built.countries[0].tiles) {
        // The number of segments in a tile is not asked for: reading goes on until an index is
        // refused, and 16 is merely an upper bound for these small maps.
        for (uint16_t index = 0; index < 16; ++index) {
            SegmentRecord record;
            try {
                // The key packs the country into the top 16 bits, the tile into the next 32 and
                // the index into the lowest 16. Country 49, tile 7 and index 2 give
                // 0x0031000000070002. The tile is widened to 64 bits before the shift, which would
                // otherwise drop its upper bits.
                m_facade.ReadSegment(49ULL << 48U | uint64_t{tile} << 16U | index, record);
            } catch (const RtgException&) {
                // The first refused index ends this tile; the loop then continues with the next
                // one.
                break;
            }
            structures[record.text] = record.brunnelType;
        }
    }
    EXPECT_EQ(structures, (std::map<std::u16string, uint8_t>{{u"Feldweg", ebtNothing},
                                                             {u"Talbruecke", ebtBridge},
                                                             {u"Bergtunnel", ebtTunnel}}));
}

// A street that runs across two tile borders is stored as three pieces; a read of any of them
// gives the whole street: the pieces' lengths summed and one polyline from end to end.
TEST_F(EngineFacadeTest, ASegmentReadSpansTheStreetsPiecesAcrossTiles) {
    const std::string folder = m_folder.Path() + "/acrosstiles";
    std::filesystem::create_directories(folder);
    // One straight way, long enough to cross two tile borders at this sketch's scale.
    m_sketch = mapfixture::ParseSketch(R"(map:
  a---------------------------------------b
ways:
  ab "Langestrasse" class=local
countries:
  49 "Germany" deu columns=0-60
)");
    const mapfixture::BuiltMap built = mapfixture::BuildMap(
        m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    ASSERT_TRUE(m_facade.InitSession(WideString::FromUtf8((folder + "/").c_str())));
    ASSERT_EQ(built.countries.size(), 1U);
    // The premise of the test: were the sketch to fit into fewer tiles, the reads below would have
    // nothing to join.
    ASSERT_EQ(built.countries[0].tiles.size(), 3U);

    // Converts a node's position from engine units to map units and rounds it, the form in which a
    // segment read returns its polygon points.
    const auto mapUnits = [&](char id) {
        const auto [gx, gy] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        double x = gx;
        double y = gy;
        BriskUnitsToMercator(x, y);
        return std::array<int32_t, 2>{static_cast<int32_t>(std::lround(x)),
                                      static_cast<int32_t>(std::lround(y))};
    };
    const auto [ax, ay] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode('a'), kEquator);
    const auto [bx, by] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode('b'), kEquator);
    // The straight distance in engine units. It serves twice: rounded for the record's length, and
    // scaled to map units for the length of the drawn polyline.
    const double gridLength = std::hypot(bx - ax, by - ay);
    // A set, because a read may run from a to b or from b to a and both directions are accepted
    // here.
    const std::set<std::array<int32_t, 2>> ends{mapUnits('a'), mapUnits('b')};

    std::vector<SegmentRecord> reads;
    for (const uint32_t tile : built.countries[0].tiles) {
        for (uint16_t index = 0; index < 16; ++index) {
            SegmentRecord record;
            try {
                m_facade.ReadSegment(49ULL << 48U | uint64_t{tile} << 16U | index, record);
            } catch (const RtgException&) {
                break;
            }
            SCOPED_TRACE(::testing::Message() << "tile " << tile << " link " << index);
            EXPECT_EQ(record.text, u"Langestrasse");
            // The length is that of the complete street in engine units, even though the index
            // read belongs to just one of its pieces.
            EXPECT_EQ(record.length, static_cast<int32_t>(std::lround(gridLength)));
            // Fatal on purpose: front(), back() and the loop over neighbouring points need a
            // polygon that is not empty.
            ASSERT_GE(record.polygon.size(), 2U);
            EXPECT_EQ((std::set{record.polygon.front(), record.polygon.back()}), ends);
            double drawn = 0.0;
            for (size_t i = 1; i < record.polygon.size(); ++i) {
                const double dx = record.polygon[i][0] - record.polygon[i - 1][0];
                const double dy = record.polygon[i][1] - record.polygon[i - 1][1];
                // Neighbouring pieces share the point at the tile border. If joining kept it
                // twice, there would be a step of length zero here, which the sum of the lengths
                // alone would not reveal.
                EXPECT_GT(std::hypot(dx, dy), 0.0) << "point " << i << " doubled";
                drawn += std::hypot(dx, dy);
            }
            // One engine unit is 4.809543 map units, so a street 1000 engine units long draws
            // about 4809.5. The tolerance of 2 covers the rounding of the points to whole map
            // units.
            EXPECT_NEAR(drawn, gridLength * 4.809543, 2.0);
            reads.push_back(std::move(record));
        }
    }
    // One successful read per tile: each tile holds exactly one piece of the street.
    ASSERT_EQ(reads.size(), 3U);
    // Every piece reads as the same street: one polyline and the same two end nodes, the
    // start node at the polyline's first point.
    for (const SegmentRecord& record : reads) {
        // A read may start at either end. If its start node is that of the first read, the second
        // nodes must agree; otherwise its start node has to be the first read's end node.
        const bool same = record.node1 == reads[0].node1;
        EXPECT_EQ(same ? record.node2 : record.node1, reads[0].node2);
        std::vector<std::array<int32_t, 2>> polygon = record.polygon;
        // A read in the opposite direction lists the same points backwards, so it is turned round
        // before the comparison.
        if (!same) {
            std::reverse(polygon.begin(), polygon.end());
        }
        EXPECT_EQ(polygon, reads[0].polygon);
    }
    // With equal end nodes the direction test above could not tell the two directions apart.
    EXPECT_NE(reads[0].node1, reads[0].node2);
}

// The first opening reports the engine's failure with its location. Opening the same path again
// keeps the public code -1004 but says "map not initialized", without the engine prefix, so
// callers can rely on the code and not on the text.
TEST_F(EngineFacadeTest, FolderWithoutRoutingFilesFailsAndStaysFailed) {
    const std::string folder = m_folder.Path() + "/empty/";
    std::filesystem::create_directories(folder);
    const WideString path = WideString::FromUtf8(folder.c_str());
    try {
        m_facade.InitSession(path);
        // FAIL records the failure and returns from the test; it is not an exception that the
        // catch below would take for the expected one.
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(-1004, error.Code());
        EXPECT_EQ("KX Error: no map data found", MessageOf(error));
        EXPECT_EQ("init RtgMapData", Narrow(error.Location()));
    }
    try {
        m_facade.InitSession(path);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(-1004, error.Code());
        EXPECT_EQ("map not initialized", MessageOf(error));
    }
}

TEST_F(EngineFacadeTest, ResetDefaults) {
    OpenSampleMap();
    // These three values are expected to hold after the reset too, unlike the routing mode changed
    // in the next line, which goes back to 5.
    m_facade.SetSmartLinking(250, 900, false);
    m_facade.RouterParams().RoutingMode = 1;
    m_facade.ResetDefaults();
    EXPECT_EQ(5, m_facade.RouterParams().RoutingMode);
    EXPECT_DOUBLE_EQ(1.3, m_facade.RouterParams().AstarAggressiveness);
    EXPECT_EQ(250, m_facade.RouterParams().m_speedTable.MaximumSpeed);
    EXPECT_EQ(135, m_facade.RouterParams().m_speedTable.Speeds[0][0]);
    EXPECT_EQ(255, m_facade.ListerParams().detailLevel);
    EXPECT_TRUE(m_facade.ListerParams().urbanInfo);
    EXPECT_EQ(250, m_facade.LinkerParams().SmartMainNodeDistance);
    EXPECT_EQ(900, m_facade.LinkerParams().SmartNC0MainNodeDistance);
    EXPECT_EQ(0, m_facade.LinkerParams().SmartNCCheckOnlyForVias);
    // The levelling scope differs by network class: -1 at index 2 and 200 at index 3, so a reset
    // that filled the array with one value would fail.
    EXPECT_EQ(-1, m_facade.RouterParams().NetworkClassLevellingScope[2]);
    EXPECT_EQ(200, m_facade.RouterParams().NetworkClassLevellingScope[3]);
}

// Works on the link request alone, without a session. The position decides the type: with the same
// arguments, index 0 of 3 becomes type 0, the last becomes 2 and the one between becomes 3.
TEST_F(EngineFacadeTest, WaypointTypesAndArgumentErrors) {
    m_facade.ResetLinkRequest(3);
    for (uint32_t i = 0; i < 3; ++i) {
        m_facade.SetWaypointType(i, 1000, 1);
    }
    // A reference into the facade, so the change made by SetFuzzyVia further down is visible
    // through it.
    const CLinkRequest& request = m_facade.LinkRequest();
    EXPECT_EQ(0, request.m_pWaypointList[0].m_nWaypointType);
    EXPECT_EQ(3, request.m_pWaypointList[1].m_nWaypointType);
    EXPECT_EQ(2, request.m_pWaypointList[2].m_nWaypointType);

    // The first and the last waypoint cannot be fuzzy vias; with three waypoints only index 1
    // remains, and it changes from type 3 to 4.
    for (uint32_t index : {0U, 2U}) {
        try {
            m_facade.SetFuzzyVia(index, 100);
            FAIL() << index;
        } catch (const RtgException& error) {
            EXPECT_EQ(E_FAIL, error.Code());
            EXPECT_EQ("invalid index for fuzzy via", MessageOf(error));
        }
    }
    m_facade.SetFuzzyVia(1, 100);
    EXPECT_EQ(4, request.m_pWaypointList[1].m_nWaypointType);
    try {
        // Index 3 is one past the end of a request for three waypoints.
        m_facade.SetWaypointType(3, 0, 1);
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ("inconsistent LinkInfo access", MessageOf(error));
    }
}

TEST_F(EngineFacadeTest, StreetsOfTheSampleMapLink) {
    OpenSampleMap();
    const LinkPoint a = At('a');
    const LinkPoint b = At('b');
    // Between a and b on Hauptstraße, and on Friedrichstraße below b.
    const LinkPoint onHaupt{(a.x + b.x) / 2, a.y + 1};
    // Both points lie one unit beside their street, so linking has to project them onto it and
    // cannot simply match a node.
    const LinkPoint onFriedrich{At('e').x + 1, (At('b').y + At('e').y) / 2};
    Waypoints({onHaupt, onFriedrich});
    ASSERT_TRUE(m_facade.LinkWaypoints(false));
    // The linked position is in map units and must be converted back before it can be compared
    // with sketch positions. It belongs to the first waypoint: y returns to the street through a,
    // and x lies strictly between a and b, inside the segment.
    const LinkPoint linked = m_facade.GetLinkedPosition();
    double x = linked.x;
    double y = linked.y;
    MercatorToBriskUnits(x, y);
    EXPECT_NEAR(a.y, y, 1.0);
    EXPECT_GT(x, a.x);
    EXPECT_LT(x, b.x);
}

TEST_F(EngineFacadeTest, AWaypointPreLinkedToANodeLinksThere) {
    OpenSampleMap();
    // Node b as the linker finds it from its own position.
    m_facade.ResetLinkRequest(2);
    m_facade.SetWaypoint(0, At('b').x, At('b').y, 2, 1000, false);
    m_facade.SetWaypoint(1, At('e').x, At('e').y, 2, 1000, false);
    ASSERT_TRUE(m_facade.LinkWaypoints(false));
    // Taken from the response of the linking just done; the node ids are checked for null before
    // the first one is read.
    const CStandardLinkDesc& found = m_facade.LinkResponse().m_pLinkDescList[0].m_pLinkList[0];
    ASSERT_NE(nullptr, found.m_pGeoNodeIds);
    // Copied by value, since the request is reset and linked anew below, which replaces the
    // response that found refers to.
    const UniqueGeoID node = found.m_pGeoNodeIds[0];

    // A waypoint far off, then given the node: it links at the node.
    m_facade.ResetLinkRequest(2);
    // A million units away is out of the linker's reach for a plain position, so the link
    // succeeding later shows that the node was used and not the coordinate.
    m_facade.SetWaypoint(0, At('b').x, At('b').y - 1.0e6, 1, 1000, false);
    // Turns the location into a node link and overwrites its coordinate with that of the node: the
    // request shows b's own position before anything is linked. It has to follow SetWaypoint,
    // whose far position it replaces.
    m_facade.SetWaypointNode(0, node);
    m_facade.SetWaypoint(1, At('e').x, At('e').y, 2, 1000, false);
    const CLocation& location = m_facade.LinkRequest().m_pWaypointList[0].m_pLocationList[0];
    EXPECT_EQ(CLocation::ltNode, location.m_nLinkType);
    ASSERT_NE(nullptr, location.m_pCoordinate);
    EXPECT_DOUBLE_EQ(At('b').x, location.m_pCoordinate->x);
    EXPECT_DOUBLE_EQ(At('b').y, location.m_pCoordinate->y);
    ASSERT_TRUE(m_facade.LinkWaypoints(false));
    const CStandardLinkDesc& linked = m_facade.LinkResponse().m_pLinkDescList[0].m_pLinkList[0];
    ASSERT_NE(nullptr, linked.m_pGeoNodeIds);
    EXPECT_EQ(node, linked.m_pGeoNodeIds[0]);

    // A node the map does not hold, and an index outside the request.
    UniqueGeoID missing = node;
    // Changes only the tile number, giving a node id that is well formed but absent from the map.
    missing.tileNumber += 1000;
    try {
        m_facade.SetWaypointNode(0, missing);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ("SetLinkInfo(node)", Narrow(error.Location()));
    }
    try {
        // The request holds two waypoints, so index 2 is refused by the range check, with a
        // different error than an unknown node.
        m_facade.SetWaypointNode(2, node);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ("inconsistent LinkInfo access", MessageOf(error));
    }
}

// The argument of LinkWaypoints chooses how a failure is reported: true gives a false result,
// false raises an exception that lists the failed waypoints. They are counted from 1, so indexes 1
// and 3 appear as |2,4|.
TEST_F(EngineFacadeTest, UnlinkableWaypointsAreNamed) {
    OpenSampleMap();
    m_facade.ResetDefaults();
    const LinkPoint a = At('a');
    const LinkPoint far{a.x, a.y - 1.0e6};
    const std::vector<LinkPoint> points = {a, far, At('c'), far};
    Waypoints(points);
    EXPECT_FALSE(m_facade.LinkWaypoints(true));

    // The request is filled afresh, so the second call starts from the same input and not from
    // what the failed linking left behind.
    Waypoints(points);
    try {
        m_facade.LinkWaypoints(false);
        FAIL();
    } catch (const RtgException& error) {
        // The public code for the linker's -3120.
        EXPECT_EQ(-18, error.Code());
        EXPECT_EQ("KX Error: one or more waypoints could not be linked |2,4|", MessageOf(error));
    }
}

// Two engine calls failing at once on two threads each name their own detail, and a code that
// raises nothing takes no detail along to a later failure.
TEST(EngineErrorTest, EachThreadsFailureCarriesItsOwnDetail) {
    std::mutex lock;
    std::condition_variable turn;
    // The step fixes the order of the two threads: 1 means the other thread is running and
    // waiting, 2 means this thread has had its failure. Waiting on the value and not on the
    // notification alone means that a notification sent early is not lost.
    int step = 0;
    // Written by the other thread and read only after join(), so it needs no lock of its own.
    std::string second;
    std::thread other([&] {
        std::unique_lock held(lock);
        step = 1;
        turn.notify_all();
        // Waiting releases the mutex, which lets the main thread fail first while this thread is
        // already alive.
        turn.wait(held, [&] { return step == 2; });
        try {
            CheckEngineResult(-3231, "other", " (second)");
        } catch (const RtgException& error) {
            second = MessageOf(error);
        }
    });
    std::string first;
    {
        // The lock is confined to this block. If it were still held at join(), the other thread
        // could not take the mutex back after its wait, and both would hang.
        std::unique_lock held(lock);
        turn.wait(held, [&] { return step == 1; });
        try {
            CheckEngineResult(-3231, "this", " (first)");
        } catch (const RtgException& error) {
            first = MessageOf(error);
        }
        step = 2;
        turn.notify_all();
    }
    other.join();
    EXPECT_EQ(first, "KX Error: intern error of kx::routing (first)");
    EXPECT_EQ(second, "KX Error: intern error of kx::routing (second)");

    // An empty route is handed back as a plain result although a detail was given. The failure
    // that follows on the same thread must not show " (lost)".
    EXPECT_EQ(enginecode::EmptyRoute, CheckEngineResult(enginecode::EmptyRoute, "", " (lost)"));
    try {
        CheckEngineResult(-3231, "later");
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ("KX Error: intern error of kx::routing", MessageOf(error));
    }
}

TEST(LinkMarksTest, MainNodeAndTollStationLinksFromTheThirdEntryOn) {
    // Positions and kinds are mixed so that both conditions matter: entries 0 and 1 have marked
    // kinds but come too early, entries 3 and 5 come late enough but have other kinds. Only 2 and
    // 4 remain.
    const int32_t kinds[] = {CLocation::ltMainNode, CLocation::ltTollStation, CLocation::ltMainNode,
                             CLocation::ltSegment,  CLocation::ltTollStation, CLocation::ltNode};
    CLinkResponse response;
    response.m_nLinkDescCount = 6;
    response.m_pLinkDescList = std::make_unique<CLinkDesc[]>(6);
    for (uint32_t i = 0; i < 6; ++i) {
        CLinkDesc& entry = response.m_pLinkDescList[i];
        entry.m_nLinkCount = 1;
        entry.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        entry.m_pLinkList[0].m_nLinkType = kinds[i];
    }
    EXPECT_EQ((std::vector<bool>{false, false, true, false, true, false}),
              EngineFacade::LinkMarksOf(response));
}

// Starts each test with the sample map open and a and c linked, so the link response is ready to
// become a route request. A fatal failure in SetUp keeps the test body from running.
class RouteCodesTest : public EngineFacadeTest {
protected:
    void SetUp() override {
        OpenSampleMap();
        Waypoints({At('a'), At('c')});
        ASSERT_TRUE(m_facade.LinkWaypoints(false));
    }
};

TEST_F(RouteCodesTest, LinkedWaypointsAndCounters) {
    uint32_t count = 0;
    // Ownership of the array moves to the caller, so the response must be left with a null list
    // and a count of zero; a count of 2 over a null list would mislead the next reader.
    const std::unique_ptr<CLinkDesc[]> waypoints = m_facade.TakeLinkedWaypoints(count);
    EXPECT_EQ(2u, count);
    EXPECT_NE(nullptr, waypoints);
    EXPECT_EQ(0u, m_facade.LinkResponse().m_nLinkDescCount);
    EXPECT_EQ(nullptr, m_facade.LinkResponse().m_pLinkDescList);

    // The router delivers two totals, and GetRouterCounters hands on the second. The values differ
    // so that a mix-up would show as 4.
    EXPECT_CALL(*router_, GetRouteTotals(_, _)).WillOnce([](int32_t& first, int32_t& second) {
        first = 4;
        second = 9;
        return 0;
    });
    int32_t value = 0;
    m_facade.GetRouterCounters(value);
    EXPECT_EQ(9, value);
}

TEST_F(RouteCodesTest, SectionTilesArePreloadedAroundTheLinkedWaypoints) {
    PreloadTrace none;
    // Linking alone is not enough: the preload reads the route request, which CalcRoute fills from
    // the linked waypoints.
    m_facade.PreloadSectionTiles(0, &none); // nothing in the route request yet
    EXPECT_FALSE(none.jobRan);
    // The mock router has no script here. The call is made for the route request it leaves behind,
    // not for a route.
    m_facade.CalcRoute(0, true, nullptr);
    PreloadTrace trace;
    m_facade.PreloadSectionTiles(0, &trace);
    EXPECT_TRUE(trace.jobRan);
    EXPECT_FALSE(trace.registeredCountries.empty());
    PreloadTrace past;
    // Section n runs from waypoint n to n + 1. With two waypoints only section 0 exists, so for
    // section 1 no job is started.
    m_facade.PreloadSectionTiles(1, &past); // no waypoint after the destination
    EXPECT_FALSE(past.jobRan);
}

TEST_F(RouteCodesTest, EmptyRouteReturnsWithoutRouteObject) {
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce([](auto, CRouteResponse* response, auto) {
        // The router leaves a route object behind on purpose, to show that the facade drops it.
        // The cast needs CalcRoute to pass a one-to-one response, which the other scripts rely on
        // as well.
        static_cast<C1To1RouteResponse*>(response)->m_pRoute = std::make_unique<CEngineRoute>();
        return enginecode::EmptyRoute;
    });
    EXPECT_EQ(enginecode::EmptyRoute, m_facade.CalcRoute(0, true, nullptr));
    EXPECT_EQ(nullptr, m_facade.RouteResult().m_pRoute);
    // The request survives the empty result with both waypoints, although the route object is
    // gone.
    EXPECT_EQ(2u, m_facade.RouteRequest().m_nWaypointCount);
}

TEST_F(RouteCodesTest, FailureNamesTheSection) {
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce([this](auto, auto, auto) {
        // The router reports its progress through the facade during the calculation, and the error
        // text uses the section set last. The code -3211 becomes -9 for the caller, and |3| is
        // appended.
        m_facade.SetSection(3);
        return -3211;
    });
    try {
        m_facade.CalcRoute(0, true, nullptr);
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ(-9, error.Code());
        EXPECT_EQ("KX Error: no route found for section  |3|", MessageOf(error));
    }
}

// The abort code becomes a cancel exception whichever engine returns it, so a caller needs one
// handler for router and lister alike, with code -777.
TEST_F(RouteCodesTest, CancelFromAnyEngineCall) {
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce(Return(enginecode::UserAborted));
    EXPECT_THROW(m_facade.CalcRoute(0, true, nullptr), RtgCancelException);
    EXPECT_CALL(*lister_, Calc(_, _)).WillOnce(Return(enginecode::UserAborted));
    std::vector<LinkPoint> polygon;
    try {
        m_facade.CalcRouteList(polygon);
        FAIL();
    } catch (const RtgCancelException& error) {
        EXPECT_EQ(-777, error.Code());
    }
}

TEST_F(RouteCodesTest, RouteListPolygonInMapCoordinates) {
    // An empty list is not a failure: the call returns normally and leaves the polygon empty.
    EXPECT_CALL(*lister_, Calc(_, _)).WillOnce(Return(listerr::EmptyRouteList));
    std::vector<LinkPoint> polygon;
    m_facade.CalcRouteList(polygon);
    EXPECT_TRUE(polygon.empty());

    EXPECT_CALL(*lister_, Calc(_, _)).WillOnce([](auto, CRouteListResponse* response) {
        // The lister answers in engine units, and the facade scales and shifts them. An x of 1000
        // becomes 4809.543 - 20015087 = -20010277.457.
        response->m_Polygon = {{1000, 2000}};
        return 0;
    });
    m_facade.CalcRouteList(polygon);
    ASSERT_EQ(1u, polygon.size());
    EXPECT_NEAR(1000 * 4.809543 - 20015087, polygon[0].x, 1e-6);
}

TEST_F(RouteCodesTest, RouteThroughPointsSetsTheRouterParametersFirst) {
    ::testing::InSequence order;
    // The address is compared, so the router has to be given the facade's own parameter set. The
    // sequence makes a CalcRoute before SetParams fail.
    EXPECT_CALL(*router_, SetParams(&m_facade.RouterParams()));
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce([](auto, CRouteResponse* response, auto) {
        auto route = std::make_unique<CEngineRoute>();
        route->m_nTotalLength = 1200;
        route->m_nTotalTime = 60;
        static_cast<C1To1RouteResponse*>(response)->m_pRoute = std::move(route);
        return 0;
    });
    // CalcRouteThroughPoints takes map units, so the sketch positions are converted in place
    // first.
    double ax = At('a').x;
    double ay = At('a').y;
    double cx = At('c').x;
    double cy = At('c').y;
    BriskUnitsToMercator(ax, ay);
    BriskUnitsToMercator(cx, cy);
    int32_t length = 0;
    int32_t time = 0;
    ASSERT_TRUE(m_facade.CalcRouteThroughPoints({{ax, ay}, {cx, cy}}, length, time));
    EXPECT_EQ(1200, length);
    EXPECT_EQ(600, time); // the router's 60 s in tenths
}

// Every route stored as an alternative weighs on the next pass: the router's exception lists
// get the nodes of the routes found so far, one route after the other, with the malus.
TEST_F(RouteCodesTest, TheRoutesFoundSoFarWeighOnTheNextPass) {
    // A local object that is destroyed before the fixture's facade, so it is taken back at the end
    // and no pointer to it stays behind.
    AlternativeRouteState state;
    m_facade.SetAlternativeState(&state, false);
    m_facade.SetAlternativeMalus(150);
    // Two routes of two nodes each: 10, 11 and 20, 21. The distinct numbers show both the order of
    // the routes and the order within each route.
    for (uint16_t first : {10, 20}) {
        auto route = std::make_unique<CEngineRoute>();
        for (uint16_t i = 0; i < 2; ++i) {
            route->m_pNodeIDs.push_back({49, 7, static_cast<uint16_t>(first + i)});
        }
        m_facade.RouteResult().m_pRoute = std::move(route);
        m_facade.StoreAlternativeResult(false, false);
    }
    std::vector<uint16_t> nodes;
    int16_t malus = 0;
    // One call carries the nodes of all stored routes, and count has to equal the number of ids.
    // The values are copied out here, so the checks below do not depend on the list living on.
    EXPECT_CALL(*router_, AddExceptionList(_)).WillOnce([&](const CExceptionListElem* list) {
        EXPECT_EQ(list->ids.size(), list->count);
        for (const ExceptionNodeId& id : list->ids) {
            EXPECT_EQ(49, id.country);
            EXPECT_EQ(7u, id.tile);
            nodes.push_back(id.node);
        }
        malus = list->malus;
        return 0;
    });
    m_facade.ApplySectionExceptions(1);
    EXPECT_EQ((std::vector<uint16_t>{10, 11, 20, 21}), nodes);
    // The 150 set above arrives at the router as 110, the same value that the entries of a state
    // show after SetAlternativeMalus(150).
    EXPECT_EQ(110, malus);
    EXPECT_EQ(&state, m_facade.TakeAlternativeState());
}

// The points link with the facade's linker parameters as they are now, not with those of the
// last link of waypoints.
TEST_F(RouteCodesTest, RouteThroughPointsLinksWithTheCurrentLinkerParameters) {
    // The points lie 60 units beside the nodes. That is within reach of the current linker
    // parameters but not of a maximum distance of 1, so the same points can serve for success and
    // for failure.
    std::vector<LinkPoint> points = {At('a', 0.0, 60.0), At('c', 0.0, 60.0)};
    for (LinkPoint& point : points) {
        BriskUnitsToMercator(point.x, point.y);
    }
    int32_t length = 0;
    int32_t time = 0;
    // Starts at 5 so that the 0 expected after success must have been written by the call.
    int32_t code = 5;
    EXPECT_TRUE(m_facade.CalcRouteThroughPoints(points, length, time, &code));
    EXPECT_EQ(code, 0);
    // A failure names the engine's code: the linker's for points it cannot link, the router's
    // for a route it does not find.
    const int32_t maximum = m_facade.LinkerParams().MaximumDistance;
    // Changed directly in the parameter set, with no new linking of waypoints in between, so only
    // a call that reads the current values can fail here.
    m_facade.LinkerParams().MaximumDistance = 1;
    EXPECT_FALSE(m_facade.CalcRouteThroughPoints(points, length, time, &code));
    EXPECT_EQ(code, -3120);
    // Put back so that linking succeeds again and the next failure can come only from the router.
    // Both failures give false and the engine's own code, -3120 or -3211, without an exception and
    // without translation to a public code.
    m_facade.LinkerParams().MaximumDistance = maximum;
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce(::testing::Return(-3211));
    EXPECT_FALSE(m_facade.CalcRouteThroughPoints(points, length, time, &code));
    EXPECT_EQ(code, -3211);
}

// 1500 m at 54 km/h (15 m/s) take 100 s: the router counts seconds, the facade hands the
// route's time on in tenths.
TEST_F(RouteCodesTest, RouteTimeInTenths) {
    EXPECT_CALL(*router_, CalcRoute(_, _, _)).WillOnce([](auto, CRouteResponse* response, auto) {
        auto route = std::make_unique<CEngineRoute>();
        route->SetNodeCount(2, false, false);
        route->m_pSegments[0].length = 1500;
        route->m_pSegments[0].speed = 54;
        // Whole-number arithmetic: 1500 * 36 = 54000, divided by 540, gives exactly 100 seconds.
        route->m_pSegments[0].time = 1500 * 36 / (54 * 10);
        route->m_nTotalLength = 1500;
        route->m_nTotalTime = route->m_pSegments[0].time;
        static_cast<C1To1RouteResponse*>(response)->m_pRoute = std::move(route);
        return 0;
    });
    m_facade.CalcRoute(0, true, nullptr);
    const RouteSummary summary = m_facade.GetRoute();
    EXPECT_EQ(1500, summary.totalLength);
    // Only the total is converted to tenths, 100 s to 1000. Adding up the links' times therefore
    // needs a factor of ten before it can be compared with the total.
    EXPECT_EQ(1000, summary.totalTime);
    EXPECT_EQ(100, summary.links[0].time); // the links keep the router's seconds
}

// Road matching on the sample map: the quick route is scripted, the full matcher a mock.
class MatchRoadTest : public EngineFacadeTest {
protected:
    // Defaults are restored before each test because MatchRoad changes the linker and router
    // parameters and leaves them changed.
    void SetUp() override {
        OpenSampleMap();
        m_facade.ResetDefaults();
        m_facade.SetMatcherFactoryForTesting([this] {
            // The counter tells whether the full matcher was needed at all; zero means that the
            // result came from an earlier exit or from the quick route.
            ++matchersMade;
            auto matcher = std::make_unique<NiceMock<testing::MockMatcher>>();
            ON_CALL(*matcher, MatchPosition(_, _))
                .WillByDefault([](const MapMatcherInput&, MapMatcherOutput& output) {
                    // An empty record list together with a negative code makes the full matcher
                    // fail by default. A test that wants a match has to install its own factory.
                    output.records.clear();
                    return -1; // nothing placed
                });
            return matcher;
        });
    }

    // A track in map units from engine-unit points.
    static TrackPoints Track(const std::vector<LinkPoint>& points) {
        // The conversion is rounded to whole map units, so a track point may lie a fraction of a
        // unit away from the engine-unit point it came from.
        TrackPoints track;
        track.Resize(static_cast<int32_t>(points.size()));
        for (int32_t i = 0; i < track.Count(); ++i) {
            double x = points[static_cast<size_t>(i)].x;
            double y = points[static_cast<size_t>(i)].y;
            BriskUnitsToMercator(x, y);
            track[i].x = static_cast<int32_t>(std::lround(x));
            track[i].y = static_cast<int32_t>(std::lround(y));
        }
        return track;
    }

    // The quick route from a to b with the polygon given, in engine units.
    void ScriptQuickRoute(const std::vector<LinkPoint>& polygon) {
        // Default actions and not expectations, so the number of engine calls made by MatchRoad is
        // left open.
        ON_CALL(*router_, CalcRoute(_, _, _)).WillByDefault([](auto, CRouteResponse* r, auto) {
            auto route = std::make_unique<CEngineRoute>();
            route->SetNodeCount(3, true, false);
            route->m_pNodeIDs = {{1, 7, 1}, {1, 7, 2}, {1, 7, 3}};
            static_cast<C1To1RouteResponse*>(r)->m_pRoute = std::move(route);
            return 0;
        });
        // The polygon is captured by value because the action runs after this function has
        // returned, when the argument may already be gone.
        ON_CALL(*lister_, Calc(_, _)).WillByDefault([polygon](auto, CRouteListResponse* response) {
            response->m_Polygon.clear();
            for (const LinkPoint& p : polygon) {
                response->m_Polygon.push_back(
                    {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)});
            }
            return 0;
        });
    }

    mapfakes::ClassRegistration transform{CLSID_Transform, &testing::IdentityTransform::Create};
    int matchersMade = 0;
};

TEST_F(MatchRoadTest, AOnePositionTrackReturnsAtOnce) {
    TrackPoints track = Track({At('a')});
    // Filled beforehand to show that the early exit also clears the caller's list and does not
    // leave old links in it.
    std::vector<RouteElementId> links{{9, 9, 9}};
    EXPECT_EQ(m_facade.MatchRoad(track, links, nullptr, nullptr, nullptr, true), 1);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(matchersMade, 0);
}

TEST_F(MatchRoadTest, TheQuickRouteIsTakenWhenItFollowsTheTrack) {
    const LinkPoint a = At('a');
    const LinkPoint b = At('b');
    ScriptQuickRoute({a, b});
    // The middle lies exactly on the line from a to b, so the whole track follows the scripted
    // polygon and the quick route is accepted.
    const LinkPoint middle{(a.x + b.x) / 2, a.y};
    std::vector<RouteElementId> links;
    TrackPoints track = Track({a, middle, b});
    EXPECT_EQ(m_facade.MatchRoad(track, links, nullptr, nullptr, nullptr, true), 0);
    EXPECT_EQ(links.size(), 3U);
    EXPECT_EQ(matchersMade, 0);
    // The quick profile stays in the parameter sets.
    EXPECT_EQ(m_facade.LinkerParams().MaximumDistance, 20);
    EXPECT_EQ(m_facade.RouterParams().UTurnCost, 50000);
    EXPECT_EQ(m_facade.RouterParams().m_speedTable.Speeds[7][0], 30);

    // One position 401 engine units off: the full matcher decides (and places nothing).
    TrackPoints off = Track({a, {middle.x, middle.y + 401}, b});
    try {
        m_facade.MatchRoad(off, links, nullptr, nullptr, nullptr, true);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        // The matcher's own -1 does not reach the caller; a track without any placed position is
        // reported as -80.
        EXPECT_EQ(error.Code(), -80);
    }
    EXPECT_EQ(matchersMade, 1);
}

TEST_F(MatchRoadTest, TwoStationsAreTheEndsOfTheMatchedRoute) {
    const LinkPoint a = At('a');
    const LinkPoint b = At('b');
    // Replaces the failing matcher of SetUp. It places each position on the same segment, so the
    // result depends on the stations and not on the matching.
    m_facade.SetMatcherFactoryForTesting([] {
        auto matcher = std::make_unique<NiceMock<testing::MockMatcher>>();
        ON_CALL(*matcher, MatchPosition(_, _))
            .WillByDefault([](const MapMatcherInput&, MapMatcherOutput& output) {
                output.records.assign(1, MatchedRecord());
                output.records[0].segment.key = {1, 7, 1, false};
                return 0;
            });
        return matcher;
    });
    TrackPoints track = Track({a, b});
    // The first station is 1000 map units, about 208 engine units, away from the track's start. A
    // route that began at the track's first point would therefore miss the expected waypoint
    // clearly; the second station coincides with the track's end.
    const std::vector<std::pair<int32_t, int32_t>> stations = {{track[0].x + 1000, track[0].y},
                                                               {track[1].x, track[1].y}};
    std::vector<RouteElementId> links;
    EXPECT_EQ(m_facade.MatchRoad(track, links, &stations, nullptr, nullptr, false), 0);
    ASSERT_NE(m_facade.RouteResult().m_pRoute, nullptr);
    const CRouteLink& start = m_facade.RouteResult().m_pRoute->m_RouteLinks[0];
    // The stations come in map units, while the route keeps its waypoints in engine units.
    const auto expected = MercatorPointToBriskUnits(stations[0].first, stations[0].second);
    EXPECT_DOUBLE_EQ(start.waypointX, expected.first);
    EXPECT_DOUBLE_EQ(start.waypointY, expected.second);
}

TEST(PointToPolylineTest, DistancesToSegments) {
    const std::vector<LinkPoint> line = {{0, 0}, {100, 0}, {100, 100}};
    EXPECT_DOUBLE_EQ(EngineFacade::PointToPolylineDistance({50, 30}, line), 30.0);
    EXPECT_DOUBLE_EQ(EngineFacade::PointToPolylineDistance({130, 50}, line), 30.0);
    // Beyond the start of the line the nearest point is the end point (0, 0) and not the extended
    // line: 3 and 4 give 5. Measured to the infinite line through the first segment, it would be
    // 4.
    EXPECT_DOUBLE_EQ(EngineFacade::PointToPolylineDistance({-3, -4}, line), 5.0);
    // A polyline of one point has no segment to measure, so the result is the largest double,
    // which reads as "nowhere near" in any comparison with a limit.
    EXPECT_EQ(EngineFacade::PointToPolylineDistance({0, 0}, {{1, 1}}),
              std::numeric_limits<double>::max());
}

TEST(AlternativeStoreTest, MalusLinksAndResults) {
    EngineFacade facade;
    // Allocated here and handed to the facade, then taken back and deleted at the end. The facade
    // must have let go of it by then, or its destructor could meet a deleted object.
    auto* store = new AlternativeRouteState();
    facade.SetAlternativeState(store, true);
    facade.SetAlternativeMalus(150);
    for (const AlternativeEntry& entry : store->entries) {
        EXPECT_EQ(110, entry.malus);
    }

    auto route = std::make_unique<CEngineRoute>();
    route->m_pSegments.resize(3);
    route->m_pSegments[1].id.index = 7;
    // A copy goes in each time, because storing an alternative takes the segments out of the
    // facade's route; the original stays available for the comparison further down.
    facade.RouteResult().m_pRoute = std::make_unique<CEngineRoute>(*route);
    // With nothing stored yet, any route counts as new.
    EXPECT_TRUE(facade.IsNewAlternative());
    facade.RouteListResponse().m_Polygon = {{1, 2}};
    // Moves the route's segments and the route list into the first entry. The checks below look at
    // both sides: three links and one polygon point in the store, nothing left in the facade.
    facade.StoreAlternativeResult(true, false);
    EXPECT_EQ(1, store->count);
    EXPECT_EQ(3u, store->entries[0].links.size());
    EXPECT_TRUE(facade.RouteResult().m_pRoute->m_pSegments.empty());
    EXPECT_EQ(1u, store->entries[0].routeList.m_Polygon.size());
    EXPECT_TRUE(facade.RouteListResponse().m_Polygon.empty());

    facade.RouteResult().m_pRoute = std::make_unique<CEngineRoute>(*route);
    EXPECT_FALSE(facade.IsNewAlternative());
    // One differing segment out of three is enough to make the route a new alternative again.
    facade.RouteResult().m_pRoute->m_pSegments[1].id.index = 8;
    EXPECT_TRUE(facade.IsNewAlternative());
    EXPECT_EQ(store, facade.TakeAlternativeState());
    delete store;
}

TEST(AlternativeStoreTest, StreamForm) {
    AlternativeRouteState state;
    RtgStream empty;
    state.Write(empty);
    // Two bytes of marker and a four-byte count of zero: a state without routes is still written,
    // in six bytes.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0}), empty.Bytes());

    // Two routes of 3 and 5 nodes, stored through the facade.
    EngineFacade facade;
    facade.SetAlternativeState(&state, false);
    for (uint16_t nodes : {3, 5}) {
        auto route = std::make_unique<CEngineRoute>();
        for (uint16_t i = 0; i < nodes; ++i) {
            // The tile number has four different bytes, so the byte order in the stream can be
            // read off: 4, 3, 2, 1, lowest byte first.
            route->m_pNodeIDs.push_back({49, 0x01020304U, i});
        }
        facade.RouteResult().m_pRoute = std::move(route);
        facade.StoreAlternativeResult(false, false);
    }
    EXPECT_EQ(&state, facade.TakeAlternativeState());
    RtgStream stream;
    state.Write(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // Six bytes of marker and count, then four bytes of count for each list and eight for each
    // node (two for the country, four for the tile, two for the node): 6 + 4 + 3 * 8 + 4 + 5 * 8 =
    // 78.
    ASSERT_EQ(78u, bytes.size());
    // Marker, count 2, then the first list's count 3 and its first node.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 49, 0, 4, 3, 2, 1, 0, 0}),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18));

    // A stored route whose node ids have gone missing makes Write throw; it is not written as a
    // shorter list.
    state.nodeLists[1].ids.clear();
    RtgStream broken;
    EXPECT_THROW(state.Write(broken), RtgException);
}

// An exception holds for a pair of neighbouring nodes in either direction: added as n1, n2 it is
// found as n2, n1. Nodes that were never added as a pair, like n1 and n3, give 0.
TEST(SectionExceptionsTest, LookupPerSectionAndShared) {
    EngineFacade facade;
    const ExceptionNodePosition n1{49, 100, 1, 1, 0};
    const ExceptionNodePosition n2{49, 100, 2, 1, 0};
    const ExceptionNodePosition n3{49, 100, 3, 1, 0};
    const ExceptionNodePosition n4{49, 100, 4, 1, 0};
    facade.ResetSectionExceptions(true, 2, true);
    facade.AddSectionException(1, {n1, n2}, 1);
    facade.AddSectionException(1, {n2, n3}, 2);
    facade.AddSectionException(1, {n3, n4}, 3);
    // The same pair as in the line before, reversed and with the value 1. The lookup still gives
    // 3, so the later entry does not lower the earlier one.
    facade.AddSectionException(1, {n4, n3}, 1);
    EXPECT_EQ(1, facade.LookupSectionException(1, n2, n1));
    EXPECT_EQ(2, facade.LookupSectionException(1, n2, n3));
    EXPECT_EQ(3, facade.LookupSectionException(1, n3, n4));
    EXPECT_EQ(0, facade.LookupSectionException(1, n1, n3));
    EXPECT_EQ(0, facade.LookupSectionException(2, n1, n2));
    EXPECT_FALSE(facade.HasSectionExceptions(2));

    // The reset discards the earlier entries and, with false as its last argument, makes the
    // exceptions common to all sections: what is added for section 2 is found from sections 1 and
    // 3.
    facade.ResetSectionExceptions(true, 1, false);
    facade.AddSectionException(2, {n1, n2}, 2);
    EXPECT_EQ(2, facade.LookupSectionException(1, n1, n2));
    EXPECT_EQ(2, facade.LookupSectionException(3, n1, n2));
}

TEST(EngineErrorTest, CodesAndTexts) {
    // These codes come back unchanged, among them the negative -3206, so the sign alone does not
    // decide whether an exception is raised.
    EXPECT_EQ(0, CheckEngineResult(0, "x"));
    EXPECT_EQ(3502, CheckEngineResult(3502, "x"));
    EXPECT_EQ(-3206, CheckEngineResult(-3206, "x"));
    // Each row gives the engine's code, the code the caller sees and the text. The first five are
    // translated, the others keep their number. The row -1004 shows that a public code is not
    // looked up again: as an engine code it is unknown, though -3501 is turned into it.
    const struct {
        int32_t code;
        int32_t publicCode;
        const char* text;
    } cases[] = {{-3501, -1004, "no map data found"},
                 {-3231, -8, "intern error of kx::routing"},
                 {-3211, -9, "no route found"},
                 {-3201, -5, "not enough memory for this operation"},
                 {-3120, -18, "one or more waypoints could not be linked"},
                 {-3203, -3203, "Duplicate country code"},
                 {-3100, -3100, "unknown kx-error"},
                 {-1069, -1069,
                  "The file size is less than indicated in FileFrame. Was the file truncated?"},
                 {-1004, -1004, "unknown kx-error"},
                 {-1999, -1999, "unknown kx-error"}};
    for (const auto& c : cases) {
        try {
            CheckEngineResult(c.code, "ctx");
            FAIL() << c.code;
        } catch (const KXError& error) {
            // Catching KXError and not its more general base also fixes the type; another
            // exception would leave the loop and fail the test.
            EXPECT_EQ(c.publicCode, error.Code());
            EXPECT_EQ(std::string("KX Error: ") + c.text, MessageOf(error));
        }
    }
}

TEST(DumpEngineInputTest, RouterSectionThenLinkerDump) {
    ScratchFolder folder("dump");
    EngineFacade facade;
    facade.SetInputLogFile(folder.File("input.log"));
    facade.DumpEngineInput();
    // The file is read while the facade still exists, so the dump has to be written out completely
    // by the time DumpEngineInput returns.
    std::ifstream in(folder.File("input.log"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_EQ(0u, dump.find("[RouterParameter]\nRoutingMode = KBISTAR\n"));
    // The expected ending is built from the linker parameters' own dump, so the test follows
    // changes to that format and fixes only the heading and the position at the end.
    const std::string linker =
        std::string("\n[LinkerParameter]\n") + facade.LinkerParams().Dump().CStr() + "\n";
    // Guards the subtraction below: with a shorter dump the unsigned difference would wrap round
    // and substr would throw.
    ASSERT_GE(dump.size(), linker.size());
    EXPECT_EQ(linker, dump.substr(dump.size() - linker.size()));
    // Fixes the seam between the two sections: the router's last entry, one blank line, then the
    // linker's heading.
    EXPECT_NE(std::string::npos, dump.find("AdditionalBlockingCost = 50000\n\n[LinkerParameter]"));
}

} // namespace
} // namespace rtg
