/*
 * Holds one Xlib connection through which a test looks up windows, sends them made-up events and
 * copies their pixels. The two Find methods share one search over the root's children, and the
 * Send methods fill an event and pass it to one private sender. Apart from Connected and Get, the
 * methods use the connection unchecked, so a test asks Connected first. Sending does not wait for
 * the other client to react; the test has to wait for the effect itself.
 */
#pragma once
// A test's own connection to an X display: it finds the windows another client shows, sends
// them input as the server would deliver it, and reads their pixels back. Header-only, so
// that only the tests that include it link libX11. Include it after every other header: Xlib
// defines macros such as None, Bool and Status.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

class X11TestClient {
public:
    explicit X11TestClient(const std::string& name) : m_display(XOpenDisplay(name.c_str())) {}
    // A copy would close the same connection a second time.
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;
    ~X11TestClient() {
        // The pointer is null when the display could not be opened, and XCloseDisplay must not be
        // given that.
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    bool Connected() const { return m_display != nullptr; }
    ::Display* Get() const { return m_display; }

    // The viewable top-level window with this title, 0 when there is none.
    ::Window FindByTitle(const std::string& title) const {
        // The title must match exactly. Only direct children of the root are compared, so a window
        // that a window manager has put inside a frame is not considered.
        return FindTopLevel([this, &title](::Window window, const XWindowAttributes&) {
            char* name = nullptr;
            const bool same =
                XFetchName(m_display, window, &name) != 0 && name != nullptr && title == name;
            if (name != nullptr) {
                XFree(name);
            }
            return same;
        });
    }
    // The viewable override-redirect window (a popup menu), 0 when there is none.
    ::Window FindOverrideRedirect() const {
        // With several popups open this gives the lowest in the stacking order, as the search
        // starts at the bottom.
        return FindTopLevel([](::Window, const XWindowAttributes& attributes) {
            return attributes.override_redirect != 0;
        });
    }

    // x and y count from the window's top left corner. In X, state holds the modifiers and buttons
    // as they were just before the event, so a release normally carries the mask of its own
    // button.
    void SendButton(::Window window, unsigned button, bool press, int x, int y,
                    unsigned state = 0) const {
        XEvent event{};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(m_display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.state = state;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        Send(window, event);
    }
    // For a drag, state has to carry the mask of the held button, such as Button1Mask.
    void SendMotion(::Window window, int x, int y, unsigned state = 0) const {
        XEvent event{};
        event.xmotion.type = MotionNotify;
        event.xmotion.window = window;
        event.xmotion.root = DefaultRootWindow(m_display);
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.state = state;
        event.xmotion.same_screen = True;
        Send(window, event);
    }
    void SendKey(::Window window, KeySym symbol, bool press, unsigned state = 0) const {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(m_display);
        // The keycode names a key, not a character: "a" and "A" usually give the same one, and
        // ShiftMask in state makes the difference. A symbol that no key carries gives 0.
        event.xkey.keycode = XKeysymToKeycode(m_display, symbol);
        event.xkey.state = state;
        event.xkey.same_screen = True;
        Send(window, event);
    }
    // Asks the client to repaint the rectangle; the window's present pixels are not cleared by it.
    void SendExpose(::Window window, int x, int y, int width, int height) const {
        XEvent event{};
        event.xexpose.type = Expose;
        event.xexpose.window = window;
        event.xexpose.x = x;
        event.xexpose.y = y;
        event.xexpose.width = width;
        event.xexpose.height = height;
        Send(window, event);
    }
    // Only tells the client a size. The window itself is not resized, so ReadImage still reads its
    // real size.
    void SendConfigure(::Window window, int width, int height) const {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        event.xconfigure.width = width;
        event.xconfigure.height = height;
        Send(window, event);
    }

    // What the window manager sends when the user closes a window.
    void SendClose(::Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // With False the atom is created when the server does not know it yet.
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = kAtomFormat;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // The client decides what to do with the request; the server does not destroy the window
        // for it.
        Send(window, event);
    }

    // The window's pixels as 0x00RRGGBB rows, top row first.
    bool ReadImage(::Window window, int& width, int& height, std::vector<uint32_t>& pixels) const {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0) {
            return false;
        }
        width = attributes.width;
        height = attributes.height;
        // XGetImage needs a viewable window that lies wholly on the screen; otherwise the server
        // answers with an error, which by default ends the program.
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Row-major: in a window 100 pixels wide, the pixel at x 5, y 2 is element 205.
                // The mask drops what a 32-bit visual holds above the colour.
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)] =
                    static_cast<uint32_t>(XGetPixel(image, x, y) & kRgbMask);
            }
        }
        // Frees the pixel data along with the image structure.
        XDestroyImage(image);
        return true;
    }

private:
    static constexpr unsigned long kRgbMask = 0xFFFFFF;
    static constexpr int kAtomFormat = 32;

    void Send(::Window window, XEvent& event) const {
        // An empty event mask delivers the event to the client that created the window.
        XSendEvent(m_display, window, False, 0, &event);
        // XSendEvent only puts the request in the output buffer, where it could stay while the
        // test waits for its effect.
        XFlush(m_display);
    }

    template <class Match>::Window FindTopLevel(Match match) const {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        // Lets the server finish the requests sent so far, so that the window tree reflects them.
        XSync(m_display, False);
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children,
                       &count) == 0) {
            return 0;
        }
        // XQueryTree lists children from bottom to top, and the loop stops at the first match.
        // Attributes are fetched first because unmapped windows never reach match.
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && match(children[i], attributes)) {
                found = children[i];
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    ::Display* m_display;
};

} // namespace fixtures
