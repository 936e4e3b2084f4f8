/*
 * Blends glyph coverage into 24-bit pixel rows through a gamma ramp, its inverse and a table of
 * ready-made blends. PrepareGlyphBlender comes before drawing, because it fills the ramps the
 * blends are computed from. SetupBlit then clips one glyph image into a GlyphBlit, and Blit sends
 * it to the gray or the channel loop. Both loops fetch their blends through the lookup methods,
 * and on a miss in a full table these empty it, so a cell pointer taken earlier may later name
 * another pair's blends. The loops also remember their last pairs from one blit to the next, which
 * saves lookups for text in one colour.
 */
#include "kernel/rendering/raster/GlyphBlender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The top linear value. m_inverse has one entry for each value from 0 to this one, so a change
// here must change the array's size too.
constexpr int kLinearMax = 1023;

// Works on 0 to 1. Bytes 0 to 10 take the straight part (10 / 255 = 0.0392) and bytes from 11 up
// the power part.
double SrgbToLinear(double v) {
    return v <= 0.03926 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double w) {
    return w <= 0.00304 ? 12.92 * w : 1.055 * std::pow(w, 1.0 / 2.4) - 0.055;
}

// Channel 0 is the top byte of the packed pixel and the first byte in memory: the shift is 16, 8
// or 0 for channels 0, 1 and 2.
uint8_t ByteOf(uint32_t pixel, int channel) {
    return static_cast<uint8_t>(pixel >> (16 - 8 * channel));
}

// Built byte by byte, so the packed value does not depend on the machine's byte order and no
// fourth byte is read at the end of a row.
uint32_t ReadPixel(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

void WritePixel(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 16);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value);
}

double g_glyphGamma = 1.2;
// The gamma the ramps were last built for. The start value differs from the initial glyph gamma,
// which makes the first PrepareGlyphBlender build them.
double g_blenderGamma = -100.0;

} // namespace

// The ramps come before the reset, since ResetBlender already computes blends from them.
// BuildGammaRamps alone would leave cells of the old gamma in the table.
void GlyphBlender::InitBlender(double gamma) {
    m_channels = false;
    BuildGammaRamps(gamma);
    ResetBlender();
}

void GlyphBlender::BuildGammaRamps(double gamma) {
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        const double lin = gamma <= 0 ? SrgbToLinear(v) : std::pow(v, gamma);
        // Truncated, not rounded. With gamma 1.2, byte 128 gives 1023 * 0.4373 = 447, and the
        // inverse of 447 is 127, so a trip through both ramps can lose a step.
        m_ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(std::trunc(kLinearMax * lin));
    }
    for (int j = 0; j < kLinearMax; ++j) {
        const double w = j / static_cast<double>(kLinearMax);
        const double e = gamma <= 0 ? LinearToSrgb(w) : std::pow(w, 1.0 / gamma);
        m_inverse[static_cast<size_t>(j)] =
            static_cast<uint8_t>(std::clamp(std::trunc(255.0 * e), 0.0, 255.0));
    }
    // Set by hand, so that rounding in the power function cannot truncate full intensity to 254.
    m_inverse[kLinearMax] = 255;
}

// Only the used flags are reset; old keys and cells stay in memory but are ignored until
// overwritten. The remembered pairs lose their pointers for the same reason, and the raised count
// tells BlitChannels that its local pointers are stale.
void GlyphBlender::ClearBlender() {
    m_used.fill(false);
    m_pixel = {kNoPixel, kNoPixel, nullptr};
    for (auto& r : m_channel)
        r = {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr};
    ++m_clears;
}

void GlyphBlender::ResetBlender() {
    ClearBlender();
    if (!m_channels) {
        // Background 0 and foreground 0xFFFFFF, a pair BlitGray can then use without a lookup.
        m_pixel = {0, kNoPixel, LookupCells(0, kNoPixel)};
    } else {
        const uint8_t* cells = LookupChannelCells(0, 255);
        for (auto& r : m_channel)
            r = {0, kNoPixel, cells};
    }
}

