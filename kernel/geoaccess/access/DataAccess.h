#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The data access objects of two map data file kinds:
//
// CDataAccess (".lv1"): the meta information (section 0), tile table (section 2) and tile
// data (section 1), the string pools of kind 0 (section 3) and kind 1 (section 14), the
// region attribute block (section 15) and the global information (section 16). The pools, the
// block and the global information are optional: a file without them opens. After the base
// initialisation it reads the meta information, checks the versions of meta information and
// common meta information against each other and selects its implementation row (the reader
// versions) from the use-case version.
//
// CGcxDataAccess (".gcx"): the tile table and tile data of the crossings; files up to
// use-case version 3.255.255 are accepted.
//
// Readers from the factories belong to the caller; a factory answers null and logs a line when
// the reader cannot be made. Results as in DataAccessBase.h, and geoerr::NoMetaInfo for an ".lv1"
// without meta information. A file opened read-only reads its tile list at the open and is
// refused when the list is damaged (TileSetBase::CheckReadList). The cache is borrowed; one thread
// at a time per object.

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/access/MetaInfo.h"
#include "kernel/geoaccess/access/RegioAttribute.h"
#include "kernel/geoaccess/records/RecordReaders.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <cstdint>
#include <memory>

class CCountryDataReader;

// Flags of the data access objects.
namespace dataaccessflags {
inline constexpr uint32_t Writable = 1; // new files; without it the file opens read-only
} // namespace dataaccessflags

// Section readers that forward the protocol to one section object. An optional reader turns
// geoerr::NoMemoryGiven (no section given) from InitNew, Finalize, Access and Unaccess into 0.
class CGlobalInfoReader : public SectionReader {
public:
    CGlobalInfoReader(CGlobalInfo& info, bool optional) : m_info(info), m_bOptional(optional) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    int32_t GetUsedSizes(SectionSizes& sizes) override;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t InitNew(const SCreateParams& params) override;
    int32_t Finalize() override;
    int32_t Release() override;
    bool IsOpen() const override;
    int32_t Access() override;
    int32_t Unaccess() override;
    int32_t Reset() override;

private:
    CGlobalInfo& m_info;
    bool m_bOptional;
};

class CTileSetReader : public SectionReader {
public:
    CTileSetReader(TileSetBase& tiles, bool optional) : m_tiles(tiles), m_bOptional(optional) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    int32_t GetUsedSizes(SectionSizes& sizes) override;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t InitNew(const SCreateParams& params) override;
    int32_t Finalize() override;
    int32_t Release() override;
    bool IsOpen() const override;
    int32_t Access() override;
    int32_t Unaccess() override;
    int32_t Reset() override;

private:
    TileSetBase& m_tiles;
    bool m_bOptional;
};

class CStringPoolReader : public SectionReader {
public:
    CStringPoolReader(StringPool& pool, bool optional) : m_pool(pool), m_bOptional(optional) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    int32_t GetUsedSizes(SectionSizes& sizes) override;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t InitNew(const SCreateParams& params) override;
    int32_t Finalize() override;
    int32_t Release() override;
    bool IsOpen() const override;
    int32_t Access() override;
    int32_t Unaccess() override;
    int32_t Reset() override;

private:
    StringPool& m_pool;
    bool m_bOptional;
};

class CRegioAttributeReader : public SectionReader {
public:
    CRegioAttributeReader(RegioAttribute& block, bool optional)
        : m_block(block), m_bOptional(optional) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    int32_t GetUsedSizes(SectionSizes& sizes) override;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) override;
    int32_t InitNew(const SCreateParams& params) override;
    int32_t Finalize() override;
    int32_t Release() override;
    bool IsOpen() const override;

private:
    RegioAttribute& m_block;
    bool m_bOptional;
};

class CDataAccess : public CDataAccessBase {
public:
    static constexpr int32_t kMetaSection = 0;
    static constexpr int32_t kRowCount = 5;
    static constexpr int32_t kDefaultRow = 2;

