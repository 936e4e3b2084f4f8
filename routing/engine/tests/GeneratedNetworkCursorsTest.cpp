// A generated network of two countries written as routing data files: the map data set opens
// them, and the search cursors reach every link of the edge list from both of its ends (across
// tile borders, with its stored length) and every ferry and teleporter record at both ends.
// The router checks stored routes over the network, finds the next node of every link and
// walks exception lists over links, ferries and teleporters.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/TileRecordPool.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "testing/NetworkTestSupport.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace {

using fixtures::GeneratedEdge;
using fixtures::GeneratedNode;
using rtg::CRouterImpl;
using rtg::RouterLinkCursor;
using rtg::RouterNodeCursor;

// The country here is the network's country code. SearchSegment and the exception lookups below
// take the data set's country index instead, which FindCountryIndex derives from the code.
CUniqueID IdOf(const GeneratedNode& node) {
    return CUniqueID(node.country, node.tile, node.index);
}

// Each test gets a newly generated network, written to a temporary tree and opened again through
// the data access manager. Expected values come from m_network, actual ones from m_set, and
// m_stored links the two: it tells under which tile and index an edge was written.
class GeneratedNetworkCursors : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the current data set, so what follows depends on m_set alone: the cursors receive
        // it through m_context and the routers through Init.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        // The seed is fixed because the tests end in lower bounds on what they met, such as more
        // than 4000 links. Another seed or node count can break those bounds without any change in
        // the engine.
        m_network = fixtures::GenerateRoadNetwork({.seed = 5, .nodeCount = 3000});
        std::vector<WideString> names;
        // BuildRoutingFiles also fills m_stored, so it has to run before a test looks up an edge's
        // tile and index there.
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, m_stored)) {
            std::string name("c");
            name += std::to_string(file.code);
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            // The file is written with its .rtg extension, but the name collected for
            // OpenCountryFiles goes without it. For a country of code 7 the file is c7.rtg and the
            // name ends in c7.
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        // The context only gets pointers to the set and the pool, so it is built after the set
        // exists. Naming the pool here does not yet put it to use: without an open Scope a tile
        // has no shared record, as ANodeListsExactlyTheReferencesItHolds checks.
        m_context = rtg::SearchContext(m_set.get(), &m_pool);
    }
    // The set goes first, while the pool and the manager it was opened with still exist. Routers
    // and cursors are locals of the test bodies, so they are gone before this runs.
    void TearDown() override { m_set.reset(); }

    // Members are destroyed in reverse order of declaration. The tree therefore comes first, to
    // outlive the manager and the set that work on its files.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    fixtures::GeneratedNetwork m_network;
    // Parallel to m_network.edges: m_stored[e] is the place of edge e. For a connection it is the
    // place of the record at the edge's from end.
    std::vector<fixtures::StoredEdge> m_stored;
    std::unique_ptr<RtgMapData> m_set;
    rtg::TileRecordPool m_pool;
    rtg::SearchContext m_context;
};

