#include "kernel/rendering/raster/DeviceBitmapOutput.h"

#include "common/module/ModuleGlobals.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace DDBDib {
namespace {

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr uint32_t kMaxTableEntries = 256;
// The colour cube of the reduction: 5 bits per channel.
constexpr int kCubeSide = 32;
constexpr int kCells = kCubeSide * kCubeSide * kCubeSide;

// Holds a movable block locked for as long as it lives.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block)
        : m_block(block), m_data(block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr),
          m_size(m_data ? GlobalSize(block) : 0) {}
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    ~LockedBlock() {
        if (m_data) {
            GlobalUnlock(m_block);
        }
    }
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    HGLOBAL m_block;
    uint8_t* m_data;
    size_t m_size;
};

// Frees a block on every path unless it is handed on.
class OwnedBlock {
public:
    explicit OwnedBlock(HGLOBAL block = nullptr) : m_block(block) {}
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    ~OwnedBlock() { Reset(nullptr); }
    HGLOBAL Get() const { return m_block; }
    HGLOBAL Release() {
        HGLOBAL block = m_block;
        m_block = nullptr;
        return block;
    }
    void Reset(HGLOBAL block) {
        if (m_block) {
            GlobalFree(m_block);
        }
        m_block = block;
    }

private:
    HGLOBAL m_block;
};

// The parts of a packed DIB, checked against the bytes of its block: the header is read
// only when the block holds it, and `rowsFit` says whether the rows the header describes lie
// inside the block.
struct DibLayout {
    BITMAPINFOHEADER header{};
    uint32_t colours = 0;
    size_t tableOffset = 0;
    size_t bitsOffset = 0;
    size_t stride = 0;
    uint32_t rows = 0;
    bool rowsFit = false;
};

size_t RowBytes(int64_t width, int bits) {
    return static_cast<size_t>(((width * bits + 31) / 32) * 4);
}

bool ReadLayout(const uint8_t* data, size_t size, DibLayout& out) {
    if (!data || size < kHeaderSize) {
        return false;
    }
    std::memcpy(&out.header, data, kHeaderSize);
    const BITMAPINFOHEADER& h = out.header;
    const int bits = h.biBitCount;
    if (h.biSize < kHeaderSize || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return false;
    }
    out.colours = GetColourCount(h);
    if (out.colours > kMaxTableEntries) {
        return false;
    }
    out.tableOffset = h.biSize;
    out.bitsOffset = out.tableOffset + size_t{out.colours} * sizeof(RGBQUAD);
    if (out.bitsOffset > size) {
        return false;
    }
    out.stride = RowBytes(h.biWidth, bits);
    out.rows = static_cast<uint32_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
    const size_t available = size - out.bitsOffset;
    out.rowsFit = h.biCompression == BI_RGB && out.rows <= available / out.stride;
    return true;
}

BYTE Grey(BYTE red, BYTE green, BYTE blue) {
    return static_cast<BYTE>((77 * red + 151 * green + 28 * blue) >> 8);
}

// A new 8-bit DIB of the width and height with a 256-entry colour table, its rows cleared.
HGLOBAL NewEightBitDib(LONG width, LONG height, uint32_t rows, size_t stride) {
    const size_t bytes = kHeaderSize + kMaxTableEntries * sizeof(RGBQUAD) + stride * rows;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block) {
        return nullptr;
    }
    LockedBlock locked(block);
    if (!locked.Data()) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER h{};
    h.biSize = kHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * rows);
    h.biXPelsPerMeter = kPixelsPerMetre;
    h.biYPelsPerMeter = kPixelsPerMetre;
    h.biClrUsed = kMaxTableEntries;
    std::memcpy(locked.Data(), &h, kHeaderSize);
    return block;
}

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The histogram of the colour cube: cell = (red / 8) * 1024 + (green / 8) * 32 + blue / 8.
// Zeroed in one stroke when it is made (the cube is large beside a small bitmap).
using Histogram = std::unique_ptr<uint32_t[]>;

int Cell(int red, int green, int blue) {
    return (red / 8) * kCubeSide * kCubeSide + (green / 8) * kCubeSide + blue / 8;
}

