#pragma once
// Device-independent bitmaps in movable global memory, and their moves between DIB handles,
// device bitmaps (DDBs) and BMP files.
//
// A DIB handle is a movable, zero-filled global memory block holding a packed DIB: the
// 40-byte header (size, width, height, planes, bits per pixel, compression, image size,
// pixels per metre across and down, colours used, colours important), N colour entries of
// blue, green, red and 0, then the pixel rows bottom-up, each ((width x bits + 31) / 32) x 4
// bytes long. N is DIBColorCount of the header. Headers the library makes carry 2953 pixels
// per metre (75 per inch), 1 plane and colours important 0.
//
// Results: a null handle, a failed allocation, file operation or drawing call gives the
// operation's neutral result (0, no handle, false) and frees whatever the operation
// allocated. Blocks are locked only inside one operation.
//
// Ownership: returned DIB handles belong to the caller (GlobalFree), returned bitmaps and
// palettes too (DeleteObject). Handles passed in stay the caller's.
//
// Threads: the routines keep no state of their own; one thread at a time uses one handle.

#include "platform/com/Hresult.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GlobalMemory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace converter {

inline constexpr uint32_t kDibHeaderSize = 40;
inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr uint32_t kFileHeaderSize = 14;
inline constexpr LONG kPixelsPerMetre = 2953; // 75 dots per inch
// The largest pixel area a BMP file may announce.
inline constexpr uint64_t kMaxDibImageBytes = uint64_t{256} << 20;

// Whether the platform counts as the NT family: the depth rule of DDBToDIB follows it. Always
// true here.
bool NtFamilyPlatform() noexcept;

// Field-by-field reading and writing of the 40-byte header; false when fewer than 40 bytes
// are there.
bool ReadDibHeader(std::span<const uint8_t> bytes, BITMAPINFOHEADER& header) noexcept;
void WriteDibHeader(uint8_t* out, const BITMAPINFOHEADER& header) noexcept;
// A header as the library makes it: the given size and depth, no compression, image size 0.
BITMAPINFOHEADER NewDibHeader(LONG width, LONG height, WORD bitsPerPixel) noexcept;

// Bytes of one pixel row (64-bit, so no header overflows it).
uint64_t DibRowBytes(int64_t width, int64_t bitsPerPixel) noexcept;
// N: colours used when non-zero; 0 for 16 and 24 bits; 1 for 32 bits; 2^bits otherwise.
uint32_t DIBColorCount(const BITMAPINFOHEADER& header) noexcept;
// 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
uint32_t DIBColorCountByDepth(int bitsPerPixel) noexcept;
// N of a DIB handle; 0 when the 40 header bytes cannot be read.
uint32_t DIBColorCount(HGLOBAL dib) noexcept;

LONG DIBWidth(HGLOBAL dib) noexcept;
LONG DIBHeight(HGLOBAL dib) noexcept;
LONG DIBBitCount(HGLOBAL dib) noexcept;
LONG DDBWidth(HBITMAP bitmap) noexcept;
LONG DDBHeight(HBITMAP bitmap) noexcept;
// Height x bytes per row of a DDB; 0 for a null handle.
LONG DDBByteSize(HBITMAP bitmap) noexcept;

// A new movable, zero-filled block holding header, colour table and pixels; the pixel area is
// the header's image size (or the computed size when that is 0). No handle on failure or for
// bytes that do not hold the DIB.
HGLOBAL NewDib(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colours,
               std::span<const uint8_t> pixels) noexcept;

// A palette from the colour table (N > 0), or the 256-entry cube of a 24-bit DIB (red
// 32 x (i mod 8), green 32 x ((i / 8) mod 8), blue 64 x (i / 64)); none otherwise.
HPALETTE MakeDIBPalette(HGLOBAL dib) noexcept;
// A DDB compatible with the screen made from the DIB, with the palette realized when given.
HBITMAP DIBToDDB(HGLOBAL dib, HPALETTE palette) noexcept;
// A new DIB of the DDB: depth planes x bits (0 becomes 8, above 15 becomes 24 on the NT
// family and 8 elsewhere), read against the palette (the default one when null). ntFamily
// chooses the depth rule; the platform's by default.
HGLOBAL DDBToDIB(HBITMAP bitmap, HPALETTE palette, DWORD compression,
                 bool ntFamily = NtFamilyPlatform()) noexcept;
// A new block of the same allocated size holding the same bytes.
HGLOBAL DuplicateDIB(HGLOBAL dib) noexcept;

// True when the file opens, starts with "BM" and its next header has size 40 or 12.
bool IsBMPFile(const std::string& path) noexcept;
// Reads a BMP file (path as the file system spells it) into a new DIB. A 12-byte OS/2 header
// becomes a 40-byte one with 4-byte colour entries; the image size is computed for
// uncompressed files and where the header gives 0; the pixels come from the file header's
// offset when it is non-zero. Refused (no handle): a missing or short header, widths of 0 or
// less, more than 256 colours, and images larger than the file or kMaxDibImageBytes. Pixel
// bytes the file lacks stay zero. The refusals are deliberate: a row of no width has no
// length to draw, and a header claiming a picture bigger than the whole file is broken or
// crafted, so it must not make the reader allocate up to the cap for bytes that are not there.
HGLOBAL ReadBMPFile(const std::string& path) noexcept;
// The same over the bytes of a file.
HGLOBAL ReadBMPBytes(std::span<const uint8_t> file) noexcept;
// Writes the file header ("BM", allocated size + 14, 0, 0, 54 + N x 4) and the whole
// allocated block. True when every byte was written.
bool WriteBMPFile(const std::string& path, HGLOBAL dib) noexcept;

// StretchDIBits of the DIB with COLORONCOLOR; rectangles are (left, top, right, bottom).
// True when at least one scan line was drawn.
bool StretchDrawDIB(HDC dc, const RECT& target, HGLOBAL dib, const RECT& source, UINT usage,
                    DWORD rop) noexcept;
// The whole DIB at (x, y) unscaled, or into (x, y, width, height); an optional palette is
// selected and realized in the target for the call.
bool PaintDIB(HDC dc, int x, int y, HGLOBAL dib, HPALETTE palette) noexcept;
bool StretchPaintDIB(HDC dc, int x, int y, int width, int height, HGLOBAL dib,
                     HPALETTE palette) noexcept;
// The whole DDB copied through a compatible memory context, unscaled or stretched.
bool PaintDDB(HDC dc, int x, int y, HBITMAP bitmap, HPALETTE palette) noexcept;
bool StretchPaintDDB(HDC dc, int x, int y, int width, int height, HBITMAP bitmap,
                     HPALETTE palette) noexcept;

// Replaces every pixel of colour oldColour by newColour in the bitmap selected into memoryDc.
// E_INVALIDARG when the bitmap or the context is null, else S_OK.
HRESULT ChangeDDBColor(HBITMAP bitmap, HDC memoryDc, COLORREF oldColour,
                       COLORREF newColour) noexcept;

// A new DDB of the bitmap turned by whole degrees into its bounding box, red where no source
// pixel lands; width and height receive its size. None for a null bitmap.
HBITMAP RotateDDB(HBITMAP bitmap, double degrees, LONG& width, LONG& height) noexcept;

} // namespace converter
