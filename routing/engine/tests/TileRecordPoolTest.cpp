// The record pool keeps every record of its scope at one address, however many it holds and
// wherever they were made; a forgotten record is read again; a full pool takes no more;
// records that a cursor stands on outlive the scope; a scope on a store of decoded tiles leaves
// its records to the next scope on the same blocks of that store, and to no other.

#include "routing/engine/search/TileRecordPool.h"

#include "kernel/network/TileAdjacency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using rtg::SharedTileRecord;
using rtg::TileRecordPool;

// One pool for the file's tests, as a router keeps one for its searches.
TileRecordPool& ThePool() {
    static TileRecordPool pool;
    return pool;
}

std::unique_ptr<SharedTileRecord> Record(size_t size = 0) {
    auto record = std::make_unique<SharedTileRecord>();
    record->size = static_cast<uint32_t>(size);
    record->loaded = true;
    return record;
}

uint64_t KeyOf(size_t n) {
    return TileRecordPool::Key(static_cast<uint16_t>(n % 3), static_cast<uint32_t>(n));
}

TEST(TileRecordPoolTest, RecordsStayAtTheirAddressForTheWholeScope) {
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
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
    // A record just found, forgotten, is not found again however the table is searched.
    ASSERT_EQ(pool.Find(KeyOf(77)), kept[77]);
    pool.Forget(KeyOf(77));
    EXPECT_EQ(pool.Find(KeyOf(77)), nullptr);
    EXPECT_EQ(pool.Find(KeyOf(78)), kept[78]);
}

// Records and copies made in the pool's storage, over many chunks and with copies too large
// for a chunk among them, keep their addresses and bytes; a record given back is made again
// in its place; the bytes count as with records kept from outside.
TEST(TileRecordPoolTest, RecordsMadeInThePoolKeepTheirPlaceAndBytes) {
    {
        // A short scope first: its storage may serve the next one, whose records are fresh.
        const TileRecordPool::Scope scope(ThePool());
        SharedTileRecord* made = ThePool().Make();
        made->size = 9;
        ThePool().CopyStorage(9);
        ThePool().MakeCopy(made);
        made->kept.nodeCount = 3;
        made->loaded = true;
        made->forgotten = true;
        made->slot = 5;
        made->steps[0][1] = made;
        ThePool().Keep(KeyOf(1), made);
    }
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
    {
        SharedTileRecord* fresh = pool.Make();
        EXPECT_FALSE(fresh->loaded);
        EXPECT_FALSE(fresh->forgotten);
        EXPECT_EQ(fresh->size, 0U);
        EXPECT_EQ(fresh->copy, nullptr);
        EXPECT_EQ(fresh->kept.nodeCount, 0U);
        EXPECT_EQ(fresh->slot, 0U);
        EXPECT_EQ(fresh->steps[0][1], nullptr);
        EXPECT_EQ(pool.Find(KeyOf(1)), nullptr);
        pool.Unmake(fresh);
    }
    constexpr size_t kRecords = 5000;
    const auto sizeOf = [](size_t n) { return n % 500 == 7 ? size_t{100000} : 1 + n % 300; };
    std::vector<const SharedTileRecord*> kept;
    std::vector<const uint8_t*> copies;
    size_t bytes = 0;
    for (size_t n = 0; n < kRecords; ++n) {
        SharedTileRecord* made = pool.Make();
        if (n % 1000 == 3) {
            pool.Unmake(made);
            ASSERT_EQ(pool.Make(), made) << n;
        }
        made->size = static_cast<uint32_t>(sizeOf(n));
        uint8_t* copy = pool.CopyStorage(made->size);
        std::fill_n(copy, made->size, static_cast<uint8_t>(n));
        copies.push_back(copy);
        made->loaded = true;
        kept.push_back(pool.Keep(KeyOf(n), made));
        ASSERT_EQ(kept.back(), made);
        bytes += sizeof(SharedTileRecord) + made->size;
    }
    EXPECT_EQ(pool.Size(), kRecords);
    EXPECT_EQ(pool.Bytes(), bytes);
    for (size_t n = 0; n < kRecords; ++n) {
        ASSERT_EQ(pool.Find(KeyOf(n)), kept[n]) << n;
        ASSERT_EQ(kept[n]->size, sizeOf(n));
        for (size_t k = 0; k < kept[n]->size; ++k) {
            ASSERT_EQ(copies[n][k], static_cast<uint8_t>(n)) << n << " byte " << k;
        }
    }
}

