// Images made from device bitmaps, device bitmaps made from images, and images drawn onto
// contexts.

#include "platform/gdi/ImageBitmap.h"

#include "platform/gdi/GdiObjects.h"

#include <cstring>
#include <vector>

namespace platform::gdi {
namespace {

// Converts between device bitmaps and images by way of 32-bit DIBs, and draws images straight into
// a context's surface. Both conversions describe their pixels with TopDown32, whose negative
// height puts the top row first, so the rows need no flipping. They borrow the screen's context
// where they need one and release it before returning.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

bool ImageFromBitmap(HBITMAP bitmap, platform::image::Image& image) {
    BITMAP description{};
    if (!bitmap || GetObjectW(bitmap, sizeof description, &description) == 0) {
        return false;
    }
    platform::image::Image made(description.bmWidth, description.bmHeight);
    if (!made.IsValid()) {
        return false;
    }
    HDC screen = GetDC(nullptr);
    BITMAPINFO info = TopDown32(description.bmWidth, description.bmHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(description.bmWidth) *
                                 static_cast<size_t>(description.bmHeight));
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(description.bmHeight),
                               pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read counts as failure; image is assigned only after the whole copy, so the
    // caller's picture is untouched when false is returned.
    if (rows != description.bmHeight) {
        return false;
    }
    for (int y = 0; y < description.bmHeight; ++y) {
        for (int x = 0; x < description.bmWidth; ++x) {
            made.SetPixel(x, y, pixels[static_cast<size_t>(y) * description.bmWidth + x]);
        }
    }
    image = std::move(made);
    return true;
}

HBITMAP BitmapFromImage(const platform::image::Image& image, HDC dc) {
    if (!image.IsValid()) {
        return nullptr;
    }
    // Stays null when the caller supplies dc, so the release below applies only to a context
    // obtained here.
    HDC screen = dc ? nullptr : GetDC(nullptr);
    BITMAPINFO info = TopDown32(image.Width(), image.Height());
    HBITMAP bitmap = CreateDIBitmap(dc ? dc : screen, &info.bmiHeader, CBM_INIT,
                                    image.Pixels().data(), &info, DIB_RGB_COLORS);
    if (screen) {
        ReleaseDC(nullptr, screen);
    }
    return bitmap;
}

bool DrawImage(HDC hdc, const platform::image::Image& image, int x, int y, int areaWidth,
               int areaHeight) {
    auto dc = LookupDc(hdc);
    Surface* surface = dc ? dc->Target() : nullptr;
    if (!surface) {
        return false;
    }
    platform::image::PixelTarget target;
    // Points at the surface's own memory, so the blend needs no copying back; dc keeps that
    // surface's owner referenced during the call.
    target.pixels = surface->pixels.data();
    target.width = surface->width;
    target.height = surface->height;
    // Counted in pixels, not bytes, since surface rows are stored without padding.
    target.stride = surface->width;
    target.bottomUp = surface->bottomUp;
    // Adds the context's origin: with origin (100, 50), an image at (10, 5) lands at surface pixel
    // (110, 55).
    const POINT at = dc->ToDevice(x, y);
    image.Draw(target, at.x, at.y, areaWidth, areaHeight);
    return true;
}

} // namespace platform::gdi
