// Colour-depth and geometry conversions of DIB handles.

#include "converter/DibConversions.h"

#include "converter/DibLibrary.h"
#include "converter/DibView.h"
#include "converter/GdiHandles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace converter {
namespace {

// Packs the top five bits of each channel into one cell number from 0 to 32767, red highest: (200,
// 100, 50) gives 25 * 1024 + 12 * 32 + 6 = 25990. Histograms and mappings are indexed by it, and
// the median cut code builds the same number by hand, so the layout must change in all these
// places together.
int CellOf(int red, int green, int blue) {
    return (red / 8) * 1024 + (green / 8) * 32 + blue / 8;
}
// Undoes CellOf except for the low three bits of each channel, which are lost: cell 25990 gives
// (200, 96, 48). It is the darkest colour of the cell, so even white comes back as 248 per
// channel.
PaletteColour CornerOf(int cell) {
    return {static_cast<uint8_t>((cell / 1024) * 8), static_cast<uint8_t>(((cell / 32) % 32) * 8),
            static_cast<uint8_t>((cell % 32) * 8)};
}
// Squared distance, which is enough because the results are only compared with each other. The
// largest value, 3 * 255 * 255 = 195075, fits an int.
int Distance(const PaletteColour& a, const PaletteColour& b) {
    const int dr = a.red - b.red;
    const int dg = a.green - b.green;
    const int db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}
// The entry nearest to the colour; ties go to the lowest index.
int Nearest(const PaletteColour& colour, const PaletteColour* entries, int count) {
    int best = 0;
    // Entry 0 is read without a look at the count, so callers must pass at least one entry.
    int bestDistance = Distance(colour, entries[0]);
    // A distance of 0 cannot be beaten, so the search ends at an exact match.
    for (int i = 1; i < count && bestDistance > 0; ++i) {
        const int d = Distance(colour, entries[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// RGBQUAD begins with blue while PaletteColour is given as red, green, blue, so the channels
// change places here.
RGBQUAD Quad(const PaletteColour& c) {
    return {c.blue, c.green, c.red, 0};
}

// Opens a block as an uncompressed DIB of the given depth (0: any of 1, 4, 8 and 24).
bool OpenInput(const LockedBlock& block, DibView& view, int depth) {
    if (!view.Open(block) || view.Header().biCompression != BI_RGB) {
        return false;
    }
    const int bits = view.Header().biBitCount;
    if (depth != 0) {
        return bits == depth;
    }
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// The colour table of a view as entries.
std::vector<RGBQUAD> TableOf(const DibView& view) {
    std::vector<RGBQUAD> table(view.Colours());
    for (size_t i = 0; i < table.size(); ++i) {
        // Each stored entry is four bytes in the order blue, green, red, reserved, which is also
        // the member order of RGBQUAD.
        const uint8_t* e = view.Table() + 4 * i;
        table[i] = {e[0], e[1], e[2], e[3]};
    }
    return table;
}

// A new DIB with the given header fields and colour table, pixels zero; its view is opened
// through `locked`, which the caller keeps while writing rows.
struct Output {
    // Members are destroyed in reverse order, so when a conversion fails or throws, the lock goes
    // before the block that it refers to.
    OwnedBlock block;
    std::unique_ptr<LockedBlock> locked;
    DibView view;

    bool Make(LONG width, LONG height, WORD bits, const std::vector<RGBQUAD>& table, DWORD clrUsed,
              DWORD clrImportant, LONG xppm, LONG yppm) {
        // A negative height is accepted because it marks a top-down DIB; it stays in the header,
        // and callers pass the source's biHeight to keep its orientation.
        if (width <= 0 || height == 0) {
            return false;
        }
        BITMAPINFOHEADER h = NewDibHeader(width, height, bits);
        h.biClrUsed = clrUsed;
        h.biClrImportant = clrImportant;
        h.biXPelsPerMeter = xppm;
        h.biYPelsPerMeter = yppm;
        // The size needs the number of rows, so the sign of the height is dropped here. The
        // product is formed in 64 bits.
        h.biSizeImage = static_cast<DWORD>(DibRowBytes(width, bits) *
                                           static_cast<uint64_t>(std::llabs(height)));
        block.Reset(NewDib(h, table, {}));
        if (!block) {
            return false;
        }
        locked = std::make_unique<LockedBlock>(block.Get());
        return view.Open(*locked);
    }
    // Gives up the lock first and then passes ownership of the handle to the caller. The view
    // points into the locked memory and must not be used afterwards.
    HGLOBAL Finish() {
        locked.reset();
        return block.Release();
    }
};

// The error diffusion of a 24-bit pixel area: e x 3/8 to the next pixel of the row, e x 3/8
// to the same column of the next row in memory order, e / 4 to the next pixel of that row.
void Spread(uint8_t* pixels, size_t rowBytes, int width, int height, int x, int y,
            const int error[3]) {
    auto add = [&](int px, int py, int numerator, int denominator) {
        uint8_t* p = pixels + static_cast<size_t>(py) * rowBytes + static_cast<size_t>(px) * 3;
        for (int c = 0; c < 3; ++c) {
            // The multiplication comes before the division, which truncates towards zero: an error
            // of 10 hands on 3, 3 and 2, and the remaining 2 are dropped. Clamping keeps a bright
            // or dark pixel from wrapping round in its byte. The error array must be in blue,
            // green, red order like the pixel bytes.
            const int value = p[c] + error[c] * numerator / denominator;
            p[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    };
    // Shares that would fall beyond the last column or the last row are dropped; adding them would
    // touch row padding, the next row or memory past the pixels.
    if (x + 1 < width) {
        add(x + 1, y, 3, 8);
    }
    if (y + 1 < height) {
        add(x, y + 1, 3, 8);
        if (x + 1 < width) {
            add(x + 1, y + 1, 1, 4);
        }
    }
}

// Writes one pixel of a packed row and leaves its neighbours in the same byte alone. The leftmost
// pixel sits in the highest bits: at 1 bit, x = 10 is mask 0x20 of byte 1; at 4 bits, x = 3 is the
// low half of byte 1. Other depths are treated as one byte per pixel, so 24-bit rows must not come
// here.
void SetBits(uint8_t* row, int x, int bits, unsigned value) {
    switch (bits) {
    case 1:
        if (value & 1) {
            row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
            row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        }
        break;
    case 4:
        if (x % 2 == 0) {
            row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0F) | ((value & 0x0F) << 4));
        } else {
            row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0) | (value & 0x0F));
        }
        break;
    default:
        row[x] = static_cast<uint8_t>(value);
        break;
    }
}
// Reads with the same bit order as SetBits: at 1 bit, x = 10 is byte 1 shifted right by 5. The
// result is the bare index, ready to be written at another depth.
unsigned GetBits(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu;
    default:
        return row[x];
    }
}

// Widening of an indexed DIB to a larger indexed depth: the table copied into 2^to slots.
HGLOBAL WidenIndexed(HGLOBAL dib, int from, int to) {
    LockedBlock block(dib);
    DibView in;
    if (!in.Open(block) || in.Header().biBitCount != from ||
        (from != 1 && in.Header().biCompression != BI_RGB)) {
        return nullptr;
    }
    const uint32_t slots = 1u << to;
    std::vector<RGBQUAD> table = TableOf(in);
    // A table larger than the new depth can address is refused rather than cut off.
    if (table.size() > slots) {
        return nullptr;
    }
    Output out;
    // biClrUsed announces all the slots while biClrImportant keeps the number of source colours: a
    // two-colour DIB widened to 4 bits gets 16 and 2.
    if (!out.Make(in.Header().biWidth, in.Header().biHeight, static_cast<WORD>(to), table, slots,
                  in.Colours(), in.Header().biXPelsPerMeter, in.Header().biYPelsPerMeter)) {
        return nullptr;
    }
    // Rows are copied in memory order, which is right for both orientations because the output has
    // the same signed height. Indices keep their values, since the old table fills the first slots
    // of the new one.
    for (int y = 0; y < in.Height(); ++y) {
        const uint8_t* src = in.Pixels() + static_cast<size_t>(y) * in.RowBytes();
        uint8_t* dst = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
        for (int x = 0; x < in.Width(); ++x) {
            SetBits(dst, x, to, GetBits(src, x, from));
        }
    }
    return out.Finish();
}

// Chains of single steps; the intermediate DIBs are freed.
template <typename... Steps> HGLOBAL Chain(HGLOBAL dib, Steps... steps) {
    // Owns the newest intermediate only. The caller's DIB is used as the first input but never
    // placed here, so it is not freed.
    OwnedBlock current;
    HGLOBAL input = dib;
    for (auto step : {steps...}) {
        HGLOBAL next = step(input);
        // The reset must follow the step, because it frees the previous intermediate, which the
        // step has just read. When the step failed, next is null and the reset still frees that
        // intermediate before the return.
        current.Reset(next);
        if (!next) {
            return nullptr;
        }
        input = next;
    }
    return current.Release();
}

} // namespace

// The position of a colour is the pixel value that Dither writes and the slot it gets in the
// output's table, and Nearest settles ties by the lower position. Reordering the list therefore
// changes the pixels produced.
const std::array<PaletteColour, 16>& SixteenColours() noexcept {
    static const std::array<PaletteColour, 16> colours = {{
        {0, 0, 0},
        {0, 0, 128},
        {0, 128, 0},
        {0, 128, 128},
        {128, 0, 0},
        {128, 0, 128},
        {128, 128, 0},
        {128, 128, 128},
        {192, 192, 192},
        {0, 0, 255},
        {0, 255, 0},
        {0, 255, 255},
        {255, 0, 0},
        {255, 0, 255},
        {255, 255, 0},
        {255, 255, 255},
    }};
    return colours;
}

// Splits the box recursively and appends the colours found, lower half first. Box limits are
// inclusive, and pixelCount must be the exact number of pixels in the box because it serves as the
// divisor of the average and sets the split point.
void MedianCutPalette(const ColourHistogram& histogram, std::vector<PaletteColour>& palette,
                      const CubeBox& box, int budget, uint64_t pixelCount) {
    // An empty box adds nothing and its share of the budget is not passed on, so the palette can
    // end up shorter than the budget.
    if (pixelCount == 0 || budget <= 0) {
        return;
    }
    // A single cell cannot be split, so it yields one colour however much budget is left.
    if (box.redLow == box.redHigh && box.greenLow == box.greenHigh && box.blueLow == box.blueHigh) {
        const int cell = box.redLow * 1024 + box.greenLow * 32 + box.blueLow;
        if (histogram[cell] != 0) {
            palette.push_back(CornerOf(cell));
        }
        return;
    }
    // With one colour left to give, the box is represented by the mean of its cells, weighted by
    // pixel count. The division comes before the scaling, so the result is a multiple of 8: a red
    // sum of 50 over 4 pixels gives 12, then 96.
    if (budget == 1 || pixelCount == 1) {
        uint64_t red = 0, green = 0, blue = 0;
        for (int r = box.redLow; r <= box.redHigh; ++r) {
            for (int g = box.greenLow; g <= box.greenHigh; ++g) {
                for (int b = box.blueLow; b <= box.blueHigh; ++b) {
                    const uint64_t count = histogram[r * 1024 + g * 32 + b];
                    red += r * count;
                    green += g * count;
                    blue += b * count;
                }
            }
        }
        palette.push_back({static_cast<uint8_t>(red / pixelCount * 8),
                           static_cast<uint8_t>(green / pixelCount * 8),
                           static_cast<uint8_t>(blue / pixelCount * 8)});
        return;
    }
    const int redExtent = box.redHigh - box.redLow;
    const int greenExtent = box.greenHigh - box.greenLow;
    const int blueExtent = box.blueHigh - box.blueLow;
    int CubeBox::*low = &CubeBox::redLow;
    int CubeBox::*high = &CubeBox::redHigh;
    // The longest side is cut. Blue must be strictly longer than both others and green strictly
    // longer than red, so red wins when all are equal and green wins a tie with blue. The member
    // pointers let the code below serve all three axes.
    if (blueExtent > greenExtent && blueExtent > redExtent) {
        low = &CubeBox::blueLow;
        high = &CubeBox::blueHigh;
    } else if (greenExtent > redExtent) {
        low = &CubeBox::greenLow;
        high = &CubeBox::greenHigh;
    }
    // Counts the pixels of a slab one cell thick, at right angles to the chosen axis.
    auto planeCount = [&](int plane) {
        CubeBox slab = box;
        slab.*low = plane;
        slab.*high = plane;
        uint64_t sum = 0;
        for (int r = slab.redLow; r <= slab.redHigh; ++r) {
            for (int g = slab.greenLow; g <= slab.greenHigh; ++g) {
                for (int b = slab.blueLow; b <= slab.blueHigh; ++b) {
                    sum += histogram[r * 1024 + g * 32 + b];
                }
            }
        }
        return sum;
    };
    const uint64_t half = pixelCount / 2;
    uint64_t sum = 0;
    uint64_t before = 0;
    int plane = box.*low;
    // Walks along the axis until the planes passed hold at least half of the pixels, or the last
    // plane is reached. The count before the current plane is kept for the case where that plane
    // has to go to the upper box.
    for (;; ++plane) {
        before = sum;
        sum += planeCount(plane);
        if (sum >= half || plane == box.*high) {
            break;
        }
    }
    CubeBox lower = box;
    CubeBox upper = box;
    uint64_t lowerCount = sum;
    // Both boxes need at least one plane. If the walk ended on the last plane, that plane alone
    // becomes the upper box: plane counts 1, 2 and 9 have a half of 6, which is passed only at the
    // third, so the lower box gets 3 pixels and the upper 9. The chosen side spans two planes or
    // more here, so the lower box is not empty either.
    if (plane < box.*high) {
        lower.*high = plane;
    } else {
        lower.*high = plane - 1;
        lowerCount = before;
    }
    upper.*low = lower.*high + 1;
    MedianCutPalette(histogram, palette, lower, budget / 2, lowerCount);
    MedianCutPalette(histogram, palette, upper, budget / 2, pixelCount - lowerCount);
}

// Builds a histogram of colour cells, chooses 2^colourBits palette entries from it, maps every
// needed cell to its nearest entry and writes an 8-bit DIB. The result is a new handle; null
// reports any failure.
HGLOBAL ReduceDIBColors(HGLOBAL dib, int colourBits, bool errorDiffusion, bool medianCut) noexcept {
    // At most 8 bits keeps the palette within 256 entries, so an index fits the byte written per
    // pixel.
    if (colourBits < 0 || colourBits > 8) {
        return nullptr;
    }
    // The vectors and make_unique can throw when memory runs out. The function is noexcept, so the
    // exception is turned into a null result here instead of ending the process.
    try {
        OwnedBlock copy;
        HGLOBAL work = dib;
        // Diffusion rewrites pixels that are still to be read, so it works on a duplicate and
        // leaves the caller's DIB unchanged. The duplicate is declared before the lock, so it
        // outlives it.
        if (errorDiffusion) {
            copy.Reset(DuplicateDIB(dib));
            if (!copy) {
                return nullptr;
            }
            work = copy.Get();
        }
        LockedBlock block(work);
        DibView in;
        if (!OpenInput(block, in, 24)) {
            return nullptr;
        }
        const int width = in.Width();
        const int height = in.Height();
        const size_t rowBytes = in.RowBytes();
        uint8_t* pixels = in.Pixels();
        ColourHistogram histogram(kCubeCells, 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x, p += 3) {
                // Pixel bytes are blue, green, red, hence the reversed subscripts. The counting
                // has to be finished before the diffusion below starts to alter the pixels.
                ++histogram[CellOf(p[2], p[1], p[0])];
            }
        }
        const int k = 1 << colourBits;
        std::vector<PaletteColour> palette;
        if (medianCut) {
            MedianCutPalette(histogram, palette, CubeBox{}, k,
                             static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
            // The median cut may return fewer colours than asked for; the loops below read k
            // entries, so the palette is filled up to that size.
            palette.resize(static_cast<size_t>(k));
        } else {
            // Without the median cut, the most frequent cells are taken one after another, the
            // lowest cell first when counts are equal.
            for (int i = 0; i < k; ++i) {
                int best = 0;
                for (int cell = 1; cell < kCubeCells; ++cell) {
                    if (histogram[cell] > histogram[best]) {
                        best = cell;
                    }
                }
                palette.push_back(CornerOf(best));
                // The chosen cell drops behind the more frequent ones. It is set to 1 and not 0
                // because the mapping below skips cells with a zero count, and this cell still has
                // pixels.
                histogram[best] = 1;
            }
        }
        std::vector<uint8_t> mapping(kCubeCells, 0);
        for (int cell = 0; cell < kCubeCells; ++cell) {
            // Diffusion can move a pixel into a cell that the source image never used, so every
            // cell needs an entry then. Otherwise the empty cells can be skipped, which saves a
            // palette search for each.
            if (errorDiffusion || histogram[cell] != 0) {
                mapping[cell] = static_cast<uint8_t>(Nearest(CornerOf(cell), palette.data(), k));
            }
        }
        // The table has all 256 slots even when the palette is smaller; the slots after k stay
        // black.
        std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
        for (int i = 0; i < k; ++i) {
            table[i] = Quad(palette[i]);
        }
        Output out;
        if (!out.Make(in.Header().biWidth, in.Header().biHeight, 8, table, 256, 0, kPixelsPerMetre,
                      kPixelsPerMetre)) {
            return nullptr;
        }
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
            uint8_t* target = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + 3 * static_cast<size_t>(x);
                // With diffusion on, this pixel already contains the shares of its left and
                // previous-row neighbours, so rows and columns must be visited in ascending order.
                const uint8_t index = mapping[CellOf(p[2], p[1], p[0])];
                target[x] = index;
                if (errorDiffusion) {
                    const PaletteColour& chosen = palette[index];
                    // The error is measured against the full palette colour, not the cell, so the
                    // precision lost in CellOf is also passed on.
                    const int error[3] = {p[0] - chosen.blue, p[1] - chosen.green,
                                          p[2] - chosen.red};
                    Spread(pixels, rowBytes, width, height, x, y, error);
                }
            }
        }
        return out.Finish();
    } catch (...) {
        return nullptr;
    }
}

