// Headless windows: subclassing, the window tree and its coordinates, painting, window
// device contexts, capture, cursors and window timers.

#include "platform/window/Window.h"
#include "platform/sync/Clock.h"
#include "platform/window/tests/lib/CursorFixture.h"
#include "testing/doubles/RecordingWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using fixtures::MessageRecorder;
using platform::window::MouseButton;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Dispatches what waits in the calling thread's queue; the number of messages dispatched.
int Pump() {
    // The cap of 1000 ends the loop for a window that keeps asking to be painted, so such a fault
    // fails a test instead of hanging it.
    int count = 0;
    MSG msg;
    while (count < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

// Owns the top-level windows a test makes through Top and one recorder whose window class they
// share. Input state is reset on both sides of a test, since some tests expect SetCursor to report
// that no cursor was set before.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { platform::window::ResetInputState(); }
    void TearDown() override {
        for (HWND hwnd : m_windows) {
            // The list can hold handles the test has already destroyed, and null from a creation
            // that failed; both are skipped.
            if (IsWindow(hwnd)) {
                DestroyWindow(hwnd);
            }
        }
        // Drains messages left in the thread's queue, so they do not reach the next test's counts.
        Pump();
        platform::window::ResetInputState();
    }

    // Windows are visible by default; passing 0 as the style gives a hidden one. The result is
    // stored even when creation fails.
    HWND Top(int x, int y, int width, int height, DWORD style = WS_VISIBLE) {
        HWND hwnd = CreateWindowExW(0, m_recorder.ClassName(), u"top", WS_OVERLAPPED | style, x, y,
                                    width, height, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(hwnd);
        return hwnd;
    }
    // Not added to the list, because destroying the parent destroys the child as well.
    HWND Child(HWND parent, int x, int y, int width, int height) {
        return CreateWindowExW(0, m_recorder.ClassName(), u"child", WS_CHILD | WS_VISIBLE, x, y,
                               width, height, parent, nullptr, nullptr, nullptr);
    }

    MessageRecorder m_recorder;
    std::vector<HWND> m_windows;
};

// Subclass procedures that leave a trace and pass the call on.
std::vector<char> g_trace;
// What each subclass replaced. These are globals because a plain window procedure has no object in
// which to keep them, so one window at a time can use the pair.
WNDPROC g_beforeA = nullptr;
WNDPROC g_beforeB = nullptr;

// Traces WM_USER alone but passes each message on, so the window keeps working during creation and
// destruction.
LRESULT SubclassA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        g_trace.push_back('A');
    }
    return CallWindowProcW(g_beforeA, hwnd, message, wParam, lParam);
}

LRESULT SubclassB(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        g_trace.push_back('B');
    }
    return CallWindowProcW(g_beforeB, hwnd, message, wParam, lParam);
}

// Sends WM_USER and returns the letters in call order, then the answer. "BA=7" means B ran first,
// then A, and the class procedure's 7 came back through both.
std::string Trace(HWND hwnd) {
    g_trace.clear();
    const LRESULT answer = SendMessageW(hwnd, WM_USER, 0, 0);
    std::string trace(g_trace.begin(), g_trace.end());
    return trace + "=" + std::to_string(answer);
}

