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

// Threads offering the tiles of one patch in different orders while asking each block for its
// neighbours: every neighbour a thread is given, and every one remembered afterwards, is the
// block a look-up of the stepped tile finds.
TEST(TileAdjacency, ThreadsAskingNeighboursAgreeWithTheLookUps) {
    const Attached a(Sample());
    TileAdjacencyStore store;
    constexpr int kThreads = 4;
    constexpr uint32_t kSide = 40; // across the grid's blocks of 32 tiles
    constexpr uint32_t kFirst = 10;
    auto tileAt = [](uint32_t column, uint32_t row) { return column << 16 | row; };
    auto stepped = [](uint32_t tile, uint8_t code, bool forward) {
        const uint32_t dx = code == 1 || code == 2 ? 1 : 0;
        const uint32_t dy = code == 2 || code == 3 ? 1 : 0;
        return forward ? tile + (dx << 16) + dy : tile - (dx << 16) - dy;
    };
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kSide * kSide; ++i) {
                const uint32_t k = t % 2 == 0 ? i : kSide * kSide - 1 - i;
                const uint32_t tile = tileAt(kFirst + k % kSide, kFirst + k / kSide);
                const TileAdjacency* block = store.Offer(3, tile, {}, a.record);
                if (block == nullptr) {
                    ++wrong[t];
                    continue;
                }
                for (const bool forward : {true, false}) {
                    for (uint8_t code = 1; code <= 3; ++code) {
                        const TileAdjacency* next = store.Neighbour(*block, code, forward);
                        if (next != nullptr &&
                            next != store.Find(3, stepped(tile, code, forward))) {
                            ++wrong[t];
                        }
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << t;
    }
    ASSERT_EQ(store.Tiles(), size_t{kSide} * kSide);
    std::vector<bool> numbered(store.Tiles(), false);
    for (uint32_t k = 0; k < kSide * kSide; ++k) {
        const uint32_t tile = tileAt(kFirst + k % kSide, kFirst + k / kSide);
        const TileAdjacency* block = store.Find(3, tile);
        ASSERT_NE(block, nullptr);
        ASSERT_LT(block->Number(), numbered.size());
        EXPECT_FALSE(numbered[block->Number()]) << "numbers are not shared";
        numbered[block->Number()] = true;
        for (const bool forward : {true, false}) {
            for (uint8_t code = 1; code <= 3; ++code) {
                EXPECT_EQ(store.Neighbour(*block, code, forward),
                          store.Find(3, stepped(tile, code, forward)))
                    << k << " " << int{code} << " " << forward;
            }
        }
    }
}

} // namespace
