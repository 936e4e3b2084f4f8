/*
 * Checks the parts of the rendering configuration that depend on the map scale, and the dimming of
 * colours. The table and grid tests set or read values and then ask for the result at scales on
 * and beside the bounds; the dimming tests compare single colours. Most objects are given the
 * address of a change flag owned by the test, which therefore has to outlive them.
 */
#include "kernel/rendering/configuration/BaseConfiguration.h"

#include "common/ini/IniDocument.h"
#include "kernel/rendering/configuration/ScaleRegionTable.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

#include <limits>

#include <memory>

namespace {

using initext::Document;

// A new table already holds one element with bound and value 0, so reading index 5 is answered
// from index 0.
TEST(CScaleRegionTable, ReadsPastTheEndAsTheLastElementAndIgnoresStoresThere) {
    CScaleRegionTable table;
    EXPECT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.GetBound(0), 0.0);
    EXPECT_EQ(table.GetValue(5), 0);

    // With three elements the last index is 2. The stores at 3 are dropped rather than redirected
    // to the last element, or GetValue(3) would give 10 instead of 7.
    table.Resize(3);
    table.SetBound(2, 300.0);
    table.SetValue(2, 7);
    table.SetValue(3, 10);
    table.SetBound(3, 999.0);
    EXPECT_EQ(table.GetBound(7), 300.0);
    EXPECT_EQ(table.GetValue(3), 7);
    EXPECT_EQ(table.GetBound(0), 0.0);

    table.Resize(2);
    EXPECT_EQ(table.GetBound(1), 0.0) << "Resize makes the arrays anew";
}

// One scale with the results expected there. The stable sizes belong to UpdateForScale with true;
// with false the cell is 100 x 100 at each of these scales.
struct GridCase {
    double scale;
    int16_t level;
    int32_t stableWidth;
    int32_t stableHeight;
};

TEST(StreetGridConfiguration, DefaultsGiveLevelsAndCellsByScale) {
    bool changed = false;
    StreetGridConfiguration grid(&changed, 16);
    // A bound belongs to the band below it: scale 4 still has 400 x 400 cells and 4.5 has 300 x
    // 200, and level 4 holds at 400 while 401 gives 5.
    const GridCase cases[] = {
        {1, 0, 400, 400},   {4, 0, 400, 400},   {4.5, 0, 300, 200}, {9, 0, 300, 200},
        {20, 0, 200, 150},  {21, 0, 150, 150},  {70, 0, 150, 150},  {70.5, 2, 150, 150},
        {120, 2, 150, 150}, {300, 3, 150, 150}, {400, 4, 150, 150}, {401, 5, 150, 150},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(grid.UpdateForScale(c.scale, false), 100);
        EXPECT_EQ(grid.GetLevel(), c.level);
        EXPECT_EQ(grid.GetCellWidth(), 100);
        // The return value is the cell height, not the width: scale 9 returns 200 for a cell of
        // 300 x 200.
        EXPECT_EQ(grid.UpdateForScale(c.scale, true), c.stableHeight);
        EXPECT_EQ(grid.GetCellWidth(), c.stableWidth);
        EXPECT_EQ(grid.GetCellHeight(), c.stableHeight);
    }
}

TEST(StreetGridConfiguration, ReadsLevelsAndTheRoadNumberGrid) {
    bool changed = false;
    StreetGridConfiguration grid(&changed, 16);
    // The region list breaks off at its empty item, so the 9 is not taken.
    grid.Read(*Document("[config.street.generalization]\nnumber=3\n0=50\n1=200\nlength=1,2,3\n"
                        "[config.roadnumbergrid]\nregions=4,,9\ncellwidth=10,20\n"
                        "cellheight=30,40,50\n"),
              false);
    EXPECT_TRUE(changed);
    // Scale 50 takes the first length and 60 the second; beyond the last bound, 200, the third
    // length applies.
    const std::pair<double, int16_t> levels[] = {{50, 1}, {60, 2}, {200, 2}, {500, 3}};
    for (const auto& [scale, level] : levels) {
        grid.UpdateForScale(scale, false);
        EXPECT_EQ(grid.GetLevel(), level) << scale;
    }
    // The single region 4: one band up to 4, the second above.
    grid.UpdateForScale(4, false);
    EXPECT_EQ(grid.GetCellWidth(), 10);
    EXPECT_EQ(grid.GetCellHeight(), 30);
    grid.UpdateForScale(5, false);
    EXPECT_EQ(grid.GetCellWidth(), 20);
    EXPECT_EQ(grid.GetCellHeight(), 40);
}

