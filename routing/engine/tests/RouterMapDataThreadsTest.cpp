// Routers on threads: two routers, each on a map data set of its own, search at the same time and
// each answers every leg as it does alone, whichever set is the process-wide current one; and a
// search made on one thread and let go on another leaves its router's tile records as a search
// on one thread does.
#include "routing/engine/tests/NodeLeg.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/TileRecordPool.h"
#include "routing/engine/tests/MultiThreadedProcess.h"
#include "testing/builders/GeneratedRoutingFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using routetests::MultiThreadedProcess;

using fixtures::GeneratedNetwork;
using routetests::NodeLeg;
using routetests::NodeWaypoint;
using routetests::RouteLeg;

// A router opened on a generated network of its own, with the legs it answers alone.
struct RoutedMap {
    RoutedMap(uint32_t seed, uint32_t nodes)
        : net(fixtures::GenerateRoadNetwork({.seed = seed, .nodeCount = nodes})), files(net) {}

    void Open() { ASSERT_EQ(router.Init(&files.Set()), 0); }
    // Legs between nodes spread over the network.
    std::vector<NodeLeg> Legs() {
        std::vector<NodeLeg> legs;
        const auto count = static_cast<uint32_t>(net.nodes.size());
        for (uint32_t k = 0; k < 12; ++k) {
            legs.push_back(RouteLeg(router, net, (k * 97) % count, (k * 389 + 211) % count));
        }
        return legs;
    }

    GeneratedNetwork net;
    rtgtest::GeneratedRoutingFiles files;
    rtg::CRouterImpl router;
};

TEST(RouterMapDataThreads, TwoRoutersOnTwoMapsSearchSideBySideAsEachDoesAlone) {
    const MultiThreadedProcess process;
    RoutedMap first(41, 2500);
    RoutedMap second(43, 3000);
    first.Open();
    second.Open();
    const std::vector<NodeLeg> firstAlone = first.Legs();
    const std::vector<NodeLeg> secondAlone = second.Legs();
    int found = 0;
    for (const NodeLeg& leg : firstAlone) {
        found += leg.result == 0 && leg.nodes.size() > 2 ? 1 : 0;
    }
    ASSERT_GT(found, 6) << "the legs cross the network";
    ASSERT_NE(firstAlone, secondAlone) << "the maps answer differently";

    // The first map is the current one: the second router still routes on its own.
    RtgMapData::SetCurrent(&first.files.Set());
    std::vector<NodeLeg> firstTogether[3];
    std::vector<NodeLeg> secondTogether[3];
    std::thread a([&] {
        for (std::vector<NodeLeg>& legs : firstTogether) {
            legs = first.Legs();
        }
    });
    std::thread b([&] {
        for (std::vector<NodeLeg>& legs : secondTogether) {
            legs = second.Legs();
        }
    });
    a.join();
    b.join();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(firstTogether[round], firstAlone);
        EXPECT_EQ(secondTogether[round], secondAlone);
    }
    RtgMapData::SetCurrent(nullptr);
    first.router.Exit();
    second.router.Exit();
}

// A search's tile records are its router's: a search made on one thread, whose cursor took a
// record of it, and that ends on another thread (a caller that hands its results over) leaves
// the router's records as a search that ends where it began, and the router answers as before.
TEST(RouterMapDataThreads, ASearchEndedOnAnotherThreadLeavesItsRoutersRecordsFree) {
    const MultiThreadedProcess process;
    RoutedMap map(47, 2500);
    map.Open();
    const std::vector<NodeLeg> before = map.Legs();
    rtg::TileRecordPool& pool = *map.router.Context().pool;
    ASSERT_FALSE(pool.Active());

    const rtg::Continuation none;
    const rtg::LinkCallback noCallback;
    const rtg::CalcInfo config = rtg::CalcInfo::ForMode(1);
    const CLinkDesc start = NodeWaypoint(map.net.nodes[0], 0);
    const CLinkDesc destination = NodeWaypoint(map.net.nodes[1], 2);
    struct Handed {
        std::unique_ptr<rtg::OneToOneSearch> search;
        std::unique_ptr<rtg::RouterNodeCursor> node;
    } handed;
    std::thread made([&] {
        handed.search = std::make_unique<rtg::OneToOneSearch>(
            map.router.Context(), map.router.Prices(), map.router.Scratch(), config, none, start,
            none, destination, noCallback, false);
        const fixtures::GeneratedNode& n = map.net.nodes[0];
        handed.node = std::make_unique<rtg::RouterNodeCursor>(
            map.router.Context(), CUniqueID(n.country, n.tile, n.index));
    });
    made.join();
    ASSERT_TRUE(handed.node->IsValid());
    EXPECT_TRUE(pool.Active()) << "the search's records are shared while it lives";
    EXPECT_NE(handed.node->Tile().Shared(), nullptr);
    std::thread ended([&] {
        handed.search.reset();
        handed.node.reset();
    });
    ended.join();
    EXPECT_FALSE(pool.Active());
    EXPECT_EQ(pool.Holders(), 0U);
    EXPECT_GT(pool.Size(), 0U) << "the records stay for the router's next search";
    EXPECT_EQ(map.Legs(), before);
    EXPECT_FALSE(pool.Active());
    map.router.Exit();
}

} // namespace
