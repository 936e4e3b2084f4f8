#pragma once
// The raster graphic engine: the engine table's entries over the system's own rasteriser. It
// owns one DibRasterEngine, whose core does the drawing, and adds the view rectangle, the
// off-screen mode (a larger surface that print pages are drawn into) and scaled bitmaps.
//
// Codes: geeEmptyRect, geeRasterInitFailed, geeRasterResizeFailed,
// geeRectSmallerThanOffscreen (GraphicEngine.h); table entries forward the core's results.
// Entries called while the engine has no raster object draw nothing and answer 0.
//
// Threads: the painting thread, under the renderer's lock.

#include "kernel/rendering/engines/GraphicEngine.h"
#include "kernel/rendering/raster/RasterEngine.h"

#include <memory>

class CGraphicEngineQuil : public CGraphicEngineBase {
public:
    static constexpr uint32_t kStartFillColour = 0x00B9FEFF;
    static constexpr uint8_t kStartTextAlign = 65;
    static constexpr uint32_t kStartShadeColour = 0x00FFFFFF;
    static constexpr uint8_t kCentredAnchor = ranchorCentreX | ranchorCentreY;
    static constexpr double kUnscaledTolerance = 1e-6;

    CGraphicEngineQuil();
    ~CGraphicEngineQuil() override;

    const BITMAP* GetBitmap() const override;

    // Creates the raster object for the rectangle (releasing an existing one first) and sets
    // the surface's start-up state. 0 or geeRasterInitFailed.
    int Initialize(const RECT& rect);
    HDC GetHDC() const;
    void Release();
    int SetDeviceRect(const RECT& rect);

    // The external device context: one the engine draws into besides its own memory context
    // (a metafile or a page that the caller draws on as well), null for none. While one is set
    // LoadExternalPicture takes its picture under the surface's placement into the surface and
    // StoreExternalPicture hands the surface's picture back to it; both do nothing without one.
    // GetHDC stays the memory context, so that text drawn there travels with the picture.
    void SetExternalDC(HDC dc) { m_externalDC = dc; }
    HDC GetExternalDC() const { return m_externalDC; }
    void LoadExternalPicture();
    void StoreExternalPicture();

    // The table of this engine's entries; each expects a CGraphicEngineQuil (or a derived
    // engine) as its engine argument.
    static const EngineFunctionTable& Table();

protected:
    // Entries shared with the print engine.
    static int PrepareOffscreen(const RECT& rect, CGraphicEngineBase* engine);
    static int DrawBitmapScaled(RasterPoint p, const uint32_t* pixels, int32_t w, int32_t h,
                                const uint8_t* transparent, CGraphicEngineBase* engine);

private:
    std::unique_ptr<DibRasterEngine> m_ownedRaster;
    HDC m_externalDC = nullptr; // borrowed from the caller
};