// The chunks a scope filled serve the next one: every record made there is new, whichever
// chunk it comes from, and a record given back is made again in its place.
TEST(TileRecordPoolTest, RecordsOfKeptChunksAreMadeNew) {
    constexpr size_t kRecords = 3500;
    std::vector<SharedTileRecord*> first;
    {
        const TileRecordPool::Scope scope(ThePool());
        TileRecordPool& pool = ThePool();
        for (size_t n = 0; n < kRecords; ++n) {
            SharedTileRecord* made = pool.Make();
            made->size = 40;
            pool.CopyStorage(40);
            pool.MakeCopy(made);
            made->kept.linkCount = 2;
            made->loaded = true;
            made->slot = 5;
            made->steps[1][2] = made;
            first.push_back(made);
            pool.Keep(KeyOf(n), made);
        }
    }
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
    for (size_t n = 0; n < kRecords; ++n) {
        SharedTileRecord* made = pool.Make();
        if (n % 1000 == 999) {
            pool.Unmake(made);
            ASSERT_EQ(pool.Make(), made) << n;
        }
        ASSERT_FALSE(made->loaded) << n;
        ASSERT_EQ(made->size, 0U) << n;
        ASSERT_EQ(made->copy, nullptr) << n;
        ASSERT_EQ(made->kept.linkCount, 0U) << n;
        ASSERT_EQ(made->slot, 0U) << n;
        ASSERT_EQ(made->steps[1][2], nullptr) << n;
        ASSERT_EQ(pool.Find(KeyOf(n)), nullptr) << n;
        made->size = 40;
        pool.CopyStorage(40);
        made->loaded = true;
        ASSERT_EQ(pool.Keep(KeyOf(n), made), made);
        ASSERT_EQ(made->slot, n) << "records take their slots in the order they are taken";
    }
    EXPECT_EQ(pool.Size(), kRecords);
}

uint64_t TileKey(uint16_t country, uint32_t column, uint32_t row) {
    return TileRecordPool::Key(country, (column & 0xFFFF) << 16 | (row & 0xFFFF));
}

// A search's tiles form a patch of neighbouring columns and rows: every tile of a patch that
// spans many blocks of the index (and the edges of the column and row ranges) is found, the
// tiles around it and the same tiles of another country are not, and the next scope finds
// none of them.
TEST(TileRecordPoolTest, APatchOfNeighbouringTilesIsFoundTileByTile) {
    struct Patch {
        uint16_t country;
        uint32_t column;
        uint32_t row;
    };
    constexpr uint32_t kSide = 40;
    const Patch patches[] = {{0, 100, 200}, {2, 0xFFFF - kSide + 1, 0xFFFF - kSide + 1}, {2, 7, 0}};
    {
        const TileRecordPool::Scope scope(ThePool());
        TileRecordPool& pool = ThePool();
        std::vector<const SharedTileRecord*> kept;
        for (const Patch& p : patches) {
            for (uint32_t c = 0; c < kSide; ++c) {
                for (uint32_t r = 0; r < kSide; ++r) {
                    kept.push_back(
                        pool.Keep(TileKey(p.country, p.column + c, p.row + r), Record()));
                }
            }
        }
        EXPECT_EQ(pool.Size(), kept.size());
        size_t k = 0;
        for (const Patch& p : patches) {
            // Column by column, then row by row: the index is asked in both orders.
            for (uint32_t c = 0; c < kSide; ++c) {
                for (uint32_t r = 0; r < kSide; ++r) {
                    ASSERT_EQ(pool.Find(TileKey(p.country, p.column + c, p.row + r)), kept[k++])
                        << p.country << " " << c << " " << r;
                }
            }
            for (uint32_t r = 0; r < kSide; ++r) {
                for (uint32_t c = 0; c < kSide; ++c) {
                    ASSERT_NE(pool.Find(TileKey(p.country, p.column + c, p.row + r)), nullptr);
                }
            }
            for (uint32_t i = 0; i < kSide; ++i) {
                EXPECT_EQ(pool.Find(TileKey(p.country, p.column - 1, p.row + i)), nullptr) << i;
                EXPECT_EQ(pool.Find(TileKey(p.country, p.column + kSide, p.row + i)), nullptr);
                EXPECT_EQ(pool.Find(TileKey(p.country, p.column + i, p.row - 1)), nullptr) << i;
                EXPECT_EQ(pool.Find(TileKey(p.country, p.column + i, p.row + kSide)), nullptr);
                EXPECT_EQ(pool.Find(TileKey(1, p.column + i, p.row + i)), nullptr) << i;
            }
        }
    }
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
    for (const Patch& p : patches) {
        for (uint32_t c = 0; c < kSide; ++c) {
            for (uint32_t r = 0; r < kSide; ++r) {
                ASSERT_EQ(pool.Find(TileKey(p.country, p.column + c, p.row + r)), nullptr)
                    << "left from the scope before: " << c << " " << r;
            }
        }
    }
    const SharedTileRecord* again = pool.Keep(TileKey(0, 101, 201), Record());
    EXPECT_EQ(pool.Find(TileKey(0, 101, 201)), again);
    EXPECT_EQ(pool.Find(TileKey(0, 101, 202)), nullptr);
    EXPECT_EQ(pool.Size(), 1U);
}

