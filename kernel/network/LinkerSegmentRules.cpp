/*
 * Holds the linker's rules as pure functions over values already read, without touching records or
 * keeping state. The direction mode is a two-bit set, 1 for direction 1 and 2 for direction 0, so
 * closures combine with OR and 3 means closed both ways. Its input is the code from
 * VehicleOneWayCode, and openedByMark tells the caller whether the link permissions still matter.
 */
#include "kernel/network/LinkerSegmentRules.h"

#include "kernel/network/VehicleProfile.h"

namespace {

constexpr int32_t kOpen = 0;
constexpr int32_t kClosedDirection1 = 1;
constexpr int32_t kClosedDirection0 = 2;
constexpr int32_t kClosedBoth = 3;
constexpr int32_t kGreenBadge = 1;

} // namespace

int32_t VehicleOneWayCode(int32_t vehicleType, uint16_t accessWord) {
    return VehicleProfileFor(vehicleType).AccessState(accessWord);
}

int32_t SegmentDirectionMode(const LinkerParameter& parameters, int32_t oneWayCode,
                             uint8_t roadMarks, bool blockedDirection1, bool blockedDirection0,
                             bool& openedByMark) {
    openedByMark = false;
    int32_t mode = oneWayCode;
    // Only a segment closed both ways can be opened by a mark, and mark and matching parameter
    // must both be present.
    if (mode == kClosedBoth && (((roadMarks & linkrule::kFreeForDelivery) != 0 &&
                                 parameters.AllowFreeForDeliverySegments) ||
                                ((roadMarks & linkrule::kFreeForEmergency) != 0 &&
                                 parameters.AllowFreeForEmergencySegments) ||
                                ((roadMarks & linkrule::kFreeForProject) != 0 &&
                                 parameters.AllowFreeForProjectSegments))) {
        mode = kOpen;
        openedByMark = true;
    }
    if ((mode == kClosedDirection1 || mode == kClosedDirection0) &&
        parameters.AllowAgainstOneWayDirection) {
        mode = kOpen;
    }
    if (mode == kClosedBoth && parameters.AllowBlockedSegments) {
        mode = kOpen;
    }
    // These closures come after all the openings, so no parameter lifts them: code 1 opened by
    // AllowAgainstOneWayDirection becomes 0, and a block in direction 0 then makes it 2.
    if (blockedDirection1) {
        mode |= kClosedDirection1;
    }
    if (blockedDirection0) {
        mode |= kClosedDirection0;
    }
    return mode;
}

bool LinkPermissionAllows(int32_t vehicleType, uint8_t permissions, int32_t waypointType) {
    int32_t startBit = 0;
    if (vehicleType == linkrule::kCar) {
        startBit = 0;
    } else if (vehicleType == linkrule::kTruck) {
        startBit = 2;
    } else {
        return true;
    }
    // A set bit forbids. For a truck with permissions 0x08, bit 2 is clear and bit 3 set, so
    // starting is allowed, arriving is not, and passing fails because it needs both.
    const bool startAllowed = (permissions & (1U << startBit)) == 0;
    const bool arrivalAllowed = (permissions & (1U << (startBit + 1))) == 0;
    switch (waypointType) {
    case 0:
        return startAllowed;
    case 2:
        return arrivalAllowed;
    case 1:
    case 3:
    case 4:
    case 5:
        return startAllowed && arrivalAllowed;
    default:
        return true;
    }
}

bool GreenZoneAllows(const LinkerParameter& parameters, bool countryHasGreenZones, uint8_t zoneA,
                     uint8_t zoneB) {
    const int32_t badge = parameters.VehicleGreenZoneType;
    if (badge == kGreenBadge ||
        !(parameters.VehicleType == linkrule::kTruck || countryHasGreenZones)) {
        return true;
    }
    // One side reaching the badge is enough: badge 3 passes zones 2 and 4 but not 2 and 2. The
    // no-zone value 15 passes every badge up to 15.
    return zoneA >= badge || zoneB >= badge;
}
