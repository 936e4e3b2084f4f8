/*
 * Checks the single rules of segment filtering directly, with plain numbers in place of tile
 * records. They cover green zones, the direction mode, the one-way code of a vehicle and its link
 * permissions. In a direction mode, value 1 closes one direction, 2 the other and 3 both, so 0
 * means fully open.
 */
#include "kernel/network/LinkerSegmentRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LinkerSegmentRulesTest, GreenZoneBadgeAgainstTheSegmentsZones) {
    LinkerParameter truck;
    truck.VehicleType = linkrule::kTruck;
    truck.VehicleGreenZoneType = 2;
    // A truck is checked although the second argument is false; a car, further down, is checked
    // only when that argument is true.
    EXPECT_TRUE(GreenZoneAllows(truck, false, linkrule::kNoGreenZone, linkrule::kNoGreenZone));
    EXPECT_TRUE(GreenZoneAllows(truck, false, 1, 2));
    EXPECT_FALSE(GreenZoneAllows(truck, false, 1, 1));
    LinkerParameter car;
    car.VehicleGreenZoneType = 2;
    EXPECT_TRUE(GreenZoneAllows(car, false, 1, 1));
    EXPECT_FALSE(GreenZoneAllows(car, true, 1, 1));
    car.VehicleGreenZoneType = 1;
    // Type 1 passes zones 0 and 0 with the check switched on, so the rule is not a plain test for
    // equal numbers.
    EXPECT_TRUE(GreenZoneAllows(car, true, 0, 0));
}

// Inputs and results of one SegmentDirectionMode call. The field malus1 contributes 1 to the mode
// and malus0 contributes 2, so one-way code 2 with malus1 gives 3, as does code 1 with malus0.
struct ModeCase {
    const char* name;
    int32_t oneWay;
    uint8_t marks;
    bool delivery;
    bool againstOneWay;
    bool blocked;
    bool malus1;
    bool malus0;
    int32_t expected;
    // Set only when the delivery mark did the opening; a closed segment admitted through
    // AllowBlockedSegments also gets mode 0 but leaves this false.
    bool opened;
};

TEST(LinkerSegmentRulesTest, DirectionModeFromOneWayCodeMarksAndParameters) {
    const std::vector<ModeCase> cases = {
        {"open", 0, 0, false, false, false, false, false, 0, false},
        {"one way", 2, 0, false, false, false, false, false, 2, false},
        {"one way ignored", 2, 0, false, true, false, false, false, 0, false},
        {"closed", 3, 0, false, false, false, false, false, 3, false},
        {"closed, blocked allowed", 3, 0, false, false, true, false, false, 0, false},
        {"delivery mark without its switch", 3, linkrule::kFreeForDelivery, false, false, false,
         false, false, 3, false},
        {"delivery mark opens", 3, linkrule::kFreeForDelivery, true, false, false, false, false, 0,
         true},
        {"malus closes direction 1", 0, 0, false, false, false, true, false, 1, false},
        {"malus adds to a one way", 2, 0, false, false, false, true, false, 3, false},
        {"malus closes direction 0", 1, 0, false, false, false, false, true, 3, false},
    };
    for (const ModeCase& c : cases) {
        LinkerParameter parameters;
        parameters.AllowFreeForDeliverySegments = c.delivery;
        parameters.AllowAgainstOneWayDirection = c.againstOneWay;
        parameters.AllowBlockedSegments = c.blocked;
        bool opened = false;
        EXPECT_EQ(SegmentDirectionMode(parameters, c.oneWay, c.marks, c.malus1, c.malus0, opened),
                  c.expected)
            << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST(LinkerSegmentRulesTest, OneWayCodesAndLinkPermissionsFollowTheVehicle) {
    // Cars read bits 12 and 13, here 1, and trucks bits 14 and 15, here 3. Vehicle type 2 gets 0
    // although both fields are filled.
    const uint16_t access = (1U << 12) | (3U << 14);
    EXPECT_EQ(VehicleOneWayCode(linkrule::kCar, access), 1);
    EXPECT_EQ(VehicleOneWayCode(linkrule::kTruck, access), 3);
    EXPECT_EQ(VehicleOneWayCode(2, access), 0);
    // Cars may not start here (bit 0); trucks may not arrive (bit 3).
    const uint8_t permissions = 0x01 | 0x08;
    EXPECT_FALSE(LinkPermissionAllows(linkrule::kCar, permissions, 0));
    EXPECT_TRUE(LinkPermissionAllows(linkrule::kCar, permissions, 2));
    // A via point needs both starting and arriving, so the start bit alone refuses it.
    EXPECT_FALSE(LinkPermissionAllows(linkrule::kCar, permissions, 1));
    EXPECT_TRUE(LinkPermissionAllows(linkrule::kTruck, permissions, 0));
    EXPECT_FALSE(LinkPermissionAllows(linkrule::kTruck, permissions, 2));
    // Waypoint type 5 is still subject to the truck's arrival bit, whereas type 6 is let through
    // with the same permissions.
    EXPECT_FALSE(LinkPermissionAllows(linkrule::kTruck, permissions, 5));
    EXPECT_TRUE(LinkPermissionAllows(linkrule::kTruck, permissions, 6));
    // Vehicle type 3 passes even with all eight bits set, so the bits do not bind it here.
    EXPECT_TRUE(LinkPermissionAllows(3, 0xFF, 0));
}

} // namespace
