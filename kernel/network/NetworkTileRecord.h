#pragma once
// The network record of a routing tile: the tile's road nodes (one byte each), its links
// (7 bytes each), the link-reference lists of the nodes and the tagged extension blocks
// (0 banned turns, 1 free and 2 charged teleporters, 3 long lengths, 4 toll flags, 6 the link
// extension block with link-end coordinates, green-zone values and routing flags, 7 extra speed
// limits, 10 banned-turn flags). Little-endian, unaligned; offsets count from the record's
// first byte (after the length prefix of the tile data).
//
// Block 7 (extra speed limits) follows the rule of the other per-link blocks: a uint16 header
// whose bits 0 to 11 count its link entries, the entries of 4 bytes {uint16 link number in
// bits 0 to 11 (12 to 15 reserved), uint16 index of a record in the speed limit table}, one
// per record of a link (a link may have several), and directly after them the speed limit
// table itself: {uint16 n, uint16 t1, uint16 t2}, n variable entries (a header byte, bits 1 to 5
// its length L, and L bytes), t1 records of 3 bytes, t2 records of 11 bytes. A table index
// below t1 names a 3-byte record, one from t1 to t1 + t2 - 1 an 11-byte record.
//
// The record is untrusted: Attach checks the header's tables against the bytes present, and
// every lookup checks the counts and offsets it follows (directory entries, block headers,
// link starts, coordinate records) before it reads. A record whose numbers do not fit its
// bytes answers geoerr::BadTileData; a node or link index at or past its count answers
// geoerr::NoSuchElement. A lookup that finds nothing answers 0 with an empty result. Pointers
// handed out point into the borrowed record, valid while the caller keeps it locked. Nothing
// allocates; any thread may read one record at a time per object.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstddef>
#include <cstdint>

namespace netrecord {
inline constexpr size_t kHeaderSize = 11;
inline constexpr size_t kLinkSize = 7;
inline constexpr size_t kDirectoryEntrySize = 3;
inline constexpr size_t kFreeTeleporterSize = 14;
inline constexpr size_t kChargedTeleporterSize = 22;
inline constexpr uint16_t kNoNode = 4095;
inline constexpr uint16_t kLongLength = 2047;
inline constexpr uint16_t kEmptyReference = 0x3FFF;
// Block tags.
inline constexpr uint8_t tagBannedTurns = 0;
inline constexpr uint8_t tagFreeTeleporter = 1;
inline constexpr uint8_t tagChargedTeleporter = 2;
inline constexpr uint8_t tagExtraLongSegment = 3;
inline constexpr uint8_t tagLinkTollFlags = 4;
inline constexpr uint8_t tagLinkExtensionBlock = 6;
inline constexpr uint8_t tagExtraSpeedLimits = 7;
inline constexpr uint8_t tagBannedTurnFlags1 = 10;
// Sub-blocks of block 6.
inline constexpr uint8_t subLinkEndCoordinates = 1;
inline constexpr uint8_t subGreenZone = 2;
inline constexpr uint8_t subRoutingFlags = 3;
// Node byte bits.
inline constexpr uint8_t kNodeBannedTurns = 0x10;
inline constexpr uint8_t kNodeTeleporters = 0x20;
} // namespace netrecord

// The 7 bytes of a link, decoded.
struct NetLink {
    uint16_t w0 = 0;
    uint8_t b4 = 0;
    uint16_t w1 = 0;
    uint16_t w2 = 0;