// The steps share one grid, so their order matters: each begins with the cells the step before has
// left. True as the second argument of Read, or as the argument of SetDefaults, leaves the cells
// alone.
TEST(StreetGridConfiguration, KeepCellsIgnoresCellKeysAndDefaults) {
    bool changed = false;
    StreetGridConfiguration grid(&changed, 16);
    const auto document = Document("[config.roadnumbergrid]\ncellwidth=7\ncellheight=8\n");
    grid.Read(*document, true);
    grid.UpdateForScale(1, false);
    EXPECT_EQ(grid.GetCellWidth(), 100);
    grid.Read(*document, false);
    grid.SetDefaults(true);
    grid.UpdateForScale(1, false);
    EXPECT_EQ(grid.GetCellWidth(), 7);
    EXPECT_EQ(grid.GetCellHeight(), 8);
    grid.SetDefaults(false);
    grid.UpdateForScale(1, false);
    EXPECT_EQ(grid.GetCellWidth(), 100);
}

TEST(StreetGridConfiguration, AbsentOrUnusableKeysKeepTheSettings) {
    bool changed = false;
    StreetGridConfiguration grid(&changed, 16);
    // The region list starts with an empty item and the factor has no value, so neither counts as
    // a setting and the change flag stays down.
    grid.Read(*Document("[config.roadnumbergrid]\nregions=,5\nwidthFactor=\n"), false);
    EXPECT_FALSE(changed);
    grid.UpdateForScale(401, true);
    EXPECT_EQ(grid.GetLevel(), 5);
    EXPECT_EQ(grid.GetCellWidth(), 150);
}

// One call of DimColor. The base takes part in mode 1 only, where the factor is the share of the
// base in the result.
struct DimCase {
    const char* what;
    int32_t mode;
    uint32_t base;
    uint32_t colour;
    double factor;
    uint32_t expected;
};

TEST(BaseConfiguration, DimColor) {
    // Lightening 0x64 = 100 by 0.5 gives 255 - truncate(155 * 0.5) = 178 = 0xB2, and a channel of
    // 0 becomes 128 = 0x80. Darkening 0xC8 = 200 by 0.5 gives 100 = 0x64. Factors outside -1 to 1
    // give black in either mode.
    const DimCase cases[] = {
        {"blend halfway to black", 1, 0, 0xC8C8C8, 0.5, 0x646464},
        {"the sign does not matter when blending", 1, 0, 0xC8C8C8, -0.5, 0x646464},
        {"blend towards white", 1, 0xFFFFFF, 0x000000, 0.5, 0x7F7F7F},
        {"blend per channel", 1, 0x0000FF, 0x00FF00, 1.0, 0x0000FF},
        {"factor 0 keeps the colour", 1, 0, 0x123456, 0.0, 0x123456},
        {"tiny factor blends nothing", 1, 0, 0x123456, 0.001, 0x123456},
        {"above 1 is black when blending", 1, 0xFFFFFF, 0xFFFFFF, 1.5, 0},
        {"above 1 is black otherwise", 0, 0, 0xFFFFFF, 1.5, 0},
        {"below -1 is black", 0, 0, 0xFFFFFF, -1.5, 0},
        {"lighten", 0, 0, 0x000064, 0.5, 0x8080B2},
        {"darken", 0, 0, 0x0000C8, -0.5, 0x000064},
        {"any mode but 1 lightens or darkens", 7, 0xFFFFFF, 0x0000C8, -0.5, 0x000064},
        {"not a number is black when blending", 1, 0xFFFFFF, 0x123456,
         std::numeric_limits<double>::quiet_NaN(), 0},
        {"not a number is black otherwise", 0, 0, 0x123456,
         std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const DimCase& c : cases) {
        SCOPED_TRACE(c.what);
        BaseConfiguration base(nullptr, 4);
        base.SetDimMode(c.mode);
        base.SetDimBase(c.base);
        EXPECT_EQ(base.DimColor(c.colour, c.factor), c.expected);
    }
}

TEST(BaseConfiguration, SetDimAppendsPastTheEndAndCopyFillsFromEntryZero) {
    bool changed = false;
    BaseConfiguration a(&changed, 2);
    EXPECT_TRUE(a.IsDimChanged());
    a.SetDim(0.25, 0);
    // Index 9 is past the two entries, so the value lands at index 2, the next free one, and
    // reading index 9 still gives 0.
    a.SetDim(0.75, 9);
    EXPECT_TRUE(changed);
    EXPECT_EQ(a.GetDim(2), 0.75);
    EXPECT_EQ(a.GetDim(9), 0.0);

    // The source has no flag of its own. The copy takes its type count, so b shrinks from 3 types
    // to 1.
    BaseConfiguration shorter(nullptr, 1);
    shorter.SetDim(0.5, 0);
    bool other = false;
    BaseConfiguration b(&other, 3);
    b = shorter;
    EXPECT_TRUE(other) << "the flag held before the copy is set";
    EXPECT_EQ(b.GetTypeCount(), 1);
    EXPECT_EQ(b.GetDim(0), 0.5);
}

} // namespace
