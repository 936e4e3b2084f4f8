// mapdemo --map FOLDER [--size WxH] [--center X,Y] [--scale S] [--address-layer LAYER]
//         [--out FILE] [--window] [--route X,Y;X,Y[;...] [--itinerary]]
// mapdemo --help
//
// Draws a map the way an application does: it creates the map control by its class id from
// the registry (the kernel server must be registered, see regserver), activates it in place in
// a top-level window of the given size (default 1024x768), opens the map through the
// control's data dictionary (FOLDER/map.ini), sets the view (by default the map's total
// rectangle; --center in map units and --scale as the control's Scaling, kilometres on the
// ground per centimetre of screen), paints the window to its end, copies the control window's
// picture and writes it (default map.png) in the format its name's extension names: ".png",
// ".jpg" or ".jpeg", ".bmp"; any other extension is refused. A scale or centre that the view
// does not take is a warning on standard error, and the picture shows the view as it stands.
// --address-layer hands an address monitor layer (a layer file's path, or a server's
// connection text) to the control's extra layers once the map is open, so the layer's
// records are drawn on the map. --route calculates a route between the stations given in map
// units on the map's routing layer (the routing module must be registered), so the picture
// shows it; --itinerary also prints its detailed list (MapDemoRoute.h).
//
// With --window it then shows the window on the display that DISPLAY names, painting on the
// control's own thread again so the window stays responsive, and runs until the window is
// closed; without a reachable display it says so and ends as without --window.
//
// Exit code 0 (also for --help, which prints the usage on standard output); 1 for bad
// arguments, 2 when no map is located in FOLDER, 3 when the control cannot be created or
// shown, 4 when the map cannot be drawn or its picture cannot be taken or written (the message
// then gives the control's reason), 5 when the control refuses the address
// layer, 6 when the route (--route) cannot be calculated. Every failure prints a message on
// standard error. Needs no display.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/gdi/Gdi.h"
#include "platform/image/Image.h"
#include "platform/sync/MessageQueue.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "tools/mapdemo/MapDemoRoute.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

struct Options {
    std::string folder;
    int width = 1024;
    int height = 768;
    std::optional<POINT> center;
    std::optional<double> scale;
    std::string addressLayer;
    std::string out = "map.png";
    platform::image::ImageFormat format = platform::image::ImageFormat::Png;
    bool window = false;
    bool help = false;
    mapdemo::RouteRequest route;
};

constexpr int kUsage = 1;
constexpr int kNoMap = 2;
constexpr int kNoControl = 3;
constexpr int kNoPicture = 4;
constexpr int kNoLayer = 5;
constexpr int kNoRoute = 6;

class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

constexpr const char* kUsageText =
    "usage: mapdemo --map FOLDER [--size WxH] [--center X,Y] [--scale S]\n"
    "               [--address-layer LAYER] [--out FILE] [--window]\n"
    "               [--route X,Y;X,Y[;...] [--itinerary]]\n"
    "       mapdemo --help\n"
    "  --map FOLDER           the map folder (the folder of its map.ini)\n"
    "  --size WxH             the picture's size in pixels, 16 to 8192 (default 1024x768)\n"
    "  --center X,Y           the view's centre in map units (default: the whole map)\n"
    "  --scale S              kilometres on the ground per centimetre of screen\n"
    "  --address-layer LAYER  an address monitor layer: a geo index file or a server's text\n"
    "  --out FILE             the picture, as its extension says: .png, .jpg, .jpeg or .bmp\n"
    "                         (default map.png)\n"
    "  --window               then show the map on the display DISPLAY names until closed\n"
    "  --route X,Y;X,Y[;...]  calculate a route through the stations (map units) and draw it\n"
    "  --itinerary            with --route: print the route's detailed list\n";

[[noreturn]] void Usage(const std::string& problem) {
    throw Failure(kUsage, problem + "\n" + kUsageText);
}

// The picture's format from the file name's extension (any case); Unknown for another one.
platform::image::ImageFormat FormatOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension == ".png") {
        return platform::image::ImageFormat::Png;
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return platform::image::ImageFormat::Jpeg;
    }
    if (extension == ".bmp") {
        return platform::image::ImageFormat::Bmp;
    }
    return platform::image::ImageFormat::Unknown;
}