    static NetLink Decode(const uint8_t* bytes);
    uint8_t StepA() const { return static_cast<uint8_t>(w0 & 3); }
    uint16_t NodeA() const { return static_cast<uint16_t>((w0 >> 2) & 0xFFF); }
    uint8_t StepB() const { return static_cast<uint8_t>(w0 >> 14); }
    uint16_t NodeB() const { return static_cast<uint16_t>(w1 & 0xFFF); }
    uint8_t CarBlocking() const { return static_cast<uint8_t>((w1 >> 12) & 3); }
    uint8_t TruckBlocking() const { return static_cast<uint8_t>(w1 >> 14); }
    uint8_t NetworkClass() const { return static_cast<uint8_t>(b4 & 7); }
    uint8_t SpeedClass() const { return static_cast<uint8_t>((b4 >> 3) & 7); }
    bool Toll() const { return (b4 & 0x40) != 0; }
    bool HasEndCoordinates() const { return (b4 & 0x80) != 0; }
    uint16_t LengthField() const { return static_cast<uint16_t>(w2 & 0x7FF); }
    bool Urban() const { return (w2 & 0x0800) != 0; }
    bool Ramp() const { return (w2 & 0x1000) != 0; }
    bool ResidentsOnly() const { return (w2 & 0x2000) != 0; }
    bool Refused() const { return (w2 & 0x8000) != 0; }
};

// A node's link references: count and the first reference (null when none).
struct NodeLinkList {
    uint8_t count = 0;
    uint16_t first = 0; // index of the first reference in the reference array
    const uint8_t* references = nullptr;
    uint16_t Reference(uint8_t k) const {
        return k < count ? static_cast<uint16_t>(references[2 * size_t{k}] |
                                                 references[2 * size_t{k} + 1] << 8)
                         : netrecord::kEmptyReference;
    }
};

// A link reference: link number in the tile reached by the down step.
constexpr bool IsEmptyReference(uint16_t reference) {
    return (reference & netrecord::kEmptyReference) == netrecord::kEmptyReference;
}

struct BannedTurnList {
    uint8_t count = 0;
    const uint8_t* turns = nullptr; // count bytes: first link position in bits 0-3, second 4-7
    const uint8_t* flags = nullptr; // count bytes, or null
};

// A node's run of teleporter entries in block 1 or 2 (NodeExtraData::Find).
struct NodeExtraData {
    uint8_t count = 0;
    const uint8_t* first = nullptr;
    int16_t index = -1;
};

// A teleporter entry, decoded (the charged fields stay 0 for a free teleporter).
struct NetTeleporter {
    uint16_t startNode = 0;
    uint8_t code1 = 0; // bits 12-13
    uint8_t code2 = 0; // bits 14-15
    XYNOffset endA;
    XYNOffset endB;
    uint32_t tileB = 0;
    uint16_t countryB = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    bool flag = false;

    static NetTeleporter Decode(const uint8_t* entry, bool charged);
};

// The link-end coordinate records of a link (sub-block 1), each 5 bytes or null.
struct LinkEndCoordinates {
    const uint8_t* endA = nullptr;
    const uint8_t* endB = nullptr;
};

// The routing flags of a link (sub-block 3 of block 6).
struct LinkRoutingFlags {
    uint16_t link = 0;
    uint8_t flags = 0;
};

// Block 7: its link entries (4 bytes each) and the speed limit table after them, which runs
// to the record's end (the table's own counts say how far it reaches).
struct ExtraSpeedLimitBlock {
    uint16_t count = 0;
    const uint8_t* entries = nullptr;
    const uint8_t* table = nullptr;
    const uint8_t* end = nullptr;
};

// One block of the record: its first byte and the record's end.
struct NetBlock {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    explicit operator bool() const { return begin != nullptr; }
};

class NetworkTileRecord {
public:
    NetworkTileRecord() = default;
    // Checks the header: the node table, link table, reference array and link-start table lie
    // in order inside [begin, end), and the directory offset is 0 or inside. 0 or
    // geoerr::BadTileData (the object is then empty).
    int32_t Attach(const uint8_t* begin, const uint8_t* end);
    bool IsAttached() const { return m_pBegin != nullptr; }
    const uint8_t* Begin() const { return m_pBegin; }
    const uint8_t* End() const { return m_pEnd; }

