#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Tile(uint32_t x, uint32_t y) {
    return x << 16 | y;
}

// A tile record of the version-0 tile set: {E0, E1, regions, house numbers, cities}.
Bytes TileRecord(const Bytes& regions, const Bytes& cities) {
    Bytes record;
    fixtures::AppendLE(record, 4 + regions.size(), 2);
    fixtures::AppendLE(record, 4 + regions.size(), 2);
    record.insert(record.end(), regions.begin(), regions.end());
    record.insert(record.end(), cities.begin(), cities.end());
    return record;
}

std::string Str(const Utf8String& text) {
    return text.CStr();
}

} // namespace

// A data set over tiles (2,2), (2,3) and (3,3): two regions in (2,2), none in (2,3), one in
// (3,3); a city in each; two global regions.
class GeoRecordCursorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        FileCache& cache = *m_manager->GetFileCache();
        managertest::WriteLv1(cache, Wide(m_tree / "de.lv1"));
        WriteGcd(cache);
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        ASSERT_EQ(m_source->Open(Wide(m_tree / "de")),
                  geoerr::CannotOpenGcx); // no ".gcx": still open
    }
    void TearDown() override {
        m_source.reset();
        m_manager.reset();
    }
    void WriteGcd(FileCache& cache) {
        SGcdCreateParams create;
        create.path = Wide(m_tree / "de.gcd");
        create.params.nTiles = 8;
        create.params.nTileDataBytes = 1024;
        create.params.nPool0Bytes = 256;
        create.params.bReserveEmpty = 1;
        create.params.nGlobalDataBytes = 256;
        create.params.nGlobalAreas = 2;
        std::memcpy(create.metaBlock, "gcd identifier..", 16);
        const int32_t versions[4] = {0x10000, 0x10000, 0x100, 0x10000};
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 4; ++b) {
                create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
            }
        }
        CGcdDataAccess access(&cache, false);
        ASSERT_EQ(access.Create(create), 0);
        ASSERT_EQ(access.Access(), 0);
        auto name = [&](const char* text) {
            return static_cast<uint32_t>(access.GetStringPool().InsertString(std::string(text)));
        };
        auto region = [&](const char* text, uint16_t own, uint8_t type, uint8_t x) {
            fixtures::RegionRecord r;
            r.x = x;
            r.y = 7;
            r.type = type;
            r.parentCode = {0x01}; // the tile below
            r.parent.index = 9;
            r.ownCode = {0x00};
            r.own.index = own;
            r.name = name(text);
            if (own == 1 && x == 10) { // Bayern: further name 1 and alias type 1
                r.flags = 0x11;
                r.strings = {name("Freistaat Bayern"), name("BY")};
            }
            return fixtures::RegionRecordBytes(r, 2);
        };
        auto city = [&](const char* text, uint16_t number, const Bytes& parentCode = Bytes{0x00}) {
            fixtures::CityRecord c;
            c.x = 4;
            c.y = 5;
            c.parentCode = parentCode;
            c.parent.index = 1;
            c.secondCode = {0x00};
            c.second.index = number;
            c.name = name(text);
            if (number == 1) { // Ulm: further name 1 and alias type 2
                c.flags = 0x21;
                c.strings = {name("Ulm an der Donau"), name("UL")};
            }
            return fixtures::CityRecordBytes(c, 3);
        };
        const std::vector<std::pair<uint32_t, Bytes>> tiles = {
            {Tile(2, 2),
             TileRecord(region("Bayern", 1, 2, 10) + region("Schwaben", 2, 8, 11), city("Ulm", 1))},
            // Lienz names the first global region: none in the tile part, record 1 of the
            // global part.
            {Tile(2, 3),
             TileRecord({}, city("Lienz", 0, Bytes{0x80, 0x80, 0x01, 0x80, 0x00, 0x80}))},
            {Tile(3, 3), TileRecord(region("Tirol", 1, 2, 12), city("Reutte", 3))},
        };
        for (const auto& [tile, record] : tiles) {
            GcdHandlePtr handle;
            ASSERT_EQ(access.GetTileSet().Impl()->InsertTile(
                          tile, record.data(), static_cast<int32_t>(record.size()), handle),
                      0);
        }
        fixtures::GlobalRegionRecord first;
        first.names[0] = name("Europa");
        first.names[1] = name("Europe");
        first.codeText = "EU";
        fixtures::GlobalRegionRecord second;
        second.names[0] = name("Alpen");
        const Bytes global =
            fixtures::GlobalRegionBytes(first) + fixtures::GlobalRegionBytes(second);
        ASSERT_EQ(access.GetGlobalInfo().AddArea(CGcdDataAccess::kGlobalRegionArea, global.data(),
                                                 global.data() + global.size()),
                  0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
        ASSERT_EQ(access.Close(), 0);
    }
    std::string Name(GeoRecordCursor& cursor) {
        Utf8String text;
        int32_t language = 0;
        EXPECT_EQ(cursor.GetName(0, text, language), 0);
        return Str(text);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<GeoAccessSource> m_source;
};

