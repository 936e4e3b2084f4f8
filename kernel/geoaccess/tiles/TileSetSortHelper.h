#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The in-memory mirror of the length-prefixed records of a category-sorted data section (the
// tile data of a category-sorted tile table, the description data of a description vector):
// one TileSortInfo per record. It decides where a new record goes so that the section stays
// ordered by category group and then by a position key, and it keeps the offsets of the
// records behind a change up to date. The owner moves the file bytes; the helper never
// touches the file.
//
// Key order by sort mode: 1 = blocks of 16 x 16 tiles (group, x & ~15, y & ~15, x & 15,
// y & 15); 2 = Z-order (group, then x and y bit-interleaved, x in the even bits); any other
// mode = group, x, y. The group of a category is the category itself while no range pair is
// set, else the index of the first pair that holds it, or 2147483647 when none does.
//
// Results: 0; geoerr::OutOfMemory no memory in Reserve (the records stay); geoerr::NotFound no
// record at the offset (with the same tile) or with the key of the record to resize or remove.
// Capacity: Add and Insert need a slot reserved before (the owners reserve their table's capacity;
// geoerr::OutOfMemory when none is free). One user at a time.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct TileSortInfo {
    uint32_t offset = 0; // relative to the data section
    int32_t size = 0;    // the whole record with its length prefix
    uint16_t x = 0;      // upper half of the tile number
    uint16_t y = 0;      // lower half
    uint32_t category = 0;
    uint32_t index = 0; // running tile index, informative
};

class TileSetSortHelper {
public:
    static constexpr uint32_t kNoGroup = 2147483647;

    int32_t Reserve(uint32_t count);
    void Clear();
    // Appends a copy (offsets in any order; the next Insert, Resize or Remove sorts them).
    uint32_t Add(const TileSortInfo& record);
    // Places the record by its key and returns its offset; the records behind it move up by
    // its size. The owner opens a gap of that size at the offset.
    int32_t Insert(const TileSortInfo& record, uint32_t& offset);
    int32_t Resize(const TileSortInfo& record);
    int32_t Remove(const TileSortInfo& record);
    // The lower bound of the record's key, and whether the record there has that key.
    std::pair<size_t, bool> Find(const TileSortInfo& record) const;

    void SetMode(int32_t mode) { m_nMode = mode; }
    int32_t Mode() const { return m_nMode; }
    // Pairs of lowest and highest category; an odd last value is ignored.
    void SetCategoryRanges(std::vector<uint32_t> ranges) { m_ranges = std::move(ranges); }
    uint32_t Group(uint32_t category) const;
    // True when a comes before b in the mode's key order.
    bool Before(const TileSortInfo& a, const TileSortInfo& b) const;

    uint32_t Count() const { return static_cast<uint32_t>(m_records.size()); }
    size_t Capacity() const { return m_nCapacity; }
    const TileSortInfo& At(size_t i) const { return m_records.at(i); }

private:
    void SortByOffset();
    // The record to resize or remove: the one at the record's offset when it holds the same
    // tile, else the one with its key. The binary search by key alone assumes the data is in
    // key order, which the modes other than 1 and 2 break by appending new records at the
    // end; a miss there (ignored by the owners) would leave the offsets behind the change
    // stale, and the next record would be written over the last one.
    std::pair<size_t, bool> Locate(const TileSortInfo& record) const;
    bool Full() const { return m_records.size() >= m_nCapacity; }

    std::vector<TileSortInfo> m_records;
    size_t m_nCapacity = 0;
    int32_t m_nMode = 2;
    bool m_bSorted = true; // the records are in ascending offset order
    std::vector<uint32_t> m_ranges;
};
