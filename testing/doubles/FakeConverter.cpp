/*
 * Serves two in-process COM classes whose objects hold no state of their own: the call log, the
 * creation count and the print colour mode are globals behind one mutex. Constructing a
 * FakeConverterRegistration resets these globals and then registers the class factories; its
 * destructor revokes them. A drawing, loading or saving call is first logged through Record and
 * then does its GDI work without the lock. Loading goes through LoadPicture, and both transparent
 * copies share CopyTransparent. Tests read the results back through the registration's accessors.
 */
#include "testing/doubles/FakeConverter.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/fs/NativePath.h"
#include "platform/gdi/Gdi.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <mutex>

namespace fixtures {
namespace {

// Not recursive: code that holds it must not call Record or a registration accessor, since each of
// these takes it again.
std::mutex g_lock;
std::vector<ConverterCall> g_calls; // guarded by g_lock
int g_created = 0;                  // guarded by g_lock
// Shared by all FakePrintColorMode objects, so a mode put through one is read through another. The
// registration's constructor overwrites this starting value.
LONG g_printColorMode = 2;          // guarded by g_lock

// Takes the lock only for the append, so the drawing that follows in the callers runs outside it.
// Callers log before they check arguments or load anything, so a call that then fails is still in
// the log.
void Record(const char* method, std::vector<LONG> arguments) {
    const std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back({method, std::move(arguments)});
}

// Copies the source rectangle stretched into the target rectangle (nearest pixel), leaving out
// pixels of the transparent colour.
void CopyTransparent(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY,
                     int srcWidth, int srcHeight, COLORREF transparent) {
    // An empty or negative extent draws nothing, so mirrored copies are not supported. The check
    // also keeps the divisions below from dividing by zero.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return;
    }
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Integer division rounds down to the source pixel: with srcWidth 2 and width 4, i =
            // 0, 1, 2, 3 reads source columns 0, 0, 1, 1. Multiplying before dividing matters, as
            // srcWidth / width alone would be 0 here.
            const COLORREF c =
                GetPixel(source, srcX + i * srcWidth / width, srcY + j * srcHeight / height);
            // GetPixel gives CLR_INVALID for a point outside the source's clipping region; such
            // points leave the target as it was. The colour test is exact, so a near match to the
            // transparent colour is copied.
            if (c != CLR_INVALID && c != transparent) {
                SetPixel(dest, x + i, y + j, c);
            }
        }
    }
}

