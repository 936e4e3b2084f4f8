// Device contexts, stock objects, selection and the attribute calls.

#include "platform/base/Environment.h"
#include "platform/fs/TextCodec.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Printer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::gdi {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kDefaultScreenPixelsPerInch = 96;
constexpr int kScreenBitsPerPixel = 32;
constexpr double kMillimetresPerInch = 25.4;

// The display's resolution: the setting CARTAVION_SCREEN_DPI when it is a positive decimal
// number, else 96 (the base library reads the same setting as the screen resolution).
int ScreenPixelsPerInch() {
    const std::optional<std::string> text = platform::base::ReadEnvironment("CARTAVION_SCREEN_DPI");
    if (!text) {
        return kDefaultScreenPixelsPerInch;
    }
    const std::string_view view(*text);
    int value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text must be used up: "120" gives 120, while "120dpi" stops early, "0" and "-5"
    // are not positive and "99999999999" is out of range, so those four fall back to 96.
    if (error != std::errc() || end != view.data() + view.size() || value <= 0) {
        return kDefaultScreenPixelsPerInch;
    }
    return value;
}

// Handles of the shared built-in objects, indexed by stock object number; DC_PEN must stay the
// highest number used, since it sizes the array. Slots without an object stay null, which
// GetStockObject reports as a bad index. The 1 x 1 default bitmap has no number, so GetStockObject
// cannot return it.
struct StockObjects {
    HGDIOBJ handles[DC_PEN + 1] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

// The flag is set before the handle exists, so nobody can look the object up unmarked.
// DeleteObject reads it to leave the object in place, and SelectObject reads it to let the default
// bitmap sit in many contexts at once.
template <typename T> HGDIOBJ InsertStock(std::shared_ptr<T> object) {
    object->m_stock = true;
    return InsertObject(std::move(object));
}

HGDIOBJ StockPen(int style, COLORREF colour) {
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    pen->colour = colour;
    return InsertStock(pen);
}

HGDIOBJ StockBrush(BrushKind kind, COLORREF colour) {
    auto brush = std::make_shared<BrushObject>();
    brush->kind = kind;
    brush->colour = colour;
    return InsertStock(brush);
}

HGDIOBJ StockFont(const char16_t* face, int height, BYTE pitch) {
    auto font = std::make_shared<FontObject>();
    font->font.lfHeight = height;
    font->font.lfWeight = FW_NORMAL;
    font->font.lfPitchAndFamily = pitch;
    // Copies the characters without the terminating null, so the face name must be shorter than
    // lfFaceName and the rest of that array must already be zero.
    std::char_traits<char16_t>::copy(font->font.lfFaceName, face,
                                     std::char_traits<char16_t>::length(face));
    return InsertStock(font);
}

// Builds the whole set on first use; the language runs the initialiser once even when threads race
// here. Code inside it must not call Stock() or StockAs, because re-entering the initialiser of a
// static is undefined.
const StockObjects& Stock() {
    static const StockObjects stock = [] {
        StockObjects s;
        s.handles[WHITE_BRUSH] = StockBrush(BrushKind::Solid, RGB(255, 255, 255));
        s.handles[LTGRAY_BRUSH] = StockBrush(BrushKind::Solid, RGB(192, 192, 192));
        s.handles[GRAY_BRUSH] = StockBrush(BrushKind::Solid, RGB(128, 128, 128));
        s.handles[DKGRAY_BRUSH] = StockBrush(BrushKind::Solid, RGB(64, 64, 64));
        s.handles[BLACK_BRUSH] = StockBrush(BrushKind::Solid, RGB(0, 0, 0));
        s.handles[NULL_BRUSH] = StockBrush(BrushKind::Null, 0);
        s.handles[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        s.handles[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        s.handles[NULL_PEN] = StockPen(PS_NULL, 0);
        s.handles[OEM_FIXED_FONT] = StockFont(u"Monospace", 12, FIXED_PITCH | FF_MODERN);
        s.handles[ANSI_FIXED_FONT] = StockFont(u"Monospace", 12, FIXED_PITCH | FF_MODERN);
        s.handles[ANSI_VAR_FONT] = StockFont(u"Sans", 12, VARIABLE_PITCH | FF_SWISS);
        s.handles[SYSTEM_FONT] = StockFont(u"Sans", 16, VARIABLE_PITCH | FF_SWISS);
        s.handles[DEVICE_DEFAULT_FONT] = StockFont(u"Sans", 16, VARIABLE_PITCH | FF_SWISS);
        s.handles[SYSTEM_FIXED_FONT] = StockFont(u"Monospace", 16, FIXED_PITCH | FF_MODERN);
        s.handles[DEFAULT_GUI_FONT] = StockFont(u"Sans", -11, VARIABLE_PITCH | FF_SWISS);
        s.handles[DC_BRUSH] = StockBrush(BrushKind::Solid, RGB(255, 255, 255));
        s.handles[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        auto palette = std::make_shared<PaletteObject>();
        const std::vector<PALETTEENTRY>& system = SystemPalette256();
        // Joins the first ten and the last ten of the 256 system colours into 20 entries.
        // GetDIBits goes by this palette's stock mark to use the full system table instead of
        // these 20.
        palette->entries.assign(system.begin(), system.begin() + 10);
        palette->entries.insert(palette->entries.end(), system.end() - 10, system.end());
        s.handles[DEFAULT_PALETTE] = InsertStock(palette);
        auto bitmap = std::make_shared<BitmapObject>();
        bitmap->surface = *MakeSurface(1, 1, true);
        s.defaultBitmap = InsertStock(bitmap);
        return s;
    }();
    return stock;
}

// One surface serves as the screen for the whole process, so contexts from GetDC(nullptr) share
// its pixels, and what one draws stays after it is released. Dereferencing the result of
// MakeSurface requires the screen constants to stay within kMaxSurfaceSide.
std::shared_ptr<Surface> Screen() {
    static const std::shared_ptr<Surface> screen =
        std::make_shared<Surface>(*MakeSurface(kScreenWidth, kScreenHeight, false));
    return screen;
}

// Swaps the object in a context's slot and keeps m_selections in step with the slots that hold
// each object; DeleteObject and the bitmap rule in SelectObject depend on that count. Selecting
// the object already there lowers and raises the count, leaving it unchanged. The new object must
// not be null, and a caller that returns the previous handle must read it before this call
// overwrites it.
template <typename T> void Select(Selected<T>& slot, HGDIOBJ handle, std::shared_ptr<T> object) {
    if (slot.object) {
        --slot.object->m_selections;
    }
    ++object->m_selections;
    slot.handle = handle;
    slot.object = std::move(object);
}

template <typename T> void Deselect(Selected<T>& slot) {
    if (slot.object) {
        --slot.object->m_selections;
        slot.object.reset();
    }
}

template <typename T> std::shared_ptr<T> StockAs(int index) {
    return std::static_pointer_cast<T>(LookupObject(Stock().handles[index]));
}

// Contexts start with stock objects in the pen, brush, font and palette slots, so the first
// SelectObject has a previous handle to return. Memory contexts are created with a null page and
// receive the default bitmap; the other kinds leave the bitmap slot empty.
HDC NewDc(DcKind kind, std::shared_ptr<Surface> page, int pixelsPerInch) {
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = kind;
    dc->page = std::move(page);
    dc->pixelsPerInch = pixelsPerInch;
    const StockObjects& stock = Stock();
    Select(dc->pen, stock.handles[BLACK_PEN], StockAs<PenObject>(BLACK_PEN));
    Select(dc->brush, stock.handles[WHITE_BRUSH], StockAs<BrushObject>(WHITE_BRUSH));
    Select(dc->font, stock.handles[SYSTEM_FONT], StockAs<FontObject>(SYSTEM_FONT));
    Select(dc->palette, stock.handles[DEFAULT_PALETTE], StockAs<PaletteObject>(DEFAULT_PALETTE));
    if (kind == DcKind::Memory) {
        Select(dc->bitmap, stock.defaultBitmap,
               std::static_pointer_cast<BitmapObject>(LookupObject(stock.defaultBitmap)));
    }
    return static_cast<HDC>(platform::sync::InsertHandle(std::move(dc)));
}

} // namespace

// Compares the mean brightness with 128 without dividing: the three channels together must reach
// 384. Grey 0x808080 sums to exactly 384 and turns white, 0x7F8080 sums to 383 and turns black,
// and pure red, at 255, turns black too.
uint32_t ToMonochrome(uint32_t pixel) {
    const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 3 * 128 ? kWhitePixel : 0;
}

// Each pixel takes one 32-bit value, on monochrome surfaces too, and starts at 0, which is black.
// Sides of zero, below zero or over kMaxSurfaceSide give an empty result without setting an error,
// so callers choose the error code.
std::optional<Surface> MakeSurface(int width, int height, bool monochrome) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        return std::nullopt;
    }
    Surface surface;
    surface.width = width;
    surface.height = height;
    surface.monochrome = monochrome;
    // Widening the width first keeps the product from overflowing int.
    surface.pixels.assign(static_cast<size_t>(width) * height, 0);
    return surface;
}

// Runs when the last shared reference goes, which can be later than DeleteDC if a call still holds
// the context. Until then the selected objects count as in use and DeleteObject refuses them. The
// clip region needs its explicit fini because pixman can keep the boxes in allocated memory.
DeviceContext::~DeviceContext() {
    Deselect(pen);
    Deselect(brush);
    Deselect(font);
    Deselect(bitmap);
    Deselect(palette);
    if (clip) {
        pixman_region32_fini(&*clip);
    }
}

// Returns the drawable area as a list of rectangles: the surface, cut by the bounds if they are
// set, then by each box of the clip region. Having no clip means the whole limit, whereas an empty
// clip region gives no boxes. An empty list therefore means there is nothing to draw on.
std::vector<RECT> DeviceContext::ClipBoxes() {
    std::vector<RECT> boxes;
    const Surface* surface = Target();
    if (!surface) {
        return boxes;
    }
    RECT limit{0, 0, surface->width, surface->height};
    if (bounds) {
        // With a 100 x 80 surface and bounds of -5, 10, 50, 200 the limit becomes 0, 10, 50, 80.
        // Bounds wholly outside the surface give an empty or inverted rectangle, which the size
        // tests below drop.
        limit = {std::max(limit.left, bounds->left), std::max(limit.top, bounds->top),
                 std::min(limit.right, bounds->right), std::min(limit.bottom, bounds->bottom)};
    }
    if (!clip) {
        if (limit.left < limit.right && limit.top < limit.bottom) {
            boxes.push_back(limit);
        }
        return boxes;
    }
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(&*clip, &count);
    for (int i = 0; i < count; ++i) {
        RECT r{std::max<LONG>(rects[i].x1, limit.left), std::max<LONG>(rects[i].y1, limit.top),
               std::min<LONG>(rects[i].x2, limit.right), std::min<LONG>(rects[i].y2, limit.bottom)};
        if (r.left < r.right && r.top < r.bottom) {
            boxes.push_back(r);
        }
    }
    return boxes;
}

// Sets the error itself on a bad handle, so callers just return their failure value. The shared
// pointer keeps the context alive for the rest of the call even if another thread deletes the
// handle meanwhile.
std::shared_ptr<DeviceContext> LookupDc(HDC dc) {
    auto found = platform::sync::LookupHandleAs<DeviceContext>(
        dc, platform::sync::HandleKind::DeviceContext);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return found;
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ object) {
    auto found =
        platform::sync::LookupHandleAs<GdiObject>(object, platform::sync::HandleKind::GdiObject);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return found;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
    return platform::sync::InsertHandle(std::move(object));
}

HDC CreatePageDC(PageKind kind, int width, int height, int pixelsPerInch, int bitsPerPixel) {
    const bool monochrome = bitsPerPixel == 1;
    std::optional<Surface> page = MakeSurface(width, height, monochrome);
    // The resolution must be positive because GetDeviceCaps divides by it. Depth is limited to 1
    // or 32, matching the two kinds of surface, monochrome and colour.
    if (!page || pixelsPerInch <= 0 || (bitsPerPixel != 1 && bitsPerPixel != kScreenBitsPerPixel)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::fill(page->pixels.begin(), page->pixels.end(), kWhitePixel); // white paper
    HDC dc = NewDc(kind == PageKind::Printer ? DcKind::Printer : DcKind::Metafile,
                   std::make_shared<Surface>(std::move(*page)), pixelsPerInch);
    // NewDc hands back a handle, so the context is looked up again to store its depth.
    if (auto context = dc ? LookupDc(dc) : nullptr) {
        context->bitsPerPixel = bitsPerPixel;
    }
    return dc;
}

// Reads each line through Row() instead of copying one block, so the output follows row numbers
// whatever order the surface stores them in. On failure the output arguments are left untouched.
bool ReadSurface(HDC hdc, int& width, int& height, std::vector<uint32_t>& pixels) {
    auto dc = LookupDc(hdc);
    Surface* surface = dc ? dc->Target() : nullptr;
    if (!surface) {
        return false;
    }
    width = surface->width;
    height = surface->height;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width, surface->Row(y),
                    sizeof(uint32_t) * width);
    }
    return true;
}

