#pragma once
// Pictures turned into the graphic engines' 24-bit bitmaps, for the pattern bitmaps of the
// area settings: a picture file chosen by its extension, a BMP image in memory, or the Base64
// text of a BMP image. Pictures of another depth are raised or lowered to 24 bits per pixel
// (without dithering or palette) and encoded again as a BMP image.
//
// Errors: every function gives null when the picture cannot be read, is not valid or cannot
// be encoded; the sizes of a picture are checked against the bytes present before anything
// is allocated. Nothing is logged. The caller owns the returned bitmap.
// Threads: any thread; the functions share no state.

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The picture kind of a file name: 1 ".bmp", 2 ".gif", 3 ".jpg" and ".jpeg", 4 ".png"
// (after the last '.', without regard to case); -1 without a '.', for an extension (dot
// included) of more than 9 characters, or anything else. A file of kind -1 is read by its
// content.
int32_t PictureKindOfPath(const WideString& path);

// With a module, the bitmap's own loader (the file, else the module's bitmap resource named
// like the file), returned as it loads. Without one, the file read by its kind and converted.
std::unique_ptr<Bitmap24> LoadImage24(const WideString& path, HMODULE module);
// A BMP file image in memory (the bytes are copied); a 24-bit image is taken as it is, any
// other depth converted.
std::unique_ptr<Bitmap24> LoadImage24FromBitmapMemory(std::span<const uint8_t> image);
// A 24-bit BMP file image of width * height pixels 0x00RRGGBB, rows bottom row first (the
// layout of a Bitmap24); empty when the size does not match the pixels or is not accepted.
std::vector<uint8_t> EncodeBmp24(std::span<const uint32_t> pixels, int width, int height);
// The Base64 text of a BMP file image, decoded and taken as LoadImage24FromBitmapMemory does.
std::unique_ptr<Bitmap24> LoadImage24FromBase64(const AnsiString& text);
