// The names of the street and the town under a pixel point of the view, for its quick info.

#include "kernel/map/view/MapViewRenderer.h"

namespace maps {

bool CMapViewRenderer::StreetNameAt(POINT /*pixel*/, ExtBSTR& /*text*/, int32_t /*tolerance*/,
                                    _IKXStreetView* /*streetView*/) {
    return false;
}

bool CMapViewRenderer::TownNameAt(POINT /*pixel*/, ExtBSTR& /*text*/, int32_t /*tolerance*/) {
    return false;
}

} // namespace maps
