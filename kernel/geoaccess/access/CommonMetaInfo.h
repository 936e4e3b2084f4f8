#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The common meta information: a section of at least 128 bytes that map data files carry
// (section 17), with the section's format version, eight creation values (value 7 the GeoDb
// version, value 8 the use-case version, value 6 a packed version also kept as text), the
// data-set id, a tile rectangle and flag bytes. Packed versions: major = value >> 16, minor =
// bits 8-15, build = bits 0-7.
//
// Results: 0; geoerr::VersionMismatch a negative format version in the file;
// geoerr::SectionTooSmall a section shorter than 128 bytes; geoerr::AlreadyOpen SetMemory while
// open; geoerr::NoMemoryGiven no valid section; geoerr::SectionNotUsed a kind other than 13;
// geoerr::CannotReadBuffer the cache cannot lock the section. A failed read leaves the object not
// open. The cache is borrowed. One thread at a time.

#include "common/text/AnsiString.h"

#include <cstdint>

class FileCache;
struct SectionSizes;

class CommonMetaInfo {
public:
    static constexpr int32_t kSectionKind = 13;
    static constexpr int32_t kSize = 128;

    CommonMetaInfo(bool readOnly, FileCache* cache, int32_t fileId);
    ~CommonMetaInfo() = default;
    CommonMetaInfo(const CommonMetaInfo&) = delete;
    CommonMetaInfo& operator=(const CommonMetaInfo&) = delete;

    void SetCache(FileCache* cache) { m_pCache = cache; }
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    // Starts a new section from the eight creation values and writes it.
    int32_t Create(const int32_t values[8]);
    int32_t Initialize();
    // Writes the section back when open and writable; then not open.
    int32_t Close();
    // Forgets the section without writing (not open, no section).
    void Reset();
    bool IsOpen() const { return m_nFormatVersion >= 0; }

    int32_t GetGeoDbVersion() const { return m_values[6]; }
    int32_t GetUseCaseVersion() const { return m_values[7]; }
    void GetVersion(int32_t& major, int32_t& minor, int32_t& build) const;
    int32_t GetValue(int32_t index) const { return m_values[index]; }
    uint16_t GetDataSetId() const { return m_nDataSetId; }
    uint8_t GetCountryFlag() const { return m_flags[6]; }
    // The tile rectangle: left and right tile columns, top and bottom tile rows.
    void GetTileRect(uint16_t& left, uint16_t& top, uint16_t& right, uint16_t& bottom) const {
        left = m_rect[0];
        top = m_rect[1];
        right = m_rect[2];
        bottom = m_rect[3];
    }
    uint8_t GetFlag(int32_t index) const { return m_flags[index]; }
    int32_t GetFormatVersion() const { return m_nFormatVersion; }
    const AnsiString& GetVersionText() const { return m_versionText; }
    const AnsiString& GetValueFText() const { return m_valueFText; }
    // Size kind 13 becomes 128.
    int32_t GetSizes(SectionSizes& sizes) const;

private:
    int32_t Write(int32_t begin, int32_t end);
    int32_t Read(int32_t begin, int32_t end);
    void SetCreatedValues();

    int32_t m_nValueB = -1;
    int32_t m_nValueF = 0;
    int32_t m_nValueC = 0;
    int32_t m_nValueD = 0;
    uint16_t m_nValueE = 0;
    uint16_t m_rect[4] = {}; // left, top, right, bottom in tiles
    uint16_t m_nDataSetId = 65535;
    int32_t m_values[8] = {};
    int32_t m_nValueA = 0;
    int32_t m_nFormatVersion = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    FileCache* m_pCache; // borrowed
    int32_t m_nFileId;
    bool m_bReadOnly;
    AnsiString m_versionText;
    AnsiString m_valueFText;
    uint8_t m_flags[8] = {};
};
