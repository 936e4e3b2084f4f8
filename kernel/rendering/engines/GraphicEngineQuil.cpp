/*
 * Forwards drawing calls, made through a table of plain function pointers, to the raster core of
 * the engine passed as the last argument, and looks after the surface behind that core. Initialize
 * creates the raster object and its start state, SetDeviceRect and PrepareOffscreen resize it, and
 * Release ends it. The entries reach the core through the base's plain pointer m_rasterEngine,
 * which Initialize points at the object held in m_ownedRaster, so the two have to change together.
 * m_viewRect, m_offscreen and the off-screen rectangles record what the surface currently stands
 * for, and SetDeviceRect decides from them whether a resize is needed.
 */
#include "kernel/rendering/engines/GraphicEngineQuil.h"

#include "common/log/LogClient.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr char kLogChannel[] = "gelib";
// The core takes at most this many points in one call.
constexpr int32_t kMaxCorePoints = UINT16_MAX;

// A raster object alone is not enough: Initialize leaves m_rasterEngine set even when creating the
// surface fails, so the pixels are tested as well before the core is handed out.
RasterCore* CoreOf(CGraphicEngineBase* engine) {
    return engine->m_rasterEngine != nullptr && engine->m_rasterEngine->Pixels() != nullptr
               ? &engine->m_rasterEngine->Core()
               : nullptr;
}

// Calls body with the engine's core when it has a surface; 0 otherwise.
template <typename Body> int WithCore(CGraphicEngineBase* engine, Body&& body) {
    RasterCore* core = CoreOf(engine);
    if (core == nullptr) {
        return 0;
    }
    // The body runs before this returns, which is why the entries below may capture their
    // arguments by reference.
    return body(*core);
}

// The cast cuts toward zero, so half a unit is first added away from zero: 2.5 becomes 3.0 and
// gives 3, -2.5 becomes -3.0 and gives -3.
int64_t RoundHalfAway(double v) {
    return static_cast<int64_t>(v > 0 ? v + 0.5 : v - 0.5);
}

