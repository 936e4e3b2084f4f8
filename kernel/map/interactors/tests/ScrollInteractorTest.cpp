// The scroll interactor on an overlay view double: its zones with their fallbacks where the
// section cannot move and beside the copyright stripe, scrolling by click, Shift and keys, the
// drag priority of a press, the setters, and the bands it paints in dot patterns and hatches,
// also while a setter replaces the brush under a running paint.
#include "kernel/map/interactors/ScrollInteractor.h"
#include "kernel/map/interactors/ScaleInteractor.h"
#include "kernel/map/interactors/tests/InteractorDoubles.h"
#include "platform/base/StdioFile.h"
#include "testing/doubles/OverlayViewDouble.h"

#include <atomic>
#include <thread>

namespace interactortest {
namespace {

using interactors::CScrollInteractor;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr EPaintMode kScreen = static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP);

class ScrollTest : public ::testing::Test {
protected:
    ScrollTest() : m_host(fixtures::MapViewHostOptions{}) {
        m_host.Attach([](HWND) {});
        view->stripe = false;
        scroll->put_MapView(view.Get());
        view->refreshes = 0;
    }
    ~ScrollTest() override { scroll->put_MapView(nullptr); }
    HRESULT Message(UINT message, POINT point, WPARAM wParam = 0) {
        return Send(scroll.Get(), m_host.Window(), message, wParam, point);
    }
    // A press and a release, as the view hands them on.
    void Click(POINT press, POINT release, WPARAM releaseFlags = 0) {
        Message(WM_LBUTTONDOWN, press);
        Message(WM_LBUTTONUP, release, releaseFlags);
    }
    // Whether the pixel shows a dot of the pattern at (x mod 8, y mod 8).
    static bool Dot(const interactors::DotPattern& pattern, int x, int y) {
        for (int i = 0; i < pattern.count; ++i) {
            if (pattern.dots[i].x == x % 8 && pattern.dots[i].y == y % 8) {
                return true;
            }
        }
        return false;
    }

    mapfakes::ClassRegistration m_enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    fixtures::MapViewHost m_host;
    ComPtr<OverlayView> view = MakeComObject<OverlayView>();
    ComPtr<CScrollInteractor> scroll = MakeComObject<CScrollInteractor>();
};

TEST_F(ScrollTest, ZonesFallBackWhereTheSectionCannotMove) {
    struct Case {
        POINT point;
        int zone;
    };
    // Everywhere scrollable: the nine zones of a 600 x 400 window with 15-pixel bands.
    const Case open[] = {{{5, 5}, 1},     {{300, 5}, 2},   {{595, 5}, 3},   {{5, 200}, 4},
                         {{300, 200}, 5}, {{595, 200}, 6}, {{5, 395}, 7},   {{300, 395}, 8},
                         {{595, 395}, 9}, {{15, 15}, 5},   {{585, 385}, 5}, {{14, 200}, 4}};
    for (const Case& c : open) {
        EXPECT_EQ(scroll->Zone(c.point, false), c.zone) << c.point.x << "," << c.point.y;
    }
    // At the western edge the left band is no zone; its ends scroll up and down.
    view->scrollLeft = false;
    const Case west[] = {{{5, 200}, 5}, {{5, 5}, 2}, {{5, 395}, 8}, {{595, 200}, 6}};
    for (const Case& c : west) {
        EXPECT_EQ(scroll->Zone(c.point, false), c.zone) << c.point.x << "," << c.point.y;
    }
    Click({5, 200}, {5, 200});
    EXPECT_TRUE(view->scrolls.empty());
}

TEST_F(ScrollTest, AClickScrollsByTheFactorAndShiftDoublesIt) {
    Click({5, 200}, {5, 200});
    Click({595, 5}, {595, 5}, MK_SHIFT);
    EXPECT_EQ(view->scrolls, (std::vector<std::string>{"-50,0 16", "100,100 16"}));
    // The press took the drag priority, the release gave it back.
    EXPECT_EQ(view->priorities,
              (std::vector<ULONG>{0xFFFFFFFFU, 0x8000000U, 0xFFFFFFFFU, 0x8000000U}));
    EXPECT_EQ(Message(WM_KEYDOWN, {0, 0}, VK_LEFT), S_OK);
    EXPECT_EQ(Message(WM_KEYDOWN, {0, 0}, VK_NEXT), S_OK);
    EXPECT_EQ(view->scrolls.back(), "50,-50 16");
    EXPECT_EQ(view->scrolls.size(), 4U);
}

TEST_F(ScrollTest, AReleaseInTheMiddleScrollsNothing) {
    EXPECT_EQ(Message(WM_LBUTTONDOWN, {5, 200}), S_FALSE);
    EXPECT_EQ(scroll->Priority(), 0xFFFFFFFFU);
    EXPECT_EQ(Message(WM_LBUTTONUP, {300, 200}), S_FALSE);
    EXPECT_EQ(scroll->Priority(), 0x8000000U);
    EXPECT_TRUE(view->scrolls.empty());
    // A release without a press in a band is not this interactor's.
    EXPECT_EQ(Message(WM_LBUTTONUP, {5, 200}), S_OK);
    EXPECT_EQ(Message(WM_LBUTTONDOWN, {300, 200}), S_OK);
    EXPECT_EQ(Message(WM_MOUSEMOVE, {5, 200}), S_FALSE);
    EXPECT_EQ(Message(WM_MOUSEMOVE, {300, 200}), S_OK);
    EXPECT_EQ(Message(WM_LBUTTONDBLCLK, {5, 200}), S_FALSE);
    EXPECT_EQ(Message(WM_LBUTTONDBLCLK, {300, 200}), S_OK);
    EXPECT_TRUE(view->scrolls.empty());
    // The cursor of a band is the band's, and the view leaves it alone.
    m_host.Move({5, 200});
    EXPECT_EQ(Message(WM_SETCURSOR, {0, 0}), E_ABORT);
    m_host.Move({300, 200});
    EXPECT_EQ(Message(WM_SETCURSOR, {0, 0}), S_OK);
}

// What the host window was sent as a set-cursor message.
std::vector<LPARAM> g_setCursors;
WNDPROC g_hostProc = nullptr;
LRESULT RecordSetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR) {
        g_setCursors.push_back(lParam);
    }
    return CallWindowProcW(g_hostProc, window, message, wParam, lParam);
}

