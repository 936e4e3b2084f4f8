/*
 * Checks how ReadObjectArray turns a flat array of tagged values into a MapObjectRecord. A numeric
 * tag announces a value, and entries with an empty tag carry the coordinates that follow a point
 * count (21) or a reference point (20). Most tests go through Read, which expects S_OK and hands
 * back the filled record; the malformed arrays call the reader directly because they expect
 * E_FAIL. Entry order is part of the input, so reordering a list can change the expected result.
 */
#include "mapeditor/store/MapObjectRecord.h"

#include "testing/MapObjectArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;

// Uses textLength for both length limits. The check is an EXPECT, so after a failed read the test
// goes on with whatever the record then holds.
MapObjectRecord Read(const std::vector<ObjectEntry>& entries, int32_t textLength = 255) {
    MapObjectArray array(entries);
    MapObjectRecord record;
    EXPECT_EQ(ReadObjectArray(array.Get(), textLength, textLength, record), S_OK);
    return record;
}

TEST(MapObjectRecord, PointWithItsDefaults) {
    const auto r = Read({{19, 12}, {21, 1}, {{}, 100}, {{}, 200}});
    EXPECT_EQ(r.objectType, 12);
    EXPECT_EQ(r.stretch, 5);
    EXPECT_EQ(r.numberOfPoints, 1);
    EXPECT_EQ(r.Koo(), u"100,200");
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(r.geoFlag, 0);
    EXPECT_EQ(r.brushColor, 16777215);
    EXPECT_EQ(r.penStyle, 15);
    EXPECT_EQ(r.fillStyle, 17);
    EXPECT_EQ(r.objectAlign, 9);
    EXPECT_EQ(r.textAlign, 1);
    EXPECT_EQ(r.textColor, -1);
    EXPECT_EQ(r.bkColor, -1);
    EXPECT_EQ(r.penWidth, 1);
}

TEST(MapObjectRecord, BoundingBoxAndPointList) {
    const auto triangle =
        Read({{19, 10}, {21, 3}, {{}, 0}, {{}, 0}, {{}, 10}, {{}, 5}, {{}, -3}, {{}, 8}});
    // Y grows upwards: top is the largest y and bottom the smallest. From (0,0), (10,5) and (-3,8)
    // come left -3, right 10, top 8 and bottom 0.
    EXPECT_EQ(triangle.left, -3);
    EXPECT_EQ(triangle.top, 8);
    EXPECT_EQ(triangle.right, 10);
    EXPECT_EQ(triangle.bottom, 0);
    EXPECT_EQ(triangle.Koo(), u"0,0,10,5,-3,8");

    // With a reference point, the box collapses to (50,60) and ignores the three listed points,
    // which still reach Koo.
    const auto anchored = Read({{19, 15},
                                {20, 0},
                                {{}, 50},
                                {{}, 60},
                                {21, 3},
                                {{}, 1},
                                {{}, 2},
                                {{}, 3},
                                {{}, 4},
                                {{}, 5},
                                {{}, 6}});
    EXPECT_EQ(anchored.left, 50);
    EXPECT_EQ(anchored.right, 50);
    EXPECT_EQ(anchored.top, 60);
    EXPECT_EQ(anchored.bottom, 60);
    EXPECT_EQ(anchored.geoFlag, 1);
    EXPECT_EQ(anchored.Koo(), u"1,2,3,4,5,6");

    // Without coordinates the box stays inside out, left above right and bottom above top.
    const auto empty = Read({{19, 6}});
    EXPECT_EQ(empty.left, 2147483647);
    EXPECT_EQ(empty.top, -2147483647 - 1);
    EXPECT_EQ(empty.right, -2147483647 - 1);
    EXPECT_EQ(empty.bottom, 2147483647);
    EXPECT_EQ(empty.Koo(), u"");
}

TEST(MapObjectRecord, TextObjects) {
    const auto plain = Read({{19, 13}});
    EXPECT_EQ(plain.textOut, u"< ??????? >");
    EXPECT_EQ(plain.textColor, 0);
    // Reading type 13 sets the placeholder text, so a text given before the type is overwritten
    // and one given after it survives.
    const auto before = Read({{9, u"Hello"}, {19, 13}});
    EXPECT_EQ(before.textOut, u"< ??????? >");
    const auto after = Read({{19, 13}, {9, u"Hello"}});
    EXPECT_EQ(after.textOut, u"Hello");
    const auto pushpin = Read({{19, 15}});
    EXPECT_EQ(pushpin.textColor, 0);
    const auto square = Read({{19, 6}, ObjectEntry(10)});
    EXPECT_EQ(square.textColor, -1);
}

TEST(MapObjectRecord, RotationAndGeoFlag) {
    // Only 0 to 359 is kept; other angles become 0 and are not wrapped, so -1 does not turn into
    // 359.
    EXPECT_EQ(Read({{19, 6}, {23, 360}}).note, 0);
    EXPECT_EQ(Read({{19, 6}, {23, -1}}).note, 0);
    EXPECT_EQ(Read({{19, 6}, {23, 359}}).note, 359);
    EXPECT_EQ(Read({{19, 6}, {1, 1}}).geoFlag, 0);
}

TEST(MapObjectRecord, TextsAreKeptAsGivenAndCutToTheirColumns) {
    const std::u16string longText(300, u'd');
    const auto r = Read({{19, 6}, {7, u"O'Brien's"}, {8, longText}, {9, u"l'\u00e9t\u00e9"}});
    EXPECT_EQ(r.objectGroup, u"O'Brien's");
    EXPECT_EQ(r.description.size(), 255u);
    EXPECT_EQ(r.textOut, u"l'\u00e9t\u00e9");
    EXPECT_EQ(Read({{19, 6}, {8, longText}}, 1023).description.size(), 300u);
    // A character written as a surrogate pair across the limit goes whole.
    const auto face = std::u16string(254, u'd') + u"\U0001F600";
    // The text has 256 units and the limit of 255 falls inside the pair, so 254 remain.
    EXPECT_EQ(Read({{19, 6}, {8, face}}).description, std::u16string(254, u'd'));
}

TEST(MapObjectRecord, ValueThatDoesNotConvertKeepsTheDefault) {
    // An unusable attribute is skipped without failing the read, while numeric text such as "255"
    // is converted.
    const auto r = Read({{19, 6}, {4, u"thick"}, {2, u"255"}});
    EXPECT_EQ(r.penWidth, 1);
    EXPECT_EQ(r.penColor, 255);
}

TEST(MapObjectRecord, MalformedArraysFail) {
    struct Case {
        const char* name;
        std::vector<ObjectEntry> entries;
    };
    // Unlike attributes, the type and the coordinates are mandatory: two announced points need
    // four numbers, and a coordinate that does not convert fails the whole read.
    const Case cases[] = {
        {"no object type", {{21, 1}, {{}, 1}, {{}, 2}}},
        {"negative point count", {{19, 10}, {21, -1}}},
        {"points missing", {{19, 10}, {21, 2}, {{}, 1}, {{}, 2}}},
        {"point that is no number", {{19, 10}, {21, 1}, {{}, u"x"}, {{}, 2}}},
        {"reference point cut short", {{19, 12}, {20, 0}, {{}, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapObjectArray array(c.entries);
        MapObjectRecord record;
        EXPECT_EQ(ReadObjectArray(array.Get(), 255, 255, record), E_FAIL);
    }
    // A plain integer in place of an array is refused too.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    MapObjectRecord record;
    EXPECT_EQ(ReadObjectArray(number, 255, 255, record), E_FAIL);
}

} // namespace
