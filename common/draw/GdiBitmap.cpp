/*
 * Loads bitmaps from resources or image files, scales and recolours them for a canvas, and copies
 * them plain, blended or with a transparent colour. The three loads release the old bitmap,
 * remember the canvas, obtain a bitmap handle and set m_rect to its size before Render takes the
 * handle over. Render and Create leave the bitmap selected into the memory context m_dc, and the
 * drawing calls answer false without that context. Image decoding, rotation, blending and
 * transparent copies go through the converter object, whose failed calls and exceptions come back
 * as false or null.
 */
#include "common/draw/GdiBitmap.h"

#include "platform/fs/FileSystem.h"

#include "platform/com/ClassRegistry.h"
#include "platform/gdi/Resources.h"

#include <atomic>
#include <cmath>
#include <string>

namespace {

// Shared by all holders of this copy of the code; null selects the module's own resources in
// LoadResourceBitmap.
std::atomic<HMODULE> g_resourceModule{nullptr};

// A resolution band inside which resource bitmaps are used as they are.
constexpr double kMinUnscaled = 0.9;
constexpr double kMaxUnscaled = 1.1;
// The high-resolution variant has three times the resolution.
constexpr double kVariantResolution = 3.0;
// Brightness nearer to zero than this skips the pixel-by-pixel pass at the end of Render.
constexpr double kBrightnessThreshold = 0.01;

// Runs one converter call and folds a failure code or a thrown exception into false. The callers
// test m_converter and the handles first, since the lambda dereferences m_converter without a
// check.
template <typename Call> bool Converted(Call&& call) {
    try {
        return SUCCEEDED(call());
    } catch (...) {
        return false;
    }
}

// The screen context for as long as it lives.
class ScreenDc {
public:
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    // A copy would release the same context twice.
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (m_dc) {
            ReleaseDC(nullptr, m_dc);
        }
    }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// Reads the size from the bitmap itself. A null handle, or one GetObjectW cannot describe, counts
// as 0 by 0.
int BitmapSize(HBITMAP bitmap, bool width) {
    BITMAP description{};
    if (!bitmap || !GetObjectW(bitmap, sizeof description, &description)) {
        return 0;
    }
    return width ? description.bmWidth : description.bmHeight;
}

} // namespace

// A failed creation is not reported here: m_converter stays empty, and each call tests it before
// use.
ConverterClient::ConverterClient() {
    IImgrin* converter = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_Converter, nullptr, CLSCTX_ALL, IID_IImgrin,
                                   reinterpret_cast<void**>(&converter))) &&
        converter) {
        m_converter = converter;
        converter->Release(); // the holder keeps its own reference
    }
}

ConverterClient::~ConverterClient() = default;

bool ConverterClient::SaveBMP(HBITMAP bitmap, const ExtBSTR& fileName) {
    return m_converter && bitmap &&
           Converted([&] { return m_converter->SaveBMP(ToI4(bitmap), fileName.Get()); });
}

bool ConverterClient::SaveGIF(HBITMAP bitmap, const ExtBSTR& fileName) {
    return m_converter && bitmap &&
           Converted([&] { return m_converter->SaveGIF(ToI4(bitmap), fileName.Get()); });
}

bool ConverterClient::SaveJPG(HBITMAP bitmap, const ExtBSTR& fileName) {
    return m_converter && bitmap &&
           Converted([&] { return m_converter->SaveJPG(ToI4(bitmap), fileName.Get()); });
}

bool ConverterClient::TransparentBlt(HDC destination, int x, int y, int width, int height,
                                     HDC source, int sourceX, int sourceY, int sourceWidth,
                                     int sourceHeight, COLORREF colour) {
    return m_converter && destination && source && Converted([&] {
               return m_converter->TransparentBlt(ToI4(destination), x, y, width, height,
                                                  ToI4(source), sourceX, sourceY, sourceWidth,
                                                  sourceHeight, colour);
           });
}

