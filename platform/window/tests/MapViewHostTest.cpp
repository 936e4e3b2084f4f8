// The map-view host harness: what its helpers deliver to a view, pumping until idle, and the
// picture a failing test leaves.

#include "testing/MapViewHost.h"
#include "testing/doubles/RecordingWindow.h"
#include "testing/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using fixtures::MapViewHost;
using fixtures::MessageRecorder;
using fixtures::RecordedMessage;

// A stand-in view: a recording child window over the whole host window, with the focus.
HWND AttachRecordingView(MessageRecorder& recorder, MapViewHost& host) {
    HWND view = nullptr;
    // The callback writes view through a reference, so Attach has to run it before returning; the
    // return statement below relies on that.
    host.Attach([&](HWND owner) {
        RECT client;
        GetClientRect(owner, &client);
        view = CreateWindowExW(0, recorder.ClassName(), u"view", WS_CHILD | WS_VISIBLE, 0, 0,
                               client.right, client.bottom, owner, nullptr, nullptr, nullptr);
        SetFocus(view);
    });
    // Creation and focus leave messages of their own. Dropping them here lets a test's recording
    // start with the input it drives.
    recorder.Clear();
    return view;
}

// Tests two contiguous ranges of message numbers. The WM_SYSKEY messages fall in the keyboard
// range and WM_MOUSEWHEEL in the mouse range, while paint, focus and capture messages are filtered
// out.
bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// One delivered input message together with the modifier keys as recorded with it. The defaulted
// comparison covers all six fields, so a wrong modifier fails a case just as a wrong message does.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift;
    bool control;
    bool alt;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable messages when two lists
// differ, in place of raw bytes. The stream goes back to decimal before the flags.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << std::hex << "{msg 0x" << s.message << ", w 0x" << s.wParam << ", l 0x" << s.lParam
        << std::dec << ", shift " << s.shift << ", ctrl " << s.control << ", alt " << s.alt << "}";
}

// Bits of a key message's lParam: 29 says Alt is down, 30 that the key was down before, 31 that it
// is being released. The low word is the repeat count, which is 1 in the cases below.
constexpr LPARAM kAlt = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;
// The shift is done unsigned and then widened, so with a 64-bit LPARAM the value is 0x80000000
// without sign extension.
constexpr LPARAM kUp = static_cast<LPARAM>(uint32_t{1} << 31);

// One helper call and the exact input messages it must produce, in order; an extra message fails
// the case as surely as a missing one.
struct HelperCase {
    const char* name;
    std::function<void(MapViewHost&)> drive;
    std::vector<Seen> expected;
};

