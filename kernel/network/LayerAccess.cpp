/*
 * Answers index and spatial queries over stored road segments and decodes the layer objects
 * attached to them. A segment query walks the country's segment layers, collects the occupied grid
 * cells its rectangle meets, maps each cell to a span of items through the cell table in the file,
 * and compares those items in cell-relative coordinates. The object indexes it finds go to
 * FillObject, which builds the features from the layer's tables. Scratch lists and the one search
 * result live in the store, so a later object query can overwrite what an earlier one handed out.
 * LayerAccess only checks for a store and forwards.
 */
#include "kernel/network/LayerAccess.h"

#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/network/LayerError.h"

#include <algorithm>

namespace layer {

namespace {

constexpr int64_t kTileSize = 254;
constexpr uint32_t kNoItem = 0xFFFFFFFF;

// Widening to 64 bits lets later differences, such as INT32_MAX - INT32_MIN, be computed without
// overflow.
int64_t MinOf(int32_t a, int32_t b) {
    return std::min<int64_t>(a, b);
}
int64_t MaxOf(int32_t a, int32_t b) {
    return std::max<int64_t>(a, b);
}

// All four edges are inclusive, and the sides may come in either order, which a wrapped query
// rectangle relies on.
bool Inside(int64_t x, int64_t y, const LayerRect& r) {
    return x >= MinOf(r.left, r.right) && x <= MaxOf(r.left, r.right) &&
           y >= MinOf(r.bottom, r.top) && y <= MaxOf(r.bottom, r.top);
}

// Moves a coordinate by a signed amount in 32-bit two's complement, as the stored queries were
// built: an unset point widened by the radius wraps into a rectangle over nearly the whole
// grid (either orientation counts), which is what a query of two unset points means.
int32_t Shift(int32_t value, int32_t amount) {
    // Unsigned addition wraps by definition where signed overflow would be undefined: INT32_MIN
    // shifted by -10 becomes 2147483638.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
}

// Top takes the larger y: a (5, 9) and b (2, 4) give left 2, top 9, right 5, bottom 4.
LayerRect Bounds(LayerPoint a, LayerPoint b) {
    return {std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
}

} // namespace

bool MemoryLayerSection::ReadUInt32(uint64_t position, uint32_t& value) const {
    // Checked before the position is narrowed to size_t, so a large 64-bit value cannot turn into
    // a valid offset. A position just before the end passes here and is left to the reader's
    // return code.
    if (position > m_bytes.size()) {
        return false;
    }
    ReaderHelper reader(m_bytes.data(), m_bytes.size());
    reader.SetOffset(static_cast<size_t>(position));
    return reader.ReadUInt32(value) == 0;
}

// Turns the overlap of query and grid into inclusive column and row ranges and keeps the cells
// whose occupied bit is set. The early returns leave bounds as the caller set it, so it has a
// meaning only when cells is not empty.
void LayerDataStore::CollectCells(const SegmentLayer& segments, const LayerRect& query,
                                  std::vector<CellRange>& cells, uint32_t bounds[4]) {
    cells.clear();
    const LayerRect& g = segments.grid;
    // A zero cell size would divide by zero below.
    if (segments.cellWidth == 0 || segments.cellHeight == 0) {
        return;
    }
    const int64_t qLeft = MinOf(query.left, query.right);
    const int64_t qRight = MaxOf(query.left, query.right);
    const int64_t qBottom = MinOf(query.bottom, query.top);
    const int64_t qTop = MaxOf(query.bottom, query.top);
    const int64_t gLeft = MinOf(g.left, g.right);
    const int64_t gRight = MaxOf(g.left, g.right);
    const int64_t gBottom = MinOf(g.bottom, g.top);
    const int64_t gTop = MaxOf(g.bottom, g.top);
    // Past this test qRight - gLeft and qTop - gBottom cannot be negative, so the casts of the
    // quotients to unsigned are sound.
    if (qRight < gLeft || qLeft > gRight || qTop < gBottom || qBottom > gTop) {
        return;
    }
    const auto minColumn =
        qLeft > gLeft ? static_cast<uint32_t>((qLeft - gLeft) / segments.cellWidth) : 0U;
    const auto minRow =
        qBottom > gBottom ? static_cast<uint32_t>((qBottom - gBottom) / segments.cellHeight) : 0U;
    // With gLeft 1000, cellWidth 100 and a query from 1150 to 1420 the columns are 1 to 4. The cap
    // is columns itself, one past the last real column, so a query reaching beyond the grid does
    // not make the last real column its right border.
    const auto maxColumn = static_cast<uint32_t>(
        std::min<int64_t>(segments.columns, (qRight - gLeft) / segments.cellWidth));
    const auto maxRow = static_cast<uint32_t>(
        std::min<int64_t>(segments.rows, (qTop - gBottom) / segments.cellHeight));
    bounds[0] = minColumn;
    bounds[1] = maxColumn;
    bounds[2] = minRow;
    bounds[3] = maxRow;
    // The counters have 64 bits so that the inclusive loops end even at a bound of UINT32_MAX and
    // the cell index is computed without wrapping.
    for (uint64_t row = minRow; row <= maxRow; ++row) {
        for (uint64_t column = minColumn; column <= maxColumn; ++column) {
            const uint64_t cell = column + row * segments.columns;
            // A column equal to columns would alias the next row: with 10 columns, column 10 of
            // row 2 gives cell 30, which is column 0 of row 3.
            if (column >= segments.columns || cell > UINT32_MAX ||
                !segments.IsOccupied(static_cast<uint32_t>(cell))) {
                continue;
            }
            cells.push_back({static_cast<uint32_t>(cell), static_cast<uint32_t>(column),
                             static_cast<uint32_t>(row)});
        }
    }
}

bool LayerDataStore::LoadCell(const SegmentLayer& segments, uint32_t cell, CellSpan& span) const {
    // Without flagItemValue the last value of an entry is not the row's first item, so the table
    // cannot yield a span.
    if (cell >= segments.cellRows.size() || segments.tableOffset == SegmentLayer::kNoTable ||
        file == nullptr || (segments.flags & SegmentLayer::flagItemValue) == 0) {
        return false;
    }
    const int32_t row = segments.cellRows[cell];
    if (row < 0 || static_cast<uint32_t>(row) >= segments.tableRows) {
        return false;
    }
    const uint64_t start = baseOffset + segments.tableOffset;
    // Keeps the unsigned subtraction Size() - start below from wrapping.
    if (file->Size() < start) {
        return false;
    }
    const uint32_t entrySize = segments.EntrySize();
    // The third value (the row's first item) is the last one of an entry.
    const auto firstItemOf = [&](uint32_t r, uint32_t& item) {
        // With all three flags an entry has 12 bytes, so row 2 begins at start + 24 and its item
        // is read at start + 32. The whole entry must lie within the file.
        const uint64_t position = start + static_cast<uint64_t>(r) * entrySize;
        return file->Size() - start >= static_cast<uint64_t>(r + 1ULL) * entrySize &&
               file->ReadUInt32(position + entrySize - 4, item);
    };
    uint32_t first = 0;
    if (!firstItemOf(static_cast<uint32_t>(row), first)) {
        return false;
    }
    // A row stores no end of its own: its items stop where the next row's begin, or at itemCount
    // for the last row. First items 0, 4 and 9 with itemCount 12 give the spans [0, 4), [4, 9) and
    // [9, 12).
    uint32_t end = segments.itemCount;
    if (static_cast<uint32_t>(row) != segments.tableRows - 1 &&
        !firstItemOf(static_cast<uint32_t>(row) + 1, end)) {
        return false;
    }
    // Callers build iterators from the span without another check, so it must be non-empty and end
    // within items.
    if (first == kNoItem || first >= end || end > segments.items.size()) {
        return false;
    }
    span = {first, end};
    return true;
}

// Tests occupied bits only and reads no cell table, so a covered tile does not promise that a
// segment query finds items there.
int32_t LayerDataStore::IsTileCovered(uint16_t countryCode, uint32_t tile) {
    if (countryCode >= countries.size()) {
        return layererr::NoValue;
    }
    // The high half of the tile number is the column, the low half the row: 0x00020003 gives x 508
    // to 761 and y 762 to 1015. The largest product, 65535 * 254, still fits the 32-bit rectangle.
    const int64_t x = (tile >> 16) * kTileSize;
    const int64_t y = (tile & 0xFFFF) * kTileSize;
    const LayerRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y + kTileSize - 1),
                         static_cast<int32_t>(x + kTileSize - 1), static_cast<int32_t>(y)};
    uint32_t bounds[4] = {};
    for (const SegmentLayer& segments : countries[countryCode]) {
        CollectCells(segments, rect, m_cells, bounds);
        if (!m_cells.empty()) {
            return 0;
        }
    }
    return layererr::NoValue;
}

