// A route lister on the process-wide router: registration, the router's own post methods, the
// layer management and the calls that wait for their router commands.

#include "routing/lister/bridge/RouterBridge.h"
#include "routing/lister/core/RouteLister.h"

#include <gtest/gtest.h>

namespace {

class RouterBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { rtg::InstallRouterBridge(); }
    void TearDown() override { rtg::SetRouterPortProvider({}); }
};

TEST_F(RouterBridgeTest, ListersShareTheRouterWhileOneIsRegistered) {
    ComPtr<rtg::CRouteLister> first(new rtg::CRouteLister());
    ASSERT_EQ(first->FinalConstruct(), S_OK);
    ASSERT_TRUE(rtg::RouterRunning());
    ComPtr<rtg::CRouteLister> second(new rtg::CRouteLister());
    ASSERT_EQ(second->FinalConstruct(), S_OK);
    EXPECT_NE(first->ClientId(), second->ClientId());
    first.Reset();
    EXPECT_TRUE(rtg::RouterRunning());
    second.Reset();
    EXPECT_FALSE(rtg::RouterRunning());
}

TEST_F(RouterBridgeTest, CallsWithoutTheirRouterCommandFailAndLeaveTheListerIdle) {
    ComPtr<rtg::CRouteLister> lister(new rtg::CRouteLister());
    ASSERT_EQ(lister->FinalConstruct(), S_OK);
    ComPtr<IRoute> route;
    ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(lister->NextNode(1, 2), E_NOTIMPL);
    EXPECT_EQ(lister->SetNetStates(nullptr), E_NOTIMPL);
    EXPECT_EQ(lister->ReadSegment(1, 2, FALSE), E_NOTIMPL);
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_EQ(lister->ReadSegmentBatchBegin(), S_OK);
    EXPECT_EQ(lister->ReadSegmentBatchEnd(), S_OK);
    // The router's own post: the time factor is queued.
    EXPECT_GE(lister->CalcTimeFactor(10, 20), 0);
    EXPECT_TRUE(lister->IsBusy());
}

} // namespace
