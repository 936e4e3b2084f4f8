#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

// A table whose tile k holds the one byte 'a' + k.
class TileWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    ~TileWalkTest() override { Close(); }

    void Open(const std::vector<uint32_t>& tiles, size_t listPadding = 0) {
        Close();
        Bytes list(listPadding, 0xEE);
        Bytes data;
        for (size_t i = 0; i < tiles.size(); ++i) {
            fixtures::AppendLE(list, tiles[i], 4);
            fixtures::AppendLE(list, static_cast<uint32_t>(i), 4);
            data.push_back(static_cast<uint8_t>('a' + i % 26));
        }
        fixtures::AppendLE(list, 0, 4);
        fixtures::AppendLE(list, static_cast<uint32_t>(tiles.size()), 4);
        // Section 1 pads the list's start so that it can straddle a page boundary.
        const WideString path = Wide(m_tree / "tiles.bin");
        ASSERT_TRUE(WriteSectionFile(*m_cache, path, {{1, data}, {2, list}}));
        m_frame = std::make_unique<FileFrame>(true, m_cache.get());
        ASSERT_EQ(m_frame->Open(path), 0);
        m_table = std::make_unique<TileSetBase>(m_cache.get(), false);
        const int32_t listBegin = m_frame->GetSectionOffset(2) + static_cast<int32_t>(listPadding);
        ASSERT_EQ(m_table->AssignSection(readerkind::TileTable, m_frame->GetFileId(), listBegin,
                                         m_frame->GetSectionEnd(2)),
                  0);
        ASSERT_EQ(m_table->AssignSection(readerkind::TileData, m_frame->GetFileId(),
                                         m_frame->GetSectionOffset(1), m_frame->GetSectionEnd(1)),
                  0);
        ASSERT_EQ(m_table->Finalize(), 0);
        ASSERT_EQ(m_table->Access(), 0);
    }
    void Close() {
        if (m_table) {
            m_table->Unaccess();
            m_table->Release();
        }
        m_table.reset();
        m_frame.reset();
    }
    std::vector<uint32_t> Walk(uint16_t minColumn, uint16_t maxRow, uint16_t maxColumn,
                               uint16_t minRow) {
        std::vector<uint32_t> seen;
        TileRangeWalk walk(m_table.get(), minColumn, maxRow, maxColumn, minRow);
        for (bool on = walk.First(); on; on = walk.Next()) {
            seen.push_back(walk.Tile());
        }
        return seen;
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<TileSetBase> m_table;
};

TEST_F(TileWalkTest, LookupBetweenAboveAndBelowTheTiles) {
    Open({Tile(3, 9), Tile(3, 11), Tile(4, 10)});
    EXPECT_EQ(m_table->TileNumberAt(m_table->FindTile(Tile(3, 10))), Tile(3, 11));
    EXPECT_EQ(m_table->FindTile(Tile(4, 11)), m_table->EndPosition());
    EXPECT_EQ(m_table->FindTile(0), 0);
    EXPECT_EQ(m_table->TileNumberAt(m_table->EndPosition()), 0u);
}

TEST_F(TileWalkTest, RangeWalkVisitsOnlyTilesInsideTheRange) {
    Open({Tile(3, 9), Tile(3, 11), Tile(3, 13), Tile(4, 10), Tile(5, 10)});
    EXPECT_EQ(Walk(3, 12, 4, 10), (std::vector<uint32_t>{Tile(3, 11), Tile(4, 10)}));
    EXPECT_EQ(Walk(6, 20, 9, 0), std::vector<uint32_t>{});
    EXPECT_EQ(Walk(3, 10, 5, 10), (std::vector<uint32_t>{Tile(4, 10), Tile(5, 10)}));
    EXPECT_EQ(Walk(0, 0xFFFF, 0xFFFF, 0).size(), 5u);
}

