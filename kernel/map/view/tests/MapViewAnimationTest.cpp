// The map view's animated navigation: at once without animation, frames on the animation timer
// of the test clock, a normal repaint at the end, and a new target taken from the frame shown.

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/PaintDoubles.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace mapviewtest;

constexpr RECT kSection{-1000, 1000, 1000, -1000};

// Starts each test on a view with a known section and no work pending, and reaches the animation
// settings through the view's own IAnimation.
class MapViewAnimationTest : public PaintFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(m_view->put_TotalRect(kMapTotal), S_OK);
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(kSection, navCHANGE)));
        // Lets the work caused by the set-up run out, so that it does not mix with what the test
        // triggers.
        m_host.PumpUntilIdle();
        ASSERT_EQ(m_view->QueryInterface(IID_IAnimation, m_animation.PutVoid()), S_OK);
    }
    ComPtr<IAnimation> m_animation;
};

TEST_F(MapViewAnimationTest, WithoutAnimationTheViewRepaintsAtOnce) {
    ASSERT_EQ(m_animation->put_Mode(amNONE), S_OK);
    // S_FALSE reports that the mode was set already, which also proves that the first call took
    // effect.
    EXPECT_EQ(m_animation->put_Mode(amNONE), S_FALSE);
    // Puts the view at a known paint stage and takes any restart left from the set-up, so the
    // stage read below comes from the zoom.
    m_view->SetPaintStage(3);
    m_view->TakeRestartStage();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_FALSE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 0);
}

TEST_F(MapViewAnimationTest, AnAnimationRunsOnTheTimerAndRepaintsAtItsEnd) {
    // S_FALSE shows that 1000 is the duration already in force; the two advances of 500 below rely
    // on it.
    EXPECT_EQ(m_animation->put_Duration(1000), S_FALSE);
    m_view->SetPaintStage(3);
    m_view->TakeRestartStage();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_TRUE(m_view->AnimationRunning());
    // While the animation runs the restart stage is 4; the 0 of a normal repaint comes only at the
    // end.
    EXPECT_EQ(m_view->RestartStage(), 4);
    // Time passes on the test clock only, so this is exactly half the duration and the animation
    // must still run.
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    EXPECT_TRUE(m_view->AnimationRunning());
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    EXPECT_FALSE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 0);
}

TEST_F(MapViewAnimationTest, AViewWithoutAWindowDoesNotAnimateAndLaterAnimatesInOne) {
    // No window gets the frames' timer: the navigation repaints at once (which a view without
    // a window cannot), and nothing is left running that would swallow later navigations.
    // Letting go of the window ends an animation running in it.
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    // Needed for the next step: without a running animation, letting go of the window would prove
    // nothing.
    ASSERT_TRUE(m_view->AnimationRunning());
    ASSERT_EQ(m_view->put_OwnerWindow(0), S_OK);
    EXPECT_FALSE(m_view->AnimationRunning());
    // The navigation itself still succeeds without a window; only the animation is left out.
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_FALSE(m_view->AnimationRunning());
    m_host.PumpUntilIdle(50);
    ASSERT_EQ(
        m_view->put_OwnerWindow(static_cast<LONG>(reinterpret_cast<intptr_t>(m_host.Window()))),
        S_OK);
    m_host.PumpUntilIdle();
    m_view->SetPaintStage(3);
    m_view->TakeRestartStage();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_TRUE(m_view->AnimationRunning());
    // The whole duration passes in one step, so the first frame after it already has to end the
    // animation.
    m_host.Clock().Advance(1000);
    m_host.PumpUntilIdle(50);
    EXPECT_FALSE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 0);
}