// The layer number must already be checked against both descriptors and tables, as FillObject
// does.
bool LayerDataStore::DecodeFeature(uint16_t layerNumber, const FeatureRecord& record,
                                   LayerFeature& feature) const {
    const LayerDescriptor& descriptor = descriptors[layerNumber];
    const LayerTables& layerTables = tables[layerNumber];
    feature = LayerFeature();
    if ((descriptor.flags & LayerDescriptor::flagValues) != 0) {
        // Summed in 64 bits so that a large firstValue cannot wrap past the size check.
        const uint64_t end = static_cast<uint64_t>(record.firstValue) + record.valueCount;
        if (end > layerTables.values.size()) {
            return false;
        }
        feature.values.reserve(record.valueCount);
        for (uint64_t i = record.firstValue; i < end; ++i) {
            const ValueEntry& entry = layerTables.values[i];
            feature.values.emplace_back(entry.property, MakeValue64(entry.low, entry.high));
        }
    }
    // An index beyond the shared table is not an error; the feature keeps its default time domain.
    if ((descriptor.flags & LayerDescriptor::flagTimeDomain) != 0 &&
        record.timeDomain < timeDomains.size()) {
        const StoredTimeDomain& stored = timeDomains[record.timeDomain];
        feature.timeDomain.kind = stored.kind;
        feature.timeDomain.terms.reserve(stored.terms.size());
        for (const PackedTerm& packed : stored.terms) {
            feature.timeDomain.terms.push_back(UnpackTerm(packed));
        }
        feature.timeDomain.tokens = stored.tokens;
    }
    return true;
}