TEST_F(GeoRecordCursorsTest, RegionsOfARangeThenTheGlobalRegions) {
    RegionRecordCursor cursor(m_source.get());
    GeoObjectId id;
    EXPECT_EQ(cursor.GetID(id), geoerr::NotFound);
    ASSERT_EQ(cursor.SelectTileRange(2, 3, 3, 2), 0);
    std::vector<std::string> names = {Name(cursor)};
    ASSERT_EQ(cursor.GetID(id), 0);
    EXPECT_EQ(id, (GeoObjectId{static_cast<int32_t>(Tile(2, 2)), 1 << 16}));
    EXPECT_EQ(cursor.GetX(), 10 + 2 * 254);
    EXPECT_EQ(cursor.GetY(), 7 + 2 * 254);
    EXPECT_EQ(cursor.GetType(), 2);
    // A region of type 2 has no parent; the one of type 8 has its parent in the tile above.
    GeoObjectId parent;
    ASSERT_EQ(cursor.GetParentID(parent), 0);
    EXPECT_EQ(parent, (GeoObjectId{0, 0}));
    Utf8String text;
    int32_t language = 0;
    EXPECT_EQ(cursor.GetNameByType(3, 0, text, language), geoerr::NotImplemented);
    ASSERT_EQ(cursor.MoveNext(), 0);
    names.push_back(Name(cursor));
    ASSERT_EQ(cursor.GetParentID(parent), 0);
    EXPECT_EQ(parent, (GeoObjectId{static_cast<int32_t>(Tile(2, 3)), 9 << 16}));
    int32_t result = 0;
    while ((result = cursor.MoveNext()) == 0) {
        names.push_back(Name(cursor));
    }
    EXPECT_EQ(result, geoerr::Unknown);
    EXPECT_EQ(names, (std::vector<std::string>{"Bayern", "Schwaben", "Tirol", "Europa", "Alpen"}));
    cursor.GetID(id);
    EXPECT_EQ(id, GeoObjectId::None());
}

TEST_F(GeoRecordCursorsTest, RangeWithoutRegionsGoesToTheGlobalRegions) {
    RegionRecordCursor cursor(m_source.get());
    ASSERT_EQ(cursor.SelectTileRange(2, 3, 2, 3), 0);
    EXPECT_EQ(Name(cursor), "Europa");
    GeoObjectId id;
    cursor.GetID(id);
    EXPECT_EQ(id, (GeoObjectId{0, 1}));
    EXPECT_EQ(cursor.SelectTileRange(9, 9, 9, 9), geoerr::NoSuchTile);
    ASSERT_EQ(cursor.MoveToRecord(0, 2), 0);
    EXPECT_EQ(Name(cursor), "Alpen");
    ASSERT_EQ(cursor.MoveToRecord(Tile(2, 2), 2 << 16), 0);
    EXPECT_EQ(Name(cursor), "Schwaben");
    EXPECT_EQ(cursor.MoveToRecord(Tile(5, 5), 1 << 16), geoerr::NoSuchTile);
}

