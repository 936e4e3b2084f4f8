#include "mapeditor/view/MEInteractor.h"

#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MEView.h"
#include "mapeditor/view/tests/RecordingSurface.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Window.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/PaintMapView.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using meviewtest::PaintMapView;
using meviewtest::RecordingSurface;
using storetest::Backend;
using storetest::Layer;

// The priority with which the tests call Paint for the selection pass, 0xA0008800 in sum.
constexpr ULONG kSelected = 0xA0000000 + 0x8000 + 0x800;

// Packs a position as mouse messages carry it, y in the high and x in the low 16 bits: (50, 50)
// becomes 0x00320032. The mask keeps the sign bits of a negative x out of the y half, and the
// shift is done unsigned.
LONG Packed(int x, int y) {
    return static_cast<LONG>((static_cast<uint32_t>(y) << 16) |
                             (static_cast<uint32_t>(x) & 0xFFFF));
}

// Records the interactor's events, so that a test can check how often one was raised and with
// which shape.
class ClickSink : public ComObject<ClickSink, IMEInteractorEvent> {
public:
    HRESULT DoubleClickEvent() override {
        ++doubleClicks;
        return S_OK;
    }
    HRESULT SingleClickEvent(EFilterShape shape) override {
        singleClicks.push_back(shape);
        return S_OK;
    }
    HRESULT DeleteObjectEvent() override {
        ++deletes;
        return S_OK;
    }
    int doubleClicks = 0;
    std::vector<EFilterShape> singleClicks;
    int deletes = 0;
};

