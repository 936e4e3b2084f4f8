// The vehicle profiles' answers for the route search: access state per vehicle, the
// residential rules, the reached marks on link flags, the toll and vignette answers and the
// green-zone answers.

#include "kernel/network/VehicleProfile.h"

#include <gtest/gtest.h>

namespace {

TEST(VehicleProfile, AccessStateReadsTheVehiclesField) {
    const uint16_t word = (1U << 12) | (3U << 14);
    EXPECT_EQ(VehicleProfileFor(vehicletype::Car).AccessState(word), 1);
    EXPECT_EQ(VehicleProfileFor(vehicletype::Truck).AccessState(word), 3);
    EXPECT_EQ(VehicleProfileFor(vehicletype::Pedestrian).AccessState(word), 0);
    EXPECT_EQ(VehicleProfileFor(vehicletype::Bike).AccessState(0xFFFF), 0);
    // Any type outside 0 to 3 is a car.
    EXPECT_EQ(&VehicleProfileFor(9), &VehicleProfileFor(vehicletype::Car));
    EXPECT_EQ(&VehicleProfileFor(-1), &VehicleProfileFor(vehicletype::Car));
    EXPECT_FALSE(VehicleProfileFor(vehicletype::Car).Restricts(3U << 14));
    EXPECT_TRUE(VehicleProfileFor(vehicletype::Truck).Restricts(3U << 14));
}

// The route search keeps only the top nibble of a link's access word in its summaries and
// memo (bits 12 to 15), which is exact only while every profile reads nothing else: for each
// profile and every access word, the answer equals the answer for the word's top nibble.
TEST(VehicleProfile, AccessStateReadsOnlyTheTopNibble) {
    for (const int32_t type :
         {vehicletype::Car, vehicletype::Truck, vehicletype::Pedestrian, vehicletype::Bike}) {
        SCOPED_TRACE(VehicleName(type));
        const VehicleProfile& profile = VehicleProfileFor(type);
        int32_t differing = 0;
        for (uint32_t word = 0; word <= 0xFFFF; ++word) {
            const auto access = static_cast<uint16_t>(word);
            differing += profile.AccessState(access) !=
                                 profile.AccessState(static_cast<uint16_t>(access & 0xF000))
                             ? 1
                             : 0;
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(VehicleProfile, ResidentialRules) {
    const VehicleProfile& car = VehicleProfileFor(vehicletype::Car);
    const VehicleProfile& truck = VehicleProfileFor(vehicletype::Truck);
    const VehicleProfile& bike = VehicleProfileFor(vehicletype::Bike);
    EXPECT_FALSE(car.ResidentialMalusMatters(10));
    EXPECT_TRUE(truck.ResidentialMalusMatters(10));
    EXPECT_FALSE(truck.ResidentialMalusMatters(0));
    EXPECT_TRUE(car.IsResidential(0, false, true));
    EXPECT_FALSE(car.IsResidential(0x01, true, false));
    EXPECT_TRUE(truck.IsResidential(0x01, true, false));
    EXPECT_FALSE(truck.IsResidential(0x01, false, false));
    EXPECT_FALSE(bike.IsResidential(0x01, true, true));
}

TEST(VehicleProfile, ReachedMarksAndGreenZones) {
    struct Case {
        int32_t type;
        uint8_t forward;
        uint8_t backward;
        bool zoneWithGreenZones;
        bool zoneWithout;
    };
    const Case cases[] = {{vehicletype::Car, 0x0D, 0x0E, true, false},
                          {vehicletype::Truck, 0x07, 0x0B, true, true},
                          {vehicletype::Pedestrian, 0x0F, 0x0F, false, false},
                          {vehicletype::Bike, 0x0F, 0x0F, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const VehicleProfile& profile = VehicleProfileFor(c.type);
        EXPECT_EQ(profile.MarkReached(0x0F, 0), c.forward);
        EXPECT_EQ(profile.MarkReached(0x0F, 1), c.backward);
        EXPECT_EQ(profile.GreenZoneApplies(true), c.zoneWithGreenZones);
        EXPECT_EQ(profile.GreenZoneApplies(false), c.zoneWithout);
    }
}

// Each vehicle pays its own toll and vignette flag of a link's toll flag byte; pedestrians and
// bikes never pay. The toll of every vehicle (bit 3) is the search's extra toll, no toll answer.
TEST(VehicleProfile, TollAndVignetteAnswers) {
    struct Case {
        int32_t type;
        uint8_t flags;
        bool toll;
        bool vignette;
    };
    const Case cases[] = {
        {vehicletype::Car, 0x01, true, false},    {vehicletype::Car, 0x02, false, false},
        {vehicletype::Car, 0x10, false, true},    {vehicletype::Car, 0x20, false, false},
        {vehicletype::Car, 0x08, false, false},   {vehicletype::Truck, 0x02, true, false},
        {vehicletype::Truck, 0x01, false, false}, {vehicletype::Truck, 0x20, false, true},
        {vehicletype::Truck, 0x10, false, false}, {vehicletype::Pedestrian, 0x3F, false, false},
        {vehicletype::Bike, 0x3F, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int{c.flags});
        const VehicleProfile& profile = VehicleProfileFor(c.type);
        EXPECT_EQ(profile.IsToll(c.flags), c.toll);
        EXPECT_EQ(profile.IsVignette(c.flags), c.vignette);
    }
}

} // namespace
