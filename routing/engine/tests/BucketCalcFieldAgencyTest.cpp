// The calc fields and their agency: run placement across buckets, the place of every index
// in small buckets and after a second Init, both search sides of a tile, the one-entry cache,
// the chains of turn-restricted nodes, resets and the cost range.

#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/RouterError.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using rtg::BucketCalcFieldAgency;
using rtg::CalcField;
using rtg::ChainLinkReference;
using rtg::EEntryKind;
using rtg::TileKey;

constexpr uint32_t kBucket = 1000000;

// A tile given as node bytes and each node's link references.
class ChainTile final : public rtg::ChainSource {
public:
    struct Node {
        uint8_t flags;
        std::vector<ChainLinkReference> references;
    };
    explicit ChainTile(std::vector<Node> nodes) : m_Nodes(std::move(nodes)) {}
    virtual ~ChainTile() = default;
    ChainTile(const ChainTile&) = delete;
    ChainTile& operator=(const ChainTile&) = delete;
    uint8_t NodeFlags(uint16_t node) const override { return m_Nodes[node].flags; }
    uint8_t LinkReferenceCount(uint16_t node) const override {
        return static_cast<uint8_t>(m_Nodes[node].references.size());
    }
    ChainLinkReference LinkReference(uint16_t node, uint8_t k) const override {
        return m_Nodes[node].references[k];
    }
    uint16_t Count() const { return static_cast<uint16_t>(m_Nodes.size()); }

private:
    std::vector<Node> m_Nodes;
};

class Agency : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(agency.Init(50000, 1, kBucket), 0); }
    uint32_t Allocate(const TileKey& key, uint32_t n, uint8_t side = 0) {
        uint32_t first = 0;
        uint32_t other = 0;
        EXPECT_EQ(agency.AllocateTile(key, n, side, first, other), 0);
        return first;
    }
    BucketCalcFieldAgency agency{true, true, true};
};

TEST_F(Agency, FirstRunStartsAtOneAndZeroIsNeverAField) {
    EXPECT_EQ(Allocate(TileKey{0, 7}, 10), 1U);
    EXPECT_EQ(agency.Field(0), nullptr);
    EXPECT_NE(agency.Field(10), nullptr);
    EXPECT_EQ(agency.Field(11), nullptr);
    EXPECT_EQ(*agency.DestinationIndex(5), -1);
    EXPECT_EQ(*agency.TravelTime(5), 0U);
}

TEST_F(Agency, RunThatWouldStraddleBucketsStartsTheNextBucket) {
    ASSERT_EQ(Allocate(TileKey{0, 1}, 999699), 1U);
    ASSERT_EQ(agency.NextFreeIndex(), 999700U);
    EXPECT_EQ(Allocate(TileKey{0, 2}, 500), 1000000U);
    EXPECT_EQ(agency.BucketCount(), 2);
    EXPECT_EQ(agency.NextFreeIndex(), 1000500U);
    agency.Field(1000499)->SetCost(77);
    EXPECT_EQ(agency.CostOf(1000499), 77);
    EXPECT_EQ(*agency.DestinationIndex(1000000), -1);
}

TEST_F(Agency, BothSidesOfATileGetTheirOwnRuns) {
    const TileKey key{3, 0x00040005};
    EXPECT_EQ(Allocate(key, 4, 0), 1U);
    uint32_t first = 0;
    uint32_t other = 0;
    ASSERT_EQ(agency.AllocateTile(key, 4, 1, first, other), 0);
    EXPECT_EQ(first, 5U);
    EXPECT_EQ(other, 1U);
    agency.FindTile(key, 1, first, other);
    EXPECT_EQ(first, 5U);
    EXPECT_EQ(other, 1U);
    agency.FindTile(key, 0, first, other);
    EXPECT_EQ(first, 1U);
    EXPECT_EQ(other, 5U);
    EXPECT_EQ(agency.TileCount(), 1);
}

TEST_F(Agency, CachedMissIsReplacedByALaterAllocation) {
    const TileKey key{0, 9};
    uint32_t own = 1;
    uint32_t other = 1;
    agency.FindTile(key, 0, own, other);
    EXPECT_EQ(own, 0U);
    EXPECT_EQ(other, 0U);
    Allocate(key, 3, 0);
    agency.FindTile(key, 0, own, other);
    EXPECT_EQ(own, 1U);
    // Another country's tile of the same number has no run.
    agency.FindTile(TileKey{1, 9}, 0, own, other);
    EXPECT_EQ(own, 0U);
}

