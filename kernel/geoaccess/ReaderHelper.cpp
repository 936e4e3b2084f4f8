#include "kernel/geoaccess/ReaderHelper.h"

#include <cstring>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "platform/com/Guid.h"

// What one variable-length value decoded to: its low 64 bits, the bit position after its last
// group, its last byte, and which bits from position 63 (64) on were seen set or clear, which
// decide whether the value fits a 64-bit target.
struct ReaderHelper::LebGroups {
    uint64_t low = 0;
    uint64_t endShift = 0;
    uint8_t last = 0;
    bool oneFrom63 = false;
    bool zeroFrom63 = false;
    bool oneFrom64 = false;

    bool FitsUnsigned() const noexcept { return !oneFrom64; }
    bool Negative() const noexcept { return (last & 0x40) != 0; }
    // Every stored bit from 63 on equals the sign that the last group extends.
    bool FitsSigned() const noexcept { return Negative() ? !zeroFrom63 : !oneFrom63; }
    int64_t Signed() const noexcept {
        uint64_t v = low;
        if (Negative() && endShift < 64) {
            v |= ~uint64_t{0} << endShift;
        }
        return static_cast<int64_t>(v);
    }
};

ReaderHelper::ReaderHelper(const uint8_t* begin, const uint8_t* end) noexcept
    : m_begin(begin),
      m_size(begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0) {}

ReaderHelper::ReaderHelper(const void* begin, size_t size) noexcept
    : m_begin(static_cast<const uint8_t*>(begin)), m_size(begin != nullptr ? size : 0) {}

void ReaderHelper::SetOffset(size_t offset) noexcept {
    m_offset = offset <= m_size ? offset : m_size + 1;
}

int32_t ReaderHelper::Skip(uint64_t n) noexcept {
    if (m_offset > m_size || n > m_size - m_offset) {
        MarkPastEnd();
        return geoerr::EndOfData;
    }
    m_offset += static_cast<size_t>(n);
    return 0;
}

int32_t ReaderHelper::ReadBytes(void* target, size_t n) noexcept {
    if (m_offset > m_size || n > m_size - m_offset) {
        MarkPastEnd();
        return geoerr::EndOfData;
    }
    if (n != 0) {
        std::memcpy(target, m_begin + m_offset, n);
    }
    m_offset += n;
    return 0;
}

int32_t ReaderHelper::ReadByte(uint8_t& value) noexcept {
    return ReadBytes(&value, 1);
}

