#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/LineTracer.h"
#include "kernel/geoaccess/gcd/LineRecordMarks.h"
#include "testing/ManagerTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/GcdSectionWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Tile(uint32_t x, uint32_t y) {
    return x << 16 | y;
}

constexpr uint32_t kMain = Tile(3, 5);
constexpr uint32_t kAbove = Tile(3, 6); // the street continues here
constexpr uint32_t kLv1Only = Tile(4, 5);
constexpr uint32_t kGcdOnly = Tile(5, 5);

// An .lv1 tile block holding only line records.
Bytes LineBlock(const Bytes& lines) {
    Bytes block;
    fixtures::AppendLE(block, 4, 2);
    fixtures::AppendLE(block, 4 + lines.size(), 2);
    block.insert(block.end(), lines.begin(), lines.end());
    return block;
}

Bytes Line(std::vector<fixtures::Point> points) {
    return fixtures::EncodeLineV1(
        {.points = std::move(points), .houseNumbers = Bytes{0x84, 4, 8, 0, 0}});
}

// A house-number group of the street whose key is the first grid position (offsets 7, 7).
Bytes Group(uint8_t entries, const char* postcode) {
    fixtures::HouseNumberGroup group;
    group.firstCode = group.secondCode = {0x88};
    group.grid1Code = group.grid2Code = {0x88};
    group.grid1Offsets[0] = group.grid1Offsets[1] = 7;
    group.postcode = postcode;
    for (uint8_t i = 0; i < entries; ++i) {
        group.entries.emplace_back(i, i);
    }
    return fixtures::HouseNumberGroupBytes(group, 1);
}

// A tile record of the version-0 tile set with only house numbers.
Bytes NumbersRecord(const Bytes& numbers) {
    Bytes record;
    fixtures::AppendLE(record, 4, 2);
    fixtures::AppendLE(record, 4 + numbers.size(), 2);
    record.insert(record.end(), numbers.begin(), numbers.end());
    return record;
}

} // namespace

class LineRecordCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        FileCache& cache = *m_manager->GetFileCache();
        // In the main tile: the street line A (10,20)-(30,40), a line (1,1)-(2,2), and two
        // lines that join A's end to (60,60) over (45,45), the second stored backwards.
        WriteLv1(
            cache, "de",
            {{kMain, LineBlock(Line({{10, 20}, {30, 40}}) + Line({{1, 1}, {2, 2}}) +
                               Line({{30, 40}, {40, 40}, {45, 45}}) + Line({{60, 60}, {45, 45}}))},
             {kAbove, LineBlock(Line({{5, 5}, {6, 6}}))},
             {kLv1Only, LineBlock(Line({{1, 2}, {3, 4}}))}});
        WriteGcd(cache, "de",
                 {{kMain, NumbersRecord(Group(4, "89073"))},
                  {kAbove, NumbersRecord(Group(1, "89073"))},
                  {kGcdOnly, NumbersRecord(Group(1, "1"))}});
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        ASSERT_EQ(m_source->Open(Wide(m_tree / "de")),
                  geoerr::CannotOpenGcx); // no ".gcx": still open
    }
    void TearDown() override {
        m_source.reset();
        m_manager.reset();
    }
    void WriteLv1(FileCache& cache, const std::string& base,
                  const std::map<uint32_t, Bytes>& tiles) {
        SCreateParams params;
        params.nTiles = 8;
        params.nTileDataBytes = 512;
        params.nPool0Bytes = 64;
        params.bReserveEmpty = 1;
        params.nPool1Bytes = 32;
        params.nGlobalDataBytes = 60;
        params.nGlobalAreas = 2;
        params.nBlockBytes = 128;
        CDataAccess access(dataaccessflags::Writable, &cache);
        access.SetImplementationRow(2);
        const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0102};
        ASSERT_EQ(access.Create(Wide(m_tree / (base + ".lv1")), params, values), 0);
        ASSERT_EQ(access.Access(), 0);
        for (const auto& [tile, block] : tiles) {
            ASSERT_EQ(access.GetTileSet().InsertTile(tile, block.data(),
                                                     static_cast<int32_t>(block.size())),
                      0);
        }
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    void WriteGcd(FileCache& cache, const std::string& base,
                  const std::map<uint32_t, Bytes>& tiles) {
        SGcdCreateParams create;
        create.path = Wide(m_tree / (base + ".gcd"));
        create.params.nTiles = 8;
        create.params.nTileDataBytes = 512;
        create.params.nPool0Bytes = 64;
        create.params.bReserveEmpty = 1;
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
        for (const auto& [tile, record] : tiles) {
            GcdHandlePtr handle;
            ASSERT_EQ(access.GetTileSet().Impl()->InsertTile(
                          tile, record.data(), static_cast<int32_t>(record.size()), handle),
                      0);
        }
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
        ASSERT_EQ(access.Close(), 0);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<GeoAccessSource> m_source;
};