TEST(MEInteractorShell, PriorityAndMapView) {
    auto interactor = MakeComObject<CMEInteractor>();
    ULONG priority = 0;
    ASSERT_EQ(interactor->get_Priority(&priority), S_OK);
    // A new interactor starts with the highest value an ULONG can hold.
    EXPECT_EQ(priority, 0xFFFFFFFFu);
    ComPtr<IMapView> view;
    // Having no map view is a normal state: the call succeeds and hands out null. A null
    // out-pointer is the error.
    EXPECT_EQ(interactor->get_MapView(view.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(view);
    EXPECT_EQ(interactor->get_MapView(nullptr), E_POINTER);
    auto map = MakeComObject<PaintMapView>();
    ASSERT_EQ(interactor->put_MapView(map.Get()), S_OK);
    ASSERT_EQ(interactor->get_MapView(view.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(view);
    // Putting null is the way to take the map view away again, and it succeeds.
    EXPECT_EQ(interactor->put_MapView(nullptr), S_OK);
    ASSERT_EQ(interactor->get_MapView(view.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(view);
}

// An owner view with one selected object whose geometry is the given array, as another
// implementation of the view's interfaces may hand it out.
class GeometryOwner : public CMEView {
public:
    explicit GeometryOwner(std::vector<fixtures::ObjectEntry> entries)
        : m_geometry(std::move(entries)) {}
    using CMEView::get_Selection; // the layer view's selection set stays reachable
    // Reports one selected object with the ID 5. The string is allocated anew for each call
    // because the caller has to free it.
    HRESULT get_Selection(LONG* plCount, BSTR* pbstrIds) override {
        *plCount = 1;
        *pbstrIds = SysAllocString(u"5");
        return S_OK;
    }
    HRESULT get_ObjectGeometryMercator(VARIANT* pvarGeometry) override {
        // VariantCopy clears its destination first, so the caller's possibly uninitialised variant
        // has to be made empty before. The caller receives its own copy and may clear it freely.
        VariantInit(pvarGeometry);
        return VariantCopy(pvarGeometry, &m_geometry.Get());
    }
    HRESULT get_MBRMercator(POINT /*ptRef*/, LONG* /*plCount*/, RECT* prcMBR) override {
        // A caller that does not want the rectangle may pass null for it.
        if (prcMBR != nullptr) {
            *prcMBR = frame;
        }
        return S_OK;
    }
    HRESULT put_OffsetValueMercator(POINT ptOffset) override {
        // Keeps the offset for the test to compare, where the real view would move the object. The
        // number of entries also shows how often the interactor wrote.
        offsets.push_back({ptOffset.x, ptOffset.y});
        return S_OK;
    }

    // The extent handed out as that of the selected object; a test sets it before the interactor
    // asks.
    RECT frame{0, 0, 0, 0};
    std::vector<std::pair<LONG, LONG>> offsets;

private:
    fixtures::MapObjectArray m_geometry;
};

// Reshaping loads the points that the array holds, whatever point count it states.
TEST(MEInteractorGeometry, ThePointCountIsTakenOnlyAsFarAsThePointsGo) {
    struct Case {
        int32_t count;
        std::vector<POINT> expected;
    };
    // The array holds two points. A count of 1 takes the first, 3 and 0x40000000 stop at the two
    // that exist, and -1 takes none.
    const Case cases[] = {
        {2, {{10, 20}, {30, 40}}},          {1, {{10, 20}}}, {3, {{10, 20}, {30, 40}}},
        {0x40000000, {{10, 20}, {30, 40}}}, {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto owner = MakeComObject<GeometryOwner>(
            std::vector<fixtures::ObjectEntry>{{ftOBJECTTYPE, fsPOLYGON},
                                               {ftGEOFLAG, 0},
                                               {ftNUMBEROFPOINTS, c.count},
                                               {{}, 10},
                                               {{}, 20},
                                               {{}, 30},
                                               {{}, 40}});
        auto interactor = MakeComObject<CMEInteractor>();
        // The owner and the object type have to be set before the mode, because switching to
        // stEDIT is what loads the points from the owner.
        ASSERT_EQ(interactor->put_OwnerView(owner.Get()), S_OK);
        ASSERT_EQ(interactor->put_ObjectType(fsPOLYGON), S_OK);
        EXPECT_EQ(interactor->put_SelectType(stEDIT), S_OK);
        // POINT has no equality operator, so both lists are turned into pairs, which the test
        // library can compare and print.
        std::vector<std::pair<LONG, LONG>> points;
        for (const POINT& p : interactor->Points()) {
            points.emplace_back(p.x, p.y);
        }
        std::vector<std::pair<LONG, LONG>> expected;
        for (const POINT& p : c.expected) {
            expected.emplace_back(p.x, p.y);
        }
        EXPECT_EQ(points, expected);
        ASSERT_EQ(interactor->put_OwnerView(nullptr), S_OK);
    }
}

// An object whose corners and frame lie at the ends of the 32-bit range is hovered and moved
// like any other (the sanitizers stop the test on an overflow).
TEST(MEInteractorGeometry, CornersAndFramesAtTheEndsOfTheRange) {
    auto owner =
        MakeComObject<GeometryOwner>(std::vector<fixtures::ObjectEntry>{{ftOBJECTTYPE, fsSQUARE},
                                                                        {ftGEOFLAG, 0},
                                                                        {ftNUMBEROFPOINTS, 2},
                                                                        {{}, INT32_MIN},
                                                                        {{}, INT32_MAX},
                                                                        {{}, INT32_MAX},
                                                                        {{}, INT32_MIN}});
    // The frame is 4294967295 units wide, more than a signed 32-bit number holds, and shifting its
    // right edge by even one unit to the right would leave the range.
    owner->frame = RECT{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    auto interactor = MakeComObject<CMEInteractor>();
    ASSERT_EQ(interactor->put_OwnerView(owner.Get()), S_OK);
    ASSERT_EQ(interactor->put_ObjectType(fsSQUARE), S_OK);
    // The cursor is placed before the mode changes, as the switch to reshaping already looks at
    // what lies under it.
    SetCursorPos(50, 50);
    // Reshaping looks for a vertex under the cursor: none of the four corners is near it.
    EXPECT_EQ(interactor->put_SelectType(stEDIT), S_OK);
    // The array gives two opposite corners, from which the interactor makes the four vertices of
    // the box.
    ASSERT_EQ(interactor->Points().size(), 4u);
    EXPECT_EQ(interactor->WindowProc(0, WM_MOUSEMOVE, 0, Packed(50, 50)), S_FALSE);
    // Moving shifts the frame with the cursor.
    ASSERT_EQ(interactor->put_SelectType(stMOVE), S_OK);
    // The press that begins a drag returns E_ABORT, while the moves and the release return
    // S_FALSE; the tests below expect the same pattern.
    EXPECT_EQ(interactor->WindowProc(0, WM_LBUTTONDOWN, 0, Packed(50, 50)), E_ABORT);
    SetCursorPos(60, 40);
    EXPECT_EQ(interactor->WindowProc(0, WM_MOUSEMOVE, 0, Packed(60, 40)), S_FALSE);
    EXPECT_EQ(interactor->WindowProc(0, WM_LBUTTONUP, 0, Packed(60, 40)), S_FALSE);
    // From (50, 50) to (60, 40) the cursor went 10 right and 10 up. No map view is set here, so
    // the offset is that shift in pixels, and it is written once, on release.
    EXPECT_EQ(owner->offsets, (std::vector<std::pair<LONG, LONG>>{{10, -10}}));
    ASSERT_EQ(interactor->put_OwnerView(nullptr), S_OK);
}

// The interactor of a view on a layer, driven by scripted messages and cursor positions.
class Interacting : public ::testing::TestWithParam<Backend> {
protected:
    // Builds the chain from the bottom up: the layer, the model opened on it, the view with map
    // and model, and last the interactor that the view creates. After a skip m_interactor stays
    // null.
    void SetUp() override {
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        const ado::OwnedBstr layerString(m_layer->LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        // Lets the view paint on a recording surface, which is given m_calls to write to.
        m_view->SetSurfaceFactoryForTesting(
            [this](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(m_calls); });
        ASSERT_EQ(m_view->InitializeMEInteractor(), S_OK);
        // A view makes its interactor once; asking again fails, and the first one remains
        // available through Interactor.
        EXPECT_EQ(m_view->InitializeMEInteractor(), E_FAIL);
        m_interactor = m_view->Interactor();
        ASSERT_TRUE(m_interactor);
        ASSERT_EQ(m_interactor->put_MapView(m_map.Get()), S_OK);
        ComPtr<IConnectionPoint> point;
        // The sink is attached through the COM connection point. The cookie is not kept, so m_sink
        // stays attached for the whole test and also hears the events when a test adds sinks of
        // its own.
        ASSERT_EQ(m_interactor->FindConnectionPoint(IID_IMEInteractorEvent,
                                                    point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_sink->GetUnknown(), &cookie), S_OK);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, when m_interactor is still null, so the layer's
        // state is checked before the pointer is used.
        if (m_layer && m_layer->Ready()) {
            // The references between map, view, model and interactor are undone by hand, beginning
            // with the interactor, since objects that hold each other would not be freed by
            // dropping the fixture's pointers.
            m_interactor->put_MapView(nullptr);
            m_interactor = nullptr;
            EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
            EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
        }
    }
    // A message with the cursor at (x, y).
    HRESULT Send(UINT message, int x, int y, WPARAM wParam = 0) {
        // The real cursor is moved first, so that the position packed into the message and the one
        // the system reports agree.
        SetCursorPos(x, y);
        return m_interactor->WindowProc(0, static_cast<LONG>(message), static_cast<LONG>(wParam),
                                        Packed(x, y));
    }
    std::vector<std::vector<std::string>> Rows(const std::u16string& sql) {
        return m_layer->Rows(sql);
    }
    // Reads the selection from the view's notification set, the same object that a host would
    // receive, and not from the interactor.
    std::vector<int32_t> Selected() {
        ComPtr<INotificationSet2> selection;
        EXPECT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
        std::vector<int32_t> ids;
        EXPECT_EQ(meview::SelectionIds(selection.Get(), ids), S_OK);
        return ids;
    }

    // Declared first, so it is in place before the view is created and is destroyed after the
    // view's pointer has been released.
    testing_fakes::SelectionServerInProcess m_selectionServer;
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model = MakeComObject<CMEModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    ComPtr<CMEInteractor> m_interactor;
    ComPtr<ClickSink> m_sink = MakeComObject<ClickSink>();
    std::vector<std::string> m_calls;
};

TEST_P(Interacting, BoxesMakeRectanglesAndEmptyBoxesOnlyClick) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    // A box is drawn by press, move and release. The object is written on the release.
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 20, 20), E_ABORT);
    EXPECT_EQ(Send(WM_MOUSEMOVE, 40, 30), S_FALSE);
    EXPECT_EQ(Send(WM_LBUTTONUP, 40, 30), S_FALSE);
    // Pixels (20, 20) to (40, 30): 5 map units each, y upwards from 1000.
    EXPECT_EQ(Rows(u"SELECT ObjectType, Left_X, Top_Y, Right_X, Bottom_Y FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{{"6", "100", "900", "200", "850"}}));
    // The new object becomes the selection, and the click event is raised as well.
    EXPECT_EQ(Selected().size(), 1u);
    EXPECT_EQ(m_sink->singleClicks.size(), 1u);

    // This box runs from (60, 60) to (60, 80) and has no width. Nothing is stored, so the row
    // count stays 1, yet the sink hears a second click.
    Send(WM_LBUTTONDOWN, 60, 60);
    Send(WM_MOUSEMOVE, 60, 80);
    EXPECT_EQ(Send(WM_LBUTTONUP, 60, 80), S_FALSE);
    EXPECT_EQ(Rows(u"SELECT ID FROM %IndexTab%").size(), 1u);
    EXPECT_EQ(m_sink->singleClicks.size(), 2u);
}

TEST_P(Interacting, PolylinesEndWithADoubleClickAndArrowsTurn) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYLINE), S_OK);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 10, 10), E_ABORT);
    // A press on the last vertex adds no second vertex there. The answer S_FALSE sets it apart
    // from a press that added one.
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 10, 10), S_FALSE); // the same spot again: ignored
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 30, 10), E_ABORT);
    EXPECT_EQ(Send(WM_LBUTTONDBLCLK, 30, 10), S_FALSE);
    // Pixel (10, 10) is stored as 50,950, since 10 * 5 = 50 and 1000 - 10 * 5 = 950, and (30, 10)
    // as 150,950. The double click ends the line without adding a third point.
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab%"),
              (std::vector<std::vector<std::string>>{{"50,950,150,950"}}));

    ASSERT_EQ(m_interactor->put_ObjectType(fsARROW), S_OK);
    // Turns the arrow round: the presses at (10, 40) and (30, 40) give 50,800 and 150,800, and the
    // second one is stored first.
    ASSERT_EQ(m_interactor->put_ArrowDirection(TRUE), S_OK);
    Send(WM_LBUTTONDOWN, 10, 40);
    Send(WM_LBUTTONUP, 10, 40);
    // An arrow is complete with its second press, so no double click follows.
    Send(WM_LBUTTONDOWN, 30, 40);
    // Two objects are stored by now; with the order by ID the last row is the arrow.
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab% ORDER BY ID").back(),
              (std::vector<std::string>{"150,800,50,800"}));
}