// FindOrAllocateTile answers as FindTile, followed by AllocateTile where the side has no run,
// does on a twin agency, step by step: a tile of a region the grid lacks, another tile of a
// region it has, a tile met again by either side, a run that starts the next bucket, and a run
// too large for a bucket, which fails and leaves both agencies as they were.
TEST_F(Agency, FindOrAllocateTileAnswersAsAFindAndAnAllocation) {
    BucketCalcFieldAgency twin{true, true, true};
    ASSERT_EQ(twin.Init(50000, 1, kBucket), 0);
    const struct {
        TileKey key;
        uint32_t n;
        uint8_t side;
    } steps[] = {{{0, 0x00200020}, 3, 0},           {{0, 0x00200021}, 2, 0},
                 {{0, 0x00200020}, 5, 0},           {{0, 0x00200020}, 4, 1},
                 {{0, 0x00200020}, 4, 1},           {{2, 0x00200021}, 1, 1},
                 {{0, 0x00200022}, 999000, 1},      {{0, 0x00200023}, 1000, 0},
                 {{0, 0x00200024}, kBucket + 1, 0}, {{0, 0x00200024}, 6, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << step.key.country << ":" << std::hex << step.key.tile << std::dec << " n "
                     << step.n << " side " << int{step.side});
        uint32_t own = 77;
        uint32_t other = 77;
        const int32_t result = agency.FindOrAllocateTile(step.key, step.n, step.side, own, other);
        uint32_t twinOwn = 0;
        uint32_t twinOther = 0;
        twin.FindTile(step.key, step.side, twinOwn, twinOther);
        int32_t twinResult = rtg::routererr::Ok;
        if (twinOwn == 0) {
            twinResult = twin.AllocateTile(step.key, step.n, step.side, twinOwn, twinOther);
        }
        ASSERT_EQ(result, twinResult);
        if (result == rtg::routererr::Ok) {
            EXPECT_EQ(own, twinOwn);
            EXPECT_EQ(other, twinOther);
        }
        EXPECT_EQ(agency.NextFreeIndex(), twin.NextFreeIndex());
        EXPECT_EQ(agency.BucketCount(), twin.BucketCount());
        EXPECT_EQ(agency.TileCount(), twin.TileCount());
        for (const uint8_t side : {0, 1}) {
            uint32_t a = 0;
            uint32_t b = 0;
            uint32_t c = 0;
            uint32_t d = 0;
            agency.FindTile(step.key, side, a, b);
            twin.FindTile(step.key, side, c, d);
            EXPECT_EQ(a, c);
            EXPECT_EQ(b, d);
        }
    }
    // The side's run met again is not handed out anew; a run on the other side is named.
    uint32_t own = 0;
    uint32_t other = 0;
    ASSERT_EQ(agency.FindOrAllocateTile(TileKey{0, 0x00200020}, 9, 1, own, other), 0);
    EXPECT_EQ(own, 6U);
    EXPECT_EQ(other, 1U);
}

