// The matrix memo's tile numbers (in the order met, one per tile, told whether new, emptied with
// a new fingerprint, given anew in map order at a row's start with every record following its tile)
// and its check that a replay takes no new relaxation.

#include "routing/engine/search/memo/ExpansionMemo.h"
#include "platform/base/Check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using rtg::ExpansionMemo;
using rtg::TileKey;

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

TEST(ExpansionMemo, NumbersTilesInTheOrderMet) {
    ExpansionMemo memo;
    const ExpansionMemo::Fingerprint fingerprint{1, &memo, 0};
    memo.BeginRow(fingerprint);
    // Neighbours in one region and across its edges, the same tile in two countries, and tiles
    // far apart: many more regions than the grid's first table holds.
    std::vector<TileKey> tiles = {{0, Tile(15, 15)}, {0, Tile(16, 15)}, {0, Tile(15, 16)},
                                  {1, Tile(15, 15)}, {0, Tile(0, 0)},   {2, Tile(0xFFFF, 0xFFFF)}};
    for (uint32_t i = 0; i < 500; ++i) {
        tiles.push_back({static_cast<uint16_t>(i % 3), Tile(37 * i, 1000 + 16 * i)});
    }
    // Whether a tile was numbered by the call itself: a recording search reads a new tile's
    // fresh run size then, and only then.
    bool made = false;
    for (uint32_t n = 0; n < tiles.size(); ++n) {
        ASSERT_EQ(memo.TileOf(tiles[n], made), n);
        EXPECT_TRUE(made) << n;
    }
    for (uint32_t n = 0; n < tiles.size(); ++n) {
        ASSERT_EQ(memo.TileOf(tiles[n], made), n) << "met again";
        EXPECT_FALSE(made) << n;
        EXPECT_EQ(memo.KeyOf(n), tiles[n]);
    }
    // A row of the same calculation keeps every tile, perhaps under another number; another
    // calculation starts afresh.
    memo.BeginRow(fingerprint);
    std::vector<bool> numbered(tiles.size(), false);
    for (const TileKey& key : tiles) {
        const uint32_t n = memo.TileOf(key, made);
        ASSERT_LT(n, tiles.size());
        EXPECT_FALSE(made) << n;
        EXPECT_FALSE(numbered[n]) << n;
        numbered[n] = true;
        EXPECT_EQ(memo.KeyOf(n), key);
    }
    memo.BeginRow({2, &memo, 0});
    EXPECT_EQ(memo.TileOf(tiles[3], made), 0U);
    EXPECT_TRUE(made);
    EXPECT_EQ(memo.TileOf(tiles[0]), 1U);
    EXPECT_EQ(memo.TileOf(tiles[3], made), 0U);
    EXPECT_FALSE(made);
    memo.Forget();
    memo.BeginRow(fingerprint);
    EXPECT_EQ(memo.TileOf(tiles[5]), 0U);
}

// The node entries of many tiles set in a scattered order, each tile's nodes growing while
// other tiles grow after it, read back as set (nodes never set read as unknown), across rows'
// starts (kept in the order met, as a router's leg record is); a row's start forgets the runs
// the last row set, whether it set few or most of them.
TEST(ExpansionMemo, NodeEntriesAndRowRunsOfManyTiles) {
    ExpansionMemo memo;
    const ExpansionMemo::Fingerprint fingerprint{1, &memo, 0};
    memo.SetRowsAhead(0);
    memo.BeginRow(fingerprint);
    std::vector<TileKey> keys;
    for (uint32_t i = 0; i < 300; ++i) {
        keys.push_back({static_cast<uint16_t>(i % 2), Tile(7 * i, 3 * i)});
        ASSERT_EQ(memo.TileOf(keys.back()), i);
    }
    std::mt19937 random(7);
    // What each tile's nodes were given, by the tile's number.
    constexpr uint16_t kNodes = 3000;
    std::vector<std::vector<uint32_t>> set(keys.size(), std::vector<uint32_t>(kNodes, 0U));
    for (uint32_t n = 0; n < 5000; ++n) {
        const uint32_t tile = random() % keys.size();
        // Mostly small node numbers, now and then a large one.
        const auto node = static_cast<uint16_t>(n % 50 == 0 ? random() % kNodes : random() % 6);
        memo.SetNodeEntry(tile, node, n + 1);
        set[tile][node] = n + 1;
    }
    const auto check = [&] {
        for (uint32_t tile = 0; tile < keys.size(); ++tile) {
            ASSERT_EQ(memo.TileOf(keys[tile]), tile);
            for (uint16_t node = 0; node < kNodes; ++node) {
                ASSERT_EQ(memo.NodeEntry(tile, node), set[tile][node]) << tile << " node " << node;
            }
        }
    };
    check();
    // Runs of a few tiles, then of every tile: the next row starts with none.
    for (const uint32_t touched : {3U, 300U}) {
        for (uint32_t tile = 0; tile < touched; ++tile) {
            memo.SetRowRun(tile, 100 + tile);
        }
        memo.BeginRow(fingerprint);
        for (uint32_t tile = 0; tile < keys.size(); ++tile) {
            ASSERT_EQ(memo.RowRun(tile), 0U) << tile;
        }
    }
    check();
}