// The depth is tested here because GreyDIB also takes indexed DIBs, which this function is meant
// to refuse.
HGLOBAL ReduceTrueColorDIB(HGLOBAL dib, bool grey) noexcept {
    if (DIBBitCount(dib) != 24) {
        return nullptr;
    }
    return grey ? GreyDIB(dib) : ReduceDIBColors(dib, 8, true, true);
}

// A 24-bit DIB becomes an 8-bit one whose table is a grey ramp, so the pixel value is the grey
// level itself. An indexed DIB keeps its depth and pixels, and only the table of a duplicate is
// changed.
HGLOBAL GreyDIB(HGLOBAL dib) noexcept {
    try {
        auto grey = [](int red, int green, int blue) {
            // The weights add up to 256, so white stays 255 and the result fits a byte: pure red
            // gives 77 * 255 / 256 = 76.
            return static_cast<uint8_t>((77 * red + 151 * green + 28 * blue) / 256);
        };
        if (DIBBitCount(dib) == 24) {
            LockedBlock block(dib);
            DibView in;
            if (!OpenInput(block, in, 24)) {
                return nullptr;
            }
            std::vector<RGBQUAD> table(256);
            for (int i = 0; i < 256; ++i) {
                table[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
            }
            Output out;
            if (!out.Make(in.Header().biWidth, in.Header().biHeight, 8, table, 256, 0,
                          kPixelsPerMetre, kPixelsPerMetre)) {
                return nullptr;
            }
            for (int y = 0; y < in.Height(); ++y) {
                const uint8_t* p = in.Pixels() + static_cast<size_t>(y) * in.RowBytes();
                uint8_t* target = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
                for (int x = 0; x < in.Width(); ++x, p += 3) {
                    target[x] = grey(p[2], p[1], p[0]);
                }
            }
            return out.Finish();
        }
        OwnedBlock copy(DuplicateDIB(dib));
        LockedBlock block(copy.Get());
        DibView view;
        if (!view.Open(block) || view.Header().biCompression != BI_RGB) {
            return nullptr;
        }
        for (uint32_t i = 0; i < view.Colours(); ++i) {
            // The entry is reached by counting back from the pixels, four bytes per colour, which
            // relies on the table lying directly in front of them.
            uint8_t* e = view.Pixels() - size_t{view.Colours()} * 4 + 4 * size_t{i};
            const uint8_t g = grey(e[2], e[1], e[0]);
            e[0] = e[1] = e[2] = g;
        }
        return copy.Release();
    } catch (...) {
        return nullptr;
    }
}

HGLOBAL WidenDIB1To4(HGLOBAL dib) noexcept {
    try {
        return WidenIndexed(dib, 1, 4);
    } catch (...) {
        return nullptr;
    }
}

HGLOBAL WidenDIB4To8(HGLOBAL dib) noexcept {
    try {
        return WidenIndexed(dib, 4, 8);
    } catch (...) {
        return nullptr;
    }
}

HGLOBAL WidenDIB8To24(HGLOBAL dib) noexcept {
    try {
        LockedBlock block(dib);
        DibView in;
        if (!OpenInput(block, in, 8)) {
            return nullptr;
        }
        const std::vector<RGBQUAD> table = TableOf(in);
        Output out;
        // A 24-bit DIB holds its colours in the pixels, so it gets no table and both colour counts
        // are 0.
        if (!out.Make(in.Header().biWidth, in.Header().biHeight, 24, {}, 0, 0,
                      in.Header().biXPelsPerMeter, in.Header().biYPelsPerMeter)) {
            return nullptr;
        }
        for (int y = 0; y < in.Height(); ++y) {
            const uint8_t* src = in.Pixels() + static_cast<size_t>(y) * in.RowBytes();
            uint8_t* dst = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
            for (int x = 0; x < in.Width(); ++x) {
                // An index beyond a short table becomes black instead of reading past the table's
                // end.
                const RGBQUAD q = src[x] < table.size() ? table[src[x]] : RGBQUAD{0, 0, 0, 0};
                uint8_t* pixel = dst + size_t{3} * static_cast<size_t>(x);
                pixel[0] = q.rgbBlue;
                pixel[1] = q.rgbGreen;
                pixel[2] = q.rgbRed;
            }
        }
        return out.Finish();
    } catch (...) {
        return nullptr;
    }
}

// Each step accepts only the depth that the step before it produces, so the order of the list is
// fixed.
HGLOBAL WidenDIB1To8(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB1To4, &WidenDIB4To8);
}
HGLOBAL WidenDIB1To24(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB1To4, &WidenDIB4To8, &WidenDIB8To24);
}
HGLOBAL WidenDIB4To24(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB4To8, &WidenDIB8To24);
}
// Goes through 24 bits because the dithering works on true colour pixels only. The last step
// duplicates the widened DIB once more before it dithers.
HGLOBAL NarrowDIB8To4(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB8To24, &SixteenFromTrueColor);
}
HGLOBAL NarrowDIB8To1(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB8To24, &MonoFromTrueColor);
}
HGLOBAL NarrowDIB4To1(HGLOBAL dib) noexcept {
    return Chain(dib, &WidenDIB4To8, &WidenDIB8To24, &MonoFromTrueColor);
}