// A tile's memo answers as the table does at every step: runs that either side allocates
// later, on this tile or another, after a reset, for a memo last filled by another agency, and
// for one that an allocation filled.
TEST_F(Agency, ATilesMemoAnswersAsTheTableDoes) {
    const TileKey key{0, 0x00030004};
    rtg::TileRunMemo memo;
    BucketCalcFieldAgency second{false, false, false};
    ASSERT_EQ(second.Init(101, 1, 100), 0);
    const auto expect = [&](uint8_t side) {
        uint32_t own = 7;
        uint32_t other = 7;
        uint32_t tableOwn = 9;
        uint32_t tableOther = 9;
        agency.FindTile(key, side, own, other, memo);
        agency.FindTile(key, side, tableOwn, tableOther);
        EXPECT_EQ(own, tableOwn);
        EXPECT_EQ(other, tableOther);
    };
    const auto AllocateWithMemo = [&](uint8_t side) {
        uint32_t first = 0;
        uint32_t other = 0;
        ASSERT_EQ(agency.AllocateTile(key, 2, side, first, other, &memo), 0);
        EXPECT_NE(first, 0U);
    };
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"no run yet", [] {}},
        {"side 0 allocates another tile",
         [&] {
             Allocate(TileKey{0, 1}, 4, 0);
         }},
        {"side 0 allocates the tile", [&] { Allocate(key, 3, 0); }},
        {"side 1 allocates another tile",
         [&] {
             Allocate(TileKey{0, 2}, 4, 1);
         }},
        {"side 1 allocates the tile", [&] { Allocate(key, 3, 1); }},
        {"another agency fills the memo",
         [&] {
             uint32_t own = 0;
             uint32_t other = 0;
             second.FindTile(key, 0, own, other, memo);
         }},
        {"reset", [&] { ASSERT_EQ(agency.Reset(false, false, false), 0); }},
        {"side 1 allocates the tile first", [&] { Allocate(key, 5, 1); }},
        {"reset again", [&] { ASSERT_EQ(agency.Reset(false, false, false), 0); }},
        {"side 0 allocates the tile through its memo", [&] { AllocateWithMemo(0); }},
        {"side 1 allocates another tile after it",
         [&] {
             Allocate(TileKey{0, 2}, 4, 1);
         }},
        {"side 1 allocates the tile through its memo", [&] { AllocateWithMemo(1); }},
        {"side 0 allocates another tile after it",
         [&] {
             Allocate(TileKey{0, 1}, 4, 0);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        expect(0);
        expect(1);
    }
}

// Memos of tiles where only side 0 has a run, while side 1 allocates one tile: the tile
// itself (through its own memo, through another memo of the tile as a second record of it
// would hold, without one), its neighbour in the grid region, tiles a whole number of 512
// columns or rows away, the tile of another country and a tile far off. Every memo answers as
// the table does, on both sides, and again after side 0 allocates past them.
TEST_F(Agency, MemosAnswerAsTheTableDoesWhateverTileTheOtherSideAllocates) {
    constexpr uint32_t column = 40;
    constexpr uint32_t row = 70;
    const auto at = [](uint16_t country, uint32_t c, uint32_t r) {
        return TileKey{country, c << 16 | r};
    };
    const std::vector<TileKey> tiles = {
        at(0, column, row),       at(0, column + 1, row + 1), at(0, column + 512, row),
        at(0, column, row + 512), at(0, column + 1024, row),  at(1, column, row),
        at(0, column + 16, row),  at(0, column, row + 300),
    };
    enum class Through { OwnMemo, AnotherMemo, NoMemo };
    for (size_t target = 0; target < tiles.size(); ++target) {
        for (const Through through : {Through::OwnMemo, Through::AnotherMemo, Through::NoMemo}) {
            SCOPED_TRACE(::testing::Message() << "side 1 allocates tile " << target << " through "
                                              << static_cast<int>(through));
            ASSERT_EQ(agency.Reset(false, false, false), 0);
            std::vector<rtg::TileRunMemo> memos(tiles.size());
            for (size_t i = 0; i < tiles.size(); ++i) {
                uint32_t first = 0;
                uint32_t other = 0;
                ASSERT_EQ(agency.AllocateTile(tiles[i], 2, 0, first, other, &memos[i]), 0);
            }
            const auto expect = [&] {
                for (size_t i = 0; i < tiles.size(); ++i) {
                    for (const uint8_t side : {uint8_t{0}, uint8_t{1}}) {
                        uint32_t own = 7;
                        uint32_t other = 7;
                        uint32_t tableOwn = 9;
                        uint32_t tableOther = 9;
                        agency.FindTile(tiles[i], side, own, other, memos[i]);
                        agency.FindTile(tiles[i], side, tableOwn, tableOther);
                        EXPECT_EQ(own, tableOwn) << "tile " << i << " side " << int(side);
                        EXPECT_EQ(other, tableOther) << "tile " << i << " side " << int(side);
                    }
                }
            };
            expect();
            rtg::TileRunMemo another;
            rtg::TileRunMemo* memo = through == Through::OwnMemo       ? &memos[target]
                                     : through == Through::AnotherMemo ? &another
                                                                       : nullptr;
            uint32_t first = 0;
            uint32_t other = 0;
            ASSERT_EQ(agency.AllocateTile(tiles[target], 3, 1, first, other, memo), 0);
            EXPECT_NE(first, 0U);
            expect();
            Allocate(at(0, column + 2, row), 1, 0);
            expect();
        }
    }
}