// Tiles met in a scattered order over two countries, each with a node expansion, a chain walk
// and a fresh run size naming tiles, and relaxations naming the expansion of the node they reach
// or the chain walk on from it: a row's start numbers the tiles and places the expansions in map
// order, and every record still names the tile, the expansion and the walk it named before.
TEST(ExpansionMemo, ARowOrdersTilesAndExpansionsInMapOrderAndTheRecordsFollowThem) {
    using Relaxation = ExpansionMemo::Relaxation;
    using ChainStep = ExpansionMemo::ChainStep;
    ExpansionMemo memo;
    const ExpansionMemo::Fingerprint fingerprint{1, &memo, 0};
    memo.BeginRow(fingerprint);
    // 16 x 16 tiles from column 30 and row 60 (across grid regions) in both countries, met in
    // the order of multiples of 97 modulo 512.
    std::vector<TileKey> tiles;
    for (uint32_t i = 0; i < 512; ++i) {
        const uint32_t k = (97 * i) % 512;
        tiles.push_back({static_cast<uint16_t>(k / 256), Tile(30 + k % 16, 60 + (k / 16) % 16)});
    }
    struct Recorded {
        uint32_t entry;
        uint32_t chain;
    };
    // An expansion that no node names, which a row's start drops.
    memo.BeginNode();
    Relaxation unnamed;
    unnamed.tile = memo.TileOf(tiles[0]);
    memo.Add(unnamed);
    memo.EndNode();
    std::vector<Recorded> recorded;
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        const TileKey& near = tiles[(i + 1) % tiles.size()];
        const TileKey& far = tiles[(i * 7 + 3) % tiles.size()];
        const uint32_t chain = memo.BeginChain();
        ChainStep step;
        step.tile = memo.TileOf(far);
        step.node = static_cast<uint16_t>((i * 7 + 3) % tiles.size() % 3);
        memo.AddStep(step);
        ChainStep unlisted;
        unlisted.tile = memo.TileOf(near);
        unlisted.flags = ChainStep::kEndsUnlisted;
        memo.AddStep(unlisted);
        ChainStep ends;
        ends.flags = ChainStep::kEndsBefore;
        memo.AddStep(ends);
        memo.BeginNode();
        Relaxation a;
        a.tile = memo.TileOf(near);
        a.node = 1;
        a.flags = Relaxation::kPasses;
        a.chain = chain;
        memo.Add(a);
        Relaxation b;
        b.tile = memo.TileOf(far);
        b.node = static_cast<uint16_t>((i * 7 + 3) % tiles.size() % 3);
        memo.Add(b);
        const uint32_t entry = memo.EndNode();
        memo.SetNodeEntry(memo.TileOf(tiles[i]), static_cast<uint16_t>(i % 3), entry);
        memo.SetFreshRunSize(memo.TileOf(tiles[i]), i + 1);
        recorded.push_back({entry, chain});
    }
    // The first relaxation of each passes the search on along its chain, the second names the
    // expansion of the node it reaches (the far tile's).
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        memo.Expansion(recorded[i].entry)[1].target = recorded[(i * 7 + 3) % tiles.size()].entry;
    }
    // The first step of each walk names the expansion of the node it reaches (the far tile's).
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        memo.Chain(recorded[i].chain)->target = recorded[(i * 7 + 3) % tiles.size()].entry;
    }
    // A node without relaxations, whose mark names no tile.
    memo.BeginNode();
    const uint32_t none = memo.EndNode();
    memo.SetNodeEntry(memo.TileOf(tiles[5]), 7, none);
    const size_t relaxations = 1 + 2 * tiles.size() + 1;
    // With too few rows ahead to gain from it, nothing moves.
    memo.SetRowsAhead(ExpansionMemo::kFewestRowsToOrder - 1);
    memo.BeginRow(fingerprint);
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        ASSERT_EQ(memo.NodeEntry(memo.TileOf(tiles[i]), static_cast<uint16_t>(i % 3)),
                  recorded[i].entry);
    }
    memo.SetRowsAhead(ExpansionMemo::kFewestRowsToOrder);
    memo.BeginRow(fingerprint);
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        const TileKey& near = tiles[(i + 1) % tiles.size()];
        const TileKey& far = tiles[(i * 7 + 3) % tiles.size()];
        const uint32_t tile = memo.TileOf(tiles[i]);
        ASSERT_EQ(memo.KeyOf(tile), tiles[i]);
        const uint32_t entry = memo.NodeEntry(tile, static_cast<uint16_t>(i % 3));
        ASSERT_NE(entry, ExpansionMemo::kUnknown);
        ASSERT_LE(entry + 1, relaxations - 1) << "the unnamed expansion is gone";
        entries.push_back(entry);
        EXPECT_EQ(memo.NodeEntry(tile, static_cast<uint16_t>(i % 3 + 1)), ExpansionMemo::kUnknown);
        EXPECT_EQ(memo.FreshRunSize(tile), i + 1);
        EXPECT_EQ(memo.RowRun(tile), 0U);
        const ExpansionMemo::KeptRelaxation* r = memo.Expansion(entry);
        EXPECT_EQ(memo.KeyOf(r[0].tile), near);
        EXPECT_EQ(r[0].node, 1U);
        EXPECT_EQ(r[0].chain, recorded[i].chain) << "a walk is no expansion to renumber";
        EXPECT_EQ(r[0].flags & Relaxation::kLast, 0);
        EXPECT_EQ(memo.KeyOf(r[1].tile), far);
        EXPECT_EQ(r[1].target,
                  memo.NodeEntry(memo.TileOf(far),
                                 static_cast<uint16_t>((i * 7 + 3) % tiles.size() % 3)));
        EXPECT_NE(r[1].flags & Relaxation::kLast, 0);
        const ChainStep* step = memo.Chain(recorded[i].chain);
        EXPECT_EQ(memo.KeyOf(step[0].tile), far);
        EXPECT_EQ(step[0].target, memo.NodeEntry(step[0].tile, step[0].node));
        EXPECT_EQ(memo.KeyOf(step[1].tile), near);
        EXPECT_EQ(step[2].flags, ChainStep::kEndsBefore);
        EXPECT_EQ(step[2].tile, 0U);
    }
    const uint32_t moved = memo.NodeEntry(memo.TileOf(tiles[5]), 7);
    ASSERT_NE(moved, ExpansionMemo::kUnknown);
    EXPECT_EQ(memo.Expansion(moved)->flags, Relaxation::kNone | Relaxation::kLast);
    EXPECT_EQ(memo.Expansion(moved)->tile, 0U);
    // The expansions lie in the order of their tiles' numbers.
    std::vector<std::pair<uint32_t, uint32_t>> byTile;
    for (uint32_t i = 0; i < tiles.size(); ++i) {
        byTile.emplace_back(memo.TileOf(tiles[i]), entries[i]);
    }
    std::sort(byTile.begin(), byTile.end());
    for (size_t k = 1; k < byTile.size(); ++k) {
        EXPECT_LT(byTile[k - 1].second, byTile[k].second) << k;
    }
    // Map order: country 0 before country 1, and the four tiles of every aligned 2 x 2 block of
    // one country one after the other.
    for (uint16_t country = 0; country < 2; ++country) {
        for (uint32_t column = 30; column < 46; column += 2) {
            for (uint32_t row = 60; row < 76; row += 2) {
                SCOPED_TRACE(testing::Message() << country << " " << column << " " << row);
                const uint32_t first = memo.TileOf({country, Tile(column, row)});
                EXPECT_EQ(first % 4, 0U);
                EXPECT_EQ(first / 256, country);
                EXPECT_EQ(memo.TileOf({country, Tile(column, row + 1)}), first + 1);
                EXPECT_EQ(memo.TileOf({country, Tile(column + 1, row)}), first + 2);
                EXPECT_EQ(memo.TileOf({country, Tile(column + 1, row + 1)}), first + 3);
            }
        }
    }
}

