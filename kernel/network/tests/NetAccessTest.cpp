/*
 * Queries road network data through NetAccess and checks result codes and output values together.
 * The fixture writes two small countries below a temporary folder, opens them as one RtgMapData
 * and hands that to NetAccess; files, set and access have to be made in that order. Tests then ask
 * by id or by position, often with a failing call after a good one, to see whether old output is
 * cleared. The last test builds the sample map instead and looks up its links from their ends.
 */
#include "kernel/network/NetAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetworkError.h"
#include "testing/NetworkTestSupport.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using fixtures::LinkReference;
using fixtures::TileNumber;

// The column goes into the upper 16 bits and the row into the lower ones, so this is 65536 + 1 =
// 65537, the number seen in the log text further down.
constexpr uint32_t kWest = TileNumber(1, 1);
constexpr uint32_t kEast = TileNumber(2, 1);

UniqueGeoID At(uint16_t code, uint32_t tile, uint8_t x, uint8_t y) {
    return UniqueGeoID(static_cast<int16_t>(code), tile, x, y, 0);
}

// Germany (49): two tiles side by side. West: node 0 (10,10) - link 0 - node 1 (100,10); from
// node 1 link 1 runs to node 0 of the east tile, link 2 to a link-end coordinate (120,120),
// and the turn from link 1 to link 2 is banned; node 2 (100,100) has no links, yet link 3
// runs from it into a tile at y + 1 that does not exist; node 3 (200,200) names links 0 and 1
// and a banned turn between them, though it is neither of their ends; a charged teleporter
// leads from node 0 to Denmark. East: node 0 (5,10) - link 0 - node 1 (50,10).
// Denmark (45): one link. The two countries have different speed tables.
class NetAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current map is shared by the whole process, so it is cleared before and after each
        // test to keep one test's map out of the next.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));

        fixtures::NetworkRecord west;
        // A banned turn names positions in its node's reference list, not link numbers. Reordering
        // the references would change which turn is banned.
        west.nodes = {{.references = {LinkReference(0)}},
                      {.references = {LinkReference(0), LinkReference(1), LinkReference(2)},
                       .bannedTurns = {{.first = 1, .second = 2}}},
                      {},
                      {.references = {LinkReference(0), LinkReference(1)},
                       .bannedTurns = {{.first = 0, .second = 1}}}};
        west.links = {
            {.nodeA = 0,
             .nodeB = 1,
             .carBlocking = 1,
             .networkClass = 1,
             .speedClass = 2,
             .length = 100,
             .tollFlags = 0x01},
            {.nodeA = 1, .stepB = fixtures::kStepX, .nodeB = 0, .truckBlocking = 2, .length = 80},
            {.nodeA = 1,
             .nodeB = fixtures::kNoNode,
             .length = 30,
             .coordinateB = fixtures::LinkEndCoordinate{.position = {120, 120, 0}}},
            {.nodeA = 2, .stepB = fixtures::kStepY, .nodeB = 0, .length = 10},
        };
        west.teleporters = {{.startNode = 0,
                             .codes = 0x9,
                             .endA = {10, 10, 0},
                             .endB = {7, 7, 0},
                             .tileB = kWest,
                             .countryB = 45,
                             .charged = true,
                             .value1 = 11,
                             .value2 = 22,
                             .flag = true}};
        // The values differ enough to show a field read from the wrong place; the tests look at
        // fields 0, 5 and 14.
        const uint8_t fields[16] = {1, 2, 3, 1, 0, 5, 6, 7, 1, 0, 4, 5, 1, 0, 1, 1};
        fixtures::DescriptionRecord westNodes{
            .nodes = {{10, 10, 0}, {100, 10, 0}, {100, 100, 0}, {200, 200, 0}},
            .routeDescriptions = {fixtures::PackRouteDescription(fields), 0, 0}};

        fixtures::NetworkRecord east;
        // Link 1 is stored in the west tile. In the link this step leads east to its B end, while
        // in the reference it leads back west to the tile holding the record.
        east.nodes = {{.references = {LinkReference(1, fixtures::kStepX), LinkReference(0)}},
                      {.references = {LinkReference(0)}}};
        east.links = {{.nodeA = 0, .nodeB = 1, .length = 45}};

        nettest::Country germany{.code = 49, .left = 1, .top = 1, .right = 2, .bottom = 1};
        germany.tiles = {
            {.tile = kWest,
             .network = west,
             .description = westNodes,
             .link = fixtures::TileLinkValue(0, 1)},
            {.tile = kEast,
             .network = east,
             .description = {.nodes = {{5, 10, 0}, {50, 10, 0}}},
             .link = fixtures::TileLinkValue(1, 0)},
        };
        // The line from 10 to 80 over classes 0 to 7 gives 10 more per class. Denmark's line is
        // flat at 50, so a speed taken from the wrong country's table stands out.
        germany.speeds.assign(8, {.x1 = 0, .x2 = 7, .s1 = 10, .s2 = 80});
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "deu.rtg"), germany);

        fixtures::NetworkRecord single;
        single.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
        single.links = {{.nodeA = 0, .nodeB = 1, .length = 20}};
        nettest::Country denmark{.code = 45, .left = 1, .top = 1, .right = 1, .bottom = 1};
        denmark.tiles = {
            {.tile = kWest, .network = single, .description = {.nodes = {{7, 7, 0}, {9, 9, 0}}}}};
        denmark.speeds.assign(8, {.x1 = 0, .x2 = 7, .s1 = 50, .s2 = 50});
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "dnk.rtg"), denmark);

        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        // A fatal failure in SetUp makes the test library skip the test body, so no test runs on a
        // map that did not open.
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        ASSERT_EQ(m_net.SetMapData(m_set.get()), 0);
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    // Members are destroyed in reverse order: the access before the set it was given, the set
    // before its manager, and the folder last. Keep this order when adding members.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    NetAccess m_net;
};

