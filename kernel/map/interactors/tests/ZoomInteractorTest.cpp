// The zoom interactor on a scripted view: wheel and keypad factors, the zoom factors' ranges,
// the rubber-band zoom against the zoom delta, and what it passes on.
#include "kernel/map/interactors/ZoomInteractor.h"

#include "kernel/map/interactors/tests/InteractorDoubles.h"

#include <cmath>
#include <optional>

namespace interactortest {
namespace {

using interactors::CZoomInteractor;

class ZoomInteractorTest : public ScriptedViewTest {
protected:
    ZoomInteractorTest() : zoom(MakeComObject<CZoomInteractor>()) {
        EXPECT_EQ(zoom->put_MapView(view.Get()), S_OK);
    }
    HRESULT Wheel(int delta) {
        return Send(zoom.Get(), Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), {});
    }
    HRESULT Drag(POINT from, POINT to) {
        CursorAt(from);
        Send(zoom.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, from);
        CursorAt(to);
        Send(zoom.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON, to);
        return Send(zoom.Get(), Window(), WM_LBUTTONUP, 0, to);
    }
    ComPtr<CZoomInteractor> zoom;
};

TEST_F(ZoomInteractorTest, WheelFactorsFollowDirectionShiftAndCtrl) {
    struct Case {
        bool wheelDirection;
        int delta;
        bool shift;
        bool ctrl;
        double factor;
    };
    const Case cases[] = {
        {false, 120, false, false, 2.0},
        {false, -120, false, false, 0.5},
        {true, 120, false, false, 0.5},
        {true, -120, false, false, 2.0},
        {false, -120, true, false, 0.25},
        {false, 120, true, false, 4.0},
        {false, -120, false, true, std::pow(0.5, 0.125)},
        {false, 120, false, true, std::pow(2.0, 0.125)},
        {false, 120, true, true, 4.0},
    };
    CursorAt({400, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.wheelDirection << " " << c.delta << " " << c.shift << " " << c.ctrl);
        zoom->put_WheelDirection(c.wheelDirection ? 1 : 0);
        std::optional<fixtures::MapViewHost::HeldKey> shift;
        std::optional<fixtures::MapViewHost::HeldKey> ctrl;
        if (c.shift) {
            shift.emplace(m_host, VK_SHIFT);
        }
        if (c.ctrl) {
            ctrl.emplace(m_host, VK_CONTROL);
        }
        view->zooms.clear();
        EXPECT_EQ(Wheel(c.delta), S_FALSE);
        ASSERT_EQ(view->zooms.size(), 1U);
        EXPECT_NEAR(view->zooms[0], c.factor, 1e-12);
    }
}

TEST_F(ZoomInteractorTest, ZoomFactorRanges) {
    EXPECT_EQ(zoom->put_ZoomFactor(0.5, 0), E_INVALIDARG);
    EXPECT_EQ(zoom->put_ZoomFactor(2.0, 1), E_INVALIDARG);
    EXPECT_EQ(zoom->put_ZoomFactor(-1.0, 0), E_INVALIDARG);
    EXPECT_EQ(zoom->put_ZoomFactor(-1.0, 1), E_INVALIDARG);
    EXPECT_EQ(zoom->put_ZoomFactor(1.0, 0), S_OK);
    EXPECT_EQ(zoom->put_ZoomFactor(1.0, 1), S_OK);
    EXPECT_EQ(zoom->put_ZoomFactor(0.0, 1), S_OK);
    double factor = -1.0;
    EXPECT_EQ(zoom->get_ZoomFactor(&factor, 1), S_OK);
    EXPECT_EQ(factor, 0.0);
    EXPECT_EQ(zoom->get_ZoomFactor(nullptr, 1), E_INVALIDARG);
    // A zoom-in factor of 0 zooms nothing: keypad plus is passed on, minus still zooms out.
    CursorAt({400, 300});
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_KEYDOWN, VK_ADD), S_OK);
    EXPECT_TRUE(view->zooms.empty());
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_KEYDOWN, VK_SUBTRACT), S_FALSE);
    EXPECT_EQ(view->zooms, std::vector<double>{1.0});
}

