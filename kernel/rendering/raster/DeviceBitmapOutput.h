#pragma once
// Device bitmap output: puts a finished map picture, held as a device bitmap, onto an output
// device (a printer or a metafile), converting it first into a packed device-independent
// bitmap and, where the device or the chosen colour mode needs it, into 8-bit grey or 8-bit
// palettised form.
//
// A packed DIB is a movable global memory block (GlobalAlloc) holding a 40-byte header, the
// colour table and the bottom-up pixel rows, each row padded to a multiple of 4 bytes. The
// helpers below that make a DIB hand it to the caller, who frees it with GlobalFree; they
// answer null when memory runs out or the format is not one they handle. A DIB passed in is
// checked against its block's size before any row is read, so a damaged block gives null,
// never a read beyond it. DIBs made here record 2953 pixels per metre (75 per inch).
//
// Threads: one CDeviceBitmapOutput per printing or export job, used by one thread.

#include "kernel/rendering/raster/DibCanvas.h"
#include "platform/gdi/GlobalMemory.h"

#include <cstdint>

namespace DDBDib {

// Codes of DrawBitmap and StretchDib.
constexpr int kMissingHandle = -5001; // no device context, bitmap or DIB
constexpr int kNoDib = -5002;         // the picture could not be turned into a DIB
constexpr int kStretchFailed = -5003; // StretchDIBits failed

constexpr LONG kPixelsPerMetre = 2953;

// Flags of ReduceColours.
constexpr int kDither = 1;
constexpr int kMedianCut = 2;

// A DIB of the device bitmap with the palette (the stock default palette when null) and the
// compression asked for. Depths: 1 to 8 bits as the bitmap has them, more than 15 bits give
// 24 (8 on the older platform family); 0 gives 8. Null for a null bitmap, a compressed request
// for which no image size is known, or a failed read.
HGLOBAL BitmapToDib(HBITMAP bitmap, HPALETTE palette, DWORD compression);
// Bits per pixel of the DIB; 0 for a null or damaged block.
int GetBitCount(HGLOBAL dib);
// Entries of the header's colour table: the colours-used count, else 2^bits for depths of 1
// to 8 bits; depths of 16 bits and more carry no table.
uint32_t GetColourCount(const BITMAPINFOHEADER& header);
// The first pixel row of a packed DIB that starts with the header.
uint8_t* GetBits(BITMAPINFOHEADER* header);
// A copy of the block; null for a null block or when memory runs out.
HGLOBAL CopyDib(HGLOBAL dib);
// Grey = (77 red + 151 green + 28 blue) / 256. A 24-bit DIB becomes an 8-bit DIB with the grey
// ramp as colour table; a DIB with a colour table becomes a copy with grey colours. Null for
// other headers and compressed DIBs.
HGLOBAL DibToGrey(HGLOBAL dib);
// An 8-bit DIB of at most 2^bits colours (bits 1 to 8) made from an uncompressed 24-bit DIB,
// with kDither and/or kMedianCut; null otherwise.
HGLOBAL ReduceColours(HGLOBAL dib, int bits, int flags);
// An 8-bit DIB from a 24-bit one: grey, or 256 colours by median cut with dithering.
HGLOBAL ReduceTo8Bit(HGLOBAL dib, bool grey);
// Draws the source rectangle of the DIB stretched into the destination rectangle: 0, or
// kMissingHandle / kStretchFailed.
int StretchDib(HDC hdc, const RECT& destination, HGLOBAL dib, const RECT& source, UINT usage,
               DWORD rop);

} // namespace DDBDib

class CDeviceBitmapOutput {
public:
    // Colour modes.
    static constexpr int32_t kFullColour = 0;
    static constexpr int32_t kGrey = 1;
    static constexpr int32_t kAutomatic = 2; // grey only on a monochrome device
    static constexpr int32_t k256Colours = 3;
    // The largest scale a printer gets against the screen.
    static constexpr double kMaxPrinterScale = 3.125;

    CDeviceBitmapOutput();
    CDeviceBitmapOutput(const CDeviceBitmapOutput&) = delete;
    CDeviceBitmapOutput& operator=(const CDeviceBitmapOutput&) = delete;
    virtual ~CDeviceBitmapOutput();

    // Vertical resolution of the device against the screen's horizontal one, at most
    // kMaxPrinterScale for a printer; sets the printer flag. 0 for a null context.
    double GetDeviceScale(HDC hdc);
    bool IsPrinter(HDC hdc);
    bool IsMetafile(HDC hdc);
    bool IsScreen(HDC hdc);
    void SetColourMode(int32_t mode) { m_colourMode = mode; }
    int32_t ColourMode() const { return m_colourMode; }
    // Whether the last DrawBitmap turned the picture grey.
    bool IsGrey() const { return m_grey; }
    double DeviceScale() const { return m_deviceScale; }

    // Draws the bitmap's source rectangle into the destination rectangle of the device in the
    // colour mode: the StretchDib result, kMissingHandle for a null context or bitmap, kNoDib
    // when no DIB could be made, 0 when the conversion failed unexpectedly.
    int DrawBitmap(HDC hdc, const RECT& destination, HBITMAP bitmap, const RECT& source);

    // Process-wide: whether the platform is of the NT family (module start-up value).
    static bool IsNtPlatform();

private:
    DibCanvas m_canvas;
    HDC m_screen = nullptr;
    double m_deviceScale = 0.0;
    bool m_screenDevice = false;
    bool m_metafile = false;
    bool m_printer = false;
    bool m_grey = false;
    int32_t m_colourMode = kAutomatic;
};
