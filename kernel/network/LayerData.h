#pragma once
// The in-memory records of dynamic layer data: the configuration records (layer header,
// property definitions, themes with their rule definitions), the spatial index of stored
// segments per country, the per-layer feature tables, the shared time-domain table, and the
// decoded features and objects that the layer data access hands out.
//
// Coordinates are grid coordinates of the map data (254 units per tile). A rectangle is
// {left, top, right, bottom} with top >= bottom; the unset point is (INT32_MIN, INT32_MIN).
// Records are values: copying one copies its lists, except that rule definitions share their
// exemption conditions.

#include "common/text/Utf8String.h"
#include "kernel/network/LayerVocabulary.h"
#include "kernel/network/TimeDomain.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace layer {

struct LayerPoint {
    int32_t x = INT32_MIN;
    int32_t y = INT32_MIN;
    bool IsUnset() const { return x == INT32_MIN && y == INT32_MIN; }
};

struct LayerRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct LayerHeader {
    Utf8String name; // the layer filter tests it
    Utf8String text2;
    int32_t value1 = 0;
    int32_t value2 = 0;
    Utf8String text3;
    int32_t value3 = 0;
    int32_t value4 = 0;
    Utf8String text4;
    int32_t value5 = 0;
    Utf8String text5;
    uint32_t value6 = 0;
    uint32_t usageBits = 0;     // the usages the layer serves
    uint32_t validFrom = 0;     // start of the validity period, calendar seconds
    uint32_t validDuration = 0; // seconds
    uint32_t value7 = 0;
    uint32_t value8 = 0;
};

struct PropertyDefinition {
    Utf8String name;
    Utf8String text2;
    int32_t valueType = 0; // a LayerValueType
    Utf8String text3;
    std::array<uint32_t, 5> values{};
    uint32_t defaultLow = 0;
    int32_t defaultHigh = 0;
    std::array<uint32_t, 2> moreValues{};

    Value64 DefaultValue() const { return MakeValue64(defaultLow, defaultHigh); }
};

struct PropertyCondition {
    int32_t kind = 0; // a ProfileMatchKind
    int16_t property = 0;
    int32_t op = 0; // a ComparisonOperator
    Value64 operand = 0;
};

struct ExemptionCondition {
    int32_t kind = 0; // only 1, a feature property condition, is evaluated
    int16_t property = 0;
    Value64 operand = 0;
    int32_t operandKind = 0; // an OperandKind
    int32_t op = 0;          // a ComparisonOperator
};

struct RuleDefinition {
    Utf8String name;
    int32_t priority = 0; // signed 8 bits
    Utf8String actionName;
    std::vector<int32_t> actionValues;
    std::vector<PropertyCondition> propertyConditions;
    std::vector<std::shared_ptr<const ExemptionCondition>> exemptionConditions;

    int8_t Priority() const { return static_cast<int8_t>(priority); }
};

struct LayerTheme {
    Utf8String listener; // empty, or the name of a CallerKind
    std::vector<RuleDefinition> rules;
};

// One stored segment, relative to the origin of its cell.
struct LayerSegmentEntry {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    uint8_t extensions = 0; // low nibble start node, high nibble end node
    int32_t objectIndex = -1;
};
// The order of the items within a cell: (x1, y1, x2, y2, low nibble, high nibble).
bool operator<(const LayerSegmentEntry& a, const LayerSegmentEntry& b);
bool SameSegment(const LayerSegmentEntry& a, const LayerSegmentEntry& b);

struct SegmentLayer {
    static constexpr uint32_t flagFirstValue = 0x01;
    static constexpr uint32_t flagSecondValue = 0x02;
    static constexpr uint32_t flagItemValue = 0x04;
    static constexpr uint32_t kNoTable = INT32_MAX;

    uint16_t layerNumber = 0;
    uint32_t flags = flagItemValue;
    LayerRect grid;
    uint32_t cellWidth = 1;
    uint32_t cellHeight = 1;
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<bool> occupied;      // one bit per cell index; beyond its size clear
    std::vector<int32_t> cellRows;   // per cell index, its row of the cell table
    uint32_t tableRows = 0;          // rows of the cell table
    uint32_t tableOffset = kNoTable; // in the store's file, before its base offset
    uint32_t itemCount = 0;          // ends the last row
    std::vector<LayerSegmentEntry> items;

    // Bytes of one cell-table entry: 4 per value that the flags select.
    uint32_t EntrySize() const;
    bool IsOccupied(uint32_t cell) const { return cell < occupied.size() && occupied[cell]; }
};

struct LayerDescriptor {
    static constexpr uint8_t flagValues = 0x01;
    static constexpr uint8_t flagTimeDomain = 0x02;
    uint8_t flags = 0;
    int32_t mode = 1; // 1: one feature per layer object
};

struct FeatureRecord {
    uint16_t valueCount = 0;
    uint32_t firstValue = 0;
    uint32_t timeDomain = 0;
};

struct ObjectGroup {
    uint8_t featureCount = 0;
    uint32_t firstFeature = 0;
};

struct ValueEntry {
    int16_t property = 0;
    uint32_t low = 0;
    int32_t high = 0;
};

struct LayerTables {
    std::vector<FeatureRecord> features;
    std::vector<ObjectGroup> groups;
    std::vector<ValueEntry> values;
};

// A packed time-domain term as stored.
struct PackedTerm {
    uint8_t year = 0;
    uint32_t word = 0;
    uint8_t dayByte = 0;
    int32_t duration = 0;
};
TimeDomainTerm UnpackTerm(const PackedTerm& packed);

struct StoredTimeDomain {
    uint8_t kind = 0;
    std::vector<PackedTerm> terms;
    std::vector<int32_t> tokens;
};

struct LayerFeature {
    std::vector<PropertyValue> values; // contents are signed 64-bit integers
    TimeDomain timeDomain;
};

struct LayerObject {
    std::vector<LayerFeature> features;
};

using LayerSearchResult = std::vector<LayerObject>;

struct LayerObjectRef {
    int16_t layer = 0;
    int32_t objectIndex = -1;
};

} // namespace layer
