#include "kernel/rendering/raster/GlyphBlitter.h"

#include "kernel/rendering/raster/GlyphBlender.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

int32_t g_lastError = 0;

int Fail(int32_t error, int result) {
    g_lastError = error;
    return result;
}

bool ToBlender(const BlitBitmap& target, const BlitBitmap& source) {
    if (source.grays != 256 || target.mode != bmRgb24)
        return false;
    return source.mode == bmGray ||
           (source.mode >= bmSubpixelH && source.mode <= bmSubpixelVReverse);
}

uint8_t* RowOf(const BlitBitmap& b, int32_t row) {
    const int64_t pitch = b.pitch < 0 ? -int64_t{b.pitch} : b.pitch;
    const int64_t memoryRow = b.pitch < 0 ? int64_t{b.rows} - 1 - row : row;
    return b.buffer + memoryRow * pitch;
}

void WriteColour(uint8_t* p, uint32_t colour) {
    p[0] = static_cast<uint8_t>(colour);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour >> 16);
}

} // namespace

int CreateBlitBitmap(int32_t mode, int32_t grays, int32_t width, int32_t rows, BlitBitmap* out) {
    if (out == nullptr || mode < 1 || mode > 12 || width < 0 || rows < 0 ||
        (mode == bmGray && (grays < 2 || grays > 256)))
        return Fail(beBadArgument, beBadArgument);
    *out = BlitBitmap{};
    out->width = width;
    out->rows = rows;
    out->mode = mode;
    out->grays = grays;
    if (mode == bmRgb24) {
        // Rows whose bytes pass the signed pitch cannot be described, let alone allocated.
        if (width > INT32_MAX / 3)
            return Fail(beOutOfMemory, beOutOfMemory);
        out->pitch = 3 * width;
    }
    const size_t bytes =
        static_cast<size_t>(out->pitch < 0 ? -out->pitch : out->pitch) * static_cast<size_t>(rows);
    if (bytes > 0) {
        // The record hands its buffer out raw; ReleaseBlitBitmap frees it.
        out->buffer = static_cast<uint8_t*>(std::calloc(bytes, 1)); // NOLINT(*-owning-memory)
        if (out->buffer == nullptr)
            return Fail(beOutOfMemory, beOutOfMemory);
    }
    return 0;
}

void ReleaseBlitBitmap(BlitBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    std::free(bitmap->buffer); // NOLINT(*-owning-memory): the record's raw buffer
    bitmap->buffer = nullptr;
}

int BlitGlyph(BlitBitmap* target, const BlitBitmap* source, int32_t x, int32_t y, uint32_t colour) {
    if (target == nullptr || source == nullptr)
        return Fail(beBadArgument, -1);
    if (target->buffer == nullptr || source->buffer == nullptr)
        return 0;
    if (ToBlender(*target, *source)) {
        int32_t width = source->width;
        int32_t rows = source->rows;
        if (source->mode == bmSubpixelH || source->mode == bmSubpixelHReverse)
            width /= 3;
        if (source->mode == bmSubpixelV || source->mode == bmSubpixelVReverse)
            rows /= 3;
        PrepareGlyphBlender();
        GlyphBlit blit;
        // The source is read in image order: a bottom-up glyph starts at its last memory row
        // and steps backwards through memory.
        const uint8_t* sourceStart = RowOf(*source, 0);
        const int32_t sourcePitch = source->pitch;
        if (GlyphBlender::SetupBlit(blit, source->mode, sourceStart, sourcePitch, width, rows,
                                    target->buffer, target->pitch, target->width, target->rows, x,
                                    y) != 0)
            return 0;
        const uint32_t swapped = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
        GlyphBlenderInstance().Blit(blit, swapped);
        return 1;
    }
    if (target->mode != bmRgb24)
        return Fail(beBadSourceMode, beBadArgument);
    if (source->mode == bmGray && source->grays < 2)
        return 0;
    // One-bit sources are read in whole bytes.
    const int64_t width =
        source->mode == bmMono ? (int64_t{source->width} + 7) / 8 * 8 : source->width;
    const int64_t rows = source->rows;
    if (width == 0 || rows == 0 || int64_t{x} + width <= 0 || x >= target->width ||
        int64_t{y} + rows <= 0 || y >= target->rows)
        return 0;
    // Only a visible glyph is drawn by its mode, so only a visible one can fail by it.
    if (source->mode != bmMono && source->mode != bmGray)
        return Fail(beBadSourceMode, beBadArgument);
    const int64_t firstCol = x < 0 ? -int64_t{x} : 0;
    const int64_t firstRow = y < 0 ? -int64_t{y} : 0;
    const int64_t lastCol = std::min<int64_t>(width, int64_t{target->width} - x);
    const int64_t lastRow = std::min<int64_t>(rows, int64_t{target->rows} - y);
    // A one-bit source's padding columns beyond its width are clear bits and draw nothing;
    // they are never read past the row's bytes since the width was rounded to whole bytes.
    const int m = source->grays - 1;
    for (int64_t r = firstRow; r < lastRow; ++r) {
        const uint8_t* src = RowOf(*source, static_cast<int32_t>(r));
        uint8_t* dst = RowOf(*target, static_cast<int32_t>(y + r)) + 3 * (x + firstCol);
        for (int64_t c = firstCol; c < lastCol; ++c, dst += 3) {
            if (source->mode == bmMono) {
                if (src[c >> 3] & (0x80 >> (c & 7)))
                    WriteColour(dst, colour);
                continue;
            }
            const int v = src[c];
            if (v == 0)
                continue;
            if (v >= m) {
                WriteColour(dst, colour);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const int d = dst[k];
                const int cb = static_cast<uint8_t>(colour >> (8 * k));
                dst[k] = static_cast<uint8_t>(d + ((cb - d) * v + m / 2) / m);
            }
        }
    }
    return 0;
}

int32_t GetBlitLastError() {
    return g_lastError;
}
