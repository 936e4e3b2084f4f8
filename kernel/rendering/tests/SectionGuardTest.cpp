/*
 * Checks how the section guard keeps the visible map section within a total rectangle. Most tests
 * set centre, scale and rotation on the engine manager and then call Check, which takes up that
 * view and answers whether it may stand as it is. A view that fails gets a corrected centre or
 * scale, and a rotated one can also narrow the total rectangle.
 */
#include "kernel/rendering/configuration/SectionGuard.h"

#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <gtest/gtest.h>

namespace {

class SectionGuardTest : public testing::Test {
protected:
    void SetUp() override {
        // Manager and guard get the same 400 x 300 pixels, so a view's width in map units is 400
        // times its scale.
        ASSERT_EQ(m_manager.Initialize({0, 0, 400, 300}), 0);
        m_guard.SetEngineManager(&m_manager);
        m_guard.Init(&m_total, {0, 0, 400, 300});
    }
    void TearDown() override { m_manager.Release(); }

    void View(double cx, double cy, double scale, double rotation = 0) {
        m_manager.SetView({cx, cy}, scale, rotation);
    }

    // In map units top is the larger value, unlike in the pixel rectangles.
    RECT m_total{0, 6000, 8000, 0};
    CGraphicEngineManager m_manager;
    CSectionGuard m_guard;
};

TEST_F(SectionGuardTest, AViewFillingTheTotalRectangleIsValid) {
    View(4000, 3000, 20); // 400 x 300 pixels of 20 units: exactly 8000 x 6000
    EXPECT_TRUE(m_guard.Check());
    EXPECT_EQ(m_guard.GetLastCenterX(), 4000);
    EXPECT_EQ(m_guard.GetLastScale(), 20);
    EXPECT_EQ(m_guard.GetSection().left, 0);
    EXPECT_EQ(m_guard.GetSection().top, 6000);
    EXPECT_EQ(m_guard.GetSection().right, 8000);
}

TEST_F(SectionGuardTest, ALeftEdgeOutsideMovesRightByTheWholeDistance) {
    View(1990.7, 3000, 10); // left edge at -9.3
    EXPECT_FALSE(m_guard.Check());
    // Left moves by trunc(9.3) = 9 to -0.3; the width stays 4000.
    EXPECT_DOUBLE_EQ(m_guard.GetLastCenterX(), 1999.7);
    EXPECT_DOUBLE_EQ(m_guard.GetLastScale(), 10);
    double x = 0;
    double y = 0;
    // The correction also reaches the engine manager, not just the guard's own record.
    m_manager.GetMapCenter(x, y);
    EXPECT_DOUBLE_EQ(x, 1999.7);
    EXPECT_DOUBLE_EQ(m_manager.GetMapScale(), 10);
}

TEST_F(SectionGuardTest, ADisabledGuardAcceptsEveryView) {
    m_guard.SetEnabled(false);
    View(-50000, 3000, 10);
    EXPECT_TRUE(m_guard.Check());
    EXPECT_EQ(m_guard.GetLastCenterX(), -50000);
}

TEST_F(SectionGuardTest, BothSidesOutsideUseTheTotalWidth) {
    // The view spans -2000 to 10000, past both sides, so moving it could not bring it inside.
    View(4000, 3000, 30); // 12000 units wide
    EXPECT_FALSE(m_guard.Check());
    EXPECT_DOUBLE_EQ(m_guard.GetLastScale(), 8000.0 / 400); // width 8000 over 400 pixels
}

TEST_F(SectionGuardTest, ARotatedViewUsesTheHeightItCanFill) {
    // 8000 x 10000 units: fit = max(8000 / 400, 10000 / 300) = 33.3, ratio 0.75; above 25 the
    // rectangle is cut to 8000 x 0.75 = 6000 units around its middle.
    m_total = {0, 10000, 8000, 0};
    m_guard.SetTotalRect(m_total);
    View(4000, 5000, 26, 10);
    m_guard.Check();
    EXPECT_EQ(m_guard.GetTotalRect().top, 8000);
    EXPECT_EQ(m_guard.GetTotalRect().bottom, 2000);
    View(4000, 5000, 24, 10); // not above 25: the rectangle as set
    m_guard.Check();
    EXPECT_EQ(m_guard.GetTotalRect().top, 10000);
    // Cuts the rectangle again, so that the unrotated check at the same scale has something to
    // undo.
    View(4000, 5000, 26, 10);
    m_guard.Check();
    View(4000, 5000, 26, 0);
    m_guard.Check();
    EXPECT_EQ(m_guard.GetTotalRect().top, 10000);
    EXPECT_EQ(m_guard.GetTotalRect().bottom, 0);
    EXPECT_EQ(m_guard.GetSavedTotalRect().top, 10000);
}

TEST(SectionGuard, ANewGuardWithoutPixelsComputesNothingFromTheEmptyRectangle) {
    CSectionGuard guard;
    guard.SetTotalRect({0, 8323072, 8323072, 2080768});
    // Without pixels there is no width to divide by, so the scale stays 0; the centre is still the
    // middle, 8323072 / 2.
    EXPECT_EQ(guard.GetLastScale(), 0);
    EXPECT_EQ(guard.GetLastCenterX(), 4161536);
    // At scale 0 the section has no width, and its left edge falls on the centre.
    guard.UpdateSection();
    EXPECT_EQ(guard.GetSection().left, 4161536);
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 100, 100}), 0);
    guard.SetEngineManager(&manager);
    EXPECT_TRUE(guard.Check());
    guard.SetPixelRect({0, 0, 100, 100});
    guard.SetTotalRect({0, 1000, 1000, 0});
    EXPECT_EQ(guard.GetLastScale(), 10);
    manager.Release();
}

} // namespace
