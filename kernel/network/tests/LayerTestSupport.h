#pragma once
// In-memory layer data stores for the dynamic layer tests: segment layers filed into grid
// cells by their start points, with the cell table written into the store's file section the
// way the store reads it (one 4-byte row per occupied cell, holding the row's first item),
// and layer objects made of features with property values and time domains.

#include "kernel/network/LayerAccess.h"
#include "kernel/network/LayerRules.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace layertest {

struct Segment {
    layer::LayerPoint a;
    layer::LayerPoint b;
    int32_t object = -1;
    uint8_t startExtension = 0;
    uint8_t endExtension = 0;
};

struct Feature {
    std::vector<std::pair<int16_t, int64_t>> values;
    int32_t timeDomain = -1; // index into the store's time-domain table; -1 none
};

class StoreBuilder {
public:
    // The file section starts with padding, so the base offset is used.
    static constexpr uint64_t kBaseOffset = 16;

    StoreBuilder() : m_file(kBaseOffset, 0xEE) { store->baseOffset = kBaseOffset; }

    // A segment layer of the country over a grid of columns x rows cells of the given size
    // with its lower left corner at (left, bottom).
    layer::SegmentLayer& AddSegments(uint16_t country, uint16_t layerNumber, int32_t left,
                                     int32_t bottom, uint32_t cellSize, uint32_t columns,
                                     uint32_t rows, std::vector<Segment> segments) {
        if (store->countries.size() <= country) {
            store->countries.resize(country + 1U);
        }
        layer::SegmentLayer segmentLayer;
        segmentLayer.layerNumber = layerNumber;
        segmentLayer.flags = layer::SegmentLayer::flagItemValue;
        segmentLayer.grid = {left, bottom + static_cast<int32_t>(cellSize * rows) - 1,
                             left + static_cast<int32_t>(cellSize * columns) - 1, bottom};
        segmentLayer.cellWidth = cellSize;
        segmentLayer.cellHeight = cellSize;
        segmentLayer.columns = columns;
        segmentLayer.rows = rows;
        const uint32_t cells = columns * rows;
        std::vector<std::vector<layer::LayerSegmentEntry>> perCell(cells);
        for (const Segment& s : segments) {
            const uint32_t column = static_cast<uint32_t>(s.a.x - left) / cellSize;
            const uint32_t row = static_cast<uint32_t>(s.a.y - bottom) / cellSize;
            const int32_t ox = left + static_cast<int32_t>(cellSize * column);
            const int32_t oy = bottom + static_cast<int32_t>(cellSize * row);
            perCell[column + row * columns].push_back(
                {s.a.x - ox, s.a.y - oy, s.b.x - ox, s.b.y - oy,
                 static_cast<uint8_t>((s.startExtension & 0x0F) | (s.endExtension << 4)),
                 s.object});
        }
        segmentLayer.occupied.assign(cells, false);
        segmentLayer.cellRows.assign(cells, -1);
        segmentLayer.tableOffset = static_cast<uint32_t>(m_file.size() - kBaseOffset);
        for (uint32_t cell = 0; cell < cells; ++cell) {
            if (perCell[cell].empty()) {
                continue;
            }
            std::sort(perCell[cell].begin(), perCell[cell].end());
            segmentLayer.occupied[cell] = true;
            segmentLayer.cellRows[cell] = static_cast<int32_t>(segmentLayer.tableRows++);
            const auto first = static_cast<uint32_t>(segmentLayer.items.size());
            for (int shift = 0; shift < 32; shift += 8) {
                m_file.push_back(static_cast<uint8_t>(first >> shift));
            }
            segmentLayer.items.insert(segmentLayer.items.end(), perCell[cell].begin(),
                                      perCell[cell].end());
        }
        segmentLayer.itemCount = static_cast<uint32_t>(segmentLayer.items.size());
        store->countries[country].push_back(std::move(segmentLayer));
        return store->countries[country].back();
    }

