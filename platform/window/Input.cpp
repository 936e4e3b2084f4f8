// The virtual cursor, cursor shapes, the key state and injected user input.

#include "platform/gdi/Resources.h"
#include "platform/sync/Clock.h"
#include "platform/window/WindowState.h"

#include <cstdlib>
#include <map>

namespace platform::window::detail {
namespace {

// InjectMouseButton pairs two presses only when they meet both this time limit and the distance
// below.
constexpr UINT kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 2; // pixels either way
constexpr int kSystemCursorSide = 32;
// Each key has one state byte: the high bit means held, the low bit flips with every new press.
constexpr BYTE kKeyDown = 0x80;
constexpr BYTE kKeyToggled = 0x01;
constexpr size_t kCursorDirectoryHeader = 6;
constexpr size_t kCursorDirectoryEntry = 16;
constexpr uint16_t kCursorFileType = 2;
constexpr uint32_t kImageHeaderSize = 40;
// The lParam bits that InjectKey combines for key messages. The shifts are done in LPARAM's own
// type, so bit 31 does not run into the sign of an int.
constexpr LPARAM kKeyContextAlt = LPARAM{1} << 29;
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
constexpr LPARAM kKeyReleased = LPARAM{1} << 31;

// The object behind a cursor handle. `info` is const, so DescribeCursor can copy it without taking
// a lock.
class CursorObject final : public platform::sync::KernelObject {
public:
    explicit CursorObject(const platform::window::CursorInfo& description)
        : KernelObject(platform::sync::HandleKind::Cursor), info(description) {}
    const platform::window::CursorInfo info;
};

// Null for a handle that is not a live cursor. The callers use this as their validity test.
std::shared_ptr<CursorObject> FindCursor(HCURSOR cursor) {
    return platform::sync::LookupHandleAs<CursorObject>(reinterpret_cast<HANDLE>(cursor),
                                                        platform::sync::HandleKind::Cursor);
}

// Cursors are shared: one handle per system cursor and per resource, for the process.
struct CursorCache {
    std::mutex mutex;
    std::map<uint32_t, HCURSOR> system;       // guarded by mutex
    std::map<const void*, HCURSOR> resources; // by resource data; guarded by mutex
};

CursorCache& Cursors() {
    static CursorCache cache;
    return cache;
}

// LoadCursorW refuses ids outside this list, so a system cursor handle always carries one of these
// ids.
bool KnownSystemCursor(uint32_t id) {
    switch (id) {
    case 32512: // arrow
    case 32513: // I-beam
    case 32514: // wait
    case 32515: // cross
    case 32516: // up arrow
    case 32642: // size north-west / south-east
    case 32643: // size north-east / south-west
    case 32644: // size west / east
    case 32645: // size north / south
    case 32646: // size all
    case 32648: // no
    case 32649: // hand
    case 32650: // app starting
    case 32651: // help
        return true;
    default:
        return false;
    }
}

// Reads little-endian byte by byte, so `p` needs no alignment and the host's byte order does not
// matter. The caller checks the bounds.
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow an int.
// The bytes 28 00 00 00 (hex) give 40.
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Builds the MK_ flags of a mouse message from the key table. The caller holds WindowMutex and
// applies its own button change first, so a lone left press carries MK_LBUTTON and its release
// does not.
WPARAM MouseKeyFlagsLocked() {
    const BYTE* keys = Desk().keys;
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & kKeyDown) {
        flags |= MK_LBUTTON;
    }
    if (keys[VK_RBUTTON] & kKeyDown) {
        flags |= MK_RBUTTON;
    }
    if (keys[VK_MBUTTON] & kKeyDown) {
        flags |= MK_MBUTTON;
    }
    if (keys[VK_SHIFT] & kKeyDown) {
        flags |= MK_SHIFT;
    }
    if (keys[VK_CONTROL] & kKeyDown) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// Needs WindowMutex held. The toggle bit flips only when the key goes from up to down, so a
// repeated down without a release leaves it alone. Starting from 0x00, press gives 0x81, release
// 0x01, the next press 0x80 and its release 0x00.
void PressLocked(int virtualKey, bool down) {
    BYTE& key = Desk().keys[virtualKey & 0xFF];
    if (down) {
        if ((key & kKeyDown) == 0) {
            key ^= kKeyToggled;
        }
        key |= kKeyDown;
    } else {
        key &= static_cast<BYTE>(~kKeyDown);
    }
}

// Asks the window under the cursor which cursor to show, on its own thread and ahead of the
// mouse message that follows, as a display does before it delivers mouse input.
void QueueSetCursor(HWND hit, UINT mouseMessage) {
    auto window = FindWindowObject(hit);
    if (!window) {
        return;
    }
    const LPARAM lParam = MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(mouseMessage));
    // Injection may run on any thread, so the send is handed to the window's own thread, where the
    // procedure is called directly. Callers queue this before they post the mouse message.
    platform::sync::PostThreadTask(window->thread, [hit, lParam] {
        SendMessageW(hit, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit), lParam);
    });
}