namespace {
// Set through SetWindowDcProvider and read by GetDC, possibly on different threads, hence atomic.
// While it is null, GetDC fails for any window handle other than null.
std::atomic<WindowDcProvider> g_windowDcProvider{nullptr};
} // namespace

void SetWindowDcProvider(WindowDcProvider provider) {
    g_windowDcProvider.store(provider);
}

HDC CreateWindowDC(HBITMAP surface, POINT origin, const RECT& bounds) {
    auto bitmap = LookupAs<BitmapObject>(surface, ObjectType::Bitmap);
    if (!bitmap || bitmap->m_stock || bitmap->surface.monochrome) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The page aliases the bitmap's surface; the context holds the bitmap itself.
    std::shared_ptr<Surface> page(bitmap, &bitmap->surface);
    HDC hdc = NewDc(DcKind::Display, std::move(page), ScreenPixelsPerInch());
    if (auto dc = platform::sync::LookupHandleAs<DeviceContext>(
            hdc, platform::sync::HandleKind::DeviceContext)) {
        dc->origin = origin;
        dc->bounds = bounds;
        // Holding the bitmap here does not count as a selection, so DeleteObject can remove its
        // handle while the context lives; the pixels stay because windowBitmap and the page share
        // ownership.
        dc->windowBitmap = std::move(bitmap);
    }
    return hdc;
}

} // namespace platform::gdi

