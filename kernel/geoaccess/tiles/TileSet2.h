#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The paged tile directory of the newer section container map files: a sorted table that maps
// a 32-bit tile number (column in the upper, row in the lower 16 bits) to its tile record,
// kept in three sections of one file:
//
// - PagedVector (reader kind 2): 8-byte entries {uint32 tile number, uint32 offset of the
//   record in TileData}, ascending, no gaps; read page by page along the cache's pages. An
//   entry cut by a page boundary belongs to the page where it starts; every page keeps a copy
//   of its last valid entry, so a cut entry never needs two pages.
// - TileData (reader kind 3): records of an unsigned variable-length payload length L
//   (ReaderHelper's form, at most 4 bytes examined) and L payload bytes.
// - the metadata (reader kind 16): a KeyValueData list with the counts and format versions:
//   "_Section.21.Name" "PagedVector", "_Section.21.Version" 1, "_Section.21.ElemCount" n
//   (version 0: "PagedVector.size"); "_Section.22.Name" "TileData", "_Section.22.Version" 1,
//   "_Section.22.ElemCount" filled bytes (version 0: "TileDataFiledSize"). A missing version
//   is 0; any version but 0 and 1 is refused with geoerr::VersionMismatch.
//
// Positions (PagedVectorPosition) are a page and an index in it; the null position is
// (no page, -1). Results: 0; geoerr::VersionMismatch a metadata version; geoerr::NotOpen not open;
// geoerr::FileTooSmall a section past the file's end or no file; geoerr::SectionTooSmall bad
// section bounds; geoerr::AlreadyOpen a section set while open; geoerr::NoMemoryGiven a section
// missing, a record offset outside TileData; geoerr::OutOfMemory out of memory (logged);
// geoerr::NotFound a missing metadata key; geoerr::EndOfData metadata that does not fit;
// geoerr::ReadOnly read-only; geoerr::SectionNotUsed a kind not served; geoerr::CannotReadBuffer
// the cache cannot read; geoerr::InvalidData a record whose length runs past the section (logged).
// The cache is borrowed.
//
// Threads: the directory's OptionalLock guards the access count and the pages' loading; the
// PagedVector's lock guards its page set-up, open, create, close and the loading of single
// pages (double-checked). Once accessed, any number of threads may search and read; create,
// open and close run while nobody holds the directory.

#include "kernel/geoaccess/OptionalLock.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FileCache;

namespace tileset2 {
inline constexpr int32_t kMetaKind = 16;
inline constexpr int32_t kMetaReserve = 4096;
inline constexpr int32_t kEntrySize = 8;
} // namespace tileset2

struct PagedVectorPosition {
    int32_t page = -1; // index into the page array; -1 = none
    int32_t index = -1;
    bool operator==(const PagedVectorPosition& other) const = default;
    bool IsNull() const { return page < 0; }
};

class PagedVector {
public:
    struct TileStructPage {
        int32_t firstIndex = 0;
        int32_t valid = 0;   // valid entries of this page
        int32_t inRange = 0; // entries whose first byte lies in the page
        uint32_t lastTile = 0;
        uint32_t lastOffset = 0;
        int32_t begin = 0;
        int32_t end = 0;
        CachePointer pointer;
        std::atomic<const uint8_t*> data{nullptr}; // while locked
        bool first = false;
        bool last = false;
        OptionalLock* lock = nullptr; // the vector's
    };

    PagedVector(FileCache* cache, const bool& readOnly, KeyValueData& meta);
    ~PagedVector();
    PagedVector(const PagedVector&) = delete;
    PagedVector& operator=(const PagedVector&) = delete;

    int32_t SetSection(int32_t fileId, int32_t begin, int32_t end);
    int32_t Create();
    int32_t Open();
    int32_t Close();
    // Lays the pages out over the section and copies their last entries.
    int32_t InitPages();
    void ReleasePages();
    bool PagesLoaded() const { return m_bPagesLoaded; }
    bool IsOpen() const { return m_bOpen; }
    bool ReadOnly() const { return m_bReadOnly; }

    int32_t Count() const { return m_nCount; }
    int32_t Capacity() const { return m_nCapacity; }
    size_t PageCount() const { return m_pages.size(); }
    const TileStructPage& Page(int32_t i) const { return *m_pages[static_cast<size_t>(i)]; }

    PagedVectorPosition Normalise(PagedVectorPosition position) const;
    PagedVectorPosition Begin() const;
    PagedVectorPosition End() const;
    // The entry at a normalised position holding one: 0, geoerr::Unknown none there,
    // geoerr::CannotReadBuffer unreadable.
    int32_t ReadEntry(const PagedVectorPosition& position, uint32_t& tile, uint32_t& offset);
    // The tile number at the position, 0 when there is none.
    uint32_t TileAt(const PagedVectorPosition& position);
    PagedVectorPosition LowerBound(uint32_t key);

private:
    int32_t LoadPage(TileStructPage& page);
    void CopyLastEntry(TileStructPage& page);

