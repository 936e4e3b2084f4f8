#pragma once
// The glyph blitter: draws one glyph bitmap into a 24-bit work bitmap with a colour, blending
// the glyph's coverage over the pixels there. 256-level gray and subpixel sources go to the
// gamma blender (GlyphBlender.h); one-bit sources and gray sources with fewer levels are drawn
// here. Nothing is ever written outside the target.
//
// Failures set the process-wide last error (-1 out of memory, -2 bad argument, -4 bad source
// mode). Bitmaps made by CreateBlitBitmap own their buffer until ReleaseBlitBitmap. The last
// error, the gamma and the blender are process-wide and unguarded: the rendering thread only.

#include <cstdint>

enum EBlitMode : int32_t {
    bmMono = 1,
    bmGray = 4,
    bmRgb24 = 7,
    bmSubpixelH = 9,
    bmSubpixelV = 10,
    bmSubpixelHReverse = 11,
    bmSubpixelVReverse = 12,
};

enum EBlitError : int32_t {
    beOutOfMemory = -1,
    beBadArgument = -2,
    beBadSourceMode = -4,
};

struct BlitBitmap {
    int32_t rows = 0;
    int32_t width = 0;
    // Negative: the rows are stored bottom-up (the buffer's first row is the last row).
    int32_t pitch = 0;
    int32_t mode = 0;
    int32_t grays = 0;
    uint8_t* buffer = nullptr; // owned only when made by CreateBlitBitmap
};

// Fills the descriptor and allocates a zeroed buffer (only the 24-bit mode gets a pitch, 3 per
// pixel). -2 for a mode outside 1 ... 12, gray levels outside 2 ... 256 for the gray mode or a
// negative size; -1 when the buffer cannot be allocated; 0 on success.
int CreateBlitBitmap(int32_t mode, int32_t grays, int32_t width, int32_t rows, BlitBitmap* out);
void ReleaseBlitBitmap(BlitBitmap* bitmap);
// Draws the source with its top-left pixel at (x, y) of the target (rows in the target's row
// order). The colour's bytes 0, 1, 2 go to the pixel's bytes 0, 1, 2. 1 when the gamma
// blender drew it, 0 when drawn here or nothing was visible, -1 or -2 for bad input.
int BlitGlyph(BlitBitmap* target, const BlitBitmap* source, int32_t x, int32_t y, uint32_t colour);
int32_t GetBlitLastError();