RasterSurfaceRecord* GetSurface(CGraphicEngineBase* engine) {
    RasterCore* core = CoreOf(engine);
    return core != nullptr ? core->CurrentSurface() : nullptr;
}
// Only records the rectangle; the surface keeps its size. SetDeviceRect compares against this
// field, so outside the off-screen mode a rectangle stored here counts there as already applied.
void SetViewRect(const RECT& rect, CGraphicEngineBase* engine) {
    engine->m_viewRect = rect;
}
// Like the setters after it, this passes on the core's own answer. Since 0 also comes back without
// a surface, a 0 does not prove that the setting was taken.
int SetPenColour(uint32_t colour, CGraphicEngineBase* engine) {
    return WithCore(engine,
                    [&](RasterCore& c) { return static_cast<int>(c.SetPenColour(colour)); });
}
int SetFillColour(uint32_t colour, CGraphicEngineBase* engine) {
    return WithCore(engine,
                    [&](RasterCore& c) { return static_cast<int>(c.SetFillColour(colour)); });
}
int SetShadeColour(uint32_t colour, CGraphicEngineBase* engine) {
    return WithCore(engine,
                    [&](RasterCore& c) { return static_cast<int>(c.SetShadeColour(colour)); });
}
int SetTransparency(uint8_t t, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return static_cast<int>(c.SetTransparency(t)); });
}
int SetRasterOp(uint8_t mode, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return static_cast<int>(c.SetRasterOp(mode)); });
}
int SetPenWidth(uint16_t width, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return static_cast<int>(c.SetPenWidth(width)); });
}
int SetTextAlign(uint8_t code, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return static_cast<int>(c.SetTextAlign(code)); });
}
int SetAnchorFlags(uint8_t flags, CGraphicEngineBase* engine) {
    return WithCore(engine,
                    [&](RasterCore& c) { return static_cast<int>(c.SetAnchorFlags(flags)); });
}
int SetAntiAliasing(uint8_t on, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return static_cast<int>(c.SetAntiAliasing(on)); });
}
int GetAntiAliasing(CGraphicEngineBase* engine) {
    return WithCore(engine, [](RasterCore& c) { return static_cast<int>(c.AntiAliasing()); });
}
// Only the top-left corner is used; the right and bottom edges have no effect.
void SetReferencePoint(const RECT& rect, CGraphicEngineBase* engine) {
    WithCore(engine, [&](RasterCore& c) {
        c.SetReferencePoint({rect.left, rect.top});
        return 0;
    });
}
int Clear(CGraphicEngineBase* engine) {
    return WithCore(engine, [](RasterCore& c) {
        c.Clear();
        return 0;
    });
}
// Does not go through WithCore because the output must be written without a surface too: the
// caller then reads 0 instead of an unset variable. A null value pointer is accepted and nothing
// is read.
void GetPixel(RasterPoint p, uint32_t* value, CGraphicEngineBase* engine) {
    RasterCore* core = CoreOf(engine);
    if (value != nullptr) {
        *value = core != nullptr ? core->GetPixel(p) : 0;
    }
}
int SetPixel(RasterPoint p, uint32_t value, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.SetPixel(p, value);
        return 0;
    });
}
int Line(RasterPoint p1, RasterPoint p2, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.Line(p1, p2);
        return 0;
    });
}
int MoveTo(RasterPoint p, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.MoveTo(p);
        return 0;
    });
}
int LineTo(RasterPoint p, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.LineTo(p);
        return 0;
    });
}
int DashedLine(RasterPoint p1, RasterPoint p2, const uint32_t* pattern, int32_t m,
               CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.DashedLine(p1, p2, pattern, m);
        return 0;
    });
}
int DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t m, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.DashedLineTo(p, pattern, m);
        return 0;
    });
}
int Polyline(const RasterPoint* points, int32_t n, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        // The core takes up to 65535 points a call: longer lines go in pieces that share
        // their joining point.
        for (int32_t start = 0; points != nullptr && start + 1 < n; start += kMaxCorePoints - 1) {
            // For 100000 points the first piece takes points 0 to 65534 and the second starts at
            // 65534 again with the remaining 34466, so no segment is missing at the joint. The
            // loop condition refuses a piece of a single point: with exactly 65535 points the next
            // start is the last point and the loop ends.
            const int32_t count = std::min(n - start, kMaxCorePoints);
            c.Polyline(points + start, static_cast<uint16_t>(count));
        }
        return 0;
    });
}
int FillRect(RasterPoint p, RasterSize size, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.FillRect(p, size);
        return 0;
    });
}
int RectangleOutline(RasterPoint p, RasterSize size, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.RectangleOutline(p, size);
        return 0;
    });
}
int FillCircle(RasterPoint p, int32_t d, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.FillCircle(p, d);
        return 0;
    });
}
int CircleOutline(RasterPoint p, int32_t d, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.CircleOutline(p, d);
        return 0;
    });
}
int FillRoundRect(RasterPoint p, RasterSize size, int32_t r, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.FillRoundRect(p, size, r);
        return 0;
    });
}
int RoundRectOutline(RasterPoint p, RasterSize size, int32_t r, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.RoundRectOutline(p, size, r);
        return 0;
    });
}
int FillEllipse(RasterPoint p, RasterSize radii, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.FillEllipse(p, radii);
        return 0;
    });
}
int EllipseOutline(RasterPoint p, RasterSize radii, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        c.EllipseOutline(p, radii);
        return 0;
    });
}
int FillPolygon(const RasterPoint* points, int32_t n, const FillPattern* pattern,
                CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        // A polygon cannot be cut into pieces: one beyond the core's count draws nothing.
        if (points != nullptr && n > 0 && n <= kMaxCorePoints) {
            // The range test has to come before this cast, as 65536 would turn into 0 in 16 bits.
            c.FillPolygon(points, static_cast<uint16_t>(n), pattern);
        }
        return 0;
    });
}
int PolygonOutline(const RasterPoint* points, int32_t n, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        // The same limits as in FillPolygon, so that the fill and the outline of one point list
        // are either both passed on or both left out.
        if (points != nullptr && n > 0 && n <= kMaxCorePoints) {
            c.PolygonOutline(points, static_cast<uint16_t>(n));
        }
        return 0;
    });
}
// Draws the block at its own size and leaves the anchor flags alone. Flags set by an earlier
// DrawBitmapScaled therefore still apply here until SetAnchorFlags changes them.
int DrawBitmap(RasterPoint p, const uint32_t* pixels, int32_t w, int32_t h,
               const uint8_t* transparent, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        if (pixels != nullptr) {
            c.DrawPixels(p, pixels, w, h, transparent);
        }
        return 0;
    });
}
int WidePolyline(const RasterPoint* points, int32_t width, int32_t n, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) {
        if (points != nullptr && n > 0) {
            // The core takes the count before the width, the reverse of this entry's order. Both
            // are int32_t, so the compiler would not notice a swap.
            c.AaWidePolyline(points, n, width);
        }
        return 0;
    });
}
int RestoreRegion(CGraphicEngineBase* engine) {
    return WithCore(engine, [](RasterCore& c) {
        c.RestoreRegion();
        return 0;
    });
}
// Answers 1 when the core saved the region, and 0 when it did not or when there is no surface.
int SaveRegion(RasterPoint p, int32_t w, int32_t h, CGraphicEngineBase* engine) {
    return WithCore(engine, [&](RasterCore& c) { return c.SaveRegion(p, w, h) ? 1 : 0; });
}
// Works on the record it is given and not on the engine's core, so it also runs while the engine
// has no raster object. The level is narrowed to int8_t and has to lie within -128 to 127.
int ChangeBrightness(RasterSurfaceRecord* surface, int32_t level, CGraphicEngineBase*) {
    if (surface != nullptr) {
        RasterCore::ChangeBrightness(*surface, static_cast<int8_t>(level));
    }
    return 0;
}
// As for ChangeBrightness, n has to fit into an int8_t and a null surface is passed over.
int Mosaic(RasterSurfaceRecord* surface, int32_t n, CGraphicEngineBase*) {
    if (surface != nullptr) {
        RasterCore::Mosaic(*surface, static_cast<int8_t>(n));
    }
    return 0;
}
// The engine argument is there for the table's signature only; the two records say everything. A
// null on either side leaves both as they are.
int CopySurface(RasterSurfaceRecord* destination, const RasterSurfaceRecord* source,
                CGraphicEngineBase*) {
    if (destination != nullptr && source != nullptr) {
        RasterCore::CopySurface(*destination, *source);
    }
    return 0;
}
// Unlike CopySurface this returns the core's result. A null argument gives 0 before the core is
// reached.
int CopySurfaceArea(RasterSurfaceRecord* destination, const RasterSurfaceRecord* source,
                    int32_t kind, const int32_t* params, CGraphicEngineBase*) {
    if (destination == nullptr || source == nullptr || params == nullptr) {
        return 0;
    }
    return RasterCore::CopySurfaceArea(*destination, *source, kind, params);
}
// Returns the callback that was in force before, so that the caller can put it back when done.
// Without a surface nothing is set and the answer is null.
RasterPixelCallback SetPixelCallback(RasterPixelCallback callback, CGraphicEngineBase* engine) {
    RasterCore* core = CoreOf(engine);
    return core != nullptr ? core->SetPixelCallback(callback) : nullptr;
}
// Labels go to the engine's labeler instead of the core, so this entry does not ask for a surface
// itself. Without a labeler or a label it does nothing.
int DrawLabel(int32_t x, int32_t y, LabelRecord* label, CGraphicEngineBase* engine) {
    if (engine->m_labeler != nullptr && label != nullptr) {
        engine->m_labeler->DrawLabel(x, y, label);
    }
    return 0;
}

} // namespace

