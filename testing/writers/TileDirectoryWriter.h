#pragma once
// Writes the three sections of a paged tile directory for tests (the system creates only
// empty directories): the 8-byte entries {tile number, record offset} in ascending order, the
// tile data (each record an unsigned variable-length length and the payload), and the metadata
// as a serialized key-value list:
//
//     BuildTileDirectory({.tiles = {{0x00020003, "ab"}}})
//
// gives entries {0x00020003, 0}, data {02 'a' 'b'} and a list with "_Section.21.Name"
// "PagedVector", "_Section.21.Version" 1, "_Section.21.ElemCount" 1, "_Section.22.Name"
// "TileData", "_Section.22.Version" 1, "_Section.22.ElemCount" 3, padded to metaSize bytes.
// Format version 0 writes "PagedVector.size" and "TileDataFiledSize" and no version keys; any
// other version is written as given, with the version 1 keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct TileDirectoryTile {
    uint32_t tile = 0;
    std::string payload;
    std::optional<uint32_t> claimedLength; // damage: a length that differs from the payload
};

struct TileDirectoryLayout {
    std::vector<TileDirectoryTile> tiles; // any order
    int32_t version = 1;
    int32_t spareEntries = 0;
    int32_t spareBytes = 0;
    int32_t metaSize = 4096;
};

struct TileDirectorySections {
    std::vector<uint8_t> entries;
    std::vector<uint8_t> data;
    std::vector<uint8_t> meta;
};

TileDirectorySections BuildTileDirectory(const TileDirectoryLayout& layout);

// The serialized key-value list of int32 (kind 5) and text (kind 7) values, in order.
struct KeyValueItem {
    std::string key;
    std::optional<int32_t> number;
    std::string text; // when number is empty
};
std::vector<uint8_t> BuildKeyValueList(const std::vector<KeyValueItem>& items);

void AppendUnsignedLeb(std::vector<uint8_t>& bytes, uint64_t value);

} // namespace fixtures
