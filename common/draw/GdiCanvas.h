#pragma once
// The device-context wrapper through which the kernel's layer views, interactors and map tips
// draw. It classifies the target device (screen, metafile, printer), decides how many colours
// it shows, works out the text scale that turns sizes given in screen pixels into target
// pixels, and creates pens, brushes and fonts scaled by it. Its brightness (-1 to 1) lightens
// or darkens every colour it hands out. Polylines are drawn in pieces of at most 25 points,
// and on the older platform family their coordinates are first clamped to +-16383 in the
// caller's array, as that family's drawing needs.
//
// Colour counts: 1 black and white, 2 or fewer draws pens and brushes in grey, 256 for
// palette devices (a device reporting 17 to 20 colours), 65536 for more than 256 colours.
// On printers and metafiles the converter's print colour mode decides: black and white gives 1,
// coloured gives 5, automatic on a 1-bit device 1; the mode counts as automatic when the
// converter's PrintColorMode object cannot be created or asked.
//
// Ownership: pens, brushes and fonts made here belong to the caller, who selects them out and
// deletes them (deleting a stock object is refused without harm). The contexts are borrowed
// and must outlive the canvas's use. Threads: the painting thread of the target.

#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/gdi/Gdi.h"

#include <climits>
#include <string_view>
#include <vector>

class GdiCanvas {
public:
    // The text scale of a printer whose reference is a display memory context is capped here.
    static constexpr double kMaxPrinterTextScale = 3.125;
    // Longest polyline handed to the platform in one call.
    static constexpr int kPolylinePiece = 25;
    // Coordinate limit of the older platform family.
    static constexpr LONG kOlderPlatformLimit = 16383;

    GdiCanvas(HDC reference = nullptr, HDC target = nullptr, LONG clipLeft = INT_MAX,
              LONG clipTop = INT_MAX, LONG clipRight = INT_MIN, LONG clipBottom = INT_MIN,
              double userFactor = 1.0);
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;
    virtual ~GdiCanvas();

    void Attach(HDC reference, HDC target, const RECT& clip, double userFactor);

    // Clamps to -1 ... 1; true (and nothing changes) when the value equals the brightness or
    // is not a number (which no clamp turns into a brightness; the colour mapping would be
    // undefined with it).
    bool SetBrightness(double value);
    COLORREF MapColor(COLORREF colour) const;
    static COLORREF ToGrey(COLORREF colour);
    HPEN CreatePen(int style, int width, COLORREF colour) const;
    HBRUSH CreateBrush(COLORREF colour) const;
    // Stock brushes and the white and black stock pens become new objects in the canvas's
    // colours (the caller deletes them); every other kind is the platform's stock object.
    HGDIOBJ GetStockObject(int kind, bool thin) const;
    static HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
    static bool MoveTo(HDC dc, int x, int y);
    static bool LineTo(HDC dc, int x, int y);
    // True when every piece was drawn; fewer than 2 points draw nothing and give true.
    bool DrawPolyline(HDC dc, POINT* points, int count) const;
    // Measures the text; when the context cannot, measures it with the context's font on the
    // screen. The result is the success of the last measurement.
    static bool GetTextExtent(HDC dc, std::u16string_view text, SIZE& size);
    void SetTextColor(HDC dc, COLORREF colour) const;
    // With halo: the text in white at the eight neighbours one text-scale unit away, then in
    // the colour at (x, y).
    void TextOutHalo(HDC dc, COLORREF colour, int x, int y, std::u16string_view text,
                     bool halo) const;
    HFONT CreateFont(int height, int width, int escapement, int weight, DWORD italic,
                     DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                     DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                     const char16_t* faceName, double printerFactor) const;
    HFONT CreateFontIndirect(const LOGFONTW& font, double printerFactor) const;

    // The pieces [first, first + count) in which a polyline of `count` points is drawn.
    struct Piece {
        int first;
        int count;
    };
    static std::vector<Piece> PolylinePieces(int count);
    // A device's colour count as the canvas reads it: 17 to 20 give 256, negative 65536.
    static int NormaliseColourCount(int count);

    HDC Reference() const { return m_reference; }
    HDC Target() const { return m_target; }
    const RECT& Clip() const { return m_clip; }
    POINT ViewportOrigin() const { return m_viewportOrigin; }
    double Brightness() const { return m_brightness; }
    double TextScale() const { return m_textScale; }
    double UserFactor() const { return m_userFactor; }
    bool IsDisplay() const { return m_display; }
    bool IsMetafile() const { return m_metafile; }
    bool IsPrinter() const { return m_printer; }
    int ColourCount() const { return m_colourCount; }
    int BitsPerPixel() const { return m_bitsPerPixel; }

protected:
    // Whether the platform is of the NT family (from module start-up).
    bool m_ntPlatform;

private:
    int32_t PrintColourMode();
    COLORREF DrawingColour(COLORREF colour) const;

    RECT m_clip{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    HDC m_reference = nullptr;
    HDC m_target = nullptr;
    POINT m_viewportOrigin{0, 0};
    double m_brightness = 0.0;
    double m_textScale = 1.0;
    double m_userFactor = 1.0;
    bool m_display = false;
    bool m_metafile = false;
    bool m_printer = false;
    int m_colourCount = 0;
    int m_bitsPerPixel = 0;
    ComPtr<IPrintColorMode> m_printColorMode;
    bool m_printColorModeTried = false;
};