CGraphicEngineQuil::CGraphicEngineQuil() = default;

// Calls Release so that Terminate runs on the raster object before the unique_ptr destroys it.
CGraphicEngineQuil::~CGraphicEngineQuil() {
    Release();
}

// Points into the owned raster object, so the result must not be kept across Release or another
// Initialize, both of which destroy that object.
const BITMAP* CGraphicEngineQuil::GetBitmap() const {
    return m_ownedRaster ? &m_ownedRaster->GetBitmap() : nullptr;
}

int CGraphicEngineQuil::Initialize(const RECT& rect) {
    Release();
    LogFormat(kLogChannel, loglevel::Always,
              "CGraphicEngineQuil::Initialize() entered, m_QuilEngine == %p",
              static_cast<void*>(m_ownedRaster.get()));
    m_ownedRaster = std::make_unique<DibRasterEngine>();
    // The table entries draw through this pointer, not through m_ownedRaster. Without this line
    // Initialize would succeed and the entries would still draw nothing.
    m_rasterEngine = m_ownedRaster.get();
    m_viewRect = rect;
    LogText(kLogChannel, loglevel::Always,
            "CGraphicEngineQuil::Initialize() before calling m_QuilEngine->Initialize()");
    HDC none = nullptr;
    const int result = m_ownedRaster->Initialize(&none, rect.left, rect.top, rect.right - rect.left,
                                                 rect.bottom - rect.top);
    LogFormat(kLogChannel, loglevel::Always,
              "CGraphicEngineQuil::Initialize() called m_QuilEngine->Initialize(), returning %d",
              result);
    // The raster engine's own code goes to the log only; the caller gets one error for all
    // failures. The raster object is kept until Release or the next Initialize.
    if (result != 0) {
        return geeRasterInitFailed;
    }
    RasterCore& core = m_ownedRaster->Core();
    // Colour, pen width and raster operation are set ahead of Clear, so that the surface is
    // cleared under this start state and not under whatever the core began with.
    core.SetFillColour(kStartFillColour);
    core.SetPenWidth(1);
    core.SetRasterOp(ropCopy);
    core.Clear();
    core.SetTextAlign(kStartTextAlign);
    core.SetShadeColour(kStartShadeColour);
    return 0;
}

