// Headless windows shown on an X display of the test's own (Xvfb): the display's input as the
// messages a window receives, its pixels as the headless surface, popup menus drawn on the
// display and chosen there; and the key table and menu geometry behind them.

#include "platform/base/Environment.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/MessageQueue.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Menu.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11MenuLayout.h"
#include "testing/XvfbDisplay.h"
#include "testing/doubles/RecordingWindow.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

#include "testing/X11TestClient.h"
#include <X11/keysym.h>

namespace {

using fixtures::MessageRecorder;
using fixtures::RecordedMessage;
using platform::window::CloseDisplay;
using platform::window::ShowOnDisplay;

// Checks the key table and menu geometry as plain calls, then drives windows against an X server.
// There a second client finds the shown window by its title, sends it events and reads back its
// pixels, while the test thread pumps messages so that the window can react. ShowWindow has to run
// before a test uses m_shown. Conditions are polled for up to kPatience, and a fixed pumping
// period is used where a test must show that nothing more arrives.
constexpr auto kPatience = std::chrono::seconds(10);

TEST(X11Keys, KeySymbolsGiveTheVirtualKeysOfTheirKeys) {
    // The rows cover each path of the lookup: letters of both cases, a digit, a keypad digit (0x60
    // + 3 = 0x63), both ends of the function keys, table entries, and two symbols that end as 0.
    const struct {
        KeySym symbol;
        int virtualKey;
    } cases[] = {
        {XK_a, 'A'},
        {XK_Z, 'Z'},
        {XK_7, '7'},
        {XK_KP_3, 0x63},
        {XK_F1, VK_F1},
        {XK_F12, VK_F1 + 11},
        {XK_Escape, VK_ESCAPE},
        {XK_Return, VK_RETURN},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
        {XK_Left, VK_LEFT},
        {XK_KP_Add, VK_ADD},
        {XK_KP_Subtract, VK_SUBTRACT},
        {XK_Next, VK_NEXT},
        {XK_Delete, VK_DELETE},
        {XK_F13, 0},
        {XK_dead_acute, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::x11::VirtualKeyFromKeysym(c.symbol), c.virtualKey) << c.symbol;
    }
}

TEST(X11MenuLayout, ItemsStackBelowEachOtherAndOnlyTextItemsCanBeChosen) {
    using platform::window::MenuItem;
    const std::vector<MenuItem> items{{u"Properties", 1000, MF_STRING},
                                      {u"", 0, MF_SEPARATOR},
                                      {u"Greyed", 1001, MF_GRAYED},
                                      {u"A rather long entry", 1002, MF_STRING}};
    // At ten pixels a character, the 19 characters of the last item measure 190, the widest text.
    const auto layout = platform::x11::LayOutMenu(
        items, [](const MenuItem& item) { return static_cast<int>(item.text.size()) * 10; });
    using platform::x11::kItemHeight;
    using platform::x11::kMenuMargin;
    using platform::x11::kSeparatorHeight;
    ASSERT_EQ(layout.tops.size(), 4U);
    EXPECT_EQ(layout.tops[0], kMenuMargin);
    EXPECT_EQ(layout.tops[1], kMenuMargin + kItemHeight);
    // The tops come to 3, 23, 30 and 50, and the height to 50 + 20 + 3 = 73.
    EXPECT_EQ(layout.tops[2], kMenuMargin + kItemHeight + kSeparatorHeight);
    EXPECT_EQ(layout.height, kMenuMargin * 2 + kItemHeight * 3 + kSeparatorHeight);
    // This is 190 + 2 * 13 = 216, above the minimum width of 120, so the minimum plays no part.
    EXPECT_EQ(layout.width, 190 + 2 * (platform::x11::kTextIndent + kMenuMargin));
    const int x = layout.width / 2;
    EXPECT_EQ(platform::x11::MenuItemAt(layout, items, x, layout.tops[3] + 1), 3);
    // The separator is still a hit with its own index; only IsChoosable rules it out.
    EXPECT_EQ(platform::x11::MenuItemAt(layout, items, x, layout.tops[1] + 2), 1);
    // Row 72 lies in the bottom margin, as the last item covers 50 to 69.
    EXPECT_EQ(platform::x11::MenuItemAt(layout, items, x, layout.height - 1), -1);
    EXPECT_EQ(platform::x11::MenuItemAt(layout, items, 0, layout.tops[0] + 1), -1);
    EXPECT_TRUE(platform::x11::IsChoosable(items[0]));
    EXPECT_FALSE(platform::x11::IsChoosable(items[1]));
    EXPECT_FALSE(platform::x11::IsChoosable(items[2]));
}

// Empties the thread's queue and returns without waiting, so that callers can test a condition
// between rounds. Messages posted during dispatch are taken in the same loop.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Dispatches this thread's messages until the condition holds; false after the patience.
bool PumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        // Tested after pumping, because dispatching is what lets the window react.
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Runs for the whole period, with no early end, so that late messages have time to show up before
// a test counts them.
void PumpFor(std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The server is static and serves the whole suite, while the client, recorder and window are new
// for each test, since gtest builds a fresh fixture object every time.
class X11DisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<fixtures::XvfbDisplay>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_server->Running()) {
            GTEST_SKIP() << s_server->Problem();
        }
        // Set again for each test, because TearDown clears it.
        platform::base::SetEnvironment("DISPLAY", s_server->Name().c_str());
        platform::window::ResetInputState();
        m_client = std::make_unique<fixtures::X11TestClient>(s_server->Name());
        ASSERT_TRUE(m_client->Connected());
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, when there is no window, and after
        // the close event has already destroyed it; hence both checks.
        if (m_window != nullptr && IsWindow(m_window)) {
            DestroyWindow(m_window);
        }
        Pump();
        CloseDisplay();
        platform::base::ClearEnvironment("DISPLAY");
        platform::window::ResetInputState();
    }

    // A recording top-level window shown on the display; its display window in m_shown.
    void ShowWindow(const char16_t* title, int width, int height) {
        // The ASSERT macros return without a value, so this function has to stay void and hand its
        // results over in m_window and m_shown.
        m_window = CreateWindowExW(0, m_recorder.ClassName(), title, WS_OVERLAPPED | WS_VISIBLE, 0,
                                   0, width, height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        std::string reason;
        ASSERT_TRUE(ShowOnDisplay(m_window, &reason)) << reason;
        // Each char16_t is cut down to a char, so a title has to be plain ASCII to be found.
        const std::string narrow(title, title + std::char_traits<char16_t>::length(title));
        ASSERT_TRUE(PumpUntil([&] {
            m_shown = m_client->FindByTitle(narrow);
            return m_shown != 0;
        }));
        // The first exposure and its paint pass before the test looks at messages.
        PumpFor(std::chrono::milliseconds(200));
        m_recorder.Clear();
    }

    // Whether the display shows what the headless surface holds.
    bool DisplayShowsTheSurface() const {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> surface;
        int shownWidth = 0;
        int shownHeight = 0;
        std::vector<uint32_t> shown;
        // The chain stops at the first failed read, so nothing is compared until both images are
        // there. The sizes count besides the pixels: in a single colour, 200 x 150 and 150 x 200
        // would hold the same 30000 values.
        return platform::window::ReadWindowSurface(m_window, width, height, surface) &&
               m_client->ReadImage(m_shown, shownWidth, shownHeight, shown) &&
               width == shownWidth && height == shownHeight && surface == shown;
    }

    // Draws directly through a device context, outside any WM_PAINT. FillRect leaves out the right
    // and bottom edges, so areas ending and starting at x = 100 meet without overlapping.
    void Fill(const RECT& area, COLORREF colour) const {
        HDC dc = GetDC(m_window);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        ReleaseDC(m_window, dc);
    }

    static std::unique_ptr<fixtures::XvfbDisplay> s_server;
    std::unique_ptr<fixtures::X11TestClient> m_client;
    MessageRecorder m_recorder;
    // Tests that create their own window store it here too, so that TearDown destroys it.
    HWND m_window = nullptr;
    ::Window m_shown = 0;
};

