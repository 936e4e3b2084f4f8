#pragma once
// The Converter component object: loads, saves and converts images and draws device bitmaps
// through its IImgrin interface. It holds no state: every method works on its arguments and
// on the process-wide print colour mode, so any number of instances behave alike.
//
// Handles cross as 32-bit values (ToI4, FromI4). File names arrive as BSTR and are used as
// the file system spells them (UTF-8, "\" or "/", elements found without regard to case); a
// null BSTR is a null name. Results follow the interface's contract (S_FALSE is a failure
// reported as a value); out pointers that a method must write are checked first (E_POINTER).
// EncodeBase64 encodes at most the first 4096 bytes of a file (it serves small symbol
// bitmaps) and answers S_OK for a longer file as well.
// The ten methods the converter does not provide answer E_NOTIMPL and touch no argument.
// Late-bound callers reach every method by name and dispatch id (1 to 37) through IDispatch;
// out arguments travel by reference, or in the result when the last one is left out.
//
// Ownership: returned bitmaps are freed with DeleteObject, DIB handles with GlobalFree, texts
// with SysFreeString; handles passed in stay the caller's.
//
// Threads: the thread whose contexts and bitmaps are passed.

#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ComObject.h"

namespace converter {

class CConverter final : public ComObject<CConverter, IImgrin> {
public:
    HRESULT ImportBMP(BSTR fileName, LONG* dibHandle) noexcept override;
    HRESULT ExportBMP(LONG dibHandle, BSTR fileName) noexcept override;
    HRESULT ImportGIF(BSTR fileName, LONG* dibHandle) noexcept override;
    HRESULT ExportGIF(LONG dibHandle, BSTR fileName, BOOL* retVal) noexcept override;
    HRESULT ExportGIFEx(LONG dibHandle, BSTR fileName, USHORT gifVersion, BOOL globalColorMap,
                        BOOL interlaced, BOOL grayScale24, BOOL* retVal) noexcept override;
    HRESULT ImportJPG(BSTR fileName, LONG* dibHandle) noexcept override;
    HRESULT ExportJPG(LONG dibHandle, BSTR fileName, BOOL* retVal) noexcept override;
    HRESULT ExportJPGEx(LONG dibHandle, BSTR fileName, LONG quality,
                        BOOL* retVal) noexcept override;
    HRESULT ConvertDDB2DIB(LONG hBitmap, LONG hPalette, LONG* dibHandle) noexcept override;
    HRESULT ConvertDIB2DDB(LONG dibHandle, LONG dc, LONG* hBitmap) noexcept override;
    HRESULT GetWidth(LONG dibHandle, LONG* dibWidth) noexcept override;
    HRESULT GetHeight(LONG dibHandle, LONG* dibHeight) noexcept override;
    HRESULT GetColorBitCount(LONG dibHandle, LONG* colorBitCount) noexcept override;
    HRESULT GetColorCount(LONG dibHandle, LONG* colorCount) noexcept override;
    HRESULT GetPalette(LONG dibHandle, LONG* dibPalette) noexcept override;
    HRESULT ConvertFileBMP2GIF(BSTR sourceFile, BSTR targetFile, BOOL deleteSource,
                               BOOL* retVal) noexcept override;
    HRESULT ConvertFileBMP2GIFEx(BSTR sourceFile, BSTR targetFile, USHORT gifVersion,
                                 BOOL globalColorMap, BOOL interlaced, BOOL grayScale24,
                                 BOOL deleteSource) noexcept override;
    HRESULT ConvertFileBMP2JPG(BSTR sourceFile, BSTR targetFile, BOOL deleteSource,
                               BOOL* retVal) noexcept override;
    HRESULT ConvertFileBMP2JPGEx(BSTR sourceFile, BSTR targetFile, LONG quality,
                                 BOOL deleteSource) noexcept override;
    HRESULT DDB2DIBStretchDIBits(LONG dc, LONG leftTarget, LONG topTarget, LONG rightTarget,
                                 LONG bottomTarget, LONG hBitmap, LONG leftSource, LONG topSource,
                                 LONG rightSource, LONG bottomSource, LONG lFlag,
                                 LONG lRop) noexcept override;
    HRESULT GrayDDB(LONG hBitmap, LONG* hBitmapResult) noexcept override;
    HRESULT TransparentBlt(LONG dcDest, LONG xDest, LONG yDest, LONG dxDest, LONG dyDest,
                           LONG dcSrc, LONG xSrc, LONG ySrc, LONG dxSrc, LONG dySrc,
                           ULONG clr) noexcept override;
    HRESULT TransparentBltExt(LONG dcDest, LONG dcInfo, LONG xDest, LONG yDest, LONG dxDest,
                              LONG dyDest, LONG dcSrc, LONG hBitmap, LONG xSrc, LONG ySrc,
                              LONG dxSrc, LONG dySrc, ULONG clr) noexcept override;
    HRESULT DDBChangeColor(LONG* hBitmap, LONG dcMem, ULONG clrOld, ULONG clrNew) noexcept override;
    HRESULT EncodeBase64(BSTR fileName, BSTR* encoded) noexcept override;
    HRESULT DecodeBase64(BSTR encoded, BSTR* fileName) noexcept override;
    HRESULT LoadGIF(BSTR fileName, LONG dc, LONG* width, LONG* height, ULONG clrTransparent,
                    LONG* hBitmap) noexcept override;
    HRESULT LoadBMP(BSTR fileName, LONG dc, LONG* width, LONG* height,
                    LONG* hBitmap) noexcept override;
    HRESULT LoadJPG(BSTR fileName, LONG dc, LONG* width, LONG* height,
                    LONG* hBitmap) noexcept override;
    HRESULT LoadPNG(BSTR fileName, LONG dc, LONG* width, LONG* height,
                    LONG* hBitmap) noexcept override;
    HRESULT SaveGIF(LONG hBitmap, BSTR fileName) noexcept override;
    HRESULT SaveBMP(LONG hBitmap, BSTR fileName) noexcept override;
    HRESULT SaveJPG(LONG hBitmap, BSTR fileName) noexcept override;
    HRESULT SavePNG(LONG hBitmap, BSTR fileName) noexcept override;
    HRESULT LoadGIFExt(BSTR fileName, LONG dc, LONG* width, LONG* height, ULONG* clrTransparent,
                       LONG* hBitmap) noexcept override;
    HRESULT DrawAlphaChannel(LONG dc, LONG hBitmap, LONG width, LONG height,
                             BYTE alphachannel) noexcept override;
    HRESULT LoadImage(BSTR fileName, LONG dc, double dRotationAngle, ULONG* clrTransparent,
                      LONG* hBitmap) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;
};

} // namespace converter
