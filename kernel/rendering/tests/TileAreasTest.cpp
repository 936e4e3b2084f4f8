/*
 * Builds tile byte buffers, some encoded from area records and some written out as bytes, and
 * checks what ParseTileAreas and FindBuildingBlock read from them. Parse gathers the records
 * handed to the callback and returns the result code separately, so a test can see both the error
 * and the records delivered before it. The parsed records point into the tile, which must stay
 * alive while their points are read.
 */
#include "kernel/rendering/renderer/TileAreas.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fixtures::AreaRecord;
using fixtures::EncodeArea;

// The callback appends a copy of each record, and the copy keeps the same pointer into the tile.
std::vector<CAreaRecord> Parse(const std::vector<uint8_t>& tile, int32_t* result,
                               const TileAreaContext& context = {}) {
    std::vector<CAreaRecord> out;
    *result = ParseTileAreas(tile.data(), tile.data() + tile.size(), context,
                             [&](CAreaRecord& record) { out.push_back(record); });
    return out;
}

TEST(TileAreas, RecordsCarryTheirFieldsAndPointIntoTheTile) {
    AreaRecord lake{.r = 2,
                    .s = 5,
                    .t = true,
                    .name = 0x01020304U,
                    .flags = 0x04,
                    .points = {{1, 2}, {30, 2}, {30, 40}}};
    AreaRecord river{.r = 0, .s = 7, .t = false, .points = {{0, 0}, {254, 254}}};
    std::vector<uint8_t> tile = EncodeArea(lake, 1);
    const std::vector<uint8_t> second = EncodeArea(river, 1);
    tile.insert(tile.end(), second.begin(), second.end());

    // Starts at a value other than 0, so the success checked below must have been written by the
    // parser.
    int32_t result = 1;
    const std::vector<CAreaRecord> records =
        Parse(tile, &result, TileAreaContext{.tileX = 2, .tileY = 3, .level = 3});
    ASSERT_EQ(result, 0);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].areaGroup, 2);
    EXPECT_EQ(records[0].areaType, 5);
    EXPECT_EQ(records[0].kind, 1);
    EXPECT_EQ(records[0].pointCount, 3);
    EXPECT_EQ(records[0].headerValue, 0x01020304);
    EXPECT_EQ(records[0].optionByte, kAreaOptionBuilding);
    EXPECT_EQ(records[0].shift, 4);
    // A tile spans 254 units and a shift of 4 multiplies by 16: x is (2 * 254 + 30) * 16 = 8608,
    // and y below is (3 * 254 + 40) * 16 = 12832.
    EXPECT_EQ(records[0].MapPoint(1).x, (2 * 254 + 30) * 16);
    EXPECT_EQ(records[0].MapPoint(2).y, (3 * 254 + 40) * 16);
    EXPECT_EQ(records[0].points, tile.data() + 7);
    // A line of area type 7 is drawn as a river.
    EXPECT_EQ(records[1].kind, 0);
    EXPECT_EQ(records[1].areaType, atRiver);
}

TEST(TileAreas, WideCountsAndLinearTypes) {
    // Seventy points exceed 63, the most a 6-bit count can hold, so this record needs the 16-bit
    // count.
    std::vector<fixtures::Point> many(70, fixtures::Point{3, 4});
    AreaRecord wood{.s = 9, .t = true, .points = many};
    int32_t result = 1;
    // The encoded tile is a temporary that is gone after this statement, so the checks may read
    // counts and types but not the points.
    std::vector<CAreaRecord> records = Parse(EncodeArea(wood, 1), &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].pointCount, 70);
    EXPECT_EQ(records[0].areaType, 9); // filled: keeps its type

    struct Case {
        uint8_t type;
        uint8_t drawnAs;
    };
    // Type 9, kept above when filled, becomes 33 as a line; type 8 has no substitute and passes
    // through.
    for (Case c : {Case{7, 32}, Case{9, 33}, Case{20, 34}, Case{21, 35}, Case{8, 8}}) {
        AreaRecord line{.s = c.type, .points = {{0, 0}, {1, 1}}};
        records = Parse(EncodeArea(line, 1), &result);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].areaType, c.drawnAs);
    }
}

TEST(TileAreas, RecordRunningPastTheTileEndsIt) {
    AreaRecord good{.s = 3, .t = true, .points = {{1, 1}, {2, 2}, {3, 1}}};
    const std::vector<uint8_t> first = EncodeArea(good, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> damaged;
    };
    AreaRecord overstated{.s = 3, .t = true, .points = {{1, 1}}, .declaredCount = 40000};
    AreaRecord sixBit{.s = 3, .t = true, .points = {{1, 1}, {2, 2}, {3, 1}}};
    // Three points take six bytes, so dropping the last byte leaves the count of 3 one byte short.
    std::vector<uint8_t> cut = EncodeArea(sixBit, 1);
    cut.pop_back();
    const std::vector<Case> cases = {
        {"16-bit count beyond the tile", EncodeArea(overstated, 1)},
        {"6-bit count beyond the tile", cut},
        {"count cut off", {0x03, 0x02, 0x05}},
        {"extended header cut off", {0x03, 0x07, 0x01, 0x02}},
        {"type byte alone", {0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> tile = first;
        tile.insert(tile.end(), c.damaged.begin(), c.damaged.end());
        int32_t result = 0;
        const std::vector<CAreaRecord> records = Parse(tile, &result);
        EXPECT_EQ(result, geoerr::CannotReadBuffer);
        // The intact record ahead of the damage is still delivered; the damaged one is not.
        EXPECT_EQ(records.size(), 1U);
    }
}

TEST(TileAreas, BuildingBlockIsTheFirstOfTypeZero) {
    struct Case {
        const char* name;
        std::vector<uint8_t> tile;
        int32_t result;
        std::vector<uint8_t> block;
    };
    // A block is a type byte, a size and that many bytes. In the first case 0x05 is skipped with
    // its two bytes, then 0x40 matches before the plain 0x00 block, giving 0xCC and not 0xDD.
    const std::vector<Case> cases = {
        {"after another block",
         {0x05, 0x02, 0xAA, 0xBB, 0x40, 0x01, 0xCC, 0x00, 0x01, 0xDD},
         0,
         {0xCC}}, // type 0x40 has type 0 in its low bits
        {"none", {0x05, 0x01, 0xAA}, 0, {}},
        {"empty tile", {}, 0, {}},
        {"block past the tile", {0x05, 0x09, 0xAA}, geoerr::CannotReadBuffer, {}},
        {"size cut off", {0x00, 0x80}, geoerr::CannotReadBuffer, {}},
        {"two-byte size", std::vector<uint8_t>(), 0, std::vector<uint8_t>(130, 0x11)},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Picks out the two-byte size case; the real empty tile expects an empty block and stays
        // empty.
        if (c.tile.empty() && !c.block.empty()) {
            // The high bit of 0x82 announces a second size byte: 2 + 1 * 128 = 130, the length of
            // the block.
            c.tile = {0x00, 0x82, 0x01};
            c.tile.insert(c.tile.end(), c.block.begin(), c.block.end());
        }
        std::span<const uint8_t> block;
        EXPECT_EQ(FindBuildingBlock(c.tile, block), c.result);
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), c.block);
    }
}

} // namespace
