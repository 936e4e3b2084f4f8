// Banned turns and their exemptions, the levelling test and the street-name preference.

#include "routing/engine/search/ExpansionRules.h"

#include "kernel/network/VehicleProfile.h"

#include <gtest/gtest.h>

namespace {

using namespace rtg;

TEST(ExpansionRules, BannedTurnExemptions) {
    RouterParameter car;
    RouterParameter truck;
    truck.VehicleType = vehicletype::Truck;
    RouterParameter emergency;
    emergency.IgnoreFreeForEmergencyBannedTurns = true;
    emergency.FreeForEmergencyBannedTurnsCost = 300;
    RouterParameter both = emergency;
    both.IgnoreFreeForProjectBannedTurns = true;
    both.FreeForProjectBannedTurnsCost = 500;
    struct Case {
        const RouterParameter* parameters;
        uint8_t bits;
        bool passable;
        int32_t extra;
    };
    const Case cases[] = {
        {&car, 0, false, 0},
        {&car, banexemption::TruckOnly, true, 0},
        {&truck, banexemption::TruckOnly, false, 0},
        {&car, banexemption::Emergency, false, 0},
        {&emergency, banexemption::Emergency, true, 300},
        {&emergency, banexemption::Project, false, 0},
        {&both, banexemption::Emergency | banexemption::Project, true, 500},
    };
    for (const Case& c : cases) {
        int32_t extra = -1;
        EXPECT_EQ(BannedTurnPassable(PrecomputedRouterParameter(*c.parameters), c.bits, extra),
                  c.passable)
            << int{c.bits};
        EXPECT_EQ(extra, c.extra) << int{c.bits};
    }
    EXPECT_EQ(TurnKey(2, 5), 0x52);
}

TEST(ExpansionRules, LevellingKeepsFarLinksOfLowClassesOut) {
    const PrecomputedRouterParameter p{RouterParameter()}; // scopes -1,-1,-1,-1,20,10,10,10
    TileBox start;
    start.Extend(100, 100);
    TileBox destination;
    destination.Extend(200, 100);
    constexpr uint32_t kFar = (150U << 16) | 100U; // 50 tiles from both boxes
    constexpr uint32_t kNear = (105U << 16) | 108U;
    uint8_t level = 7;
    // Class 5 at the level byte 7 passes and lowers the byte to 5; class 3 (unlimited) to 3.
    EXPECT_TRUE(PassesLevelling(p, 5, false, 0, kFar, start, destination, level));
    EXPECT_EQ(level, 5);
    EXPECT_TRUE(PassesLevelling(p, 3, false, 0, kFar, start, destination, level));
    EXPECT_EQ(level, 3);
    // Now class 5 passes only within 10 tiles of a box.
    EXPECT_FALSE(PassesLevelling(p, 5, false, 0, kFar, start, destination, level));
    EXPECT_TRUE(PassesLevelling(p, 5, false, 0, kNear, start, destination, level));
    EXPECT_EQ(level, 3);
    // Class 0, tiles with level bits, and a link that keeps the level.
    EXPECT_TRUE(PassesLevelling(p, 0, false, 0, kFar, start, destination, level));
    EXPECT_TRUE(PassesLevelling(p, 6, false, 1, kFar, start, destination, level));
    uint8_t kept = 7;
    EXPECT_TRUE(PassesLevelling(p, 4, true, 0, kFar, start, destination, kept));
    EXPECT_EQ(kept, 7);

    EXPECT_EQ(TileDistanceToBox((90U << 16) | 103U, start), 10);
    EXPECT_EQ(TileDistanceToBox((100U << 16) | 100U, start), 0);
    EXPECT_EQ(TileDistanceToBox(0, TileBox()), INT32_MAX);
}

TEST(ExpansionRules, StreetNamesMatchNormalised) {
    EXPECT_EQ(StreetNamePreference::Normalise("HAUPTSTRASSE 1a-B/SSS"), "HAUPTSTRAE1B/");
    EXPECT_EQ(StreetNamePreference::Normalise("BUS STOP"), "BUTOP"); // the run spans the gap

    const StreetNamePreference preference("HAUPTSTRASSE/RING 2");
    ASSERT_TRUE(preference.IsActive());
    EXPECT_TRUE(preference.Matches("HAUPTSTRASSSE"));
    EXPECT_FALSE(preference.Matches("HAUPTSTRASE"));
    EXPECT_TRUE(preference.Matches("B96/RING2"));
    EXPECT_FALSE(preference.Matches("RING"));
    // A link without a name does not match, and nothing else happens.
    EXPECT_FALSE(preference.Matches(""));
    EXPECT_FALSE(preference.Matches("/"));
    EXPECT_FALSE(StreetNamePreference("").IsActive());
}

} // namespace
