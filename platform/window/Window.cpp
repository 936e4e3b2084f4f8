// Headless windows: classes, the window tree, window procedures and subclassing, painting,
// window device contexts, focus, capture and activation.

#include "platform/window/WindowState.h"

#include "platform/fs/TextCodec.h"
#include "platform/sync/Threads.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform::window::detail {

namespace {

// Size of a top-level window whose width is CW_USEDEFAULT.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
// Upper limit in bytes for cbWndExtra, which CreateWindowExW allocates for each window of the
// class.
constexpr int kMaxWindowExtra = 4096;

// Runs the window's current procedure for a message. The procedure is read under the lock but
// called after it is released, because window procedures call back into functions that take the
// same non-recursive mutex.
LRESULT DispatchHook(const MSG& msg) {
    WNDPROC proc = nullptr;
    {
        auto window = FindWindowObject(msg.hwnd);
        if (!window) {
            return 0;
        }
        std::lock_guard lock(WindowMutex());
        proc = window->CurrentProc();
    }
    return proc ? proc(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

// Gives 0 for a handle that is no window. The thread is set before the handle is published, so it
// is read here without the lock.
DWORD WindowThreadHook(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    return window ? window->thread : 0;
}

// The context of a window: the top-level window's surface, placed at the window and clipped
// to it and to each ancestor.
HDC WindowDcProvider(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(WindowMutex());
    POINT origin{0, 0};
    RECT bounds{0, 0, window->Width(), window->Height()};
    std::shared_ptr<WindowObject> node = window;
    // Climbs to the top-level window, shifting and clipping at each step. A 100 x 50 child at (10,
    // 20) in a 60 x 60 top-level window ends with origin (10, 20) and bounds {10, 20, 60, 60}. The
    // top-level window's own position is left out, since its surface starts at its corner.
    while (node->IsChild()) {
        auto parent = FindWindowObject(node->parent);
        if (!parent) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Move the window's bounds into the parent's client coordinates and clip them there.
        origin.x += node->rect.left;
        origin.y += node->rect.top;
        bounds = {std::max<LONG>(bounds.left + node->rect.left, 0),
                  std::max<LONG>(bounds.top + node->rect.top, 0),
                  std::min<LONG>(bounds.right + node->rect.left, parent->Width()),
                  std::min<LONG>(bounds.bottom + node->rect.top, parent->Height())};
        node = std::move(parent);
    }
    // A child wholly outside its parent leaves the edges crossed: at left 70 in a parent 60 wide,
    // right is clipped to 60. Raising it to 70 makes the bounds empty instead of inverted.
    if (bounds.right < bounds.left) {
        bounds.right = bounds.left;
    }
    if (bounds.bottom < bounds.top) {
        bounds.bottom = bounds.top;
    }
    // By now the node is the top-level window, the one kind that owns a surface; children draw on
    // part of it.
    return platform::gdi::CreateWindowDC(node->surface, origin, bounds);
}

// A white colour bitmap of the given size (at least 1 x 1), for a top-level window.
HBITMAP NewSurface(int width, int height) {
    // A window may be 0 wide or high, but its bitmap still gets one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const std::vector<uint32_t> white(static_cast<size_t>(width) * height, 0x00FFFFFFu);
    return CreateBitmap(width, height, 1, 32, white.data());
}

// Finds a class by text, ignoring case, or by an atom passed in the pointer's value. The atom test
// comes first because such a pointer must not be read as text. The caller holds WindowMutex.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
    for (const auto& cls : Desk().classes) {
        if (IS_INTRESOURCE(name) ? cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                 : platform::fs::EqualsNoCase(cls->name, name)) {
            return cls;
        }
    }
    return nullptr;
}

// Checks and stores a class for both registration calls; returns its atom, or 0 with the last
// error set.
ATOM Register(const WNDCLASSW& wc) {
    EnsureHooks();
    if (!wc.lpfnWndProc || !wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) ||
        !*wc.lpszClassName || wc.cbWndExtra < 0 || wc.cbWndExtra > kMaxWindowExtra ||
        wc.cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(WindowMutex());
    Desktop& desk = Desk();
    // The lookup and the insertion below share one lock, so two threads cannot register the same
    // name, which is compared without case.
    if (FindClassLocked(wc.lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atom 0 means failure to callers, so a counter standing at 0 ends registration rather than
    // handing it out.
    if (desk.nextAtom == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->wc = wc;
    // The stored description points at the class's own copy of the name, as the caller's string
    // may not outlive the call. The object is held by pointer, so the address stays put when the
    // class list grows.
    cls->wc.lpszClassName = cls->name.c_str();
    cls->wc.lpszMenuName = nullptr;
    cls->atom = desk.nextAtom++;
    desk.classes.push_back(cls);
    return cls->atom;
}

// Every window of the subtree, parents before their children.
void CollectSubtreeLocked(HWND hwnd, std::vector<std::shared_ptr<WindowObject>>& out) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        return;
    }
    // DestroyWindow relies on this order: it walks the list forwards for WM_DESTROY and backwards
    // for WM_NCDESTROY.
    out.push_back(window);
    for (HWND child : window->children) {
        CollectSubtreeLocked(child, out);
    }
}

// A window shows only if it and each ancestor up to the top-level window have WS_VISIBLE. A child
// whose parent can no longer be found counts as hidden.
bool VisibleLocked(const std::shared_ptr<WindowObject>& window) {
    std::shared_ptr<WindowObject> node = window;
    while (node) {
        if ((node->style & WS_VISIBLE) == 0) {
            return false;
        }
        if (!node->IsChild()) {
            return true;
        }
        node = FindWindowObject(node->parent);
    }
    return false;
}

// Replaces a top-level window's surface by one of the new size that keeps the pixels both
// cover.
void ResizeSurfaceLocked(WindowObject& window) {
    HBITMAP fresh = NewSurface(window.Width(), window.Height());
    if (!fresh) {
        return; // a size the drawing layer refuses: the old surface stays
    }
    if (window.surface) {
        const RECT all{0, 0, kMaxWindowSide, kMaxWindowSide};
        // The contexts are made directly, not through WindowDcProvider, which would take the
        // WindowMutex that the caller already holds.
        HDC from = platform::gdi::CreateWindowDC(window.surface, {0, 0}, all);
        HDC to = platform::gdi::CreateWindowDC(fresh, {0, 0}, all);
        BitBlt(to, 0, 0, window.Width(), window.Height(), from, 0, 0, SRCCOPY);
        // Both contexts go first, so that none still refers to the old surface when it is deleted.
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(window.surface);
    }
    window.surface = fresh;
}

// Takes the window out of the list that holds it: its parent's children, or the desktop's
// top-level windows. DestroyWindow does this for the root of a subtree alone, as the descendants
// disappear along with it.
void UnlinkLocked(WindowObject& window) {
    Desktop& desk = Desk();
    if (window.IsChild()) {
        if (auto parent = FindWindowObject(window.parent)) {
            std::erase(parent->children, window.handle);
        }
    } else {
        std::erase(desk.topLevel, window.handle);
    }
}

} // namespace

// The one lock for the desktop, the classes and the changing state of windows. It is not
// recursive: functions ending in Locked expect the caller to hold it, and it must be released
// before a message is sent, because the receiving procedure may call back in here.
std::mutex& WindowMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared desktop state, to be used with WindowMutex held. The top-level list runs from bottom to
// top: its last entry is the topmost window.
Desktop& Desk() {
    static Desktop desk;
    return desk;
}

// Turns a handle into its object, or null. The shared pointer keeps the object alive for the
// caller even if the window is destroyed meanwhile, so a found object may belong to a handle that
// is already gone.
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd) {
    return platform::sync::LookupHandleAs<WindowObject>(reinterpret_cast<HANDLE>(hwnd),
                                                        platform::sync::HandleKind::Window);
}

// As FindWindowObject, but also sets the last error for calls that report a bad handle.
std::shared_ptr<WindowObject> FindOrFail(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

// Connects the message queues and the drawing layer to this code, once per process. Class
// registration and window creation both call it first, so the hooks are in place before a window
// exists.
void EnsureHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::sync::SetWindowHooks({DispatchHook, WindowThreadHook});
        platform::gdi::SetWindowDcProvider(WindowDcProvider);
    });
}

