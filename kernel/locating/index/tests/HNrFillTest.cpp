/*
 * Writes a one-tile map file and its geocoding file through the writable access classes, opens
 * both as one source and reads the house numbers back by line. Both files store their record under
 * the same tile number and share the stem "de", which is how the source is opened. A line is
 * addressed by a 64-bit handle with the line's index in the upper half and the tile in the lower
 * half. One test fills house-number records by handle, the other walks all lines in sequence to
 * the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/LocatingError.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/GcdSectionWriter.h"
#include "testing/writers/MapRecordWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The shift binds tighter than the or, so this is 3 in the upper 16 bits and 5 in the lower,
// 0x30005.
constexpr uint32_t kTile = 3u << 16 | 5u;

// A map data set of one tile with two street lines; their house-number ranges are (12, 4) and
// (4, 8), one group of house numbers in the geocoding file covers both.
class TwoStreets : public ::testing::Test {
protected:
    // An ASSERT that fails in one of the write helpers leaves only that helper, and the set-up
    // goes on; GoogleTest then skips the test body because a fatal failure is on record.
    void SetUp() override {
        FileCache& cache = *m_manager->GetFileCache();
        // The first line runs downwards, from 12 to 4, and the second upwards, so the fill test
        // can tell an ordered range from one copied as stored.
        Bytes lines = Line({{10, 20}, {30, 40}}, 12, 4);
        const Bytes second = Line({{1, 1}, {2, 2}}, 4, 8);
        lines.insert(lines.end(), second.begin(), second.end());
        Bytes block;
        // Two 16-bit numbers precede the lines: the offset 4 at which they start, just behind
        // these numbers, and the offset at which they end. The geocoding record below is framed in
        // the same way.
        fixtures::AppendLE(block, 4, 2);
        fixtures::AppendLE(block, 4 + lines.size(), 2);
        block.insert(block.end(), lines.begin(), lines.end());
        WriteLv1(cache, block);
        fixtures::HouseNumberGroup group;
        group.firstCode = group.secondCode = {0x88};
        group.grid1Code = group.grid2Code = {0x88};
        group.grid1Offsets[0] = group.grid1Offsets[1] = 7;
        group.postcode = "89073";
        // One entry for each of the two lines.
        group.entries = {{0, 0}, {1, 1}};
        const Bytes numbers = fixtures::HouseNumberGroupBytes(group, 1);
        Bytes record;
        fixtures::AppendLE(record, 4, 2);
        fixtures::AppendLE(record, 4 + numbers.size(), 2);
        record.insert(record.end(), numbers.begin(), numbers.end());
        WriteGcd(cache, record);
        // The set-up makes only the lv1 and gcd files, so this code is the expected answer, and
        // the source still serves the reads of both tests.
        ASSERT_EQ(m_source.Open(Wide(m_tree / "de")), geoerr::CannotOpenGcx);
    }

    static Bytes Line(std::vector<fixtures::Point> points, uint8_t first, uint8_t last) {
        return fixtures::EncodeLineV1(
            {.points = std::move(points), .houseNumbers = Bytes{0x84, first, last, 0, 0}});
    }

    void WriteLv1(FileCache& cache, const Bytes& block) {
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
        // The steps depend on each other: the file is created, access is taken, the tile goes in,
        // access is given back, and the commit comes last.
        ASSERT_EQ(access.Create(Wide(m_tree / "de.lv1"), params, values), 0);
        ASSERT_EQ(access.Access(), 0);
        ASSERT_EQ(
            access.GetTileSet().InsertTile(kTile, block.data(), static_cast<int32_t>(block.size())),
            0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }

    void WriteGcd(FileCache& cache, const Bytes& record) {
        SGcdCreateParams create;
        create.path = Wide(m_tree / "de.gcd");
        create.params.nTiles = 8;
        create.params.nTileDataBytes = 512;
        create.params.nPool0Bytes = 64;
        create.params.bReserveEmpty = 1;
        // The identifier is exactly 16 characters long, so it fills the first half of the 32 bytes
        // set here without its terminator.
        std::memcpy(create.metaBlock, "gcd identifier..", 16);
        const int32_t versions[4] = {0x10000, 0x10000, 0x100, 0x10000};
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 4; ++b) {
                // Writes the four versions low byte first from byte 16 on. The third, 0x100,
                // becomes 0, 1, 0, 0 at bytes 24 to 27.
                create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
            }
        }
        CGcdDataAccess access(&cache, false);
        ASSERT_EQ(access.Create(create), 0);
        ASSERT_EQ(access.Access(), 0);
        GcdHandlePtr handle;
        ASSERT_EQ(access.GetTileSet().Impl()->InsertTile(
                      kTile, record.data(), static_cast<int32_t>(record.size()), handle),
                  0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
        ASSERT_EQ(access.Close(), 0);
    }

    // The manager's path needs the tree and the source needs the manager, so the members must stay
    // in this order; they are destroyed in reverse.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager =
        std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    GeoAccessSource m_source{m_manager.get()};
};

} // namespace

TEST_F(TwoStreets, HouseNumberFillOrdersTheRange) {
    HNrPrimaryDataAccess hnr;
    hnr.SetDirectory(m_tree.Root() + "/");
    ASSERT_EQ(hnr.CreateFiles({1, 1, 0, 1, 1, 0}, &m_source, 1), 0);
    struct Case {
        uint64_t handle;
        const char* start;
        const char* end;
    } cases[] = {{kTile, "4", "12"}, {uint64_t{1} << 32 | kTile, "4", "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        HNrPrimData record;
        HNrHandle handle;
        handle.GeoAccessHandle = c.handle;
        ASSERT_EQ(hnr.Fill(record, handle, 0, 0, 1), 0);
        EXPECT_STREQ(record.HNrStart.CStr(), c.start);
        EXPECT_STREQ(record.HNrEnd.CStr(), c.end);
        // Formats and structure come from the address-link record's bytes 42, 43 and 44.
        EXPECT_EQ(record.HNrStartFormat, 22);
        EXPECT_EQ(record.HNrEndFormat, 22);
        EXPECT_EQ(record.HNrStructure, 3);
    }
    HNrPrimData record;
    HNrHandle missing;
    missing.GeoAccessHandle = uint64_t{9} << 32 | kTile;
    // A handle the map data lacks gives the positioning's code, not another line's numbers.
    EXPECT_NE(hnr.Fill(record, missing, 0, 0, 1), 0);
    // The record is new, so an empty start shows that the failed fill wrote no house number into
    // it.
    EXPECT_TRUE(record.HNrStart.IsEmpty());
    // Nor does the none handle after a line was read, nor a fill after the cursors' release.
    HNrHandle line;
    line.GeoAccessHandle = kTile;
    // Reading a real line first leaves the cursor on data that a careless fill for the none handle
    // could return.
    ASSERT_EQ(hnr.Fill(record, line, 0, 0, 1), 0);
    HNrPrimData none;
    EXPECT_NE(hnr.Fill(none, NoneHandle<HNrHandle>(), 0, 0, 1), 0);
    EXPECT_TRUE(none.HNrStart.IsEmpty());
    ASSERT_EQ(hnr.ReleaseCursor(), 0);
    HNrPrimData again;
    line.GeoAccessHandle = uint64_t{1} << 32 | kTile;
    ASSERT_EQ(hnr.Fill(again, line, 0, 0, 1), 0);
    EXPECT_STREQ(again.HNrEnd.CStr(), "8");
}

TEST_F(TwoStreets, LineWalkEndsSilentlyThenSaysTheLastIsReached) {
    LogCapture log(m_tree);
    LineRecordReader reader;
    ASSERT_EQ(reader.SetSource(m_tree / "de", 1, &m_source), 0);
    LineRecordCursor cursor(nullptr);
    ASSERT_EQ(reader.First(cursor), 0);
    EXPECT_EQ(reader.Next(cursor), 0);
    EXPECT_EQ(reader.Next(cursor), locerr::EndOfRecords);
    // This check has to stand between the two calls: both return the same code, and only the
    // second one may log that the end was already reached.
    if (log.Active()) {
        EXPECT_FALSE(log.Contains("Last record already reached"));
        EXPECT_FALSE(log.Contains("Couldn't retrieve next record"));
    }
    EXPECT_EQ(reader.Next(cursor), locerr::EndOfRecords);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Last record already reached"));
    }
}
