#pragma once
// The bytes of a road-editor layer file: little-endian, no padding.
//
//   header (48)          format version 0.9.0, descriptor (18, 48, first block offset),
//                        generation time, last modification time, generator version 0.1.0,
//                        consideration time, duration, two reserved words
//   country table        n, then n x (uint16 country code, uint32 block offset from the file start)
//   country blocks       20 bytes of single-country metadata (marker 1234, zeros), t, then
//                        t x (uint32 tile number, uint32 block offset from the country block),
//                        then the tile blocks
//   tile block           k x 3 bytes of section directory (bits 0-3 type, bit 4 last entry,
//                        uint16 section offset from the tile block), then the sections
//   section              m, m x (uint16 element index, uint16 block offset from the section),
//                        then the property blocks
//   property blocks      node: 2-byte records (5-bit code, uint8 value), end 0x1F 0x00;
//                        segment and teleporter: 3-byte records (uint8 code, uint16 value or two
//                        uint8 direction parts), end 0xFF 0x00 0x00
//
// A directional segment value d is written as a run of floor(d / 254) + 1 records whose parts
// sum to d, so values above kMaxDirectionalValue cannot be written. Offsets inside a tile block
// are 16-bit, so a tile block must stay below kMaxTileBlockSize.

#include <cstdint>

namespace relayerfile {

inline constexpr uint16_t kFormatMajor = 0;
inline constexpr uint16_t kFormatMinor = 9;
inline constexpr uint16_t kFormatPatch = 0;
inline constexpr uint16_t kGeneratorMajor = 0;
inline constexpr uint16_t kGeneratorMinor = 1;
inline constexpr uint16_t kGeneratorPatch = 0;

inline constexpr uint32_t kGlobalMetaDataOffset = 18;
inline constexpr uint32_t kCountryTableOffset = 48;
inline constexpr uint32_t kHeaderSize = 48;
inline constexpr uint32_t kCountryTableHead = 2;
inline constexpr uint32_t kCountryEntrySize = 6;
inline constexpr uint32_t kCountryMarker = 1234;
inline constexpr uint32_t kCountryMetaDataSize = 20;
inline constexpr uint32_t kCountryHead = 24; // metadata and tile count
inline constexpr uint32_t kTileEntrySize = 8;
inline constexpr uint32_t kDirectoryEntrySize = 3;
inline constexpr uint32_t kSectionHead = 2;
inline constexpr uint32_t kElementEntrySize = 4;
inline constexpr uint32_t kNodeRecordSize = 2;
inline constexpr uint32_t kSegmentRecordSize = 3;
inline constexpr uint32_t kTeleporterRecordSize = 3;
inline constexpr uint32_t kMaxTileBlockSize = 65535;

inline constexpr uint8_t kSectionNodes = 0;
inline constexpr uint8_t kSectionSegments = 1;
inline constexpr uint8_t kSectionTeleporters = 2;
inline constexpr uint8_t kSectionTypeMask = 0x0F;
inline constexpr uint8_t kLastEntryFlag = 0x10;

inline constexpr uint8_t kEndCode = 255;
inline constexpr uint8_t kNodeCodeMask = 0x1F;
inline constexpr uint8_t kNodeEndCode = 0x1F; // all five code bits set
inline constexpr uint32_t kRunStep = 254;
inline constexpr uint32_t kMaxDirectionalValue = 64769; // 255 records of 254

// The size of the header and the country table of n countries.
constexpr uint32_t HeadSize(uint32_t countries) {
    return kHeaderSize + kCountryTableHead + kCountryEntrySize * countries;
}

// Whether a segment code keeps one value per direction (4-6, 40-49, 60-65, 70-79, 90-119).
constexpr bool IsDirectionalSegmentCode(uint8_t code) {
    return (code >= 4 && code <= 6) || (code >= 40 && code <= 49) || (code >= 60 && code <= 65) ||
           (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}

// The number of records of a directional run: floor(max / 254) + 1.
constexpr uint32_t RunLength(uint16_t d1, uint16_t d2) {
    const uint32_t c1 = d1 / kRunStep + 1;
    const uint32_t c2 = d2 / kRunStep + 1;
    return c1 > c2 ? c1 : c2;
}

} // namespace relayerfile