// Two numbers joined by separator; false when the text is anything else.
bool ParsePair(const std::string& text, char separator, long& first, long& second) {
    char* end = nullptr;
    first = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != separator) {
        return false;
    }
    const char* rest = end + 1;
    second = std::strtol(rest, &end, 10);
    return end != rest && *end == 0;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        if (name == "--window") {
            options.window = true;
            continue;
        }
        if (name == "--itinerary") {
            options.route.itinerary = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage("missing value after " + name);
        }
        const std::string value = argv[++i];
        long a = 0;
        long b = 0;
        if (name == "--map") {
            options.folder = value;
        } else if (name == "--size") {
            if (!ParsePair(value, 'x', a, b) || a < 16 || b < 16 || a > 8192 || b > 8192) {
                Usage("--size takes WxH between 16 and 8192");
            }
            options.width = static_cast<int>(a);
            options.height = static_cast<int>(b);
        } else if (name == "--center") {
            if (!ParsePair(value, ',', a, b)) {
                Usage("--center takes X,Y in map units");
            }
            options.center = POINT{static_cast<LONG>(a), static_cast<LONG>(b)};
        } else if (name == "--scale") {
            char* end = nullptr;
            const double scale = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != 0 || !(scale > 0.0)) {
                Usage("--scale takes a positive number of kilometres per screen centimetre");
            }
            options.scale = scale;
        } else if (name == "--address-layer") {
            if (value.empty()) {
                Usage("--address-layer takes a layer file or a server connection text");
            }
            options.addressLayer = value;
        } else if (name == "--route") {
            try {
                options.route.stations = mapdemo::ParseRouteStations(value);
            } catch (const std::invalid_argument& e) {
                Usage(e.what());
            }
        } else if (name == "--out") {
            options.format = FormatOf(value);
            if (options.format == platform::image::ImageFormat::Unknown) {
                Usage("--out takes a file name ending in .png, .jpg, .jpeg or .bmp, not " + value);
            }
            options.out = value;
        } else {
            Usage("unknown option " + name);
        }
    }
    if (options.folder.empty()) {
        Usage("--map is required");
    }
    return options;
}

// The host window keeps the control window at its whole client area, and ends the message
// loop when it is closed.
LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        HWND control = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (control != nullptr && IsWindow(control)) {
            MoveWindow(control, 0, 0, LOWORD(static_cast<uintptr_t>(lParam)),
                       HIWORD(static_cast<uintptr_t>(lParam)), TRUE);
        }
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND CreateHostWindow(int width, int height) {
    static const char16_t* const kClass = u"Cartavion.MapDemo.Host";
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, kClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostProcedure;
        wc.lpszClassName = kClass;
        if (!RegisterClassW(&wc)) {
            throw Failure(kNoControl, "the host window class cannot be registered");
        }
    }
    HWND window = CreateWindowExW(0, kClass, u"mapdemo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  width, height, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        throw Failure(kNoControl, "the host window cannot be created");
    }
    return window;
}

void PumpUntilIdle() {
    MSG msg;
    for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The description of the calling thread's error info, or empty.
std::string ErrorInfoText() {
    IErrorInfo* info = nullptr;
    std::string text;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        OwnedBstr description;
        if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get() != nullptr) {
            text = platform::base::Utf16ToUtf8(description.Get());
        }
        info->Release();
    }
    return text;
}