struct MouseTarget {
    HWND target = nullptr;
    HWND hit = nullptr; // under the cursor, when nothing holds the capture
    POINT client{0, 0};
    UINT classStyle = 0;
};

// Picks the window that receives mouse input at `screen`; the caller holds WindowMutex. A capture
// wins over the window under the cursor and leaves `hit` null, which is how callers know to send
// no WM_SETCURSOR.
MouseTarget MouseTargetLocked(POINT screen) {
    MouseTarget result;
    Desktop& desk = Desk();
    if (desk.capture) {
        result.target = desk.capture;
    } else {
        result.hit = WindowFromPointLocked(screen);
        result.target = result.hit;
    }
    if (auto window = FindWindowObject(result.target)) {
        // Client coordinates may be negative under a capture: with the client origin at (100, 50),
        // a cursor at (90, 60) gives (-10, 10).
        const POINT origin = ClientOriginLocked(*window);
        result.client = {screen.x - origin.x, screen.y - origin.y};
        result.classStyle = window->cls->wc.style;
    } else {
        // The handle names no live window, so callers see a null target and post nothing.
        result.target = nullptr;
    }
    return result;
}

// The cursor of a cursor resource (a .cur file), made once per resource and shared.
HCURSOR CursorOfResource(HRSRC resource) {
    // A failed lookup ends here without setting an error of its own.
    if (!resource) {
        return nullptr;
    }
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    platform::window::CursorInfo info;
    // The file is parsed before the cache is consulted, so malformed data neither makes a handle
    // nor leaves an entry in the map.
    if (!data || !platform::window::ParseCursorFile(data, size, info)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    CursorCache& cache = Cursors();
    std::lock_guard lock(cache.mutex);
    // Keyed by the address of the resource's data, so two lookups of the same resource share one
    // handle. A new entry starts null and is filled below while the lock is still held, which
    // keeps two threads from making two cursors.
    HCURSOR& cursor = cache.resources[data];
    if (!cursor) {
        cursor = reinterpret_cast<HCURSOR>(
            platform::sync::InsertHandle(std::make_shared<CursorObject>(info)));
    }
    return cursor;
}

} // namespace
} // namespace platform::window::detail

using namespace platform::window::detail;

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    *point = Desk().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    std::lock_guard lock(WindowMutex());
    Desk().cursorPos = {x, y};
    return TRUE;
}

// Without an instance, `name` must be the integer id of a known system cursor; with one, it names
// a cursor resource of that module.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CursorCache& cache = Cursors();
    if (!instance) {
        const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
        // The id above is cut to 32 bits, so a string pointer could look like a valid id.
        // IS_INTRESOURCE tests the whole pointer and rules that out.
        if (!IS_INTRESOURCE(name) || !KnownSystemCursor(id)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard lock(cache.mutex);
        HCURSOR& cursor = cache.system[id];
        if (!cursor) {
            platform::window::CursorInfo info;
            info.width = kSystemCursorSide;
            info.height = kSystemCursorSide;
            info.system = true;
            info.systemId = id;
            cursor = reinterpret_cast<HCURSOR>(
                platform::sync::InsertHandle(std::make_shared<CursorObject>(info)));
        }
        return cursor;
    }
    return CursorOfResource(FindResourceW(instance, name, RT_CURSOR));
}

// Like LoadCursorW with an instance, but the module is given by an address. Both routes end in
// CursorOfResource, so they share its cache.
HCURSOR platform::window::LoadCursorOfModuleAt(const void* address, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CursorOfResource(platform::gdi::FindResourceOfModuleAt(address, name, RT_CURSOR));
}