TEST_F(ScrollTest, APaintWhileTheMouseIsCapturedChoosesTheCursorAnew) {
    g_setCursors.clear();
    g_hostProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        m_host.Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordSetCursor)));
    const LONG window = static_cast<LONG>(reinterpret_cast<intptr_t>(m_host.Window()));
    const auto beginPaint = static_cast<EPaintMode>(pmDISPLAY | pmBEGINPAINT);
    m_host.Move({5, 200});
    m_host.PumpUntilIdle();
    g_setCursors.clear();
    // Without the capture, nothing is sent.
    EXPECT_EQ(scroll->Paint(window, 0, 0, beginPaint), S_OK);
    m_host.PumpUntilIdle();
    EXPECT_TRUE(g_setCursors.empty());
    SetCapture(m_host.Window());
    EXPECT_EQ(scroll->Paint(window, 0, 0, beginPaint), S_OK);
    m_host.PumpUntilIdle();
    EXPECT_EQ(g_setCursors, std::vector<LPARAM>{0x02000001});
    // A print's stage sends nothing.
    g_setCursors.clear();
    scroll->Paint(window, 0, 0, static_cast<EPaintMode>(pmPRINT | pmBEGINPAINT));
    m_host.PumpUntilIdle();
    EXPECT_TRUE(g_setCursors.empty());
    ReleaseCapture();
    SetWindowLongPtrW(m_host.Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_hostProc));
}

TEST_F(ScrollTest, BandWidthsFollowTheExtensionAndTheWindow) {
    EXPECT_EQ(scroll->put_BorderExtension(0), S_OK);
    for (const POINT p : {POINT{0, 0}, POINT{600, 400}, POINT{0, 200}}) {
        EXPECT_EQ(scroll->Zone(p, false), 5);
    }
    Surface none(620, 420, kWhite);
    none.Paint(scroll.Get(), kScreen);
    EXPECT_FALSE(none.Changed({0, 0, 620, 420}, kWhite));

    EXPECT_EQ(scroll->put_BorderExtension(-4), S_FALSE); // still 0
    scroll->put_BorderExtension(15);
    view->pixels = RECT{0, 0, 20, 400};
    EXPECT_EQ(scroll->Zone({9, 200}, false), 4);
    EXPECT_EQ(scroll->Zone({10, 200}, false), 5);
    EXPECT_EQ(scroll->Zone({11, 200}, false), 6);
}

