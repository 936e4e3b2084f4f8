#include "kernel/geoaccess/records/BdgRecords.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/CacheTestSupport.h"
#include "testing/writers/BuildingRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::BuildingRecord;
using fixtures::BuildingValue;

using Offsets = std::vector<std::pair<uint16_t, uint16_t>>;

BuildingRecord Make(uint8_t model, std::vector<BuildingValue> values, uint8_t form, uint16_t baseX,
                    uint16_t baseY, Offsets offsets, uint32_t baseHeight,
                    std::vector<uint32_t> heights, uint32_t count = 0) {
    BuildingRecord record;
    record.model = model;
    record.values = std::move(values);
    record.form = form;
    record.baseX = baseX;
    record.baseY = baseY;
    record.offsets = std::move(offsets);
    record.count = count;
    record.baseHeight = baseHeight;
    record.heights = std::move(heights);
    return record;
}

BdgAttributeEncodings Encodings() {
    BdgAttributeEncodings encodings;
    encodings.Set({1, Utf8String("kind"), 1});
    encodings.Set({2, Utf8String("flat"), 1});
    encodings.Set({3, Utf8String("name"), 18});
    encodings.Set({4, Utf8String("roof"), 2});
    return encodings;
}

TEST(BdgAttributeEncodings, SerialisedBytesAndDecodedBack) {
    BdgAttributeEncodings encodings;
    ASSERT_EQ(encodings.Set({2, Utf8String("flat"), 1}), 0);
    ASSERT_EQ(encodings.Set({3, Utf8String("name"), 4}), 0);
    int32_t size = 0;
    EXPECT_EQ(encodings.Serialise(nullptr, nullptr, size), geoerr::EndOfData);
    ASSERT_EQ(size, 14);
    Bytes bytes(14, 0xEE);
    ASSERT_EQ(encodings.Serialise(bytes.data(), bytes.data() + bytes.size(), size), 0);
    EXPECT_EQ(bytes, (Bytes{0x02, 'f', 'l', 'a', 't', 0, 1, 0x43, 'n', 'a', 'm', 'e', 0, 4}));

    BdgAttributeEncodings read;
    ASSERT_EQ(read.Decode(bytes.data(), bytes.data() + bytes.size()), 0);
    ASSERT_NE(read.Lookup(3), nullptr);
    EXPECT_STREQ(read.Lookup(3)->name.CStr(), "name");
    EXPECT_EQ(read.Lookup(3)->mode, 4);
    EXPECT_EQ(read.Lookup(1), nullptr);
    EXPECT_EQ(read.Lookup(40), nullptr);

    BdgAttributeEncodings empty;
    EXPECT_EQ(empty.Serialise(nullptr, nullptr, size), geoerr::NoVectorElements);
    EXPECT_EQ(encodings.Serialise(bytes.data() + 1, bytes.data(), size), geoerr::CannotWriteBuffer);
}

