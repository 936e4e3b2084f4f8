// The map control driven through its window as a user drives it: the wheel zooms about the
// cursor, a right drag pans with the host told before and after the interactors, and leaves
// one step in the history; test layers' rectangles painted by the paint thread show in the
// window where their map coordinates put them.

#include "common/coord/MercatorGrid.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "testing/MapControlTestSupport.h"
#include "testing/builders/MapSketch.h"
#include "testing/doubles/PaintDoubles.h"

#include <mutex>

namespace controltest {
namespace {

using platform::window::MouseButton;

// The map point under a pixel of the control's window.
POINT MapPointAt(IMapControl& control, POINT pixel) {
    POINT map{};
    VARIANT_BOOL done = VARIANT_FALSE;
    control.Transform(cfPIXEL, pixel.x, pixel.y, cfLOGICAL, &map.x, &map.y, &done);
    return map;
}

VARIANT Flag(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Zoomed in once from the whole map, so the view has room to move and zoom both ways.
void ZoomInOnce(IMapControl& control) {
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT_BOOL done = VARIANT_FALSE;
    control.ZoomIn(missing, &done);
}

TEST_F(MapControlTest, TheWheelZoomsAboutTheCursor) {
    Create();
    PaintNow();
    RECT before{};
    Control().get_LogicalRect(&before);
    // Away from the centre, so a zoom about the centre would show; near enough to the middle
    // row that the closer view stays inside the map's total rectangle, which it keeps to.
    const POINT cursor{200, 320};
    const POINT under = MapPointAt(*m_control, cursor);
    // The wheel goes to the window with the focus: posted to the control's window, with the
    // cursor over it. A notch towards the user zooms in (away from the user zooms out, here
    // back to the whole map, which the view then shows whole).
    m_host.Move(cursor);
    POINT screen = cursor;
    ClientToScreen(m_window, &screen);
    PostMessageW(m_window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
    m_host.PumpUntilIdle();
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();
    RECT after{};
    Control().get_LogicalRect(&after);
    const LONG widthBefore = before.right - before.left;
    const LONG widthAfter = after.right - after.left;
    EXPECT_LT(widthAfter, widthBefore);
    // The map point under the cursor stays there (within a pixel's worth of map units).
    const POINT still = MapPointAt(*m_control, cursor);
    const LONG tolerance = std::max<LONG>(2, std::max(widthBefore, widthAfter) / 400);
    EXPECT_NEAR(still.x, under.x, tolerance);
    EXPECT_NEAR(still.y, under.y, tolerance);
}

TEST_F(MapControlTest, ARightDragPansAroundTheInteractorsAndLeavesOneHistoryStep) {
    Create();
    ZoomInOnce(*m_control);
    // The zoom's animation runs to its end before the drag starts.
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();
    PaintNow();
    auto sink = Advise();
    RECT before{};
    Control().get_LogicalRect(&before);
    const POINT from{400, 300};
    const POINT to{300, 300};
    const POINT grabbed = MapPointAt(*m_control, from);
    m_host.Move(from);
    m_host.Press(from, MouseButton::Right);
    m_host.Move(to);
    m_host.Release(to, MouseButton::Right);
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();

    RECT after{};
    Control().get_LogicalRect(&after);
    // Dragged 100 pixels west: the map moved with the cursor, the view went east.
    EXPECT_GT(after.left, before.left);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    const POINT nowUnder = MapPointAt(*m_control, to);
    const LONG tolerance = std::max<LONG>(2, (before.right - before.left) / 200);
    EXPECT_NEAR(nowUnder.x, grabbed.x, tolerance);
    EXPECT_NEAR(nowUnder.y, grabbed.y, tolerance);

    // The host heard of the press before and after the interactors.
    bool pressBefore = false;
    bool pressAfter = false;
    for (const fixtures::ControlEvent& action : sink->EventsOf(kDispIdOnMouseAction)) {
        if (action.values[0] == maDOWN && action.values[1] == pbRIGHT) {
            pressBefore = pressBefore || action.values[5] == VARIANT_TRUE;
            pressAfter = pressAfter || action.values[5] == VARIANT_FALSE;
        }
    }
    EXPECT_TRUE(pressBefore);
    EXPECT_TRUE(pressAfter);

    // One step back is the view before the drag.
    ComPtr<IHistory> history;
    ASSERT_EQ(m_control->get_History(history.ReleaseAndGetAddressOf()), S_OK);
    VARIANT_BOOL possible = VARIANT_FALSE;
    EXPECT_EQ(history->Move(-1, Flag(true), &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_TRUE);
    ASSERT_EQ(history->Move(-1, Flag(false), &possible), S_OK);
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();
    RECT back{};
    Control().get_LogicalRect(&back);
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(back.right, before.right);
    EXPECT_EQ(back.bottom, before.bottom);
}

TEST_F(MapControlTest, TestLayersShowTheirMapRectanglesInTheWindow) {
    Create();
    PaintNow();
    // The map rectangle the 800 x 600 window shows.
    const POINT topLeft = MapPointAt(*m_control, {0, 0});
    const POINT bottomRight = MapPointAt(*m_control, {800, 600});
    const RECT logical{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    ComPtr<IMapView> view;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapView, view.PutVoid()), S_OK);
    ComPtr<ITransform> transform;
    ASSERT_EQ(view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    // Two map rectangles (y grows upwards): the middle half of the view, and a small one in
    // its lower left quarter. Each layer turns its rectangle into pixels when it paints.
    const LONG w = logical.right - logical.left;
    const LONG h = logical.top - logical.bottom;
    const RECT middle{logical.left + w / 4, logical.top - h / 4, logical.right - w / 4,
                      logical.bottom + h / 4};
    const RECT corner{logical.left + w / 16, logical.bottom + h / 4, logical.left + w / 8,
                      logical.bottom + h / 8};
    mapfakes::CallLog log;
    std::mutex logLock;
    std::vector<ComPtr<mapviewtest::PaintLayerView>> layers;
    ComPtr<IMapViewManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
    const struct {
        RECT map;
        COLORREF colour;
        ULONG priority;
    } painted[] = {{middle, RGB(255, 0, 0), 0x90000000}, {corner, RGB(0, 0, 255), 0x90000100}};
    for (const auto& entry : painted) {
        auto layer = MakeComObject<mapviewtest::PaintLayerView>(
            &log, &logLock, "box", 100 + static_cast<ULONG>(layers.size()),
            std::vector<ULONG>{entry.priority});
        layer->colour = entry.colour;
        layer->onPaint = [raw = layer.Get(), map = entry.map, &transform](HDC) {
            POINT corners[2] = {{map.left, map.top}, {map.right, map.bottom}};
            transform->Trans(cfLOGICAL, cfPIXEL, corners, 2);
            raw->box = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        };
        ASSERT_EQ(manager->InsertLayerView(layer.Get()), S_OK);
        layers.push_back(layer);
    }
    PaintNow();
    RECT client{};
    GetClientRect(m_window, &client);
    ASSERT_EQ(client.right, 800);
    ASSERT_EQ(client.bottom, 600);
    HDC dc = GetDC(m_window);
    // The middle half of an 800 x 600 window, and the small rectangle inside its own box.
    for (const auto& [x, y, colour] : {std::tuple{400, 300, RGB(255, 0, 0)},
                                       {205, 155, RGB(255, 0, 0)},
                                       {595, 445, RGB(255, 0, 0)},
                                       {70, 485, RGB(0, 0, 255)}}) {
        EXPECT_EQ(GetPixel(dc, x, y), colour) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{195, 300}, {605, 300}, {400, 145}, {400, 455}}) {
        const COLORREF pixel = GetPixel(dc, x, y);
        EXPECT_NE(pixel, RGB(255, 0, 0)) << x << "," << y;
    }
    ReleaseDC(m_window, dc);
    for (const auto& layer : layers) {
        manager->RemoveLayerView(layer.Get());
    }
}

// The objects selected in a layer's notification set.
LONG SelectedIn(maps::CMapControl& control, const char16_t* layerName) {
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = SysAllocString(layerName);
    const auto entry = control.LayerCollection().FindEntry(key);
    VariantClear(&key);
    ComPtr<INotificationSet2> selection;
    if (!entry || entry->view == nullptr ||
        FAILED(entry->view->get_Selection(selection.ReleaseAndGetAddressOf())) ||
        selection == nullptr) {
        return -1;
    }
    LONG count = 0;
    selection->get_Count(&count);
    return count;
}

TEST_F(MapControlTest, ALeftClickSelectsTheNearestStreetIntoItsLayersSet) {
    Create();
    PaintNow();
    // Halfway between d and e of the sketch: "Unter den Linden", away from other roads.
    POINT map{};
    for (const char id : {'d', 'e'}) {
        const auto [x, y] = mapfixture::SampleMapNodePosition(id);
        map.x += coord::ScaleToMercatorOrigin(x) / 2;
        map.y += coord::ScaleToMercatorOrigin(y) / 2;
    }
    POINT pixel{};
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(m_control->Transform(cfLOGICAL, map.x, map.y, cfPIXEL, &pixel.x, &pixel.y, &done),
              S_OK);
    ASSERT_EQ(SelectedIn(Control(), u"street"), 0);
    m_host.Move(pixel);
    PostMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pixel.x, pixel.y));
    PostMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(pixel.x, pixel.y));
    m_host.PumpUntilIdle();
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();
    EXPECT_EQ(SelectedIn(Control(), u"street"), 1);
    EXPECT_EQ(SelectedIn(Control(), u"town"), 0);
}

} // namespace
} // namespace controltest