TEST_F(WindowTest, SubclassedTwiceIsRestoredInEitherOrder) {
    m_recorder.Answer(WM_USER, 7); // the class procedure answers 7
    for (const bool firstOutFirst : {true, false}) {
        SCOPED_TRACE(firstOutFirst ? "A taken out first" : "B taken out first");
        HWND hwnd = Top(0, 0, 10, 10, 0);
        const auto original = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
        // SetWindowLongPtrW returns the procedure it replaces, so after both calls the chain runs
        // B, A, class procedure.
        g_beforeA = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassA)));
        g_beforeB = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassB)));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(g_beforeA), original);
        EXPECT_EQ(g_beforeB, &SubclassA);
        EXPECT_EQ(Trace(hwnd), "BA=7"); // CallWindowProc reaches each replaced procedure
        if (firstOutFirst) {
            // Writes back A's saved procedure while B is the outer one. This takes A out of the
            // chain and does not replace B.
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeA));
            // B stays, and its call of the procedure A replaced goes past A.
            EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC),
                      reinterpret_cast<LONG_PTR>(&SubclassB));
            EXPECT_EQ(Trace(hwnd), "B=7");
            // The value B saved is SubclassA, which is already out. The window must still end at
            // the original procedure, not return to A.
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeB));
        } else {
            // The ordinary order, last in and first out: B's saved value makes A the outer
            // procedure again, and A's then brings back the original.
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeB));
            EXPECT_EQ(Trace(hwnd), "A=7");
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeA));
        }
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
        // No letters and still 7: the class procedure is reached directly.
        EXPECT_EQ(Trace(hwnd), "=7");
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTest, ChildCoordinatesRoundTripAndDestroyingTheParentDestroysTheChildren) {
    HWND top = Top(100, 50, 400, 300);
    HWND child = Child(top, 20, 30, 200, 100);
    HWND grandchild = Child(child, 5, 6, 50, 50);
    ASSERT_TRUE(IsWindow(grandchild));
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);

    POINT p{7, 8};
    ASSERT_TRUE(ClientToScreen(grandchild, &p));
    // A child's position is relative to its parent's client area, and these windows have no frame,
    // so the offsets simply add up: x is 132 and y is 94.
    EXPECT_EQ(p.x, 100 + 20 + 5 + 7);
    EXPECT_EQ(p.y, 50 + 30 + 6 + 8);
    ASSERT_TRUE(ScreenToClient(grandchild, &p));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Window rectangles are in screen coordinates: left is 100 + 20 and bottom is 50 + 30 + 100.
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.bottom, 180);

    // Leaves the destruction messages alone in the recording. One recorder serves all three
    // windows, so their order relative to each other can be compared.
    m_recorder.Clear();
    ASSERT_TRUE(DestroyWindow(top));
    for (HWND hwnd : {top, child, grandchild}) {
        EXPECT_FALSE(IsWindow(hwnd));
    }
    // WM_DESTROY goes parent first, WM_NCDESTROY children first.
    std::vector<std::pair<UINT, HWND>> order;
    for (const auto& m : m_recorder.Of({WM_DESTROY, WM_NCDESTROY})) {
        order.emplace_back(m.message, m.hwnd);
    }
    const std::vector<std::pair<UINT, HWND>> expected = {
        {WM_DESTROY, top},          {WM_DESTROY, child},   {WM_DESTROY, grandchild},
        {WM_NCDESTROY, grandchild}, {WM_NCDESTROY, child}, {WM_NCDESTROY, top}};
    EXPECT_EQ(order, expected);
    // A destroyed handle is refused with an error code, and the call does not fall back to some
    // other window.
    EXPECT_FALSE(ClientToScreen(child, &p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, CreationSendsItsMessagesAndAFailedCreateLeavesNoWindow) {
    HWND hwnd = Top(3, 4, 120, 80);
    std::vector<UINT> kinds;
    for (const auto& m : m_recorder.Of({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE})) {
        kinds.push_back(m.message);
        if (m.message == WM_SIZE) {
            // WM_SIZE carries the client size with the width in the low word. It equals the size
            // asked for because there is no frame to subtract.
            EXPECT_EQ(m.lParam, MAKELPARAM(120, 80));
        }
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd); // activation gives the focus through DefWindowProc

    // Answering -1 to WM_CREATE makes the creation fail after the window already exists.
    m_recorder.Answer(WM_CREATE, -1);
    m_recorder.Clear();
    EXPECT_EQ(Top(0, 0, 10, 10), nullptr);
    const auto destroyed = m_recorder.Of({WM_NCDESTROY});
    // The caller gets null, so the recorded WM_NCDESTROY is the way to learn the handle and to
    // check that the half-made window was cleaned up.
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_FALSE(IsWindow(destroyed[0].hwnd));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, InvalidatedPartGivesOnePaintWithTheRectangleAndTheErase) {
    HWND hwnd = Top(0, 0, 200, 100);
    // Without this, the paint of the whole new window would merge with the small part invalidated
    // below.
    Pump(); // the first paint of a new window
    std::optional<PAINTSTRUCT> seen;
    m_recorder.Clear();

    const RECT part{10, 20, 30, 40};
    ASSERT_TRUE(InvalidateRect(hwnd, &part, TRUE));
    // The window paints itself through a subclass, as a view does.
    static std::optional<PAINTSTRUCT>* s_seen = nullptr;
    // The subclass is a lambda turned into a function pointer, which cannot capture, so it reaches
    // the previous procedure and the result through statics.
    static WNDPROC s_previous = nullptr;
    s_seen = &seen;
    s_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        hwnd, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == WM_PAINT) {
                PAINTSTRUCT paint;
                // BeginPaint sends WM_ERASEBKGND and validates the region, which is why a single
                // WM_PAINT follows. The structure is copied out before EndPaint finishes with it.
                BeginPaint(h, &paint);
                *s_seen = paint;
                EndPaint(h, &paint);
            }
            // Passed on after painting, so the recorder logs WM_PAINT behind the WM_ERASEBKGND
            // that came from within BeginPaint.
            return CallWindowProcW(s_previous, h, message, w, l);
        })));
    EXPECT_GE(Pump(), 1);
    const auto paints = m_recorder.Of({WM_PAINT, WM_ERASEBKGND});
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].message, WM_ERASEBKGND); // sent by BeginPaint
    EXPECT_EQ(paints[1].message, WM_PAINT);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->rcPaint.left, 10);
    EXPECT_EQ(seen->rcPaint.top, 20);
    EXPECT_EQ(seen->rcPaint.right, 30);
    EXPECT_EQ(seen->rcPaint.bottom, 40);
    EXPECT_TRUE(seen->fErase); // the class has no brush: nobody erased

    m_recorder.Clear();
    // BeginPaint cleared the update region, so nothing is left to dispatch.
    EXPECT_EQ(Pump(), 0);
    EXPECT_TRUE(m_recorder.Of({WM_PAINT}).empty());

    // Without erasing, BeginPaint sends no WM_ERASEBKGND.
    InvalidateRect(hwnd, nullptr, FALSE);
    Pump();
    EXPECT_EQ(m_recorder.Of({WM_PAINT}).size(), 1u);
    EXPECT_TRUE(m_recorder.Of({WM_ERASEBKGND}).empty());
    // The subclass writes through a pointer to a local of this test, and the window lives until
    // TearDown. Putting the old procedure back keeps a later paint from using that pointer.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_previous));
}