// More tiles than the cache in front of the table has entries, in the consecutive columns and
// rows of a search: every one is found on both sides after the table grew, none after a reset,
// and the ones allocated again after it.
TEST_F(Agency, EveryTileOfALargeSearchIsFoundPastTheCache) {
    std::vector<TileKey> keys;
    for (uint32_t column = 0; column < 400; ++column) {
        for (uint32_t row = 0; row < 250; ++row) {
            keys.push_back(TileKey{static_cast<uint16_t>(column % 2), column << 16 | row});
        }
    }
    for (size_t n = 0; n < keys.size(); ++n) {
        Allocate(keys[n], 1, static_cast<uint8_t>(n % 2));
    }
    for (size_t n = 0; n < keys.size(); ++n) {
        uint32_t own = 0;
        uint32_t other = 0;
        agency.FindTile(keys[n], static_cast<uint8_t>(n % 2), own, other);
        ASSERT_EQ(own, n + 1) << n;
        ASSERT_EQ(other, 0U) << n;
        agency.FindTile(TileKey{static_cast<uint16_t>(keys[n].country + 2), keys[n].tile}, 0, own,
                        other);
        ASSERT_EQ(own, 0U) << "another country's tile " << n;
    }
    ASSERT_EQ(agency.Reset(false, false, false), 0);
    Allocate(keys[7], 1, 1);
    for (size_t n = 0; n < keys.size(); ++n) {
        uint32_t own = 0;
        uint32_t other = 0;
        agency.FindTile(keys[n], 1, own, other);
        ASSERT_EQ(own, n == 7 ? 1U : 0U) << n;
    }
}

TEST_F(Agency, ResetFreesAddedBucketsAndStartsAtOne) {
    Allocate(TileKey{0, 1}, kBucket - 1);
    Allocate(TileKey{0, 2}, kBucket);
    Allocate(TileKey{0, 3}, 10);
    ASSERT_EQ(agency.BucketCount(), 3);
    ASSERT_EQ(agency.Reset(false, true, false), 0);
    EXPECT_EQ(agency.BucketCount(), 1);
    EXPECT_EQ(agency.NextFreeIndex(), 1U);
    EXPECT_EQ(agency.TileCount(), 0);
    // The fields the search before handed out are none of this one's.
    for (const uint32_t n : {1U, kBucket - 1, kBucket + 5, 2 * kBucket + 9}) {
        EXPECT_EQ(agency.Field(n), nullptr) << n;
    }
    EXPECT_EQ(Allocate(TileKey{0, 3}, 10), 1U);
    EXPECT_EQ(agency.TravelTime(1), nullptr);
    EXPECT_EQ(*agency.RouteDistance(1), 0U);
    // Found at once, the totals are the same places, and none for an array not kept or an
    // index that is no field.
    const BucketCalcFieldAgency::Totals totals = agency.TotalsOf(1);
    EXPECT_EQ(totals.time, nullptr);
    EXPECT_EQ(totals.distance, agency.RouteDistance(1));
    EXPECT_EQ(totals.destination, nullptr);
    for (const uint32_t n : {0U, agency.NextFreeIndex()}) {
        EXPECT_EQ(agency.Field(n), nullptr) << n;
        const BucketCalcFieldAgency::Totals none = agency.TotalsOf(n);
        EXPECT_EQ(none.distance, nullptr) << n;
        EXPECT_EQ(none.time, nullptr) << n;
        EXPECT_EQ(none.destination, nullptr) << n;
    }
}