std::string HexCode(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

// The control's picture of the window's size, top row first, as 0x00RRGGBB: the map drawn by
// the control into a bitmap of its own, as a saved picture is, without what only the window
// shows (the scroll interactor's border bands).
platform::image::Image TakePicture(HWND window, IOleObject& ole) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    ComPtr<IViewObject> view;
    if (FAILED(ole.QueryInterface(IID_IViewObject, view.PutVoid())) || view == nullptr) {
        throw Failure(kNoPicture, "the map control does not draw into a picture");
    }
    HDC source = GetDC(window);
    if (source == nullptr) {
        throw Failure(kNoPicture, "the control window has no drawing surface");
    }
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    platform::image::Image picture;
    HRESULT drawn = S_OK;
    std::string why;
    if (memory != nullptr && dib != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, dib);
        const RECT bounds{0, 0, width, height};
        SetErrorInfo(0, nullptr);
        drawn = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds,
                           nullptr, nullptr, 0);
        why = ErrorInfoText();
        if (SUCCEEDED(drawn)) {
            picture = platform::image::Image(width, height);
            const auto* pixels = static_cast<const uint32_t*>(bits);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    picture.SetPixel(x, y, pixels[static_cast<size_t>(y) * width + x]);
                }
            }
        }
        SelectObject(memory, previous);
    }
    if (dib != nullptr) {
        DeleteObject(dib);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    ReleaseDC(window, source);
    if (FAILED(drawn)) {
        throw Failure(kNoPicture, "the map control cannot draw the map (" + HexCode(drawn) + ")" +
                                      (why.empty() ? std::string() : ": " + why));
    }
    if (!picture.IsValid()) {
        throw Failure(kNoPicture, "the control window's picture cannot be copied");
    }
    return picture;
}

// Shows the host window on the display and dispatches its messages until it is closed. No
// display is not a failure: the picture is written, and the program says why no window
// came.
void ShowUntilClosed(HWND host, HWND controlWindow, IMapControl* control) {
    SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controlWindow));
    control->put_Interruptable(VARIANT_TRUE);
    std::string reason;
    if (!platform::window::ShowOnDisplay(host, &reason)) {
        std::fprintf(stderr, "mapdemo: %s; no window is shown\n", reason.c_str());
        return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    platform::window::CloseDisplay();
}

// The host's scale and centre: a value that the view does not take (refused, or changed to
// another one than it can show) is a warning, and the view stays as the control left it. The
// view rounds both to its pixels: a scale within 1 % and a centre within 4 mm of screen count
// as taken.
void SetScale(IMapControl& control, double scale) {
    const HRESULT hr = control.put_Scaling(scale);
    double shown = 0.0;
    control.get_Scaling(&shown);
    if (FAILED(hr) || std::fabs(shown - scale) > scale * 0.01) {
        std::fprintf(stderr,
                     "mapdemo: warning: the map view does not take the scale %g km/cm; it shows "
                     "%g km/cm\n",
                     scale, shown);
    }
}

void SetCenter(IMapControl& control, POINT center) {
    const HRESULT hrX = control.put_CenterX(center.x);
    const HRESULT hrY = control.put_CenterY(center.y);
    LONG x = 0;
    LONG y = 0;
    control.get_CenterX(&x);
    control.get_CenterY(&y);
    double scale = 0.0;
    control.get_Scaling(&scale);
    // Kilometres per centimetre times 400 is metres per 4 mm, about as many map units.
    const double tolerance = std::max(2.0, scale * 400.0);
    if (FAILED(hrX) || FAILED(hrY) || std::fabs(static_cast<double>(x) - center.x) > tolerance ||
        std::fabs(static_cast<double>(y) - center.y) > tolerance) {
        std::fprintf(stderr,
                     "mapdemo: warning: the map view does not take the centre %ld,%ld; it is "
                     "centred on %ld,%ld\n",
                     static_cast<long>(center.x), static_cast<long>(center.y), static_cast<long>(x),
                     static_cast<long>(y));
    }
}

