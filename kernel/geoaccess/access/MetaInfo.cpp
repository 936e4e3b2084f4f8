/*
 * Turns the meta record bytes of a file's section into an SMetaRecord and back, with one stateless
 * reader and writer per record layout. Load locks the section through the cache, takes size and
 * version from bytes 0-7, lets the chosen implementation fill m_record and then derives m_extent
 * from it. Save goes the other way, while Create fills a fresh record and leaves writing to the
 * virtual Flush. SetMemory has to come before Load, Create or Save, and a chosen m_pImpl is what
 * makes the object count as open.
 */
#include "kernel/geoaccess/access/MetaInfo.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kLongRecord = 288;  // versions 3 and 4
constexpr int32_t kShortRecord = 128; // versions 5 and 6

// Builds the value byte by byte from the highest address down, so it reads little-endian on any
// host and accepts unaligned offsets such as 219.
int32_t GetInt32(const uint8_t* bytes, int32_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[offset + i];
    }
    return static_cast<int32_t>(value);
}

void PutInt32(uint8_t* bytes, int32_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// A stored double as int32, truncated toward zero; values outside int32 are clamped and NaN
// reads as 0, so a damaged record cannot make the conversion undefined.
int32_t GetDoubleAsInt32(const uint8_t* bytes, int32_t offset) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | bytes[offset + i];
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    if (std::isnan(value)) {
        return 0;
    }
    // Both limits are exact as doubles and are tested before the cast, which is undefined for
    // values outside int32. 3e9 gives INT32_MAX, -7.9 gives -7.
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

void PutDouble(uint8_t* bytes, int32_t offset, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

// Versions 3 and 4: code byte, two doubles and the tile factor at unaligned offsets, the tile
// range at the end of the record.
class MetaInfo_Impl_V34 : public MetaInfo_Impl {
public:
    int32_t RecordSize() const override { return kLongRecord; }
    void Read(const uint8_t* record, SMetaRecord& meta) const override {
        // The signed byte carries two values: its sign gives positiveMark, its magnitude codeValue
        // (1 gives 0, 2 gives 1, anything else 2). Byte 0xFE is -2, so positiveMark is 0 and
        // codeValue 1. Widening to int32 first lets -128 be negated.
        const int32_t code = static_cast<int8_t>(record[202]);
        meta.positiveMark = code > 0 ? 1 : 0;
        const int32_t magnitude = code < 0 ? -code : code;
        meta.codeValue = magnitude == 1 ? 0 : (magnitude == 2 ? 1 : 2);
        meta.valueC1 = GetDoubleAsInt32(record, 203);
        meta.valueC2 = GetDoubleAsInt32(record, 211);
        meta.tileFactor = GetInt32(record, 219);
        // This layout stores both minima before both maxima; the later versions store min x, max
        // y, max x, min y.
        meta.minTileX = GetInt32(record, 272);
        meta.minTileY = GetInt32(record, 276);
        meta.maxTileX = GetInt32(record, 280);
        meta.maxTileY = GetInt32(record, 284);
    }
    void Write(uint8_t* record, const SMetaRecord& meta) const override {
        // Writes one of 1, -1, 3 or -3: positiveMark 0 with codeValue 2 gives -3, stored as 0xFD.
        const int32_t code = (meta.positiveMark != 0 ? 1 : -1) * (meta.codeValue != 0 ? 3 : 1);
        record[202] = static_cast<uint8_t>(static_cast<int8_t>(code));
        PutDouble(record, 203, meta.valueC1);
        PutDouble(record, 211, meta.valueC2);
        PutInt32(record, 219, meta.tileFactor);
        PutInt32(record, 272, meta.minTileX);
        PutInt32(record, 276, meta.minTileY);
        PutInt32(record, 280, meta.maxTileX);
        PutInt32(record, 284, meta.maxTileY);
    }
};

// Version 5 has no place for the tile factor, the identifier or the packed versions. Load resets
// the record before Read, so these keep their defaults, among them a tile factor of 1.
class MetaInfo_Impl_V5 : public MetaInfo_Impl {
public:
    int32_t RecordSize() const override { return kShortRecord; }
    void Read(const uint8_t* record, SMetaRecord& meta) const override {
        meta.valueA2 = GetInt32(record, 12);
        meta.valueA1 = GetInt32(record, 16);
        meta.dataSetId = GetInt32(record, 20);
        meta.minTileX = GetInt32(record, 40);
        meta.maxTileY = GetInt32(record, 44);
        meta.maxTileX = GetInt32(record, 48);
        meta.minTileY = GetInt32(record, 52);
        meta.valueB1 = GetInt32(record, 56);
        meta.valueB2 = GetInt32(record, 60);
        meta.valueB3 = GetInt32(record, 64);
    }
    void Write(uint8_t* record, const SMetaRecord& meta) const override {
        PutInt32(record, 12, meta.valueA2);
        PutInt32(record, 16, meta.valueA1);
        PutInt32(record, 20, meta.dataSetId);
        PutInt32(record, 40, meta.minTileX);
        PutInt32(record, 44, meta.maxTileY);
        PutInt32(record, 48, meta.maxTileX);
        PutInt32(record, 52, meta.minTileY);
        PutInt32(record, 56, meta.valueB1);
        PutInt32(record, 60, meta.valueB2);
        PutInt32(record, 64, meta.valueB3);
    }
};

// Version 6 puts the identifier and four version numbers right after the size and version fields.
// The tile range and the B values therefore sit 12 bytes later than in version 5, for example min
// x at 52 instead of 40. The tile factor is not stored here either.
class MetaInfo_Impl_V6 : public MetaInfo_Impl {
public:
    int32_t RecordSize() const override { return kShortRecord; }
    void Read(const uint8_t* record, SMetaRecord& meta) const override {
        std::memcpy(meta.guid, record + 8, sizeof(meta.guid));
        meta.formatVersion = GetInt32(record, 24);
        meta.dataVersion = GetInt32(record, 28);
        meta.geoDbVersion = GetInt32(record, 32);
        meta.useCaseVersion = GetInt32(record, 36);
        meta.valueA2 = GetInt32(record, 40);
        meta.valueA1 = GetInt32(record, 44);
        meta.dataSetId = GetInt32(record, 48);
        meta.minTileX = GetInt32(record, 52);
        meta.maxTileY = GetInt32(record, 56);
        meta.maxTileX = GetInt32(record, 60);
        meta.minTileY = GetInt32(record, 64);
        meta.valueB1 = GetInt32(record, 68);
        meta.valueB2 = GetInt32(record, 72);
        meta.valueB3 = GetInt32(record, 76);
        meta.lineReaderParameter = GetInt32(record, 80);
        meta.valueD = GetInt32(record, 84);
    }
    void Write(uint8_t* record, const SMetaRecord& meta) const override {
        std::memcpy(record + 8, meta.guid, sizeof(meta.guid));
        PutInt32(record, 24, meta.formatVersion);
        PutInt32(record, 28, meta.dataVersion);
        PutInt32(record, 32, meta.geoDbVersion);
        PutInt32(record, 36, meta.useCaseVersion);
        PutInt32(record, 40, meta.valueA2);
        PutInt32(record, 44, meta.valueA1);
        PutInt32(record, 48, meta.dataSetId);
        PutInt32(record, 52, meta.minTileX);
        PutInt32(record, 56, meta.maxTileY);
        PutInt32(record, 60, meta.maxTileX);
        PutInt32(record, 64, meta.minTileY);
        PutInt32(record, 68, meta.valueB1);
        PutInt32(record, 72, meta.valueB2);
        PutInt32(record, 76, meta.valueB3);
        PutInt32(record, 80, meta.lineReaderParameter);
        PutInt32(record, 84, meta.valueD);
    }
};

} // namespace

MetaInfoBase::~MetaInfoBase() = default;

// The old implementation is dropped first, so after a failure none is chosen and IsOpen is false.
// Running out of memory becomes a result code instead of an exception.
int32_t MetaInfoBase::CreateMetaImpl(int32_t version) {
    m_pImpl.reset();
    try {
        if (version == 3 || version == 4) {
            m_pImpl = std::make_unique<MetaInfo_Impl_V34>();
        } else if (version == 5) {
            m_pImpl = std::make_unique<MetaInfo_Impl_V5>();
        } else if (version == 6) {
            m_pImpl = std::make_unique<MetaInfo_Impl_V6>();
        } else {
            LogFormat("GeoAccess", loglevel::Error, "Unknown MetaInfo version %d.", version);
            return geoerr::Unknown;
        }
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create MetaInfo_Impl version %d in "
                  "MetaInfoBase::CreateMetaImpl",
                  version);
        return geoerr::OutOfMemory;
    }
    return 0;
}