TEST_F(GeoRecordCursorsTest, CitiesOfARange) {
    CityRecordCursor cursor(m_source.get());
    ASSERT_EQ(cursor.SelectTileRange(0, 9, 9, 0), 0);
    EXPECT_EQ(Name(cursor), "Ulm");
    EXPECT_EQ(cursor.GetX(), 4 + 2 * 254);
    GeoObjectId main;
    ASSERT_EQ(cursor.GetMainRecordID(main), 0);
    EXPECT_EQ(main, (GeoObjectId{0, 0}));
    ASSERT_EQ(cursor.MoveNext(), 0);
    EXPECT_EQ(Name(cursor), "Lienz");
    ASSERT_EQ(cursor.MoveNext(), 0);
    EXPECT_EQ(Name(cursor), "Reutte");
    EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData);
    GeoObjectId id;
    cursor.GetID(id);
    EXPECT_EQ(id, GeoObjectId::None());
    ASSERT_EQ(cursor.MoveToRecord(Tile(3, 3), 3 << 16), 0);
    EXPECT_EQ(Name(cursor), "Reutte");
    // No postcode and no point of the .lv1 at its position.
    int32_t value = -1;
    ASSERT_EQ(cursor.Classify(value), 0);
    EXPECT_EQ(value, 1);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(cursor.GetFixedPoint(x, y), 0);
    EXPECT_EQ(y, 1);
}

// The classification looks for a point of the ".lv1" tile at the city's offsets; records of
// kind 15 (with an extra code, such as link points) are passed over as the map point readers'
// users pass them over.
TEST_F(GeoRecordCursorsTest, ClassifyCountsOnlyPlainPointsAtTheCitysPosition) {
    // Point record: {level << 4 | kind}, name word, column, row[, extra code for kind 15].
    auto point = [](uint8_t kind, uint8_t column, uint8_t row) {
        Bytes record = {static_cast<uint8_t>(0x30 | kind), 0, 0, 0, 0, column, row};
        if (kind == 15) {
            record.push_back('e');
        }
        return record;
    };
    struct Case {
        const char* what;
        Bytes points;
        int32_t expected;
    } cases[] = {
        {"a plain point at the position", point(2, 4, 5), 2},
        {"only a kind-15 point at the position", point(15, 4, 5), 1},
        {"a plain point elsewhere", point(2, 5, 4), 1},
        {"a kind-15 point, then a plain one", point(15, 4, 5) + point(2, 4, 5), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_source.reset();
        Bytes block = {4, 0, 4, 0}; // no areas, no lines
        block.insert(block.end(), c.points.begin(), c.points.end());
        managertest::WriteLv1(*m_manager->GetFileCache(), Wide(m_tree / "de.lv1"), Tile(3, 3),
                              std::string(block.begin(), block.end()));
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        ASSERT_EQ(m_source->Open(Wide(m_tree / "de")), geoerr::CannotOpenGcx);
        CityRecordCursor cursor(m_source.get());
        ASSERT_EQ(cursor.MoveToRecord(Tile(3, 3), 3 << 16), 0);
        int32_t value = -1;
        ASSERT_EQ(cursor.Classify(value), 0);
        EXPECT_EQ(value, c.expected);
    }
}

namespace {

struct TextCase {
    const char* what;
    uint32_t tile;
    int32_t record;
    int32_t kind; // -1: the second text
    int32_t result;
    const char* text;
};

} // namespace

TEST_F(GeoRecordCursorsTest, RegionNamesOfAKindAndSecondTexts) {
    const TextCase cases[] = {
        {"alias type 1", Tile(2, 2), 1 << 16, 1, 0, "BY"},
        {"alias type without its flag", Tile(2, 2), 1 << 16, 2, 0, ""},
        {"alias type outside 1 to 4", Tile(2, 2), 1 << 16, 5, geoerr::NoRegionAlias, ""},
        {"further name 1", Tile(2, 2), 1 << 16, -1, 0, "Freistaat Bayern"},
        {"no further name", Tile(3, 3), 1 << 16, -1, 0, ""},
        {"global code kind 1 (the first)", 0, 1, 1, 0, "EU"},
        {"global code kind 0 (empty)", 0, 1, 0, geoerr::Unknown, ""},
        {"global second name", 0, 1, -1, 0, "Europe"},
        {"global without a second name", 0, 2, -1, 0, ""},
    };
    RegionRecordCursor cursor(m_source.get());
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(cursor.MoveToRecord(c.tile, c.record), 0);
        Utf8String text("stale");
        int32_t found = -7;
        const int32_t result = c.kind < 0 ? cursor.GetSecondText(0, text, found)
                                          : cursor.GetNameOfKind(0, c.kind, text, found);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(Str(text), c.text);
        } else {
            EXPECT_EQ(found, -7); // the language is kept on an error
        }
    }
}

