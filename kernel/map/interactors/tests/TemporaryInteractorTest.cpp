// The temporary interactor on a scripted view whose window hands its messages to the
// interactor: the blinking mark in pixels on the test clock, its settings' clamping, and the
// measuring label's texts and positions.
#include "kernel/map/interactors/TemporaryInteractor.h"

#include "kernel/map/interactors/tests/InteractorDoubles.h"

namespace interactortest {
namespace {

using interactors::CTemporaryInteractor;

// A window procedure is a plain function without an object, so the interactor under test is
// reached through this global. It holds no reference: the fixture sets it after creating the
// interactor and clears it before letting the interactor go.
IMapInteractor* g_routed = nullptr;

// The interactor sees each message first, but its answer is dropped and the default procedure runs
// as well, even for a message the interactor consumed. The point is unpacked from lParam for
// messages without a position too, where it has no meaning.
LRESULT RouteToInteractor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_routed != nullptr) {
        Send(g_routed, window, message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class TemporaryInteractorTest : public ScriptedViewTest {
protected:
    // The view is bound and the global set before the procedure is swapped in, so the first routed
    // message already meets a bound interactor. Filling comes last and gives the pixel checks a
    // known background.
    TemporaryInteractorTest() : temporary(MakeComObject<CTemporaryInteractor>()) {
        EXPECT_EQ(temporary->put_MapView(view.Get()), S_OK);
        g_routed = temporary.Get();
        m_previous = SetWindowLongPtrW(Window(), GWLP_WNDPROC,
                                       reinterpret_cast<LONG_PTR>(&RouteToInteractor));
        Fill();
    }
    ~TemporaryInteractorTest() override {
        // The old procedure returns first, so no message can reach the interactor while it is
        // being unbound. The base class is destroyed after this body, so its window and view still
        // exist here.
        SetWindowLongPtrW(Window(), GWLP_WNDPROC, m_previous);
        g_routed = nullptr;
        temporary->put_MapView(nullptr);
    }
    // Paints straight into the window's device context, without a repaint, so whatever was drawn
    // on the window before is overwritten with white.
    void Fill() {
        HDC dc = GetDC(Window());
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
        const RECT all{0, 0, 800, 600};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(Window(), dc);
    }
    // Rows lie one after the other, so with a width of 800 the pixel (410, 300) has the index 300
    // * 800 + 410 = 240410. The mask drops the top byte, which carries no colour. The point must
    // lie inside the surface, as the index is not checked.
    uint32_t At(int x, int y) const {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::window::ReadWindowSurface(Window(), width, height, pixels));
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF;
    }
    // Pumping after the advance lets messages that became due reach the interactor through the
    // window procedure before the next pixel is read.
    void Tick(uint64_t milliseconds) {
        m_host.Clock().Advance(milliseconds);
        m_host.PumpUntilIdle();
    }

    ComPtr<CTemporaryInteractor> temporary;
    LONG_PTR m_previous = 0;
};

// The white window under an exclusive-or green pen.
constexpr uint32_t kMarked = 0xFF00FF;
// White combined by exclusive-or with green, 0xFFFFFF ^ 0x00FF00, gives the 0xFF00FF above. The
// same stroke again gives white, which is how a vanished mark is recognised.
constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(TemporaryInteractorTest, PointBlinksAsAGreenCrossOnTheTestClock) {
    POINT point{};
    EXPECT_EQ(temporary->get_Point(&point), S_FALSE);
    // Logical (4000, 3000) is pixel (400, 300).
    EXPECT_EQ(temporary->put_Point(POINT{4000, 3000}), S_OK);
    EXPECT_EQ(At(410, 300), kMarked);
    EXPECT_EQ(At(400, 290), kMarked);
    // Pixels 10 away from the centre are marked and the one 20 away is not, which bounds the
    // length of the cross's arm.
    EXPECT_EQ(At(420, 300), kWhite);
    // 799 + 1 milliseconds reach the default interval of 800: the mark still stands one
    // millisecond earlier and is gone exactly on it. A further 800 bring it back.
    Tick(799);
    EXPECT_EQ(At(410, 300), kMarked);
    Tick(1);
    EXPECT_EQ(At(410, 300), kWhite);
    Tick(800);
    EXPECT_EQ(At(410, 300), kMarked);
    // Without blinking the mark stays.
    EXPECT_EQ(temporary->put_BlinkRate(0), S_OK);
    EXPECT_EQ(At(410, 300), kMarked);
    Tick(5000);
    EXPECT_EQ(At(410, 300), kMarked);
    // Reset removes it and keeps the point's coordinates.
    EXPECT_EQ(temporary->Reset(), S_OK);
    EXPECT_EQ(At(410, 300), kWhite);
    // S_FALSE says that no point is shown, yet the coordinates are still written to the caller's
    // variable.
    EXPECT_EQ(temporary->get_Point(&point), S_FALSE);
    EXPECT_EQ(point.x, 4000);
}

// A value out of range is not an error: it is stored as the nearest limit and the setter still
// answers S_OK. So 20000 becomes 10000, -5 becomes 0 and 5000 becomes 1000.
TEST_F(TemporaryInteractorTest, SettersClampAndRefuse) {
    LONG value = 0;
    EXPECT_EQ(temporary->put_BlinkRate(20000), S_OK);
    temporary->get_BlinkRate(&value);
    EXPECT_EQ(value, 10000);
    EXPECT_EQ(temporary->put_Size(-5), S_OK);
    temporary->get_Size(&value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(temporary->put_Size(5000), S_OK);
    temporary->get_Size(&value);
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(temporary->put_Shape(static_cast<EShapeType>(3)), E_NOTIMPL);
    // The cross is already the current shape, and setting a value that changes nothing answers
    // S_FALSE.
    EXPECT_EQ(temporary->put_Shape(stCROSS), S_FALSE);
    // Visible is compared as the byte given: only 1 equals a set flag.
    EXPECT_EQ(temporary->put_Visible(1), S_FALSE);
    // The stored flag is 1, so 2 counts as a change and gives S_OK, but it is kept as 1, as the
    // getter shows.
    EXPECT_EQ(temporary->put_Visible(2), S_OK);
    char visible = 0;
    temporary->get_Visible(&visible);
    EXPECT_EQ(visible, 1);
}

// A refused object does not bring the previous mark back: the point set first is already removed
// when E_INVALIDARG is returned.
TEST_F(TemporaryInteractorTest, ObjectOfALayerNoViewShowsIsRefusedAndTheOldMarkIsGone) {
    temporary->put_Point(POINT{4000, 3000});
    auto layer = MakeComObject<DescribedLayerModel>(u"A");
    EXPECT_EQ(temporary->put_Object(layer.Get(), 1, 2), E_INVALIDARG);
    POINT point{};
    EXPECT_EQ(temporary->get_Point(&point), S_FALSE);
    EXPECT_EQ(At(410, 300), kWhite);
}

// A layer view that draws the temporary object of its layer, recording what it is asked.
class TemporaryObjectView
    : public mapfakes::StubLayerViewBase<TemporaryObjectView, ILayerView, ILayerViewManager,
                                         ITemporaryObject> {
public:
    explicit TemporaryObjectView(ComPtr<ILayerModel> layer) : model(std::move(layer)) {}
    // Detaching a fresh copy hands one reference to the caller, who must release it, while the
    // member keeps its own.
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(model).Detach();
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }
    // The call is recorded before the result is returned, so a failing Set shows up in the list as
    // well.
    HRESULT Set(LONG high, LONG low) override {
        calls.push_back("Set " + std::to_string(high) + "," + std::to_string(low));
        return setResult;
    }
    HRESULT Reset() override {
        calls.emplace_back("Reset");
        return S_OK;
    }
    HRESULT Draw(LONG) override {
        calls.emplace_back("Draw");
        return S_OK;
    }
    ComPtr<ILayerModel> model;
    HRESULT setResult = S_OK;
    std::vector<std::string> calls;
};

TEST_F(TemporaryInteractorTest, AnObjectMarkIsDrawnByItsLayerViewAndResetByAPoint) {
    auto layer = MakeComObject<DescribedLayerModel>(u"A");
    auto other = MakeComObject<TemporaryObjectView>(MakeComObject<DescribedLayerModel>(u"B"));
    auto shows = MakeComObject<TemporaryObjectView>(layer);
    // The view of the other layer stands first, so the test fails if the interactor takes the
    // first layer view instead of the one showing the given layer.
    view->layerViews = {other, shows};
    EXPECT_EQ(temporary->put_Object(layer.Get(), 7, 8), S_OK);
    EXPECT_TRUE(other->calls.empty());
    EXPECT_EQ(shows->calls, (std::vector<std::string>{"Set 7,8", "Draw"}));
    ComPtr<ILayerModel> held;
    LONG high = 0;
    LONG low = 0;
    EXPECT_EQ(temporary->get_Object(held.ReleaseAndGetAddressOf(), &high, &low), S_OK);
    EXPECT_EQ(held.Get(), static_cast<ILayerModel*>(layer.Get()));
    EXPECT_EQ(high, 7);
    EXPECT_EQ(low, 8);
    // A point takes the object's place: the layer view removes its mark and lets it go.
    shows->calls.clear();
    EXPECT_EQ(temporary->put_Point(POINT{4000, 3000}), S_OK);
    // The order matters: the layer view is asked for one more Draw while it still knows the
    // object, and only then for Reset.
    EXPECT_EQ(shows->calls, (std::vector<std::string>{"Draw", "Reset"}));
    EXPECT_EQ(temporary->get_Object(held.ReleaseAndGetAddressOf(), &high, &low), S_FALSE);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(At(410, 300), kMarked);
    // A layer view that cannot mark the object: E_ABORT, and no mark is left.
    shows->calls.clear();
    shows->setResult = E_FAIL;
    EXPECT_EQ(temporary->put_Object(layer.Get(), 9, 9), E_ABORT);
    // After a failed Set there is no Draw, but Reset still follows. The point shown before is gone
    // too, as the white pixel below proves.
    EXPECT_EQ(shows->calls, (std::vector<std::string>{"Set 9,9", "Reset"}));
    EXPECT_EQ(temporary->get_Object(held.ReleaseAndGetAddressOf(), &high, &low), S_FALSE);
    EXPECT_EQ(At(410, 300), kWhite);
}

TEST_F(TemporaryInteractorTest, MeasuringLabels) {
    struct Case {
        bool miles;
        double km;
        const char16_t* text;
    };
    // Distances are given in kilometres. 0.5 km is 546.8 yards and is rounded to 547, while 150.7
    // km loses its fraction. 0.9996 km lies below 1, so it stays in metres although it rounds to
    // 1000.
    const Case cases[] = {
        {true, 0.5, u"547 yards"},   {true, 2.0, u"1.24 miles"}, {true, 20.0, u"12.4 miles"},
        {true, 200.0, u"124 miles"}, {false, 0.9996, u"1000 m"}, {false, 1.0, u"1.00 km"},
        {false, 150.7, u"150 km"},
    };
    for (const Case& c : cases) {
        // -1 is the value of VARIANT_TRUE.
        temporary->put_UseMiles(c.miles ? -1 : 0);
        EXPECT_EQ(std::u16string(temporary->MeasureText(c.km).Get()), c.text);
    }
}

TEST_F(TemporaryInteractorTest, MeasuringTakesEveryMessageAndPlacesTheLabel) {
    // Paint takes the window as a 32-bit number. The cast goes through intptr_t because a pointer
    // cannot be cast directly to a narrower integer in a 64-bit build.
    const LONG window = static_cast<LONG>(reinterpret_cast<intptr_t>(Window()));
    // Without Alt, or with Alt and Shift, nothing starts.
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {100, 100}), S_OK);
    {
        // Alt is held for this block only. The messages after it are still consumed, so Alt is
        // needed to start measuring but not to continue.
        const auto alt = m_host.Hold(VK_MENU);
        EXPECT_EQ(
            Send(temporary.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {100, 100}),
            S_OK);
        EXPECT_EQ(Send(temporary.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {100, 100}), S_FALSE);
    }
    // Right after the press the reference vertex lies under the cursor.
    ASSERT_EQ(view->labels.size(), 1U);
    EXPECT_EQ(view->labels[0].align, qiaLOWERRIGHT);
    EXPECT_EQ(view->labels[0].point.x, 100);
    EXPECT_EQ(view->labels[0].text, u"0 m");
    // Keys and wheel mean nothing to the measurement but are consumed while it runs. The same key
    // is passed on with S_OK at the end of the test, once the button is up.
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_KEYDOWN, VK_ADD), S_FALSE);
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120)), S_FALSE);
    // 30 pixels right and 40 down: 50 pixels, 500 logical units; the label 40 pixels on.
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON, {130, 140}), S_FALSE);
    // (115, 120) is the middle of the leg from (100, 100) to (130, 140).
    EXPECT_EQ(At(115, 120), 0x000000U);
    ASSERT_EQ(view->labels.size(), 2U);
    EXPECT_EQ(view->labels[1].align, qiaMID);
    // The leg's direction is (0.6, 0.8), so 40 pixels beyond the cursor lie at 130 + 24 = 154 and
    // 140 + 32 = 172.
    EXPECT_EQ(view->labels[1].point.x, 154);
    EXPECT_EQ(view->labels[1].point.y, 172);
    EXPECT_EQ(view->labels[1].text, u"500 m");
    // A bend under the cursor: the label keeps following the leg just fixed.
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_RBUTTONDOWN, MK_RBUTTON, {130, 140}), S_FALSE);
    ASSERT_EQ(view->labels.size(), 3U);
    EXPECT_EQ(view->labels[2].align, qiaMID);
    EXPECT_EQ(view->labels[2].point.x, 154);
    EXPECT_EQ(view->labels[2].point.y, 172);
    EXPECT_EQ(view->labels[2].text, u"500 m");
    // A repaint puts the line back once.
    Fill();
    // The fill has wiped the line from the surface, so the black pixel checked next can only come
    // from this call.
    temporary->Paint(window, 0, 0, static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
    EXPECT_EQ(At(115, 120), 0x000000U);
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_LBUTTONUP, 0, {130, 140}), S_FALSE);
    EXPECT_EQ(At(115, 120), kWhite);
    EXPECT_EQ(temporary->Priority(), CTemporaryInteractor::kPriority);
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_KEYDOWN, VK_ADD), S_OK);
}

// Binding to a view that lacks quick info fails as a whole with E_ABORT.
TEST_F(TemporaryInteractorTest, AViewWithoutQuickInfoIsRefused) {
    auto plain = MakeComObject<testing_fakes::FakeMapView>();
    auto other = MakeComObject<CTemporaryInteractor>();
    EXPECT_EQ(other->put_MapView(plain.Get()), E_ABORT);
    other->put_MapView(nullptr);
}

} // namespace
} // namespace interactortest