TEST(MapViewHost, HelpersDeliverWhatAUserWouldToTheView) {
    // The view covers the host's client area from (0, 0), so a point given to the host has the
    // same coordinates in the view.
    const LPARAM at10x20 = MAKELPARAM(10, 20);
    const std::vector<HelperCase> cases = {
        {"click",
         [](MapViewHost& h) {
             h.Click({10, 20});
         },
         {{WM_LBUTTONDOWN, MK_LBUTTON, at10x20, false, false, false},
          {WM_LBUTTONUP, 0, at10x20, false, false, false}}},
        {"right click",
         [](MapViewHost& h) {
             h.Click({10, 20}, platform::window::MouseButton::Right);
         },
         {{WM_RBUTTONDOWN, MK_RBUTTON, at10x20, false, false, false},
          {WM_RBUTTONUP, 0, at10x20, false, false, false}}},
        {"drag with capture out of the window",
         [](MapViewHost& h) {
             // The drag first moves to the start without a button, then presses. Two steps from
             // (10, 10) to (900, 700) give the midpoint (455, 355) and the end, which lies outside
             // the 800 x 600 client area.
             h.Drag({10, 10}, {900, 700}, 2);
         },
         {{WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), false, false, false},
          {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), false, false, false},
          {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(455, 355), false, false, false},
          {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(900, 700), false, false, false},
          {WM_LBUTTONUP, 0, MAKELPARAM(900, 700), false, false, false}}},
        {"wheel up",
         [](MapViewHost& h) {
             // One notch is a delta of 120 in the high word of wParam. A notch down stores -120
             // there, which MAKEWPARAM keeps as the 16-bit value 0xFF88.
             h.Wheel({100, 50}, 1);
         },
         {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(100, 50), false, false, false}}},
        {"wheel down",
         [](MapViewHost& h) {
             h.Wheel({100, 50}, -1);
         },
         {{WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(100, 50), false, false, false}}},
        {"click with Shift held",
         [](MapViewHost& h) {
             // The key stays down as long as the returned object lives. It needs a name: an
             // unnamed temporary would release Shift before the click. Here the release comes at
             // the end of the lambda, hence the key-up after the button-up.
             auto shift = h.Hold(VK_SHIFT);
             h.Click({10, 20});
         },
         {{WM_KEYDOWN, VK_SHIFT, 1, true, false, false},
          {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at10x20, true, false, false},
          {WM_LBUTTONUP, MK_SHIFT, at10x20, true, false, false},
          {WM_KEYUP, VK_SHIFT, 1 | kWasDown | kUp, false, false, false}}},
        {"wheel with Ctrl held",
         [](MapViewHost& h) {
             auto control = h.Hold(VK_CONTROL);
             // Two notches arrive as one message with 2 * 120 = 240, and the held Ctrl shows as
             // MK_CONTROL in the low word.
             h.Wheel({100, 50}, 2);
         },
         {{WM_KEYDOWN, VK_CONTROL, 1, false, true, false},
          {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 240), MAKELPARAM(100, 50), false, true, false},
          {WM_KEYUP, VK_CONTROL, 1 | kWasDown | kUp, false, false, false}}},
        {"Alt and a key",
         [](MapViewHost& h) {
             // With Alt down, keys arrive as WM_SYSKEY messages carrying bit 29. Alt's own release
             // is still a WM_SYSKEYUP but without that bit, because Alt is already up by then.
             auto alt = h.Hold(VK_MENU);
             h.Key('F');
         },
         {{WM_SYSKEYDOWN, VK_MENU, 1 | kAlt, false, false, true},
          {WM_SYSKEYDOWN, 'F', 1 | kAlt, false, false, true},
          {WM_SYSKEYUP, 'F', 1 | kAlt | kWasDown | kUp, false, false, true},
          {WM_SYSKEYUP, VK_MENU, 1 | kWasDown | kUp, false, false, false}}},
        {"plain key",
         [](MapViewHost& h) { h.Key(VK_ESCAPE); },
         {{WM_KEYDOWN, VK_ESCAPE, 1, false, false, false},
          {WM_KEYUP, VK_ESCAPE, 1 | kWasDown | kUp, false, false, false}}},
    };
    for (const HelperCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::RecordingClassOptions options;
        // The recording window takes the capture on a button press. The drag case needs this, or
        // its moves outside the window would not reach the view.
        options.captureOnPress = true;
        // Declared before the host and so destroyed after it: messages sent while the host goes
        // away still find a living recorder.
        MessageRecorder recorder(options);
        MapViewHost host;
        HWND view = AttachRecordingView(recorder, host);
        ASSERT_TRUE(view);
        c.drive(host);
        std::vector<Seen> seen;
        for (const RecordedMessage& m : recorder.Messages()) {
            if (IsInput(m.message)) {
                EXPECT_EQ(m.hwnd, view);
                seen.push_back({m.message, m.wParam, m.lParam, m.shift, m.control, m.alt});
            }
        }
        EXPECT_EQ(seen, c.expected);
        // The capture taken on the press must be gone after the release, otherwise later mouse
        // input would still go to this view.
        EXPECT_EQ(GetCapture(), nullptr);
        // Every key is up again afterwards.
        for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON}) {
            // GetKeyState sets the high bit of its 16-bit result for a key that is down, which
            // makes the value negative.
            EXPECT_GE(GetKeyState(key), 0);
        }
    }
}

