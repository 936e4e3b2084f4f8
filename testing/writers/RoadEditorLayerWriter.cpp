#include "testing/writers/RoadEditorLayerWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <cstring>

namespace fixtures {

namespace {

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::vector<uint8_t> ElementTable(const std::vector<REElement>& elements, bool shortCodes) {
    std::vector<uint8_t> table;
    AppendLE(table, elements.size(), 2);
    table.resize(2 + 4 * elements.size(), 0);
    for (size_t i = 0; i < elements.size(); ++i) {
        Put(table, 2 + 4 * i, elements[i].index, 2);
        Put(table, 4 + 4 * i, table.size(), 2);
        table.insert(table.end(), elements[i].list.begin(), elements[i].list.end());
        if (shortCodes) {
            table.insert(table.end(), {0x1F, 0x00});
        } else {
            table.insert(table.end(), {0xFF, 0x00, 0x00});
        }
    }
    return table;
}

std::vector<uint8_t> TileBlock(const RETile& tile) {
    struct Section {
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Section> sections;
    if (!tile.kind0.empty()) {
        sections.push_back({0, ElementTable(tile.kind0, true)});
    }
    if (!tile.segments.empty()) {
        sections.push_back({1, ElementTable(tile.segments, false)});
    }
    if (!tile.ferries.empty()) {
        sections.push_back({2, ElementTable(tile.ferries, false)});
    }
    std::vector<uint8_t> block(3 * sections.size(), 0);
    for (size_t i = 0; i < sections.size(); ++i) {
        block[3 * i] =
            static_cast<uint8_t>(sections[i].kind | (i + 1 == sections.size() ? 0x10 : 0x00));
        Put(block, 3 * i + 1, block.size(), 2);
        block.insert(block.end(), sections[i].bytes.begin(), sections[i].bytes.end());
    }
    return block;
}

} // namespace

std::vector<uint8_t> RoadEditorLayerBytes(const RELayerFile& layer) {
    std::vector<uint8_t> bytes(48, 0);
    Put(bytes, 10, 48, 4);
    Put(bytes, 32, static_cast<uint32_t>(layer.start), 4);
    Put(bytes, 36, static_cast<uint32_t>(layer.minutes), 4);
    AppendLE(bytes, layer.countries.size(), 2);
    const size_t table = bytes.size();
    bytes.resize(table + 6 * layer.countries.size(), 0);
    for (size_t c = 0; c < layer.countries.size(); ++c) {
        const RECountry& country = layer.countries[c];
        const size_t block = bytes.size();
        Put(bytes, table + 6 * c, country.number, 2);
        Put(bytes, table + 6 * c + 2, block, 4);
        bytes.resize(block + 24 + 8 * country.tiles.size(), 0);
        Put(bytes, block, 1234, 4);
        Put(bytes, block + 20, country.tiles.size(), 4);
        for (size_t t = 0; t < country.tiles.size(); ++t) {
            Put(bytes, block + 24 + 8 * t, country.tiles[t].number, 4);
            Put(bytes, block + 28 + 8 * t, bytes.size() - block, 4);
            const std::vector<uint8_t> tileBytes = TileBlock(country.tiles[t]);
            bytes.insert(bytes.end(), tileBytes.begin(), tileBytes.end());
        }
    }
    return bytes;
}

} // namespace fixtures
