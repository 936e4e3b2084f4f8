#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// What every reader of the packed per-tile records shares (lines, areas and points of ".lv1",
// crossings of ".gcx", the records of ".gcd" tiles): the string-offset conventions, the tile
// delta code and record references, the two name hashes, the level rule and the mappers of
// the string-offset rewriting pass.
//
// A reader is bound to a byte range [begin, end) that its caller keeps locked; it never owns,
// frees or writes those bytes and never reads a byte outside them. Readers belong to one user
// and take no lock. All functions here are pure and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tilerecord {

// A string offset that names no string; a getter of such a field yields an empty text.
inline constexpr int32_t kAbsentString = 999999999;
// A tile delta or reference component that stands for "none".
inline constexpr int32_t kNoDelta = -32768;
// Grid units per tile: a grid coordinate is tile x 254 + offset.
inline constexpr int32_t kGridUnitsPerTile = 254;
// Bytes up to this value end a stored text for hashing (the multi-language separators).
inline constexpr uint8_t kTextStop = 8;

// Result codes the readers share.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kBadCode = geoerr::Unknown; // undecodable delta code, failed type rule
inline constexpr int32_t kNotSupported =
    geoerr::NotImplemented;                              // an operation the format version lacks
inline constexpr int32_t kEndOfTile = geoerr::EndOfData; // no further record
inline constexpr int32_t kBadTileData = geoerr::BadTileData; // a record runs past the tile's end
inline constexpr int32_t kBadRange =
    geoerr::CannotReadBuffer; // a tile whose end lies before its begin

// Decodes one tile delta code at [data, end): 1, 3 or 6 bytes. Returns the bytes used, or 0
// when the code needs bytes beyond end (nothing past end is read). The none code 0x88 gives
// kNoDelta for both values.
size_t DecodeTileDelta(const uint8_t* data, const uint8_t* end, int32_t& dx, int32_t& dy);

// A reference to another record: tile column and row and the 32-bit slot (record index in the
// upper 16 bits).
struct RecordReference {
    int16_t column = 0;
    int16_t row = 0;
    uint32_t slot = 0;
};

// The code form of a record reference (delta code, then a 16-bit index) relative to the tile
// (column, row). Returns the bytes used, or 0 when they run past end.
size_t DecodeReferenceCode(const uint8_t* data, const uint8_t* end, int16_t column, int16_t row,
                           RecordReference& reference);

// The 8-bit name hash: XOR of the bytes up to the first byte of value 8 or less, a to z taken
// as A to Z. A null text gives 0.
uint8_t NameHash(const char* text);
// The 16-bit postcode hash (spaces skipped, digits base 10, letters base 26, other bytes
// XORed); 0 becomes 1; a null text gives 0.
uint16_t PostcodeHash(const char* text);
// The reported level of a 4-bit level nibble: n, or 2n - 1 in 8 bits when compat is set.
uint8_t ReportedLevel(uint8_t nibble, bool compat);
// Grid coordinate of an offset byte in a tile.
inline int32_t GridCoordinate(int16_t tile, uint8_t offset) {
    return static_cast<int32_t>(tile) * kGridUnitsPerTile + offset;
}

// The stored text of a name up to (not including) its first byte below limit.
std::string CutBelow(const std::string& text, uint8_t limit);

} // namespace tilerecord

// Maps old string offsets to new ones in the rewriting pass. Borrowed by the reader for one
// call.
class IStringOffsetMapper {
public:
    virtual int32_t Map(int32_t offset) = 0;

protected:
    ~IStringOffsetMapper() = default;
};

// The same for the 16-bit offsets into the second string pool of ".lv1" lines.
class IStringOffsetMapper16 {
public:
    virtual uint16_t Map(uint16_t offset) = 0;

protected:
    ~IStringOffsetMapper16() = default;
};

// The destination of a rewriting pass: a copy of the tile's bytes that the caller made. A
// field at distance d from the tile's begin is written at d from the destination's begin,
// only when all its bytes lie before the destination's end.
class RewriteTarget {
public:
    RewriteTarget() = default;
    RewriteTarget(const uint8_t* tileBegin, uint8_t* begin, uint8_t* end)
        : m_tileBegin(tileBegin), m_begin(begin), m_end(end) {}
    bool Active() const { return m_begin != nullptr; }
    // Writes value (little-endian, width bytes) for the field at tile address field.
    void Write(const uint8_t* field, uint32_t value, size_t width) const;

private:
    const uint8_t* m_tileBegin = nullptr;
    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
};