TEST_F(NetAccessTest, VersionAndCountries) {
    // The caller has to pass a text that is not empty. It is then overwritten, whereas an empty
    // one is refused and stays empty.
    AnsiString text("x");
    EXPECT_EQ(m_net.GetVersion(text), 0);
    EXPECT_STREQ(text.CStr(), "0.0.1");
    AnsiString empty;
    EXPECT_EQ(m_net.GetVersion(empty), neterr::EmptyVersionText);
    EXPECT_TRUE(empty.IsEmpty());

    int32_t count = -1;
    EXPECT_EQ(m_net.GetCountryCount(count), 0);
    EXPECT_EQ(count, 2);
    // The 7s show whether anything was written. The array size must equal the country count, so 1
    // for two countries is refused before any output.
    uint16_t codes[2] = {7, 7};
    AnsiString versions[2];
    EXPECT_EQ(m_net.GetCountries(1, codes, versions), neterr::NoSuchCountry);
    EXPECT_EQ(codes[0], 7) << "nothing written";
    EXPECT_EQ(m_net.GetCountries(2, codes, versions), 0);
    // The codes come in ascending order, although Germany was written first and its file name
    // sorts first.
    EXPECT_EQ(codes[0], 45);
    EXPECT_EQ(codes[1], 49);
    // This is the answer for a country whose network version is unknown; a remark about it also
    // goes to the log.
    EXPECT_STREQ(versions[1].CStr(), "0.0.0");
    EXPECT_EQ(m_net.Reserved(1, 2), 0);

    NetAccess unset;
    EXPECT_EQ(unset.SetMapData(nullptr), neterr::NoMapData);
    // Without map data the count query still returns 0 but leaves its output alone, so a caller
    // must set the count beforehand.
    count = -1;
    EXPECT_EQ(unset.GetCountryCount(count), 0);
    EXPECT_EQ(count, -1);
    CUniqueID node;
    EXPECT_EQ(unset.FindNode(At(49, kWest, 10, 10), node), neterr::NoSuchCountry);
}

