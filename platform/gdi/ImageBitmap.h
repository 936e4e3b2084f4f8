#pragma once
// The bridge between the imaging kit's pictures and device bitmaps: an image made from a
// bitmap, a bitmap made from an image, and an image blended onto a context.
//
// ImageFromBitmap reads the bitmap's pixels through the screen's context (GetDIBits at 32
// bits, top row first); false for a value that names no bitmap. BitmapFromImage makes a new
// bitmap compatible with dc (the screen when null) initialised from the image
// (CreateDIBitmap); null for an invalid image or context. The caller deletes it with
// DeleteObject. DrawImage blends the image onto the context's surface with its top left at
// (x, y), within the area of areaWidth x areaHeight pixels from the context's origin, as
// Image::Draw does; false for an unknown context or one with no surface.
//
// Threads: as for the rest of the drawing interface, one thread draws with one context.

#include "platform/gdi/Gdi.h"
#include "platform/image/Image.h"

namespace platform::gdi {

bool ImageFromBitmap(HBITMAP bitmap, platform::image::Image& image);
HBITMAP BitmapFromImage(const platform::image::Image& image, HDC dc);
bool DrawImage(HDC dc, const platform::image::Image& image, int x, int y, int areaWidth,
               int areaHeight);

} // namespace platform::gdi
