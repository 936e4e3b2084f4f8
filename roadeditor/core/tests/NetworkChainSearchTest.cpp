/*
 * Checks that a search started from one snippet of a road returns the whole chain of edges up to
 * the next junctions or road ends. The fixture draws a map as text, builds it into a scratch
 * folder, opens it as routing data and hands it to the search. Tests then name snippets by the
 * letters of the drawing and compare the chain with edges made from the same letters. Two tests
 * replace the map, one with damaged links and one with random networks, and put the fixture's set
 * back before their own set is destroyed.
 */
#include "roadeditor/core/NetworkChainSearch.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A road abcd across the tile border between b and c (the builder cuts it there, so the cut
// point is a node too), a road fh between two junctions, and a ring pqrs of pass-through nodes.
const char* const kSketch = R"(map:
  a-------b-----------c-------d

  i--f-------h--j  p----q
     |       |     |    |
     k       m     s----r
ways:
  abcd "Lange Straße" class=local
  ifhj "Querweg" class=local
  fk "Nordweg" class=local
  hm "Südweg" class=local
  pqrsp "Ring" class=local
countries:
  276 "Germany" deu columns=0-40
)";

// Node passes these same options to GridPosition. A map built with another origin than the one
// used there would put the nodes in other tiles than the tests ask for.
constexpr mapfixture::BuildOptions kOptions{
    .originColumn = 16384, .originRow = 16384, .markPassThroughNodes = true};

class NetworkChainSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        // The manager has to exist before the map is built, because BuildMap works with its file
        // cache. The same manager then opens the finished files.
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_folder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(kSketch);
        mapfixture::BuildMap(m_sketch, m_folder.Path() + "/", *m_manager->GetFileCache(), kOptions);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_folder.Path() + "/").c_str())), 0);
        m_search.SetMapData(m_set.get());
    }

    // A node of the drawing as the routing data holds it.
    UniqueGeoID Node(char id) const {
        // Letters are looked up in m_sketch, so a test that builds another map must store its
        // sketch there first. FindNode's result is used unchecked: the letter must occur in the
        // drawing.
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return At(x, y);
    }
    static UniqueGeoID At(int32_t x, int32_t y) {
        // A tile is 254 units wide and high. An x of 16384 * 254 + 10 gives column 16384 and
        // offset 10; the column goes into the upper 16 bits of the tile number and the row into
        // the lower 16.
        const auto column = static_cast<uint32_t>(x / 254);
        const auto row = static_cast<uint32_t>(y / 254);
        return UniqueGeoID(276, column << 16 | row, static_cast<uint8_t>(x % 254),
                           static_cast<uint8_t>(y % 254), 0);
    }
    // The snippet from node a to node b, both given in a's tile.
    static CUniqueEdge Snippet(const UniqueGeoID& a, const UniqueGeoID& b) {
        // One tile number serves both ends, so b may lie in a's tile or, at x 0, in the tile to
        // its right. Other neighbours cannot be written in this form.
        CUniqueEdge edge;
        edge.dataSetId = 276;
        edge.tileNumber = a.tileNumber;
        edge.from = a.offset;
        edge.to = b.offset;
        if (b.tileNumber != a.tileNumber) {
            // b lies in the next tile in x at x 0: named from a's tile as x 254.
            edge.to.x = static_cast<uint8_t>(b.offset.x + 254);
        }
        return edge;
    }
    static CUniqueEdge Edge(const UniqueGeoID& a, const UniqueGeoID& b) {
        // The expected edges are normalized before they are compared with what Search hands out,
        // since the comparison looks at the stored form of an edge.
        CUniqueEdge edge = MakeEdgeBetweenNodes(a, b);
        edge.Normalize();
        return edge;
    }
    std::vector<CUniqueEdge> Chain(const CUniqueEdge& snippet, int32_t expected = 0) {
        std::vector<CUniqueEdge> edges;
        // The start value 99 lies beyond the chains drawn here, so a search that leaves the index
        // unset is noticed. The index must name the smallest edge; min_element takes the first of
        // equal ones, which matters where the damaged map yields the same edge twice.
        uint32_t least = 99;
        EXPECT_EQ(m_search.Search(snippet, edges, least, nullptr), expected);
        if (!edges.empty()) {
            const auto minimum = std::min_element(edges.begin(), edges.end());
            EXPECT_EQ(least, static_cast<uint32_t>(minimum - edges.begin()));
        }
        return edges;
    }

    // Members are destroyed from the last to the first: the search goes before the set it points
    // to, the set before its manager, and the folder with the files goes last.
    ScratchFolder m_folder{"chainsearch"};
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    std::unique_ptr<RtgMapData> m_set;
    NetworkChainSearch m_search;
};

} // namespace

