// From a generated network of two countries to mode-6 answers: the data tool's building step
// writes the ".chData" file, the router loads it into the query program, and mode-6 routes and
// matrices between node waypoints cost what the reference Dijkstra finds over the network's
// road links, ferries, piggy-backs and teleporters.

#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/ch/ChRouter.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "platform/fs/FileSystem.h"
#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/ch/ChMapNodeSource.h"
#include "routing/engine/ch/ChMetaInfo.h"
#include "testing/NetworkTestSupport.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kx {
namespace {

// A matrix cell for a pair without a path carries this code in its cost field, so the tests
// compare it with `cell.cost` directly and do not accept just any large cost.
constexpr int32_t kNotReached = -3211;

// Builds a waypoint that holds one main-node link with one node id. The counts are plain fields
// set beside the arrays, so each must match the size given to its `make_unique`: raising a count
// without growing the array would send readers past its end.
CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

// Exact searches: no levelling, banned turns not considered.
rtg::RouterParameter Exact() {
    // These parameters serve both sides of the comparisons: the data are built with them and the
    // reference gets them through `ReferenceOf`. Queries use a copy that changes the routing mode,
    // so a price setting altered here changes for both sides at once.
    rtg::RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

// Gives each test a generated network written to routing files, a map set opened from those files
// and a router initialised on that set. The chData itself is not built here, because the tests
// need different parameters and file names.
class ChDataBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        // The seed fixes the network for every test. The minimum counts further down, such as
        // three teleporter segments or more than 30 routes found, depend on what this network
        // holds, so check them again when the seed or the node count changes.
        m_network = fixtures::GenerateRoadNetwork({.seed = 84, .nodeCount = 1500});
        std::vector<fixtures::StoredEdge> stored;
        std::vector<WideString> names;
        // Each file is written with the extension but listed without it: code 49 gives the file
        // "ch49.rtg" and the name "ch49", and the names are what `OpenCountryFiles` receives.
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, stored)) {
            const std::string name = "ch" + std::to_string(file.code);
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        // Banned turns are not considered; ferries, piggy-backs and teleporters are edges of
        // the graph as of the reference.
        m_roads = m_network;
        // Just this copy loses its bans. `m_network` keeps them for the banned-turn test, and node
        // and edge indices stay the same in both networks.
        m_roads.bans.clear();
    }
    void TearDown() override {
        // The router was initialised with a pointer to the set, so it exits before the set is
        // destroyed.
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    // `from` and `to` are indices into the network's nodes, the same numbers the tests use to make
    // waypoints. The search runs over `m_roads`, so the generated bans play no part in its cost.
    fixtures::ReferencePath Reference(uint32_t from, uint32_t to) const {
        return fixtures::ReferenceShortestPath(m_roads, rtgtest::ReferenceOf(Exact()), {{from, 0}},
                                               {{to, 0}}, false);
    }
    std::string Build() {
        const std::string path = m_tree / "map.chData";
        chtools::ChDataReport report;
        // EXPECT is used because the ASSERT macros need a function returning void. After a failed
        // build the path is still returned, and the caller then stops when it reads or loads the
        // file.
        EXPECT_EQ(chtools::BuildChData(m_router, Exact(), path, &report), 0);
        EXPECT_GT(report.edges, 0U);
        return path;
    }

    // Members are destroyed in reverse order, so the tree declared first goes last, after the
    // router, the set and the manager that work with files inside it.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    fixtures::GeneratedNetwork m_network;
    fixtures::GeneratedNetwork m_roads;
    std::unique_ptr<RtgMapData> m_set;
    ChRouter m_router;
};