namespace {
// The dithering of a 24-bit DIB in place to `bits` (1 or 4) with the given colours.
HGLOBAL Dither(HGLOBAL dib, int bits) {
    LockedBlock block(dib);
    DibView in;
    if (!OpenInput(block, in, 24)) {
        return nullptr;
    }
    const bool mono = bits == 1;
    // The position in this list is the pixel value: for mono, 0 is black and 1 is white.
    std::vector<PaletteColour> colours;
    if (mono) {
        colours = {{0, 0, 0}, {255, 255, 255}};
    } else {
        colours.assign(SixteenColours().begin(), SixteenColours().end());
    }
    std::vector<RGBQUAD> table;
    table.reserve(colours.size());
    for (const PaletteColour& c : colours) {
        table.push_back(Quad(c));
    }
    const DWORD count = static_cast<DWORD>(colours.size());
    Output out;
    if (!out.Make(in.Header().biWidth, in.Header().biHeight, static_cast<WORD>(bits), table, count,
                  count, in.Header().biXPelsPerMeter, in.Header().biYPelsPerMeter)) {
        return nullptr;
    }
    std::vector<uint8_t> mapping;
    if (!mono) {
        mapping.resize(kCubeCells);
        // The nearest colour is worked out once per cell, so each pixel costs one lookup instead
        // of a search through 16 entries.
        for (int cell = 0; cell < kCubeCells; ++cell) {
            mapping[cell] = static_cast<uint8_t>(Nearest(CornerOf(cell), colours.data(), 16));
        }
    }
    const int width = in.Width();
    const int height = in.Height();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = in.Pixels() + static_cast<size_t>(y) * in.RowBytes();
        uint8_t* target = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            unsigned index = 0;
            if (mono) {
                // Uses the weights of GreyDIB without dividing; 32768 is 128 * 256, so a grey
                // level of 128 or more turns white. A grey of 127 gives 32512 and turns black, and
                // its error of 127 adds 47 to the next pixel of the row.
                index = 77 * p[2] + 151 * p[1] + 28 * p[0] >= 32768 ? 1 : 0;
            } else {
                index = mapping[CellOf(p[2], p[1], p[0])];
            }
            SetBits(target, x, bits, index);
            const PaletteColour& chosen = colours[index];
            const int error[3] = {p[0] - chosen.blue, p[1] - chosen.green, p[2] - chosen.red};
            // The error goes into the input's own pixels, which are read later in this loop. The
            // input is therefore used up by the call.
            Spread(in.Pixels(), in.RowBytes(), width, height, x, y, error);
        }
    }
    return out.Finish();
}

