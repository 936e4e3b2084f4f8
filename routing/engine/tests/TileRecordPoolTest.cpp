// The record pool's two generations: records found again stay, records left behind go, a
// forgotten record is read again, and a record that a cursor still holds outlives the pool.

#include "routing/engine/TileRecordPool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rtg::SharedTileRecord;
using rtg::TileRecordPool;

constexpr size_t kGeneration = TileRecordPool::kGeneration;

std::shared_ptr<const SharedTileRecord> Record() {
    return std::make_shared<SharedTileRecord>();
}

uint64_t KeyOf(size_t n) {
    return TileRecordPool::Key(static_cast<uint16_t>(n % 3), static_cast<uint32_t>(n));
}

TEST(TileRecordPoolTest, RecordsFoundAgainOutliveTheGenerationTheyWereReadIn) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    for (size_t n = 0; n < kGeneration; ++n) {
        pool.Keep(KeyOf(n), Record());
    }
    const std::shared_ptr<const SharedTileRecord> held = pool.Find(KeyOf(7));
    // The next record opens a new generation; record 5 is met again in it.
    pool.Keep(KeyOf(kGeneration), Record());
    const std::shared_ptr<const SharedTileRecord> five = pool.Find(KeyOf(5));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(pool.Size(), kGeneration + 1);
    for (size_t n = kGeneration + 1; n < 2 * kGeneration; ++n) {
        pool.Keep(KeyOf(n), Record());
    }
    // A third generation drops the first one, except what was found again.
    EXPECT_EQ(pool.Find(KeyOf(5)), five);
    EXPECT_EQ(pool.Find(KeyOf(1)), nullptr);
    EXPECT_EQ(pool.Find(KeyOf(7)), nullptr);
    EXPECT_NE(pool.Find(KeyOf(kGeneration)), nullptr);
    EXPECT_NE(pool.Find(KeyOf(2 * kGeneration - 1)), nullptr);
    EXPECT_EQ(pool.Size(), kGeneration + 1);
    EXPECT_EQ(held.use_count(), 1) << "the cursor's record outlives the pool's";
}

TEST(TileRecordPoolTest, LargeRecordsEndAGenerationByTheirBytes) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    // Four records fill a generation's bytes, so the ninth record drops the first four.
    const auto quarter = [] {
        auto record = std::make_shared<SharedTileRecord>();
        record->size = TileRecordPool::kGenerationBytes / 4;
        return std::shared_ptr<const SharedTileRecord>(record);
    };
    for (size_t n = 0; n < 9; ++n) {
        pool.Keep(KeyOf(n), quarter());
    }
    EXPECT_EQ(pool.Find(KeyOf(0)), nullptr);
    EXPECT_EQ(pool.Find(KeyOf(3)), nullptr);
    EXPECT_NE(pool.Find(KeyOf(8)), nullptr);
    EXPECT_EQ(pool.Size(), 5U);
}

TEST(TileRecordPoolTest, AForgottenRecordIsGoneFromEitherGeneration) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    for (size_t n = 0; n <= kGeneration; ++n) {
        pool.Keep(KeyOf(n), Record());
    }
    pool.Forget(KeyOf(3));
    pool.Forget(KeyOf(kGeneration));
    EXPECT_EQ(pool.Find(KeyOf(3)), nullptr);
    EXPECT_EQ(pool.Find(KeyOf(kGeneration)), nullptr);
    EXPECT_NE(pool.Find(KeyOf(4)), nullptr);
    EXPECT_EQ(pool.Size(), kGeneration - 1);
    // A record read again after it was forgotten is kept afresh.
    const std::shared_ptr<const SharedTileRecord> again = Record();
    pool.Keep(KeyOf(3), again);
    EXPECT_EQ(pool.Find(KeyOf(3)), again);
}

TEST(TileRecordPoolTest, TheLastScopeEmptiesThePool) {
    {
        const TileRecordPool::Scope outer;
        {
            const TileRecordPool::Scope inner;
            TileRecordPool::Active()->Keep(KeyOf(1), Record());
        }
        ASSERT_NE(TileRecordPool::Active(), nullptr);
        EXPECT_EQ(TileRecordPool::Active()->Size(), 1U);
    }
    EXPECT_EQ(TileRecordPool::Active(), nullptr);
    const TileRecordPool::Scope scope;
    EXPECT_EQ(TileRecordPool::Active()->Size(), 0U);
    EXPECT_EQ(TileRecordPool::Active()->Find(KeyOf(1)), nullptr);
}

} // namespace
