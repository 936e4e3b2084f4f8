// The record pool keeps every record of its scope at one address, however many it holds; a
// forgotten record is read again; a full pool takes no more; records that a cursor stands on
// outlive the scope.

#include "routing/engine/search/TileRecordPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using rtg::SharedTileRecord;
using rtg::TileRecordPool;

std::unique_ptr<SharedTileRecord> Record(size_t size = 0) {
    auto record = std::make_unique<SharedTileRecord>();
    record->size = size;
    record->loaded = true;
    return record;
}

uint64_t KeyOf(size_t n) {
    return TileRecordPool::Key(static_cast<uint16_t>(n % 3), static_cast<uint32_t>(n));
}

TEST(TileRecordPoolTest, RecordsStayAtTheirAddressForTheWholeScope) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    // Far more records than the table's first size: it grows under the records handed out.
    constexpr size_t kRecords = 100000;
    std::vector<const SharedTileRecord*> kept;
    for (size_t n = 0; n < kRecords; ++n) {
        kept.push_back(pool.Keep(KeyOf(n), Record()));
    }
    EXPECT_EQ(pool.Size(), kRecords);
    for (size_t n = 0; n < kRecords; ++n) {
        ASSERT_EQ(pool.Find(KeyOf(n)), kept[n]) << n;
    }
    EXPECT_EQ(pool.Find(KeyOf(kRecords)), nullptr);
    EXPECT_EQ(pool.Find(TileRecordPool::Key(1, 0)), nullptr) << "the country is part of the key";
}

TEST(TileRecordPoolTest, AForgottenRecordIsReadAgainAndTheNewOneFound) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    for (size_t n = 0; n < 10; ++n) {
        pool.Keep(KeyOf(n), Record());
    }
    const SharedTileRecord* old = pool.Find(KeyOf(3));
    pool.Forget(KeyOf(3));
    pool.Forget(KeyOf(3));
    EXPECT_EQ(pool.Find(KeyOf(3)), nullptr);
    EXPECT_TRUE(old->forgotten) << "a cursor's steps must not lead to it again";
    EXPECT_NE(pool.Find(KeyOf(4)), nullptr);
    EXPECT_EQ(pool.Size(), 9U);
    const SharedTileRecord* again = pool.Keep(KeyOf(3), Record());
    EXPECT_EQ(pool.Find(KeyOf(3)), again);
    EXPECT_EQ(pool.Size(), 10U);
}

TEST(TileRecordPoolTest, ThePoolIsFullOnceItsCopiesReachTheirLimit) {
    const TileRecordPool::Scope scope;
    TileRecordPool& pool = *TileRecordPool::Active();
    for (size_t n = 0; n < 3; ++n) {
        pool.Keep(KeyOf(n), Record(TileRecordPool::kMaxBytes / 4));
        EXPECT_FALSE(pool.Full());
    }
    pool.Keep(KeyOf(3), Record(TileRecordPool::kMaxBytes / 4));
    EXPECT_TRUE(pool.Full());
    EXPECT_EQ(pool.Bytes(), TileRecordPool::kMaxBytes + 4 * sizeof(SharedTileRecord))
        << "a record counts with its copy";
}

TEST(TileRecordPoolTest, TheLastScopeEmptiesThePoolButHeldRecordsLive) {
    const SharedTileRecord* held = nullptr;
    {
        const TileRecordPool::Scope outer;
        {
            const TileRecordPool::Scope inner;
            held = TileRecordPool::Active()->Keep(KeyOf(1), Record(17));
            TileRecordPool::Hold();
        }
        ASSERT_NE(TileRecordPool::Active(), nullptr);
        EXPECT_EQ(TileRecordPool::Active()->Size(), 1U);
    }
    EXPECT_EQ(TileRecordPool::Active(), nullptr);
    // Read after the scope: the sanitizer build finds a record freed under its holder.
    EXPECT_EQ(held->size, 17U);
    {
        const TileRecordPool::Scope scope;
        EXPECT_EQ(TileRecordPool::Active()->Size(), 0U);
        EXPECT_EQ(TileRecordPool::Active()->Find(KeyOf(1)), nullptr);
        EXPECT_EQ(held->size, 17U);
    }
    TileRecordPool::Release();
}

} // namespace