struct Box {
    std::array<int, 3> low{0, 0, 0}; // red, green, blue cell coordinates, inclusive
    std::array<int, 3> high{kCubeSide - 1, kCubeSide - 1, kCubeSide - 1};
};

// An occupied cell of the histogram: its red, green and blue cell coordinates and its count.
struct Occupied {
    std::array<int, 3> at{0, 0, 0};
    uint32_t count = 0;
};

// Median cut: a box with more than one colour to give is split along its longest side at
// the slice where the running count first reaches half the box's pixels; both parts go on
// with half the colours. A box that gives one colour, or holds one pixel, adds the
// count-weighted mean of its cells; a box of one occupied cell fills its share with that
// cell's colour; an empty box adds nothing (it has no colour to give). The box's occupied
// cells are [first, last): the walk visits only them, never the empty rest of the cube.
void MedianCut(std::vector<Occupied>::iterator first, std::vector<Occupied>::iterator last,
               const Box& box, int colours, uint64_t pixels, std::vector<Colour>& palette) {
    // The count handed down is the box's own, so an empty box is known without a scan.
    if (colours <= 0 || pixels == 0) {
        return;
    }
    const bool oneCell = box.low == box.high;
    if (oneCell) {
        if (first != last) {
            for (int i = 0; i < colours; ++i) {
                palette.push_back({box.low[0] * 8, box.low[1] * 8, box.low[2] * 8});
            }
        }
        return;
    }
    if (colours == 1 || pixels <= 1) {
        uint64_t total = 0;
        std::array<uint64_t, 3> sum{0, 0, 0};
        for (auto cell = first; cell != last; ++cell) {
            const uint64_t count = cell->count;
            total += count;
            for (size_t axis = 0; axis < 3; ++axis) {
                sum[axis] += count * static_cast<uint64_t>(cell->at[axis]);
            }
        }
        if (total > 0) {
            palette.push_back({static_cast<int>(sum[0] / total) * 8,
                               static_cast<int>(sum[1] / total) * 8,
                               static_cast<int>(sum[2] / total) * 8});
        }
        return;
    }
    const int redExtent = box.high[0] - box.low[0];
    const int greenExtent = box.high[1] - box.low[1];
    const int blueExtent = box.high[2] - box.low[2];
    size_t axis = 0;
    if (blueExtent > redExtent && blueExtent > greenExtent) {
        axis = 2;
    } else if (redExtent < greenExtent) {
        axis = 1;
    }
    std::array<uint64_t, kCubeSide> slices{};
    for (auto cell = first; cell != last; ++cell) {
        slices[static_cast<size_t>(cell->at[axis])] += cell->count;
    }
    // Running sum of slice counts; the split plane stays below the box's top slice so that
    // both parts are smaller than the box.
    uint64_t running = 0;
    int plane = box.high[axis] - 1;
    for (int s = box.low[axis]; s < box.high[axis]; ++s) {
        running += slices[static_cast<size_t>(s)];
        if (running * 2 >= pixels) {
            plane = s;
            break;
        }
    }
    Box lower = box;
    lower.high[axis] = plane;
    Box upper = box;
    upper.low[axis] = plane + 1;
    const auto middle =
        std::partition(first, last, [&](const Occupied& cell) { return cell.at[axis] <= plane; });
    const uint64_t lowerCount = std::min(running, pixels);
    MedianCut(first, middle, lower, colours / 2, lowerCount, palette);
    MedianCut(middle, last, upper, colours / 2, pixels - lowerCount, palette);
}

int Nearest(const std::vector<Colour>& palette, int red, int green, int blue) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int64_t dr = red - palette[i].red;
        const int64_t dg = green - palette[i].green;
        const int64_t db = blue - palette[i].blue;
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

uint8_t ClampChannel(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

uint32_t GetColourCount(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed != 0) {
        return header.biClrUsed;
    }
    if (header.biBitCount >= 1 && header.biBitCount <= 8) {
        return 1u << header.biBitCount;
    }
    return 0;
}

uint8_t* GetBits(BITMAPINFOHEADER* header) {
    return reinterpret_cast<uint8_t*>(header) + header->biSize +
           size_t{GetColourCount(*header)} * sizeof(RGBQUAD);
}

