#include "kernel/geoaccess/GeoAccessSource.h"
#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/FileCache.h"
#include "kernel/geoaccess/GcdDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/ManagerTestSupport.h"

#include <gtest/gtest.h>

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
