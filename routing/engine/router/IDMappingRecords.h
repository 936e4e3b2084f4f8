#pragma once
// The records of a country's two ID mapping files, beside its routing data file: ".a2i" maps
// a data provider's element id to the chain of segments of the element, ".i2a" maps a segment
// (routing tile and segment index) to its provider id. Both are tile-set files; this header
// reads their records and joins segment ends into node chains. Numbers are little-endian and
// unaligned.
//
// ".a2i": the header record (section 13, 25 bytes) holds the exponent e of the bucket count
// N = 10^e at byte 20; provider id p lives in the record of tile (p as uint32 mod N) + 1:
//   uint16 E entries, uint16 W chain words, E entries of 11 bytes (int32 id, ascending as
//   signed numbers; uint32 start tile; uint16 first word; uint8 count), W uint16 chain words
//   (bits 0-11 segment index, 12-13 column step, 14-15 row step: 0 none, 1 minus one,
//   3 plus one, 2 invalid; the first word's steps are not read).
// ".i2a": per routing tile a uint16 whose bits 0-11 count the tile's segments, then one int32
// provider id per segment.
//
// Every count, offset and chain word is checked against its record before it is used: a
// record that claims more than it holds gives the code of the field that points outside.
//
// Result codes (negative: error; positive: a miss with a well-formed result):
//   0 found; 1 id not in its bucket; 3 empty chain; 4 odd number of nodes; 220 consecutive
//   segments do not join; 222 a segment ends where the one before it ended; 305 segment index
//   not below the record's count; -101 unreadable ".a2i" header (short, or e above 9);
//   -210 invalid entry count; -211 first word outside the chain words; -212/-213 invalid
//   column/row step; -214 the element's words run past the chain words; -306 short ".i2a"
//   record.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtg::idmap {

inline constexpr int32_t kFound = 0;
inline constexpr int32_t kNotInBucket = 1;
inline constexpr int32_t kEmptyChain = 3;
inline constexpr int32_t kOddChain = 4;
inline constexpr int32_t kNoJoin = 220;
inline constexpr int32_t kSameEnd = 222;
inline constexpr int32_t kIndexPastCount = 305;
inline constexpr int32_t kBadHeader = -101;
inline constexpr int32_t kBadCount = -210;
inline constexpr int32_t kBadFirstWord = -211;
inline constexpr int32_t kBadColumnStep = -212;
inline constexpr int32_t kBadRowStep = -213;
inline constexpr int32_t kBadWordRange = -214;
inline constexpr int32_t kBadProviderRecord = -306;

// A segment of an element: country code, routing tile (column << 16 | row), index in the
// tile's segment table.
struct SegmentItem {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    bool operator==(const SegmentItem&) const = default;
};

// A junction: country code, routing tile, offsets in the tile (0 to 254) and the number that
// tells apart nodes at one place.
struct NodeId {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t number = 0;
    bool operator==(const NodeId&) const = default;
};

// The bucket count of an ".a2i" header record: 0 and N, or kBadHeader.
int32_t BucketCountOf(const uint8_t* header, size_t size, int32_t& buckets) noexcept;
// The bucket tile of a provider id: (id as uint32 mod buckets) + 1.
uint32_t BucketTileOf(int32_t providerId, int32_t buckets) noexcept;

// Looks a provider id up in its bucket record and fills chain with the element's segments in
// the given country (cleared first). kNotInBucket when the bucket has no such id; an empty
// record (size 0) holds nothing and answers kFound with an empty chain.
int32_t ReadSegmentChain(const uint8_t* record, size_t size, int32_t providerId, uint16_t country,
                         std::vector<SegmentItem>& chain);

// The provider id of segment index in an ".i2a" tile record.
int32_t ReadProviderId(const uint8_t* record, size_t size, int32_t index,
                       int32_t& providerId) noexcept;

// Joins the (start, end) node pairs of consecutive segments into the element's node chain:
// the first segment's start, then every segment's end. Codes kEmptyChain, kOddChain, kNoJoin
// (the list stays as it is from the segment that does not join on), kSameEnd (kept) or kFound.
int32_t JoinNodeChain(std::vector<NodeId>& nodes);

// The order in which the countries' files are searched: slot i holds a country index (into
// codes, the countries sorted by code). order: the wanted country codes per slot (0: none);
// without it 49 takes slot 0 and 33 slot 1. Slots left without a country get the unused
// countries in ascending index; a code without a country leaves its slot to that filling.
std::vector<uint16_t> SlotOrder(const std::vector<uint16_t>& codes,
                                const std::vector<uint16_t>* order);

} // namespace rtg::idmap
