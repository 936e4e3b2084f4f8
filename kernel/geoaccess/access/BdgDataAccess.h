#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The building data files: 2D outlines with heights, tile by tile, in a section container
// file. Two classes of one design, differing in their tile directory and the use-case versions
// they accept (the common meta information's eighth value):
//
//   BdgDataAccess   0 .. 0x1FFFF     classic tile table: list (section 2), data (section 1)
//   BdgDataAccess2  0x20000..0x2FFFF paged tile directory (TileSet2.h): entries (section 21),
//                                    data (section 22), its metadata (section 20)
//
// Both: string pool of the names (section 3), global information (section 16) whose block 2
// holds the attribute encodings and block 1 the model records (BdgRecords.h). Reader versions
// by use-case version u: 0 below 256, 1 below 0x20000, 2 below 0x30000; every version reads
// with CBdgRecordReader_v0.
//
// Initialize(path) answers geoerr::VersionMismatch when neither tile section is present with data,
// or the use-case version is outside the class's range;
// geoerr::OutOfRange/geoerr::UnknownAttribute/geoerr::BadAttributeMode/geoerr::EndOfData from a
// damaged encodings block (logged); and the base's codes. Close on a writable object writes the
// encodings and then the model records into the global information: geoerr::NoVectorElements
// without any encoding (the model records are then not written), geoerr::AlreadyExists when a
// stored block differs from the one to write (an identical one is accepted with a level-30
// message); the tables are cleared in every case. A read-only object never writes. The cache is
// borrowed; readers from CreateRecordReader belong to the caller and must be destroyed before the
// data access. One thread at a time.

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/records/BdgRecords.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/tiles/TileSet2.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <cstdint>
#include <memory>

class BdgDataAccessBase : public CDataAccessBase {
public:
    static constexpr uint32_t kModelBlock = 1;
    static constexpr uint32_t kEncodingBlock = 2;

    ~BdgDataAccessBase() override;

    // Opens the file; see the header comment for the results.
    int32_t Initialize(const WideString& path) { return Open(path); }
    // Writes the blocks when writable, then closes; the first error.
    int32_t Close();
    int32_t InternInitialize() override;
    int32_t GetSectionId(int32_t kind) const override;

    // A reader over this file's tables, or null (logged).
    std::unique_ptr<CBdgRecordReader> CreateRecordReader();

    int32_t GetReaderVersion() const { return m_nReaderVersion; }
    static int32_t ReaderVersionOf(int32_t useCaseVersion);
    BdgAttributeEncodings& GetAttributeEncodings() { return m_encodings; }
    BdgModelRecords& GetModelRecords() { return m_models; }
    CGlobalInfo& GetGlobalInfo() { return m_globalInfo; }
    StringPool& GetStringPool() { return m_pool; }

protected:
    BdgDataAccessBase(FileCache* cache, bool readOnly);
    // Registers the tile directory's handler first, then the global information and the pool.
    void RegisterSections(SectionReader* tiles);
    virtual int32_t TileDataSection() const = 0;
    virtual int32_t TileListSection() const = 0;

private:
    int32_t WriteBlocks();

    CGlobalInfo m_globalInfo;
    CGlobalInfoReader m_globalInfoReader;
    StringPool m_pool;
    CStringPoolReader m_poolReader;
    BdgModelRecords m_models;
    BdgAttributeEncodings m_encodings;
    int32_t m_nReaderVersion = 0;
    bool m_bReadOnly;
};

// The classic tile table with the building files' sizes: a list of 8n + 8 bytes and tile data
// of d + 5n bytes for n tiles of d payload bytes; open while its tile count is not negative.
class CBdgTileSetReader : public CTileSetReader {
public:
    CBdgTileSetReader(TileSetBase& tiles, bool optional)
        : CTileSetReader(tiles, optional), m_table(tiles) {}
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) override;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) override;
    bool IsOpen() const override { return m_table.Count() >= 0; }

private:
    TileSetBase& m_table;
};

class BdgDataAccess : public BdgDataAccessBase {
public:
    BdgDataAccess(FileCache* cache, bool readOnly);
    ~BdgDataAccess() override;
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t GetSectionId(int32_t kind) const override;
    TileSetBase& GetTileSet() { return m_tiles; }

protected:
    int32_t TileDataSection() const override { return 1; }
    int32_t TileListSection() const override { return 2; }

private:
    TileSetBase m_tiles;
    CBdgTileSetReader m_tilesReader;
};

class BdgDataAccess2 : public BdgDataAccessBase {
public:
    BdgDataAccess2(FileCache* cache, bool readOnly);
    ~BdgDataAccess2() override;
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t GetSectionId(int32_t kind) const override;
    TileSet2& GetTileSet() { return m_tiles; }

protected:
    int32_t TileDataSection() const override { return 22; }
    int32_t TileListSection() const override { return 21; }

private:
    TileSet2 m_tiles;
    CTileSet2Reader m_tilesReader;
};
