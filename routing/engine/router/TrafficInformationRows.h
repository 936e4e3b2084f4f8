#pragma once
// The host's traffic information rows as the traffic information command reads them. The
// rows VARIANT holds a one-dimensional array of VARIANTs (any lower bound), one row per
// element; each row is itself an array of VARIANTs over the columns
//   0 segment id, 1 direction, 2 speed, 3 relative speed, 4 valid from (date), 5 valid to,
//   6 type (1 short, 2 long, 3 closure, 4 all), 7 description, 8 the polyline,
//   9 to 11 start and end points
// counted from the row's lower bound. The polyline is a two-dimensional array of longs (or of
// VARIANTs holding numbers), one point per row, x in its first column and y in its second
// (map units). Only columns 0, 1, 4, 5, 6 and 8 are read.
//
// A row whose fields cannot be read as their types (a row that is not an array, a number
// column holding text that is no number, a polyline that is not a two-column array) throws
// RtgException E_INVALIDARG naming the row and the column. Pure; any thread.

#include "platform/com/Variant.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace rtg {

// The segment id that asks for the position to be located by the polyline, the only form
// the command accepts.
inline constexpr int32_t kLocateByCoordinates = 999999999;

struct TrafficInfoRow {
    bool empty = true; // an empty element: nothing else is read
    int32_t segmentId = 0;
    int32_t direction = 0;
    double validFrom = 0.0;
    double validTo = 0.0;
    int32_t type = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
};

// Calls visit(index from 0, row) for every element of the rows array in order; a rows
// VARIANT that is empty holds no rows. Anything but an empty VARIANT or a one-dimensional
// array of VARIANTs throws RtgException E_INVALIDARG.
void ForEachTrafficInfoRow(const VARIANT& rows,
                           const std::function<void(int32_t, const TrafficInfoRow&)>& visit);

// One row; index only names the row in a failure's text.
TrafficInfoRow ReadTrafficInfoRow(const VARIANT& row, int32_t index);

} // namespace rtg