// The memo keeps a relaxation in fewer bits than the recording search writes it: every field
// reads back as written up to its limit, and a node with one relaxation past a limit is left
// unrecorded (expanded fully every time) while the nodes around it are kept.
TEST(ExpansionMemo, KeepsRelaxationsToTheirLimitsAndNoNodeBeyondThem) {
    using Relaxation = ExpansionMemo::Relaxation;
    using Kept = ExpansionMemo::KeptRelaxation;
    ExpansionMemo memo;
    memo.BeginRow({1, &memo, 0});
    Relaxation most;
    most.cost = (1 << 29) - 1; // the largest cost a label takes
    most.timeMs = static_cast<int32_t>(Kept::kMostTimeMs);
    most.tile = ExpansionMemo::kMostTiles - 1;
    most.target = UINT32_MAX - 1;
    most.node = UINT16_MAX;
    most.reference = UINT16_MAX;
    most.link = Kept::kMostLink;
    most.length = UINT16_MAX;
    most.country = Kept::kMostCountry;
    most.offset = Kept::kMostOffset;
    most.flags = Relaxation::kListed | Relaxation::kRestricted | Relaxation::kCounts |
                 Relaxation::kAgainst | Relaxation::kPassesUnknown;
    Relaxation passing = most;
    passing.flags = Relaxation::kListed | Relaxation::kPasses;
    passing.chain = ExpansionMemo::kChainNotRecorded;
    passing.target = 5; // not kept: a passing relaxation keeps its chain
    Relaxation least;
    least.cost = 0;
    least.timeMs = 0;
    const std::vector<Relaxation> written = {most, passing, least};
    const auto kept = [](const Kept& k) {
        return std::vector<uint64_t>{static_cast<uint64_t>(k.cost),
                                     k.timeMs,
                                     k.tile,
                                     k.target,
                                     k.node,
                                     k.reference,
                                     k.link,
                                     k.length,
                                     k.country,
                                     k.offset,
                                     k.flags & ~uint64_t{Relaxation::kLast}};
    };
    const auto wide = [](const Relaxation& r) {
        const uint32_t next = (r.flags & Relaxation::kPasses) != 0 ? r.chain : r.target;
        return std::vector<uint64_t>{static_cast<uint64_t>(r.cost),
                                     static_cast<uint64_t>(r.timeMs),
                                     r.tile,
                                     next,
                                     r.node,
                                     r.reference,
                                     r.link,
                                     r.length,
                                     r.country,
                                     r.offset,
                                     r.flags};
    };
    const auto record = [&](const std::vector<Relaxation>& relaxations) {
        memo.BeginNode();
        for (const Relaxation& r : relaxations) {
            memo.Add(r);
        }
        return memo.EndNode();
    };
    const uint32_t first = record(written);
    ASSERT_NE(first, ExpansionMemo::kNotRecorded);
    struct Past {
        const char* field;
        void (*set)(Relaxation&);
    };
    const Past pasts[] = {
        {"time", [](Relaxation& r) { r.timeMs = static_cast<int32_t>(Kept::kMostTimeMs) + 1; }},
        {"negative time", [](Relaxation& r) { r.timeMs = -1; }},
        {"country", [](Relaxation& r) { r.country = Kept::kMostCountry + 1; }},
        {"link", [](Relaxation& r) { r.link = Kept::kMostLink + 1; }},
        {"offset", [](Relaxation& r) { r.offset = Kept::kMostOffset + 1; }},
        {"tile", [](Relaxation& r) { r.tile = ExpansionMemo::kMostTiles; }},
    };
    std::vector<uint32_t> after;
    for (const Past& past : pasts) {
        SCOPED_TRACE(past.field);
        const size_t bytes = memo.RecordedBytes();
        Relaxation r = least;
        past.set(r);
        EXPECT_EQ(record({most, r, least}), ExpansionMemo::kNotRecorded);
        EXPECT_EQ(memo.RecordedBytes(), bytes) << "nothing of the node kept";
        after.push_back(record({least}));
        EXPECT_NE(after.back(), ExpansionMemo::kNotRecorded);
    }
    const Kept* k = memo.Expansion(first);
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept(k[i]), wide(written[i]));
        EXPECT_EQ((k[i].flags & Relaxation::kLast) != 0, i + 1 == written.size());
    }
    for (const uint32_t entry : after) {
        EXPECT_EQ(kept(*memo.Expansion(entry)), wide(least));
    }
    // Only kept relaxations take bytes: the three, then one for each node after a refused one.
    EXPECT_EQ(memo.RecordedBytes(), (written.size() + after.size()) * sizeof(Kept));
}