TEST_F(NetAccessTest, NodesAndTheirCodes) {
    UniqueGeoID position;
    EXPECT_EQ(m_net.GetNodePosition({49, kWest, 1}, position), 0);
    EXPECT_EQ(position, At(49, kWest, 100, 10));
    CUniqueID node;
    EXPECT_EQ(m_net.FindNode(At(49, kWest, 100, 10), node), 0);
    EXPECT_EQ(node, CUniqueID(49, kWest, 1));
    NodeInfo info;
    EXPECT_EQ(m_net.GetNodeInfo(At(49, kWest, 100, 10), info, &node), 0);
    EXPECT_EQ(info.hasBannedTurns, 1);
    // The same record is filled again: the banned turn flag left by node 1 must go back to 0 for
    // node 0, where the teleporter starts.
    EXPECT_EQ(m_net.GetNodeInfo(CUniqueID(49, kWest, 0), info), 0);
    EXPECT_EQ(info.hasTeleporters, 1);
    EXPECT_EQ(info.hasBannedTurns, 0);

    struct Case {
        const char* name;
        int32_t result;
        int32_t expected;
    };
    // The calls run while the table is built, in the order written, so all results are gathered
    // before the first comparison. The west tile has nodes 0 to 3, which makes 4 the first one
    // past the count.
    const Case cases[] = {
        {"position: unknown country", m_net.GetNodePosition({44, kWest, 0}, position),
         neterr::NoSuchCountry},
        {"position: tile 0", m_net.GetNodePosition({49, 0, 0}, position), neterr::NoSuchTile},
        {"position: node past the count", m_net.GetNodePosition({49, kWest, 4}, position),
         neterr::NodeOutOfRange},
        {"find: no node there", m_net.FindNode(At(49, kWest, 11, 10), node), neterr::NoSuchNode},
        {"find: no such tile", m_net.FindNode(At(49, TileNumber(9, 9), 1, 1), node),
         neterr::NoSuchTile},
        {"info by id past the count", m_net.GetNodeInfo(CUniqueID(49, kWest, 4), info),
         neterr::NoSuchNode},
        {"banned turns by id past the count", m_net.GetBannedTurnCount(CUniqueID(49, kWest, 5)),
         neterr::NoSuchNode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
    // The position held (100,10) before the failing calls, so an empty value proves that they
    // cleared it.
    EXPECT_EQ(position, UniqueGeoID()) << "cleared on failure";
}

TEST_F(NetAccessTest, SegmentsAcrossTheTileBorderAndToALinkEndCoordinate) {
    CUniqueID link;
    EXPECT_EQ(m_net.FindSegment(At(49, kWest, 100, 10), At(49, kEast, 5, 10), link), 0);
    EXPECT_EQ(link, CUniqueID(49, kWest, 1)) << "the tile that stores the link";
    // Swapping the ends must not change the id, since a link is named after the tile that stores
    // it.
    EXPECT_EQ(m_net.FindSegment(At(49, kEast, 5, 10), At(49, kWest, 100, 10), link), 0);
    EXPECT_EQ(link, CUniqueID(49, kWest, 1)) << "found from the east tile's reference";

    UniqueGeoID a;
    UniqueGeoID b;
    EXPECT_EQ(m_net.GetSegmentEnds({49, kWest, 1}, a, b), 0);
    EXPECT_EQ(a, At(49, kWest, 100, 10));
    EXPECT_EQ(b, At(49, kEast, 5, 10));
    // An end without node is its link-end coordinate, never node 4095 of the tile.
    EXPECT_EQ(m_net.GetSegmentEnds({49, kWest, 2}, a, b), 0);
    EXPECT_EQ(b, At(49, kWest, 120, 120));
    EXPECT_EQ(m_net.FindSegment(At(49, kWest, 100, 10), At(49, kWest, 120, 120), link), 0);
    EXPECT_EQ(link, CUniqueID(49, kWest, 2));

    // The west tile stores links 0 to 3, so 4 is the first index out of range.
    EXPECT_EQ(m_net.GetSegmentEnds({49, kWest, 4}, a, b), neterr::LinkOutOfRange);
    EXPECT_EQ(a, UniqueGeoID());
    // Link 3 exists, but its B end lies in a tile the map lacks. No half answer is left behind.
    EXPECT_EQ(m_net.GetSegmentEnds({49, kWest, 3}, a, b), neterr::NoNeighbourTile);
    EXPECT_EQ(b, UniqueGeoID());
    // The search goes by a node's own references. Node 2 has none, so link 3 is not found from it
    // even though it starts there.
    EXPECT_EQ(m_net.FindSegment(At(49, kWest, 100, 100), At(49, kWest, 10, 10), link),
              neterr::NodeWithoutLinks);
    // Node 0 does have a link, but it leads to node 1. That is a different failure from a node
    // without links.
    EXPECT_EQ(m_net.FindSegment(At(49, kWest, 10, 10), At(49, kWest, 100, 100), link),
              neterr::NoSuchSegment);
    // The variable still held link 2 from the last success, so a failed search clears it.
    EXPECT_EQ(link, CUniqueID());
}

TEST_F(NetAccessTest, SegmentInformationAndTheSpeedTableOfEachCountry) {
    SegmentInfo info;
    CUniqueID link;
    ASSERT_EQ(m_net.GetSegmentInfo(At(49, kWest, 10, 10), At(49, kWest, 100, 10), info, &link), 0);
    EXPECT_EQ(link, CUniqueID(49, kWest, 0));
    EXPECT_EQ(info.length, 100);
    EXPECT_EQ(info.carBlocking, 1);
    EXPECT_EQ(info.toll, 1);
    EXPECT_EQ(info.networkClass, 1);
    EXPECT_EQ(info.speedClass, 2);
    EXPECT_EQ(info.speed, 30) << "10 + (80 - 10) / 7 x 2";
    EXPECT_EQ(info.endA, At(49, kWest, 10, 10));

    SegmentInfo danish;
    // Asking Germany, Denmark and Germany again makes the table change twice. One kept from the
    // previous country would give 50 where 30 is due.
    ASSERT_EQ(m_net.GetSegmentInfo(CUniqueID(45, kWest, 0), danish), 0);
    EXPECT_EQ(danish.speed, 50);
    EXPECT_EQ(danish.toll, 0);
    EXPECT_EQ(danish.endB, At(45, kWest, 9, 9));
    ASSERT_EQ(m_net.GetSegmentInfo(CUniqueID(49, kWest, 0), info), 0);
    EXPECT_EQ(info.speed, 30) << "the German table is loaded again";
    ASSERT_EQ(m_net.GetSegmentInfo(CUniqueID(49, kWest, 1), info), 0);
    EXPECT_EQ(info.truckBlocking, 2);
    // The record held the values of link 1 until here, so speed 0 shows that the failure cleared
    // it.
    EXPECT_EQ(m_net.GetSegmentInfo(CUniqueID(49, kWest, 9), info), neterr::LinkOutOfRange);
    EXPECT_EQ(info.speed, 0);

    NetRouteDescription description;
    ASSERT_EQ(m_net.GetRouteDescription(CUniqueID(49, kWest, 0), description), 0);
    // The three values are entries 0, 5 and 14 of the array packed in SetUp.
    EXPECT_EQ(description.fields[0], 1);
    EXPECT_EQ(description.fields[5], 5);
    EXPECT_EQ(description.fields[14], 1);
    EXPECT_EQ(description.endB, At(49, kWest, 100, 10));
    // Link 0 of the east tile exists, but the index is checked against the route descriptions, of
    // which that tile has none.
    EXPECT_EQ(m_net.GetRouteDescription(CUniqueID(49, kEast, 0), description),
              neterr::LinkOutOfRange)
        << "the east tile has no route descriptions";
}

// A country without routing parameters has no speed table to load: its segment information
// fails with the cache's code rather than answer speed 0, and clears the record; the other
// country still answers.
TEST_F(NetAccessTest, ASpeedTableThatCannotBeLoadedFailsTheQuery) {
    fixtures::NetworkRecord single;
    single.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
    single.links = {{.nodeA = 0, .nodeB = 1, .length = 20}};
    // No speeds are assigned to this country, and that is what makes its table impossible to load.
    nettest::Country austria{.code = 43, .left = 1, .top = 1, .right = 1, .bottom = 1};
    austria.tiles = {
        {.tile = kWest, .network = single, .description = {.nodes = {{3, 3, 0}, {4, 4, 0}}}}};
    nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "aut.rtg"), austria);
    // The fixture's set was opened before this country was written, so a second set is opened on
    // the folder.
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);
    NetAccess net;
    ASSERT_EQ(net.SetMapData(&set), 0);

    SegmentInfo info;
    // This loads the German table first, so the Austrian query has an older table it could wrongly
    // fall back on. The last query checks that Germany still answers after the failure.
    ASSERT_EQ(net.GetSegmentInfo(CUniqueID(49, kWest, 0), info), 0);
    EXPECT_EQ(info.speed, 30);
    SegmentInfo austrian;
    EXPECT_EQ(net.GetSegmentInfo(CUniqueID(43, kWest, 0), austrian), geoerr::CannotReadBuffer);
    EXPECT_EQ(austrian.length, 0) << "cleared on failure";
    EXPECT_EQ(austrian.endB, UniqueGeoID());
    ASSERT_EQ(net.GetSegmentInfo(CUniqueID(49, kWest, 0), info), 0);
    EXPECT_EQ(info.speed, 30);
}

