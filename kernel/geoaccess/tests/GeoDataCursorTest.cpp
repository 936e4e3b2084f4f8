#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t kTile = 0x00050007;

class GeoDataCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        managertest::WriteLv1(*m_cache, Wide(m_tree / "a.lv1"), kTile, "tile bytes");
        m_access = std::make_unique<CDataAccess>(0, m_cache.get());
        ASSERT_EQ(m_access->Open(Wide(m_tree / "a.lv1")), 0);
    }
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<CDataAccess> m_access;
};

TEST_F(GeoDataCursorTest, LocksTheTileWhileSetAndClosesOnce) {
    GeoDataCursor cursor;
    EXPECT_EQ(cursor.Close(), 0); // closed: nothing happens
    ASSERT_EQ(cursor.Set(m_access.get(), &m_access->GetTileSet()), 0);
    EXPECT_EQ(cursor.MoveToTile(kTile + 1), geoerr::NoSuchTile);
    ASSERT_EQ(cursor.MoveToTile(kTile), 0);
    const TileDataLock& lock = cursor.Lock();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lock.Begin()), lock.End() - lock.Begin()),
              "tile bytes");
    cursor.SetReader(m_access->CreateLineReader());
    EXPECT_TRUE(cursor.HasReader());
    EXPECT_EQ(cursor.HandleAddress(), &cursor.Handle());
    EXPECT_EQ(cursor.Close(), 0);
    EXPECT_FALSE(cursor.HasReader());
    EXPECT_EQ(cursor.Lock().Begin(), nullptr);
    EXPECT_EQ(cursor.Close(), 0);
    EXPECT_EQ(cursor.MoveToTile(kTile), geoerr::NotOpen);
}

TEST(LineEndNodesTest, EndsCarryTheNodeNumbers) {
    const std::vector<uint8_t> tile = fixtures::EncodeLineV1(
        {.startMarker = 5, .points = {{1, 2}, {3, 4}, {200, 100}}, .endMarker = 9});
    CLineReader_v1 reader(nullptr, nullptr, 0);
    reader.SetTileData(tile.data(), tile.data() + tile.size());
    ASSERT_EQ(reader.MoveFirst(), 0);
    XYNOffset first;
    XYNOffset last;
    ASSERT_EQ(GetLineEndNodes(reader, first, last), 0);
    EXPECT_EQ(first, XYNOffset(1, 2, 5));
    EXPECT_EQ(last, XYNOffset(200, 100, 9));
}

} // namespace