// The number of layer views of the control's map view: the map's layers that found data.
int LayerViewCount(IMapControl& control) {
    ComPtr<IMapViewManager> manager;
    ComPtr<IEnumUnknown> views;
    if (FAILED(control.QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
        FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return 0;
    }
    int count = 0;
    IUnknown* view = nullptr;
    while (views->Next(1, &view, nullptr) == S_OK) {
        view->Release();
        ++count;
    }
    return count;
}

// Why the control took no address layer: no address monitor presenter in the control, a layer
// file that is not there, or what the first address monitor presenter answers for the layer
// (its code and error text; the control's InsertLayer only tells whether a layer came).
std::string WhyLayerRefused(IMapControl& control, const std::string& layer, HRESULT inserted) {
    const std::string head = "the map control refuses the address layer " + layer;
    const bool server = layer.rfind("SQL:", 0) == 0 || layer.rfind("sql:", 0) == 0;
    std::error_code error;
    if (!server && !std::filesystem::exists(layer, error)) {
        return head + ": the file " + layer + " does not exist";
    }
    ComPtr<IMapPresenter> presenter;
    ComPtr<IEnumUnknown> presenters;
    if (FAILED(control.QueryInterface(IID_IMapPresenter, presenter.PutVoid())) ||
        FAILED(presenter->EnumLayerPresenters(presenters.ReleaseAndGetAddressOf())) ||
        !presenters) {
        return head + " (" + HexCode(inserted) + ")";
    }
    IUnknown* item = nullptr;
    while (presenters->Next(1, &item, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(item);
        ComPtr<IAMPresenter> addresses;
        if (FAILED(held->QueryInterface(IID_IAMPresenter, addresses.PutVoid())) || !addresses) {
            continue;
        }
        const std::u16string text = platform::base::Utf8ToUtf16(layer);
        const OwnedBstr path = OwnedBstr::Adopt(SysAllocString(text.c_str()));
        ComPtr<ILayerModel> model;
        SetErrorInfo(0, nullptr);
        const HRESULT hr = addresses->put_ExtraPath(presenter.Get(), path.Get(), 1,
                                                    model.ReleaseAndGetAddressOf());
        const std::string reason = ErrorInfoText();
        return head + ": the address monitor answers " + HexCode(hr) +
               (reason.empty() ? std::string(hr == S_OK ? " but makes no layer of it" : "")
                               : " (" + reason + ")");
    }
    return head + ": the map has no address monitor presenter; is the address monitor "
                  "(libfenmoor.so) registered?";
}

// The kernel's log of map data that cannot be read reaches standard error: its errors on the
// channels of the map data access and of the kernel, through the process's logging library
// (whose configuration file lies in a folder of its own, removed when the program ends). A
// kernel without the library just says nothing.
class ErrorsToStandardError {
public:
    ErrorsToStandardError() {
        std::error_code error;
        std::string folder =
            (std::filesystem::temp_directory_path(error) / "mapdemo-log-XXXXXX").string();
        if (error || ::mkdtemp(folder.data()) == nullptr) {
            return;
        }
        m_folder = folder;
        const std::string path = m_folder + "/jotlog.ini";
        {
            std::ofstream file(path);
            file << "level = 20\nconsole = 1\nchannels = GeoAccess, CVN.KE\n";
            if (!file) {
                return;
            }
        }
        ComPtr<ILogging> log;
        if (FAILED(CoCreateInstance(CLSID_Logger, nullptr, CLSCTX_INPROC_SERVER, IID_ILogging,
                                    log.PutVoid())) ||
            !log) {
            return;
        }
        const std::u16string text = platform::base::Utf8ToUtf16(path);
        const OwnedBstr ini = OwnedBstr::Adopt(SysAllocString(text.c_str()));
        log->put_IniFilePath(ini.Get());
    }
    ~ErrorsToStandardError() {
        if (!m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }
    ErrorsToStandardError(const ErrorsToStandardError&) = delete;
    ErrorsToStandardError& operator=(const ErrorsToStandardError&) = delete;

private:
    std::string m_folder;
};

void Run(const Options& options) {
    const ErrorsToStandardError errors;
    const std::filesystem::path ini = std::filesystem::path(options.folder) / "map.ini";
    std::error_code error;
    if (!std::filesystem::is_regular_file(ini, error)) {
        throw Failure(kNoMap, "no map located in " + options.folder + " (no map.ini there)");
    }
    HWND host = CreateHostWindow(options.width, options.height);
    ComPtr<IOleObject> ole;
    SetErrorInfo(0, nullptr);
    HRESULT hr = CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  ole.PutVoid());
    if (FAILED(hr) || ole == nullptr) {
        // A class that is registered and cannot be created (its module or the registry cannot
        // be read) says why; one that is not registered asks for the registration.
        const std::string why = ErrorInfoText();
        throw Failure(kNoControl,
                      "the map control cannot be created (" + HexCode(hr) + ")" +
                          (why.empty() ? std::string("; is the kernel registered?") : ": " + why));
    }
    ole->SetClientSite(nullptr);
    RECT client{};
    GetClientRect(host, &client);
    hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &client);
    ComPtr<IMapControl> control;
    ComPtr<IOleWindow> oleWindow;
    HWND window = nullptr;
    if (FAILED(hr) || FAILED(ole->QueryInterface(IID_IMapControl, control.PutVoid())) ||
        FAILED(ole->QueryInterface(IID_IOleWindow, oleWindow.PutVoid())) ||
        FAILED(oleWindow->GetWindow(&window))) {
        ole->Close(OLECLOSE_NOSAVE);
        throw Failure(kNoControl, "the map control cannot be shown in a window");
    }
    struct Closer {
        IOleObject* object;
        ~Closer() { object->Close(OLECLOSE_NOSAVE); }
    } closer{ole.Get()};

    // The data dictionary: the map's settings file makes its folder the control's map.
    const std::u16string iniPath =
        platform::base::Utf8ToUtf16(std::filesystem::absolute(ini, error).string());
    const OwnedBstr dictionary = OwnedBstr::Adopt(SysAllocString(iniPath.c_str()));
    SetErrorInfo(0, nullptr);
    hr = control->put_DataDictionary(dictionary.Get());
    const std::string refusal = FAILED(hr) ? ErrorInfoText() : std::string();
    OwnedBstr name;
    control->get_MapName(name.Out());
    const bool located = SUCCEEDED(hr) && !name.View().empty();
    if (!located) {
        // A map whose files cannot be read says which one.
        throw Failure(kNoMap, "no map located in " + options.folder +
                                  (refusal.empty() ? std::string() : ": " + refusal));
    }
    if (LayerViewCount(*control.Get()) == 0) {
        throw Failure(kNoMap, "the map in " + options.folder +
                                  " has nothing to draw: none of its layers holds map data");
    }

    // The address monitor's layer: the control tries its address monitor presenters in turn.
    if (!options.addressLayer.empty()) {
        ComPtr<IExtraLayerManager> extra;
        const std::u16string text = platform::base::Utf8ToUtf16(options.addressLayer);
        const OwnedBstr layer = OwnedBstr::Adopt(SysAllocString(text.c_str()));
        VARIANT_BOOL inserted = VARIANT_FALSE;
        hr = control->QueryInterface(IID_IExtraLayerManager, extra.PutVoid());
        if (SUCCEEDED(hr)) {
            hr = extra->InsertLayer(lkAddressMonitor, layer.Get(), &inserted);
        }
        if (FAILED(hr) || inserted != VARIANT_TRUE) {
            throw Failure(kNoLayer, WhyLayerRefused(*control.Get(), options.addressLayer, hr));
        }
    }

    // The route: calculated on the routing layer, listed when asked, drawn with the map.
    if (!options.route.stations.empty()) {
        try {
            mapdemo::CalculateRoute(*control.Get(), options.route);
        } catch (const std::runtime_error& e) {
            throw Failure(kNoRoute, e.what());
        }
    }

    // The whole map, then the host's scale and centre. The scale comes first: while the
    // whole map is in view the view keeps to it, and a centre set then would be lost.
    ComPtr<INavigate> navigate;
    if (SUCCEEDED(control->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
        navigate->ZoomTotal(navCHANGE);
    }
    if (options.scale) {
        SetScale(*control.Get(), *options.scale);
    }
    if (options.center) {
        SetCenter(*control.Get(), *options.center);
    }

    // A synchronous paint: the window's paint runs to its end on this thread.
    control->put_Interruptable(VARIANT_FALSE);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    PumpUntilIdle();

    const platform::image::Image picture = TakePicture(window, *ole.Get());
    if (!picture.Save(options.out, options.format)) {
        // Why: the picture file cannot be created (no descriptor left, no folder of that name),
        // or not written whole.
        throw Failure(kNoPicture, "cannot write " + options.out + ": " + picture.LastError());
    }
    std::printf("%s: %dx%d\n", options.out.c_str(), picture.Width(), picture.Height());
    std::fflush(stdout);
    if (options.window) {
        ShowUntilClosed(host, window, control.Get());
    }
}

} // namespace

int main(int argc, char** argv) {
    int code = 0;
    CoInitialize(nullptr);
    try {
        const Options options = Parse(argc, argv);
        if (options.help) {
            std::fputs(kUsageText, stdout);
        } else {
            Run(options);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "mapdemo: %s\n", failure.what());
        code = failure.Code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapdemo: %s\n", e.what());
        code = kNoControl;
    }
    CoUninitialize();
    return code;
}
