/*
 * Checks which records a range search returns from raster database files, and how it walks the
 * blocks to find them. Small cases run on a file with a single record, written anew for each test,
 * while the last test builds a large table, copies it to a compacted file and compares random
 * queries with a plain loop over the same records. Names drives a search from Reset to the last
 * FetchNext. Since a walk that breaks off also ends the loop, tests that care about the difference
 * ask Failed afterwards.
 */
#include "rasterviewer/storage/RasterRangePredicate.h"

#include "common/coord/PointArray.h"
#include "rasterviewer/storage/tests/StorageTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace rasterviewer {
namespace {

using geoquery::tokELLIPSE;
using geoquery::tokPOLYGON;
using geoquery::tokRECTANGLE;

// Counts the calls of the virtual ShapeMatches and leaves the answer to the base class, so a test
// can tell a record accepted with its whole leaf from one that was compared itself.
class CountingSearch : public RasterRangePredicate {
public:
    using RasterRangePredicate::RasterRangePredicate;
    bool ShapeMatches(geoquery::GeoRecord& record) override {
        ++tests;
        return RasterRangePredicate::ShapeMatches(record);
    }
    int tests = 0;
};

// Reset comes first, so the same search can be passed in again and starts from the beginning.
std::vector<std::string> Names(RasterRangePredicate& search) {
    search.Reset();
    RasterRecord record;
    std::vector<std::string> names;
    while (search.FetchNext(record)) {
        names.push_back(record.GetName());
    }
    return names;
}

class RangeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File("one.rvDB"),
                                             fixtures::OneRecordDatabaseBytes()));
    }
    ScratchFolder m_folder{"rvsearch"};
};

TEST_F(RangeSearchTest, ALeafInsideTheQueryRectangleIsPassedWithoutTestingItsRecords) {
    GeoTable table;
    ASSERT_TRUE(table.Open(m_folder.File("one.rvDB"), 0));
    CountingSearch inside({&table}, {{0, 1000}, {1000, 0}}, tokRECTANGLE, 7, 7, false, 1);
    EXPECT_EQ(Names(inside), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(inside.tests, 0);
    // The left edge at 250 cuts through the leaf's area, so the leaf can no longer be accepted as
    // a whole and its one record is tested.
    CountingSearch border({&table}, {{250, 1000}, {1000, 0}}, tokRECTANGLE, 7, 7, false, 1);
    EXPECT_EQ(Names(border).size(), 1U);
    EXPECT_EQ(border.tests, 1);
    // Starting at x = 310 the query lies to the right of the record, so nothing is returned.
    CountingSearch elsewhere({&table}, {{310, 1000}, {1000, 0}}, tokRECTANGLE, 7, 7, false, 1);
    EXPECT_TRUE(Names(elsewhere).empty());
    table.Close();
}

TEST_F(RangeSearchTest, CategoryRangesAndShapesDecideWhatComesBack) {
    GeoTable table;
    ASSERT_TRUE(table.Open(m_folder.File("one.rvDB"), 0));
    struct Case {
        const char* what;
        geoquery::PointList points;
        int32_t shape;
        int32_t lowest;
        int32_t highest;
        size_t found;
    };
    // The cases fit a record spanning x 100 to 300 and y 50 to 200. The ellipse has its centre at
    // (345, 30) and half axes 55 and 30; the record's nearest corner (300, 50) gives 0.67 + 0.44 =
    // 1.11, outside the curve, yet the record is found because only the ellipse's box is compared.
    // Polygons go by the record's centre: the last triangle covers the corner (100, 50) but not
    // (200, 125), so it finds nothing.
    const std::vector<Case> cases = {
        {"other category", {{0, 1000}, {1000, 0}}, tokRECTANGLE, 6, 6, 0},
        {"lowest above highest", {{0, 1000}, {1000, 0}}, tokRECTANGLE, 5, 3, 0},
        {"range holding 7", {{0, 1000}, {1000, 0}}, tokRECTANGLE, 0, 255, 1},
        {"ellipse box meets the rectangle", {{290, 60}, {400, 0}}, tokELLIPSE, 7, 7, 1},
        {"polygon over the centre (200, 125)",
         {{150, 100}, {250, 100}, {200, 150}},
         tokPOLYGON,
         7,
         7,
         1},
        {"polygon over a corner only", {{90, 40}, {120, 40}, {90, 70}}, tokPOLYGON, 7, 7, 0},
        {"other shape code", {{0, 1000}, {1000, 0}}, 5, 7, 7, 0},
    };
    for (const Case& c : cases) {
        RasterRangePredicate search({&table}, c.points, c.shape, c.lowest, c.highest, false, 1);
        EXPECT_EQ(Names(search).size(), c.found) << c.what;
        // An empty category range or an unknown shape code is an ordinary search without results,
        // not a failure.
        EXPECT_FALSE(search.Failed());
    }
    table.Close();
}

TEST_F(RangeSearchTest, ALeafCountingMoreRecordsThanItsBytesHoldFailsTheWalk) {
    std::vector<uint8_t> bytes = fixtures::OneRecordDatabaseBytes();
    // Overwrites the leaf's record count at byte 8220 with 5, although the block holds one record.
    testsupport::PatchInt(bytes, 16 * 512 + 28, 5);
    ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File("bad.rvDB"), bytes));
    GeoTable table;
    ASSERT_TRUE(table.Open(m_folder.File("bad.rvDB"), 0));
    RasterRangePredicate search({&table}, {{0, 1000}, {1000, 0}}, tokRECTANGLE, 7, 7, false, 1);
    // Not even the readable first record is handed out: the block is refused before any of its
    // records is returned.
    EXPECT_TRUE(Names(search).empty());
    EXPECT_TRUE(search.Failed());
    table.Close();
}

