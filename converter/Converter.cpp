// The Converter component object.

#include "converter/Converter.h"

#include "converter/Base64.h"
#include "converter/BitmapDrawing.h"
#include "converter/ConverterDispatch.h"
#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"
#include "converter/ImageFiles.h"
#include "converter/PrintColorMode.h"
#include "platform/base/FileDescriptor.h"
#include "platform/com/QuietGuard.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace converter {
namespace {

using platform::image::ImageFormat;

// The length comes from SysStringLen, not from a terminating zero, so a name holding an embedded
// zero is passed on whole. Only a null BSTR gives std::nullopt; an empty but non-null one still
// counts as a name, which matters where callers test the optional.
FileName NameOf(BSTR name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    return platform::fs::NativePath(std::u16string_view(name, SysStringLen(name)));
}

// Dc, Bitmap and Dib give a 32-bit handle value its GDI type at the point of use, so the helpers
// called below cannot be given a bitmap where a device context is expected. They take no
// ownership.
HDC Dc(LONG value) {
    return FromI4<HDC>(value);
}
HBITMAP Bitmap(LONG value) {
    return FromI4<HBITMAP>(value);
}
HGLOBAL Dib(LONG value) {
    return FromI4<HGLOBAL>(value);
}

// Saves the DDB made from a DIB against the screen; S_FALSE when no DDB results.
HRESULT ExportThroughDdb(LONG dibHandle, BSTR fileName, ImageFormat format) {
    // The bitmap is needed only for the save, and its owner frees it on every way out. No palette
    // is passed here, unlike in ConvertDIB2DDB.
    OwnedBitmap bitmap(DIBToDDB(Dib(dibHandle), nullptr));
    if (!bitmap) {
        // This return comes before the name is looked at, so a DIB that gives no bitmap answers
        // S_FALSE whatever the name is.
        return S_FALSE;
    }
    return SaveBitmapAs(bitmap.Get(), NameOf(fileName), format);
}

// Up to kBase64FileLimit bytes from the start of the file; false when it cannot be opened
// or is a folder.
bool ReadFileStart(const std::string& path, std::vector<uint8_t>& bytes) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program that another thread starts
    // meanwhile.
    platform::base::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // A folder opens here but is no file to read: it answers as a file that cannot be opened,
    // not as an empty one.
    struct stat status {};
    // Validity is tested first, so fstat is not asked about a failed open. fstat looks at the
    // opened descriptor, not at the path again, so the test and the reads concern the same file.
    // When fstat itself fails, the reading goes ahead.
    if (!fd.Valid() || (::fstat(fd.Get(), &status) == 0 && S_ISDIR(status.st_mode))) {
        return false;
    }
    // The buffer starts at the full limit and is cut to what arrived. With the limit of 4096, a
    // file of 100 bytes ends as 100 bytes, and one of 5000 as its first 4096 with no sign of the
    // rest.
    bytes.resize(kBase64FileLimit);
    size_t got = 0;
    // One read may deliver less than was asked for, so reading goes on behind the bytes already
    // there until the buffer is full or nothing more comes.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        // A signal that interrupts the read before any data came is no end of the file; the same
        // read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file and a negative count an error, and both end the loop alike:
        // the bytes read so far are kept and the answer is true. An error on the very first read
        // therefore looks like an empty file, which EncodeBase64 answers with E_FAIL.
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return true;
}

} // namespace