TEST_F(NetworkChainSearchTest, RoadOfPassThroughNodesGivesItsEdgesInRoadOrder) {
    const UniqueGeoID a = Node('a'), b = Node('b'), c = Node('c'), d = Node('d');
    // The cut point on the tile border, at x 0 of c's tile.
    const UniqueGeoID cut(276, c.tileNumber, 0, b.offset.y, 0);
    // The test depends on the border lying between b and c. There the three drawn links become
    // four edges: a to b, b to the cut, the cut to c, and c to d.
    ASSERT_NE(uint32_t{b.tileNumber}, uint32_t{c.tileNumber});
    const std::vector<CUniqueEdge> road{Edge(a, b), Edge(b, cut), Edge(cut, c), Edge(c, d)};
    const struct {
        const char* name;
        CUniqueEdge snippet;
    } cases[] = {
        {"first edge, link direction", Snippet(a, b)},
        {"first edge, against the link", Snippet(b, a)},
        {"edge to the border, named with offset 254", Snippet(b, cut)},
        {"edge after the border", Snippet(cut, c)},
        {"last edge, against the link", Snippet(d, c)},
    };
    // The starting edge and its direction must not show in the result: all the cases expect the
    // same four edges in the same order.
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.name);
        EXPECT_EQ(Chain(c2.snippet), road);
    }
}

TEST_F(NetworkChainSearchTest, SnippetBetweenJunctionsIsOneEdge) {
    // Both f and h join three links, so the chain cannot grow at either end.
    const UniqueGeoID f = Node('f'), h = Node('h');
    EXPECT_EQ(Chain(Snippet(f, h)), std::vector<CUniqueEdge>{Edge(f, h)});
    EXPECT_EQ(Chain(Snippet(h, f)), std::vector<CUniqueEdge>{Edge(f, h)});
}