TEST_F(TileWalkTest, NeighbourStepsFindOnlyExistingTiles) {
    Open({Tile(3, 9), Tile(3, 10), Tile(4, 10), Tile(0x7FFE, 1), Tile(0x7FFF, 1)});
    int32_t position = m_table->FindTile(Tile(3, 10));
    EXPECT_TRUE(StepToNeighbour(*m_table, position, tilestep::kEast));
    EXPECT_EQ(m_table->TileNumberAt(position), Tile(4, 10));
    EXPECT_FALSE(StepToNeighbour(*m_table, position, tilestep::kNorthWest)); // (3, 11)
    position = m_table->FindTile(Tile(3, 10));
    EXPECT_TRUE(StepToNeighbour(*m_table, position, tilestep::kSouth));
    EXPECT_EQ(m_table->TileNumberAt(position), Tile(3, 9));

    position = m_table->FindTile(Tile(0x7FFE, 1));
    EXPECT_TRUE(StepToNeighbour(*m_table, position, tilestep::kEast));
    EXPECT_EQ(m_table->TileNumberAt(position), Tile(0x7FFF, 1));
    Open({Tile(0x7FFE, 1), Tile(0x7FFF, 2)});
    position = m_table->FindTile(Tile(0x7FFE, 1));
    EXPECT_FALSE(StepToNeighbour(*m_table, position, tilestep::kEast));
    EXPECT_FALSE(StepToNeighbour(*m_table, position, tilestep::kEast)); // from the end
    EXPECT_EQ(position, m_table->EndPosition());
}

TEST_F(TileWalkTest, HandleOnAMissingTileHasNoEntry) {
    Open({Tile(3, 9), Tile(3, 11)});
    TileHandle missing(m_table.get(), Tile(3, 10));
    EXPECT_FALSE(missing.HasEntry());
    EXPECT_EQ(m_table->TileNumberAt(missing.Position()), 0u);
    TileDataLock noData(missing);
    EXPECT_NE(noData.Lock(), 0);
    EXPECT_EQ(noData.Unlock(), geoerr::CachePointerNotLocked);
    EXPECT_FALSE(TileHandle(nullptr, Tile(3, 9)).HasEntry());

    TileHandle handle(m_table.get(), Tile(3, 9));
    ASSERT_TRUE(handle.HasEntry());
    EXPECT_TRUE(handle.StepNorth() == false);
    EXPECT_TRUE(handle.MoveToTile(Tile(3, 11)));
    TileDataLock lock(handle);
    ASSERT_EQ(lock.Lock(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lock.Begin()), lock.End() - lock.Begin()),
              "b");
    EXPECT_EQ(lock.Unlock(), 0);
    EXPECT_EQ(lock.Unlock(), geoerr::CachePointerNotLocked);
    EXPECT_EQ(lock.Lock(), 0); // the destructor gives this one back
}

// 600 tiles make a list of 4808 bytes over two pages of 4096; the entry that starts at 4088
// is cut by the boundary.
TEST_F(TileWalkTest, SteppingAcrossAPageReachesTheNextWindow) {
    std::vector<uint32_t> tiles;
    for (uint32_t i = 0; i < 600; ++i) {
        tiles.push_back(Tile(1 + i / 100, i % 100));
    }
    Open(tiles);
    ASSERT_GE(m_table->PageCount(), 2u);
    int32_t position = 0;
    uint32_t previous = m_table->TileNumberAt(position);
    int32_t steps = 0;
    while (m_table->NextElement(position) == 0 && position < m_table->EndPosition()) {
        const uint32_t tile = m_table->TileNumberAt(position);
        ASSERT_EQ(tile, tiles[static_cast<size_t>(position)]) << position;
        ASSERT_GT(tile, previous);
        previous = tile;
        ++steps;
    }
    EXPECT_EQ(steps, 599);
    EXPECT_EQ(m_table->NextElement(position), geoerr::NoSuchElement);
    EXPECT_EQ(Walk(3, 99, 4, 50).size(), 100u);
}

TEST(TileWalkHelpersTest, GridPointsAndSubRecords) {
    const TilePoint source[] = {{10, 20}, {0, 253}};
    TilePoint grid[2];
    TileCoordsToAbsolute(Tile(3, 2), source, grid, 2);
    EXPECT_EQ(grid[0].x, 772);
    EXPECT_EQ(grid[0].y, 528);
    EXPECT_EQ(grid[1].x, 762);
    EXPECT_EQ(grid[1].y, 761);

    // Three entries: a table of two end offsets {7, 9}, then "abc", "de", "f".
    const uint8_t block[] = {7, 0, 9, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    const uint8_t* end = block + sizeof(block);
    EXPECT_EQ(GetSubRecord(block, end, 0, 3), block + 4);
    EXPECT_EQ(GetSubRecord(block, end, 1, 3), block + 7);
    EXPECT_EQ(GetSubRecord(block, end, 2, 3), block + 9);
    EXPECT_EQ(GetSubRecord(block, end, 3, 3), nullptr);
    const uint8_t bad[] = {200, 0, 'a'};
    EXPECT_EQ(GetSubRecord(bad, bad + sizeof(bad), 1, 2), nullptr);
}

} // namespace
