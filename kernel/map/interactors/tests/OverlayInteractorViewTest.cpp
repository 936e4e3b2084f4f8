// The scroll and scale interactors in a kernel map view: the view creates them first in its
// list, the scale interactor fills the copyright stripe below the map picture in the window,
// and a click on the stripe scrolls nothing while a click in the left band does.
#include "kernel/map/interactors/tests/InteractorViewFixture.h"

namespace interactortest {
namespace {

class OverlayInteractorViewTest : public InteractorViewTest {
protected:
    OverlayInteractorViewTest() : InteractorViewTest({}, false, true) {}
};

TEST_F(OverlayInteractorViewTest, TheStripeLiesBelowTheMapAndKeepsItsClicks) {
    Bind();
    Settle();
    std::vector<ULONG> priorities;
    for (const auto& interactor : Interactors()) {
        priorities.push_back(PriorityOf(interactor.Get()));
    }
    EXPECT_EQ(priorities, (std::vector<ULONG>{0x8000000, 0x7000000, 0x6000000, 0x5000000, 0x4000000,
                                              0x900000, 0}));

    const ComPtr<IScaleInteractor3> scale = Find<IScaleInteractor3>();
    ASSERT_NE(scale, nullptr);
    RECT stripe{};
    scale->get_CopyrightRect(&stripe);
    EXPECT_EQ(stripe.left, 0);
    EXPECT_EQ(stripe.top, 588);
    EXPECT_EQ(stripe.right, 800);
    EXPECT_EQ(stripe.bottom, 600);
    HDC window = GetDC(m_host.Window());
    EXPECT_EQ(GetPixel(window, 100, 594), RGB(255, 255, 255));
    ReleaseDC(m_host.Window(), window);

    ASSERT_EQ(view->put_LogicalRect(RECT{-10000, 7500, 10000, -7500}, navNOHISTORY), S_OK);
    Settle();
    RECT before{};
    view->get_LogicalRect(&before);
    m_host.Click({5, 594});
    Settle();
    RECT after{};
    view->get_LogicalRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);

    m_host.Click({5, 300});
    Settle();
    view->get_LogicalRect(&after);
    EXPECT_LT(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

} // namespace
} // namespace interactortest
