/*
 * Writes small heights files from in-memory layouts, opens them with HeightsFile and compares the
 * heights, refusals and gradient classes that come back with values worked out by hand. A stored
 * sample is a depth below its tile's base height, so the expected heights are base minus sample.
 * The byte layout and slope classes are pinned first, because the later cases build on both. The
 * fixtures write into a temporary tree, and the gradient cases turn a list of heights into one
 * tile and one route point each before GradientBuilder runs over them.
 */
#include "routing/emissions/HeightsFile.h"

#include "testing/TempTree.h"
#include "testing/writers/HeightsFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace emissions {
namespace {

using fixtures::HeightsFileLayout;
using fixtures::HeightsTile;
using fixtures::PointInTile;

TEST(HeightsFileTest, HeaderAndTileBytes) {
    HeightsFileLayout layout;
    const auto header = fixtures::HeightsHeaderBytes(layout, 3, 80, 56);
    ASSERT_EQ(header.size(), 56u);
    EXPECT_EQ(header[10], 1);
    EXPECT_EQ(header[11], 0);
    EXPECT_EQ(std::string(header.begin() + 12, header.begin() + 15), "EU7");
    EXPECT_EQ(header[44], 3);
    EXPECT_EQ(header[48], 80);
    EXPECT_EQ(header[52], 56);
    // Type 0 takes six bytes: 300 is 0x012C, stored low byte first in four bytes, then the grid
    // type, then one sample. Column 1 and row 2 do not appear among them.
    EXPECT_EQ(fixtures::HeightsTileBytes({1, 2, 300, 0, {7}}),
              (std::vector<uint8_t>{0x2C, 0x01, 0, 0, 0, 7}));
    HeightsTile grid1{1, 2, -1, 1, std::vector<uint16_t>(16, 9)};
    const auto bytes1 = fixtures::HeightsTileBytes(grid1);
    EXPECT_EQ(bytes1.size(), 5u + 16u);
    EXPECT_EQ(bytes1[3], 0xFF);
    EXPECT_EQ(bytes1[4], 1);
    // Type 3 samples take two bytes each, low byte first, so 64 samples give 128 bytes. Type 1
    // above uses one byte per sample.
    HeightsTile grid3{1, 2, 10, 3, std::vector<uint16_t>(64, 0x0102)};
    const auto bytes3 = fixtures::HeightsTileBytes(grid3);
    EXPECT_EQ(bytes3.size(), 5u + 128u);
    EXPECT_EQ(bytes3[5], 0x02);
    EXPECT_EQ(bytes3[6], 0x01);
}

TEST(HeightsFileTest, SlopeClasses) {
    // A bound belongs to the steeper class: 0.039 is still 2, 0.040 is already 4, and -0.04 gives
    // -4. The classes stop at 6 in either direction, so -0.5 yields -6.
    const std::pair<double, int8_t> cases[] = {{0.039, 2},  {0.040, 4},  {-0.005, 0}, {0.10, 6},
                                               {-0.02, -2}, {-0.04, -4}, {-0.5, -6},  {0.0, 0}};
    for (const auto& [slope, cls] : cases) {
        EXPECT_EQ(GradientBuilder::ClassOfSlope(slope), cls) << slope;
    }
}

class HeightsTest : public ::testing::Test {
protected:
    TempTree m_tree;

