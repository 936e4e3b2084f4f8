/*
 * Feeds ini text to TownConfiguration and checks what its getters give back, then drives its level
 * and visibility state through direct calls. Tests that build the object without reading any text
 * rely on its built-in defaults. The detail test depends on call order, because SetDetail,
 * UpdateLevel, UpdateView and SetMaxDeltaLevel change state that later checks read.
 */
#include "kernel/rendering/configuration/TownConfiguration.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using initext::Document;

std::unique_ptr<TownConfiguration> Read(const char* text) {
    auto town = std::make_unique<TownConfiguration>(nullptr, 1);
    town->ReadConfig(*Document(text));
    return town;
}

TEST(TownConfiguration, RegionBoundsLeaveTheLastRegionOpen) {
    const auto town = Read("[config.townregions]\nnumber=3\n0=10\n1=100\n2=1000\n");
    ASSERT_EQ(town->GetRegionCount(), 3);
    EXPECT_EQ(town->GetRegionBound(0), 10);
    EXPECT_EQ(town->GetRegionBound(1), 100);
    // The text gives 1000, but the last bound reads as 0, meaning no upper end. Bounds are
    // exclusive: scale 10 already belongs to region 1.
    EXPECT_EQ(town->GetRegionBound(2), 0);
    EXPECT_EQ(town->RegionOfScale(5), 0);
    EXPECT_EQ(town->RegionOfScale(10), 1);
    EXPECT_EQ(town->RegionOfScale(5000), 2);
}

TEST(TownConfiguration, FontsAndColoursByClassAndRegion) {
    // The key is the class and the fields go to regions 0, 1 and 2 in order; with three regions
    // the fourth font, 7, has no place.
    const auto town = Read("[config.townregions]\nnumber=3\n"
                           "[config.townfonts]\n2=4,,6,7\n"
                           "[config.townfontscolor]\n2=255,,9\n");
    EXPECT_EQ(town->GetFont(2, 0), 4);
    EXPECT_EQ(town->GetFont(2, 1), 0); // empty field: unchanged
    EXPECT_EQ(town->GetFont(2, 2), 6);
    EXPECT_EQ(town->GetFontColor(2, 0), 255U);
    EXPECT_EQ(town->GetFontColor(2, 1), 0U);
    EXPECT_EQ(town->GetFontColor(2, 2), 9U);
    // Class 16 lies past the last class, 15, and region 3 past the last region; both lookups
    // answer 0.
    EXPECT_EQ(town->GetFont(16, 0), 0);
    EXPECT_EQ(town->GetFont(2, 3), 0);
}

// The ranges are upper scale bounds. The range a scale falls in picks the entry of each space
// list, with one more entry for scales beyond the last range.
struct SpacingCase {
    const char* text;
    std::vector<double> ranges;
    std::vector<int32_t> additional;
    std::vector<int32_t> check;
};

class TownSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(TownSpacing, Lists) {
    const auto town = Read(GetParam().text);
    EXPECT_EQ(town->GetReservationRanges(), GetParam().ranges);
    EXPECT_EQ(town->GetAdditionalSpaces(), GetParam().additional);
    EXPECT_EQ(town->GetCheckSpaces(), GetParam().check);
}

// An empty field ends a list, a sign is dropped and a short space list repeats its last value:
// -1,7,,9 gives 1, 7, 7. Surplus values are cut, so two ranges keep three of five spaces. The
// single-value keys empty the ranges but leave the other space list at its defaults. -2147483648
// has no positive 32-bit counterpart and becomes 2147483647.
INSTANTIATE_TEST_SUITE_P(
    TownConfiguration, TownSpacing,
    testing::Values(
        SpacingCase{"", {1000, 2000}, {2, 5, 5}, {5, 15, 10}},
        SpacingCase{"[config.town.symbols]\nTextAdditionalSpaces=3\n",
                    {1000, 2000},
                    {3, 3, 3},
                    {5, 15, 10}},
        SpacingCase{
            "[config.town.symbols]\nTextCheckSpaces=-1,7,,9\n", {1000, 2000}, {2, 5, 5}, {1, 7, 7}},
        SpacingCase{"[config.town.symbols]\nsymboltextcheckspace=-7\n", {}, {2, 5, 5}, {7}},
        SpacingCase{"[config.town.symbols]\nsymboltextadditionalspace=-2147483648\n",
                    {},
                    {2147483647},
                    {5, 15, 10}},
        SpacingCase{"[config.town.symbols]\nTextReservationRanges=10,20.5,,30\n"
                    "TextAdditionalSpaces=1,2,3,4,5\n",
                    {10, 20.5},
                    {1, 2, 3},
                    {5, 15, 10}}));

