#pragma once
// The raster core: the map's own software rasterizer. It draws into a plain 32-bit pixel buffer
// that it does not own, one word per pixel, rows of `width` words with no padding, pixel (x, y)
// at word x + y * width. A word holds blue in bits 0-7, green 8-15, red 16-23 and the blend tag
// in 24-31 (in memory: blue, green, red, tag, the layout of a 32-bit DIB).
//
// Colours cross the setters as colour references (0x00BBGGRR) and are kept as 0x00RRGGBB;
// each setter returns the previous colour as a colour reference. Every primitive writes through
// the raster operation (Copy, Invert, Blend, Custom) unless its comment says otherwise, and
// every writer skips pixels outside the current surface: no call writes outside the buffer it
// was given, whatever the coordinates. Nothing reports errors; shapes that miss the surface
// draw nothing. Without a current surface every drawing call draws nothing.
//
// Ownership: the pixel buffers and the surface records are borrowed (the raster engine object
// owns them and keeps them alive while they are attached); the core owns its tables. A core is
// large (it holds the fixed polygon tables), so it is created on the heap, once per engine.
//
// Threads: one thread at a time per core. The Custom-mode pixel callback is one per process and
// is set through any core; it is read only while painting.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct RasterPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct RasterSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct RasterRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Raster operations, the mode byte of SetRasterOp. Other values write nothing.
enum ERasterOp : uint8_t {
    ropCopy = 0,   // pixel = pen colour (tag 0)
    ropInvert = 1, // pixel ^= 0x00FFFFFF (tag kept)
    ropBlend = 2,  // pixel = Blend(pixel, pen colour, transparency)
    ropCustom = 3, // the process's pixel callback writes the pixels
};

// Anchor flags of DrawPixels: where the block lies relative to the point given.
enum ERasterAnchor : uint8_t {
    ranchorCentreX = 2, // x - w / 2
    ranchorRight = 4,   // x - w (when not centred)
    ranchorBottom = 16, // y - h (when not centred)
    ranchorCentreY = 32 // y - h / 2
};

// Custom-mode callback: (x, y, pen colour as stored, first pixel, count of pixels in the run).
// It writes the pixels itself; its return value is ignored.
using RasterPixelCallback = int (*)(int32_t x, int32_t y, uint32_t colour, uint32_t* pixels,
                                    int32_t count);

// The descriptor a polygon fill tiles over the surface (built by HatchPattern). Pattern pixels
// are 0x00RRGGBB words, rows of `width` words; `transparent` is null or three bytes red, green,
// blue. A null descriptor, null pixels or an empty size mean a solid fill. Borrowed by the fill.
struct FillPattern {
    int32_t kind = 0;
    uint32_t lineColour = 0;       // colour reference
    uint32_t backgroundColour = 0; // 0x00RRGGBB
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* transparent = nullptr;
};

// A rectangle of the current surface kept by SaveRegion; owned by its surface record.
struct RasterSaveBuffer {
    std::unique_ptr<uint32_t[]> pixels;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    size_t capacity = 0; // in pixels
};

// One attached surface and the drawing state it keeps while another surface of the same core
// is current. Zeroed on creation: a surface activated for the first time starts with all
// drawing state 0 (pen width 0, Copy, black colours).
struct RasterSurfaceRecord {
    bool attached = false;
    bool active = false;
    uint32_t* pixels = nullptr; // borrowed; width * height words
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0; // 24 while attached; informational
    uint32_t penColour = 0;   // stored forms 0x00RRGGBB
    uint32_t fillColour = 0;
    int32_t shadeColour = 0; // stored form, or -1 for none
    std::array<uint32_t, 17> shadeTable{};
    uint8_t transparency = 0;
    uint16_t penWidth = 0;
    uint8_t rasterOp = 0;
    uint8_t textAlign = 0;
    uint8_t spare = 0;
    uint8_t anchorFlags = 0;
    RasterSaveBuffer save;
};

