// The route lister's interfaces that a route holds: attached from the lister when the route is
// made, each holder empty when the lister does not offer its interface.

#include "routing/options/tests/OptionsTestSupport.h"

#include "platform/com/ComObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace optionstest;

class MockLister final : public ComObject<MockLister, IConfigureToll, IRoadMatching> {
public:
    MOCK_METHOD(HRESULT, SetTollFactorTable, (VARIANT table), (override));
    MOCK_METHOD(HRESULT, GetTollFactorTable, (VARIANT * table), (override));
    MOCK_METHOD(HRESULT, ResetTollFactorTable, (), (override));
    MOCK_METHOD(HRESULT, put_CurrentScenario, (LONG countryCode, LONG scenario), (override));
    MOCK_METHOD(HRESULT, get_CurrentScenario, (LONG countryCode, LONG* scenario), (override));
    MOCK_METHOD(HRESULT, GetScenarioList, (LONG countryCode, VARIANT* scenarios), (override));
    MOCK_METHOD(HRESULT, AutoSelectScenarioForAllCountries, (DATE date), (override));
    MOCK_METHOD(HRESULT, put_AutoSelectScenarioOnRouting, (VARIANT_BOOL autoSelect), (override));
    MOCK_METHOD(HRESULT, put_MinMatchPointDist, (LONG distance, LONG minAmount), (override));
    MOCK_METHOD(HRESULT, get_MinMatchPointDist, (LONG * distance, LONG* minAmount), (override));
};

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
