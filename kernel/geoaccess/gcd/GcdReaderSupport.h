#pragma once
// Field reading shared by the readers of ".gcd" records (regions, cities, house numbers):
// bounds-checked little-endian reads, the byte form of record references and the texts of string
// offsets. Internal to the geocoding readers.

#include "common/bytes/LittleEndian.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace gcdread {

using tilerecord::kAbsentString;
using tilerecord::kEndOfTile;
using tilerecord::kNotSupported;
using tilerecord::kOk;
using tilerecord::RecordReference;

inline constexpr int8_t kNoneByteDelta = -128;
inline constexpr uint32_t kNoneParentSlotBase = 128;

// Reads fields from [begin + pos, begin + size) and never past it. Callers ask Has before they
// read; a read whose bytes are not all there gives 0 and moves the position one past the end, so
// the record reads as ended.
class FieldReader {
public:
    FieldReader(const uint8_t* begin, size_t size, size_t& pos)
        : m_begin(begin), m_size(size), m_pos(pos) {}
    bool Has(size_t bytes) const { return littleendian::Fits(m_size, m_pos, bytes); }
    const uint8_t* Here() const { return m_begin + m_pos; }
    const uint8_t* End() const { return m_begin + m_size; }
    uint8_t U8() {
        if (!Has(1)) {
            m_pos = m_size + 1;
            return 0;
        }
        return m_begin[m_pos++];
    }
    uint16_t U16() {
        uint16_t value = 0;
        if (!littleendian::Load16(Bytes(), m_pos, value)) {
            m_pos = m_size + 1;
            return 0;
        }
        m_pos += 2;
        return value;
    }
    uint32_t U32() {
        uint32_t value = 0;
        if (!littleendian::Load32(Bytes(), m_pos, value)) {
            m_pos = m_size + 1;
            return 0;
        }
        m_pos += 4;
        return value;
    }
    // The 32-bit value ahead bytes on from the position, 0 when its bytes are not all there;
    // the position stays.
    uint32_t Peek32(size_t ahead = 0) const {
        return m_pos > m_size || ahead > m_size - m_pos
                   ? 0
                   : littleendian::Read32(Bytes(), m_pos + ahead);
    }
    // Moves over bytes, or one past the end when fewer remain.
    void Skip(size_t bytes) { m_pos = Has(bytes) ? m_pos + bytes : m_size + 1; }

private:
    std::span<const uint8_t> Bytes() const { return {m_begin, m_size}; }

    const uint8_t* m_begin;
    size_t m_size;
    size_t& m_pos;
};

// The byte form of a record reference: dx, dy, uint16 index; none when dx or dy is -128.
inline void ReadByteReference(FieldReader& in, int16_t column, int16_t row, bool noneSlotFromDy,
                              RecordReference& reference) {
    const auto dx = static_cast<int8_t>(in.U8());
    const auto dy = static_cast<int8_t>(in.U8());
    const uint16_t index = in.U16();
    if (dx == kNoneByteDelta || dy == kNoneByteDelta) {
        reference.column = 0;
        reference.row = 0;
        reference.slot = noneSlotFromDy ? static_cast<uint32_t>(dy + kNoneParentSlotBase) : 0;
    } else {
        reference.column = static_cast<int16_t>(column + dx);
        reference.row = static_cast<int16_t>(row + dy);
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
    return result == 0 ? kOk : kEndOfTile;
}

// The first pair {value, key} of a record with the key, else its first pair; value 0 when the
// record has no pairs.
template <class Pairs>
int32_t FirstPairValue(const Pairs& pairs, int32_t count, uint16_t key, uint32_t& value,
                       uint16_t& keyOut) {
    if (count == 0) {
        value = 0;
        return kOk;
    }
    const auto end = pairs.begin() + count;
    auto found = std::find_if(pairs.begin(), end, [key](const auto& p) { return p.key == key; });
    if (found == end) {
        found = pairs.begin();
    }
    value = found->value;
    keyOut = found->key;
    return kOk;
}

// The optional strings of region and city records from version 1 on, one offset per flag bit:
// further names 1 to 3 at bits 0 to 2, aliases of types 1 to 4 at bits 4 to 7 (bit 3 stores
// nothing). Version 0 has none and answers kNotSupported.
class OptionalStrings {
public:
    static constexpr int32_t kFlagBits = 8;
    static constexpr int32_t kFurtherNames = 3;
    static constexpr int32_t kAliasTypes = 4;
    static constexpr int32_t kFirstAliasBit = 4;
    using Offsets = std::array<int32_t, kFlagBits>;

    OptionalStrings(StringPool* pool, int32_t version, uint8_t flags, const Offsets& offsets)
        : m_pool(pool), m_version(version), m_flags(flags), m_offsets(offsets) {}

    // Further name 1 to 3, empty when its flag bit is clear.
    int32_t FurtherName(int32_t which, int32_t language, Utf8String& text,
                        int32_t& languageOut) const {
        if (m_version == 0 || which < 1 || which > kFurtherNames) {
            return kNotSupported;
        }
        return FlaggedText(which - 1, language, text, languageOut);
    }

    int32_t FurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                               int32_t& languageOut) const {
        if (m_version == 0 || which < 1 || which > kFurtherNames) {
            return kNotSupported;
        }
        return TextByIndexOf(m_pool, m_offsets[static_cast<size_t>(which - 1)], index, text,
                             languageOut);
    }

    // Alias of type 1 to 4 (geoerr::NoRegionAlias outside), empty when its flag bit is clear.
    int32_t Alias(int32_t type, int32_t language, Utf8String& text, int32_t& languageOut) const {
        if (m_version == 0) {
            return kNotSupported;
        }
        if (type < 1 || type > kAliasTypes) {
            return geoerr::NoRegionAlias;
        }
        return FlaggedText(kFirstAliasBit + type - 1, language, text, languageOut);
    }

private:
    int32_t FlaggedText(int32_t bit, int32_t language, Utf8String& text,
                        int32_t& languageOut) const {
        if ((m_flags & (1u << bit)) == 0) {
            text = Utf8String();
            return kOk;
        }
        return TextOf(m_pool, m_offsets[static_cast<size_t>(bit)], language, text, languageOut);
    }

    StringPool* m_pool;
    int32_t m_version;
    uint8_t m_flags;
    const Offsets& m_offsets;
};

} // namespace gcdread