MetaInfo::MetaInfo(bool readOnly) : m_bReadOnly(readOnly) {}

MetaInfo::~MetaInfo() = default;

int32_t MetaInfo::SetMemory(int32_t kind, int32_t fileId, int32_t start, int32_t end) {
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (kind != kSectionKind) {
        return geoerr::SectionNotUsed;
    }
    // The minimum is the current m_nRecordSize: 32 on a new object, 288 or 128 if SetVersion named
    // a known version before. Load and Create check again once the real layout is known. A refused
    // call keeps the previous section.
    if (start < 0 || end < 0 || int64_t{end} - start < m_nRecordSize) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nStart = start;
    m_nEnd = end;
    return 0;
}

// An unknown version is stored too but leaves the record size as it was; CreateMetaImpl is what
// rejects it.
void MetaInfo::SetVersion(int32_t version) {
    m_nVersion = version;
    if (version == 3 || version == 4) {
        m_nRecordSize = kLongRecord;
    } else if (version == 5 || version == 6) {
        m_nRecordSize = kShortRecord;
    }
}

int32_t MetaInfo::Load() {
    if (m_nStart < 0 || int64_t{m_nEnd} < int64_t{m_nStart} + m_nRecordSize) {
        return geoerr::NoMemoryGiven;
    }
    // The record size and version fields come first; the rest is read once the version's
    // implementation tells how long the record must be.
    const int32_t length = m_nEnd - m_nStart;
    if (length < 8) {
        return geoerr::NoMemoryGiven;
    }
    CachePointer pointer;
    pointer.Initialize(m_pCache, m_nFileId, m_nStart, m_nEnd);
    std::byte* data = nullptr;
    // A lock that grants only part of the section counts as a failure, because the reads below
    // rely on all of its bytes.
    if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
        return geoerr::CannotReadBuffer;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const int32_t size = GetInt32(bytes, 0);
    const int32_t version = GetInt32(bytes, 4);
    SetVersion(version);
    // An implementation chosen before this call is kept.
    if (!m_pImpl) {
        const int32_t result = CreateMetaImpl(version);
        if (result != 0) {
            return result;
        }
        m_nRecordSize = m_pImpl->RecordSize();
    }
    // The implementation reads its whole record: a shorter section is refused instead of
    // being read past its end.
    if (length < m_pImpl->RecordSize()) {
        // Dropping the implementation makes IsOpen false again after the refusal.
        m_pImpl.reset();
        return geoerr::NoMemoryGiven;
    }
    // The size field in the file replaces the size of the layout. With 160 in a version 6 file,
    // GetRecordSize returns 160 and Save refuses a section shorter than that.
    if (size != m_nRecordSize) {
        m_nRecordSize = size;
    }
    // Starts from defaults so that fields the layout lacks do not keep values of an earlier
    // record.
    m_record = SMetaRecord{};
    m_pImpl->Read(bytes, m_record);
    // Tile numbers become grid units: with tile factor 2 a tile spans 508 units, so minTileX 100
    // gives a left edge of 50800.
    const int64_t factor = int64_t{m_record.tileFactor} * kGridUnitsPerTile;
    const int32_t range[4] = {m_record.minTileX, m_record.maxTileY, m_record.maxTileX,
                              m_record.minTileY};
    for (int i = 0; i < 4; ++i) {
        m_extent[i] = static_cast<int32_t>(static_cast<uint32_t>(range[i] * factor));
    }
    return 0;
}

