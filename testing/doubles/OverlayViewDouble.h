#pragma once
// The map view of the overlay interactor tests and benchmark (scale and scroll): its pixel
// rectangle, section, rotation, copyright stripe and scroll permission are the test's, as are the
// ground distances its transform measures across the top, middle and bottom of the section. Scroll
// answers S_OK for the directions the test allows (navCHECK changes nothing; other calls are
// logged), and the cursor handle of a cursor type is 100 plus the type. A test paints the
// interactors into a Surface, a 32-bit memory bitmap whose pixels it reads back.

#include "common/component/ComponentHelpers.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/EnumUnknown.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/FakeNotUsed.h"

#include <algorithm>
#include <string>
#include <vector>

namespace interactortest {

// Answers Distance by the y of the two points: the section's top, bottom or anything else
// (the middle).
class RowDistances : public ComObject<RowDistances, ITransform2> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Trans(ECoordFormat, ECoordFormat, POINT*, LONG))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!measures && riid == IID_ITransform2) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT Distance(POINT first, POINT, double* metres) override {
        *metres = first.y == topY ? top : first.y == bottomY ? bottom : middle;
        return S_OK;
    }
    LONG topY = 0;
    LONG bottomY = 0;
    double top = 10000.0;
    double middle = 10000.0;
    double bottom = 10000.0;
    bool measures = true; // false: a plain transform without ground distances
};