// A picture file decoded by the imaging kit (turned by degrees when not 0) as a 32-bit DIB
// section, as the converter's loading hands it over.
HRESULT LoadPicture(BSTR fileName, platform::image::ImageFormat format, double degrees, LONG* width,
                    LONG* height, LONG* hBitmap) {
    // All three outputs are required, even by callers that have no use for the size. They are
    // written only on success, so a failed load leaves the caller's variables unchanged.
    if (fileName == nullptr || width == nullptr || height == nullptr || hBitmap == nullptr) {
        return E_POINTER;
    }
    platform::image::Image picture;
    if (!picture.Load(platform::fs::NativePath(std::u16string_view(fileName)), format)) {
        return E_FAIL;
    }
    // Rotation comes before the size is read below, so the DIB and the reported width and height
    // are those of the turned picture.
    if (degrees != 0) {
        picture.Rotate(static_cast<float>(degrees));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.Width();
    // A negative height makes the DIB top-down, so the pixels can be copied in one run with the
    // first row at the top. At 32 bits a pixel the rows need no padding, which that single copy
    // relies on.
    info.bmiHeader.biHeight = -picture.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The section owns the memory behind bits, which stays valid as long as the bitmap does. On
    // success the bitmap goes to the caller, and nothing here deletes it.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(picture.Pixels().begin(), picture.Pixels().end(), static_cast<uint32_t*>(bits));
    *width = picture.Width();
    *height = picture.Height();
    *hBitmap = ToI4(bitmap);
    return S_OK;
}

// Members that only answer E_NOTIMPL leave no entry in the call log. That includes the IDispatch
// members, so clients have to call through the interface itself and not by late binding.
class FakeConverter final : public ComObject<FakeConverter, IImgrin> {
public:
    FakeConverter() {
        // The count goes up with each object and never down on release, so it tells how many were
        // created since the last registration, not how many are alive.
        const std::lock_guard<std::mutex> guard(g_lock);
        ++g_created;
    }

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT ImportBMP(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT ExportBMP(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT ImportGIF(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT ExportGIF(LONG, BSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT ExportGIFEx(LONG, BSTR, USHORT, BOOL, BOOL, BOOL, BOOL*) override { return E_NOTIMPL; }
    HRESULT ImportJPG(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT ExportJPG(LONG, BSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT ExportJPGEx(LONG, BSTR, LONG, BOOL*) override { return E_NOTIMPL; }
    HRESULT ConvertDDB2DIB(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT ConvertDIB2DDB(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetWidth(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetHeight(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetColorBitCount(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetColorCount(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT GetPalette(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT ConvertFileBMP2GIF(BSTR, BSTR, BOOL, BOOL*) override { return E_NOTIMPL; }
    HRESULT ConvertFileBMP2GIFEx(BSTR, BSTR, USHORT, BOOL, BOOL, BOOL, BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT ConvertFileBMP2JPG(BSTR, BSTR, BOOL, BOOL*) override { return E_NOTIMPL; }
    HRESULT ConvertFileBMP2JPGEx(BSTR, BSTR, LONG, BOOL) override { return E_NOTIMPL; }
    HRESULT DDB2DIBStretchDIBits(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG,
                                 LONG) override {
        return E_NOTIMPL;
    }
    HRESULT GrayDDB(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT TransparentBlt(LONG dcDest, LONG xDest, LONG yDest, LONG dxDest, LONG dyDest,
                           LONG dcSrc, LONG xSrc, LONG ySrc, LONG dxSrc, LONG dySrc,
                           ULONG clr) override {
        // The log holds LONG values only, so the colour is cast: a ULONG of 0xFFFFFFFF appears as
        // -1.
        Record("TransparentBlt", {dcDest, xDest, yDest, dxDest, dyDest, dcSrc, xSrc, ySrc, dxSrc,
                                  dySrc, static_cast<LONG>(clr)});
        CopyTransparent(FromI4<HDC>(dcDest), xDest, yDest, dxDest, dyDest, FromI4<HDC>(dcSrc), xSrc,
                        ySrc, dxSrc, dySrc, clr);
        return S_OK;
    }
    HRESULT TransparentBltExt(LONG dcDest, LONG dcInfo, LONG xDest, LONG yDest, LONG dxDest,
                              LONG dyDest, LONG dcSrc, LONG hBitmap, LONG xSrc, LONG ySrc,
                              LONG dxSrc, LONG dySrc, ULONG clr) override {
        // dcInfo and dcSrc are only logged; the pixels come from hBitmap.
        Record("TransparentBltExt", {dcDest, dcInfo, xDest, yDest, dxDest, dyDest, dcSrc, hBitmap,
                                     xSrc, ySrc, dxSrc, dySrc, static_cast<LONG>(clr)});
        // The converter selects the bitmap into a context of its own.
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, FromI4<HBITMAP>(hBitmap));
        CopyTransparent(FromI4<HDC>(dcDest), xDest, yDest, dxDest, dyDest, source, xSrc, ySrc,
                        dxSrc, dySrc, clr);
        // The bitmap belongs to the caller, so it is selected out again before the context is
        // deleted and is free to be selected elsewhere.
        SelectObject(source, old);
        DeleteDC(source);
        return S_OK;
    }
    HRESULT DDBChangeColor(LONG*, LONG, ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT EncodeBase64(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT DecodeBase64(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT LoadGIF(BSTR, LONG, LONG*, LONG*, ULONG, LONG*) override { return E_NOTIMPL; }
    HRESULT LoadBMP(BSTR fileName, LONG dc, LONG* width, LONG* height, LONG* hBitmap) override {
        // The context is logged but plays no part in the loading; the same holds for the other
        // load methods.
        Record("LoadBMP", {dc});
        return LoadPicture(fileName, platform::image::ImageFormat::Unknown, 0, width, height,
                           hBitmap);
    }
    HRESULT LoadJPG(BSTR fileName, LONG dc, LONG* width, LONG* height, LONG* hBitmap) override {
        Record("LoadJPG", {dc});
        return LoadPicture(fileName, platform::image::ImageFormat::Jpeg, 0, width, height, hBitmap);
    }
    HRESULT LoadPNG(BSTR, LONG, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    // The file name is neither used nor logged, so a test can check only which bitmap handle was
    // passed.
    HRESULT SaveGIF(LONG hBitmap, BSTR) override {
        Record("SaveGIF", {hBitmap});
        return S_OK;
    }
    HRESULT SaveBMP(LONG hBitmap, BSTR) override {
        Record("SaveBMP", {hBitmap});
        return S_OK;
    }
    HRESULT SaveJPG(LONG hBitmap, BSTR) override {
        Record("SaveJPG", {hBitmap});
        return S_OK;
    }
    HRESULT SavePNG(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT LoadGIFExt(BSTR fileName, LONG dc, LONG* width, LONG* height, ULONG* clr,
                       LONG* hBitmap) override {
        // The colour is logged as it comes in, or as -1 for a null pointer, and is not written
        // back.
        Record("LoadGIFExt", {dc, clr != nullptr ? static_cast<LONG>(*clr) : -1});
        return LoadPicture(fileName, platform::image::ImageFormat::Gif, 0, width, height, hBitmap);
    }
    HRESULT DrawAlphaChannel(LONG dc, LONG hBitmap, LONG width, LONG height, BYTE alpha) override {
        Record("DrawAlphaChannel", {dc, hBitmap, width, height, alpha});
        // The bitmap may be selected into its holder's context: its pixels are read as a DIB.
        HDC target = FromI4<HDC>(dc);
        if (width <= 0 || height <= 0) {
            return S_OK;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // One value per pixel without row padding, matching the 32-bit format, so pixel (x, y) is
        // at y * width + x.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        // If the bitmap's pixels can't be read, nothing is drawn, yet the call still answers S_OK
        // and stays in the log.
        if (!GetDIBits(target, FromI4<HBITMAP>(hBitmap), 0, static_cast<UINT>(height),
                       pixels.data(), &info, DIB_RGB_COLORS)) {
            return S_OK;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                const COLORREF d = GetPixel(target, x, y);
                if (d == CLR_INVALID) {
                    continue;
                }
                // Weighted mean of one channel: alpha 255 gives the bitmap's value, 0 keeps the
                // target's. With alpha 128, a = 200 and b = 100 it is (25600 + 12700) / 255 = 150.
                auto mix = [alpha](uint32_t a, BYTE b) {
                    return static_cast<BYTE>(((a & 0xFF) * alpha + b * (255 - alpha)) / 255);
                };
                // A DIB pixel has red in bits 16 to 23 and blue in the lowest byte, while a
                // COLORREF has them the other way round, so the channels are taken apart and put
                // together again with RGB.
                SetPixel(target, x, y,
                         RGB(mix(p >> 16, GetRValue(d)), mix(p >> 8, GetGValue(d)),
                             mix(p, GetBValue(d))));
            }
        }
        return S_OK;
    }
    HRESULT LoadImage(BSTR fileName, LONG dc, double angle, ULONG* clr, LONG* hBitmap) override {
        // The logged angle loses its fraction, so 12.7 appears as 12, while LoadPicture gets the
        // full value.
        Record("LoadImage",
               {dc, static_cast<LONG>(angle), clr != nullptr ? static_cast<LONG>(*clr) : -1});
        // This method has no size outputs, but LoadPicture refuses null pointers, so the size goes
        // into locals that are dropped.
        LONG width = 0;
        LONG height = 0;
        return LoadPicture(fileName, platform::image::ImageFormat::Unknown, angle, &width, &height,
                           hBitmap);
    }
};

// Its calls are not logged; tests see their effect through the shared mode.
class FakePrintColorMode final : public ComObject<FakePrintColorMode, IPrintColorMode> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT put_PrintColorMode(LONG newVal) override {
        const std::lock_guard<std::mutex> guard(g_lock);
        // Putting the mode that is already set answers S_FALSE, which still passes SUCCEEDED; a
        // caller must compare with S_OK to learn of a change. Any value is accepted.
        if (newVal == g_printColorMode) {
            return S_FALSE;
        }
        g_printColorMode = newVal;
        return S_OK;
    }
    HRESULT get_PrintColorMode(LONG* pVal) override {
        if (!pVal) {
            return E_INVALIDARG;
        }
        const std::lock_guard<std::mutex> guard(g_lock);
        *pVal = g_printColorMode;
        return S_OK;
    }
};

// COM keeps its own reference to the factory until the cookie is revoked, so the local pointer may
// go at return. REGCLS_MULTIPLEUSE lets the one registration serve any number of creations.
DWORD Register(REFCLSID clsid, CreateInstanceFn create) {
    ComPtr<ClassFactory> factory = MakeComObject<ClassFactory>(create);
    DWORD cookie = 0;
    CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                          &cookie);
    return cookie;
}

} // namespace

FakeConverterRegistration::FakeConverterRegistration(bool converterAvailable, LONG printColorMode) {
    {
        // The reset comes before the registration, so objects created through the new factories
        // are counted from 0. As the globals are shared, a second registration also wipes what an
        // earlier one had gathered.
        const std::lock_guard<std::mutex> guard(g_lock);
        g_calls.clear();
        g_created = 0;
        g_printColorMode = printColorMode;
    }
    if (converterAvailable) {
        m_converterCookie = Register(CLSID_Converter, &CreateComInstance<FakeConverter>);
    }
    m_modeCookie = Register(CLSID_PrintColorMode, &CreateComInstance<FakePrintColorMode>);
}

FakeConverterRegistration::~FakeConverterRegistration() {
    // The cookie is still 0 when the converter was left out, and then there is nothing to revoke.
    if (m_converterCookie) {
        CoRevokeClassObject(m_converterCookie);
    }
    CoRevokeClassObject(m_modeCookie);
}

std::vector<ConverterCall> FakeConverterRegistration::Calls() const {
    // Returns a copy made under the lock, so the caller can walk through it while further calls
    // are logged.
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_calls;
}

void FakeConverterRegistration::ClearCalls() {
    // Empties the log only; the creation count and the print colour mode stay.
    const std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
}

int FakeConverterRegistration::ConvertersCreated() const {
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_created;
}

void FakeConverterRegistration::SetPrintColorMode(LONG mode) {
    // Sets the mode directly, without the S_FALSE answer that put_PrintColorMode gives for an
    // unchanged value.
    const std::lock_guard<std::mutex> guard(g_lock);
    g_printColorMode = mode;
}

} // namespace fixtures