TEST_F(NetAccessTest, Teleporters) {
    UniqueGeoID a;
    UniqueGeoID b;
    // The teleporter's id belongs to the tile it starts from, while its other end lies in another
    // country.
    ASSERT_EQ(m_net.GetTeleporterEnds({49, kWest, 0}, a, b), 0);
    EXPECT_EQ(a, At(49, kWest, 10, 10));
    EXPECT_EQ(b, At(45, kWest, 7, 7));
    // The west tile has a single teleporter, so 1 is out of range there, and in the east tile even
    // 0 is.
    EXPECT_EQ(m_net.GetTeleporterEnds({49, kWest, 1}, a, b), neterr::TeleporterOutOfRange);
    EXPECT_EQ(m_net.GetTeleporterEnds({49, kEast, 0}, a, b), neterr::TeleporterOutOfRange);

    CUniqueID teleporter;
    TeleporterInfo info;
    ASSERT_EQ(
        m_net.GetTeleporterInfo(At(49, kWest, 10, 10), At(45, kWest, 7, 7), info, &teleporter), 0);
    EXPECT_EQ(teleporter, CUniqueID(49, kWest, 0));
    EXPECT_EQ(info.value1, 11u);
    EXPECT_EQ(info.value2, 22u);
    // Both codes come from the byte 0x9, binary 1001: the lower two bits give 1 and the next two
    // give 2.
    EXPECT_EQ(info.code1, 1);
    EXPECT_EQ(info.code2, 2);
    EXPECT_EQ(info.flag, 1);
    // The speed comes from the line of the country where the teleporter starts, 10 to 80, not from
    // Denmark's flat 50.
    EXPECT_EQ(info.speed, TeleporterSpeed({.number = 0, .x1 = 0, .x2 = 7, .s1 = 10, .s2 = 80}));
    // (9,9) is a real node in Denmark, but no teleporter leads there. An unknown country gets its
    // own code below.
    EXPECT_EQ(m_net.FindTeleporter(At(49, kWest, 10, 10), At(45, kWest, 9, 9), teleporter),
              neterr::NoSuchTeleporter);
    EXPECT_EQ(m_net.FindTeleporter(At(49, kWest, 10, 10), At(44, kWest, 7, 7), teleporter),
              neterr::NoSuchCountry);
}