bool ConverterClient::TransparentBltExt(HDC destination, HDC information, int x, int y, int width,
                                        int height, HDC source, HBITMAP bitmap, int sourceX,
                                        int sourceY, int sourceWidth, int sourceHeight,
                                        COLORREF colour) {
    return m_converter && destination && information && source && bitmap && Converted([&] {
               return m_converter->TransparentBltExt(
                   ToI4(destination), ToI4(information), x, y, width, height, ToI4(source),
                   ToI4(bitmap), sourceX, sourceY, sourceWidth, sourceHeight, colour);
           });
}

HBITMAP ConverterClient::LoadFile(const ExtBSTR& fileName, HDC dc, char kind,
                                  COLORREF* transparent) {
    if (!m_converter) {
        return nullptr;
    }
    // The converter returns the new bitmap's handle as a LONG, which FromI4 turns back into an
    // HBITMAP. Width and height are required by the calls but not used; the callers measure the
    // bitmap with BitmapSize.
    LONG width = 0;
    LONG height = 0;
    LONG bitmap = 0;
    BSTR name = fileName.Get();
    bool loaded = false;
    if (kind == 'J') {
        loaded = Converted(
            [&] { return m_converter->LoadJPG(name, ToI4(dc), &width, &height, &bitmap); });
    } else if (kind == 'G') {
        // The converter works on a copy, so the caller's colour changes only after a successful
        // load. Without a caller's colour the call starts from 0.
        ULONG colour = transparent != nullptr ? *transparent : 0;
        loaded = Converted([&] {
            return m_converter->LoadGIFExt(name, ToI4(dc), &width, &height, &colour, &bitmap);
        });
        if (loaded && transparent != nullptr) {
            *transparent = colour;
        }
    } else {
        loaded = Converted(
            [&] { return m_converter->LoadBMP(name, ToI4(dc), &width, &height, &bitmap); });
    }
    // The handle counts only when the call succeeded, whatever was written to it before a failure.
    return loaded ? FromI4<HBITMAP>(bitmap) : nullptr;
}

HBITMAP ConverterClient::LoadRotated(const ExtBSTR& fileName, HDC dc, double degrees,
                                     COLORREF* transparent) {
    if (!m_converter) {
        return nullptr;
    }
    // The colour goes in and comes out through a copy, as for GIF files in LoadFile.
    ULONG colour = transparent != nullptr ? *transparent : 0;
    LONG bitmap = 0;
    const bool loaded = Converted([&] {
        return m_converter->LoadImage(fileName.Get(), ToI4(dc), degrees, &colour, &bitmap);
    });
    if (loaded && transparent != nullptr) {
        *transparent = colour;
    }
    return loaded ? FromI4<HBITMAP>(bitmap) : nullptr;
}

bool ConverterClient::DrawAlphaChannel(HDC dc, HBITMAP bitmap, int width, int height, BYTE alpha) {
    return m_converter && dc && bitmap && Converted([&] {
               return m_converter->DrawAlphaChannel(ToI4(dc), ToI4(bitmap), width, height, alpha);
           });
}

void GdiBitmap::SetResourceModuleForTesting(HMODULE module) {
    g_resourceModule.store(module);
}

HMODULE GdiBitmap::ResourceModule() {
    return g_resourceModule.load();
}

HBITMAP GdiBitmap::LoadResourceBitmap(LPCWSTR name) {
    HMODULE module = ResourceModule();
    // This code is the module's own copy of the base library: its resources are the module's.
    return module != nullptr ? LoadBitmapW(module, name) : platform::gdi::LoadOwnBitmap(name);
}

GdiBitmap::GdiBitmap() = default;

GdiBitmap::~GdiBitmap() {
    Release();
}

