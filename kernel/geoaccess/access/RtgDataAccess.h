#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The routing data file (".rtg"): a version-4 section container file with
//
//   7   sidRtgMetaInfo     routing meta information, 288 bytes
//   17  sidCommonMetaInfo  common meta information (CommonMetaInfo.h)
//   9   sidRtgTileList     tile list of the category-sorted tile table
//   8   sidRtgTileData     tile data
//   12  sidDescVector      description vector
//   11  sidDescData        description data
//   10  sidTileLink        tile links
//
// read and written through one RtgTileSet (RtgTileSet.h). Section 13 belongs to the routing
// map data set and is left alone here.
//
// The routing meta information is written with one layout and read with another: a new file
// stores the version 4 at offset 4, the two reference values as doubles at 203 and 211 and the
// bounds at 272..287, while reading takes the version as the uint16 at 12 and the bounds from
// 36..51. A file made by Create therefore reads back as version 0 with bounds 0. Both layouts
// are kept as they are on purpose: files written elsewhere may follow either, and nothing reads
// these values. Do not align one with the other.
//
// Results: 0; geoerr::CannotModify read-only object or no frame; geoerr::NoMetaInfo no section 7;
// geoerr::NoSuchSection/geoerr::SectionTooSmall bad section bounds; geoerr::AlreadyOpen a section
// bound twice; geoerr::NoSectionSizes sizes of a new file not determined; geoerr::NoMemoryGiven a
// section missing (the tile list, the tile links); geoerr::SectionShared two tile sets sharing the
// link section; geoerr::BadMapFileName a path without folder or without a three-letter extension;
// geoerr::SectionNotUsed a meta section kind other than 1; and the frame's and the tile set's
// codes. A failure inside Create leaves the file as far as it was written. The cache is borrowed;
// the object has no lock: open, create and close run while nobody holds the tile set, readers go
// through the tile set's Access and Unaccess.

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/CommonMetaInfo.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/tiles/RtgTileSet.h"

#include <array>
#include <atomic>
#include <cstdint>

class FileCache;

// Size kinds of a new routing data file.
enum ESizeKind : int32_t {
    skFileFrame = 0,
    skMetaInfo = 1,
    skTileList = 2,
    skTileData = 3,
    skStrings = 4,
    skTileLink = 6,
    skDescVector = 7,
    skDescData = 8,
    skExtraSpace = 9,
    skCommonMetaInfo = 13,
    skCount = 14,
};

class RtgMetaInfo {
public:
    static constexpr int32_t kSize = 288;
    static constexpr int32_t kSectionKind = 1;

    RtgMetaInfo(bool readOnly, FileCache* cache);

    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t Create();
    int32_t Initialize();
    int32_t Close();
    void GetSizes(std::array<int32_t, skCount>& sizes) const { sizes[skMetaInfo] = kSize; }
    bool IsOpen() const { return m_bOpen; }

    int32_t Version() const { return m_nVersion; }
    // B1 to B4.
    int32_t Bound(int32_t i) const { return m_bounds.at(static_cast<size_t>(i)); }
    int32_t Reference1() const { return m_nReference1; }
    int32_t Reference2() const { return m_nReference2; }

private:
    int32_t Write();

    bool m_bOpen = false;
    int32_t m_nSectionBegin = -1;
    bool m_bReadOnly;
    int32_t m_nVersion = -1;
    std::array<int32_t, 4> m_bounds = {2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647};
    int32_t m_nReference1 = 0;
    int32_t m_nReference2 = 0;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
};

class CRtgDataAccess {
public:
    static constexpr int32_t sidRtgMetaInfo = 7;
    static constexpr int32_t sidRtgTileData = 8;
    static constexpr int32_t sidRtgTileList = 9;
    static constexpr int32_t sidTileLink = 10;
    static constexpr int32_t sidDescData = 11;
    static constexpr int32_t sidDescVector = 12;
    static constexpr int32_t sidCommonMetaInfo = 17;
    static constexpr int32_t kFrameVersion = 4;

    CRtgDataAccess(bool readOnly, FileCache* cache);
    virtual ~CRtgDataAccess();
    CRtgDataAccess(const CRtgDataAccess&) = delete;
    CRtgDataAccess& operator=(const CRtgDataAccess&) = delete;

    virtual int32_t Initialize(const WideString& path);
    // Always 0.
    virtual int32_t Close();
    // params: createparam::kCount creation parameters (TileSetCategorySorted.h); values: the
    // eight creation values of the common meta information.
    virtual int32_t Create(const WideString& path, const int32_t* params, const int32_t values[8]);
    virtual int32_t InternInitialize();
    virtual int32_t InternClose();

    // The base name (lower case) of a path with a folder and a three-letter extension; either
    // separator counts. geoerr::BadMapFileName (logged) for any other path.
    static int32_t ParseFileName(const WideString& path, AnsiString& baseName);

    RtgTileSet& TileSet() { return m_tileSet; }
    const RtgMetaInfo& MetaInfo() const { return m_metaInfo; }
    const CommonMetaInfo& GetCommonMetaInfo() const { return m_commonMetaInfo; }
    const AnsiString& BaseName() const { return m_baseName; }
    FileFrame& Frame() { return m_FileFrame; }
    FileCache* Cache() const { return m_pCache; }

    // The damaged records that readers met in this file (a record or an entry that does not fit
    // its data): how many so far, and the code of the first. A failed read answers the reader
    // alone; a calculation compares the count before and after it, so that a damaged tile fails
    // the calculation instead of passing for an empty one. Any thread.
    void NoteDamage(int32_t code) noexcept;
    uint32_t DamageCount() const noexcept { return m_damageCount.load(std::memory_order_acquire); }
    // 0 while no damage was noted.
    int32_t FirstDamage() const noexcept { return m_firstDamage.load(std::memory_order_acquire); }
    // The codes that a reader notes as damage: geoerr::BadTileData and geoerr::BadTileSetFormat.
    static bool IsDamage(int32_t code) noexcept {
        return code == geoerr::BadTileData || code == geoerr::BadTileSetFormat;
    }

private:
    FileFrame m_FileFrame;
    FileCache* m_pCache; // borrowed
    RtgMetaInfo m_metaInfo;
    CommonMetaInfo m_commonMetaInfo;
    RtgTileSet m_tileSet;
    AnsiString m_baseName;
    bool m_bReadOnly;
    std::atomic<int32_t> m_firstDamage{0};
    std::atomic<uint32_t> m_damageCount{0};
};
