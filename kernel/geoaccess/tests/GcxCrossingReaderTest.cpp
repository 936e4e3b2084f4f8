/*
 * Encodes two crossing records, walks them with the reader, and checks how it ends on complete,
 * cut-off and reversed buffers.
 */
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GcxCrossingReader, RecordsThenEndOfTile) {
    const std::vector<uint8_t> two =
        fixtures::EncodeCrossings({{3, 4, 7, 0xFFFF}, {250, 1, 0x0102, 9}});
    // A record has 6 bytes: column, row and two line numbers, low byte first, so 0x0102 is stored
    // as 2, 1.
    EXPECT_EQ(two, (std::vector<uint8_t>{3, 4, 7, 0, 0xFF, 0xFF, 250, 1, 2, 1, 9, 0}));
    std::vector<uint8_t> eight(two.begin(), two.begin() + 8);
    CGcxCrossingReader_v0 reader;
    EXPECT_TRUE(reader.IsEOF());
    ASSERT_EQ(reader.SetTileData(two.data(), two.data() + two.size(), 5, -6), 0);
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetIndex(), 0);
    // The offsets come back as stored; the 5 and -6 given to SetTileData are not added.
    EXPECT_EQ(reader.GetColumnOffset(), 3);
    EXPECT_EQ(reader.GetRowOffset(), 4);
    EXPECT_EQ(reader.GetFirstLine(), 7);
    EXPECT_EQ(reader.GetSecondLine(), CGcxCrossingReader::kNoLine);
    ASSERT_EQ(reader.MoveNext(), 0);
    EXPECT_EQ(reader.GetIndex(), 1);
    EXPECT_EQ(reader.GetFirstLine(), 0x0102);
    EXPECT_EQ(reader.MoveNext(), geoerr::EndOfData);
    EXPECT_EQ(reader.GetIndex(), -1);
    EXPECT_TRUE(reader.IsEOF());

    // Eight bytes hold one record and 2 left over, which MoveNext must not read as a second one.
    ASSERT_EQ(reader.SetTileData(eight.data(), eight.data() + eight.size(), 0, 0), 0);
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.MoveNext(), geoerr::EndOfData);
    EXPECT_TRUE(reader.IsEOF());

    // An end before the begin is refused and leaves the reader empty.
    EXPECT_EQ(reader.SetTileData(two.data() + 1, two.data(), 0, 0), geoerr::CannotReadBuffer);
    EXPECT_TRUE(reader.IsEOF());
    EXPECT_EQ(reader.MoveFirst(), geoerr::EndOfData);
}
