#include "common/component/ObjectLifetime.h"
#include "testing/DebuggerOutput.h"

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
    // The report is debugger output, read in a child process that inherits the counts.
    const fixtures::DebuggerRun report = fixtures::DebuggerOutputOf([] { ReportObjectLeaks(); });
    SetObjectLifetimeCounting(false);
    if (!report.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    EXPECT_NE(report.text.find(name + ": Konstr: 4000 Destr: 4000   \n"), std::string::npos)
        << report.text;
}

} // namespace