TEST_F(ScrollTest, TheStripeIsNoZoneAndTheBandAboveItScrollsDown) {
    view->stripe = true;
    auto scale = MakeComObject<interactors::CScaleInteractor>();
    scale->put_MapView(view.Get());
    Surface surface(620, 440);
    surface.Paint(scale.Get(), kScreen);
    view->interactors = {scroll->GetUnknown(), scale->GetUnknown()};

    EXPECT_EQ(scroll->Zone({300, 405}, false), 5);
    EXPECT_EQ(scroll->Zone({5, 411}, false), 5);
    EXPECT_EQ(scroll->Zone({300, 395}, false), 8);
    Click({300, 395}, {300, 395});
    EXPECT_EQ(view->scrolls, std::vector<std::string>{"0,-50 16"});
    view->interactors.clear();
    scale->put_MapView(nullptr);
}

TEST_F(ScrollTest, NothingHappensWhileTheViewIsNotScrollable) {
    view->state = msZOOMABLE;
    EXPECT_EQ(Message(WM_LBUTTONDOWN, {5, 200}), S_OK);
    EXPECT_EQ(Message(WM_LBUTTONUP, {5, 200}), S_OK);
    EXPECT_EQ(Message(WM_KEYDOWN, {0, 0}, VK_LEFT), S_OK);
    EXPECT_EQ(Message(WM_LBUTTONDBLCLK, {5, 200}), S_OK);
    EXPECT_TRUE(view->scrolls.empty());
    EXPECT_TRUE(view->priorities.empty());
    Surface surface(620, 420, kWhite);
    surface.Paint(scroll.Get(), kScreen);
    EXPECT_FALSE(surface.Changed({0, 0, 620, 420}, kWhite));
    EXPECT_EQ(scroll->put_BorderExtension(3), S_OK);
    EXPECT_EQ(view->refreshes, 0);
}

TEST_F(ScrollTest, SettersStoreTheirValuesAndRebuildTheBrush) {
    EXPECT_EQ(scroll->put_BorderBitmap(const_cast<BSTR>(u"light")), S_OK);
    BSTR name = nullptr;
    scroll->get_BorderBitmap(&name);
    EXPECT_EQ(std::u16string(name), u"LIGHT");
    SysFreeString(name);
    EXPECT_EQ(scroll->put_BorderBitmap(const_cast<BSTR>(u"Light")), S_FALSE);
    EXPECT_EQ(&interactors::DotPatternNamed(ExtBSTR(u"LIGHT")),
              &interactors::DotPatternNamed(ExtBSTR(u"LIGHT")));
    EXPECT_EQ(interactors::DotPatternNamed(ExtBSTR(u"LIGHT")).resource, 219);
    EXPECT_EQ(interactors::DotPatternNamed(ExtBSTR(u"OTHER")).resource, 206);

    EXPECT_EQ(scroll->put_BorderPattern(bpBITMAP), S_FALSE);
    EXPECT_EQ(scroll->put_BorderColor(0x80000000U | 99), E_INVALIDARG);
    EXPECT_EQ(scroll->put_BorderColor(RGB(255, 0, 0)), S_OK);
    EXPECT_EQ(scroll->put_BorderColor(RGB(255, 0, 0)), S_FALSE);
    ULONG colour = 0;
    scroll->get_BorderColor(&colour);
    EXPECT_EQ(colour, RGB(255, 0, 0));
}

