// Bitmaps: device bitmaps, DIB sections, and the conversions between surfaces and
// device-independent bitmaps.

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform::gdi {
namespace {

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);

// DIB rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes, 3 of them padding.
size_t RowBytes(int width, int bitsPerPixel) {
    return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

bool SupportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

uint32_t QuadPixel(const RGBQUAD& q) {
    return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

RGBQUAD Quad(const PALETTEENTRY& e) {
    return {e.peBlue, e.peGreen, e.peRed, 0};
}

// The 4-bit indices written by GetDIBits refer to this order, and the same list is written out as
// the colour table. It must stay within 16 entries, since an index has to fit in half a byte.
const std::vector<PALETTEENTRY>& VgaPalette16() {
    static const std::vector<PALETTEENTRY> palette = {
        {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
        {192, 192, 192, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
    return palette;
}

// Picks the nearest palette entry (squared distance, lower index on ties), remembering
// colours already seen.
class NearestColour {
public:
    // Keeps a reference, so the palette must outlive this object and stay unchanged: cached
    // answers would not notice an edit.
    explicit NearestColour(const std::vector<PALETTEENTRY>& palette) : m_palette(palette) {}

    uint8_t operator()(uint32_t pixel) {
        auto found = m_cache.find(pixel);
        if (found != m_cache.end()) {
            return found->second;
        }
        const int r = static_cast<int>((pixel >> 16) & 0xFF);
        const int g = static_cast<int>((pixel >> 8) & 0xFF);
        const int b = static_cast<int>(pixel & 0xFF);
        int best = 0;
        // Starts above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry
        // is taken and the strict comparison lets ties keep the lower index. In the 16-colour
        // table, 0x404040 is 12288 away from both black and grey 128, so it becomes index 0. An
        // empty palette yields 0 as well.
        int bestDistance = 1 << 30;
        for (size_t i = 0; i < m_palette.size() && i < 256; ++i) {
            const int dr = r - m_palette[i].peRed, dg = g - m_palette[i].peGreen,
                      db = b - m_palette[i].peBlue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        m_cache.emplace(pixel, static_cast<uint8_t>(best));
        return static_cast<uint8_t>(best);
    }

private:
    const std::vector<PALETTEENTRY>& m_palette;
    std::unordered_map<uint32_t, uint8_t> m_cache;
};

// Accepts uncompressed, single-plane DIBs with at least the 40-byte header, so the 12-byte core
// header, RLE and bit-field formats are refused. Bounding biHeight from below too lets callers
// negate it for a top-down image without overflow.
bool CheckHeader(const BITMAPINFO* info) {
    if (!info) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    return h.biSize >= kHeaderSize && h.biWidth > 0 && h.biHeight != 0 &&
           h.biWidth <= kMaxSurfaceSide && h.biHeight >= -kMaxSurfaceSide &&
           h.biHeight <= kMaxSurfaceSide && h.biPlanes == 1 && SupportedDepth(h.biBitCount) &&
           h.biCompression == BI_RGB;
}

std::shared_ptr<BitmapObject> NewBitmap(Surface surface, bool dibSection) {
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::move(surface);
    bitmap->dibSection = dibSection;
    return bitmap;
}

// A memory context makes bitmaps like the one selected into it: monochrome while it holds
// its first (1 x 1 monochrome) bitmap.
bool CompatibleIsMonochrome(DeviceContext& dc) {
    return dc.kind == DcKind::Memory && dc.bitmap.object && dc.bitmap.object->surface.monochrome;
}

// Copies a decoded surface into a bitmap of the same size, turning colour into black and
// white for a monochrome bitmap.
void CopyInto(Surface& target, const Surface& decoded, int firstRow) {
    // Lines that fall outside the target are skipped one by one, so firstRow may be negative or
    // the block may run past the end. Columns are cut to the narrower surface, and target pixels
    // that are not covered keep their value.
    for (int y = 0; y < decoded.height; ++y) {
        const int ty = firstRow + y;
        if (ty < 0 || ty >= target.height) {
            continue;
        }
        uint32_t* row = target.Row(ty);
        const uint32_t* from = decoded.Row(y);
        for (int x = 0; x < std::min(target.width, decoded.width); ++x) {
            row[x] = target.monochrome ? ToMonochrome(from[x]) : from[x];
        }
    }
}

} // namespace

// The order is ten base colours, 236 filled entries, then ten more fixed ones. Of the 216 cube
// colours, black and seven of the last ten are already held, which leaves 208; 28 greys bring the
// list to 246 and the last ten to 256. Stock() takes its default palette from both ends, so these
// must keep their places.
const std::vector<PALETTEENTRY>& SystemPalette256() {
    static const std::vector<PALETTEENTRY> palette = [] {
        std::vector<PALETTEENTRY> p;
        const PALETTEENTRY first[10] = {{0, 0, 0, 0},      {128, 0, 0, 0},     {0, 128, 0, 0},
                                        {128, 128, 0, 0},  {0, 0, 128, 0},     {128, 0, 128, 0},
                                        {0, 128, 128, 0},  {192, 192, 192, 0}, {192, 220, 192, 0},
                                        {166, 202, 240, 0}};
        const PALETTEENTRY last[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0},
                                       {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                                       {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},
                                       {255, 255, 255, 0}};
        p.assign(first, first + 10);
        // Looks in p as it grows and also in the last ten, which are appended later, so no colour
        // gets two entries.
        auto known = [&](BYTE r, BYTE g, BYTE b) {
            auto same = [&](const PALETTEENTRY& e) {
                return e.peRed == r && e.peGreen == g && e.peBlue == b;
            };
            return std::any_of(p.begin(), p.end(), same) ||
                   std::any_of(std::begin(last), std::end(last), same);
        };
        // A 6 x 6 x 6 colour cube without the colours the fixed entries already hold, then
        // greys up to 236 entries.
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    const BYTE cr = static_cast<BYTE>(r * 51), cg = static_cast<BYTE>(g * 51),
                               cb = static_cast<BYTE>(b * 51);
                    if (!known(cr, cg, cb)) {
                        p.push_back({cr, cg, cb, 0});
                    }
                }
            }
        }
        // The greys run 12, 20, 28 and so on. 204 is skipped because the cube has it, so the 28
        // new ones end at step 29 with 236, before the byte could wrap.
        for (int step = 1; p.size() < 246; ++step) {
            const BYTE v = static_cast<BYTE>(step * 8 + 4);
            if (!known(v, v, v)) {
                p.push_back({v, v, v, 0});
            }
        }
        p.insert(p.end(), last, last + 10);
        return p;
    }();
    return palette;
}

// Turns a DIB that passes CheckHeader into a 32-bit colour surface with row 0 at the top.
// Unsupported or null input gives an empty result and no error code, which the callers set. The
// memory at bits must hold all the padded rows, as its length is not known here.
std::optional<Surface> DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage,
                                 const PaletteObject* palette) {
    if (!CheckHeader(info) || !bits) {
        return std::nullopt;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool topDown = h.biHeight < 0;
    const int depth = h.biBitCount;
    std::vector<uint32_t> table;
    if (depth <= 8) {
        // A biClrUsed of 0 stands for the full table, and larger values are cut: at depth 8, both
        // 0 and 300 give 256 entries, while 16 gives 16.
        const uint32_t entries =
            h.biClrUsed != 0 ? std::min<uint32_t>(h.biClrUsed, 1u << depth) : (1u << depth);
        const auto* colours = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        for (uint32_t i = 0; i < entries; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index = 0;
                std::memcpy(&index, colours + i * sizeof(WORD), sizeof index);
                // An index beyond the palette, or any index without a palette, becomes black but
                // still takes a slot, so the entries after it keep their numbers.
                if (palette && index < palette->entries.size()) {
                    table.push_back(QuadPixel(Quad(palette->entries[index])));
                } else {
                    table.push_back(0);
                }
            } else {
                RGBQUAD quad;
                std::memcpy(&quad, colours + i * sizeof(RGBQUAD), sizeof quad);
                table.push_back(QuadPixel(quad));
            }
        }
    }
    std::optional<Surface> surface = MakeSurface(width, height, false);
    if (!surface) {
        return std::nullopt;
    }
    const size_t stride = RowBytes(width, depth);
    const auto* data = static_cast<const uint8_t*>(bits);
    // A pixel index past a short table reads as black instead of running off its end.
    auto lookup = [&](uint32_t index) { return index < table.size() ? table[index] : 0u; };
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = data + static_cast<size_t>(r) * stride;
        // A bottom-up DIB stores its lowest line first: with height 4, stored row 0 goes to
        // surface row 3.
        uint32_t* row = surface->Row(topDown ? r : height - 1 - r);
        for (int x = 0; x < width; ++x) {
            switch (depth) {
            case 1:
                row[x] = lookup((src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                row[x] = lookup((src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                break;
            case 8:
                row[x] = lookup(src[x]);
                break;
            case 16: {
                const unsigned v = src[ptrdiff_t{2} * x] | (src[2 * x + 1] << 8);
                // Five bits per channel, the top bit unused. Repeating the upper three bits at the
                // bottom spreads 0..31 over 0..255: 31 becomes 248 | 7 = 255, and 16 becomes 128 |
                // 4 = 132.
                const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                row[x] = (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) |
                         ((b5 << 3) | (b5 >> 2));
                break;
            }
            case 24:
                row[x] = (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) |
                         src[ptrdiff_t{3} * x];
                break;
            default:
                row[x] = (uint32_t{src[4 * x + 2]} << 16) | (uint32_t{src[4 * x + 1]} << 8) |
                         src[ptrdiff_t{4} * x];
                break;
            }
        }
    }
    return surface;
}

} // namespace platform::gdi

using namespace platform::gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return nullptr;
    }
    // A zero side gives a 1 x 1 monochrome bitmap, as on Windows, instead of an error; negative
    // sides still fail below.
    if (width == 0 || height == 0) {
        return static_cast<HBITMAP>(InsertObject(NewBitmap(*MakeSurface(1, 1, true), false)));
    }
    // A limit of 0 means none. The product is taken in 64 bits because two int sides can overflow
    // 32.
    if (dc->maxBitmapPixels > 0 &&
        static_cast<int64_t>(width) * static_cast<int64_t>(height) > dc->maxBitmapPixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::optional<Surface> surface = MakeSurface(width, height, CompatibleIsMonochrome(*dc));
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(InsertObject(NewBitmap(std::move(*surface), false)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    const UINT depth = planes * bitsPerPixel;
    std::optional<Surface> surface = MakeSurface(width, height, depth == 1);
    if (!surface || (depth != 1 && depth != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bits) {
        // Device bitmap rows are padded to 16 bits.
        const auto* data = static_cast<const uint8_t*>(bits);
        const size_t stride = depth == 1 ? ((static_cast<size_t>(width) + 15) / 16) * 2
                                         : static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = data + y * stride;
            uint32_t* row = surface->Row(y);
            for (int x = 0; x < width; ++x) {
                if (depth == 1) {
                    row[x] = ((src[x / 8] >> (7 - x % 8)) & 1) ? kWhitePixel : 0;
                } else {
                    row[x] = (uint32_t{src[4 * x + 2]} << 16) | (uint32_t{src[4 * x + 1]} << 8) |
                             src[ptrdiff_t{4} * x];
                }
            }
        }
    }
    return static_cast<HBITMAP>(InsertObject(NewBitmap(std::move(*surface), false)));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT, void** bits, HANDLE section,
                         DWORD) {
    if (hdc && !LookupDc(hdc)) {
        return nullptr;
    }
    if (section) {
        SetLastError(ERROR_NOT_SUPPORTED); // sections over file mappings are not offered
        return nullptr;
    }
    // Drawing goes straight into the DIB's memory, which holds the pixels as 32-bit values.
    if (!CheckHeader(info) || info->bmiHeader.biBitCount != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    std::optional<Surface> surface =
        MakeSurface(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, false);
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    surface->bottomUp = h.biHeight > 0;
    auto bitmap = NewBitmap(std::move(*surface), true);
    // Taken before the pointer to the bitmap is moved away. The surface already sits in its final
    // BitmapObject, so the address stays good while the bitmap exists and its vector is not
    // resized.
    void* memory = bitmap->surface.pixels.data();
    HBITMAP handle = static_cast<HBITMAP>(InsertObject(std::move(bitmap)));
    if (bits) {
        *bits = handle ? memory : nullptr;
    }
    return handle;
}

// The header argument gives the size of the new bitmap, while info and bits describe the pixels.
// The two sizes may differ: CopyInto takes the overlap and the rest stays black. Without CBM_INIT
// the pixels are not read. The context decides whether the result is monochrome and supplies the
// palette for DIB_PAL_COLORS.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return nullptr;
    }
    if (!header || header->biWidth <= 0 || header->biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    std::optional<Surface> surface =
        MakeSurface(header->biWidth, height, CompatibleIsMonochrome(*dc));
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (init & CBM_INIT) {
        std::optional<Surface> decoded = DecodeDib(info, bits, usage, dc->palette.object.get());
        if (!decoded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        CopyInto(*surface, *decoded, 0);
    }
    return static_cast<HBITMAP>(InsertObject(NewBitmap(std::move(*surface), false)));
}

// The caller's header selects the work: biBitCount 0 fills in the description and returns 1; null
// bits fill in the header and any colour table and return 1; otherwise the lines asked for are
// written too and their number is returned. The caller must leave room after the header for the
// full table, for example 256 * 4 = 1024 bytes at 8 bits with RGB colours.
int GetDIBits(HDC hdc, HBITMAP bitmapHandle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
    auto dc = LookupDc(hdc);
    auto bitmap = dc ? LookupAs<BitmapObject>(bitmapHandle, ObjectType::Bitmap) : nullptr;
    if (!bitmap) {
        return 0;
    }
    if (!info || info->bmiHeader.biSize < kHeaderSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    const Surface& surface = bitmap->surface;
    // Read before biHeight is overwritten below, since its sign is how the caller picks the line
    // order.
    const bool topDown = h.biHeight < 0;
    if (h.biBitCount == 0) {
        // Describe the bitmap only.
        h.biWidth = surface.width;
        h.biHeight = surface.height;
        h.biPlanes = 1;
        h.biBitCount = surface.monochrome ? 1 : 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(RowBytes(surface.width, h.biBitCount) * surface.height);
        return 1;
    }
    const int depth = h.biBitCount;
    if (h.biCompression != BI_RGB || h.biPlanes > 1 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    h.biWidth = surface.width;
    h.biHeight = topDown ? -surface.height : surface.height;
    h.biPlanes = 1;
    h.biSizeImage = static_cast<DWORD>(RowBytes(surface.width, depth) * surface.height);
    std::vector<PALETTEENTRY> palette;
    if (depth == 1) {
        palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (depth == 4) {
        palette = VgaPalette16();
    } else if (depth == 8) {
        const PaletteObject* selected = dc->palette.object.get();
        // The stock palette has just 20 entries, so the 256 system colours are used in its place.
        // A palette of the program's own is taken as it is, then padded with black or cut to 256.
        palette = selected && !selected->m_stock ? selected->entries : SystemPalette256();
        palette.resize(256, PALETTEENTRY{0, 0, 0, 0});
    }
    if (depth <= 8) {
        h.biClrUsed = 0;
        auto* colours = reinterpret_cast<uint8_t*>(info) + h.biSize;
        for (size_t i = 0; i < palette.size(); ++i) {
            if (usage == DIB_PAL_COLORS) {
                // Indices into the context's palette, two bytes each, as the caller sized it.
                const WORD index = static_cast<WORD>(i);
                std::memcpy(colours + i * sizeof(WORD), &index, sizeof index);
            } else {
                const RGBQUAD quad = Quad(palette[i]);
                std::memcpy(colours + i * sizeof(RGBQUAD), &quad, sizeof quad);
            }
        }
    }
    if (!bits) {
        return 1;
    }
    NearestColour nearest(palette);
    const size_t stride = RowBytes(surface.width, depth);
    auto* out = static_cast<uint8_t*>(bits);
    int copied = 0;
    // Summed in 64 bits so that a huge lines value cannot wrap. A start at or past the height
    // copies nothing and returns 0.
    const uint64_t end = std::min<uint64_t>(uint64_t{start} + lines, surface.height);
    for (UINT line = start; line < end; ++line) {
        const int y =
            topDown ? static_cast<int>(line) : surface.height - 1 - static_cast<int>(line);
        const uint32_t* row = surface.Row(y);
        uint8_t* dst = out + static_cast<size_t>(line - start) * stride;
        // The 1-bit and 4-bit cases OR into the bytes, so these must start at zero; this also
        // clears the row padding.
        std::memset(dst, 0, stride);
        for (int x = 0; x < surface.width; ++x) {
            const uint32_t p = row[x] & kPixelMask;
            switch (depth) {
            case 1:
                if ((surface.monochrome ? p == kWhitePixel : nearest(p) == 1)) {
                    dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
                break;
            case 4:
                dst[x / 2] |= static_cast<uint8_t>(nearest(p) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                dst[x] = nearest(p);
                break;
            case 24:
                dst[ptrdiff_t{3} * x] = p & 0xFF;
                dst[3 * x + 1] = (p >> 8) & 0xFF;
                dst[3 * x + 2] = (p >> 16) & 0xFF;
                break;
            default:
                std::memcpy(dst + ptrdiff_t{4} * x, &p, sizeof p);
                break;
            }
        }
        ++copied;
    }
    return copied;
}

// Builds a private copy of the header whose height is the number of lines given, decodes that, and
// copies it to its place. Placing uses the bitmap's own height, not the one in info. The return
// value is lines, even when CopyInto skipped some outside the bitmap.
int SetDIBits(HDC hdc, HBITMAP bitmapHandle, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    auto dc = LookupDc(hdc);
    auto bitmap = dc ? LookupAs<BitmapObject>(bitmapHandle, ObjectType::Bitmap) : nullptr;
    if (!bitmap) {
        return 0;
    }
    constexpr DWORD kLargestHeader = 124; // the version 5 header
    if (!info || lines == 0 || lines > static_cast<UINT>(kMaxSurfaceSide) ||
        info->bmiHeader.biSize > kLargestHeader) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The memory holds only the given lines: decode them as a DIB of that height.
    std::vector<uint8_t> block(info->bmiHeader.biSize + 256 * sizeof(RGBQUAD));
    // Palette indices take 2 bytes and RGBQUADs 4: at 4 bits, biClrUsed 0 gives 16 * 4 = 64 bytes.
    // The block has room for 256 RGBQUADs and starts zeroed, so a short table is followed by
    // zeros.
    const size_t tableBytes = info->bmiHeader.biBitCount <= 8 && info->bmiHeader.biBitCount > 0
                                  ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed
                                                               : 1u << info->bmiHeader.biBitCount) *
                                        (usage == DIB_PAL_COLORS ? 2 : 4)
                                  : 0;
    if (info->bmiHeader.biSize < kHeaderSize || tableBytes > 256 * sizeof(RGBQUAD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(block.data(), info, info->bmiHeader.biSize + tableBytes);
    auto* partial = reinterpret_cast<BITMAPINFO*>(block.data());
    const bool topDown = info->bmiHeader.biHeight < 0;
    // With the original height DecodeDib could read rows beyond those the caller passed. The sign
    // is kept because it sets the line order.
    partial->bmiHeader.biHeight = topDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    std::optional<Surface> decoded = DecodeDib(partial, bits, usage, dc->palette.object.get());
    if (!decoded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface& target = bitmap->surface;
    const int first = topDown ? static_cast<int>(start)
                              : target.height - static_cast<int>(start) - static_cast<int>(lines);
    CopyInto(target, *decoded, first);
    return static_cast<int>(lines);
}

// Decodes the whole DIB even when a part is drawn, then leaves scaling and the raster operation to
// StretchSurface. For a bottom-up DIB of height 10, srcY 2 and srcHeight 3 give a top row of 5.
// Success returns the source height without its sign.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return GDI_ERROR;
    }
    std::optional<Surface> decoded = DecodeDib(info, bits, usage, dc->palette.object.get());
    if (!decoded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    // The source origin of a bottom-up DIB is its lower-left corner.
    const int top = info->bmiHeader.biHeight > 0 ? decoded->height - srcY - srcHeight : srcY;
    const POINT to = dc->ToDevice(x, y);
    if (!StretchSurface(*dc, to.x, to.y, width, height, &*decoded, RGB(255, 255, 255), srcX, top,
                        srcWidth, srcHeight, rop)) {
        return GDI_ERROR;
    }
    return srcHeight < 0 ? -srcHeight : srcHeight;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    // Checked before the casts to int below, which could turn a larger DWORD negative.
    if (!info || width > static_cast<DWORD>(kMaxSurfaceSide) ||
        height > static_cast<DWORD>(kMaxSurfaceSide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG rows =
        info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // Takes whole images, not bands: startScan must be 0 and lines must equal the DIB's height.
    if (startScan != 0 || static_cast<LONG>(lines) != rows) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Passing the same width and height for source and target makes this a copy without scaling.
    const int drawn = StretchDIBits(hdc, x, y, w, h, xSrc, ySrc, w, h, bits, info, usage, SRCCOPY);
    return drawn == GDI_ERROR ? 0 : static_cast<int>(lines);
}