TEST(TownConfiguration, SpacingBySacle) {
    // With the default ranges 1000 and 2000, a scale equal to a range counts as past it: 1000
    // takes the second space. A negative scale gets no space.
    const TownConfiguration town(nullptr, 1);
    EXPECT_EQ(town.AdditionalSpace(-1), 0);
    EXPECT_EQ(town.AdditionalSpace(999), 2);
    EXPECT_EQ(town.AdditionalSpace(1000), 5);
    EXPECT_EQ(town.CheckSpace(1500), 15);
    EXPECT_EQ(town.CheckSpace(5000), 10);
}

TEST(TownConfiguration, DetailOffsetLevelsAndVisibility) {
    TownConfiguration town(nullptr, 1);
    town.SetRegionCount(2);
    // Detail 0: no town level, every class visible exactly below its own threshold.
    const double thresholds[16] = {50000, 4000, 1500, 500, 350, 200, 100, 70,
                                   50,    30,   25,   22,  20,  19,  19,  18};
    // With detail 0 the scale does not move the levels: 8 and 16 come back at each threshold, 16
    // being one past the last class.
    for (int k = 0; k < 16; ++k) {
        town.UpdateLevel(thresholds[k], 7);
        town.UpdateView(thresholds[k], false);
        EXPECT_EQ(town.GetTownDataLevel(), 8);
        EXPECT_EQ(town.GetTownLevel(), 16);
        EXPECT_FALSE(town.IsClassVisible(k)) << k;
        town.UpdateView(thresholds[k] - 0.01, false);
        EXPECT_TRUE(town.IsClassVisible(k)) << k;
    }

    town.SetDetail(1);
    EXPECT_EQ(town.TownLevel(1), 15); // below every threshold, +1 stays at 15
    EXPECT_EQ(town.TownLevel(60000), 0);
    town.UpdateLevel(1, 5);
    EXPECT_EQ(town.GetTownLevel(), 15);
    EXPECT_EQ(town.GetTownDataLevel(), 2); // data level 1 becomes 2 from view level 5
    town.UpdateLevel(1, 3);
    EXPECT_EQ(town.GetTownDataLevel(), 1);
    town.UpdateLevel(60000, 2);
    EXPECT_EQ(town.GetTownDataLevel(), 2); // 7 above 5 at view level 2
    // Scale 1000 is below the thresholds of classes 0 to 2, yet class 1 is hidden. With a detail
    // offset the result matches town level 0, left by the UpdateLevel call above.
    town.UpdateView(1000, false);
    EXPECT_TRUE(town.IsClassVisible(0));
    EXPECT_FALSE(town.IsClassVisible(1));
    EXPECT_EQ(town.GetCurrentFont(3), 11); // font 0 becomes 11 with a detail offset
    // Passing true turns the font replacement off, so the same class reports its configured font 0
    // again.
    town.UpdateView(1000, true);
    EXPECT_EQ(town.GetCurrentFont(3), 0);

    // A data level too far below the view level is raised to view level - largest distance;
    // below view level 5 the raised level stays, even when it is 1.
    town.SetMaxDeltaLevel(2);
    const int32_t raised[][2] = {{5, 3}, {7, 5}, {4, 2}, {3, 1}};
    for (const auto& [view, data] : raised) {
        town.UpdateLevel(1, view); // town level 15: data level 1
        EXPECT_EQ(town.GetTownDataLevel(), data) << view;
    }
}

TEST(TownConfiguration, SymbolSizesAndDimmedColours) {
    const auto town = Read("[config.town.symbols]\nsymbolsizemin=10\nsymbolsizemax=2\n"
                           "symbolcolor=255\n[config.town.visible]\nname=no\n");
    EXPECT_EQ(town->GetSymbolSize(0), 2);
    // Sizes run from the configured maximum at class 0 towards the minimum in sixteenths, so class
    // 15 stops short of 10: 120 / 16 is cut to 7, and 2 + 7 = 9.
    EXPECT_EQ(town->GetSymbolSize(15), 9); // |2 + 8 * 15 / 16|
    EXPECT_FALSE(town->GetNamesVisible());
    // The ends of the dim range hide the configured colour 255: -1 gives black and 1 gives white.
    town->SetDimFactor(-1);
    EXPECT_EQ(town->GetDimmedSymbolColor(), 0U);
    town->SetDimFactor(1);
    EXPECT_EQ(town->GetDimmedSymbolColor(), 0xFFFFFFU);
}

} // namespace