int GetBitCount(HGLOBAL dib) {
    LockedBlock locked(dib);
    DibLayout layout;
    if (!ReadLayout(locked.Data(), locked.Size(), layout)) {
        return 0;
    }
    return layout.header.biBitCount;
}

HGLOBAL CopyDib(HGLOBAL dib) {
    LockedBlock source(dib);
    if (!source.Data()) {
        return nullptr;
    }
    HGLOBAL copy = GlobalAlloc(GHND, source.Size());
    if (!copy) {
        return nullptr;
    }
    LockedBlock target(copy);
    if (!target.Data()) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target.Data(), source.Data(), source.Size());
    return copy;
}

HGLOBAL BitmapToDib(HBITMAP bitmap, HPALETTE palette, DWORD compression) {
    if (!bitmap) {
        return nullptr;
    }
    if (!palette) {
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    }
    BITMAP description{};
    if (!GetObjectW(bitmap, sizeof description, &description)) {
        return nullptr;
    }
    int bits = description.bmPlanes * description.bmBitsPixel;
    if (bits == 0) {
        bits = 8;
    } else if (bits > 15) {
        bits = CDeviceBitmapOutput::IsNtPlatform() ? 24 : 8;
    }
    BITMAPINFOHEADER header{};
    header.biSize = kHeaderSize;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = compression;
    header.biXPelsPerMeter = kPixelsPerMetre;
    header.biYPelsPerMeter = kPixelsPerMetre;
    header.biClrUsed = GetColourCount(header);
    const size_t tableBytes = size_t{GetColourCount(header)} * sizeof(RGBQUAD);

    OwnedBlock block(GlobalAlloc(GHND, kHeaderSize + tableBytes));
    if (!block.Get()) {
        return nullptr;
    }
    // The screen with the palette realised; put back on every path.
    struct ScreenWithPalette {
        HDC dc = GetDC(nullptr);
        HPALETTE previous = nullptr;
        ~ScreenWithPalette() {
            if (dc) {
                if (previous) {
                    SelectPalette(dc, previous, FALSE);
                }
                ReleaseDC(nullptr, dc);
            }
        }
    } screen;
    if (!screen.dc) {
        return nullptr;
    }
    screen.previous = SelectPalette(screen.dc, palette, FALSE);
    RealizePalette(screen.dc);

    {
        LockedBlock locked(block.Get());
        if (!locked.Data()) {
            return nullptr;
        }
        std::memcpy(locked.Data(), &header, kHeaderSize);
        GetDIBits(screen.dc, bitmap, 0, static_cast<UINT>(description.bmHeight), nullptr,
                  reinterpret_cast<BITMAPINFO*>(locked.Data()), DIB_RGB_COLORS);
        std::memcpy(&header, locked.Data(), kHeaderSize);
    }
    const int64_t rows = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    if (header.biSizeImage == 0) {
        if (compression != BI_RGB) {
            return nullptr; // the size of compressed rows cannot be worked out beforehand
        }
        header.biSizeImage = static_cast<DWORD>(RowBytes(header.biWidth, bits) * rows);
    }
    // The read writes whole rows; the block holds at least those whatever size was reported.
    const size_t imageBytes =
        compression == BI_RGB
            ? std::max<size_t>(header.biSizeImage, RowBytes(header.biWidth, bits) * rows)
            : header.biSizeImage;
    const size_t total =
        kHeaderSize + size_t{GetColourCount(header)} * sizeof(RGBQUAD) + imageBytes;
    HGLOBAL grown = GlobalReAlloc(block.Get(), total, GMEM_MOVEABLE);
    if (!grown) {
        return nullptr;
    }
    block.Release();
    block.Reset(grown);
    LockedBlock locked(block.Get());
    if (!locked.Data()) {
        return nullptr;
    }
    auto* info = reinterpret_cast<BITMAPINFO*>(locked.Data());
    std::memcpy(locked.Data(), &header, kHeaderSize);
    if (!GetDIBits(screen.dc, bitmap, 0, static_cast<UINT>(rows), GetBits(&info->bmiHeader), info,
                   DIB_RGB_COLORS)) {
        return nullptr;
    }
    return block.Release();
}

