/*
 * Sets up a throwaway environment around one real window, plays user input into it and takes it
 * all down again. The constructor makes the folder and redirects the registry setting before Start
 * writes values, registers classes and creates the window; Stop undoes this from the destructor
 * and after a failed Start alike. Input helpers turn client points into screen points where
 * needed, inject the event and pump, so its messages are handled before the next event goes in.
 * The hook set by SetMapViewHostTestHook is shared by the whole program.
 */
#include "testing/MapViewHost.h"

#include "platform/base/Environment.h"
#include "platform/base/ProcessContext.h"
#include "testing/writers/PngWriter.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace fixtures {
namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kHostClass = u"CartavionMapViewHost";
constexpr const char16_t* kRootDirectoryKey =
    u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory";
constexpr const char* kRegistryDirSetting = "CARTAVION_REGISTRY_DIR";
constexpr const char* kArtefactSetting = "CARTAVION_TEST_ARTEFACTS";
constexpr int kWheelNotch = WHEEL_DELTA;

// DefWindowProcW validates the window on WM_PAINT. A handler that swallowed that message without
// validating would keep PumpUntilIdle busy up to its limit.
LRESULT HostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The class stays registered after a harness is gone, so a later one finds it here and returns;
// registering the same name twice would fail.
void RegisterHostClass() {
    WNDCLASSW existing;
    if (GetClassInfoW(nullptr, kHostClass, &existing)) {
        return;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostProcedure;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    if (!RegisterClassW(&wc)) {
        throw std::runtime_error("the host window class cannot be registered");
    }
}

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // temporary folders are ASCII
}

void SetText(HKEY root, const std::u16string& key, const std::u16string& name,
             const std::u16string& text) {
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("the host cannot write the registry");
    }
    // An empty name becomes null, which addresses the key's default value. The size is in bytes
    // and includes the terminating null: "abc" gives (3 + 1) * 2 = 8.
    const LONG result = RegSetValueExW(opened, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    // Closed before the result is checked, so the throw below does not leak the key.
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        throw std::runtime_error("the host cannot write the registry");
    }
}

// A function-local static is made on the first call, so the hook can be set even from another
// file's static initialiser.
MapViewHostTestHook& Hook() {
    static MapViewHostTestHook hook;
    return hook;
}

std::string TestName() {
    std::string name = Hook().testName ? Hook().testName() : std::string();
    if (name.empty()) {
        return "harness";
    }
    // A slash would turn part of the name into a folder in ArtefactPath: "Suite/Case/0" becomes
    // "Suite_Case_0".
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

} // namespace

void SetMapViewHostTestHook(MapViewHostTestHook hook) {
    Hook() = std::move(hook);
}

MapViewHost::MapViewHost(MapViewHostOptions options) : m_options(std::move(options)) {
    std::string pattern = (fs::temp_directory_path() / "map-view-host-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the pattern holds the real
    // folder afterwards.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("the host cannot make its folder");
    }
    m_folder = pattern;
    fs::create_directories(m_folder + "/registry");
    fs::create_directories(MapFolder());
    // Read before it is overwritten. A setting that was absent stays nullopt, which tells Stop to
    // clear it rather than set it to an empty text.
    m_previousRegistryDir = platform::base::ReadEnvironment(kRegistryDirSetting);
    platform::base::SetEnvironment(kRegistryDirSetting, m_folder + "/registry");
    try {
        Start();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so whatever Start
        // managed to do is undone here.
        Stop();
        throw;
    }
}

