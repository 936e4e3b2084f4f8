#pragma once
// The road-editor attributes of a road segment or ferry into its segment record: the number
// of attributes and the attribute array (one row per attribute: the code as VT_I2, then the
// value for each direction; codes up to 255 give each value as VT_UI2, its 16-bit integer,
// higher codes each value in its own kind: VT_NULL when empty, VT_BOOL, VT_UI2, VT_INT, VT_R8
// or VT_BSTR of its UTF-8 text). The closure codes also set the record's closure bits from
// bit 0 of their first value (car 0, truck 2, heavy load 4, hazardous goods 6, hazardous to
// waters 8), and the toll code of the vehicle type (truck: lorry toll, else car toll) sets the
// record's extra value from its first value.
//
// Plain function; any thread. Throws std::bad_alloc when the array cannot be made.

#include "kernel/network/SegmentAttribute.h"

#include <cstdint>
#include <vector>

namespace rtg {

struct SegmentRecord;

// The router's vehicle type of a lorry.
inline constexpr int32_t kTruckVehicleType = 1;
// The router's vehicle type of a car.
inline constexpr int32_t kCarVehicleType = 0;

// Replaces the record's attribute count and array by the attributes, in their order; no
// attributes leave the count 0 and the array empty.
void ApplyRoadEditorAttributes(const std::vector<SegmentAttributeValue>& attributes,
                               int32_t vehicleType, SegmentRecord& out);

} // namespace rtg
