#include "common/component/ObjectLifetime.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ComponentHelpersThreads, LifetimeCountingFromManyThreads) {
    // The counts stay for the rest of the process, so each run counts a class of its own.
    static int run = 0;
    const std::string name = "CThreadedProbe" + std::to_string(++run);
    SetObjectLifetimeCounting(true);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&name] {
            for (int n = 0; n < 1000; ++n) {
                CountObjectLifetime(name.c_str(), true);
                CountObjectLifetime(name.c_str(), false);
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
    EXPECT_NE(lines.find(name + ": Konstr: 4000 Destr: 4000   \n"), std::string::npos) << lines;
}

} // namespace