TEST_P(Interacting, MoveDragWritesTheOffsetOnce) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    Send(WM_LBUTTONDOWN, 20, 20);
    Send(WM_MOUSEMOVE, 40, 40);
    Send(WM_LBUTTONUP, 40, 40);
    ASSERT_EQ(Selected().size(), 1u);
    // The view learns the selection's extent in its selection pass.
    const auto repaint = [&] {
        // The count goes in as the size of the priorities array. The rectangle has its top at 1000
        // and its bottom at 0 because map coordinates grow upwards.
        ULONG priorities[3] = {};
        LONG count = 3;
        ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
        ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kSelected), S_OK);
    };
    // Without this pass the view would not know the extent of the new box, and the move below
    // starts from that extent.
    repaint();

    ASSERT_EQ(m_interactor->put_SelectType(stMOVE), S_OK);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 30, 30), E_ABORT);
    // The drag covers 20 pixels, or 100 map units, so the edges go from 100 and 200 to 200 and
    // 300.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 50, 30), S_FALSE);
    EXPECT_EQ(Send(WM_LBUTTONUP, 50, 30), S_FALSE);
    EXPECT_EQ(Rows(u"SELECT Left_X, Right_X FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{{"200", "300"}}));

    // Escape during a drag sends nothing.
    repaint();
    // The object now spans pixels 40 to 60 across, so the press at x = 50 hits it in its new
    // place.
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 50, 30), E_ABORT);
    Send(WM_MOUSEMOVE, 90, 30);
    // Escape ends the drag, and the release that follows has nothing left to write. The 40 pixels
    // would otherwise have moved the left edge from 200 to 400.
    EXPECT_EQ(m_interactor->WindowProc(0, WM_KEYDOWN, VK_ESCAPE, 0), S_FALSE);
    Send(WM_LBUTTONUP, 90, 30);
    EXPECT_EQ(Rows(u"SELECT Left_X FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{{"200"}}));
}

TEST_P(Interacting, ModesAndLoweredPriority) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsTEXT), S_OK);
    // A text has no vertices to reshape, so stEDIT is refused with E_ABORT, while moving it is
    // allowed.
    EXPECT_EQ(m_interactor->put_SelectType(stEDIT), E_ABORT);
    EXPECT_EQ(m_interactor->put_SelectType(stMOVE), S_OK);
    // S_FALSE tells the caller that the mode was already set and nothing changed.
    EXPECT_EQ(m_interactor->put_SelectType(stMOVE), S_FALSE);
    EXPECT_EQ(m_interactor->put_SelectType(stNONE), S_OK);
    EXPECT_EQ(m_interactor->WindowProc(0, WM_KEYDOWN, VK_DELETE, 0), S_FALSE);
    // The Delete key reaches the sink as one event.
    EXPECT_EQ(m_sink->deletes, 1);

    // Lowering the priority makes the interactor step back: it answers the mouse messages with
    // S_OK, neither the E_ABORT nor the S_FALSE it gives while drawing, and leaves them to others.
    ASSERT_EQ(m_interactor->put_DownPriority(), S_OK);
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    for (UINT message : {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_SETCURSOR}) {
        EXPECT_EQ(Send(message, 20, 20), S_OK);
    }
    // Press, move and release went by without drawing a box, as the empty table shows.
    EXPECT_TRUE(Rows(u"SELECT ID FROM %IndexTab%").empty());
    EXPECT_EQ(m_interactor->put_UpPriority(), S_OK);

    // Without an owner view the priority still changes; only the owner's state is not set.
    ASSERT_EQ(m_interactor->put_OwnerView(nullptr), S_OK);
    ULONG priority = 0;
    // E_FAIL reports the missing owner, but the change is kept: the priority reads 0x01000000, and
    // the next press is passed on with S_OK as before.
    EXPECT_EQ(m_interactor->put_DownPriority(), E_FAIL);
    ASSERT_EQ(m_interactor->get_Priority(&priority), S_OK);
    EXPECT_EQ(priority, 0x01000000u);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 20, 20), S_OK);
    // Raising works the same way: the call fails for want of an owner, and the priority is back at
    // its first value.
    EXPECT_EQ(m_interactor->put_UpPriority(), E_FAIL);
    ASSERT_EQ(m_interactor->get_Priority(&priority), S_OK);
    EXPECT_EQ(priority, 0xFFFFFFFFu);
}