HGLOBAL DibToGrey(HGLOBAL dib) {
    DibLayout layout;
    {
        LockedBlock source(dib);
        if (!ReadLayout(source.Data(), source.Size(), layout)) {
            return nullptr;
        }
    }
    const BITMAPINFOHEADER& h = layout.header;
    if (h.biBitCount != 24) {
        OwnedBlock copy(CopyDib(dib));
        LockedBlock target(copy.Get());
        DibLayout copied;
        if (!ReadLayout(target.Data(), target.Size(), copied) ||
            copied.header.biSize != kHeaderSize || copied.header.biCompression != BI_RGB) {
            return nullptr;
        }
        for (uint32_t i = 0; i < copied.colours; ++i) {
            uint8_t* quad = target.Data() + copied.tableOffset + size_t{i} * sizeof(RGBQUAD);
            const BYTE grey = Grey(quad[2], quad[1], quad[0]);
            quad[0] = quad[1] = quad[2] = grey;
        }
        return copy.Release();
    }
    if (h.biSize != kHeaderSize || !layout.rowsFit) {
        return nullptr;
    }
    const size_t stride = (static_cast<size_t>(h.biWidth) + 3) / 4 * 4;
    OwnedBlock grey(NewEightBitDib(h.biWidth, h.biHeight, layout.rows, stride));
    if (!grey.Get()) {
        return nullptr;
    }
    LockedBlock source(dib);
    LockedBlock target(grey.Get());
    if (!source.Data() || !target.Data()) {
        return nullptr;
    }
    uint8_t* table = target.Data() + kHeaderSize;
    for (uint32_t i = 0; i < kMaxTableEntries; ++i) {
        const auto level = static_cast<uint8_t>(i);
        table[static_cast<size_t>(i) * 4] = table[i * 4 + 1] = table[i * 4 + 2] = level;
    }
    uint8_t* out = table + kMaxTableEntries * sizeof(RGBQUAD);
    const uint8_t* in = source.Data() + layout.bitsOffset;
    for (uint32_t y = 0; y < layout.rows; ++y) {
        const uint8_t* row = in + y * layout.stride;
        uint8_t* dst = out + y * stride;
        for (LONG x = 0; x < h.biWidth; ++x) {
            dst[x] = Grey(row[3 * x + 2], row[3 * x + 1], row[ptrdiff_t{3} * x]);
        }
    }
    return grey.Release();
}

