/*
 * Orders stored segments for binary search, sizes cell-table entries and unpacks time-domain
 * terms.
 */
#include "kernel/network/LayerData.h"

#include <tuple>

namespace layer {

namespace {
// Leaves out objectIndex, so entries for the same segment with different objects compare equal.
auto SortKey(const LayerSegmentEntry& e) {
    return std::make_tuple(e.x1, e.y1, e.x2, e.y2, e.extensions & 0x0F, e.extensions >> 4);
}
} // namespace

bool operator<(const LayerSegmentEntry& a, const LayerSegmentEntry& b) {
    return SortKey(a) < SortKey(b);
}

bool SameSegment(const LayerSegmentEntry& a, const LayerSegmentEntry& b) {
    return SortKey(a) == SortKey(b);
}

// Flags 0x05 select two values, hence 8 bytes.
uint32_t SegmentLayer::EntrySize() const {
    uint32_t size = 0;
    for (const uint32_t flag : {flagFirstValue, flagSecondValue, flagItemValue}) {
        if ((flags & flag) != 0) {
            size += 4;
        }
    }
    return size;
}

// The word's fields take 4, 6, 5, 6, 6 and 5 bits from the lowest up, 32 in all.
TimeDomainTerm UnpackTerm(const PackedTerm& packed) {
    TimeDomainTerm term;
    const uint32_t w = packed.word;
    term.year = packed.year;
    term.month = static_cast<uint8_t>(w & 0x0F);
    term.week = static_cast<uint8_t>((w >> 4) & 0x3F);
    term.hour = static_cast<uint8_t>((w >> 10) & 0x1F);
    term.minute = static_cast<uint8_t>((w >> 15) & 0x3F);
    term.second = static_cast<uint8_t>((w >> 21) & 0x3F);
    term.day = static_cast<uint8_t>((w >> 27) & 0x1F);
    term.occurrence = static_cast<uint8_t>(packed.dayByte & 0x07);
    term.dayKind = static_cast<uint32_t>((packed.dayByte >> 3) & 0x07);
    // Bit 0 is the flag and the rest the length: 7201 gives hasDuration 1 and duration 3600. The
    // unsigned cast keeps the shift from copying a sign bit.
    const auto duration = static_cast<uint32_t>(packed.duration);
    term.hasDuration = static_cast<uint8_t>(duration & 1);
    term.duration = duration >> 1;
    return term;
}

} // namespace layer
