#pragma once
// The geometry the route's drawing data decides with: whether an entry's polyline touches
// the rectangle being drawn.

#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"

#include <cstddef>

namespace rtg {

// True when a point of the polyline lies in rect (borders included), or, for two points or
// more whose bounding box meets rect, when a segment crosses or touches one of rect's sides.
// A single point outside rect and an empty polyline give false.
bool PolylineTouchesRect(const POINT* points, size_t count, const GeoRect& rect) noexcept;

} // namespace rtg