// Buckets that a search filled serve the next one: every field, travel time, distance and
// destination index it hands out reads as new, also for arrays the earlier search did not keep.
TEST_F(Agency, FieldsFromKeptBucketsReadAsNew) {
    const auto fill = [&](bool arrays) {
        for (uint32_t n = 1; n < agency.NextFreeIndex(); ++n) {
            agency.Field(n)->SetCost(777);
            agency.Field(n)->SetLinkWord(CalcField::kReachedBit);
            if (arrays) {
                *agency.TravelTime(n) = 5;
                *agency.RouteDistance(n) = 6;
                *agency.DestinationIndex(n) = 7;
            }
        }
    };
    Allocate(TileKey{0, 1}, kBucket - 1);
    Allocate(TileKey{0, 2}, kBucket);
    Allocate(TileKey{0, 3}, kBucket);
    fill(true);
    ASSERT_EQ(agency.Reset(false, false, false), 0);
    Allocate(TileKey{0, 1}, kBucket - 1);
    Allocate(TileKey{0, 2}, kBucket);
    fill(false);
    ASSERT_EQ(agency.Reset(true, true, true), 0);
    for (uint32_t tile = 1; tile <= 3; ++tile) {
        Allocate(TileKey{0, tile}, tile == 1 ? kBucket - 1 : kBucket);
    }
    ASSERT_EQ(agency.BucketCount(), 3);
    for (const uint32_t n :
         {1U, kBucket - 1, kBucket, kBucket + 17, 2 * kBucket, 3 * kBucket - 1}) {
        const CalcField* field = agency.Field(n);
        ASSERT_NE(field, nullptr) << n;
        EXPECT_EQ(field->Cost(), 0) << n;
        EXPECT_FALSE(field->IsReached()) << n;
        ASSERT_NE(agency.TravelTime(n), nullptr) << n;
        EXPECT_EQ(*agency.TravelTime(n), 0U) << n;
        EXPECT_EQ(*agency.RouteDistance(n), 0U) << n;
        EXPECT_EQ(*agency.DestinationIndex(n), -1) << n;
    }
    EXPECT_EQ(agency.Field(3 * kBucket), nullptr);
}

// Tiles of one grid region, of neighbouring regions and of other countries at the same place are
// told apart; the highest columns and rows are tiles like any other.
TEST_F(Agency, TilesAtGridRegionEdgesAndOfOtherCountriesAreApart) {
    const TileKey keys[] = {{0, 0x000F000F}, {0, 0x0010000F}, {0, 0x000F0010}, {0, 0x00100010},
                            {1, 0x000F000F}, {0, 0xFFFFFFFF}, {0, 0xFFF0FFFF}, {7, 0x000F000F}};
    for (size_t n = 0; n < std::size(keys); ++n) {
        ASSERT_EQ(Allocate(keys[n], 1, 0), n + 1);
    }
    for (size_t n = 0; n < std::size(keys); ++n) {
        uint32_t own = 0;
        uint32_t other = 0;
        agency.FindTile(keys[n], 0, own, other);
        EXPECT_EQ(own, n + 1) << n;
        agency.FindTile(keys[n], 1, own, other);
        EXPECT_EQ(own, 0U) << n;
        EXPECT_EQ(other, n + 1) << n;
    }
    uint32_t own = 9;
    uint32_t other = 9;
    agency.FindTile(TileKey{0, 0x000E000F}, 0, own, other);
    EXPECT_EQ(own, 0U);
    EXPECT_EQ(other, 0U);
    EXPECT_EQ(agency.TileCount(), static_cast<int32_t>(std::size(keys)));
}

// The tile cache forgets by generation; once the generations have run round, an entry from
// long ago must not pass for a current one.
TEST(AgencyTileCache, AnEntryFromBeforeTheGenerationsRanRoundIsForgotten) {
    BucketCalcFieldAgency agency{false, false, false};
    ASSERT_EQ(agency.Init(11, 1, 100), 0);
    const TileKey key{2, 0x00070008};
    uint32_t own = 0;
    uint32_t other = 0;
    ASSERT_EQ(agency.AllocateTile(key, 3, 1, own, other), 0);
    // The 16-bit generation comes back to the entry's own after 65535 resets.
    for (uint32_t n = 0; n < 65535; ++n) {
        ASSERT_EQ(agency.Reset(false, false, false), 0);
    }
    agency.FindTile(key, 1, own, other);
    EXPECT_EQ(own, 0U);
    EXPECT_EQ(agency.TileCount(), 0);
}

// A field index is split into its bucket and place without a division: every index of every
// bucket size, the largest ones included, lands where the division puts it.
TEST(IndexDivisor, QuotientsEqualTheDivisionsAtTheEdges) {
    for (const uint32_t d : {1U, 2U, 3U, 7U, 100U, 50000U, 1000000U, 65537U, 0x7FFFFFFFU,
                             0x80000000U, 0xFFFFFFFEU, 0xFFFFFFFFU}) {
        const rtg::IndexDivisor divisor(d);
        for (const uint64_t base :
             {uint64_t{0}, uint64_t{d}, uint64_t{d} * 2, uint64_t{d} * 7, uint64_t{d} * 50000,
              uint64_t{0xFFFFFFFF} / d * d, uint64_t{0xFFFFFFFF}}) {
            for (int64_t step = -2; step <= 2; ++step) {
                const int64_t n = static_cast<int64_t>(base) + step;
                if (n < 0 || n > int64_t{0xFFFFFFFF}) {
                    continue;
                }
                const auto index = static_cast<uint32_t>(n);
                ASSERT_EQ(divisor.Quotient(index), index / d) << index << " / " << d;
            }
        }
    }
}

