// Another set of prices made from a first one: it prices with its own parameters (its travel
// times read its own speed table), keeps the first one's countries and estimate table, leaves
// the first one as it was, and shares the first one's segment malus memo only while both price
// maluses and access alike.

#include "routing/engine/search/PriceSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace rtg {
namespace {

TEST(PriceSet, AnotherSetPricesWithItsOwnParametersAndLeavesTheFirstAsItWas) {
    PriceSet base;
    base.SetCountryPermissions({true, false, true});
    base.SetDistanceTable(7, {4.80, 4.79});
    const PrecomputedRouterParameter before = base.Params();
    constexpr uint8_t kClass3Category0 = 3;

    struct Case {
        const char* name;
        void (*change)(RouterParameter&);
        bool sharesMaluses;
        bool otherSpeeds;
    };
    const Case cases[] = {
        {"weights only", [](RouterParameter&) {}, true, false},
        {"slower class 3", [](RouterParameter& p) { p.SetSpeedTableRow(3, 20, 10); }, true, true},
        {"residential malus", [](RouterParameter& p) { p.ResidentialSegmentsMalus = 900; }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterParameter changed = static_cast<const RouterParameter&>(base.Params());
        c.change(changed);
        PrecomputedRouterParameter parameters(changed);
        parameters.SetCostWeights(0, 100);
        const PriceSet other(base, parameters);

        EXPECT_EQ(other.Params().TimeWeight(), 0);
        EXPECT_EQ(other.Params().DistanceWeight(), 100);
        EXPECT_EQ(other.TravelTimes().StaticTime(kClass3Category0, 1000),
                  other.Params().SecondsPerKm(3, 0) * 1000);
        EXPECT_EQ(other.Params().SecondsPerKm(3, 0) != before.SecondsPerKm(3, 0), c.otherSpeeds);
        EXPECT_EQ(other.CountryPermissions(), (std::vector<bool>{true, false, true}));
        EXPECT_EQ(other.FirstDistanceBand(), 7U);
        EXPECT_EQ(other.DistanceTable(), (std::vector<double>{4.80, 4.79}));
        EXPECT_EQ(&other.SegmentMaluses() == &base.SegmentMaluses(), c.sharesMaluses);
        EXPECT_NE(&other.LegExpansions(), &base.LegExpansions());

        EXPECT_EQ(base.Params().TimeWeight(), before.TimeWeight());
        EXPECT_EQ(base.Params().DistanceWeight(), before.DistanceWeight());
        EXPECT_EQ(base.TravelTimes().StaticTime(kClass3Category0, 1000),
                  before.SecondsPerKm(3, 0) * 1000);
    }
}

} // namespace
} // namespace rtg
