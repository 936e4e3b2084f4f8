// The display back-end over Xlib.
//
// One thread per connection owns every Xlib call. It mirrors each shown top-level window into
// a window of the display, pushes the rows and columns of the headless surface that changed
// since the last push, and turns the display's events into injected input. Everything that
// reaches a window (input, a new size, an invalidation) runs as a task on the window's own
// thread, so the display thread never waits for a window thread: a window thread may wait
// for the display thread (a popup menu, a window being shown) without a deadlock.

#include "platform/sync/MessageQueue.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Menu.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11MenuLayout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::x11 {
namespace {

using window::MenuItem;
using window::MenuRequest;

// How often the display thread looks for changed pixels when no event wakes it: every 30 ms
// while the pixels change or the display sends events, backing off by doubling to 480 ms while
// nothing happens, so an idle window costs next to no processor time.
constexpr int kPushIntervalMilliseconds = 30;
constexpr int kIdlePushIntervalMilliseconds = 480;
// Upper limit on how long Show() blocks its caller when the display thread is stuck in a call to
// the display.
constexpr auto kShowAnswerWait = std::chrono::seconds(5);
constexpr unsigned kLeftButton = 1;
constexpr unsigned kMiddleButton = 2;
constexpr unsigned kRightButton = 3;
// X has no wheel event: a notch arrives as a press and a release of button 4 or 5.
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;
constexpr int kTrueColourDepth = 24;
constexpr int kPixelBits = 32;
// The three masks describe the surface's 0x00RRGGBB words; a display whose visual has other masks
// is turned down, because the pixels are sent unconverted.
constexpr unsigned long kRedMask = 0xFF0000;
constexpr unsigned long kGreenMask = 0x00FF00;
constexpr unsigned long kBlueMask = 0x0000FF;
// Pixels per character when the display has no "fixed" font to measure with.
constexpr int kFallbackCharWidth = 6;
// XDrawString takes the y of the baseline, not of the top of the text, so this is added to an
// item's top.
constexpr int kTextBaseline = 14;
constexpr unsigned long kMenuBackground = 0xF0F0F0;
constexpr unsigned long kMenuBorder = 0x404040;
constexpr unsigned long kMenuText = 0x000000;
constexpr unsigned long kMenuGreyText = 0x909090;
constexpr unsigned long kMenuHotBackground = 0x3366CC;
constexpr unsigned long kMenuHotText = 0xFFFFFF;
constexpr unsigned kMenuBorderWidth = 1;
constexpr char16_t kLatin1Last = 0xFF;
// Includes the terminator, so a longer title is cut to 255 units.
constexpr size_t kTitleUnits = 256;

// StructureNotifyMask is what brings ConfigureNotify and DestroyNotify, on which following a
// resize and noticing a foreign destroy depend.
constexpr long kMirrorEvents = ExposureMask | StructureNotifyMask | ButtonPressMask |
                               ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                               KeyReleaseMask;
constexpr long kMenuEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;

// A failing request (a window the user closed meanwhile) must not end the process, which is
// what Xlib's own handler does.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) {
    // Xlib ignores the returned value; returning at all is what keeps the process running.
    return 0;
}

std::string Narrow(const std::u16string& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text) {
        narrow.push_back(unit <= kLatin1Last ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

// Inverted rectangles count as empty too, which Push() relies on after clamping an area that lies
// wholly outside the surface.
bool IsEmpty(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// The bounding box of both: {10, 10, 20, 20} and {30, 5, 40, 15} give {10, 5, 40, 20}. An empty
// side is left out, since {0, 0, 0, 0} would otherwise stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a)) {
        return b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The bounding rectangle of the pixels that differ; all of it when the sizes differ.
RECT ChangedArea(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                 int height) {
    // A mirror that has not been pushed yet has an empty `before`, so its first push covers the
    // whole surface.
    if (before.size() != after.size()) {
        return {0, 0, width, height};
    }
    const auto rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    int first = -1;
    int last = -1;
    // Whole rows are compared first, which finds the top and bottom of the change cheaply and
    // spares equal rows outside it the pixel scan below.
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        if (std::memcmp(&before[at], &after[at], rowBytes) != 0) {
            if (first < 0) {
                first = y;
            }
            last = y;
        }
    }
    if (first < 0) {
        return {0, 0, 0, 0};
    }
    // The box starts inverted and grows. Each row is scanned only in the columns still outside it.
    // With width 8 and changes at (3, 2) and (5, 4), row 2 sets left 3 and right 4, row 4 moves
    // right to 6, and the result is {3, 2, 6, 5}.
    int left = width;
    int right = 0;
    for (int y = first; y <= last; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < left; ++x) {
            if (before[at + x] != after[at + x]) {
                left = x;
                break;
            }
        }
        // `right` is exclusive, so column `right` is the first one not yet covered and still has
        // to be tested.
        for (int x = width - 1; x >= right; --x) {
            if (before[at + x] != after[at + x]) {
                right = x + 1;
                break;
            }
        }
    }
    return {left, first, right, last + 1};
}

// Turns a position in the display window into headless screen coordinates. The mirror shows the
// window from its outer corner, hence GetWindowRect and no client offset. It is called inside the
// queued tasks, so it uses the window's position at the time the input runs.
POINT ScreenPoint(HWND hwnd, int x, int y) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return {rect.left + x, rect.top + y};
}

