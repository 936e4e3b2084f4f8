#pragma once
// Reads a coordinate list that an interface passes as a two-column variant array.

#include "common/coord/Point.h"
#include "platform/com/Hresult.h"

#include <cstdint>
#include <memory>

struct VARIANT;

// The variant must hold a two-dimensional array of variants (VT_ARRAY | VT_VARIANT) with more
// than 3 rows and exactly 2 columns; otherwise E_INVALIDARG (for a two-dimensional array of
// variants, count then already holds its number of rows). Row r gives the point (x, y) from
// the 32-bit integer values of its two columns, whatever the elements' types say. On S_OK
// points holds count points, owned by the caller.
HRESULT PointsFromVariant(VARIANT& variant, std::unique_ptr<Point[]>& points, int32_t& count);
