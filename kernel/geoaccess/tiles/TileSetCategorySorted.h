#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The tile table of the routing data file: a plain tile table (TileSetBase) whose records are
// grouped by tile category. The tile list section starts with a header:
//
//   0   uint32  bits 24-31 the sort mode, bits 0-23 kept as the file has them
//   4   uint32  tile count
//   8   uint32  number of categories C
//   12  C x uint32 category bounds: the end offset of each category's region in the tile data
//   12 + 4C     the 8-byte tile entries and their terminator (TileSetBase.h)
//
// Every record carries its length (16 bits, or 0xFFFF and 32 bits from 65535 bytes on).
// Category k holds [bound k - 1, bound k) of the tile data; inside a region the records follow
// the sort mode's key order (TileSetSortHelper.h). An entry with a negative offset has no
// record yet; its category is the offset's complement. A new table has mode 2 and, unless
// the parameters say otherwise, 8 categories.
//
// A writable table mirrors its records in a sort helper to place new and resized records.
// A read-only table never writes: changes give geoerr::CannotModify.
//
// Results: 0; geoerr::CannotModify read-only or a write the cache refused; geoerr::NotOpen not
// open; geoerr::NoSuchSection/geoerr::SectionTooSmall bad section bounds; geoerr::SectionTooSmall
// the tile data is full; geoerr::TileTooLarge a tile over 65536 bytes; geoerr::BadTileSetFormat a
// header or record that does not fit its section; geoerr::NoSuchTile no such tile;
// geoerr::AlreadyOpen already open; geoerr::NoMemoryGiven no tile list section; geoerr::OutOfMemory
// out of memory; geoerr::BadTileCategory a category outside the table; and the codes of
// TileSetBase. The cache is borrowed. One thread changes the table, holding it alone.

#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/geoaccess/tiles/TileSetSortHelper.h"

#include <cstdint>
#include <vector>

// Indexes of the creation parameters that the routing data file reads.
namespace createparam {
inline constexpr int32_t kCount = 16;
inline constexpr int32_t Tiles = 0;
inline constexpr int32_t TileDataBytes = 1;
inline constexpr int32_t DescDataBytes = 2;
inline constexpr int32_t ExtraSpace = 6;
inline constexpr int32_t pkTileCategories = 11;
inline constexpr int32_t LongRecords = 15;
} // namespace createparam

class TileSetCategorySorted : protected TileSetBase {
public:
    static constexpr int32_t kHeaderSize = 12;
    static constexpr int32_t kDefaultCategories = 8;
    static constexpr int32_t kNewSortMode = 2;

    TileSetCategorySorted(bool readOnly, FileCache* cache);
    ~TileSetCategorySorted();

    // Kind 2: the tile list section; kind 3: the tile data section.
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    // A new, empty table; params has createparam::kCount entries.
    int32_t Create(const int32_t* params);
    int32_t Initialize();
    // Writes the header and the bounds back when writable; then closed.
    int32_t Close();
    bool IsTableOpen() const { return m_bOpen; }

    int32_t InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length, int32_t* position,
                       uint32_t category);
    int32_t ReplaceRecord(int32_t position, const uint8_t* bytes, int32_t length);
    int32_t DeleteTile(uint32_t tile);
    // As the plain table's preload (TileSetBase.h), except that a circle's level must equal
    // the tile's category; the tile list is preloaded with its header.
    int32_t Preload(CPreloadJob& job, const SPreloadRequest& request, uint32_t flags);
    using TileSetBase::kPreloadTileData;
    using TileSetBase::kPreloadTileList;

    // Reading, as the plain table.
    using TileSetBase::Access;
    using TileSetBase::EndPosition;
    using TileSetBase::FindTile;
    using TileSetBase::GetTileEntry;
    using TileSetBase::ReadEntry;
    using TileSetBase::ReadSizedRecord;
    using TileSetBase::ReadSizedRecordOf;
    using TileSetBase::UsedCount;

    int32_t Unaccess(bool keepWindows = false) { return TileSetBase::Unaccess(keepWindows); }
    using TileSetBase::Reset;
    int32_t AccessState() const { return m_lock.State(); }
    int32_t Categories() const { return m_nCategories; }
    const std::vector<uint32_t>& Bounds() const { return m_bounds; }
    int32_t SortMode() const { return m_sort.Mode(); }
    const TileSetSortHelper& SortHelper() const { return m_sort; }
    // The category of a record at offset a (the first bound above it, or C).
    uint32_t CategoryOf(int32_t offset) const;
    bool ReadOnly() const { return m_bReadOnly; }

protected:
    // The whole size of the record at a data offset; geoerr::BadTileSetFormat when it does not fit
    // the data.
    int32_t RecordSize(int32_t offset, int32_t& size);
    int32_t FillSortHelper();
    // The entries' tile numbers ascend: lookups search them by halves, so a list out of order
    // would hide tiles without a word. geoerr::BadTileSetFormat for one that does not. (A
    // record offset past the tile data fails only that tile's reads, and a writable open.)
    int32_t CheckEntries();
    int32_t FileId() const { return m_nFileId; }
    FileCache* Cache() const { return m_pCache; }

    bool m_bReadOnly;

private:
    // Moves the offsets of every entry as a record's bytes moved from [oldBegin, oldEnd) to
    // [newBegin, newEnd), the changed entry taking newBegin; one read and one write of the
    // entries, then the windows are read anew.
    int32_t ShiftEntries(int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd,
                         int32_t changed);
    int32_t ReadHeader();
    int32_t WriteHeader();
    int32_t SetEntryArea();

    int32_t m_nListBegin = -1;
    int32_t m_nListEnd = -1;
    int32_t m_nListFileId = -1;
    int32_t m_nCategories = 0;
    std::vector<uint32_t> m_bounds;
    TileSetSortHelper m_sort;
    uint32_t m_nHeaderWord = 0; // the first header word as read
    uint32_t m_nHeaderCount = 0;
    bool m_bOpen = false;
};
