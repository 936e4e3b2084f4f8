// The kernel's map as an application shows it: the locator on a map presenter of its own,
// and the map control embedded in a window, opened on the sample map through its data
// dictionary and drawn into a bitmap, with the street layer's objects where the map data
// puts them.

#include "apptests/support/AppHost.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/MessageQueue.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class KernelMapApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
    }

    static std::string MapIni() { return apphost::SampleMapFolder() + "/map.ini"; }
};

// The first object of an enumeration that answers I, or null.
template <class I> ComPtr<I> FirstOf(IEnumUnknown* items) {
    IUnknown* item = nullptr;
    while (items != nullptr && items->Next(1, &item, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(item);
        ComPtr<I> wanted;
        if (SUCCEEDED(held->QueryInterface(I::kIid, wanted.PutVoid())) && wanted) {
            return wanted;
        }
    }
    return {};
}

TEST_F(KernelMapApp, TheLocatorRefusesCallsBeforeItsStartAndASecondStart) {
    const auto locator = apphost::Create<ILocator>(CLSID_Locator);
    const auto presenter = apphost::Create<IMapPresenter>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(locator && presenter);
    const apphost::OwnedBstr folder(apphost::SampleMapFolder());
    EXPECT_EQ(locator->LocateMapPath(folder.Get()), E_PENDING);
    EXPECT_EQ(locator->LocateMapRootPath(folder.Get()), E_PENDING);
    ASSERT_EQ(locator->Initialize(presenter.Get(), folder.Get()), S_OK);
    EXPECT_EQ(locator->Initialize(presenter.Get(), folder.Get()), E_ABORT);
    EXPECT_EQ(locator->get_RootPath(nullptr), E_POINTER);
    EXPECT_EQ(locator->Finalize(), S_OK);
}

TEST_F(KernelMapApp, TheLocatorFindsTheSampleMapAndItsLayers) {
    const auto locator = apphost::Create<ILocator>(CLSID_Locator);
    const auto presenter = apphost::Create<IMapPresenter>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(locator && presenter);
    const apphost::OwnedBstr folder(apphost::SampleMapFolder());
    ASSERT_EQ(locator->Initialize(presenter.Get(), folder.Get()), S_OK);
    ASSERT_EQ(locator->LocateMapPath(folder.Get()), S_OK);
    const auto maps = apphost::Query<IMapPresenterManager>(presenter);
    ASSERT_TRUE(maps);
    ComPtr<IEnumUnknown> models;
    ASSERT_EQ(maps->EnumMapModels(models.ReleaseAndGetAddressOf()), S_OK);
    const ComPtr<IMapModel> map = FirstOf<IMapModel>(models.Get());
    ASSERT_TRUE(map);
    apphost::OwnedBstr name;
    EXPECT_EQ(map->get_VisibleName(name.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), "Sample map");
    for (const CLSID& layer : {CLSID_TownModel, CLSID_StreetModel}) {
        ComPtr<IEnumUnknown> layers;
        ASSERT_EQ(map->EnumLayerModels(layer, nullptr, layers.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_TRUE(FirstOf<ILayerModel>(layers.Get())) << apphost::GuidText(layer);
    }
    EXPECT_EQ(locator->Finalize(), S_OK);
}

// A host window that keeps nothing of its own.
LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void PumpUntilIdle() {
    MSG msg;
    for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HWND CreateHostWindow(int width, int height) {
    static const char16_t* const kClass = u"Cartavion.AppTests.Host";
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, kClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostProcedure;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
    }
    return CreateWindowExW(0, kClass, u"apptests", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, nullptr, nullptr);
}

// The control's picture, top row first, as 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFU;
    }
};

Picture Draw(IOleObject& ole, int width, int height) {
    Picture picture;
    ComPtr<IViewObject> view;
    if (FAILED(ole.QueryInterface(IID_IViewObject, view.PutVoid())) || !view) {
        ADD_FAILURE() << "the map control does not draw into a device context";
        return picture;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && dib != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, dib);
        const RECT bounds{0, 0, width, height};
        const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory,
                                      &bounds, nullptr, nullptr, 0);
        EXPECT_EQ(hr, S_OK) << apphost::HexCode(hr);
        if (SUCCEEDED(hr)) {
            const auto* data = static_cast<const uint32_t*>(bits);
            picture.width = width;
            picture.height = height;
            picture.pixels.assign(data, data + static_cast<size_t>(width) * height);
        }
        SelectObject(memory, previous);
    }
    if (dib != nullptr) {
        DeleteObject(dib);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return picture;
}