HRESULT CConverter::ImportBMP(BSTR fileName, LONG* dibHandle) noexcept {
    if (dibHandle == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        const FileName name = NameOf(fileName);
        // A null name never reaches ReadBMPFile. The out value is written in either case, so with
        // S_FALSE the caller finds the converted null handle there and not its old value.
        HGLOBAL dib = name ? ReadBMPFile(*name) : nullptr;
        *dibHandle = ToI4(dib);
        return dib ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::ExportBMP(LONG dibHandle, BSTR fileName) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        const FileName name = NameOf(fileName);
        // The name is tested first, since it may only be dereferenced when present; a null name
        // and a failed write both give S_FALSE.
        return name && WriteBMPFile(*name, Dib(dibHandle)) ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::ImportGIF(BSTR, LONG*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::ExportGIF(LONG, BSTR, BOOL*) noexcept {
    return E_NOTIMPL;
}

// The version, colour map, interlace and grey scale arguments are unnamed and have no influence on
// the file. The DIB becomes a device bitmap first and is saved from there.
HRESULT CConverter::ExportGIFEx(LONG dibHandle, BSTR fileName, USHORT, BOOL, BOOL, BOOL,
                                BOOL* retVal) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        const HRESULT hr = ExportThroughDdb(dibHandle, fileName, ImageFormat::Gif);
        // retVal is optional and follows only clear outcomes: S_OK stores VARIANT_TRUE (-1) and an
        // error code VARIANT_FALSE (0). With S_FALSE it keeps the caller's value, so callers have
        // to look at the HRESULT before they read it.
        if (hr != S_FALSE && retVal != nullptr) {
            *retVal = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return hr;
    });
}

// The picture takes two steps: LoadImageAs decodes the file into a bitmap without a caller's
// context, then DDBToDIB copies that into an uncompressed DIB. Width and height are received only
// because LoadImageAs takes them.
HRESULT CConverter::ImportJPG(BSTR fileName, LONG* dibHandle) noexcept {
    if (dibHandle == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        LONG width = 0;
        LONG height = 0;
        LONG loaded = 0;
        if (LoadImageAs(NameOf(fileName), ImageFormat::Jpeg, nullptr, &width, &height, &loaded) !=
            S_OK) {
            // A load that did not answer S_OK may still have stored a bitmap, so whatever is in
            // loaded gets an owner that frees it. loaded starts at 0, which stands for no bitmap.
            // The caller's dibHandle is not written on this way out.
            OwnedBitmap partly(Bitmap(loaded));
            return S_FALSE;
        }
        // The owner frees the intermediate bitmap once the lambda returns, after the DIB has been
        // made; only the DIB goes to the caller.
        OwnedBitmap bitmap(Bitmap(loaded));
        HGLOBAL dib = DDBToDIB(bitmap.Get(), nullptr, BI_RGB);
        *dibHandle = ToI4(dib);
        return dib ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::ExportJPG(LONG, BSTR, BOOL*) noexcept {
    return E_NOTIMPL;
}

// Success or failure is told by the HRESULT alone: the quality and the BOOL pointer are unnamed,
// so callers cannot expect a value behind that pointer.
HRESULT CConverter::ExportJPGEx(LONG dibHandle, BSTR fileName, LONG, BOOL*) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return ExportThroughDdb(dibHandle, fileName, ImageFormat::Jpeg);
    });
}

HRESULT CConverter::ConvertDDB2DIB(LONG hBitmap, LONG, LONG* dibHandle) noexcept {
    if (dibHandle == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The palette argument of the interface is not used; the conversion runs with a null
        // palette. The result is a new DIB, and the bitmap passed in remains the caller's to
        // delete.
        HGLOBAL dib = DDBToDIB(Bitmap(hBitmap), nullptr, BI_RGB);
        *dibHandle = ToI4(dib);
        return dib ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::ConvertDIB2DDB(LONG dibHandle, LONG, LONG* hBitmap) noexcept {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The colours come from a palette built out of the DIB itself, not from the context
        // argument, which is unnamed. The palette has to live until DIBToDDB has returned, and its
        // owner then deletes it.
        OwnedPalette palette(MakeDIBPalette(Dib(dibHandle)));
        HBITMAP bitmap = DIBToDDB(Dib(dibHandle), palette.Get());
        *hBitmap = ToI4(bitmap);
        return bitmap ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::GetWidth(LONG dibHandle, LONG* dibWidth) noexcept {
    if (dibWidth == nullptr) {
        return E_POINTER;
    }
    // The answer is S_OK whatever DIBWidth returns, so a caller can judge the handle only by the
    // number it gets. GetHeight works the same way.
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        *dibWidth = DIBWidth(Dib(dibHandle));
        return S_OK;
    });
}

HRESULT CConverter::GetHeight(LONG dibHandle, LONG* dibHeight) noexcept {
    if (dibHeight == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        *dibHeight = DIBHeight(Dib(dibHandle));
        return S_OK;
    });
}

