// The map view's printing: drawing into printers, metafiles and memory contexts, in stripes
// through off-screen bitmaps or as a copy of the window's picture, and the scopes that switch
// the view and its renderer into print mode and back.

#include "kernel/map/view/MapView.h"

#include "common/log/LogClient.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/DeviceBitmapOutput.h"
#include "platform/com/QuietGuard.h"
#include "platform/sync/HandleValue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace maps {

namespace {

constexpr const char* kChannel = "CVN.KE";
constexpr int32_t kStripeLogLevel = 300;
// The drawing description's aspect that asks for the content.
constexpr DWORD kContentAspect = 1;
// Raised by a scope whose renderer set-up failed; the print routine turns it into S_FALSE.
constexpr int kScopeFailed = 1;

int32_t RoundAway(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// The extents of a rectangle, saturated to 32 bits: the view's pixel rectangle before any
// window (INT_MAX to INT_MIN) is inverted by the whole range, and stays negative.
int32_t Width(const RECT& r) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{r.right} - r.left, INT32_MIN, INT32_MAX));
}

int32_t Height(const RECT& r) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{r.bottom} - r.top, INT32_MIN, INT32_MAX));
}

// The device resolution against the screen's, uncapped.
double RawDeviceScale(HDC dc) {
    HDC screen = GetDC(nullptr);
    const int screenResolution = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return screenResolution > 0
               ? static_cast<double>(GetDeviceCaps(dc, LOGPIXELSY)) / screenResolution
               : 1.0;
}

double ExtraScale(CMapView& view) {
    double extra = 1.0;
    static_cast<IMapView4*>(static_cast<IMapViewCursor*>(&view))->get_ExtraScaleFactor(&extra);
    return extra;
}

} // namespace

