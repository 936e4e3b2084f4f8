/*
 * Reads and writes the fixed 128-byte meta section through a cache lock and keeps its fields in
 * memory between the two. SetMemory has to name the section's byte range first; then Create fills
 * and writes a new section, or Initialize reads an existing one. The format version doubles as the
 * open flag, a negative one meaning not open, and Close writes back only from the open state. Read
 * and Write have to keep the same field order, since nothing in the section marks the fields.
 */
#include "kernel/geoaccess/access/CommonMetaInfo.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <cstring>

namespace {

constexpr int32_t kCreatedFormatVersion = 1;

} // namespace

CommonMetaInfo::CommonMetaInfo(bool readOnly, FileCache* cache, int32_t fileId)
    : m_pCache(cache), m_nFileId(fileId), m_bReadOnly(readOnly) {}

int32_t CommonMetaInfo::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    // Moving an open object would let Close write its values into another range.
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (kind != kSectionKind) {
        return geoerr::SectionNotUsed;
    }
    if (begin < 0 || end < 0 || int64_t{end} - begin < kSize) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    return 0;
}

void CommonMetaInfo::SetCreatedValues() {
    m_nFormatVersion = kCreatedFormatVersion;
    m_nValueA = 0;
    m_nValueB = -1;
    m_nDataSetId = 65535;
    m_nValueC = 0;
    m_nValueD = 0;
    m_nValueE = 0;
    std::memset(m_rect, 0, sizeof(m_rect));
    m_nValueF = 0;
    std::memset(m_flags, 0, sizeof(m_flags));
    m_versionText = AnsiString("unknown");
    m_valueFText = AnsiString("unknown");
}

int32_t CommonMetaInfo::Create(const int32_t values[8]) {
    // The range starts as -1, -1, so this fails until SetMemory has accepted a section.
    if (m_nBegin < 0 || m_nEnd < 0 || int64_t{m_nEnd} - m_nBegin < kSize) {
        return geoerr::NoMemoryGiven;
    }
    SetCreatedValues();
    std::memcpy(m_values, values, sizeof(m_values));
    const int32_t result = Write(m_nBegin, m_nEnd);
    // SetCreatedValues has already made the version 1, which counts as open; a failed write has to
    // take that back.
    if (result != 0) {
        m_nFormatVersion = -1;
    }
    return result;
}

int32_t CommonMetaInfo::Initialize() {
    if (m_nBegin < 0 || m_nEnd < 0 || int64_t{m_nEnd} - m_nBegin < kSize) {
        return geoerr::NoMemoryGiven;
    }
    return Read(m_nBegin, m_nEnd);
}

int32_t CommonMetaInfo::Close() {
    if (!IsOpen()) {
        return 0;
    }
    int32_t result = 0;
    if (!m_bReadOnly) {
        result = Write(m_nBegin, m_nEnd);
    }
    // A failed write still closes the object. The range stays, so Initialize can read the section
    // again.
    m_nFormatVersion = -1;
    return result;
}

void CommonMetaInfo::Reset() {
    m_nFormatVersion = -1;
    m_nBegin = -1;
    m_nEnd = -1;
}

void CommonMetaInfo::GetVersion(int32_t& major, int32_t& minor, int32_t& build) const {
    // Unsigned, so that the shift brings in no sign bits: 0x00020105 gives 2, 1 and 5.
    const uint32_t value = static_cast<uint32_t>(m_values[7]);
    major = static_cast<int32_t>(value >> 16);
    minor = static_cast<int32_t>((value >> 8) & 0xFF);
    build = static_cast<int32_t>(value & 0xFF);
}

int32_t CommonMetaInfo::GetSizes(SectionSizes& sizes) const {
    sizes.size[kSectionKind] = kSize;
    return 0;
}

int32_t CommonMetaInfo::Write(int32_t begin, int32_t end) {
    CachePointer pointer;
    pointer.Initialize(m_pCache, m_nFileId, begin, end);
    std::byte* data = nullptr;
    // A partial grant counts as failure, because the whole section is addressed through one
    // pointer.
    if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
        return geoerr::CannotReadBuffer;
    }
    if (end - begin < kSize) {
        return geoerr::SectionTooSmall;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    // Clears the whole section, also beyond 128 bytes. The fields take 88 bytes (20 words of 4
    // bytes and 8 flag bytes), so the rest stays zero.
    std::memset(bytes, 0, static_cast<size_t>(end - begin));
    CWriterHelper writer(bytes, static_cast<size_t>(kSize));
    writer.WriteInt32(m_nFormatVersion);
    for (int32_t value : m_values) {
        writer.WriteInt32(value);
    }
    writer.WriteInt32(m_nValueA);
    writer.WriteInt32(m_nValueB);
    writer.WriteUInt32(m_nDataSetId);
    writer.WriteInt32(m_nValueC);
    writer.WriteInt32(m_nValueD);
    writer.WriteUInt32(m_nValueE);
    // Each 16-bit tile number takes a 32-bit word; Read narrows it again.
    for (uint16_t value : m_rect) {
        writer.WriteUInt32(value);
    }
    writer.WriteInt32(m_nValueF);
    writer.WriteBytes(m_flags, sizeof(m_flags));
    return 0;
}

int32_t CommonMetaInfo::Read(int32_t begin, int32_t end) {
    CachePointer pointer;
    pointer.Initialize(m_pCache, m_nFileId, begin, end);
    std::byte* data = nullptr;
    if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
        return geoerr::CannotReadBuffer;
    }
    if (end - begin < kSize) {
        return geoerr::SectionTooSmall;
    }
    ReaderHelper reader(data, static_cast<size_t>(kSize));
    int32_t formatVersion = 0;
    reader.ReadInt32(formatVersion);
    // A negative version would read as not open, so it is refused before the other fields are
    // touched.
    if (formatVersion < 0) {
        m_nFormatVersion = -1;
        return geoerr::VersionMismatch;
    }
    for (int32_t& value : m_values) {
        reader.ReadInt32(value);
    }
    uint32_t word = 0;
    reader.ReadInt32(m_nValueA);
    reader.ReadInt32(m_nValueB);
    reader.ReadUInt32(word);
    m_nDataSetId = static_cast<uint16_t>(word);
    reader.ReadInt32(m_nValueC);
    reader.ReadInt32(m_nValueD);
    reader.ReadUInt32(word);
    m_nValueE = static_cast<uint16_t>(word);
    for (uint16_t& value : m_rect) {
        reader.ReadUInt32(word);
        value = static_cast<uint16_t>(word);
    }
    reader.ReadInt32(m_nValueF);
    reader.ReadBytes(m_flags, sizeof(m_flags));
    m_valueFText = AnsiString::FormatNew("%d", m_nValueF);
    // The text comes from the sixth value, not from the one GetVersion splits: 0x00030A02 becomes
    // "3.10.2".
    const uint32_t packed = static_cast<uint32_t>(m_values[5]);
    m_versionText = AnsiString::FormatNew("%d.%d.%d", static_cast<int>(packed >> 16),
                                          static_cast<int>((packed >> 8) & 0xFF),
                                          static_cast<int>(packed & 0xFF));
    // Set last, so a closed object counts as open only once its fields are filled.
    m_nFormatVersion = formatVersion;
    return 0;
}