// Only checks the handle. TRUE does not mean that anything was released, and the cursor can still
// be used.
BOOL DestroyCursor(HCURSOR cursor) {
    // Shared cursors live as long as the process.
    if (!FindCursor(cursor)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Null is accepted and clears the current cursor. A null result can mean either that no cursor was
// set before or that the handle was refused; only the refusal sets ERROR_INVALID_HANDLE.
HCURSOR SetCursor(HCURSOR cursor) {
    if (cursor && !FindCursor(cursor)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(WindowMutex());
    HCURSOR previous = Desk().cursor;
    Desk().cursor = cursor;
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard lock(WindowMutex());
    return Desk().cursor;
}

// Moves the state byte into the SHORT's layout: held in the top bit, toggled in the lowest. A byte
// of 0x81 becomes 0x8001, so a held key reads as negative. Codes outside 0..255 answer 0.
SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 0xFF) {
        return 0;
    }
    std::lock_guard lock(WindowMutex());
    const BYTE key = Desk().keys[virtualKey];
    return static_cast<SHORT>(
        static_cast<uint16_t>(((key & kKeyDown) ? 0x8000u : 0u) | ((key & kKeyToggled) ? 1u : 0u)));
}

// Reads the same table as GetKeyState and drops the toggle bit, so 0x8001 becomes 0x8000.
SHORT GetAsyncKeyState(int virtualKey) {
    const SHORT state = GetKeyState(virtualKey);
    return static_cast<SHORT>(static_cast<uint16_t>(state) & 0x8000u);
}

UINT GetDoubleClickTime() {
    return kDoubleClickTime;
}

namespace platform::window {

// False leaves `info` untouched.
bool DescribeCursor(HCURSOR cursor, CursorInfo& info) {
    auto object = FindCursor(cursor);
    if (!object) {
        return false;
    }
    info = object->info;
    return true;
}

// Reads the size and hotspot from the first directory entry; further entries only count towards
// the directory's length, and no pixels are decoded. `info` is written only after every check has
// passed.
bool ParseCursorFile(const uint8_t* data, size_t size, CursorInfo& info) {
    if (!data || size < kCursorDirectoryHeader + kCursorDirectoryEntry) {
        return false;
    }
    const uint16_t reserved = Read16(data);
    const uint16_t type = Read16(data + 2);
    const uint16_t count = Read16(data + 4);
    if (reserved != 0 || type != kCursorFileType || count == 0 ||
        kCursorDirectoryHeader + size_t{count} * kCursorDirectoryEntry > size) {
        return false;
    }
    const uint8_t* entry = data + kCursorDirectoryHeader;
    // The directory stores each side in one byte, where 0 stands for 256.
    const int width = entry[0] == 0 ? 256 : entry[0];
    const int height = entry[1] == 0 ? 256 : entry[1];
    const uint16_t hotX = Read16(entry + 4);
    const uint16_t hotY = Read16(entry + 6);
    const uint32_t bytes = Read32(entry + 8);
    const uint32_t offset = Read32(entry + 12);
    // The image (at least its 40-byte header) lies inside the file, after the directory.
    if (offset < kCursorDirectoryHeader + size_t{count} * kCursorDirectoryEntry || offset > size ||
        bytes < kImageHeaderSize || bytes > size - offset ||
        Read32(data + offset) != kImageHeaderSize || hotX >= width || hotY >= height) {
        return false;
    }
    info = CursorInfo{};
    info.width = width;
    info.height = height;
    info.hotspotX = hotX;
    info.hotspotY = hotY;
    return true;
}

// The cursor moves even when no window is there to be told; false then means only that no message
// was posted. The target and flags are taken together under the lock, and the posting follows
// after its release.
bool InjectMouseMove(POINT screen) {
    MouseTarget to;
    WPARAM flags = 0;
    {
        std::lock_guard lock(WindowMutex());
        Desk().cursorPos = screen;
        to = MouseTargetLocked(screen);
        flags = MouseKeyFlagsLocked();
    }
    if (!to.target) {
        return false;
    }
    if (to.hit) {
        QueueSetCursor(to.hit, WM_MOUSEMOVE);
    }
    return PostMessageW(to.target, WM_MOUSEMOVE, flags, MAKELPARAM(to.client.x, to.client.y)) !=
           FALSE;
}

// Updates the cursor and key table, then posts one message to the target. The press is recorded
// before the flags are read, so they describe the state after the change. The key state changes
// even when there is no target.
bool InjectMouseButton(MouseButton button, bool down, POINT screen) {
    int key = VK_LBUTTON;
    UINT downMessage = WM_LBUTTONDOWN;
    UINT upMessage = WM_LBUTTONUP;
    UINT doubleMessage = WM_LBUTTONDBLCLK;
    if (button == MouseButton::Right) {
        key = VK_RBUTTON;
        downMessage = WM_RBUTTONDOWN;
        upMessage = WM_RBUTTONUP;
        doubleMessage = WM_RBUTTONDBLCLK;
    } else if (button == MouseButton::Middle) {
        key = VK_MBUTTON;
        downMessage = WM_MBUTTONDOWN;
        upMessage = WM_MBUTTONUP;
        doubleMessage = WM_MBUTTONDBLCLK;
    }
    MouseTarget to;
    WPARAM flags = 0;
    UINT message = down ? downMessage : upMessage;
    {
        std::lock_guard lock(WindowMutex());
        Desktop& desk = Desk();
        desk.cursorPos = screen;
        PressLocked(key, down);
        to = MouseTargetLocked(screen);
        flags = MouseKeyFlagsLocked();
        if (down && to.target) {
            const uint64_t now = GetTickCount64();
            LastClick& last = desk.lastClick;
            // A double click needs the same window, the same button, at most 500 ms and at most 2
            // pixels on each axis. Presses at 1000 ms on (10, 10) and at 1400 ms on (12, 9)
            // qualify; a second press on (13, 10) does not.
            const bool again = last.hwnd == to.target && last.downMessage == downMessage &&
                               now - last.time <= kDoubleClickTime &&
                               std::abs(last.point.x - screen.x) <= kDoubleClickDistance &&
                               std::abs(last.point.y - screen.y) <= kDoubleClickDistance;
            if (again && (to.classStyle & CS_DBLCLKS) != 0) {
                message = doubleMessage;
                last = LastClick{}; // a third press starts afresh
            } else {
                // Also reached by a quick second press on a window class without CS_DBLCLKS, which
                // gets an ordinary down message.
                last = LastClick{to.target, downMessage, now, screen};
            }
        }
    }
    if (!to.target) {
        return false;
    }
    // Only a press over an uncaptured window asks for the cursor. `message` may already be the
    // double-click message here.
    if (to.hit && down) {
        QueueSetCursor(to.hit, message);
    }
    return PostMessageW(to.target, message, flags, MAKELPARAM(to.client.x, to.client.y)) != FALSE;
}

// The wheel goes to the capture, else to the focus, else to the window under the point. Unlike the
// other mouse messages it carries screen coordinates, and the signed delta sits in the high word
// above the key flags: -120 is stored as 0xFF88.
bool InjectMouseWheel(int delta, POINT screen) {
    HWND target = nullptr;
    WPARAM flags = 0;
    {
        std::lock_guard lock(WindowMutex());
        Desktop& desk = Desk();
        desk.cursorPos = screen;
        target =
            desk.capture ? desk.capture : (desk.focus ? desk.focus : WindowFromPointLocked(screen));
        flags = MouseKeyFlagsLocked();
    }
    if (!target) {
        return false;
    }
    return PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(flags), delta),
                        MAKELPARAM(screen.x, screen.y)) != FALSE;
}