// Puts the context's first bitmap back before deleting anything, because GDI does not delete a
// bitmap that is still selected into a context. Calling it on an empty holder does nothing
// harmful. The canvas, the name and m_rect keep their last values.
void GdiBitmap::Release() {
    if (m_dc) {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
    if (m_bitmap) {
        DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }
    m_previous = nullptr;
}

// Loads a resource bitmap. Releasing first means that a name that is not found leaves the holder
// empty instead of showing the former bitmap. Off the printer the scale stays 1.0, so Render uses
// the bitmap unscaled.
bool GdiBitmap::Load(const ExtBSTR& name, const GdiCanvas* canvas, COLORREF transparent) {
    Release();
    m_canvas = canvas;
    m_name = name;
    double scale = 1.0;
    HBITMAP loaded = nullptr;
    const char16_t* text = name.Get() ? name.Get() : u"";
    if (canvas && canvas->IsPrinter()) {
        const std::u16string variant = std::u16string(text) + u"300";
        loaded = LoadResourceBitmap(variant.c_str());
        // The variant already has three times the pixels, so it needs a third of the enlargement:
        // at a text scale of 6, a 16-pixel bitmap grows by 6 and its 48-pixel variant by 2, both
        // to 96.
        scale = loaded ? canvas->TextScale() / kVariantResolution : canvas->TextScale();
    }
    if (!loaded) {
        loaded = LoadResourceBitmap(text);
    }
    if (!loaded) {
        return false;
    }
    m_rect = RECT{0, 0, BitmapSize(loaded, true), BitmapSize(loaded, false)};
    return Render(loaded, scale, transparent);
}

namespace {

// Asks for the attributes only, so the file is not opened.
bool FileExists(const ExtBSTR& path) {
    return path.Get() != nullptr && GetFileAttributesW(path.Get()) != INVALID_FILE_ATTRIBUTES;
}

// The extension of the path's file name with its dot, as spelled.
std::u16string ExtensionOf(const std::u16string& path) {
    // A dot before the last separator belongs to a directory: "C:\a.b\c" has its dot at 4 and its
    // last separator at 6, which gives no extension.
    const size_t separator = path.find_last_of(u"\\/");
    const size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) {
        return {};
    }
    return path.substr(dot);
}

} // namespace

// Unlike Load, this applies the canvas's text scale on the screen as well as on a printer. The
// transparent colour is updated by a GIF before Render compares pixels with it.
bool GdiBitmap::LoadFile(const ExtBSTR& path, const GdiCanvas* canvas, COLORREF& transparent) {
    Release();
    m_canvas = canvas;
    m_name = path;
    const std::u16string text = path.Get() != nullptr ? path.Get() : u"";
    double scale = canvas != nullptr ? canvas->TextScale() : 1.0;
    std::u16string file = text;
    if (canvas != nullptr && canvas->IsPrinter()) {
        const std::u16string extension = ExtensionOf(text);
        // Only the last extension is replaced: "road.sign.png" looks for "road.sign.300". A path
        // without an extension gets ".300" appended.
        const std::u16string variant = text.substr(0, text.size() - extension.size()) + u".300";
        if (FileExists(ExtBSTR(variant.c_str()))) {
            file = variant;
            scale = canvas->TextScale() / kVariantResolution;
        }
    }
    const ExtBSTR name(file.c_str());
    if (!FileExists(name)) {
        return false;
    }
    // Taken from the file chosen above, not from the path asked for. A ".300" variant therefore
    // has kind 'B' whatever the original's extension was, and its format is left to the detecting
    // loading.
    const std::u16string extension = ExtensionOf(file);
    const char kind = extension == u".jpg" || extension == u".jpeg" ? 'J'
                      : extension == u".gif"                        ? 'G'
                                                                    : 'B';
    HBITMAP loaded = m_converter.LoadFile(name, canvas != nullptr ? canvas->Target() : nullptr,
                                          kind, &transparent);
    if (!loaded) {
        return false;
    }
    m_rect = RECT{0, 0, BitmapSize(loaded, true), BitmapSize(loaded, false)};
    return Render(loaded, scale, transparent);
}

