/*
 * Gives the geocoding record readers a cursor over a byte block and helpers that turn string
 * offsets into texts. FieldReader advances a position owned by the caller, so decoding can pass
 * from one helper to the next without handing back an offset. Its reads do not test the bounds
 * themselves: Has must first have answered true for the bytes about to be read.
 */
#pragma once
// Field reading shared by the readers of ".gcd" records (regions, cities, house numbers):
// bounded little-endian reads, the byte form of record references and the texts of string
// offsets. Internal to the geocoding readers.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/StringPool.h"
#include "kernel/geoaccess/TileRecordReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gcdread {

using tilerecord::kAbsentString;
using tilerecord::kEndOfTile;
using tilerecord::kOk;
using tilerecord::RecordReference;

inline constexpr int8_t kNoneByteDelta = -128;
inline constexpr uint32_t kNoneParentSlotBase = 128;

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads fields from [begin + pos, begin + size) and never past it.
class FieldReader {
public:
    FieldReader(const uint8_t* begin, size_t size, size_t& pos)
        : m_begin(begin), m_size(size), m_pos(pos) {}
    // Testing the position first keeps the unsigned subtraction from wrapping when it is already
    // past the end.
    bool Has(size_t bytes) const { return m_pos <= m_size && m_size - m_pos >= bytes; }
    const uint8_t* Here() const { return m_begin + m_pos; }
    const uint8_t* End() const { return m_begin + m_size; }
    uint8_t U8() { return m_begin[m_pos++]; }
    uint16_t U16() {
        const uint16_t value = Get16(Here());
        m_pos += 2;
        return value;
    }
    uint32_t U32() {
        const uint32_t value = Get32(Here());
        m_pos += 4;
        return value;
    }
    uint32_t Peek32() const { return Get32(Here()); }
    void Skip(size_t bytes) { m_pos += bytes; }

private:
    const uint8_t* m_begin;
    size_t m_size;
    // Refers to the caller's variable, which must outlive the reader.
    size_t& m_pos;
};

// The byte form of a record reference: dx, dy, uint16 index; none when dx or dy is -128.
inline void ReadByteReference(FieldReader& in, int16_t column, int16_t row, bool noneSlotFromDy,
                              RecordReference& reference) {
    const auto dx = static_cast<int8_t>(in.U8());
    const auto dy = static_cast<int8_t>(in.U8());
    // Read before the none test, so the position moves four bytes in both cases.
    const uint16_t index = in.U16();
    if (dx == kNoneByteDelta || dy == kNoneByteDelta) {
        reference.column = 0;
        reference.row = 0;
        // Maps dy from -128..127 to 0..255: dx -128 with dy 5 gives slot 133, and dy -128 gives 0.
        reference.slot = noneSlotFromDy ? static_cast<uint32_t>(dy + kNoneParentSlotBase) : 0;
    } else {
        // Deltas count from the given column and row: column 100 with dx -3 gives 97.
        reference.column = static_cast<int16_t>(column + dx);
        reference.row = static_cast<int16_t>(row + dy);
        // The index fills the upper 16 bits and the lower ones stay 0, so index 3 gives 196608.
        reference.slot = static_cast<uint32_t>(index) << 16;
    }
}

inline std::string PoolText(StringPool* pool, int32_t offset) {
    if (pool == nullptr || offset == kAbsentString || offset < 0) {
        return {};
    }
    return pool->GetString(offset).CStr();
}

inline int32_t TextOf(StringPool* pool, int32_t offset, int32_t language, Utf8String& text,
                      int32_t& languageOut) {
    bool found = false;
    // Whether the language was found is not passed on; the result is kOk either way.
    text = MultiLanguageString(Utf8String::FromUtf8(PoolText(pool, offset).c_str()))
               .GetText(language, found, languageOut);
    return kOk;
}

inline int32_t TextByIndexOf(StringPool* pool, int32_t offset, int32_t index, Utf8String& text,
                             int32_t& languageOut) {
    if (offset == kAbsentString) {
        return kEndOfTile;
    }
    const int32_t result = MultiLanguageString(Utf8String::FromUtf8(PoolText(pool, offset).c_str()))
                               .GetTextByIndex(index, text, languageOut);
    // Every failure becomes kEndOfTile, so a caller can raise the index from call to call until it
    // gets that code.
    return result == 0 ? kOk : kEndOfTile;
}

} // namespace gcdread
