#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The global information section of an ".lv1" file (reader kind 12): a directory of areas,
// byte blocks of file-wide data each known by a nonzero 32-bit id, that readers look up by id.
//
// Layout (int32, little-endian): 0 section size as created, 4 header size H (the data area
// starts at H), 8 state (2 when written here, negative = not valid), 12 number of areas n,
// 16 n entries {id, start, end} with offsets relative to the data area, zero up to H, then
// the areas, each starting one byte after the largest end so far (the first at 0). H is 128
// for up to 9 areas, else 16 + 12 x areas; the directory holds max(9, (H - 16) / 12) entries.
//
// A directory read from a file is checked before use: H of at least 16 and within the
// section, an area count from 0 to the capacity, every entry with 0 <= start <= end and its
// end inside the section; anything else is refused with geoerr::NoMemoryGiven and the object stays
// not open.
//
// Results: 0; geoerr::NotOpen not open; geoerr::SectionTooSmall bad bounds or no room for an area;
// geoerr::AlreadyOpen already open; geoerr::NoMemoryGiven no section, a section shorter than its
// header, a damaged directory, not accessed, or more bytes than are free; geoerr::OutOfMemory out
// of memory; geoerr::NoSuchArea no area of that id (both addresses at the data area's start);
// geoerr::BadBlockId id 0 or a full directory; geoerr::SectionNotUsed a kind other than 12;
// geoerr::AlreadyExists an id that exists; geoerr::CannotReadBuffer/geoerr::CannotModify the cache
// cannot lock or write. Addresses from GetArea are valid until the use period ends. The cache is
// borrowed; use periods are counted under the AccessLock, the directory is read-only after Load;
// adding areas needs the object exclusively.

#include "kernel/geoaccess/AccessLock.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <cstdint>
#include <vector>

class FileCache;
struct SectionSizes;
struct SCreateParams;

class CGlobalInfo {
public:
    static constexpr int32_t kSectionKind = 12;
    static constexpr int32_t kMinHeaderSize = 128;
    static constexpr int32_t kDirectoryStart = 16;
    static constexpr int32_t kEntrySize = 12;
    static constexpr int32_t kSmallCapacity = 9;
    static constexpr int32_t kWrittenState = 2;

    CGlobalInfo(uint32_t flags, FileCache* cache);
    ~CGlobalInfo();
    CGlobalInfo(const CGlobalInfo&) = delete;
    CGlobalInfo& operator=(const CGlobalInfo&) = delete;

    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) const;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) const;
    int32_t GetUsedSizes(SectionSizes& sizes) const;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t Create(const SCreateParams& params);
    int32_t Load();
    int32_t Access();
    int32_t Unaccess();
    // Unlocks the section when no use period is open.
    int32_t Reset();
    int32_t Close();
    bool IsOpen() const { return m_nState >= 0; }

    int32_t GetArea(uint32_t id, const uint8_t*& begin, const uint8_t*& end) const;
    // Copies [first, last) as a new area.
    int32_t AddArea(uint32_t id, const uint8_t* first, const uint8_t* last);

    int32_t AreaCount() const { return m_nAreas; }
    int32_t Capacity() const { return m_nCapacity; }
    int32_t HeaderSize() const { return m_nHeaderSize; }
    int32_t FreeBytes() const { return m_nFreeBytes; }

private:
    bool HasSection() const { return m_nBegin >= 0 && m_nEnd >= 0; }
    int32_t Entry(int32_t index, int32_t field) const;

    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    std::vector<uint8_t> m_header; // the directory as in the file, H bytes
    int32_t m_nState = -1;
    int32_t m_nDataStart = 0;
    int32_t m_nAreas = 0;
    int32_t m_nFreeBytes = 0;
    int32_t m_nHeaderSize = kMinHeaderSize;
    int32_t m_nCapacity = kSmallCapacity;
    AccessLock m_lock;
    CachePointer m_section;
    const uint8_t* m_pSectionBegin = nullptr; // while accessed
    const uint8_t* m_pSectionEnd = nullptr;
};