TEST_F(WindowTest, ChildContextDrawsAtTheChildAndIsClippedToIt) {
    HWND top = Top(0, 0, 40, 30);
    // The child covers x 10 to 17 and y 5 to 10 of the top window, which is the area the pixel
    // check below expects in red.
    HWND child = Child(top, 10, 5, 8, 6);
    Pump();
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    // Reaches far beyond the child on all sides, so the clipping alone keeps the colour off the
    // parent.
    const RECT everything{-100, -100, 100, 100};
    EXPECT_TRUE(FillRect(dc, &everything, red));
    RECT clip;
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    // The clip box is given in the child's own coordinates, so it starts at 0 and not at 10.
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.right, 8);
    EXPECT_EQ(SetPixel(dc, 0, 0, kRed), kRed); // client (0, 0) of the child
    ReleaseDC(child, dc);
    DeleteObject(red);

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // A child has no surface of its own: asking for it returns that of the whole top-level window,
    // 40 x 30.
    ASSERT_TRUE(platform::window::ReadWindowSurface(child, width, height, pixels));
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= 10 && x < 18 && y >= 5 && y < 11;
            // Surface pixels keep red in the high byte, so the COLORREF kRed, 0x000000FF, reads
            // here as 0x00FF0000.
            ASSERT_EQ(pixels[static_cast<size_t>(y) * width + x],
                      inside ? 0x00FF0000u : 0x00FFFFFFu)
                << x << "," << y;
        }
    }
    // The top-level window's context reads what the child drew.
    HDC topDc = GetDC(top);
    EXPECT_EQ(GetPixel(topDc, 10, 5), kRed);
    // The pixel just left of the child's first column, still the parent's white.
    EXPECT_EQ(GetPixel(topDc, 9, 5), kWhite);
    ReleaseDC(top, topDc);
}

