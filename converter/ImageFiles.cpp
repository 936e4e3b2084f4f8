// Image files through the imaging kit.

#include "converter/ImageFiles.h"

#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"
#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/base/CaseFold.h"
#include "platform/base/Utf.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/ImageBitmap.h"

namespace converter {
namespace {

using platform::image::Image;
using platform::image::ImageFormat;

// Dereferencing the name is guarded by the test before it, so nullopt ends here as a plain
// failure. A load also counts only when the image it leaves is valid.
bool Load(const FileName& name, ImageFormat format, Image& image) {
    return name && image.Load(*name, format) && image.IsValid();
}

// A bitmap for dc, or for the screen when dc is null.
HBITMAP BitmapFor(const Image& image, HDC dc) {
    // The screen context is fetched even when dc is given, and it stays held until the bitmap has
    // been made.
    ScreenDc screen;
    return platform::gdi::BitmapFromImage(image, dc ? dc : screen.Get());
}

} // namespace

// A failed load returns before any out value is touched. Once the image is loaded, its size is
// stored even when no bitmap could be made and the result is E_FAIL.
HRESULT LoadImageAs(const FileName& name, ImageFormat format, HDC dc, LONG* width, LONG* height,
                    LONG* bitmap) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        Image image;
        if (!Load(name, format, image)) {
            return E_FAIL;
        }
        *bitmap = 0;
        // The 0 stored just before means the caller's old value is gone even if this call leaves
        // by an exception and the next store never runs.
        HBITMAP made = BitmapFor(image, dc);
        *bitmap = ToI4(made);
        *width = image.Width();
        *height = image.Height();
        return made ? S_OK : E_FAIL;
    });
}

// Unlike LoadImageAs, the size is measured on the finished bitmap, so width and height stay
// untouched when there is none.
HRESULT LoadGifPainted(const FileName& name, HDC dc, LONG* width, LONG* height,
                       COLORREF transparent, LONG* bitmap) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        Image image;
        if (!Load(name, ImageFormat::Gif, image)) {
            return E_FAIL;
        }
        HBITMAP made = BitmapFor(image, dc);
        *bitmap = ToI4(made);
        // No bitmap (a context that is none, a picture too large for one) is a failed load:
        // answering S_OK with a null handle would tell the caller it has a picture.
        if (made == nullptr) {
            return E_FAIL;
        }
        *width = DDBWidth(made);
        *height = DDBHeight(made);
        // The kit keeps red in the high byte and a COLORREF keeps it in the low one: 0x00FF8000
        // becomes RGB(255, 128, 0), which is 0x000080FF. Without the conversion the repaint would
        // look for the wrong colour.
        const COLORREF kitTransparent = ColourOfKit(image.TransparentColour());
        ScreenDc screen;
        MemoryDc memory(dc ? dc : screen.Get());
        {
            // The inner scope takes the bitmap out of the memory context before that context is
            // deleted. The caller then gets a bitmap selected nowhere, which it can select into
            // its own context or delete.
            Selection selected(memory.Get(), made);
            if (selected.Selected()) {
                ChangeDDBColor(made, memory.Get(), kitTransparent, transparent);
            }
        }
        return S_OK;
    });
}

HRESULT LoadGifReporting(const FileName& name, HDC dc, LONG* width, LONG* height,
                         COLORREF* transparent, LONG* bitmap) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        Image image;
        if (!Load(name, ImageFormat::Gif, image)) {
            return E_FAIL;
        }
        HBITMAP made = BitmapFor(image, dc);
        *bitmap = ToI4(made);
        if (made == nullptr) { // as in LoadGifPainted
            return E_FAIL;
        }
        // Without a transparent index *transparent keeps what the caller put there, so a caller
        // that needs to tell the cases apart must set it beforehand.
        if (image.HasTransparency()) {
            *transparent = ColourOfKit(image.TransparentColour());
        }
        *width = DDBWidth(made);
        *height = DDBHeight(made);
        return S_OK;
    });
}

HRESULT LoadImageFile(const FileName& name, HDC dc, double degrees, COLORREF* transparent,
                      LONG* bitmap) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!name) {
            return E_INVALIDARG;
        }
        // The search runs over the whole name and keeps the dot: "photo.old.GIF" gives ".GIF",
        // while "dir.d/picture" gives ".d/picture", which matches no known extension and goes on
        // as Unknown.
        const size_t dot = name->rfind('.');
        if (dot == std::string::npos) {
            return E_INVALIDARG;
        }
        const std::u16string extension = platform::base::Utf8ToUtf16(name->substr(dot));
        // Extensions not listed below, ".png" and ".jpeg" among them, keep Unknown and leave the
        // choice to the kit.
        ImageFormat format = ImageFormat::Unknown;
        if (platform::base::EqualsNoCase(extension, u".bmp")) {
            format = ImageFormat::Bmp;
        } else if (platform::base::EqualsNoCase(extension, u".gif")) {
            format = ImageFormat::Gif;
        } else if (platform::base::EqualsNoCase(extension, u".jpg")) {
            format = ImageFormat::Jpeg;
        }
        Image image;
        if (!Load(name, format, image)) {
            return E_FAIL;
        }
        // The turn comes before the bitmap is made, so the bitmap shows the turned picture.
        image.Rotate(static_cast<float>(degrees));
        *bitmap = 0;
        HBITMAP made = BitmapFor(image, dc);
        *bitmap = ToI4(made);
        // The test is on the format taken from the extension, not on what was decoded, and it runs
        // even when no bitmap was made.
        if (format == ImageFormat::Gif && image.HasTransparency()) {
            *transparent = ColourOfKit(image.TransparentColour());
        }
        return made ? S_OK : E_FAIL;
    });
}

HRESULT SaveBitmapAs(HBITMAP bitmap, const FileName& name, ImageFormat format) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        Image image;
        if (!platform::gdi::ImageFromBitmap(bitmap, image)) {
            return E_FAIL;
        }
        // && binds tighter than ?:, so a null name and a failed save both end in E_FAIL.
        return name && image.Save(*name, format) ? S_OK : E_FAIL;
    });
}

HRESULT DrawAlphaBitmap(HDC dc, HBITMAP bitmap, LONG width, LONG height, BYTE opacity) noexcept {
    // The angle 0.0 makes the shared routine skip its rotation step.
    return DrawRotatedAlphaDDB(dc, bitmap, 0, 0, width, height, opacity, 0.0);
}

HRESULT DrawRotatedAlphaDDB(HDC dc, HBITMAP bitmap, int x, int y, int areaWidth, int areaHeight,
                            BYTE opacity, double degrees) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        Image image;
        if (!platform::gdi::ImageFromBitmap(bitmap, image)) {
            return E_FAIL;
        }
        // A bitmap with its own alpha keeps it. Any other gets a fully opaque layer, so that only
        // the maximum set next makes it translucent.
        if (!image.HasAlpha()) {
            image.AlphaCreate();
            image.AlphaSet(255);
        }
        image.AlphaSetMax(opacity);
        if (degrees != 0.0) {
            image.Rotate(static_cast<float>(degrees));
        }
        platform::gdi::DrawImage(dc, image, x, y, areaWidth, areaHeight);
        return S_OK;
    });
}

} // namespace converter