// Brings Shift and Ctrl in line with the display's modifier state before the input that
// carries it, so the messages' MK_ flags and GetKeyState agree with what the user holds.
void SyncModifiers(unsigned state) {
    // ShiftMask and ControlMask do not tell left from right, so the side-neutral key codes are
    // used.
    const std::array<std::pair<int, bool>, 2> modifiers{{
        {VK_SHIFT, (state & ShiftMask) != 0},
        {VK_CONTROL, (state & ControlMask) != 0},
    }};
    for (const auto& [key, down] : modifiers) {
        // GetKeyState is negative while a key is down. Injecting only on a difference avoids a
        // stream of repeated key messages during mouse moves.
        if ((GetKeyState(key) < 0) != down) {
            window::InjectKey(key, down);
        }
    }
}

// The requests for the display thread; shared with the menu chooser, which may outlive the
// back-end by the time its call returns.
struct RequestQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> requests; // guarded by mutex
    bool stopping = false;                      // guarded by mutex
    // Both ends stay -1 if the pipe cannot be made. poll() skips negative descriptors, so requests
    // are then picked up when its interval runs out.
    int wakeRead = -1;
    int wakeWrite = -1;

    RequestQueue() {
        std::array<int, 2> ends{-1, -1};
        // Non-blocking matters at both ends: a poster must not hang on a full pipe, and Drain()
        // ends when a read finds the pipe empty.
        if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = ends[0];
            wakeWrite = ends[1];
        }
    }
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;
    ~RequestQueue() {
        if (wakeRead >= 0) {
            close(wakeRead);
        }
        if (wakeWrite >= 0) {
            close(wakeWrite);
        }
    }

    // False once the thread is stopping: the request would never run.
    bool Post(std::function<void()> request) {
        {
            // `stopping` is tested under the same lock that adds the request, and Run() reads both
            // together. An accepted request is therefore run before the thread ends, and a caller
            // waiting for its answer gets one.
            std::lock_guard lock(mutex);
            if (stopping) {
                return false;
            }
            requests.push_back(std::move(request));
        }
        // Woken after the request is in the queue, so that the thread finds it when it looks.
        Wake();
        return true;
    }
    void Wake() const {
        const char byte = 1;
        // A full pipe already wakes the thread; nothing is lost.
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    }
    void Drain() const {
        std::array<char, 64> bytes{};
        // Many wake-ups may have piled up; one pass over the queue serves them all, so every byte
        // is discarded.
        while (read(wakeRead, bytes.data(), bytes.size()) > 0) {
        }
    }
};

// The display's input for the window threads, one item at a time per thread: an item runs
// as a task on the thread, and the task that runs the next item is queued only after it, so
// behind the messages the item posted. The messages of one input are then dispatched before
// the next input changes the key and button state that their handlers read.
class InputRelay : public std::enable_shared_from_this<InputRelay> {
public:
    // Called by the display thread. `scheduled` means that a task for the thread is queued or
    // running, so at most one exists. If inputs A, B and C arrive quickly, A schedules a task, B
    // and C just join the queue, and RunOne() schedules the next task after each.
    void Enqueue(DWORD thread, std::function<void()> input) {
        bool schedule = false;
        {
            std::lock_guard lock(m_mutex);
            Pending& pending = m_threads[thread];
            pending.inputs.push_back(std::move(input));
            schedule = !pending.scheduled;
            pending.scheduled = true;
        }
        // Schedule() takes m_mutex itself when posting fails, and the mutex is not recursive, so
        // the lock must be released by now.
        if (schedule) {
            Schedule(thread);
        }
    }

private:
    // The waiting input of one window thread, oldest first.
    struct Pending {
        std::deque<std::function<void()>> inputs;
        bool scheduled = false;
    };

    // Posts the task that runs the next input. It holds a weak pointer, so a task still queued
    // when the back-end goes finds no relay and does nothing. weak_from_this() needs the relay to
    // be owned by a shared_ptr, as m_inputs is.
    void Schedule(DWORD thread) {
        std::weak_ptr<InputRelay> relay = weak_from_this();
        const bool posted = platform::sync::PostThreadTask(thread, [relay, thread] {
            if (const std::shared_ptr<InputRelay> live = relay.lock()) {
                live->RunOne(thread);
            }
        });
        if (!posted) {
            std::lock_guard lock(m_mutex);
            m_threads.erase(thread); // the thread has ended: its input goes nowhere
        }
    }

