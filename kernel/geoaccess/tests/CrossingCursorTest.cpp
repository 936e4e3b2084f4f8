/*
 * Checks a cursor over street crossings, reached either by sets of line ids or by tile and record
 * number. SetUp writes a small data set of three files with the stem "de", whose crossing file has
 * two filled tiles, and opens it through a GeoAccessSource. A selection stands on its first match
 * when it returns 0, and MoveNext goes on from there until EndOfData. Line ids and crossing ids
 * have the same form, an index above a tile number.
 */
#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kTile = 2u << 16 | 5; // column 2, row 5
constexpr uint32_t kOther = 3u << 16 | 1;
constexpr uint32_t kMissing = 1u << 16 | 1;

// The index is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined. Line(1, kTile) gives 0x0000000100020005.
uint64_t Line(uint16_t index, uint32_t tile) {
    return uint64_t{index} << 32 | tile;
}

} // namespace

class CrossingCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        FileCache& cache = *m_manager->GetFileCache();
        managertest::WriteLv1(cache, Wide(m_tree / "de.lv1"));
        managertest::WriteGcd(cache, Wide(m_tree / "de.gcd"));
        SCreateParams params;
        params.nTiles = 4;
        params.nTileDataBytes = 128;
        CGcxDataAccess gcx(&cache, dataaccessflags::Writable);
        const int32_t values[8] = {0, 0, 0, 0, 0, 0, 0, 0x30000};
        ASSERT_EQ(gcx.Create(Wide(m_tree / "de.gcx"), params, values), 0);
        ASSERT_EQ(gcx.Access(), 0);
        // Crossing 0 of lines 1 and 2 at offset (7, 1); crossing 1 with an absent second line;
        // crossing 2 of lines 3 and 4.
        const std::vector<uint8_t> tile =
            fixtures::EncodeCrossings({{7, 1, 1, 2}, {8, 2, 1, 0xFFFF}, {9, 3, 3, 4}});
        ASSERT_EQ(
            gcx.GetTileSet().InsertTile(kTile, tile.data(), static_cast<int32_t>(tile.size())), 0);
        const std::vector<uint8_t> other = fixtures::EncodeCrossings({{1, 1, 5, 6}});
        ASSERT_EQ(
            gcx.GetTileSet().InsertTile(kOther, other.data(), static_cast<int32_t>(other.size())),
            0);
        ASSERT_EQ(gcx.Unaccess(), 0);
        ASSERT_EQ(gcx.Commit(), 0);
        // The writer is closed before the source opens the same data set.
        gcx.Close();
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        ASSERT_EQ(m_source->Open(Wide(m_tree / "de")), 0);
    }
    void TearDown() override {
        // The source was built on the manager's raw pointer, so it has to go first.
        m_source.reset();
        m_manager.reset();
    }
    // The crossing indexes the cursor yields for the sets.
    std::vector<uint64_t> Walk(CrossingCursor& cursor, const std::vector<uint64_t>& a,
                               const std::vector<uint64_t>& b) {
        // A selection without a match returns EndOfData at once, so the loop is skipped and the
        // same end checks hold for an empty result.
        std::vector<uint64_t> found;
        int32_t result =
            cursor.SelectCrossings(a.data(), static_cast<int32_t>(a.size()),
                                   b.empty() ? nullptr : b.data(), static_cast<int32_t>(b.size()));
        while (result == 0) {
            uint64_t id = 0;
            EXPECT_EQ(cursor.GetID(id), 0);
            found.push_back(id);
            result = cursor.MoveNext();
        }
        EXPECT_EQ(result, geoerr::EndOfData);
        EXPECT_TRUE(cursor.IsAtEnd());
        return found;
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<GeoAccessSource> m_source;
};

TEST_F(CrossingCursorTest, CrossingOfTwoStreets) {
    CrossingCursor cursor(m_source.get());
    // Both vectors are temporaries that end with this statement; the calls below work without the
    // caller's arrays.
    ASSERT_EQ(cursor.SelectCrossings(std::vector<uint64_t>{Line(1, kTile)}.data(), 1,
                                     std::vector<uint64_t>{Line(2, kTile)}.data(), 1),
              0);
    // A tile spans 254 units each way, so x is 2 * 254 + 7 = 515.
    EXPECT_EQ(cursor.GetX(), 515); // column 2, offset 7
    EXPECT_EQ(cursor.GetY(), 5 * 254 + 1);
    uint64_t line = 0;
    ASSERT_EQ(cursor.GetLine1(line), 0);
    EXPECT_EQ(line, Line(1, kTile));
    ASSERT_EQ(cursor.GetLine2(line), 0);
    EXPECT_EQ(line, Line(2, kTile));
    // The data set's files hold no such line: its records stay 0.
    uint64_t parent = 1;
    ASSERT_EQ(cursor.GetParentRecord(parent), 0);
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData);
}

TEST_F(CrossingCursorTest, SetsSelectTheirCrossings) {
    CrossingCursor cursor(m_source.get());
    const uint64_t first = Line(0, kTile);
    const uint64_t third = Line(2, kTile);
    struct Case {
        const char* name;
        std::vector<uint64_t> a;
        std::vector<uint64_t> b;
        std::vector<uint64_t> found;
    };
    const Case cases[] = {
        // The absent second line never qualifies, though line 1 is in both sets.
        {"line in both sets", {Line(1, kTile)}, {Line(1, kTile)}, {first}},
        {"set B empty", {Line(1, kTile), Line(3, kTile)}, {}, {first, third}},
        {"unsorted with duplicates",
         {Line(3, kTile), Line(1, kTile), Line(3, kTile), Line(1, kTile)},
         {},
         {first, third}},
        {"no common tile", {Line(1, kTile)}, {Line(5, kOther)}, {}},
        {"a tile the file lacks", {Line(1, kMissing), Line(6, kOther)}, {}, {Line(0, kOther)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(cursor, c.a, c.b), c.found);
    }
    // Set B may be empty and then sets no condition, but an empty set A is an error.
    EXPECT_EQ(cursor.SelectCrossings(nullptr, 0, nullptr, 0), geoerr::Unknown);
}

TEST_F(CrossingCursorTest, MoveToRecordWalksTheRestOfItsTile) {
    CrossingCursor cursor(m_source.get());
    // Going to a record applies no line filter, so crossing 1 is reachable here although no
    // selection above yields it.
    ASSERT_EQ(cursor.MoveToRecord(kTile, 1), 0);
    uint64_t line = 0;
    ASSERT_EQ(cursor.GetLine2(line), 0);
    EXPECT_EQ(line, CrossingCursor::kNone);
    ASSERT_EQ(cursor.MoveNext(), 0);
    EXPECT_EQ(cursor.GetX(), 2 * 254 + 9);
    // Crossing 2 is the last of its tile. The walk ends there and does not go on to the crossing
    // in kOther.
    EXPECT_EQ(cursor.MoveNext(), geoerr::EndOfData);
    // Asking for an absent tile directly is an error, unlike naming one in a selection.
    EXPECT_EQ(cursor.MoveToRecord(kMissing, 0), geoerr::NoSuchTile);
    cursor.SetSource(nullptr);
    EXPECT_EQ(cursor.MoveToRecord(kTile, 0), geoerr::NotOpen);
    EXPECT_TRUE(cursor.IsAtEnd());
}
