#pragma once
// Writes the records of the ID mapping files (".a2i" and ".i2a") for tests; the system only
// reads them. An element is written from its segments' tiles and indexes: the chain words get
// the column and row steps between consecutive tiles (which must differ by at most one), so a
// reader sees the element as written.
//
//     A2iBucketRecord({{-5, {{0x00030004, 7}, {0x00040004, 9}}}})
//
// gives E = 1, W = 2, the entry {-5, 0x00030004, first word 0, count 2} and the words 7 and
// 9 | column step +1 (3 << 12). Entries are sorted by id as signed numbers; "damage" fields
// write a record that does not match its data, for tests of the reader's checks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct A2iSegment {
    uint32_t tile = 0; // column << 16 | row
    uint16_t index = 0;
};

struct A2iElement {
    A2iElement(int32_t id, std::vector<A2iSegment> items)
        : providerId(id), segments(std::move(items)) {}

    int32_t providerId = 0;
    std::vector<A2iSegment> segments;
    // damage
    std::optional<uint8_t> claimedCount;
    std::optional<uint16_t> claimedFirstWord;
    std::optional<uint16_t> rawSecondWord; // replaces the second chain word as written
};

struct A2iBucketDamage {
    std::optional<uint16_t> claimedEntries;
    std::optional<uint16_t> claimedWords;
};

// The 25-byte header record of section 13 with the bucket exponent at byte 20.
std::string A2iHeaderRecord(uint8_t exponent);
std::string A2iBucketRecord(std::vector<A2iElement> elements, const A2iBucketDamage& damage = {});
// One ".i2a" tile record: the count (bits 0-11; bits 12-15 from highBits), then the ids.
std::string I2aTileRecord(const std::vector<int32_t>& providerIds, uint16_t highBits = 0,
                          std::optional<uint16_t> claimedCount = std::nullopt);

} // namespace fixtures

class FileCache;

namespace fixtures {

// A whole ID mapping file at path (a routing data file container): the given tiles with their
// records (none: an entry without a record), and for an ".a2i" file (header set) section 13
// with the header record. Throws
// std::runtime_error naming the path when the frame cannot be written.
//
//     WriteIDMappingFile(cache, "de.a2i", {{1, A2iBucketRecord({{7, {{tile, 0}}}})}},
//                        A2iHeaderRecord(0))
//
// gives one bucket, tile 1, holding provider id 7 as the segment 0 of the tile.
void WriteIDMappingFile(FileCache& cache, const std::string& path,
                        const std::map<uint32_t, std::optional<std::string>>& tiles,
                        const std::optional<std::string>& header = std::nullopt);

} // namespace fixtures
