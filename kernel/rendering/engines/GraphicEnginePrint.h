#pragma once
// The print engine: draws a picture larger than the raster surface piece by piece. The caller
// places an off-screen rectangle over the part of the picture to produce (PrepareOffscreen,
// which also sizes the surface), draws the whole picture with unchanged coordinates, and every
// drawing entry moves its points so that the rectangle's top-left corner lands at the
// surface's origin. GetPixel, SaveRegion and the surface operations take unshifted points.
//
// The raster object is the raster engine's, borrowed and never freed here. Point lists longer
// than the scratch array are drawn in pieces (lines) or not at all (polygons), so nothing is
// written beyond the array.
//
// Threads: the painting thread, under the renderer's lock.

#include "kernel/rendering/engines/GraphicEngineQuil.h"

class CGraphicEnginePrint : public CGraphicEngineQuil {
public:
    // raster is the raster engine's raster object (borrowed).
    explicit CGraphicEnginePrint(RasterEngine* raster);
    ~CGraphicEnginePrint() override;

    const BITMAP* GetBitmap() const override;

    static const EngineFunctionTable& Table();
};