// No ".300" variant is looked for here, so the file is enlarged by the whole text scale on a
// printer too.
bool GdiBitmap::LoadRotated(const ExtBSTR& path, const GdiCanvas* canvas, double degrees,
                            COLORREF transparent) {
    Release();
    m_canvas = canvas;
    m_name = path;
    if (!FileExists(path)) {
        return false;
    }
    COLORREF colour = transparent;
    HBITMAP loaded = m_converter.LoadRotated(path, canvas != nullptr ? canvas->Target() : nullptr,
                                             degrees, &colour);
    if (!loaded) {
        return false;
    }
    m_rect = RECT{0, 0, BitmapSize(loaded, true), BitmapSize(loaded, false)};
    return Render(loaded, canvas != nullptr ? canvas->TextScale() : 1.0, transparent);
}

// Takes ownership of loaded on every path: it either becomes m_bitmap or is deleted once its
// pixels are stretched into a new bitmap. The caller must have set m_rect to the loaded size,
// because the stretch reads its source size from there.
bool GdiBitmap::Render(HBITMAP loaded, double scale, COLORREF transparent) {
    const ScreenDc screen;
    if (scale >= kMinUnscaled && scale <= kMaxUnscaled) {
        m_bitmap = loaded;
        m_dc = CreateCompatibleDC(screen.Get());
        if (!m_dc) {
            // loaded is already m_bitmap here, so Release deletes it.
            Release();
            return false;
        }
        m_previous = SelectObject(m_dc, m_bitmap);
    } else {
        HDC temporary = CreateCompatibleDC(screen.Get());
        if (!temporary) {
            DeleteObject(loaded);
            Release();
            return false;
        }
        HGDIOBJ old = SelectObject(temporary, loaded);
        // Read before Create, which replaces m_rect with the scaled rectangle.
        const int width = m_rect.right;
        const int height = m_rect.bottom;
        // Rounded down: 33 pixels at a scale of 2.5 give 82.5 and become 82.
        const RECT scaled{0, 0, static_cast<LONG>(std::floor(scale * width)),
                          static_cast<LONG>(std::floor(scale * height))};
        const bool created = Create(screen.Get(), scaled, false, false);
        if (created) {
            StretchBlt(m_dc, 0, 0, scaled.right, scaled.bottom, temporary, 0, 0, width, height,
                       SRCCOPY);
        }
        // The loaded bitmap leaves the temporary context before it is deleted. The result of
        // Create is tested only afterwards, so both outcomes free the bitmap and the context.
        SelectObject(temporary, old);
        DeleteObject(loaded);
        DeleteDC(temporary);
        if (!created) {
            Release();
            return false;
        }
    }
    // Without a canvas the brightness is 0 and the method returns below, which is why the pixel
    // loop may use m_canvas without a test.
    const double brightness = m_canvas ? m_canvas->Brightness() : 0.0;
    if (brightness > -kBrightnessThreshold && brightness < kBrightnessThreshold) {
        return true;
    }
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(m_dc, x, y);
            // Pixels of exactly the transparent colour keep it; a changed value would no longer
            // match when the bitmap is drawn transparently. CLR_INVALID means that no pixel could
            // be read.
            if (c != transparent && c != CLR_INVALID) {
                SetPixel(m_dc, x, y, m_canvas->MapColor(c));
            }
        }
    }
    return true;
}

// Makes an empty or copied bitmap of the rectangle's size. The members receive the bitmap and the
// context only when both exist, so a failure leaves neither behind, though m_rect is already the
// new rectangle.
bool GdiBitmap::Create(HDC dc, const RECT& rect, bool copy, bool releaseFirst) {
    if (releaseFirst || m_dc || m_bitmap) {
        Release(); // what the holder had would otherwise be lost without being deleted
    }
    m_rect = rect;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Made for dc and not for the new memory context: a fresh memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!bitmap) {
        return false;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        DeleteObject(bitmap);
        return false;
    }
    m_bitmap = bitmap;
    m_dc = memory;
    // The context's first bitmap is kept because Release has to select it again.
    m_previous = SelectObject(m_dc, m_bitmap);
    if (copy) {
        BitBlt(m_dc, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    }
    return true;
}