TEST_F(GeneratedNetworkCursors, EveryLinkAndConnectionIsReachedFromBothEnds) {
    ASSERT_EQ(m_set->CountryCount(), 2);
    int64_t crossTile = 0;
    int64_t links = 0;
    int64_t connections = 0;
    for (size_t e = 0; e < m_network.edges.size(); ++e) {
        SCOPED_TRACE(e);
        const GeneratedEdge& edge = m_network.edges[e];
        const GeneratedNode& a = m_network.nodes[edge.from];
        const GeneratedNode& b = m_network.nodes[edge.to];
        RouterNodeCursor from(m_context, IdOf(a));
        RouterNodeCursor to(m_context, IdOf(b));
        ASSERT_TRUE(from.IsValid());
        ASSERT_TRUE(to.IsValid());
        // Ferries, piggy-backs and teleporters have a record at either end. The one at m_stored[e]
        // belongs to the country of edge.from and names a's node; its counterpart has to name b's
        // node, tile and country.
        if (edge.kind != fixtures::edgekind::Link) {
            const bool teleporter = edge.kind == fixtures::edgekind::Teleporter;
            EXPECT_GT(teleporter ? from.Teleporters().count : from.Ferries().count, 0);
            EXPECT_GT(teleporter ? to.Teleporters().count : to.Ferries().count, 0);
            const rtg::ConnectionCursor record(
                m_context, !teleporter, CUniqueID(a.country, m_stored[e].tile, m_stored[e].index));
            ASSERT_TRUE(record.IsValid());
            EXPECT_EQ(record.Record().startNode, a.index);
            // The counterpart starts out with its kind only, and FindCounterpart places it. The
            // flag is true for ferry records, piggy-backs included, and false for teleporters.
            rtg::ConnectionCursor counterpart(!teleporter);
            ASSERT_TRUE(record.FindCounterpart(counterpart));
            EXPECT_EQ(counterpart.Record().startNode, b.index);
            EXPECT_EQ(counterpart.Tile().TileNumber(), b.tile);
            // A tile cursor knows its country by index in the data set, so the index is turned
            // back into a code before it is compared with the generated node.
            EXPECT_EQ(m_set->GetCountryCode(counterpart.Tile().CountryIndex()), b.country);
            if (!teleporter) {
                EXPECT_EQ(record.Duration(), edge.duration);
                EXPECT_EQ(record.StoredLength(), edge.length);
                EXPECT_EQ(record.ConnectionType(),
                          edge.kind == fixtures::edgekind::PiggyBack ? 1 : 0);
                // Only bits 12 and 13 of the access word are compared, the bits in which a link's
                // one-way is given: 2 << 12 is 0x2000, which lies inside the mask 0x3000.
                EXPECT_EQ(record.AccessWord() & 0x3000, edge.accessWord & 0x3000);
            } else {
                EXPECT_NE(a.country, b.country);
            }
            ++connections;
            continue;
        }
        ++links;
        // The link is looked for in the lists of both end nodes, by tile and index together, since
        // an index is unique only within its tile. Positions that LinkAt cannot resolve are passed
        // over; a link that is missing altogether shows in found.
        for (RouterNodeCursor* end : {&from, &to}) {
            bool found = false;
            for (uint8_t k = 0; k < end->LinkCount() && !found; ++k) {
                RouterLinkCursor link;
                bool along = false;
                if (!end->LinkAt(k, link, along) || link.Tile().TileNumber() != m_stored[e].tile ||
                    link.LinkIndex() != m_stored[e].index) {
                    continue;
                }
                found = true;
                // The stored link runs from edge.from to edge.to, so it is left along its
                // direction at the from end and against it at the to end. ToFirstNode and
                // ToSecondNode do not depend on the end it was reached from.
                EXPECT_EQ(along, end == &from);
                EXPECT_EQ(link.Length(), edge.length);
                RouterNodeCursor first;
                RouterNodeCursor second;
                ASSERT_TRUE(first.ToFirstNode(link));
                ASSERT_TRUE(second.ToSecondNode(link))
                    << std::hex << a.tile << " " << b.tile << " link tile "
                    << link.Tile().TileNumber() << " stepB " << int(link.Link().StepB())
                    << " nodeB " << link.Link().NodeB() << " b.index " << b.index << " second tile "
                    << second.Tile().TileNumber() << " loaded " << second.Tile().IsLoaded();
                EXPECT_TRUE(first.IsSameNode(from));
                EXPECT_TRUE(second.IsSameNode(to));
            }
            EXPECT_TRUE(found);
        }
        // Two nodes can be joined by parallel links, so this asks only that some link is found,
        // not that it is this edge's.
        RouterLinkCursor any;
        EXPECT_TRUE(from.FindLinkTo(to, any));
        EXPECT_TRUE(to.FindLinkTo(from, any));
        crossTile += a.tile != b.tile ? 1 : 0;
    }
    // These bounds keep the test from passing on a network that hardly has links, tile crossings
    // or connections to check.
    EXPECT_GT(links, 4000);
    EXPECT_GT(crossTile, 1000);
    EXPECT_GT(connections, 0);
}