TEST_F(NetAccessTest, BannedTurns) {
    const UniqueGeoID node = At(49, kWest, 100, 10);
    EXPECT_EQ(m_net.GetBannedTurnCount(node), 1);
    EXPECT_EQ(m_net.GetBannedTurnCount(CUniqueID(49, kWest, 0)), 0);

    CUniqueID first[1];
    CUniqueID second[1];
    uint8_t firstPosition[1] = {};
    uint8_t secondPosition[1] = {};
    // The arrays must have exactly as many entries as there are banned turns; both a larger and a
    // smaller count are refused below.
    ASSERT_EQ(m_net.GetBannedTurns(CUniqueID(49, kWest, 1), 1, first, second, firstPosition,
                                   secondPosition),
              0);
    // The low half of 0x21 is 1 and the high half is 2. They pick entries 1 and 2 of the node's
    // references, here links 1 and 2.
    EXPECT_EQ(first[0], CUniqueID(49, kWest, 1)) << "turn byte 0x21: reference 1 first";
    EXPECT_EQ(second[0], CUniqueID(49, kWest, 2));
    EXPECT_EQ(firstPosition[0], 1);
    EXPECT_EQ(secondPosition[0], 2);
    EXPECT_EQ(m_net.GetBannedTurns(CUniqueID(49, kWest, 1), 2, first, second, nullptr, nullptr),
              neterr::BannedTurnCountDiffers);

    UniqueGeoID firstEnd[1];
    UniqueGeoID secondEnd[1];
    // Asked by position, the call gives the far end of each link instead of its id: link 1 ends in
    // the east tile, link 2 at its link-end coordinate. The position arrays may be null.
    ASSERT_EQ(m_net.GetBannedTurns(node, 1, firstEnd, secondEnd, nullptr, nullptr), 0);
    EXPECT_EQ(firstEnd[0], At(49, kEast, 5, 10));
    EXPECT_EQ(secondEnd[0], At(49, kWest, 120, 120));
    EXPECT_EQ(m_net.GetBannedTurns(node, 0, firstEnd, secondEnd, nullptr, nullptr),
              neterr::BannedTurnCountDiffers);
    // Node 3 refers to links 0 and 1 without being an end of either, so there is no far end to
    // give.
    EXPECT_EQ(
        m_net.GetBannedTurns(At(49, kWest, 200, 200), 1, firstEnd, secondEnd, nullptr, nullptr),
        neterr::NotAnEndOfLink);
}

