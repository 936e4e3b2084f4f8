// Routing tile network records from arbitrary bytes offered to the store of decoded tiles: the
// input as the record itself, and the input laid over a complete record from the test writer
// (long lengths, both teleporter kinds, several references a node) so that most inputs attach
// and many get a block. A block is read without checks, so every one it gives must answer as
// the checked lookups of the same bytes do, for every node and link (its link summaries start
// unknown, and never kept for an entry that several lists hold), and it may only be made
// for a record that reads whole; a record that gets no block must have a node or link that
// does not read. Any difference aborts.

#include "fuzz/FuzzSeeds.h"
#include "fuzz/network/RecordOverlay.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/TileAdjacency.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// True when a node or link of the record does not read through its checked lookups.
bool HasFinding(const NetworkTileRecord& record) {
    for (uint16_t n = 0; n < record.NodeCount(); ++n) {
        uint8_t flags = 0;
        NodeLinkList list;
        NodeExtraData run;
        if (record.Node(n, flags) != 0 || record.LinkList(n, list) != 0 ||
            record.FindNodeTeleporters(n, netrecord::tagFreeTeleporter, run) != 0 ||
            record.FindNodeTeleporters(n, netrecord::tagChargedTeleporter, run) != 0) {
            return true;
        }
    }
    for (uint16_t l = 0; l < record.LinkCount(); ++l) {
        NetLink link;
        uint16_t length = 0;
        if (record.Link(l, link) != 0 || record.LinkLength(l, length) != 0) {
            return true;
        }
    }
    return false;
}

// The same teleporter run, found in two copies of one record.
bool SameRun(const NodeExtraData& a, const uint8_t* aBegin, const NodeExtraData& b,
             const uint8_t* bBegin) {
    if (a.count != b.count || a.index != b.index) {
        return false;
    }
    if ((a.first == nullptr) != (b.first == nullptr)) {
        return false;
    }
    return a.first == nullptr || a.first - aBegin == b.first - bBegin;
}

void CompareBlock(const TileAdjacency& block, const NetworkTileRecord& record) {
    Require(block.NodeCount() == record.NodeCount());
    Require(block.LinkCount() == record.LinkCount());
    const NetworkTileRecord& kept = block.Record();
    const auto size = static_cast<size_t>(record.End() - record.Begin());
    Require(static_cast<size_t>(kept.End() - kept.Begin()) == size);
    Require(std::memcmp(kept.Begin(), record.Begin(), size) == 0);
    // How many nodes' lists hold each entry of the reference array.
    std::vector<int> holders(block.SummaryCount(), 0);
    for (uint16_t n = 0; n < record.NodeCount(); ++n) {
        NodeLinkList list;
        Require(record.LinkList(n, list) == 0);
        Require(list.count == 0 || size_t{list.first} + list.count <= holders.size());
        for (uint8_t k = 0; k < list.count; ++k) {
            ++holders[size_t{list.first} + k];
        }
    }
    for (uint16_t n = 0; n < record.NodeCount(); ++n) {
        uint8_t flags = 0;
        NodeLinkList list;
        Require(record.Node(n, flags) == 0 && record.LinkList(n, list) == 0);
        Require(block.NodeFlags(n) == flags);
        const NodeLinkList decoded = block.LinkList(n);
        Require(decoded.count == list.count && decoded.first == list.first);
        Require((decoded.references == nullptr) == (list.references == nullptr));
        for (unsigned k = 0; k <= list.count; ++k) {
            const auto position = static_cast<uint8_t>(k);
            Require(decoded.Reference(position) == list.Reference(position));
        }
        // Each entry's summary is unknown, or never kept for an entry in several lists.
        for (uint8_t k = 0; k < list.count; ++k) {
            const size_t entry = size_t{list.first} + k;
            Require(block.LinkSummary(static_cast<uint32_t>(entry)).load() ==
                    (holders[entry] > 1 ? linksummary::kNeverKept : linksummary::kUnknown));
        }
        // The searches take a node's teleporter runs from the block's record.
        for (const uint8_t tag : {netrecord::tagFreeTeleporter, netrecord::tagChargedTeleporter}) {
            NodeExtraData expected;
            NodeExtraData found;
            Require(record.FindNodeTeleporters(n, tag, expected) == 0);
            Require(kept.FindNodeTeleporters(n, tag, found) == 0);
            Require(SameRun(found, kept.Begin(), expected, record.Begin()));
        }
    }
    for (uint16_t l = 0; l < record.LinkCount(); ++l) {
        NetLink link;
        Require(record.Link(l, link) == 0);
        const NetLink decoded = block.LinkAt(l);
        Require(decoded.w0 == link.w0 && decoded.w1 == link.w1 && decoded.b4 == link.b4 &&
                decoded.w2 == link.w2);
        // And a long link's length from the block's record.
        uint16_t expected = 0;
        uint16_t found = 0;
        Require(record.LinkLength(l, expected) == 0);
        Require(kept.LinkLength(l, found) == 0 && found == expected);
    }
}