// Every kind of drawing lands at the child's place: each draws black at logical (1, 1) and
// beyond the child's edges, and only the child's pixels change.
TEST_F(WindowTest, EveryDrawingCallOfAChildContextLandsInsideTheChild) {
    struct Draw {
        const char* name;
        std::function<void(HDC)> draw;
    };
    // Most shapes start at (1, 1) and run to 100 or more, far past the 8 x 6 child. The ellipse is
    // centred on (1, 1) with a radius of 21, so its inside covers the whole child.
    const std::vector<Draw> draws = {
        {"line",
         [](HDC dc) {
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 100, 1);
         }},
        {"polyline",
         [](HDC dc) {
             const POINT points[] = {{1, 1}, {1, 100}};
             Polyline(dc, points, 2);
         }},
        {"polygon",
         [](HDC dc) {
             const POINT points[] = {{1, 1}, {100, 1}, {100, 100}};
             Polygon(dc, points, 3);
         }},
        {"rectangle", [](HDC dc) { Rectangle(dc, 1, 1, 100, 100); }},
        {"ellipse", [](HDC dc) { Ellipse(dc, -20, -20, 22, 22); }},
        {"pattern blit", [](HDC dc) { PatBlt(dc, 1, 1, 100, 100, BLACKNESS); }},
        {"pixel", [](HDC dc) { SetPixel(dc, 1, 1, RGB(0, 0, 0)); }},
        {"clip then fill",
         [](HDC dc) {
             // Leaves a single pixel, (1, 1), open to the much larger fill that follows.
             IntersectClipRect(dc, 1, 1, 2, 2);
             PatBlt(dc, -50, -50, 200, 200, BLACKNESS);
         }},
        {"blit from memory",
         [](HDC dc) {
             HDC memory = CreateCompatibleDC(dc);
             HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 200); // black
             HGDIOBJ old = SelectObject(memory, bitmap);
             BitBlt(dc, 1, 1, 200, 200, memory, 0, 0, SRCCOPY);
             // A bitmap cannot be deleted while it is selected into a context, so the old one goes
             // back first.
             SelectObject(memory, old);
             DeleteObject(bitmap);
             DeleteDC(memory);
         }},
    };
    HWND top = Top(0, 0, 40, 30);
    HWND child = Child(top, 10, 5, 8, 6);
    Pump();
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        HDC topDc = GetDC(top);
        // Whitens the whole surface before each call, so black left by the previous one cannot
        // make this one pass.
        PatBlt(topDc, 0, 0, 40, 30, WHITENESS);
        ReleaseDC(top, topDc);
        HDC dc = GetDC(child);
        // The filled shapes need a black brush: the ellipse's outline falls outside the child, so
        // (1, 1) turns black through the fill alone.
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        d.draw(dc);
        ReleaseDC(child, dc);
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(platform::window::ReadWindowSurface(top, width, height, pixels));
        // The child's origin (10, 5) plus (1, 1) is (11, 6) on the shared surface.
        EXPECT_EQ(pixels[6 * width + 11], 0u); // logical (1, 1) of the child
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= 10 && x < 18 && y >= 5 && y < 11;
                // Inside the child the shapes differ, so apart from the one pixel above only the
                // outside is compared.
                if (!inside) {
                    ASSERT_EQ(pixels[static_cast<size_t>(y) * width + x], 0x00FFFFFFu)
                        << x << "," << y;
                }
            }
        }
    }
}

TEST_F(WindowTest, CapturedDragThatLeavesTheWindowStillReachesTheCaptureOwner) {
    HWND left = Top(0, 0, 100, 100);
    HWND right = Top(200, 0, 100, 100);
    Pump();
    m_recorder.Clear();
    ASSERT_TRUE(platform::window::InjectMouseButton(MouseButton::Left, true, {50, 50}));
    // Taken after the press and before the moves, so the capture decides where they go. The press
    // at (50, 50) lands on the left window anyway.
    SetCapture(left);
    ASSERT_TRUE(platform::window::InjectMouseMove({250, 40}));  // over the other window
    ASSERT_TRUE(platform::window::InjectMouseMove({-30, 500})); // outside every window
    ASSERT_TRUE(platform::window::InjectMouseButton(MouseButton::Left, false, {-30, 500}));
    Pump();
    const auto mouse = m_recorder.Of({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP});
    ASSERT_EQ(mouse.size(), 4u);
    for (const auto& m : mouse) {
        EXPECT_EQ(m.hwnd, left);
    }
    // Coordinates are relative to the capture owner, whose client area starts at screen (0, 0), so
    // they equal the injected point.
    EXPECT_EQ(mouse[1].lParam, MAKELPARAM(250, 40));
    // Each half of lParam is a signed 16-bit value. GET_X_LPARAM keeps the sign, whereas LOWORD
    // would read -30 as 65506.
    EXPECT_EQ(GET_X_LPARAM(mouse[2].lParam), -30);
    EXPECT_EQ(GET_Y_LPARAM(mouse[2].lParam), 500);
    EXPECT_EQ(mouse[2].wParam, MK_LBUTTON);
    // wParam gives the buttons as they are after the event, so the left button no longer shows on
    // its own release.
    EXPECT_EQ(mouse[3].wParam, 0u);

    // Released, the next move goes to the window under the cursor.
    EXPECT_TRUE(ReleaseCapture());
    // Found without pumping: WM_CAPTURECHANGED is sent, not posted.
    EXPECT_EQ(m_recorder.Of({WM_CAPTURECHANGED}).size(), 1u);
    m_recorder.Clear();
    platform::window::InjectMouseMove({250, 40});
    Pump();
    const auto after = m_recorder.Of({WM_MOUSEMOVE});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].hwnd, right);
    // Now relative to the right window at x 200: 250 - 200 = 50.
    EXPECT_EQ(after[0].lParam, MAKELPARAM(50, 40));
}

