/*
 * Turns pen state and coordinates into words of a borrowed pixel buffer, and exchanges that state
 * when another surface becomes current. A surface is attached, which sizes the row tables, then
 * activated, which copies its pointer, size and saved state into the core; the writers work from
 * those copies. Shapes reach the pixels through Plot, or through FillSpan, which picks between a
 * run fill and a per-pixel walk; both paths end in a switch on the raster operation. Colours are
 * converted once, in the setters, so the writers store them as they are. Sums of coordinates and
 * sizes are formed in 64 bits and cut before they are narrowed, so extreme input cannot wrap.
 */
#include "kernel/rendering/raster/RasterCore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// Atomic because cores on different threads share it: one may install a callback while another
// paints.
std::atomic<RasterPixelCallback> g_pixelCallback{nullptr};

// The last Blend, so that long runs over one destination colour skip the divisions. Kept per
// thread: two engines painting on two threads then never see each other's half-written entry.
struct BlendCache {
    uint32_t dst = 0;
    uint32_t src = 0;
    uint32_t result = 0;
    uint8_t t = 0;
    // False until the first division, so the initial zeros are not taken for a stored result.
    bool valid = false;
};
thread_local BlendCache t_blendCache;

// Must equal the length of m_shadeTable and of the record's shadeTable, since it bounds the writes
// into them.
constexpr int32_t kShadeEntries = 17;

} // namespace

RasterRect MakeRect(int32_t x, int32_t y, int32_t w, int32_t h) noexcept {
    return RasterRect{x, y, w, h};
}

// Tests both corners of a separately, so a negative width or height cannot slip through. The far
// corner must lie strictly before b's far edge: {0, 0, 10, 10} is not inside an equal rectangle,
// while {0, 0, 9, 9} is.
bool RectInside(const RasterRect& a, const RasterRect& b) noexcept {
    const int64_t ax = a.x;
    const int64_t ay = a.y;
    const int64_t ar = ax + a.w;
    const int64_t ab = ay + a.h;
    const int64_t br = int64_t{b.x} + b.w;
    const int64_t bb = int64_t{b.y} + b.h;
    return ax >= b.x && ax < br && ay >= b.y && ay < bb && ar >= b.x && ar < br && ab >= b.y &&
           ab < bb;
}

bool ClipRect(const RasterRect& clip, RasterRect& r) noexcept {
    const int64_t rRight = int64_t{r.x} + r.w;
    const int64_t rBottom = int64_t{r.y} + r.h;
    const int64_t cRight = int64_t{clip.x} + clip.w;
    const int64_t cBottom = int64_t{clip.y} + clip.h;
    // Touching counts as meeting, so true may come with an empty result: r = {15, 0, 5, 5} against
    // clip {0, 0, 15, 15} becomes {15, 0, 0, 5}. On false, r is left as it was.
    if (!(rRight >= clip.x && cRight >= r.x && rBottom >= clip.y && cBottom >= r.y)) {
        return false;
    }
    const int64_t left = std::max<int64_t>(r.x, clip.x);
    const int64_t top = std::max<int64_t>(r.y, clip.y);
    const int64_t right = std::min(rRight, cRight);
    const int64_t bottom = std::min(rBottom, cBottom);
    // The maximum with 0 keeps a negative input size from coming out as a negative width or
    // height. For r = {10, 10, 20, 20} and clip {0, 0, 15, 15} the result is {10, 10, 5, 5}.
    r = RasterRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                   static_cast<int32_t>(std::max<int64_t>(right - left, 0)),
                   static_cast<int32_t>(std::max<int64_t>(bottom - top, 0))};
    return true;
}

double SinDegrees(double x) noexcept {
    // The factor is a rounded pi / 180, so 180 degrees gives a value near zero, not exactly zero.
    return std::sin(x * 0.017453293005625408);
}

RasterCore::RasterCore() {
    // Reserved up front so that collecting up to this many crossings needs no allocation later.
    m_crossings.reserve(kPolygonTableSize + 1);
}

RasterCore::~RasterCore() = default;