void Check(const std::vector<uint8_t>& bytes) {
    // One store for the whole run, as a map data set keeps one while it is open.
    static TileAdjacencyStore store;
    NetworkTileRecord record;
    if (record.Attach(bytes.data(), bytes.data() + bytes.size()) != 0) {
        return;
    }
    const RtgTileAccessor nowhere;
    const TileAdjacency* block = store.Offer(1, 0x00020003, nowhere, record);
    if (block == nullptr) {
        Require(HasFinding(record));
        Require(store.Find(1, 0x00020003) == nullptr);
    } else {
        Require(!HasFinding(record));
        Require(store.Find(1, 0x00020003) == block);
        Require(block->CountryIndex() == 1 && block->Tile() == 0x00020003);
        CompareBlock(*block, record);
    }
    // Offered again, the tile keeps what it got the first time; its region answers as the
    // store, refused or not.
    Require(store.Offer(1, 0x00020003, nowhere, record) == block);
    const TileAdjacencyStore::Region* region = store.FindRegion(1, 0x00020003);
    Require(region != nullptr && TileAdjacencyStore::FindIn(*region, 0x00020003) == block);
    store.Clear();
}

const std::vector<uint8_t>& FullNetworkRecord() {
    static const std::vector<uint8_t> bytes = [] {
        using fixtures::LinkReference;
        fixtures::NetworkRecord r;
        r.nodes = {{.references = {LinkReference(0), LinkReference(1)}, .bannedTurns = {{0, 1, 3}}},
                   {.references = {LinkReference(0), LinkReference(2), LinkReference(1, 2)}},
                   {.references = {LinkReference(2), LinkReference(3)}},
                   {.references = {LinkReference(3)}}};
        r.links = {{.nodeA = 0, .nodeB = 1, .networkClass = 3, .toll = true, .length = 100},
                   {.stepA = 1, .nodeA = 1, .nodeB = 0, .length = 50000},
                   {.nodeA = 1, .stepB = 3, .nodeB = 2, .length = 2047, .noLongEntry = true},
                   {.nodeA = 2, .nodeB = 3, .length = 3000, .tollFlags = 1}};
        r.teleporters = {
            {.startNode = 1}, {.startNode = 1, .charged = true}, {.startNode = 3, .charged = true}};
        return fixtures::BuildNetworkRecord(r);
    }();
    return bytes;
}

} // namespace

using fuzznetwork::Overlay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(std::vector<uint8_t>(data, data + size));
    Check(Overlay(FullNetworkRecord(), data, size));
    return 0;
}

// The writer's complete record as it is, and laid over itself (the offset byte, then the
// record's own bytes from there) with one node's byte changed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint8_t>& record = FullNetworkRecord();
    std::vector<uint8_t> overlay = {3};
    overlay.insert(overlay.end(), record.begin() + 3,
                   record.begin() + std::min<size_t>(27, record.size()));
    std::vector<uint8_t> changed = overlay;
    changed.back() ^= 0x10;
    fuzzseeds::Write({record, overlay, changed});
    return 0;
}
