#pragma once
// Drawing device bitmaps with a transparent colour, and through device-independent bitmaps,
// on screens, memory bitmaps, printers and metafiles.
//
// Screens and memory bitmaps can be read back, so MaskComposeBlt composes the transparent
// copy there from masks. Printers and metafiles cannot: WhiteBackgroundBlt sends the picture
// through a DIB with white in place of the transparent colour, and MonoPrintBlt sends a grey
// copy and a mask (transparent = the colour of the copy's top-left pixel) for black-and-white
// printing. TransparentBltExt chooses among them from the target's kind, the information
// context and the print colour mode (PrintColorMode.h), which each call reads once.
//
// Rectangles are origin and extent, except those of StretchThroughDIB: (left, top, right,
// bottom). Every routine releases the contexts and work bitmaps it made; the caller's
// contexts keep their colours and selections, except that TransparentBltExt leaves hBitmap
// selected into dcSrc before it composes from masks.
//
// Results: StretchThroughDIB E_INVALIDARG for a null context or bitmap or a rectangle whose
// width or height is not an int, E_OUTOFMEMORY when no DIB can be made, E_ABORT when nothing
// was drawn; MaskComposeBlt and WhiteBackgroundBlt always S_OK; MonoPrintBlt E_INVALIDARG for
// null handles, E_OUTOFMEMORY when its mask cannot be made, else StretchThroughDIB's result;
// TransparentBltExt E_INVALIDARG, before anything is drawn, for a rectangle whose right or
// bottom edge (origin plus extent) is not an int, else the chosen routine's result. MakeGreyDDB
// gives a new bitmap (the caller deletes it) or null.
//
// Threads: the painting thread of the contexts.

#include "platform/com/Hresult.h"
#include "platform/gdi/Gdi.h"

namespace converter {

struct Extent {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

HRESULT StretchThroughDIB(HDC dc, const RECT& target, HBITMAP bitmap, const RECT& source,
                          UINT usage, DWORD rop, LONG printColorMode) noexcept;
HRESULT MaskComposeBlt(HDC dcDest, const Extent& target, HDC dcSrc, const Extent& source,
                       COLORREF transparent) noexcept;
HRESULT WhiteBackgroundBlt(HDC dcDest, const Extent& target, HBITMAP bitmap, const Extent& source,
                           COLORREF transparent, LONG printColorMode) noexcept;
HRESULT MonoPrintBlt(HDC dcDest, HBITMAP greyBitmap, HDC greyDc, const Extent& target,
                     const Extent& source, LONG printColorMode) noexcept;
HRESULT TransparentBltExt(HDC dcDest, HDC dcInfo, const Extent& target, HDC dcSrc, HBITMAP bitmap,
                          const Extent& source, COLORREF transparent) noexcept;
HBITMAP MakeGreyDDB(HBITMAP bitmap) noexcept;

} // namespace converter
