#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The data access object of a geocoding data file (".gcd"): section 0 holds the meta
// information, sections 2, 1, 12, 11, 19 and 18 the tile set (GcdTileSet.h), section 3 the
// string pool and section 16 the optional global information, whose region type block (id 3)
// is loaded at open. The file's use-case version U chooses the implementation row (tile set
// and reader versions): 0 for U = 0 (or the row of the meta information's version), 1 for
// U = 1, 2 below 0x10000, 3 below 0x10100, 4 below 0x20000, 5 up to 0x300FF, 6 below 0x40000.
//
// Results: 0; geoerr::VersionMismatch versions outside use case 0..0x3FFFF or GeoDb 0..0xFFFF
// (logged as the other data access objects do), or a new file's use-case version without row;
// geoerr::CannotModify Create, Commit or a resize on a read-only object; geoerr::NoMetaInfo no meta
// information section; geoerr::NoSectionSizes sizes that cannot be determined; and the codes of the
// frame and the section objects. Readers from the factories belong to the caller (null with a log
// line when none can be made). The cache is borrowed. One thread at a time per object;
// Access/Unaccess bracket every reading and nest (the object may be shared).

#include "common/text/WideString.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/access/MetaInfo.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/gcd/GcdGlobalSections.h"
#include "kernel/geoaccess/gcd/GcdRecordReaders.h"
#include "kernel/geoaccess/gcd/GcdTileSet.h"
#include "kernel/geoaccess/gcd/RegionTypes.h"
#include "kernel/geoaccess/records/StringPool.h"

#include <cstdint>
#include <memory>

class CLineReader;
class FileCache;

// What a new ".gcd" is made for.
struct SGcdCreateParams {
    WideString path;
    SCreateParams params;       // tiles, tile data, string and global information bytes
    uint8_t metaBlock[32] = {}; // identifier (16 bytes), format, data, GeoDb, use-case version
};

class CGcdDataAccess {
public:
    static constexpr int32_t kRowCount = 7;
    static constexpr int32_t kDefaultRow = 2;
    static constexpr int32_t kMaxUseCaseVersion = 0x3FFFF;
    static constexpr int32_t kMaxGeoDbVersion = 0xFFFF;
    // Areas of the global information.
    static constexpr int32_t kAffixArea1 = 1;
    static constexpr int32_t kAbbreviationArea1 = 2;
    static constexpr int32_t kRegionTypeArea = 3;
    static constexpr int32_t kMapInformationArea = 4;
    static constexpr int32_t kGlobalRegionArea = 5;
    static constexpr int32_t kAffixArea2 = 6;
    static constexpr int32_t kAbbreviationArea2 = 7;

    struct SRow {
        int32_t frameVersion;
        int32_t metaVersion;
        int32_t tileSet;
        int32_t globalRegionReader;
        int32_t lineReader;
        int32_t regionReader;
        int32_t cityReader;
    };
    static const SRow kRows[kRowCount];

    CGcdDataAccess(FileCache* cache, bool readOnly);
    virtual ~CGcdDataAccess();
    CGcdDataAccess(const CGcdDataAccess&) = delete;
    CGcdDataAccess& operator=(const CGcdDataAccess&) = delete;

    virtual int32_t Open(const WideString& path);
    virtual bool IsOpen() const { return m_frame.IsOpen(); }
    virtual int32_t Close();
    // Fits the sections to what their objects use and writes the frame (writable files).
    virtual int32_t Commit();
    virtual int32_t Create(const SGcdCreateParams& params);
    virtual int32_t InternInitialize();
    virtual int32_t Uninitialize();

    // A use period of the tile set, the string pool and the global information.
    int32_t Access();
    int32_t Unaccess();

    // The row of a use-case version; -1 above 0x3FFFF.
    static int32_t RowOfUseCaseVersion(int32_t useCaseVersion);
    // Stores a row from 0 to 6; for a file not open the row's meta information version, and
    // the row's tile set version while the tile set holds no open implementation.
    int32_t SetImplementationRow(int32_t row);
    int32_t GetImplementationRow() const { return m_nRow; }
    int32_t CheckVersions(int32_t useCaseVersion, int32_t geoDbVersion);
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params);
    // Resizes a section, creating it when it does not exist yet.
    int32_t ResizeSection(int32_t id, int32_t size);

    std::unique_ptr<CGcdRegionReader> CreateGcdRegionReader();
    // Bound to the global region area while the object is accessed (empty otherwise); the
    // caller keeps the object accessed while it reads.
    std::unique_ptr<CGcdGlobalRegionReader> CreateGcdGlobalRegionReader();
    std::unique_ptr<CGcdCityReader> CreateGcdCityReader();
    // lineReader: the ".lv1" line reader that the new reader moves in step; the new reader
    // owns it (without a new reader it is dropped).
    std::unique_ptr<CGcdLineReader> CreateGcdLineReader(std::unique_ptr<CLineReader> lineReader);

    bool IsSmallUseCase() const { return m_bSmallUseCase != 0; }
    int32_t GetFileId() const { return m_nFileId; }
    FileFrame& Frame() { return m_frame; }
    MetaInfo& GetMetaInfo() { return m_meta; }
    GcdTileSet& GetTileSet() { return m_tileSet; }
    StringPool& GetStringPool() { return m_pool; }
    CGlobalInfo& GetGlobalInfo() { return m_globalInfo; }
    MARCTransform& GetLanguageInfo() { return m_languages; }
    const RegionTypeInformation& GetRegionTypes() const { return m_regionTypes; }
    const MapInformation& GetMapInformation() const { return m_mapInformation; }
    // Table 0 is the first (areas 1 and 2), table 1 the second (areas 6 and 7).
    const AffixInformation& GetAffixes(int32_t table) const { return m_affixes[table != 0]; }
    const AbbreviationInformation& GetAbbreviations(int32_t table) const {
        return m_abbreviations[table != 0];
    }

private:
    // Binds a section to the tile set; 0 when the section does not exist.
    int32_t BindTileSection(int32_t id, int32_t kind);
    int32_t LoadGlobalBlocks();
    // Grows the file when the frame has no room for the section's new size.
    int32_t MakeRoom(int32_t id, int32_t size);

    FileCache* m_pCache; // borrowed
    bool m_bReadOnly;
    int32_t m_nFileId = -1;
    FileFrame m_frame;
    int32_t m_nRow = kDefaultRow;
    uint8_t m_bSmallUseCase = 0;
    MetaInfo m_meta;
    MARCTransform m_languages;
    RegionTypeInformation m_regionTypes;
    MapInformation m_mapInformation;
    AffixInformation m_affixes[2];
    AbbreviationInformation m_abbreviations[2];
    CGlobalInfo m_globalInfo;
    GcdTileSet m_tileSet;
    StringPool m_pool;
    bool m_bGlobalInfo = false;
    // Open use periods: the manager shares one object among its users, each bracketing its
    // reads with Access and Unaccess, so the parts stay accessed until the last one ends.
    int32_t m_nAccessCount = 0;
    WideString m_path;
};