TEST_F(ScrollTest, SettingsGoThroughTheSetters) {
    const std::string ini = m_host.Folder() + "/scroll.ini";
    {
        auto file = platform::base::OpenStdioFile(ini.c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fputs("[ScrollInteractor]\nBorderExtension=-5\nBorderPattern=7\n"
                   "BorderBitmapName=heavy\nBorderColor=255\n",
                   file.get());
    }
    const std::u16string path(ini.begin(), ini.end());
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(scroll->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Load(path.c_str(), 0), S_OK);
    LONG extension = -1;
    EBorderPattern pattern = bpNONE;
    BSTR name = nullptr;
    ULONG colour = 0;
    scroll->get_BorderExtension(&extension);
    scroll->get_BorderPattern(&pattern);
    scroll->get_BorderBitmap(&name);
    scroll->get_BorderColor(&colour);
    EXPECT_EQ(extension, 0);
    EXPECT_EQ(pattern, bpCROSS);
    EXPECT_EQ(std::u16string(name), u"HEAVY");
    EXPECT_EQ(colour, 255U);
    SysFreeString(name);

    // Saved and read back by a second interactor.
    scroll->put_BorderExtension(12);
    const std::u16string saved = path + u".saved";
    ASSERT_EQ(persist->Save(saved.c_str(), FALSE), S_OK);
    auto other = MakeComObject<CScrollInteractor>();
    ComPtr<IPersistFile> otherPersist;
    other->QueryInterface(IID_IPersistFile, otherPersist.PutVoid());
    ASSERT_EQ(otherPersist->Load(saved.c_str(), 0), S_OK);
    other->get_BorderExtension(&extension);
    other->get_BorderPattern(&pattern);
    other->get_BorderBitmap(&name);
    EXPECT_EQ(extension, 12);
    EXPECT_EQ(pattern, bpCROSS);
    EXPECT_EQ(std::u16string(name), u"HEAVY");
    SysFreeString(name);
}

TEST_F(ScrollTest, BandPixelsFollowTheDotPatterns) {
    for (const char16_t* name : {u"MEDIUM", u"LIGHT", u"HEAVY"}) {
        scroll->put_BorderBitmap(const_cast<BSTR>(name));
        const interactors::DotPattern& pattern = interactors::DotPatternNamed(ExtBSTR(name));
        Surface surface(620, 420, kWhite);
        surface.Paint(scroll.Get(), kScreen);
        int mismatches = 0;
        for (int y = 16; y < 80; ++y) {
            for (int x = 0; x < 15; ++x) {
                const bool dark = surface.At(x, y) != kWhite;
                mismatches += dark != Dot(pattern, x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0) << pattern.resource;
        // The middle stays as it was.
        EXPECT_FALSE(surface.Changed({15, 15, 585, 385}, kWhite)) << pattern.resource;
    }
}

TEST_F(ScrollTest, HatchesAndNoPattern) {
    scroll->put_BorderColor(RGB(255, 0, 0));
    EXPECT_EQ(scroll->put_BorderPattern(bpCROSS), S_OK);
    Surface hatched(620, 420, kWhite);
    hatched.Paint(scroll.Get(), kScreen);
    EXPECT_NE(RectText(hatched.Bounds(RGB(255, 0, 0), {0, 0, 15, 400})), "0,0,0,0");
    EXPECT_FALSE(hatched.Changed({15, 15, 585, 385}, kWhite));

    // No bands: still a zone, still scrolling.
    view->scrollLeft = false;
    EXPECT_EQ(scroll->put_BorderPattern(bpNONE), S_OK);
    Surface plain(620, 420, kWhite);
    plain.Paint(scroll.Get(), kScreen);
    EXPECT_FALSE(plain.Changed({0, 0, 620, 420}, kWhite));
    Click({300, 5}, {300, 5});
    EXPECT_EQ(view->scrolls, std::vector<std::string>{"0,50 16"});
}

// A setter that replaces the brush while paints run on another thread: every paint draws its
// bands with a live brush.
TEST_F(ScrollTest, ABrushReplacedDuringAPaintStaysUntilThePaintEnds) {
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        bool light = false;
        // Bounded: every round makes and frees a bitmap and a brush handle.
        for (int round = 0; round < 3000 && !stop; ++round) {
            scroll->put_BorderBitmap(const_cast<BSTR>(light ? u"LIGHT" : u"HEAVY"));
            light = !light;
        }
    });
    int empty = 0;
    for (int i = 0; i < 60; ++i) {
        Surface surface(620, 420, kWhite);
        surface.Paint(scroll.Get(), kScreen);
        empty += surface.Changed({0, 16, 15, 80}, kWhite) ? 0 : 1;
    }
    stop = true;
    setter.join();
    EXPECT_EQ(empty, 0);
}

} // namespace
} // namespace interactortest