// Uses the version given to SetVersion, or 6 if none was set. Everything outside the block takes
// its default, including an empty tile range with minimum 0x7FFF above maximum 0. The result is
// that of Flush, which in this class writes nothing.
int32_t MetaInfo::Create(const uint8_t block[32]) {
    if (m_nStart < 0 || m_nEnd < m_nStart) {
        return geoerr::NoMemoryGiven;
    }
    if (m_nVersion <= 0) {
        m_nVersion = 6;
    }
    const int32_t result = CreateMetaImpl(m_nVersion);
    if (result != 0) {
        return result;
    }
    m_nRecordSize = m_pImpl->RecordSize();
    if (m_nEnd - m_nStart < m_nRecordSize) {
        return geoerr::NoMemoryGiven;
    }
    m_record = SMetaRecord{};
    std::memcpy(m_record.guid, block, sizeof(m_record.guid));
    m_record.formatVersion = GetInt32(block, 16);
    m_record.dataVersion = GetInt32(block, 20);
    m_record.geoDbVersion = GetInt32(block, 24);
    m_record.useCaseVersion = GetInt32(block, 28);
    return Flush();
}

int32_t MetaInfo::Save() {
    if (!m_pImpl) {
        return geoerr::NotOpen;
    }
    const int32_t length = m_nEnd - m_nStart;
    // Both sizes count: m_nRecordSize may have come from the file, while the implementation writes
    // at its own fixed offsets.
    if (m_nStart < 0 || length < m_nRecordSize || length < m_pImpl->RecordSize()) {
        return geoerr::SectionTooSmall;
    }
    CachePointer pointer;
    pointer.Initialize(m_pCache, m_nFileId, m_nStart, m_nEnd);
    std::byte* data = nullptr;
    if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
        return geoerr::CannotReadBuffer;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    // Clears the whole section, so bytes without a field are written as 0. The size field then
    // receives the section length, not the layout's size: a 256-byte section in version 6 stores
    // 256, and a later Load reports that as the record size.
    std::memset(bytes, 0, static_cast<size_t>(length));
    PutInt32(bytes, 0, length);
    PutInt32(bytes, 4, m_nVersion);
    m_pImpl->Write(bytes, m_record);
    return 0;
}