    // A layer with one feature per object (mode 1) or grouped features (other modes).
    void AddLayer(uint16_t layerNumber, int32_t mode = 1,
                  uint8_t flags = layer::LayerDescriptor::flagValues |
                                  layer::LayerDescriptor::flagTimeDomain) {
        if (store->descriptors.size() <= layerNumber) {
            store->descriptors.resize(layerNumber + 1U);
            store->tables.resize(layerNumber + 1U);
        }
        store->descriptors[layerNumber] = {flags, mode};
    }

    // Appends an object of the given features and returns its index.
    int32_t AddObject(uint16_t layerNumber, const std::vector<Feature>& features) {
        layer::LayerTables& tables = store->tables[layerNumber];
        const auto first = static_cast<uint32_t>(tables.features.size());
        for (const Feature& feature : features) {
            layer::FeatureRecord record;
            record.valueCount = static_cast<uint16_t>(feature.values.size());
            record.firstValue = static_cast<uint32_t>(tables.values.size());
            record.timeDomain =
                feature.timeDomain < 0 ? UINT32_MAX : static_cast<uint32_t>(feature.timeDomain);
            for (const auto& [property, value] : feature.values) {
                tables.values.push_back({property, layer::LowHalf(value), layer::HighHalf(value)});
            }
            tables.features.push_back(record);
        }
        if (store->descriptors[layerNumber].mode == 1) {
            return static_cast<int32_t>(first);
        }
        tables.groups.push_back({static_cast<uint8_t>(features.size()), first});
        return static_cast<int32_t>(tables.groups.size() - 1);
    }

    std::shared_ptr<layer::LayerDataStore> Finish() {
        store->file = std::make_shared<layer::MemoryLayerSection>(m_file);
        return store;
    }

    std::shared_ptr<layer::LayerDataStore> store = std::make_shared<layer::LayerDataStore>();

private:
    std::vector<uint8_t> m_file;
};

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) {
        bytes.resize(at + 4);
    }
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A mapping of one country whose tiles, from running index `first` on, list the (forward,
// backward) objects of their segments from segment 0 on (dense tile index and entries).
inline std::shared_ptr<layer::LayerSegmentMapping>
DenseMapping(uint16_t country, uint32_t first,
             const std::vector<std::vector<std::pair<int32_t, int32_t>>>& tiles) {
    using Mapping = layer::LayerSegmentMapping;
    auto mapping = std::make_shared<Mapping>();
    Mapping::Country& entry = mapping->countries[country];
    Put32(entry.tileIndex, 0, 0);
    uint32_t total = 0;
    for (size_t t = 0; t < tiles.size(); ++t) {
        const size_t at = 4 + t * Mapping::kEntrySize;
        Put32(entry.tileIndex, at + 4, first + static_cast<uint32_t>(t));
        Put32(entry.tileIndex, at + 12, total);
        for (const auto& [forward, backward] : tiles[t]) {
            const size_t segmentAt = total * Mapping::kEntrySize;
            Put32(entry.segments, segmentAt, 0);
            Put32(entry.segments, segmentAt + 6, static_cast<uint32_t>(forward));
            Put32(entry.segments, segmentAt + 10, static_cast<uint32_t>(backward));
            entry.segments.resize(segmentAt + Mapping::kEntrySize);
            ++total;
        }
    }
    entry.tileIndex.resize(4 + tiles.size() * Mapping::kEntrySize);
    Put32(entry.block, 10, total);
    Put32(entry.block, 22, first);
    Put32(entry.block, 26, first + static_cast<uint32_t>(tiles.size()) - 1);
    return mapping;
}

// The value of the property in the first feature of the object; -1 when absent.
inline int64_t ValueOf(const layer::LayerObject& object, int16_t property) {
    for (const auto& value : object.features.at(0).values) {
        int64_t read = 0;
        if (value.Number() == property && value.ReadInteger(read)) {
            return read;
        }
    }
    return -1;
}

} // namespace layertest