// Small odd buckets, many of them: every field and every array beside it is a place of its
// own, so that what a search writes to one index is read back there and nowhere else.
TEST(AgencyBuckets, EveryIndexOfSmallBucketsIsItsOwnPlace) {
    for (const uint32_t size : {1U, 3U, 7U, 10U}) {
        BucketCalcFieldAgency agency{true, true, true};
        ASSERT_EQ(agency.Init(64, 1, size), 0);
        for (uint32_t tile = 0; tile < 40; ++tile) {
            uint32_t first = 0;
            uint32_t other = 0;
            ASSERT_EQ(agency.AllocateTile(TileKey{0, tile}, 1 + tile % size, 0, first, other), 0);
        }
        const uint32_t end = agency.NextFreeIndex();
        for (uint32_t n = 1; n < end; ++n) {
            if (CalcField* field = agency.Field(n); field != nullptr) {
                field->SetCost(static_cast<int32_t>(n));
                *agency.TravelTime(n) = n + 1;
                *agency.RouteDistance(n) = n + 2;
                *agency.DestinationIndex(n) = static_cast<int32_t>(n + 3);
            }
        }
        uint32_t fields = 0;
        for (uint32_t n = 1; n < end; ++n) {
            if (agency.Field(n) == nullptr) {
                continue;
            }
            ++fields;
            ASSERT_EQ(agency.CostOf(n), static_cast<int32_t>(n)) << size << ": " << n;
            ASSERT_EQ(*agency.TravelTime(n), n + 1);
            ASSERT_EQ(*agency.RouteDistance(n), n + 2);
            ASSERT_EQ(*agency.DestinationIndex(n), static_cast<int32_t>(n + 3));
            const BucketCalcFieldAgency::Totals totals = agency.TotalsOf(n);
            ASSERT_EQ(totals.time, agency.TravelTime(n)) << size << ": " << n;
            ASSERT_EQ(totals.distance, agency.RouteDistance(n)) << size << ": " << n;
            ASSERT_EQ(totals.destination, agency.DestinationIndex(n)) << size << ": " << n;
        }
        EXPECT_EQ(fields, end - 1) << size;
        EXPECT_GT(agency.BucketCount(), 3) << size;
    }
}

// An agency initialised again, with buckets larger or smaller than before, hands out its new
// buckets' fields: a run's fields lie one after the other, and each index reads back what was
// written to it.
TEST(AgencyBuckets, AnAgencyInitialisedAgainServesItsNewBuckets) {
    BucketCalcFieldAgency agency{false, false, false};
    for (const uint32_t size : {7U, 3U, 10U, 7U}) {
        ASSERT_EQ(agency.Init(64, 1, size), 0);
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (uint32_t tile = 0; tile < 30; ++tile) {
            uint32_t first = 0;
            uint32_t other = 0;
            const uint32_t n = 1 + tile % size;
            ASSERT_EQ(agency.AllocateTile(TileKey{0, tile}, n, 0, first, other), 0);
            runs.emplace_back(first, n);
        }
        ASSERT_GT(agency.BucketCount(), 2) << size;
        for (const auto& [first, n] : runs) {
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_EQ(agency.Field(first + k), agency.Field(first) + k)
                    << size << ": " << first;
                agency.Field(first + k)->SetCost(static_cast<int32_t>(first + k));
            }
        }
        for (const auto& [first, n] : runs) {
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_EQ(agency.CostOf(first + k), static_cast<int32_t>(first + k)) << size;
            }
        }
    }
}

TEST(CalcField, CostRangeAndSignExtension) {
    CalcField field;
    for (int32_t cost : {0, 1, CalcField::kMaxCost, -1, -99}) {
        field.SetCost(cost);
        EXPECT_EQ(field.Cost(), cost);
    }
    EXPECT_TRUE(field.IsUnreached());
    field.SetReached(true);
    EXPECT_FALSE(field.IsUnreached());
}

