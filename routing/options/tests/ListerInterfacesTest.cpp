// The route lister's interfaces that a route holds: attached from the lister when the route is
// made, each holder empty when the lister does not offer its interface.

#include "routing/options/tests/MockLister.h"
#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace optionstest;

TEST(ListerInterfaces, AttachesTollConfigurationAndRoadMatching) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ASSERT_TRUE(route);
    ComPtr<MockLister> lister = MakeComObject<MockLister>();
    route->AttachListerInterfaces(lister->GetUnknown());
    ASSERT_TRUE(route->m_TollConfig);
    ASSERT_TRUE(route->m_RoadMatching);

    // The holders reach the lister's own methods.
    EXPECT_CALL(*lister, put_MinMatchPointDist(25, 5)).WillOnce(::testing::Return(S_OK));
    ComPtr<IRoadMatching> matching;
    ASSERT_EQ(route->m_RoadMatching->QueryInterface(IID_IRoadMatching, matching.PutVoid()), S_OK);
    EXPECT_EQ(matching->put_MinMatchPointDist(25, 5), S_OK);
    EXPECT_CALL(*lister, ResetTollFactorTable()).WillOnce(::testing::Return(S_OK));
    ComPtr<IConfigureToll> toll;
    ASSERT_EQ(route->m_TollConfig->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
    EXPECT_EQ(toll->ResetTollFactorTable(), S_OK);

    route->AttachListerInterfaces(nullptr);
    EXPECT_FALSE(route->m_TollConfig);
    EXPECT_FALSE(route->m_RoadMatching);
}

} // namespace
