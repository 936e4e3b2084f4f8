/*
 * Checks what SetViewport derives from a scale: levels, street visibility, fonts, widths and map
 * rectangles. Tests set what steers the derivation, such as street detail, printing or output
 * scale, then call SetViewport and read the results. Printing and fixed-level output hold back
 * part of the derivation, so values from an earlier call stay in force.
 */
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

namespace {

constexpr RECT kPixels{0, 0, 100, 80};

TEST(RenderViewState, BeyondEveryStreetThresholdNoStreetIsVisible) {
    CRenderConfiguration c;
    c.SetStreetDetail(1);
    // 20000 is above 9999, the largest default street threshold, so no street type qualifies by
    // scale.
    c.SetViewport(false, kPixels, 20000);
    EXPECT_EQ(c.GetLevel(), 7);
    // Street level 8 before the offset, clamped to 8 after it.
    EXPECT_EQ(c.GetStreetLevel(), 8);
    c.SetStreetDetail(0);
    c.SetViewport(false, kPixels, 20000);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(c.IsStreetVisible(i)) << i;
    }
    EXPECT_EQ(c.GetStreetDataLevel(), 8);
}

TEST(RenderViewState, WithoutDetailEachStreetTypeIsVisibleBelowItsThreshold) {
    CRenderConfiguration c;
    const double thresholds[9] = {9999, 1000, 300, 50, 35, 15, 4, 4, 2};
    for (int i = 0; i < 9; ++i) {
        // The comparison is strict: at the threshold itself the type is hidden, and 0.001 below it
        // the type shows.
        c.SetViewport(false, kPixels, thresholds[i]);
        EXPECT_FALSE(c.IsStreetVisible(i)) << i;
        c.SetViewport(false, kPixels, thresholds[i] - 0.001);
        EXPECT_TRUE(c.IsStreetVisible(i)) << i;
    }
}

TEST(RenderViewState, LevelsFontsWidthsAndFlagsOfAScale) {
    CRenderConfiguration c;
    c.SetViewport(false, kPixels, 10);
    EXPECT_EQ(c.GetLevel(), 2);
    EXPECT_EQ(c.GetCurrentStreetFont(0), 5); // region 1 (3 <= 10 < 70)
    EXPECT_EQ(c.GetCurrentStreetFont(8), 6);
    // Width region: the first bound below 10 is 8 (region 5).
    EXPECT_EQ(c.GetCurrentStreetWidth(0), 8);
    // Column 5 of the default width table holds 8 for type 0 and 5 for type 2.
    EXPECT_EQ(c.GetCurrentStreetWidth(2), 5);
    EXPECT_TRUE(c.IsSignVisible(1));
    EXPECT_FALSE(c.IsSignVisible(4));
    EXPECT_FALSE(c.AreHouseNumbersVisible());
    EXPECT_TRUE(c.IsViewDone());
    c.SetViewport(false, kPixels, 0.1);
    EXPECT_EQ(c.GetLevel(), 1);
    EXPECT_TRUE(c.AreHouseNumbersVisible());
    EXPECT_TRUE(c.AreStreetSymbolsVisible());
}

TEST(RenderViewState, PrintingFreezesTheDerivation) {
    CRenderConfiguration c;
    c.SetViewport(false, kPixels, 10);
    const int32_t level = c.GetLevel();
    const uint8_t width = c.GetCurrentStreetWidth(0);
    const RECT before = c.GetMapRect();
    c.SetPrinting(true);
    c.SetOutputScale(2);
    c.SetViewport(false, {0, 0, 400, 300}, 5000);
    // Scale, half sizes and map rectangle follow the new viewport, while level, widths and fonts
    // keep the results for scale 10. Type 3, with threshold 50, would be hidden at 5000.
    EXPECT_EQ(c.GetScale(), 5000);
    EXPECT_EQ(c.GetHalfWidth(), 200);
    EXPECT_NE(c.GetMapRect().right, before.right);
    EXPECT_EQ(c.GetLevel(), level);
    EXPECT_EQ(c.GetCurrentStreetWidth(0), width);
    EXPECT_TRUE(c.IsStreetVisible(3));
    EXPECT_EQ(c.GetCurrentStreetFont(0), 5);
    EXPECT_EQ(c.GetCurrentHouseNumberDistance(), 18);
    c.SetPrinting(false);
    c.SetViewport(false, kPixels, 5000);
    EXPECT_EQ(c.GetLevel(), 7);
}

