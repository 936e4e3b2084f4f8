#pragma once
// The bitmap holder of the drawing helpers and the calls into the graphic converter.
//
// ConverterClient holds one reference to the converter's Converter object, created with the
// client; when the converter cannot be created every call answers false. Each call answers
// true only when the converter exists, the handles it needs are not null and the converter
// reports success (an HRESULT of 0 or more).
//
// GdiBitmap holds one device bitmap selected into its own memory context, ready to be copied
// onto a target: symbol and button bitmaps loaded from the module's resources (with a
// high-resolution variant, the name followed by "300", for printers), screen areas saved
// under a map tip and the work surfaces of the smoothed text renderer. A loaded bitmap is
// scaled to the canvas's text scale (outside 0.9 to 1.1) and lightened or darkened by the
// canvas's brightness (outside +-0.01), except its pixels of the transparent colour.
//
// Resources come from the module that holds this code (a test may set its own module with
// SetResourceModuleForTesting): each component server links its own hidden copy of the base
// library, so a server's drawing code finds the server's own resources without any set-up,
// and code linked into a program finds the program's.
//
// Failures answer false; a failed load leaves the holder released. Ownership: the holder owns
// its bitmap and memory context; the canvas given to Load is borrowed and must outlive the
// holder's drawing calls. Threads: the painting thread.

#include "common/bstr/ExtBSTR.h"
#include "common/draw/GdiCanvas.h"
#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/Gdi.h"

#include <climits>

class ConverterClient {
public:
    ConverterClient();
    ConverterClient(const ConverterClient&) = delete;
    ConverterClient& operator=(const ConverterClient&) = delete;
    virtual ~ConverterClient();

    bool Available() const { return static_cast<bool>(m_converter); }

    bool SaveBMP(HBITMAP bitmap, const ExtBSTR& fileName);
    bool SaveGIF(HBITMAP bitmap, const ExtBSTR& fileName);
    bool SaveJPG(HBITMAP bitmap, const ExtBSTR& fileName);
    bool TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source,
                        int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                        COLORREF colour);
    bool TransparentBltExt(HDC destination, HDC information, int x, int y, int width, int height,
                           HDC source, HBITMAP bitmap, int sourceX, int sourceY, int sourceWidth,
                           int sourceHeight, COLORREF colour);
    bool DrawAlphaChannel(HDC dc, HBITMAP bitmap, int width, int height, BYTE alpha);
    // An image file loaded for dc by the converter: kind 'J' as JPEG, 'G' as GIF (the
    // transparent colour in and out), anything else as BMP, which the converter detects by
    // content. Null when it fails; the caller owns the bitmap.
    HBITMAP LoadFile(const ExtBSTR& fileName, HDC dc, char kind, COLORREF* transparent);
    // The image file turned by degrees (counter-clockwise) by the converter.
    HBITMAP LoadRotated(const ExtBSTR& fileName, HDC dc, double degrees, COLORREF* transparent);

private:
    ComPtr<IImgrin> m_converter;
};

// The image a blended copy mixes with: a memory context holding it, and its size.
struct BlendBackground {
    HDC dc = nullptr;
    int width = 0;
    int height = 0;
};

class GdiBitmap {
public:
    GdiBitmap();
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;
    virtual ~GdiBitmap();

    static HMODULE ResourceModule();
    // The bitmap resource of that name from the resource module (above); null when it has
    // none. The caller deletes it.
    static HBITMAP LoadResourceBitmap(LPCWSTR name);

    void Release();
    bool Load(const ExtBSTR& name, const GdiCanvas* canvas, COLORREF transparent);
    // An image file by its extension (case-sensitive): ".jpg" and ".jpeg" as JPEG, ".gif" as
    // GIF (transparent in and out), anything else through the detecting BMP loading, so PNG
    // files load too. On a printer canvas a file of the same base name with the extension
    // ".300" beside it is preferred, at a third of the text scale. False when the file does
    // not exist or cannot be loaded.
    bool LoadFile(const ExtBSTR& path, const GdiCanvas* canvas, COLORREF& transparent);
    // The image file turned by degrees, at the canvas's text scale.
    bool LoadRotated(const ExtBSTR& path, const GdiCanvas* canvas, double degrees,
                     COLORREF transparent);
    // TransparentDraw under its other name.
    bool DrawTransparent(HDC dc, int x, int y, int width, int height, COLORREF transparent) {
        return TransparentDraw(dc, x, y, width, height, transparent);
    }
    // A bitmap compatible with dc of the rectangle's size in a memory context of its own;
    // with copy, the context's pixels at the rectangle are copied into it.
    bool Create(HDC dc, const RECT& rect, bool copy, bool releaseFirst);
    // Copies the whole bitmap to (left, top) of the context.
    bool Blit(HDC dc);
    // Mixes the bitmap with the background by the converter at alpha (0 to 254) and copies the
    // result to the rectangle; other alpha values, or no background, copy plainly.
    bool BlitBlended(HDC dc, const BlendBackground& background, int alpha);
    bool TransparentBlit(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight, COLORREF transparent);
    // Width and height of 0 or less mean the bitmap's own.
    bool TransparentDraw(HDC dc, int x, int y, int width, int height, COLORREF transparent);
    int32_t GetBitmapWidth() const;
    int32_t GetBitmapHeight() const;

    HDC DC() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    const RECT& Rect() const { return m_rect; }
    const ExtBSTR& Name() const { return m_name; }

    // For tests only: the module the resources come from (null: the module of this code).
    static void SetResourceModuleForTesting(HMODULE module);

private:
    bool Render(HBITMAP loaded, double scale, COLORREF transparent);

    HDC m_dc = nullptr;
    const GdiCanvas* m_canvas = nullptr; // borrowed from the last Load
    ExtBSTR m_name;
    HGDIOBJ m_previous = nullptr;
    HBITMAP m_bitmap = nullptr;
    ConverterClient m_converter;
    RECT m_rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};
