/*
 * Builds the entries, data and metadata sections of a tile directory from a list of tiles in any
 * order. Entries and data grow together in one pass over the sorted tiles, so that each entry
 * holds the position its record is about to take. The used sizes are then noted, the spare room is
 * added, and the noted sizes go into the key-value list that forms the metadata.
 */
#include "testing/writers/TileDirectoryWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <algorithm>

namespace fixtures {

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 gives AC
// 02. The test at the end of the loop makes zero come out as one byte.
void AppendUnsignedLeb(std::vector<uint8_t>& bytes, uint64_t value) {
    do {
        uint8_t group = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            group |= 0x80;
        }
        bytes.push_back(group);
    } while (value != 0);
}

std::vector<uint8_t> BuildKeyValueList(const std::vector<KeyValueItem>& items) {
    std::vector<uint8_t> pairs;
    for (const KeyValueItem& item : items) {
        AppendText(pairs, item.key);
        std::vector<uint8_t> payload;
        if (item.number) {
            AppendLE(payload, static_cast<uint32_t>(*item.number), 4);
        } else {
            AppendText(payload, item.text);
        }
        // The length covers the kind byte as well as the payload, so a number always writes 5.
        AppendUnsignedLeb(pairs, payload.size() + 1);
        pairs.push_back(item.number ? 5 : 7);
        pairs.insert(pairs.end(), payload.begin(), payload.end());
    }
    // L, the terminator's offset, counts its own bytes.
    uint64_t terminator = 4 + 1 + pairs.size();
    // The offset's own encoding may need more bytes once it grows, so it is recomputed until it
    // stays put. With 123 bytes of pairs the first try is 128, which takes two bytes and gives
    // 129, and 129 repeats itself.
    for (;;) {
        std::vector<uint8_t> form;
        AppendUnsignedLeb(form, terminator);
        const uint64_t next = 4 + form.size() + pairs.size();
        if (next == terminator) {
            break;
        }
        terminator = next;
    }
    std::vector<uint8_t> bytes;
    AppendLE(bytes, 0, 4);
    AppendUnsignedLeb(bytes, terminator);
    bytes.insert(bytes.end(), pairs.begin(), pairs.end());
    bytes.push_back(0);
    return bytes;
}

TileDirectorySections BuildTileDirectory(const TileDirectoryLayout& layout) {
    std::vector<TileDirectoryTile> tiles = layout.tiles;
    // The stable sort keeps tiles with equal numbers in the order they were listed.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const auto& a, const auto& b) { return a.tile < b.tile; });
    TileDirectorySections sections;
    for (const TileDirectoryTile& tile : tiles) {
        AppendLE(sections.entries, tile.tile, 4);
        AppendLE(sections.entries, sections.data.size(), 4);
        // A claimed length changes only this prefix; the whole payload still follows, so the
        // offsets of later records stay right.
        AppendUnsignedLeb(sections.data,
                          tile.claimedLength.value_or(static_cast<uint32_t>(tile.payload.size())));
        sections.data.insert(sections.data.end(), tile.payload.begin(), tile.payload.end());
    }
    // Both numbers are taken before the spare room is added, so the metadata counts used entries
    // and bytes only.
    const auto count = static_cast<int32_t>(tiles.size());
    const auto filled = static_cast<int32_t>(sections.data.size());
    sections.entries.resize(sections.entries.size() + 8 * static_cast<size_t>(layout.spareEntries),
                            0);
    sections.data.resize(sections.data.size() + static_cast<size_t>(layout.spareBytes), 0);
    std::vector<KeyValueItem> items;
    if (layout.version == 0) {
        items = {{"PagedVector.size", count, ""}, {"TileDataFiledSize", filled, ""}};
    } else {
        items = {{"_Section.21.Name", std::nullopt, "PagedVector"},
                 {"_Section.21.Version", layout.version, ""},
                 {"_Section.21.ElemCount", count, ""},
                 {"_Section.22.Name", std::nullopt, "TileData"},
                 {"_Section.22.Version", layout.version, ""},
                 {"_Section.22.ElemCount", filled, ""}};
    }
    sections.meta = BuildKeyValueList(items);
    // Padding only ever lengthens the list; one already longer than metaSize is kept whole.
    if (sections.meta.size() < static_cast<size_t>(layout.metaSize)) {
        sections.meta.resize(static_cast<size_t>(layout.metaSize), 0);
    }
    return sections;
}

} // namespace fixtures
