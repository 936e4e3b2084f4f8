// The map view's animated navigation: at once without animation, frames on the animation timer
// of the test clock, a normal repaint at the end, and a new target taken from the frame shown.

#include "testing/PaintDoubles.h"

namespace {

using namespace mapviewtest;

constexpr RECT kSection{-1000, 1000, 1000, -1000};

class MapViewAnimationTest : public PaintFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(m_view->put_TotalRect(kMapTotal), S_OK);
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(kSection, navCHANGE)));
        m_host.PumpUntilIdle();
        ASSERT_EQ(m_view->QueryInterface(IID_IAnimation, m_animation.PutVoid()), S_OK);
    }
    ComPtr<IAnimation> m_animation;
};

TEST_F(MapViewAnimationTest, WithoutAnimationTheViewRepaintsAtOnce) {
    ASSERT_EQ(m_animation->put_Mode(amNONE), S_OK);
    EXPECT_EQ(m_animation->put_Mode(amNONE), S_FALSE);
    m_view->SetPaintStage(3);
    m_view->TakeRestartStage();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_FALSE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 0);
}

TEST_F(MapViewAnimationTest, AnAnimationRunsOnTheTimerAndRepaintsAtItsEnd) {
    EXPECT_EQ(m_animation->put_Duration(1000), S_FALSE);
    m_view->SetPaintStage(3);
    m_view->TakeRestartStage();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    EXPECT_TRUE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 4);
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
    ASSERT_TRUE(m_view->AnimationRunning());
    ASSERT_EQ(m_view->put_OwnerWindow(0), S_OK);
    EXPECT_FALSE(m_view->AnimationRunning());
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
    m_host.Clock().Advance(1000);
    m_host.PumpUntilIdle(50);
    EXPECT_FALSE(m_view->AnimationRunning());
    EXPECT_EQ(m_view->RestartStage(), 0);
}

TEST_F(MapViewAnimationTest, ASecondNavigationContinuesFromTheCurrentFrame) {
    ASSERT_EQ(m_animation->put_Mode(amLINEAR), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    m_host.Clock().Advance(300);
    m_host.PumpUntilIdle(50);
    const maps::AnimationState shown = m_view->CurrentAnimationState();
    ASSERT_TRUE(SUCCEEDED(m_view->Zoom(2.0, navANIMATION)));
    // The next frame right after the new start shows what was shown.
    m_host.PumpUntilIdle(50);
    EXPECT_DOUBLE_EQ(m_view->CurrentAnimationState().zoom, shown.zoom);
    EXPECT_TRUE(m_view->AnimationRunning());
}

TEST_F(MapViewAnimationTest, ASectionBeyondTheWorldIsClippedToIt) {
    const RECT world{-20015087, 20015087, 20015087, -20015087};
    const RECT beyond{-25000000, 26000000, 24000000, -23000000};
    const maps::AnimationState clipped = m_view->ComputeAnimationState(beyond);
    const maps::AnimationState whole = m_view->ComputeAnimationState(world);
    EXPECT_GT(clipped.zoom, 0.0);
    EXPECT_DOUBLE_EQ(clipped.zoom, whole.zoom);
    EXPECT_DOUBLE_EQ(clipped.x, whole.x);
    EXPECT_DOUBLE_EQ(clipped.y, whole.y);
}

} // namespace
