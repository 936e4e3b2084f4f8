#pragma once
// Rotated labels drawn directly on the screen, either with the platform's text output and a
// white halo, or smoothed by an own renderer: the text is drawn black at double size into a
// 400 x 400 work bitmap, reduced 2 x 2 into a 200 x 200 output bitmap with coverage levels,
// surrounded by a light halo, tinted with the text colour and copied onto the target with
// white as the transparent colour (through the graphic converter; without it nothing of a
// smoothed label reaches the target). The label's centre is placed at the given point.
//
// Which way: never smoothed on printers and metafiles, nor on the NT family for bold text
// (weight 550 or more) taller than 10 pixels, which the platform draws well; otherwise the
// font's quality decides: non-anti-aliased never, anti-aliased always, any other the desktop's
// font smoothing setting.
//
// Process-wide values, set by the component server's load handler after InitModuleGlobals:
// the default interface font (CreateDefaultGuiFont, DeleteDefaultGuiFont at unload) and the
// desktop's font smoothing (ReadFontSmoothing: the string value "FontSmoothing" under
// HKEY_CURRENT_USER\Control Panel\Desktop; "2" means on). Read them from any thread
// afterwards.
//
// Ownership: the canvas and the target context are borrowed and must outlive the renderer.
// Threads: the painting thread.

#include "common/draw/GdiBitmap.h"
#include "common/draw/GdiCanvas.h"
#include "platform/gdi/Gdi.h"

#include <array>
#include <string_view>
#include <vector>

void CreateDefaultGuiFont();
void DeleteDefaultGuiFont();
// The default interface font: "microsoft sans serif", 11 pixels, anti-aliased. Null before
// CreateDefaultGuiFont.
HFONT DefaultGuiFont();
void ReadFontSmoothing();
bool SystemFontSmoothing();

// Deletes one drawing object when it goes.
class GdiObjectHolder {
public:
    explicit GdiObjectHolder(HGDIOBJ object) : m_object(object) {}
    GdiObjectHolder(const GdiObjectHolder&) = delete;
    GdiObjectHolder& operator=(const GdiObjectHolder&) = delete;
    virtual ~GdiObjectHolder();
    HGDIOBJ Get() const { return m_object; }

private:
    HGDIOBJ m_object;
};

class SmoothTextRenderer {
public:
    static constexpr int kOutputSide = 200;
    static constexpr int kWorkSide = 400;

    SmoothTextRenderer(const GdiCanvas& canvas, HDC target, const LOGFONTW& font, COLORREF colour,
                       double printerFactor);
    SmoothTextRenderer(const SmoothTextRenderer&) = delete;
    SmoothTextRenderer& operator=(const SmoothTextRenderer&) = delete;
    virtual ~SmoothTextRenderer();

    // Draws the text turned by the angle (radians, counter-clockwise) centred at (x, y).
    void DrawText(HDC target, int x, int y, double angle, std::u16string_view text);

    bool IsSmoothing() const { return m_smoothing; }
    // Tenths of a degree for an angle in radians, cut toward zero; 3600 added to a negative one.
    static int32_t EscapementOf(double angle);
    // The output bitmap (its pixels after the last smoothed DrawText).
    const GdiBitmap& Output() const { return m_output; }

private:
    void DrawSmoothed(HDC target, int x, int y, double s, double c, HFONT font,
                      std::u16string_view text);

    const GdiCanvas& m_canvas;
    HDC m_target;
    GdiBitmap m_output;
    GdiBitmap m_work;
    COLORREF m_colour;
    LOGFONTW m_font;
    LOGFONTW m_givenFont;
    double m_printerFactor;
    std::array<std::array<uint8_t, kWorkSide>, 2> m_scan{};
    std::array<std::array<uint8_t, kOutputSide>, 2> m_coverage{};
    std::vector<uint8_t> m_readInfo; // header and 256 colours for 8-bit reads
    bool m_smoothing = false;
};
