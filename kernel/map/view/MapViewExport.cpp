// The map view's export into picture files: BMP, GIF and JPEG through the graphic converter
// from an off-screen rendering, WMF and EMF recorded from the print path.

#include "kernel/map/view/MapView.h"

#include "common/bstr/ExtPath.h"
#include "platform/com/QuietGuard.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/Metafile.h"
#include "platform/sync/HandleValue.h"

#include <cmath>
#include <cstring>

namespace maps {

namespace {

// A folder passes when a search of "<folder>\*" lists a directory entry (such as ".").
bool FolderExists(const ExtPath& folder) {
    ExtPath pattern = folder;
    pattern.Append(ExtPath(u"*"));
    WIN32_FIND_DATAW entry{};
    // A null pattern falls back to "*", which searches the current directory.
    HANDLE search = FindFirstFileW(pattern.Get() != nullptr ? pattern.Get() : u"*", &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool directory = false;
    // The first entry already came with FindFirstFileW, so it is tested before FindNextFileW
    // overwrites it.
    do {
        directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } while (!directory && FindNextFileW(search, &entry));
    FindClose(search);
    return directory;
}

} // namespace

// The range test relies on the supported formats lying without gaps between gfBITMAP and gfEMF. A
// yes is VARIANT_TRUE, which is -1, so callers compare with VARIANT_FALSE, as Export does, and not
// with TRUE.
HRESULT CMapView::GraphicFormatSupported(EGraficFormat format, BOOL* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = format >= gfBITMAP && format <= gfEMF ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Answers S_OK for a written picture and S_FALSE when the writing failed. S_FALSE passes
// SUCCEEDED, so a caller has to compare the code or read pVal, which may be null here. An
// unsupported format returns before pVal is touched.
HRESULT CMapView::Export(BSTR fileName, EGraficFormat format, BOOL* pVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        BOOL supported = VARIANT_FALSE;
        const HRESULT asked = GraphicFormatSupported(format, &supported);
        if (FAILED(asked)) {
            return asked;
        }
        if (supported == VARIANT_FALSE) {
            return E_NOTIMPL;
        }
        if (pVal != nullptr) {
            *pVal = VARIANT_FALSE;
        }
        ExtPath path(fileName);
        path.NormalizeSlashes();
        path.Trim();
        // The string tests come first, so the disk is searched only for a path that has a file
        // name.
        if (path.Length() == 0 || path.GetFileName(true).Length() == 0 ||
            !FolderExists(path.GetDirectory())) {
            return E_INVALIDARG;
        }
        bool written = false;
        switch (format) {
        case gfWMF:
            written = ExportMetafile(path, false);
            break;
        case gfEMF:
            written = ExportMetafile(path, true);
            break;
        // Only raster formats arrive here, as unsupported values were refused above.
        default:
            written = ExportRaster(path, format);
            break;
        }
        if (!written) {
            return S_FALSE;
        }
        if (pVal != nullptr) {
            *pVal = VARIANT_TRUE;
        }
        return S_OK;
    });
}

bool CMapView::ExportRaster(const ExtBSTR& path, EGraficFormat format) {
    RECT extent{};
    get_PixelRect(&extent);
    if (extent.right <= extent.left || extent.bottom <= extent.top) {
        return false;
    }
    GdiBitmap bitmap;
    HWND window = OwnerWindow();
    // The bitmap is created from the owner window's device context, so a raster export needs a
    // live window. ExportMetafile can do without one.
    HWND owner = IsWindow(window) ? window : nullptr;
    if (owner == nullptr) {
        return false;
    }
    HDC windowDC = GetDC(owner);
    const bool created = windowDC != nullptr && bitmap.Create(windowDC, extent, false, true);
    // The window's context serves only to create the bitmap and goes back before the drawing, on
    // the failure path too.
    if (windowDC != nullptr) {
        ReleaseDC(owner, windowDC);
    }
    if (!created || bitmap.Bitmap() == nullptr) {
        return false;
    }
    Print(LongFromHandle(bitmap.DC()), extent);
    ConverterClient converter;
    try {
        switch (format) {
        case gfGIF:
            return converter.SaveGIF(bitmap.Bitmap(), path);
        case gfJPEG:
            return converter.SaveJPG(bitmap.Bitmap(), path);
        default:
            return converter.SaveBMP(bitmap.Bitmap(), path);
        }
    } catch (...) {
        return false;
    }
}

// Turns pixels into the hundredths of a millimetre that CreateEnhMetaFileW expects of a frame.
// With a device 500 mm and 2000 pixels wide, x is 100 * 500 / 2000 = 25, so a right edge at pixel
// 800 becomes 20000, or 200 mm. A resolution of zero gives zero instead of a division by zero.
RECT CMapView::MetafileFrame(const RECT& extent, int horzSize, int horzRes, int vertSize,
                             int vertRes) {
    const double x = horzRes > 0 ? 100.0 * horzSize / horzRes : 0.0;
    const double y = vertRes > 0 ? 100.0 * vertSize / vertRes : 0.0;
    return RECT{static_cast<LONG>(std::lround(extent.left * x)),
                static_cast<LONG>(std::lround(extent.top * y)),
                static_cast<LONG>(std::lround(extent.right * x)),
                static_cast<LONG>(std::lround(extent.bottom * y))};
}

bool CMapView::ExportMetafile(const ExtBSTR& path, bool enhanced) {
    RECT extent{};
    get_PixelRect(&extent);
    HDC metafile = nullptr;
    if (enhanced) {
        HWND window = OwnerWindow();
        HWND owner = IsWindow(window) ? window : nullptr;
        // With a null owner GetDC returns the context of the whole screen, which then supplies the
        // measurements.
        HDC windowDC = GetDC(owner);
        // The memory context keeps the device's size and resolution available once the window's
        // context has been released.
        HDC memory = CreateCompatibleDC(windowDC);
        if (windowDC != nullptr) {
            ReleaseDC(owner, windowDC);
        }
        const RECT frame =
            MetafileFrame(extent, GetDeviceCaps(memory, HORZSIZE), GetDeviceCaps(memory, HORZRES),
                          GetDeviceCaps(memory, VERTSIZE), GetDeviceCaps(memory, VERTRES));
        if (memory != nullptr) {
            DeleteDC(memory);
        }
        metafile = CreateEnhMetaFileW(nullptr, path.Get(), &frame, path.Get());
    } else {
        // The WMF call takes no reference device and no frame, so the measuring above is for EMF
        // alone.
        metafile = CreateMetaFileW(path.Get());
    }
    if (metafile == nullptr) {
        return false;
    }
    // The comment holds the path's narrow (UTF-8) copy, without a terminating zero.
    ExtBSTR narrow(path);
    const char* text = narrow.ToNarrow();
    const bool commented = GdiComment(metafile, static_cast<UINT>(std::strlen(text)),
                                      reinterpret_cast<const BYTE*>(text)) != FALSE;
    // The comment is recorded ahead of the drawing. If it is refused nothing is drawn, and the
    // export counts as failed.
    if (commented) {
        Print(LongFromHandle(metafile), extent);
    }
    // The recording is closed even after a refused comment, since closing is what ends the
    // metafile's device context.
    if (enhanced) {
        HENHMETAFILE closed = CloseEnhMetaFile(metafile);
        if (closed == nullptr) {
            return false;
        }
        // For a metafile recorded to disk this frees the handle only; the file stays.
        DeleteEnhMetaFile(closed);
    } else {
        HMETAFILE closed = CloseMetaFile(metafile);
        if (closed == nullptr) {
            return false;
        }
        DeleteMetaFile(closed);
    }
    return commented;
}

} // namespace maps
