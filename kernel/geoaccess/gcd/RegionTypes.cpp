/*
 * Parses a region type block into a list of type and name records. Entries are collected in a
 * local list and moved into the object only once the whole block has checked out, so a bad entry
 * leaves no records instead of a partial list. The getters then read that list by index, without a
 * range check.
 */
#include "kernel/geoaccess/gcd/RegionTypes.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <cstring>
#include <new>

int32_t RegionTypeInformation::Load(const std::byte* begin, const std::byte* end) {
    if (begin == nullptr || end - begin < 3) {
        return geoerr::BadTileData;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(begin);
    const uint16_t kept = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    const uint8_t count = bytes[2];
    std::vector<Record> records;
    try {
        // Sized before a member changes: a block that is too short, or a failed allocation, leaves
        // the earlier records in place.
        records.resize(count);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create RegionTypeInfo of size %d in "
                  "RegionTypeInformation::Load",
                  count);
        return geoerr::OutOfMemory;
    }
    m_nKeptValue = kept;
    m_records.clear();
    const uint8_t* pos = bytes + 3;
    const uint8_t* const stop = reinterpret_cast<const uint8_t*>(end);
    size_t read = 0;
    while (pos < stop) {
        if (read >= count) {
            return geoerr::BadTileData;
        }
        // The name ends at its zero byte, which must lie inside the block.
        const uint8_t* name = pos + 1;
        const uint8_t* zero = name < stop ? static_cast<const uint8_t*>(std::memchr(
                                                name, 0, static_cast<size_t>(stop - name)))
                                          : nullptr;
        if (zero == nullptr) {
            return geoerr::BadTileData;
        }
        Record& record = records[read++];
        record.type = pos[0];
        const size_t length = static_cast<size_t>(zero - name);
        // A longer name is cut to 256 bytes; the zero-filled 257th byte still ends it.
        std::memcpy(record.name, name, std::min<size_t>(length, 256));
        pos = zero + 1;
    }
    if (read != count) {
        return geoerr::BadTileData;
    }
    m_records = std::move(records);
    return 0;
}