uint32_t RasterCore::SwapRedBlue(uint32_t c) noexcept {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

uint32_t RasterCore::Blend(uint32_t dst, uint32_t src, uint8_t t) noexcept {
    // The tag records the transparency a pixel was last blended with. A shape that covers a pixel
    // twice therefore blends it once, instead of shifting it further toward the pen colour.
    if ((dst >> 24) == t) {
        return dst;
    }
    BlendCache& cache = t_blendCache;
    if (cache.valid && cache.dst == dst && cache.src == src && cache.t == t) {
        return cache.result;
    }
    const uint32_t keep = t;
    const uint32_t take = 255u - t;
    uint32_t result = keep << 24;
    // The two weights add up to 255, so no channel can exceed 255 and spill into its neighbour.
    // With t = 51, d = 200 and s = 100 the channel is (200 * 51 + 100 * 204) / 255 = 120.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t d = (dst >> shift) & 0xFFu;
        const uint32_t s = (src >> shift) & 0xFFu;
        result |= ((d * keep + s * take) / 255u) << shift;
    }
    cache = BlendCache{dst, src, result, t, true};
    return result;
}

uint32_t RasterCore::SetPenColour(uint32_t colour) noexcept {
    const uint32_t previous = SwapRedBlue(m_penColour);
    m_penColour = SwapRedBlue(colour);
    return previous;
}

uint32_t RasterCore::SetFillColour(uint32_t colour) noexcept {
    const uint32_t previous = SwapRedBlue(m_fillColour);
    m_fillColour = SwapRedBlue(colour);
    return previous;
}

uint32_t RasterCore::SetShadeColour(uint32_t colour) noexcept {
    // The "none" marker bypasses the swap, which would clear its top byte and return 0x00FFFFFF,
    // the same as white.
    const uint32_t previous = m_shadeColour == kNoShadeColour
                                  ? static_cast<uint32_t>(kNoShadeColour)
                                  : SwapRedBlue(static_cast<uint32_t>(m_shadeColour));
    ApplyShadeColour(static_cast<int32_t>(SwapRedBlue(colour)));
    return previous;
}

// Entries k = 0 ... 16 stand for n = 1600 - 100k: white while n >= 1500, then each channel
// lightened by (n / 16) percent toward white, down to the colour itself at k = 16.
void RasterCore::ApplyShadeColour(int32_t stored) noexcept {
    // Also the way out when activation loads a record without a shade colour: both sides are then
    // -1 and the table just copied from the record stays.
    if (stored == m_shadeColour) {
        return;
    }
    m_shadeColour = stored;
    const uint32_t base = static_cast<uint32_t>(stored) & 0x00FFFFFFu;
    for (int32_t k = 0; k < kShadeEntries; ++k) {
        const int32_t n = 1600 - 100 * k;
        if (n >= 1500) {
            m_shadeTable[static_cast<size_t>(k)] = 0x00FFFFFFu;
            continue;
        }
        // Integer division rounds the percentage down: k = 2 gives n = 1400 and l = 87, so a
        // channel of 0 becomes 87 * 255 / 100 = 221. At k = 8, l is 50 and a channel of 55 becomes
        // 155.
        const int32_t l = n / 16;
        uint32_t entry = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int32_t c = static_cast<int32_t>((base >> shift) & 0xFFu);
            const int32_t v = std::clamp(c + l * (255 - c) / 100, 0, 255);
            entry |= static_cast<uint32_t>(v) << shift;
        }
        m_shadeTable[static_cast<size_t>(k)] = entry;
    }
}

uint8_t RasterCore::SetTransparency(uint8_t transparency) noexcept {
    return std::exchange(m_transparency, transparency);
}

uint16_t RasterCore::SetPenWidth(uint16_t width) noexcept {
    return std::exchange(m_penWidth, width);
}

uint8_t RasterCore::SetRasterOp(uint8_t mode) noexcept {
    return std::exchange(m_rasterOp, mode);
}

uint8_t RasterCore::SetAnchorFlags(uint8_t flags) noexcept {
    return std::exchange(m_anchorFlags, flags);
}

uint8_t RasterCore::SetTextAlign(uint8_t code) noexcept {
    return std::exchange(m_textAlign, code);
}

uint8_t RasterCore::SetAntiAliasing(uint8_t flag) noexcept {
    m_lineRoutine = &RasterCore::StandardLine;
    return std::exchange(m_antiAliasing, flag);
}

RasterPixelCallback RasterCore::SetPixelCallback(RasterPixelCallback callback) noexcept {
    // Replaces the callback for every core at once; after a null, Custom mode writes nothing.
    return g_pixelCallback.exchange(callback);
}