// The whole print job: the target's state, the band scale, the printer's scale correction, the
// view's rectangles and display mode are put back whatever happens inside. The correction is
// reset here and not only when the renderer's set-up is undone: a printer print that fails
// before its renderer is set up (a stripe bitmap the printer refuses) would otherwise leave it
// in force, and the scale correction the view answers on screen would be wrong until the next
// print that succeeds.
class PrintDCScope {
public:
    PrintDCScope(CMapView& view, HDC target, const RECT& bounds, double deviceScale)
        : m_view(view), m_target(target) {
        SaveDC(target);
        view.m_stripeCount = 1;
        view.m_stripeIndex = 0;
        m_bandScale = view.m_bandScale;
        view.m_bandScale = deviceScale;
        m_pixelRect = view.m_pixelRect;
        view.get_LogicalRect(&m_logicalRect);
        view.m_display = false;
        view.m_beginPaintPending = true;
        IntersectClipRect(target, bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    ~PrintDCScope() {
        try {
            m_view.m_bandScale = m_bandScale;
            SelectClipRgn(m_target, nullptr);
            m_view.m_display = true;
            HWND window = m_view.OwnerWindow();
            HDC windowDC = GetDC(IsWindow(window) ? window : nullptr);
            const int resolution = windowDC != nullptr ? GetDeviceCaps(windowDC, LOGPIXELSX) : 0;
            m_view.m_resolution = resolution > 0 ? resolution : 96;
            m_view.put_PixelRect(m_pixelRect, navNEWDC);
            m_view.m_pixelRect = m_pixelRect;
            if (m_logicalRect.left <= m_logicalRect.right &&
                m_logicalRect.bottom <= m_logicalRect.top) {
                m_view.ApplySection(m_logicalRect, navCHANGE);
            }
            if (windowDC != nullptr) {
                ReleaseDC(IsWindow(window) ? window : nullptr, windowDC);
            }
        } catch (...) {
            // The rest is restored below all the same.
        }
        m_view.m_printerScaleCorrection = 1.0;
        m_view.m_stripeCount = 1;
        m_view.m_stripeIndex = 0;
        RestoreDC(m_target, -1);
    }
    PrintDCScope(const PrintDCScope&) = delete;
    PrintDCScope& operator=(const PrintDCScope&) = delete;

private:
    CMapView& m_view;
    HDC m_target;
    double m_bandScale = 1.0;
    RECT m_logicalRect = kNoSection;
    RECT m_pixelRect{};
};

// The renderer set up for the device-context engine drawing a page stripe by stripe, every
// stripe at the scale of the reference rectangle, in print mode and without the display step.
// A renderer that cannot serve the pass (no map, a map it refused) fails the print.
class PrintRenderScope {
public:
    PrintRenderScope(CMapView& view, HDC dc, HDC dcInfo, const RECT& stripe, const RECT& reference,
                     bool keep, CDeviceBitmapOutput& output)
        : m_view(view) {
        CMapViewRenderer& renderer = view.m_renderer;
        CRenderConfiguration* config = renderer.GetRenderConfiguration();
        m_savedExtraScale = config != nullptr ? config->GetOutputScale() : 1.0;
        const double extra = output.GetDeviceScale(dcInfo) * ExtraScale(view);
        if (!renderer.PrepareRender(dc, dcInfo, stripe, 0, extra, keep)) {
            throw kScopeFailed;
        }
        m_prepared = true;
        if (config != nullptr) {
            config->SetOutputScale(extra);
        }
        RECT logical{};
        if (SUCCEEDED(view.get_TrueLogicalRect(&logical)) && Height(reference) > 0 &&
            Width(reference) > 0) {
            const double vertical =
                (static_cast<double>(logical.top) - logical.bottom) / Height(reference);
            const double horizontal =
                (static_cast<double>(logical.right) - logical.left) / Width(reference);
            const double scale = std::min(vertical, horizontal) / CMapViewRenderer::kScaleDivisor;
            renderer.Renderer().SetScaleFactor(scale);
            if (config != nullptr) {
                config->SetViewport(false, stripe, scale);
            }
        }
        if (config != nullptr) {
            config->SetPrinting(true);
        }
        renderer.Renderer().SetDisplayStep(false);
        view.m_printEngineColorMode =
            view.m_printColorMode == cmAutomatic ? cmColored : view.m_printColorMode;
        output.SetColourMode(view.m_printEngineColorMode);
    }
    ~PrintRenderScope() {
        if (m_prepared) {
            m_view.m_renderer.Renderer().SetDisplayStep(true);
        }
        m_view.m_printerScaleCorrection = 1.0;
        if (CRenderConfiguration* config = m_view.m_renderer.GetRenderConfiguration()) {
            config->SetPrinting(false);
            config->SetOutputScale(m_savedExtraScale);
        }
    }
    PrintRenderScope(const PrintRenderScope&) = delete;
    PrintRenderScope& operator=(const PrintRenderScope&) = delete;

private:
    CMapView& m_view;
    double m_savedExtraScale = 1.0;
    bool m_prepared = false;
};

// The renderer set up for the raster engine drawing a metafile's picture in one pass, in raster
// print mode, into the metafile's own device context: the engine takes that context as its
// external one, so that each of its drawing calls lands on the metafile between what the layer
// views draw there themselves. A renderer that cannot serve the pass fails the print.
class RasterPrintScope {
public:
    RasterPrintScope(CMapView& view, HDC dc, const RECT& pixelRect, CDeviceBitmapOutput& output)
        : m_view(view) {
        CMapViewRenderer& renderer = view.m_renderer;
        CRenderConfiguration* config = renderer.GetRenderConfiguration();
        m_savedExtraScale = config != nullptr ? config->GetOutputScale() : 1.0;
        if (config != nullptr) {
            config->SetOutputScale(output.GetDeviceScale(dc) * ExtraScale(view));
            config->SetFixedLevelOutput(true);
        }
        if (!renderer.PrepareRender(dc, dc, pixelRect, 1, 0.0, false)) {
            // No destructor runs for a scope that was never built: undo here.
            if (config != nullptr) {
                config->SetFixedLevelOutput(false);
                config->SetOutputScale(m_savedExtraScale);
            }
            throw kScopeFailed;
        }
        if (CGraphicEngineManager* engines = renderer.GetEngineManager()) {
            engines->SetExternalDC(dc);
            m_external = true;
        }
        if (config != nullptr) {
            config->SetViewport(false, pixelRect, renderer.Renderer().GetScaleFactor());
        }
    }
    ~RasterPrintScope() {
        if (CRenderConfiguration* config = m_view.m_renderer.GetRenderConfiguration()) {
            config->SetFixedLevelOutput(false);
            config->SetOutputScale(m_savedExtraScale);
        }
        // The target outlives the print only in the caller's hands: the next paint must not
        // draw into it.
        if (m_external) {
            if (CGraphicEngineManager* engines = m_view.m_renderer.GetEngineManager()) {
                engines->ReleaseExternalDC();
            }
        }
    }
    RasterPrintScope(const RasterPrintScope&) = delete;
    RasterPrintScope& operator=(const RasterPrintScope&) = delete;

private:
    CMapView& m_view;
    double m_savedExtraScale = 1.0;
    bool m_external = false;
};

HRESULT CMapView::Draw(DWORD aspect, HDC dc, const RECT& bounds) {
    if (aspect != kContentAspect) {
        return S_OK;
    }
    return OnDraw(dc, bounds);
}

void CMapView::HalveStripe(const RECT& page, RECT& stripe, int32_t& stripeCount) {
    stripeCount *= 2;
    stripe.top = stripe.bottom - Height(page) / stripeCount;
}

void CMapView::PrepareForDevice(HDC dc, const RECT& stored, const RECT& transformRect) {
    const int resolution = GetDeviceCaps(dc, LOGPIXELSX);
    m_resolution = resolution > 0 ? resolution : 96;
    put_PixelRect(transformRect, navNEWDC);
    m_pixelRect = stored;
}

bool CMapView::PaintDirect(HDC dc, HDC dcInfo) {
    FireBeginPaint(LongFromHandle(dc), LongFromHandle(dcInfo));
    NotifyInteractorsPaint(LongFromHandle(dc), LongFromHandle(dcInfo),
                           static_cast<EPaintMode>(pmPRINT | pmBEGINBITMAP));
    const HRESULT loop = PaintLayers(LongFromHandle(dc), LongFromHandle(dcInfo), true, true);
    NotifyInteractorsPaint(LongFromHandle(dc), LongFromHandle(dcInfo),
                           static_cast<EPaintMode>(pmPRINT | pmPREBITMAP));
    NotifyInteractorsPaint(LongFromHandle(dc), LongFromHandle(dcInfo),
                           static_cast<EPaintMode>(pmPRINT | pmPOSTBITMAP));
    FireEndPaint(LongFromHandle(dc), LongFromHandle(dcInfo), loop == S_FALSE);
    return loop == S_OK;
}

HRESULT CMapView::PrintForeign(HDC dc, const RECT& bounds) {
    RECT screenRect{};
    get_PixelRect(&screenRect);
    if (m_drawing.drawPending || m_drawing.foreignDraw) {
        return E_ABORT;
    }
    m_drawing.drawPending = true;
    CDeviceBitmapOutput output;
    const bool printer = output.IsPrinter(dc);
    const bool metafile = output.IsMetafile(dc);
    if (!printer || m_printMode != pmCOPYFROMCACHE) {
        put_MessageBreak();
    }
    CSyncLock lock(m_viewMutex);
    lock.Lock();
    m_drawing.foreignDraw = true;
    m_drawing.drawPending = false;
    // The print draws on the engine surface: a base picture held there goes to the back buffer
    // first, before the print's scopes take the renderer's lock.
    KeepBasePicture();
    // A print that fails inside answers S_FALSE as one that did not finish.
    const HRESULT result = com::QuietGuarded(E_FAIL, [&] {
        const PrintDCScope scope(*this, dc, bounds, output.GetDeviceScale(dc));
        const int32_t band = m_stripeTransparent ? RoundAway(kCopyrightBand * m_bandScale) : 0;
        RECT mapRect = bounds;
        mapRect.bottom -= band;
        bool printed = false;
        if (metafile) {
            PrepareForDevice(dc, mapRect, bounds);
            const RasterPrintScope raster(*this, dc, mapRect, output);
            // The raster engine draws into the metafile itself, in turn with the layers.
            printed = PaintDirect(dc, dc);
        } else if (printer && m_printMode == pmCOPYFROMCACHE) {
            printed = CopyFromCache(dc, bounds);
        } else {
            printed = PrintInStripes(dc, bounds, mapRect, screenRect, band, printer);
        }
        return printed ? S_OK : S_FALSE;
    });
    m_drawing.foreignDraw = false;
    return FAILED(result) ? S_FALSE : result;
}

bool CMapView::CopyFromCache(HDC dc, const RECT& bounds) {
    const int32_t bw = m_composedBuffer.GetBitmapWidth();
    const int32_t bh = m_composedBuffer.GetBitmapHeight();
    const int32_t w = Width(bounds);
    const int32_t h = Height(bounds);
    if (bh < 1 || h < 1 || bw < 1 || w < 1) {
        return false;
    }
    RECT destination{};
    if (static_cast<double>(bw) / bh > static_cast<double>(w) / h) {
        const int32_t cy = (bounds.top + bounds.bottom) / 2;
        const auto d = static_cast<int32_t>(static_cast<int64_t>(bh) * w / (2 * int64_t{bw}));
        destination = RECT{bounds.left, cy - d, bounds.right, cy + d};
    } else {
        const int32_t cx = (bounds.left + bounds.right) / 2;
        const auto d = static_cast<int32_t>(static_cast<int64_t>(bw) * h / (2 * int64_t{bh}));
        destination = RECT{cx - d, bounds.top, cx + d, bounds.bottom};
    }
    CDeviceBitmapOutput output;
    output.SetColourMode(m_printColorMode);
    return output.DrawBitmap(dc, destination, m_composedBuffer.Bitmap(), RECT{0, 0, bw, bh}) == 0;
}

bool CMapView::PrintInStripes(HDC dc, const RECT& bounds, const RECT& mapRect,
                              const RECT& screenRect, int32_t band, bool printer) {
    RECT page = bounds;
    if (printer) {
        const double raw = RawDeviceScale(dc);
        const double capped = std::min(raw, CDeviceBitmapOutput::kMaxPrinterScale);
        m_printerScaleCorrection = raw > 0.0 ? capped / raw : 1.0;
        const double f = m_printerScaleCorrection;
        const int32_t dx = RoundAway((f - 1.0) * Width(page) / 2.0);
        const int32_t dy = RoundAway((f - 1.0) * Height(page) / 2.0);
        page = RECT{page.left - dx, page.top - dy, page.right + dx, page.bottom + dy};
        band = RoundAway(band * f);
    }
    const int32_t w = Width(page);
    const int32_t h = Height(page);
    if (w < 1 || h < 1) {
        return false;
    }
    const RECT pageRect{0, 0, w, h};
    PrepareForDevice(dc, mapRect, pageRect);
    RECT stripe = pageRect;
    const RECT mapPart{0, 0, w, h - band};
    auto area = [](const RECT& r) { return int64_t{Width(r)} * Height(r); };
    // Halving ends at stripes of one row, whatever the limits say.
    while (area(stripe) > m_maxBannerPixels && Height(stripe) > 1) {
        HalveStripe(pageRect, stripe, m_stripeCount);
    }
    GdiBitmap bitmap;
    HWND window = OwnerWindow();
    HWND owner = IsWindow(window) ? window : nullptr;
    for (;;) {
        // A printer's own limits decide which stripe bitmaps it takes.
        HDC reference = printer ? dc : GetDC(owner);
        const bool created = bitmap.Create(reference, stripe, false, true);
        if (!printer && reference != nullptr) {
            ReleaseDC(owner, reference);
        }
        if (created && bitmap.DC() != nullptr) {
            break;
        }
        if (area(stripe) < m_checkedBannerPixels || Height(stripe) <= 1) {
            return false;
        }
        HalveStripe(pageRect, stripe, m_stripeCount);
    }
    CDeviceBitmapOutput output;
    const PrintRenderScope render(*this, bitmap.DC(), dc, mapPart, screenRect, printer, output);
    RECT destination{bounds.left, bounds.top, bounds.right,
                     bounds.top + Height(bounds) / m_stripeCount};
    RECT source = pageRect;
    m_stripeIndex = 0;
    while (m_stripeIndex < m_stripeCount) {
        PrepareForDevice(dc, mapRect, source);
        const int32_t engineWindow = m_renderer.SetEngineWindow(
            RECT{stripe.left, stripe.top - band, stripe.right, stripe.bottom - band});
        LogText(kChannel, kStripeLogLevel,
                ("PrintingStripe Result: " + std::to_string(engineWindow)).c_str());
        const bool resized = m_renderer.SetPixelRect(
            bitmap.DC(), printer || !m_stripeTransparent ? pageRect : mapPart);
        LogText(kChannel, kStripeLogLevel,
                ("Resize Result: " + std::to_string(resized ? 1 : 0)).c_str());
        HDC engine = m_renderer.IsInitialized() ? m_renderer.GetEngineDC() : nullptr;
        if (!PaintDirect(engine != nullptr ? engine : bitmap.DC(), dc)) {
            return false;
        }
        if (engine != nullptr) {
            m_renderer.BlitEngineBuffer(bitmap.DC());
        }
        if (output.DrawBitmap(dc, destination, bitmap.Bitmap(),
                              RECT{0, 0, Width(stripe), Height(stripe)}) != 0) {
            return false;
        }
        ++m_stripeIndex;
        const int32_t step = Height(stripe);
        stripe.top -= step;
        stripe.bottom -= step;
        const int32_t destinationStep = Height(destination);
        destination.top = destination.bottom;
        destination.bottom += destinationStep;
        source.top -= step;
        source.bottom -= step;
    }
    return true;
}

} // namespace maps