// The flags are compared as the byte given: only 0 and 1 equal a stored flag.
TEST_F(ZoomInteractorTest, FlagsAreComparedAsBytes) {
    EXPECT_EQ(zoom->put_UseMouseWheel(1), S_FALSE);
    EXPECT_EQ(zoom->put_UseMouseWheel(2), S_OK);
    EXPECT_EQ(zoom->put_WheelDirection(0), S_FALSE);
    EXPECT_EQ(zoom->put_WheelDirection(2), S_OK);
    EXPECT_EQ(zoom->put_WheelDirection(2), S_OK);
    EXPECT_EQ(zoom->put_WheelDirection(1), S_FALSE);
    char flag = 0;
    zoom->get_WheelDirection(&flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(ZoomInteractorTest, KeypadOutsideThePixelRectangleIsHandledWithoutZoom) {
    CursorAt({900, 700});
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_KEYDOWN, VK_ADD), S_FALSE);
    EXPECT_TRUE(view->zooms.empty());
}

TEST_F(ZoomInteractorTest, RubberBandZoomsWhenTheLargerSideReachesTheZoomDelta) {
    view->zoomDelta = 10;
    EXPECT_EQ(Drag({100, 100}, {130, 104}), S_FALSE);
    EXPECT_EQ(view->navigation, std::vector<std::string>{"PixelRect 100,100,130,104 16"});
    view->navigation.clear();
    EXPECT_EQ(Drag({100, 100}, {108, 109}), S_OK);
    EXPECT_TRUE(view->navigation.empty());
}

TEST_F(ZoomInteractorTest, ZoomDeltaZeroZoomsEveryFinishedDrag) {
    view->zoomDelta = 0;
    EXPECT_EQ(Drag({200, 150}, {200, 150}), S_FALSE);
    EXPECT_EQ(view->navigation, std::vector<std::string>{"PixelRect 200,150,200,150 16"});
}

TEST_F(ZoomInteractorTest, AReleaseThatEndsNoDragDoesNotZoom) {
    view->zoomDelta = 0;
    Drag({10, 10}, {300, 300});
    view->navigation.clear();
    // The press went to another interactor; only the release arrives here.
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONUP, 0, {50, 50}), S_OK);
    EXPECT_TRUE(view->navigation.empty());
    // Under a left-button action other than zooming and panning no rubber band runs, so no
    // release ends a drag: the one that ended before stays shown once.
    Drag({10, 10}, {300, 300});
    view->navigation.clear();
    view->leftAction = static_cast<ELeftMouseButtonAction>(2);
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {50, 50}), S_OK);
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONUP, 0, {50, 50}), S_OK);
    EXPECT_TRUE(view->navigation.empty());
}

TEST_F(ZoomInteractorTest, PassesOnWhatItMustNotHandle) {
    CursorAt({400, 300});
    // Not zoomable: nothing at all.
    view->state = msSCROLLABLE;
    EXPECT_EQ(Wheel(120), S_OK);
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_KEYDOWN, VK_ADD), S_OK);
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {10, 10}), S_OK);
    EXPECT_EQ(zoom->Priority(), 0x4000000U);
    view->state = msZOOMABLE;
    // The wheel switched off.
    zoom->put_UseMouseWheel(0);
    EXPECT_EQ(Wheel(120), S_OK);
    EXPECT_TRUE(view->zooms.empty());
    // Under the panning action the left button belongs to the pan: the release is consumed.
    view->leftAction = lmbPANNING;
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {10, 10}), S_OK);
    EXPECT_EQ(Send(zoom.Get(), Window(), WM_LBUTTONUP, 0, {90, 90}), S_FALSE);
    EXPECT_TRUE(view->navigation.empty());
}

} // namespace
} // namespace interactortest
