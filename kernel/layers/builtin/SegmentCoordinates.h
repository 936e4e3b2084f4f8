#pragma once
// The end points of one street segment, as the routing module and the road editor ask the
// street model for them: the segment's "Points" field read through the model's own connection.
//
// GetSegmentCoordinates answers S_OK with the first and last point of the segment (map units);
// E_FAIL with the error text "StreetModel Connection Closed" when the connection is closed,
// E_INVALIDARG with "Invalid SegmentID" when no segment has the identifier, E_FAIL when the
// rows or the points are empty, and E_FAIL with the failing call's own error info when the
// connection or recordset fails. Error info is set for IStreetModel.
//
// SegmentEndPoints reads the end points from the rows GetRows answered (a two-dimensional
// array of VARIANTs whose first element holds the x and y of each point in turn).

#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <string>

namespace builtinlayers {

HRESULT GetSegmentCoordinates(IGeoConnection* connection, LONG segmentIdHigh, LONG segmentIdLow,
                              POINT* from, POINT* to) noexcept;

// The query text for the points of one segment.
std::u16string SegmentPointsQuery(LONG segmentIdHigh, LONG segmentIdLow);

HRESULT SegmentEndPoints(const VARIANT& rows, POINT& from, POINT& to) noexcept;

} // namespace builtinlayers
