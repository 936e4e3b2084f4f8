#pragma once
// Writes the sections of routing data files (".rtg") byte by byte for tests: the system's own
// Create writes an empty file and never writes description records or tile-link values. The
// result maps section ids to their bytes; a test support function puts them into a frame.
//
//     BuildRtgSections({.categories = 2, .tiles = {{0x00010002, 1, {"ab"}, 7, {"d"}}}})
//
// gives section 9 = {mode 2 << 24, count 1, C 2, bounds {0, 4}, entry {0x00010002, 0},
// terminator {0, 4}, one spare entry}, section 8 = {02 00 'a' 'b'} and 16 spare bytes,
// section 10 = {7, 0}, section 12 = {0, 1, 2, H, bounds {0, 3}, entry 0, one spare},
// section 11 = {01 00 'd'} and 16 spare bytes, and section 7 with the reading layout's version
// and bounds.
//
// Records are laid out category by category, in the order the tiles are listed inside a
// category; entries are sorted by tile number. Fields marked "damage" write a header that does
// not match the data, for tests of the readers' checks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct RtgTile {
    uint32_t tile = 0;
    uint32_t category = 0;
    std::optional<std::string> record; // none: the entry carries the complement of the category
    int32_t link = 0;
    std::optional<std::string> description;
};

struct RtgFileLayout {
    uint32_t categories = 8;
    uint8_t sortMode = 2;
    uint32_t lowHeaderBits = 0;  // bits 0-23 of the tile list's first word
    std::vector<RtgTile> tiles;  // any order
    int32_t spareEntries = 1;    // free tile entries after the terminator
    int32_t spareBytes = 16;     // free bytes after the used tile data
    int32_t descSpareBytes = 16; // free bytes after the used description data
    int32_t linkSlots = -1;      // -1: tiles + 1
    uint32_t descHeaderValue = 0;
    // Section 7 as Initialize reads it.
    uint16_t metaVersion = 4;
    int32_t metaBounds[4] = {1, 2, 3, 4};
    bool withMeta = true;
    bool withTileList = true;
    // damage
    std::optional<uint32_t> claimedCategories;
    std::optional<uint32_t> claimedDescCount;
    std::optional<uint32_t> claimedDescCategories;
};

std::map<int32_t, std::vector<uint8_t>> BuildRtgSections(const RtgFileLayout& layout);

// The record of a tile in a country's time-dependent data file (".glx", laid out as a routing
// data file): a uint16 whose bits 0-11 count the links, then one uint32 value per link given.
// The count is written as given, so a test can claim more links than it writes.
//
//     BuildDynamicTileRecord(2, {7}) gives 02 00 07 00 00 00
std::string BuildDynamicTileRecord(uint16_t count, const std::vector<uint32_t>& values);

} // namespace fixtures