    CDataAccess(uint32_t flags, FileCache* cache);
    ~CDataAccess() override;

    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    void GetGeoDbVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t InternInitialize() override;
    int32_t Uninitialize() override;
    int32_t GetSectionId(int32_t kind) const override;
    // The meta information record of a new file comes from this 32-byte block {identifier,
    // format version, data version, GeoDb version, use-case version}; without it from the
    // common values (7 GeoDb, 8 use-case version).
    void SetMetaBlock(const uint8_t block[32]);
    int32_t Create(const WideString& path, const SCreateParams& params,
                   const int32_t commonValues[8]) override;

    // Stores the row; for a file not open yet also the row's frame and meta versions.
    int32_t SetImplementationRow(int32_t row);
    int32_t GetImplementationRow() const { return m_nRow; }
    static int32_t UseCaseClass(int32_t version) {
        return version == 0 || version == 1 ? version : 2;
    }
    int32_t GetMapLevel() const { return m_nMapLevel; }
    int32_t GetTileFactor() const { return m_nTileFactor; }
    bool IsSmallUseCase() const { return m_bSmallUseCase != 0; }

    std::unique_ptr<CLineReader> CreateLineReader();
    std::unique_ptr<CAreaReader> CreateAreaReader();
    std::unique_ptr<CPointReader> CreatePointReader();
    // Only for map level 1 files; null otherwise.
    std::unique_ptr<CCountryDataReader> CreateCountryDataReader();

    // File name classes, tested on the name after the last "/" (or "\").
    static bool IsHeightDataFile(const WideString& path);
    static bool IsSClassFile(const WideString& path);
    static bool IsFClassFile(const WideString& path);
    // IsHeightDataFile, IsSClassFile or IsFClassFile, with the name taken from the path once.
    static bool IsHeightOrClassFile(const WideString& path);

    MetaInfo& GetMetaInfo() { return m_meta; }
    CGlobalInfo& GetGlobalInfo() { return m_globalInfo; }
    TileSetBase& GetTileSet() { return m_tileSet; }
    StringPool& GetStringPool(int32_t kind) { return kind == 0 ? m_pool0 : m_pool1; }
    RegioAttribute& GetRegioAttribute() { return m_regioAttribute; }

protected:
    int32_t CreateOwnSections(const SectionSizes& sizes) override;

private:
    MetaInfo m_meta;
    CGlobalInfo m_globalInfo;
    CGlobalInfoReader m_globalInfoReader;
    TileSetBase m_tileSet;
    CTileSetReader m_tileSetReader;
    StringPool m_pool0;
    CStringPoolReader m_pool0Reader;
    StringPool m_pool1;
    CStringPoolReader m_pool1Reader;
    RegioAttribute m_regioAttribute;
    CRegioAttributeReader m_regioAttributeReader;
    int32_t m_nRow = kDefaultRow;
    int32_t m_nMapLevel = 1;
    int32_t m_nTileFactor = 1;
    uint8_t m_bSmallUseCase = 0;
    bool m_bHasMetaBlock = false;
    uint8_t m_metaBlock[32] = {};
};

class CGcxDataAccess : public CDataAccessBase {
public:
    static constexpr int32_t kMaxUseCaseVersion = 0x3FFFF;

    CGcxDataAccess(FileCache* cache, uint32_t flags);
    ~CGcxDataAccess() override;

    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t InternInitialize() override;
    int32_t GetSectionId(int32_t kind) const override;
    int32_t Create(const WideString& path, const SCreateParams& params,
                   const int32_t commonValues[8]) override;

    std::unique_ptr<CGcxCrossingReader> CreateGcxCrossingReader();
    int32_t GetCrossingReaderVersion() const { return m_nVersion; }
    TileSetBase& GetTileSet() { return m_tileSet; }

private:
    TileSetBase m_tileSet;
    CTileSetReader m_tileSetReader;
    int32_t m_nVersion = 0;
};
