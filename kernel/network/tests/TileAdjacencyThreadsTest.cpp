// Threads offering the same tiles to one store at once: each tile gets one block, the one
// every thread is handed.
#include "kernel/network/TileAdjacency.h"
#include "testing/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using fixtures::LinkReference;

struct Attached {
    std::vector<uint8_t> bytes;
    NetworkTileRecord record;

    explicit Attached(const fixtures::NetworkRecord& description)
        : bytes(fixtures::BuildNetworkRecord(description)) {
        EXPECT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    }
};

// Three nodes; a short link, a long one and a long one without its entry; a ferry at node 1.
fixtures::NetworkRecord Sample() {
    fixtures::NetworkRecord r;
    r.nodes = {{.references = {LinkReference(0), LinkReference(1)}},
               {.references = {LinkReference(0), LinkReference(2), LinkReference(1)}},
               {.references = {LinkReference(2)}}};
    r.links = {{.nodeA = 0, .nodeB = 1, .networkClass = 3, .toll = true, .length = 100},
               {.stepA = 1, .nodeA = 1, .nodeB = 0, .length = 50000},
               {.nodeA = 1, .stepB = 3, .nodeB = 2, .length = 2047, .noLongEntry = true}};
    r.teleporters = {{.startNode = 1, .charged = true}};
    return r;
}

TEST(TileAdjacency, ThreadsOfferingOneTileShareOneBlock) {
    const Attached a(Sample());
    TileAdjacencyStore store;
    constexpr int kThreads = 4;
    constexpr uint32_t kTiles = 64;
    std::vector<std::vector<const TileAdjacency*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t tile = 0; tile < kTiles; ++tile) {
                // Tiles 32 columns apart fall into different blocks of the grid.
                seen[t].push_back(store.Offer(1, (tile * 32) << 16 | tile, {}, a.record));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store.Tiles(), kTiles);
    for (uint32_t tile = 0; tile < kTiles; ++tile) {
        const TileAdjacency* block = store.Find(1, (tile * 32) << 16 | tile);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Tile(), (tile * 32) << 16 | tile);
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][tile], block);
        }
    }
}

} // namespace