TEST_F(WindowTest, HandlesTravelThroughThirtyTwoBitValues) {
    HWND hwnd = Top(0, 0, 10, 10);
    HDC dc = GetDC(hwnd);
    HCURSOR cursor = LoadCursorW(nullptr, IDC_CROSS);
    ASSERT_TRUE(dc && cursor);
    // Cuts each handle to 32 bits and widens it again with sign extension. A handle survives this
    // only if its value fits a signed 32-bit integer, which is the rule checked here.
    const auto hwndValue = static_cast<int32_t>(reinterpret_cast<intptr_t>(hwnd));
    const auto dcValue = static_cast<int32_t>(reinterpret_cast<intptr_t>(dc));
    const auto cursorValue = static_cast<int32_t>(reinterpret_cast<intptr_t>(cursor));
    HWND hwndBack = reinterpret_cast<HWND>(static_cast<intptr_t>(hwndValue));
    HDC dcBack = reinterpret_cast<HDC>(static_cast<intptr_t>(dcValue));
    HCURSOR cursorBack = reinterpret_cast<HCURSOR>(static_cast<intptr_t>(cursorValue));
    EXPECT_TRUE(IsWindow(hwndBack));
    EXPECT_EQ(GetObjectType(dcBack), OBJ_DC);
    // SetCursor returns the cursor before it, which is null because SetUp reset the input state.
    EXPECT_EQ(SetCursor(cursorBack), nullptr);
    EXPECT_EQ(GetCursor(), cursor);
    EXPECT_EQ(ReleaseDC(hwndBack, dcBack), 1);
    // A window value that was destroyed is refused afterwards.
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwndBack));
    // The shortened value must not lead to a context once its window is gone.
    EXPECT_EQ(GetDC(hwndBack), nullptr);
}