// The member's bytes, or its open error.
std::string Member(const std::string& path, const char16_t* name) {
    KxFile file(path, true);
    int32_t error = 0;
    std::istream& in = file.OpenMember(name, error);
    // The failure comes back as text, for example "error -1021", so callers can test for the
    // prefix "error " or compare the whole code.
    if (error != 0) {
        return "error " + std::to_string(error);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data names the map's routing files by identities made of what the files hold, so two
// builds from the same map agree in everything but the data's own GUID, date and time, and the
// identities are those the router compares with before a matrix.
TEST_F(ChDataBuilderTest, TwoBuildsAgreeButForTheirGuidDateAndTime) {
    const std::string first = Build();
    const std::string second = m_tree / "again.chData";
    ASSERT_EQ(chtools::BuildChData(m_router, Exact(), second), 0);
    ChMetaInfo a;
    ChMetaInfo b;
    {
        KxFile file(first, true);
        int32_t error = 0;
        ASSERT_EQ(a.read(&file.OpenMember(u"MetaInfo", error)), 0);
    }
    {
        KxFile file(second, true);
        int32_t error = 0;
        ASSERT_EQ(b.read(&file.OpenMember(u"MetaInfo", error)), 0);
    }
    const std::vector<GUID> files = RoutingFileIdentities(*m_set);
    ASSERT_EQ(files.size(), m_set->CountryCount());
    ASSERT_GE(files.size(), 2U);
    // Two countries with equal identities would let a list in the wrong order pass the comparisons
    // below.
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(a.rtgGuidList, files);
    EXPECT_EQ(b.rtgGuidList, files);
    EXPECT_EQ(a.checkCompatibility(std::nullopt, &files), 0);
    // The GUIDs must differ, and are then made equal together with date and time, so that
    // comparing the written forms covers the remaining fields. Date and time are not required to
    // differ, since two builds can fall within the same second.
    EXPECT_NE(a.chDataGuid, b.chDataGuid);
    b.chDataGuid = a.chDataGuid;
    b.date = a.date;
    b.time = a.time;
    EXPECT_EQ(a.write(), b.write());
    // MetaInfo is left out of this loop because its bytes hold the GUID; it was compared field by
    // field above.
    for (const char16_t* name : {u"MapChKx", u"SearchGraph", u"EdgeLinks"}) {
        EXPECT_EQ(Member(first, name), Member(second, name));
    }
}

// The map's tiles country by country in the data set's order, each tile with its node count,
// as the country tile cursor walks them; version-1 data numbers the nodes globally from them.
TEST_F(ChDataBuilderTest, CountryTilesWalkTheMapsRoutingData) {
    RtgMapData::SetCurrent(m_set.get());
    // Counted from the generator's nodes, independently of the files: two nodes in tile 7 of
    // country 49 make `expected[49][7]` equal to 2.
    std::map<uint16_t, std::map<uint32_t, uint32_t>> expected; // code -> tile -> nodes
    for (const fixtures::GeneratedNode& node : m_network.nodes) {
        ++expected[node.country][node.tile];
    }
    const rtg::SearchContext context(m_set.get());
    ChMapNodeSource source(context);
    std::vector<ChCountryTiles> countries;
    ASSERT_TRUE(source.MapTiles(countries));
    ASSERT_EQ(countries.size(), m_set->CountryCount());
    uint32_t nodes = 0;
    for (uint16_t i = 0; i < m_set->CountryCount(); ++i) {
        EXPECT_EQ(countries[i].country, m_set->GetCountryCode(i));
        // Every tile with nodes is walked with its count, in ascending order; the routing data
        // may hold tiles without nodes as well.
        std::map<uint32_t, uint32_t>& tiles = expected[countries[i].country];
        // Starting at 0 and comparing with GE lets a first tile numbered 0 pass.
        uint32_t previous = 0;
        size_t withNodes = 0;
        for (const auto& [tile, count] : countries[i].tiles) {
            EXPECT_GE(tile, previous);
            previous = tile;
            const auto found = tiles.find(tile);
            // A tile the generator does not know must report zero nodes. The reverse case, a tile
            // with nodes that the walk leaves out, shows up below, where `withNodes` falls short
            // of `tiles.size()`.
            EXPECT_EQ(count, found == tiles.end() ? 0U : found->second) << tile;
            withNodes += found != tiles.end() ? 1 : 0;
            nodes += count;
        }
        EXPECT_EQ(withNodes, tiles.size()) << i;
    }
    EXPECT_EQ(nodes, m_network.nodes.size());

    BannedTurnMapper mapper;
    mapper.SetNodeSource(&source);
    uint32_t total = 0;
    ASSERT_EQ(mapper.BuildTilesFirstKxNodeIdx(total), 0);
    EXPECT_EQ(total, nodes);
    size_t tileCount = 0;
    for (const ChCountryTiles& country : countries) {
        tileCount += country.tiles.size();
    }
    EXPECT_EQ(mapper.TilesVisited(), tileCount);
    EXPECT_EQ(mapper.TilesFirstKxNodeIdx().at(countries[0].country).front(), 0U);
    // The second country starts where the first one ends. The lambda adds up the nodes from the
    // second country on, and taking that from the total leaves the first country's count: with
    // 700, 500 and 300 nodes the rest is 800, and 1500 - 800 = 700 is the expected first index.
    EXPECT_EQ(
        mapper.TilesFirstKxNodeIdx().at(countries[1].country).front(), nodes - [&] {
            uint32_t rest = 0;
            for (size_t c = 1; c < countries.size(); ++c) {
                for (const auto& [tile, count] : countries[c].tiles) {
                    rest += count;
                }
            }
            return rest;
        }());
}

TEST_F(ChDataBuilderTest, RefusesWithoutAnOutputName) {
    EXPECT_EQ(chtools::BuildChData(m_router, Exact(), ""), chtools::kNoOutputName);
}

// Checks a matrix of 6 x 5 cells and then four single routes on the same loaded data. The unequal
// sides help to show rows and columns being mixed up.
TEST_F(ChDataBuilderTest, Mode6AnswersEqualTheReference) {
    const std::string path = Build();
    ChData* data = m_router.getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(m_router.HasQueryClient());
    // The path has to be set before `load()`, which takes no argument of its own.
    data->setDataPath(path);
    ASSERT_EQ(data->load(), 0);
    // The query parameters differ from those of the build in the routing mode alone. The costs in
    // the graph come from the build parameters, so another difference in pricing would make the
    // comparison meaningless.
    rtg::RouterParameter mode6 = Exact();
    mode6.RoutingMode = rtg::routingmode::ContractionHierarchies;
    ASSERT_EQ(m_router.SetParams(mode6), 0);

    std::mt19937 random(5);
    // The distribution includes both ends, hence the - 1. The picks are not filtered, so pairs
    // without a path may occur and are checked too.
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    rtg::CMatrixRequest request;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> dests;
    for (int32_t k = 0; k < 6; ++k) {
        // `starts` runs parallel to the request's list, so row r of the result belongs to
        // `starts[r]`; the same holds for `dests` and the columns.
        starts.push_back(pick(random));
        request.m_Starts.push_back(NodeWaypoint(m_network.nodes[starts.back()]));
    }
    for (int32_t k = 0; k < 5; ++k) {
        dests.push_back(pick(random));
        request.m_Destinations.push_back(NodeWaypoint(m_network.nodes[dests.back()]));
    }
    request.m_bWithCost = true;
    rtg::CMatrixResult result;
    ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
    for (size_t r = 0; r < starts.size(); ++r) {
        for (size_t c = 0; c < dests.size(); ++c) {
            SCOPED_TRACE(testing::Message() << starts[r] << " -> " << dests[c]);
            const fixtures::ReferencePath expected = Reference(starts[r], dests[c]);
            const rtg::CMatrixTriple cell =
                result.At(static_cast<uint32_t>(r), static_cast<uint32_t>(c));
            EXPECT_EQ(cell.cost, expected.found ? expected.cost : kNotReached);
            // Paths of equal cost can differ in length: if two cost 500 and measure 900 and 1100,
            // either is a correct answer. Length is therefore compared just where the cheapest
            // path is unique, while cost is compared in each cell.
            if (expected.found && expected.unique) {
                EXPECT_EQ(cell.distance, expected.length);
            }
        }
    }
    // Routes with totals only.
    mode6.OnlyCostDistTimeForCH = true;
    ASSERT_EQ(m_router.SetParams(mode6), 0);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        rtg::C1To1RouteRequest route;
        route.m_nWaypointCount = 2;
        route.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        route.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[starts[k]]);
        route.m_pWaypoints[1] = NodeWaypoint(m_network.nodes[dests[k]]);
        rtg::C1To1RouteResponse response;
        const fixtures::ReferencePath expected = Reference(starts[k], dests[k]);
        const int32_t code = m_router.CalcRoute(&route, &response, 0);
        // A route without a path must fail, but the code is left open here, unlike in the matrix,
        // where the cell has to hold `kNotReached`.
        if (!expected.found) {
            EXPECT_NE(code, 0);
            continue;
        }
        ASSERT_EQ(code, 0);
        EXPECT_EQ(response.m_pRoute->m_nRouteCost, expected.cost);
    }
}