int32_t LayerDataStore::FillObject(uint16_t layerNumber, int32_t objectIndex,
                                   LayerObject& object) const {
    object.features.clear();
    if (layerNumber >= descriptors.size() || layerNumber >= tables.size()) {
        return layererr::NoCountryData;
    }
    const LayerTables& layerTables = tables[layerNumber];
    if (objectIndex < 0) {
        return layererr::ObjectOutOfRange;
    }
    const auto index = static_cast<uint32_t>(objectIndex);
    uint64_t first = index;
    uint64_t count = 1;
    // In mode 1 the object index is itself the feature index. In other modes it selects a group:
    // firstFeature 10 with featureCount 3 yields features 10 to 12, and a count of 0 yields an
    // object without features.
    if (descriptors[layerNumber].mode != 1) {
        if (index >= layerTables.groups.size()) {
            return layererr::ObjectOutOfRange;
        }
        first = layerTables.groups[index].firstFeature;
        count = layerTables.groups[index].featureCount;
    } else if (index >= layerTables.features.size()) {
        return layererr::ObjectOutOfRange;
    }
    if (first + count > layerTables.features.size()) {
        return layererr::BadLayerData;
    }
    object.features.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        if (!DecodeFeature(layerNumber, layerTables.features[first + i], object.features[i])) {
            // Drops the features decoded so far, so a failed object is never left half filled.
            object.features.clear();
            return layererr::BadLayerData;
        }
    }
    return 0;
}

int32_t LayerDataStore::GetObjectAttributes(uint16_t layerNumber, int32_t objectIndex,
                                            const LayerSearchResult*& result) {
    // The shared result is resized and refilled before success is known. On failure the caller's
    // pointer stays as it was, but a result from an earlier query has lost its contents.
    m_result.resize(1);
    const int32_t code = FillObject(layerNumber, objectIndex, m_result[0]);
    if (code == 0) {
        result = &m_result;
    }
    return code;
}

