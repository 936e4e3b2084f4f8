/*
 * Declares the graphic converter's two dispatch interfaces, the ids of their classes and the casts
 * that carry handles through them. An image travels as a DIB handle: an import call or
 * ConvertDDB2DIB yields one, the size, colour and palette queries and the exports take one, and
 * ConvertDIB2DDB turns it into a device bitmap. The Load and Save methods instead pair a file name
 * directly with a device bitmap. Results come back through pointer arguments, because the HRESULT
 * reports only the outcome of the call.
 */
#pragma once
// The graphic converter's published interfaces: IImgrin of its Converter class (loading,
// saving and converting images, drawing device bitmaps) and IPrintColorMode of its
// PrintColorMode class (the process-wide colour mode for printers and metafiles). Both are
// dispatch interfaces; their methods are listed in slot order.
//
// Handles (device contexts, device bitmaps, palettes, DIB blocks) cross as 32-bit integers:
// ToI4 and FromI4 below turn them into and back from those values. Colours are COLORREF
// values 0x00BBGGRR. Every caller counts an HRESULT of 0 or more as success.

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <cstdint>

inline constexpr CLSID CLSID_Converter = MakeGuid("F0B709BB-A770-4AF2-8BC8-5EFEEAE19A8A");
inline constexpr CLSID CLSID_PrintColorMode = MakeGuid("407BCDE3-69AA-4400-9769-93A782910D85");
inline constexpr IID IID_IImgrin = MakeGuid("EF89F756-DDD8-42FF-BFB3-A1C83C41619C");
inline constexpr IID IID_IPrintColorMode = MakeGuid("584D055D-4E8C-4592-807F-B2EFC742D5BD");

// The colour modes of printers and metafiles.
enum EPrintColorMode : int32_t {
    // The numbers belong to the contract: the mode crosses IPrintColorMode as a plain LONG, so
    // renumbering an entry would change what a value held by an existing caller selects.
    cmColored = 0,
    cmBlackWhite = 1,
    cmAutomatic = 2,
    cm8BitColored = 3,
};

// A handle as the 32-bit value that crosses the interfaces, and back.
template <typename Handle> LONG ToI4(Handle handle) {
    // The cast to LONG keeps the low 32 bits. On a 64-bit build the handle 0x00000000F0050123
    // becomes a negative LONG, so the sign of a value says nothing about its validity.
    return static_cast<LONG>(reinterpret_cast<intptr_t>(handle));
}
// The step through uint32_t zero-extends: LONG -1 gives 0x00000000FFFFFFFF on 64 bits, where
// widening the signed value directly would set the upper half to ones. ToI4 followed by FromI4
// returns the same handle exactly when its upper 32 bits are zero.
template <typename Handle> Handle FromI4(LONG value) {
    return reinterpret_cast<Handle>(static_cast<intptr_t>(static_cast<uint32_t>(value)));
}

