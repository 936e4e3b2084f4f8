/*
 * Draws on an off-screen rectangle that is only a part of the whole picture: points are moved by
 * that rectangle's corner and then handed to the raster engine's own functions. Table starts as a
 * copy of CGraphicEngineQuil's table and replaces the entries that need the shift, so the others
 * run unchanged. Single points are shifted by value, while point lists go through the engine's
 * scratch array, which each list call overwrites. Long lines are cut into pieces for it and long
 * polygons use a vector instead.
 */
#include "kernel/rendering/engines/GraphicEnginePrint.h"

#include <algorithm>
#include <vector>

namespace {

using Engine = CGraphicEngineBase*;

// The functions below must call this table and not CGraphicEnginePrint::Table, whose entries would
// lead straight back to them.
const EngineFunctionTable& Raster() {
    return CGraphicEngineQuil::Table();
}

RasterPoint Origin(const CGraphicEngineBase* e) {
    return {e->m_offscreenRect.left, e->m_offscreenRect.top};
}

// One point moved by the off-screen rectangle's corner.
RasterPoint Shift(const CGraphicEngineBase* e, RasterPoint p) {
    return {p.x - e->m_offscreenRect.left, p.y - e->m_offscreenRect.top};
}

// Copies n points (at most the scratch array's size) into the scratch array and shifts them.
RasterPoint* ShiftList(CGraphicEngineBase* e, const RasterPoint* points, int32_t n) {
    RasterPoint* scratch = e->m_scratch.data();
    CGraphicEngineBase::CopyPoints(scratch, points, n);
    CGraphicEngineBase::OffsetPoints(scratch, n, Origin(e));
    return scratch;
}

// Lines longer than the scratch array go in pieces that share their joining point.
template <typename Draw>
int InPieces(CGraphicEngineBase* e, const RasterPoint* points, int32_t n, Draw&& draw) {
    if (points == nullptr || n <= 0) {
        return 0;
    }
    int result = 0;
    int32_t start = 0;
    do {
        const int32_t count = std::min(n - start, CGraphicEngineBase::kScratchPoints);
        result = draw(ShiftList(e, points + start, count), count);
        // Steps one less than the array size, so the last point of a piece is also the first of
        // the next. Were the size 4, 7 points would go as 0 to 3 and 3 to 6. The loop ends when
        // only the shared point is left, so exactly 4 points make one piece. The answer is that of
        // the last piece.
        start += CGraphicEngineBase::kScratchPoints - 1;
    } while (start + 1 < n);
    return result;
}

int SetPixel(RasterPoint p, uint32_t v, Engine e) {
    return Raster().SetPixel(Shift(e, p), v, e);
}
int Line(RasterPoint a, RasterPoint b, Engine e) {
    return Raster().Line(Shift(e, a), Shift(e, b), e);
}
// MoveTo and LineTo both shift, so the position the raster engine remembers is always in shifted
// coordinates.
int MoveTo(RasterPoint p, Engine e) {
    return Raster().MoveTo(Shift(e, p), e);
}
int LineTo(RasterPoint p, Engine e) {
    return Raster().LineTo(Shift(e, p), e);
}
int DashedLine(RasterPoint a, RasterPoint b, const uint32_t* pattern, int32_t m, Engine e) {
    return Raster().DashedLine(Shift(e, a), Shift(e, b), pattern, m, e);
}
int DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t m, Engine e) {
    return Raster().DashedLineTo(Shift(e, p), pattern, m, e);
}
// Negative counts become 0 before the cast, which would turn -1 into 65535. Larger counts keep
// their low 16 bits: 70000 becomes 4464.
int Polyline(const RasterPoint* points, int32_t n, Engine e) {
    // The count is a 16-bit value, as the raster core takes it.
    n = static_cast<uint16_t>(std::max(n, 0));
    return InPieces(e, points, n, [&](const RasterPoint* p, int32_t count) {
        return Raster().Polyline(p, count, e);
    });
}
// Only the position is shifted; sizes, diameters and radii do not depend on the corner.
int FillRect(RasterPoint p, RasterSize s, Engine e) {
    return Raster().FillRect(Shift(e, p), s, e);
}
int RectangleOutline(RasterPoint p, RasterSize s, Engine e) {
    return Raster().RectangleOutline(Shift(e, p), s, e);
}
int FillCircle(RasterPoint p, int32_t d, Engine e) {
    return Raster().FillCircle(Shift(e, p), d, e);
}
int CircleOutline(RasterPoint p, int32_t d, Engine e) {
    return Raster().CircleOutline(Shift(e, p), d, e);
}
int FillRoundRect(RasterPoint p, RasterSize s, int32_t r, Engine e) {
    return Raster().FillRoundRect(Shift(e, p), s, r, e);
}
int RoundRectOutline(RasterPoint p, RasterSize s, int32_t r, Engine e) {
    return Raster().RoundRectOutline(Shift(e, p), s, r, e);
}
int FillEllipse(RasterPoint p, RasterSize r, Engine e) {
    return Raster().FillEllipse(Shift(e, p), r, e);
}
int EllipseOutline(RasterPoint p, RasterSize r, Engine e) {
    return Raster().EllipseOutline(Shift(e, p), r, e);
}
// The points of a polygon moved by the off-screen rectangle's corner: in the scratch array
// when they fit, else in shifted, so that a polygon of any length is drawn whole.
const RasterPoint* ShiftPolygon(CGraphicEngineBase* e, const RasterPoint* points, int32_t n,
                                std::vector<RasterPoint>& shifted) {
    if (n <= CGraphicEngineBase::kScratchPoints) {
        return ShiftList(e, points, n);
    }
    shifted.assign(points, points + n);
    CGraphicEngineBase::OffsetPoints(shifted.data(), n, Origin(e));
    return shifted.data();
}
int FillPolygon(const RasterPoint* points, int32_t n, const FillPattern* pattern, Engine e) {
    n = static_cast<uint16_t>(std::max(n, 0));
    if (points == nullptr || n == 0) {
        return 0;
    }
    // Must live until the raster call returns. It stays empty when the scratch array is enough.
    std::vector<RasterPoint> shifted;
    return Raster().FillPolygon(ShiftPolygon(e, points, n, shifted), n, pattern, e);
}
int PolygonOutline(const RasterPoint* points, int32_t n, Engine e) {
    n = static_cast<uint16_t>(std::max(n, 0));
    if (points == nullptr || n == 0) {
        return 0;
    }
    std::vector<RasterPoint> shifted;
    return Raster().PolygonOutline(ShiftPolygon(e, points, n, shifted), n, e);
}
int ShiftedBitmap(RasterPoint p, const uint32_t* pixels, int32_t w, int32_t h,
                  const uint8_t* transparent, Engine e) {
    return Raster().DrawBitmapScaled(Shift(e, p), pixels, w, h, transparent, e);
}
// The count is not cut to 16 bits here; InPieces turns away null lists and counts of zero or less.
int WidePolyline(const RasterPoint* points, int32_t width, int32_t n, Engine e) {
    return InPieces(e, points, n, [&](const RasterPoint* p, int32_t count) {
        return Raster().WidePolyline(p, width, count, e);
    });
}
int DrawLabel(int32_t x, int32_t y, LabelRecord* label, Engine e) {
    if (e->m_labeler == nullptr || label == nullptr) {
        return 0;
    }
    // A GDI labeler gets the clip rectangle first and then shifted coordinates; any other labeler
    // gets x and y as they came.
    if (e->m_labelerIsGdi != 0) {
        e->m_labeler->SetClipRect(e->m_offscreenRect);
        e->m_labeler->DrawLabel(x - e->m_offscreenRect.left, y - e->m_offscreenRect.top, label);
    } else {
        e->m_labeler->DrawLabel(x, y, label);
    }
    return 0;
}

} // namespace

