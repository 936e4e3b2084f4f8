#include "kernel/network/TileAdjacency.h"
#include "kernel/network/tests/NetworkRecordTestSupport.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using netrecords::Attached;
using netrecords::Sample;

TEST(TileAdjacency, BlockReadsAsItsRecord) {
    const Attached a(Sample());
    TileAdjacencyStore store;
    const RtgTileAccessor nowhere;
    const TileAdjacency* block = store.Offer(2, 0x00050007, nowhere, a.record);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(store.Find(2, 0x00050007), block);
    EXPECT_EQ(block->CountryIndex(), 2);
    EXPECT_EQ(block->Tile(), 0x00050007U);
    ASSERT_EQ(block->NodeCount(), a.record.NodeCount());
    ASSERT_EQ(block->LinkCount(), a.record.LinkCount());
    for (uint16_t n = 0; n < block->NodeCount(); ++n) {
        SCOPED_TRACE(n);
        uint8_t flags = 0;
        NodeLinkList list;
        ASSERT_EQ(a.record.Node(n, flags), 0);
        ASSERT_EQ(a.record.LinkList(n, list), 0);
        EXPECT_EQ(block->NodeFlags(n), flags);
        const NodeLinkList decoded = block->LinkList(n);
        ASSERT_EQ(decoded.count, list.count);
        EXPECT_EQ(decoded.first, list.first);
        for (uint8_t k = 0; k <= list.count; ++k) {
            EXPECT_EQ(decoded.Reference(k), list.Reference(k));
        }
    }
    for (uint16_t l = 0; l < block->LinkCount(); ++l) {
        SCOPED_TRACE(l);
        NetLink link;
        ASSERT_EQ(a.record.Link(l, link), 0);
        const NetLink decoded = block->LinkAt(l);
        EXPECT_EQ(decoded.w0, link.w0);
        EXPECT_EQ(decoded.b4, link.b4);
        EXPECT_EQ(decoded.w1, link.w1);
        EXPECT_EQ(decoded.w2, link.w2);
    }
    // The record's bytes travel with the block and outlive the record they came from; its
    // view answers the lookups the block does not hold.
    const NetworkTileRecord& kept = block->Record();
    ASSERT_EQ(static_cast<size_t>(kept.End() - kept.Begin()), a.bytes.size());
    EXPECT_EQ(std::memcmp(kept.Begin(), a.bytes.data(), a.bytes.size()), 0);
    EXPECT_NE(kept.Begin(), a.bytes.data());
    uint16_t length = 0;
    EXPECT_EQ(kept.LinkLength(1, length), 0);
    EXPECT_EQ(length, 50000);
    NodeExtraData ferries;
    EXPECT_EQ(kept.FindNodeTeleporters(1, netrecord::tagChargedTeleporter, ferries), 0);
    EXPECT_EQ(ferries.count, 1);
    // A second offer of the tile finds the first block; another tile gets its own.
    EXPECT_EQ(store.Offer(2, 0x00050007, nowhere, a.record), block);
    EXPECT_NE(store.Offer(3, 0x00050007, nowhere, a.record), block);
    EXPECT_EQ(store.Tiles(), 2U);
    store.Clear();
    EXPECT_EQ(store.Find(2, 0x00050007), nullptr);
    EXPECT_EQ(store.Tiles(), 0U);
}

// A new block's summaries are all unknown, one per entry of its nodes' lists (which need not
// start at entry 0), and what a search keeps in one entry of one block leaves every other
// entry and block alone.
TEST(TileAdjacency, ASummaryKeptChangesOnlyItsEntry) {
    using fixtures::LinkReference;
    fixtures::NetworkRecord r;
    r.firstLinkStart = 3;
    r.nodes = {{.references = {LinkReference(0), LinkReference(7, fixtures::kStepX),
                               fixtures::kEmptyReference}},
               {.references = {LinkReference(0)}}};
    r.links = {{.nodeA = 0, .nodeB = 1, .length = 10}};
    const Attached a(r);
    TileAdjacencyStore store;
    const RtgTileAccessor nowhere;
    const TileAdjacency* block = store.Offer(0, 5, nowhere, a.record);
    const TileAdjacency* other = store.Offer(0, 6, nowhere, a.record);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(block->SummaryCount(), 3U + 3U + 1U);
    const uint32_t kept = block->LinkList(0).first + 1;
    block->LinkSummary(kept).store(0x5F, std::memory_order_relaxed);
    for (uint32_t entry = 0; entry < block->SummaryCount(); ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(block->LinkSummary(entry).load(), entry == kept ? 0x5F : linksummary::kUnknown);
        EXPECT_EQ(other->LinkSummary(entry).load(), linksummary::kUnknown);
    }
    // The summaries lie apart from every block's header and record bytes: a search that
    // fills in every entry of both blocks (as the searches find them, from the bytes alone)
    // leaves each block reading as its record, and each entry holds what was written to it.
    for (const TileAdjacency* b : {block, other}) {
        for (uint32_t entry = 0; entry < b->SummaryCount(); ++entry) {
            TileAdjacency::LinkSummaryIn(b->Bytes(), entry)
                .store(static_cast<uint8_t>(0xC0 | entry), std::memory_order_relaxed);
        }
    }
    for (const TileAdjacency* b : {block, other}) {
        SCOPED_TRACE(b == block ? "first block" : "second block");
        EXPECT_EQ(store.Find(0, b == block ? 5 : 6), b);
        EXPECT_EQ(b->Tile(), b == block ? 5U : 6U);
        EXPECT_EQ(b->CountryIndex(), 0);
        ASSERT_EQ(b->Bytes(), b->Record().Begin());
        ASSERT_EQ(static_cast<size_t>(b->Record().End() - b->Record().Begin()), a.bytes.size());
        EXPECT_EQ(std::memcmp(b->Bytes(), a.bytes.data(), a.bytes.size()), 0);
        EXPECT_EQ(b->LinkList(1).count, 1);
        EXPECT_EQ(b->LinkAt(0).NodeB(), 1);
        for (uint32_t entry = 0; entry < b->SummaryCount(); ++entry) {
            EXPECT_EQ(b->LinkSummary(entry).load(), 0xC0 | entry) << "entry " << entry;
        }
    }
}

