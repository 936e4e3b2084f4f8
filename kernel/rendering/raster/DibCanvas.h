#pragma once
// An off-screen drawing target for GDI drawing: a memory device context with a DIB section of
// the reference device's colour depth selected into it, cleared to a background colour each
// time it is (re)created and copied out with BitBlt. The device-context graphic engine draws
// the map through DC(); the bitmap helpers of the rendering code make canvases of their own.
//
// Create paints the background with Rectangle over the whole canvas, so the canvas starts with
// the background colour inside a one-pixel frame of the context's default (black) pen. The
// colour value 5 (the stock null brush's index) means "no fill": only the frame is drawn.
//
// Failures: Create answers false and leaves the canvas empty (no DC) when the DIB or the
// memory context cannot be made (an empty or oversized rectangle, a bad reference context);
// Blit on an empty canvas does nothing.
//
// Ownership: the canvas owns its memory context and DIB and deletes them when re-created or
// destroyed; DC() and Bits() are borrowed and valid until then. A reference context passed to
// Create stays the caller's. Threads: the painting thread only.

#include "platform/gdi/Gdi.h"

#include <climits>

class DibCanvas {
public:
    // The colour value that leaves the interior unpainted.
    static constexpr COLORREF kNoFill = 5;

    DibCanvas() = default;
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;
    virtual ~DibCanvas();

    // (Re)creates the canvas for the rectangle against hdc (the screen when null) and clears
    // it to the colour. True when the canvas exists afterwards.
    bool Create(HDC hdc, const RECT& rect, COLORREF colour);
    // BitBlt(target, x, y, cx, cy, DC(), srcX, srcY, rop) when the canvas exists.
    void Blit(HDC target, int x, int y, int cx, int cy, int srcX, int srcY, DWORD rop) const;

    HDC DC() const { return m_dc; }
    HBITMAP Dib() const { return m_dib; }
    void* Bits() const { return m_bits; }
    const BITMAP& Description() const { return m_description; }
    const RECT& Rect() const { return m_rect; }

private:
    void Release();

    BITMAP m_description{};
    HDC m_dc = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    HBITMAP m_dib = nullptr;
    RECT m_rect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    void* m_bits = nullptr;
};
