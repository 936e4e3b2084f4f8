#pragma once
// Showing headless top-level windows on a desktop display.
//
// Windows stay headless (platform/window) unless a host asks for one to be shown. Then, when
// DISPLAY names a reachable X display, the display back-end library (libplatformx11.so beside
// this library) is loaded once per process: it mirrors the window into a window of the
// display, pushes the pixels that paints change, turns the display's input into the messages
// the headless layer posts for injected input, and answers popup menus with menus drawn on
// the display. Headless processes never load it, so they need neither Xlib nor a server.

#include "platform/window/Window.h"

#include <string>

namespace platform::window {

// What the back-end library hands the platform: one object per display connection.
class DisplayBackend {
public:
    DisplayBackend() = default;
    DisplayBackend(const DisplayBackend&) = delete;
    DisplayBackend& operator=(const DisplayBackend&) = delete;
    virtual ~DisplayBackend() = default;
    // Mirrors the top-level window into a window of the display and maps it. False, with the
    // reason, when the display cannot show it.
    virtual bool Show(HWND topLevel, std::string& reason) = 0;
};

// The library's one export: a back-end connected to the named display, or null with the
// reason when the display cannot be reached or cannot show this system's pixels.
using CreateDisplayBackendFunction = DisplayBackend* (*)(const char* displayName,
                                                         std::string* reason);
inline constexpr const char* kCreateDisplayBackendSymbol = "CartavionCreateDisplayBackend";
// Found beside the platform library (see platform/dynlib's naming rules).
inline constexpr const char16_t* kDisplayBackendModule = u"platformx11";

// Shows a top-level window (or the top-level window that holds `hwnd`) on the display that
// DISPLAY names. False, with the reason, when DISPLAY is unset or empty, the back-end cannot
// be loaded, the display cannot be reached, or it refuses the window; the window then stays
// headless and works as before.
bool ShowOnDisplay(HWND hwnd, std::string* reason = nullptr);

// Whether this process has loaded the back-end library.
bool DisplayBackendLoaded();

// Disconnects from the display: mirrored windows vanish from it and stay headless. The
// library stays loaded; a later ShowOnDisplay connects again.
void CloseDisplay();

} // namespace platform::window