    std::vector<std::unique_ptr<TileStructPage>> m_pages;
    FileCache* m_pCache; // borrowed
    const bool& m_bReadOnly;
    KeyValueData& m_meta; // the directory's
    int32_t m_nFileId = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    bool m_bPagesLoaded = false;
    bool m_bOpen = false;
    OptionalLock m_lock;
};

class TileData {
public:
    TileData(FileCache* cache, const bool& readOnly, KeyValueData& meta);

    int32_t SetSection(int32_t fileId, int32_t begin, int32_t end);
    int32_t Create();
    int32_t Open();
    int32_t Close();
    // The payload [begin, end) of the record at offset t, relative to the section.
    int32_t calcTileOffsets(uint32_t t, int32_t& begin, int32_t& end);
    int32_t FileId() const { return m_nFileId; }
    int32_t Start() const { return m_nBegin; }
    int32_t Filled() const { return m_nFilled; }

private:
    OptionalLock m_lock; // taken by none of the operations here
    FileCache* m_pCache; // borrowed
    const bool& m_bReadOnly;
    KeyValueData& m_meta;
    int32_t m_nFileId = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    int32_t m_nFilled = -1;
};

class TileSet2 {
public:
    TileSet2(FileCache* cache, bool readOnly);
    ~TileSet2();
    TileSet2(const TileSet2&) = delete;
    TileSet2& operator=(const TileSet2&) = delete;

    // Section handler operations.
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) const;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) const;
    int32_t GetUsedSizes(SectionSizes& sizes) const;
    int32_t SetSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t Create();
    int32_t Open();
    int32_t Finalize();
    bool IsOpen() const;
    int32_t Access();
    int32_t Unaccess();
    int32_t Release();

    // Directory operations.
    PagedVectorPosition FindTile(uint32_t tile);
    uint32_t GetTileNumberAt(const PagedVectorPosition& position);
    // Locks the payload of the tile record at the position through the caller's pointer.
    int32_t ReadTileData(const PagedVectorPosition& position, CachePointer& pointer,
                         const uint8_t*& begin, const uint8_t*& end);
    int32_t ReleaseTilePointer(CachePointer& pointer);
    void GetTileExtent(uint16_t& minColumn, uint16_t& maxRow, uint16_t& maxColumn,
                       uint16_t& minRow);
    bool FirstTileInRect(PagedVectorPosition& position, uint16_t minColumn, uint16_t maxRow,
                         uint16_t maxColumn, uint16_t minRow);
    bool NextTileInRect(PagedVectorPosition& position, uint16_t minColumn, uint16_t maxRow,
                        uint16_t maxColumn, uint16_t minRow);

    int32_t AccessCount() const { return m_nAccess; }
    // Lower-bound searches made so far (rectangle walks jump by searching).
    int32_t SearchCount() const { return m_nSearches; }
    PagedVector& Vector() { return m_vector; }
    TileData& Data() { return m_data; }
    const KeyValueData& Meta() const { return m_meta; }
    bool ReadOnly() const { return m_bReadOnly; }

private:
    bool WalkRect(PagedVectorPosition& position, uint16_t minColumn, uint16_t maxRow,
                  uint16_t maxColumn, uint16_t minRow);
    PagedVectorPosition Search(uint32_t key);

    FileCache* m_pCache; // borrowed
    int32_t m_nMetaFileId = -1;
    bool m_bReadOnly;
    KeyValueData m_meta;
    int32_t m_nMetaBegin = -1;
    int32_t m_nMetaEnd = -1;
    bool m_bMetaRead = false;
    PagedVector m_vector;
    TileData m_data;
    int32_t m_nAccess = 0; // guarded by m_lock
    std::atomic<int32_t> m_nSearches{0};
    OptionalLock m_lock;
};

// The section handler of a TileSet2. An optional handler reports geoerr::NoMemoryGiven from create,
// open, access and unaccess as 0.
class CTileSet2Reader : public SectionReader {
public:
    CTileSet2Reader(TileSet2& tiles, bool optional) : m_tiles(tiles), m_bOptional(optional) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override {
        return m_tiles.GetSizes(sizes, params);
    }
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override {
        return m_tiles.GetParams(sizes, params);
    }
    int32_t GetUsedSizes(SectionSizes& sizes) override { return m_tiles.GetUsedSizes(sizes); }
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override {
        return m_tiles.SetSection(kind, fileId, begin, end);
    }
    int32_t InitNew(const SCreateParams& /*params*/) override { return Optional(m_tiles.Create()); }
    int32_t Finalize() override { return Optional(m_tiles.Open()); }
    int32_t Release() override { return m_tiles.Finalize(); }
    bool IsOpen() const override { return m_tiles.IsOpen(); }
    int32_t Access() override { return Optional(m_tiles.Access()); }
    int32_t Unaccess() override { return Optional(m_tiles.Unaccess()); }
    int32_t Reset() override { return m_tiles.Release(); }

private:
    int32_t Optional(int32_t result) const {
        return m_bOptional && result == geoerr::NoMemoryGiven ? 0 : result;
    }
    TileSet2& m_tiles;
    bool m_bOptional;
};
