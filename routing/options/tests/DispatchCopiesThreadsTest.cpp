// The kept copies of the dual option interfaces, set and read from several threads at once:
// every read sees one of the values written, and the native values follow.

#include "routing/options/tests/MockLister.h"
#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace optionstest;

TEST(DispatchCopiesThreads, SetAndReadFromSeveralThreads) {
    ComPtr<TestRoute> route = TestRoute::Create(u"Threads");
    ASSERT_TRUE(route);
    ComPtr<ILinkingOptions> linking;
    ComPtr<ITimeOptions> time;
    ComPtr<IRoadNetworkOptions> network;
    ASSERT_EQ(route->QueryInterface(IID_ILinkingOptions, linking.PutVoid()), S_OK);
    ASSERT_EQ(route->QueryInterface(IID_ITimeOptions, time.PutVoid()), S_OK);
    ASSERT_EQ(route->QueryInterface(IID_IRoadNetworkOptions, network.PutVoid()), S_OK);

    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::vector<int> badReads(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                linking->put_MaximumLinkRadius(1000 + (i % 2) * 1000);
                time->put_TimeFactor(10 + (i % 2) * 10);
                time->put_DateTimeIsStart(i % 2 == 0 ? VARIANT_TRUE : VARIANT_FALSE);
                network->put_MalusForAlternativeRoutes(0, 150 + (i % 2) * 10);
                LONG radius = 0;
                LONG factor = 0;
                INT malus = 0;
                linking->get_MaximumLinkRadius(&radius);
                time->get_TimeFactor(&factor);
                network->get_MalusForAlternativeRoutes(0, &malus);
                if ((radius != 1000 && radius != 2000) || (factor != 10 && factor != 20) ||
                    (malus != 150 && malus != 160)) {
                    ++badReads[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int bad : badReads) {
        EXPECT_EQ(bad, 0);
    }
    EXPECT_TRUE(route->m_General.MaxLinkRad == -1000 || route->m_General.MaxLinkRad == -2000);
}

TEST(DispatchCopiesThreads, TollMembersFromSeveralThreads) {
    ComPtr<TestRoute> route = TestRoute::Create(u"TollThreads");
    ASSERT_TRUE(route);
    ComPtr<MockLister> lister = MakeComObject<MockLister>();
    EXPECT_CALL(*lister, put_AutoSelectScenarioOnRouting(::testing::_))
        .WillRepeatedly(::testing::Return(S_OK));
    EXPECT_CALL(*lister, AutoSelectScenarioForAllCountries(::testing::_))
        .WillRepeatedly(::testing::Return(S_OK));
    route->AttachListerInterfaces(lister->GetUnknown());
    ComPtr<ITollDispatch> toll;
    ASSERT_EQ(route->QueryInterface(IID_ITollDispatch, toll.PutVoid()), S_OK);

    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::vector<int> badReads(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const bool even = i % 2 == 0;
                toll->put_AvoidVignette(even ? VARIANT_TRUE : VARIANT_FALSE);
                toll->put_UseTollCostExtension(even ? VARIANT_TRUE : VARIANT_FALSE);
                toll->put_ScenarioSelectionMode(even ? ssmEXPLICITDATE : ssmROUTINGSTARTDATE);
                toll->put_DateOfScenarioSelection(even ? 45000.0 : 46000.0);
                EScenarioSelectionMode mode = ssmUNCHANGED;
                DATE date = 0.0;
                VARIANT_BOOL avoid = VARIANT_FALSE;
                VARIANT_BOOL use = VARIANT_FALSE;
                toll->get_ScenarioSelectionMode(&mode);
                toll->get_DateOfScenarioSelection(&date);
                toll->get_AvoidVignette(&avoid);
                toll->get_UseTollCostExtension(&use);
                if ((mode != ssmEXPLICITDATE && mode != ssmROUTINGSTARTDATE) ||
                    (date != 45000.0 && date != 46000.0)) {
                    ++badReads[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int bad : badReads) {
        EXPECT_EQ(bad, 0);
    }
    route->AttachListerInterfaces(nullptr);
}

} // namespace
