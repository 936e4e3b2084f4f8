#pragma once
// The routing module's own packed records of a network tile: banned-turn relation rows and
// flags, bounding boxes, extra speed limit records and their table, the keyed main-node table
// and node-link ids. All multi-byte values are little-endian. Every reader is given the bytes
// of its record and checks each count and offset against them: what does not fit is not
// found, and nothing is read past the record. Plain values; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rtg::packed {

// A node's position in its tile.
struct NodeOffset {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
    bool operator==(const NodeOffset&) const = default;
};

// A banned-turn relation row of 22 bytes.
struct BannedTurnRelation {
    static constexpr size_t kSize = 22;

    uint16_t index = 0; // 12 bits
    uint8_t kept2 = 0;  // bits 12-13 of the head word
    uint8_t high2 = 0;  // bits 14-15 of the head word
    NodeOffset a;
    NodeOffset b;
    int32_t value1 = 0;
    uint16_t value2 = 0;
    uint32_t first24 = 0;
    uint8_t first2 = 0;
    uint8_t firstLow3 = 0;
    uint8_t firstHigh3 = 0;
    uint32_t second24 = 0;
    uint8_t secondBit = 0;
    uint8_t rest = 0; // 7 bits

    // False when fewer than 22 bytes are given.
    static bool Read(std::span<const uint8_t> bytes, BannedTurnRelation& out);
    void Write(std::span<uint8_t, kSize> out) const;
    // The relation the other way round: node offsets swapped, value 1 and the word at byte 12
    // (value 2 and the first 16 bits of the first 24-bit field) as given, the 2-bit and 3-bit
    // fields and both 24-bit fields copied; the index and the last byte's bits start at 0.
    BannedTurnRelation Reversed(int32_t newValue1, uint32_t newWord12) const;
    bool operator==(const BannedTurnRelation&) const = default;
};

// The four flag bits of a banned turn, copied from the tile's flag table byte.
struct BannedTurnFlags {
    bool bit0 = false;
    bool bit1 = false;
    bool bit2 = false;
    bool bit3 = false;
    // The entry at byteOffset of the table; false without a table or past its end.
    static bool Read(std::span<const uint8_t> table, size_t byteOffset, BannedTurnFlags& out);
};

struct BoundingBox {
    int32_t lowY = 0;
    int32_t highY = 0;
    int32_t lowX = 0;
    int32_t highX = 0;
    bool Contains(uint16_t x, uint16_t y) const {
        return y >= lowY && y <= highY && x >= lowX && x <= highX;
    }
};

// An extra speed limit record: the 3 bytes of type 1 or the 11 bytes of type 2, carried
// unchanged.
struct ExtraSpeedLimit {
    std::array<uint8_t, 11> bytes{};
    uint8_t type = 0;

    uint8_t Field(size_t byte, unsigned firstBit, unsigned bits) const {
        return static_cast<uint8_t>((bytes[byte] >> firstBit) & ((1U << bits) - 1U));
    }
};

// The extra speed limit table: header {n, t1, t2}, n variable entries, t1 type-1 records, t2
// type-2 records. Record i (type 1 below t1, type 2 below t1 + t2) is read into out, a type-1
// record leaving bytes 3..10 of out as they were; false beyond, or when the table is too short.
bool ReadExtraSpeedLimit(std::span<const uint8_t> table, uint32_t i, ExtraSpeedLimit& out);

// The count of a keyed table: the low 12 bits of its first word.
inline uint16_t KeyedCount(uint16_t firstWord) {
    return static_cast<uint16_t>(firstWord & 0x0FFF);
}

// An entry of the keyed main-node table: count 3-byte items of its data.
struct MainNodeEntry {
    uint16_t key = 0;
    uint8_t count = 0;
    std::span<const uint8_t> items;
};

// The entry with the 12-bit key; empty when none or when its items do not fit the table.
std::optional<MainNodeEntry> FindMainNode(std::span<const uint8_t> table, uint16_t key);

// A node-link id: the link's index in the low 14 bits, its direction in the high 2.
struct NodeLinkId {
    uint16_t value = 0;
    uint16_t Index() const { return static_cast<uint16_t>(value & 0x3FFF); }
    uint8_t Direction() const { return static_cast<uint8_t>(value >> 14); }
};

// Equal when the indexes are; directionDiffers tells whether the directions are not.
bool SameLink(NodeLinkId a, NodeLinkId b, bool& directionDiffers);

// Two packed bytes are equal when both of their halves are.
inline bool SamePackedByte(uint8_t a, uint8_t b) {
    return (a & 0x0F) == (b & 0x0F) && (a >> 4) == (b >> 4);
}

// Stores a 4-bit value at index i of the nibble array that starts at the uint16 offset at
// byte 3 of the record; false when the offset or the index falls outside the record.
bool WriteNibble(std::span<uint8_t> record, uint32_t i, uint8_t value);

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at);
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at);

} // namespace rtg::packed
