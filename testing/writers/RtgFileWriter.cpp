#include "testing/writers/RtgFileWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <algorithm>
#include <unordered_map>

namespace fixtures {

namespace {

constexpr int32_t kMetaSection = 7;
constexpr int32_t kTileData = 8;
constexpr int32_t kTileList = 9;
constexpr int32_t kTileLinks = 10;
constexpr int32_t kDescData = 11;
constexpr int32_t kDescVector = 12;

void PutLE(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Lays the records out by category and returns each tile's offset (or complement) and the
// end offset of every category.
std::vector<int64_t> LayOut(const std::vector<RtgTile>& tiles, uint32_t categories,
                            bool descriptions, std::vector<uint8_t>& data,
                            std::vector<uint32_t>& bounds) {
    std::vector<int64_t> offsets(tiles.size(), 0);
    bounds.assign(categories, 0);
    uint32_t highest = categories;
    for (const RtgTile& tile : tiles) {
        highest = std::max(highest, tile.category + 1);
    }
    for (uint32_t k = 0; k < highest; ++k) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            const RtgTile& tile = tiles[i];
            const auto& text = descriptions ? tile.description : tile.record;
            if (tile.category != k) {
                continue;
            }
            if (!text) {
                offsets[i] = ~int64_t{k};
                continue;
            }
            offsets[i] = static_cast<int64_t>(data.size());
            if (!descriptions && text->size() >= 65535) {
                AppendLE(data, 0xFFFF, 2);
                AppendLE(data, text->size(), 4);
            } else {
                AppendLE(data, text->size(), 2);
            }
            data.insert(data.end(), text->begin(), text->end());
        }
        if (k < categories) {
            bounds[k] = static_cast<uint32_t>(data.size());
        }
    }
    return offsets;
}

} // namespace

std::map<int32_t, std::vector<uint8_t>> BuildRtgSections(const RtgFileLayout& layout) {
    std::vector<RtgTile> sorted = layout.tiles;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RtgTile& a, const RtgTile& b) { return a.tile < b.tile; });
    const uint32_t c = layout.categories;
    const auto n = static_cast<uint32_t>(sorted.size());

    std::vector<uint8_t> tileData;
    std::vector<uint32_t> bounds;
    const std::vector<int64_t> offsets = LayOut(layout.tiles, c, false, tileData, bounds);
    std::vector<uint8_t> descData;
    std::vector<uint32_t> descBounds;
    const std::vector<int64_t> descOffsets = LayOut(layout.tiles, c, true, descData, descBounds);
    const auto usedData = static_cast<uint32_t>(tileData.size());
    tileData.resize(tileData.size() + static_cast<size_t>(layout.spareBytes), 0);
    descData.resize(descData.size() + static_cast<size_t>(layout.descSpareBytes), 0);

    // The entries refer to the listed tiles through their original index (the first listed
    // tile of that number), looked up in a table so that large layouts stay linear.
    std::unordered_map<uint32_t, size_t> firstIndex;
    for (size_t i = 0; i < layout.tiles.size(); ++i) {
        firstIndex.emplace(layout.tiles[i].tile, i);
    }
    auto originalIndex = [&firstIndex](const RtgTile& tile) {
        const auto it = firstIndex.find(tile.tile);
        return it != firstIndex.end() ? it->second : size_t{0};
    };

    std::vector<uint8_t> list;
    AppendLE(list, (layout.lowHeaderBits & 0x00FFFFFFU) | uint32_t{layout.sortMode} << 24, 4);
    AppendLE(list, n, 4);
    AppendLE(list, layout.claimedCategories.value_or(c), 4);
    for (uint32_t bound : bounds) {
        AppendLE(list, bound, 4);
    }
    for (const RtgTile& tile : sorted) {
        AppendLE(list, tile.tile, 4);
        AppendLE(list, static_cast<uint64_t>(offsets[originalIndex(tile)]), 4);
    }
    AppendLE(list, 0, 4);
    AppendLE(list, usedData, 4);
    list.resize(list.size() + 8 * static_cast<size_t>(layout.spareEntries), 0);

    std::vector<uint8_t> links;
    const int32_t slots = layout.linkSlots < 0 ? static_cast<int32_t>(n) + 1 : layout.linkSlots;
    for (int32_t i = 0; i < slots; ++i) {
        AppendLE(links, i < static_cast<int32_t>(n) ? static_cast<uint32_t>(sorted[i].link) : 0, 4);
    }

    std::vector<uint8_t> vector(16, 0);
    PutLE(vector, 4, layout.claimedDescCount.value_or(n));
    PutLE(vector, 8, layout.claimedDescCategories.value_or(c));
    PutLE(vector, 12, layout.descHeaderValue);
    for (uint32_t bound : descBounds) {
        AppendLE(vector, bound, 4);
    }
    for (const RtgTile& tile : sorted) {
        AppendLE(vector, static_cast<uint64_t>(descOffsets[originalIndex(tile)]), 4);
    }
    AppendLE(vector, 0, 4);

    std::map<int32_t, std::vector<uint8_t>> sections;
    if (layout.withMeta) {
        std::vector<uint8_t> meta(288, 0);
        PutLE(meta, 0, 288);
        meta[12] = static_cast<uint8_t>(layout.metaVersion);
        meta[13] = static_cast<uint8_t>(layout.metaVersion >> 8);
        for (size_t i = 0; i < 4; ++i) {
            PutLE(meta, 36 + 4 * i, static_cast<uint32_t>(layout.metaBounds[i]));
        }
        sections[kMetaSection] = std::move(meta);
    }
    if (layout.withTileList) {
        sections[kTileList] = std::move(list);
    }
    sections[kTileData] = std::move(tileData);
    sections[kTileLinks] = std::move(links);
    sections[kDescVector] = std::move(vector);
    sections[kDescData] = std::move(descData);
    return sections;
}

std::string BuildDynamicTileRecord(uint16_t count, const std::vector<uint32_t>& values) {
    std::string bytes{static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    for (const uint32_t v : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    }
    return bytes;
}

} // namespace fixtures