// Full mode-6 routes over connections: pairs whose reference path takes a ferry, piggy-back
// or teleporter give routes of the reference's cost and length whose connection segments
// carry their flag and join node to node as the router's check reads them.
TEST_F(ChDataBuilderTest, RoutesOverConnectionsEqualTheReference) {
    const std::string path = Build();
    ChData* data = m_router.getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
    ASSERT_TRUE(m_router.HasQueryClient());
    data->setDataPath(path);
    ASSERT_EQ(data->load(), 0);
    rtg::RouterParameter mode6 = Exact();
    mode6.RoutingMode = rtg::routingmode::ContractionHierarchies;
    ASSERT_EQ(m_router.SetParams(mode6), 0);
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    int32_t ferries = 0;
    int32_t teleporters = 0;
    // Ferries do not end the search; it goes on until three teleporter segments are seen or 400
    // pairs are tried.
    for (int32_t attempt = 0; attempt < 400 && teleporters < 3; ++attempt) {
        const uint32_t from = pick(random);
        const uint32_t to = pick(random);
        const fixtures::ReferencePath expected = Reference(from, to);
        // A unique path is needed because the length and the number of connections are compared as
        // well, and these could differ between two paths of equal cost.
        if (from == to || !expected.found || !expected.unique) {
            continue;
        }
        // Counts the edges of the reference path that are not road links. The route must later
        // show the same number of flagged segments.
        int32_t connections = 0;
        for (const uint32_t e : expected.edges) {
            connections += m_network.edges[e].kind != fixtures::edgekind::Link ? 1 : 0;
        }
        if (connections == 0) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        rtg::C1To1RouteRequest route;
        route.m_nWaypointCount = 2;
        route.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        route.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[from]);
        route.m_pWaypoints[1] = NodeWaypoint(m_network.nodes[to]);
        rtg::C1To1RouteResponse response;
        ASSERT_EQ(m_router.CalcRoute(&route, &response, 0), 0);
        const rtg::CEngineRoute& result = *response.m_pRoute;
        EXPECT_EQ(result.m_nRouteCost, expected.cost);
        EXPECT_EQ(result.m_nTotalLength, expected.length);
        rtg::CRouteDescription description;
        description.nodes = result.m_pNodeIDs;
        int32_t flagged = 0;
        for (const rtg::CRouteSegment& segment : result.m_pSegments) {
            rtg::RouteDescriptionSegment s;
            s.segment = segment.id;
            // A segment is counted once, as ferry or else as teleporter. Piggy-backs have no
            // branch of their own, yet they count in `connections`, so the check below holds just
            // when their segments carry one of these two flags.
            if ((segment.flags & rtg::segmentflag::Ferry) != 0) {
                s.kind = rtg::RouteDescriptionSegment::kFerry;
                ++ferries;
                ++flagged;
            } else if ((segment.flags & rtg::segmentflag::Teleporter) != 0) {
                s.kind = rtg::RouteDescriptionSegment::kTeleporter;
                EXPECT_EQ(segment.cost, 1);
                ++teleporters;
                ++flagged;
            } else {
                // Direction is set for road links alone; a connection keeps the default of
                // `s.reverse`.
                s.reverse = (segment.flags & rtg::segmentflag::Along) == 0;
            }
            description.segments.push_back(s);
        }
        EXPECT_EQ(flagged, connections);
        EXPECT_TRUE(m_router.CheckRoute(description));
    }
    // The generated ferries are seldom the cheapest way; the sample map's routes cross one.
    EXPECT_GE(ferries + teleporters, 3);
    // Keeps the test from passing on nothing: if too few pairs crossed a teleporter, the checks in
    // the loop would hardly have run. Segments are counted, not routes, so one route may supply
    // several.
    EXPECT_GE(teleporters, 3);
}

