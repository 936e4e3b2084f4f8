#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The meta information record of a map data file (section 0 of ".lv1" and ".gcd" files): the
// file's tile range and tile factor, its data set id (the 16-bit number in every object
// handle), identifier and version numbers. Four record versions: 3 and 4 (288 bytes), 5 and 6
// (128 bytes), each read and written by an implementation that MetaInfoBase::CreateMetaImpl
// chooses. A size field in the file larger than the implementation's record is kept as the
// record size; the bytes beyond the implementation's fields are not interpreted.
//
// Packed versions: the format version holds major in the high and minor in the low 16 bits;
// data, GeoDb and use-case versions hold major in the high 16 bits, minor in bits 8-15 and
// build in bits 0-7.
//
// Results: 0; geoerr::Unknown a version without implementation ("Unknown MetaInfo version N."
// logged); geoerr::NotOpen not open; geoerr::SectionTooSmall a section smaller than the record;
// geoerr::AlreadyOpen SetMemory while loaded; geoerr::NoMemoryGiven no section, or one shorter than
// the chosen implementation's record; geoerr::OutOfMemory out of memory; geoerr::SectionNotUsed a
// section kind other than 1; geoerr::CannotReadBuffer the cache cannot lock the section. The cache
// is borrowed. One thread at a time.

#include <climits>
#include <cstdint>
#include <memory>

class FileCache;

// The in-memory form of the record; the values after reset are those of a new record.
struct SMetaRecord {
    int32_t minTileX = 0x7FFF;
    int32_t maxTileY = 0;
    int32_t maxTileX = 0;
    int32_t minTileY = 0x7FFF;
    int32_t tileFactor = 1; // grid units per tile are 254 times this factor
    int32_t valueC1 = 0;
    int32_t valueC2 = 0;
    int32_t codeValue = 0; // 0, 1 or 2
    uint8_t positiveMark = 1;
    int32_t valueA1 = 0;
    int32_t valueA2 = 0;
    int32_t dataSetId = 0;
    int32_t valueB1 = 0;
    int32_t valueB2 = 0;
    int32_t valueB3 = 0;
    int32_t lineReaderParameter = 0;
    int32_t reserved = 0;
    uint8_t guid[16] = {};
    int32_t formatVersion = 0;
    int32_t dataVersion = 0;
    int32_t geoDbVersion = 0;
    int32_t useCaseVersion = 0;
    int32_t valueD = 0;
};

// Reads and writes one record version. The record given covers at least RecordSize() bytes.
class MetaInfo_Impl {
public:
    MetaInfo_Impl() = default;
    virtual ~MetaInfo_Impl() = default;
    MetaInfo_Impl(const MetaInfo_Impl&) = delete;
    MetaInfo_Impl& operator=(const MetaInfo_Impl&) = delete;

    virtual int32_t RecordSize() const = 0;
    virtual void Read(const uint8_t* record, SMetaRecord& meta) const = 0;
    virtual void Write(uint8_t* record, const SMetaRecord& meta) const = 0;
};

class MetaInfoBase {
public:
    static constexpr int32_t kSectionKind = 1;
    static constexpr int32_t kGridUnitsPerTile = 254;

    MetaInfoBase() = default;
    virtual ~MetaInfoBase();
    MetaInfoBase(const MetaInfoBase&) = delete;
    MetaInfoBase& operator=(const MetaInfoBase&) = delete;

    // Replaces the implementation by the one of the version: 0, geoerr::Unknown or
    // geoerr::OutOfMemory.
    int32_t CreateMetaImpl(int32_t version);

protected:
    std::unique_ptr<MetaInfo_Impl> m_pImpl; // null while none is chosen
};

class MetaInfo : public MetaInfoBase {
public:
    explicit MetaInfo(bool readOnly);
    ~MetaInfo() override;

    // Does nothing here; the geocoding data access writes its record back.
    virtual int32_t Flush() { return 0; }

    void SetCache(FileCache* cache) { m_pCache = cache; }
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t start, int32_t end);
    int32_t Load();
    // A new record from a 32-byte block {identifier (16 bytes), format version, data version,
    // GeoDb version, use-case version}; written by Flush.
    int32_t Create(const uint8_t block[32]);
    int32_t Save();
    int32_t Close();
    void SetVersion(int32_t version);
    bool IsOpen() const { return m_nVersion != -1 && m_pImpl != nullptr; }

    int32_t GetVersion() const { return m_nVersion; }
    int32_t GetRecordSize() const { return m_nRecordSize; }
    const SMetaRecord& Record() const { return m_record; }
    SMetaRecord& MutableRecord() { return m_record; }
    int32_t GetDataSetId() const { return m_record.dataSetId; }
    const uint8_t* GetGuid() const { return m_record.guid; }
    void GetFormatVersion(int32_t& major, int32_t& minor) const;
    int32_t GetDataVersion(int32_t& major, int32_t& minor, int32_t& build) const;
    int32_t GetGeoDbVersion() const { return m_record.geoDbVersion; }
    int32_t GetUseCaseVersion() const { return m_record.useCaseVersion; }
    static void SplitVersion(int32_t packed, int32_t& major, int32_t& minor, int32_t& build);
    int32_t GetTileFactor() const { return m_record.tileFactor; }
    int32_t GetLineReaderParameter() const { return m_record.lineReaderParameter; }
    int32_t GetValueD() const { return m_record.valueD; }
    // {left, top, right, bottom} in grid units.
    void GetExtent(int32_t extent[4]) const;

private:
    bool m_bReadOnly;
    int32_t m_nVersion = -1;
    int32_t m_nRecordSize = 32;
    int32_t m_extent[4] = {INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    SMetaRecord m_record;
    FileCache* m_pCache = nullptr; // borrowed
    int32_t m_nFileId = -1;
    int32_t m_nStart = -1;
    int32_t m_nEnd = -1;
};