TEST_F(LineRecordCursorTest, WalksTheTilesOfBothFiles) {
    LineRecordCursor cursor(m_source.get());
    EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData); // no reader yet
    ASSERT_EQ(cursor.SelectTileRange(3, 6, 5, 5), 0);
    std::vector<uint64_t> handles = {cursor.GetHandle()};
    int32_t result = 0;
    while ((result = cursor.MoveNext()) == 0) {
        handles.push_back(cursor.GetHandle());
    }
    EXPECT_EQ(result, geoerr::Unknown);
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData);
    // Ascending tiles present in both files; the tiles of one file only are skipped.
    EXPECT_EQ(handles,
              (std::vector<uint64_t>{kMain, uint64_t{1} << 32 | kMain, uint64_t{2} << 32 | kMain,
                                     uint64_t{3} << 32 | kMain, kAbove}));

    EXPECT_EQ(cursor.SelectTileRange(4, 5, 4, 5), geoerr::NoSuchTile); // only the .lv1 has a tile
    EXPECT_EQ(cursor.SelectTileRange(4, 5, 5, 5), geoerr::Unknown);    // no tile in common
    EXPECT_TRUE(cursor.IsAtEnd());
}

TEST_F(LineRecordCursorTest, RecordsPointsAndHouseNumbers) {
    LineRecordCursor cursor(m_source.get());
    ASSERT_EQ(cursor.MoveToRecord(kMain, 0), 0);
    int32_t count = 0;
    ASSERT_EQ(cursor.GetPointCount(count), 0);
    ASSERT_EQ(count, 2);
    int32_t points[4] = {};
    ASSERT_EQ(cursor.GetPoints(points), 0);
    EXPECT_EQ(points[0], 772);
    EXPECT_EQ(points[1], 1290);
    uint8_t offsets[4] = {};
    ASSERT_EQ(cursor.GetPointOffsets(offsets), 0);
    EXPECT_EQ(offsets[2], 30);
    Utf8String text;
    ASSERT_EQ(cursor.GetPostcode(text), 0);
    EXPECT_STREQ(text.CStr(), "89073");
    ASSERT_EQ(cursor.GetFirstHouseNumber(text), 0);
    EXPECT_STREQ(text.CStr(), "4");
    EXPECT_EQ(cursor.GetFirstPositionX(), 7);
    uint64_t second = 1;
    ASSERT_EQ(cursor.GetSecondRecord(second), 0);
    EXPECT_EQ(second, 0u);

    // A record past the tile's last: the reader's end code, the handle stays.
    EXPECT_NE(cursor.MoveToRecord(kMain, 5), 0);
    EXPECT_EQ(cursor.GetHandle(), uint64_t{5} << 32 | kMain);
    EXPECT_EQ(cursor.MoveToRecord(kLv1Only, 0), geoerr::NoSuchTile);

    // Endpoints given reversed.
    ASSERT_EQ(cursor.FindByEndpoints(kMain, 3 * 254 + 2, 5 * 254 + 2, 3 * 254 + 1, 5 * 254 + 1), 0);
    EXPECT_EQ(cursor.GetHandle(), uint64_t{1} << 32 | kMain);
    EXPECT_EQ(cursor.FindByEndpoints(kMain, 0, 0, 1, 1), -1);

    cursor.SetSource(m_source.get());
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.GetPointCount(count), geoerr::EndOfData);
}