// Resets the core's live state and touches no surface record. Clearing the dash pattern address
// makes the next dashed call start its pattern afresh.
void RasterCore::ResetDrawingState() noexcept {
    m_penColour = 0;
    m_fillColour = kDefaultFillColour;
    m_shadeColour = kNoShadeColour;
    m_shadeTable.fill(0);
    m_transparency = 0;
    m_penWidth = kDefaultPenWidth;
    m_rasterOp = ropCopy;
    m_spare = kDefaultSpare;
    m_textAlign = kDefaultTextAlign;
    m_anchorFlags = kDefaultAnchorFlags;
    m_current = RasterPoint{};
    m_reference = RasterPoint{};
    m_antiAliasing = 0;
    m_minSegmentLength = 0;
    m_lineRoutine = &RasterCore::StandardLine;
    m_dashPattern = nullptr;
    m_dashIndex = 0;
}

// Position, reference point, anti-aliasing flag, minimum segment length and dash phase are not in
// the record, so they carry over from one surface to the next.
void RasterCore::SaveStateTo(RasterSurfaceRecord& record) const noexcept {
    record.penColour = m_penColour;
    record.fillColour = m_fillColour;
    record.shadeColour = m_shadeColour;
    record.shadeTable = m_shadeTable;
    record.transparency = m_transparency;
    record.penWidth = m_penWidth;
    record.rasterOp = m_rasterOp;
    record.spare = m_spare;
    record.textAlign = m_textAlign;
    record.anchorFlags = m_anchorFlags;
}

void RasterCore::GrowRowTables(int32_t height) {
    const size_t rows = static_cast<size_t>(std::max(height, 0));
    // New tables are built whole before they replace the old ones, so a failed allocation
    // leaves the tables as they were.
    if (m_spanMin.size() < rows) {
        // The extreme pair marks a row as empty, because its maximum lies below its minimum until
        // a span is entered.
        std::vector<int32_t> spanMin(rows, INT32_MAX);
        std::vector<int32_t> spanMax(rows, INT32_MIN);
        m_spanMin.swap(spanMin);
        m_spanMax.swap(spanMax);
    }
    // The empty test must come first, since size() - 1 on an empty vector would wrap to a huge
    // number. A height of 480 needs 481 heads, the last being the sentinel.
    if (m_buckets.empty() || m_buckets.size() - 1 < rows) {
        std::vector<int32_t> buckets(rows + 1, -1);
        m_buckets.swap(buckets);
    }
}

void RasterCore::AttachSurface(RasterSurfaceRecord& record, uint32_t* pixels, int32_t width,
                               int32_t height) {
    // Runs first because it is the step that can throw; the count and the record are still
    // untouched then.
    GrowRowTables(height);
    // Counts calls, not distinct records, so each attach needs one matching DetachSurface before
    // the row tables can be freed.
    ++m_surfaceCount;
    record.attached = true;
    record.active = false;
    record.pixels = pixels;
    record.width = std::max(width, 0);
    record.height = std::max(height, 0);
    record.bitsPerPixel = 24;
    record.save = RasterSaveBuffer{};
    ResetDrawingState();
}

void RasterCore::ActivateSurface(RasterSurfaceRecord& record) {
    if (m_surface == &record) {
        return;
    }
    // A record activated without being attached still gets row tables for its height.
    GrowRowTables(record.height);
    if (m_surface != nullptr) {
        // The outgoing state must be saved before the loads below overwrite the members it lives
        // in.
        SaveStateTo(*m_surface);
        m_surface->active = false;
    }
    m_surface = &record;
    record.attached = true;
    record.active = true;
    m_pixels = record.pixels;
    m_width = std::max(record.width, 0);
    m_height = std::max(record.height, 0);
    m_clip = RasterRect{0, 0, m_width, m_height};
    // Forgetting the old shade colour first defeats the early return in ApplyShadeColour, so a
    // record with the same colour as the previous surface still gets its table rebuilt.
    m_shadeColour = kNoShadeColour;
    m_penColour = record.penColour;
    m_fillColour = record.fillColour;
    m_shadeTable = record.shadeTable;
    m_transparency = record.transparency;
    m_penWidth = record.penWidth;
    m_rasterOp = record.rasterOp;
    m_spare = record.spare;
    m_textAlign = record.textAlign;
    m_anchorFlags = record.anchorFlags;
    ApplyShadeColour(record.shadeColour);
}

