/*
 * Turns bit-packed tile bytes into plain fields and back. The record readers check sizes first and
 * then fetch words through ReadU16 and ReadU32, which do no checking of their own. Banned-turn
 * rows can be read, reversed and written again, while the two table readers walk a header to find
 * one entry. No state is kept between calls, and a reader that returns false leaves its output as
 * it was.
 */
#include "routing/engine/lister/PackedRecords.h"

#include <algorithm>

namespace rtg::packed {

// The caller must have made sure that at + 1 lies inside the span.
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // land in the sign bit of an int.
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

namespace {

void PutU16(std::span<uint8_t> out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::span<uint8_t> out, size_t at, uint32_t value) {
    for (size_t k = 0; k < 4; ++k) {
        out[at + k] = static_cast<uint8_t>(value >> (8 * k));
    }
}

} // namespace

bool BannedTurnRelation::Read(std::span<const uint8_t> bytes, BannedTurnRelation& out) {
    if (bytes.size() < kSize) {
        return false;
    }
    // A head word of 0xB123 gives index 0x123, kept2 3 and high2 2.
    const uint16_t head = ReadU16(bytes, 0);
    out.index = static_cast<uint16_t>(head & 0x0FFF);
    out.kept2 = static_cast<uint8_t>((head >> 12) & 3);
    out.high2 = static_cast<uint8_t>(head >> 14);
    out.a = {bytes[2], bytes[3], bytes[4]};
    out.b = {bytes[5], bytes[6], bytes[7]};
    out.value1 = static_cast<int32_t>(ReadU32(bytes, 8));
    out.value2 = ReadU16(bytes, 12);
    // The word at byte 14 overlaps no other field: its low three bytes are first24, and byte 17
    // holds the 2-, 3- and 3-bit fields.
    const uint32_t first = ReadU32(bytes, 14);
    out.first24 = first & 0xFFFFFF;
    out.first2 = static_cast<uint8_t>((first >> 24) & 3);
    out.firstLow3 = static_cast<uint8_t>((first >> 26) & 7);
    out.firstHigh3 = static_cast<uint8_t>(first >> 29);
    const uint32_t second = ReadU32(bytes, 18);
    out.second24 = second & 0xFFFFFF;
    out.secondBit = static_cast<uint8_t>((second >> 24) & 1);
    out.rest = static_cast<uint8_t>(second >> 25);
    return true;
}

// Inverse of Read: a row read and written back gives the same 22 bytes. The masks keep an
// oversized field value from spilling into its neighbours' bits.
void BannedTurnRelation::Write(std::span<uint8_t, kSize> out) const {
    PutU16(out, 0,
           static_cast<uint16_t>((index & 0x0FFF) | ((kept2 & 3) << 12) | ((high2 & 3) << 14)));
    out[2] = a.x;
    out[3] = a.y;
    out[4] = a.n;
    out[5] = b.x;
    out[6] = b.y;
    out[7] = b.n;
    PutU32(out, 8, static_cast<uint32_t>(value1));
    PutU16(out, 12, value2);
    PutU32(out, 14,
           (first24 & 0xFFFFFF) | (static_cast<uint32_t>(first2 & 3) << 24) |
               (static_cast<uint32_t>(firstLow3 & 7) << 26) |
               (static_cast<uint32_t>(firstHigh3 & 7) << 29));
    PutU32(out, 18,
           (second24 & 0xFFFFFF) | (static_cast<uint32_t>(secondBit & 1) << 24) |
               (static_cast<uint32_t>(rest & 0x7F) << 25));
}

BannedTurnRelation BannedTurnRelation::Reversed(int32_t newValue1, uint32_t newWord12) const {
    BannedTurnRelation out;
    out.kept2 = kept2;
    out.high2 = high2;
    out.a = b;
    out.b = a;
    out.value1 = newValue1;
    out.value2 = static_cast<uint16_t>(newWord12);
    // The word at byte 12 straddles two fields, so only the top byte of first24 survives. With
    // first24 0xAB0000 and newWord12 0x00051234, value2 becomes 0x1234 and first24 0xAB0005.
    out.first24 = (first24 & 0xFF0000) | (newWord12 >> 16);
    out.first2 = first2;
    out.firstLow3 = firstLow3;
    out.firstHigh3 = firstHigh3;
    out.second24 = second24;
    return out;
}

bool BannedTurnFlags::Read(std::span<const uint8_t> table, size_t byteOffset,
                           BannedTurnFlags& out) {
    if (table.empty() || byteOffset >= table.size()) {
        return false;
    }
    // Only the low four bits count; 0x05 sets bit0 and bit2.
    const uint8_t flags = table[byteOffset];
    out = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
    return true;
}

bool ReadExtraSpeedLimit(std::span<const uint8_t> table, uint32_t i, ExtraSpeedLimit& out) {
    if (table.size() < 6) {
        return false;
    }
    const uint16_t n = ReadU16(table, 0);
    const uint16_t t1 = ReadU16(table, 2);
    const uint16_t t2 = ReadU16(table, 4);
    if (i >= static_cast<uint32_t>(t1) + t2) {
        return false;
    }
    size_t at = 6;
    for (uint16_t k = 0; k < n; ++k) {
        if (at >= table.size()) {
            return false;
        }
        // Bits 1 to 5 of an entry's first byte give the number of bytes after it, so 0x07 means 4
        // bytes in all. The entries have to be walked because the records start right behind the
        // last one.
        at += 1 + ((table[at] >> 1) & 0x1F);
    }
    const bool typeOne = i < t1;
    const size_t size = typeOne ? 3 : 11;
    // With n = 0, t1 = 2 and t2 = 1, record 2 is the first of type 2 and starts at 6 + 2 * 3 = 12,
    // so the table needs at least 23 bytes.
    const size_t offset = typeOne ? at + size_t{i} * 3 : at + size_t{t1} * 3 + size_t{i - t1} * 11;
    if (offset + size > table.size()) {
        return false;
    }
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(offset), size, out.bytes.begin());
    out.type = typeOne ? 1 : 2;
    return true;
}