HGLOBAL ReduceColours(HGLOBAL dib, int bits, int flags) {
    if (bits < 1 || bits > 8) {
        return nullptr;
    }
    DibLayout layout;
    std::vector<uint8_t> rows;
    {
        LockedBlock source(dib);
        if (!ReadLayout(source.Data(), source.Size(), layout) || layout.header.biBitCount != 24 ||
            layout.header.biSize != kHeaderSize || !layout.rowsFit) {
            return nullptr;
        }
        // Dithering changes the rows as it goes, so they are worked on in a copy.
        const uint8_t* start = source.Data() + layout.bitsOffset;
        rows.assign(start, start + layout.stride * layout.rows);
    }
    const BITMAPINFOHEADER& h = layout.header;
    const int width = h.biWidth;
    const bool dither = (flags & kDither) != 0;
    const int entries = 1 << bits;

    // The cells the pixels fall in are listed as they are first met, so that the palette's
    // choice walks them and not the whole cube.
    const Histogram histogram = std::make_unique<uint32_t[]>(kCells);
    std::vector<int> occupied;
    uint64_t pixels = 0;
    for (uint32_t y = 0; y < layout.rows; ++y) {
        const uint8_t* row = rows.data() + y * layout.stride;
        for (int x = 0; x < width; ++x) {
            const int cell = Cell(row[3 * x + 2], row[3 * x + 1], row[ptrdiff_t{3} * x]);
            if (histogram[static_cast<size_t>(cell)]++ == 0) {
                occupied.push_back(cell);
            }
            ++pixels;
        }
    }

    std::vector<Colour> palette;
    if (flags & kMedianCut) {
        std::vector<Occupied> cells;
        cells.reserve(occupied.size());
        for (const int cell : occupied) {
            cells.push_back(
                {{cell / (kCubeSide * kCubeSide), cell / kCubeSide % kCubeSide, cell % kCubeSide},
                 histogram[static_cast<size_t>(cell)]});
        }
        MedianCut(cells.begin(), cells.end(), Box{}, entries, pixels, palette);
    } else {
        // The most frequent cells, the first in cell order on ties. A chosen cell leaves the
        // race, so rarer colours get the entries left instead of copies of a chosen one.
        const auto chosen = occupied.begin() +
                            std::min<ptrdiff_t>(entries, static_cast<ptrdiff_t>(occupied.size()));
        std::partial_sort(occupied.begin(), chosen, occupied.end(), [&](int a, int b) {
            const uint32_t countA = histogram[static_cast<size_t>(a)];
            const uint32_t countB = histogram[static_cast<size_t>(b)];
            return countA != countB ? countA > countB : a < b;
        });
        for (auto it = occupied.begin(); it != chosen; ++it) {
            const int cell = *it;
            palette.push_back({cell / (kCubeSide * kCubeSide) * 8,
                               (cell / kCubeSide % kCubeSide) * 8, (cell % kCubeSide) * 8});
        }
    }
    palette.resize(std::min<size_t>(palette.size(), static_cast<size_t>(entries)));
    if (palette.empty()) {
        palette.push_back({0, 0, 0});
    }

    // Cell map: each cell's nearest palette entry, looked up the first time a pixel (or a
    // pixel that dithering moved) falls in it, so a small bitmap does not pay for the cube.
    // An entry holds the palette index plus one; zero is a cell not looked up yet.
    const auto cellMap = std::make_unique<uint16_t[]>(kCells);
    const auto mapped = [&](int cell) {
        uint16_t& entry = cellMap[static_cast<size_t>(cell)];
        if (entry == 0) {
            entry = static_cast<uint16_t>(1 + Nearest(palette, cell / (kCubeSide * kCubeSide) * 8,
                                                      (cell / kCubeSide % kCubeSide) * 8,
                                                      (cell % kCubeSide) * 8));
        }
        return static_cast<uint8_t>(entry - 1);
    };

    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    OwnedBlock reduced(NewEightBitDib(h.biWidth, h.biHeight, layout.rows, stride));
    if (!reduced.Get()) {
        return nullptr;
    }
    LockedBlock target(reduced.Get());
    if (!target.Data()) {
        return nullptr;
    }
    uint8_t* table = target.Data() + kHeaderSize;
    for (size_t i = 0; i < palette.size(); ++i) {
        table[i * 4] = static_cast<uint8_t>(palette[i].blue);
        table[i * 4 + 1] = static_cast<uint8_t>(palette[i].green);
        table[i * 4 + 2] = static_cast<uint8_t>(palette[i].red);
    }
    uint8_t* out = table + kMaxTableEntries * sizeof(RGBQUAD);
    for (uint32_t y = 0; y < layout.rows; ++y) {
        uint8_t* row = rows.data() + y * layout.stride;
        uint8_t* next = y + 1 < layout.rows ? row + layout.stride : nullptr;
        uint8_t* dst = out + y * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t* px = row + ptrdiff_t{3} * x;
            const uint8_t index = mapped(Cell(px[2], px[1], px[0]));
            dst[x] = index;
            if (!dither) {
                continue;
            }
            const Colour& chosen = palette[index];
            const int error[3] = {px[0] - chosen.blue, px[1] - chosen.green, px[2] - chosen.red};
            for (int c = 0; c < 3; ++c) {
                if (x + 1 < width) {
                    px[3 + c] = ClampChannel(px[3 + c] + error[c] * 3 / 8);
                }
                if (next) {
                    next[3 * x + c] = ClampChannel(next[3 * x + c] + error[c] * 3 / 8);
                    if (x + 1 < width) {
                        next[3 * x + 3 + c] = ClampChannel(next[3 * x + 3 + c] + error[c] / 4);
                    }
                }
            }
        }
    }
    return reduced.Release();
}

