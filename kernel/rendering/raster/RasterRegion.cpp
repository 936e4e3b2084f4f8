// Whole-surface operations of the raster core: region save and restore, copies between
// surfaces, brightness and mosaic. None of them applies the raster operation.

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/raster/RasterWalk.h"

namespace {

// Copies pixel blocks in and out of a surface's save buffer and between surfaces, and recolours
// whole surfaces in place. SaveRegion and RestoreRegion work on the attached surface and share the
// buffer in its record, so a restore brings back only what the last save left there; a zero saved
// width marks it as empty. The other operations take their surfaces as arguments and return
// without drawing unless each has pixels and a positive size. Rows lie without gaps, width pixels
// apart.
bool Usable(const RasterSurfaceRecord& surface) {
    return surface.pixels != nullptr && surface.width > 0 && surface.height > 0;
}

// There is no range check here, so callers cut y to 0 ... height - 1 first. Both factors are
// widened before the product, which keeps it out of 32-bit arithmetic.
uint32_t* Row(const RasterSurfaceRecord& surface, int64_t y) {
    return surface.pixels + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
}

} // namespace

bool RasterCore::SaveRegion(RasterPoint p, int32_t w, int32_t h) noexcept {
    if (m_surface == nullptr || !HasSurface()) {
        return false;
    }
    RasterSaveBuffer& save = m_surface->save;
    // The rectangle is cut to the surface: a point outside it saves only the part that lies
    // on the surface.
    const int64_t left = std::max<int64_t>(p.x, 0);
    const int64_t top = std::max<int64_t>(p.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{p.x} + std::max(w, 0), m_width);
    const int64_t bottom = std::min<int64_t>(int64_t{p.y} + std::max(h, 0), m_height);
    // The old save is dropped before anything can fail, so after an empty cut or a failed
    // allocation RestoreRegion finds zero sizes and does nothing.
    save.width = 0;
    save.height = 0;
    if (right <= left || bottom <= top) {
        return false;
    }
    const int64_t width = right - left;
    const int64_t height = bottom - top;
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The buffer only grows: a smaller region reuses it, and capacity, not width times height,
    // tells its real size.
    if (needed > save.capacity || save.pixels == nullptr) {
        // The old block is freed before the new one is requested, so the two never exist together.
        // Capacity goes to zero with it and stays true if the allocation throws.
        save.pixels.reset();
        save.capacity = 0;
        try {
            save.pixels = std::make_unique<uint32_t[]>(needed);
        } catch (const std::bad_alloc&) {
            return false;
        }
        save.capacity = needed;
    }
    save.left = static_cast<int32_t>(left);
    save.top = static_cast<int32_t>(top);
    save.width = static_cast<int32_t>(width);
    save.height = static_cast<int32_t>(height);
    for (int64_t i = 0; i < height; ++i) {
        std::memcpy(save.pixels.get() + static_cast<size_t>(i * width),
                    m_pixels + static_cast<size_t>(top + i) * static_cast<size_t>(m_width) +
                        static_cast<size_t>(left),
                    static_cast<size_t>(width) * sizeof(uint32_t));
    }
    return true;
}

void RasterCore::RestoreRegion() noexcept {
    if (m_surface == nullptr || !HasSurface()) {
        return;
    }
    const RasterSaveBuffer& save = m_surface->save;
    if (save.pixels == nullptr || save.width == 0 || save.height == 0) {
        return;
    }
    // The surface keeps its size while attached; the cut guards a record reused regardless.
    const int64_t width = std::min<int64_t>(save.width, int64_t{m_width} - save.left);
    const int64_t height = std::min<int64_t>(save.height, int64_t{m_height} - save.top);
    // Source rows stay save.width apart even when fewer columns are copied. A width cut to zero or
    // below must not reach memcpy, where the cast would turn a negative value into a huge size.
    for (int64_t i = 0; i < height && width > 0; ++i) {
        std::memcpy(m_pixels + static_cast<size_t>(save.top + i) * static_cast<size_t>(m_width) +
                        static_cast<size_t>(save.left),
                    save.pixels.get() + static_cast<size_t>(i * save.width),
                    static_cast<size_t>(width) * sizeof(uint32_t));
    }
}

void RasterCore::CopySurface(RasterSurfaceRecord& dst, const RasterSurfaceRecord& src) noexcept {
    // There is no scaling or cutting here: unequal sizes copy nothing. A surface copied onto
    // itself is skipped, as memcpy does not allow overlapping blocks.
    if (!Usable(dst) || !Usable(src) || dst.width != src.width || dst.height != src.height ||
        dst.pixels == src.pixels) {
        return;
    }
    std::memcpy(dst.pixels, src.pixels,
                static_cast<size_t>(src.width) * static_cast<size_t>(src.height) *
                    sizeof(uint32_t));
}