std::optional<MainNodeEntry> FindMainNode(std::span<const uint8_t> table, uint16_t key) {
    if (table.size() < 2) {
        return std::nullopt;
    }
    const uint16_t count = KeyedCount(ReadU16(table, 0));
    const size_t entries = 2;
    const size_t items = entries + size_t{count} * 4;
    // Checking the whole entry array here keeps the key reads in the loop inside the table.
    if (items > table.size()) {
        return std::nullopt;
    }
    for (uint16_t e = 0; e < count; ++e) {
        const uint16_t keyWord = ReadU16(table, entries + size_t{e} * 4);
        if ((keyWord & 0x0FFF) != (key & 0x0FFF)) {
            continue;
        }
        const uint16_t start = ReadU16(table, entries + size_t{e} * 4 + 2);
        const auto itemCount = static_cast<uint8_t>(keyWord >> 12);
        // Items are numbered over the whole table, entry slots included.
        const size_t first = 2 + (size_t{start} + count) * 3;
        if (first + size_t{itemCount} * 3 > table.size()) {
            // The first entry with the key decides: if its items do not fit, later entries are not
            // tried.
            return std::nullopt;
        }
        // The items are a view into the table, so its bytes must outlive the result.
        return MainNodeEntry{static_cast<uint16_t>(keyWord & 0x0FFF), itemCount,
                             table.subspan(first, size_t{itemCount} * 3)};
    }
    return std::nullopt;
}

// directionDiffers is set even when the indexes differ. 0x4005 and 0x0005 are the same link 5 with
// directions 1 and 0.
bool SameLink(NodeLinkId a, NodeLinkId b, bool& directionDiffers) {
    directionDiffers = a.Direction() != b.Direction();
    return a.Index() == b.Index();
}

bool WriteNibble(std::span<uint8_t> record, uint32_t i, uint8_t value) {
    if (record.size() < 5) {
        return false;
    }
    const size_t start = ReadU16(record, 3);
    const size_t at = start + i / 2;
    if (at >= record.size()) {
        return false;
    }
    // Even indexes use the low half of the byte and odd ones the high half; the other half is
    // kept. With start 8, index 5 goes to the high half of byte 10.
    const unsigned shift = (i % 2) * 4;
    record[at] = static_cast<uint8_t>((record[at] & ~(0x0F << shift)) | ((value & 0x0F) << shift));
    return true;
}

} // namespace rtg::packed