// Pixel and channel keys share m_used and m_keyBackground, so a key left from one mode could match
// a number of the other; a real switch therefore empties the table. Staying in the same mode keeps
// it, while alternating gray and channel glyphs rebuilds it at each change.
void GlyphBlender::UseChannels(bool on) {
    if (m_channels == on)
        return;
    m_channels = on;
    ResetBlender();
}

// The coverage a runs from 0 to 255. Adding 128 and folding t >> 8 back in divides by 255 with
// rounding, without a division. Example with gamma 1.2, b = 0, f = 255, a = 136: t = 1023 * 136 +
// 128 = 139256, t >> 8 = 543, and 139799 >> 8 = 546, whose inverse is 151; mixing the bytes
// directly would give 136.
uint8_t GlyphBlender::BlendChannel(uint8_t b, uint8_t f, int a) const {
    const int32_t back = m_ramp[b];
    const int32_t fore = m_ramp[f];
    const int32_t t = (fore - back) * a + 128;
    const int32_t lin = std::clamp(back + ((t + (t >> 8)) >> 8), 0, kLinearMax);
    // The truncating ramps do not invert each other exactly: a blend that lands on either
    // end keeps that end's byte, so text in its background colour leaves the background as
    // it was and full coverage gives the foreground itself.
    if (lin == back)
        return b;
    if (lin == fore)
        return f;
    return m_inverse[static_cast<size_t>(lin)];
}

// Open addressing with linear probing. Keys are never removed singly, so the first unused slot
// proves the pair absent. Example: background 0 and foreground 0xFFFFFF start at slot 63 * 255 &
// 255 = 193.
const uint32_t* GlyphBlender::LookupCells(uint32_t background, uint32_t foreground) {
    const uint32_t home = (background + 63u * foreground) & 0xFFu;
    uint32_t slot = home;
    for (int probe = 0; probe < kKeys; ++probe, slot = (slot + 1) & 0xFFu) {
        if (m_used[slot]) {
            if (m_keyBackground[slot] == background && m_keyForeground[slot] == foreground)
                return m_pixelCells[slot].data();
            continue;
        }
        break;
    }
    // Still on a used slot after 256 probes: the table is full. Clearing it ends the life of each
    // pointer handed out before, so callers holding more than one must check m_clears.
    if (m_used[slot]) {
        ClearBlender();
        slot = home;
    }
    m_used[slot] = true;
    m_keyBackground[slot] = background;
    m_keyForeground[slot] = foreground;
    auto& cells = m_pixelCells[slot];
    cells[0] = background;
    // Cell i stands for coverage 17 * i, so cell 15 is exactly 255. Cell 0 is the background
    // itself and needs no blend.
    for (int i = 1; i < kCells; ++i) {
        uint32_t value = 0;
        for (int c = 0; c < 3; ++c)
            value |= static_cast<uint32_t>(
                         BlendChannel(ByteOf(background, c), ByteOf(foreground, c), 17 * i))
                     << (16 - 8 * c);
        cells[static_cast<size_t>(i)] = value;
    }
    return cells.data();
}

// The same probing as LookupCells, but both bytes fit in one key and m_keyForeground is left
// alone. Background 0 and foreground 255 give key 0xFF00 and start at slot 17 * 255 & 255 = 239.
const uint8_t* GlyphBlender::LookupChannelCells(uint8_t background, uint8_t foreground) {
    const uint32_t key = background | static_cast<uint32_t>(foreground) << 8;
    const uint32_t home = (background + 17u * foreground) & 0xFFu;
    uint32_t slot = home;
    for (int probe = 0; probe < kKeys; ++probe, slot = (slot + 1) & 0xFFu) {
        if (m_used[slot]) {
            if (m_keyBackground[slot] == key)
                return m_channelCells[slot].data();
            continue;
        }
        break;
    }
    if (m_used[slot]) {
        ClearBlender();
        slot = home;
    }
    m_used[slot] = true;
    m_keyBackground[slot] = key;
    auto& cells = m_channelCells[slot];
    cells[0] = background;
    for (int i = 1; i < kCells; ++i)
        cells[static_cast<size_t>(i)] = BlendChannel(background, foreground, 17 * i);
    return cells.data();
}