// A node's list answers for the link references it holds, tile offset and all: a node near a
// tile's corner lists links of the same number in its own tile and in the tiles behind it. Read
// from the file outside a record pool, and inside one from the file and then from the blocks.
TEST_F(GeneratedNetworkCursors, ANodeListsExactlyTheReferencesItHolds) {
    int64_t sameNumberAtTwoOffsets = 0;
    for (int search = 0; search < 3; ++search) {
        SCOPED_TRACE(search);
        // Left empty in round 0, so that round runs without a pool. In rounds 1 and 2 the scope is
        // opened here and closed at the end of the round, which makes them two separate searches
        // on the same pool.
        std::optional<rtg::TileRecordPool::Scope> scope;
        if (search > 0) {
            scope.emplace(m_pool);
        }
        for (const GeneratedNode& n : m_network.nodes) {
            const RouterNodeCursor node(m_context, IdOf(n));
            ASSERT_TRUE(node.IsValid());
            ASSERT_EQ(node.Tile().Shared() != nullptr, search > 0);
            std::set<uint16_t> held;
            for (uint8_t k = 0; k < node.LinkCount(); ++k) {
                held.insert(node.LinkReference(k));
            }
            // The position just past the list has to give the empty reference, not a neighbour's
            // entry.
            EXPECT_EQ(node.LinkReference(node.LinkCount()), netrecord::kEmptyReference);
            for (const uint16_t reference : held) {
                int32_t offsets = 0;
                // A reference holds the link number in its low 14 bits and the tile offset in the
                // top two. For 0x4005, number 5 at offset 1, the loop asks for 0x0005, 0x4005,
                // 0x8005 and 0xC005, and the node may answer yes just for those in its own list.
                for (uint16_t offset = 0; offset < 4; ++offset) {
                    const auto asked = static_cast<uint16_t>((reference & 0x3FFF) | offset << 14);
                    const bool holds = held.count(asked) != 0;
                    EXPECT_EQ(node.Lists(asked), holds) << std::hex << asked;
                    offsets += holds ? 1 : 0;
                }
                // Counted once per held reference, so a node holding 0x0005 and 0x4005 adds two in
                // a round. The total only shows that the case occurs; it is not a number of nodes.
                sameNumberAtTwoOffsets += offsets > 1 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(sameNumberAtTwoOffsets, 0);
}

// Inside a record pool a step between tiles of the pool follows the steps its records remember,
// those linked when a record was taken among them. With every node's tile taken first, in a
// scattered order (so records are taken beside neighbours of every side, inside the pool's
// blocks of cells and across their edges and the grid's), each link is still reached from both
// ends onto the pool's record of the link's tile, and it leads to the pool's records of both
// nodes: in the first search, whose tiles are read from the file, and in the next, from their
// blocks.
TEST_F(GeneratedNetworkCursors, StepsInsideARecordPoolLandOnThePoolsRecordOfTheTile) {
    std::vector<uint32_t> order(m_network.nodes.size());
    for (uint32_t n = 0; n < order.size(); ++n) {
        order[n] = n;
    }
    // The generator's numbers are fixed by its seed, but how std::shuffle uses them is left to the
    // standard library. The order may differ between platforms, so no expectation may rest on a
    // particular one.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const rtg::TileRecordPool::Scope scope(m_pool);
        const rtg::TileRecordPool& pool = m_pool;
        // This loop has to finish before the first step is taken: the steps below are to run
        // between tiles whose records are already in the pool. The cursors themselves are dropped
        // at once; the records are looked up later through the pool.
        for (const uint32_t n : order) {
            const RouterNodeCursor node(m_context, IdOf(m_network.nodes[n]));
            ASSERT_TRUE(node.IsValid());
            ASSERT_NE(node.Tile().Shared(), nullptr);
        }
        // Finds the pool's record for a tile number taken from the generated network, with the
        // country index taken from the cursor. Comparing its address with Shared() shows that a
        // step landed on the same record, not just on one of equal content.
        const auto poolRecord = [&](const rtg::RouterTileCursor& tile, uint32_t number) {
            return pool.Find(rtg::TileRecordPool::Key(tile.CountryIndex(), number));
        };
        int64_t steps = 0;
        for (size_t e = 0; e < m_network.edges.size(); ++e) {
            const GeneratedEdge& edge = m_network.edges[e];
            if (edge.kind != fixtures::edgekind::Link) {
                continue;
            }
            SCOPED_TRACE(e);
            const GeneratedNode& a = m_network.nodes[edge.from];
            const GeneratedNode& b = m_network.nodes[edge.to];
            for (const GeneratedNode* end : {&a, &b}) {
                RouterNodeCursor at(m_context, IdOf(*end));
                bool found = false;
                for (uint8_t k = 0; k < at.LinkCount() && !found; ++k) {
                    RouterLinkCursor link;
                    bool along = false;
                    if (!at.LinkAt(k, link, along) || link.LinkIndex() != m_stored[e].index ||
                        link.Tile().TileNumber() != m_stored[e].tile) {
                        continue;
                    }
                    found = true;
                    EXPECT_EQ(link.Tile().Shared(), poolRecord(link.Tile(), m_stored[e].tile));
                    RouterNodeCursor first;
                    RouterNodeCursor second;
                    ASSERT_TRUE(first.ToFirstNode(link));
                    ASSERT_TRUE(second.ToSecondNode(link));
                    EXPECT_EQ(first.Tile().TileNumber(), a.tile);
                    EXPECT_EQ(first.NodeIndex(), a.index);
                    EXPECT_EQ(second.Tile().TileNumber(), b.tile);
                    EXPECT_EQ(second.NodeIndex(), b.index);
                    EXPECT_EQ(first.Tile().Shared(), poolRecord(first.Tile(), a.tile));
                    EXPECT_EQ(second.Tile().Shared(), poolRecord(second.Tile(), b.tile));
                    // A link across a tile border is counted from both ends, so the bound of 2000
                    // below matches the 1000 crossing links asked for in the first test.
                    steps += a.tile != b.tile ? 1 : 0;
                }
                EXPECT_TRUE(found);
            }
        }
        EXPECT_GT(steps, 2000);
    }
}

// Random walks over the edge list: node numbers and, between them, the edges taken.
struct Walk {
    // One longer than edges: edges[k] joins nodes[k] and nodes[k + 1]. A walk that starts at a
    // node without edges has a single node and no edges.
    std::vector<uint32_t> nodes;
    std::vector<uint32_t> edges;
};

// Collects the edges at each node, then picks one at random up to `steps` times. One-ways,
// closures and turn bans are not looked at, so a walk is joined up but need not be drivable. The
// fixed seed gives the same walks on each run.
std::vector<Walk> RandomWalks(const fixtures::GeneratedNetwork& network, size_t count,
                              size_t steps) {
    std::vector<std::vector<uint32_t>> incident(network.nodes.size());
    for (uint32_t e = 0; e < network.edges.size(); ++e) {
        incident[network.edges[e].from].push_back(e);
        incident[network.edges[e].to].push_back(e);
    }
    // Walks start at the ends of connections too, so every kind is driven both ways.
    std::vector<uint32_t> starts;
    for (const GeneratedEdge& e : network.edges) {
        if (e.kind != fixtures::edgekind::Link) {
            starts.push_back(e.from);
            starts.push_back(e.to);
        }
    }
    std::mt19937 random(11);
    std::vector<Walk> walks;
    for (size_t w = 0; w < count; ++w) {
        Walk walk;
        // The collected ends are used up first and random nodes follow. With 20 connections there
        // are 40 such starts, so 60 walks would begin with those 40 and add 20 random ones.
        uint32_t node =
            w < starts.size() ? starts[w] : static_cast<uint32_t>(random() % network.nodes.size());
        walk.nodes.push_back(node);
        for (size_t k = 0; k < steps && !incident[node].empty(); ++k) {
            const uint32_t e = incident[node][random() % incident[node].size()];
            const GeneratedEdge& edge = network.edges[e];
            node = edge.from == node ? edge.to : edge.from;
            walk.edges.push_back(e);
            walk.nodes.push_back(node);
        }
        walks.push_back(walk);
    }
    return walks;
}

rtg::RouteElementId ElementOf(const GeneratedNode& node) {
    return {node.country, node.tile, node.index};
}

TEST_F(GeneratedNetworkCursors, StoredRoutesAreCheckedSegmentBySegment) {
    CRouterImpl router;
    ASSERT_EQ(router.Init(m_set.get()), 0);
    // Indexed directly by edge.kind, so the values of edgekind have to stay within 0 to 3.
    int64_t kinds[4] = {};
    for (const Walk& walk : RandomWalks(m_network, 400, 25)) {
        rtg::CRouteDescription description;
        for (uint32_t n : walk.nodes) {
            description.nodes.push_back(ElementOf(m_network.nodes[n]));
        }
        for (size_t k = 0; k < walk.edges.size(); ++k) {
            const GeneratedEdge& edge = m_network.edges[walk.edges[k]];
            // The segment's country is that of the edge's from node even when the walk drives the
            // edge the other way, because that is where m_stored places the record.
            const GeneratedNode& home = m_network.nodes[edge.from];
            rtg::RouteDescriptionSegment segment;
            segment.segment = {home.country, m_stored[walk.edges[k]].tile,
                               m_stored[walk.edges[k]].index};
            // Entered at its to end, the edge is driven against its stored direction. Edge 3 -> 7
            // in a walk 7, 3 gives reverse = true.
            segment.reverse = edge.from != walk.nodes[k];
            // Piggy-backs have no segment kind of their own here and go as ferries.
            segment.kind = edge.kind == fixtures::edgekind::Link
                               ? rtg::RouteDescriptionSegment::kLink
                           : edge.kind == fixtures::edgekind::Teleporter
                               ? rtg::RouteDescriptionSegment::kTeleporter
                               : rtg::RouteDescriptionSegment::kFerry;
            ++kinds[edge.kind];
            description.segments.push_back(segment);
        }
        // Comes before the test for an empty walk on purpose: a single node without segments has
        // to pass as a route too.
        ASSERT_TRUE(router.CheckRoute(description));
        if (description.segments.empty()) {
            continue;
        }
        // A segment that does not join its nodes, one driven the wrong way, a missing node.
        rtg::CRouteDescription wrong = description;
        // The middle segment is the one altered. With 25 segments k is 12, between nodes[12] and
        // nodes[13].
        const size_t k = description.segments.size() / 2;
        // Were both nodes the same, the turned segment would still join them, so the check applies
        // only where they differ.
        if (!(description.nodes[k] == description.nodes[k + 1])) {
            wrong.segments[k].reverse = !wrong.segments[k].reverse;
            EXPECT_FALSE(router.CheckRoute(wrong));
        }
        // Each alteration starts again from the good description, so that a refusal can be put
        // down to that one change.
        wrong = description;
        // The sum is an int and is cut back to 16 bits, so 65535 would become 0. The refusal is
        // expected for links only; for connections nothing is asserted.
        wrong.segments[k].segment.index =
            static_cast<uint16_t>(wrong.segments[k].segment.index + 1);
        if (wrong.segments[k].kind == rtg::RouteDescriptionSegment::kLink) {
            EXPECT_FALSE(router.CheckRoute(wrong));
        }
        wrong = description;
        // A route needs one node more than it has segments, and now the last segment has no node
        // to lead to.
        wrong.nodes.pop_back();
        EXPECT_FALSE(router.CheckRoute(wrong));
    }
    EXPECT_GT(kinds[fixtures::edgekind::Link], 1000);
    EXPECT_GT(kinds[fixtures::edgekind::Teleporter], 0);
    EXPECT_GT(kinds[fixtures::edgekind::Ferry] + kinds[fixtures::edgekind::PiggyBack], 0);
}

TEST_F(GeneratedNetworkCursors, NextNodeOfEveryLink) {
    CRouterImpl router;
    ASSERT_EQ(router.Init(m_set.get()), 0);
    for (size_t e = 0; e < m_network.edges.size(); ++e) {
        const GeneratedEdge& edge = m_network.edges[e];
        if (edge.kind != fixtures::edgekind::Link) {
            continue;
        }
        SCOPED_TRACE(e);
        const GeneratedNode& a = m_network.nodes[edge.from];
        const GeneratedNode& b = m_network.nodes[edge.to];
        // Here the country is an index in the data set, unlike the code that ElementOf and IdOf
        // use.
        const rtg::SearchSegment segment{m_set->FindCountryIndex(a.country), m_stored[e].tile,
                                         m_stored[e].index, false};
        rtg::NetworkNode out;
        // The last argument chooses the end: 1 gives the link's second node, 0 its first. `out` is
        // used for both calls, so the second has to overwrite tile and node alike.
        router.GetNextNode(out, segment, 1);
        EXPECT_EQ(out.tile, b.tile);
        EXPECT_EQ(out.node, b.index);
        router.GetNextNode(out, segment, 0);
        EXPECT_EQ(out.tile, a.tile);
        EXPECT_EQ(out.node, a.index);
    }
}

TEST_F(GeneratedNetworkCursors, ExceptionListsWalkTheMapNetwork) {
    CRouterImpl router;
    ASSERT_EQ(router.Init(m_set.get()), 0);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::set<std::pair<uint32_t, uint32_t>> parallel;
    for (const GeneratedEdge& e : m_network.edges) {
        // std::minmax orders the two node numbers, so 3 -> 7 and 7 -> 3 count as the same pair. A
        // pair that insert refuses has been seen before and is joined by more than one link.
        if (e.kind == fixtures::edgekind::Link && !seen.insert(std::minmax(e.from, e.to)).second) {
            parallel.insert(std::minmax(e.from, e.to));
        }
    }
    int64_t connections = 0;
    for (const Walk& walk : RandomWalks(m_network, 60, 12)) {
        rtg::CExceptionListElem list;
        // A list names nodes only, and the router has to find the links between them itself.
        // count, ids and positions have to agree in size; the positions keep their default values.
        list.count = static_cast<uint32_t>(walk.nodes.size());
        for (uint32_t n : walk.nodes) {
            const GeneratedNode& node = m_network.nodes[n];
            list.ids.push_back({node.country, node.tile, node.index});
        }
        list.positions.resize(list.count);
        list.malus = 100;
        // The lists pile up in one router over all the walks. Since each carries the malus 100, a
        // link met by several walks still has an average of 100.
        ASSERT_EQ(router.AddExceptionList(&list), 0);
        const rtg::RouterExceptions* exceptions = router.Exceptions();
        ASSERT_NE(exceptions, nullptr);
        for (size_t k = 0; k < walk.edges.size(); ++k) {
            const GeneratedEdge& edge = m_network.edges[walk.edges[k]];
            // Connections are only counted at this point. That the router took some of them up is
            // checked after the loop, on its teleporter and ferry lists together.
            if (edge.kind != fixtures::edgekind::Link) {
                ++connections;
                continue;
            }
            if (parallel.count(std::minmax(edge.from, edge.to)) != 0) {
                continue; // the list names nodes; the first of two parallel links is taken
            }
            const GeneratedNode& a = m_network.nodes[edge.from];
            rtg::ExceptionEntry entry;
            EXPECT_TRUE(exceptions->Links().Find({m_set->FindCountryIndex(a.country),
                                                  m_stored[walk.edges[k]].tile,
                                                  m_stored[walk.edges[k]].index},
                                                 entry));
            EXPECT_EQ(entry.AverageMalus(), 100);
        }
    }
    EXPECT_GT(connections, 0);
    EXPECT_GT(router.Exceptions()->Teleporters().Count() + router.Exceptions()->Ferries().Count(),
              0);
}

// The position of an edge's link in a node's reference list, or -1.
int32_t PositionAt(RouterNodeCursor& node, const fixtures::StoredEdge& stored) {
    // Compares tile and index, as the same index can occur in several tiles. The result is wider
    // than the position so that -1 stays apart; callers check for it before they narrow the value
    // again.
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        RouterLinkCursor link;
        bool along = false;
        if (node.LinkAt(k, link, along) && link.Tile().TileNumber() == stored.tile &&
            link.LinkIndex() == stored.index) {
            return k;
        }
    }
    return -1;
}

TEST_F(GeneratedNetworkCursors, TurnBansLieAtTheirNodes) {
    ASSERT_FALSE(m_network.bans.empty());
    for (const fixtures::GeneratedTurnBan& ban : m_network.bans) {
        const GeneratedNode& n = m_network.nodes[ban.node];
        RouterNodeCursor node(m_context, IdOf(n));
        ASSERT_TRUE(node.IsValid());
        // Bit 0x10 of the node's flag byte has to be set at a node that has banned turns.
        EXPECT_NE(node.FlagByte() & 0x10, 0);
        const int32_t entering = PositionAt(node, m_stored[ban.fromEdge]);
        const int32_t leaving = PositionAt(node, m_stored[ban.toEdge]);
        ASSERT_GE(entering, 0);
        ASSERT_GE(leaving, 0);
        BannedTurnList turns;
        ASSERT_EQ(node.Tile().Record().BannedTurnsOf(node.NodeIndex(), turns), 0);
        bool found = false;
        for (uint8_t k = 0; k < turns.count && !found; ++k) {
            // A turn is one byte with the entering link's position in the low four bits and the
            // leaving link's in the high four: entering 2 and leaving 5 give 2 | 80 = 0x52. Both
            // positions thus have to be below 16. Where the list has no flags array, the
            // exemptions count as 0.
            found = turns.turns[k] == (entering | leaving << 4) &&
                    (turns.flags != nullptr ? turns.flags[k] : 0) == ban.exemptions;
        }
        EXPECT_TRUE(found) << "ban at node " << ban.node;
    }
}

// The full link price read through the cursors equals the reference's price of the edge,
// both ways, and the router's price of a ferry or piggy-back record the reference's price of
// the connection, for the default set and for the one with every malus.
TEST_F(GeneratedNetworkCursors, PricesThroughTheCursorsMatchTheReference) {
    CRouterImpl router;
    ASSERT_EQ(router.Init(m_set.get()), 0);
    for (const rtg::RouterParameter& parameters : {rtg::RouterParameter(), rtgtest::AllMaluses()}) {
        // The router, the precomputed set for the direct price calls and the reference have to be
        // built from the same parameters, or the prices below are not comparable.
        ASSERT_EQ(router.SetParams(parameters), 0);
        const rtg::PrecomputedRouterParameter p(parameters);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(parameters);
        int64_t priced = 0;
        int64_t connections = 0;
        for (size_t e = 0; e < m_network.edges.size(); ++e) {
            const GeneratedEdge& edge = m_network.edges[e];
            if (edge.kind == fixtures::edgekind::Ferry ||
                edge.kind == fixtures::edgekind::PiggyBack) {
                rtg::ConnectionEvaluation out;
                ASSERT_TRUE(
                    router.EvaluateConnection(CUniqueID(m_network.nodes[edge.from].country,
                                                        m_stored[e].tile, m_stored[e].index),
                                              out));
                const int32_t expected = fixtures::ReferenceConnectionPrice(reference, edge);
                // The reference reports an impassable connection through a special price, the
                // router through `blocked`. The two have to agree first, and the cost is compared
                // only where the connection can be used.
                EXPECT_EQ(out.blocked, expected == fixtures::kReferenceImpassable) << "edge " << e;
                if (!out.blocked) {
                    EXPECT_EQ(out.cost, expected) << "edge " << e;
                }
                ++connections;
            }
            // Ferries and piggy-backs have been priced above and teleporters have no price to
            // compare here, so only links go on.
            if (edge.kind != fixtures::edgekind::Link) {
                continue;
            }
            RouterNodeCursor from(m_context, IdOf(m_network.nodes[edge.from]));
            const int32_t k = PositionAt(from, m_stored[e]);
            ASSERT_GE(k, 0);
            RouterLinkCursor link;
            bool along = false;
            ASSERT_TRUE(from.LinkAt(static_cast<uint8_t>(k), link, along));
            const rtg::LinkPriceInput input = rtg::LinkPriceInputOf(link, p.SpecialSegments());
            // FullLinkCost takes the direction as 0 along the link and 1 against it. Both are
            // priced, since a one-way can be passable in one and blocked in the other.
            for (const bool forward : {true, false}) {
                ASSERT_EQ(rtg::FullLinkCost(p, input, 0, forward ? 0 : 1, 0, 0),
                          fixtures::ReferenceLinkPrice(reference, edge, forward))
                    << "edge " << e;
                ++priced;
            }
        }
        // The counters start afresh for each parameter set, so the bound holds for either one:
        // more than 4000 links at two directions each.
        EXPECT_GT(priced, 8000);
        EXPECT_GT(connections, 0);
    }
}

} // namespace
