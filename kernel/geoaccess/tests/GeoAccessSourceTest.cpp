#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "testing/ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class GeoAccessSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }
    FileCache& Cache() { return *m_manager->GetFileCache(); }
    void WriteSet(const std::string& base, bool lv1, bool gcd, bool gcx) {
        if (lv1) {
            managertest::WriteLv1(Cache(), Path(base + ".lv1"));
        }
        if (gcd) {
            managertest::WriteGcd(Cache(), Path(base + ".gcd"));
        }
        if (gcx) {
            managertest::WriteGcx(Cache(), Path(base + ".gcx"));
        }
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
};

TEST_F(GeoAccessSourceTest, ResultNamesTheMissingFile) {
    struct Case {
        bool lv1, gcd, gcx;
        int32_t result;
        bool open;
        int32_t files;
    };
    const Case cases[] = {{true, true, true, 0, true, 3},
                          {true, true, false, geoerr::CannotOpenGcx, true, 2},
                          {false, true, false, geoerr::CannotOpenLv1, false, 1},
                          {true, false, true, geoerr::CannotOpenGcd, false, 2},
                          {false, false, false, geoerr::CannotOpenLv1, false, 0}};
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string base = "set" + std::to_string(n++);
        WriteSet(base, c.lv1, c.gcd, c.gcx);
        GeoAccessSource source(m_manager.get());
        EXPECT_EQ(source.Open(Path(base)), c.result);
        EXPECT_EQ(source.IsOpen(), c.open);
        EXPECT_EQ(Cache().GetStatistic(FileCache::kStatFilesInUse), c.files);
        EXPECT_EQ(source.Close(), 0);
        EXPECT_EQ(Cache().GetStatistic(FileCache::kStatFilesInUse), 0);
        EXPECT_EQ(m_manager->DataEntryCount() + m_manager->GcdEntryCount(), 0);
    }
}

TEST_F(GeoAccessSourceTest, AccessDoesNotNest) {
    WriteSet("de", true, true, true);
    GeoAccessSource source(m_manager.get());
    ASSERT_EQ(source.Open(Path("de")), 0);
    EXPECT_EQ(source.Access(), 0);
    EXPECT_EQ(source.Access(), 0);
    EXPECT_EQ(source.Unaccess(), 0);
    EXPECT_FALSE(source.IsAccessed());
    EXPECT_EQ(source.Access(), 0);
    // Reopening ends the bracket and gives the objects back before taking them again.
    EXPECT_EQ(source.Open(Path("de")), 0);
    EXPECT_FALSE(source.IsAccessed());
    EXPECT_EQ(m_manager->DataEntryCount(), 1);
}

TEST_F(GeoAccessSourceTest, SourcesShareTheManagersObjects) {
    WriteSet("de", true, true, false);
    GeoAccessSource first(m_manager.get());
    GeoAccessSource second(m_manager.get());
    EXPECT_EQ(first.Open(Path("de")), geoerr::CannotOpenGcx);
    EXPECT_EQ(second.Open(Path("de")), geoerr::CannotOpenGcx);
    EXPECT_EQ(first.GetDataAccess(), second.GetDataAccess());
    EXPECT_EQ(first.GetGcdDataAccess(), second.GetGcdDataAccess());
    first.Close();
    EXPECT_TRUE(second.IsOpen());
}

// Two sources on one data set bracket the shared geocoding object independently: once both
// have ended their access, none of its parts is left accessed, in either order of ending.
TEST_F(GeoAccessSourceTest, SharedGeocodingObjectIsReleasedByTheLastUnaccess) {
    WriteSet("de", true, true, true);
    for (const bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst);
        GeoAccessSource first(m_manager.get());
        GeoAccessSource second(m_manager.get());
        ASSERT_EQ(first.Open(Path("de")), 0);
        ASSERT_EQ(second.Open(Path("de")), 0);
        CGcdDataAccess* gcd = first.GetGcdDataAccess();
        ASSERT_EQ(gcd, second.GetGcdDataAccess());
        ASSERT_EQ(first.Access(), 0);
        ASSERT_EQ(second.Access(), 0);
        EXPECT_TRUE(gcd->GetStringPool().IsAccessed());
        (firstEndsFirst ? first : second).Unaccess();
        EXPECT_TRUE(gcd->GetStringPool().IsAccessed()) << "the other source still reads";
        (firstEndsFirst ? second : first).Unaccess();
        EXPECT_FALSE(gcd->GetStringPool().IsAccessed());
        EXPECT_EQ(Cache().GetStatistic(FileCache::kStatLockedSlots), 0);
    }
}

