/*
 * Hosts the map control in a real window and turns what it draws into pixels that a test can
 * examine. The constructor creates the host window, then the control, and activates it there; Open
 * loads a map, and Draw paints the window before it renders the control into a memory bitmap. A
 * null m_control marks a failed set-up, and the later calls test it instead of throwing.
 * Everything relies on the calling thread's message queue, so one thread has to create, pump and
 * destroy.
 */
#include "apptests/support/EmbeddedMap.h"

#include "apptests/support/AppHost.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/MessageQueue.h"

#include <gtest/gtest.h>
#include <map>

namespace apphost {

namespace {

LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateHostWindow(int width, int height) {
    static const char16_t* const kClass = u"Cartavion.AppTests.Host";
    WNDCLASSW existing;
    // A window class can be registered only once per process, so later hosts reuse the one found
    // here.
    if (!GetClassInfoW(nullptr, kClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostProcedure;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
    }
    return CreateWindowExW(0, kClass, u"apptests", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, nullptr, nullptr);
}

void PumpUntilIdle() {
    MSG msg;
    // The bound ends the loop even when handlers keep posting new messages, or a paint message
    // keeps returning because its window is not validated.
    for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

std::pair<uint32_t, size_t> Picture::Ground() const {
    std::map<uint32_t, size_t> colours;
    for (const uint32_t pixel : pixels) {
        ++colours[pixel & 0xFFFFFFU];
    }
    std::pair<uint32_t, size_t> ground{0, 0};
    for (const auto& [colour, count] : colours) {
        // Colours come in ascending order and only a larger count wins, so a tie goes to the
        // lowest value: two pixels each of 0x0000FF and 0xFF0000 give 0x0000FF. An empty picture
        // gives {0, 0}.
        if (count > ground.second) {
            ground = {colour, count};
        }
    }
    return ground;
}

// Looks at a square, not a circle: radius 2 covers 25 pixels. Those outside the picture are
// skipped, so a point far outside gives false. The colour must have a zero top byte, as Ground
// returns it, because At masks that byte off.
bool Picture::DiffersNear(int x, int y, int radius, uint32_t colour) const {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < width && py < height && At(px, py) != colour) {
                return true;
            }
        }
    }
    return false;
}

EmbeddedMap::EmbeddedMap(int width, int height) {
    m_host = CreateHostWindow(width, height);
    if (m_host == nullptr) {
        ADD_FAILURE() << "no host window";
        return;
    }
    if (FAILED(CreateByClassId(CLSID_MapControl, IID_IOleObject, m_ole.PutVoid())) || !m_ole) {
        ADD_FAILURE() << "the map control cannot be created; is the kernel registered?";
        return;
    }
    m_ole->SetClientSite(nullptr);
    RECT client{};
    // The frame and caption take part of the requested size, so the control and the later bitmap
    // use the client area that is really left.
    GetClientRect(m_host, &client);
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    const HRESULT hr =
        m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, m_host, &client);
    ComPtr<IOleWindow> window;
    if (FAILED(hr) || FAILED(m_ole->QueryInterface(IID_IMapControl, m_control.PutVoid())) ||
        FAILED(m_ole->QueryInterface(IID_IOleWindow, window.PutVoid())) ||
        FAILED(window->GetWindow(&m_window))) {
        ADD_FAILURE() << "the map control cannot be shown in a window";
        // Dropped even if its own query succeeded, so that a null Control() covers every failure.
        // m_ole stays, and the destructor still closes the control.
        m_control.Reset();
    }
}

EmbeddedMap::~EmbeddedMap() {
    // References go first, then the control is closed, and the host window is destroyed last
    // because the control was activated inside it. After LetGo only the window is left to destroy.
    m_control.Reset();
    if (m_ole) {
        EXPECT_EQ(m_ole->Close(OLECLOSE_NOSAVE), S_OK);
        m_ole.Reset();
    }
    if (m_host != nullptr) {
        DestroyWindow(m_host);
    }
}

bool EmbeddedMap::Open(const std::string& mapFolder) {
    if (!m_control) {
        return false;
    }
    const OwnedBstr dictionary(mapFolder + "/map.ini");
    // Anything but S_OK counts as failure, including other success codes.
    if (m_control->put_DataDictionary(dictionary.Get()) != S_OK) {
        return false;
    }
    ComPtr<INavigate> navigate;
    if (SUCCEEDED(m_control->QueryInterface(IID_INavigate, navigate.PutVoid())) && navigate) {
        navigate->ZoomTotal(navCHANGE);
    }
    return true;
}

Picture EmbeddedMap::Draw() {
    Picture picture;
    if (!m_control) {
        return picture;
    }
    m_control->put_Interruptable(VARIANT_FALSE);
    // UpdateWindow paints at once only if some area is invalid, hence the invalidation first. The
    // pump then handles what the paint has posted.
    InvalidateRect(m_window, nullptr, TRUE);
    UpdateWindow(m_window);
    PumpUntilIdle();
    ComPtr<IViewObject> view;
    if (FAILED(m_ole->QueryInterface(IID_IViewObject, view.PutVoid())) || !view) {
        ADD_FAILURE() << "the map control does not draw into a device context";
        return picture;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_width;
    // A negative height makes the bitmap top-down, so the first row in memory is the top one, as
    // Picture::At expects.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && dib != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, dib);
        const RECT bounds{0, 0, m_width, m_height};
        const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory,
                                      &bounds, nullptr, nullptr, 0);
        EXPECT_EQ(hr, S_OK) << HexCode(hr);
        if (SUCCEEDED(hr)) {
            const auto* data = static_cast<const uint32_t*>(bits);
            picture.width = m_width;
            picture.height = m_height;
            // Rows of 32-bit pixels have no padding, so the bitmap is one run: 100 by 50 is 5000
            // values. They are copied here because the memory goes with the bitmap.
            picture.pixels.assign(data, data + static_cast<size_t>(m_width) * m_height);
        }
        // A bitmap cannot be deleted while it is selected into a device context, so the earlier
        // one is put back first.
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

void EmbeddedMap::PumpMessages(int milliseconds) {
    PumpUntilIdle();
    // With no handles it waits only for a message or the timeout, and the first message ends the
    // wait: given 500, one that arrives after 20 ms is dispatched right away. A value of -1 would
    // become INFINITE.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT);
    PumpUntilIdle();
}

POINT EmbeddedMap::Pixel(POINT mapUnits) const {
    // Stays at (-1, -1) when there is no control to convert the point.
    POINT pixel{-1, -1};
    VARIANT_BOOL converted = VARIANT_FALSE;
    if (m_control) {
        m_control->Transform(cfLOGICAL, mapUnits.x, mapUnits.y, cfPIXEL, &pixel.x, &pixel.y,
                             &converted);
    }
    return pixel;
}

} // namespace apphost