    // Each call overwrites the same heights.bin, so a second layout in one test replaces the first
    // on disk. The write is an EXPECT because ASSERT macros need a function returning void.
    bool Open(HeightsFile& file, const HeightsFileLayout& layout) {
        EXPECT_TRUE(fixtures::WriteHeightsFile(m_tree / "heights.bin", layout));
        return file.Open(m_tree / "heights.bin");
    }
};

TEST_F(HeightsTest, GridTypesAndIndexEnds) {
    HeightsFileLayout layout;
    // Fields are column, row, base height, grid type and samples. The first and last tiles are
    // also looked up below, to reach both ends of the index.
    layout.tiles = {{3800, 2600, 500, 0, {20}},
                    {3801, 2600, 100, 1, std::vector<uint16_t>(16, 32)},
                    {3802, 2600, 1000, 3, std::vector<uint16_t>(64, 512)},
                    {3803, 2600, 200, 5, std::vector<uint16_t>(121, 8)},
                    {3900, 2700, 50, 0, {1}}};
    HeightsFile file;
    ASSERT_TRUE(Open(file, layout));
    // Opening again on an object that is already loaded must succeed and leave it usable for the
    // lookups below.
    EXPECT_TRUE(file.Open(m_tree / "heights.bin"));
    // column, row, cell i, cell k, height (uniform samples of powers of two, so the weighted
    // mean is exact)
    const std::tuple<uint32_t, uint32_t, int32_t, int32_t, int32_t> cases[] = {
        {3800, 2600, 125, 125, 480}, {3800, 2600, 3, 240, 480},   {3801, 2600, 125, 125, 68},
        {3802, 2600, 10, 10, 488},   {3803, 2600, 125, 125, 192}, {3900, 2700, 125, 125, 49},
    };
    for (const auto& [column, row, i, k, height] : cases) {
        int32_t h = 0;
        ASSERT_TRUE(file.HeightAt(PointInTile(column, row, i, k), h)) << column;
        EXPECT_EQ(h, height) << column;
    }
    int32_t h = 0;
    // The first miss lies before the lowest column, the second has a known column but a row
    // without a tile.
    EXPECT_FALSE(file.HeightAt(PointInTile(3700, 2600), h));
    EXPECT_FALSE(file.HeightAt(PointInTile(3800, 2601), h));
}

TEST_F(HeightsTest, InterpolationTakesTheThreeNearestSamples) {
    // Grid type 1: 4 × 4 samples, spacing 83, sample m at (249 - 83 (m / 4), 249 - 83 (m % 4)).
    std::vector<uint16_t> samples(16, 0);
    // The other samples stay 0, so a fourth sample taking part would pull the mean down.
    samples[0] = 90; // at (249, 249)
    samples[1] = 30; // at (249, 166)
    samples[4] = 60; // at (166, 249)
    HeightsFileLayout layout;
    layout.tiles = {{3800, 2600, 1000, 1, samples}};
    HeightsFile file;
    ASSERT_TRUE(Open(file, layout));
    int32_t h = 0;
    ASSERT_TRUE(file.HeightAt(PointInTile(3800, 2600, 249, 249), h));
    // d1 = 0 (weight D), d2 = d3 = 415: D = 830, weights 830, 2, 2.
    const double value = (90.0 * 830 + 30.0 * 2 + 60.0 * 2) / 834.0;
    // The mean is 74880 / 834 = 89.78, cut to 89, which gives 911. Truncating after the
    // subtraction would give 910, so the order matters.
    EXPECT_EQ(h, 1000 - static_cast<int32_t>(std::trunc(value)));
}

TEST_F(HeightsTest, BadFilesFailToOpen) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    HeightsFileLayout good;
    good.tiles = {{3800, 2600, 500, 0, {20}}};
    HeightsFileLayout byte10 = good;
    byte10.byte10 = 2;
    HeightsFileLayout region = good;
    region.region = "AS7";
    HeightsFileLayout nam = good;
    nam.region = "NAM7";
    auto hugeIndex = fixtures::HeightsBytes(good);
    // Byte 47 is the high byte of the little-endian count that starts at byte 44, so a count of 1
    // becomes 0x10000001.
    hugeIndex[47] = 0x10; // N far beyond the file
    const Case cases[] = {
        {"byte 10", fixtures::HeightsBytes(byte10)},
        {"region", fixtures::HeightsBytes(region)},
        {"no tiles", fixtures::HeightsBytes(HeightsFileLayout{})},
        {"index outside", hugeIndex},
        {"short header", std::vector<uint8_t>(30, 1)},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Open reads them. Opening it truncates the file, and nothing of a longer earlier
        // case remains.
        std::ofstream(m_tree / "bad.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        HeightsFile file;
        EXPECT_FALSE(file.Open(m_tree / "bad.bin")) << c.name;
        EXPECT_FALSE(file.IsLoaded()) << c.name;
    }
    HeightsFile missing;
    EXPECT_FALSE(missing.Open(m_tree / "none.bin"));
    // The region NAM7 is accepted as well as the layout's default, unlike AS7 above.
    HeightsFile america;
    EXPECT_TRUE(Open(america, nam));
}

TEST_F(HeightsTest, SamplesOutsideTheFileAreRefused) {
    HeightsFileLayout layout;
    layout.tiles = {{3800, 2600, 500, 3, std::vector<uint16_t>(64, 1)}};
    auto bytes = fixtures::HeightsBytes(layout);
    // The samples fill 128 bytes, so dropping three removes the last sample and half of the one
    // before. Open still succeeds; the lookup is what refuses.
    bytes.resize(bytes.size() - 3);
    std::ofstream(m_tree / "cut.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    HeightsFile file;
    ASSERT_TRUE(file.Open(m_tree / "cut.bin"));
    int32_t h = 0;
    EXPECT_FALSE(file.HeightAt(PointInTile(3800, 2600), h));

    HeightsFileLayout lowest;
    // Subtracting the sample 3 from the smallest int32_t would overflow, so the lookup must report
    // failure instead of a wrapped height.
    lowest.tiles = {{3800, 2600, std::numeric_limits<int32_t>::min(), 0, {3}}};
    HeightsFile low;
    ASSERT_TRUE(Open(low, lowest));
    EXPECT_FALSE(low.HeightAt(PointInTile(3800, 2600), h));
}

// A route over tiles of grid type 0, one tile (and height) per point; point 0 is the start.
class GradientTest : public HeightsTest {
protected:
    // Needs one more height than lengths, and as many kinds as lengths. Segment j ends at point j
    // + 1, and its length is the difference of the running distances.
    routing::RouteListResponse Route(const std::vector<int32_t>& heights,
                                     const std::vector<int32_t>& lengths,
                                     const std::vector<int32_t>& kinds, HeightsFile& file) {
        HeightsFileLayout layout;
        routing::RouteListResponse route;
        for (size_t p = 0; p < heights.size(); ++p) {
            const uint32_t column = 3800 + static_cast<uint32_t>(p);
            // Base height plus 10 with a sample of 10 reads back as exactly heights[p].
            layout.tiles.push_back({column, 2600, heights[p] + 10, 0, {10}});
            route.points.push_back(PointInTile(column, 2600));
        }
        int32_t distance = 0;
        for (size_t j = 0; j < lengths.size(); ++j) {
            distance += lengths[j];
            routing::RouteListSegment segment;
            segment.cumulativeDistance = distance;
            segment.kind = kinds[j];
            segment.pointIndex = static_cast<int32_t>(j + 1);
            route.segments.push_back(segment);
        }
        EXPECT_TRUE(Open(file, layout));
        return route;
    }
};

// Kinds 7 and 8 are bridged alike. In the middle case the height runs evenly from 104 before the
// tunnel to 110 at the end of the next segment, 300 m on: 104 + 6 * 100 / 300 = 106, then 108. At
// the end there is nothing to run towards, so 120 is held.
TEST_F(GradientTest, TunnelsAtTheStartInTheMiddleAndAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<int32_t> kinds;
        int16_t startHeight;
        std::vector<double> bridged;
    };
    // Heights at the start and after each of four 100 m segments.
    const std::vector<int32_t> heights{100, 104, 120, 130, 110};
    const Case cases[] = {
        // The first segment after the tunnel gives its height to the tunnel and the start.
        {"start", {7, 8, 0, 0}, 130, {130, 130, 130, 110}},
        {"middle", {0, 7, 8, 0}, 100, {104, 106, 108, 110}},
        {"end", {0, 0, 8, 7}, 100, {104, 120, 120, 120}},
        {"none", {0, 0, 0, 0}, 100, {104, 120, 130, 110}},
    };
    for (const Case& c : cases) {
        HeightsFile file;
        const auto route = Route(heights, {100, 100, 100, 100}, c.kinds, file);
        GradientBuilder builder;
        ASSERT_TRUE(builder.Build(file, route)) << c.name;
        EXPECT_EQ(builder.StartHeight(), c.startHeight) << c.name;
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_DOUBLE_EQ(builder.Records()[j].bridgedHeight, c.bridged[j]) << c.name << j;
            // Slopes are taken between bridged heights, and the first one starts from the
            // builder's start height, which a leading tunnel raises from 100 to 130.
            const double before = j == 0 ? c.startHeight : c.bridged[j - 1];
            EXPECT_EQ(builder.ClassOf(j),
                      GradientBuilder::ClassOfSlope((c.bridged[j] - before) / 100))
                << c.name << j;
        }
    }
}

