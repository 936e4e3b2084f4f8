#pragma once
// Bounds-checked little-endian reading from a caller-owned byte buffer: fixed-size values,
// zero-terminated texts, the variable-length integer forms and the attribute encoding modes
// that map data files, key-value lists and index files share.
//
// Variable-length forms: the unsigned form holds 7-bit groups, least significant first, bit 7
// set on every byte but the last; the signed form is the same, sign-extended from bit 6 of the
// last byte; the 31+7 form is a 32-bit word holding bits 0 to 30 with bit 31 telling that
// unsigned-form groups follow for the bits from 31 on.
//
// Every read returns 0 or a code of GeoAccessError.h and writes its out value only on success
// unless stated. A read that would run past the end returns geoerr::EndOfData and leaves the
// position one past the end, so later reads fail too; a variable-length value too large for its
// target returns geoerr::InconsistentType with the position after its bytes. The buffer is borrowed
// and never written. One reader belongs to one thread.

#include <cstddef>
#include <cstdint>

struct GUID;
class Utf8String;

class ReaderHelper {
public:
    ReaderHelper() noexcept = default;
    // Reads [begin, end); an end before begin gives an empty reader.
    ReaderHelper(const uint8_t* begin, const uint8_t* end) noexcept;
    ReaderHelper(const void* begin, size_t size) noexcept;

    const uint8_t* Begin() const noexcept { return m_begin; }
    size_t Size() const noexcept { return m_size; }
    // Offset of the read position from Begin: Size + 1 after a read ran past the end.
    size_t Offset() const noexcept { return m_offset; }
    bool IsPastEnd() const noexcept { return m_offset > m_size; }
    size_t Remaining() const noexcept { return m_offset < m_size ? m_size - m_offset : 0; }
    // Moves to an offset; one past the end when the offset lies beyond it.
    void SetOffset(size_t offset) noexcept;
    // Moves over n bytes; geoerr::EndOfData (position one past the end) when fewer remain.
    int32_t Skip(uint64_t n) noexcept;

    int32_t ReadByte(uint8_t& value) noexcept;
    int32_t ReadUInt16(uint16_t& value) noexcept;
    int32_t ReadUInt32(uint32_t& value) noexcept;
    int32_t ReadInt32(int32_t& value) noexcept;
    // Copies n bytes; geoerr::EndOfData when fewer remain.
    int32_t ReadBytes(void* target, size_t n) noexcept;
    // Two values in a row; for the 16-bit pair a value whose bytes are missing is set to 0.
    // The first failure is returned.
    int32_t ReadBytePair(uint8_t& first, uint8_t& second) noexcept;
    int32_t ReadUInt16Pair(uint16_t& first, uint16_t& second) noexcept;
    // Three bytes b0 b1 b2 give first = b0 * 16 + (b1 >> 4), second = (b1 & 0x0F) * 256 + b2.
    int32_t Read12BitPair(uint16_t& first, uint16_t& second) noexcept;

    // A zero-terminated text, taken as UTF-8 bytes, and the position moved past its zero byte.
    // The zero byte must lie before the end, or before limit (an offset from Begin) when that
    // comes first: a text that the bound cuts off gives geoerr::EndOfData and the position one past
    // the end. Allocates the text (std::bad_alloc).
    int32_t ReadString(Utf8String& text, size_t limit = SIZE_MAX);

    int32_t ReadSignedLeb(int32_t& value) noexcept;
    int32_t ReadSignedLeb(int64_t& value) noexcept;
    int32_t ReadUnsignedLeb(uint32_t& value) noexcept;
    int32_t ReadUnsignedLeb(uint64_t& value) noexcept;
    int32_t Read31Plus7(uint64_t& value) noexcept;
    // Data1 in the 31+7 form (its lower 32 bits kept), Data2 and Data3 as 16-bit values, then
    // the 8 bytes of Data4. The GUID is cleared to zeros on any failure.
    int32_t ReadGuid(GUID& guid) noexcept;

    // A value in attribute encoding mode 1 to 19 (see CWriterHelper::WriteAttribute): 0 for
    // every known mode, also when the bytes ran out (the value is then 0, or unchanged for
    // modes 1, 2 and 4, and IsPastEnd tells); geoerr::BadAttributeMode for any other mode. Skipping
    // modes give 0.
    int32_t ReadAttribute(int32_t mode, int32_t& value) noexcept;

private:
    // Decodes the groups of one variable-length value; see ReaderHelper.cpp.
    struct LebGroups;
    int32_t ReadGroups(LebGroups& groups) noexcept;
    void MarkPastEnd() noexcept { m_offset = m_size + 1; }

    const uint8_t* m_begin = nullptr;
    size_t m_size = 0;
    size_t m_offset = 0;
};