TEST_F(GeoAccessSourceTest, PreloadReadsTheGeocodingTilesAndStaysAccessed) {
    WriteSet("de", true, false, true);
    // Sections 0, 1 and 2 of the tile hold "a", "b" and "c".
    managertest::WriteGcd(Cache(), Path("de.gcd"), 0x00030004, Bytes{5, 0, 6, 0, 'a', 'b', 'c'});
    GeoAccessSource source(m_manager.get());
    ASSERT_EQ(source.Open(Path("de")), 0);
    EXPECT_EQ(source.Preload(), 0);
    EXPECT_TRUE(source.IsAccessed());
    // The whole-grid area reaches the tile.
    PreloadArea area;
    area.Reset();
    area.Add(0, 32768, 32768, 32767);
    GcdHandlePtr handle;
    GcdTileSetImpl* tiles = source.GetGcdDataAccess()->GetTileSet().Impl();
    ASSERT_TRUE(tiles->MoveFirst(handle, static_cast<uint16_t>(area.minX),
                                 static_cast<uint16_t>(area.maxY), static_cast<uint16_t>(area.maxX),
                                 static_cast<uint16_t>(area.minY)));
    EXPECT_EQ(handle->tile, 0x00030004u);
    EXPECT_EQ(source.Unaccess(), 0);
}

// Every tile set version takes the preload request: versions 1 and 2 mark their tile list and
// tile data in the job, version 0 marks nothing; the job leaves no buffer locked.
TEST_F(GeoAccessSourceTest, PreloadRunsThroughTheTileSetOfEveryVersion) {
    const struct {
        int32_t useCase; // tile set versions 0, 1 and 2
        int32_t blocks;  // the one 32 KB block that holds the tile list and the tile
    } cases[] = {{0x10000, 0}, {0x20000, 1}, {0x30100, 1}};
    int32_t n = 0;
    for (const auto& c : cases) {
        const int32_t useCase = c.useCase;
        SCOPED_TRACE(useCase);
        const std::string base = "v" + std::to_string(n++);
        WriteSet(base, true, false, false);
        SGcdCreateParams create;
        create.path = Path(base + ".gcd");
        create.params.nTiles = 8;
        create.params.nTileDataBytes = 512;
        create.params.nPool0Bytes = 256;
        create.params.bReserveEmpty = 1;
        create.params.nGlobalDataBytes = 64;
        create.params.nGlobalAreas = 2;
        std::memcpy(create.metaBlock, "gcd identifier..", 16);
        const int32_t versions[4] = {0x10000, 0x10000, 0x100, useCase};
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 4; ++b) {
                create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
            }
        }
        {
            CGcdDataAccess access(&Cache(), false);
            ASSERT_EQ(access.Create(create), 0);
            ASSERT_EQ(access.Access(), 0);
            GcdHandlePtr handle;
            const Bytes record{5, 0, 6, 0, 'a', 'b', 'c'};
            ASSERT_EQ(access.GetTileSet().Impl()->InsertTile(
                          0x00030004, record.data(), static_cast<int32_t>(record.size()), handle),
                      0);
            access.Unaccess();
            ASSERT_EQ(access.Commit(), 0);
            ASSERT_EQ(access.Close(), 0);
        }
        GeoAccessSource source(m_manager.get());
        ASSERT_EQ(source.Open(Path(base)), geoerr::CannotOpenGcx);
        EXPECT_EQ(source.Preload(), 0);
        // The request the source makes, given to the tile set directly: the blocks it marks.
        SPreloadRequest request;
        request.entries[0] = {0, 32768, 32768, 32767, 0, nullptr, 0};
        request.used = 1;
        request.rect[0] = 1;
        request.rect[1] = 65535;
        request.rect[2] = 65535;
        request.rect[3] = 1;
        request.area = 1;
        CPreloadJob job(&Cache());
        source.GetGcdDataAccess()->GetTileSet().Impl()->Preload(
            job, request, TileSetBase::kPreloadTileList | TileSetBase::kPreloadTileData);
        EXPECT_EQ(job.Execute(0), c.blocks);
        EXPECT_TRUE(source.IsAccessed());
        EXPECT_EQ(source.Unaccess(), 0);
        EXPECT_EQ(Cache().GetStatistic(FileCache::kStatLockedSlots), 0);
    }
}

TEST(PreloadAreaTest, TwentyCirclesAtMost) {
    PreloadArea area;
    area.Reset();
    EXPECT_FALSE(area.nonEmpty);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(area.Add(0, static_cast<uint16_t>(100 + i), 200, 10));
    }
    EXPECT_FALSE(area.Add(0, 5000, 5000, 10));
    EXPECT_EQ(area.count, 20);
    EXPECT_EQ(area.minX, 90);
    EXPECT_EQ(area.maxX, 129);
    EXPECT_EQ(area.minY, 190);
    EXPECT_EQ(area.maxY, 210);
    area.Reset();
    EXPECT_EQ(area.count, 0);
    EXPECT_EQ(area.minX, INT_MAX);
    EXPECT_EQ(area.maxY, INT_MIN);
}

} // namespace
