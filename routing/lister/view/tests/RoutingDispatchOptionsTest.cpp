// The facade's cached settings from a route's option lists, as the route's own options write
// them: speeds, time factor, closings and the sequence mode replace the defaults, and lists
// without those entries leave them.

#include "routing/lister/view/RoutingDispatchOptions.h"

#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/OwnedVariant.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/view/RoutingDispatch.h"

#include <gtest/gtest.h>

namespace {

TEST(RoutingDispatchOptions, TheRoutesOptionListsReplaceTheDefaults) {
    ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"options"));
    ComPtr<IRouteOptions12> options;
    ASSERT_EQ(route->QueryInterface(IID_IRouteOptions12, options.PutVoid()), S_OK);
    ASSERT_EQ(options->put_Speed(0, 120, 110, 100, 70, 65, 60, 50, 45, 40, 35, 25, 15), S_OK);
    ASSERT_EQ(options->put_AdditionalSpeed(0, 1, 1, 7), S_OK);
    ASSERT_EQ(options->put_TimeFactor(0, 80), S_OK);
    ASSERT_EQ(options->put_Closings(VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE,
                                    VARIANT_TRUE),
              S_OK);
    ASSERT_EQ(options->put_OptimizeSequenceMode(2), S_OK);

    rtg::DispatchOptionCache cache{rtg::kDefaultSpeedTable, rtg::kDefaultTimeFactor, 3, {}, 0};
    OwnedVariant section;
    ASSERT_EQ(options->GetOptionsVariantForSectionX(0, &section.Get()), S_OK);
    rtg::ReadSectionOptionList(section.Get(), cache);
    OwnedVariant general;
    ASSERT_EQ(options->GetGeneralOptions(&general.Get()), S_OK);
    rtg::ReadGeneralOptionList(general.Get(), cache);

    EXPECT_EQ(cache.SpeedTable, (std::array<uint8_t, 15>{120, 110, 100, 70, 65, 60, 50, 45, 40, 35,
                                                         25, 15, 1, 1, 7}));
    EXPECT_EQ(cache.TimeFactor, 80);
    EXPECT_EQ(cache.TouristicFactor, 0); // the section list's touristic factor
    EXPECT_EQ(cache.Closings, (std::array<bool, 5>{true, false, true, false, true}));
    EXPECT_EQ(cache.OptimizeSequenceMode, 2);

    // Lists of other shapes, or none, leave what the cache holds.
    const rtg::DispatchOptionCache before = cache;
    OwnedVariant empty;
    rtg::ReadSectionOptionList(empty.Get(), cache);
    rtg::ReadGeneralOptionList(general.Get(), cache); // the same list again
    EXPECT_EQ(cache.SpeedTable, before.SpeedTable);
    EXPECT_EQ(cache.TimeFactor, before.TimeFactor);
    EXPECT_EQ(cache.Closings, before.Closings);
}

} // namespace