// The archive at `path` written again to `out` without the member `name`, as files made before
// that member existed are; with `damage`, the member is kept with one byte of it changed.
void CopyArchive(const std::string& path, const std::string& out, const char16_t* name,
                 bool damage) {
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [utf8, wide] :
         std::vector<std::pair<std::string, const char16_t*>>{{"MetaInfo", u"MetaInfo"},
                                                              {"MapChKx", u"MapChKx"},
                                                              {"SearchGraph", u"SearchGraph"},
                                                              {"EdgeLinks", u"EdgeLinks"}}) {
        std::string bytes = Member(path, wide);
        // ASSERT leaves this helper but not the test that called it. The output file is then not
        // written, and the caller fails when it opens it.
        ASSERT_NE(bytes.rfind("error ", 0), 0U) << utf8;
        // Building a `std::u16string` makes this a comparison of characters; two `const char16_t*`
        // would be compared by address.
        if (std::u16string(wide) == name) {
            if (!damage) {
                continue;
            }
            // XOR with a value other than zero always changes the byte, for example 0x00 to 0x5A
            // and 0xFF to 0xA5. The size stays the same, so the offsets remain right and just the
            // content is damaged.
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
        }
        members.emplace_back(utf8, std::move(bytes));
    }
    std::string head(4, '\0');
    head[0] = 4;
    // Appends the lowest `size` bytes of the value, least significant first, whatever the
    // machine's byte order: `put(1024, 4)` gives 00 04 00 00.
    auto put = [&head](uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            head.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
        }
    };
    put(1024, 4);
    put(members.size(), 4);
    // Offsets count from the start of the file, and the bodies follow the head without gaps.
    // Bodies of 300 and 50 bytes get the offsets 1024 and 1324, and the closing entry holds 1374,
    // the end of the data.
    uint64_t offset = 1024;
    for (const auto& [member, bytes] : members) {
        put(offset, 8);
        head += member;
        head.push_back('\0');
        offset += bytes.size();
    }
    put(offset, 8);
    // Pads the head so that the first body lands at the offset written for it. The four names need
    // 12 + 4 x 8 + 39 + 8 = 91 bytes, well below 1024; a longer head would be cut off here.
    head.resize(1024, '\0');
    // Binary mode keeps newline bytes in the members unchanged, and `trunc` replaces the file left
    // by the previous pass of the calling test. The stream closes on return, so the caller can
    // open the file at once.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << head;
    for (const auto& member : members) {
        file << member.second;
    }
}