HDC CGraphicEngineQuil::GetHDC() const {
    return m_ownedRaster ? m_ownedRaster->GetMemoryDC() : nullptr;
}

// Belongs before the drawing: the loaded picture goes into the same surface that the entries draw
// on.
void CGraphicEngineQuil::LoadExternalPicture() {
    if (m_externalDC != nullptr && m_ownedRaster) {
        m_ownedRaster->LoadFrom(m_externalDC);
    }
}

// Belongs after the drawing, since what is drawn later reaches the external context only with
// another call.
void CGraphicEngineQuil::StoreExternalPicture() {
    if (m_externalDC != nullptr && m_ownedRaster) {
        m_ownedRaster->StoreTo(m_externalDC);
    }
}

// May be called repeatedly, or without Initialize: the raster object is ended only if there is
// one. The external context belongs to the caller and stays set.
void CGraphicEngineQuil::Release() {
    if (m_ownedRaster) {
        m_ownedRaster->Terminate();
        m_ownedRaster.reset();
    }
    // Both plain pointers are cleared so that neither can still refer to the object just
    // destroyed. From here on CoreOf finds no core.
    m_rasterEngine = nullptr;
    m_savedRasterEngine = nullptr;
}

// Handles three cases: an unchanged rectangle costs nothing, leaving the off-screen mode keeps the
// surface as it is, and otherwise the surface is resized. When a check refuses the rectangle, the
// mode and the stored rectangles are as before.
int CGraphicEngineQuil::SetDeviceRect(const RECT& rect) {
    const bool same = rect.left == m_viewRect.left && rect.top == m_viewRect.top &&
                      rect.right == m_viewRect.right && rect.bottom == m_viewRect.bottom;
    // The same rectangle may be skipped only outside the off-screen mode. Inside it the call still
    // has to go on, because it is what ends the mode.
    if (m_offscreen == 0 && same) {
        return 0;
    }
    if (const int error = ValidateRect(rect); error != 0) {
        return error;
    }
    if (m_offscreen != 0) {
        if (const int error = CheckRectSize(m_offscreenRect, rect); error != 0) {
            return error;
        }
        // The larger off-screen surface stays.
        m_offscreen = 0;
        m_viewRect = rect;
        return 0;
    }
    // The off-screen rectangles describe a surface that the resize below replaces, so they are
    // emptied first.
    m_offscreenRect = {0, 0, 0, 0};
    m_offscreenDeviceRect = {0, 0, 0, 0};
    if (m_rasterEngine == nullptr ||
        m_rasterEngine->Resize(nullptr, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top) != 0) {
        return geeRasterResizeFailed;
    }
    // Stored only once the resize has worked. After a failure the old rectangle stays, so a second
    // try with the same argument is not mistaken for an unchanged one.
    m_viewRect = rect;
    return 0;
}