HGLOBAL ReduceTo8Bit(HGLOBAL dib, bool grey) {
    if (GetBitCount(dib) != 24) {
        return nullptr;
    }
    return grey ? DibToGrey(dib) : ReduceColours(dib, 8, kDither | kMedianCut);
}

int StretchDib(HDC hdc, const RECT& destination, HGLOBAL dib, const RECT& source, UINT usage,
               DWORD rop) {
    if (!hdc || !dib) {
        return kMissingHandle;
    }
    LockedBlock locked(dib);
    DibLayout layout;
    if (!ReadLayout(locked.Data(), locked.Size(), layout) || !layout.rowsFit) {
        return kStretchFailed;
    }
    SetStretchBltMode(hdc, COLORONCOLOR);
    auto* info = reinterpret_cast<const BITMAPINFO*>(locked.Data());
    const int result = StretchDIBits(
        hdc, destination.left, destination.top, destination.right - destination.left,
        destination.bottom - destination.top, source.left, source.top, source.right - source.left,
        source.bottom - source.top, locked.Data() + layout.bitsOffset, info, usage, rop);
    return result == GDI_ERROR ? kStretchFailed : 0;
}

} // namespace DDBDib

bool CDeviceBitmapOutput::IsNtPlatform() {
    // Read from the module's start-up values, so that the DIB helpers see the right family
    // also before the first output object exists.
    return ModuleGlobals::IsNT();
}

CDeviceBitmapOutput::CDeviceBitmapOutput() : m_screen(GetDC(nullptr)) {}

CDeviceBitmapOutput::~CDeviceBitmapOutput() {
    if (m_screen) {
        ReleaseDC(nullptr, m_screen);
    }
}

double CDeviceBitmapOutput::GetDeviceScale(HDC hdc) {
    const int screen = m_screen ? GetDeviceCaps(m_screen, LOGPIXELSX) : 0;
    m_deviceScale = screen > 0 ? static_cast<double>(GetDeviceCaps(hdc, LOGPIXELSY)) / screen : 0.0;
    m_printer = GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASPRINTER;
    if (m_printer) {
        m_deviceScale = std::min(m_deviceScale, kMaxPrinterScale);
    }
    return m_deviceScale;
}

bool CDeviceBitmapOutput::IsPrinter(HDC hdc) {
    m_printer = hdc && GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASPRINTER;
    return m_printer;
}

bool CDeviceBitmapOutput::IsMetafile(HDC hdc) {
    const DWORD type = hdc ? GetObjectType(hdc) : 0;
    m_metafile = hdc && GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASDISPLAY &&
                 (type == OBJ_METADC || type == OBJ_ENHMETADC);
    return m_metafile;
}

bool CDeviceBitmapOutput::IsScreen(HDC hdc) {
    m_screenDevice =
        hdc && GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASDISPLAY && GetObjectType(hdc) == OBJ_DC;
    return m_screenDevice;
}

int CDeviceBitmapOutput::DrawBitmap(HDC hdc, const RECT& destination, HBITMAP bitmap,
                                    const RECT& source) {
    if (!hdc || !bitmap) {
        return DDBDib::kMissingHandle;
    }
    try {
        const bool monochromeDevice = GetDeviceCaps(hdc, BITSPIXEL) == 1;
        DDBDib::OwnedBlock dib(DDBDib::BitmapToDib(bitmap, nullptr, BI_RGB));
        m_grey = (m_colourMode == kAutomatic && monochromeDevice) || m_colourMode == kGrey;
        if (m_grey && dib.Get()) {
            dib.Reset(DDBDib::DibToGrey(dib.Get()));
        }
        if (!dib.Get()) {
            return DDBDib::kNoDib;
        }
        if ((m_colourMode == k256Colours || m_colourMode == kGrey || monochromeDevice) &&
            DDBDib::GetBitCount(dib.Get()) == 24) {
            dib.Reset(DDBDib::ReduceTo8Bit(dib.Get(), false)); // null: StretchDib reports it
        }
        return DDBDib::StretchDib(hdc, destination, dib.Get(), source, DIB_RGB_COLORS, SRCCOPY);
    } catch (...) {
        return 0;
    }
}