// Pressing on a selected object to move it frames the object with the inverted preview, and
// nothing else on the screen changes.
TEST_P(Interacting, AMovePreviewFramesTheObjectItMoves) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    // The box covers pixels 20 to 40 across and 60 to 80 down, which are the map units 100 to 200
    // and 700 down to 600.
    Send(WM_LBUTTONDOWN, 20, 60);
    Send(WM_MOUSEMOVE, 40, 80);
    Send(WM_LBUTTONUP, 40, 80);
    ASSERT_EQ(Selected().size(), 1u);
    ULONG priorities[3] = {};
    LONG count = 3;
    ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kSelected), S_OK);
    ASSERT_EQ(m_interactor->put_SelectType(stMOVE), S_OK);

    // The scanned area takes in the object's pixels and also the place its map coordinates would
    // have as pixels, up to (200, 700), so a frame drawn without conversion would be noticed.
    constexpr int kWidth = 260;
    constexpr int kHeight = 760;
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> before;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Pixels are stored row by row, so (x, y) is found again at y * kWidth + x in the
            // comparison below.
            before.push_back(GetPixel(screen, x, y));
        }
    }
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 30, 70), E_ABORT);
    // Starts as an inside-out rectangle, left and top at their largest and right and bottom at -1.
    // The first changed pixel sets all four sides, later ones widen them, and without a change
    // right stays -1.
    RECT changed{kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (GetPixel(screen, x, y) != before[static_cast<size_t>(y * kWidth + x)]) {
                changed = {std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y),
                           std::max<LONG>(changed.right, x), std::max<LONG>(changed.bottom, y)};
            }
        }
    }
    // The preview is taken off the screen before the checks, since a fatal one would leave the
    // test and the frame would remain for the tests that follow.
    EXPECT_EQ(m_interactor->WindowProc(0, WM_KEYDOWN, VK_ESCAPE, 0), S_FALSE);
    ReleaseDC(nullptr, screen);
    ASSERT_GE(changed.right, 0) << "no preview drawn";
    // The limits allow one pixel around the object's 20 to 40 and 60 to 80.
    EXPECT_GE(changed.left, 19);
    EXPECT_GE(changed.top, 59);
    EXPECT_LE(changed.right, 41);
    EXPECT_LE(changed.bottom, 81);
    // A single changed dot inside the object would pass the limits above, so the change also has
    // to span at least 15 of the 20 pixels in both directions.
    EXPECT_GE(changed.right - changed.left, 15); // the frame spans the object
    EXPECT_GE(changed.bottom - changed.top, 15);
}