// Runs when the last shared pointer goes, so a call still using the object keeps its surface.
// Child windows have none to delete.
WindowObject::~WindowObject() {
    if (surface) {
        DeleteObject(surface);
    }
}

// The newest live entry handles messages. Entry 0 is the class's procedure and Subclass does not
// retire it, so null comes back only for an empty chain.
WNDPROC WindowObject::CurrentProc() const {
    for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
        if (it->live) {
            return it->proc;
        }
    }
    return nullptr;
}

WNDPROC WindowObject::ResolveProc(WNDPROC proc) const {
    // A procedure taken out of the chain passes calls on to the one it had replaced.
    for (size_t guard = 0; guard <= procs.size(); ++guard) {
        auto it = std::find_if(procs.rbegin(), procs.rend(),
                               [&](const ProcEntry& e) { return e.proc == proc; });
        if (it == procs.rend() || it->live) {
            return proc;
        }
        proc = it->replaced;
    }
    return proc;
}

// Installs a procedure or, when it is the one a live subclass had replaced, removes that subclass.
// Returns the procedure that was current before the change. The caller holds WindowMutex.
WNDPROC WindowObject::Subclass(WNDPROC proc) {
    const WNDPROC current = CurrentProc();
    // Giving back the procedure a live subclass replaced takes that subclass out, wherever
    // it sits in the chain.
    auto restoring = std::find_if(procs.rbegin(), procs.rend(), [&](const ProcEntry& e) {
        return e.live && e.replaced == proc && &e != &procs.front();
    });
    if (restoring != procs.rend()) {
        restoring->live = false;
        // Retired entries are dropped only from the end. One beneath a live entry must stay,
        // because ResolveProc needs its link to the procedure it replaced. The class's procedure
        // is kept in all cases.
        while (procs.size() > 1 && !procs.back().live) {
            procs.pop_back();
        }
    } else {
        procs.push_back({proc, current, true});
    }
    return current;
}

