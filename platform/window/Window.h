#pragma once
// Windows, window messages, painting, focus, capture, the cursor and the keyboard state,
// headless: windows live in memory, each top-level window draws into its own 32-bit pixel
// surface, and user input arrives through the Inject functions below, which post exactly
// what a display would post for a real user.
//
// Geometry: a headless window has no frame, so its client area is the whole window. A
// top-level window's rectangle is in screen coordinates, a child's in its parent's client
// coordinates. The screen is the display of platform/gdi (GetDC(NULL)).
//
// Threads: a window belongs to the thread that created it; its procedure runs on that thread
// only. Messages reach it through the message queues of platform/sync: SendMessageW from
// another thread waits until the owner dispatched it, PostMessageW queues. DestroyWindow is
// refused on another thread (ERROR_ACCESS_DENIED). Every other function may be called from
// any thread; the window layer never holds its lock while a window procedure runs. Focus,
// capture, the active window, the cursor and the key state are one per process (one headless
// desktop).
//
// Handles: HWND and HCURSOR values come from the process-wide handle table: they fit in 32
// bits, and a destroyed window's value is refused afterwards (IsWindow answers FALSE).
//
// Errors: functions answer as their Windows namesakes do (null, 0 or FALSE) and set the
// thread's last error: ERROR_INVALID_WINDOW_HANDLE for a value that names no live window,
// ERROR_CANNOT_FIND_WND_CLASS, ERROR_CLASS_ALREADY_EXISTS, ERROR_INVALID_PARAMETER,
// ERROR_INVALID_INDEX for a window word outside the class's extra bytes.

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/MessageQueue.h"

#include <cstdint>
#include <vector>

using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using ATOM = WORD;
using SHORT = int16_t;

struct HCURSOR__;
using HCURSOR = HCURSOR__*;
using HICON = HCURSOR;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Window messages (those of the queues are in platform/sync/MessageQueue.h).
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

// WM_SIZE kinds, WM_ACTIVATE states, hit-test codes.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
constexpr LRESULT HTCLIENT = 1;

// Mouse key flags of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_F1 = 0x70;

// Window words.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// GetAncestor.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

// The system cursors of LoadCursorW(NULL, IDC_...).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define RT_CURSOR MAKEINTRESOURCEW(1)

constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<WORD>(low)) |
                             (static_cast<uint32_t>(static_cast<WORD>(high)) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(static_cast<uint32_t>(static_cast<WORD>(low)) |
                               (static_cast<uint32_t>(static_cast<WORD>(high)) << 16));
}
constexpr WORD LOWORD(uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Signed positions of mouse messages.
constexpr int GET_X_LPARAM(LPARAM lParam) {
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
}
constexpr int GET_Y_LPARAM(LPARAM lParam) {
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)));
}
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wParam) {
    return static_cast<SHORT>(HIWORD(wParam));
}
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wParam) {
    return LOWORD(wParam);
}

// Classes. A class name is looked up without regard to case; hInstance is recorded and
// given back, not part of the look-up (headless, every class is global to the process).
ATOM RegisterClassW(const WNDCLASSW* windowClass);
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// FALSE with ERROR_CLASS_HAS_WINDOWS while windows of the class live.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);

// Creates a window on the calling thread: sends WM_NCCREATE, WM_CREATE (a CREATESTRUCTW in
// lParam), WM_SIZE and WM_MOVE, and with WS_VISIBLE marks it for painting (with erasing) and
// activates a top-level window. Null when the class or parent is unknown, WS_CHILD comes
// without a parent, or WM_NCCREATE answers FALSE or WM_CREATE -1 (the window is then
// destroyed again). CW_USEDEFAULT places a top-level window at 0, 0 with 800 x 600 pixels.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                          void* param) {
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param);
}
// Sends WM_DESTROY to the window and then to its descendants, then WM_NCDESTROY to the
// descendants and last to the window; drops their timers, paint marks and queued messages,
// and gives up focus, capture and activation they held.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The id of the thread that created the window (0 for a value that names no live window);
// *processId, when given, receives this process's id.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a window procedure. A procedure that was taken out of a window's chain of subclass
// procedures out of order passes the call on to the procedure it had replaced.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Window words: GWLP_WNDPROC, GWLP_USERDATA, GWLP_ID, GWL_STYLE, GWL_EXSTYLE, GWLP_HINSTANCE,
// GWLP_HWNDPARENT (read only) and the class's extra bytes (index >= 0). Setting GWLP_WNDPROC
// subclasses the window (the previous procedure is returned); setting it back to a procedure
// that an earlier subclass replaced takes that subclass out, in whatever order subclasses
// are taken out.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Moves and sizes a window in its parent's client coordinates (the screen for a top-level
// window); a new size sends WM_SIZE and marks the window for painting, a new place WM_MOVE. A
// top-level window's surface keeps the pixels that the new size still covers.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR text, int size);
// The deepest visible, enabled window at a screen point; null outside every window.
HWND WindowFromPoint(POINT point);