TEST_P(Interacting, PreviewsInvertAndRestore) {
    HDC screen = GetDC(nullptr);
    // Taken before anything is drawn, as the colour that has to return at the end.
    const COLORREF before = GetPixel(screen, 30, 20);
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    Send(WM_LBUTTONDOWN, 20, 20);
    Send(WM_MOUSEMOVE, 40, 40);
    // The box's top edge runs through (30, 20); drawn a second time it is gone.
    const COLORREF during = GetPixel(screen, 20, 20);
    // The larger box replaces the first preview. Both have (30, 20) on their top edge, so the
    // pixel is inverted, restored and inverted again before Escape restores it for good.
    Send(WM_MOUSEMOVE, 60, 60);
    EXPECT_EQ(m_interactor->WindowProc(0, WM_KEYDOWN, VK_ESCAPE, 0), S_FALSE);
    EXPECT_EQ(GetPixel(screen, 30, 20), before);
    EXPECT_NE(during, GetPixel(screen, 20, 20)); // the corner was inverted while shown
    ReleaseDC(nullptr, screen);
}

TEST_P(Interacting, VerticesRemovedAndInsertedWithCtrl) {
    // A polygon of three points and a polyline of two.
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYGON), S_OK);
    Send(WM_LBUTTONDOWN, 10, 10);
    Send(WM_LBUTTONDOWN, 50, 10);
    Send(WM_LBUTTONDOWN, 50, 50);
    Send(WM_LBUTTONDBLCLK, 50, 50);
    ASSERT_EQ(m_interactor->put_SelectType(stEDIT), S_OK);
    // The cursor is one pixel off the vertex in both directions, which is near enough to highlight
    // it. The highlight is needed, because the Ctrl press acts on the marked vertex.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 51, 49), S_FALSE); // the vertex marker at (50, 50)
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 51, 49, MK_CONTROL), E_ABORT);
    Send(WM_LBUTTONUP, 51, 49, MK_CONTROL);
    // The vertex at (50, 50), stored as 250,750, is gone. A polygon may thus be brought down to
    // two points.
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab%"),
              (std::vector<std::vector<std::string>>{{"50,950,250,950"}}));

    // Reshaping is left first, so that the next presses draw a new object and do not touch the old
    // one.
    ASSERT_EQ(m_interactor->put_SelectType(stNONE), S_OK);
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYLINE), S_OK);
    Send(WM_LBUTTONDOWN, 10, 100);
    Send(WM_LBUTTONDOWN, 50, 100);
    Send(WM_LBUTTONDBLCLK, 50, 100);
    ASSERT_EQ(m_interactor->put_SelectType(stEDIT), S_OK);
    Send(WM_MOUSEMOVE, 50, 100);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 50, 100, MK_CONTROL), E_ABORT);
    // Both points are still there: a polyline with two points gives none away. Pixel row 100 is
    // 1000 - 100 * 5 = 500 in map units.
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab% ORDER BY ID").back(),
              (std::vector<std::string>{"50,500,250,500"}));
}