// Rectangle helpers on {x, y, w, h}.
RasterRect MakeRect(int32_t x, int32_t y, int32_t w, int32_t h) noexcept;
// True when both corners of a lie in b, the far edges of b exclusive: a rectangle reaching the
// last column plus one is not inside.
bool RectInside(const RasterRect& a, const RasterRect& b) noexcept;
// False when r and clip do not touch (touching edges count); else r becomes their intersection.
// The clip rectangle starts at (0, 0).
bool ClipRect(const RasterRect& clip, RasterRect& r) noexcept;
// sin of x degrees.
double SinDegrees(double x) noexcept;

class RasterCore {
public:
    static constexpr int32_t kPolygonTableSize = 5000;
    static constexpr uint32_t kDefaultFillColour = 15;
    static constexpr uint16_t kDefaultPenWidth = 1;
    static constexpr uint8_t kDefaultSpare = 1;
    static constexpr uint8_t kDefaultTextAlign = 65;
    static constexpr uint8_t kDefaultAnchorFlags = ranchorCentreX | ranchorCentreY;
    static constexpr int32_t kNoShadeColour = -1;
    // CopySurfaceArea's answer for a kind other than rectangle (0) and disc (1).
    static constexpr int32_t kUnknownCopyKind = 70;

    RasterCore();
    ~RasterCore();
    RasterCore(const RasterCore&) = delete;
    RasterCore& operator=(const RasterCore&) = delete;

    // --- Pixel format and blending ------------------------------------------------------
    // 0x00BBGGRR <-> 0x00RRGGBB (its own inverse; the top byte becomes 0).
    static uint32_t SwapRedBlue(uint32_t colour) noexcept;
    // Blend(dst, src, t): dst unchanged when its tag already equals t; else each channel
    // (dst * t + src * (255 - t)) / 255 and tag t. The last result is cached per thread.
    static uint32_t Blend(uint32_t dst, uint32_t src, uint8_t t) noexcept;

    // --- State ---------------------------------------------------------------------------
    uint32_t SetPenColour(uint32_t colour) noexcept;
    uint32_t SetFillColour(uint32_t colour) noexcept;
    // Rebuilds the 17-entry shade table from white to the colour, only when it changes.
    // Returns the previous colour reference, or -1 (as uint32_t) when none was set.
    uint32_t SetShadeColour(uint32_t colour) noexcept;
    uint8_t SetTransparency(uint8_t transparency) noexcept;
    uint16_t SetPenWidth(uint16_t width) noexcept;
    uint8_t SetRasterOp(uint8_t mode) noexcept;
    uint8_t SetAnchorFlags(uint8_t flags) noexcept;
    uint8_t SetTextAlign(uint8_t code) noexcept;
    uint8_t SetAntiAliasing(uint8_t flag) noexcept;
    void SetMinSegmentLength(int32_t pixels) noexcept { m_minSegmentLength = pixels; }
    // The process's Custom-mode callback; returns the previous one.
    RasterPixelCallback SetPixelCallback(RasterPixelCallback callback) noexcept;

    uint32_t PenColour() const noexcept { return m_penColour; } // stored form
    uint32_t FillColour() const noexcept { return m_fillColour; }
    uint16_t PenWidth() const noexcept { return m_penWidth; }
    uint8_t RasterOp() const noexcept { return m_rasterOp; }
    uint8_t Transparency() const noexcept { return m_transparency; }
    uint8_t AnchorFlags() const noexcept { return m_anchorFlags; }
    uint8_t AntiAliasing() const noexcept { return m_antiAliasing; }
    const std::array<uint32_t, 17>& ShadeTable() const noexcept { return m_shadeTable; }
    RasterPoint CurrentPosition() const noexcept { return m_current; }
    void SetReferencePoint(RasterPoint p) noexcept { m_reference = p; }
    RasterPoint ReferencePoint() const noexcept { return m_reference; }