// Flush must run before the implementation is released, since Save needs it. A failed Flush is
// reported, but the object is closed all the same. Section and version are kept, so Load can
// follow directly. The destructor does not call Close.
int32_t MetaInfo::Close() {
    int32_t result = 0;
    if (IsOpen()) {
        if (!m_bReadOnly) {
            result = Flush();
        }
        m_pImpl.reset();
    }
    return result;
}

void MetaInfo::GetFormatVersion(int32_t& major, int32_t& minor) const {
    const uint32_t value = static_cast<uint32_t>(m_record.formatVersion);
    major = static_cast<int32_t>(value >> 16);
    minor = static_cast<int32_t>(value & 0xFFFF);
}

// Works on the unsigned value so that a set top bit is not sign-extended by the shift. 0x00020105
// splits into 2, 1 and 5.
void MetaInfo::SplitVersion(int32_t packed, int32_t& major, int32_t& minor, int32_t& build) {
    const uint32_t value = static_cast<uint32_t>(packed);
    major = static_cast<int32_t>(value >> 16);
    minor = static_cast<int32_t>((value >> 8) & 0xFF);
    build = static_cast<int32_t>(value & 0xFF);
}

// The outputs are zeroed first and so are defined even when not open. Versions up to 5 store no
// data version and report 0.0.0 with result 0.
int32_t MetaInfo::GetDataVersion(int32_t& major, int32_t& minor, int32_t& build) const {
    major = minor = build = 0;
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    if (m_nVersion > 5) {
        SplitVersion(m_record.dataVersion, major, minor, build);
    }
    return 0;
}

// Returns what the last successful Load computed; Create and edits through MutableRecord do not
// change it. Before any Load it is inverted, with left INT_MAX and right INT_MIN.
void MetaInfo::GetExtent(int32_t extent[4]) const {
    std::memcpy(extent, m_extent, sizeof(m_extent));
}