// Static because it is a table entry. It uses the engine's m_rasterEngine and not m_ownedRaster,
// so it also serves an engine whose raster object is borrowed.
int CGraphicEngineQuil::PrepareOffscreen(const RECT& rect, CGraphicEngineBase* engine) {
    if (const int error = ValidateRect(rect); error != 0) {
        return error;
    }
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (engine->m_rasterEngine == nullptr ||
        engine->m_rasterEngine->Resize(nullptr, 0, 0, width, height) != 0) {
        return geeRasterResizeFailed;
    }
    // The surface starts at 0, 0 whatever the position in the picture. For the rectangle 100, 50,
    // 400, 250 the device rectangle is 0, 0, 300, 200, while m_offscreenRect keeps the picture's
    // coordinates. All three fields change only after a successful resize, and m_viewRect is left
    // alone.
    engine->m_offscreenDeviceRect = {0, 0, width, height};
    engine->m_offscreenRect = rect;
    engine->m_offscreen = 1;
    return 0;
}

int CGraphicEngineQuil::DrawBitmapScaled(RasterPoint p, const uint32_t* pixels, int32_t w,
                                         int32_t h, const uint8_t* transparent,
                                         CGraphicEngineBase* engine) {
    RasterCore* core = CoreOf(engine);
    if (core == nullptr) {
        return 0;
    }
    // The anchor stays centred for the bitmaps drawn after this one, drawn or not.
    core->SetAnchorFlags(kCentredAnchor);
    if (pixels == nullptr || w <= 0 || h <= 0) {
        return 0;
    }
    const double scale = engine->m_scaleFactor;
    // A factor this close to 1 draws the caller's pixels directly and spares the copy and the
    // resampling.
    if (std::fabs(1.0 - scale) < kUnscaledTolerance) {
        core->DrawPixels(p, pixels, w, h, transparent);
        return 0;
    }
    // Reckoned in 64 bits, so that a large factor is caught by the limit below before the sizes
    // are cast to int. A side of 15 at factor 1.5 is 22.5 and becomes 23; a side of 10 at 0.04 is
    // 0.4, becomes 0, and the bitmap is not drawn.
    const int64_t scaledWidth = RoundHalfAway(w * scale);
    const int64_t scaledHeight = RoundHalfAway(h * scale);
    if (scaledWidth < 1 || scaledHeight < 1 || scaledWidth > platform::image::kMaxImageSide ||
        scaledHeight > platform::image::kMaxImageSide) {
        return 0;
    }
    // Rows keep their order through the resampling, so the block's bottom-first rows stay so.
    platform::image::Image image(w, h);
    if (!image.IsValid()) {
        return 0;
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // The index is taken in size_t, so y * w is not formed as a 32-bit product.
            image.SetPixel(x, y, pixels[static_cast<size_t>(y) * w + x]);
        }
    }
    if (!image.Resample(static_cast<int>(scaledWidth), static_cast<int>(scaledHeight))) {
        return 0;
    }
    core->DrawPixels(p, image.Pixels().data(), image.Width(), image.Height(), transparent);
    return 0;
}

// The entries are matched to the table's members by position alone. Several share a signature,
// such as SetPenColour and SetFillColour, so a changed order would compile and call the wrong
// entry; a new member needs its entry at the same place. The table is built once, on the first
// call, and the reference stays valid afterwards.
const EngineFunctionTable& CGraphicEngineQuil::Table() {
    static const EngineFunctionTable table = {
        GetSurface,
        SetViewRect,
        PrepareOffscreen,
        SetPenColour,
        SetFillColour,
        SetShadeColour,
        SetTransparency,
        SetRasterOp,
        SetPenWidth,
        SetTextAlign,
        SetAnchorFlags,
        SetAntiAliasing,
        GetAntiAliasing,
        SetReferencePoint,
        Clear,
        GetPixel,
        SetPixel,
        Line,
        MoveTo,
        LineTo,
        DashedLine,
        DashedLineTo,
        Polyline,
        FillRect,
        RectangleOutline,
        FillCircle,
        CircleOutline,
        FillRoundRect,
        RoundRectOutline,
        FillEllipse,
        EllipseOutline,
        FillPolygon,
        PolygonOutline,
        DrawBitmapScaled,
        DrawBitmap,
        WidePolyline,
        RestoreRegion,
        SaveRegion,
        ChangeBrightness,
        Mosaic,
        CopySurface,
        CopySurfaceArea,
        SetPixelCallback,
        DrawLabel,
    };
    return table;
}