    // --- Surfaces ------------------------------------------------------------------------
    // Attach marks the record attached (not current), resets the drawing state to the
    // defaults and grows the row tables to the height; Activate makes it current, saving the
    // previous surface's state into its record and loading the record's; Detach forgets it
    // (freeing its save buffer) and frees the row tables when no surface is left. Attach and
    // Activate throw std::bad_alloc when the row tables cannot grow; the state is then as
    // before the call.
    void AttachSurface(RasterSurfaceRecord& record, uint32_t* pixels, int32_t width,
                       int32_t height);
    void ActivateSurface(RasterSurfaceRecord& record);
    void DetachSurface(RasterSurfaceRecord& record) noexcept;
    RasterSurfaceRecord* CurrentSurface() const noexcept { return m_surface; }
    int32_t SurfaceCount() const noexcept { return m_surfaceCount; }
    // Rows the span buffer and the edge bucket table hold (0 once freed).
    size_t SpanRows() const noexcept { return m_spanMin.size(); }
    size_t BucketRows() const noexcept { return m_buckets.empty() ? 0 : m_buckets.size() - 1; }

    // --- Pixels (RasterCore.cpp) ---------------------------------------------------------
    void Clear() noexcept;                                 // every pixel = fill colour, tag 0
    uint32_t GetPixel(RasterPoint p) const noexcept;       // 0 outside the surface
    void SetPixel(RasterPoint p, uint32_t value) noexcept; // unconverted, no raster operation
    void MoveTo(RasterPoint p) noexcept { m_current = p; }
    // The pen stamp: width 0 or 1 one pixel; 4 and 5 a 4 x 4 block; others the ring of the
    // square of side 2 * (width / 2) + 1.
    void Plot(int32_t x, int32_t y) noexcept;

