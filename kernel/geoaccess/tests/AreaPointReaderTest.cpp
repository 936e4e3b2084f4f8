#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;
using tilerecord::kBadTileData;
using tilerecord::kEndOfTile;

namespace {
using Tile = std::vector<uint8_t>;
}

class AreaPointReaderTest : public NamePoolFixture {};

TEST_F(AreaPointReaderTest, AreaRecordsOfBothVersions) {
    const uint32_t name = m_names.Add("See");
    OpenPool();
    // Byte-exact: {R 5, S 3}, {T, 3 points, name}, offset, points.
    const Tile area0 = EncodeArea(
        {.r = 5, .s = 3, .t = true, .name = name, .points = {{1, 2}, {3, 4}, {5, 6}}}, 0);
    EXPECT_EQ(area0, (Tile{0xA3, 0x87, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
    struct Case {
        int version;
        Tile tile;
        uint8_t flagU;
        int32_t points;
    } cases[] = {
        {0, area0, 0, 3},
        {1, EncodeArea({.name = name, .flags = 0x04, .points = {{1, 2}, {3, 4}}}, 1), 1, 2},
        {1, EncodeArea({.points = {{7, 8}, {9, 9}}}, 1), 0, 2}, // no name, no flag byte
        {0, EncodeArea({.points = {{7, 8}}}, 0), 0, 1},         // count bits 1, then count 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tile));
        CAreaReaderImpl reader(m_pool.get(), c.version);
        reader.SetTileData(c.tile.data(), c.tile.data() + c.tile.size());
        ASSERT_EQ(reader.MoveFirst(), 0);
        uint8_t flag = 9;
        reader.GetFlagU(flag);
        EXPECT_EQ(flag, c.flagU);
        EXPECT_EQ(reader.GetPointCount(), c.points);
        EXPECT_EQ(reader.GetRecordLength(), static_cast<int32_t>(c.tile.size()));
        EXPECT_EQ(reader.MoveNext(nullptr), kEndOfTile);
        EXPECT_TRUE(reader.IsEOF());
    }
    CAreaReaderImpl reader(m_pool.get(), 0);
    reader.SetTileData(area0.data(), area0.data() + area0.size());
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetValueR(), 5);
    EXPECT_EQ(reader.GetValueS(), 3);
    EXPECT_EQ(reader.GetFlagT(), 1);
    EXPECT_EQ(reader.GetPoints()[5], 6);
    Utf8String text;
    int32_t language = 0;
    reader.GetName(0, text, language);
    EXPECT_EQ(Str(text), "See");
    EXPECT_EQ(reader.GetNameByIndex(0, text, language), geoerr::NotImplemented);
}

TEST_F(AreaPointReaderTest, AreaCountsFromTheFileAreChecked) {
    const Tile over = EncodeArea({.declaredCount = 5001}, 0);
    const Tile cut = EncodeArea({.points = {{1, 1}, {2, 2}}, .declaredCount = 3}, 0);
    for (const Tile* tile : {&over, &cut}) {
        CAreaReaderImpl reader(nullptr, 0);
        reader.SetTileData(tile->data(), tile->data() + tile->size());
        EXPECT_EQ(reader.MoveFirst(), kBadTileData);
        EXPECT_EQ(reader.GetPointCount(), 0);
        EXPECT_TRUE(reader.IsEOF());
    }
}

TEST_F(AreaPointReaderTest, PointRecordsAndTheirNames) {
    const uint32_t town = m_names.Add("Hauptstadt[Alt][Neu]Zusatz");
    const uint32_t country = m_names.Add("Dorf\x16"
                                         "276x");
    const uint32_t link = m_names.Add("Halt\x01"
                                      "1|2-3-4-5|6-7-8-9-10");
    const uint32_t shortLink = m_names.Add("Halt\x01"
                                           "1|2-3-4-5|6-7-8-9");
    OpenPool();
    const Tile tile = Join({
        EncodePoint(
            {.level = 3, .kind = 4, .nameWord = town | 0x7Fu << 24, .column = 10, .row = 20}),
        EncodePoint(
            {.level = 0, .kind = 15, .nameWord = link, .column = 30, .row = 40, .extra = 'e'}),
        EncodePoint({.kind = 15, .nameWord = shortLink, .column = 1, .row = 1, .extra = 'e'}),
        EncodePoint({.kind = 1, .nameWord = country}),
    });
    EXPECT_EQ(tile.size(), 7u + 8u + 8u + 7u);
    CPointReader_v0 reader(m_pool.get(), true);
    reader.SetTileData(tile.data(), tile.data() + tile.size());
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetLevel(), 5);
    EXPECT_EQ(reader.GetKind(), 4);
    EXPECT_EQ(reader.GetRecordLength(), 7);
    Utf8String text;
    int32_t language = 0;
    reader.GetName(0, text, language);
    EXPECT_EQ(Str(text), "Hauptstadt");
    EXPECT_EQ(reader.GetVariantCount(), 2);
    reader.GetVariant(text, 0);
    EXPECT_EQ(Str(text), "Alt");
    reader.GetVariant(text, 1);
    EXPECT_EQ(Str(text), "Neu");
    reader.GetVariant(text, -1);
    EXPECT_EQ(Str(text), "[Alt][Neu]Zusatz");
    reader.GetVariant(text, 2);
    EXPECT_EQ(Str(text), "");
    int32_t data[CPointReader::kLinkDataCount] = {};
    EXPECT_EQ(reader.GetLinkData(data), geoerr::InconsistentType);
    uint16_t id = 7;
    EXPECT_EQ(reader.GetTownCountryId(id), geoerr::NoTownCountry);
    EXPECT_EQ(id, 0);

    ASSERT_EQ(reader.MoveNext(nullptr), 0);
    EXPECT_EQ(reader.GetLevel(), 255);
    EXPECT_EQ(reader.GetExtraCode(), 'e');
    EXPECT_EQ(reader.GetRecordLength(), 8);
    EXPECT_EQ(reader.GetVariantCount(), 0);
    ASSERT_EQ(reader.GetLinkData(data), 0);
    const int32_t expected[12] = {30, 40, 1, 8, 2, 3, 4, 5, 6, 7, 9, 10};
    EXPECT_EQ(std::vector<int32_t>(data, data + 12), std::vector<int32_t>(expected, expected + 12));
    ASSERT_EQ(reader.MoveNext(nullptr), 0);
    EXPECT_EQ(reader.GetLinkData(data), geoerr::InvalidData); // six "-"
    ASSERT_EQ(reader.MoveNext(nullptr), 0);
    EXPECT_EQ(reader.GetTownCountryId(id), 0);
    EXPECT_EQ(id, 276);
    EXPECT_EQ(reader.MoveNext(nullptr), kEndOfTile);

    // FindLinkPoint: numbers 3 to 11, and with matchAll the position and a too.
    EXPECT_EQ(reader.FindLinkPoint(expected, false), 0);
    EXPECT_EQ(reader.GetRecordLength(), 8);
    int32_t other[12];
    std::copy(expected, expected + 12, other);
    other[0] = 31;
    EXPECT_EQ(reader.FindLinkPoint(other, false), 0);
    EXPECT_EQ(reader.FindLinkPoint(other, true), kEndOfTile);
    EXPECT_TRUE(reader.IsEOF());
}

TEST_F(AreaPointReaderTest, TruncatedPointsAnswer1063) {
    const Tile whole = EncodePoint({.kind = 15, .nameWord = 1, .extra = 'e'});
    for (size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Tile cut(whole.begin(), whole.begin() + static_cast<long>(length));
        CPointReader_v0 reader(nullptr, false);
        reader.SetTileData(cut.data(), cut.data() + cut.size());
        EXPECT_EQ(reader.MoveFirst(), kBadTileData);
        EXPECT_TRUE(reader.IsEOF());
    }
}
