#include "kernel/rendering/raster/DibCanvas.h"

namespace {

// Takes the screen context when the caller gave none, and gives it back at the end.
class ReferenceDc {
public:
    explicit ReferenceDc(HDC given) : m_dc(given ? given : GetDC(nullptr)), m_own(!given) {}
    ReferenceDc(const ReferenceDc&) = delete;
    ReferenceDc& operator=(const ReferenceDc&) = delete;
    ~ReferenceDc() {
        if (m_own && m_dc) {
            ReleaseDC(nullptr, m_dc);
        }
    }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    bool m_own;
};

} // namespace

DibCanvas::~DibCanvas() {
    Release();
}

void DibCanvas::Release() {
    if (m_dc) {
        SelectObject(m_dc, m_previousBitmap);
        DeleteDC(m_dc);
    }
    if (m_dib) {
        DeleteObject(m_dib);
    }
    m_dc = nullptr;
    m_previousBitmap = nullptr;
    m_dib = nullptr;
    m_bits = nullptr;
    m_description = BITMAP{};
}

bool DibCanvas::Create(HDC hdc, const RECT& rect, COLORREF colour) {
    const ReferenceDc reference(hdc);
    Release();
    m_rect = rect;
    if (!reference.Get()) {
        return false;
    }
    const int depth = GetDeviceCaps(reference.Get(), BITSPIXEL);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Width and height in 64 bits first: an inverted or huge rectangle must not wrap.
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) {
        return false;
    }
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = static_cast<LONG>(height); // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(depth);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(reference.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        return false;
    }
    HDC dc = CreateCompatibleDC(reference.Get());
    if (!dc) {
        DeleteObject(dib);
        return false;
    }
    m_dib = dib;
    m_bits = bits;
    m_dc = dc;
    GetObjectW(m_dib, sizeof m_description, &m_description);
    m_previousBitmap = SelectObject(m_dc, m_dib);

    // The background: Rectangle with the context's default pen, so a frame of that pen
    // surrounds the fill (or stands alone with the null brush).
    HBRUSH solid = nullptr;
    HGDIOBJ brush = nullptr;
    if (colour == kNoFill) {
        brush = GetStockObject(NULL_BRUSH);
    } else {
        solid = CreateSolidBrush(colour);
        brush = solid;
    }
    HGDIOBJ previousBrush = SelectObject(m_dc, brush);
    Rectangle(m_dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(m_dc, previousBrush);
    if (solid) {
        DeleteObject(solid);
    }
    return true;
}

void DibCanvas::Blit(HDC target, int x, int y, int cx, int cy, int srcX, int srcY,
                     DWORD rop) const {
    if (m_dc) {
        BitBlt(target, x, y, cx, cy, m_dc, srcX, srcY, rop);
    }
}
