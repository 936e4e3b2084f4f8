// The listener list of a route changed and walked from several threads at once.

#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace optionstest;

// Counts its notifications. The counter is atomic because several threads can notify the same
// listener at the same moment.
class CountingListener : public rtg::RouteListener {
public:
    void OnRouteChanged(int32_t, int32_t) override { m_Calls.fetch_add(1); }
    std::atomic<int> m_Calls{0};
};

TEST(RouteListenersThreads, RegisterAndNotifyConcurrently) {
    ComPtr<TestRoute> route = TestRoute::Create();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<CountingListener> listeners(kThreads);
    CountingListener resident;
    LONG serial = 0;
    route->AddListener(reinterpret_cast<intptr_t>(&resident), &serial);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value since the loop goes on changing it; the rest is captured
        // by reference and stays alive until the joins.
        threads.emplace_back([&, t] {
            const auto address = reinterpret_cast<intptr_t>(&listeners[static_cast<size_t>(t)]);
            for (int i = 0; i < kRounds; ++i) {
                LONG ignored = 0;
                route->AddListener(address, &ignored);
                route->NotifyRouteChanged(1);
                route->RemoveListener(address);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The resident stays registered throughout, so it must see all 4 * 200 = 800 notifications.
    EXPECT_EQ(resident.m_Calls.load(), kThreads * kRounds);
    for (CountingListener& listener : listeners) {
        // Its own thread notifies 200 times while it is registered; other threads' notifications
        // may add more, so only the lower bound is fixed.
        EXPECT_GE(listener.m_Calls.load(), kRounds);
    }
}

} // namespace