std::unique_ptr<fixtures::XvfbDisplay> X11DisplayTest::s_server;

struct Expected {
    UINT message;
    WPARAM wParam;
    std::optional<LPARAM> lParam; // unchecked when empty (a key's repeat and state bits)
};

// What the client sends, and the exact messages, in order, that the window must record for it.
struct EventRow {
    const char* name;
    std::function<void(const fixtures::X11TestClient&, ::Window)> send;
    std::vector<Expected> messages;
};

TEST_F(X11DisplayTest, TheDisplaysEventsReachTheWindowAsItsMessages) {
    ShowWindow(u"events", 300, 200);
    // The rows share one window and run in order: the new size stays in force for later rows, and
    // the close must come last because it destroys the window.
    const std::vector<EventRow> rows{
        {"left press and release",
         [](const auto& x, ::Window w) {
             x.SendButton(w, 1, true, 10, 20);
             // An X event carries the button state from before it, so the release still has
             // Button1Mask. The window messages carry the state after it: MK_LBUTTON on the press,
             // 0 on the release.
             x.SendButton(w, 1, false, 10, 20, Button1Mask);
         },
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)}, {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)}}},
        {"wheel up and down",
         [](const auto& x, ::Window w) {
             // X reports a wheel notch as a press and release of button 4 or 5. Each pair must
             // give one message, not two.
             x.SendButton(w, 4, true, 30, 40);
             x.SendButton(w, 4, false, 30, 40);
             x.SendButton(w, 5, true, 30, 40);
             x.SendButton(w, 5, false, 30, 40);
         },
         {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(30, 40)},
          {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(30, 40)}}},
        {"motion with the right button held",
         [](const auto& x, ::Window w) {
             x.SendButton(w, 3, true, 5, 5);
             x.SendMotion(w, 50, 60, Button3Mask);
             x.SendButton(w, 3, false, 50, 60, Button3Mask);
         },
         {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)},
          {WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(50, 60)},
          {WM_RBUTTONUP, 0, MAKELPARAM(50, 60)}}},
        {"a key pressed with Shift",
         [](const auto& x, ::Window w) {
             // No press of Shift is sent. The mask on this event alone must make the window see
             // Shift go down before the A, so three events give four messages.
             x.SendKey(w, XK_a, true, ShiftMask);
             x.SendKey(w, XK_a, false, ShiftMask);
             x.SendKey(w, XK_Shift_L, false, ShiftMask);
         },
         {{WM_KEYDOWN, VK_SHIFT, {}},
          {WM_KEYDOWN, 'A', {}},
          {WM_KEYUP, 'A', {}},
          {WM_KEYUP, VK_SHIFT, {}}}},
        {"an exposure",
         [](const auto& x, ::Window w) { x.SendExpose(w, 0, 0, 50, 50); },
         {{WM_PAINT, 0, 0}}},
        {"a new size, which is painted",
         [](const auto& x, ::Window w) { x.SendConfigure(w, 400, 250); },
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 250)}, {WM_PAINT, 0, 0}}},
        {"closed by the user",
         [](const auto& x, ::Window w) { x.SendClose(w); },
         {{WM_CLOSE, 0, 0}}},
    };
    // Other messages, such as a WM_CHAR that TranslateMessage may produce, are left out of the
    // count.
    const std::initializer_list<UINT> kinds{
        WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MOUSEWHEEL,
        WM_KEYDOWN,     WM_KEYUP,     WM_PAINT,       WM_SIZE,      WM_CLOSE};
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_recorder.Clear();
        row.send(*m_client, m_shown);
        // The result is not needed: after a timeout the count below fails and names the row.
        PumpUntil([&] { return m_recorder.Of(kinds).size() >= row.messages.size(); });
        PumpFor(std::chrono::milliseconds(100)); // nothing further arrives
        const std::vector<RecordedMessage> seen = m_recorder.Of(kinds);
        // The loop indexes the expected messages by the seen ones, so unequal counts must stop the
        // test here.
        ASSERT_EQ(seen.size(), row.messages.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, row.messages[i].message) << i;
            EXPECT_EQ(seen[i].wParam, row.messages[i].wParam) << i;
            // WM_PAINT is exempt, although its rows give a 0.
            if (row.messages[i].lParam && seen[i].message != WM_PAINT) {
                EXPECT_EQ(seen[i].lParam, *row.messages[i].lParam) << i;
            }
        }
    }
    // The close reached the window's procedure, which destroyed it.
    EXPECT_FALSE(IsWindow(m_window));
}