    // Runs on the window's thread. It takes a single input even if more wait, because the messages
    // which that input posts must be handled before the next one.
    void RunOne(DWORD thread) {
        std::function<void()> input;
        {
            std::lock_guard lock(m_mutex);
            Pending& pending = m_threads[thread];
            if (pending.inputs.empty()) {
                pending.scheduled = false;
                return;
            }
            input = std::move(pending.inputs.front());
            pending.inputs.pop_front();
        }
        // Run without the lock, so the display thread can go on adding input. `scheduled` is still
        // true here, so input arriving now starts no second task, even if this one dispatches
        // messages itself.
        input();
        bool more = false;
        {
            std::lock_guard lock(m_mutex);
            Pending& pending = m_threads[thread];
            more = !pending.inputs.empty();
            // Decided under the lock: an input added before this point is seen as `more`, and one
            // added after it finds the flag cleared and schedules itself.
            pending.scheduled = more;
        }
        if (more) {
            Schedule(thread);
        }
    }

    std::mutex m_mutex;
    std::map<DWORD, Pending> m_threads; // guarded by m_mutex
};

// One popup menu, from the request to its answer. The chooser waits on the future while the
// display thread fills in and uses the rest, so the other fields need no lock.
struct MenuSession {
    std::vector<MenuItem> items;
    MenuLayout layout;
    ::Window window = 0;
    // Index of the item under the pointer, negative for none. It may name an item that cannot be
    // chosen, so users of it also ask IsChoosable().
    int hot = -1;
    std::promise<UINT> answer;
    bool answered = false;

    // Setting a promise twice throws, so the first answer counts and later ones are ignored.
    void Answer(UINT id) {
        if (!answered) {
            answered = true;
            answer.set_value(id);
        }
    }
};

// A top-level window shown on the display.
struct Mirror {
    HWND hwnd = nullptr;
    // Kept from the creation of the mirror, so that routing input needs no call about the window.
    DWORD thread = 0;
    ::Window window = 0;
    int width = 0; // the display window's size
    int height = 0;
    bool followingDisplay = false; // the user resized it; the headless window has yet to follow
    // Empty until the first push and after a resize by the program, which makes the next push
    // cover everything.
    std::vector<uint32_t> shown;   // what the display shows
    RECT exposed{0, 0, 0, 0};      // to push again whatever the surface says
};

// Window threads enter through Show() and the menu chooser, which post a request and wait for its
// answer. Run() carries the requests out on the display thread, and input goes back through
// InputRelay. Xlib is called by other threads only before that thread starts and after it is
// joined.
class X11Backend final : public window::DisplayBackend {
public:
    X11Backend(Display* display, int depth, Visual* visual)
        : m_display(display), m_depth(depth), m_visual(visual),
          m_root(RootWindow(display, DefaultScreen(display))),
          m_deleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False)),
          m_font(XLoadQueryFont(display, "fixed")), m_queue(std::make_shared<RequestQueue>()) {
        // A graphics context works with windows of the root's screen and depth. The mirrors and
        // menus are created with m_depth, so this one serves them all.
        m_gc = XCreateGC(m_display, m_root, 0, nullptr);
        // Without the font the context keeps its default one and TextWidth() estimates.
        if (m_font != nullptr) {
            XSetFont(m_display, m_gc, m_font->fid);
        }
        // Started last in the set-up, once the context, the font and the queue that Run() uses
        // exist. All members are initialised by now, including those declared after m_thread.
        m_thread = std::thread([this] { Run(); });
        std::weak_ptr<RequestQueue> queue = m_queue;
        // The chooser runs on the thread that opens the menu. It uses `this` only inside the
        // posted request, which runs on the display thread, and that thread is joined before the
        // object goes. The queue is held weakly, so a later call finds it gone and returns 0,
        // meaning no choice.
        window::SetMenuChooser([queue, this](const MenuRequest& request) -> UINT {
            auto session = std::make_shared<MenuSession>();
            std::future<UINT> answer = session->answer.get_future();
            const std::shared_ptr<RequestQueue> live = queue.lock();
            if (!live || !live->Post([this, session, request] { OpenMenu(session, request); })) {
                return 0;
            }
            // The display thread answers: a choice, a dismissal, or 0 when it ends.
            return answer.get();
        });
    }

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    ~X11Backend() override {
        // The order matters: no new menus first, then no new requests, then the wake and the join,
        // and the Xlib resources last, because the thread uses them until it ends.
        window::SetMenuChooser({});
        {
            std::lock_guard lock(m_queue->mutex);
            m_queue->stopping = true;
        }
        m_queue->Wake();
        // Run() answers an open menu with 0 on its way out, which releases the window thread that
        // waits for it.
        m_thread.join();
        if (m_font != nullptr) {
            XFreeFont(m_display, m_font);
        }
        XFreeGC(m_display, m_gc);
        XCloseDisplay(m_display);
    }

    // Creates or raises the mirror of `topLevel` and blocks until the display thread has done so.
    // An empty answer from CreateMirror() means success; otherwise `reason` holds why it failed.
    bool Show(HWND topLevel, std::string& reason) override {
        // Shared with the request, because the wait below may give up first and the display thread
        // must still have a promise to set.
        auto result = std::make_shared<std::promise<std::string>>();
        std::future<std::string> answer = result->get_future();
        // The title is read here: reading it asks the window's thread, which may be this one,
        // waiting below.
        std::array<char16_t, kTitleUnits> text{};
        const int length = GetWindowTextW(topLevel, text.data(), static_cast<int>(text.size()));
        const std::string title =
            Narrow(std::u16string(text.data(), static_cast<size_t>(std::max(length, 0))));
        if (!m_queue->Post([this, topLevel, title, result] {
                result->set_value(CreateMirror(topLevel, title));
            })) {
            reason = "the display is closing";
            return false;
        }
        if (answer.wait_for(kShowAnswerWait) != std::future_status::ready) {
            reason = "the display does not answer";
            return false;
        }
        reason = answer.get();
        return reason.empty();
    }

