#pragma once
// Map data and routing data files for the data access manager's tests, written by the
// system's own Create (".lv1") and by the routing data writer of testing/ (".rtg").

#include "kernel/geoaccess/DataAccess.h"
#include "kernel/geoaccess/tests/DataAccessTestSupport.h"
#include "testing/RtgFileWriter.h"

#include <gtest/gtest.h>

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

} // namespace managertest
