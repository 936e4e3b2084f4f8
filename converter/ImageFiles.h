#pragma once
// Image files through the imaging kit (platform/image): BMP, GIF, JPEG and PNG files loaded
// into device bitmaps and device bitmaps saved as files, a bitmap blended onto a context with
// a constant opacity, and grey copies.
//
// File names are as the file system spells them (UTF-8); a null name (nullopt) is a file
// that cannot be opened, except in LoadImageFile, where it is a name without extension. A
// load that names a format and fails to decode falls back to detection (BMP, JPEG, GIF, PNG).
// Bitmaps are made compatible with dc, or with the screen when dc is null.
//
// Results are the converter's: S_OK, E_FAIL for a file that cannot be read, decoded or
// written or for a load that makes no bitmap, E_INVALIDARG for a LoadImageFile name without ".".
// Out values are stored only as each function says; a bitmap stored is the caller's (DeleteObject).
//
// Threads: the calling thread's contexts; no shared state.

#include "platform/com/Hresult.h"
#include "platform/gdi/Gdi.h"
#include "platform/image/Image.h"

#include <optional>
#include <string>

namespace converter {

using FileName = std::optional<std::string>;

// Loads with the format, stores 0 and then the bitmap in *bitmap, and the image's size.
HRESULT LoadImageAs(const FileName& name, platform::image::ImageFormat format, HDC dc, LONG* width,
                    LONG* height, LONG* bitmap) noexcept;
// Loads a GIF, stores the bitmap and its size, and repaints the kit's transparent colour
// (black for a GIF without a transparent index) with `transparent`.
HRESULT LoadGifPainted(const FileName& name, HDC dc, LONG* width, LONG* height,
                       COLORREF transparent, LONG* bitmap) noexcept;
// Loads a GIF, stores the bitmap and its size, and its transparent colour when it has a
// transparent index.
HRESULT LoadGifReporting(const FileName& name, HDC dc, LONG* width, LONG* height,
                         COLORREF* transparent, LONG* bitmap) noexcept;
// The format from the extension (".bmp", ".gif", ".jpg" in any case; others detected),
// turned by the angle, as a bitmap for dc. A GIF named ".gif" with a transparent index
// reports its transparent colour.
HRESULT LoadImageFile(const FileName& name, HDC dc, double degrees, COLORREF* transparent,
                      LONG* bitmap) noexcept;
// Saves the bitmap in the format; the bitmap is not changed.
HRESULT SaveBitmapAs(HBITMAP bitmap, const FileName& name,
                     platform::image::ImageFormat format) noexcept;
// Blends the bitmap onto dc at its origin with the opacity, within width x height pixels.
// E_FAIL, drawing nothing, when no image can be made from the bitmap (a null or unreadable
// handle): answering S_OK there would tell the caller that a picture was drawn.
HRESULT DrawAlphaBitmap(HDC dc, HBITMAP bitmap, LONG width, LONG height, BYTE opacity) noexcept;
// Turns the bitmap by the angle with a full opacity layer of the given maximum and draws it
// at (x, y) of dc within areaWidth x areaHeight pixels. E_FAIL when no image can be made.
HRESULT DrawRotatedAlphaDDB(HDC dc, HBITMAP bitmap, int x, int y, int areaWidth, int areaHeight,
                            BYTE opacity, double degrees) noexcept;

// The COLORREF of a kit colour 0x00RRGGBB.
constexpr COLORREF ColourOfKit(uint32_t colour) {
    return RGB(static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
               static_cast<BYTE>(colour));
}

} // namespace converter
