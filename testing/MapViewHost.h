#pragma once
// The map-view host harness: does for a test what a host program does for a map view, and
// drives the view as a user would.
//
// The constructor
//   - sets the platform context flag as the kernel module's process attach does, so that the
//     map data caches made from then on lock (restored by the destructor);
//   - makes a per-test folder and points the registry stand-in at <folder>/registry
//     (CARTAVION_REGISTRY_DIR, restored by the destructor);
//   - fills the registry: the root folder value (the default value of
//     HKEY_LOCAL_MACHINE\SOFTWARE\Nord&Vale\Cartavion\5.00.000\RootDirectory) names the
//     per-test folder, <folder>/maps is created as the map folder, and the test's own values
//     follow;
//   - registers the class factories the test names (kernel classes and test doubles alike),
//     revoked by the destructor;
//   - switches the tick clock to a test clock (unless told not to) and creates a visible
//     top-level window of 800 x 600 pixels on the calling thread.
// Attach hands the window to the test's step that creates the view and attaches it (the
// harness knows no view class). The destructor destroys the window and, when the test
// failed, writes the window's surface as a PNG artefact first.
//
// The harness knows no test framework: the running test's name and whether it failed come
// from the program's MapViewHostTestHook (the test programs' GoogleTest glue in
// testing/gtest sets it). A program without one, such as a benchmark, names its artefact
// "harness" and never counts as failed.
//
// Input helpers take client coordinates of the host window and inject exactly what a
// display delivers (platform::window::Inject...), then pump until idle. Everything runs on
// the thread that made the harness; one harness at a time.

#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/sync/Clock.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct HostRegistryValue {
    HKEY root;           // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER ...
    std::u16string key;  // below the root
    std::u16string name; // empty for the default value
    std::u16string text; // written as REG_SZ
};

struct HostClass {
    CLSID clsid;
    IUnknown* factory; // the harness holds a reference while registered
};

struct MapViewHostOptions {
    std::vector<HostRegistryValue> registry;
    std::vector<HostClass> classes;
    int width = 800;
    int height = 600;
    bool testClock = true;
    // Where failure artefacts go: the setting CARTAVION_TEST_ARTEFACTS, else
    // <temporary folder>/cartavion-artefacts.
    std::string artefactFolder;
    // Whether the test failed; the program's hook's answer unless replaced.
    std::function<bool()> failed;
};

// What the harness asks of the program that runs it: the running test's name (the artefact's
// file name, empty outside a test) and whether the running test has failed. Either may be
// empty. Set once, before the first harness is made.
struct MapViewHostTestHook {
    std::function<std::string()> testName;
    std::function<bool()> failed;
};
void SetMapViewHostTestHook(MapViewHostTestHook hook);

class MapViewHost {
public:
    explicit MapViewHost(MapViewHostOptions options = {});
    ~MapViewHost();
    MapViewHost(const MapViewHost&) = delete;
    MapViewHost& operator=(const MapViewHost&) = delete;

    HWND Window() const { return m_window; }
    const std::string& Folder() const { return m_folder; }
    std::string MapFolder() const { return m_folder + "/maps"; }
    // The test clock; throws std::logic_error when the harness runs on real time.
    platform::sync::TestClock& Clock();

    // Runs the test's step that creates the view and attaches it to the window, then pumps.
    void Attach(const std::function<void(HWND)>& createAndAttach);

    // Mouse, at client coordinates of the host window.
    void Move(POINT client);
    void Press(POINT client,
               platform::window::MouseButton button = platform::window::MouseButton::Left);
    void Release(POINT client,
                 platform::window::MouseButton button = platform::window::MouseButton::Left);
    void Click(POINT client,
               platform::window::MouseButton button = platform::window::MouseButton::Left);
    // Press at `from`, `steps` moves along the line to `to`, release there.
    void Drag(POINT from, POINT to, int steps = 4);
    // Notches of the wheel: positive away from the user (+120 each), negative towards.
    void Wheel(POINT client, int notches);

    // Keys. Hold keeps a key down (Shift, Ctrl, Alt ...) until the returned object goes.
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    void Key(int virtualKey);
    class HeldKey {
    public:
        HeldKey(MapViewHost& host, int virtualKey);
        ~HeldKey();
        HeldKey(const HeldKey&) = delete;
        HeldKey& operator=(const HeldKey&) = delete;

    private:
        MapViewHost& m_host;
        int m_key;
    };
    [[nodiscard]] HeldKey Hold(int virtualKey) { return HeldKey(*this, virtualKey); }

    // Dispatches messages until none is queued, no paint is pending and no timer is due at
    // the clock's current time. False (after `limit` messages) when that never happens, such
    // as for a window that never validates what it must paint.
    bool PumpUntilIdle(int limit = 100000);

    // Writes the window's surface as a PNG file; the path written, or empty on failure.
    std::string WriteSurfacePng(const std::string& path) const;
    // The artefact file a failing test leaves: <artefact folder>/<test name>.png, the name as
    // the hook gives it ("harness" without one) with "/" made "_".
    std::string ArtefactPath() const;

private:
    POINT ToScreen(POINT client) const;
    // What the constructor does after making the folder, and what undoes it (also when the
    // constructor fails part way).
    void Start();
    void Stop();

    MapViewHostOptions m_options;
    std::string m_folder;
    std::optional<std::string> m_previousRegistryDir;
    uint8_t m_previousContext = 0; // the platform context flag before the harness set it
    std::unique_ptr<platform::sync::TestClock> m_clock;
    std::vector<DWORD> m_cookies;
    HWND m_window = nullptr;
};

} // namespace fixtures