// The first stored segment with an object decides the outcome, including an error code from
// decoding it; later cells and layers are then not searched. The match is directed: a is compared
// with the stored start and b with the stored end.
int32_t LayerDataStore::FindObjectBySegment(uint16_t countryCode, LayerPoint a,
                                            uint8_t startExtension, LayerPoint b,
                                            uint8_t endExtension,
                                            const LayerSearchResult*& result) {
    if (countryCode >= countries.size() || countries[countryCode].empty()) {
        return layererr::NoCountryData;
    }
    const LayerRect query = Bounds(a, b);
    uint32_t bounds[4] = {};
    for (const SegmentLayer& segments : countries[countryCode]) {
        CollectCells(segments, query, m_cells, bounds);
        for (const CellRange& cell : m_cells) {
            CellSpan span;
            if (!LoadCell(segments, cell.cell, span)) {
                continue;
            }
            const int64_t originX = segments.grid.left + int64_t{segments.cellWidth} * cell.column;
            const int64_t originY = segments.grid.bottom + int64_t{segments.cellHeight} * cell.row;
            const int64_t keyX1 = a.x - originX;
            const int64_t keyY1 = a.y - originY;
            const int64_t keyX2 = b.x - originX;
            const int64_t keyY2 = b.y - originY;
            // Items hold 32-bit offsets, so a key outside that range cannot equal one, and
            // narrowing it could produce a false match.
            if (keyX1 < INT32_MIN || keyX1 > INT32_MAX || keyY1 < INT32_MIN || keyY1 > INT32_MAX ||
                keyX2 < INT32_MIN || keyX2 > INT32_MAX || keyY2 < INT32_MIN || keyY2 > INT32_MAX) {
                continue;
            }
            // Both extensions share one byte, start in the low nibble: start 3 and end 5 give
            // 0x53. The object index takes no part in the comparison.
            const LayerSegmentEntry key{
                static_cast<int32_t>(keyX1),
                static_cast<int32_t>(keyY1),
                static_cast<int32_t>(keyX2),
                static_cast<int32_t>(keyY2),
                static_cast<uint8_t>((startExtension & 0x0F) | ((endExtension & 0x0F) << 4)),
                -1};
            // The binary search needs the cell's items sorted by operator<. Equal segments then
            // lie side by side, and the loop steps through them until one has an object.
            const auto begin = segments.items.begin() + static_cast<ptrdiff_t>(span.first);
            const auto end = segments.items.begin() + static_cast<ptrdiff_t>(span.end);
            // An item without object (-1) is not a stored segment of any object.
            for (auto found = std::lower_bound(begin, end, key);
                 found != end && SameSegment(*found, key); ++found) {
                if (found->objectIndex != -1) {
                    return GetObjectAttributes(segments.layerNumber, found->objectIndex, result);
                }
            }
        }
    }
    return layererr::NothingFound;
}

// Appends to matches without clearing it, so the caller must pass an empty list for the return
// code to describe this layer alone.
int32_t LayerDataStore::CollectMatches(const SegmentLayer& segments, LayerPoint a, LayerPoint b,
                                       int32_t radius, const LayerRect& query,
                                       std::vector<Match>& matches) {
    uint32_t bounds[4] = {};
    CollectCells(segments, query, m_cells, bounds);
    if (m_cells.empty()) {
        return layererr::NoOccupiedCell;
    }
    // One unset point is enough to drop the distance test and select by rectangle.
    const bool rectangleMode = a.IsUnset() || b.IsUnset();
    const int64_t r = radius;
    const auto rSquared = static_cast<uint64_t>(r * r);
    for (const CellRange& cell : m_cells) {
        CellSpan span;
        if (!LoadCell(segments, cell.cell, span)) {
            continue;
        }
        const int64_t originX = segments.grid.left + int64_t{segments.cellWidth} * cell.column;
        const int64_t originY = segments.grid.bottom + int64_t{segments.cellHeight} * cell.row;
        const auto begin = segments.items.begin() + static_cast<ptrdiff_t>(span.first);
        const auto end = segments.items.begin() + static_cast<ptrdiff_t>(span.end);
        if (rectangleMode) {
            // Cells strictly inside the range are taken whole. In a border cell an item needs at
            // least one end point inside the query rectangle.
            const bool border = cell.column == bounds[0] || cell.column == bounds[1] ||
                                cell.row == bounds[2] || cell.row == bounds[3];
            for (auto item = begin; item != end; ++item) {
                if (item->objectIndex == -1) {
                    continue;
                }
                if (border && !Inside(originX + item->x1, originY + item->y1, query) &&
                    !Inside(originX + item->x2, originY + item->y2, query)) {
                    continue;
                }
                matches.push_back({cell.cell, 0, item->objectIndex});
            }
            continue;
        }
        const int64_t ax = a.x - originX;
        const int64_t ay = a.y - originY;
        const int64_t bx = b.x - originX;
        const int64_t by = b.y - originY;
        // Items are sorted by x1 first, so two binary searches cut out the window ax - r to ax +
        // r: for ax 100 and r 20, x1 from 80 to 120. The other coordinates are not ordered within
        // it and are tested one by one.
        const auto low = std::partition_point(
            begin, end, [&](const LayerSegmentEntry& e) { return e.x1 < ax - r; });
        const auto high = std::partition_point(
            low, end, [&](const LayerSegmentEntry& e) { return e.x1 <= ax + r; });
        for (auto item = low; item != high; ++item) {
            if (item->objectIndex == -1) {
                continue;
            }
            const int64_t dx1 = ax - item->x1;
            const int64_t dy1 = ay - item->y1;
            const int64_t dx2 = bx - item->x2;
            const int64_t dy2 = by - item->y2;
            // Each difference beyond the radius already fails; the rest square in 64 bits.
            if (std::max({std::abs(dx1), std::abs(dy1), std::abs(dx2), std::abs(dy2)}) > r) {
                continue;
            }
            const auto d1 = static_cast<uint64_t>(dx1 * dx1 + dy1 * dy1);
            const auto d2 = static_cast<uint64_t>(dx2 * dx2 + dy2 * dy2);
            // Each end point must lie within its own circle. With r 5, an offset of (3, 4) gives
            // 25 and passes, while (4, 4) gives 32 and fails although both differences are below
            // r.
            if (d1 <= rSquared && d2 <= rSquared) {
                matches.push_back({cell.cell, d1 + d2, item->objectIndex});
            }
        }
    }
    if (matches.empty()) {
        return layererr::NoMatchInLayer;
    }
    // Being stable, the sort keeps the stored item order for equal distances, which in rectangle
    // mode, where all distances are 0, is the order within a cell.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& x, const Match& y) {
        return x.cell != y.cell ? x.cell < y.cell : x.distance < y.distance;
    });
    return 0;
}

