#pragma once
// The device-context graphic engine: the engine table's entries drawn with GDI into an
// off-screen DIB canvas of the view rectangle's size (which the manager copies to the window)
// or, during direct output, straight into a foreign device context. y grows upwards inside
// the view rectangle: a point (x, y) is drawn at device row top + bottom - y.
//
// Colour values 5 (as a brush colour) and 8 (as a pen colour) stand for the stock null brush
// and null pen. Polylines and polygons of more than kMaxPoints points draw their first
// kMaxPoints points. GDI failures are not reported: entries answer 0 or the last GDI result.
//
// Threads: the painting thread, under the renderer's lock.

#include "kernel/rendering/engines/GraphicEngine.h"
#include "kernel/rendering/raster/DibCanvas.h"

#include <memory>

class CGraphicEnginePD : public CGraphicEngineBase {
public:
    static constexpr int32_t kMaxPoints = 5000;
    static constexpr uint32_t kNullBrushColour = 5;
    static constexpr uint32_t kNullPenColour = 8;

    CGraphicEnginePD() = default;
    ~CGraphicEnginePD() override = default;

    const BITMAP* GetBitmap() const override;

    // Creates (or re-creates) the canvas for the view rectangle, cleared with the fill colour;
    // its context becomes the drawing context unless direct output is on.
    bool CreateCanvas(const RECT& viewRect);
    bool UpdateCanvas(const RECT& viewRect) { return CreateCanvas(viewRect); }
    void ReleaseCanvas();
    void CopyFrom(HDC source);
    HDC GetHDC() const { return m_dc; }
    HDC GetCanvasDC() const { return m_canvas ? m_canvas->DC() : nullptr; }
    // Direct output into target (kept when null); EndDirect returns to the canvas.
    void BeginDirect(HDC target);
    void EndDirect();
    bool IsDirect() const { return m_direct != 0; }

    static const EngineFunctionTable& Table();

private:
    uint8_t m_direct = 0;
    std::unique_ptr<DibCanvas> m_canvas;
};
