#pragma once
// Read access to one feature layer's data for the layer rules: the layer header, the property
// definitions and themes, and the layer objects attached to road segments, found by tile
// coverage, by an exact segment match or by a radius search around a segment.
//
// LayerAccess is a facade over an optional LayerDataStore; without one every operation
// returns layererr::NoStore (-8004) and leaves its output untouched. The store holds the
// records of LayerData.h as a loader fills them; its cell tables are read from the store's
// file section through a LayerFileSection.
//
// Codes: NoValue (-8000) tile not covered; NoCountryData (-8012) no data for the country code
// or layer number; ObjectOutOfRange (-8006); NoOccupiedCell (-8302) and NoMatchInLayer
// (-8303) of one segment layer; NothingFound (-8304) for a whole query; BadLayerData (-8008)
// an object whose features or values reach beyond the store's tables.
//
// The radius test squares the differences in 64 bits, not in the 32 bits of the stored
// queries: there a difference above 65535 wrapped and a far segment could match.
//
// Ownership: the object queries hand out the address of the store's own search result, valid
// until the next query on the same store. Threads: one query at a time per store (the scratch
// lists are reused).

#include "kernel/network/LayerData.h"

#include <memory>
#include <vector>

namespace layer {

// The bytes of a store's file that hold the cell tables.
class LayerFileSection {
public:
    virtual ~LayerFileSection() = default;
    virtual uint64_t Size() const = 0;
    // The little-endian 32-bit value at the position; false when it lies beyond the section.
    virtual bool ReadUInt32(uint64_t position, uint32_t& value) const = 0;
};

// A file section held in memory.
class MemoryLayerSection final : public LayerFileSection {
public:
    explicit MemoryLayerSection(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadUInt32(uint64_t position, uint32_t& value) const override;

private:
    std::vector<uint8_t> m_bytes;
};

class LayerDataStore {
public:
    // The contents, as a loader fills them.
    std::vector<std::vector<SegmentLayer>> countries; // index = country code
    std::vector<LayerDescriptor> descriptors;         // index = layer number
    std::vector<LayerTables> tables;                  // index = layer number
    std::vector<StoredTimeDomain> timeDomains;
    std::shared_ptr<const LayerFileSection> file; // null: no file
    uint64_t baseOffset = 0;
    LayerHeader header;
    std::vector<PropertyDefinition> properties;
    std::vector<LayerTheme> themes;

    int32_t IsTileCovered(uint16_t countryCode, uint32_t tile);
    int32_t GetObjectAttributes(uint16_t layerNumber, int32_t objectIndex,
                                const LayerSearchResult*& result);
    int32_t FindObjectBySegment(uint16_t countryCode, LayerPoint a, uint8_t startExtension,
                                LayerPoint b, uint8_t endExtension,
                                const LayerSearchResult*& result);
    int32_t FindObjectsNearSegment(uint16_t countryCode, LayerPoint a, LayerPoint b,
                                   const LayerSearchResult*& result, int32_t radius);

    // One match of a segment layer: cell index, squared distance sum, object index.
    struct Match {
        uint32_t cell = 0;
        uint64_t distance = 0;
        int32_t objectIndex = -1;
    };
    // The matches of one segment layer, ordered by (cell, distance): 0, NoOccupiedCell or
    // NoMatchInLayer. A or B unset: every item of the rectangle's cells (rectangle mode).
    int32_t CollectMatches(const SegmentLayer& segments, LayerPoint a, LayerPoint b, int32_t radius,
                           const LayerRect& query, std::vector<Match>& matches);

private:
    struct CellRange {
        uint32_t cell = 0;
        uint32_t column = 0;
        uint32_t row = 0;
    };
    struct CellSpan {
        size_t first = 0;
        size_t end = 0;
    };
    // The occupied cells of the rectangle, row by row, and the bounds of the range.
    static void CollectCells(const SegmentLayer& segments, const LayerRect& query,
                             std::vector<CellRange>& cells, uint32_t bounds[4]);
    // The items of a cell; false when it cannot be loaded or holds none.
    bool LoadCell(const SegmentLayer& segments, uint32_t cell, CellSpan& span) const;
    // Fills one layer object from the layer's tables.
    int32_t FillObject(uint16_t layerNumber, int32_t objectIndex, LayerObject& object) const;
    bool DecodeFeature(uint16_t layerNumber, const FeatureRecord& record,
                       LayerFeature& feature) const;

    std::vector<CellRange> m_cells;
    std::vector<Match> m_matches;
    std::vector<LayerObjectRef> m_refs;
    LayerSearchResult m_result;
};

class LayerAccess {
public:
    LayerAccess() = default;
    // The store stays owned by the caller's shared pointer.
    explicit LayerAccess(std::shared_ptr<LayerDataStore> store) : m_store(std::move(store)) {}

    bool HasStore() const { return m_store != nullptr; }

    int32_t GetHeader(LayerHeader& header) const;
    int32_t GetPropertyDefinitions(std::vector<PropertyDefinition>& out) const;
    int32_t GetThemes(std::vector<LayerTheme>& out) const;
    int32_t IsTileCovered(uint16_t countryCode, uint32_t tile) const;
    int32_t GetObjectAttributes(uint16_t layerNumber, int32_t objectIndex,
                                const LayerSearchResult*& result) const;
    int32_t FindObjectBySegment(uint16_t countryCode, LayerPoint a, uint8_t startExtension,
                                LayerPoint b, uint8_t endExtension,
                                const LayerSearchResult*& result) const;
    int32_t FindObjectsNearSegment(uint16_t countryCode, LayerPoint a, LayerPoint b,
                                   const LayerSearchResult*& result, int32_t radius) const;

private:
    std::shared_ptr<LayerDataStore> m_store;
};

} // namespace layer
