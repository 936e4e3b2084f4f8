#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The tile set of a geocoding data file (".gcd"): every tile's record is divided into sections
// 0 (regions), 1 (house-number groups) and 2 (cities), and an always empty section 3. The set
// delegates to one implementation chosen by the file's tile-set version:
//
// version 0: one plain tile table (list kind 2, data kind 3); a record is {uint16 E0, uint16
//   E1, section 0 = [4, E0), section 1 = [E0, E1), section 2 = [E1, end)}.
// version 1: table A (kinds 2, 3) holds {uint16 E0, section 0 = [2, E0), section 2 = [E0,
//   end)}, table B (kinds 7, 8) holds section 1 as its whole record.
// version 2: tables A and B as version 1, and table C (kinds 14, 15), a category-sorted
//   table (TileSetCategorySorted.h) whose length-prefixed records have the payload layout of
//   table A's record; new records go to category 0. A read-only set reads sections 0 and 2
//   from C alone and never touches A; a writable one keeps A and C in step, and checks that
//   C has room for a changed record before table A changes.
//
// Handles and section locks belong to the caller (unique_ptr in/out parameters) and are freed
// with FreeTileHandle / FreeCachePtr or by their destructors. Section ranges stay valid until
// UnlockTileSec. Tile numbers hold x in the upper and y in the lower 16 bits; 0 is no tile.
//
// Access(keep) / Unaccess(keep): with keep the last user leaves the tables' windows locked
// for the next use period; UnlockPages unlocks them once no use period is open.
//
// Results: 0; geoerr::Unknown an unknown section or an operation the version lacks (also
// GetTileByID without the tile); geoerr::VersionMismatch an unknown implementation version;
// geoerr::SectionTooSmall a section too small; geoerr::TileTooLarge a record over 65536 bytes;
// geoerr::BadTileSetFormat a record whose section ends lie outside it; geoerr::NoSuchTile no tile;
// geoerr::AlreadyOpen a section handed to an open table; geoerr::NoMemoryGiven no section;
// geoerr::OutOfMemory out of memory; and the codes of the tile tables (TileSetBase.h). The cache is
// borrowed. Access/Unaccess may be called from several threads; changes need the set exclusively.

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/geoaccess/tiles/TileSetCategorySorted.h"

#include <cstdint>
#include <memory>
#include <vector>

class FileCache;

// Section kinds of the GCD tile set beyond the plain tile list (2) and data (3).
namespace gcdkind {
inline constexpr int32_t ListA = 2;
inline constexpr int32_t DataA = 3;
inline constexpr int32_t ListB = 7;
inline constexpr int32_t DataB = 8;
inline constexpr int32_t ListC = 14;
inline constexpr int32_t DataC = 15;
} // namespace gcdkind

// A position in a GCD tile set; each implementation keeps its own kind.
struct GcdTileHandle {
    virtual ~GcdTileHandle() = default;
    uint32_t tile = 0;                               // the tile the handle stands on (0: none)
    uint16_t xMin = 0, yMax = 0, xMax = 0, yMin = 0; // the rectangle of a range walk
    // The handle's last tile lookups in the set's tables: a handle finds its tile in each of
    // them to test it, then again to lock or change its record.
    mutable TileLookupMemo lookups;
};

using GcdHandlePtr = std::unique_ptr<GcdTileHandle>;
using GcdCachePtr = std::unique_ptr<CachePointer>;

class GcdTileSetImpl {
public:
    static constexpr int32_t kMaxRecordBytes = 65536;

    GcdTileSetImpl() = default;
    virtual ~GcdTileSetImpl() = default;
    GcdTileSetImpl(const GcdTileSetImpl&) = delete;
    GcdTileSetImpl& operator=(const GcdTileSetImpl&) = delete;