// Borrows the raster engine, which must outlive this object.
CGraphicEnginePrint::CGraphicEnginePrint(RasterEngine* raster) {
    m_rasterEngine = raster;
}

CGraphicEnginePrint::~CGraphicEnginePrint() {
    // The raster object is the raster engine's.
    m_rasterEngine = nullptr;
}

const BITMAP* CGraphicEnginePrint::GetBitmap() const {
    // The cast gives null for a raster engine of another kind as well as for a null pointer, so
    // callers must be ready for no bitmap.
    const auto* dib = dynamic_cast<const DibRasterEngine*>(m_rasterEngine);
    return dib != nullptr ? &dib->GetBitmap() : nullptr;
}

const EngineFunctionTable& CGraphicEnginePrint::Table() {
    // Built once, on the first call. Assigning by name makes the order here free, and an entry
    // left out keeps the raster engine's unshifted function.
    static const EngineFunctionTable table = [] {
        EngineFunctionTable t = CGraphicEngineQuil::Table();
        t.SetPixel = SetPixel;
        t.Line = Line;
        t.MoveTo = MoveTo;
        t.LineTo = LineTo;
        t.DashedLine = DashedLine;
        t.DashedLineTo = DashedLineTo;
        t.Polyline = Polyline;
        t.FillRect = FillRect;
        t.RectangleOutline = RectangleOutline;
        t.FillCircle = FillCircle;
        t.CircleOutline = CircleOutline;
        t.FillRoundRect = FillRoundRect;
        t.RoundRectOutline = RoundRectOutline;
        t.FillEllipse = FillEllipse;
        t.EllipseOutline = EllipseOutline;
        t.FillPolygon = FillPolygon;
        t.PolygonOutline = PolygonOutline;
        t.DrawBitmapScaled = ShiftedBitmap;
        t.DrawBitmap = ShiftedBitmap; // the print engine scales every bitmap
        t.WidePolyline = WidePolyline;
        t.DrawLabel = DrawLabel;
        return t;
    }();
    return table;
}