using namespace platform::gdi;

HDC GetDC(HWND window) {
    if (window) {
        // Windows draw through the window layer, when one is loaded.
        if (WindowDcProvider provider = g_windowDcProvider.load()) {
            return provider(window);
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(DcKind::Display, Screen(), ScreenPixelsPerInch());
}

// Contexts are not pooled: releasing one deletes it, and the window argument is ignored.
int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc) ? 1 : 0;
}

// The new context takes its resolution and bitmap size limit from the reference, so
// CreateCompatibleBitmap on it obeys the same maxBitmapPixels. Without a reference it takes the
// screen's resolution and no limit is copied.
HDC CreateCompatibleDC(HDC dc) {
    int pixelsPerInch = ScreenPixelsPerInch();
    if (dc) {
        auto reference = LookupDc(dc);
        if (!reference) {
            return nullptr;
        }
        pixelsPerInch = reference->pixelsPerInch;
        HDC memory = NewDc(DcKind::Memory, nullptr, pixelsPerInch);
        if (auto made = memory ? LookupDc(memory) : nullptr) {
            made->maxBitmapPixels = reference->maxBitmapPixels;
        }
        return memory;
    }
    return NewDc(DcKind::Memory, nullptr, pixelsPerInch);
}

// A driver named DISPLAY, in any letter case, gives a screen context, and a null driver with a
// device name gives a printer context. Other combinations fail, including null for both.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void*) {
    const std::u16string_view display = u"DISPLAY";
    if (driver && platform::fs::EqualsNoCase(driver, display)) {
        return GetDC(nullptr);
    }
    if (driver == nullptr && device != nullptr) {
        return platform::gdi::CreatePrinterDC(device);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

BOOL DeleteDC(HDC dc) {
    if (!platform::sync::RemoveHandle(
            dc, platform::sync::KindBit(platform::sync::HandleKind::DeviceContext))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return 0;
    }
    // Memory contexts report the screen's size, not that of the selected bitmap; printer and
    // metafile contexts report their own page.
    const bool page = dc->kind == DcKind::Printer || dc->kind == DcKind::Metafile;
    const int width = page ? dc->page->width : kScreenWidth;
    const int height = page ? dc->page->height : kScreenHeight; // a window is on the screen
    switch (index) {
    case TECHNOLOGY:
        return dc->kind == DcKind::Printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
        return width;
    case PHYSICALWIDTH:
        return dc->physicalWidth > 0 ? dc->physicalWidth : width;
    case VERTRES:
        return height;
    case PHYSICALHEIGHT:
        return dc->physicalHeight > 0 ? dc->physicalHeight : height;
    case HORZSIZE:
        // A size stored for the page wins; otherwise it follows from the resolution, cut to whole
        // millimetres: 1024 pixels at 96 per inch are 1024 * 25.4 / 96 = 270.9, reported as 270.
        return dc->pageMillimetresX > 0
                   ? dc->pageMillimetresX
                   : static_cast<int>(width * kMillimetresPerInch / dc->pixelsPerInch);
    case VERTSIZE:
        return dc->pageMillimetresY > 0
                   ? dc->pageMillimetresY
                   : static_cast<int>(height * kMillimetresPerInch / dc->pixelsPerInch);
    case BITSPIXEL:
        return dc->bitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return dc->bitsPerPixel == 1 ? 2 : -1; // -1: more than 256 colours
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dc->pixelsPerInch;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case SIZEPALETTE:
    case NUMRESERVED:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    case COLORRES:
        return 24;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    // Probes the handle table directly, because LookupDc would set an error for handles that are
    // perfectly good pens or brushes.
    if (auto dc = platform::sync::LookupHandleAs<DeviceContext>(
            object, platform::sync::HandleKind::DeviceContext)) {
        switch (dc->kind) {
        case DcKind::Display:
        case DcKind::Printer:
            return OBJ_DC;
        case DcKind::Memory:
            return OBJ_MEMDC;
        case DcKind::Metafile:
            return dc->windowsMetafile ? OBJ_METADC : OBJ_ENHMETADC;
        }
    }
    auto found = LookupObject(object);
    if (!found) {
        return 0;
    }
    switch (found->Type()) {
    case ObjectType::Pen:
        return OBJ_PEN;
    case ObjectType::Brush:
        return OBJ_BRUSH;
    case ObjectType::Bitmap:
        return OBJ_BITMAP;
    case ObjectType::Font:
        return OBJ_FONT;
    case ObjectType::Region:
        return OBJ_REGION;
    case ObjectType::Palette:
        return OBJ_PAL;
    }
    return 0;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DC_PEN || !Stock().handles[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Stock().handles[index];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    auto dc = LookupDc(hdc);
    // Both lookups finish before anything changes, so a bad handle leaves the context as it was.
    auto object = dc ? LookupObject(handle) : nullptr;
    if (!object) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (object->Type()) {
    case ObjectType::Pen:
        previous = dc->pen.handle;
        Select(dc->pen, handle, std::static_pointer_cast<PenObject>(object));
        return previous;
    case ObjectType::Brush:
        previous = dc->brush.handle;
        Select(dc->brush, handle, std::static_pointer_cast<BrushObject>(object));
        return previous;
    case ObjectType::Font:
        previous = dc->font.handle;
        Select(dc->font, handle, std::static_pointer_cast<FontObject>(object));
        return previous;
    case ObjectType::Bitmap: {
        // Selecting a bitmap again into the context that already holds it is allowed, although its
        // count is above zero.
        auto bitmap = std::static_pointer_cast<BitmapObject>(object);
        // A bitmap goes into one memory context at a time (the stock 1 x 1 bitmap excepted).
        if (dc->kind != DcKind::Memory ||
            (!bitmap->m_stock && bitmap->m_selections > 0 && dc->bitmap.object != bitmap)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = dc->bitmap.handle;
        Select(dc->bitmap, handle, std::move(bitmap));
        return previous;
    }
    case ObjectType::Region: {
        // For a region the result is the kind returned by SelectClipRgn, packed into a
        // handle-sized value, so it must not be selected back later as a previous object.
        const int kind = SelectClipRgn(hdc, static_cast<HRGN>(handle));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    case ObjectType::Palette:
        return SelectPalette(hdc, static_cast<HPALETTE>(handle), FALSE);
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return nullptr;
    }
    switch (type) {
    case OBJ_PEN:
        return dc->pen.handle;
    case OBJ_BRUSH:
        return dc->brush.handle;
    case OBJ_FONT:
        return dc->font.handle;
    case OBJ_BITMAP:
        return dc->bitmap.handle;
    case OBJ_PAL:
        return dc->palette.handle;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ handle) {
    auto object = LookupObject(handle);
    if (!object) {
        return FALSE;
    }
    // This test comes before the selection count, since stock objects are normally selected
    // somewhere; deleting one reports success and changes nothing.
    if (object->m_stock) {
        return TRUE; // stock objects live as long as the process
    }
    if (object->m_selections > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::sync::RemoveHandle(handle,
                                 platform::sync::KindBit(platform::sync::HandleKind::GdiObject));
    return TRUE;
}

// For bitmaps and fonts a null buffer asks for the size needed, a small buffer gets that many
// leading bytes with the shortened count returned, and a size of zero or less is an error.
// Palettes report their number of entries as a WORD. Pens, brushes and regions are not supported.
int GetObjectW(HGDIOBJ handle, int size, void* buffer) {
    auto object = LookupObject(handle);
    if (!object) {
        return 0;
    }
    if (object->Type() == ObjectType::Bitmap) {
        const auto& bitmap = static_cast<const BitmapObject&>(*object);
        if (!buffer) {
            return sizeof(BITMAP);
        }
        BITMAP description{};
        description.bmType = 0;
        description.bmWidth = bitmap.surface.width;
        description.bmHeight = bitmap.surface.height;
        description.bmPlanes = 1;
        description.bmBitsPixel = bitmap.surface.monochrome ? 1 : 32;
        // Monochrome rows are rounded up to 16 bits: a width of 17 gives (17 + 15) / 16 = 2 words,
        // so 4 bytes. The figure describes the packed layout, not the one 32-bit value per pixel
        // held in the surface.
        description.bmWidthBytes = bitmap.surface.monochrome
                                       ? ((bitmap.surface.width + 15) / 16) * 2
                                       : bitmap.surface.width * 4;
        // Points into the surface's own pixel vector, so the address holds as long as the bitmap
        // exists and that vector is not resized.
        description.bmBits =
            bitmap.dibSection ? const_cast<uint32_t*>(bitmap.surface.pixels.data()) : nullptr;
        const int copied = std::min(size, static_cast<int>(sizeof(BITMAP)));
        if (copied <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::memcpy(buffer, &description, copied);
        return copied;
    }
    if (object->Type() == ObjectType::Font) {
        const auto& font = static_cast<const FontObject&>(*object);
        if (!buffer) {
            return sizeof(LOGFONTW);
        }
        const int copied = std::min(size, static_cast<int>(sizeof(LOGFONTW)));
        if (copied <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::memcpy(buffer, &font.font, copied);
        return copied;
    }
    if (object->Type() == ObjectType::Palette) {
        const auto& palette = static_cast<const PaletteObject&>(*object);
        if (!buffer || size < static_cast<int>(sizeof(WORD))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const WORD count = static_cast<WORD>(palette.entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return sizeof(WORD);
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
    if (!LookupDc(hdc)) {
        return FALSE;
    }
    if (origin) {
        *origin = {0, 0}; // logical coordinates are device pixels
    }
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (previous) {
        *previous = dc->brushOrigin;
    }
    dc->brushOrigin = {x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, POINT* origin) {
    auto dc = LookupDc(hdc);
    if (!dc || !origin) {
        return FALSE;
    }
    *origin = dc->brushOrigin;
    return TRUE;
}

namespace {

// Shared body of the attribute setters: a rejected value leaves the field unchanged, an accepted
// one is stored and the old one returned. The failure values 0 for modes and CLR_INVALID for
// colours are ones the checks refuse, so a caller can tell an error from a previous setting.
template <typename T, typename Check>
T SetAttribute(HDC hdc, T DeviceContext::*field, T value, T failure, Check valid) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return failure;
    }
    if (!valid(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return failure;
    }
    T previous = (*dc).*field;
    (*dc).*field = value;
    return previous;
}

template <typename T> T GetAttribute(HDC hdc, T DeviceContext::*field, T failure) {
    auto dc = LookupDc(hdc);
    return dc ? (*dc).*field : failure;
}

// Accepts plain RGB values: the top byte must be zero, so CLR_INVALID and palette-relative
// colours, which carry a flag in that byte, are refused.
bool AnyColour(COLORREF c) {
    return (c & 0xFF000000u) == 0;
}

} // namespace

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    return SetAttribute(dc, &DeviceContext::bkColour, colour, CLR_INVALID, AnyColour);
}
COLORREF GetBkColor(HDC dc) {
    return GetAttribute(dc, &DeviceContext::bkColour, CLR_INVALID);
}
int SetBkMode(HDC dc, int mode) {
    return SetAttribute(dc, &DeviceContext::bkMode, mode, 0,
                        [](int m) { return m == TRANSPARENT || m == OPAQUE; });
}
int GetBkMode(HDC dc) {
    return GetAttribute(dc, &DeviceContext::bkMode, 0);
}
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    return SetAttribute(dc, &DeviceContext::textColour, colour, CLR_INVALID, AnyColour);
}
COLORREF GetTextColor(HDC dc) {
    return GetAttribute(dc, &DeviceContext::textColour, CLR_INVALID);
}
int SetROP2(HDC dc, int mode) {
    return SetAttribute(dc, &DeviceContext::rop2, mode, 0,
                        [](int m) { return m >= R2_BLACK && m <= R2_WHITE; });
}
int GetROP2(HDC dc) {
    return GetAttribute(dc, &DeviceContext::rop2, 0);
}
int SetStretchBltMode(HDC dc, int mode) {
    return SetAttribute(dc, &DeviceContext::stretchMode, mode, 0,
                        [](int m) { return m >= BLACKONWHITE && m <= HALFTONE; });
}
int GetStretchBltMode(HDC dc) {
    return GetAttribute(dc, &DeviceContext::stretchMode, 0);
}
int SetPolyFillMode(HDC dc, int mode) {
    return SetAttribute(dc, &DeviceContext::polyFillMode, mode, 0,
                        [](int m) { return m == ALTERNATE || m == WINDING; });
}
int GetPolyFillMode(HDC dc) {
    return GetAttribute(dc, &DeviceContext::polyFillMode, 0);
}
UINT SetTextAlign(HDC dc, UINT align) {
    // TA_CENTER and TA_BASELINE have several bits set and contain TA_RIGHT and TA_BOTTOM, so this
    // mask admits those alignments and refuses further flags such as TA_RTLREADING.
    return SetAttribute(dc, &DeviceContext::textAlign, align, GDI_ERROR_ALIGN,
                        [](UINT a) { return (a & ~(TA_UPDATECP | TA_CENTER | TA_BASELINE)) == 0; });
}
UINT GetTextAlign(HDC dc) {
    return GetAttribute(dc, &DeviceContext::textAlign, GDI_ERROR_ALIGN);
}

// Style bits outside PS_STYLE_MASK are dropped, a width of 0 or less becomes 1, and the top byte
// of the colour is cleared instead of being refused as in SetTextColor.
HPEN CreatePen(int style, int width, COLORREF colour) {
    const int kind = style & PS_STYLE_MASK;
    if (kind > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<PenObject>();
    pen->style = kind;
    pen->width = std::max(width, 1);
    pen->colour = colour & 0x00FFFFFFu;
    return static_cast<HPEN>(InsertObject(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_shared<BrushObject>();
    brush->colour = colour & 0x00FFFFFFu;
    return static_cast<HBRUSH>(InsertObject(std::move(brush)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto brush = std::make_shared<BrushObject>();
    brush->kind = BrushKind::Hatch;
    brush->hatch = hatch;
    brush->colour = colour & 0x00FFFFFFu;
    return static_cast<HBRUSH>(InsertObject(std::move(brush)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto source = LookupAs<BitmapObject>(bitmap, ObjectType::Bitmap);
    if (!source) {
        return nullptr;
    }
    auto brush = std::make_shared<BrushObject>();
    brush->kind = BrushKind::Pattern;
    brush->pattern = source->surface; // the brush keeps its own copy, as on Windows
    brush->pattern.bottomUp = source->surface.bottomUp;
    return static_cast<HBRUSH>(InsertObject(std::move(brush)));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palVersion != kPaletteVersion) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<PaletteObject>();
    // The entries are copied, so the caller may free its LOGPALETTE afterwards; it must really
    // hold palNumEntries entries.
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(InsertObject(std::move(object)));
}

// With a null entries pointer it returns the total count, so a caller can size its array first.
// Otherwise the copy stops at the palette's end: 20 entries, start 15 and count 10 give 5.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto object = LookupAs<PaletteObject>(palette, ObjectType::Palette);
    if (!object) {
        return 0;
    }
    const size_t size = object->entries.size();
    if (!entries) {
        return static_cast<UINT>(size);
    }
    if (start >= size) {
        return 0;
    }
    const UINT copied = static_cast<UINT>(std::min<size_t>(count, size - start));
    std::copy_n(object->entries.begin() + start, copied, entries);
    return copied;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = LookupDc(hdc);
    auto object = dc ? LookupAs<PaletteObject>(palette, ObjectType::Palette) : nullptr;
    if (!object) {
        return nullptr;
    }
    // Read before Select overwrites the slot, as this is the value the caller needs to restore the
    // old palette.
    HGDIOBJ previous = dc->palette.handle;
    Select(dc->palette, palette, std::move(object));
    return static_cast<HPALETTE>(previous);
}

UINT RealizePalette(HDC hdc) {
    // True-colour surfaces take every colour as it is; no entry needs mapping.
    return LookupDc(hdc) ? 0 : GDI_ERROR_ALIGN;
}