TEST(TileRecordPoolTest, AForgottenRecordIsReadAgainAndTheNewOneFound) {
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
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
    // A cursor may still stand on the old record: the new one has a slot of its own.
    EXPECT_EQ(again->slot, 10U);
    EXPECT_EQ(old->slot, 3U);
}

TEST(TileRecordPoolTest, ThePoolIsFullOnceItsCopiesReachTheirLimit) {
    const TileRecordPool::Scope scope(ThePool());
    TileRecordPool& pool = ThePool();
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
        const TileRecordPool::Scope outer(ThePool());
        {
            const TileRecordPool::Scope inner(ThePool());
            held = ThePool().Keep(KeyOf(1), Record(17));
            ThePool().Hold();
        }
        ASSERT_TRUE(ThePool().Active());
        EXPECT_EQ(ThePool().Size(), 1U);
    }
    EXPECT_FALSE(ThePool().Active());
    // Read after the scope: the sanitizer build finds a record freed under its holder.
    EXPECT_EQ(held->size, 17U);
    {
        const TileRecordPool::Scope scope(ThePool());
        EXPECT_EQ(ThePool().Size(), 0U);
        EXPECT_EQ(ThePool().Find(KeyOf(1)), nullptr);
        EXPECT_EQ(held->size, 17U);
        // The new scope's first record takes the held one's slot; its scope tells them apart.
        const SharedTileRecord* fresh = ThePool().Keep(KeyOf(2), Record());
        EXPECT_EQ(fresh->slot, held->slot);
        EXPECT_EQ(fresh->scope, static_cast<uint32_t>(ThePool().ScopeSerial()));
        EXPECT_NE(held->scope, fresh->scope);
    }
    ThePool().Release();
}

// A record made in the pool's storage (as the cursors make those of decoded tiles), of the bytes
// given.
const SharedTileRecord* MadeRecord(TileRecordPool& pool, uint64_t key, size_t size = 0) {
    SharedTileRecord* made = pool.Make();
    made->size = static_cast<uint32_t>(size);
    made->loaded = true;
    return pool.Keep(key, made);
}

TEST(TileRecordPoolTest, AScopeOnAStoreLeavesItsRecordsToTheNextScopeOnTheSameBlocks) {
    enum class Next { SameStore, StoreCleared, OtherStore, NoStore, OverTheCap };
    const struct {
        Next next;
        bool kept;
    } cases[] = {{Next::SameStore, true},
                 {Next::StoreCleared, false},
                 {Next::OtherStore, false},
                 {Next::NoStore, false},
                 {Next::OverTheCap, false}};
    for (const auto& c : cases) {
        TileAdjacencyStore store;
        TileAdjacencyStore other;
        TileRecordPool pool;
        const uint64_t key = KeyOf(4);
        const SharedTileRecord* first = nullptr;
        {
            const TileRecordPool::Scope scope(pool, &store);
            first = MadeRecord(pool, key);
            MadeRecord(pool, KeyOf(5), c.next == Next::OverTheCap ? TileRecordPool::kKeptBytes : 0);
        }
        ASSERT_FALSE(pool.Active());
        if (c.next == Next::StoreCleared) {
            store.Clear(); // the pool holds no reading of the store between its scopes
        }
        const TileAdjacencyStore* next = c.next == Next::OtherStore ? &other
                                         : c.next == Next::NoStore  ? nullptr
                                                                    : &store;
        const TileRecordPool::Scope scope(pool, next);
        const SharedTileRecord* found = pool.Find(key);
        EXPECT_EQ(found != nullptr, c.kept) << static_cast<int>(c.next);
        if (found == nullptr) {
            EXPECT_EQ(pool.Size(), 0U);
            continue;
        }
        EXPECT_EQ(found, first);
        EXPECT_EQ(found->scope, static_cast<uint32_t>(pool.ScopeSerial())) << "steps still hold";
        // The kept record takes a slot of the new scope when first asked for, after a record made
        // in it; slots of the scope stay one after the other.
        EXPECT_NE(found->stamp, pool.Stamp());
        const SharedTileRecord* made = MadeRecord(pool, KeyOf(6));
        EXPECT_EQ(made->slot, 0U);
        pool.Stamp(*found);
        EXPECT_EQ(found->stamp, pool.Stamp());
        EXPECT_EQ(found->slot, 1U);
    }
}

} // namespace
