#pragma once
// The objects behind the drawing handles, shared by the sources of platform/gdi only.
//
// Every pen, brush, bitmap, font, region and palette is a GdiObject in the process-wide
// handle table (kind GdiObject); every device context a DeviceContext (kind DeviceContext).
// A context holds its own references to the objects selected into it, and each object counts
// its selections, so an object selected somewhere is never deleted underneath a context.

#include "platform/gdi/Gdi.h"
#include "platform/sync/HandleTable.h"

#include <pixman.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gdi {

enum class ObjectType { Pen, Brush, Bitmap, Font, Region, Palette };

class GdiObject : public sync::KernelObject {
public:
    explicit GdiObject(ObjectType type) : KernelObject(sync::HandleKind::GdiObject), m_type(type) {}
    ObjectType Type() const { return m_type; }

    bool m_stock = false;
    std::atomic<int> m_selections{0};

private:
    ObjectType m_type;
};

constexpr uint32_t kWhitePixel = 0x00FFFFFF;
constexpr uint32_t kPixelMask = 0x00FFFFFF;

// COLORREF 0x00BBGGRR <-> pixel 0x00RRGGBB.
constexpr uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ToColorRef(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
// The nearer of black and white, for monochrome surfaces.
uint32_t ToMonochrome(uint32_t pixel);

// A 32-bit pixel surface; a monochrome one holds only 0 and kWhitePixel. Rows are stored
// bottom-up when bottomUp is set (a DIB section with a positive height).
struct Surface {
    int width = 0;
    int height = 0;
    bool monochrome = false;
    bool bottomUp = false;
    std::vector<uint32_t> pixels; // width * height

    uint32_t* Row(int y) {
        return pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width;
    }
    const uint32_t* Row(int y) const {
        return pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width;
    }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
};

// Largest surface side accepted, so width * height * 4 stays far below 2^31.
constexpr int kMaxSurfaceSide = 16384;

// A surface of the given size, or an empty optional when the size is not accepted.
std::optional<Surface> MakeSurface(int width, int height, bool monochrome);

class PenObject final : public GdiObject {
public:
    PenObject() : GdiObject(ObjectType::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

enum class BrushKind { Solid, Hatch, Pattern, Null };

class BrushObject final : public GdiObject {
public:
    BrushObject() : GdiObject(ObjectType::Brush) {}
    BrushKind kind = BrushKind::Solid;
    COLORREF colour = 0;
    int hatch = HS_HORIZONTAL;
    Surface pattern; // a copy of the bitmap, for pattern brushes
};

class BitmapObject final : public GdiObject {
public:
    BitmapObject() : GdiObject(ObjectType::Bitmap) {}
    Surface surface;
    bool dibSection = false;
};

class FontFace; // Text.cpp

class FontObject final : public GdiObject {
public:
    FontObject() : GdiObject(ObjectType::Font) {}
    LOGFONTW font;
    std::shared_ptr<FontFace> face; // resolved on first use, guarded by the font engine lock
};

class RegionObject final : public GdiObject {
public:
    RegionObject() : GdiObject(ObjectType::Region) { pixman_region32_init(&region); }
    ~RegionObject() override { pixman_region32_fini(&region); }
    pixman_region32_t region;
};

class PaletteObject final : public GdiObject {
public:
    PaletteObject() : GdiObject(ObjectType::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

enum class DcKind { Display, Memory, Printer, Metafile };

struct PrinterState;      // Printer.cpp: a named printer's settings and its open document
struct MetafileRecording; // Metafile.cpp: what a metafile context writes when it is closed

// The attributes SaveDC keeps and RestoreDC puts back (the selected objects stay as they are).
struct SavedDcState {
    COLORREF bkColour;
    COLORREF textColour;
    int bkMode;
    int rop2;
    int stretchMode;
    int polyFillMode;
    UINT textAlign;
    POINT position;
    POINT brushOrigin;
    std::optional<std::vector<pixman_box32_t>> clip;
};

// One selection slot of a context: the handle given back by SelectObject and the object.
template <typename T> struct Selected {
    HGDIOBJ handle = nullptr;
    std::shared_ptr<T> object;
};

class DeviceContext final : public sync::KernelObject {
public:
    DeviceContext() : KernelObject(sync::HandleKind::DeviceContext) {}
    ~DeviceContext() override;

    DcKind kind = DcKind::Memory;
    int pixelsPerInch = 96;
    // The device's colour depth: 32, or 1 for a monochrome printer or metafile page.
    int bitsPerPixel = 32;
    // The page of display, printer and metafile contexts; memory contexts draw into the
    // selected bitmap instead.
    std::shared_ptr<Surface> page;

    Selected<PenObject> pen;
    Selected<BrushObject> brush;
    Selected<FontObject> font;
    Selected<BitmapObject> bitmap;
    Selected<PaletteObject> palette;

    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    POINT brushOrigin{0, 0};
    std::optional<pixman_region32_t> clip; // no clip region when empty; device pixels
    // Where logical (0, 0) lies on the surface, and the part of the surface the context may
    // touch at all: a window's context draws into its top-level window's surface at the
    // window's place, and never outside the window, whatever clip region is selected.
    POINT origin{0, 0};
    std::optional<RECT> bounds;
    // Keeps the surface of a window's context alive (the bitmap that holds it).
    std::shared_ptr<BitmapObject> windowBitmap;
    // SaveDC's stack, newest last.
    std::vector<SavedDcState> saved;
    // Compatible bitmaps above this many pixels are refused (0: no limit); memory contexts
    // made compatible with this one inherit it.
    int64_t maxBitmapPixels = 0;
    // Page sizes in millimetres and the physical page of a configured printer (0: derived from
    // the page and the resolution).
    int pageMillimetresX = 0;
    int pageMillimetresY = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    // A named printer's document state; a metafile context's recording.
    std::shared_ptr<PrinterState> printer;
    std::shared_ptr<MetafileRecording> metafile;
    // A Windows metafile context (OBJ_METADC) rather than an enhanced one.
    bool windowsMetafile = false;
    // The union of the rectangles a metafile context was clipped to: the part of its page that
    // the written picture holds (empty: the whole page).
    RECT clipExtent{0, 0, 0, 0};

    // Logical coordinates to device pixels and back.
    POINT ToDevice(int x, int y) const { return {x + origin.x, y + origin.y}; }

    // Where drawing goes; null for a memory context that holds only the shared stock 1 x 1
    // bitmap, which nothing draws into (contexts on several threads share it).
    Surface* Target() {
        if (page) {
            return page.get();
        }
        return bitmap.object && !bitmap.object->m_stock ? &bitmap.object->surface : nullptr;
    }
    // The drawable rectangles: the surface clipped by the bounds and the clip region.
    std::vector<RECT> ClipBoxes();
};

// Handle look-ups; null (with ERROR_INVALID_HANDLE set) for a value that names no such object.
std::shared_ptr<DeviceContext> LookupDc(HDC dc);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ object);
template <typename T> std::shared_ptr<T> LookupAs(HGDIOBJ object, ObjectType type) {
    std::shared_ptr<GdiObject> found = LookupObject(object);
    if (!found || found->Type() != type) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(found);
}
// Adds an object to the handle table; null when the table is full.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);

// Shared drawing steps.
uint32_t Rop2(int mode, uint32_t pen, uint32_t dest);
uint32_t Rop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t dest);
// The colour a brush paints at device pixel (x, y); false where it leaves the pixel alone
// (the gaps of a hatch on a transparent background, a null brush).
bool BrushPixel(const DeviceContext& dc, const BrushObject& brush, int x, int y, uint32_t& out);
// Paints the pixels [x0, x1) of row y, clipped, with the context's binary raster operation.
void PaintSpanPen(DeviceContext& dc, const std::vector<RECT>& clip, int y, int x0, int x1,
                  uint32_t pixel);
void PaintSpanBrush(DeviceContext& dc, const std::vector<RECT>& clip, int y, int x0, int x1,
                    const BrushObject& brush);
// Fills a polygon (pixel centres inside by the context's fill mode) with a brush.
void FillPolygonSpans(DeviceContext& dc, const std::vector<RECT>& clip, const POINT* points,
                      int count, const BrushObject& brush);

// Copies from a surface through the ternary operation; the source may be null when the
// operation does not read it. srcBk is the source context's background colour (colour to
// monochrome), used only when the surfaces differ in kind.
bool StretchSurface(DeviceContext& dest, int x, int y, int width, int height, const Surface* src,
                    COLORREF srcBk, int srcX, int srcY, int srcWidth, int srcHeight, DWORD rop);

// Device-independent bitmaps: decodes the rows of a DIB into a top-down colour surface.
// Checks the header (size, planes, depth 1, 4, 8, 16, 24 or 32, uncompressed) and the
// dimensions; the pixel memory must hold the rows the header describes, as on Windows.
std::optional<Surface> DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage,
                                 const PaletteObject* palette);
// Checks that a packed DIB of `size` bytes holds its header, colour table and rows, and gives
// the offset of the rows.
bool PackedDibLayout(const void* dib, size_t size, size_t& bitsOffset);
// The 256 colours of 8-bit reads against the default palette; index 0 is black, 255 white.
const std::vector<PALETTEENTRY>& SystemPalette256();

} // namespace platform::gdi