// A record too large for the block to say in 16 bits where its summaries begin (bytes past
// its tables, as a tile set's record may have): they are found from the copy's size then,
// still behind the copy.
TEST(TileAdjacency, SummariesOfALargeRecordLieBehindItsCopy) {
    std::vector<uint8_t> bytes = fixtures::BuildNetworkRecord(Sample());
    const size_t tables = bytes.size();
    bytes.resize(size_t{UINT16_MAX} + 3, 0xA5);
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    TileAdjacencyStore store;
    const RtgTileAccessor nowhere;
    const TileAdjacency* block = store.Offer(0, 5, nowhere, record);
    ASSERT_NE(block, nullptr);
    ASSERT_GT(block->SummaryCount(), 0U);
    for (uint32_t entry = 0; entry < block->SummaryCount(); ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(&TileAdjacency::LinkSummaryIn(block->Bytes(), entry), &block->LinkSummary(entry));
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&block->LinkSummary(entry)),
                  block->Bytes() + TileAdjacency::SummariesOffset(bytes.size()) + entry);
        EXPECT_EQ(block->LinkSummary(entry).load(), linksummary::kUnknown);
        block->LinkSummary(entry).store(0x4F, std::memory_order_relaxed);
    }
    EXPECT_EQ(std::memcmp(block->Bytes(), bytes.data(), bytes.size()), 0);
    EXPECT_GT(bytes.size(), tables);
}

// Records that attach but in which one node or link does not read: the block would read them
// without checks, so the tile gets none and stays with its record.
TEST(TileAdjacency, RecordWithAFindingGetsNoBlock) {
    const std::vector<uint8_t> good = fixtures::BuildNetworkRecord(Sample());
    const size_t directory = good[9] | good[10] << 8;
    // The directory lists block 2 (teleporters) before block 3 (long lengths).
    const size_t block2 = directory + (good[directory + 1] | good[directory + 2] << 8);
    const size_t block3 = directory + (good[directory + 4] | good[directory + 5] << 8);
    ASSERT_EQ(good[directory] & 0xF, netrecord::tagChargedTeleporter);
    ASSERT_EQ(good[directory + 3] & 0xF, netrecord::tagExtraLongSegment);
    const size_t linkStarts = good[7] | good[8] << 8;
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Damage cases[] = {
        {"long-length block counting past the record", block3 + 1, 0x0F},
        {"teleporter block counting past the record", block2 + 1, 0x0F},
        {"a node's list running past the references", linkStarts + 2, 0x7F},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        bytes.at(d.at) = d.value;
        NetworkTileRecord record;
        ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
        TileAdjacencyStore store;
        const RtgTileAccessor nowhere;
        EXPECT_EQ(store.Offer(0, 1, nowhere, record), nullptr);
        EXPECT_EQ(store.Find(0, 1), nullptr);
        // Refused once: later offers get no block either.
        EXPECT_EQ(store.Offer(0, 1, nowhere, record), nullptr);
        EXPECT_EQ(store.Tiles(), 0U);
        // The same bytes undamaged get a block.
        NetworkTileRecord whole;
        ASSERT_EQ(whole.Attach(good.data(), good.data() + good.size()), 0);
        EXPECT_NE(store.Offer(0, 2, nowhere, whole), nullptr);
    }
    TileAdjacencyStore store;
    EXPECT_EQ(store.Offer(0, 2, RtgTileAccessor(), NetworkTileRecord()), nullptr);
}