    virtual int32_t SizesFromParams(SectionSizes& sizes, const SCreateParams& params) const = 0;
    virtual int32_t ParamsFromSizes(SCreateParams& params, const SectionSizes& sizes) const = 0;
    virtual int32_t CurrentSizes(SectionSizes& sizes) const = 0;
    virtual int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) = 0;
    virtual int32_t Create(const SCreateParams& params) = 0;
    virtual int32_t Initialize() = 0;
    virtual int32_t Close() = 0;
    virtual int32_t Access(bool keep) = 0;
    virtual int32_t Unaccess(bool keep) = 0;
    virtual int32_t UnlockPages(bool keep) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsBaseOpen() const = 0;
    virtual int32_t GetTileCount() const = 0;
    // The section's bytes [begin, end) of the handle's tile, locked through the CachePointer
    // (allocated when null).
    virtual int32_t LockTileSec(const GcdTileHandle* handle, int32_t section, GcdCachePtr& lock,
                                const uint8_t*& begin, const uint8_t*& end) = 0;
    virtual int32_t UnlockTileSec(const GcdTileHandle* handle, GcdCachePtr& lock) = 0;
    // Replaces one section (0 to 2) of the handle's tile, creating its record when needed.
    virtual int32_t UpdateTileSection(GcdTileHandle* handle, int32_t section, const uint8_t* bytes,
                                      int32_t length) = 0;
    int32_t FreeCachePtr(GcdCachePtr& lock);
    uint32_t GetTileID(const GcdTileHandle* handle) const {
        return handle != nullptr ? handle->tile : 0;
    }
    virtual int32_t GetTileByID(GcdHandlePtr& handle, uint32_t tile) = 0;
    virtual void DuplicateTileHandle(GcdHandlePtr& target, const GcdTileHandle* source) = 0;
    void FreeTileHandle(GcdHandlePtr& handle) { handle.reset(); }
    virtual bool MoveFirst(GcdHandlePtr& handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                           uint16_t yMin) = 0;
    virtual bool MoveNext(GcdTileHandle* handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                          uint16_t yMin) = 0;
    // A new tile with the whole record (bytes may be null: no record yet).
    virtual int32_t InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                               GcdHandlePtr& handle) = 0;
    // Stores sections 0, 1 and 2 of a record in the version 0 layout.
    virtual int32_t SetTileData(GcdTileHandle* handle, const uint8_t* record, int32_t length) = 0;
    virtual int32_t DeleteTile(uint32_t tile) = 0;
    // The 32768-byte block of table C's data that holds the record of the handle's section 0
    // or 2 (version 2); -1 otherwise.
    virtual int32_t RecordBlock(const GcdTileHandle* /*handle*/, int32_t /*section*/) { return -1; }
    // Registers the byte ranges a preload job should read (TileSetBase.h); version 0 has none.
    virtual int32_t Preload(CPreloadJob& /*job*/, const SPreloadRequest& /*request*/,
                            uint32_t /*flags*/) {
        return 0;
    }
};

class GcdTileSet {
public:
    GcdTileSet(FileCache* cache, bool readOnly) : m_pCache(cache), m_bReadOnly(readOnly) {}

    // Replaces the implementation by the one of the version (0, 1 or 2): 0; geoerr::VersionMismatch
    // for another version (logged; the current one stays); geoerr::OutOfMemory without memory.
    int32_t ChooseImpl(int32_t version);
    bool HasImpl() const { return m_pImpl != nullptr; }
    int32_t ImplVersion() const { return m_nVersion; }
    // The implementation; null until one is chosen. Borrowed by the caller.
    GcdTileSetImpl* Impl() const { return m_pImpl.get(); }

private:
    std::unique_ptr<GcdTileSetImpl> m_pImpl;
    int32_t m_nVersion = -1;
    FileCache* m_pCache; // borrowed
    bool m_bReadOnly;
};

// Version 0: one plain table.
class GcdTileSetImpl_v0 : public GcdTileSetImpl {
public:
    GcdTileSetImpl_v0(FileCache* cache, bool readOnly);

    int32_t SizesFromParams(SectionSizes& sizes, const SCreateParams& params) const override;
    int32_t ParamsFromSizes(SCreateParams& params, const SectionSizes& sizes) const override;
    int32_t CurrentSizes(SectionSizes& sizes) const override;
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t Create(const SCreateParams& params) override;
    int32_t Initialize() override;
    int32_t Close() override;
    int32_t Access(bool keep) override;
    int32_t Unaccess(bool keep) override;
    int32_t UnlockPages(bool keep) override;
    bool IsOpen() const override { return m_table.IsOpen() || m_bInitialized; }
    bool IsBaseOpen() const override { return IsOpen(); }
    int32_t GetTileCount() const override;
    int32_t LockTileSec(const GcdTileHandle* handle, int32_t section, GcdCachePtr& lock,
                        const uint8_t*& begin, const uint8_t*& end) override;
    int32_t UnlockTileSec(const GcdTileHandle* handle, GcdCachePtr& lock) override;
    int32_t UpdateTileSection(GcdTileHandle* handle, int32_t section, const uint8_t* bytes,
                              int32_t length) override;
    int32_t GetTileByID(GcdHandlePtr& handle, uint32_t tile) override;
    void DuplicateTileHandle(GcdHandlePtr& target, const GcdTileHandle* source) override;
    bool MoveFirst(GcdHandlePtr& handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                   uint16_t yMin) override;
    bool MoveNext(GcdTileHandle* handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                  uint16_t yMin) override;
    int32_t InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                       GcdHandlePtr& handle) override;
    int32_t SetTileData(GcdTileHandle*, const uint8_t*, int32_t) override {
        return geoerr::Unknown;
    }
    int32_t DeleteTile(uint32_t tile) override { return m_table.DeleteTile(tile); }

