#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;

// Each reader walks only its own records of the block.
TEST(Lv1TileBlock, ReadersStayInTheirRanges) {
    const std::vector<uint8_t> areas = EncodeArea({.points = {{1, 1}, {2, 2}, {3, 3}}}, 1);
    const std::vector<uint8_t> lines = Join(
        {EncodeLineV1({.points = {{4, 4}, {5, 5}}}), EncodeLineV1({.points = {{6, 6}, {7, 7}}})});
    // A point record would also decode as a line record: the reader must not reach it.
    const std::vector<uint8_t> points = EncodePoint({.kind = 2, .nameWord = 0x0202, .column = 9});
    std::vector<uint8_t> block;
    AppendLE(block, 4 + areas.size(), 2);
    AppendLE(block, 4 + areas.size() + lines.size(), 2);
    block = Join({block, areas, lines, points});

    Lv1TileRanges ranges;
    ASSERT_EQ(SplitLv1TileBlock(block.data(), block.data() + block.size(), ranges), 0);
    CLineReader_v1 lineReader(nullptr, nullptr, 0);
    lineReader.SetTileData(ranges.lines, ranges.linesEnd);
    int32_t count = 0;
    for (int32_t result = lineReader.MoveFirst(); result == 0;
         result = lineReader.MoveNext(nullptr, nullptr)) {
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(lineReader.IsEOF());
    CAreaReaderImpl areaReader(nullptr, 1);
    areaReader.SetTileData(ranges.areas, ranges.areasEnd);
    ASSERT_EQ(areaReader.MoveFirst(), 0);
    EXPECT_EQ(areaReader.GetPointCount(), 3);
    EXPECT_EQ(areaReader.MoveNext(nullptr), geoerr::EndOfData);
    CPointReader_v0 pointReader(nullptr, false);
    pointReader.SetTileData(ranges.points, ranges.pointsEnd);
    ASSERT_EQ(pointReader.MoveFirst(), 0);
    EXPECT_EQ(pointReader.GetKind(), 2);
    EXPECT_EQ(pointReader.MoveNext(nullptr), geoerr::EndOfData);
}

TEST(Lv1TileBlock, OffsetsOutsideTheBlockAreRefused) {
    struct Case {
        std::vector<uint8_t> block;
        int32_t result;
    } cases[] = {
        {{4, 0, 4, 0}, 0},                         // an empty tile
        {{4, 0, 6, 0, 1, 2}, 0},                   // lines only
        {{4, 0, 4}, geoerr::BadTileData},          // shorter than the head
        {{3, 0, 4, 0}, geoerr::BadTileData},       // lines inside the head
        {{6, 0, 5, 0, 0, 0}, geoerr::BadTileData}, // points before lines
        {{4, 0, 9, 0, 0, 0}, geoerr::BadTileData}, // points past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.block));
        Lv1TileRanges ranges;
        EXPECT_EQ(SplitLv1TileBlock(c.block.data(), c.block.data() + c.block.size(), ranges),
                  c.result);
        if (c.result != 0) {
            EXPECT_EQ(ranges.lines, nullptr);
        }
    }
}
