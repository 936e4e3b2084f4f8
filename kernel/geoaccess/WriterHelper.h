#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Little-endian writing into a caller-owned byte buffer with an end bound: fixed-size values,
// zero-terminated texts, the variable-length integer forms read by ReaderHelper and the
// attribute encoding modes.
//
// A write that does not fit advances the position anyway, writes nothing and returns
// geoerr::EndOfData, so one pass over an empty buffer yields the size an encoding needs (Offset).
// Variable-length writes go on through all their groups this way. The buffer is borrowed. One
// writer belongs to one thread.

#include <cstddef>
#include <cstdint>

struct GUID;
class Utf8String;

// Size kinds of the size functions below.
enum EEncodingKind : int32_t {
    ekFixed = 0,       // 8 bytes for a 64-bit value, 4 for a 32-bit one
    ekUnsignedLeb = 3, // unsigned variable-length form
    ekSignedLeb = 4,   // signed variable-length form (signed values only)
    ekLeb31Plus7 = 5,  // 31+7 form
};

class CWriterHelper {
public:
    CWriterHelper() noexcept = default;
    // Writes into [begin, end); an end before begin gives an empty buffer.
    CWriterHelper(uint8_t* begin, uint8_t* end) noexcept;
    CWriterHelper(void* begin, size_t size) noexcept;

    uint8_t* Begin() const noexcept { return m_begin; }
    size_t Size() const noexcept { return m_size; }
    // Bytes written or passed over so far; beyond Size when writes did not fit.
    uint64_t Offset() const noexcept { return m_offset; }
    bool IsPastEnd() const noexcept { return m_offset > m_size; }

    int32_t WriteByte(uint8_t value) noexcept;
    int32_t WriteUInt16(uint16_t value) noexcept;
    int32_t WriteUInt32(uint32_t value) noexcept;
    int32_t WriteInt32(int32_t value) noexcept { return WriteUInt32(static_cast<uint32_t>(value)); }
    int32_t WriteBytes(const void* bytes, size_t n) noexcept;
    // n copies of one byte.
    int32_t WriteFill(uint8_t value, uint64_t n) noexcept;
    // The text's bytes and its zero byte; a null text writes the zero byte alone.
    int32_t WriteString(const char* text) noexcept;
    int32_t WriteString(const Utf8String& text) noexcept;

    int32_t WriteSignedLeb(int64_t value) noexcept;
    int32_t WriteUnsignedLeb(uint64_t value) noexcept;
    int32_t Write31Plus7(uint64_t value) noexcept;
    int32_t WriteGuid(const GUID& guid) noexcept;

    // Attribute encoding modes:
    //   1: low byte; 2: low 16 bits; 3: low 16 bits and a 0 byte; 4: 32 bits;
    //   5 to 16: as many bytes as the mode number, each the value's low byte;
    //   17: n = the value in the unsigned form, then n bytes each holding n's low byte;
    //   18: the unsigned form of the value as 32 bits; 19: the signed form.
    // geoerr::BadAttributeMode for any other mode (nothing written); otherwise geoerr::EndOfData
    // when the position has passed the end, else 0.
    int32_t WriteAttribute(int32_t value, int32_t mode) noexcept;

    // Sizes in bytes of the encodings.
    static int32_t UnsignedLebSize(uint64_t value) noexcept;
    static int32_t SignedLebSize(int64_t value) noexcept;
    static int32_t Leb31Plus7Size(uint64_t value) noexcept;
    // The text with its zero byte (1 for null).
    static int32_t StringSize(const char* text) noexcept;
    // By size kind; -1 for a kind the value cannot take (ekSignedLeb for unsigned values).
    static int32_t ValueSize(uint64_t value, int32_t kind) noexcept;
    static int32_t SignedValueSize(int64_t value, int32_t kind) noexcept;
    static int32_t Value32Size(uint32_t value, int32_t kind) noexcept;
    static int32_t SignedValue32Size(int32_t value, int32_t kind) noexcept;
    // ekLeb31Plus7: the 31+7 size of Data1 + 12; any other kind -1.
    static int32_t GuidSize(const GUID& guid, int32_t kind) noexcept;

private:
    bool Fits(uint64_t n) const noexcept { return m_offset <= m_size && n <= m_size - m_offset; }

    uint8_t* m_begin = nullptr;
    size_t m_size = 0;
    uint64_t m_offset = 0;
};