TEST_F(LineRecordCursorTest, ATileAFileLacksFailsAlikeEachTimeAndLeavesTheCursorUsable) {
    LineRecordCursor fresh(m_source.get());
    ASSERT_EQ(fresh.MoveToRecord(kMain, 1), 0);
    int32_t expected = 0;
    ASSERT_EQ(fresh.GetPointCount(expected), 0);
    EXPECT_FALSE(m_source->LineMarks().Missing(kMain));

    struct Case {
        const char* name;
        uint32_t tile;
    };
    for (const Case& c : {Case{"only in the .lv1", kLv1Only}, Case{"only in the .gcd", kGcdOnly},
                          Case{"in neither", Tile(9, 9)}}) {
        SCOPED_TRACE(c.name);
        LineRecordCursor cursor(m_source.get());
        ASSERT_EQ(cursor.MoveToRecord(kMain, 0), 0);
        // The first time the tables are searched, then the cursor's source knows the tile.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(cursor.MoveToRecord(c.tile, 0), geoerr::NoSuchTile);
            EXPECT_TRUE(cursor.IsAtEnd());
            EXPECT_EQ(cursor.GetHandle(), LineRecordCursor::kNone);
            int32_t count = 0;
            EXPECT_EQ(cursor.GetPointCount(count), geoerr::EndOfData);
            EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData);
            EXPECT_TRUE(m_source->LineMarks().Missing(c.tile));
        }
        // Back on a tile of both files: read as a new cursor reads it.
        ASSERT_EQ(cursor.MoveToRecord(kMain, 1), 0);
        EXPECT_EQ(cursor.GetHandle(), uint64_t{1} << 32 | kMain);
        int32_t count = 0;
        ASSERT_EQ(cursor.GetPointCount(count), 0);
        EXPECT_EQ(count, expected);
        EXPECT_EQ(cursor.MoveNext(), 0);
        EXPECT_EQ(cursor.GetHandle(), uint64_t{2} << 32 | kMain);
    }
    EXPECT_FALSE(m_source->LineMarks().Missing(kMain));
}