void RasterCore::DetachSurface(RasterSurfaceRecord& record) noexcept {
    // Dropping the pointer and size makes HasSurface false, so later drawing calls do nothing
    // instead of writing to a buffer its owner may release. The live drawing state is not saved to
    // the record.
    if (m_surface == &record) {
        m_surface = nullptr;
        m_pixels = nullptr;
        m_width = 0;
        m_height = 0;
        m_clip = RasterRect{};
    }
    record.save = RasterSaveBuffer{};
    record.attached = false;
    record.active = false;
    if (m_surfaceCount > 0 && --m_surfaceCount == 0) {
        // Swapping with a temporary gives the memory back; clear() would keep the capacity.
        std::vector<int32_t>().swap(m_spanMin);
        std::vector<int32_t>().swap(m_spanMax);
        std::vector<int32_t>().swap(m_buckets);
    }
}

// Takes w and h as offsets to the far corner, which must itself be a pixel of the surface: on a
// width of 100, x = 0 with w = 99 passes and w = 100 does not.
bool RasterCore::BoxInside(int64_t x, int64_t y, int64_t w, int64_t h) const noexcept {
    const int64_t r = x + w;
    const int64_t b = y + h;
    return x >= 0 && x < m_width && y >= 0 && y < m_height && r >= 0 && r < m_width && b >= 0 &&
           b < m_height;
}

// Touching edges count, so this is only a coarse rejection: true does not promise that a pixel
// will be drawn.
bool RasterCore::BoxOverlaps(int64_t x, int64_t y, int64_t w, int64_t h) const noexcept {
    return x + w >= 0 && m_width >= x && y + h >= 0 && m_height >= y;
}

void RasterCore::Clear() noexcept {
    if (!HasSurface()) {
        return;
    }
    // The mask zeroes the tag, so a later Blend with a non-zero transparency acts on every cleared
    // pixel.
    std::fill_n(m_pixels, static_cast<size_t>(m_width) * static_cast<size_t>(m_height),
                m_fillColour & 0x00FFFFFFu);
}

uint32_t RasterCore::GetPixel(RasterPoint p) const noexcept {
    if (!HasSurface() || p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) {
        return 0;
    }
    return m_pixels[static_cast<size_t>(p.y) * static_cast<size_t>(m_width) +
                    static_cast<size_t>(p.x)];
}

void RasterCore::SetPixel(RasterPoint p, uint32_t value) noexcept {
    if (!HasSurface() || p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) {
        return;
    }
    m_pixels[static_cast<size_t>(p.y) * static_cast<size_t>(m_width) + static_cast<size_t>(p.x)] =
        value;
}

void RasterCore::WritePixelAt(int32_t x, int32_t y) noexcept {
    // This test lets callers pass off-surface coordinates freely, and Plot relies on it.
    if (!HasSurface() || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    uint32_t* pixel =
        m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    switch (m_rasterOp) {
    case ropCopy:
        *pixel = m_penColour;
        break;
    case ropInvert:
        *pixel ^= 0x00FFFFFFu;
        break;
    case ropBlend:
        *pixel = Blend(*pixel, m_penColour, m_transparency);
        break;
    case ropCustom:
        // Loaded once into a local, so the pointer tested is the pointer called even if another
        // thread replaces it in between.
        if (RasterPixelCallback callback = g_pixelCallback.load()) {
            callback(x, y, m_penColour, pixel, 1);
        }
        break;
    default:
        break;
    }
}

// One run [x0, x1] of row y with the raster operation, cut to the surface: one word fill for
// Copy, one callback call for Custom.
void RasterCore::WriteSpan(int64_t y, int64_t x0, int64_t x1) noexcept {
    if (!HasSurface() || y < 0 || y >= m_height) {
        return;
    }
    // Cutting happens before the pointer is formed, so it never points outside the row. On a width
    // of 100, the run -5 to 120 becomes 0 to 99, a count of 100.
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, m_width - 1);
    if (x1 < x0) {
        return;
    }
    uint32_t* first =
        m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x0);
    const size_t count = static_cast<size_t>(x1 - x0 + 1);
    switch (m_rasterOp) {
    case ropCopy:
        std::fill_n(first, count, m_penColour);
        break;
    case ropInvert:
        for (size_t i = 0; i < count; ++i) {
            first[i] ^= 0x00FFFFFFu;
        }
        break;
    case ropBlend:
        for (size_t i = 0; i < count; ++i) {
            first[i] = Blend(first[i], m_penColour, m_transparency);
        }
        break;
    case ropCustom:
        if (RasterPixelCallback callback = g_pixelCallback.load()) {
            callback(static_cast<int32_t>(x0), static_cast<int32_t>(y), m_penColour, first,
                     static_cast<int32_t>(count));
        }
        break;
    default:
        break;
    }
}