// The store checks a record with the lookups' own bounds, not through them: a block is made
// exactly where every node's byte, list and teleporter runs and every link's record and length
// read through the record's lookups. Each byte of the link-start table at every value, and the
// record cut short at every size that still attaches.
TEST(TileAdjacency, ABlockIsMadeExactlyWhereEveryLookupReads) {
    const std::vector<uint8_t> good = fixtures::BuildNetworkRecord(Sample());
    const auto lookupsRead = [](const NetworkTileRecord& r) {
        for (uint16_t n = 0; n < r.NodeCount(); ++n) {
            uint8_t flags = 0;
            NodeLinkList list;
            NodeExtraData teleporters;
            if (r.Node(n, flags) != 0 || r.LinkList(n, list) != 0) {
                return false;
            }
            if ((flags & netrecord::kNodeTeleporters) != 0 &&
                (r.FindNodeTeleporters(n, netrecord::tagFreeTeleporter, teleporters) != 0 ||
                 r.FindNodeTeleporters(n, netrecord::tagChargedTeleporter, teleporters) != 0)) {
                return false;
            }
        }
        for (uint16_t l = 0; l < r.LinkCount(); ++l) {
            NetLink link;
            uint16_t length = 0;
            if (r.Link(l, link) != 0 || r.LinkLength(l, length) != 0) {
                return false;
            }
        }
        return true;
    };
    size_t made = 0;
    size_t refused = 0;
    const auto offered = [&](const std::vector<uint8_t>& bytes, size_t size, const char* what,
                             size_t at) {
        NetworkTileRecord record;
        if (record.Attach(bytes.data(), bytes.data() + size) != 0) {
            return;
        }
        TileAdjacencyStore store;
        const bool block = store.Offer(0, 1, RtgTileAccessor(), record) != nullptr;
        EXPECT_EQ(block, lookupsRead(record)) << what << " " << at;
        ++(block ? made : refused);
    };
    const size_t linkStarts = good[7] | good[8] << 8;
    const size_t startBytes = 2 * (Sample().nodes.size() + 1);
    for (size_t at = linkStarts; at < linkStarts + startBytes; ++at) {
        for (uint32_t value = 0; value < 256; ++value) {
            std::vector<uint8_t> bytes = good;
            bytes.at(at) = static_cast<uint8_t>(value);
            offered(bytes, bytes.size(), "link-start byte", at * 256 + value);
        }
    }
    for (size_t size = 0; size <= good.size(); ++size) {
        offered(good, size, "cut to", size);
    }
    // Both answers were met, the intact record among the blocks.
    EXPECT_GT(made, 1U);
    EXPECT_GT(refused, 0U);
}

// A region kept by a caller answers as the store: blocks offered after it was found included,
// refused tiles without block, tiles of other regions and countries apart.
TEST(TileAdjacency, ARegionFindsItsTilesAsTheStore) {
    const std::vector<uint8_t> good = fixtures::BuildNetworkRecord(Sample());
    const Attached a(Sample());
    std::vector<uint8_t> damaged = good;
    damaged.at(static_cast<size_t>(good[7] | good[8] << 8) + 2) = 0x7F;
    NetworkTileRecord refused;
    ASSERT_EQ(refused.Attach(damaged.data(), damaged.data() + damaged.size()), 0);
    TileAdjacencyStore store;
    const RtgTileAccessor nowhere;
    const uint32_t first = 0x00200040; // column 32, row 64: a region's first tile
    EXPECT_EQ(store.FindRegion(2, first), nullptr);
    ASSERT_NE(store.Offer(2, first, nowhere, a.record), nullptr);
    const TileAdjacencyStore::Region* region = store.FindRegion(2, first);
    ASSERT_NE(region, nullptr);
    const uint32_t last = 0x003F005F; // column 63, row 95: the region's last tile
    EXPECT_EQ(store.FindRegion(2, last), region);
    EXPECT_EQ(TileAdjacencyStore::FindIn(*region, last), nullptr);
    ASSERT_NE(store.Offer(2, last, nowhere, a.record), nullptr);
    EXPECT_EQ(store.Offer(2, 0x00210041, nowhere, refused), nullptr);
    ASSERT_NE(store.Offer(2, 0x00400040, nowhere, a.record), nullptr); // the next region
    ASSERT_NE(store.Offer(3, first, nowhere, a.record), nullptr);      // another country
    EXPECT_NE(store.FindRegion(2, 0x00400040), region);
    EXPECT_NE(store.FindRegion(3, first), region);
    EXPECT_EQ(store.FindRegion(2, 0x001F0040), nullptr) << "the region before has no block";
    for (const uint32_t tile : {first, last, 0x00210041U, 0x00300050U}) {
        SCOPED_TRACE(tile);
        EXPECT_EQ(TileAdjacencyStore::FindIn(*region, tile), store.Find(2, tile));
    }
    EXPECT_NE(TileAdjacencyStore::FindIn(*region, last), nullptr);
    EXPECT_EQ(TileAdjacencyStore::FindIn(*region, 0x00210041), nullptr) << "refused";
}

TEST(TileAdjacencyDeathTest, ClearWithAReaderOpenAborts) {
    if constexpr (!platform::base::kChecks) {
        GTEST_SKIP() << "checks are not compiled in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TileAdjacencyStore store;
    {
        const TileAdjacencyStore::Reading reading(store);
        EXPECT_DEATH(store.Clear(), "check failed: m_Readers.None\\(\\)");
    }
    store.Clear();
    EXPECT_EQ(store.Tiles(), 0U);
}

} // namespace