// Results follow the order of the segment layers, then cell, then distance, so the first object is
// not necessarily the nearest overall. An object matched through several segments appears once for
// each.
int32_t LayerDataStore::FindObjectsNearSegment(uint16_t countryCode, LayerPoint a, LayerPoint b,
                                               const LayerSearchResult*& result, int32_t radius) {
    if (countryCode >= countries.size() || countries[countryCode].empty()) {
        return layererr::NoCountryData;
    }
    const LayerRect box = Bounds(a, b);
    const LayerRect query{Shift(box.left, -radius), Shift(box.top, radius),
                          Shift(box.right, radius), Shift(box.bottom, -radius)};
    m_refs.clear();
    for (const SegmentLayer& segments : countries[countryCode]) {
        m_matches.clear();
        // An empty layer does not end the query; NothingFound is returned only if no layer adds a
        // reference.
        if (CollectMatches(segments, a, b, radius, query, m_matches) != 0) {
            continue;
        }
        for (const Match& match : m_matches) {
            m_refs.push_back({static_cast<int16_t>(segments.layerNumber), match.objectIndex});
        }
    }
    if (m_refs.empty()) {
        return layererr::NothingFound;
    }
    m_result.resize(m_refs.size());
    for (size_t i = 0; i < m_refs.size(); ++i) {
        // The cast back to uint16_t restores layer numbers above 32767 that became negative in the
        // reference. One undecodable object fails the whole query and leaves the caller's pointer
        // unset by this call.
        const int32_t code =
            FillObject(static_cast<uint16_t>(m_refs[i].layer), m_refs[i].objectIndex, m_result[i]);
        if (code != 0) {
            return code;
        }
    }
    result = &m_result;
    return 0;
}

// The configuration getters copy into the caller's object, so unlike the search results these stay
// valid across later queries.
int32_t LayerAccess::GetHeader(LayerHeader& header) const {
    if (!m_store) {
        return layererr::NoStore;
    }
    header = m_store->header;
    return 0;
}

int32_t LayerAccess::GetPropertyDefinitions(std::vector<PropertyDefinition>& out) const {
    if (!m_store) {
        return layererr::NoStore;
    }
    out = m_store->properties;
    return 0;
}

int32_t LayerAccess::GetThemes(std::vector<LayerTheme>& out) const {
    if (!m_store) {
        return layererr::NoStore;
    }
    out = m_store->themes;
    return 0;
}

int32_t LayerAccess::IsTileCovered(uint16_t countryCode, uint32_t tile) const {
    return m_store ? m_store->IsTileCovered(countryCode, tile) : layererr::NoStore;
}

// The const covers only the pointer to the store: the call still rewrites the store's result,
// which other LayerAccess objects on the same store share.
int32_t LayerAccess::GetObjectAttributes(uint16_t layerNumber, int32_t objectIndex,
                                         const LayerSearchResult*& result) const {
    return m_store ? m_store->GetObjectAttributes(layerNumber, objectIndex, result)
                   : layererr::NoStore;
}

int32_t LayerAccess::FindObjectBySegment(uint16_t countryCode, LayerPoint a, uint8_t startExtension,
                                         LayerPoint b, uint8_t endExtension,
                                         const LayerSearchResult*& result) const {
    return m_store ? m_store->FindObjectBySegment(countryCode, a, startExtension, b, endExtension,
                                                  result)
                   : layererr::NoStore;
}

int32_t LayerAccess::FindObjectsNearSegment(uint16_t countryCode, LayerPoint a, LayerPoint b,
                                            const LayerSearchResult*& result,
                                            int32_t radius) const {
    return m_store ? m_store->FindObjectsNearSegment(countryCode, a, b, result, radius)
                   : layererr::NoStore;
}

} // namespace layer
