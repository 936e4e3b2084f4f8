/*
 * Checks the popup menu and the scroll bar control without a real window. The menu test reads the
 * recorded items and track calls from the object behind Menu() and sets the answer a user would
 * give. The scroll bar tests read range and position from a HeadlessScrollBar, which has to be
 * attached with SetWindow before the control accepts anything.
 */
#include "common/draw/PopupMenu.h"

#include <gtest/gtest.h>

TEST(PopupMenu, AppendsItemsAndFailsOnceDestroyed) {
    PopupMenu menu;
    ASSERT_NE(menu.Menu(), nullptr);
    EXPECT_TRUE(menu.Append(ExtBSTR(u"Properties"), 7));
    // A null text is accepted and stored as an empty one.
    EXPECT_TRUE(menu.Append(ExtBSTR::Null(), 8));
    ASSERT_EQ(menu.Menu()->items.size(), 2u);
    EXPECT_EQ(menu.Menu()->items[0].text, u"Properties");
    EXPECT_EQ(menu.Menu()->items[1].text, u"");
    EXPECT_EQ(menu.Menu()->items[1].command, 8u);

    menu.SetOwner(reinterpret_cast<HWND>(0x1234));
    // Track returns the command set here, as if the user had chosen that item.
    menu.Menu()->answer = 7;
    EXPECT_EQ(menu.Track(POINT{10, 20}), 7);
    ASSERT_EQ(menu.Menu()->tracked.size(), 1u);
    EXPECT_EQ(menu.Menu()->tracked[0].point.x, 10);
    EXPECT_EQ(menu.Menu()->tracked[0].owner, reinterpret_cast<HWND>(0x1234));

    menu.Destroy();
    EXPECT_EQ(menu.Menu(), nullptr);
    EXPECT_FALSE(menu.Append(ExtBSTR(u"Late"), 9));
    EXPECT_EQ(menu.Track(POINT{0, 0}), 0);
    // Starts over with an empty menu: the items added before Destroy do not come back.
    menu.Recreate();
    EXPECT_TRUE(menu.Menu()->items.empty());
    EXPECT_TRUE(menu.Append(ExtBSTR(u"Again"), 9));
}

TEST(ScrollBarControl, ThumbFollowsTheValueRelativeToTheMaximum) {
    HeadlessScrollBar bar;
    ScrollBarControl control;
    EXPECT_FALSE(control.SetPosition(5)) << "no window yet";
    control.SetWindow(nullptr);
    EXPECT_FALSE(control.Setup(0, 200, 10, 50));
    control.SetWindow(&bar);
    ASSERT_TRUE(control.Setup(0, 200, 10, 50));
    EXPECT_EQ(bar.rangeMin, 0);
    // The bar works in percent of the maximum whatever the value range is: 50 of 200 puts the
    // thumb at 25.
    EXPECT_EQ(bar.rangeMax, 100);
    EXPECT_EQ(bar.position, 25);
    ASSERT_TRUE(control.SetPercent(50));
    EXPECT_DOUBLE_EQ(control.Position(), 100);
    EXPECT_EQ(bar.position, 50);
    ASSERT_TRUE(control.SetPosition(201));
    // Values past the maximum are cut to it, here 201 to 200, and the call still succeeds.
    EXPECT_DOUBLE_EQ(control.Position(), 200);
    ASSERT_TRUE(control.StepForward());
    EXPECT_DOUBLE_EQ(control.Position(), 200) << "a step past the maximum stays there";
    EXPECT_EQ(bar.position, 100);
    ASSERT_TRUE(control.SetPosition(-5));
    ASSERT_TRUE(control.StepBack());
    EXPECT_DOUBLE_EQ(control.Position(), 0);
    // 1 of 200 is half a percent: rounded away from zero.
    ASSERT_TRUE(control.SetPosition(1));
    EXPECT_EQ(bar.position, 1);
}

TEST(ScrollBarControl, AZeroMaximumPutsTheThumbAtTheStart) {
    HeadlessScrollBar bar;
    // Set to something other than 0 so that the check shows Setup really moved the thumb. A share
    // of a zero maximum cannot be computed by division, so this case needs its own answer.
    bar.position = 77;
    ScrollBarControl control;
    control.SetWindow(&bar);
    ASSERT_TRUE(control.Setup(0, 0, 1, 0));
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(control.Thumb(), 0);
    ASSERT_TRUE(control.StepForward());
    EXPECT_EQ(bar.position, 0);
}
