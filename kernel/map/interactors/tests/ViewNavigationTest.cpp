// Zooming and panning change the kernel map view's section: the wheel keeps the map point
// under the cursor, and a pan over the sample map leaves one history step.
#include "kernel/map/interactors/tests/InteractorViewFixture.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/builders/SampleMap.h"

namespace interactortest {
namespace {

using platform::window::MouseButton;

using ViewNavigationTest = InteractorViewTest;

POINT MapPointAt(maps::CExtMapView* view, POINT pixel) {
    ComPtr<ITransform> transform;
    EXPECT_EQ(view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    transform->Trans(cfPIXEL, cfMERCATOR, &pixel, 1);
    return pixel;
}

TEST_F(ViewNavigationTest, WheelZoomKeepsTheMapPointUnderTheCursor) {
    Bind();
    RECT before{};
    view->get_LogicalRect(&before);
    const POINT cursor{200, 150};
    const POINT under = MapPointAt(view.Get(), cursor);
    Settle();
    m_host.Wheel(cursor, -1);
    Settle();
    RECT after{};
    view->get_LogicalRect(&after);
    EXPECT_NEAR(static_cast<double>(after.right - after.left),
                static_cast<double>(before.right - before.left) / 2.0,
                static_cast<double>(before.right - before.left) / 100.0);
    const POINT now = MapPointAt(view.Get(), cursor);
    // One pixel of the zoomed section.
    const double pixel = static_cast<double>(after.right - after.left) / 800.0;
    EXPECT_NEAR(now.x, under.x, pixel + 1);
    EXPECT_NEAR(now.y, under.y, pixel + 1);
}

TEST_F(ViewNavigationTest, OnePanIsOneHistoryStep) {
    {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
    }
    Bind();
    Settle();
    // The section's history starts empty after the binding.
    while (view->History(-1, navCHANGE) == S_OK) {
    }
    POINT before{};
    view->get_Center(&before);
    m_host.Press({400, 300}, MouseButton::Right);
    for (int x = 401; x <= 440; x += 3) {
        m_host.Move({x, 300 + (x - 400) / 2});
    }
    m_host.Release({440, 320}, MouseButton::Right);
    Settle();
    // The map follows the cursor: dragged right and down, the section moves west and north.
    POINT after{};
    view->get_Center(&after);
    EXPECT_LT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
    EXPECT_EQ(view->History(-1, navCHECK), S_OK);
    EXPECT_EQ(view->History(-1, navCHANGE), S_OK);
    EXPECT_EQ(view->History(-1, navCHECK), S_FALSE);
    POINT back{};
    view->get_Center(&back);
    EXPECT_NEAR(back.x, before.x, 2);
    EXPECT_NEAR(back.y, before.y, 2);
}

} // namespace
} // namespace interactortest
