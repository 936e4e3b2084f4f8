// Transparent and device-independent bitmap drawing.

#include "converter/BitmapDrawing.h"

#include "converter/DibConversions.h"
#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"
#include "converter/PrintColorMode.h"
#include "platform/gdi/ImageBitmap.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace converter {
namespace {

// Takes 64 bits so that callers can add or subtract two ints first and test the result without
// overflow.
bool InRange(int64_t value) noexcept {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Whether the extent's far edges are coordinates too.
bool EdgesInRange(const Extent& e) noexcept {
    // An x of 2147483647 with a width of 1 fails, as the right edge would be 2147483648.
    // TransparentBltExt checks this before Ltrb adds the same values as plain ints.
    return InRange(int64_t{e.x} + e.width) && InRange(int64_t{e.y} + e.height);
}

// Whether the rectangle's width and height are coordinates too.
bool ExtentInRange(const RECT& r) noexcept {
    // Two valid coordinates can still lie too far apart: from -2000000000 to 2000000000 the width
    // is 4000000000.
    return InRange(int64_t{r.right} - r.left) && InRange(int64_t{r.bottom} - r.top);
}

// Of an extent whose edges are in range.
RECT Ltrb(const Extent& e) {
    return {e.x, e.y, e.x + e.width, e.y + e.height};
}

// The inverted one-bit mask of the source rectangle stretched to width x height: transparent
// pixels 0, the rest 1. The source context's background colour is restored.
void BuildInvertedMask(HDC mask, int width, int height, HDC source, const Extent& from,
                       COLORREF transparent) {
    // When GDI converts colour to one bit per pixel, pixels equal to the source context's
    // background colour become 1 and the others 0. Setting that colour to the transparent one is
    // what makes the copy a mask.
    const COLORREF previous = SetBkColor(source, transparent);
    StretchBlt(mask, 0, 0, width, height, source, from.x, from.y, from.width, from.height, SRCCOPY);
    // Flips the mask so that the picture is 1 and the transparent part 0. DSTINVERT uses no
    // source, hence the null context.
    BitBlt(mask, 0, 0, width, height, nullptr, 0, 0, DSTINVERT);
    SetBkColor(source, previous);
}

} // namespace

HRESULT StretchThroughDIB(HDC dc, const RECT& target, HBITMAP bitmap, const RECT& source,
                          UINT usage, DWORD rop, LONG printColorMode) noexcept {
    if (!dc || !bitmap || !ExtentInRange(target) || !ExtentInRange(source)) {
        return E_INVALIDARG;
    }
    OwnedBlock dib(DDBToDIB(bitmap, nullptr, BI_RGB));
    if (!dib) {
        return E_OUTOFMEMORY;
    }
    // The target's own depth counts as well as the mode, so a one-bit device gets reduced colours
    // even in a colour mode.
    const bool reduce = printColorMode == cm8BitColored || printColorMode == cmBlackWhite ||
                        GetDeviceCaps(dc, BITSPIXEL) == 1;
    if (reduce && DIBBitCount(dib.Get()) == 24) {
        // The argument is evaluated before Reset takes effect, so the old block is still there
        // while it is being converted.
        dib.Reset(ReduceTrueColorDIB(dib.Get(), false));
        if (!dib) {
            return E_ABORT;
        }
    }
    return StretchDrawDIB(dc, target, dib.Get(), source, usage, rop) ? S_OK : E_ABORT;
}

HRESULT MaskComposeBlt(HDC dcDest, const Extent& target, HDC dcSrc, const Extent& source,
                       COLORREF transparent) noexcept {
    const int w = target.width;
    const int h = target.height;
    // Four work contexts let the whole picture be put together off the target, which is read once
    // at the start and written once at the end. Nothing half-composed appears on it.
    MemoryDc background(dcDest);
    MemoryDc maskDc(dcDest);
    MemoryDc sourceCopy(dcDest);
    MemoryDc compose(dcDest);
    OwnedBitmap backgroundBitmap(CreateCompatibleBitmap(dcDest, w, h));
    OwnedBitmap maskBitmap(CreateBitmap(w, h, 1, 1, nullptr));
    OwnedBitmap sourceBitmap(CreateCompatibleBitmap(dcDest, w, h));
    OwnedBitmap composeBitmap(CreateCompatibleBitmap(dcDest, w, h));
    {
        // The selections end with this block, before the bitmaps and contexts above are released;
        // GDI does not delete a bitmap that is still selected.
        Selection b(background.Get(), backgroundBitmap.Get());
        Selection m(maskDc.Get(), maskBitmap.Get());
        Selection s(sourceCopy.Get(), sourceBitmap.Get());
        Selection c(compose.Get(), composeBitmap.Get());
        BitBlt(background.Get(), 0, 0, w, h, dcDest, target.x, target.y, SRCCOPY);
        BuildInvertedMask(maskDc.Get(), w, h, dcSrc, source, transparent);
        StretchBlt(sourceCopy.Get(), 0, 0, w, h, dcSrc, source.x, source.y, source.width,
                   source.height, SRCCOPY);
        // The one-bit mask expands through the work context's default colours, 0 to black and 1 to
        // white. The AND below then blackens the transparent pixels of the copy and keeps the
        // others.
        BitBlt(compose.Get(), 0, 0, w, h, maskDc.Get(), 0, 0, SRCCOPY);
        BitBlt(sourceCopy.Get(), 0, 0, w, h, compose.Get(), 0, 0, SRCAND);
        // The opposite mask, white where transparent, keeps the background just there. Each pixel
        // is now black in either compose or sourceCopy, so the OR merges them: a transparent pixel
        // gives background | 0, a picture pixel 0 | source.
        BitBlt(compose.Get(), 0, 0, w, h, maskDc.Get(), 0, 0, NOTSRCCOPY);
        BitBlt(compose.Get(), 0, 0, w, h, background.Get(), 0, 0, SRCAND);
        BitBlt(compose.Get(), 0, 0, w, h, sourceCopy.Get(), 0, 0, SRCPAINT);
        BitBlt(dcDest, target.x, target.y, w, h, compose.Get(), 0, 0, SRCCOPY);
    }
    return S_OK;
}

HRESULT WhiteBackgroundBlt(HDC dcDest, const Extent& target, HBITMAP bitmap, const Extent& source,
                           COLORREF transparent, LONG printColorMode) noexcept {
    const int w = target.width;
    const int h = target.height;
    // The work bitmaps follow the screen, not the target, because the target may be a printer or
    // metafile whose pixels cannot be read.
    ScreenDc screen;
    MemoryDc sourceDc(screen.Get());
    MemoryDc maskDc(screen.Get());
    MemoryDc copyDc(screen.Get());
    MemoryDc whiteDc(screen.Get());
    OwnedBitmap maskBitmap(CreateBitmap(w, h, 1, 1, nullptr));
    OwnedBitmap copyBitmap(CreateCompatibleBitmap(screen.Get(), w, h));
    OwnedBitmap whiteBitmap(CreateCompatibleBitmap(screen.Get(), w, h));
    {
        // GDI allows a bitmap in one memory context at a time, so the caller must not have this
        // one selected elsewhere.
        Selection src(sourceDc.Get(), bitmap);
        Selection m(maskDc.Get(), maskBitmap.Get());
        Selection s(copyDc.Get(), copyBitmap.Get());
        Selection wsel(whiteDc.Get(), whiteBitmap.Get());
        BuildInvertedMask(maskDc.Get(), w, h, sourceDc.Get(), source, transparent);
        StretchBlt(copyDc.Get(), 0, 0, w, h, sourceDc.Get(), source.x, source.y, source.width,
                   source.height, SRCCOPY);
        // White where transparent and black elsewhere, so the OR below turns transparent pixels
        // white and leaves the picture's colours unchanged.
        BitBlt(whiteDc.Get(), 0, 0, w, h, maskDc.Get(), 0, 0, NOTSRCCOPY);
        BitBlt(copyDc.Get(), 0, 0, w, h, whiteDc.Get(), 0, 0, SRCPAINT);
    }
    // The composed copy is drawn once it is no longer selected anywhere.
    StretchThroughDIB(dcDest, Ltrb(target), copyBitmap.Get(), RECT{0, 0, w, h}, DIB_RGB_COLORS,
                      SRCCOPY, printColorMode);
    return S_OK;
}

HRESULT MonoPrintBlt(HDC dcDest, HBITMAP greyBitmap, HDC greyDc, const Extent& target,
                     const Extent& source, LONG printColorMode) noexcept {
    if (!dcDest || !greyBitmap || !greyDc) {
        return E_INVALIDARG;
    }
    // The mask takes the size of the bitmap, while the pixels come from greyDc, so greyBitmap must
    // be the one selected there.
    const LONG w = DDBWidth(greyBitmap);
    const LONG h = DDBHeight(greyBitmap);
    OwnedBitmap maskBitmap(CreateBitmap(w, h, 1, 1, nullptr));
    MemoryDc maskDc(greyDc);
    if (!maskBitmap || !maskDc.Get()) {
        return E_OUTOFMEMORY;
    }
    {
        Selection m(maskDc.Get(), maskBitmap.Get());
        // The top-left pixel's colour is the transparent one: those pixels become 1 (white).
        const COLORREF transparent = GetPixel(greyDc, 0, 0);
        const COLORREF previous = SetBkColor(greyDc, transparent);
        BitBlt(maskDc.Get(), 0, 0, w, h, greyDc, 0, 0, SRCCOPY);
        SetBkColor(greyDc, previous);
    }
    // Two passes over the same rectangles. On white paper the AND puts down the grey picture,
    // including its transparent part; the OR with the mask then whitens that part and adds 0
    // elsewhere. A failed first pass skips the second.
    HRESULT hr = StretchThroughDIB(dcDest, Ltrb(target), greyBitmap, Ltrb(source), DIB_RGB_COLORS,
                                   SRCAND, printColorMode);
    if (SUCCEEDED(hr)) {
        hr = StretchThroughDIB(dcDest, Ltrb(target), maskBitmap.Get(), Ltrb(source), DIB_RGB_COLORS,
                               SRCPAINT, printColorMode);
    }
    return hr;
}

HRESULT TransparentBltExt(HDC dcDest, HDC dcInfo, const Extent& target, HDC dcSrc, HBITMAP bitmap,
                          const Extent& source, COLORREF transparent) noexcept {
    if (!EdgesInRange(target) || !EdgesInRange(source)) {
        return E_INVALIDARG;
    }
    const LONG mode = CurrentPrintColorMode();
    const bool printerInfo = dcInfo && GetDeviceCaps(dcInfo, TECHNOLOGY) == DT_RASPRINTER;
    bool maskable = false;
    bool metafile = false;
    switch (GetObjectType(dcDest)) {
    case OBJ_DC:
    case OBJ_MEMDC:
        maskable = true;
        break;
    case OBJ_METADC:
    case OBJ_ENHMETADC:
        metafile = true;
        // A metafile is composed from masks only outside the NT family and when the information
        // context is not a printer.
        maskable = !NtFamilyPlatform() && !printerInfo;
        break;
    default:
        break;
    }
    int depth = 0;
    if (mode == cmColored) {
        depth = 24;
    } else if (mode == cmBlackWhite) {
        depth = 1;
    } else {
        // An information context decides when the mode does not. Only a depth of 1 matters below,
        // so 0, for no context, counts as colour.
        depth = dcInfo ? GetDeviceCaps(dcInfo, BITSPIXEL) : 0;
    }
    const bool mono = depth == 1;
    const bool page = metafile || printerInfo;
    const bool destPrinter = GetDeviceCaps(dcDest, TECHNOLOGY) == DT_RASPRINTER;

    // The grey copy and the memory context holding it, for black-and-white pages only.
    OwnedBitmap grey;
    // Declared after the grey bitmap, so they are destroyed before it, in the order selection,
    // memory context, screen.
    std::unique_ptr<ScreenDc> screen;
    std::unique_ptr<MemoryDc> greyMemory;
    std::unique_ptr<Selection> greySelection;
    HDC greyDc = nullptr;
    if (mono && page) {
        grey.Reset(MakeGreyDDB(bitmap));
        screen = std::make_unique<ScreenDc>();
        greyMemory = std::make_unique<MemoryDc>(screen->Get());
        greyDc = greyMemory->Get();
        greySelection = std::make_unique<Selection>(greyDc, grey.Get());
        if (maskable) {
            // The grey conversion changes the colours, so the caller's transparent colour may no
            // longer occur; the copy's top-left pixel replaces it.
            transparent = GetPixel(greyDc, 0, 0);
        }
    }
    auto compose = [&](HDC from) {
        Selection selected(dcSrc, bitmap);
        // Leaves the bitmap in dcSrc after the call, so the caller has to select another one
        // before deleting it.
        selected.Keep();
        return MaskComposeBlt(dcDest, target, from, source, transparent);
    };
    auto white = [&] {
        return WhiteBackgroundBlt(dcDest, target, bitmap, source, transparent, mode);
    };
    HRESULT hr = S_OK;
    if (!page) {
        // A printer cannot be read back, so it gets the white background even when no printer
        // information context was given.
        hr = maskable && !destPrinter ? compose(dcSrc) : white();
    } else if (maskable) {
        if (mono) {
            hr = compose(greyDc);
        } else {
            hr = destPrinter ? white() : compose(dcSrc);
        }
    } else {
        // If no grey copy could be made, MonoPrintBlt receives a null bitmap and returns
        // E_INVALIDARG.
        hr = mono ? MonoPrintBlt(dcDest, grey.Get(), greyDc, target, source, mode) : white();
    }
    greySelection.reset();
    return hr;
}

HBITMAP MakeGreyDDB(HBITMAP bitmap) noexcept {
    // An exception leaving a noexcept function would end the program, so each one, such as a
    // failed allocation, becomes null.
    try {
        platform::image::Image image;
        if (!platform::gdi::ImageFromBitmap(bitmap, image)) {
            return nullptr;
        }
        image.GreyLevels();
        return platform::gdi::BitmapFromImage(image, nullptr);
    } catch (...) {
        return nullptr;
    }
}

} // namespace converter
