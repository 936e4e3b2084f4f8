// The navigation animation's eased progress and its interpolation of the view.

#include "kernel/map/view/Animation.h"

#include <gtest/gtest.h>

namespace {

using maps::AnimationProgress;
using maps::AnimationState;
using maps::InterpolateAnimation;

TEST(AnimationTest, WaveProgressIsHalfAtHalfTimeAndSlowAtTheStart) {
    EXPECT_NEAR(AnimationProgress(amWAVE, 500, 1000), 0.5, 1e-12);
    // A quarter of the time gives about a twentieth of the way, where the linear mode gives a
    // quarter.
    EXPECT_NEAR(AnimationProgress(amWAVE, 250, 1000), 0.052, 1e-3);
    EXPECT_DOUBLE_EQ(AnimationProgress(amLINEAR, 250, 1000), 0.25);
}

TEST(AnimationTest, TheAnimationIsOverAtItsDurationOrWithoutOne) {
    EXPECT_GE(AnimationProgress(amWAVE, 1000, 1000), 1.0);
    EXPECT_GE(AnimationProgress(amLINEAR, 0, 0), 1.0);
    // A duration of zero or less counts as finished even with no time elapsed.
    EXPECT_GE(AnimationProgress(amWAVE, 0, -5), 1.0);
}

TEST(AnimationTest, TheAngleTurnsTheShortWayRound) {
    struct Case {
        double from, to, halfway;
    };
    // From 350 to 10 the halfway angle is 360, not 180, and it is not wrapped to 0: the result may
    // reach the end of the circle.
    for (const Case c : {Case{350, 10, 360}, Case{10, 350, 0}, Case{0, 90, 45}}) {
        const AnimationState now = InterpolateAnimation({0, 0, 1, c.from}, {0, 0, 1, c.to}, 0.5);
        EXPECT_DOUBLE_EQ(now.angle, c.halfway) << c.from << " to " << c.to;
    }
}

TEST(AnimationTest, CentreAndZoomMoveLinearlyWithTheProgress) {
    // A quarter of the way: 0 + 40 / 4, 100 + 200 / 4 and 2 + 2 / 4.
    const AnimationState now = InterpolateAnimation({0, 100, 2, 0}, {40, 300, 4, 0}, 0.25);
    EXPECT_DOUBLE_EQ(now.x, 10);
    EXPECT_DOUBLE_EQ(now.y, 150);
    EXPECT_DOUBLE_EQ(now.zoom, 2.5);
}

} // namespace
