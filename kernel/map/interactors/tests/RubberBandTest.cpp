// The rubber band on the harness's window: its result, cancelling, and its figures as pixels
// (inverted on a white window, removed again by the second drawing).
#include "kernel/map/interactors/RectInteractor.h"

#include "kernel/map/interactors/tests/InteractorDoubles.h"

#include <string>

namespace interactortest {
namespace {

using interactors::CRectInteractor;
using interactors::RubberShape;

// The rubber band alone, with its shape and result open to the test.
class Band : public CRectInteractor {
public:
    Band() : CRectInteractor(&CLSID_ZoomInteractor, u"Band", 0x4000000, false, "Band") {}
    using CRectInteractor::Rect;
    using CRectInteractor::SetShape;
    using CRectInteractor::Vertices;
};

class RubberBandTest : public ScriptedViewTest {
protected:
    RubberBandTest() : band(MakeComObject<Band>()) {
        band->put_MapView(view.Get());
        Fill(RGB(255, 255, 255));
    }
    void Fill(COLORREF colour) {
        HDC dc = GetDC(Window());
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, 800, 600};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(Window(), dc);
    }
    std::vector<uint32_t> Pixels() const {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::window::ReadWindowSurface(Window(), width, height, pixels));
        return pixels;
    }
    static size_t Changed(const std::vector<uint32_t>& pixels) {
        size_t count = 0;
        for (const uint32_t p : pixels) {
            count += (p & 0xFFFFFFU) != 0xFFFFFFU ? 1 : 0;
        }
        return count;
    }
    uint32_t At(int x, int y) const {
        return Pixels()[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
    }
    HRESULT Press(POINT p) { return Send(band.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, p); }
    HRESULT Move(POINT p) { return Send(band.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON, p); }
    HRESULT Release(POINT p) { return Send(band.Get(), Window(), WM_LBUTTONUP, 0, p); }
    HRESULT Key(int key) {
        return Send(band.Get(), Window(), WM_KEYDOWN, static_cast<WPARAM>(key));
    }

    ComPtr<Band> band;
};

TEST_F(RubberBandTest, PressAndReleaseWithoutMovingGiveAZeroSizeRectangle) {
    EXPECT_EQ(Press({40, 50}), S_FALSE);
    EXPECT_EQ(band->Priority(), interactors::kDragPriority);
    EXPECT_EQ(Release({40, 50}), S_OK);
    EXPECT_EQ(ScriptedView::Text(band->Rect()), "40,50,40,50");
    EXPECT_EQ(band->Priority(), 0x4000000U);
    // The view moved the band first in its list and back.
    EXPECT_EQ(view->priorities, (std::vector<ULONG>{interactors::kDragPriority, 0x4000000U}));
    // A release without a press keeps the last result.
    EXPECT_EQ(Release({1, 1}), S_OK);
    EXPECT_EQ(ScriptedView::Text(band->Rect()), "40,50,40,50");
}

TEST_F(RubberBandTest, CancelledDragSwallowsEverythingUntilTheRelease) {
    const auto blank = Pixels();
    Press({100, 100});
    Move({150, 140});
    EXPECT_GT(Changed(Pixels()), 0U);
    EXPECT_EQ(Key(0x41), S_FALSE); // any other key is swallowed and cancels nothing
    EXPECT_GT(Changed(Pixels()), 0U);
    EXPECT_EQ(Press({5, 5}), S_FALSE); // a second press starts nothing
    EXPECT_EQ(Key(VK_ESCAPE), S_FALSE);
    EXPECT_EQ(Pixels(), blank);
    EXPECT_EQ(Move({300, 300}), S_FALSE);
    EXPECT_EQ(Key(VK_ADD), S_FALSE);
    EXPECT_EQ(Send(band.Get(), Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120)), S_FALSE);
    EXPECT_EQ(Pixels(), blank);
    EXPECT_EQ(Release({300, 300}), S_FALSE);
    EXPECT_EQ(ScriptedView::Text(band->Rect()), "100,100,150,140");
    EXPECT_EQ(Key(VK_ESCAPE), S_OK);
}

TEST_F(RubberBandTest, F1CancelsLikeEscape) {
    const auto blank = Pixels();
    Press({100, 100});
    Move({150, 140});
    EXPECT_EQ(Key(VK_F1), S_FALSE);
    EXPECT_EQ(Pixels(), blank);
    EXPECT_EQ(Release({150, 140}), S_FALSE);
}

