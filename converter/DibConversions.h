#pragma once
// Colour-depth and geometry conversions of DIB handles (see DibLibrary.h for the layout):
// the reduction of true colour to 256 colours with an optimised palette and error diffusion
// that printing uses, grey levels, widening 1 -> 4 -> 8 -> 24 bits, true colour to
// monochrome and to the 16 standard colours, cropping, halving and RLE expansion.
//
// Every conversion takes a DIB handle and returns a new one (the caller frees it with
// GlobalFree) or none: for a null handle, an input it does not accept (unless stated: a
// 40-byte header, no compression and the depth the conversion names) or a failed allocation.
// The input is never changed, except by the two dithering steps, which work in place.
//
// Threads: no shared state; one thread at a time uses one handle.

#include "platform/gdi/GlobalMemory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace converter {

// The 32 x 32 x 32 colour cube: cell (red / 8) * 1024 + (green / 8) * 32 + blue / 8.
inline constexpr int kCubeSide = 32;
inline constexpr int kCubeCells = kCubeSide * kCubeSide * kCubeSide;
using ColourHistogram = std::vector<uint32_t>;

struct PaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

// An inclusive range of cells on each axis.
struct CubeBox {
    int redLow = 0, redHigh = kCubeSide - 1;
    int greenLow = 0, greenHigh = kCubeSide - 1;
    int blueLow = 0, blueHigh = kCubeSide - 1;
};

// The 16 standard colours of 4-bit output.
const std::array<PaletteColour, 16>& SixteenColours() noexcept;

// Appends at most `budget` entries for the pixels of the box (pixelCount of them) by median
// cut: split the longest axis at the plane where half the pixels are reached, recurse.
void MedianCutPalette(const ColourHistogram& histogram, std::vector<PaletteColour>& palette,
                      const CubeBox& box, int budget, uint64_t pixelCount);

// A 24-bit DIB reduced to an 8-bit DIB of 256 table entries of which at most 2^colourBits
// are used (median cut or popularity; nearest entry per cube cell; optional error
// diffusion, which works on a copy). colourBits above 8 gives none.
HGLOBAL ReduceDIBColors(HGLOBAL dib, int colourBits, bool errorDiffusion, bool medianCut) noexcept;
// GreyDIB with the grey flag, otherwise 256 colours by median cut with error diffusion.
HGLOBAL ReduceTrueColorDIB(HGLOBAL dib, bool grey) noexcept;
// 24 bits: an 8-bit grey DIB, (77 red + 151 green + 28 blue) / 256. Other depths: a copy
// whose colour table is turned grey the same way.
HGLOBAL GreyDIB(HGLOBAL dib) noexcept;

HGLOBAL WidenDIB1To4(HGLOBAL dib) noexcept;
HGLOBAL WidenDIB4To8(HGLOBAL dib) noexcept;
HGLOBAL WidenDIB8To24(HGLOBAL dib) noexcept;
HGLOBAL WidenDIB1To8(HGLOBAL dib) noexcept;
HGLOBAL WidenDIB1To24(HGLOBAL dib) noexcept;
HGLOBAL WidenDIB4To24(HGLOBAL dib) noexcept;
HGLOBAL NarrowDIB8To4(HGLOBAL dib) noexcept;
HGLOBAL NarrowDIB8To1(HGLOBAL dib) noexcept;
HGLOBAL NarrowDIB4To1(HGLOBAL dib) noexcept;

// In place on the 24-bit input (its pixels take the diffused errors); the result is a new
// 1-bit DIB (black, white) or 4-bit DIB of the 16 standard colours.
HGLOBAL DitherDIBToMono(HGLOBAL dib) noexcept;
HGLOBAL DitherDIBTo16Colors(HGLOBAL dib) noexcept;
// The same on a copy: the input stays as it is.
HGLOBAL MonoFromTrueColor(HGLOBAL dib) noexcept;
HGLOBAL SixteenFromTrueColor(HGLOBAL dib) noexcept;

// The rectangle of width x height pixels from column x and row y (rows in memory order,
// bottom first) of a 1, 4, 8 or 24-bit DIB. None when it does not lie inside the input.
HGLOBAL CropDIB(HGLOBAL dib, int x, int y, int width, int height) noexcept;
// Half width and height; pixel (i, j) is source pixel (2i, 2j).
HGLOBAL HalveDIB(HGLOBAL dib) noexcept;
// An RLE8 (8 bits) or RLE4 DIB decoded to the same depth uncompressed. Runs, absolute runs
// and deltas that would pass the image's edge are cut there. The output's colour table holds
// exactly the input's N entries and says N colours used, so the pixels follow the last entry:
// a table of N entries padded to 2^depth slots while saying N used would make every reader
// of the DIB look for the pixels 4 x (2^depth - N) bytes too early.
HGLOBAL ExpandRLEDIB(HGLOBAL dib) noexcept;

} // namespace converter