private:
    TileSetBase m_table;
    bool m_bInitialized = false;
};

// Versions 1 and 2: tables A and B, and for version 2 the category-sorted table C.
class GcdTileSetImpl_v1 : public GcdTileSetImpl {
public:
    GcdTileSetImpl_v1(FileCache* cache, bool readOnly, int32_t version);
    ~GcdTileSetImpl_v1() override;

    int32_t SizesFromParams(SectionSizes& sizes, const SCreateParams& params) const override;
    int32_t ParamsFromSizes(SCreateParams& params, const SectionSizes& sizes) const override;
    int32_t CurrentSizes(SectionSizes& sizes) const override;
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t Create(const SCreateParams& params) override;
    int32_t Initialize() override;
    int32_t Close() override;
    int32_t Access(bool keep) override;
    int32_t Unaccess(bool keep) override;
    int32_t UnlockPages(bool keep) override;
    bool IsOpen() const override;
    bool IsBaseOpen() const override;
    int32_t GetTileCount() const override;
    int32_t LockTileSec(const GcdTileHandle* handle, int32_t section, GcdCachePtr& lock,
                        const uint8_t*& begin, const uint8_t*& end) override;
    int32_t UnlockTileSec(const GcdTileHandle* handle, GcdCachePtr& lock) override;
    int32_t UpdateTileSection(GcdTileHandle* handle, int32_t section, const uint8_t* bytes,
                              int32_t length) override;
    int32_t GetTileByID(GcdHandlePtr& handle, uint32_t tile) override;
    void DuplicateTileHandle(GcdHandlePtr& target, const GcdTileHandle* source) override;
    bool MoveFirst(GcdHandlePtr& handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                   uint16_t yMin) override;
    bool MoveNext(GcdTileHandle* handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                  uint16_t yMin) override;
    int32_t InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                       GcdHandlePtr& handle) override;
    int32_t SetTileData(GcdTileHandle* handle, const uint8_t* record, int32_t length) override;
    // Deletes the tile from every table that holds it: the first error, or geoerr::NoSuchTile
    // (what a single table answers) when no table holds it, so a missing tile is not reported
    // as deleted.
    int32_t DeleteTile(uint32_t tile) override;
    int32_t RecordBlock(const GcdTileHandle* handle, int32_t section) override;
    // Version 1 preloads table A, version 2 table C.
    int32_t Preload(CPreloadJob& job, const SPreloadRequest& request, uint32_t flags) override;

    // Table C's header values (version 2).
    int32_t Categories() const { return m_c.Categories(); }
    uint8_t SortMode() const { return static_cast<uint8_t>(m_c.SortMode()); }
    const std::vector<uint32_t>& CategoryBounds() const { return m_c.Bounds(); }

private:
    struct Handle;
    // Table C, read through the plain-table operations that tables A and B share.
    class CategoryTable : public TileSetCategorySorted {
    public:
        CategoryTable(bool readOnly, FileCache* cache) : TileSetCategorySorted(readOnly, cache) {}
        TileSetBase& Plain() { return *this; }
        const TileSetBase& Plain() const { return *this; }
        int64_t DataBytes() const { return int64_t{m_nDataEnd} - m_nDataBegin; }
    };
    bool UsesA() const { return m_nVersion == 1 || !m_bReadOnly; }
    bool UsesC() const { return m_nVersion == 2; }
    // The tables a walk or lookup moves, in order A, B, C.
    std::vector<TileSetBase*> WalkTables();
    // 0 when table C can take the tile's record with a payload of that length; else the code
    // its change would give (geoerr::SectionTooSmall data full, geoerr::NoSpaceForTile list full).
    int32_t RoomInC(uint32_t tile, size_t payload);
    static Handle* AsHandle(GcdTileHandle* handle);
    static const Handle* AsHandle(const GcdTileHandle* handle);

    bool m_bReadOnly;
    int32_t m_nVersion;
    TileSetBase m_a;
    TileSetBase m_b;
    CategoryTable m_c;
    bool m_bOpenA = false;
    bool m_bOpenB = false;
};