int32_t ReaderHelper::ReadUInt16(uint16_t& value) noexcept {
    uint8_t b[2];
    const int32_t rc = ReadBytes(b, 2);
    if (rc == 0) {
        value = static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    return rc;
}

int32_t ReaderHelper::ReadUInt32(uint32_t& value) noexcept {
    uint8_t b[4];
    const int32_t rc = ReadBytes(b, 4);
    if (rc == 0) {
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    return rc;
}

int32_t ReaderHelper::ReadInt32(int32_t& value) noexcept {
    uint32_t u = 0;
    const int32_t rc = ReadUInt32(u);
    if (rc == 0) {
        value = static_cast<int32_t>(u);
    }
    return rc;
}

int32_t ReaderHelper::ReadBytePair(uint8_t& first, uint8_t& second) noexcept {
    const int32_t rc = ReadByte(first);
    const int32_t rc2 = ReadByte(second);
    return rc != 0 ? rc : rc2;
}

int32_t ReaderHelper::ReadUInt16Pair(uint16_t& first, uint16_t& second) noexcept {
    const int32_t rc = ReadUInt16(first);
    if (rc != 0) {
        first = 0;
    }
    const int32_t rc2 = ReadUInt16(second);
    if (rc2 != 0) {
        second = 0;
    }
    return rc != 0 ? rc : rc2;
}

int32_t ReaderHelper::Read12BitPair(uint16_t& first, uint16_t& second) noexcept {
    uint8_t b[3];
    const int32_t rc = ReadBytes(b, 3);
    if (rc == 0) {
        first = static_cast<uint16_t>(b[0] * 16 + (b[1] >> 4));
        second = static_cast<uint16_t>((b[1] & 0x0F) * 256 + b[2]);
    }
    return rc;
}

int32_t ReaderHelper::ReadString(Utf8String& text, size_t limit) {
    const size_t end = limit < m_size ? limit : m_size;
    if (m_offset >= end) {
        MarkPastEnd();
        return geoerr::EndOfData;
    }
    const auto* first = reinterpret_cast<const char*>(m_begin + m_offset);
    const void* zero = std::memchr(first, 0, end - m_offset);
    if (zero == nullptr) {
        MarkPastEnd();
        return geoerr::EndOfData;
    }
    const auto* last = static_cast<const char*>(zero);
    text.Assign(first, last);
    m_offset += static_cast<size_t>(last - first) + 1;
    return 0;
}

int32_t ReaderHelper::ReadGroups(LebGroups& groups) noexcept {
    groups = LebGroups{};
    uint64_t shift = 0;
    for (;;) {
        uint8_t byte = 0;
        if (ReadByte(byte) != 0) {
            return geoerr::EndOfData;
        }
        const uint8_t bits = byte & 0x7F;
        if (shift < 64) {
            groups.low |= uint64_t{bits} << shift;
        }
        if (shift + 6 >= 63) {
            for (uint64_t b = 0; b < 7; ++b) {
                const uint64_t position = shift + b;
                const bool set = ((bits >> b) & 1) != 0;
                if (position >= 63) {
                    (set ? groups.oneFrom63 : groups.zeroFrom63) = true;
                }
                if (position >= 64 && set) {
                    groups.oneFrom64 = true;
                }
            }
        }
        shift += 7;
        if ((byte & 0x80) == 0) {
            groups.last = byte;
            groups.endShift = shift;
            return 0;
        }
    }
}

int32_t ReaderHelper::ReadUnsignedLeb(uint64_t& value) noexcept {
    LebGroups groups;
    if (const int32_t rc = ReadGroups(groups); rc != 0) {
        return rc;
    }
    if (!groups.FitsUnsigned()) {
        return geoerr::InconsistentType;
    }
    value = groups.low;
    return 0;
}

int32_t ReaderHelper::ReadUnsignedLeb(uint32_t& value) noexcept {
    uint64_t wide = 0;
    if (const int32_t rc = ReadUnsignedLeb(wide); rc != 0) {
        return rc;
    }
    if (wide > UINT32_MAX) {
        return geoerr::InconsistentType;
    }
    value = static_cast<uint32_t>(wide);
    return 0;
}

int32_t ReaderHelper::ReadSignedLeb(int64_t& value) noexcept {
    LebGroups groups;
    if (const int32_t rc = ReadGroups(groups); rc != 0) {
        return rc;
    }
    if (!groups.FitsSigned()) {
        return geoerr::InconsistentType;
    }
    value = groups.Signed();
    return 0;
}

int32_t ReaderHelper::ReadSignedLeb(int32_t& value) noexcept {
    int64_t wide = 0;
    if (const int32_t rc = ReadSignedLeb(wide); rc != 0) {
        return rc;
    }
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return geoerr::InconsistentType;
    }
    value = static_cast<int32_t>(wide);
    return 0;
}

int32_t ReaderHelper::Read31Plus7(uint64_t& value) noexcept {
    uint32_t word = 0;
    if (const int32_t rc = ReadUInt32(word); rc != 0) {
        return rc;
    }
    if ((word & 0x80000000u) == 0) {
        value = word;
        return 0;
    }
    uint64_t high = 0;
    if (const int32_t rc = ReadUnsignedLeb(high); rc != 0) {
        return rc;
    }
    if ((high >> 33) != 0) { // bits from 64 on
        return geoerr::InconsistentType;
    }
    value = (word & 0x7FFFFFFFu) | high << 31;
    return 0;
}

int32_t ReaderHelper::ReadGuid(GUID& guid) noexcept {
    GUID g{};
    uint64_t data1 = 0;
    int32_t rc = Read31Plus7(data1);
    if (rc == 0) {
        g.Data1 = static_cast<uint32_t>(data1);
        rc = ReadUInt16(g.Data2);
    }
    if (rc == 0) {
        rc = ReadUInt16(g.Data3);
    }
    if (rc == 0) {
        rc = ReadBytes(g.Data4, sizeof g.Data4);
    }
    guid = rc == 0 ? g : GUID{};
    return rc;
}

int32_t ReaderHelper::ReadAttribute(int32_t mode, int32_t& value) noexcept {
    switch (mode) {
    case 1: {
        uint8_t b = 0;
        if (ReadByte(b) == 0) {
            value = b;
        }
        return 0;
    }
    case 2: {
        uint16_t v = 0;
        if (ReadUInt16(v) == 0) {
            value = v;
        }
        return 0;
    }
    case 3: {
        uint16_t v = 0;
        value = ReadUInt16(v) == 0 ? v : 0;
        Skip(1);
        return 0;
    }
    case 4: {
        int32_t v = 0;
        if (ReadInt32(v) == 0) {
            value = v;
        }
        return 0;
    }
    case 17: {
        uint32_t n = 0;
        if (ReadUnsignedLeb(n) == 0) {
            Skip(n);
        }
        value = 0;
        return 0;
    }
    case 18: {
        uint32_t v = 0;
        value = ReadUnsignedLeb(v) == 0 ? static_cast<int32_t>(v) : 0;
        return 0;
    }
    case 19: {
        int32_t v = 0;
        value = ReadSignedLeb(v) == 0 ? v : 0;
        return 0;
    }
    default:
        if (mode >= 5 && mode <= 16) {
            Skip(static_cast<uint64_t>(mode));
            value = 0;
            return 0;
        }
        return geoerr::BadAttributeMode;
    }
}
