#include "kernel/network/TileAdjacency.h"
#include "kernel/network/tests/NetworkRecordTestSupport.h"
#include "testing/NetworkRecordWriter.h"

#include <gtest/gtest.h>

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

// A block's neighbour one step away is the block a look-up of that tile finds: across the
// store's grid blocks and where columns and rows wrap; unknown until the neighbour is offered,
// then remembered both ways. Blocks are numbered densely in the order they are published.
TEST(TileAdjacency, NeighbourIsTheBlockFoundForTheSteppedTile) {
    const Attached a(Sample());
    const RtgTileAccessor nowhere;
    struct Step {
        const char* what;
        uint32_t from;
        uint8_t code;
        bool forward;
        uint32_t to;
    };
    const Step steps[] = {
        {"column + 1", 0x00050007, 1, true, 0x00060007},
        {"column and row + 1", 0x00050007, 2, true, 0x00060008},
        {"row + 1", 0x00050007, 3, true, 0x00050008},
        {"column - 1 into the grid block before", 0x00200007, 1, false, 0x001F0007},
        {"column and row - 1", 0x00200020, 2, false, 0x001F001F},
        {"row + 1 wrapping", 0x0005FFFF, 3, true, 0x00050000},
        {"column - 1 wrapping", 0x00000007, 1, false, 0xFFFF0007},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        TileAdjacencyStore store;
        const TileAdjacency* from = store.Offer(4, s.from, nowhere, a.record);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(store.Neighbour(*from, s.code, s.forward), nullptr) << "not offered yet";
        // The same tile number in another country is not a neighbour.
        ASSERT_NE(store.Offer(5, s.to, nowhere, a.record), nullptr);
        EXPECT_EQ(store.Neighbour(*from, s.code, s.forward), nullptr);
        const TileAdjacency* to = store.Offer(4, s.to, nowhere, a.record);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(store.Neighbour(*from, s.code, s.forward), to);
        EXPECT_EQ(store.Neighbour(*from, s.code, s.forward), to) << "remembered";
        EXPECT_EQ(store.Neighbour(*to, s.code, !s.forward), from) << "the step back";
        EXPECT_EQ(store.Neighbour(*from, s.code, !s.forward), nullptr);
        EXPECT_EQ(store.Neighbour(*from, 0, s.forward), nullptr);
        EXPECT_EQ(store.Neighbour(*from, 4, s.forward), nullptr);
        EXPECT_EQ(from->Number(), 0U);
        EXPECT_EQ(to->Number(), 2U);
    }
}

// A tile that got no block is never a neighbour; numbers start again after Clear.
TEST(TileAdjacency, RefusedTileIsNoNeighbourAndClearRenumbers) {
    const Attached a(Sample());
    const RtgTileAccessor nowhere;
    std::vector<uint8_t> damaged = a.bytes;
    const size_t linkStarts = damaged[7] | damaged[8] << 8;
    damaged.at(linkStarts + 2) = 0x7F;
    NetworkTileRecord refused;
    ASSERT_EQ(refused.Attach(damaged.data(), damaged.data() + damaged.size()), 0);
    TileAdjacencyStore store;
    const TileAdjacency* from = store.Offer(0, 0x00010001, nowhere, a.record);
    ASSERT_NE(from, nullptr);
    ASSERT_EQ(store.Offer(0, 0x00020001, nowhere, refused), nullptr);
    EXPECT_EQ(store.Neighbour(*from, 1, true), nullptr);
    const TileAdjacency* up = store.Offer(0, 0x00010002, nowhere, a.record);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Number(), 1U) << "the refused tile takes no number";
    store.Clear();
    const TileAdjacency* again = store.Offer(0, 0x00010002, nowhere, a.record);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Number(), 0U);
    EXPECT_EQ(store.Neighbour(*again, 3, false), nullptr) << "nothing remembered from before";
}

} // namespace
