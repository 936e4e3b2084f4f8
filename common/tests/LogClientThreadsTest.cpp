#include "common/log/LogClient.h"
#include "common/log/LogLoader.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t LineCount(const std::string& path) {
    std::ifstream in(path);
    size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        ++count;
    }
    return count;
}

// Threads that log first at the same time share one loader; messages written while another
// thread moves the output to a new file all arrive, one line each.
TEST(LogClientThreads, ConcurrentMessagesAndReconfiguration) {
    TempTree tree;
    tree.File("jotlog.ini", "file = a.log\n");
    {
        // Configure the library before the client's loader exists, through a second reference.
        const char* const names[] = {"jotlog.dll", nullptr};
        LogLoader configurer(names);
        ASSERT_TRUE(configurer.Loaded());
        ASSERT_EQ(configurer.SetIniFile((tree / "jotlog.ini").c_str()), 1);
    }

    constexpr int kThreads = 6;
    constexpr int kMessages = 200;
    std::vector<LogLoader*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            seen[t] = LogLoader::Instance();
            for (int i = 0; i < kMessages; ++i) {
                LogFormat("CVN.KE", 50, "thread %d message %d", t, i);
            }
        });
    }
    const std::string descriptor = "0," + (tree / "b.log") + ",,,,";
    threads.emplace_back([&descriptor] {
        for (int i = 0; i < 20; ++i) {
            LogConfigureOutput(1, descriptor.c_str(), 0);
            LogIsEnabled();
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }

    for (LogLoader* loader : seen) {
        EXPECT_EQ(loader, seen[0]);
    }
    EXPECT_EQ(LineCount(tree / "a.log") + LineCount(tree / "b.log"),
              static_cast<size_t>(kThreads * kMessages));
}

} // namespace
