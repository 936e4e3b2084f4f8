// The polyline record: its packed form byte by byte, its columns, the area types of the map
// objects' classes and names cut at a character boundary.

#include "kernel/layers/builtin/polyline/PolylineRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;

// The bytes are taken in the order of the machine that runs the test, so the expected buffer
// matches a little-endian layout on a little-endian machine.
void Int32(std::vector<uint8_t>& bytes, int32_t value) {
    uint8_t le[4];
    std::memcpy(le, &value, 4);
    bytes.insert(bytes.end(), le, le + 4);
}

// The outline is chosen so that no bound comes from one point alone: left -5 from the third, top
// 40 and right 30 from the second, bottom -20 from the first. Top is the larger y.
PolylineRecord Lake() {
    PolylineRecord lake;
    lake.SetName("See");
    lake.m_category = 7;
    lake.m_type = 60;
    lake.SetOutline({{10, -20}, {30, 40}, {-5, 0}});
    return lake;
}

TEST(PolylineRecord, PacksByTheLayout) {
    // The fixed 35 bytes are 16 for the bounds, 8 for the reference point, 1 for the name's NUL, 2
    // for category and type, and 4 each for the part count and the point count. Here the sum is
    // 66.
    const PolylineRecord lake = Lake();
    // n + 35 + 4p + 8q: the name of 3 bytes, one part, three points.
    EXPECT_EQ(lake.GetSerializedSize(0), 3 + 35 + 4 + 24);

    std::vector<uint8_t> expected;
    for (const int32_t v : {-5, 40, 30, -20}) { // left, top, right, bottom
        Int32(expected, v);
    }
    Int32(expected, 10); // the reference point: the first point
    Int32(expected, -20);
    for (const char c : std::string("See")) {
        expected.push_back(static_cast<uint8_t>(c));
    }
    // The name has no length field; its NUL ends it, so category and type move with the name's
    // length, here to offsets 28 and 29.
    expected.push_back(0);
    expected.push_back(7);  // category
    expected.push_back(60); // type
    Int32(expected, 1);     // one part of three points
    Int32(expected, 3);
    Int32(expected, 3); // three points
    for (const int32_t v : {10, -20, 30, 40, -5, 0}) {
        Int32(expected, v);
    }
    std::vector<uint8_t> packed(static_cast<size_t>(lake.GetSerializedSize(0)));
    lake.Serialize(packed.data(), 0);
    EXPECT_EQ(packed, expected);

    // The return value is the number of bytes consumed, so it must equal the whole buffer for a
    // complete record.
    PolylineRecord read;
    ASSERT_EQ(read.Deserialize(packed.data(), static_cast<int32_t>(packed.size()), 0),
              static_cast<int32_t>(packed.size()));
    EXPECT_EQ(read.m_name, "See");
    EXPECT_EQ(read.m_type, 60);
    EXPECT_EQ(read.m_points.size(), 3U);
    EXPECT_EQ(read.m_bounds, lake.m_bounds);
    // Cut short anywhere: nothing read, the record unchanged.
    for (size_t cut = 0; cut < packed.size(); ++cut) {
        PolylineRecord partial = Lake();
        EXPECT_EQ(partial.Deserialize(packed.data(), static_cast<int32_t>(cut), 0), 0) << cut;
        EXPECT_EQ(partial.m_points.size(), 3U);
    }
}

TEST(PolylineRecord, ColumnsNameNoHandle) {
    const PolylineRecord lake = Lake();
    EXPECT_EQ(lake.GetID(), -1);
    // Rows of type VT_BSTR are checked against text, the others against number, which has 64 bits
    // so that it can hold an unsigned 32-bit value.
    struct Case {
        int32_t column;
        VARTYPE vt;
        int64_t number;
        const char16_t* text;
    };
    // Columns 2 and 3 carry the identifier -1 in two halves: the low half has all bits set and
    // reads 4294967295 as unsigned. Column 4 is the packed size, the same 66 bytes as in the
    // layout test.
    const Case cases[] = {
        {0, VT_BSTR, 0, u"-5,40,30,-20"}, {1, VT_I4, 7, nullptr},
        {2, VT_I4, -1, nullptr},          {3, VT_UI4, 4294967295LL, nullptr},
        {4, VT_I4, 66, nullptr},          {5, VT_BSTR, 0, u"10,-20"},
        {6, VT_BSTR, 0, u"See"},          {7, VT_I4, 60, nullptr},
    };
    for (const Case& c : cases) {
        VARIANT v;
        VariantInit(&v);
        ASSERT_TRUE(lake.GetColumnValue(c.column, v)) << c.column;
        ASSERT_EQ(v.vt, c.vt) << c.column;
        if (c.vt == VT_BSTR) {
            EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), c.text) << c.column;
        } else if (c.vt == VT_UI4) {
            // Read through lVal, the same bits would give -1 and miss the expected 4294967295.
            EXPECT_EQ(v.ulVal, c.number);
        } else {
            EXPECT_EQ(v.lVal, c.number) << c.column;
        }
        // A text column leaves an allocated BSTR in the variant, which has to be released before
        // the next round initialises a new one.
        VariantClear(&v);
    }
    VARIANT v;
    VariantInit(&v);
    // Columns run from 0 to 7, so 8 is the first index past the end.
    EXPECT_FALSE(lake.GetColumnValue(8, v));
    int32_t count = 0;
    const layers::GeoFieldDescriptor* columns = nullptr;
    ASSERT_TRUE(lake.GetColumns(count, columns));
    EXPECT_EQ(count, 8);
    EXPECT_STREQ(columns[3].name, "IDLow");
}

TEST(PolylineRecord, AreaTypesOfTheMapClasses) {
    struct Case {
        int32_t objectClass;
        int32_t subclass;
        uint8_t type;
    };
    // The subclass decides for some classes only: 7 gives 60 with either, 9 gives 80 or 35, and 1
    // gives 19 for subclass 1 but 0 for subclass 0. An unknown class such as 99 also gives 0.
    const Case cases[] = {{20, 0, 70}, {1, 1, 19}, {7, 0, 60}, {7, 1, 60}, {9, 0, 80},
                          {9, 1, 35},  {2, 1, 0},  {99, 0, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PolylineTypeOf(c.objectClass, c.subclass), c.type)
            << c.objectClass << "/" << c.subclass;
    }
}

TEST(PolylineRecord, LongNamesAreCutAtACharacterBoundary) {
    PolylineRecord record;
    // 38 ASCII bytes and a two-byte character: 40 bytes, cut before the character.
    record.SetName(std::string(38, 'a') + "\xC3\xA4");
    EXPECT_EQ(record.m_name, std::string(38, 'a'));
    // 37 + 2 + 1 bytes: the two-byte character ends exactly at byte 39 and stays, only the "b" is
    // dropped.
    record.SetName(std::string(37, 'a') + "\xC3\xA4" + "b");
    EXPECT_EQ(record.m_name, std::string(37, 'a') + "\xC3\xA4");
    record.SetName(std::string(39, 'x'));
    EXPECT_EQ(record.m_name.size(), 39U);
    // Five bytes would end inside the second three-byte character, so the cut falls back to byte
    // 3.
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
    // The packed name field keeps its 40-byte bound with the NUL.
    record.SetName(std::string(60, 'y'));
    std::vector<uint8_t> packed(static_cast<size_t>(record.GetSerializedSize(0)));
    record.Serialize(packed.data(), 0);
    // The name starts at offset 24, after the bounds and the reference point; 39 bytes of it are
    // kept, which puts the NUL at offset 63.
    EXPECT_EQ(packed[24 + 39], 0);
}

} // namespace