    // --- Lines and outlines --------------------------------------------------------------
    // Standard lines leave out the end with the larger major coordinate; a zero-length line
    // draws nothing. Widths other than 1 draw with a round pen (width 0 as width 2).
    void Line(RasterPoint p1, RasterPoint p2) noexcept;
    void LineTo(RasterPoint p) noexcept;
    void Polyline(const RasterPoint* points, uint16_t n) noexcept;
    void PolygonOutline(const RasterPoint* points, uint16_t n) noexcept;
    // Bit k of *pattern tells whether the k-th pixel is drawn, k counting 0 ... m - 1 and on
    // from where the previous dashed call stopped when it had the same pattern word (same
    // address). m is taken as 1 ... 32 (0 draws nothing); a null pattern draws nothing.
    void DashedLine(RasterPoint p1, RasterPoint p2, const uint32_t* pattern, int32_t m) noexcept;
    void DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t m) noexcept;
    // Forgets where the last dashed call stopped: the next one starts its pattern afresh.
    void ResetDashPhase() noexcept {
        m_dashPattern = nullptr;
        m_dashIndex = 0;
    }
    void RectangleOutline(RasterPoint p, RasterSize size) noexcept;
    void CircleOutline(RasterPoint centre, int32_t d) noexcept;
    void EllipseOutline(RasterPoint centre, RasterSize radii) noexcept;
    void RoundRectOutline(RasterPoint p, RasterSize size, int32_t r) noexcept;

    // --- Filled shapes and bitmaps (pen colour) ------------------------------------------
    void FillRect(RasterPoint p, RasterSize size) noexcept;
    void FillCircle(RasterPoint centre, int32_t d) noexcept;
    void FillEllipse(RasterPoint centre, RasterSize radii) noexcept;
    void FillRoundRect(RasterPoint p, RasterSize size, int32_t r) noexcept;
    // Even-odd fill. Fewer than 5000 points: clipped in the fixed tables (a clipping pass that
    // would need more than 5000 points draws nothing), anti-aliased edges when the flag is set;
    // 5000 or more: unclipped edge records on the heap (std::bad_alloc draws nothing).
    void FillPolygon(const RasterPoint* points, uint16_t n, const FillPattern* pattern) noexcept;
    // A w x h block of 0x00RRGGBB words anchored at p by the anchor flags; `transparent` is
    // null or three bytes red, green, blue whose pixels are left out.
    void DrawPixels(RasterPoint p, const uint32_t* pixels, int32_t w, int32_t h,
                    const uint8_t* transparent) noexcept;

    // --- Anti-aliased primitives (10-bit fixed point, 16 coverage levels) ------------------
    enum class Neighbour { nextColumn, nextRow };
    void CoverPair(int32_t x, int32_t y, Neighbour neighbour, int32_t f, uint32_t colour) noexcept;
    void AaThinLine(RasterPoint p0, RasterPoint p1) noexcept; // fixed point
    // Orientation 1: row c >> 10 from a0 to a1; 2: column c >> 10 from row a0 to row a1.
    void AaSpan(int64_t a0, int64_t a1, int64_t c, int32_t orientation) noexcept;
    void AaConvexFill(const int64_t (*points)[2], int32_t n, int32_t orientation) noexcept;
    // Points in whole pixels; width in pixels (its low 24 bits).
    void AaWidePolyline(const RasterPoint* points, int32_t n, int32_t width) noexcept;
    // Cohen-Sutherland on fixed-point coordinates with one interpolated attribute z; at most
    // five rounds. True when the segment (moved in place) lies in the rectangle.
    static bool AaClipSegment(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, float& z0,
                              float& z1, int64_t left, int64_t top, int64_t width,
                              int64_t height) noexcept;

    // --- Whole-surface operations (no raster operation) -------------------------------------
    // Saves the rectangle, cut to the current surface, into the surface's save buffer. False
    // when nothing was saved (no surface, an empty cut, no memory); the previous region is then
    // forgotten.
    bool SaveRegion(RasterPoint p, int32_t w, int32_t h) noexcept;
    void RestoreRegion() noexcept;
    static void CopySurface(RasterSurfaceRecord& dst, const RasterSurfaceRecord& src) noexcept;
    // Kind 0, params {x, y, w, h}: that rectangle of src to dst at (0, 0), cut to both.
    // Kind 1, params {cx, cy, sx, sy, r}: the disc around (sx, sy) of src to the disc around
    // (cx, cy) of dst, rows cut to both. Returns 0, or 70 for any other kind.
    static int32_t CopySurfaceArea(RasterSurfaceRecord& dst, const RasterSurfaceRecord& src,
                                   int32_t kind, const int32_t* params) noexcept;
    static void ChangeBrightness(RasterSurfaceRecord& surface, int8_t level) noexcept;
    // n <= 0 leaves the surface unchanged.
    static void Mosaic(RasterSurfaceRecord& surface, int8_t n) noexcept;

