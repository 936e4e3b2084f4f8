#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the area records (water, woodland, built-up areas) of one ".lv1" tile.
//
// Record: {R << 5 | S}, {T << 7 | count (bits 1-6) << 1 | name}, [uint32 string offset],
// version 1 only after a name: [one byte, flag U in bit 2], [uint16 count when the 6-bit
// count is 1], count x {column, row}.
//
// MoveNext results: 0; geoerr::EndOfData at the end (then IsEOF); geoerr::BadTileData when a record
// runs past the end or holds more than 5000 points (checked before a point is copied; the reader is
// then at the end). GetNameByIndex of version 0 answers geoerr::NotImplemented. The tile bytes and
// the string pool are borrowed (tile locked, pool accessed while reading). One user; no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <cstdint>
#include <vector>

class StringPool;

class CAreaReader {
public:
    static constexpr int32_t kMaxPoints = 5000;

    CAreaReader() = default;
    virtual ~CAreaReader() = default;
    CAreaReader(const CAreaReader&) = delete;
    CAreaReader& operator=(const CAreaReader&) = delete;

    virtual void SetTileData(const uint8_t* begin, const uint8_t* end) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper) = 0;
    virtual bool IsEOF() const = 0;
    virtual uint8_t GetValueR() const = 0;
    virtual uint8_t GetValueS() const = 0;
    virtual uint8_t GetFlagT() const = 0;
    virtual int32_t GetFlagU(uint8_t& flag) const = 0;
    virtual int32_t GetPointCount() const = 0;
    // Column, row pairs, GetPointCount() of them.
    virtual const int32_t* GetPoints() const = 0;
    virtual int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    // Walks every record, writing the mapped name offsets into the copy [dest, destEnd) of the
    // tile; 0.
    virtual int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                         IStringOffsetMapper* mapper) = 0;
    virtual int32_t GetRecordLength() const = 0;
    virtual Utf8String GetStoredName() = 0;
};

// Versions 0 and 1 differ only in the flag byte after the name.
class CAreaReaderImpl : public CAreaReader {
public:
    CAreaReaderImpl(StringPool* pool, int32_t version) : m_pPool(pool), m_nVersion(version) {}

    void SetTileData(const uint8_t* begin, const uint8_t* end) override;
    int32_t MoveFirst() override;
    int32_t MoveNext(IStringOffsetMapper* mapper) override;
    bool IsEOF() const override { return m_nPos > m_nSize; }
    uint8_t GetValueR() const override { return m_r; }
    uint8_t GetValueS() const override { return m_s; }
    uint8_t GetFlagT() const override { return m_t; }
    int32_t GetFlagU(uint8_t& flag) const override;
    int32_t GetPointCount() const override { return m_nPoints; }
    const int32_t* GetPoints() const override { return m_points.data(); }
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                 IStringOffsetMapper* mapper) override;
    int32_t GetRecordLength() const override { return m_nRecordLength; }
    Utf8String GetStoredName() override;

private:
    StringPool* m_pPool; // borrowed
    int32_t m_nVersion;
    const uint8_t* m_pBegin = nullptr; // borrowed tile bytes
    size_t m_nSize = 0;
    size_t m_nPos = 1;
    RewriteTarget m_rewrite;
    uint8_t m_r = 0;
    uint8_t m_s = 0;
    uint8_t m_t = 0;
    uint8_t m_u = 0;
    int32_t m_nName = tilerecord::kAbsentString;
    int32_t m_nPoints = 0;
    int32_t m_nRecordLength = 0;
    // The points of the current record (x, y per point), grown to the largest record read
    // so far: most areas have few points, and a reader is made for every walk over a tile.
    std::vector<int32_t> m_points;
};