// What a person reading the route sees of it: its nodes and each segment's link, direction,
// flags, length, time, cost and speed, with the totals.
std::string Describe(const rtg::CEngineRoute& route) {
    std::ostringstream out;
    out << route.m_nTotalLength << ' ' << route.m_nTotalTime << ' ' << route.m_nRouteCost << '\n';
    for (const rtg::RouteElementId& node : route.m_pNodeIDs) {
        out << node.country << '/' << node.tile << '/' << node.index << ' ';
    }
    out << '\n';
    for (const rtg::CRouteSegment& segment : route.m_pSegments) {
        // `int{...}` makes flags and speed print as numbers even if their types are
        // character-sized.
        out << segment.id.country << '/' << segment.id.tile << '/' << segment.id.index << ' '
            << int{segment.flags} << ' ' << segment.length << ' ' << segment.time << ' '
            << segment.cost << ' ' << int{segment.speed} << '\n';
    }
    return out.str();
}

// The routes' paths come from the edge links the data tool stored: the same routes from the
// same data without the member (walked through the network as before), and with a damaged
// member (left out at the load), are the same link for link.
TEST_F(ChDataBuilderTest, StoredEdgeLinksGiveTheWalkedPaths) {
    for (const bool banned : {false, true}) {
        SCOPED_TRACE(banned);
        rtg::RouterParameter parameters = Exact();
        parameters.ConsiderBannedTurns = banned;
        parameters.UTurnCost = banned ? 5000 : 0;
        const std::string stored = m_tree / "links.chData";
        ASSERT_EQ(chtools::BuildChData(m_router, parameters, stored), 0);
        const std::string walked = m_tree / "walked.chData";
        const std::string damaged = m_tree / "damaged.chData";
        CopyArchive(stored, walked, u"EdgeLinks", false);
        CopyArchive(stored, damaged, u"EdgeLinks", true);
        // Confirms that the first archive really has the member and the second does not; otherwise
        // the comparison could run on files that do not differ.
        ASSERT_NE(Member(stored, u"EdgeLinks").rfind("error ", 0), 0U);
        EXPECT_EQ(Member(walked, u"EdgeLinks"), "error -1021");

        ChData* data = m_router.getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
        ASSERT_TRUE(m_router.HasQueryClient());
        auto* impl = dynamic_cast<ChDataImpl*>(data);
        ASSERT_NE(impl, nullptr);
        std::mt19937 random(23);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        // The pairs are drawn once, before the loop over the archives, so the three lists of
        // routes can be compared entry by entry.
        for (int32_t k = 0; k < 40; ++k) {
            pairs.emplace_back(pick(random), pick(random));
        }
        std::map<std::string, std::vector<std::string>> routes;
        size_t contracted = 0;
        for (const std::string& path : {stored, walked, damaged}) {
            // The same data object serves the three archives, so the previous one is unloaded
            // before the path changes.
            data->unload();
            data->setDataPath(path);
            ASSERT_EQ(data->load(), 0);
            // Shows which way the paths were made: the links are present for the intact archive
            // alone. The damaged one must still load with 0, just without them.
            EXPECT_EQ(impl->edgeLinks() != nullptr, path == stored);
            rtg::RouterParameter mode6 = parameters;
            mode6.RoutingMode = rtg::routingmode::ContractionHierarchies;
            ASSERT_EQ(m_router.SetParams(mode6), 0);
            for (const auto& [from, to] : pairs) {
                rtg::C1To1RouteRequest route;
                route.m_nWaypointCount = 2;
                route.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
                route.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[from]);
                route.m_pWaypoints[1] = NodeWaypoint(m_network.nodes[to]);
                rtg::C1To1RouteResponse response;
                const int32_t code = m_router.CalcRoute(&route, &response, 0);
                // The code is stored with the description, so a pair without a route must fail
                // with the same code for each archive. The response is read just after success.
                routes[path].push_back(std::to_string(code) + '\n' +
                                       (code == 0 ? Describe(*response.m_pRoute) : ""));
                if (code != 0 || path != stored) {
                    continue;
                }
                // Nodes of the path that stand for no graph node lie inside stored walks.
                std::vector<uint32_t> ids;
                for (const rtg::RouteElementId& node : response.m_pRoute->m_pNodeIDs) {
                    ids.clear();
                    // A node counts as contracted when the mapper returns an error or gives no
                    // ids. `ids` is cleared first so that ids from the node before cannot hide an
                    // empty answer.
                    contracted +=
                        impl->mapper()->KxToCh({node.country, node.tile, node.index}, ids) != 0 ||
                                ids.empty()
                            ? 1
                            : 0;
                }
            }
        }
        EXPECT_EQ(routes[stored], routes[walked]);
        EXPECT_EQ(routes[stored], routes[damaged]);
        // A successful entry starts with "0\n", while a failed one starts with its code, such as
        // "-3211\n". At least 31 of the 40 pairs must have a route, so the equal lists are not
        // mainly lists of errors.
        EXPECT_GT(std::count_if(routes[stored].begin(), routes[stored].end(),
                                [](const std::string& r) { return r.rfind("0\n", 0) == 0; }),
                  30);
        EXPECT_GT(contracted, 0U);
        // The next pass writes the same file names again, so the data are released first.
        data->unload();
    }
}

