/*
 * Guards street handle entries before they are stored, and converts the region type table between
 * its map and its fixed block of bytes.
 */
#include "kernel/locating/index/PrimaryDataFiles.h"

#include <cstring>

int32_t StreetHandleFile::Append(const StreetHandle& record, uint32_t& number) {
    // Three bytes hold at most 16777215, so 16777216 is refused before the base class sees the
    // record.
    if (record.LanguageIndex > 0xFFFFFFu || record.Reserved1 > 0xFFFFFFu) {
        return locerr::GeneralError;
    }
    return RecordFile::Append(record, number);
}

RegionTypeTable DecodeRegionTypeTable(const uint8_t* bytes, uint32_t size) {
    RegionTypeTable table;
    for (uint32_t at = 0; at + kRegionTypeEntrySize <= size; at += kRegionTypeEntrySize) {
        table.emplace(bytes[at],
                      std::make_pair(static_cast<int32_t>(locbytes::U32(bytes + at + 1)),
                                     static_cast<int32_t>(locbytes::U32(bytes + at + 5))));
    }
    return table;
}

void EncodeRegionTypeTable(const RegionTypeTable& table, uint8_t* bytes288) {
    // Unused entries stay zero, so a table of fewer than 32 types without type 0 decodes with an
    // added type 0 of range (0, 0).
    std::memset(bytes288, 0, kRegionTypeTableSize);
    uint32_t at = 0;
    for (const auto& [type, range] : table) {
        if (at + kRegionTypeEntrySize > kRegionTypeTableSize) {
            break;
        }
        bytes288[at] = type;
        locbytes::Put32(bytes288 + at + 1, static_cast<uint32_t>(range.first));
        locbytes::Put32(bytes288 + at + 5, static_cast<uint32_t>(range.second));
        at += kRegionTypeEntrySize;
    }
}