TEST(RenderViewState, FixedLevelOutputScalesTheHouseNumberDistance) {
    CRenderConfiguration c;
    c.SetViewport(false, kPixels, 10);
    c.SetFixedLevelOutput(true);
    c.SetOutputScale(2);
    c.SetViewport(false, kPixels, 5000);
    // The default distance 18 times output scale 2. While printing, the same output scale leaves
    // it at 18.
    EXPECT_EQ(c.GetCurrentHouseNumberDistance(), 36);
    EXPECT_EQ(c.GetLevel(), 2);
}

TEST(RenderViewState, RectanglesOfThePixels) {
    CRenderConfiguration c;
    CGraphicEngineManager* manager = c.GetGraphicEngineManager();
    manager->SetView({10000, 20000}, 10, 0);
    c.SetViewport(false, {0, 0, 7, 5}, 10);
    // Halves are whole numbers with the remainder dropped: 7 gives 3 and 5 gives 2.
    EXPECT_EQ(c.GetHalfWidth(), 3);
    EXPECT_EQ(c.GetHalfHeight(), 2);
    const RECT& map = c.GetMapRect();
    EXPECT_LT(map.left, map.right);
    EXPECT_GT(map.top, map.bottom);
    EXPECT_EQ(c.GetCellRect().left, map.left / 254);
    c.ComputeMapRectA({0, 0, 7, 5}, 1);
    EXPECT_EQ(c.GetMapRectA().right, c.GetCellRect().right);
    c.ComputeMapRectB({0, 0, 1, 1}, 0);
    EXPECT_EQ(c.GetMapRectB().top, c.GetCellRect().top);
}

TEST(RenderViewState, StreetDetailSetsDataLevelsAndWidths) {
    CRenderConfiguration c;
    c.SetStreetDetail(-2);
    c.SetViewport(true, kPixels, 10); // street types below 15: s = 5, level 3
    EXPECT_EQ(c.GetStreetLevel(), 3);
    EXPECT_EQ(c.GetStreetDataLevel(), c.GetLevel());
    // Types 0 to 5 have thresholds above 10, and detail -2 turns 5 into 3. Type 4 is therefore
    // hidden although its own threshold is 35.
    EXPECT_TRUE(c.IsStreetVisible(3));
    EXPECT_FALSE(c.IsStreetVisible(4));
    c.SetStreetDetail(1);
    c.SetViewport(false, kPixels, 10); // street level 6: data level 1, lowered to level 2
    EXPECT_EQ(c.GetStreetLevel(), 6);
    EXPECT_EQ(c.GetStreetDataLevel(), 1);
    EXPECT_EQ(c.GetCurrentStreetWidth(8), 1); // 0 widths become 1
}

TEST(RenderViewState, DimBaseAndHeightCopies) {
    CRenderConfiguration c;
    c.SetViewport(false, kPixels, 10);
    EXPECT_EQ(c.GetDimBase(), c.GetBackgroundColor());
    EXPECT_EQ(c.GetHeightColors().size(), 36U);
    PolygonConfigurationImpl& area = c.GetBackgroundConfiguration(0)->Impl();
    // Makes area 8 visible and height 2 hidden, so that the next viewport has both a new dim base
    // and a hidden height to handle.
    area.SetVisible(true, 8);
    c.Heights().Impl().SetVisible(false, 2);
    c.SetViewport(false, kPixels, 1500); // at or above the start of level 6
    EXPECT_EQ(c.GetDimBase(), area.GetColor(8));
    // The viewport works on copies: the hidden height is switched on there and painted in the
    // background colour, while the configuration itself still says hidden.
    EXPECT_EQ(c.GetHeightSwitches()[2], 1);
    EXPECT_EQ(c.GetHeightColors()[2], c.GetBackgroundColor());
    EXPECT_FALSE(c.Heights().Impl().IsVisible(2));
}

} // namespace