void MapViewHost::Start() {
    // The kernel's process attach sets the platform context before any of its objects exist:
    // the map data caches lock, as the view's paint thread and the host's thread share them.
    m_previousContext = platform::base::GetContextFlag();
    platform::base::SetContextFlag(1);
    SetText(HKEY_LOCAL_MACHINE, kRootDirectoryKey, u"", Utf16(m_folder));
    // Written after the root folder value, so a test's entry with the same key and name replaces
    // it.
    for (const HostRegistryValue& value : m_options.registry) {
        SetText(value.root, value.key, value.name, value.text);
    }
    for (const HostClass& cls : m_options.classes) {
        DWORD cookie = 0;
        if (FAILED(CoRegisterClassObject(cls.clsid, cls.factory, CLSCTX_INPROC_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie))) {
            throw std::runtime_error("the host cannot register a class");
        }
        // Kept only once registration succeeded, so when a later class fails Stop revokes just the
        // ones before it.
        m_cookies.push_back(cookie);
    }
    if (m_options.testClock) {
        m_clock = std::make_unique<platform::sync::TestClock>();
    }
    platform::window::ResetInputState();
    RegisterHostClass();
    m_window =
        CreateWindowExW(0, kHostClass, u"Map view host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        m_options.width, m_options.height, nullptr, nullptr, nullptr, nullptr);
    if (!m_window) {
        throw std::runtime_error("the host window cannot be created");
    }
    PumpUntilIdle();
}

MapViewHost::~MapViewHost() {
    const bool failed = m_options.failed ? m_options.failed()
                        : Hook().failed  ? Hook().failed()
                                         : false;
    // The picture has to be taken before Stop destroys the window. The test may have destroyed it
    // already, in which case there is nothing to save.
    if (failed && IsWindow(m_window)) {
        const std::string path = ArtefactPath();
        std::error_code ignored;
        fs::create_directories(fs::path(path).parent_path(), ignored);
        if (!WriteSurfacePng(path).empty()) {
            std::fprintf(stderr, "map view host: the window's picture is in %s\n", path.c_str());
        }
    }
    Stop();
}

// May follow a Start that broke off anywhere, so each step accepts what was not reached: a null
// window, no cookies, no clock.
void MapViewHost::Stop() {
    if (m_window && IsWindow(m_window)) {
        DestroyWindow(m_window);
    }
    // Handles what the destroyed window left in the queue while the class factories and the test
    // clock are still in place.
    PumpUntilIdle();
    platform::window::ResetInputState();
    for (DWORD cookie : m_cookies) {
        CoRevokeClassObject(cookie);
    }
    m_clock.reset();
    platform::base::SetContextFlag(m_previousContext);
    if (m_previousRegistryDir) {
        platform::base::SetEnvironment(kRegistryDirSetting, *m_previousRegistryDir);
    } else {
        platform::base::ClearEnvironment(kRegistryDirSetting);
    }
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which matters in a destructor and
    // in the constructor's catch block.
    fs::remove_all(m_folder, ignored);
}

platform::sync::TestClock& MapViewHost::Clock() {
    if (!m_clock) {
        throw std::logic_error("the host runs on real time");
    }
    return *m_clock;
}

void MapViewHost::Attach(const std::function<void(HWND)>& createAndAttach) {
    createAndAttach(m_window);
    PumpUntilIdle();
}

POINT MapViewHost::ToScreen(POINT client) const {
    ClientToScreen(m_window, &client);
    return client;
}

void MapViewHost::Move(POINT client) {
    platform::window::InjectMouseMove(ToScreen(client));
    PumpUntilIdle();
}

void MapViewHost::Press(POINT client, platform::window::MouseButton button) {
    platform::window::InjectMouseButton(button, true, ToScreen(client));
    PumpUntilIdle();
}

void MapViewHost::Release(POINT client, platform::window::MouseButton button) {
    platform::window::InjectMouseButton(button, false, ToScreen(client));
    PumpUntilIdle();
}

void MapViewHost::Click(POINT client, platform::window::MouseButton button) {
    Press(client, button);
    Release(client, button);
}

// A step count below 1 counts as 1, so at least one move lies between press and release. The first
// Move brings the pointer to the start with the button still up.
void MapViewHost::Drag(POINT from, POINT to, int steps) {
    steps = std::max(steps, 1);
    Move(from);
    Press(from);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding from adding up and lands the last step
        // exactly on the target. From (10,10) to (50,30) in 4 steps gives (20,15), (30,20),
        // (40,25), (50,30).
        Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    Release(to);
}

void MapViewHost::Wheel(POINT client, int notches) {
    // Two notches away from the user give 240, one towards the user gives -120.
    platform::window::InjectMouseWheel(notches * kWheelNotch, ToScreen(client));
    PumpUntilIdle();
}

void MapViewHost::KeyDown(int virtualKey) {
    platform::window::InjectKey(virtualKey, true);
    PumpUntilIdle();
}

void MapViewHost::KeyUp(int virtualKey) {
    platform::window::InjectKey(virtualKey, false);
    PumpUntilIdle();
}

void MapViewHost::Key(int virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

// Keeps a reference to the host, so the held key must be gone before the host is.
MapViewHost::HeldKey::HeldKey(MapViewHost& host, int virtualKey) : m_host(host), m_key(virtualKey) {
    m_host.KeyDown(m_key);
}

MapViewHost::HeldKey::~HeldKey() {
    m_host.KeyUp(m_key);
}

// PeekMessageW returns at once on an empty queue, where GetMessageW would block. The null window
// filter also takes messages for child windows, such as a view's. True needs one peek that finds
// nothing, so three queued messages need a limit of at least 4.
bool MapViewHost::PumpUntilIdle(int limit) {
    MSG msg;
    for (int taken = 0; taken < limit; ++taken) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            return true;
        }
        DispatchMessageW(&msg);
    }
    return false;
}

std::string MapViewHost::WriteSurfacePng(const std::string& path) const {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // The writer runs only when the surface could be read, so a failed read leaves no file.
    if (!platform::window::ReadWindowSurface(m_window, width, height, pixels) ||
        !DefaultPngWriter().Write(path, width, height, pixels)) {
        return {};
    }
    return path;
}

std::string MapViewHost::ArtefactPath() const {
    std::string folder = m_options.artefactFolder;
    if (folder.empty()) {
        const std::optional<std::string> setting = platform::base::ReadSetting(kArtefactSetting);
        folder = setting ? *setting : (fs::temp_directory_path() / "cartavion-artefacts").string();
    }
    // Only builds the name; the destructor creates the folder before writing.
    return folder + "/" + TestName() + ".png";
}

} // namespace fixtures