// A compacted file opened read-write: the one-unit leaf has 457 bytes left, so a record of
// 500 bytes must not be appended to it.
TEST_F(RangeSearchTest, InsertsIntoACompactedFileStayInsideEachBlock) {
    GeoTable table;
    ASSERT_TRUE(table.Open(m_folder.File("one.rvDB"), 1));
    RasterRecord record;
    record.SetCategory(7);
    record.SetRect({150, 150, 160, 140});
    // A record takes 18 bytes besides its name's characters, so 482 characters make the 500 bytes
    // that exceed the space left.
    record.SetName(std::string(482, 'b'));
    ASSERT_GE(table.Insert(record), 0);
    ASSERT_EQ(table.Close(), 1);
    // Closing and opening again read-only makes the search read what reached the disk.
    ASSERT_TRUE(table.Open(m_folder.File("one.rvDB"), 0));
    RasterRangePredicate search({&table}, {{0, 1000}, {1000, 0}}, tokRECTANGLE, 7, 7, false, 1);
    const std::vector<std::string> names = Names(search);
    EXPECT_EQ(names.size(), 2U);
    EXPECT_FALSE(search.Failed());
    table.Close();
}

// Seeded random records, large enough that leaves split and inner nodes chain, copied to a
// compacted file and searched there: every answer equals a plain filter over all records.
TEST_F(RangeSearchTest, CompactedSearchAnswersLikeABruteForceFilter) {
    // The fixed seed repeats the data from run to run, and each draw has its own statement so that
    // the order of draws is defined. The standard leaves the distributions' algorithm open, so
    // another standard library may produce other records; the checks therefore compare results and
    // do not expect particular values.
    std::mt19937 random(104);
    const GeoRect bounds{0, 100000, 100000, 0};
    std::vector<RasterRecord> records;
    {
        GeoTable table;
        ASSERT_TRUE(table.Create(m_folder.File("big.rvDB"), bounds, 131072, {}));
        std::uniform_int_distribution<int32_t> coordinate(0, 100000);
        std::uniform_int_distribution<int32_t> category(0, 3);
        std::uniform_int_distribution<int32_t> extent(0, 20);
        for (int i = 0; i < 10000; ++i) {
            const int32_t x = coordinate(random);
            const int32_t y = coordinate(random);
            RasterRecord record;
            if (i % 4 == 0) {
                // Nearly as large as the bounds: it crosses every split line of category 0,
                // so the root's own block fills and chains.
                record.SetCategory(0);
                record.SetRect({x % 5000, 95000 + y % 5000, x % 5000 + 95000, y % 5000});
            } else {
                // An extent of 0 gives a record without area, and the clamping keeps right and top
                // within the bounds of 100000.
                const int32_t size = extent(random);
                record.SetCategory(category(random));
                record.SetRect({x, std::min(y + size, 100000), std::min(x + size, 100000), y});
            }
            // The index makes each name unique, so equal name sets mean equal record sets. The
            // padding of 60 to 99 characters varies the record size between 83 and 125 bytes,
            // which fills blocks unevenly.
            record.SetName("tile" + std::to_string(i) + std::string(60 + i % 40, '_'));
            ASSERT_GE(table.Insert(record), 0) << i;
            records.push_back(record);
        }
        int64_t nodes = 0;
        for (int c = 0; c < 4; ++c) {
            nodes += table.Tree(c).NodeCount();
        }
        // Four category trees with more than four nodes in total mean that at least one tree has
        // split.
        EXPECT_GT(nodes, 4) << "leaves split";
        GeoTableCursor cursor;
        cursor.Init(0, 3, {&table}, bounds);
        std::unique_ptr<LeafBlockRef> block;
        int chained = 0;
        while (cursor.NextBlock(block)) {
            chained += cursor.HasChainNext() ? 1 : 0;
            block.reset();
        }
        EXPECT_GT(chained, 0) << "full inner nodes chain blocks";
        ASSERT_EQ(table.CopyTo(m_folder.File("compact.rvDB")), 1);
        EXPECT_EQ(table.Close(), 1);
    }
    EXPECT_LT(testsupport::FileBytes(m_folder.File("compact.rvDB")).size(),
              testsupport::FileBytes(m_folder.File("big.rvDB")).size());
    GeoTable table;
    ASSERT_TRUE(table.Open(m_folder.File("compact.rvDB"), 0));
    // Queries may reach 1000 units beyond the bounds on each side, so partly and wholly outside
    // shapes occur too.
    std::uniform_int_distribution<int32_t> coordinate(-1000, 101000);
    std::uniform_int_distribution<int32_t> shapeKind(0, 2);
    for (int q = 0; q < 1000; ++q) {
        const int32_t shape = std::array{tokRECTANGLE, tokELLIPSE, tokPOLYGON}[shapeKind(random)];
        geoquery::PointList points;
        const int32_t x1 = coordinate(random);
        const int32_t x2 = coordinate(random);
        const int32_t y1 = coordinate(random);
        const int32_t y2 = coordinate(random);
        if (shape == tokPOLYGON) {
            // For x 0 to 100 and y 0 to 100 this is (0, 0), (100, 0), (50, 100), (0, 50): a convex
            // shape whose edges do not cross.
            points = {{x1, y1}, {x2, y1}, {(x1 + x2) / 2, y2}, {x1, (y1 + y2) / 2}};
        } else {
            // Rectangles and ellipses are given as the upper left and lower right corner, with y
            // growing upwards, hence the larger y first.
            points = {{std::min(x1, x2), std::max(y1, y2)}, {std::max(x1, x2), std::min(y1, y2)}};
        }
        // Every fifth query, from q = 4 on, covers categories 0 to 255; the others ask for the
        // single category q % 4, so q = 5 asks for 1.
        const int32_t category = q % 5 == 4 ? -1 : q % 4;
        const int32_t lowest = category < 0 ? 0 : category;
        const int32_t highest = category < 0 ? 255 : category;
        RasterRangePredicate search({&table}, points, shape, lowest, highest, false, 1);
        std::multiset<std::string> found;
        search.Reset();
        RasterRecord record;
        while (search.FetchNext(record)) {
            found.insert(record.GetName());
        }
        // Checked before the comparison, so that a broken walk is reported as such and not as
        // missing names.
        ASSERT_FALSE(search.Failed());
        std::multiset<std::string> expected;
        const GeoRect query = search.BoundingRect();
        const CPointArray polygon(points.data(), static_cast<int32_t>(points.size()));
        for (const RasterRecord& r : records) {
            if (r.GetCategory() < lowest || r.GetCategory() > highest) {
                continue;
            }
            bool match = false;
            if (shape == tokPOLYGON) {
                POINT centre{};
                r.GetReferencePoint(centre);
                match = PolygonContainsPoint(polygon, centre.x, centre.y);
            } else {
                // An ellipse is compared by its bounding box here as well, the same rule the
                // search follows.
                match = RectMeets(r.GetRect(), query);
            }
            if (match) {
                expected.insert(r.GetName());
            }
        }
        ASSERT_EQ(found, expected) << "query " << q;
    }
    // A second walk gives the same records in the same order.
    RasterRangePredicate again({&table}, {{0, 50000}, {50000, 0}}, tokRECTANGLE, 1, 1, false, 1);
    const std::vector<std::string> first = Names(again);
    EXPECT_EQ(Names(again), first);
    table.Close();
}

} // namespace
} // namespace rasterviewer