// Keeps the caller's DIB intact by dithering a duplicate, which is freed on return; the result is
// a separate block. A failed duplication gives null.
HGLOBAL OnCopy(HGLOBAL dib, HGLOBAL (*convert)(HGLOBAL) noexcept) {
    OwnedBlock copy(DuplicateDIB(dib));
    return copy ? convert(copy.Get()) : nullptr;
}
} // namespace

// Overwrites the pixels of the DIB passed in. Callers that still need the image use
// MonoFromTrueColor, which dithers a duplicate.
HGLOBAL DitherDIBToMono(HGLOBAL dib) noexcept {
    try {
        return Dither(dib, 1);
    } catch (...) {
        return nullptr;
    }
}
// Alters its input in the same way; SixteenFromTrueColor is the variant that preserves it.
HGLOBAL DitherDIBTo16Colors(HGLOBAL dib) noexcept {
    try {
        return Dither(dib, 4);
    } catch (...) {
        return nullptr;
    }
}
HGLOBAL MonoFromTrueColor(HGLOBAL dib) noexcept {
    return OnCopy(dib, &DitherDIBToMono);
}
HGLOBAL SixteenFromTrueColor(HGLOBAL dib) noexcept {
    return OnCopy(dib, &DitherDIBTo16Colors);
}

