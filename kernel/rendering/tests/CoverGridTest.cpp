#include "kernel/rendering/labels/CoverGrid.h"
#include "testing/PlainRenderConfiguration.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

std::vector<int32_t> Counters(const CCoverGrid& grid) {
    std::vector<int32_t> out;
    for (int32_t r = 0; r < grid.Rows(); ++r) {
        for (int32_t c = 0; c < grid.Columns(); ++c) {
            out.push_back(grid.Counter(c, r));
        }
    }
    return out;
}

int64_t Sum(const CCoverGrid& grid) {
    int64_t sum = 0;
    for (int32_t v : Counters(grid)) {
        sum += v;
    }
    return sum;
}

// The columns (at row `row`) whose counter is not 0.
std::vector<int32_t> TakenColumns(const CCoverGrid& grid, int32_t row) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < grid.Columns(); ++c) {
        if (grid.Counter(c, row) != 0) {
            out.push_back(c);
        }
    }
    return out;
}

class PixelGrid : public ::testing::Test {
protected:
    void SetUp() override {
        // The map origin projects to a multiple of 8, so the grid origin is (0, 0).
        config = MakePlainConfiguration(1.0, 400, 300);
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
        ASSERT_EQ(grid.Origin().x, 0);
        ASSERT_EQ(grid.Origin().y, 0);
    }
    std::unique_ptr<CRenderConfiguration> config;
    CCoverGridInPixel grid;
};

} // namespace

TEST_F(PixelGrid, CellCountsFollowTheViewSize) {
    EXPECT_EQ(grid.Columns(), 104);
    EXPECT_EQ(grid.Rows(), 76);
    CCoverGridInPixel narrow;
    ASSERT_TRUE(narrow.Attach({0, 0, 799, 600}, *config));
    EXPECT_EQ(narrow.Columns(), 100);
}

TEST_F(PixelGrid, SecondTextAtTheSamePlaceIsRefused) {
    EXPECT_TRUE(grid.OccupyText(200, 200, 10, 30.0, 12, 34, false, 0, 0));
    const std::vector<int32_t> first = Counters(grid);
    EXPECT_GT(Sum(grid), 0);
    EXPECT_FALSE(grid.OccupyText(200, 200, 10, 30.0, 12, 34, false, 0, 0));
    EXPECT_EQ(Counters(grid), first);
}

TEST_F(PixelGrid, RectangleRequests) {
    const RECT r{100, 140, 140, 100}; // y up: top 140, bottom 100
    EXPECT_TRUE(grid.OccupyRect(r, 0, 0, true, false));
    EXPECT_EQ(Sum(grid), 0);
    EXPECT_TRUE(grid.OccupyRect(r, 0, 0, false, false));
    const int64_t once = Sum(grid);
    EXPECT_EQ(once, 6 * 6); // columns 12 ... 17, rows 12 ... 17
    EXPECT_EQ(grid.Counter(12, 12), 1);
    EXPECT_EQ(grid.Counter(11, 12), 0);
    EXPECT_FALSE(grid.OccupyRect(r, 0, 0, false, false));
    EXPECT_EQ(Sum(grid), once);
    // keep places on an occupied area and raises the counters.
    EXPECT_TRUE(grid.OccupyRect(r, 0, 0, false, true));
    EXPECT_EQ(grid.Counter(12, 12), 2);
    // An extra margin reaching the taken area refuses a rectangle that is itself free.
    EXPECT_FALSE(grid.OccupyRect({150, 140, 170, 100}, 0, 16, false, false));
    EXPECT_TRUE(grid.OccupyRect({160, 140, 170, 100}, 0, 0, false, false));
    grid.Clear();
    EXPECT_EQ(Sum(grid), 0);
}

TEST_F(PixelGrid, AlignmentOneStartsTheLineAtThePoint) {
    // Size 8, 12 characters: L = 61, the line reaches 30 pixels either side of x.
    ASSERT_TRUE(grid.OccupyText(400, 300, 12, 0.0, 8, 34, false, 0, 0));
    const std::vector<int32_t> centred = TakenColumns(grid, 37);
    grid.Clear();
    ASSERT_TRUE(grid.OccupyText(400, 300, 12, 0.0, 8, 1, false, 0, 0));
    const std::vector<int32_t> aligned = TakenColumns(grid, 37);
    ASSERT_FALSE(centred.empty());
    ASSERT_FALSE(aligned.empty());
    EXPECT_LT(centred.front(), 50);
    EXPECT_GT(centred.back(), 50);
    EXPECT_GE(aligned.front(), 49);
    EXPECT_EQ(aligned.front() - centred.front(), 4);
}

TEST_F(PixelGrid, SymbolAtAMapPoint) {
    // Map (400, 300) is pixel (400, 300).
    EXPECT_TRUE(grid.OccupySymbol({400, 300}, 16, 16, 0, 0, false, false));
    EXPECT_EQ(grid.Counter(49, 36), 1);
    EXPECT_EQ(grid.Counter(50, 37), 1);
    EXPECT_FALSE(grid.OccupySymbol({404, 304}, 4, 4, 0, 0, false, false));
}

// A symbol whose point projects to the ends of the pixel range is far off the grid: it takes no
// cell, and its rectangle is reckoned without overflowing (the sanitizers watch that).
TEST_F(PixelGrid, SymbolsAtTheEndsOfTheRangeTakeNoCell) {
    const std::vector<int32_t> empty = Counters(grid);
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (const POINT at : {POINT{kMin + 400, 300}, POINT{kMax - 400, 300}, POINT{400, kMin + 300},
                           POINT{400, kMax - 300}}) {
        EXPECT_TRUE(grid.OccupySymbol(at, 9999, 9999, 63, 0, false, false));
    }
    EXPECT_EQ(Counters(grid), empty);
}