// The blit is written only when 0 is returned; on -1 or -2 it keeps its old contents.
int GlyphBlender::SetupBlit(GlyphBlit& blit, int32_t layout, const uint8_t* source,
                            int32_t sourcePitch, int32_t sourceWidth, int32_t sourceRows,
                            uint8_t* target, int32_t targetPitch, int32_t targetWidth,
                            int32_t targetRows, int32_t x, int32_t y) {
    switch (static_cast<EGlyphSource>(layout)) {
    case EGlyphSource::gsGray:
    case EGlyphSource::gsHorizontal:
    case EGlyphSource::gsVertical:
    case EGlyphSource::gsHorizontalReverse:
    case EGlyphSource::gsVerticalReverse:
        break;
    default:
        return -2;
    }
    // Clipped in 64 bits so that extreme positions cannot wrap. Example: a source 10 pixels wide
    // at x = -3 on a wide target leaves 7 visible pixels, and skipX below becomes 3, which is 9
    // bytes in a horizontal source.
    const int64_t width = x >= 0 ? std::min<int64_t>(sourceWidth, int64_t{targetWidth} - x)
                                 : std::min<int64_t>(int64_t{sourceWidth} + x, targetWidth);
    const int64_t rows = y >= 0 ? std::min<int64_t>(sourceRows, int64_t{targetRows} - y)
                                : std::min<int64_t>(int64_t{sourceRows} + y, targetRows);
    if (width <= 0 || rows <= 0 || source == nullptr || target == nullptr)
        return -1;
    const auto lay = static_cast<EGlyphSource>(layout);
    const int64_t bytesPerPixel =
        lay == EGlyphSource::gsHorizontal || lay == EGlyphSource::gsHorizontalReverse ? 3 : 1;
    const int64_t rowsPerPixel =
        lay == EGlyphSource::gsVertical || lay == EGlyphSource::gsVerticalReverse ? 3 : 1;
    const int64_t skipX = x < 0 ? -int64_t{x} : 0;
    const int64_t skipY = y < 0 ? -int64_t{y} : 0;
    blit.layout = lay;
    blit.source = source + skipY * rowsPerPixel * sourcePitch + skipX * bytesPerPixel;
    blit.sourcePitch = sourcePitch;
    const int64_t firstCol = x > 0 ? x : 0;
    const int64_t firstRow = y > 0 ? y : 0;
    // With a negative pitch the target pointer names the lowest address of the buffer, where the
    // bottom row lies, unlike the source pointer, which names the image's first row. For 100 rows,
    // picture row 0 is memory row 99, and the negative pitch then walks back towards the buffer's
    // start.
    const int64_t memoryRow = targetPitch < 0 ? int64_t{targetRows} - 1 - firstRow : firstRow;
    const int64_t absPitch = targetPitch < 0 ? -int64_t{targetPitch} : targetPitch;
    blit.target = target + memoryRow * absPitch + 3 * firstCol;
    blit.targetPitch = targetPitch;
    blit.width = static_cast<int32_t>(width);
    blit.rows = static_cast<int32_t>(rows);
    return 0;
}

void GlyphBlender::Blit(const GlyphBlit& blit, uint32_t foreground) {
    if (blit.layout == EGlyphSource::gsGray)
        BlitGray(blit, foreground);
    else
        BlitChannels(blit, foreground);
}

