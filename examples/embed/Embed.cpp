// The smallest application of the map display: it creates the map control by its class id,
// shows it in a window of its own, opens a map folder in it and prints the map's name and how
// many layers it draws. The kernel module must be registered first:
//     regserver <prefix>/lib/cartavion/libcorvane.so
// Usage: embed MAP_FOLDER. Exit code 0, or 1 with a message on standard error.
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedBstr.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window the control lives in: any top-level window of the application will do.
HWND CreateHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostProcedure;
    wc.lpszClassName = u"Embed.Host";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"Embed.Host", u"embed", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
}

int CountLayers(IMapControl& control) {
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

int Run(const std::string& folder) {
    HWND host = CreateHost();
    // Created by class id, as the registry knows the kernel module.
    ComPtr<IOleObject> ole;
    if (host == nullptr || FAILED(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IOleObject, ole.PutVoid()))) {
        std::fputs("embed: the map control cannot be created; is libcorvane.so registered?\n",
                   stderr);
        return 1;
    }
    RECT client{};
    GetClientRect(host, &client);
    ComPtr<IMapControl> control;
    if (FAILED(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &client)) ||
        FAILED(ole->QueryInterface(IID_IMapControl, control.PutVoid()))) {
        std::fputs("embed: the map control cannot be shown in a window\n", stderr);
        ole->Close(OLECLOSE_NOSAVE);
        return 1;
    }
    // The map folder's settings file makes the folder the control's map.
    const std::string ini = (std::filesystem::absolute(folder) / "map.ini").string();
    const OwnedBstr dictionary(platform::base::Utf8ToUtf16(ini));
    const HRESULT opened = control->put_DataDictionary(dictionary.Get());
    OwnedBstr name;
    control->get_MapName(name.Out());
    int code = 0;
    if (FAILED(opened) || name.View().empty()) {
        std::fprintf(stderr, "embed: no map in %s\n", folder.c_str());
        code = 1;
    } else {
        const std::string text = platform::base::Utf16ToUtf8(name.View());
        std::printf("map \"%s\": %d layers\n", text.c_str(), CountLayers(*control.Get()));
    }
    // Released in this order: the interfaces first, then the control closed and let go.
    control.Reset();
    ole->Close(OLECLOSE_NOSAVE);
    ole.Reset();
    DestroyWindow(host);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: embed MAP_FOLDER\n", stderr);
        return 1;
    }
    CoInitialize(nullptr);
    const int code = Run(argv[1]);
    CoUninitialize();
    return code;
}