TEST(MapViewHost, PumpsUntilNothingIsQueuedAndNoTimerIsDue) {
    MessageRecorder recorder;
    MapViewHost host;
    HWND view = AttachRecordingView(recorder, host);
    SetTimer(view, 1, 100, nullptr);
    SetTimer(view, 2, 1000, nullptr);
    PostMessageW(view, WM_USER, 0, 0);
    // At 250 the 100 timer has passed its period twice, yet it is expected once: missed periods
    // merge into one WM_TIMER. The 1000 timer has not reached its first period.
    host.Clock().Advance(250);
    ASSERT_TRUE(host.PumpUntilIdle());
    // The posted message, then timer 1 once; timer 2 is not due yet.
    const auto seen = recorder.Of({WM_USER, WM_TIMER});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(seen[1].wParam, 1u);
    MSG msg;
    // PM_NOREMOVE looks without taking, so this confirms that the pump emptied the queue itself.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));

    // A window that never validates what it must paint keeps the queue busy: the pump stops.
    recorder.Answer(WM_PAINT, 0);
    // The recorder now answers WM_PAINT itself without validating, so the update region stays and
    // WM_PAINT is produced again after each dispatch.
    InvalidateRect(view, nullptr, FALSE);
    // False means the pump gave up with work still waiting. Once ValidateRect clears the region,
    // the same call reports idle again.
    EXPECT_FALSE(host.PumpUntilIdle(50));
    ValidateRect(view, nullptr);
    EXPECT_TRUE(host.PumpUntilIdle());
}

TEST(MapViewHost, FillsTheRegistryAndPointsTheFoldersAtItsOwnFolder) {
    // A value the test adds through the options, looked up below beside the RootDirectory key that
    // the host writes on its own.
    fixtures::HostRegistryValue extra{HKEY_CURRENT_USER, u"Software\\Test", u"Mode", u"quick"};
    fixtures::MapViewHostOptions options;
    options.registry.push_back(extra);
    MapViewHost host(options);
    EXPECT_TRUE(std::filesystem::is_directory(host.MapFolder()));
    char16_t text[512] = {};
    // The size counts bytes, not characters. The query reads it as the room available and
    // overwrites it with the length of the data.
    DWORD size = sizeof text;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory", 0,
                            KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(text), std::u16string(host.Folder().begin(), host.Folder().end()));
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    // The first query left the folder's length here, so the full room is set again before the
    // buffer is reused.
    size = sizeof text;
    EXPECT_EQ(
        RegQueryValueExW(key, u"Mode", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // The buffer still held the folder path, so this also relies on the terminator being stored
    // with the value.
    EXPECT_EQ(std::u16string(text), u"quick");
    RECT client;
    GetClientRect(host.Window(), &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
}

TEST(MapViewHost, ForcedFailureLeavesThePictureOfTheWindow) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "map-view-host-artefact-test";
    // A picture left by an earlier run could otherwise pass for the one this test expects.
    fs::remove_all(folder);
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> expected;
    {
        fixtures::MapViewHostOptions options;
        options.artefactFolder = folder.string();
        // Makes the host believe the test failed, without failing it for real.
        options.failed = [] { return true; };
        MapViewHost host(options);
        host.Attach([](HWND owner) {
            HDC dc = GetDC(owner);
            HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
            const RECT area{100, 200, 300, 260};
            // FillRect leaves out the right and bottom edges, so (100, 200) is the first green
            // pixel and (299, 259) the last.
            FillRect(dc, &area, green);
            SetPixel(dc, 799, 599, RGB(1, 2, 3));
            ReleaseDC(owner, dc);
            DeleteObject(green);
        });
        // The path and the expected pixels are taken while the host lives. The file is read after
        // the inner scope has ended and the host is destroyed.
        path = host.ArtefactPath();
        ASSERT_TRUE(platform::window::ReadWindowSurface(host.Window(), width, height, expected));
    }
    int readWidth = 0;
    int readHeight = 0;
    std::vector<uint32_t> pixels;
    // Named after the running test, which the test programs' hook reports.
    EXPECT_EQ(fs::path(path), folder / "MapViewHost.ForcedFailureLeavesThePictureOfTheWindow.png");
    ASSERT_TRUE(fixtures::ReadPng(path, readWidth, readHeight, pixels)) << path;
    EXPECT_EQ(readWidth, 800);
    EXPECT_EQ(readHeight, 600);
    EXPECT_EQ(pixels, expected);
    // Pixels are stored row by row, so (100, 200) is at 200 * 800 + 100 = 160100. Green 160 is
    // 0xA0 in the middle byte.
    EXPECT_EQ(pixels[200 * 800 + 100], 0x0000A000u);
    // The last pixel of the picture. Its three different channels show the order: red 1 is in the
    // high byte, whereas a COLORREF keeps red in the low byte.
    EXPECT_EQ(pixels[599 * 800 + 799], 0x00010203u);
    fs::remove_all(folder);
}

} // namespace
