#pragma once
// Drawing one record of the address monitor view: its symbol (the shapes of a graphical filter,
// or a count box for further records at one place) and its label of up to three text lines.
//
// The drawing goes to a SymbolSurface: GdiSymbolSurface draws on a device context through the
// view's canvas (pens, brushes and fonts in the canvas's colours and pixel factor); tests record
// the calls. Pixel coordinates, y downwards; sizes are multiplied by the surface's factor f and
// rounded half away from zero. Symbols reserve what they cover in the clip (only when a clip is
// given: the caller passes one at fine scales), so that labels placed later avoid them; a label
// is drawn only where the clip takes its whole box.
//
// Threads: the paint thread of the view.

#include "common/draw/GdiCanvas.h"
#include "interfaces/map/ClipInterfaces.h"

#include <array>
#include <string>
#include <string_view>

namespace addressmonitor {

class SymbolSurface {
public:
    virtual ~SymbolSurface() = default;
    // The pixel factor f of the device.
    virtual double Factor() const = 0;
    // A solid pen and a solid brush for the shapes that follow, until RestorePenAndBrush.
    virtual void SelectPenAndBrush(int penWidth, COLORREF pen, COLORREF brush) = 0;
    virtual void RestorePenAndBrush() = 0;
    // The font for the texts that follow (height and width scaled by f), until RestoreFont.
    virtual void SelectFont(const LOGFONTW& font) = 0;
    virtual void RestoreFont() = 0;
    // Text colour, background mode (TRANSPARENT, OPAQUE) and alignment.
    virtual void SetTextStyle(COLORREF colour, int backgroundMode, UINT align) = 0;
    virtual void SetBackgroundMode(int mode) = 0;
    virtual SIZE TextExtent(std::u16string_view text) = 0;
    virtual void TextOut(int x, int y, std::u16string_view text) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Polygon(const POINT* points, int count) = 0;
    virtual void RoundRect(int left, int top, int right, int bottom, int width, int height) = 0;
};

// The surface of a device context drawn through the canvas; the pixel factor is the canvas's
// text scale.
class GdiSymbolSurface : public SymbolSurface {
public:
    GdiSymbolSurface(HDC dc, const GdiCanvas& canvas) : m_dc(dc), m_canvas(canvas) {}
    ~GdiSymbolSurface() override;
    GdiSymbolSurface(const GdiSymbolSurface&) = delete;
    GdiSymbolSurface& operator=(const GdiSymbolSurface&) = delete;

    double Factor() const override { return m_canvas.TextScale(); }
    void SelectPenAndBrush(int penWidth, COLORREF pen, COLORREF brush) override;
    void RestorePenAndBrush() override;
    void SelectFont(const LOGFONTW& font) override;
    void RestoreFont() override;
    void SetTextStyle(COLORREF colour, int backgroundMode, UINT align) override;
    void SetBackgroundMode(int mode) override;
    SIZE TextExtent(std::u16string_view text) override;
    void TextOut(int x, int y, std::u16string_view text) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Polygon(const POINT* points, int count) override;
    void RoundRect(int left, int top, int right, int bottom, int width, int height) override;

private:
    HDC m_dc;
    const GdiCanvas& m_canvas;
    HGDIOBJ m_pen = nullptr;
    HGDIOBJ m_brush = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
    HGDIOBJ m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// Symbol shapes (fsCircle 2 to fsStar 9, fsNumber 11) centred on (x, y) with the pixel size
// size x f; fsNumber draws the count box of countText in countFont. Other codes, fsPicture
// included (pictures are drawn by their symbol entry), draw nothing. clip: where the symbol is
// reserved, or null.
struct SymbolStyle {
    int32_t shape = 0;
    int32_t size = 0;
    COLORREF fill = 0;
    COLORREF pen = 0;
    int penWidth = 1;
};
void DrawSymbol(SymbolSurface& surface, IClip* clip, int x, int y, const SymbolStyle& style,
                std::u16string_view countText, const LOGFONTW& countFont);

// The box of a count: text centred on (x, y) in a white rounded box with a black frame.
void DrawCountBox(SymbolSurface& surface, IClip* clip, int x, int y, std::u16string_view text,
                  const LOGFONTW& font);

// How many label lines a scale shows: one above text2MaxScale, two up to it while above
// text3MaxScale, three at or below both.
int LabelLineCount(double scale, double text2MaxScale, double text3MaxScale);

struct LabelStyle {
    LOGFONTW font;
    COLORREF text = 0;
    COLORREF background = 0xFFFFFF;
};
// The label below a symbol of the given size (unscaled) at (x, y): the first lineCount texts,
// each in its own rounded box, empty ones skipped. False when the clip refuses the label's box
// (then nothing is drawn).
bool DrawLabel(SymbolSurface& surface, IClip& clip, int x, int y, int32_t size,
               const std::array<std::u16string, 3>& lines, int lineCount, const LabelStyle& style);

// Where the line from a spider result's symbol at `symbol` to the search centre `centre`
// (pixels) leaves the symbol's halo of the given diameter: on the halo's circle, on the side
// that faces the centre.
POINT SpiderLineEnd(POINT symbol, POINT centre, int haloSize);

} // namespace addressmonitor
