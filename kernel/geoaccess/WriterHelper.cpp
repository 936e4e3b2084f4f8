#include "kernel/geoaccess/WriterHelper.h"

#include <cstring>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "platform/com/Guid.h"

CWriterHelper::CWriterHelper(uint8_t* begin, uint8_t* end) noexcept
    : m_begin(begin),
      m_size(begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0) {}

CWriterHelper::CWriterHelper(void* begin, size_t size) noexcept
    : m_begin(static_cast<uint8_t*>(begin)), m_size(begin != nullptr ? size : 0) {}

int32_t CWriterHelper::WriteBytes(const void* bytes, size_t n) noexcept {
    if (!Fits(n)) {
        m_offset += n;
        return geoerr::EndOfData;
    }
    if (n != 0) {
        std::memcpy(m_begin + m_offset, bytes, n);
    }
    m_offset += n;
    return 0;
}

int32_t CWriterHelper::WriteFill(uint8_t value, uint64_t n) noexcept {
    if (!Fits(n)) {
        m_offset += n;
        return geoerr::EndOfData;
    }
    if (n != 0) {
        std::memset(m_begin + m_offset, value, static_cast<size_t>(n));
    }
    m_offset += n;
    return 0;
}

int32_t CWriterHelper::WriteByte(uint8_t value) noexcept {
    return WriteBytes(&value, 1);
}

int32_t CWriterHelper::WriteUInt16(uint16_t value) noexcept {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return WriteBytes(b, 2);
}

int32_t CWriterHelper::WriteUInt32(uint32_t value) noexcept {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(b, 4);
}

int32_t CWriterHelper::WriteString(const char* text) noexcept {
    const size_t n = text != nullptr ? std::strlen(text) + 1 : 1;
    return text != nullptr ? WriteBytes(text, n) : WriteByte(0);
}

int32_t CWriterHelper::WriteString(const Utf8String& text) noexcept {
    return WriteString(text.CStr());
}

int32_t CWriterHelper::WriteUnsignedLeb(uint64_t value) noexcept {
    int32_t rc = 0;
    while (value >= 128) {
        if (const int32_t r = WriteByte(static_cast<uint8_t>((value & 0x7F) | 0x80)); r != 0) {
            rc = r;
        }
        value >>= 7;
    }
    const int32_t r = WriteByte(static_cast<uint8_t>(value));
    return rc != 0 ? rc : r;
}

int32_t CWriterHelper::WriteSignedLeb(int64_t value) noexcept {
    int32_t rc = 0;
    while (value < -64 || value > 63) {
        if (const int32_t r = WriteByte(static_cast<uint8_t>((value & 0x7F) | 0x80)); r != 0) {
            rc = r;
        }
        value >>= 7; // arithmetic shift
    }
    const int32_t r = WriteByte(static_cast<uint8_t>(value & 0x7F));
    return rc != 0 ? rc : r;
}

int32_t CWriterHelper::Write31Plus7(uint64_t value) noexcept {
    const bool more = value >= (uint64_t{1} << 31);
    const uint32_t word = static_cast<uint32_t>(value & 0x7FFFFFFF) | (more ? 0x80000000u : 0u);
    int32_t rc = WriteUInt32(word);
    if (more) {
        const int32_t r = WriteUnsignedLeb(value >> 31);
        rc = rc != 0 ? rc : r;
    }
    return rc;
}

int32_t CWriterHelper::WriteGuid(const GUID& guid) noexcept {
    int32_t rc = Write31Plus7(guid.Data1);
    for (const int32_t r :
         {WriteUInt16(guid.Data2), WriteUInt16(guid.Data3), WriteBytes(guid.Data4, 8)}) {
        rc = rc != 0 ? rc : r;
    }
    return rc;
}

int32_t CWriterHelper::WriteAttribute(int32_t value, int32_t mode) noexcept {
    const auto low = static_cast<uint8_t>(value);
    switch (mode) {
    case 1:
        WriteByte(low);
        break;
    case 2:
        WriteUInt16(static_cast<uint16_t>(value));
        break;
    case 3:
        WriteUInt16(static_cast<uint16_t>(value));
        WriteByte(0);
        break;
    case 4:
        WriteInt32(value);
        break;
    case 17: {
        const auto n = static_cast<uint32_t>(value);
        WriteUnsignedLeb(n);
        WriteFill(static_cast<uint8_t>(n), n);
        break;
    }
    case 18:
        WriteUnsignedLeb(static_cast<uint32_t>(value));
        break;
    case 19:
        WriteSignedLeb(value);
        break;
    default:
        if (mode < 5 || mode > 16) {
            return geoerr::BadAttributeMode;
        }
        WriteFill(low, static_cast<uint64_t>(mode));
        break;
    }
    return IsPastEnd() ? geoerr::EndOfData : 0;
}

int32_t CWriterHelper::UnsignedLebSize(uint64_t value) noexcept {
    int32_t size = 1;
    while (value >= 128) {
        value >>= 7;
        ++size;
    }
    return size;
}

int32_t CWriterHelper::SignedLebSize(int64_t value) noexcept {
    int32_t size = 1;
    while (value < -64 || value > 63) {
        value >>= 7;
        ++size;
    }
    return size;
}

int32_t CWriterHelper::Leb31Plus7Size(uint64_t value) noexcept {
    int32_t size = 4;
    for (uint64_t high = value >> 31; high != 0; high >>= 7) {
        ++size;
    }
    return size;
}

int32_t CWriterHelper::StringSize(const char* text) noexcept {
    return text != nullptr ? static_cast<int32_t>(std::strlen(text) + 1) : 1;
}

int32_t CWriterHelper::ValueSize(uint64_t value, int32_t kind) noexcept {
    switch (kind) {
    case ekFixed:
        return 8;
    case ekUnsignedLeb:
        return UnsignedLebSize(value);
    case ekLeb31Plus7:
        return Leb31Plus7Size(value);
    default:
        return -1;
    }
}

int32_t CWriterHelper::SignedValueSize(int64_t value, int32_t kind) noexcept {
    if (kind == ekSignedLeb) {
        return SignedLebSize(value);
    }
    return ValueSize(static_cast<uint64_t>(value), kind);
}

int32_t CWriterHelper::Value32Size(uint32_t value, int32_t kind) noexcept {
    return kind == ekFixed ? 4 : ValueSize(value, kind);
}

int32_t CWriterHelper::SignedValue32Size(int32_t value, int32_t kind) noexcept {
    return kind == ekFixed ? 4 : SignedValueSize(value, kind);
}

int32_t CWriterHelper::GuidSize(const GUID& guid, int32_t kind) noexcept {
    return kind == ekLeb31Plus7 ? Leb31Plus7Size(guid.Data1) + 12 : -1;
}