// A Ctrl-click changes what the markers show and nothing else: with the cursor past the end
// of a two-point polyline no insertion point is pending, so nothing is inserted; a vertex that
// the host took away since it was highlighted is not removed.
TEST_P(Interacting, CtrlClicksActOnlyOnWhatTheMarkersShow) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYLINE), S_OK);
    Send(WM_LBUTTONDOWN, 10, 100);
    Send(WM_LBUTTONDOWN, 50, 100);
    Send(WM_LBUTTONDBLCLK, 50, 100);
    ASSERT_EQ(m_interactor->put_SelectType(stEDIT), S_OK);
    // On the edge near its end: the insertion marker at (48, 100), the end vertex highlighted.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 48, 103, MK_CONTROL), S_FALSE);
    // Past the end: the nearest point of the line is its end vertex, no place to insert.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 57, 100, MK_CONTROL), S_FALSE);
    // The press is taken with E_ABORT like the start of an edit, but the stored line stays as it
    // was.
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 57, 100, MK_CONTROL), E_ABORT);
    Send(WM_LBUTTONUP, 57, 100, MK_CONTROL);
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab%"),
              (std::vector<std::vector<std::string>>{{"50,500,250,500"}}));

    ASSERT_EQ(m_interactor->put_SelectType(stNONE), S_OK);
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYGON), S_OK);
    // Five vertices, numbered 0 to 4, so the last one has an index that the triangle given later
    // does not have.
    for (const POINT& p : std::vector<POINT>{{10, 10}, {50, 10}, {60, 40}, {30, 60}, {10, 40}}) {
        Send(WM_LBUTTONDOWN, p.x, p.y);
    }
    Send(WM_LBUTTONDBLCLK, 10, 40);
    ASSERT_EQ(m_interactor->put_SelectType(stEDIT), S_OK);
    EXPECT_EQ(Send(WM_MOUSEMOVE, 10, 40), S_FALSE); // vertex 4 highlighted
    // The host gives the object three points, then the user Ctrl-clicks the marker.
    fixtures::MapObjectArray triangle({{ftOBJECTTYPE, fsPOLYGON},
                                       {ftGEOFLAG, 0},
                                       {ftNUMBEROFPOINTS, 3},
                                       {{}, 50},
                                       {{}, 950},
                                       {{}, 250},
                                       {{}, 950},
                                       {{}, 250},
                                       {{}, 750}});
    // The new geometry reaches the object through the view while the interactor still has vertex 4
    // marked. With three points the highest index is 2, so the mark no longer fits the object.
    ASSERT_EQ(m_view->put_ObjectGeometryMercator(triangle.Get(), FALSE), S_OK);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 10, 40, MK_CONTROL), E_ABORT);
    Send(WM_LBUTTONUP, 10, 40, MK_CONTROL);
    // The triangle is stored exactly as the host gave it, with no vertex removed by the click.
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab% ORDER BY ID").back(),
              (std::vector<std::string>{"50,950,250,950,250,750"}));
}