// Copies a rectangle at unchanged depth and with the same colour table. The y offset counts rows
// in memory order, so in a bottom-up DIB it starts at the lowest image row. A rectangle that is
// not wholly inside the image is refused, not trimmed.
HGLOBAL CropDIB(HGLOBAL dib, int x, int y, int width, int height) noexcept {
    try {
        LockedBlock block(dib);
        DibView in;
        // The sums are formed in 64 bits, so a large offset plus a large size cannot overflow and
        // slip under the limit.
        if (!OpenInput(block, in, 0) || x < 0 || y < 0 || width <= 0 || height <= 0 ||
            int64_t{x} + width > in.Width() || int64_t{y} + height > in.Height()) {
            return nullptr;
        }
        const int bits = in.Header().biBitCount;
        const std::vector<RGBQUAD> table = TableOf(in);
        Output out;
        if (!out.Make(width, height, static_cast<WORD>(bits), table,
                      static_cast<DWORD>(table.size()), 0, kPixelsPerMetre, kPixelsPerMetre)) {
            return nullptr;
        }
        const size_t outRow = out.view.RowBytes();
        const size_t inRow = in.RowBytes();
        for (int r = 0; r < height; ++r) {
            const uint8_t* src = in.Pixels() + static_cast<size_t>(y + r) * inRow;
            uint8_t* dst = out.view.Pixels() + static_cast<size_t>(r) * outRow;
            switch (bits) {
            case 8:
                std::memcpy(dst, src + x, static_cast<size_t>(width));
                break;
            case 24:
                std::memcpy(dst, src + 3 * static_cast<size_t>(x), 3 * static_cast<size_t>(width));
                break;
            case 4: {
                const size_t bytes = (static_cast<size_t>(width) + 1) / 2;
                for (size_t k = 0; k < bytes; ++k) {
                    const size_t at = static_cast<size_t>(x) / 2 + k;
                    // An even x lies on a byte boundary and bytes are copied as they are. An odd x
                    // joins two halves: for x = 3, output byte 0 takes the low half of source byte
                    // 1 and the high half of byte 2, which are pixels 3 and 4.
                    if (x % 2 == 0) {
                        dst[k] = src[at];
                    } else {
                        // The last byte of a row has no successor in that row, so zero bits are
                        // shifted in.
                        const uint8_t next = at + 1 < inRow ? src[at + 1] : 0;
                        dst[k] = static_cast<uint8_t>((src[at] << 4) | (next >> 4));
                    }
                }
                break;
            }
            default: {
                const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
                // The number of bits by which the crop starts inside its first byte. For x = 10 it
                // is 2, and output byte 0 is source byte 1 shifted left by 2 joined with the top
                // two bits of byte 2.
                const int shift = x % 8;
                for (size_t k = 0; k < bytes; ++k) {
                    const size_t at = static_cast<size_t>(x) / 8 + k;
                    const uint8_t next = at + 1 < inRow ? src[at + 1] : 0;
                    dst[k] = shift == 0
                                 ? src[at]
                                 : static_cast<uint8_t>((src[at] << shift) | (next >> (8 - shift)));
                }
                break;
            }
            }
        }
        return out.Finish();
    } catch (...) {
        return nullptr;
    }
}