void GlyphBlender::BlitGray(const GlyphBlit& blit, uint32_t foreground) {
    UseChannels(false);
    // Throughout the loop, cells belongs to the pair of this background and the foreground. Only
    // the newest lookup's pointer is held, so a clear inside a lookup cannot make it stale.
    uint32_t background = m_pixel.background;
    const uint32_t* cells = foreground == m_pixel.foreground && m_pixel.cells != nullptr
                                ? static_cast<const uint32_t*>(m_pixel.cells)
                                : LookupCells(background, foreground);
    for (int32_t r = 0; r < blit.rows; ++r) {
        const uint8_t* src = blit.source + static_cast<int64_t>(r) * blit.sourcePitch;
        uint8_t* dst = blit.target + static_cast<int64_t>(r) * blit.targetPitch;
        for (int32_t c = 0; c < blit.width; ++c, dst += 3) {
            // The high nibble picks the cell: coverage below 16 leaves the pixel alone, 240 and
            // above writes the plain foreground, and 0x80 to 0x8F take cell 8.
            const int m = src[c] >> 4;
            if (m == 0)
                continue;
            if (m == 15) {
                WritePixel(dst, foreground);
                continue;
            }
            const uint32_t pixel = ReadPixel(dst);
            if (pixel != background) {
                cells = LookupCells(pixel, foreground);
                background = pixel;
            }
            WritePixel(dst, cells[m]);
        }
    }
    // A lookup above may have cleared the table; the cells of the last pair are looked up
    // again so the remembered pointer never names a key that has been reused.
    m_pixel = {background, foreground, LookupCells(background, foreground)};
}