// Screen position of the window's top left corner, which is also its client origin as windows here
// have no frame. A child at (5, 5) in a top-level window at (100, 200) gives (105, 205).
POINT ClientOriginLocked(const WindowObject& window) {
    POINT origin{window.rect.left, window.rect.top};
    const WindowObject* node = &window;
    // Declared outside the loop because it owns the object that the raw node pointer refers to
    // during the next step.
    std::shared_ptr<WindowObject> parent;
    while (node->IsChild() && (parent = FindWindowObject(node->parent))) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
        node = parent.get();
    }
    return origin;
}

HWND WindowFromPointLocked(POINT screen) {
    Desktop& desk = Desk();
    // Runs backwards because the last entry is topmost. Right and bottom edges are exclusive, so a
    // window from 0 to 100 is hit at 99 but not at 100.
    for (auto top = desk.topLevel.rbegin(); top != desk.topLevel.rend(); ++top) {
        auto window = FindWindowObject(*top);
        if (!window || (window->style & WS_VISIBLE) == 0 || screen.x < window->rect.left ||
            screen.y < window->rect.top || screen.x >= window->rect.right ||
            screen.y >= window->rect.bottom) {
            continue;
        }
        POINT local{screen.x - window->rect.left, screen.y - window->rect.top};
        // Descends to the deepest child under the point, later siblings first; without a hit, the
        // window reached so far is the answer.
        for (;;) {
            std::shared_ptr<WindowObject> hit;
            for (auto child = window->children.rbegin(); child != window->children.rend();
                 ++child) {
                auto c = FindWindowObject(*child);
                // The masked test needs visible set and disabled clear, so a disabled child is
                // passed over and the point falls to what lies beneath, in the end its parent. The
                // top-level test above does not look at WS_DISABLED.
                if (c && (c->style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE &&
                    local.x >= c->rect.left && local.y >= c->rect.top && local.x < c->rect.right &&
                    local.y < c->rect.bottom) {
                    hit = std::move(c);
                    break;
                }
            }
            if (!hit) {
                return window->handle;
            }
            // Child rectangles are relative to their parent, so the point moves along: local (30,
            // 40) in a child at (10, 20) becomes (20, 20).
            local = {local.x - hit->rect.left, local.y - hit->rect.top};
            window = std::move(hit);
        }
    }
    return nullptr;
}

// Climbs to the top-level window. If a parent cannot be found, the highest window reached is
// returned; an unknown handle gives null.
HWND RootLocked(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    while (window && window->IsChild()) {
        auto parent = FindWindowObject(window->parent);
        if (!parent) {
            break;
        }
        window = std::move(parent);
    }
    return window ? window->handle : nullptr;
}

} // namespace platform::window::detail