// The counterpart of Create with copy. A rectangle (10, 20, 110, 70) is saved as 100 by 50 pixels
// at (0, 0) of the memory context, and Blit puts them back at (10, 20).
bool GdiBitmap::Blit(HDC dc) {
    if (!m_dc) {
        return false;
    }
    return BitBlt(dc, m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                  m_rect.bottom - m_rect.top, m_dc, 0, 0, SRCCOPY) != FALSE;
}

bool GdiBitmap::BlitBlended(HDC dc, const BlendBackground& background, int alpha) {
    if (!m_dc) {
        return false;
    }
    if (alpha < 0 || alpha > 254 || !background.dc) {
        Blit(dc);
        return true;
    }
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    // The mixing happens in a temporary bitmap, so the target receives the finished image in a
    // single copy.
    HBITMAP mixed = CreateCompatibleBitmap(dc, width, height);
    HDC temporary = mixed ? CreateCompatibleDC(dc) : nullptr;
    if (!temporary) {
        if (mixed) {
            DeleteObject(mixed);
        }
        return false;
    }
    HGDIOBJ old = SelectObject(temporary, mixed);
    // The background is stretched to the bitmap's size first; the converter then draws the bitmap
    // over it.
    StretchBlt(temporary, 0, 0, width, height, background.dc, 0, 0, background.width,
               background.height, SRCCOPY);
    m_converter.DrawAlphaChannel(temporary, m_bitmap, width, height, static_cast<BYTE>(alpha));
    BitBlt(dc, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
           temporary, 0, 0, SRCCOPY);
    SelectObject(temporary, old);
    DeleteObject(mixed);
    DeleteDC(temporary);
    return true;
}

bool GdiBitmap::TransparentBlit(HDC dc, int x, int y, int width, int height, int sourceX,
                                int sourceY, int sourceWidth, int sourceHeight,
                                COLORREF transparent) {
    if (!m_dc) {
        return false;
    }
    // Source and target rectangles come from the caller, so part of the bitmap can be drawn at
    // another size.
    ConverterClient converter;
    return converter.TransparentBlt(dc, x, y, width, height, m_dc, sourceX, sourceY, sourceWidth,
                                    sourceHeight, transparent);
}

bool GdiBitmap::TransparentDraw(HDC dc, int x, int y, int width, int height, COLORREF transparent) {
    if (!m_dc) {
        return false;
    }
    const int bitmapWidth = GetBitmapWidth();
    const int bitmapHeight = GetBitmapHeight();
    if (width <= 0) {
        width = bitmapWidth;
    }
    if (height <= 0) {
        height = bitmapHeight;
    }
    // The converter selects the bitmap into a context of its own.
    SelectObject(m_dc, m_previous);
    ConverterClient converter;
    // The canvas's target serves as the information context. Without a canvas it is null and
    // TransparentBltExt answers false, so this drawing needs a load with a canvas beforehand.
    const bool drawn = converter.TransparentBltExt(dc, m_canvas ? m_canvas->Target() : nullptr, x,
                                                   y, width, height, m_dc, m_bitmap, 0, 0,
                                                   bitmapWidth, bitmapHeight, transparent);
    // Selected again whether or not the drawing succeeded, since Blit and the other copies read
    // the bitmap through m_dc.
    SelectObject(m_dc, m_bitmap);
    return drawn;
}

// Measures the bitmap and not m_rect, so an empty holder answers 0 even though m_rect keeps its
// last value.
int32_t GdiBitmap::GetBitmapWidth() const {
    return BitmapSize(m_bitmap, true);
}

int32_t GdiBitmap::GetBitmapHeight() const {
    return BitmapSize(m_bitmap, false);
}