class IImgrin : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IImgrin;
    using Base = IDispatch;

    virtual HRESULT ImportBMP(BSTR fileName, LONG* dibHandle) = 0;
    virtual HRESULT ExportBMP(LONG dibHandle, BSTR fileName) = 0;
    virtual HRESULT ImportGIF(BSTR fileName, LONG* dibHandle) = 0;
    // Unlike ExportBMP, this has a BOOL result beside the HRESULT, so a caller has two values to
    // check.
    virtual HRESULT ExportGIF(LONG dibHandle, BSTR fileName, BOOL* retVal) = 0;
    virtual HRESULT ExportGIFEx(LONG dibHandle, BSTR fileName, USHORT gifVersion,
                                BOOL globalColorMap, BOOL interlaced, BOOL grayScale24,
                                BOOL* retVal) = 0;
    virtual HRESULT ImportJPG(BSTR fileName, LONG* dibHandle) = 0;
    virtual HRESULT ExportJPG(LONG dibHandle, BSTR fileName, BOOL* retVal) = 0;
    virtual HRESULT ExportJPGEx(LONG dibHandle, BSTR fileName, LONG quality, BOOL* retVal) = 0;
    virtual HRESULT ConvertDDB2DIB(LONG hBitmap, LONG hPalette, LONG* dibHandle) = 0;
    virtual HRESULT ConvertDIB2DDB(LONG dibHandle, LONG dc, LONG* hBitmap) = 0;
    virtual HRESULT GetWidth(LONG dibHandle, LONG* dibWidth) = 0;
    virtual HRESULT GetHeight(LONG dibHandle, LONG* dibHeight) = 0;
    virtual HRESULT GetColorBitCount(LONG dibHandle, LONG* colorBitCount) = 0;
    virtual HRESULT GetColorCount(LONG dibHandle, LONG* colorCount) = 0;
    virtual HRESULT GetPalette(LONG dibHandle, LONG* dibPalette) = 0;
    virtual HRESULT ConvertFileBMP2GIF(BSTR sourceFile, BSTR targetFile, BOOL deleteSource,
                                       BOOL* retVal) = 0;
    // No retVal here, unlike the short form above and ExportGIFEx: the HRESULT is the whole
    // answer.
    virtual HRESULT ConvertFileBMP2GIFEx(BSTR sourceFile, BSTR targetFile, USHORT gifVersion,
                                         BOOL globalColorMap, BOOL interlaced, BOOL grayScale24,
                                         BOOL deleteSource) = 0;
    virtual HRESULT ConvertFileBMP2JPG(BSTR sourceFile, BSTR targetFile, BOOL deleteSource,
                                       BOOL* retVal) = 0;
    virtual HRESULT ConvertFileBMP2JPGEx(BSTR sourceFile, BSTR targetFile, LONG quality,
                                         BOOL deleteSource) = 0;
    // Both rectangles are given by their edges, whereas TransparentBlt takes a corner and extents:
    // a span from 10 to 110 is passed here as 10 and 110, there as 10 and 100.
    virtual HRESULT DDB2DIBStretchDIBits(LONG dc, LONG leftTarget, LONG topTarget, LONG rightTarget,
                                         LONG bottomTarget, LONG hBitmap, LONG leftSource,
                                         LONG topSource, LONG rightSource, LONG bottomSource,
                                         LONG lFlag, LONG lRop) = 0;
    virtual HRESULT GrayDDB(LONG hBitmap, LONG* hBitmapResult) = 0;
    virtual HRESULT TransparentBlt(LONG dcDest, LONG xDest, LONG yDest, LONG dxDest, LONG dyDest,
                                   LONG dcSrc, LONG xSrc, LONG ySrc, LONG dxSrc, LONG dySrc,
                                   ULONG clr) = 0;
    // The two extra handles sit inside the argument list, dcInfo second and hBitmap eighth, so a
    // TransparentBlt call can't be converted by appending arguments.
    virtual HRESULT TransparentBltExt(LONG dcDest, LONG dcInfo, LONG xDest, LONG yDest, LONG dxDest,
                                      LONG dyDest, LONG dcSrc, LONG hBitmap, LONG xSrc, LONG ySrc,
                                      LONG dxSrc, LONG dySrc, ULONG clr) = 0;
    // The bitmap handle is passed by address, so the call can replace it; read it back afterwards
    // instead of using an earlier copy. GrayDDB keeps its input and result handles in separate
    // arguments.
    virtual HRESULT DDBChangeColor(LONG* hBitmap, LONG dcMem, ULONG clrOld, ULONG clrNew) = 0;
    virtual HRESULT EncodeBase64(BSTR fileName, BSTR* encoded) = 0;
    virtual HRESULT DecodeBase64(BSTR encoded, BSTR* fileName) = 0;
    virtual HRESULT LoadGIF(BSTR fileName, LONG dc, LONG* width, LONG* height, ULONG clrTransparent,
                            LONG* hBitmap) = 0;
    virtual HRESULT LoadBMP(BSTR fileName, LONG dc, LONG* width, LONG* height, LONG* hBitmap) = 0;
    virtual HRESULT LoadJPG(BSTR fileName, LONG dc, LONG* width, LONG* height, LONG* hBitmap) = 0;
    virtual HRESULT LoadPNG(BSTR fileName, LONG dc, LONG* width, LONG* height, LONG* hBitmap) = 0;
    virtual HRESULT SaveGIF(LONG hBitmap, BSTR fileName) = 0;
    virtual HRESULT SaveBMP(LONG hBitmap, BSTR fileName) = 0;
    virtual HRESULT SaveJPG(LONG hBitmap, BSTR fileName) = 0;
    virtual HRESULT SavePNG(LONG hBitmap, BSTR fileName) = 0;
    // Here clrTransparent is a pointer, so the colour can also come back to the caller; LoadGIF
    // takes it by value.
    virtual HRESULT LoadGIFExt(BSTR fileName, LONG dc, LONG* width, LONG* height,
                               ULONG* clrTransparent, LONG* hBitmap) = 0;
    virtual HRESULT DrawAlphaChannel(LONG dc, LONG hBitmap, LONG width, LONG height,
                                     BYTE alphachannel) = 0;
    virtual HRESULT LoadImage(BSTR fileName, LONG dc, double dRotationAngle, ULONG* clrTransparent,
                              LONG* hBitmap) = 0;

protected:
    // Protected and non-virtual: deleting through the interface doesn't compile, so lifetime stays
    // with Release, and no destructor entry enters the slot table.
    ~IImgrin() = default;
};

class IPrintColorMode : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IPrintColorMode;
    using Base = IDispatch;

    virtual HRESULT put_PrintColorMode(LONG newVal) = 0;
    virtual HRESULT get_PrintColorMode(LONG* pVal) = 0;

protected:
    ~IPrintColorMode() = default;
};
