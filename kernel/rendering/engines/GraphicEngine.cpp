/*
 * Supplies the rectangle checks and point array helpers that the engines share, all of them
 * working only on their arguments.
 */
#include "kernel/rendering/engines/GraphicEngine.h"

CGraphicEngineBase::CGraphicEngineBase() = default;

CGraphicEngineBase::~CGraphicEngineBase() = default;

int CGraphicEngineBase::ValidateRect(const RECT& rect) {
    // Widened to 64 bits because right - left can overflow 32 bits, as with -2000000000 and
    // 2000000000.
    if (int64_t{rect.right} - rect.left <= 0 || int64_t{rect.bottom} - rect.top <= 0) {
        return geeEmptyRect;
    }
    return 0;
}

int CGraphicEngineBase::CheckRectSize(const RECT& reference, const RECT& rect) {
    if (int64_t{rect.right} - rect.left < int64_t{reference.right} - reference.left ||
        int64_t{rect.bottom} - rect.top < int64_t{reference.bottom} - reference.top) {
        return geeRectSmallerThanOffscreen;
    }
    return 0;
}

int32_t CGraphicEngineBase::OffsetPoints(RasterPoint* points, int32_t n, RasterPoint origin) {
    for (int32_t i = 0; i < n; ++i) {
        // Works in place, so a second call with the same origin shifts the points again.
        points[i].x -= origin.x;
        points[i].y -= origin.y;
    }
    return n;
}

void CGraphicEngineBase::CopyPoints(RasterPoint* destination, const RasterPoint* source,
                                    int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        destination[i] = source[i];
    }
}
