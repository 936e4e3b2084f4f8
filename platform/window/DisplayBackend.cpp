// Loading the display back-end on demand and keeping one connection per process.

#include "platform/window/DisplayBackend.h"

#include "platform/base/Environment.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <memory>
#include <mutex>
#include <optional>

namespace platform::window {
namespace {

// The library and the connection live separately. `library` is kept once loaded, while `backend`
// comes and goes with CloseDisplay and is null whenever there is no connection.
struct DisplayState {
    std::mutex mutex;
    HMODULE library = nullptr;               // loaded once, never freed: its thread may run
    std::unique_ptr<DisplayBackend> backend; // guarded by mutex
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

void SetReason(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
}

} // namespace

// The window and DISPLAY are checked first, so a process without a display returns before the
// library is loaded. The lock then spans loading, connecting and Show: concurrent callers share
// one connection, and CloseDisplay cannot take the back-end away in the middle of a Show. `reason`
// is written only on failure.
bool ShowOnDisplay(HWND hwnd, std::string* reason) {
    HWND topLevel = GetAncestor(hwnd, GA_ROOT);
    if (topLevel == nullptr) {
        SetReason(reason, "no such window");
        return false;
    }
    const std::optional<std::string> display = platform::base::ReadSetting("DISPLAY");
    if (!display) {
        SetReason(reason, "no display (DISPLAY is not set)");
        return false;
    }
    DisplayState& state = State();
    std::unique_lock lock(state.mutex);
    if (!state.backend) {
        // Still set after a failed connection or a CloseDisplay, so a later call skips the load
        // and only tries to connect again.
        if (state.library == nullptr) {
            state.library = LoadLibraryW(kDisplayBackendModule);
            if (state.library == nullptr) {
                SetReason(reason, "the display back-end library cannot be loaded");
                return false;
            }
        }
        auto create = reinterpret_cast<CreateDisplayBackendFunction>(
            GetProcAddress(state.library, kCreateDisplayBackendSymbol));
        if (create == nullptr) {
            SetReason(reason, "the display back-end library has no entry point");
            return false;
        }
        std::string why;
        state.backend.reset(create(display->c_str(), &why));
        if (!state.backend) {
            SetReason(reason, why);
            return false;
        }
    }
    std::string why;
    const bool shown = state.backend->Show(topLevel, why);
    if (!shown) {
        SetReason(reason, why);
    }
    return shown;
}

// Stays true after CloseDisplay, which drops the connection but not the library.
bool DisplayBackendLoaded() {
    DisplayState& state = State();
    std::lock_guard lock(state.mutex);
    return state.library != nullptr;
}

void CloseDisplay() {
    std::unique_ptr<DisplayBackend> closing;
    {
        DisplayState& state = State();
        std::lock_guard lock(state.mutex);
        // Leaves the shared pointer null, so the next ShowOnDisplay connects afresh and a second
        // CloseDisplay has nothing to destroy.
        closing = std::move(state.backend);
    }
    // Destroyed outside the lock: the back-end's thread may be inside ShowOnDisplay's callers.
    closing.reset();
}

} // namespace platform::window