int32_t RasterCore::CopySurfaceArea(RasterSurfaceRecord& dst, const RasterSurfaceRecord& src,
                                    int32_t kind, const int32_t* params) noexcept {
    // The kind is tested before the surfaces, so an unknown kind is reported even when they are
    // unusable. Kind 0 reads four values from params, kind 1 reads five.
    if (kind != 0 && kind != 1) {
        return kUnknownCopyKind;
    }
    if (params == nullptr || !Usable(dst) || !Usable(src)) {
        return 0;
    }
    if (kind == 0) {
        // Pixel (x + i, y + j) of src goes to (i, j) of dst, cut to both surfaces.
        const int64_t x = params[0];
        const int64_t y = params[1];
        const int64_t w = params[2];
        const int64_t h = params[3];
        // The limits are columns and rows of dst. With x = -3, w = 10, a src 20 wide and a dst 5
        // wide, firstColumn is 3 and lastColumn min(23, 10, 5) = 5, so dst columns 3 and 4 take
        // src columns 0 and 1.
        const int64_t firstColumn = std::max<int64_t>(-x, 0);
        const int64_t lastColumn = std::min({int64_t{src.width} - x, w, int64_t{dst.width}});
        const int64_t firstRow = std::max<int64_t>(-y, 0);
        const int64_t lastRow = std::min({int64_t{src.height} - y, h, int64_t{dst.height}});
        if (lastColumn <= firstColumn) {
            return 0;
        }
        for (int64_t j = firstRow; j < lastRow; ++j) {
            // Source and target may be the same surface, so the two spans of a row can overlap;
            // memmove allows that.
            std::memmove(Row(dst, j) + firstColumn, Row(src, y + j) + x + firstColumn,
                         static_cast<size_t>(lastColumn - firstColumn) * sizeof(uint32_t));
        }
        return 0;
    }
    // Disc: the rows of a midpoint circle of radius r; each row piece of dst around (cx, cy)
    // takes the same piece of src around (sx, sy), cut to the columns and rows of both.
    const int64_t cx = params[0];
    const int64_t cy = params[1];
    const int64_t sx = params[2];
    const int64_t sy = params[3];
    const int64_t r = params[4];
    auto piece = [&](int64_t offset, int64_t halfWidth) {
        const int64_t dstRow = cy + offset;
        const int64_t srcRow = sy + offset;
        if (dstRow < 0 || dstRow >= dst.height || srcRow < 0 || srcRow >= src.height) {
            return;
        }
        // Both ends are inclusive offsets from the two centres. With halfWidth 5, cx = 2, sx = 10,
        // dst 100 wide and src 12 wide, from is -2 and to is 1: four pixels go from src columns 8
        // ... 11 to dst columns 0 ... 3.
        const int64_t from = std::max({-halfWidth, -cx, -sx});
        const int64_t to =
            std::min({halfWidth, int64_t{dst.width} - 1 - cx, int64_t{src.width} - 1 - sx});
        if (to < from) {
            return;
        }
        std::memmove(Row(dst, dstRow) + cx + from, Row(src, srcRow) + sx + from,
                     static_cast<size_t>(to - from + 1) * sizeof(uint32_t));
    };
    rasterwalk::CircleRows(r, [&](int64_t offset, int64_t halfWidth) {
        piece(offset, halfWidth);
        // Row 0 is its own mirror image and is copied once.
        if (offset != 0) {
            piece(-offset, halfWidth);
        }
    });
    return 0;
}

void RasterCore::ChangeBrightness(RasterSurfaceRecord& surface, int8_t level) noexcept {
    if (!Usable(surface)) {
        return;
    }
    const int32_t d = level;
    const size_t count = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = surface.pixels[i];
        uint32_t result = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int32_t c = static_cast<int32_t>((pixel >> shift) & 0xFFu);
            // The level is a percentage of the distance to white, or to black when negative. For c
            // = 100, level 50 gives 100 + 7750 / 100 = 177 and level -50 gives 50.
            const int32_t changed = d >= 0 ? c + d * (255 - c) / 100 : c + d * c / 100;
            // An int8_t level can pass 100 either way: 127 turns c = 0 into 323, which without the
            // clamp would spill into the next channel. The top byte of the result is always zero.
            result |= static_cast<uint32_t>(std::clamp(changed, 0, 255)) << shift;
        }
        surface.pixels[i] = result;
    }
}

void RasterCore::Mosaic(RasterSurfaceRecord& surface, int8_t n) noexcept {
    if (!Usable(surface) || n <= 0) {
        return;
    }
    const int64_t size = n;
    // Only whole blocks are averaged. At width 100 and n = 8 there are 12 across, and columns 96
    // ... 99 keep their pixels; a block larger than the surface changes nothing.
    const int64_t across = surface.width / size;
    const int64_t down = surface.height / size;
    for (int64_t by = 0; by < down; ++by) {
        for (int64_t bx = 0; bx < across; ++bx) {
            uint64_t sums[3] = {0, 0, 0};
            for (int64_t y = by * size; y < (by + 1) * size; ++y) {
                const uint32_t* row = Row(surface, y);
                for (int64_t x = bx * size; x < (bx + 1) * size; ++x) {
                    sums[0] += row[x] & 0xFFu;
                    sums[1] += (row[x] >> 8) & 0xFFu;
                    sums[2] += (row[x] >> 16) & 0xFFu;
                }
            }
            const uint64_t area = static_cast<uint64_t>(size * size);
            // Each quotient is rounded down and is at most 255, so the three channels cannot
            // overlap when joined.
            const uint32_t average = static_cast<uint32_t>(sums[0] / area) |
                                     static_cast<uint32_t>(sums[1] / area) << 8 |
                                     static_cast<uint32_t>(sums[2] / area) << 16;
            for (int64_t y = by * size; y < (by + 1) * size; ++y) {
                std::fill_n(Row(surface, y) + bx * size, size, average);
            }
        }
    }
}