// Banned turns considered, with U-turns free and at a cost: the data carry the banned-turn
// mapper, and mode-6 matrix cells cost what the edge-based reference finds with the
// generated bans.
TEST_F(ChDataBuilderTest, BannedTurnDataAnswerAsTheEdgeBasedReference) {
    // Without bans in the network this test would not show that they are obeyed.
    ASSERT_FALSE(m_network.bans.empty());
    for (const int32_t uTurnCost : {0, 5000}) {
        SCOPED_TRACE(uTurnCost);
        rtg::RouterParameter banned = Exact();
        banned.ConsiderBannedTurns = true;
        banned.UTurnCost = uTurnCost;
        const std::string path = m_tree / "banned.chData";
        chtools::ChDataReport report;
        ASSERT_EQ(chtools::BuildChData(m_router, banned, path, &report), 0);
        ChData* data = m_router.getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
        ASSERT_TRUE(m_router.HasQueryClient());
        data->unload();
        data->setDataPath(path);
        ASSERT_EQ(data->load(), 0);
        const auto* loaded = dynamic_cast<const ChDataImpl*>(data);
        ASSERT_TRUE(loaded != nullptr && loaded->mapper() != nullptr);
        EXPECT_EQ(loaded->mapper()->GetMapperKind(), 3);
        // The mapper read back from the file must know as many graph nodes as the build reported.
        EXPECT_EQ(loaded->mapper()->GetChNodeCount(), report.graphNodes);
        rtg::RouterParameter mode6 = banned;
        mode6.RoutingMode = rtg::routingmode::ContractionHierarchies;
        ASSERT_EQ(m_router.SetParams(mode6), 0);

        fixtures::ReferenceTurnRules rules;
        rules.considerBans = true;
        // Read from the router after `SetParams`, so the reference uses the U-turn cost in force
        // there and not the raw number of this pass.
        rules.uTurnCost = m_router.Params().EffectiveUTurnCost();
        // Copied from `m_network`, because the bans of `m_roads` were removed in `SetUp`.
        fixtures::GeneratedNetwork withBans = m_network;
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        rtg::CMatrixRequest request;
        std::vector<uint32_t> starts;
        std::vector<uint32_t> dests;
        for (int32_t k = 0; k < 6; ++k) {
            starts.push_back(pick(random));
            request.m_Starts.push_back(NodeWaypoint(m_network.nodes[starts.back()]));
            dests.push_back(pick(random));
            request.m_Destinations.push_back(NodeWaypoint(m_network.nodes[dests.back()]));
        }
        request.m_bWithCost = true;
        rtg::CMatrixResult result;
        ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
        for (size_t r = 0; r < starts.size(); ++r) {
            for (size_t c = 0; c < dests.size(); ++c) {
                SCOPED_TRACE(testing::Message() << starts[r] << " -> " << dests[c]);
                // The basic parameters still come from `Exact()`; bans and U-turn cost reach the
                // reference through `rules`.
                const fixtures::ReferencePath expected = fixtures::ReferenceShortestPathWithTurns(
                    withBans, rtgtest::ReferenceOf(Exact()), rules, {{starts[r], 0}},
                    {{dests[c], 0}}, false);
                EXPECT_EQ(result.At(static_cast<uint32_t>(r), static_cast<uint32_t>(c)).cost,
                          expected.found ? expected.cost : kNotReached);
            }
        }
        // Whole routes unpack through the graph nodes of the restricted nodes.
        for (size_t k = 0; k < 3; ++k) {
            const fixtures::ReferencePath expected = fixtures::ReferenceShortestPathWithTurns(
                withBans, rtgtest::ReferenceOf(Exact()), rules, {{starts[k], 0}}, {{dests[k], 0}},
                false);
            // Pairs without a path were already covered by the matrix, so they are skipped here,
            // as are pairs whose start is the destination.
            if (!expected.found || starts[k] == dests[k]) {
                continue;
            }
            rtg::C1To1RouteRequest route;
            route.m_nWaypointCount = 2;
            route.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
            route.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[starts[k]]);
            route.m_pWaypoints[1] = NodeWaypoint(m_network.nodes[dests[k]]);
            rtg::C1To1RouteResponse response;
            ASSERT_EQ(m_router.CalcRoute(&route, &response, 0), 0) << k;
            EXPECT_EQ(response.m_pRoute->m_nRouteCost, expected.cost) << k;
            // The segments must add up to the route's cost. When the cheapest path includes a paid
            // U-turn, that cost therefore has to appear in a segment and not just in the total.
            int64_t sum = 0;
            for (const rtg::CRouteSegment& segment : response.m_pRoute->m_pSegments) {
                sum += segment.cost;
            }
            EXPECT_EQ(sum, expected.cost) << k;
        }
    }
}

} // namespace
} // namespace kx