    uint16_t NodeCount() const { return m_nNodeCount; }
    uint16_t LinkCount() const { return m_nLinkCount; }
    // The node byte, a pointer to it.
    int32_t Node(uint16_t node, uint8_t& byte) const;
    const uint8_t* NodeAddress(uint16_t node) const;
    int32_t Link(uint16_t link, NetLink& out) const;
    const uint8_t* LinkAddress(uint16_t link) const;
    // The references of a node; the count is the low-byte difference of its link starts.
    int32_t LinkList(uint16_t node, NodeLinkList& out) const;

    // The block of a tag (empty when the directory does not reach it).
    int32_t FindBlock(uint8_t tag, NetBlock& out) const;
    bool HasBlock(uint8_t tag) const;
    // Block 2's entry count and entries.
    int32_t TeleporterCount(uint16_t& count) const;
    int32_t Teleporter(uint16_t index, NetTeleporter& out) const;
    int32_t BannedTurnsOf(uint16_t node, BannedTurnList& out) const;
    int32_t LinkLength(uint16_t link, uint16_t& length) const;
    // The 3-byte entry of block 4, or null.
    int32_t TollFlagsOf(uint16_t link, const uint8_t*& entry) const;
    int32_t LinkEndCoordinatesOf(uint16_t link, LinkEndCoordinates& out) const;
    // The link's green-zone value of sub-block 2 (link number 4095 and value 0x00FF without
    // an entry).
    int32_t GreenZoneOf(uint16_t link, uint16_t& linkNumber, uint16_t& value) const;
    int32_t ReadLinkRoutingFlags(uint16_t link, LinkRoutingFlags& out) const;
    // Block 7 (count 0 and null pointers when absent).
    int32_t ExtraSpeedLimits(ExtraSpeedLimitBlock& out) const;
    // The table indexes of the link's extra speed limits in block 7, in entry order, written
    // to indexes (at most capacity of them); count is how many the block holds for the link.
    int32_t ExtraSpeedLimitsOf(uint16_t link, uint16_t* indexes, size_t capacity,
                               size_t& count) const;
    // The teleporter entries of a node in block 1 (tag 1) or 2 (tag 2); empty when the node
    // byte's bit 0x20 is clear.
    int32_t FindNodeTeleporters(uint16_t node, uint8_t tag, NodeExtraData& out) const;

private:
    // Reads the lists and links of a record it checked whole without the per-lookup checks.
    friend class TileAdjacency;

    // The block of a tag whose uint16 header counts entries of `size` bytes; checks the
    // entries fit. count is 0 when absent.
    int32_t CountedBlock(uint8_t tag, size_t size, NetBlock& block, uint16_t& count) const;
    int32_t SubBlock(uint8_t sub, size_t size, NetBlock& block, uint16_t& count) const;
    bool Fits(const uint8_t* at, size_t bytes) const {
        return at >= m_pBegin && at <= m_pEnd && static_cast<size_t>(m_pEnd - at) >= bytes;
    }
    // base + offset when `bytes` bytes from there lie inside the record, else null; the
    // pointer is formed only after the check.
    const uint8_t* At(const uint8_t* base, size_t offset, size_t bytes) const {
        const auto from = static_cast<size_t>(base - m_pBegin);
        const auto size = static_cast<size_t>(m_pEnd - m_pBegin);
        return from + offset <= size && size - from - offset >= bytes ? base + offset : nullptr;
    }

    const uint8_t* m_pBegin = nullptr; // borrowed
    const uint8_t* m_pEnd = nullptr;
    uint16_t m_nNodeTable = 0;
    uint16_t m_nLinkTable = 0;
    uint16_t m_nReferences = 0;
    uint16_t m_nLinkStarts = 0;
    uint16_t m_nDirectory = 0;
    uint16_t m_nNodeCount = 0;
    uint16_t m_nLinkCount = 0;
};
