#pragma once
// The linker's per-segment rules that depend only on values already read from the segment's
// records: the vehicle's one-way code, the direction mode after road marks and parameters,
// the link permissions of a waypoint's role and the green-zone test.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>

namespace linkrule {
inline constexpr int32_t kCar = 0;
inline constexpr int32_t kTruck = 1;
// Road marks of the segment's routing flag byte.
inline constexpr uint8_t kResidentsTrucks = 0x01;
inline constexpr uint8_t kFreeForDelivery = 0x02;
inline constexpr uint8_t kFreeForEmergency = 0x04;
inline constexpr uint8_t kBlockedInWinter = 0x08;
inline constexpr uint8_t kBlockedTimeDependent = 0x10;
inline constexpr uint8_t kFreeForProject = 0x20;
inline constexpr uint8_t kBlockedForProject = 0x40;
// A segment without a green-zone entry carries this value on both sides.
inline constexpr uint8_t kNoGreenZone = 15;
} // namespace linkrule

// One-way code of the access word for the vehicle: bits 12-13 for cars, 14-15 for trucks,
// 0 for pedestrians and bikes (1 or 2 one direction closed, 3 both).
int32_t VehicleOneWayCode(int32_t vehicleType, uint16_t accessWord);

// The direction mode (0 open, 1 closed in direction 1, 2 closed in direction 0, 3 both) from
// the one-way code, the road marks that may open a closed segment, the parameters that ignore
// one-way rules or closures, and the blocked maluses the link iterator reports per direction.
// openedByMark tells that a mark opened a segment closed both ways.
int32_t SegmentDirectionMode(const LinkerParameter& parameters, int32_t oneWayCode,
                             uint8_t roadMarks, bool blockedDirection1, bool blockedDirection0,
                             bool& openedByMark);

// Whether the link-permission byte lets the vehicle start (type 0), arrive (type 2) or pass
// (types 1, 3, 4, 5) here; other types and pedestrians and bikes are not restricted.
bool LinkPermissionAllows(int32_t vehicleType, uint8_t permissions, int32_t waypointType);

// Whether a vehicle with the parameters' badge may use a segment with the two zone values.
// Only trucks, or any vehicle in a country with green zones, are tested, and only with a
// badge other than green.
bool GreenZoneAllows(const LinkerParameter& parameters, bool countryHasGreenZones, uint8_t zoneA,
                     uint8_t zoneB);
