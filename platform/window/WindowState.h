#pragma once
// The state behind the window functions, shared by the sources of platform/window only.
//
// One mutex (WindowMutex) guards every class, every window's mutable members and the
// desktop (focus, capture, activation, cursor, key state). It is never held while a window
// procedure runs or a message is sent. A window's handle, thread and class are fixed when it
// is made and may be read without the lock.

#include "platform/sync/HandleTable.h"
#include "platform/window/Window.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::window::detail {

// Largest window side: the drawing layer's largest surface.
constexpr int kMaxWindowSide = 16384;

struct WindowClass {
    std::u16string name;
    WNDCLASSW wc{}; // lpszClassName points into name
    ATOM atom = 0;
    int windows = 0; // live windows of the class
};

// One procedure of a window's chain: the class procedure at the bottom, each subclass above
// the procedure it replaced. A subclass taken out stays (not live) while a later one may
// still pass calls to it.
struct ProcEntry {
    WNDPROC proc;
    WNDPROC replaced;
    bool live;
};

class WindowObject final : public platform::sync::KernelObject {
public:
    WindowObject() : KernelObject(platform::sync::HandleKind::Window) {}
    ~WindowObject() override;

    HWND handle = nullptr;
    DWORD thread = 0;
    std::shared_ptr<WindowClass> cls;

    std::vector<ProcEntry> procs;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;      // of a child window
    HWND owner = nullptr;       // of a top-level window
    std::vector<HWND> children; // bottom of the z-order first
    RECT rect{};                // parent's client coordinates; the screen for a top-level
    std::u16string text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<uint8_t> extra;
    bool hasUpdate = false;
    RECT update{};
    bool erase = false;
    HBITMAP surface = nullptr; // a top-level window's pixels
    bool destroying = false;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    LONG Width() const { return rect.right - rect.left; }
    LONG Height() const { return rect.bottom - rect.top; }
    WNDPROC CurrentProc() const;
    // The procedure a call to `proc` reaches: itself, or for one taken out of the chain, the
    // procedure it had replaced.
    WNDPROC ResolveProc(WNDPROC proc) const;
    // Sets GWLP_WNDPROC; returns the procedure current before.
    WNDPROC Subclass(WNDPROC proc);
};

struct LastClick {
    HWND hwnd = nullptr;
    UINT downMessage = 0;
    uint64_t time = 0;
    POINT point{0, 0};
};

struct Desktop {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::vector<HWND> topLevel; // bottom of the z-order first
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    POINT cursorPos{0, 0};
    HCURSOR cursor = nullptr;
    BYTE keys[256] = {}; // 0x80 down, 0x01 toggled
    LastClick lastClick;
};

std::mutex& WindowMutex();
Desktop& Desk(); // guarded by WindowMutex

// Installs the window layer's hooks into the message queues and the drawing layer.
void EnsureHooks();

std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd);
// As FindWindowObject, setting ERROR_INVALID_WINDOW_HANDLE when there is no such window.
std::shared_ptr<WindowObject> FindOrFail(HWND hwnd);

// With WindowMutex held.
POINT ClientOriginLocked(const WindowObject& window);
HWND WindowFromPointLocked(POINT screen);
HWND RootLocked(HWND hwnd);

} // namespace platform::window::detail