TEST_F(GeoRecordCursorsTest, CityNamesOfAKindTextsAndParents) {
    const TextCase cases[] = {
        {"alias type 2", Tile(2, 2), 1 << 16, 2, 0, "UL"},
        {"alias type without its flag", Tile(2, 2), 1 << 16, 1, 0, ""},
        {"alias type outside 1 to 4", Tile(2, 2), 1 << 16, 0, geoerr::NoRegionAlias, ""},
        {"further text", Tile(2, 2), 1 << 16, -1, 0, "Ulm an der Donau"},
        {"no further text", Tile(3, 3), 3 << 16, -1, 0, ""},
    };
    CityRecordCursor cursor(m_source.get());
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(cursor.MoveToRecord(c.tile, c.record), 0);
        Utf8String text("stale");
        int32_t found = -7;
        const int32_t result = c.kind < 0 ? cursor.GetText(0, text, found)
                                          : cursor.GetNameOfKind(0, c.kind, text, found);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(Str(text), c.text);
        } else {
            EXPECT_EQ(found, -7);
        }
    }

    // The parent reference names a city or the region the city lies in: only a city record is
    // a parent city, and both operations say so alike.
    const struct {
        const char* what;
        uint32_t tile;
        int32_t record;
        GeoObjectId parentCity;
        GeoObjectId region;
    } parents[] = {
        {"a city record of the tile",
         Tile(2, 2),
         1 << 16,
         {static_cast<int32_t>(Tile(2, 2)), 1 << 16},
         {static_cast<int32_t>(Tile(2, 2)), 1 << 16}},
        {"a region of the tile",
         Tile(3, 3),
         3 << 16,
         {0, 0},
         {static_cast<int32_t>(Tile(3, 3)), 1 << 16}},
        {"a global region", Tile(2, 3), 0 << 16, {0, 0}, {0, 1}},
    };
    for (const auto& p : parents) {
        SCOPED_TRACE(p.what);
        ASSERT_EQ(cursor.MoveToRecord(p.tile, p.record), 0);
        GeoObjectId parent;
        ASSERT_EQ(cursor.GetParentRecord(parent), 0);
        EXPECT_EQ(parent, p.parentCity);
        EXPECT_EQ(cursor.HasParent(), !(p.parentCity == GeoObjectId{}));
        GeoObjectId region;
        ASSERT_EQ(cursor.GetParentID(region), 0);
        EXPECT_EQ(region, p.region);
    }
    cursor.Reset();
    EXPECT_FALSE(cursor.HasParent());
    GeoObjectId parent;
    EXPECT_EQ(cursor.GetParentRecord(parent), geoerr::EndOfData);
    Utf8String text;
    int32_t found = 0;
    EXPECT_EQ(cursor.GetText(0, text, found), geoerr::EndOfData);
}

TEST(GeoRecordCursorsUnboundTest, NoSourceAnswersNotOpen) {
    RegionRecordCursor regions(nullptr);
    EXPECT_EQ(regions.MoveFirst(), geoerr::NotOpen);
    CityRecordCursor cities(nullptr);
    EXPECT_EQ(cities.MoveNext(), geoerr::NotOpen);
}