private:
    struct EdgeRecord {
        int32_t next = -1;
        int32_t top = 0;
        int32_t bottom = 0; // exclusive
        int32_t step = 0;
        int64_t x = 0;
        int64_t dy = 0;
        int64_t error = 0;
        int64_t dx = 0; // |dx|
    };
    struct Segment {
        RasterPoint a;
        RasterPoint b;
    };
    using LineRoutine = void (RasterCore::*)(int32_t, int32_t, int32_t, int32_t);

    void ResetDrawingState() noexcept;
    void SaveStateTo(RasterSurfaceRecord& record) const noexcept;
    void ApplyShadeColour(int32_t stored) noexcept;
    void GrowRowTables(int32_t height);
    bool HasSurface() const noexcept { return m_pixels != nullptr && m_width > 0 && m_height > 0; }
    bool BoxInside(int64_t x, int64_t y, int64_t w, int64_t h) const noexcept;
    bool BoxOverlaps(int64_t x, int64_t y, int64_t w, int64_t h) const noexcept;

    // Pixel writers; coordinates are tested against the surface unless stated.
    void WritePixelAt(int32_t x, int32_t y) noexcept;           // tested, raster operation
    void WriteSpan(int64_t y, int64_t x0, int64_t x1) noexcept; // [x0, x1] clamped, one run
    void GeneralSpan(int64_t y, int64_t a, int64_t b) noexcept; // [min, max) per pixel
    void FillSpan(int64_t y, int64_t x0, int64_t x1, bool fast) noexcept; // [x0, x1]

    void StandardLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept;
    void BuildPenProfile(int32_t h);
    void FillCircleImpl(int64_t x, int64_t y, int32_t d, bool allowFast) noexcept;
    void FillPatternSpan(int32_t y, int32_t x0, int32_t x1, const FillPattern* pattern) noexcept;
    void FillEdges(int32_t edgeCount, int32_t firstRow, const FillPattern* pattern) noexcept;
    bool ClipPolygon(const RasterPoint* points, int32_t n, const RasterPoint*& out,
                     int32_t& outCount) noexcept;
    void AaEdgeLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) noexcept;
    void AaThinLineFixed(int64_t x0, int64_t y0, int64_t x1, int64_t y1) noexcept;
    void AaWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) noexcept;
    void DiamondCap(int64_t x, int64_t y, int64_t r) noexcept;
    void DiscCap(int64_t x, int64_t y, int64_t r) noexcept;

    // Current surface and counts.
    RasterSurfaceRecord* m_surface = nullptr;
    int32_t m_surfaceCount = 0;

    // Drawing state (saved with the surface).
    uint32_t m_penColour = 0;
    uint32_t m_fillColour = kDefaultFillColour;
    int32_t m_shadeColour = kNoShadeColour;
    std::array<uint32_t, 17> m_shadeTable{};
    uint8_t m_transparency = 0;
    uint16_t m_penWidth = kDefaultPenWidth;
    uint8_t m_rasterOp = ropCopy;
    uint8_t m_spare = kDefaultSpare;
    uint8_t m_textAlign = kDefaultTextAlign;
    uint8_t m_anchorFlags = kDefaultAnchorFlags;

    RasterPoint m_current;
    RasterPoint m_reference;
    uint8_t m_antiAliasing = 0;
    int32_t m_minSegmentLength = 0;
    LineRoutine m_lineRoutine = &RasterCore::StandardLine;

    // Current surface, copied from its record on activation; the clip rectangle is always
    // {0, 0, width, height}.
    uint32_t* m_pixels = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    RasterRect m_clip;

    // Dash state: the last pattern word's address and the next bit index.
    const uint32_t* m_dashPattern = nullptr;
    int32_t m_dashIndex = 0;

    // Row tables, grown to the tallest attached surface and freed with the last one. A span
    // row is empty while its maximum is below its minimum.
    std::vector<int32_t> m_spanMin;
    std::vector<int32_t> m_spanMax;
    std::vector<int32_t> m_buckets;    // rows + 1 list heads, -1 empty; the last one a sentinel
    std::vector<int32_t> m_penProfile; // half widths of the round pen's disc per row offset
    int32_t m_penProfileRadius = -1;
    // The pen's reach per row offset d from the path pixel, rows [d0, d0 + size), for the width
    // m_penReachWidth: a path pixel at (x, y) covers [x - reach, x + reach - (w even)] of y + d.
    std::vector<int32_t> m_penReach;
    int32_t m_penReachWidth = -1;
    bool m_penReachPeaked = false; // rising to one plateau at offset 0, falling after it

    // Fixed polygon tables: the clipped path allocates nothing.
    std::array<RasterPoint, kPolygonTableSize> m_clipA;
    std::array<RasterPoint, kPolygonTableSize> m_clipB;
    std::array<EdgeRecord, kPolygonTableSize> m_edges;
    std::array<Segment, kPolygonTableSize> m_segments;
    int32_t m_segmentCount = 0;
    EdgeRecord* m_edgeTable = nullptr; // m_edges or the large path's heap records
    std::vector<int64_t> m_crossings;
};