TEST(BdgAttributeEncodings, DamagedBlocksAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t result;
    };
    const Case cases[] = {
        {"attribute 63", {0x7F, 'x', 0, 1}, geoerr::UnknownAttribute},
        {"attribute 0", {0x40, 'x', 0, 1}, geoerr::UnknownAttribute},
        {"mode 20", {0x41, 'x', 0, 20}, geoerr::BadAttributeMode},
        {"name without its end", {0x41, 'x', 'y'}, geoerr::EndOfData},
        {"mode missing", {0x41, 'x', 0}, geoerr::EndOfData},
        {"no last entry", {0x01, 'x', 0, 1}, geoerr::EndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BdgAttributeEncodings encodings;
        EXPECT_EQ(encodings.Decode(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.result);
    }
    BdgAttributeEncodings encodings;
    const uint8_t byte = 0;
    EXPECT_EQ(encodings.Decode(&byte + 1, &byte), geoerr::CannotReadBuffer);
}

TEST(BdgModelRecords, BlockRoundTripAndLimits) {
    const BdgAttributeEncodings encodings = Encodings();
    BdgModelRecords models(&encodings);
    ASSERT_EQ(models.Set(3, {{1, 7}, {4, 300}}), 0);
    EXPECT_EQ(models.Set(1, {{1, 7}}), geoerr::OutOfRange);
    int32_t size = 0;
    ASSERT_EQ(models.Serialise(nullptr, nullptr, size), geoerr::EndOfData);
    Bytes bytes(static_cast<size_t>(size));
    ASSERT_EQ(models.Serialise(bytes.data(), bytes.data() + bytes.size(), size), 0);
    // Two lists: model 2 empty, model 3 with kind 7 and roof 300.
    EXPECT_EQ(bytes, (Bytes{2, 0x80, 0x01, 7, 0x84, 0x2C, 0x01}));

    BdgModelRecords read(&encodings);
    ASSERT_EQ(read.Decode(bytes.data(), bytes.data() + bytes.size()), 0);
    EXPECT_EQ(read.Lookup(2), nullptr);
    ASSERT_NE(read.Lookup(3), nullptr);
    EXPECT_EQ(*read.Lookup(3), (BdgAttributeValueList{{1, 7}, {4, 300}}));
    EXPECT_EQ(read.Lookup(200), nullptr);

    // More records than slots 2 to 127 hold.
    Bytes many{127};
    many.insert(many.end(), 127, 0x80);
    EXPECT_NE(read.Decode(many.data(), many.data() + many.size()), 0);
    EXPECT_EQ(read.Lookup(3), nullptr);
    Bytes most{126};
    most.insert(most.end(), 125, 0x80);
    most.insert(most.end(), {0x81, 9});
    ASSERT_EQ(read.Decode(most.data(), most.data() + most.size()), 0);
    ASSERT_NE(read.Lookup(127), nullptr);
    EXPECT_EQ(*read.Lookup(127), (BdgAttributeValueList{{1, 9}}));
}

TEST(BdgAttributeValueList, ListsAreSortedAndBounded) {
    const BdgAttributeEncodings encodings = Encodings();
    Bytes bytes;
    fixtures::AppendBuildingValues(bytes, {{4, 9, 2}, {1, 5, 1}, {1, 2, 1}});
    ReaderHelper reader(bytes.data(), bytes.data() + bytes.size());
    BdgAttributeValueList list;
    ASSERT_EQ(ReadAttributeValueList(reader, encodings, list), 0);
    EXPECT_EQ(list, (BdgAttributeValueList{{1, 2}, {1, 5}, {4, 9}}));

    std::vector<BuildingValue> tooMany(129, BuildingValue{1, 1, 1});
    bytes.clear();
    fixtures::AppendBuildingValues(bytes, tooMany);
    reader = ReaderHelper(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(ReadAttributeValueList(reader, encodings, list), geoerr::BadTileData);

    const Bytes unknown{0x85, 1};
    reader = ReaderHelper(unknown.data(), unknown.data() + unknown.size());
    EXPECT_EQ(ReadAttributeValueList(reader, encodings, list), geoerr::OutOfRange);
    const Bytes cut{0x84, 1};
    reader = ReaderHelper(cut.data(), cut.data() + cut.size());
    EXPECT_EQ(ReadAttributeValueList(reader, encodings, list), geoerr::EndOfData);
}

class BdgRecordReaderTest : public ::testing::Test {
protected:
    BdgRecordReaderTest() : m_models(&m_encodings), m_reader(nullptr, &m_models, &m_encodings) {
        m_encodings = Encodings();
        m_models.Set(2, {{1, 4}, {4, -2}});
    }
    int32_t Bind(const std::vector<BuildingRecord>& records) {
        m_bytes = fixtures::BuildBuildingRecords(records);
        return m_reader.SetTileData(m_bytes.data(), m_bytes.data() + m_bytes.size());
    }
    std::vector<BdgPoint> Outline() const {
        std::vector<BdgPoint> points;
        m_reader.GetOutline(points);
        return points;
    }

    BdgAttributeEncodings m_encodings;
    BdgModelRecords m_models;
    CBdgRecordReader_v0 m_reader;
    Bytes m_bytes;
};

TEST_F(BdgRecordReaderTest, PointFormsAndHeights) {
    ASSERT_EQ(Bind({Make(2, {{4, 33, 2}}, 1, 100, 200, {{0, 0}, {5, 0}, {5, 6}}, 10, {1, 2, 3}),
                    Make(0, {}, 2, 1, 2, {{0xABC, 0x123}, {0, 0xFFF}}, 300, {0, 65536}),
                    Make(0, {{2, 1, 1}}, 3, 7, 8, {{1000, 2000}}, 42, {}),
                    Make(0, {{2, 0, 1}}, 0, 0, 0, {}, 1, {1, 2, 3}, 3)}),
              0);
    // The model's values, then the record's own override them.
    EXPECT_EQ(m_reader.Attribute1(), 4);
    int16_t roof = 0;
    m_reader.GetAttribute4(roof);
    EXPECT_EQ(roof, 33);
    EXPECT_EQ(Outline(), (std::vector<BdgPoint>{{100, 200}, {105, 200}, {105, 206}}));
    EXPECT_EQ(m_reader.Heights(), (std::vector<uint16_t>{11, 12, 13}));

    ASSERT_EQ(m_reader.ReadNext(), 0);
    EXPECT_EQ(Outline(), (std::vector<BdgPoint>{{0xABD, 0x125}, {1, 0x1001}}));
    // Heights are cut to 16 bits.
    EXPECT_EQ(m_reader.Heights(), (std::vector<uint16_t>{300, 300}));
    // Attribute 1 keeps its value from the record before.
    EXPECT_EQ(m_reader.Attribute1(), 4);

    // All heights equal: none are read.
    ASSERT_EQ(m_reader.ReadNext(), 0);
    EXPECT_TRUE(m_reader.AllHeightsEqual());
    EXPECT_EQ(Outline(), (std::vector<BdgPoint>{{1007, 2008}}));
    EXPECT_EQ(m_reader.Heights(), (std::vector<uint16_t>{42}));

    // Form 0: the points stay at zero.
    ASSERT_EQ(m_reader.ReadNext(), 0);
    EXPECT_EQ(Outline(), (std::vector<BdgPoint>(3, BdgPoint{0, 0})));
    EXPECT_EQ(m_reader.Heights(), (std::vector<uint16_t>{2, 3, 4}));
    EXPECT_FALSE(m_reader.IsEOF());
    EXPECT_EQ(m_reader.ReadNext(), geoerr::EndOfData);
    EXPECT_TRUE(m_reader.IsEOF());
}

TEST_F(BdgRecordReaderTest, PointCountOf63TakesTheExtraInteger) {
    const BuildingRecord record =
        Make(0, {}, 1, 0, 0, Offsets(63, {1, 1}), 0, std::vector<uint32_t>(63, 0));
    ASSERT_EQ(Bind({record}), 0);
    // Shape byte 0x40 | 63, then the count 63 as its own byte.
    EXPECT_EQ(m_bytes[2], 0x7F);
    EXPECT_EQ(m_bytes[3], 63);
    EXPECT_EQ(Outline().size(), 63u);
    EXPECT_EQ(m_reader.ReadNext(), geoerr::EndOfData);
}

TEST_F(BdgRecordReaderTest, BorderFlagFromTheOutlineEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> offsets;
        uint16_t baseX;
        uint8_t flag;
    };
    const Case cases[] = {
        // First and last point at x = 0 with different y: the closing edge lies on the border.
        {"closing edge", {{0, 0}, {5, 3}, {0, 9}}, 0, 1},
        {"inner edge on y = 0", {{4, 0}, {9, 0}, {6, 5}}, 1, 1},
        {"x = 0xFE00", {{0, 1}, {0, 7}, {3, 3}}, 0xFE00, 1},
        {"inside", {{1, 1}, {5, 1}, {5, 5}}, 1, 0},
        {"one point", {{0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Bind({Make(0, {{2, 1, 1}}, 3, c.baseX, 0, c.offsets, 0, {})}), 0);
        uint8_t flag = 9;
        m_reader.GetBorderFlag(flag);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST_F(BdgRecordReaderTest, UnknownModelRecordIsRefusedWithItsNumber) {
    TempTree tree;
    LogCapture log(tree);
    EXPECT_EQ(Bind({Make(200, {}, 0, 0, 0, {}, 0, {})}), geoerr::UnknownModelRecord);
    EXPECT_EQ(Bind({Make(5, {}, 0, 0, 0, {}, 0, {})}), geoerr::UnknownModelRecord);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Unkown ModelRecord 200"));
    }
    // A point count that the bytes left cannot hold.
    Bytes bytes{0, 0x80, 0x7F, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0};
    EXPECT_EQ(m_reader.SetTileData(bytes.data(), bytes.data() + bytes.size()), geoerr::EndOfData);
    EXPECT_EQ(m_reader.SetTileData(bytes.data() + 1, bytes.data()), geoerr::CannotReadBuffer);
}

} // namespace