// LacksTile says beforehand where a move must fail for want of the tile: the same answer from
// the tile tables the first time and from the source's marks after; no claim without a source.
TEST_F(LineRecordCursorTest, LacksTileAnswersExactlyWhereAMoveFailsForWantOfTheTile) {
    struct Case {
        const char* name;
        uint32_t tile;
        bool lacks;
    };
    for (const Case& c :
         {Case{"in both files", kMain, false}, Case{"the tile above", kAbove, false},
          Case{"only in the .lv1", kLv1Only, true}, Case{"only in the .gcd", kGcdOnly, true},
          Case{"in neither", Tile(9, 9), true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineRecordCursor::LacksTile(m_source.get(), c.tile), c.lacks);
        EXPECT_EQ(m_source->LineMarks().Missing(c.tile), c.lacks);
        LineRecordCursor cursor(m_source.get());
        const int32_t moved = cursor.MoveToRecord(c.tile, 0);
        EXPECT_EQ(moved == geoerr::NoSuchTile, c.lacks) << moved;
        EXPECT_EQ(LineRecordCursor::LacksTile(m_source.get(), c.tile), c.lacks);
    }
    EXPECT_FALSE(LineRecordCursor::LacksTile(nullptr, kLv1Only));
}

TEST_F(LineRecordCursorTest, StreetRecordsFloodIntoNeighbours) {
    LineRecordCursor cursor(m_source.get());
    std::vector<uint64_t> handles;
    ASSERT_TRUE(cursor.CollectStreetRecords(kMain, 0, handles));
    EXPECT_EQ(handles.size(), 5u);
    EXPECT_EQ(handles.back(), kAbove);
    EXPECT_FALSE(cursor.CollectStreetRecords(kLv1Only, 0, handles));
    EXPECT_TRUE(handles.empty());
}

TEST_F(LineRecordCursorTest, TracedGeometryComesFromTheLineTracer) {
    auto* lv1 = m_source->GetDataAccess();
    ASSERT_EQ(m_source->Access(), 0);
    std::vector<int32_t> coordinates;
    const int32_t x = 3 * 254;
    const int32_t y = 5 * 254;
    // From A's start over A and the two joining lines, the second followed backwards.
    ASSERT_EQ(TraceLine(*lv1, kMain, XYNOffset(10, 20, 0), XYNOffset(60, 60, 0), coordinates), 0);
    EXPECT_EQ(coordinates, (std::vector<int32_t>{x + 10, y + 20, x + 30, y + 40, x + 40, y + 40,
                                                 x + 45, y + 45, x + 60, y + 60}));
    EXPECT_EQ(TraceLine(*lv1, kMain, XYNOffset(10, 20, 0), XYNOffset(1, 1, 0), coordinates), -1);
    EXPECT_TRUE(coordinates.empty());
    EXPECT_EQ(TraceLine(*lv1, kGcdOnly, XYNOffset(1, 1, 0), XYNOffset(2, 2, 0), coordinates), -1);

    // The cursor traces its record between its own end nodes.
    LineRecordCursor cursor(m_source.get());
    ASSERT_EQ(cursor.MoveToRecord(kMain, 2), 0);
    int32_t count = 0;
    ASSERT_EQ(cursor.GetTracedPointCount(count), 0);
    ASSERT_EQ(count, 3);
    std::vector<int32_t> traced(6);
    ASSERT_EQ(cursor.GetTracedPoints(traced.data()), 0);
    EXPECT_EQ(traced, (std::vector<int32_t>{x + 30, y + 40, x + 40, y + 40, x + 45, y + 45}));
}

// A map of the fixture builder holds version 0 house-number groups, whose reader leaves the
// binding of its line reader to the cursor.
TEST(LineRecordCursorVersion0, WalksTheLinesOfAVersion0Tile) {
    TempTree tree;
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    const mapfixture::BuiltMap built = mapfixture::BuildMap(mapfixture::ParseSketch(R"(map:
  a------b
ways:
  ab "Weg" class=local hn=1-9,2-10
countries:
  49 "Germany" deu columns=0-20
)"),
                                                            tree / "", *manager->GetFileCache());
    GeoAccessSource source(manager.get());
    ASSERT_EQ(source.Open(Wide(tree / "deu")), 0);
    LineRecordCursor cursor(&source);
    const uint32_t tile = built.countries.at(0).tiles.at(0);
    const auto column = static_cast<uint16_t>(tile >> 16);
    const auto row = static_cast<uint16_t>(tile & 0xFFFF);
    ASSERT_EQ(cursor.SelectTileRange(column, row, column, row), 0);
    // One line, its two ranges one after the other, the B side's first: the left side's
    // numbers.
    std::vector<std::string> ranges;
    do {
        Utf8String first;
        Utf8String last;
        ASSERT_EQ(cursor.GetFirstHouseNumber(first), 0);
        ASSERT_EQ(cursor.GetLastHouseNumber(last), 0);
        ranges.push_back(std::string(first.CStr()) + "-" + last.CStr());
    } while (cursor.MoveNext() == 0);
    EXPECT_EQ(ranges, (std::vector<std::string>{"1-9", "2-10"}));
}

namespace {

// What a record reads: its handle, positions, postcode, house numbers and line.
struct ReadRecord {
    uint64_t handle = 0;
    int32_t first[2] = {};
    int32_t second[2] = {};
    int32_t entry[2] = {};
    std::string postcode;
    std::string numbers;
    std::vector<int32_t> points;

    explicit ReadRecord(LineRecordCursor& cursor) : handle(cursor.GetHandle()) {
        first[0] = cursor.GetFirstPositionX();
        first[1] = cursor.GetFirstPositionY();
        second[0] = cursor.GetSecondPositionX();
        second[1] = cursor.GetSecondPositionY();
        entry[0] = cursor.GetEntryPositionX();
        entry[1] = cursor.GetEntryPositionY();
        Utf8String text;
        cursor.GetPostcode(text);
        postcode = text.CStr();
        cursor.GetFirstHouseNumber(text);
        numbers = std::string(text.CStr()) + "-";
        cursor.GetLastHouseNumber(text);
        numbers += text.CStr();
        int32_t count = 0;
        cursor.GetPointCount(count);
        points.resize(2 * static_cast<size_t>(std::max(count, 0)));
        cursor.GetPoints(points.data());
    }
    bool operator==(const ReadRecord& other) const {
        return handle == other.handle && std::equal(first, first + 2, other.first) &&
               std::equal(second, second + 2, other.second) &&
               std::equal(entry, entry + 2, other.entry) && postcode == other.postcode &&
               numbers == other.numbers && points == other.points;
    }
};

} // namespace

// Streets of one or two lines with their numbers on one side or both, in one tile of the fixture
// builder's map (version 0 house-number groups): more records than two marks' strides. A record
// reached from the marks that earlier cursors left on the tile, by a new cursor or by one that
// stands on the tile, reads as the record a walk from the tile's start reaches.
TEST(LineRecordCursorMarks, ARecordReachedFromAMarkReadsAsTheWalkReadsIt) {
    // Ten rows of two streets "a-b-c", all in the map's first tile, in two towns of their own
    // postcodes; every third street numbered on one side only.
    const std::string nodes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string drawing;
    std::string ways;
    size_t used = 0;
    for (size_t street = 0; street < 20; ++street) {
        // Every fourth street one line long, so that the marks fall on either side of a line.
        const std::string way = nodes.substr(used, street % 4 == 1 ? 2 : 3);
        used += way.size();
        drawing += std::string(street % 2 == 0 ? "  " : " ") + way[0] + "-" + way[1] +
                   (way.size() == 3 ? std::string("-") + way[2] : std::string("  "));
        if (street % 2 == 1) {
            drawing += "\n";
        }
        const std::string right =
            street % 3 == 0 ? "-" : std::to_string(2 * street + 2) + "-" + std::to_string(98);
        ways += "  " + way + " \"Weg " + std::to_string(street) +
                "\" class=local hn=" + std::to_string(2 * street + 1) + "-" +
                std::to_string(2 * street + 41) + "," + right +
                (street % 3 == 1 ? " town=Tal" : " town=Berg") + "\n";
    }
    TempTree tree;
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    const mapfixture::BuiltMap built = mapfixture::BuildMap(
        mapfixture::ParseSketch("map:\n" + drawing + "ways:\n" + ways +
                                "countries:\n  49 \"Germany\" deu columns=0-60\n" +
                                "towns:\n  \"Berg\" country=49 postcodes=11111 at=a\n" +
                                "  \"Tal\" country=49 postcodes=22222 at=b\n"),
        tree / "", *manager->GetFileCache());
    GeoAccessSource source(manager.get());
    ASSERT_EQ(source.Open(Wide(tree / "deu")), 0);
    const uint32_t tile = built.countries.at(0).tiles.at(0);
    const auto column = static_cast<uint16_t>(tile >> 16);
    const auto row = static_cast<uint16_t>(tile & 0xFFFF);
    std::vector<ReadRecord> walked;
    {
        LineRecordCursor walk(&source);
        for (int32_t result = walk.SelectTileRange(column, row, column, row); result == 0;
             result = walk.MoveNext()) {
            walked.emplace_back(walk);
        }
    }
    ASSERT_GT(walked.size(), 2 * size_t{LineRecordMarks::kStride} + 1);
    ASSERT_EQ(walked.back().handle >> 32, walked.size() - 1); // all in the one tile
    // From the last record down (the first cursor leaves every mark), then up again.
    for (const bool down : {true, false}) {
        for (size_t n = 0; n < walked.size(); ++n) {
            const size_t index = down ? walked.size() - 1 - n : n;
            LineRecordCursor cursor(&source);
            ASSERT_EQ(cursor.MoveToRecord(tile, static_cast<uint32_t>(index)), 0) << index;
            EXPECT_TRUE(ReadRecord(cursor) == walked[index]) << "record " << index;
        }
    }
    EXPECT_EQ(source.LineMarks().Size(), (walked.size() - 1) / LineRecordMarks::kStride);
    // One cursor kept from record to record stays on the tile: each record, the next one a step
    // on, and past the tile's last the walk's end, after which it finds the tile again; and every
    // third record upwards, each reached from the one before.
    {
        LineRecordCursor kept(&source);
        for (size_t index = 1; index < walked.size(); index += 3) {
            ASSERT_EQ(kept.MoveToRecord(tile, static_cast<uint32_t>(index)), 0) << index;
            EXPECT_TRUE(ReadRecord(kept) == walked[index]) << "record " << index;
        }
        for (const bool down : {true, false}) {
            for (size_t n = 0; n < walked.size(); ++n) {
                const size_t index = down ? walked.size() - 1 - n : n;
                ASSERT_EQ(kept.MoveToRecord(tile, static_cast<uint32_t>(index)), 0) << index;
                EXPECT_TRUE(ReadRecord(kept) == walked[index]) << "record " << index;
                if (index + 1 < walked.size()) {
                    ASSERT_EQ(kept.MoveNext(), 0) << index;
                    EXPECT_TRUE(ReadRecord(kept) == walked[index + 1]) << "after " << index;
                } else {
                    EXPECT_EQ(kept.MoveNext(), geoerr::Unknown);
                    EXPECT_TRUE(kept.IsAtEnd());
                }
            }
        }
    }
    {
        LineRecordCursor cursor(&source);
        EXPECT_NE(cursor.MoveToRecord(tile, static_cast<uint32_t>(walked.size())), 0);
    }
    // A source opened again starts without marks.
    ASSERT_EQ(source.Open(Wide(tree / "deu")), 0);
    EXPECT_EQ(source.LineMarks().Size(), 0u);
}