TEST(MapGrid, CellSizeIsAtLeastOne) {
    auto config = MakePlainConfiguration(0.0003, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    CCoverGridInMap grid;
    ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
    EXPECT_EQ(grid.CellSize(), 1);
}

TEST(MapGrid, RangeStartsAtTheMapOrigin) {
    auto config = MakePlainConfiguration(10.0, 1000, 3000000);
    ASSERT_NE(config, nullptr);
    CCoverGridInMap grid;
    ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
    EXPECT_EQ(grid.RangeLow().x, 0);
    EXPECT_EQ(grid.CellSize(), 20480);
    EXPECT_EQ(grid.MapOrigin().x, 0);
    EXPECT_EQ(grid.Columns(), (grid.RangeHigh().x) / 20480 + 1);
}

TEST(MapGrid, BoxesOfZeroLengthAtOneCentre) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    CCoverGridInMap grid;
    ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
    ASSERT_EQ(grid.CellSize(), 2048);
    const FixedPoint centre{int64_t{1000000} * 256, int64_t{3000000} * 256};
    EXPECT_TRUE(grid.OccupyOrientedBox(centre, {0, 0}, 0, 0, 0, 0, false, false));
    // Its ends are one cell apart, so the line has a length and marks its cell.
    const int64_t placed = Sum(grid);
    EXPECT_GE(placed, 1);
    EXPECT_FALSE(grid.OccupyOrientedBox(centre, {0, 0}, 0, 0, 0, 0, false, false));
    EXPECT_EQ(Sum(grid), placed);
    // Two equal points between which a street name would stand: no division by zero.
    EXPECT_FALSE(
        grid.OccupyTextBetween({1000000, 3000000}, {1000000, 3000000}, 5, 10, false, false, 0));
    // The map grid answers no pixel rectangles.
    EXPECT_FALSE(grid.AnswersRectangles());
    EXPECT_FALSE(grid.OccupyRect({0, 10, 10, 0}, 0, 0, false, false));
}

// Attached again to the same view the grid starts empty (what the last paint placed blocks
// nothing); attached to a larger view it grows.
TEST(MapGrid, AttachingAgainStartsOver) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    CCoverGridInMap grid;
    ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
    const int32_t columns = grid.Columns();
    const FixedPoint centre{int64_t{1000000} * 256, int64_t{3000000} * 256};
    ASSERT_TRUE(grid.OccupyOrientedBox(centre, {0, 0}, 0, 0, 0, 0, false, false));
    ASSERT_GE(Sum(grid), 1);
    ASSERT_TRUE(grid.Attach({0, 0, 800, 600}, *config));
    EXPECT_EQ(Sum(grid), 0);
    EXPECT_EQ(grid.Columns(), columns);
    EXPECT_TRUE(grid.OccupyOrientedBox(centre, {0, 0}, 0, 0, 0, 0, false, false));
    ASSERT_TRUE(grid.Attach({0, 0, 1600, 600}, *config));
    EXPECT_GT(grid.Columns(), columns);
    EXPECT_EQ(Sum(grid), 0);
}

// The input the cover-grid fuzzer found: a street name of negative length and size (-7, so a
// half length of 2^32 - 8704 map units) between two points 2973261312 units apart, whose product
// overflowed 64 bits. Now the box runs across the whole grid: the first request takes the row of
// its centre, the same request again collides, and its test-only form leaves the grid alone.
TEST(MapGrid, ALabelAsLongAsThePlaneTakesItsWholeRow) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    CCoverGridInMap grid;
    ASSERT_TRUE(grid.Attach({0, 0, 200, 150}, *config));
    // The middle of the grid's range, in map units.
    const auto x = static_cast<int32_t>((grid.RangeLow().x + grid.RangeHigh().x) / 2 / 256);
    const auto y = static_cast<int32_t>((grid.RangeLow().y + grid.RangeHigh().y) / 2 / 256);
    const POINT p1{x - 1486630656, y};
    const POINT p2{x + 1486630656, y};
    ASSERT_EQ(int64_t{p2.x} - p1.x, 2973261312);
    EXPECT_TRUE(grid.OccupyTextBetween(p1, p2, -7, -7, false, false, -7));
    const int64_t row = (int64_t{y} * 256 - grid.MapOrigin().y) / grid.CellSize();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, grid.Rows());
    EXPECT_EQ(static_cast<int32_t>(TakenColumns(grid, static_cast<int32_t>(row)).size()),
              grid.Columns());
    const std::vector<int32_t> placed = Counters(grid);
    EXPECT_FALSE(grid.OccupyTextBetween(p1, p2, -7, -7, false, true, -7));
    EXPECT_EQ(Counters(grid), placed);
    EXPECT_FALSE(grid.OccupyTextBetween(p1, p2, -7, -7, false, false, -7));
    EXPECT_EQ(Counters(grid), placed);
    // The widest requests of all: directions and lengths at the ends of their types.
    const FixedPoint centre{int64_t{x} * 256, int64_t{y} * 256};
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    grid.OccupyOrientedBox(centre, {kMin, kMax}, kMax, kMax, std::numeric_limits<int32_t>::max(), 0,
                           true, false);
    grid.OccupyOrientedBox({kMax, kMin}, {kMax, kMin}, kMin, kMin,
                           std::numeric_limits<int32_t>::min(), 0, true, false);
    EXPECT_EQ(Counters(grid), placed);
}
