#pragma once
// Metafiles: enhanced (EMF) and Windows (WMF) metafile contexts that draw into a page of their
// own and, when closed, write a metafile in the public record layout.
//
// A metafile written here holds, in this order: the header (for EMF with the frame in 0.01 mm,
// the reference device's size in pixels and millimetres and the description), every
// GdiComment in the order made, the picture drawn into the context as one stretched
// device-independent bitmap (EMR_STRETCHDIBITS or META_STRETCHDIB, 24 bits per pixel) and
// the end-of-file record. The picture covers the union of the rectangles the context was
// clipped to with IntersectClipRect, or the whole page when it never was. A metafile made
// without a file name stays in memory (GetEnhMetaFileBits and GetMetaFileBitsEx copy its
// bytes). PlayEnhMetaFile draws a metafile written here into any context, stretched over
// the rectangle.
//
// Page sizes: an EMF page covers the frame at the reference device's resolution (the screen
// without a reference), or the reference device's page without a frame; a WMF page is
// kWmfPageSide pixels square. GetObjectType answers OBJ_ENHMETADC and OBJ_METADC.
//
// Errors: null or FALSE with the last error set (ERROR_INVALID_HANDLE for a context that is
// no metafile context, ERROR_CANTWRITE when the file cannot be written). Closing deletes the
// context whether or not the file was written. Threads: one thread per context; handles of
// closed metafiles may be used on any thread.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <vector>

struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;
struct HMETAFILE__;
using HMETAFILE = HMETAFILE__*;

inline constexpr DWORD EMR_HEADER = 1;
inline constexpr DWORD EMR_EOF = 14;
inline constexpr DWORD EMR_GDICOMMENT = 70;
inline constexpr DWORD EMR_STRETCHDIBITS = 81;
inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;
inline constexpr WORD META_EOF = 0x0000;
inline constexpr WORD META_SETWINDOWORG = 0x020B;
inline constexpr WORD META_SETWINDOWEXT = 0x020C;
inline constexpr WORD META_ESCAPE = 0x0626;
inline constexpr WORD META_STRETCHDIB = 0x0F43;
inline constexpr WORD MFCOMMENT = 15;

HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);
// A metafile handle over a copy of size bytes (a metafile read from a file, say); null for
// null data or no bytes. The bytes are checked only when played.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Plays the records in order up to EMR_EOF. FALSE with ERROR_INVALID_DATA for bytes that are
// no metafile written here: a wrong header, a record running past the end, a bitmap whose
// header, colours or rows lie outside its record.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
HDC CreateMetaFileW(LPCWSTR fileName);
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* data);
// A comment record of size bytes (a WMF comment holds at most 65535 bytes).
BOOL GdiComment(HDC dc, UINT size, const BYTE* data);

namespace platform::gdi {
inline constexpr int kWmfPageSide = 2048;
} // namespace platform::gdi
