#include "routing/engine/router/IDMappingRecords.h"

#include <cmath>
#include <cstring>

namespace rtg::idmap {
namespace {

uint16_t U16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kHeaderSize = 25;
constexpr size_t kExponentOffset = 20;
constexpr size_t kEntrySize = 11;
constexpr int32_t kMaxExponent = 9; // 10^9 still fits an int32

// A step code of a chain word as a change of the tile number: 0 none, 1 minus one, 3 plus
// one; false for 2.
bool StepOf(uint32_t code, int32_t& delta) noexcept {
    switch (code) {
    case 0:
        delta = 0;
        return true;
    case 1:
        delta = -1;
        return true;
    case 3:
        delta = 1;
        return true;
    default:
        return false;
    }
}

} // namespace

int32_t BucketCountOf(const uint8_t* header, size_t size, int32_t& buckets) noexcept {
    if (header == nullptr || size < kHeaderSize) {
        return kBadHeader;
    }
    const int32_t exponent = header[kExponentOffset];
    if (exponent > kMaxExponent) {
        return kBadHeader;
    }
    buckets = static_cast<int32_t>(std::pow(10.0, exponent));
    return kFound;
}

uint32_t BucketTileOf(int32_t providerId, int32_t buckets) noexcept {
    return static_cast<uint32_t>(providerId) % static_cast<uint32_t>(buckets) + 1;
}

int32_t ReadSegmentChain(const uint8_t* record, size_t size, int32_t providerId, uint16_t country,
                         std::vector<SegmentItem>& chain) {
    chain.clear();
    if (size == 0) {
        return kFound;
    }
    if (size < 4) {
        return kBadCount;
    }
    const int32_t entries = U16(record);
    const int32_t words = U16(record + 2);
    const size_t wordsAt = 4 + kEntrySize * static_cast<size_t>(entries);
    if (wordsAt > size) {
        return kBadCount;
    }
    if (wordsAt + 2 * static_cast<size_t>(words) > size) {
        return kBadWordRange;
    }
    const uint8_t* entry = nullptr;
    int32_t low = 0;
    int32_t high = entries;
    do {
        const int32_t middle = (low + high) / 2;
        if (middle >= entries) {
            break;
        }
        const uint8_t* candidate = record + 4 + kEntrySize * static_cast<size_t>(middle);
        const auto id = static_cast<int32_t>(U32(candidate));
        if (id == providerId) {
            entry = candidate;
            break;
        }
        if (providerId < id) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    } while (high >= low);
    if (entry == nullptr) {
        return kNotInBucket;
    }
    const uint32_t startTile = U32(entry + 4);
    const int32_t first = U16(entry + 8);
    const int32_t count = entry[10];
    if (count == 0) {
        return kBadCount;
    }
    if (first > words) {
        return kBadFirstWord;
    }
    if (first + count > words) {
        return kBadWordRange;
    }
    const uint8_t* word = record + wordsAt + 2 * static_cast<size_t>(first);
    uint32_t tile = startTile;
    chain.push_back(SegmentItem{country, tile, static_cast<uint16_t>(U16(word) & 0x0FFF)});
    for (int32_t i = 1; i < count; ++i) {
        const uint16_t w = U16(word + 2 * static_cast<size_t>(i));
        int32_t dColumn = 0;
        int32_t dRow = 0;
        const bool columnOk = StepOf((w >> 12) & 3U, dColumn);
        const bool rowOk = StepOf((w >> 14) & 3U, dRow);
        if (!rowOk) {
            return kBadRowStep;
        }
        if (!columnOk) {
            return kBadColumnStep;
        }
        const auto column = static_cast<uint16_t>((tile >> 16) + static_cast<uint32_t>(dColumn));
        const auto row = static_cast<uint16_t>((tile & 0xFFFF) + static_cast<uint32_t>(dRow));
        tile = (static_cast<uint32_t>(column) << 16) | row;
        chain.push_back(SegmentItem{country, tile, static_cast<uint16_t>(w & 0x0FFF)});
    }
    return kFound;
}

int32_t ReadProviderId(const uint8_t* record, size_t size, int32_t index,
                       int32_t& providerId) noexcept {
    if (record == nullptr || size < 2) {
        return kBadProviderRecord;
    }
    const int32_t segments = U16(record) & 0x0FFF;
    if (index < 0 || index >= segments) {
        return kIndexPastCount;
    }
    const size_t at = 2 + 4 * static_cast<size_t>(index);
    if (at + 4 > size) {
        return kBadProviderRecord;
    }
    providerId = static_cast<int32_t>(U32(record + at));
    return kFound;
}

int32_t JoinNodeChain(std::vector<NodeId>& nodes) {
    if (nodes.empty()) {
        return kEmptyChain;
    }
    if (nodes.size() % 2 != 0) {
        return kOddChain;
    }
    int32_t code = kFound;
    // out: the joined chain so far; the pairs after the first are read from the original list.
    std::vector<NodeId> joined{nodes[0], nodes[1]};
    for (size_t i = 2; i < nodes.size(); i += 2) {
        const NodeId& previousEnd = nodes[i - 1];
        if (!(nodes[i] == previousEnd)) {
            // The chain so far, then the rest of the list as it stands.
            joined.insert(joined.end(), nodes.begin() + static_cast<std::ptrdiff_t>(i),
                          nodes.end());
            nodes = std::move(joined);
            return kNoJoin;
        }
        if (nodes[i + 1] == previousEnd) {
            code = kSameEnd;
        }
        joined.push_back(nodes[i + 1]);
    }
    nodes = std::move(joined);
    return code;
}

std::vector<uint16_t> SlotOrder(const std::vector<uint16_t>& codes,
                                const std::vector<uint16_t>* order) {
    constexpr uint16_t kNone = 0xFFFF;
    const size_t n = codes.size();
    std::vector<uint16_t> wanted(n, 0);
    if (order != nullptr) {
        for (size_t i = 0; i < n && i < order->size(); ++i) {
            wanted[i] = (*order)[i];
        }
    } else {
        if (n >= 1) {
            wanted[0] = 49;
        }
        if (n >= 2) {
            wanted[1] = 33;
        }
    }
    std::vector<uint16_t> slots(n, kNone);
    std::vector<bool> used(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (wanted[i] == 0) {
            continue;
        }
        for (size_t c = 0; c < n; ++c) {
            if (codes[c] == wanted[i] && !used[c]) {
                slots[i] = static_cast<uint16_t>(c);
                used[c] = true;
                break;
            }
        }
    }
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        if (slots[i] != kNone) {
            continue;
        }
        while (next < n && used[next]) {
            ++next;
        }
        if (next < n) {
            slots[i] = static_cast<uint16_t>(next);
            used[next] = true;
        }
    }
    return slots;
}

} // namespace rtg::idmap
