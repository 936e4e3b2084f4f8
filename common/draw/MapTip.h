#pragma once
// A small information box ("tip") drawn directly onto a window's device context next to a
// point, such as the texts the map view shows for the object under the mouse. The screen area
// under the box is saved first, so hiding the tip copies it back. A tip has a priority: only a
// request of at least that priority replaces or hides it.
//
// Text: lines separated by line feeds, each holding entries separated by "|"; every entry is
// drawn as its own centred row, and a line is drawn under the previous line's rows. A line
// that repeats an earlier line (exactly) is dropped, and so are empty lines. "&" is shown as
// it stands. The tip draws with the default interface font (SmoothText.h) when one exists.
//
// Placement modes: 0 the anchor is the top left corner, 1 the top right, 2 the bottom left,
// 3 the bottom right, 4 the centre; any other mode is taken as 0. The box is then shifted into
// the window's client area.
//
// Results of Show: 0 shown, 1 the window is not valid, 2 a visible tip of higher priority
// stays. Results of Hide: 0 hidden (or nothing to hide), 1 the window is not valid or the
// background could not be restored, 2 the visible tip has a higher priority.
//
// Ownership: the window is borrowed for the call. Threads: the window's thread.

#include "common/bstr/ExtBSTR.h"
#include "common/draw/GdiBitmap.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

// The window a tip is drawn on, as a host gives it: whether it still exists, its device
// context and its client area.
class TipWindow {
public:
    virtual bool IsValid() const = 0;
    // The window's context, handed back with ReleaseDC; null when none can be had.
    virtual HDC GetDC() = 0;
    virtual void ReleaseDC(HDC dc) = 0;
    virtual RECT ClientRect() const = 0;

protected:
    ~TipWindow() = default;
};

class MapTip {
public:
    static constexpr COLORREF kBackground = RGB(255, 255, 192);
    static constexpr COLORREF kTextColour = RGB(0, 0, 110);

    MapTip();
    MapTip(const MapTip&) = delete;
    MapTip& operator=(const MapTip&) = delete;
    virtual ~MapTip();

    int32_t Show(TipWindow* window, POINT anchor, const ExtBSTR& text, int32_t mode,
                 int32_t priority);
    int32_t Hide(TipWindow* window, int32_t priority);
    // Drops the saved background without painting it back (the window is repainted anyway).
    void Discard();

    bool IsVisible() const { return m_visible; }
    int16_t Priority() const { return m_priority; }
    const ExtBSTR& Text() const { return m_text; }
    // Where the tip was last drawn.
    const RECT& Box() const { return m_box; }
    // The box's colours, used from the next Show on.
    COLORREF BackgroundColour() const { return m_backgroundColour; }
    void SetBackgroundColour(COLORREF colour) { m_backgroundColour = colour; }
    COLORREF TextColour() const { return m_textColour; }
    void SetTextColour(COLORREF colour) { m_textColour = colour; }

private:
    void Draw(TipWindow& window);

    GdiBitmap m_background;
    COLORREF m_backgroundColour = kBackground;
    COLORREF m_textColour = kTextColour;
    bool m_visible = false;
    int16_t m_priority = 0;
    POINT m_anchor{0, 0};
    ExtBSTR m_text;
    int32_t m_mode = 0;
    RECT m_box{0, 0, 0, 0};
};