// Takes every second pixel of every second row without averaging. An odd last column or row is
// left out: a width of 5 gives 2 pixels, from columns 0 and 2. At least 2 by 2 pixels are needed,
// or a side would become 0.
HGLOBAL HalveDIB(HGLOBAL dib) noexcept {
    try {
        LockedBlock block(dib);
        DibView in;
        if (!OpenInput(block, in, 0) || in.Width() < 2 || in.Height() < 2) {
            return nullptr;
        }
        const int bits = in.Header().biBitCount;
        const int width = in.Width() / 2;
        const int height = in.Height() / 2;
        std::vector<RGBQUAD> table;
        if (bits != 24) {
            table = TableOf(in);
        }
        const DWORD count = static_cast<DWORD>(table.size());
        Output out;
        // The halved height gets the sign of the source height back, so the orientation is kept.
        if (!out.Make(width, in.Header().biHeight < 0 ? -height : height, static_cast<WORD>(bits),
                      table, count, count, in.Header().biXPelsPerMeter,
                      in.Header().biYPelsPerMeter)) {
            return nullptr;
        }
        // Only whole output bytes are filled at 1 and 4 bits.
        const int filled = bits == 1 ? width / 8 * 8 : bits == 4 ? width / 2 * 2 : width;
        for (int j = 0; j < height; ++j) {
            const uint8_t* src = in.Pixels() + static_cast<size_t>(2 * j) * in.RowBytes();
            uint8_t* dst = out.view.Pixels() + static_cast<size_t>(j) * out.view.RowBytes();
            // Pixels from filled up to the width keep the zero of the new DIB: a 1-bit output 13
            // pixels wide has 8 filled.
            for (int i = 0; i < filled; ++i) {
                // True colour pixels are copied as three bytes, since SetBits and GetBits handle
                // indexed depths only.
                if (bits == 24) {
                    std::memcpy(dst + 3 * static_cast<size_t>(i), src + 6 * static_cast<size_t>(i),
                                3);
                } else {
                    SetBits(dst, i, bits, GetBits(src, 2 * i, bits));
                }
            }
        }
        return out.Finish();
    } catch (...) {
        return nullptr;
    }
}

