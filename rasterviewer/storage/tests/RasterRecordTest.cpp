/*
 * Fixes the stored form of a raster record and the values it shows as table columns. Records are
 * filled through the setters, written to bytes and read back, and the column values are fetched by
 * index into a reused variant.
 */
#include "rasterviewer/storage/RasterRecord.h"

#include "platform/com/OwnedVariant.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

namespace rasterviewer {
namespace {

TEST(RasterRecord, FiveCharacterNameTakes23TypedBytesAndReadsBack) {
    RasterRecord record;
    record.SetCategory(7);
    record.SetRect({100, 200, 300, 50});
    record.SetName("a.bmp");
    // One category byte, four 4-byte coordinates, five characters and the closing zero: 1 + 16 + 5
    // + 1 = 23.
    ASSERT_EQ(record.GetSize(), 23);
    std::vector<uint8_t> bytes(23);
    record.Write(bytes.data());
    EXPECT_EQ(bytes, fixtures::RvdbRecord(7, 100, 200, 300, 50, "a.bmp"));
    RasterRecord back;
    EXPECT_EQ(back.Deserialize(bytes.data(), 23, 0), 23);
    EXPECT_EQ(back.GetCategory(), 7);
    EXPECT_EQ(back.GetRect(), (GeoRect{100, 200, 300, 50}));
    EXPECT_EQ(back.GetName(), "a.bmp");
    EXPECT_EQ(back.Deserialize(bytes.data(), 22, 0), -1) << "the name's zero byte is missing";
}

TEST(RasterRecord, CategoryKeepsItsLowEightBits) {
    // The category is stored in one byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255. With
    // an empty name the record takes 18 bytes.
    for (const auto& [given, stored] : {std::pair{256, 0}, {-1, 255}, {300, 44}, {255, 255}}) {
        RasterRecord record;
        record.SetCategory(given);
        std::vector<uint8_t> bytes(18);
        record.Write(bytes.data());
        EXPECT_EQ(bytes[0], stored) << given;
    }
}

TEST(RasterRecord, FieldValuesFollowTheFieldTable) {
    RasterRecord record;
    record.SetCategory(3);
    record.SetRect({-3, 4, 2, -1});
    record.SetName("t.png");
    POINT centre{};
    record.GetReferencePoint(centre);
    // The centre is cut towards zero: (-3 + 2) / 2 = -0.5 gives 0, where rounding down would give
    // -1, and (4 - 1) / 2 = 1.5 gives 1.
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 1);
    int32_t count = 0;
    const layers::GeoFieldDescriptor* fields = nullptr;
    ASSERT_TRUE(record.GetColumns(count, fields));
    ASSERT_EQ(count, 8);
    EXPECT_STREQ(fields[6].name, "Description");
    EXPECT_EQ(fields[6].definedSize, 256);
    EXPECT_EQ(fields[3].type, VT_UI4);
    OwnedVariant value;
    ASSERT_TRUE(record.GetColumnValue(0, value.Get()));
    EXPECT_EQ(std::u16string(value.Get().bstrVal), u"-3,4,2,-1");
    ASSERT_TRUE(record.GetColumnValue(5, value.Get()));
    EXPECT_EQ(std::u16string(value.Get().bstrVal), u"0,1");
    ASSERT_TRUE(record.GetColumnValue(3, value.Get()));
    // The value arrives as VT_I4 although the column is declared VT_UI4, so the -1 stays readable
    // as a signed number.
    EXPECT_EQ(value.Get().vt, VT_I4);
    EXPECT_EQ(value.Get().lVal, -1);
    ASSERT_TRUE(record.GetColumnValue(4, value.Get()));
    EXPECT_EQ(value.Get().lVal, 23);
    // Valid indices are 0 to 7; index 8 fails and leaves the variant empty instead of keeping the
    // previous value.
    EXPECT_FALSE(record.GetColumnValue(8, value.Get()));
    EXPECT_EQ(value.Get().vt, VT_EMPTY);
}

} // namespace
} // namespace rasterviewer