// The reference point (map units) of the street layer's object nearest to a point.
std::optional<POINT> NearestStreet(IMapControl& control, POINT near) {
    const auto maps = apphost::Query<IMapPresenterManager>(ComPtr<IMapControl>(&control));
    ComPtr<IEnumUnknown> models;
    if (!maps || FAILED(maps->EnumMapModels(models.ReleaseAndGetAddressOf()))) {
        return std::nullopt;
    }
    const ComPtr<IMapModel> map = FirstOf<IMapModel>(models.Get());
    ComPtr<IEnumUnknown> layers;
    if (!map ||
        FAILED(map->EnumLayerModels(CLSID_StreetModel, nullptr, layers.ReleaseAndGetAddressOf()))) {
        return std::nullopt;
    }
    const ComPtr<ILayerCommando> streets = FirstOf<ILayerCommando>(layers.Get());
    if (!streets) {
        return std::nullopt;
    }
    VARIANT found;
    VariantInit(&found);
    const HRESULT hr = streets->NearestSearch(near, 1, &found);
    std::optional<POINT> point;
    if (hr == S_OK && found.vt == (VT_ARRAY | VT_VARIANT) && found.parray != nullptr) {
        LONG high[2] = {0, 0};
        LONG low[2] = {1, 0};
        SafeArrayGetLBound(found.parray, 1, &high[0]);
        low[0] = high[0] + 1;
        SafeArrayGetLBound(found.parray, 2, &high[1]);
        low[1] = high[1];
        VARIANT idHigh;
        VARIANT idLow;
        VariantInit(&idHigh);
        VariantInit(&idLow);
        if (SUCCEEDED(SafeArrayGetElement(found.parray, high, &idHigh)) &&
            SUCCEEDED(SafeArrayGetElement(found.parray, low, &idLow))) {
            POINT reference{};
            if (streets->GetReferencePoint(idHigh.lVal, idLow.lVal, &reference) == S_OK) {
                point = reference;
            }
        }
        VariantClear(&idHigh);
        VariantClear(&idLow);
    } else {
        ADD_FAILURE() << "the street layer's nearest search answers " << apphost::HexCode(hr);
    }
    VariantClear(&found);
    return point;
}

TEST_F(KernelMapApp, TheMapControlDrawsTheSampleMapsStreetsWhereTheMapDataPutsThem) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    HWND host = CreateHostWindow(kWidth, kHeight);
    ASSERT_NE(host, nullptr);
    ComPtr<IOleObject> ole;
    ASSERT_EQ(apphost::CreateByClassId(CLSID_MapControl, IID_IOleObject, ole.PutVoid()), S_OK);
    ole->SetClientSite(nullptr);
    RECT client{};
    GetClientRect(host, &client);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &client), S_OK);
    const auto control = apphost::Query<IMapControl>(ole);
    ASSERT_TRUE(control);

    const apphost::OwnedBstr dictionary(MapIni());
    ASSERT_EQ(control->put_DataDictionary(dictionary.Get()), S_OK);
    apphost::OwnedBstr name;
    ASSERT_EQ(control->get_MapName(name.Put()), S_OK);
    EXPECT_FALSE(name.Utf8().empty());
    const auto navigate = apphost::Query<INavigate>(control);
    ASSERT_TRUE(navigate);
    navigate->ZoomTotal(navCHANGE);
    // A paint that runs to its end on this thread, as the window shows the map.
    control->put_Interruptable(VARIANT_FALSE);
    ComPtr<IOleWindow> oleWindow;
    HWND window = nullptr;
    ASSERT_EQ(ole->QueryInterface(IID_IOleWindow, oleWindow.PutVoid()), S_OK);
    ASSERT_EQ(oleWindow->GetWindow(&window), S_OK);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    PumpUntilIdle();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const Picture picture = Draw(*ole.Get(), width, height);
    ASSERT_EQ(picture.width, width);

    // The ground: the colour most of the picture shows (the land under the streets).
    std::map<uint32_t, size_t> colours;
    for (const uint32_t pixel : picture.pixels) {
        ++colours[pixel & 0xFFFFFFU];
    }
    uint32_t ground = 0;
    size_t groundCount = 0;
    for (const auto& [colour, count] : colours) {
        if (count > groundCount) {
            ground = colour;
            groundCount = count;
        }
    }
    EXPECT_LT(groundCount, picture.pixels.size() * 99 / 100) << "the map is hardly drawn";

    // The street nearest to the middle of the view lies under drawn pixels.
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    ASSERT_EQ(control->GetLogicalRect(&left, &top, &right, &bottom), S_OK);
    const auto street =
        NearestStreet(*control.Get(), POINT{(left + right) / 2, (top + bottom) / 2});
    ASSERT_TRUE(street.has_value());
    LONG px = 0;
    LONG py = 0;
    VARIANT_BOOL converted = VARIANT_FALSE;
    ASSERT_EQ(control->Transform(cfLOGICAL, street->x, street->y, cfPIXEL, &px, &py, &converted),
              S_OK);
    EXPECT_EQ(converted, VARIANT_TRUE);
    ASSERT_GE(px, 0);
    ASSERT_GE(py, 0);
    ASSERT_LT(px, width);
    ASSERT_LT(py, height);
    bool underStreet = false;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = static_cast<int>(px) + dx;
            const int y = static_cast<int>(py) + dy;
            if (x >= 0 && y >= 0 && x < width && y < height && picture.At(x, y) != ground) {
                underStreet = true;
            }
        }
    }
    EXPECT_TRUE(underStreet) << "nothing is drawn at the street's point " << px << "," << py;

    EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
    DestroyWindow(host);
}

} // namespace