// A span drawn as a horizontal standard line of width 1: pixels from the smaller to the larger
// end, the larger one excluded, each with the raster operation (Custom: one call per pixel).
void RasterCore::GeneralSpan(int64_t y, int64_t a, int64_t b) noexcept {
    if (!HasSurface() || y < 0 || y >= m_height) {
        return;
    }
    const int64_t x0 = std::max<int64_t>(std::min(a, b), 0);
    // The limit is m_width rather than m_width - 1 because this end is exclusive.
    const int64_t x1 = std::min<int64_t>(std::max(a, b), m_width);
    for (int64_t x = x0; x < x1; ++x) {
        WritePixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}

// The span [x0, x1] of a filled shape: a word fill on the fast path (Copy, shape inside the
// surface), else a width-1 standard line from x0 to x1 + 1.
void RasterCore::FillSpan(int64_t y, int64_t x0, int64_t x1, bool fast) noexcept {
    if (fast) {
        WriteSpan(y, x0, x1);
    } else {
        // The extra 1 makes up for the end GeneralSpan leaves out: x0 = 3 and x1 = 5 write columns
        // 3, 4 and 5 on either path.
        GeneralSpan(y, x0, x1 + 1);
    }
}

void RasterCore::Plot(int32_t x, int32_t y) noexcept {
    const int32_t w = m_penWidth;
    // Halving rounds down, so widths 2 and 3 share a ring of side 3 and widths 4 and 5 share the
    // block below.
    const int32_t h = w / 2;
    if (w <= 1) {
        WritePixelAt(x, y);
        return;
    }
    if (h == 2) {
        // The 4 x 4 block from (x - 2, y - 2), cut to the surface first: its rows and columns
        // are counted in 64 bits, so that a stamp at either end of the coordinates steps no
        // further than the surface.
        const int64_t top = std::max<int64_t>(int64_t{y} - 2, 0);
        const int64_t bottom = std::min<int64_t>(int64_t{y} + 1, int64_t{m_height} - 1);
        const int64_t left = std::max<int64_t>(int64_t{x} - 2, 0);
        const int64_t right = std::min<int64_t>(int64_t{x} + 1, int64_t{m_width} - 1);
        for (int64_t row = top; row <= bottom; ++row) {
            for (int64_t col = left; col <= right; ++col) {
                WritePixelAt(static_cast<int32_t>(col), static_cast<int32_t>(row));
            }
        }
        return;
    }
    // The ring of the square of side 2h + 1; rows and columns off the surface are skipped
    // before the loops so that a wide pen costs no more than the surface's size.
    const int64_t top = std::max<int64_t>(int64_t{y} - h, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, int64_t{m_height} - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        // Clamping to -1 or m_width turns any off-surface column into one that fits 32 bits and
        // that WritePixelAt rejects.
        WritePixelAt(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} - h, -1, m_width)),
                     static_cast<int32_t>(row));
        WritePixelAt(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + h, -1, m_width)),
                     static_cast<int32_t>(row));
    }
    // The horizontal sides stop one column short of the corners, which the loop above has already
    // written. Writing a corner twice would undo it under Invert.
    const int64_t left = std::max<int64_t>(int64_t{x} - h + 1, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + h - 1, int64_t{m_width} - 1);
    for (const int64_t row : {int64_t{y} - h, int64_t{y} + h}) {
        if (row < 0 || row >= m_height) {
            continue;
        }
        for (int64_t col = left; col <= right; ++col) {
            WritePixelAt(static_cast<int32_t>(col), static_cast<int32_t>(row));
        }
    }
}