TEST_F(NetworkChainSearchTest, RingEndsAndGivesEachEdgeOnce) {
    const UniqueGeoID p = Node('p'), q = Node('q'), r = Node('r'), s = Node('s');
    const std::vector<CUniqueEdge> edges = Chain(Snippet(p, q));
    ASSERT_EQ(edges.size(), 4U);
    // A ring has no natural first edge, so both sides are sorted and the order is left open. The
    // size check together with the comparison shows that no edge is missing or given twice.
    std::vector<CUniqueEdge> sorted = edges;
    std::sort(sorted.begin(), sorted.end());
    std::vector<CUniqueEdge> expected{Edge(p, q), Edge(q, r), Edge(r, s), Edge(s, p)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST_F(NetworkChainSearchTest, EndPointThatIsNoNodeHandsOutNothing) {
    const UniqueGeoID a = Node('a'), b = Node('b');
    UniqueGeoID off = b;
    // One unit to the right of b there is no node. The list and the index are filled beforehand to
    // show that a failed search leaves both as they were.
    off.offset.x = static_cast<uint8_t>(off.offset.x + 1);
    std::vector<CUniqueEdge> edges{Edge(a, b)};
    uint32_t least = 7;
    EXPECT_EQ(m_search.Search(Snippet(a, off), edges, least, nullptr), -6113);
    EXPECT_EQ(edges.size(), 1U);
    EXPECT_EQ(least, 7U);
    CUniqueEdge otherCountry = Snippet(a, b);
    // The offsets and the tile are right this time, but the map is drawn for country 276 only, so
    // the lookup has to fail on the data set.
    otherCountry.dataSetId = 40;
    EXPECT_EQ(m_search.Search(otherCountry, edges, least, nullptr), -6113);
}

namespace {

// Damaged routing data: a road abcde of pass-through nodes in one tile whose link de is
// rewritten to join d to c, and whose node c lists its link to d first. A walk from b comes to
// c, goes to d, takes the rewritten link back to c and from there the link to d again, round
// and round.
const char* const kLoopSketch = R"(map:
  a-b-c-d-e
ways:
  abcde "Schleife" class=local
countries:
  276 "Germany" deu columns=0-40
)";

// SendDBackToC is handed over as a plain function and cannot capture anything, so the test passes
// the offsets of c and d through these two variables. They must be set before BuildMap runs.
std::pair<uint8_t, uint8_t> g_loopC;
std::pair<uint8_t, uint8_t> g_loopD;

// Edits the record while the map is being built. It finds the links cd, de and bc by the nodes
// they join, turns de into a second link between d and c, and sets the order of c's references.
// The asserts end the edit if one of the three links is not found, since the indices start at
// links.size().
void SendDBackToC(uint32_t /*tile*/, const std::vector<std::pair<uint8_t, uint8_t>>& nodes,
                  fixtures::NetworkRecord& record) {
    const auto index = [&nodes](const std::pair<uint8_t, uint8_t>& at) {
        return static_cast<uint16_t>(std::find(nodes.begin(), nodes.end(), at) - nodes.begin());
    };
    const uint16_t c = index(g_loopC);
    const uint16_t d = index(g_loopD);
    const auto joins = [&record](size_t link, uint16_t node) {
        return record.links[link].nodeA == node || record.links[link].nodeB == node;
    };
    size_t cd = record.links.size();
    size_t de = record.links.size();
    size_t bc = record.links.size();
    for (size_t l = 0; l < record.links.size(); ++l) {
        // The link that joins both nodes has to be tested first. It also joins each of them singly
        // and would otherwise be taken for de or bc.
        if (joins(l, c) && joins(l, d)) {
            cd = l;
        } else if (joins(l, d)) {
            de = l;
        } else if (joins(l, c)) {
            bc = l;
        }
    }
    ASSERT_LT(cd, record.links.size());
    ASSERT_LT(de, record.links.size());
    ASSERT_LT(bc, record.links.size());
    // Of de, the end that is not d is replaced by c. Which end that is depends on how the link was
    // stored, so both are considered.
    fixtures::NetworkLink& link = record.links[de];
    (link.nodeA == d ? link.nodeB : link.nodeA) = c;
    // Node c keeps exactly two references and therefore still looks like a pass-through node. The
    // rewritten link is not among them, so a walk that arrives over it finds cd first.
    record.nodes[c].references = {fixtures::LinkReference(static_cast<uint16_t>(cd)),
                                  fixtures::LinkReference(static_cast<uint16_t>(bc))};
}

} // namespace

// The walk ends where it would take a link a second time: the damaged data give every link
// once, and the layer build that asks for the chain goes on.
TEST_F(NetworkChainSearchTest, DamagedLinkReferencesThatLeadRoundEndTheWalk) {
    ScratchFolder folder("chainsearch-loop");
    RtgMapData::SetCurrent(nullptr);
    auto manager = std::make_unique<CDataAccessManager_Impl>(
        WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
    m_sketch = mapfixture::ParseSketch(kLoopSketch);
    // Node already reads the new sketch here. The offsets have to be known before the build, which
    // calls the edit function.
    const UniqueGeoID c = Node('c');
    const UniqueGeoID d = Node('d');
    g_loopC = {c.offset.x, c.offset.y};
    g_loopD = {d.offset.x, d.offset.y};
    mapfixture::BuildOptions options = kOptions;
    options.editNetwork = &SendDBackToC;
    mapfixture::BuildMap(m_sketch, folder.Path() + "/", *manager->GetFileCache(), options);
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(manager.get(), WideString::FromUtf8((folder.Path() + "/").c_str())), 0);
    m_search.SetMapData(&set);
    const UniqueGeoID a = Node('a');
    const UniqueGeoID b = Node('b');
    std::vector<CUniqueEdge> edges = Chain(Snippet(a, b));
    std::sort(edges.begin(), edges.end());
    // Both cd and the rewritten de join c and d, so that edge is expected twice. Sorting leaves
    // the order of the walk open.
    std::vector<CUniqueEdge> expected{Edge(a, b), Edge(b, c), Edge(c, d), Edge(c, d)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(edges, expected);
    // The local set is destroyed at the end of the test, so the search must not go on pointing to
    // it.
    m_search.SetMapData(m_set.get());
}

namespace {

// A seeded random road network inside one tile: nodes at distinct places of a 16 x 8 grid and
// ways through random node sequences, no link drawn twice.
struct RandomNetwork {
    std::string sketch;
    std::vector<std::pair<char, char>> links; // in drawing direction
};

RandomNetwork MakeRandomNetwork(uint32_t seed) {
    // The same seed gives the same network, so a failure can be repeated. The unsigned arithmetic
    // wraps by design, and the upper 16 bits are used because the low bits of such a generator
    // repeat after short periods.
    uint32_t state = seed;
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245U + 12345U;
        return (state >> 16) % range;
    };
    const std::string ids = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    std::vector<std::string> rows(8, std::string(16, '-'));
    for (const char id : ids) {
        // Draws again until a free place is found. This ends, since 36 letters are spread over 128
        // places.
        for (;;) {
            const uint32_t column = next(16);
            const uint32_t row = next(8);
            if (rows[row][column] == '-') {
                rows[row][column] = id;
                break;
            }
        }
    }
    RandomNetwork network;
    std::string ways;
    std::set<std::pair<char, char>> used;
    for (int w = 0; w < 28; ++w) {
        std::string way(1, ids[next(static_cast<uint32_t>(ids.size()))]);
        // A way is meant to have 2 to 5 nodes. It ends early when the next node repeats or the
        // link is already used, and a way left with one node is dropped; it has added no link by
        // then.
        const uint32_t length = 2 + next(4);
        while (way.size() < length) {
            const char to = ids[next(static_cast<uint32_t>(ids.size()))];
            const char from = way.back();
            if (to == from || way.find(to) != std::string::npos ||
                used.count({std::min(from, to), std::max(from, to)}) != 0) {
                break;
            }
            used.insert({std::min(from, to), std::max(from, to)});
            network.links.emplace_back(from, to);
            way += to;
        }
        if (way.size() >= 2) {
            ways += "  " + way + " \"W" + std::to_string(w) + "\" class=local\n";
        }
    }
    network.sketch = "map:\n";
    for (const std::string& row : rows) {
        network.sketch += "  " + row + "\n";
    }
    network.sketch += "ways:\n" + ways + "countries:\n  276 \"Germany\" deu columns=0-40\n";
    return network;
}

// The chain of a link found by walking the links: away from end A while the node has two
// links (prepending), then away from end B (appending), stopping when a ring closes.
std::vector<std::pair<char, char>> NaiveChain(const std::vector<std::pair<char, char>>& links,
                                              size_t joining) {
    // Lists for each node the links that end there; a node with exactly two is one the chain
    // passes through.
    std::map<char, std::vector<size_t>> at;
    for (size_t i = 0; i < links.size(); ++i) {
        at[links[i].first].push_back(i);
        at[links[i].second].push_back(i);
    }
    std::deque<std::pair<char, char>> chain{links[joining]};
    // Returns true when the walk has come round to the joining link, and the second walk is then
    // left out, since it would add the same links again. For a ring pqrs and link pq the first
    // walk prepends sp, rs and qr and stops at q, which gives qr, rs, sp, pq.
    const auto walk = [&](char start, char stop, bool front) {
        char current = start;
        size_t arriving = joining;
        while (at[current].size() == 2) {
            const size_t link = at[current][0] == arriving ? at[current][1] : at[current][0];
            const char nextNode =
                links[link].first == current ? links[link].second : links[link].first;
            if (front) {
                chain.emplace_front(nextNode, current);
            } else {
                chain.emplace_back(current, nextNode);
            }
            if (nextNode == stop || nextNode == start) {
                return true;
            }
            current = nextNode;
            arriving = link;
        }
        return false;
    };
    if (!walk(links[joining].first, links[joining].second, true)) {
        walk(links[joining].second, links[joining].first, false);
    }
    return {chain.begin(), chain.end()};
}

} // namespace

TEST_F(NetworkChainSearchTest, EveryChainOfRandomNetworksEqualsTheNaiveWalk) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const RandomNetwork network = MakeRandomNetwork(seed);
        ScratchFolder folder("chainsearch-random");
        RtgMapData::SetCurrent(nullptr);
        auto manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(network.sketch);
        mapfixture::BuildMap(m_sketch, folder.Path() + "/", *manager->GetFileCache(), kOptions);
        RtgMapData set(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(set.Open(manager.get(), WideString::FromUtf8((folder.Path() + "/").c_str())), 0);
        m_search.SetMapData(&set);
        // Each link serves once as the starting snippet in both directions. The expected chain
        // follows the drawing direction of that link, and the reversed snippet must give the same
        // order.
        for (size_t i = 0; i < network.links.size(); ++i) {
            const auto [from, to] = network.links[i];
            std::vector<CUniqueEdge> expected;
            for (const auto& [u, v] : NaiveChain(network.links, i)) {
                expected.push_back(Edge(Node(u), Node(v)));
            }
            EXPECT_EQ(Chain(Snippet(Node(from), Node(to))), expected) << from << to;
            EXPECT_EQ(Chain(Snippet(Node(to), Node(from))), expected) << to << from;
        }
        // The set lives for one round of the loop only, so the search is pointed back to the
        // fixture's set before the round ends.
        m_search.SetMapData(m_set.get());
    }
}