TEST_F(GradientTest, ZeroLengthAndFailures) {
    HeightsFile file;
    // The first segment climbs 50 m over a length of 0, where a division would have no finite
    // result; slope and class must be 0.
    const auto route = Route({100, 150, 150}, {0, 100}, {0, 0}, file);
    GradientBuilder builder;
    ASSERT_TRUE(builder.Build(file, route));
    EXPECT_EQ(builder.ClassOf(0), 0);
    EXPECT_DOUBLE_EQ(builder.Records()[0].slope, 0.0);
    EXPECT_EQ(builder.ClassOf(1), 0);
    // A heights file that was never opened and a route without points both make Build return
    // false.
    HeightsFile closed;
    EXPECT_FALSE(builder.Build(closed, route));
    routing::RouteListResponse empty;
    EXPECT_FALSE(builder.Build(file, empty));
    // A tunnel of zero length between two segments keeps the height before it.
    HeightsFile second;
    // The tunnel's own tile height of 300 must not show. The same builder is used again after two
    // failed builds, so Build may not depend on what they left behind.
    const auto zero = Route({100, 104, 300, 110}, {100, 0, 100}, {0, 7, 0}, second);
    ASSERT_TRUE(builder.Build(second, zero));
    EXPECT_DOUBLE_EQ(builder.Records()[1].bridgedHeight, 104.0);
}

} // namespace
} // namespace emissions
