// The scale bar's step table, segment lengths, labels and fading.

#include "kernel/map/view/ScaleBar.h"

#include <gtest/gtest.h>

namespace {

// The label names the length of the whole bar, which is four segments long, and x is in metres per
// pixel. At x = 10, 2 km are 200 pixels, or 50 per segment; 2 miles are 3218.7 m, 321.87 pixels
// and 80.47 per segment. The narrow bar at the same x takes a smaller row: 400 m, 40 pixels, 10
// per segment.
TEST(ScaleBar, StepsSegmentsAndLabels) {
    const struct {
        double x;
        bool wide;
        bool miles;
        int row;
        double segment;
        const char16_t* label;
    } cases[] = {
        {10.0, true, false, 12, 50.0, u" 2 km"},
        {10.0, true, true, 12, 80.47, u" 2 miles"},
        {10.0, false, false, 10, 10.0, u" 400 m"},
        {0.004, true, false, 1, 25.0, u" 40 cm"},
        {0.004, true, true, 1, 63.5, u" 40 inches"},
        {250000.0, true, false, 25, 40.0, u" 40 tkm"},
        {250000.0, true, true, 25, 64.37, u" 40 tmiles"},
    };
    for (const auto& c : cases) {
        const maps::ScaleStep step = maps::ChooseScaleStep(c.x, c.wide, c.miles);
        EXPECT_EQ(step.row, c.row) << c.x;
        // The expected lengths are rounded to two decimals, hence the tolerance.
        EXPECT_NEAR(maps::ScaleSegmentPixels(step, c.x), c.segment, 0.01) << c.x;
        EXPECT_EQ(maps::ScaleLabel(step, step.unit), c.label) << c.x;
    }
}

TEST(ScaleBar, DistortionFadesTheBar) {
    // Top and bottom differing by half: distortion 1, no bar.
    EXPECT_GE(maps::ScaleDistortion(100.0, 75.0, 50.0), 1.0);
    // A quarter: distortion 0.5, outline 96 and segments 224.
    const double d = maps::ScaleDistortion(100.0, 100.0, 75.0);
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_EQ(maps::ScaleOutlineGrey(d), 96);
    EXPECT_EQ(maps::ScaleSegmentGrey(d), 224);
    // Without distortion outline and segments are 192 grey levels apart; at 0.5 only 128, as the
    // outline brightens faster.
    EXPECT_EQ(maps::ScaleOutlineGrey(0.0), 0);
    EXPECT_EQ(maps::ScaleSegmentGrey(0.0), 192);
}

} // namespace
