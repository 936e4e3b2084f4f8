#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The region types of a ".gcd" file: a numeric type and its name per entry, loaded from the
// file's region type block (uint16 kept value, uint8 count n, then n entries of a type byte
// and a NUL-terminated name of at most 256 bytes, filling the block exactly).
// Codes: geoerr::BadTileData for a malformed block, geoerr::OutOfMemory when memory runs out. One
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

class RegionTypeInformation {
public:
    struct Record {
        uint8_t type = 0;
        char name[257] = {};
    };

    // Replaces earlier records. The block is borrowed for the call.
    int32_t Load(const std::byte* begin, const std::byte* end);

    int32_t GetCount() const { return static_cast<int32_t>(m_records.size()); }
    const Record& GetRecord(int32_t index) const { return m_records[static_cast<size_t>(index)]; }
    uint16_t GetKeptValue() const { return m_nKeptValue; }

private:
    std::vector<Record> m_records;
    uint16_t m_nKeptValue = 0;
};
