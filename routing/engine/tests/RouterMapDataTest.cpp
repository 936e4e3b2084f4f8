// Two routers in one process, each opened on a map of its own: the same three nodes, the direct
// link between the first two short on one map and long on the other. Each router routes on its
// own map, whichever was opened last and whatever the process-wide current map is.
#include "routing/engine/RouterImpl.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/tests/NodeWaypoint.h"
#include "testing/NetworkTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::CEngineRoute;
using rtg::CRouterImpl;

using routetests::NodeWaypoint;

// Nodes a and b on a row and c beside them; the links a-b (of the given length), a-c and c-b
// (900 m each), of class 4 in both directions.
GeneratedNetwork Triangle(uint32_t directLength) {
    constexpr int32_t kColumn = 4000;
    constexpr int32_t kRow = 1800;
    GeneratedNetwork net;
    const auto node = [&](int32_t x, int32_t y) {
        GeneratedNode n;
        n.country = 49;
        n.x = kColumn * 254 + x;
        n.y = kRow * 254 + y;
        n.tile = static_cast<uint32_t>(n.x / 254) << 16 | static_cast<uint32_t>(n.y / 254);
        for (const GeneratedNode& other : net.nodes) {
            n.index += other.tile == n.tile ? 1 : 0;
        }
        net.nodes.push_back(n);
    };
    const auto link = [&](uint32_t from, uint32_t to, uint32_t length) {
        fixtures::GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.networkClass = 4;
        e.category = 2;
        e.length = length;
        net.edges.push_back(e);
    };
    node(10, 100);
    node(200, 100);
    node(100, 200);
    link(0, 1, directLength);
    link(0, 2, 900);
    link(2, 1, 900);
    return net;
}

// One map: its routing files in a folder of the tree, opened as a routing map data set.
struct OpenedMap {
    OpenedMap(const TempTree& tree, const std::string& name, const GeneratedNetwork& network)
        : manager(Wide(tree / (name + ".ini"))) {
        Write(tree, name, network);
        opened = set.OpenCountryFiles(&manager, names, WideString(), true) == 0;
    }

    // Writes the network's routing files (the set is closed or not open yet).
    void Write(const TempTree& tree, const std::string& name, const GeneratedNetwork& network) {
        std::vector<fixtures::StoredEdge> stored;
        names.clear();
        for (const auto& file : fixtures::BuildRoutingFiles(network, stored)) {
            const std::string base = name + "c" + std::to_string(file.code);
            const std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            EXPECT_TRUE(
                WriteSectionFile(*manager.GetFileCache(), Wide(tree / (base + ".rtg")), sections));
            names.push_back(Wide(tree / base));
        }
    }

    CDataAccessManager_Impl manager;
    RtgMapData set{RtgMapData::modeRoutingOnly};
    std::vector<WideString> names;
    bool opened = false;
};

class RouterMapData : public ::testing::Test {
protected:
    void SetUp() override { RtgMapData::SetCurrent(nullptr); }
    void TearDown() override {
        m_short.Exit();
        m_long.Exit();
        RtgMapData::SetCurrent(nullptr);
    }

    // The route a to b of the router: its length (m) and node count, or -1 when it fails.
    static std::pair<int32_t, size_t> RouteAB(CRouterImpl& router, const GeneratedNetwork& net) {
        const rtg::Continuation none;
        CEngineRoute leg;
        if (router.Calc1To1Intern(none, NodeWaypoint(net.nodes[0], 0), none,
                                  NodeWaypoint(net.nodes[1], 2), leg, {}) != 0) {
            return {-1, 0};
        }
        return {leg.m_nTotalLength, leg.m_pNodeIDs.size()};
    }

    TempTree m_tree;
    // The maps outlive the routers that borrow them.
    std::unique_ptr<OpenedMap> m_shortMap;
    std::unique_ptr<OpenedMap> m_longMap;
    CRouterImpl m_short;
    CRouterImpl m_long;
};

