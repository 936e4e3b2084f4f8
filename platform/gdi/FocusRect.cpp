#include "platform/gdi/Gdi.h"

namespace {

// Inverts the pixel when it lies on the dotted pattern (every second pixel of the screen's
// checkerboard, so that the dots of two edges meet without a gap).
void InvertDot(HDC dc, int x, int y) {
    if (((x + y) & 1) != 0) {
        return;
    }
    const COLORREF colour = GetPixel(dc, x, y);
    if (colour != CLR_INVALID) {
        SetPixel(dc, x, y, colour ^ 0x00FFFFFFU);
    }
}

} // namespace

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (dc == nullptr || rect == nullptr) {
        return FALSE;
    }
    const int64_t left = rect->left;
    const int64_t top = rect->top;
    const int64_t right = rect->right;
    const int64_t bottom = rect->bottom;
    if (right <= left || bottom <= top) {
        return TRUE;
    }
    for (int64_t x = left; x < right; ++x) {
        InvertDot(dc, static_cast<int>(x), static_cast<int>(top));
        if (bottom - 1 != top) {
            InvertDot(dc, static_cast<int>(x), static_cast<int>(bottom - 1));
        }
    }
    for (int64_t y = top + 1; y < bottom - 1; ++y) {
        InvertDot(dc, static_cast<int>(left), static_cast<int>(y));
        if (right - 1 != left) {
            InvertDot(dc, static_cast<int>(right - 1), static_cast<int>(y));
        }
    }
    return TRUE;
}