private:
    // The display thread's loop. Each pass waits, runs the posted requests, handles the display's
    // events, pushes changed pixels and chooses the next wait.
    void Run() {
        const int connection = ConnectionNumber(m_display);
        int interval = kPushIntervalMilliseconds;
        for (;;) {
            std::array<pollfd, 2> waits{{{connection, POLLIN, 0}, {m_queue->wakeRead, POLLIN, 0}}};
            const bool woken = poll(waits.data(), waits.size(), interval) > 0;
            // Drained before the queue is taken. A request posted in between leaves its byte in
            // the pipe and the next poll returns at once; the other way round, the byte could be
            // swallowed and the request left waiting for up to 480 ms.
            m_queue->Drain();
            std::deque<std::function<void()>> requests;
            bool stopping = false;
            {
                std::lock_guard lock(m_queue->mutex);
                requests.swap(m_queue->requests);
                stopping = m_queue->stopping;
            }
            // Run without the lock, so window threads can post meanwhile and do not wait for calls
            // to the display.
            for (auto& request : requests) {
                request();
            }
            // Tested after the requests have run, since their posters were told that they would
            // be.
            if (stopping) {
                break;
            }
            bool active = woken || !requests.empty();
            // Xlib reads ahead into its own queue, and events held there do not make the
            // connection readable. The loop therefore asks XPending whatever poll() reported,
            // until nothing is left.
            while (XPending(m_display) > 0) {
                XEvent event{};
                XNextEvent(m_display, &event);
                Handle(event);
                active = true;
            }
            // The push stands on the left so that it runs even if `active` is already true.
            active = PushChangedAreas() || active;
            // Xlib buffers requests; without the flush, drawing could sit in the buffer while the
            // thread sleeps in poll().
            XFlush(m_display);
            // Activity returns the wait to 30 ms at once; quiet passes give 60, 120, 240 and then
            // 480.
            interval = active ? kPushIntervalMilliseconds
                              : std::min(interval * 2, kIdlePushIntervalMilliseconds);
        }
        // Before the mirrors go: a window thread may be blocked in the chooser, waiting for this
        // answer.
        if (m_menu) {
            CloseMenu(0);
        }
        for (const Mirror& mirror : m_mirrors) {
            XDestroyWindow(m_display, mirror.window);
        }
        m_mirrors.clear();
        XSync(m_display, False);
    }

    // Runs on the display thread as the request that Show() posts. It returns an empty string on
    // success and otherwise the reason for the failure.
    std::string CreateMirror(HWND hwnd, const std::string& title) {
        // Showing a window again raises its existing mirror, so a window has at most one.
        if (Mirror* mirror = MirrorOf(hwnd)) {
            XMapRaised(m_display, mirror->window);
            return {};
        }
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
        // The window may have been destroyed between Show() posting the request and this point.
        if (thread == 0 || !window::ReadWindowSurface(hwnd, width, height, pixels)) {
            return "the window is not a live top-level window";
        }
        RECT place{};
        GetWindowRect(hwnd, &place);
        XSetWindowAttributes attributes{};
        // What the display paints by itself in uncovered parts until the next push fills them.
        attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
        attributes.event_mask = kMirrorEvents;
        const ::Window created =
            XCreateWindow(m_display, m_root, place.left, place.top, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, m_depth, InputOutput, m_visual,
                          CWBackPixel | CWEventMask, &attributes);
        if (created == 0) {
            return "the display refuses the window";
        }
        XStoreName(m_display, created, title.c_str());
        // Asks the window manager to send a WM_DELETE_WINDOW message for the close box, so that
        // the program can decide about closing.
        XSetWMProtocols(m_display, created, &m_deleteWindow, 1);
        XMapRaised(m_display, created);
        // `shown` stays empty, so the next PushChangedAreas() sends the whole picture.
        Mirror mirror;
        mirror.hwnd = hwnd;
        mirror.thread = thread;
        mirror.window = created;
        mirror.width = width;
        mirror.height = height;
        m_mirrors.push_back(std::move(mirror));
        return {};
    }

    // The pointer goes into the vector, so it is good only until a mirror is added or erased.
    Mirror* MirrorOf(HWND hwnd) {
        auto found = std::find_if(m_mirrors.begin(), m_mirrors.end(),
                                  [hwnd](const Mirror& m) { return m.hwnd == hwnd; });
        return found == m_mirrors.end() ? nullptr : &*found;
    }
    Mirror* MirrorOf(::Window window) {
        auto found = std::find_if(m_mirrors.begin(), m_mirrors.end(),
                                  [window](const Mirror& m) { return m.window == window; });
        return found == m_mirrors.end() ? nullptr : &*found;
    }

    // Runs on the window's thread, in the order the display delivered it; a window whose
    // thread has no queue gets nothing.
    void ToWindowThread(const Mirror& mirror, std::function<void()> task) {
        m_inputs->Enqueue(mirror.thread, std::move(task));
    }

    void Handle(const XEvent& event) {
        // The menu is tested first, as its window is not among the mirrors.
        if (m_menu && event.xany.window == m_menu->window) {
            HandleMenu(event);
            return;
        }
        // Events may still arrive for a window that has just been destroyed; they match no mirror
        // and are dropped.
        Mirror* mirror = MirrorOf(event.xany.window);
        if (mirror == nullptr) {
            return;
        }
        // The tasks below run later, on another thread, when `event` is gone and `mirror` may be
        // too. They therefore capture plain copies of what they need.
        const HWND hwnd = mirror->hwnd;
        switch (event.type) {
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& button = event.xbutton;
            const bool down = event.type == ButtonPress;
            const unsigned number = button.button;
            const unsigned state = button.state;
            const int x = button.x;
            const int y = button.y;
            ToWindowThread(*mirror, [hwnd, down, number, state, x, y] {
                // Modifiers first, so the button message built next carries the right flags.
                SyncModifiers(state);
                const POINT screen = ScreenPoint(hwnd, x, y);
                if (number == kWheelUpButton || number == kWheelDownButton) {
                    // A notch also sends a release; counting it would scroll twice. One press of
                    // button 4 gives one WHEEL_DELTA, of button 5 one -WHEEL_DELTA.
                    if (down) {
                        window::InjectMouseWheel(
                            number == kWheelUpButton ? WHEEL_DELTA : -WHEEL_DELTA, screen);
                    }
                    return;
                }
                // Buttons above 5 inject nothing apart from the modifier state.
                if (number == kLeftButton || number == kMiddleButton || number == kRightButton) {
                    const window::MouseButton which =
                        number == kLeftButton    ? window::MouseButton::Left
                        : number == kRightButton ? window::MouseButton::Right
                                                 : window::MouseButton::Middle;
                    window::InjectMouseButton(which, down, screen);
                }
            });
            break;
        }
        case MotionNotify: {
            const unsigned state = event.xmotion.state;
            const int x = event.xmotion.x;
            const int y = event.xmotion.y;
            ToWindowThread(*mirror, [hwnd, state, x, y] {
                SyncModifiers(state);
                window::InjectMouseMove(ScreenPoint(hwnd, x, y));
            });
            break;
        }
        case KeyPress:
        case KeyRelease: {
            XKeyEvent key = event.xkey;
            // Index 0 asks for the unshifted symbol, so A and Shift+A give the same virtual key;
            // Shift travels separately. A key without a virtual key gives 0 and is dropped.
            const int virtualKey = VirtualKeyFromKeysym(XLookupKeysym(&key, 0));
            if (virtualKey == 0) {
                break;
            }
            const bool down = event.type == KeyPress;
            const unsigned state = key.state;
            ToWindowThread(*mirror, [virtualKey, down, state] {
                // X reports the modifier state from just before the event, so for Shift itself it
                // does not yet include the change. A modifier's own press or release is therefore
                // injected alone.
                if (!IsModifierKey(virtualKey)) {
                    SyncModifiers(state);
                }
                window::InjectKey(virtualKey, down);
            });
            break;
        }
        case Expose: {
            const XExposeEvent& expose = event.xexpose;
            // X gives a position and a size, RECT exclusive edges: x 10 and width 5 become left 10
            // and right 15.
            const RECT area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
            // Uncovered pixels may equal `shown`, and comparing would then skip them. Recording
            // the area makes the next push send it regardless; several exposures before that push
            // add up.
            mirror->exposed = Union(mirror->exposed, area);
            ToWindowThread(*mirror, [hwnd, area] { InvalidateRect(hwnd, &area, FALSE); });
            break;
        }
        case ConfigureNotify: {
            const XConfigureEvent& configure = event.xconfigure;
            // Plain moves end here, and so does the echo of a resize made by Push(), which has
            // already recorded the new size.
            if (configure.width == mirror->width && configure.height == mirror->height) {
                break;
            }
            mirror->width = configure.width;
            mirror->height = configure.height;
            // Until the task below has run, the surface keeps its old size. This flag tells Push()
            // to wait; without it, Push() would shrink or stretch the display window back to the
            // old size.
            mirror->followingDisplay = true;
            const int width = configure.width;
            const int height = configure.height;
            ToWindowThread(*mirror, [hwnd, width, height] {
                // The headless position is kept, because just the size follows the display.
                RECT place{};
                GetWindowRect(hwnd, &place);
                MoveWindow(hwnd, place.left, place.top, width, height, TRUE);
            });
            break;
        }
        case ClientMessage:
            // The first data word of a protocol message names the protocol. WM_CLOSE is posted, so
            // the window may refuse, and the mirror stays until Push() finds the window gone.
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow) {
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            }
            break;
        case DestroyNotify:
            // Destroyed by another client of the display (the mirrors this thread destroys
            // are forgotten first): the headless window is closed as by its close box.
            if (event.xdestroywindow.window == mirror->window) {
                // The pointer's distance from data() is the element's index. `mirror` must not be
                // used after the erase; `hwnd` was copied earlier.
                m_mirrors.erase(m_mirrors.begin() + (mirror - m_mirrors.data()));
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            }
            break;
        default:
            break;
        }
    }

    // Whether any pixels were pushed or a mirror went.
    bool PushChangedAreas() {
        bool changed = false;
        for (auto it = m_mirrors.begin(); it != m_mirrors.end();) {
            if (Push(*it, changed)) {
                ++it;
            } else {
                // Forgotten in the same step, so the DestroyNotify that follows finds no mirror
                // and posts no WM_CLOSE.
                XDestroyWindow(m_display, it->window);
                it = m_mirrors.erase(it);
                changed = true;
            }
        }
        return changed;
    }

    // False once the headless window is gone; `changed` is set when pixels were pushed.
    bool Push(Mirror& mirror, bool& changed) {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        // Copies the pixels out, so the comparison and the push work on a picture that does not
        // change under them.
        if (!window::ReadWindowSurface(mirror.hwnd, width, height, pixels)) {
            return false;
        }
        if (width != mirror.width || height != mirror.height) {
            if (mirror.followingDisplay) {
                // `shown` and `exposed` are left as they are, so the exposed areas are still
                // pushed once the sizes agree.
                return true; // the window's thread has yet to take the display's size
            }
            // The program resized its window, so the display window follows. Recording the size
            // here keeps the resulting ConfigureNotify from coming back as a user's resize.
            XResizeWindow(m_display, mirror.window, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
            mirror.width = width;
            mirror.height = height;
            mirror.shown.clear();
        }
        mirror.followingDisplay = false;
        RECT area = Union(ChangedArea(mirror.shown, pixels, width, height), mirror.exposed);
        // An exposed area can date from a larger size. With width 100, an exposure from 120 to 140
        // becomes left 120 and right 100, which IsEmpty() rejects, so nothing outside the pixels
        // is read.
        area = {std::max(area.left, LONG{0}), std::max(area.top, LONG{0}),
                std::min(area.right, static_cast<LONG>(width)),
                std::min(area.bottom, static_cast<LONG>(height))};
        if (!IsEmpty(area)) {
            PutPixels(mirror.window, pixels, width, height, area);
            changed = true;
        }
        // Moved only after PutPixels() has read the pixels.
        mirror.shown = std::move(pixels);
        mirror.exposed = {0, 0, 0, 0};
        return true;
    }

    // Sends `area` of the surface to the window. The XImage is a header on the stack that borrows
    // the vector's memory, so it must not go to XDestroyImage, which would free that memory.
    void PutPixels(::Window target, std::vector<uint32_t>& pixels, int width, int height,
                   const RECT& area) {
        XImage image{};
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(pixels.data());
        image.byte_order = LSBFirst; // the surface's 0x00RRGGBB words in this machine's order
        image.bitmap_unit = kPixelBits;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = kPixelBits;
        image.depth = m_depth;
        image.bytes_per_line = width * static_cast<int>(sizeof(uint32_t));
        image.bits_per_pixel = kPixelBits;
        image.red_mask = kRedMask;
        image.green_mask = kGreenMask;
        image.blue_mask = kBlueMask;
        // Checks the fields and fills in the function table that Xlib uses on an image; zero means
        // that they do not fit together.
        if (XInitImage(&image) == 0) {
            return;
        }
        // Source and target offsets are equal because the image covers the whole window. The area
        // {3, 2, 6, 5} sends 3 by 3 pixels from (3, 2) to (3, 2).
        XPutImage(m_display, target, m_gc, &image, area.left, area.top, area.left, area.top,
                  static_cast<unsigned>(area.right - area.left),
                  static_cast<unsigned>(area.bottom - area.top));
    }

    // Measures the same narrowed text that DrawMenu() draws. Without a font, ten characters count
    // as 60 pixels.
    int TextWidth(const MenuItem& item) const {
        const std::string text = Narrow(item.text);
        if (m_font == nullptr) {
            return static_cast<int>(text.size()) * kFallbackCharWidth;
        }
        return XTextWidth(m_font, text.c_str(), static_cast<int>(text.size()));
    }

    void OpenMenu(const std::shared_ptr<MenuSession>& session, const MenuRequest& request) {
        // One menu at a time: the earlier one is closed with 0, which releases its waiting caller.
        if (m_menu) {
            CloseMenu(0);
        }
        // The owner may be a child window, but mirrors exist for top-level windows, hence the root
        // ancestor.
        Mirror* mirror = MirrorOf(GetAncestor(request.owner, GA_ROOT));
        if (mirror == nullptr) {
            session->Answer(0); // a window that is not on the display
            return;
        }
        RECT place{};
        GetWindowRect(mirror->hwnd, &place);
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        // The window manager may have put the mirror somewhere other than the headless position,
        // so its real place on the display is asked for.
        XTranslateCoordinates(m_display, mirror->window, m_root, 0, 0, &rootX, &rootY, &child);
        session->items = request.items;
        session->layout =
            LayOutMenu(session->items, [this](const MenuItem& item) { return TextWidth(item); });
        XSetWindowAttributes attributes{};
        // Keeps the window manager from framing or moving the menu.
        attributes.override_redirect = True;
        attributes.background_pixel = kMenuBackground;
        attributes.border_pixel = kMenuBorder;
        attributes.event_mask = kMenuEvents;
        // The menu keeps its offset from the window: with the headless window at (100, 100), a
        // request at (130, 150) and the mirror at (400, 300), it opens at (430, 350).
        session->window = XCreateWindow(
            m_display, m_root, rootX + (request.screen.x - place.left),
            rootY + (request.screen.y - place.top), static_cast<unsigned>(session->layout.width),
            static_cast<unsigned>(session->layout.height), kMenuBorderWidth, m_depth, InputOutput,
            m_visual, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
        if (session->window == 0) {
            session->Answer(0);
            return;
        }
        XMapRaised(m_display, session->window);
        // With owner_events False, pointer events come to the menu window in its own coordinates
        // even when the pointer is elsewhere. That is how a press outside reaches HandleMenu() and
        // dismisses the menu.
        XGrabPointer(m_display, session->window, False,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, 0, 0, CurrentTime);
        // The window manager gives an override-redirect window no focus, so the grab is what
        // brings Escape and Return here.
        XGrabKeyboard(m_display, session->window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        // From here on Handle() passes the window's events to HandleMenu(); the first Expose draws
        // the menu.
        m_menu = session;
    }

    // Needs an open menu, and answers its chooser with `id`, where 0 means no choice. Afterwards
    // m_menu is empty, so late events for the destroyed window are dropped in Handle().
    void CloseMenu(UINT id) {
        XUngrabPointer(m_display, CurrentTime);
        XUngrabKeyboard(m_display, CurrentTime);
        XDestroyWindow(m_display, m_menu->window);
        // The menu is off the display before the chooser's caller goes on.
        XSync(m_display, False);
        m_menu->Answer(id);
        m_menu.reset();
    }

    // Redraws the whole menu, background first, which also wipes the previous highlight.
    void DrawMenu() {
        const MenuSession& menu = *m_menu;
        XSetForeground(m_display, m_gc, kMenuBackground);
        XFillRectangle(m_display, menu.window, m_gc, 0, 0, static_cast<unsigned>(menu.layout.width),
                       static_cast<unsigned>(menu.layout.height));
        for (size_t i = 0; i < menu.items.size(); ++i) {
            const MenuItem& item = menu.items[i];
            const int top = menu.layout.tops[i];
            // A separator is a line at half its height and has no text, so the rest of the loop is
            // skipped.
            if ((item.flags & MF_SEPARATOR) != 0) {
                XSetForeground(m_display, m_gc, kMenuGreyText);
                XDrawLine(m_display, menu.window, m_gc, kMenuMargin, top + kSeparatorHeight / 2,
                          menu.layout.width - kMenuMargin, top + kSeparatorHeight / 2);
                continue;
            }
            // A greyed item under the pointer is not highlighted.
            const bool hot = static_cast<int>(i) == menu.hot && IsChoosable(item);
            if (hot) {
                XSetForeground(m_display, m_gc, kMenuHotBackground);
                XFillRectangle(m_display, menu.window, m_gc, kMenuMargin, top,
                               static_cast<unsigned>(menu.layout.width - 2 * kMenuMargin),
                               kItemHeight);
            }
            XSetForeground(m_display, m_gc,
                           hot                 ? kMenuHotText
                           : IsChoosable(item) ? kMenuText
                                               : kMenuGreyText);
            const std::string text = Narrow(item.text);
            XDrawString(m_display, menu.window, m_gc, kMenuMargin + kTextIndent,
                        top + kTextBaseline, text.c_str(), static_cast<int>(text.size()));
        }
    }

    void HandleMenu(const XEvent& event) {
        MenuSession& menu = *m_menu;
        // The coordinates start inside the border, so a press on the one-pixel border counts as
        // outside.
        const auto inside = [&menu](int x, int y) {
            return x >= 0 && y >= 0 && x < menu.layout.width && y < menu.layout.height;
        };
        switch (event.type) {
        case Expose:
            // One exposure may arrive as several events; `count` tells how many follow, and
            // drawing once at the last is enough.
            if (event.xexpose.count == 0) {
                DrawMenu();
            }
            break;
        case MotionNotify: {
            const int hot = MenuItemAt(menu.layout, menu.items, event.xmotion.x, event.xmotion.y);
            // Redrawn just when the item changes, not for each movement within it.
            if (hot != menu.hot) {
                menu.hot = hot;
                DrawMenu();
            }
            break;
        }
        case ButtonPress:
            // A press anywhere else dismisses the menu, as on every desktop.
            if (!inside(event.xbutton.x, event.xbutton.y)) {
                CloseMenu(0);
            }
            break;
        case ButtonRelease: {
            const int at = MenuItemAt(menu.layout, menu.items, event.xbutton.x, event.xbutton.y);
            // A release over no choosable item leaves the menu open, so letting go of the button
            // that opened it does not close it.
            if (at >= 0 && IsChoosable(menu.items[static_cast<size_t>(at)])) {
                // The id is passed by value. CloseMenu() resets m_menu, so `menu` must not be used
                // after the call.
                CloseMenu(menu.items[static_cast<size_t>(at)].id);
            }
            break;
        }
        case KeyPress: {
            XKeyEvent key = event.xkey;
            const KeySym symbol = XLookupKeysym(&key, 0);
            if (symbol == XK_Escape) {
                CloseMenu(0);
            } else if (symbol == XK_Return && menu.hot >= 0 &&
                       IsChoosable(menu.items[static_cast<size_t>(menu.hot)])) {
                CloseMenu(menu.items[static_cast<size_t>(menu.hot)].id);
            }
            break;
        }
        default:
            break;
        }
    }

    Display* m_display;
    int m_depth;
    Visual* m_visual;
    ::Window m_root;
    Atom m_deleteWindow;
    XFontStruct* m_font;
    GC m_gc = nullptr;
    // Shared so that a chooser call in progress can keep the queue alive beyond this object.
    std::shared_ptr<RequestQueue> m_queue;
    std::shared_ptr<InputRelay> m_inputs = std::make_shared<InputRelay>();
    std::thread m_thread;
    // Owned by the display thread.
    std::vector<Mirror> m_mirrors;
    // Empty while no menu is open.
    std::shared_ptr<MenuSession> m_menu;
};

// Whether the display shows 24-bit true colour from 32-bit pixels, as the surfaces hold them.
bool ShowsSurfacePixels(Display* display, int depth, const Visual* visual) {
    // PutPixels() hands over the surface's words as they are, so depth and all three masks must
    // match exactly.
    if (visual->c_class != TrueColor || depth != kTrueColourDepth || visual->red_mask != kRedMask ||
        visual->green_mask != kGreenMask || visual->blue_mask != kBlueMask) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool fits = false;
    for (int i = 0; i < count; ++i) {
        // Depth 24 may be stored in 24 or in 32 bits per pixel; only 32 matches the surface's
        // words.
        if (formats[i].depth == depth) {
            fits = formats[i].bits_per_pixel == kPixelBits;
        }
    }
    if (formats != nullptr) {
        XFree(formats);
    }
    return fits;
}

} // namespace
} // namespace platform::x11

// Opens the display and returns a back-end for it, or null with the cause in `reason` if that is
// given. Nothing here keeps the pointer, so the caller owns it; deleting it ends the display
// thread and closes the connection. C linkage and default visibility export the function under its
// plain name.
extern "C" __attribute__((visibility("default"))) platform::window::DisplayBackend*
CartavionCreateDisplayBackend(const char* displayName, std::string* reason) {
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        if (reason != nullptr) {
            *reason = std::string("the display ") + displayName + " cannot be reached";
        }
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    // Checked before the back-end exists, so on refusal the connection is still this function's to
    // close.
    if (!platform::x11::ShowsSurfacePixels(display, depth, visual)) {
        XCloseDisplay(display);
        if (reason != nullptr) {
            *reason = "the display does not show 24-bit true colour";
        }
        return nullptr;
    }
    // The handler applies to the whole process, not to this connection. It is set before the
    // constructor sends its first requests.
    XSetErrorHandler(&platform::x11::IgnoreXError);
    return new platform::x11::X11Backend(display, depth, visual);
}