TEST_F(RouterMapData, EachRouterRoutesOnItsOwnMap) {
    const GeneratedNetwork direct = Triangle(1000);
    const GeneratedNetwork detour = Triangle(5000);
    m_shortMap = std::make_unique<OpenedMap>(m_tree, "short", direct);
    m_longMap = std::make_unique<OpenedMap>(m_tree, "long", detour);
    OpenedMap& shortMap = *m_shortMap;
    OpenedMap& longMap = *m_longMap;
    ASSERT_TRUE(shortMap.opened && longMap.opened);
    ASSERT_EQ(m_short.Init(&shortMap.set), 0);
    ASSERT_EQ(m_long.Init(&longMap.set), 0);
    ASSERT_EQ(RtgMapData::Current(), &longMap.set); // the last router opened made its map current

    const std::pair<int32_t, size_t> straight{1000, 2};
    const std::pair<int32_t, size_t> around{1800, 3};
    EXPECT_EQ(RouteAB(m_short, direct), straight);
    EXPECT_EQ(RouteAB(m_long, detour), around);
    EXPECT_EQ(RouteAB(m_short, direct), straight);

    // Without a process-wide map each still routes on its own.
    RtgMapData::SetCurrent(nullptr);
    EXPECT_EQ(RouteAB(m_long, detour), around);
    EXPECT_EQ(RouteAB(m_short, direct), straight);
    EXPECT_EQ(RtgMapData::Current(), nullptr); // and leaves none behind

    // The other way round: the short map current, the long map's router still takes its own.
    RtgMapData::SetCurrent(&shortMap.set);
    EXPECT_EQ(RouteAB(m_long, detour), around);
    EXPECT_EQ(RtgMapData::Current(), &shortMap.set);
}

// The searches keep the tiles they decode with the map: closing the map and opening it again on
// changed files routes on the changed network, never on the tiles decoded before.
TEST_F(RouterMapData, ReopenedMapRoutesOnItsChangedNetwork) {
    const GeneratedNetwork direct = Triangle(1000);
    const GeneratedNetwork detour = Triangle(5000);
    m_shortMap = std::make_unique<OpenedMap>(m_tree, "map", direct);
    OpenedMap& map = *m_shortMap;
    ASSERT_TRUE(map.opened);
    ASSERT_EQ(m_short.Init(&map.set), 0);
    const std::pair<int32_t, size_t> straight{1000, 2};
    const std::pair<int32_t, size_t> around{1800, 3};
    ASSERT_EQ(RouteAB(m_short, direct), straight);
    ASSERT_EQ(RouteAB(m_short, direct), straight); // the second search reads the decoded tiles

    ASSERT_EQ(map.set.Close(), 0);
    map.Write(m_tree, "map", detour);
    ASSERT_EQ(map.set.OpenCountryFiles(&map.manager, map.names, WideString(), true), 0);
    EXPECT_EQ(RouteAB(m_short, detour), around);
    EXPECT_EQ(RouteAB(m_short, detour), around);

    // And back: the first network's files again give its route.
    ASSERT_EQ(map.set.Close(), 0);
    map.Write(m_tree, "map", direct);
    ASSERT_EQ(map.set.OpenCountryFiles(&map.manager, map.names, WideString(), true), 0);
    EXPECT_EQ(RouteAB(m_short, direct), straight);
}

// A router keeps its searches' tile records for its next search on the same map, and only
// there: initialised on another map with the same tiles, or on a map made anew where the last one
// was, it routes on that map's network.
TEST_F(RouterMapData, ARouterOnAnotherMapRoutesOnItsNetwork) {
    const GeneratedNetwork direct = Triangle(1000);
    const GeneratedNetwork detour = Triangle(5000);
    m_shortMap = std::make_unique<OpenedMap>(m_tree, "short", direct);
    m_longMap = std::make_unique<OpenedMap>(m_tree, "long", detour);
    ASSERT_TRUE(m_shortMap->opened && m_longMap->opened);
    const std::pair<int32_t, size_t> straight{1000, 2};
    const std::pair<int32_t, size_t> around{1800, 3};
    ASSERT_EQ(m_short.Init(&m_shortMap->set), 0);
    ASSERT_EQ(RouteAB(m_short, direct), straight);
    ASSERT_EQ(RouteAB(m_short, direct), straight);
    ASSERT_EQ(m_short.Init(&m_longMap->set), 0);
    EXPECT_EQ(RouteAB(m_short, detour), around);
    ASSERT_EQ(m_short.Init(&m_shortMap->set), 0);
    EXPECT_EQ(RouteAB(m_short, direct), straight);

    // The short map given up and another one made in its place, on other files.
    m_short.Exit();
    m_shortMap.reset();
    m_shortMap = std::make_unique<OpenedMap>(m_tree, "again", detour);
    ASSERT_TRUE(m_shortMap->opened);
    ASSERT_EQ(m_short.Init(&m_shortMap->set), 0);
    EXPECT_EQ(RouteAB(m_short, detour), around);
}

} // namespace