HRESULT CConverter::GetColorBitCount(LONG, LONG*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::GetColorCount(LONG, LONG*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::GetPalette(LONG, LONG*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::ConvertFileBMP2GIF(BSTR, BSTR, BOOL, BOOL*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::ConvertFileBMP2GIFEx(BSTR, BSTR, USHORT, BOOL, BOOL, BOOL, BOOL) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::ConvertFileBMP2JPG(BSTR, BSTR, BOOL, BOOL*) noexcept {
    return E_NOTIMPL;
}
HRESULT CConverter::ConvertFileBMP2JPGEx(BSTR, BSTR, LONG, BOOL) noexcept {
    return E_NOTIMPL;
}

HRESULT CConverter::DDB2DIBStretchDIBits(LONG dc, LONG leftTarget, LONG topTarget, LONG rightTarget,
                                         LONG bottomTarget, LONG hBitmap, LONG leftSource,
                                         LONG topSource, LONG rightSource, LONG bottomSource,
                                         LONG lFlag, LONG lRop) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // These rectangles are given by their edges, while the TransparentBlt methods take a
        // position and a size: a target from 10 to 110 is 100 wide and is passed here as 10 and
        // 110, there as 10 and 100. The casts keep all bits of the flag and the raster operation,
        // even where the signed value is negative. The print colour mode is read anew on each
        // call, so a change applies from the next drawing on.
        return StretchThroughDIB(
            Dc(dc), RECT{leftTarget, topTarget, rightTarget, bottomTarget}, Bitmap(hBitmap),
            RECT{leftSource, topSource, rightSource, bottomSource}, static_cast<UINT>(lFlag),
            static_cast<DWORD>(lRop), CurrentPrintColorMode());
    });
}

HRESULT CConverter::GrayDDB(LONG hBitmap, LONG* hBitmapResult) noexcept {
    if (hBitmapResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The grey picture is a handle of its own that the caller has to delete. The out value is
        // written on failure too, together with S_FALSE.
        HBITMAP grey = MakeGreyDDB(Bitmap(hBitmap));
        *hBitmapResult = ToI4(grey);
        return grey ? S_OK : S_FALSE;
    });
}

HRESULT CConverter::TransparentBlt(LONG dcDest, LONG xDest, LONG yDest, LONG dxDest, LONG dyDest,
                                   LONG dcSrc, LONG xSrc, LONG ySrc, LONG dxSrc, LONG dySrc,
                                   ULONG clr) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return MaskComposeBlt(Dc(dcDest), Extent{xDest, yDest, dxDest, dyDest}, Dc(dcSrc),
                              Extent{xSrc, ySrc, dxSrc, dySrc}, clr);
    });
}

HRESULT CConverter::TransparentBltExt(LONG dcDest, LONG dcInfo, LONG xDest, LONG yDest, LONG dxDest,
                                      LONG dyDest, LONG dcSrc, LONG hBitmap, LONG xSrc, LONG ySrc,
                                      LONG dxSrc, LONG dySrc, ULONG clr) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The namespace qualifier is needed: inside the class the plain name finds this method
        // itself, and lookup stops there before it reaches the free function.
        return converter::TransparentBltExt(Dc(dcDest), Dc(dcInfo),
                                            Extent{xDest, yDest, dxDest, dyDest}, Dc(dcSrc),
                                            Bitmap(hBitmap), Extent{xSrc, ySrc, dxSrc, dySrc}, clr);
    });
}

