#pragma once
// Device contexts and drawing: the calls the components make to draw maps, labels and
// bitmaps, written over plain 32-bit pixel surfaces.
//
// Device contexts come in four kinds: the display (GetDC(NULL), a headless screen surface of
// 1024 x 768 pixels at the resolution of the setting CARTAVION_SCREEN_DPI, 96 by default), memory
// contexts (CreateCompatibleDC) that draw into the bitmap selected into them, and printer and
// metafile contexts (CreatePageDC) that draw into a page surface of the size and resolution they
// were made with. GetObjectType and GetDeviceCaps(TECHNOLOGY) tell the kinds apart as the
// components expect.
//
// Pixel rules: shapes exclude their right and bottom edges (Rectangle(0, 0, 4, 4) covers
// pixels 0 to 3; without a pen the fill covers 0 to 2), lines exclude their last point,
// hatch and pattern brushes are aligned to the device origin, every pen and brush pixel is
// combined with the destination by the context's binary raster operation (SetROP2), and
// blits combine pattern, source and destination by any of the 256 ternary operations.
// Monochrome bitmaps hold black and white; a blit from colour to monochrome turns the
// source context's background colour white and everything else black, and a blit from
// monochrome to colour turns black into the destination's text colour and white into its
// background colour. Stretching takes the nearest source pixel in every stretch mode. Text
// is drawn with the font's anti-aliasing and ignores the raster operation.
//
// Errors: functions answer as their Windows namesakes do (null handle, FALSE, 0, GDI_ERROR or
// CLR_INVALID) and set the thread's last error: ERROR_INVALID_HANDLE for a value that does
// not name a live object of the right kind, ERROR_INVALID_PARAMETER for bad sizes, counts
// and formats, ERROR_NOT_ENOUGH_MEMORY. Deleting a stock object or an object selected into
// a context is refused without harm.
//
// Threads: any thread may create and delete objects; one context, and the objects selected
// into it, are drawn with by one thread at a time (the painting thread), as on Windows. A
// font may be selected into contexts of several threads at once. Display contexts share
// the one screen surface: one thread at a time draws on it (measuring text on it is free).

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <vector>

// Device contexts.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void* devMode);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// The colour of a system display element (COLOR_WINDOW 5, COLOR_WINDOWTEXT 8, ...) in the
// classic desktop scheme; 0 for an index outside 0 to 30. The headless desktop has no theme.
COLORREF GetSysColor(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int size, void* buffer);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);

// Attributes; each Set function returns the previous value (0 or CLR_INVALID for a bad DC).
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Pens, brushes and palettes.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A logical palette of version 0x300 (any other version is refused with
// ERROR_INVALID_PARAMETER). GetPaletteEntries copies up to count entries from start and answers
// how many; with null entries it answers the palette's size.
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// Lines and shapes, in logical coordinates that equal device pixels.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// The focus rectangle: the rectangle's outline (right and bottom edges excluded) inverted on
// every second pixel, so that drawing it twice restores the picture. Nothing for an empty
// rectangle.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);

// Bitmaps and blits.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// The whole DIB unscaled with its (xSrc, ySrc) corner at (x, y); the bits hold every row of
// the header (startScan 0 and lines equal to the height; bands are refused with
// ERROR_INVALID_PARAMETER). Returns the lines drawn, 0 on failure.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY,
            DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Regions and clipping. A region is a set of pixels; a rectangle region {l, t, r, b} holds
// the pixels l <= x < r, t <= y < b.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The pixels whose centres lie inside the ellipse inscribed in the rectangle.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// The pixels whose centres lie inside the polygon (closed implicitly) by the fill mode,
// ALTERNATE (even-odd) or WINDING (non-zero). Null with ERROR_INVALID_PARAMETER for a null
// point array, a count below 0 or another mode, and with ERROR_NOT_ENOUGH_MEMORY for a polygon
// taller than kMaxRegionRows rows.
inline constexpr int kMaxRegionRows = 1 << 20;
HRGN CreatePolygonRgn(const POINT* points, int count, int mode);
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN first, HRGN second);
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);
// Keeps the context's attributes and clip region on a stack (the selected objects stay as they
// are) and answers the new depth, 0 on failure; RestoreDC puts back a level that SaveDC
// answered, or with a negative value the one that many levels below the top, and drops the
// newer ones.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDc);

// Fonts and text. Face names are looked up through fontconfig, which substitutes a similar
// installed face (Arial is drawn with Liberation Sans); a negative height is the character
// height in pixels, a positive one the cell height; escapement turns the text counter-
// clockwise in tenths of a degree.
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
// Single-byte text is UTF-8 when valid and code page 1252 otherwise.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
int GetTextFaceW(HDC dc, int size, char16_t* name);
// Text in a rectangle: lines split at line feeds (one line with DT_SINGLELINE), each placed
// left, centred or right; a single line also top, centred or at the bottom. Without
// DT_NOPREFIX "&" is dropped and "&&" becomes "&" (no underline is drawn); DT_WORDBREAK and
// DT_EXPANDTABS are not applied. Clipped to the rectangle unless DT_NOCLIP; DT_CALCRECT only
// sets the rectangle's right and bottom to the text's size. Returns the text's height, 0 on
// failure; a negative length means the text ends with a zero.
int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);

namespace platform::gdi {

enum class PageKind { Printer, Metafile };

// A printer or metafile context that draws into a page of width x height pixels at the
// given resolution (pixels per inch) and colour depth: 32 bits, or 1 for a monochrome device
// (a black-and-white laser printer), whose page holds black and white only and which reports
// 1 bit per pixel and 2 colours. Null with ERROR_INVALID_PARAMETER for sizes that are not
// positive, pages above 16384 pixels a side or another depth. Deleted with DeleteDC.
HDC CreatePageDC(PageKind kind, int width, int height, int pixelsPerInch, int bitsPerPixel = 32);

// The window layer's part of GetDC(window): the context of a window, or null with the last
// error set. Installed by the window layer; without it GetDC refuses every window
// (ERROR_INVALID_WINDOW_HANDLE).
using WindowDcProvider = HDC (*)(HWND window);
void SetWindowDcProvider(WindowDcProvider provider);

// A display context that draws into a colour bitmap (the pixel surface of a top-level
// window): logical (0, 0) is the bitmap's pixel `origin`, and no pixel outside `bounds` (in
// the bitmap's pixels) is drawn, whatever clip region is selected; clip regions are in the
// context's logical coordinates. Null with ERROR_INVALID_HANDLE for a value that is not a
// colour bitmap. The context keeps the pixels alive; it is released with ReleaseDC or
// DeleteDC.
HDC CreateWindowDC(HBITMAP surface, POINT origin, const RECT& bounds);

// Copies a context's surface (the selected bitmap of a memory context, the page, or the
// screen) as top-down 0x00RRGGBB rows; false for an unknown context.
bool ReadSurface(HDC dc, int& width, int& height, std::vector<uint32_t>& pixels);

} // namespace platform::gdi