// Painting. Invalid areas collect as one bounding rectangle per window; a window with an
// invalid area gets WM_PAINT when nothing else waits in its thread's queue.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND hwnd);
// A context clipped to the invalid area, which it validates; sends WM_ERASEBKGND first when
// erasing was asked (fErase is then TRUE only if the window did not erase).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// GetDC(hwnd) and ReleaseDC of platform/gdi give a window's context: it draws into the
// top-level window's surface at the window's place, clipped to the window and its ancestors.

// Focus, capture and activation. SetFocus sends WM_KILLFOCUS and WM_SETFOCUS, SetCapture
// and ReleaseCapture send WM_CAPTURECHANGED to the window that loses the capture,
// SetActiveWindow sends WM_ACTIVATE (DefWindowProcW then gives the window the focus).
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();

// The virtual cursor: its position on the screen, and the cursor shape last set.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// A system cursor for a null instance and an IDC_ name, else the cursor resource of that
// name in the module (a .cur file); null with ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_INVALID_DATA. Cursors live as long as the process; DestroyCursor is harmless.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The key state as the last injected input left it: the high bit (a negative value) while
// the key is down, the low bit toggled by each press.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
UINT GetDoubleClickTime();

inline LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(proc, hwnd, message, wParam, lParam);
}

namespace platform::window {

// What a cursor is: its size and hot spot (a system cursor is 32 x 32 with its hot spot at
// 0, 0), and the name it was loaded by.
struct CursorInfo {
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    bool system = false;
    uint32_t systemId = 0; // the IDC_ number of a system cursor
};
bool DescribeCursor(HCURSOR cursor, CursorInfo& info);

// LoadCursorW on the cursor resources of the module (shared object, or the program) that
// holds address, found as platform::gdi::FindResourceOfModuleAt finds them: a module's code
// names its own resources without a module handle. Null as LoadCursorW answers.
HCURSOR LoadCursorOfModuleAt(const void* address, LPCWSTR name);

// LoadCursorOfModuleAt for the module whose code calls it: hidden, so each shared object has
// its own copy and its own anchor; the program's table for code linked into it.
[[gnu::visibility("hidden")]] inline HCURSOR LoadOwnCursor(LPCWSTR name) {
    static const char anchor = 0;
    return LoadCursorOfModuleAt(&anchor, name);
}

// Reads the directory of a cursor file (.cur): the first image's size and hot spot. False
// for bytes that are not a cursor file or whose image lies outside them.
bool ParseCursorFile(const uint8_t* data, size_t size, CursorInfo& info);

// Input as a display delivers it. Every function updates the virtual cursor and the key
// state first, then posts what a real user's action posts:
// - mouse messages go to the capture owner, else to the window under the cursor (none
//   outside every window); positions in the target's client coordinates as MAKELPARAM,
//   wParam the MK_ flags after the action; WM_SETCURSOR (HTCLIENT and the mouse message in
//   lParam) is sent to the window under the cursor first when nothing holds the capture;
//   a second press of a button within the double-click time and 4 pixels, on a window whose
//   class has CS_DBLCLKS, posts the double-click message instead;
// - the wheel posts WM_MOUSEWHEEL with the delta in the high word of wParam, the MK_ flags in
//   the low word and the screen position in lParam;
// - keys go to the focus window, else to the active window: WM_KEYDOWN / WM_KEYUP, or
//   WM_SYSKEYDOWN / WM_SYSKEYUP for Alt itself and for keys while Alt is down; lParam holds
//   the repeat count 1, bit 29 while Alt is down, bit 30 for a key that was down, bit 31 for
//   a release.
// False when nothing receives the input (the state is updated all the same).
enum class MouseButton { Left, Right, Middle };
bool InjectMouseMove(POINT screen);
bool InjectMouseButton(MouseButton button, bool down, POINT screen);
bool InjectMouseWheel(int delta, POINT screen);
bool InjectKey(int virtualKey, bool down);

// Copies the pixels of the top-level window that holds `hwnd` as top-down 0x00RRGGBB rows;
// false for a window that is not live.
bool ReadWindowSurface(HWND hwnd, int& width, int& height, std::vector<uint32_t>& pixels);

// Forgets the key state, the cursor position and shape, for a test that starts afresh.
void ResetInputState();

} // namespace platform::window