TEST_F(MapViewAnimationTest, ASecondNavigationContinuesFromTheCurrentFrame) {
    ASSERT_EQ(m_animation->put_Mode(amLINEAR), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    // Stops at 300 of 1000, where the zoom shown lies between the start and the first target.
    m_host.Clock().Advance(300);
    m_host.PumpUntilIdle(50);
    // Must be read before the second zoom, which starts a new animation.
    const maps::AnimationState shown = m_view->CurrentAnimationState();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    // The next frame right after the new start shows what was shown.
    m_host.PumpUntilIdle(50);
    // The clock has not moved since the second zoom, so its progress is 0 and the frame shows its
    // starting state. Starting from the first target instead would make the picture jump.
    EXPECT_DOUBLE_EQ(m_view->CurrentAnimationState().zoom, shown.zoom);
    EXPECT_TRUE(m_view->AnimationRunning());
}

TEST_F(MapViewAnimationTest, ASectionBeyondTheWorldIsClippedToIt) {
    const RECT world{-20015087, 20015087, 20015087, -20015087};
    // Goes past the world by a different amount on each side. Unclipped, its centre would be x =
    // -500000 and y = 1500000 instead of 0 and 0, so the centre checks below show the clipping
    // too.
    const RECT beyond{-25000000, 26000000, 24000000, -23000000};
    const maps::AnimationState clipped = m_view->ComputeAnimationState(beyond);
    const maps::AnimationState whole = m_view->ComputeAnimationState(world);
    // Two zooms of 0 would pass the comparison below.
    EXPECT_GT(clipped.zoom, 0.0);
    EXPECT_DOUBLE_EQ(clipped.zoom, whole.zoom);
    EXPECT_DOUBLE_EQ(clipped.x, whole.x);
    EXPECT_DOUBLE_EQ(clipped.y, whole.y);
}

// On a loaded map each frame hands the interpolated view to the renderer's engines, and the
// end brings the renderer back to the view's own geometry.
class MapViewAnimationOnMapTest : public PaintFixture {
protected:
    // The order matters: the map must exist before it is bound, and the renderer is ready only
    // after the first paint. The section is changed without animation and painted before a test
    // starts its own navigation.
    void SetUp() override {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
        BindPath(m_host.MapFolder());
        WaitForPaint();
        ASSERT_TRUE(m_view->ViewRenderer().IsInitialized());
        // Well inside the map, where the renderer takes the view's scale as it is.
        RECT whole{};
        ASSERT_EQ(m_view->get_TrueLogicalRect(&whole), S_OK);
        // Halves each edge before adding, so the sum of two large coordinates cannot overflow a
        // LONG.
        const LONG cx = whole.left / 2 + whole.right / 2;
        const LONG cy = whole.top / 2 + whole.bottom / 2;
        // A 400th of the width to each side makes a square section one 200th as wide as the map.
        const LONG half = (whole.right - whole.left) / 400;
        ASSERT_EQ(
            m_view->put_LogicalRect(RECT{cx - half, cy + half, cx + half, cy - half}, navCHANGE),
            S_OK);
        WaitForPaint();
        ASSERT_EQ(m_view->QueryInterface(IID_IAnimation, m_animation.PutVoid()), S_OK);
        ASSERT_EQ(m_animation->put_Mode(amLINEAR), S_OK);
    }
    // Dereferences the manager unchecked, so it may be used only once the set-up has found the
    // renderer initialised.
    CGraphicEngineManager& Engines() { return *m_view->ViewRenderer().GetEngineManager(); }
    ComPtr<IAnimation> m_animation;
};

TEST_F(MapViewAnimationOnMapTest, AFrameDrawsTheViewHalfwayAndTheEndTheViewsOwn) {
    // Taken before the zoom, as the frames are interpolated from this state.
    const maps::AnimationState from = m_view->CurrentAnimationState();
    ASSERT_GT(from.zoom, 0.0);
    ASSERT_EQ(m_view->Zoom(0.5, navANIMATION), S_OK);
    ASSERT_TRUE(m_view->AnimationRunning());
    RECT target{};
    // The view's own section is the target from the start of the animation; only the frames lag
    // behind it. That is why the end state can be computed while the animation still runs.
    ASSERT_EQ(m_view->get_TrueLogicalRect(&target), S_OK);
    const maps::AnimationState to = m_view->ComputeAnimationState(target);
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    ASSERT_TRUE(m_view->AnimationRunning());
    // In linear mode 500 of 1000 gives progress 0.5, so the scale is the mean of both ends.
    EXPECT_NEAR(Engines().GetMapScale(), (from.zoom + to.zoom) / 2, 1e-6 * from.zoom);
    double x = 0.0;
    double y = 0.0;
    Engines().GetMapCenter(x, y);
    EXPECT_NEAR(x, (from.x + to.x) / 2, 1.0);
    EXPECT_NEAR(y, (from.y + to.y) / 2, 1.0);
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    EXPECT_FALSE(m_view->AnimationRunning());
    WaitForPaint();
    // After the end the renderer follows the view's own geometry rather than an interpolated
    // state, hence the wider tolerance than for the frame.
    EXPECT_NEAR(Engines().GetMapScale(), to.zoom, 1e-2 * to.zoom);
}

TEST_F(MapViewAnimationOnMapTest, TurningFrom350To10DegreesPassesThroughNorth) {
    // The view takes its angle in radians, while the engines report degrees.
    constexpr double kDegree = 3.141592653589793 / 180.0;
    ASSERT_EQ(m_view->put_RotationAngle(350 * kDegree, navCHANGE), S_OK);
    WaitForPaint();
    ASSERT_EQ(m_view->put_RotationAngle(10 * kDegree, navANIMATION), S_OK);
    ASSERT_TRUE(m_view->AnimationRunning());
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    // Brings the angle into 0 to 360, whether the engines report 0, 360 or a slightly negative
    // value.
    const double halfway = std::fmod(Engines().GetRotation() + 360.0, 360.0);
    // Measures the distance from north on either side: 359.9999999 is as close as 0.0000001.
    // Turning the long way round would give 180 here.
    EXPECT_LT(std::min(halfway, 360.0 - halfway), 1e-6) << Engines().GetRotation();
    m_host.Clock().Advance(500);
    m_host.PumpUntilIdle(50);
    WaitForPaint();
    EXPECT_NEAR(Engines().GetRotation(), 10.0, 1e-9);
}

} // namespace
