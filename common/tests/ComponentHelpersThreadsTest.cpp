#include "common/component/ObjectLifetime.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ComponentHelpersThreads, LifetimeCountingFromManyThreads) {
    SetObjectLifetimeCounting(true);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int n = 0; n < 1000; ++n) {
                CountObjectLifetime("CThreadedProbe", true);
                CountObjectLifetime("CThreadedProbe", false);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ::testing::internal::CaptureStderr();
    ReportObjectLeaks();
    const std::string lines = ::testing::internal::GetCapturedStderr();
    SetObjectLifetimeCounting(false);
    EXPECT_NE(lines.find("CThreadedProbe: Konstr: 4000 Destr: 4000   \n"), std::string::npos)
        << lines;
}

} // namespace
