// The matrix memo's tile numbers (in the order met, one per tile, emptied with a new
// fingerprint) and its check that a replay takes no new relaxation.

#include "routing/engine/search/MatrixExpansionMemo.h"
#include "platform/base/Check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rtg::MatrixExpansionMemo;
using rtg::TileKey;

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

TEST(MatrixExpansionMemo, NumbersTilesInTheOrderMet) {
    MatrixExpansionMemo memo;
    const MatrixExpansionMemo::Fingerprint fingerprint{1, &memo, 0};
    memo.BeginRow(fingerprint);
    // Neighbours in one region and across its edges, the same tile in two countries, and tiles
    // far apart: many more regions than the grid's first table holds.
    std::vector<TileKey> tiles = {{0, Tile(15, 15)}, {0, Tile(16, 15)}, {0, Tile(15, 16)},
                                  {1, Tile(15, 15)}, {0, Tile(0, 0)},   {2, Tile(0xFFFF, 0xFFFF)}};
    for (uint32_t i = 0; i < 500; ++i) {
        tiles.push_back({static_cast<uint16_t>(i % 3), Tile(37 * i, 1000 + 16 * i)});
    }
    for (uint32_t n = 0; n < tiles.size(); ++n) {
        ASSERT_EQ(memo.TileOf(tiles[n]), n);
    }
    for (uint32_t n = 0; n < tiles.size(); ++n) {
        ASSERT_EQ(memo.TileOf(tiles[n]), n) << "met again";
        EXPECT_EQ(memo.KeyOf(n), tiles[n]);
    }
    // A row of the same calculation keeps the numbers; another calculation starts afresh.
    memo.BeginRow(fingerprint);
    EXPECT_EQ(memo.TileOf(tiles[3]), 3U);
    memo.BeginRow({2, &memo, 0});
    EXPECT_EQ(memo.TileOf(tiles[3]), 0U);
    EXPECT_EQ(memo.TileOf(tiles[0]), 1U);
    memo.Forget();
    memo.BeginRow(fingerprint);
    EXPECT_EQ(memo.TileOf(tiles[5]), 0U);
}

TEST(MatrixExpansionMemoDeathTest, AReplayTakesNoNewRelaxation) {
    if constexpr (!platform::base::kChecks) {
        GTEST_SKIP() << "checks are not compiled in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MatrixExpansionMemo memo;
    memo.BeginRow({1, &memo, 0});
    memo.BeginNode();
    memo.Add({});
    const uint32_t entry = memo.EndNode();
    ASSERT_EQ(entry, 1U);
    {
        // Adding while no replay runs is the recording's own way.
        const MatrixExpansionMemo::Replay replay(memo);
        EXPECT_DEATH(memo.Add({}),
                     "MatrixExpansionMemo.h:[0-9]+: check failed: m_Replays.None\\(\\)");
    }
    memo.BeginNode();
    memo.Add({});
    EXPECT_EQ(memo.EndNode(), 2U);
}

} // namespace