HRESULT CConverter::DDBChangeColor(LONG* hBitmap, LONG dcMem, ULONG clrOld, ULONG clrNew) noexcept {
    // A null pointer answers E_INVALIDARG here, not E_POINTER as in the other methods.
    if (hBitmap == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The handle is only read through the pointer and passed on by value, so the caller's
        // variable holds the same handle afterwards.
        return ChangeDDBColor(Bitmap(*hBitmap), Dc(dcMem), clrOld, clrNew);
    });
}

HRESULT CConverter::EncodeBase64(BSTR fileName, BSTR* encoded) noexcept {
    if (encoded == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        const FileName name = NameOf(fileName);
        std::vector<uint8_t> bytes;
        // A null name, a file that cannot be opened and a folder all count as bad arguments, while
        // a file that opens but yields no bytes is E_FAIL below. Callers can tell the two apart.
        if (!name || !ReadFileStart(*name, bytes)) {
            return E_INVALIDARG;
        }
        if (bytes.empty()) {
            return E_FAIL;
        }
        const std::string text = EncodeBase64Bytes(bytes);
        // Base64 text is plain ASCII, so widening it character by character is already the full
        // conversion to UTF-16.
        const std::u16string wide(text.begin(), text.end());
        // The text is allocated before the out pointer is touched, so every failing way out leaves
        // the caller's value alone. The late-bound path counts on this: it takes an unchanged
        // pointer to mean that there is no new text.
        BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (result == nullptr) {
            return E_OUTOFMEMORY;
        }
        *encoded = result;
        return S_OK;
    });
}

// The out argument receives the decoded text itself; no file is opened or written here, whatever
// the parameter is called.
HRESULT CConverter::DecodeBase64(BSTR encoded, BSTR* fileName) noexcept {
    if (fileName == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The text up to its terminating zero, in its narrow form.
        std::u16string_view wide(encoded ? encoded : u"");
        const std::string text = platform::base::Utf16ToUtf8(wide);
        const auto bytes = DecodeBase64Text(text);
        // Text that cannot be decoded and text that decodes to nothing share the one answer
        // E_FAIL.
        if (!bytes || bytes->empty()) {
            return E_FAIL;
        }
        std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // The result ends before the first zero byte: the bytes 'a', 'b', 0, 'c' give "ab".
        // Without a zero, find returns npos and substr keeps everything. A zero at the very front
        // gives an empty text and still S_OK.
        decoded = decoded.substr(0, decoded.find('\0'));
        // The bytes are taken as ANSI text, not as UTF-8. decoded is only a view into bytes, so
        // bytes must stay alive until this conversion is done.
        const std::u16string result = platform::fs::AnsiFileTextToUtf16(decoded);
        BSTR out = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
        if (out == nullptr) {
            return E_OUTOFMEMORY;
        }
        *fileName = out;
        return S_OK;
    });
}

HRESULT CConverter::LoadGIF(BSTR fileName, LONG dc, LONG* width, LONG* height, ULONG clrTransparent,
                            LONG* hBitmap) noexcept {
    // All out pointers are tested before the file is looked at, so a call that lacks one has no
    // effect on the others. The other loading methods keep the same order.
    if (width == nullptr || height == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return LoadGifPainted(NameOf(fileName), Dc(dc), width, height, clrTransparent, hBitmap);
    });
}

HRESULT CConverter::LoadBMP(BSTR fileName, LONG dc, LONG* width, LONG* height,
                            LONG* hBitmap) noexcept {
    if (width == nullptr || height == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // LoadBMP, LoadJPG and LoadPNG differ only in the format constant, and the result of
        // LoadImageAs is handed through unchanged.
        return LoadImageAs(NameOf(fileName), ImageFormat::Bmp, Dc(dc), width, height, hBitmap);
    });
}