TEST_F(WindowTest, CursorFromResourcesIsWhatTheTestReadsBack) {
    platform::dynlib::Library module(LoadLibraryW(u"windowresources.dll"));
    ASSERT_TRUE(module.Handle());
    HCURSOR pointer = LoadCursorW(module.Handle(), u"pointer"); // names ignore case
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(LoadCursorW(module.Handle(), u"Pointer"), pointer); // shared, as on Windows
    platform::window::CursorInfo info;
    // Reads the cursor's size and hot spot back from the handle, to compare them with the
    // constants in the fixture header.
    ASSERT_TRUE(platform::window::DescribeCursor(pointer, info));
    EXPECT_EQ(info.width, window_test::kPointerSide);
    EXPECT_EQ(info.hotspotX, window_test::kPointerHotX);
    EXPECT_EQ(info.hotspotY, window_test::kPointerHotY);
    EXPECT_EQ(SetCursor(pointer), nullptr);
    EXPECT_EQ(GetCursor(), pointer);

    EXPECT_EQ(LoadCursorW(module.Handle(), u"Missing"), nullptr);
    // A null module means the system cursors, and id 1 is not one of them.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// A module's code names its own cursor by an address inside it, without a module handle: the
// same shared cursor as through the handle; the test program carries no cursor of its own.
TEST_F(WindowTest, CursorOfTheModuleAtAnAddressIsItsResource) {
    platform::dynlib::Library module(LoadLibraryW(u"windowresources.dll"));
    ASSERT_TRUE(module.Handle());
    // The exported symbol serves purely as an address that lies inside the module; its contents
    // are not read here.
    const void* inside = module.Proc<const void*>("PlatformResourceTable");
    ASSERT_NE(inside, nullptr);
    HCURSOR pointer = LoadCursorW(module.Handle(), u"Pointer");
    ASSERT_NE(pointer, nullptr);
    // Getting the same handle proves that the module was found from the address and that the
    // cursor is shared, with upper and lower case ignored in the name.
    EXPECT_EQ(platform::window::LoadCursorOfModuleAt(inside, u"POINTER"), pointer);
    EXPECT_EQ(platform::window::LoadCursorOfModuleAt(inside, u"Missing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(platform::window::LoadOwnCursor(u"Pointer"), nullptr);
    // A null address or a null name gives no cursor.
    EXPECT_EQ(platform::window::LoadCursorOfModuleAt(nullptr, u"Pointer"), nullptr);
    EXPECT_EQ(platform::window::LoadCursorOfModuleAt(inside, nullptr), nullptr);
}

TEST(WindowCursor, ClassCursorIsSetWhenTheMouseMovesOverTheWindow) {
    // This test does not use the fixture, because it needs a window class with its own cursor. It
    // therefore resets the input state itself, here and at the end.
    platform::window::ResetInputState();
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    fixtures::RecordingClassOptions options;
    options.cursor = cross;
    MessageRecorder recorder(options);
    HWND hwnd = CreateWindowExW(0, recorder.ClassName(), nullptr, WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    // Clears the window's first messages, so the second pump handles just the injected move.
    Pump();
    platform::window::InjectMouseMove({10, 10});
    Pump();
    const auto setCursor = recorder.Of({WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ(setCursor.size(), 2u);
    EXPECT_EQ(setCursor[0].message, WM_SETCURSOR); // asked before the move arrives
    // The low word is the hit-test result and the high word the mouse message that caused the
    // question.
    EXPECT_EQ(setCursor[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), cross);
    DestroyWindow(hwnd);
    platform::window::ResetInputState();
}

TEST(CursorFile, DamagedFilesAreRefused) {
    // A valid 2 x 2 cursor: directory, entry, 40-byte header, 16 colour bytes, 8 mask bytes.
    std::vector<uint8_t> good = {0, 0,  2, 0, 1, 0,  2, 2, 0, 0,  1, 0, 1,
                                 0, 64, 0, 0, 0, 22, 0, 0, 0, 40, 0, 0, 0};
    // 22 is the 6-byte directory plus one 16-byte entry; 64 is 40 + 16 + 8 and matches the size
    // stored in the entry. The file has 86 bytes, and those not listed above are zero.
    good.resize(22 + 64, 0);
    platform::window::CursorInfo info;
    // The undamaged file must be accepted first; otherwise the refusals below could have another
    // cause than the damage.
    ASSERT_TRUE(platform::window::ParseCursorFile(good.data(), good.size(), info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.hotspotX, 1);

    // One byte to overwrite and the length to cut the file to. Cases about length alone write 0 at
    // offset 0, where a 0 already stands.
    struct Damage {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t size;
    };
    // Each value just breaks its rule. A hot spot of 2 is outside columns 0 and 1, a size of 65
    // from offset 22 ends at 87 of 86 bytes, an image offset of 4 falls within the first 22 bytes,
    // and 21 bytes are one short of them.
    const Damage cases[] = {
        {"an icon, not a cursor", 2, 1, good.size()},
        {"no images", 4, 0, good.size()},
        {"hot spot outside the image", 10, 2, good.size()},
        {"image beyond the end", 14, 65, good.size()},
        {"image inside the directory", 18, 4, good.size()},
        {"header of another size", 22, 12, good.size()},
        {"truncated", 0, 0, 60},
        {"directory only", 0, 0, 21},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        bytes[d.offset] = d.value;
        bytes.resize(d.size);
        EXPECT_FALSE(platform::window::ParseCursorFile(bytes.data(), bytes.size(), info));
    }
}

TEST_F(WindowTest, WindowTimerReachesTheProcedureOnlyWhenTheClockGetsThere) {
    // Time moves only through Advance while this clock exists, so the test does not wait and does
    // not depend on the machine's speed.
    platform::sync::TestClock clock(0);
    HWND hwnd = Top(0, 0, 10, 10);
    Pump();
    m_recorder.Clear();
    ASSERT_EQ(SetTimer(hwnd, 42, 500, nullptr), 42u);
    // One short of the period of 500 gives nothing; the single step after it makes the timer due,
    // so the limit itself counts as reached.
    clock.Advance(499);
    Pump();
    EXPECT_TRUE(m_recorder.Of({WM_TIMER}).empty());
    clock.Advance(1);
    Pump();
    const auto timers = m_recorder.Of({WM_TIMER});
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].wParam, 42u);
    // A destroyed window's timers go with it.
    DestroyWindow(hwnd);
    m_recorder.Clear();
    // Twice the timer's period: had the timer survived its window, a WM_TIMER would be waiting
    // here. The count of 0 also rules out other leftover messages.
    clock.Advance(1000);
    EXPECT_EQ(Pump(), 0);
}

} // namespace