// Posts to the focus window, or to the active one when nothing has the focus. The key table is
// updated even if neither exists.
bool InjectKey(int virtualKey, bool down) {
    if (virtualKey <= 0 || virtualKey > 0xFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HWND target = nullptr;
    LPARAM lParam = 1; // one stroke
    UINT message = 0;
    {
        std::lock_guard lock(WindowMutex());
        Desktop& desk = Desk();
        // Read before PressLocked changes the byte, so a repeated down can be told from a first
        // one.
        const bool was = (desk.keys[virtualKey] & kKeyDown) != 0;
        PressLocked(virtualKey, down);
        const bool alt = (desk.keys[VK_MENU] & kKeyDown) != 0;
        const bool control = (desk.keys[VK_CONTROL] & kKeyDown) != 0;
        // Alt makes a key message a system one unless Ctrl is held too. Alt's own release is
        // tested by key code, because its held bit has just been cleared.
        const bool system = (alt || virtualKey == VK_MENU) && !control;
        if (alt) {
            lParam |= kKeyContextAlt;
        }
        // A release always reports the key as previously down. Without Alt its lParam is 1 plus
        // bits 30 and 31, which is 0xC0000001.
        if (was || !down) {
            lParam |= kKeyWasDown;
        }
        if (!down) {
            lParam |= kKeyReleased;
        }
        message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        target = desk.focus ? desk.focus : desk.active;
    }
    if (!target) {
        return false;
    }
    return PostMessageW(target, message, static_cast<WPARAM>(virtualKey), lParam) != FALSE;
}

// Clears the keys, cursor position, cursor shape, capture and click memory. The focus and the
// active window stay as they are, so injected keys still reach them.
void ResetInputState() {
    std::lock_guard lock(WindowMutex());
    Desktop& desk = Desk();
    std::fill(std::begin(desk.keys), std::end(desk.keys), BYTE{0});
    desk.cursorPos = {0, 0};
    desk.cursor = nullptr;
    desk.capture = nullptr;
    desk.lastClick = LastClick{};
}

} // namespace platform::window