// Decodes run-length data into an uncompressed DIB of the same depth. Pixels that the data skips
// or never reaches keep index 0, and data that ends early still gives a result.
HGLOBAL ExpandRLEDIB(HGLOBAL dib) noexcept {
    try {
        LockedBlock block(dib);
        DibView in;
        if (!in.Open(block)) {
            return nullptr;
        }
        const int bits = in.Header().biBitCount;
        const bool rle8 = bits == 8;
        // The compression must belong to the depth, RLE8 with 8 bits and RLE4 with 4, because the
        // decoder reads a value byte differently for each.
        if ((bits != 8 && bits != 4) || in.Header().biCompression != (rle8 ? BI_RLE8 : BI_RLE4)) {
            return nullptr;
        }
        const std::vector<RGBQUAD> table = TableOf(in);
        const size_t slots = size_t{1} << bits;
        if (table.size() > slots) {
            return nullptr;
        }
        Output out;
        if (!out.Make(in.Header().biWidth, in.Header().biHeight, static_cast<WORD>(bits), table,
                      static_cast<DWORD>(table.size()), 0, kPixelsPerMetre, kPixelsPerMetre)) {
            return nullptr;
        }
        const int width = in.Width();
        const int height = in.Height();
        const uint8_t* s = in.Pixels();
        const size_t size = in.PixelBytes();
        size_t at = 0;
        int x = 0;
        int y = 0;
        auto put = [&](int value) {
            // Pixels past the image's edge are dropped.
            if (x >= 0 && x < width && y < height) {
                uint8_t* row = out.view.Pixels() + static_cast<size_t>(y) * out.view.RowBytes();
                SetBits(row, x, bits, static_cast<unsigned>(value));
            }
            // The column advances even for a dropped pixel, so the position stays in step with the
            // data.
            ++x;
        };
        // Every code is a pair of bytes, so decoding needs two left; it also ends once the rows
        // are used up.
        while (at + 1 < size && y < height) {
            const int count = s[at];
            const int value = s[at + 1];
            at += 2;
            if (count > 0) {
                // A run repeats its value byte; at 4 bits its two halves alternate, so count 5
                // with value 0x3A gives 3, A, 3, A, 3. A run that is too long ends at the right
                // edge and does not continue in the next row.
                for (int i = 0; i < count && x < width; ++i) {
                    put(rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
                }
                continue;
            }
            // After a zero count the second byte is a command: 0 ends the row, 1 ends the image, 2
            // moves the position, and 3 or more announces that many literal pixels.
            if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (at + 1 >= size) {
                    break;
                }
                // The move is limited to the image size: from column 90 of 100, a step of 20 stops
                // at 100, where put drops pixels until the row changes. A row equal to the height
                // ends the main loop.
                x = std::min(width, x + s[at]);
                y = std::min(height, y + s[at + 1]);
                at += 2;
            } else {
                const size_t bytes =
                    rle8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
                for (int i = 0; i < value; ++i) {
                    const size_t byte =
                        at + (rle8 ? static_cast<size_t>(i) : static_cast<size_t>(i) / 2);
                    // Literal pixels announced beyond the end of the data are not read. The
                    // advance below then passes the end as well, which stops the main loop.
                    if (byte >= size) {
                        break;
                    }
                    put(rle8 ? s[byte] : (i % 2 == 0 ? s[byte] >> 4 : s[byte] & 0x0F));
                }
                // Literal data is padded to an even number of bytes: 5 pixels at 4 bits take 3
                // bytes and advance by 4. Without the padding byte, the following codes would be
                // read out of step.
                at += bytes + (bytes % 2);
            }
        }
        return out.Finish();
    } catch (...) {
        return nullptr;
    }
}

} // namespace converter