TEST(TileOffset, CodesAndTheInternalError) {
    uint8_t code = 9;
    EXPECT_EQ(rtg::TileOffset(0x00050005, 0x00050005, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rtg::TileOffset(0x00060005, 0x00050005, code), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(rtg::TileOffset(0x00060006, 0x00050005, code), 0);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(rtg::TileOffset(0x00050006, 0x00050005, code), 0);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(rtg::TileOffset(0x00040005, 0x00050005, code), rtg::routererr::InternalError);
}

TEST_F(Agency, TurnRestrictedNodeChainsItsLinkReferences) {
    // Node 0 plain, node 1 restricted with {a, b, c}, node 2 restricted with one reference,
    // node 3 restricted but with teleporters (no chain), node 4 restricted with {d, e}.
    const ChainTile tile({{0x00, {{1, 0}, {2, 0}}},
                          {0x10, {{11, 0}, {12, 1}, {13, 3}}},
                          {0x10, {{21, 2}}},
                          {0x30, {{31, 0}, {32, 0}}},
                          {0x10, {{41, 0}, {42, 0}}}});
    const uint32_t n = rtg::CalcFieldCountWithChains(tile, tile.Count());
    ASSERT_EQ(n, 5U + 2U + 1U);
    const uint32_t first = Allocate(TileKey{0, 1}, n, 1);
    agency.BuildChains(tile, first, tile.Count(), 1);
    CalcField* base = agency.Field(first);
    // Node 1: base stands for a, step to the chain field of b (index 5), then c (6).
    EXPECT_EQ(base[1].LinkIndex(), 11);
    EXPECT_EQ(base[1].ChainStep(), 4);
    EXPECT_EQ(base[5].LinkIndex(), 12);
    EXPECT_EQ(base[5].TileOffset(), 1);
    EXPECT_EQ(base[5].Side(), 1);
    EXPECT_EQ(base[5].ChainStep(), 1);
    EXPECT_EQ(base[6].LinkIndex(), 13);
    EXPECT_EQ(base[6].TileOffset(), 3);
    EXPECT_EQ(base[6].ChainStep(), 0);
    EXPECT_EQ(base[2].LinkIndex(), 21);
    EXPECT_EQ(base[2].ChainStep(), 0);
    EXPECT_EQ(base[3].ChainWord(), 0);
    EXPECT_EQ(base[3].LinkWord(), 0);
    EXPECT_EQ(base[4].ChainStep(), 3);
    EXPECT_EQ(base[7].LinkIndex(), 42);

    EXPECT_EQ(base[1].FindChainField(13, 3, EEntryKind::eekLink), &base[6]);
    EXPECT_EQ(base[1].FindChainField(11, 0, EEntryKind::eekLink), &base[1]);
    EXPECT_EQ(base[1].FindChainField(13, 0, EEntryKind::eekLink), nullptr);
    EXPECT_EQ(base[1].FindChainField(12, 1, EEntryKind::eekFerry), nullptr);

    base[1].SetCost(1234);
    base[1].SetLinkWord(static_cast<uint16_t>(base[1].LinkWord() | CalcField::kSideBit));
    base[1].SetReached(true);
    base[1].SetSettled(true);
    base[1].SetCountryIndex(4);
    base[1].SetChainWord(static_cast<uint16_t>(base[1].ChainWord() | CalcField::kAgainstDirection));
    base[6].SetEntryKind(EEntryKind::eekFerry);
    base[1].CopyToChain();
    for (int i : {5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(base[i].Cost(), 1234);
        EXPECT_TRUE(base[i].IsReached());
        EXPECT_TRUE(base[i].IsSettled());
        EXPECT_EQ(base[i].CountryIndex(), 4);
        EXPECT_TRUE(base[i].IsAgainstDirection());
        EXPECT_EQ(base[i].Side(), 1);
    }
    EXPECT_EQ(base[5].LinkIndex(), 12);
    EXPECT_EQ(base[5].ChainStep(), 1);
    EXPECT_EQ(base[6].EntryKind(), EEntryKind::eekFerry);
    EXPECT_EQ(base[1].FindChainField(13, 3, EEntryKind::eekFerry), &base[6]);
    // Node 4's chain is untouched by node 1's copy.
    EXPECT_EQ(base[7].Cost(), 0);
}

} // namespace