using namespace platform::window::detail;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*windowClass);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wcx) {
    // cbSize must match exactly; it is checked before the other fields are read.
    if (!wcx || wcx->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSW wc{wcx->style,        wcx->lpfnWndProc,  wcx->cbClsExtra, wcx->cbWndExtra,
                       wcx->hInstance,    wcx->hIcon,        wcx->hCursor,    wcx->hbrBackground,
                       wcx->lpszMenuName, wcx->lpszClassName};
    return Register(wc);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // The instance plays no part in the lookup: class names are shared by the whole process.
    auto cls = FindClassLocked(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // The count rises in CreateWindowExW and falls at the end of DestroyWindow, so a class stays
    // registered while a window of it is still being destroyed.
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(Desk().classes, cls);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* windowClass) {
    if (!className || !windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The copied description's class name points into the registered class, so it must not be used
    // after that class is unregistered. Its menu name is null, as Register drops it.
    std::lock_guard lock(WindowMutex());
    auto cls = FindClassLocked(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *windowClass = cls->wc;
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    // Creation has three stages: check and adjust the arguments, build and link the object under
    // the lock, then send the creation messages without it. Once the handle is inserted, other
    // code can find the window, so its fields are filled before that.
    EnsureHooks();
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (!child) {
        // A default x also discards the y given, and a default width the height: CW_USEDEFAULT
        // with height 50 makes 800 x 600. Children have no defaults and are refused below.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = kDefaultWidth;
            height = kDefaultHeight;
        }
    } else if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Negative sizes become 0, while sizes above the limit fail. SetWindowPos differs: it clamps
    // both ends.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width > kMaxWindowSide || height > kMaxWindowSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The thread gets its message queue before other code can find the window that belongs to it.
    platform::sync::EnsureThreadQueue();
    HWND hwnd = nullptr;
    std::shared_ptr<WindowObject> window;
    {
        std::lock_guard lock(WindowMutex());
        auto cls = FindClassLocked(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        std::shared_ptr<WindowObject> parentWindow;
        if (parent) {
            parentWindow = FindWindowObject(parent);
            if (!parentWindow) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        window = std::make_shared<WindowObject>();
        window->thread = GetCurrentThreadId();
        window->cls = cls;
        // The class's procedure is the bottom of the chain. It replaces nothing and stays there
        // for the life of the window.
        window->procs.push_back({cls->wc.lpfnWndProc, nullptr, true});
        window->style = style;
        window->exStyle = exStyle;
        window->rect = {x, y, x + width, y + height};
        window->instance = instance;
        // For a child the menu argument carries its id; a top-level window starts with id 0.
        window->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
        window->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        if (windowName && !IS_INTRESOURCE(windowName)) {
            window->text = windowName;
        }
        if (child) {
            window->parent = parent;
        } else {
            // Without WS_CHILD the parent argument names an owner, which affects neither
            // coordinates nor clipping.
            window->owner = parent;
            window->surface = NewSurface(width, height);
            if (!window->surface) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
        }
        // The last step that can fail in this block. On failure the object and its surface go with
        // the shared pointer, and nothing has been linked or counted yet.
        hwnd = reinterpret_cast<HWND>(platform::sync::InsertHandle(window));
        if (!hwnd) {
            return nullptr;
        }
        window->handle = hwnd;
        if (child) {
            parentWindow->children.push_back(hwnd);
        } else {
            Desk().topLevel.push_back(hwnd);
        }
        ++cls->windows;
    }
    // The order is that of the structure's fields: height before width and y before x. The values
    // are the adjusted ones, so defaults are already resolved.
    CREATESTRUCTW create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // Either message can refuse the window: WM_NCCREATE by answering FALSE, in which case
    // WM_CREATE is not sent, or WM_CREATE by answering -1.
    if (SendMessageW(hwnd, WM_NCCREATE, 0, createParam) == FALSE ||
        SendMessageW(hwnd, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(hwnd);
        // Set after DestroyWindow, whose messages and calls could otherwise replace the error.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd)) {
        return nullptr; // the window destroyed itself while being created
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    // The visible bit was set with the style, so what remains is to request painting and, for a
    // top-level window, to activate it.
    if (style & WS_VISIBLE) {
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!child) {
            SetActiveWindow(hwnd);
        }
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    // Only the thread that created the window may destroy it.
    if (window->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<std::shared_ptr<WindowObject>> subtree;
    {
        std::lock_guard lock(WindowMutex());
        // A handler of WM_DESTROY may call this again for the window or a descendant; the call
        // under way finishes the work.
        if (window->destroying) {
            return TRUE;
        }
        CollectSubtreeLocked(hwnd, subtree);
        Desktop& desk = Desk();
        // The whole subtree is marked and stripped of capture, focus and activation before the
        // first message, so handlers no longer see these windows there. No WM_KILLFOCUS or
        // WM_ACTIVATE is sent for this.
        for (const auto& w : subtree) {
            w->destroying = true;
            if (desk.capture == w->handle) {
                desk.capture = nullptr;
            }
            if (desk.focus == w->handle) {
                desk.focus = nullptr;
            }
            if (desk.active == w->handle) {
                desk.active = nullptr;
            }
        }
    }
    // Handles stay usable through both rounds of messages. WM_DESTROY reaches parents before
    // children, WM_NCDESTROY children before parents, so a window's last message comes after those
    // of its collected descendants.
    for (const auto& w : subtree) {
        SendMessageW(w->handle, WM_DESTROY, 0, 0);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SendMessageW((*it)->handle, WM_NCDESTROY, 0, 0);
    }
    {
        std::lock_guard lock(WindowMutex());
        UnlinkLocked(*window);
        // The handles stop resolving here, but the vector still owns the objects, so the thread
        // and handle can be read in the next loop.
        for (const auto& w : subtree) {
            --w->cls->windows;
            platform::sync::RemoveHandle(
                reinterpret_cast<HANDLE>(w->handle),
                platform::sync::KindBit(platform::sync::HandleKind::Window));
        }
    }
    for (const auto& w : subtree) {
        platform::sync::ForgetQueueWindow(w->thread, w->handle);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    // A plain query: a dead handle is an ordinary answer and sets no error.
    return hwnd && FindWindowObject(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    // Matches a descendant at any depth. A window is not its own child, and an owned top-level
    // window is not a child of its owner.
    std::lock_guard lock(WindowMutex());
    auto window = FindWindowObject(hwnd);
    while (window && window->IsChild()) {
        if (window->parent == parent) {
            return TRUE;
        }
        window = FindWindowObject(window->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return nullptr;
    }
    std::lock_guard lock(WindowMutex());
    // A top-level window reports its owner here, whereas GetAncestor with GA_PARENT gives null for
    // it.
    return window->IsChild() ? window->parent : window->owner;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = static_cast<DWORD>(getpid());
    }
    return window->thread;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return nullptr;
    }
    std::lock_guard lock(WindowMutex());
    if (flags == GA_PARENT) {
        return window->IsChild() ? window->parent : nullptr;
    }
    // Flags other than GA_PARENT all yield the top-level window.
    return RootLocked(hwnd);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) {
        return 0;
    }
    // A subclass may hold a procedure that has since been taken out of the chain, so it is
    // resolved first. The lock ends with this block, before the procedure runs.
    if (auto window = FindWindowObject(hwnd)) {
        std::lock_guard lock(WindowMutex());
        proc = window->ResolveProc(proc);
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    std::lock_guard lock(WindowMutex());
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->CurrentProc());
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(window->IsChild() ? window->parent : window->owner);
    case GWLP_ID:
        return window->id;
    case GWL_STYLE:
        // Passing through LONG extends the sign: style 0x80000000 reads as a negative number where
        // LONG_PTR is wider.
        return static_cast<LONG_PTR>(static_cast<LONG>(window->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
    case GWLP_USERDATA:
        return window->userData;
    default:
        break;
    }
    // Other indexes are byte offsets into the extra bytes, and the whole value must fit. With 16
    // extra bytes and an 8-byte LONG_PTR, 8 is the last valid index; 9 would need 17 bytes.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    std::lock_guard lock(WindowMutex());
    // The old value is returned, so 0 can mean either failure or a value that was 0.
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC: {
        WNDPROC proc = reinterpret_cast<WNDPROC>(value);
        if (!proc) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Passing back a procedure obtained earlier undoes a subclass instead of adding a further
        // one; see Subclass.
        return reinterpret_cast<LONG_PTR>(window->Subclass(proc));
    }
    case GWLP_ID:
        previous = window->id;
        window->id = value;
        return previous;
    case GWL_STYLE:
        previous = static_cast<LONG>(window->style);
        // Whether a window is a child is fixed when it is made.
        window->style = (static_cast<DWORD>(value) & ~WS_CHILD) | (window->style & WS_CHILD);
        return previous;
    // Style changes made here alter the stored bits alone: no message is sent and no repaint
    // requested, unlike ShowWindow and EnableWindow.
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(window->instance);
        window->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    // GWLP_HWNDPARENT can be read but not set: it ends up here, and its negative index is refused
    // below.
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, window->extra.data() + index, sizeof previous);
    std::memcpy(window->extra.data() + index, &value, sizeof value);
    return previous;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto window = FindOrFail(hwnd);
    if (!window || !rect) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    *rect = {0, 0, window->Width(), window->Height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto window = FindOrFail(hwnd);
    if (!window || !rect) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // The stored rectangle of a child is relative to its parent, so the screen corner is summed
    // over the ancestors.
    const POINT origin = ClientOriginLocked(*window);
    *rect = {origin.x, origin.y, origin.x + window->Width(), origin.y + window->Height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    auto window = FindOrFail(hwnd);
    if (!window || !point) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // A window at (100, 200) turns client point (3, 4) into screen point (103, 204);
    // ScreenToClient subtracts the same origin.
    const POINT origin = ClientOriginLocked(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    auto window = FindOrFail(hwnd);
    if (!window || !point) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    const POINT origin = ClientOriginLocked(*window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
    // The window to insert after is ignored, so the stacking order does not change here.
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    bool moved = false;
    bool sized = false;
    RECT now{};
    {
        std::lock_guard lock(WindowMutex());
        // The new rectangle is built from the old one, so a suppressed move or size keeps its
        // part. From {10, 10, 110, 60}, moving to x 20 with SWP_NOSIZE gives {20, 10, 120, 60}.
        RECT next = window->rect;
        if ((flags & SWP_NOMOVE) == 0) {
            next = {x, y, x + window->Width(), y + window->Height()};
        }
        if ((flags & SWP_NOSIZE) == 0) {
            width = std::clamp(width, 0, kMaxWindowSide);
            height = std::clamp(height, 0, kMaxWindowSide);
            next.right = next.left + width;
            next.bottom = next.top + height;
        }
        // Compared before the assignment below, since Width and Height are computed from the
        // stored rectangle.
        moved = next.left != window->rect.left || next.top != window->rect.top;
        sized =
            next.right - next.left != window->Width() || next.bottom - next.top != window->Height();
        window->rect = next;
        // Comes after the assignment, as the new surface takes its size from the window. A child
        // has no surface, so its resize needs none.
        if (sized && !window->IsChild()) {
            ResizeSurfaceLocked(*window);
        }
        now = window->rect;
    }
    // Messages go out after the lock is released and use the saved rectangle, so they report this
    // call's result even if a handler moves the window again.
    if (moved) {
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
    }
    if (sized) {
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(now.right - now.left, now.bottom - now.top));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) {
        return FALSE;
    }
    // Covers a move without a size change; when the size changed, SetWindowPos has already
    // invalidated the window whatever repaint says.
    if (repaint) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    // Commands other than SW_HIDE all count as showing; there is no minimised or maximised state
    // here.
    const bool show = command != SW_HIDE;
    bool was = false;
    {
        std::lock_guard lock(WindowMutex());
        was = (window->style & WS_VISIBLE) != 0;
        window->style = show ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
    }
    // The message and the repaint follow a change alone, but activation below also happens for a
    // window that was already visible.
    if (was != show) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (show) {
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    if (show && command != SW_SHOWNA && !window->IsChild()) {
        SetActiveWindow(hwnd);
    }
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // Ancestors count too: a child with WS_VISIBLE under a hidden parent gives FALSE.
    return VisibleLocked(window) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    bool wasDisabled = false;
    {
        std::lock_guard lock(WindowMutex());
        wasDisabled = (window->style & WS_DISABLED) != 0;
        window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
    }
    // Equality means a change: a disabled window being enabled (true, true) or an enabled one
    // being disabled (false, false). The returned value is the earlier disabled state.
    if (wasDisabled == (enable != FALSE)) {
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // Looks at the window's own bit; a disabled parent does not count.
    return (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!FindOrFail(hwnd)) {
        return FALSE;
    }
    // Text goes through messages so that a window procedure can keep it in its own way.
    // DefWindowProcW stores it in the window.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int size) {
    // A negative size must stop here, since as a WPARAM it would become a huge buffer length.
    if (!FindOrFail(hwnd) || !text || size <= 0) {
        return 0;
    }
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard lock(WindowMutex());
    return WindowFromPointLocked(point);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // A null handle means all top-level windows. The list is copied first, because the inner calls
    // take the lock themselves.
    if (!hwnd) {
        std::vector<HWND> all;
        {
            std::lock_guard lock(WindowMutex());
            all = Desk().topLevel;
        }
        for (HWND top : all) {
            InvalidateRect(top, nullptr, erase);
        }
        return TRUE;
    }
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    bool paint = false;
    {
        std::lock_guard lock(WindowMutex());
        RECT area{0, 0, window->Width(), window->Height()};
        if (rect) {
            area = {std::max(area.left, rect->left), std::max(area.top, rect->top),
                    std::min(area.right, rect->right), std::min(area.bottom, rect->bottom)};
        }
        // A rectangle that misses the window, or a window of no size, leaves nothing to paint and
        // counts as success.
        if (area.left >= area.right || area.top >= area.bottom) {
            return TRUE;
        }
        // One bounding rectangle is kept, so separate areas also take in what lies between: {0, 0,
        // 10, 10} and {20, 20, 30, 30} become {0, 0, 30, 30}.
        if (window->hasUpdate) {
            RECT& u = window->update;
            u = {std::min(u.left, area.left), std::min(u.top, area.top),
                 std::max(u.right, area.right), std::max(u.bottom, area.bottom)};
        } else {
            window->update = area;
            window->hasUpdate = true;
        }
        // Once requested, erasing stays due until the area is painted or validated, even if later
        // calls pass FALSE.
        window->erase = window->erase || erase != FALSE;
        // A hidden window records the area without asking its queue for a paint; ShowWindow
        // invalidates it again when it appears.
        paint = VisibleLocked(window);
    }
    if (paint) {
        platform::sync::InvalidateQueuePaint(window->thread, hwnd);
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    {
        std::lock_guard lock(WindowMutex());
        // A rectangle that covers just part changes nothing: validating {0, 0, 30, 20} leaves an
        // update area of {0, 0, 30, 30} whole. A null rectangle covers all of it.
        const RECT& u = window->update;
        // The invalid area is one rectangle: it goes when the rectangle given covers it.
        if (rect && (rect->left > u.left || rect->top > u.top || rect->right < u.right ||
                     rect->bottom < u.bottom)) {
            return TRUE;
        }
        window->hasUpdate = false;
        window->erase = false;
        window->update = {};
    }
    platform::sync::ValidateQueuePaint(window->thread, hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    std::lock_guard lock(WindowMutex());
    // With nothing invalid the caller gets an empty rectangle and FALSE. The area is only read
    // here, so it stays due for painting.
    if (rect) {
        *rect = window->hasUpdate ? window->update : RECT{0, 0, 0, 0};
    }
    return window->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto window = FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    bool pending = false;
    {
        std::lock_guard lock(WindowMutex());
        pending = window->hasUpdate && VisibleLocked(window);
    }
    // Sent straight to the procedure rather than left to the queue, so painting is finished when
    // this returns. Nothing is sent when no area is invalid or the window is hidden.
    if (pending) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    auto window = FindOrFail(hwnd);
    if (!window || !paint) {
        if (window) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return nullptr;
    }
    RECT area{0, 0, 0, 0};
    bool erase = false;
    {
        // The update area is taken and cleared before drawing starts, so an InvalidateRect made
        // while painting begins a new area and is not lost.
        std::lock_guard lock(WindowMutex());
        if (window->hasUpdate) {
            area = window->update;
        }
        erase = window->erase;
        window->hasUpdate = false;
        window->erase = false;
        window->update = {};
    }
    platform::sync::ValidateQueuePaint(window->thread, hwnd);
    // Must stay outside the lock: the window's context comes from WindowDcProvider, which takes
    // it.
    HDC dc = GetDC(hwnd);
    if (!dc) {
        return nullptr;
    }
    // Drawing is limited to the invalid area. With none pending the area is empty, so nothing
    // drawn through this context shows.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = area;
    // Sent after the clip is set, so that the background is filled in the invalid area alone. An
    // answer of 0 means no one erased it, and fErase passes that duty to the painter.
    if (erase) {
        paint->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Releasing the context is all that is left to do; BeginPaint has already validated the area.
    ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindowObject(hwnd);
    if (!window) {
        return 0;
    }
    switch (message) {
    // TRUE lets CreateWindowExW continue; the 0 of the default case would cancel the window.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Paints nothing, but the pair clears the update area, without which the window would keep
    // asking for WM_PAINT.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint)) {
            EndPaint(hwnd, &paint);
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = window->cls->wc.hbrBackground;
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The clip box is the part BeginPaint left open, so only that is filled. Returning 0
        // without a brush makes BeginPaint set fErase.
        RECT box;
        if (!brush || GetClipBox(dc, &box) == RGN_ERROR) {
            return 0;
        }
        return FillRect(dc, &box, brush) ? 1 : 0;
    }
    case WM_SETCURSOR: {
        HWND parent = nullptr;
        {
            std::lock_guard lock(WindowMutex());
            parent = window->IsChild() ? window->parent : nullptr;
        }
        // The parent chooses first; a parent that set a cursor answers TRUE.
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) {
            return TRUE;
        }
        // The low word of lParam is the hit-test code. The class cursor applies over the client
        // area, and FALSE tells a child asking from below to choose for itself.
        if (static_cast<LRESULT>(LOWORD(static_cast<uintptr_t>(lParam))) == HTCLIENT &&
            window->cls->wc.hCursor) {
            SetCursor(window->cls->wc.hCursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEWHEEL: {
        HWND parent = nullptr;
        {
            std::lock_guard lock(WindowMutex());
            parent = window->IsChild() ? window->parent : nullptr;
        }
        // An unhandled wheel message climbs parent by parent until a procedure deals with it; at
        // the top-level window it ends with 0.
        return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_ACTIVATE:
        // The activated window takes the focus itself. SetActiveWindow records it as active before
        // sending this, so SetFocus does not activate it a second time.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETTEXT: {
        std::lock_guard lock(WindowMutex());
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        window->text = text ? std::u16string(text) : std::u16string();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        const size_t size = static_cast<size_t>(wParam);
        if (!buffer || size == 0) {
            return 0;
        }
        std::lock_guard lock(WindowMutex());
        // The size counts the terminator: size 4 with "hello" copies "hel" and returns 3.
        const size_t count = std::min(window->text.size(), size - 1);
        std::copy_n(window->text.data(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(WindowMutex());
        return static_cast<LRESULT>(window->text.size());
    }
    default:
        return 0;
    }
}

HWND SetFocus(HWND hwnd) {
    // Null is allowed and takes the focus away from all windows.
    if (hwnd && !FindOrFail(hwnd)) {
        return nullptr;
    }
    // Activation comes first. Its WM_ACTIVATE may by default put the focus on the top-level
    // window, and the code below then moves it on to the window asked for.
    if (hwnd) {
        HWND root = nullptr;
        HWND active = nullptr;
        {
            std::lock_guard lock(WindowMutex());
            root = RootLocked(hwnd);
            active = Desk().active;
        }
        if (root && root != active) {
            SetActiveWindow(root);
        }
    }
    HWND previous = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        // Read after activation, so the result, and the window told WM_KILLFOCUS, may be the
        // top-level window rather than the one focused at entry.
        previous = Desk().focus;
        if (previous == hwnd) {
            return previous;
        }
        // Recorded before the messages, so GetFocus inside either handler already returns the new
        // window.
        Desk().focus = hwnd;
    }
    // The loser hears first, if it still exists, and then the winner. Each message names the other
    // window.
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (hwnd) {
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    std::lock_guard lock(WindowMutex());
    return Desk().focus;
}

HWND SetCapture(HWND hwnd) {
    if (!FindOrFail(hwnd)) {
        return nullptr;
    }
    HWND previous = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        previous = Desk().capture;
        Desk().capture = hwnd;
    }
    // Capturing again with the same window sends nothing; otherwise the old holder learns which
    // window took over.
    if (previous && previous != hwnd && IsWindow(previous)) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        previous = Desk().capture;
        Desk().capture = nullptr;
    }
    // The capture is already cleared when the message goes out, and its null lParam says that no
    // window took over. Success is returned even if nothing was captured.
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard lock(WindowMutex());
    return Desk().capture;
}

HWND SetActiveWindow(HWND hwnd) {
    if (hwnd && !FindOrFail(hwnd)) {
        return nullptr;
    }
    HWND previous = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        if (hwnd) {
            // Only top-level windows become active, so a child stands for the one that contains
            // it.
            hwnd = RootLocked(hwnd);
        }
        Desktop& desk = Desk();
        previous = desk.active;
        // An already active window gets no messages and keeps its place in the stacking order.
        if (previous == hwnd) {
            return previous;
        }
        // The state and the order change before either message, so handlers see the new active
        // window. A null handle leaves none active.
        desk.active = hwnd;
        if (hwnd) {
            // The active window comes to the top.
            std::erase(desk.topLevel, hwnd);
            desk.topLevel.push_back(hwnd);
        }
    }
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd) {
        SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    }
    return previous;
}

HWND GetActiveWindow() {
    std::lock_guard lock(WindowMutex());
    return Desk().active;
}

HWND GetForegroundWindow() {
    // All windows belong to this process's own desktop, so the foreground window and the active
    // one are the same.
    return GetActiveWindow();
}

namespace platform::window {

bool ReadWindowSurface(HWND hwnd, int& width, int& height, std::vector<uint32_t>& pixels) {
    HWND root = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        // Pixels are held per top-level window, so a child's handle yields the whole surface
        // around it. The lock is released before GetDC, as in BeginPaint.
        root = RootLocked(hwnd);
    }
    if (!root) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    HDC dc = GetDC(root);
    if (!dc) {
        return false;
    }
    // The result is kept so that the context is released whether or not the read succeeded.
    const bool read = platform::gdi::ReadSurface(dc, width, height, pixels);
    ReleaseDC(root, dc);
    return read;
}

} // namespace platform::window