void GlyphBlender::BlitChannels(const GlyphBlit& blit, uint32_t foreground) {
    UseChannels(true);
    const uint8_t fore0 = ByteOf(foreground, 0);
    const uint8_t fore1 = ByteOf(foreground, 1);
    const uint8_t fore2 = ByteOf(foreground, 2);
    const auto remembered = [this](const Remembered& r, uint8_t fore) {
        return fore == r.foreground && r.cells != nullptr
                   ? static_cast<const uint8_t*>(r.cells)
                   : LookupChannelCells(static_cast<uint8_t>(r.background), fore);
    };
    // A lookup may clear the table and with it what the next channel remembered: each
    // channel is read after the lookup of the one before.
    uint32_t clears = m_channelClears;
    uint32_t back0 = m_channel[0].background;
    const uint8_t* cells0 = remembered(m_channel[0], fore0);
    uint32_t back1 = m_channel[1].background;
    const uint8_t* cells1 = remembered(m_channel[1], fore1);
    uint32_t back2 = m_channel[2].background;
    const uint8_t* cells2 = remembered(m_channel[2], fore2);
    // After a clear the table refills, and the cells a channel holds may come to hold another
    // pair's blends: every channel then looks its pair up again (no byte equals kForgotten).
    constexpr uint32_t kForgotten = 0x100;
    // Must run after each lookup in the loop and before the new background is stored: the channel
    // just looked up holds fresh cells, while the other two have to look up again.
    const auto forgetAfterClear = [&] {
        if (m_clears != clears) {
            clears = m_clears;
            back0 = back1 = back2 = kForgotten;
        }
    };
    forgetAfterClear();
    const bool reverse = blit.layout == EGlyphSource::gsHorizontalReverse ||
                         blit.layout == EGlyphSource::gsVerticalReverse;
    const bool vertical =
        blit.layout == EGlyphSource::gsVertical || blit.layout == EGlyphSource::gsVerticalReverse;
    const int64_t rowStep = vertical ? 3 * int64_t{blit.sourcePitch} : blit.sourcePitch;
    // The three coverages of a pixel are side by side in a horizontal source and one row
    // apart in a vertical one; a reversed source holds them last channel first.
    const int64_t channelStep = vertical ? int64_t{blit.sourcePitch} : 1;
    const int64_t pixelStep = vertical ? 1 : 3;
    // In a vertical source with a pitch of 30 the coverages lie at offsets 0, 30 and 60; reversing
    // swaps the first and the last, and the middle one stays.
    const int64_t first = reverse ? 2 * channelStep : 0;
    const int64_t last = reverse ? 0 : 2 * channelStep;
    // The 24 coverages of eight pixels: three runs of eight bytes, one a channel in a vertical
    // source, one after the other in a horizontal one.
    const int64_t runStep = vertical ? channelStep : 8;
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
    std::array<uint8_t, 24> covered{};
    for (size_t i = 0; i < covered.size(); i += 3) {
        covered[i] = fore0;
        covered[i + 1] = fore1;
        covered[i + 2] = fore2;
    }
    for (int32_t r = 0; r < blit.rows; ++r) {
        const uint8_t* coverage = blit.source + r * rowStep;
        uint8_t* dst = blit.target + static_cast<int64_t>(r) * blit.targetPitch;
        for (int32_t left = blit.width; left > 0;) {
            const int32_t group = std::min(left, 8);
            left -= group;
            // Most of a glyph's box is blank or fully covered: eight pixels take one test then.
            if (group == 8) {
                uint64_t run0 = 0;
                uint64_t run1 = 0;
                uint64_t run2 = 0;
                // Copied with memcpy because the source need not be aligned. The runs need not
                // match the channels, since both tests treat all 24 bytes alike. A full group of
                // eight also keeps these reads within the row's visible pixels.
                std::memcpy(&run0, coverage, 8);
                std::memcpy(&run1, coverage + runStep, 8);
                std::memcpy(&run2, coverage + 2 * runStep, 8);
                // The mask applies the same 16 levels as the loop below: a coverage of 0x0F still
                // counts as blank and 0xF0 already as full.
                const bool blank = ((run0 | run1 | run2) & kHighNibbles) == 0;
                const bool full = (run0 & run1 & run2 & kHighNibbles) == kHighNibbles;
                if (blank || full) {
                    if (full)
                        std::memcpy(dst, covered.data(), covered.size());
                    coverage += 8 * pixelStep;
                    dst += 24;
                    continue;
                }
            }
            for (int32_t k = 0; k < group; ++k, coverage += pixelStep, dst += 3) {
                const int m0 = coverage[first] >> 4;
                const int m1 = coverage[channelStep] >> 4;
                const int m2 = coverage[last] >> 4;
                if ((m0 | m1 | m2) == 0)
                    continue;
                if ((m0 & m1 & m2) == 15) {
                    WritePixel(dst, foreground);
                    continue;
                }
                if (dst[0] != back0) {
                    cells0 = LookupChannelCells(dst[0], fore0);
                    forgetAfterClear();
                    back0 = dst[0];
                }
                dst[0] = cells0[m0];
                if (dst[1] != back1) {
                    cells1 = LookupChannelCells(dst[1], fore1);
                    forgetAfterClear();
                    back1 = dst[1];
                }
                dst[1] = cells1[m1];
                if (dst[2] != back2) {
                    cells2 = LookupChannelCells(dst[2], fore2);
                    forgetAfterClear();
                    back2 = dst[2];
                }
                dst[2] = cells2[m2];
            }
        }
    }
    // The clear count from before these lookups: one of them may clear what another took.
    m_channelClears = m_clears;
    // A channel still at kForgotten looks up background 0 here but stores 0x100, which no target
    // byte equals, so the next blit does not use those cells before a new lookup.
    m_channel[0] = {back0, fore0, LookupChannelCells(static_cast<uint8_t>(back0), fore0)};
    m_channel[1] = {back1, fore1, LookupChannelCells(static_cast<uint8_t>(back1), fore1)};
    m_channel[2] = {back2, fore2, LookupChannelCells(static_cast<uint8_t>(back2), fore2)};
}

// Only stores the value; ramps and cached blends keep the old gamma until PrepareGlyphBlender
// runs.
void SetGlyphGamma(double gamma) {
    g_glyphGamma = gamma;
}

double GetGlyphGamma() {
    return g_glyphGamma;
}

GlyphBlender& GlyphBlenderInstance() {
    static GlyphBlender blender;
    return blender;
}

// Cheap enough to call before each drawing, as an unchanged gamma costs one comparison and keeps
// the table. Before the first call the ramps are all zero, and BlendChannel would return the
// background for partial coverage.
void PrepareGlyphBlender() {
    if (g_glyphGamma != g_blenderGamma) {
        GlyphBlenderInstance().InitBlender(g_glyphGamma);
        g_blenderGamma = g_glyphGamma;
    }
}
