#pragma once
// Map data and routing data files for the data access manager's tests, written by the
// system's own Create (".lv1") and by the routing data writer of testing/ (".rtg").

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/writers/RtgFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace managertest {

// A small ".lv1" with one tile holding `tileText`.
inline void WriteLv1(FileCache& cache, const WideString& path, uint32_t tile = 0x00050007,
                     const std::string& tileText = "tile bytes") {
    SCreateParams params;
    params.nTiles = 4;
    params.nTileDataBytes = 40;
    CDataAccess access(dataaccessflags::Writable, &cache);
    const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0102};
    ASSERT_EQ(access.Create(path, params, values), 0);
    ASSERT_EQ(access.Access(), 0);
    EXPECT_EQ(access.GetTileSet().InsertTile(tile,
                                             reinterpret_cast<const uint8_t*>(tileText.data()),
                                             static_cast<int32_t>(tileText.size())),
              0);
    EXPECT_EQ(access.Unaccess(), 0);
    EXPECT_EQ(access.Commit(), 0);
}

// A routing data file with one tile.
inline void WriteRtg(FileCache& cache, const WideString& path) {
    fixtures::RtgFileLayout layout;
    layout.categories = 2;
    layout.tiles = {{0x00010002, 1, std::string("ab"), 7, std::string("d")}};
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    ASSERT_TRUE(WriteSectionFile(cache, path, sections));
}

// A geocoding data file (use-case version 0x10000), with one tile when a record is given.
inline void WriteGcd(FileCache& cache, const WideString& path, uint32_t tile = 0,
                     const Bytes& record = {}) {
    SGcdCreateParams create;
    create.path = path;
    create.params.nTiles = 8;
    create.params.nTileDataBytes = 512;
    create.params.nPool0Bytes = 256;
    create.params.bReserveEmpty = 1;
    create.params.nGlobalDataBytes = 64;
    create.params.nGlobalAreas = 2;
    std::memcpy(create.metaBlock, "gcd identifier..", 16);
    const int32_t versions[4] = {0x10000, 0x10000, 0x100, 0x10000};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b) {
            create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
        }
    }
    CGcdDataAccess access(&cache, false);
    ASSERT_EQ(access.Create(create), 0);
    if (tile != 0) {
        ASSERT_EQ(access.Access(), 0);
        GcdHandlePtr handle;
        ASSERT_EQ(access.GetTileSet().Impl()->InsertTile(
                      tile, record.data(), static_cast<int32_t>(record.size()), handle),
                  0);
        access.Unaccess();
    }
    ASSERT_EQ(access.Commit(), 0);
    ASSERT_EQ(access.Close(), 0);
}

// An empty crossings file.
inline void WriteGcx(FileCache& cache, const WideString& path) {
    SCreateParams params;
    params.nTiles = 2;
    params.nTileDataBytes = 16;
    CGcxDataAccess access(&cache, dataaccessflags::Writable);
    const int32_t values[8] = {0, 0, 0, 0, 0, 0, 0, 0x30000};
    ASSERT_EQ(access.Create(path, params, values), 0);
    ASSERT_EQ(access.Commit(), 0);
    access.Close();
}

} // namespace managertest