// The remarks on a country's unknown network version and on a node that is neither end of
// its link go to the log, never to the standard output.
TEST_F(NetAccessTest, RemarksGoToTheLog) {
    // The capture has to be in place before the calls whose remarks it should hold.
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    testing::internal::CaptureStdout();
    uint16_t codes[2] = {};
    AnsiString versions[2];
    EXPECT_EQ(m_net.GetCountries(2, codes, versions), 0);
    UniqueGeoID firstEnd[1];
    UniqueGeoID secondEnd[1];
    EXPECT_EQ(
        m_net.GetBannedTurns(At(49, kWest, 200, 200), 1, firstEnd, secondEnd, nullptr, nullptr),
        neterr::NotAnEndOfLink);
    // Reading the captured text also ends the capture, so it must follow the last call under test.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.Contains("network version of country 49 unknown"));
    EXPECT_TRUE(log.Contains("node 3 of tile 65537 is neither end of link 0"));
}

// Every slot answers on the sample map: each link of every tile is found again between its
// ends, with its information and route description, and its length in metres (the straight
// distance between its ends, 4.809543 m a grid unit there).
TEST(NetAccessSampleMap, EveryLinkIsFoundBetweenItsEnds) {
    TempTree tree;
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    const mapfixture::BuiltMap built =
        mapfixture::BuildSampleMap(tree / "", *manager->GetFileCache());
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(manager.get(), Wide(tree / "")), 0);
    NetAccess net;
    ASSERT_EQ(net.SetMapData(&set), 0);
    size_t links = 0;
    for (const mapfixture::BuiltCountry& country : built.countries) {
        for (const mapfixture::BuiltNode& node : country.nodes) {
            UniqueGeoID position;
            ASSERT_EQ(net.GetNodePosition({country.code, node.tile, node.index}, position), 0);
            NodeInfo info;
            CUniqueID found;
            ASSERT_EQ(net.GetNodeInfo(position, info, &found), 0);
            EXPECT_EQ(found, CUniqueID(country.code, node.tile, node.index));
            // Count and error codes share the return value, so this only asks that no error came
            // back.
            EXPECT_GE(net.GetBannedTurnCount(position), 0);
        }
        for (uint32_t tile : country.tiles) {
            // The loop is not given a link count, so it goes on until the index is out of range.
            // Any other code fails the test and does not end the loop quietly.
            for (uint16_t index = 0;; ++index) {
                const CUniqueID id(country.code, tile, index);
                UniqueGeoID a;
                UniqueGeoID b;
                const int32_t result = net.GetSegmentEnds(id, a, b);
                if (result == neterr::LinkOutOfRange) {
                    break;
                }
                ASSERT_EQ(result, 0);
                ++links;
                CUniqueID found;
                SegmentInfo info;
                // The way back from the ends must lead to the same id, which holds only while no
                // two links of the map share both ends.
                ASSERT_EQ(net.GetSegmentInfo(a, b, info, &found), 0);
                EXPECT_EQ(found, id);
                // Puts both ends on one grid across tile borders, at 254 units a tile. Offset
                // (100,10) in tile 65537 becomes (354,264).
                const auto grid = [](const UniqueGeoID& end) {
                    return std::pair<double, double>{(end.tileNumber >> 16) * 254.0 + end.offset.x,
                                                     (end.tileNumber & 0xFFFF) * 254.0 +
                                                         end.offset.y};
                };
                const double units =
                    std::hypot(grid(a).first - grid(b).first, grid(a).second - grid(b).second);
                if (info.length != 2047 && units > 0) {
                    // An example: 100 units give 480.95 m, and the tolerance of 1 m leaves room
                    // for a length stored as a whole number.
                    EXPECT_NEAR(info.length, units * mapfixture::kSampleMapMetresPerUnit, 1.0);
                }
                NetRouteDescription description;
                EXPECT_EQ(net.GetRouteDescription(id, description), 0);
            }
        }
    }
    // Comparing with the builder's own totals catches a loop that stopped too early.
    EXPECT_EQ(links, built.countries[0].links + built.countries[1].links);
    EXPECT_EQ(set.Close(), 0);
}

} // namespace