// A router's record holds back one growth of each of its tables from what it may record in a
// search: numbering a tile or giving a node an entry never adds more room than TableGrowth said
// just before, through small tables and large ones (past the size where they grow by an eighth)
// and across many grid regions.
TEST(ExpansionMemo, ATableGrowsByNoMoreThanItsNextGrowth) {
    for (const size_t bound : {ExpansionMemo::kMostRecordedBytes, size_t{1} << 20}) {
        SCOPED_TRACE(bound);
        ExpansionMemo memo;
        memo.SetMostRecordedBytes(bound);
        memo.BeginRow({1, &memo, 0});
        size_t grew = 0;
        for (uint32_t i = 0; i < 3 * ExpansionMemo::kLargeTable; ++i) {
            SCOPED_TRACE(i);
            // Tiles across 48 regions of 16 x 16, met region by region.
            const TileKey key{static_cast<uint16_t>(i % 2),
                              Tile(16 * (i / 256) + i % 16, i / 16 % 16)};
            size_t before = memo.MemoryBytes();
            size_t growth = memo.TableGrowth();
            const uint32_t tile = memo.TileOf(key);
            ASSERT_LE(memo.MemoryBytes(), before + growth);
            grew += memo.MemoryBytes() > before ? 1 : 0;
            before = memo.MemoryBytes();
            growth = memo.TableGrowth();
            memo.SetNodeEntry(tile, static_cast<uint16_t>(i % 5), i + 1);
            ASSERT_LE(memo.MemoryBytes(), before + growth);
            grew += memo.MemoryBytes() > before ? 1 : 0;
        }
        EXPECT_GT(grew, 20U) << "the tables grew";
    }
}

TEST(ExpansionMemoDeathTest, AReplayTakesNoNewRelaxation) {
    if constexpr (!platform::base::kChecks) {
        GTEST_SKIP() << "checks are not compiled in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExpansionMemo memo;
    memo.BeginRow({1, &memo, 0});
    memo.BeginNode();
    memo.Add({});
    const uint32_t entry = memo.EndNode();
    ASSERT_EQ(entry, 1U);
    {
        // Adding while no replay runs is the recording's own way.
        const ExpansionMemo::Replay replay(memo);
        EXPECT_DEATH(memo.Add({}), "ExpansionMemo.h:[0-9]+: check failed: m_Replays.None\\(\\)");
    }
    memo.BeginNode();
    memo.Add({});
    EXPECT_EQ(memo.EndNode(), 2U);
}

} // namespace
