#include "kernel/geoaccess/tiles/TileSetSortHelper.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

namespace {

TileSortInfo Record(uint16_t x, uint16_t y, uint32_t category = 0, int32_t size = 10,
                    uint32_t offset = 0) {
    return TileSortInfo{offset, size, x, y, category, 0};
}

TEST(TileSetSortHelper, KeyOrderOfEachMode) {
    struct Case {
        int32_t mode;
        TileSortInfo first;
        TileSortInfo second;
    };
    const Case cases[] = {
        // Z-values 1 and 2.
        {2, Record(1, 0), Record(0, 1)},
        // Blocks of 16 columns decide before the rows.
        {1, Record(15, 20), Record(16, 0)},
        // Inside one block: block row, then x, then y.
        {1, Record(3, 1), Record(2, 16)},
        {1, Record(2, 5), Record(3, 1)},
        // Plain order: x, then y.
        {0, Record(0, 9), Record(1, 0)},
        // The category group comes first in every mode.
        {2, Record(9, 9, 0), Record(0, 0, 1)},
        {1, Record(9, 9, 0), Record(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TileSetSortHelper helper;
        helper.SetMode(c.mode);
        EXPECT_TRUE(helper.Before(c.first, c.second));
        EXPECT_FALSE(helper.Before(c.second, c.first));
    }
}

TEST(TileSetSortHelper, CategoryGroupsFromTheRangeList) {
    TileSetSortHelper helper;
    EXPECT_EQ(helper.Group(5), 5u);
    helper.SetCategoryRanges({0, 3, 4, 9});
    EXPECT_EQ(helper.Group(5), 1u);
    EXPECT_EQ(helper.Group(0), 0u);
    EXPECT_EQ(helper.Group(12), 2147483647u);
    // An incomplete pair counts as none.
    helper.SetCategoryRanges({4});
    EXPECT_EQ(helper.Group(5), 5u);
}

TEST(TileSetSortHelper, InsertIntoAnEmptyHelperGivesZeroInEveryMode) {
    for (int32_t mode : {0, 1, 2, 7}) {
        TileSetSortHelper helper;
        helper.SetMode(mode);
        ASSERT_EQ(helper.Reserve(4), 0);
        uint32_t offset = 99;
        EXPECT_EQ(helper.Insert(Record(3, 3), offset), 0);
        EXPECT_EQ(offset, 0u);
    }
}

TEST(TileSetSortHelper, InsertPlacesByKeyAndMovesTheLaterRecords) {
    TileSetSortHelper helper;
    ASSERT_EQ(helper.Reserve(4), 0);
    uint32_t offset = 0;
    ASSERT_EQ(helper.Insert(Record(0, 1, 0, 10), offset), 0); // Z 2
    ASSERT_EQ(helper.Insert(Record(1, 1, 0, 6), offset), 0);  // Z 3, behind
    EXPECT_EQ(offset, 10u);
    ASSERT_EQ(helper.Insert(Record(1, 0, 0, 4), offset), 0); // Z 1, in front
    EXPECT_EQ(offset, 0u);
    ASSERT_EQ(helper.Count(), 3u);
    EXPECT_EQ(helper.At(1).offset, 4u);
    EXPECT_EQ(helper.At(2).offset, 14u);

    // Modes other than 1 and 2 append.
    TileSetSortHelper plain;
    plain.SetMode(5);
    ASSERT_EQ(plain.Reserve(2), 0);
    ASSERT_EQ(plain.Insert(Record(9, 9, 0, 8), offset), 0);
    ASSERT_EQ(plain.Insert(Record(0, 0, 0, 3), offset), 0);
    EXPECT_EQ(offset, 8u);
}

TEST(TileSetSortHelper, ResizeAndRemoveMoveTheLaterOffsets) {
    TileSetSortHelper helper;
    ASSERT_EQ(helper.Reserve(3), 0);
    uint32_t offset = 0;
    ASSERT_EQ(helper.Insert(Record(1, 0, 0, 10), offset), 0);
    ASSERT_EQ(helper.Insert(Record(0, 1, 0, 5), offset), 0);
    ASSERT_EQ(helper.Insert(Record(1, 1, 0, 7), offset), 0);
    ASSERT_EQ(helper.At(1).offset, 10u);
    ASSERT_EQ(helper.At(2).offset, 15u);

    EXPECT_EQ(helper.Resize(Record(1, 0, 0, 14)), 0);
    EXPECT_EQ(helper.At(1).offset, 14u);
    EXPECT_EQ(helper.At(2).offset, 19u);
    EXPECT_EQ(helper.Remove(Record(1, 0)), 0);
    EXPECT_EQ(helper.Count(), 2u);
    EXPECT_EQ(helper.At(0).offset, 0u);
    EXPECT_EQ(helper.At(1).offset, 5u);

    EXPECT_EQ(helper.Resize(Record(40, 40)), geoerr::NotFound);
    EXPECT_EQ(helper.Remove(Record(40, 40)), geoerr::NotFound);
}

// In the modes that append new records at the end, the data is not in key order: a record to
// resize or remove is the one at its offset, so the offsets behind it stay right and the next
// record is placed at the real end of the data.
TEST(TileSetSortHelper, AppendingModesFindTheRecordAtItsOffset) {
    TileSetSortHelper helper;
    helper.SetMode(0);
    ASSERT_EQ(helper.Reserve(3), 0);
    helper.Add(Record(5, 5, 0, 10, 0));
    helper.Add(Record(1, 0, 0, 10, 10)); // appended after a larger key
    EXPECT_EQ(helper.Resize(Record(5, 5, 0, 14, 0)), 0);
    EXPECT_EQ(helper.At(1).offset, 14u);
    uint32_t offset = 0;
    ASSERT_EQ(helper.Insert(Record(7, 7, 0, 10), offset), 0);
    EXPECT_EQ(offset, 24u);
    EXPECT_EQ(helper.Remove(Record(1, 0, 0, 10, 14)), 0);
    ASSERT_EQ(helper.Count(), 2u);
    EXPECT_EQ(helper.At(1).offset, 14u);
    EXPECT_EQ(helper.At(1).x, 7);
}

TEST(TileSetSortHelper, AddedRecordsAreSortedByOffsetBeforeTheNextInsert) {
    TileSetSortHelper helper;
    ASSERT_EQ(helper.Reserve(3), 0);
    // Offset 50 holds the tile with the larger key, as an owner lays its data out.
    helper.Add(Record(1, 1, 0, 6, 50));
    helper.Add(Record(1, 0, 0, 40, 10));
    uint32_t offset = 0;
    ASSERT_EQ(helper.Insert(Record(0, 1, 0, 4), offset), 0); // between the two keys
    EXPECT_EQ(offset, 50u);
    EXPECT_EQ(helper.At(0).offset, 10u);
    EXPECT_EQ(helper.At(1).offset, 50u);
    EXPECT_EQ(helper.At(2).offset, 54u);
}

} // namespace