HRESULT CConverter::LoadJPG(BSTR fileName, LONG dc, LONG* width, LONG* height,
                            LONG* hBitmap) noexcept {
    if (width == nullptr || height == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return LoadImageAs(NameOf(fileName), ImageFormat::Jpeg, Dc(dc), width, height, hBitmap);
    });
}

HRESULT CConverter::LoadPNG(BSTR fileName, LONG dc, LONG* width, LONG* height,
                            LONG* hBitmap) noexcept {
    if (width == nullptr || height == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return LoadImageAs(NameOf(fileName), ImageFormat::Png, Dc(dc), width, height, hBitmap);
    });
}

HRESULT CConverter::SaveGIF(LONG hBitmap, BSTR fileName) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The four Save methods take a device bitmap and go straight to SaveBitmapAs; the Export
        // methods for GIF and JPEG start from a DIB and reach the same function after converting
        // it.
        return SaveBitmapAs(Bitmap(hBitmap), NameOf(fileName), ImageFormat::Gif);
    });
}
HRESULT CConverter::SaveBMP(LONG hBitmap, BSTR fileName) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return SaveBitmapAs(Bitmap(hBitmap), NameOf(fileName), ImageFormat::Bmp);
    });
}
HRESULT CConverter::SaveJPG(LONG hBitmap, BSTR fileName) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return SaveBitmapAs(Bitmap(hBitmap), NameOf(fileName), ImageFormat::Jpeg);
    });
}
HRESULT CConverter::SavePNG(LONG hBitmap, BSTR fileName) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return SaveBitmapAs(Bitmap(hBitmap), NameOf(fileName), ImageFormat::Png);
    });
}

// The transparent colour is a pointer here where LoadGIF takes a value, so it needs its own null
// test before the loader gets it.
HRESULT CConverter::LoadGIFExt(BSTR fileName, LONG dc, LONG* width, LONG* height,
                               ULONG* clrTransparent, LONG* hBitmap) noexcept {
    if (width == nullptr || height == nullptr || clrTransparent == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return LoadGifReporting(NameOf(fileName), Dc(dc), width, height, clrTransparent, hBitmap);
    });
}

HRESULT CConverter::DrawAlphaChannel(LONG dc, LONG hBitmap, LONG width, LONG height,
                                     BYTE alphachannel) noexcept {
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        return DrawAlphaBitmap(Dc(dc), Bitmap(hBitmap), width, height, alphachannel);
    });
}

HRESULT CConverter::LoadImage(BSTR fileName, LONG dc, double dRotationAngle, ULONG* clrTransparent,
                              LONG* hBitmap) noexcept {
    if (clrTransparent == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // No format is passed, unlike in the loaders above, and the picture's size is not reported
        // back.
        return LoadImageFile(NameOf(fileName), Dc(dc), dRotationAngle, clrTransparent, hBitmap);
    });
}

// A count of 0 tells clients that no type information exists, which agrees with the E_NOTIMPL of
// GetTypeInfo.
HRESULT CConverter::GetTypeInfoCount(UINT* pctinfo) noexcept {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT CConverter::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept {
    // The out pointer is cleared even though the call fails, so a caller that releases it
    // regardless does not use a stray value.
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CConverter::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                  DISPID* rgDispId) noexcept {
    // The interface id and the locale are ignored: a name has the same dispatch id in every
    // language.
    return DispatchGetIDsOfNames(ConverterDispatchNames(), rgszNames, cNames, rgDispId);
}

HRESULT CConverter::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) noexcept {
    // Null parameters pass this test and are answered by InvokeConverter, also with E_INVALIDARG.
    // The call flags are ignored and the exception record is never filled, so errors reach the
    // caller only as the returned HRESULT.
    if (pDispParams != nullptr && FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(S_OK, [&]() -> HRESULT {
        // The object hands itself over as IImgrin, so a late-bound call runs the same virtual
        // methods, with the same pointer tests, as a direct one.
        return InvokeConverter(*this, dispIdMember, pDispParams, pVarResult, puArgErr);
    });
}

} // namespace converter
