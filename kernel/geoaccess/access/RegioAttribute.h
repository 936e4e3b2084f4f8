#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The region attribute section of an ".lv1" file (reader kind 11): one 128-byte record at the
// start of its section. Results: 0; geoerr::SectionTooSmall a range to write shorter than 128
// bytes; geoerr::AlreadyOpen already open; geoerr::NoMemoryGiven no section given, or one too
// short for the record; geoerr::CannotModify the record cannot be written. The cache is borrowed;
// one thread at a time.

#include <cstdint>

class FileCache;

class RegioAttribute {
public:
    static constexpr int32_t kSectionKind = 11;
    static constexpr int32_t kRecordSize = 128;

    explicit RegioAttribute(FileCache* cache) : m_pCache(cache) {}

    // Takes the section of any size (geoerr::SectionTooSmall only for a range that is not one);
    // one shorter than the record leaves Initialize and Create at geoerr::NoMemoryGiven.
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    // Clears the record buffer and opens.
    int32_t Initialize();
    // Opens and writes the cleared record to record 0 of the section.
    int32_t Create();
    int32_t WriteRecord(int32_t begin, int32_t end, int32_t index);
    // Forgets the section and the record; not open.
    void Close();
    bool IsOpen() const { return m_nState >= 0; }
    int32_t SectionSize() const { return m_nBegin >= 0 ? m_nEnd - m_nBegin : 0; }
    const uint8_t* Record() const { return m_record; }

private:
    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
    int32_t m_nState = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    uint8_t m_record[kRecordSize] = {};
};