TEST_F(X11DisplayTest, TheDisplayShowsTheSurfaceAndFollowsItsChanges) {
    ShowWindow(u"pixels", 200, 150);
    // Red and blue differ in both halves, so swapping those channels on the way to the display
    // would break the match.
    Fill({0, 0, 100, 150}, RGB(200, 30, 30));
    Fill({100, 0, 200, 150}, RGB(20, 40, 220));
    EXPECT_TRUE(PumpUntil([&] { return DisplayShowsTheSurface(); }));
    // A small change in the middle is pushed as well.
    Fill({90, 60, 110, 80}, RGB(10, 200, 10));
    EXPECT_TRUE(PumpUntil([&] { return DisplayShowsTheSurface(); }));
    // The host resizing its window resizes the display's window.
    MoveWindow(m_window, 0, 0, 260, 120, TRUE);
    // The comparison includes the size, so it holds only once the display's window is 260 x 120 as
    // well.
    Fill({0, 0, 260, 120}, RGB(250, 250, 0));
    EXPECT_TRUE(PumpUntil([&] { return DisplayShowsTheSurface(); }));
}

TEST_F(X11DisplayTest, APopupMenuIsChosenOnTheDisplay) {
    ShowWindow(u"menu", 300, 200);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1000, u"Properties");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 1001, u"Zoom in");
    POINT at{40, 30};
    // TrackPopupMenuEx takes screen coordinates.
    ClientToScreen(m_window, &at);

    // Another client clicks the third item of the menu once the display shows it.
    const std::string display = *platform::base::ReadEnvironment("DISPLAY");
    // TrackPopupMenuEx returns only when the menu has closed, so the click has to come from
    // another thread. That thread opens its own client and does not share m_client.
    std::thread user([display] {
        fixtures::X11TestClient hand(display);
        ::Window popup = 0;
        // At 5 ms a round, 2000 rounds wait about 10 seconds, in line with kPatience.
        for (int i = 0; i < 2000 && popup == 0; ++i) {
            popup = hand.FindOverrideRedirect();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // This is 3 + 20 + 7 + 10 = 40, the middle of the third item, which covers 30 to 49.
        const int y = platform::x11::kMenuMargin + platform::x11::kItemHeight +
                      platform::x11::kSeparatorHeight + platform::x11::kItemHeight / 2;
        hand.SendMotion(popup, 20, y);
        hand.SendButton(popup, 1, true, 20, y);
        hand.SendButton(popup, 1, false, 20, y, Button1Mask);
    });
    // TPM_RETURNCMD makes the call return the chosen item's identifier instead of sending
    // WM_COMMAND to the owner.
    const BOOL chosen =
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, m_window, nullptr);
    user.join();
    EXPECT_EQ(chosen, 1001);
    EXPECT_EQ(m_client->FindOverrideRedirect(), 0UL); // the menu is gone

    // Escape dismisses it; the owner then gets no command.
    std::thread escape([display] {
        fixtures::X11TestClient hand(display);
        ::Window popup = 0;
        for (int i = 0; i < 2000 && popup == 0; ++i) {
            popup = hand.FindOverrideRedirect();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        hand.SendKey(popup, XK_Escape, true);
    });
    m_recorder.Clear();
    // Without TPM_RETURNCMD the result is only success or failure, and a choice would reach the
    // owner as WM_COMMAND. That is why the recorder is cleared before and searched afterwards.
    EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_RIGHTBUTTON, at.x, at.y, m_window, nullptr));
    escape.join();
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_recorder.Of({WM_COMMAND}).empty());
    DestroyMenu(menu);
}

TEST_F(X11DisplayTest, AnUnreachableDisplayLeavesTheWindowHeadless) {
    // Replaces the name that SetUp stored, before anything is shown.
    platform::base::SetEnvironment("DISPLAY", ":9876");
    // ShowWindow cannot be used here, since it asserts that showing succeeds.
    m_window = CreateWindowExW(0, m_recorder.ClassName(), u"nowhere", WS_OVERLAPPED | WS_VISIBLE, 0,
                               0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    std::string reason;
    EXPECT_FALSE(ShowOnDisplay(m_window, &reason));
    EXPECT_EQ(reason, "the display :9876 cannot be reached");
    EXPECT_TRUE(IsWindow(m_window));
}

} // namespace