TEST_F(RubberBandTest, LineStylesAndShapes) {
    // A null pen draws no rectangle; the freehand polygon still inverts its inside.
    band->put_MapView(view.Get());
    band->PutLineStyle(lsNULL);
    band->SetShape(static_cast<int32_t>(RubberShape::Rectangle));
    Press({100, 100});
    Move({200, 200});
    EXPECT_EQ(Changed(Pixels()), 0U);
    Release({200, 200});

    band->SetShape(static_cast<int32_t>(RubberShape::Polygon));
    Press({100, 100});
    Move({200, 100});
    Move({200, 200});
    EXPECT_EQ(At(180, 120), 0x000000U);
    Release({200, 200});
    EXPECT_EQ(Changed(Pixels()), 0U);

    // The standard style draws the circle as a solid outline, and so does any unknown style.
    for (const int32_t style : {static_cast<int32_t>(lsSTANDARD), 42}) {
        band->PutLineStyle(static_cast<ELineStyle>(style));
        band->SetShape(static_cast<int32_t>(RubberShape::Circle));
        Press({300, 300});
        Move({340, 300});
        EXPECT_EQ(ScriptedView::Text(band->Rect()), "260,260,340,340");
        // The outline's leftmost point is drawn and a run of the top edge is unbroken.
        EXPECT_EQ(At(260, 300), 0x000000U);
        EXPECT_EQ(At(299, 260), 0x000000U);
        EXPECT_EQ(At(300, 260), 0x000000U);
        EXPECT_EQ(At(301, 260), 0x000000U);
        Release({340, 300});
        EXPECT_EQ(Changed(Pixels()), 0U);
    }
}

TEST_F(RubberBandTest, PolygonAndPolylineHandTheirVerticesOver) {
    const auto text = [](const std::vector<POINT>& points) {
        std::string out;
        for (const POINT& p : points) {
            out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        }
        return out;
    };
    // Freehand: the press point twice, then every distinct position; the release adds none.
    band->SetShape(static_cast<int32_t>(RubberShape::Polygon));
    Press({100, 100});
    Move({120, 100});
    Move({120, 100});
    Move({120, 140});
    EXPECT_EQ(Release({130, 150}), S_OK);
    EXPECT_EQ(text(band->Vertices()), "100,100 100,100 120,100 120,140 ");
    EXPECT_EQ(Changed(Pixels()), 0U);

    // Polyline: the press point, a vertex per right press, the release point. The rubber
    // line follows the mouse and leaves the window as it was.
    band->SetShape(static_cast<int32_t>(RubberShape::Polyline));
    Press({200, 200});
    Move({260, 200});
    EXPECT_GT(Changed(Pixels()), 0U);
    EXPECT_EQ(Send(band.Get(), Window(), WM_RBUTTONDOWN, MK_RBUTTON, {260, 200}), S_FALSE);
    Move({260, 250});
    Move({300, 250});
    EXPECT_EQ(Release({300, 250}), S_OK);
    EXPECT_EQ(text(band->Vertices()), "200,200 260,200 300,250 ");
    EXPECT_EQ(Changed(Pixels()), 0U);
    // Outside a drag the right button is not the band's.
    EXPECT_EQ(Send(band.Get(), Window(), WM_RBUTTONDOWN, MK_RBUTTON, {10, 10}), S_OK);
    EXPECT_EQ(text(band->Vertices()), "200,200 260,200 300,250 ");
}

TEST_F(RubberBandTest, ADisplayRepaintKeepsOneFigureAndAPrintNone) {
    Press({100, 100});
    Move({160, 130});
    const auto withFigure = Pixels();
    ASSERT_GT(Changed(withFigure), 0U);
    // The view copies its picture over the window, then tells the interactors.
    Fill(RGB(255, 255, 255));
    const LONG window = static_cast<LONG>(reinterpret_cast<intptr_t>(Window()));
    EXPECT_EQ(band->Paint(window, 0, 0, static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP)), S_OK);
    EXPECT_EQ(Pixels(), withFigure);
    EXPECT_EQ(band->Paint(window, 0, 0, static_cast<EPaintMode>(pmPRINT | pmPOSTBITMAP)), S_OK);
    EXPECT_EQ(band->Paint(window, 0, 0, static_cast<EPaintMode>(pmDISPLAY | pmPREBITMAP)), S_OK);
    EXPECT_EQ(Pixels(), withFigure);
    Release({160, 130});
    EXPECT_EQ(Changed(Pixels()), 0U);
}

} // namespace
} // namespace interactortest