class OverlayView : public testing_fakes::FakeMapViewBase<OverlayView, IMapViewCursor, INavigate2,
                                                          IMapViewManager> {
public:
    OverlayView() : distances(MakeComObject<RowDistances>()) { SetSection(section); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!offersView5 &&
            (riid == IID_IMapView5 || riid == IID_IMapView6 || riid == IID_IMapViewCursor)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }

    void SetSection(const RECT& rect) {
        section = rect;
        distances->topY = rect.top;
        distances->bottomY = rect.bottom;
    }
    // Ground distances (metres) across the whole width at the top, the middle and the bottom.
    void SetDistances(double top, double middle, double bottom) {
        distances->top = top;
        distances->middle = middle;
        distances->bottom = bottom;
    }

    // IMapView
    HRESULT get_State(EMapState flags, char* out) override {
        *out = (state & flags) != 0 ? 1 : 0;
        return S_OK;
    }
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(distances).Detach();
        return S_OK;
    }
    HRESULT get_ScrollFactor(LONG* out) override {
        *out = scrollFactor;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_ExclusiveSelectable(ILayerView**))
    CARTAVION_FAKE_NOT_USED(put_ExclusiveSelectable(ILayerView*))
    CARTAVION_FAKE_NOT_USED(get_ScaleFactor(LONG, LONG, double*))
    CARTAVION_FAKE_NOT_USED(put_ScaleFactor(double))
    CARTAVION_FAKE_NOT_USED(Export(BSTR, EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(GraphicFormatSupported(EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(get_ExtraScaleFactor(double*))
    // IMapView5, IMapView6, IMapViewCursor
    CARTAVION_FAKE_NOT_USED(put_StripeTransparent(char))
    HRESULT get_StripeTransparent(char* out) override {
        *out = stripe ? 1 : 0;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_RefreshRate(LONG))
    CARTAVION_FAKE_NOT_USED(get_RefreshRate(LONG*))
    CARTAVION_FAKE_NOT_USED(put_PrintColorMode(EPrintColorMode))
    CARTAVION_FAKE_NOT_USED(get_PrintColorMode(EPrintColorMode*))
    CARTAVION_FAKE_NOT_USED(set_MouseCursor(ECursorType, LONG))
    HRESULT get_MouseCursor(ECursorType type, LONG* handle) override {
        *handle = 100 + type;
        return S_OK;
    }
    // IMapViewManager
    HRESULT EnumLayerViews(IEnumUnknown** out) override {
        return MakeEnumSnapshot(layerViews, out);
    }
    HRESULT EnumMapInteractors(IEnumUnknown** out) override {
        return MakeEnumSnapshot(interactors, out);
    }
    HRESULT ChangeMapInteractor(IMapInteractor*, ULONG priority) override {
        priorities.push_back(priority);
        return S_OK;
    }

    // INavigate2
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_TotalRect(RECT))
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    HRESULT get_TrueLogicalRect(RECT* out) override {
        *out = section;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(put_LogicalRectByPixelRect(RECT, ENavigateFlags))
    HRESULT get_PixelRect(RECT* out) override {
        *out = pixels;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_MaxPixelsPerUnit(double*))
    CARTAVION_FAKE_NOT_USED(put_MaxPixelsPerUnit(double))
    HRESULT get_RotationAngle(double* out) override {
        *out = rotation;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Center(POINT*))
    CARTAVION_FAKE_NOT_USED(put_Center(POINT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Scale(double*))
    CARTAVION_FAKE_NOT_USED(put_Scale(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Zoom(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ZoomTotal(ENavigateFlags))
    HRESULT Scroll(LONG horz, LONG vert, char, ENavigateFlags flags) override {
        const bool allowed = (horz >= 0 || scrollLeft) && (horz <= 0 || scrollRight) &&
                             (vert <= 0 || scrollUp) && (vert >= 0 || scrollDown);
        if ((flags & navCHECK) == 0) {
            scrolls.push_back(std::to_string(horz) + "," + std::to_string(vert) + " " +
                              std::to_string(flags));
        }
        return allowed ? S_OK : S_FALSE;
    }
    CARTAVION_FAKE_NOT_USED(History(LONG, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_HistorySteps(LONG*))
    CARTAVION_FAKE_NOT_USED(put_HistorySteps(LONG))
    CARTAVION_FAKE_NOT_USED(put_LeftMouseButtonAction(ELeftMouseButtonAction))
    CARTAVION_FAKE_NOT_USED(get_LeftMouseButtonAction(ELeftMouseButtonAction*))

    RECT pixels{0, 0, 600, 400};
    RECT section{0, 4000, 6000, 0};
    double rotation = 0.0;
    bool stripe = true;
    bool offersView5 = true;
    EMapState state = static_cast<EMapState>(msZOOMABLE | msSCROLLABLE);
    LONG scrollFactor = 50;
    bool scrollLeft = true;
    bool scrollRight = true;
    bool scrollUp = true;
    bool scrollDown = true;
    std::vector<std::string> scrolls;
    std::vector<ULONG> priorities;
    std::vector<ComPtr<IUnknown>> interactors;
    std::vector<ComPtr<ILayerView>> layerViews;
    ComPtr<RowDistances> distances;
};

// A 32-bit memory bitmap in a memory context of the screen, filled with a colour.
class Surface {
public:
    Surface(int width, int height, COLORREF fill = RGB(0, 128, 0))
        : m_width(width), m_height(height), m_dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Surface() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_dc; }
    LONG Value() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc)); }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // Paints the interactor's stage into this surface (as drawing and target context).
    HRESULT Paint(IMapInteractor* interactor, EPaintMode mode, HWND window = nullptr) const {
        return interactor->Paint(static_cast<LONG>(reinterpret_cast<intptr_t>(window)), Value(),
                                 Value(), mode);
    }
    // The bounding box of the pixels of a colour in the rectangle (with dark: of the pixels
    // whose three channels are below 100, as text is drawn); empty when none has it.
    RECT Bounds(COLORREF colour, RECT area, bool dark = false) const {
        RECT found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, m_height); ++y) {
            for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, m_width);
                 ++x) {
                const COLORREF c = At(x, y);
                const bool match =
                    dark ? GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100
                         : c == colour;
                if (match) {
                    found.left = std::min<LONG>(found.left, x);
                    found.top = std::min<LONG>(found.top, y);
                    found.right = std::max<LONG>(found.right, x + 1);
                    found.bottom = std::max<LONG>(found.bottom, y + 1);
                }
            }
        }
        return found.left == INT32_MAX ? RECT{0, 0, 0, 0} : found;
    }
    // Whether any pixel of the rectangle differs from the colour.
    bool Changed(RECT area, COLORREF colour) const {
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (At(x, y) != colour) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

} // namespace interactortest
