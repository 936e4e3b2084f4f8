// The search hash tables: wrapping probes, keys that differ only in their country, the
// two-thirds growth rule, resets, iteration order and the prime sizes.

#include "routing/base/BlockHashTable.h"

#include <gtest/gtest.h>

namespace {

using rtg::BlockHashTable;
using rtg::ElementKey;
using rtg::HashOf;
using rtg::TileKey;

// The defaulted comparison lets a test check a stored value whole, so a lookup that mixes the
// halves of two entries fails.
struct Pair {
    int32_t a = 0;
    int32_t b = 0;
    bool operator==(const Pair&) const = default;
};

// The first tile number (searching upwards) whose hash in a table of size lands on target.
uint32_t TileHashingTo(uint32_t target, uint32_t size) {
    // The loop ends only on a match, so target has to be a value that HashOf can give for size.
    // The search runs with country 0; callers reuse the tile under other countries, which works
    // because the country does not change this hash.
    for (uint32_t tile = 0;; ++tile) {
        if (HashOf(TileKey{0, tile}, size) == target) {
            return tile;
        }
    }
}

TEST(BlockHashTable, ProbeWrapsFromLastSlotOfLastBlockToBlockZero) {
    // Size 7 in blocks of 4: two blocks, slot 3 of block 1 (position 7) lies past the size
    // but takes part in probing.
    BlockHashTable<TileKey, Pair> table;
    ASSERT_TRUE(table.Reset(7, 4));
    ASSERT_EQ(table.BlockCount(), 2);
    // Hash 6 is block 1, slot 2. The first key takes position 6, the second position 7, and the
    // third wraps to block 0, slot 0. Two entries held out of size 7 are below two thirds, so no
    // insert grows the table and moves them.
    const uint32_t tile = TileHashingTo(6, 7);
    const TileKey first{1, tile};
    const TileKey second{2, tile};
    const TileKey third{3, tile};
    ASSERT_TRUE(table.Insert(first, {1, 0}));
    ASSERT_TRUE(table.Insert(second, {2, 0}));
    ASSERT_TRUE(table.Insert(third, {3, 0}));
    int32_t block = 0;
    int32_t slot = 0;
    ASSERT_TRUE(table.FindSlot(third, block, slot));
    EXPECT_EQ(block, 0);
    EXPECT_EQ(slot, 0);
    Pair value;
    ASSERT_TRUE(table.Find(second, value));
    EXPECT_EQ(value, (Pair{2, 0}));
    EXPECT_FALSE(table.Find(TileKey{4, tile}, value));
    // A failed FindSlot still reports a place: the probe passes positions 6, 7 and 0 and stops at
    // the first free slot, block 0, slot 1.
    EXPECT_FALSE(table.FindSlot(TileKey{4, tile}, block, slot));
    EXPECT_EQ(block, 0);
    EXPECT_EQ(slot, 1);
}

TEST(BlockHashTable, CountryIndexTellsTileKeysApart) {
    BlockHashTable<TileKey, Pair> table;
    ASSERT_TRUE(table.Reset(49999, 50000));
    // The equal hashes are a precondition. If they differed, the two entries would never meet in
    // one probe and the country comparison would go untested.
    ASSERT_EQ(HashOf(TileKey{0, 0x00050007}, 49999), HashOf(TileKey{1, 0x00050007}, 49999));
    ASSERT_TRUE(table.Insert(TileKey{0, 0x00050007}, {10, 11}));
    ASSERT_TRUE(table.Insert(TileKey{1, 0x00050007}, {20, 21}));
    Pair value;
    ASSERT_TRUE(table.Find(TileKey{1, 0x00050007}, value));
    EXPECT_EQ(value, (Pair{20, 21}));
    ASSERT_TRUE(table.Update(TileKey{0, 0x00050007}, {12, 13}));
    ASSERT_TRUE(table.Find(TileKey{0, 0x00050007}, value));
    EXPECT_EQ(value, (Pair{12, 13}));
    // The absent country 2 probes past both entries with the same hash. Update must answer false
    // there and not overwrite or add one.
    EXPECT_FALSE(table.Update(TileKey{2, 0x00050007}, {1, 1}));
}

TEST(BlockHashTable, InsertRehashesAtTwoThirdsFull) {
    struct Case {
        int32_t held;
        int32_t sizeAfter;
        int32_t blocksAfter;
    };
    // The table grows when three times the held count reaches twice the size: 3 * 33332 = 99996
    // stays below 99998, while 3 * 33333 = 99999 does not. The new size is 2 * 49999 - 1 = 99997,
    // which needs a second block of 50000.
    for (const Case& c : {Case{33332, 49999, 1}, Case{33333, 99997, 2}}) {
        SCOPED_TRACE(c.held);
        BlockHashTable<ElementKey, int32_t> table;
        ASSERT_TRUE(table.Reset(49999, 50000));
        for (int32_t i = 0; i < c.held; ++i) {
            ASSERT_TRUE(table.Insert(
                ElementKey{0, static_cast<uint32_t>(i / 1000), static_cast<uint16_t>(i % 1000)},
                i));
        }
        // The fill itself must not have grown the table, since the rule looks at the count before
        // an insert. Only the insert that follows may change the size.
        ASSERT_EQ(table.Size(), 49999);
        ASSERT_TRUE(table.Insert(ElementKey{7, 0, 0}, -1));
        EXPECT_EQ(table.Size(), c.sizeAfter);
        EXPECT_EQ(table.BlockCount(), c.blocksAfter);
        EXPECT_EQ(table.Count(), c.held + 1);
        int32_t value = 0;
        // Key (33, 331) was stored with i = 33331, the last entry of the smaller case, so it
        // exists in both and shows that a rehash keeps old entries.
        ASSERT_TRUE(table.Find(ElementKey{0, 33, 331}, value));
        EXPECT_EQ(value, 33331);
        ASSERT_TRUE(table.Find(ElementKey{7, 0, 0}, value));
        EXPECT_EQ(value, -1);
    }
}

// The tile table of a search mixes its keys: over a search's consecutive tiles of two
// countries it grows at the same counts as a table on the identifiers' hash, across several
// blocks, and finds the same entries, while tiles it never held (another country, the next
// column) stay absent.
TEST(BlockHashTable, AMixingHashAnswersAsTheIdentifiersHashDoes) {
    BlockHashTable<TileKey, Pair> plain;
    BlockHashTable<TileKey, Pair, rtg::MixedTileHash> mixed;
    ASSERT_TRUE(plain.Reset(997, 400));
    ASSERT_TRUE(mixed.Reset(997, 400));
    int32_t n = 0;
    for (uint32_t column = 100; column < 160; ++column) {
        for (uint32_t row = 200; row < 300; ++row, ++n) {
            // The country alternates with the column, so each tile number is stored under one
            // country only, and the second walk can ask for the same number under the other one.
            const TileKey key{static_cast<uint16_t>(column % 2), column << 16 | row};
            ASSERT_TRUE(plain.Insert(key, Pair{n, -n}));
            ASSERT_TRUE(mixed.Insert(key, Pair{n, -n}));
            // Comparing after each insert pins the moment of growth, not just the end state. The
            // sizes run 997, 1993, 3985, 7969 and 15937, the last being 40 blocks of 400.
            ASSERT_EQ(mixed.Size(), plain.Size()) << n;
            ASSERT_EQ(mixed.BlockCount(), plain.BlockCount()) << n;
        }
    }
    EXPECT_EQ(mixed.Count(), 6000);
    EXPECT_GT(mixed.BlockCount(), 10);
    n = 0;
    for (uint32_t column = 100; column < 160; ++column) {
        for (uint32_t row = 200; row < 300; ++row, ++n) {
            const uint16_t country = column % 2;
            Pair value;
            ASSERT_TRUE(mixed.Find(TileKey{country, column << 16 | row}, value)) << n;
            ASSERT_EQ(value, (Pair{n, -n})) << n;
            ASSERT_FALSE(
                mixed.Find(TileKey{static_cast<uint16_t>(1 - country), column << 16 | row}, value))
                << n;
        }
        Pair value;
        ASSERT_FALSE(mixed.Find(TileKey{0, 160U << 16 | 200U}, value));
    }
}

TEST(BlockHashTable, ResetToCurrentSizeOnlyClears) {
    BlockHashTable<TileKey, Pair> table;
    ASSERT_TRUE(table.Reset(101, 50));
    ASSERT_TRUE(table.Insert(TileKey{0, 5}, {1, 2}));
    ASSERT_TRUE(table.Reset(101, 50));
    EXPECT_EQ(table.Count(), 0);
    Pair value;
    EXPECT_FALSE(table.Find(TileKey{0, 5}, value));
    // Size 0 succeeds and leaves the table without arrays; a lookup then has to answer false
    // without touching any slot.
    ASSERT_TRUE(table.Reset(0, 50));
    EXPECT_FALSE(table.HasArrays());
    EXPECT_FALSE(table.Find(TileKey{0, 5}, value));
}

TEST(BlockHashTable, IterationSkipsEmptyBlocks) {
    BlockHashTable<TileKey, Pair> table;
    ASSERT_TRUE(table.Reset(20, 10));
    BlockHashTable<TileKey, Pair>::Iterator it;
    TileKey key;
    Pair value;
    EXPECT_FALSE(table.Next(it, key, value));

    // Position 13 with blocks of 10 is block 1, slot 3, so block 0 stays empty and the iterator
    // has to step over it.
    const uint32_t tile = TileHashingTo(13, 20);
    ASSERT_TRUE(table.Insert(TileKey{4, tile}, {5, 6}));
    it = {};
    ASSERT_TRUE(table.Next(it, key, value));
    EXPECT_EQ(it.block, 1);
    EXPECT_EQ(it.slot, 3);
    EXPECT_EQ(key, (TileKey{4, tile}));
    EXPECT_EQ(value, (Pair{5, 6}));
    EXPECT_FALSE(table.Next(it, key, value));
}

TEST(BlockHashTable, FindOrInsertStoresDefaultOnce) {
    BlockHashTable<ElementKey, int32_t> table;
    ASSERT_TRUE(table.Reset(3, 3));
    int32_t* value = table.FindOrInsert(ElementKey{0, 1, 2});
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 0);
    *value = 9;
    // The key is looked up again instead of reusing the earlier pointer. Reading 9 shows that a
    // repeated call returns the stored value and does not reset it to the default.
    EXPECT_EQ(*table.FindOrInsert(ElementKey{0, 1, 2}), 9);
    ASSERT_NE(table.FindOrInsert(ElementKey{0, 1, 3}), nullptr);
    // Two thirds full: the next new key grows the table first.
    ASSERT_NE(table.FindOrInsert(ElementKey{0, 1, 4}), nullptr);
    EXPECT_EQ(table.Size(), 5);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(*table.FindOrInsert(ElementKey{0, 1, 2}), 9);
}

// The smallest table grows too: from one slot to two, then by 2 S - 1.
TEST(BlockHashTable, ATableOfOneSlotGrowsForItsSecondKey) {
    BlockHashTable<ElementKey, int32_t> table;
    ASSERT_TRUE(table.Reset(1, 1));
    for (uint16_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(table.Insert(ElementKey{0, 7, i}, i));
    }
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Size(), 5); // 1, 2, 3, 5
    int32_t value = -1;
    ASSERT_TRUE(table.Find(ElementKey{0, 7, 3}, value));
    EXPECT_EQ(value, 3);
    ASSERT_NE(table.FindOrInsert(ElementKey{0, 7, 9}), nullptr);
}

TEST(LargestPrimeAtMost, Values) {
    // The bound is inclusive (49999 gives itself), and 0 and 1 both give 1, so a table size taken
    // from these never becomes 0.
    const std::pair<int32_t, int32_t> cases[] = {{50000, 49999}, {1, 1},      {0, 1},
                                                 {2, 2},         {1000, 997}, {49999, 49999}};
    for (const auto& [n, prime] : cases) {
        EXPECT_EQ(rtg::LargestPrimeAtMost(n), prime) << n;
    }
}

} // namespace
