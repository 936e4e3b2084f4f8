/*
 * Checks two compact identifiers: UniqueGeoID, which places a grid offset inside a tile, and the
 * 64-bit ObjectHandle. Tile builds the tile numbers, and the tests compare positions, text, sort
 * order and packed fields with fixed values. Ids are also parsed back from their own text, and
 * handle fields are read back out of the handle.
 */
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/access/ObjectHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Column in the upper 16 bits, row in the lower 16: Tile(3, 5) is 0x00030005. A row above 0xFFFF
// would spill into the column.
uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

TEST(UniqueGeoIDTest, GridPositionAndNormalisation) {
    int32_t x = 0;
    int32_t y = 0;
    // A tile spans 254 grid steps: x = 3 * 254 + 10 = 772 and y = 5 * 254 + 20 = 1290.
    UniqueGeoID(1, Tile(3, 5), 10, 20, 0).GetXY(x, y);
    EXPECT_EQ(x, 772);
    EXPECT_EQ(y, 1290);

    struct Case {
        uint8_t x, y;
        uint32_t tile;
        int32_t code;
    };
    // Offset 254 is the same place as offset 0 of the next tile. The code tells which part moved:
    // 1 column, 2 both, 3 row, 0 neither.
    for (const Case& c : {Case{254, 3, Tile(4, 5), 1}, Case{254, 254, Tile(4, 6), 2},
                          Case{7, 254, Tile(3, 6), 3}, Case{7, 3, Tile(3, 5), 0}}) {
        UniqueGeoID id(1, Tile(3, 5), c.x, c.y, 9);
        int32_t code = -1;
        id.Normalize(&code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(uint32_t{id.tileNumber}, c.tile);
        EXPECT_EQ(id.offset, XYNOffset(c.x == 254 ? 0 : c.x, c.y == 254 ? 0 : c.y, 9));
    }

    const UniqueGeoID edge(1, Tile(3, 5), 254, 3, 0);
    const UniqueGeoID next(1, Tile(4, 5), 0, 3, 0);
    EXPECT_NE(edge, next);
    EXPECT_TRUE(edge.EqualsNormalized(next));
    EXPECT_FALSE(edge.EqualsNormalized(UniqueGeoID(2, Tile(4, 5), 0, 3, 0)));
}

TEST(UniqueGeoIDTest, TextFormReadsBack) {
    const UniqueGeoID id(2, 65537, 1, 2, 3);
    EXPECT_EQ(id.ToString(), "(2;65537;1;2;3)");
    UniqueGeoID read;
    EXPECT_TRUE(read.FromString(id.ToString()));
    EXPECT_EQ(read, id);
    // The level is held as 16 unsigned bits, so -1 prints as 65535, while the tile number prints
    // as signed.
    EXPECT_EQ(UniqueGeoID(-1, 0x80000000u, 0, 0, 255).ToString(), "(65535;-2147483648;0;0;255)");

    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"2;65537;1;2;3", false}, Case{"(2;65537;1;2)", false}, Case{"(2;;1;2;3)", false},
          Case{"(2;x;1;2;3)", false}, Case{"(65535;-2147483648;0;0;255)", true}}) {
        UniqueGeoID parsed(7, 7, 7, 7, 7);
        EXPECT_EQ(parsed.FromString(c.text), c.valid) << c.text;
    }
    // A failed parse is not rolled back: the empty tile field becomes 0 and the fields after it
    // are still stored.
    UniqueGeoID partial;
    EXPECT_FALSE(partial.FromString("(2;;1;2;3)"));
    EXPECT_EQ(partial, UniqueGeoID(2, 0, 1, 2, 3));
}

TEST(UniqueGeoIDTest, SortPutsBit31Last) {
    std::vector<UniqueGeoID> ids = {
        UniqueGeoID(1, 0x80000000u, 0, 0, 0), UniqueGeoID(1, 0x7FFFFFFFu, 0, 0, 0),
        UniqueGeoID(-1, 5, 0, 0, 0), UniqueGeoID(1, 5, 2, 0, 0), UniqueGeoID(1, 5, 1, 9, 9)};
    // The tile number decides first, then the level, then the offset: ids[2] follows ids[1]
    // although its offset is smaller.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids[0], UniqueGeoID(1, 5, 1, 9, 9));
    EXPECT_EQ(ids[1], UniqueGeoID(1, 5, 2, 0, 0));
    EXPECT_EQ(ids[2], UniqueGeoID(-1, 5, 0, 0, 0)); // level compared unsigned
    EXPECT_EQ(ids[4], UniqueGeoID(1, 0x80000000u, 0, 0, 0));
}

TEST(UniqueGeoIDTest, RoundingTakesHalvesAwayFromZero) {
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.49), 2);
    EXPECT_EQ(RoundHalfAway(-0.4), 0);
}

TEST(ObjectHandleTest, FieldsAndRefusals) {
    // From bit 0 upwards: 6 bits name part, 16 data set, 12 index, 15 row, 15 column. A name part
    // of -1 is stored as 63 and read back as 255.
    const ObjectHandle handle = MakeObjectHandle(Tile(1, 2), 3, 4, -1);
    EXPECT_EQ(handle, 63u | 4u << 6 | uint64_t{3} << 22 | uint64_t{2} << 34 | uint64_t{1} << 49);
    EXPECT_EQ(GetHandleTile(handle), Tile(1, 2));
    EXPECT_EQ(GetHandleIndex(handle), 3);
    EXPECT_EQ(GetHandleDataSetId(handle), 4);
    EXPECT_EQ(GetHandleNamePart(handle), 255);
    EXPECT_EQ(GetHandleNamePart(MakeObjectHandle(Tile(1, 2), 3, 4, 5)), 5);
    const ObjectHandle top = MakeObjectHandle(Tile(0x7FFF, 0x7FFF), 4095, 0xFFFE, 62);
    EXPECT_EQ(GetHandleTile(top), Tile(0x7FFF, 0x7FFF));
    EXPECT_EQ(GetHandleIndex(top), 4095);

    // Each call puts one field just past its limit and gets 0. Name part 63 is refused because
    // that pattern already stands for -1.
    EXPECT_EQ(MakeObjectHandle(Tile(0x8000, 2), 3, 4, 0), 0u);
    EXPECT_EQ(MakeObjectHandle(Tile(1, 0x8000), 3, 4, 0), 0u);
    EXPECT_EQ(MakeObjectHandle(Tile(1, 2), 4096, 4, 0), 0u);
    EXPECT_EQ(MakeObjectHandle(Tile(1, 2), 3, 0xFFFF, 0), 0u);
    EXPECT_EQ(MakeObjectHandle(Tile(1, 2), 3, 4, 63), 0u);
}

} // namespace
