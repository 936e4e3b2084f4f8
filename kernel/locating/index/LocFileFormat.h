#pragma once
// The one physical form of every address index file ("LOC" files) and of the block container
// that packs a folder's index files: the constants that the system's reader and writer share
// (the test fixture writer types the layout itself and takes only the scrambling values).
//
//   0  "LOC"            3  kind ('m' record length 0, 's' 1, 'r' above 1)
//   4  u16 34           6  u16 header length (0 or 24)     8  u16 header extension length
//   10 u32 data length  14 u32 record length               18 u32 + 22 u32 scramble marker
//   26 u32, 30 u32 reserved (written 0, kept)
// then the header, the header extension and the data area. All integers little-endian.

#include <cstdint>

namespace locfile {

inline constexpr uint32_t kFileHeaderSize = 34;
inline constexpr uint32_t kHeaderSize = 24;
inline constexpr char kIdentifier[3] = {'L', 'O', 'C'};
inline constexpr uint8_t kKindMixed = 'm';   // record length 0
inline constexpr uint8_t kKindStrings = 's'; // record length 1
inline constexpr uint8_t kKindRecords = 'r'; // record length above 1

inline constexpr uint32_t kOffsetKind = 3;
inline constexpr uint32_t kOffsetFileHeaderSize = 4;
inline constexpr uint32_t kOffsetHeaderLength = 6;
inline constexpr uint32_t kOffsetExtensionLength = 8;
inline constexpr uint32_t kOffsetDataLength = 10;
inline constexpr uint32_t kOffsetRecordLength = 14;
inline constexpr uint32_t kOffsetMarkerLow = 18;
inline constexpr uint32_t kOffsetMarkerHigh = 22;
inline constexpr uint32_t kOffsetReserved1 = 26;
inline constexpr uint32_t kOffsetReserved2 = 30;

// Scrambling: every complete 8-byte group of a buffer, counted from the buffer's start, is
// XORed with (param byte x4 ^ kScrambleLow) | ((param sign) ^ kScrambleHigh) << 32, low word
// first; the parameter is always 7. A file created scrambled stores kScrambleMarker; readers
// only test the marker for zero.
inline constexpr uint32_t kScrambleLow = 0x5A3C96E1u;
inline constexpr uint32_t kScrambleHigh = 0xC3A5695Au;
inline constexpr uint64_t kScrambleMarker = 0x314E5641545243ULL; // "CRTAVN1"
inline constexpr int8_t kScrambleParameter = 7;

// The 8-byte mask XORed over each complete group.
constexpr uint64_t ScrambleMask(int8_t parameter) {
    const uint32_t byte = static_cast<uint8_t>(parameter);
    const uint32_t low = (byte * 0x01010101u) ^ kScrambleLow;
    const uint32_t high = (parameter < 0 ? 0xFFFFFFFFu : 0u) ^ kScrambleHigh;
    return (uint64_t{high} << 32) | low;
}

// The version header users accept: (major, minor) at most (1, 1).
inline constexpr uint32_t kSoftwareMajor = 1;
inline constexpr uint32_t kSoftwareMinor = 1;
constexpr bool IsSupportedVersion(uint32_t major, uint32_t minor) {
    return major < kSoftwareMajor || (major == kSoftwareMajor && minor <= kSoftwareMinor);
}

// Block containers: a LOC file of kind 'm' with header length 24 whose header extension, a
// nonzero multiple of 40 bytes, is the member directory: name (32 bytes, NUL-terminated),
// u32 offset from the start of the container, u32 length.
inline constexpr uint32_t kDirectoryEntrySize = 40;
inline constexpr uint32_t kDirectoryNameSize = 32;
inline constexpr uint32_t kDirectoryOffset = kFileHeaderSize + kHeaderSize;

// Buffer sizes of the users.
inline constexpr uint32_t kLargeBuffer = 0x100000; // created files and direct opens
inline constexpr uint32_t kSmallBuffer = 1024;
// Open option: read every buffer at open.
inline constexpr uint32_t kOptionLoadAll = 0x40000;

} // namespace locfile
