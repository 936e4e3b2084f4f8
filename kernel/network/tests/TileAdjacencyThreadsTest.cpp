// Threads offering the same tiles to one store at once: each tile gets one block, the one
// every thread is handed.
#include "kernel/network/TileAdjacency.h"
#include "kernel/network/tests/NetworkRecordTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using netrecords::Attached;
using netrecords::Sample;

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