TEST_P(Interacting, InsertionOnTheClosingEdgeOfAPolyline) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsPOLYLINE), S_OK);
    // The three points make a right angle, and the edge from (50, 50) back to (10, 10) would be
    // its diagonal, on which x equals y.
    Send(WM_LBUTTONDOWN, 10, 10);
    Send(WM_LBUTTONDOWN, 50, 10);
    Send(WM_LBUTTONDOWN, 50, 50);
    Send(WM_LBUTTONDBLCLK, 50, 50);
    ASSERT_EQ(m_interactor->put_SelectType(stEDIT), S_OK);
    // Nearest to the edge from the last point back to the first.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 25, 30, MK_CONTROL), S_FALSE);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 25, 30, MK_CONTROL), E_ABORT);
    // The nearest point to (25, 30) on the diagonal is (27.5, 27.5), which becomes pixel (28, 28)
    // and is stored as 140,860. It lies after the last vertex, so it is added at the end, and the
    // count in the index table rises to 4.
    EXPECT_EQ(Rows(u"SELECT NumberOfPoints, KOO FROM %IndexTab% INNER JOIN %AreaTab% ON "
                   u"%IndexTab%.ID = %AreaTab%.ID"),
              (std::vector<std::vector<std::string>>{{"4", "50,950,250,950,250,750,140,860"}}));
}

TEST_P(Interacting, RightClickSwitchesMoveAndEdit) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    Send(WM_LBUTTONDOWN, 20, 20);
    Send(WM_MOUSEMOVE, 40, 40);
    Send(WM_LBUTTONUP, 40, 40);
    ULONG priorities[3] = {};
    LONG count = 3;
    // The selection pass gives the view the object's extent, so that the right click at (30, 30)
    // can be recognised as lying on the object.
    ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kSelected), S_OK);
    ASSERT_EQ(m_interactor->put_SelectType(stMOVE), S_OK);
    ESelectType type = stNONE;
    // A right click on the object changes from moving to reshaping, and the next one changes back.
    EXPECT_EQ(Send(WM_RBUTTONDOWN, 30, 30), S_FALSE);
    ASSERT_EQ(m_interactor->get_SelectType(&type), S_OK);
    EXPECT_EQ(type, stEDIT);
    EXPECT_EQ(Send(WM_RBUTTONDOWN, 30, 30), S_FALSE);
    ASSERT_EQ(m_interactor->get_SelectType(&type), S_OK);
    EXPECT_EQ(type, stMOVE);
}

// A host's click sink that throws, fails or lets go of the interactor.
class UnrulyClickSink : public ComObject<UnrulyClickSink, IMEInteractorEvent> {
public:
    UnrulyClickSink(fixtures::UnrulyKind kind, std::function<void()> release)
        : behaviour(kind, std::move(release)) {}
    HRESULT DoubleClickEvent() override { return behaviour.Act(); }
    HRESULT SingleClickEvent(EFilterShape) override { return behaviour.Act(); }
    HRESULT DeleteObjectEvent() override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// The sink after an unruly one hears each click, and the box is drawn and selected as without
// it.
TEST_P(Interacting, ASinkThatThrowsFailsOrLetsGoLeavesTheOthersTheirClicks) {
    ASSERT_EQ(m_interactor->put_ObjectType(fsSQUARE), S_OK);
    size_t boxes = 0;
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        // The release function drops the fixture's reference to the interactor while the
        // interactor is still busy raising the event, which is the hardest moment for it.
        auto unruly = MakeComObject<UnrulyClickSink>(c.kind, [this] { m_interactor = nullptr; });
        auto after = MakeComObject<ClickSink>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(m_interactor->FindConnectionPoint(IID_IMEInteractorEvent,
                                                    point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookies[2] = {};
        // The unruly sink is attached before the well-behaved one, so the test shows whether its
        // misconduct cuts off the sinks behind it.
        ASSERT_EQ(point->Advise(unruly->GetUnknown(), &cookies[0]), S_OK);
        ASSERT_EQ(point->Advise(after->GetUnknown(), &cookies[1]), S_OK);
        // A plain pointer is kept because m_interactor may become null during a message. The view
        // still holds the interactor, so the pointer stays valid for the rest of the gesture.
        IMapInteractor* interactor = m_interactor.Get();
        // Puts the boxes side by side: they start at x = 20, 60, 100 and so on and are 20 pixels
        // wide, so no press lands on an earlier box.
        const int x = 20 + 40 * static_cast<int>(boxes);
        const auto send = [&](UINT message, int px, int py) {
            SetCursorPos(px, py);
            return interactor->WindowProc(0, static_cast<LONG>(message), 0, Packed(px, py));
        };
        EXPECT_EQ(send(WM_LBUTTONDOWN, x, 20), E_ABORT);
        EXPECT_EQ(send(WM_MOUSEMOVE, x + 20, 30), S_FALSE);
        EXPECT_EQ(send(WM_LBUTTONUP, x + 20, 30), S_FALSE);
        ++boxes;
        // One more row for each case shows that the box was stored in spite of the sink, and the
        // selection holds one object however many boxes exist.
        EXPECT_EQ(Rows(u"SELECT ID FROM %IndexTab%").size(), boxes);
        EXPECT_EQ(Selected().size(), 1u);
        EXPECT_EQ(after->singleClicks, std::vector<EFilterShape>{fsSQUARE});
        EXPECT_EQ(unruly->behaviour.Calls(), 1u);
        if (!m_interactor) {
            // Fetches the interactor back from the view after a case that let go of it, since the
            // next case and TearDown both use m_interactor.
            m_interactor = m_view->Interactor();
        }
        for (DWORD cookie : cookies) {
            // The sinks are detached after their case, so the next one starts with the fixture's
            // own sink alone. The connection point has its own pointer here and does not depend on
            // m_interactor.
            EXPECT_EQ(point->Unadvise(cookie), S_OK);
        }
    }
}

// Runs the fixture's tests on both databases; without a test server SetUp skips the run.
INSTANTIATE_TEST_SUITE_P(Backends, Interacting,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         storetest::BackendName);

} // namespace
