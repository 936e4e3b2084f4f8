#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/xml/XmlLib.h"
#include "common/xml/XmlNode.h"
#include "common/xml/XmlParser.h"
#include "testing/doubles/XmlLibSeam.h"

namespace {

std::atomic<bool> g_startFinished{false};
std::atomic<int> g_starts{0};

// A start that takes a while, so callers that arrive meanwhile would see a count above zero
// before the platform runs.
void SlowStart() {
    ++g_starts;
    for (int i = 0; i < 20000; ++i) {
        std::this_thread::yield();
    }
    g_startFinished = true;
}

TEST(XmlLibThreads, NoCallerSeesSuccessBeforeTheStartHasFinished) {
    g_starts = 0;
    g_startFinished = false;
    XmlLib::SetStartFunction(SlowStart);
    constexpr int kThreads = 8;
    std::atomic<int> early{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&early] {
            if (XmlLib::Initialize() && !g_startFinished) {
                ++early;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(early, 0);
    EXPECT_EQ(g_starts, 1);
    for (int t = 0; t < kThreads; ++t) {
        XmlLib::Terminate();
    }
    EXPECT_FALSE(XmlLib::IsStarted());
    XmlLib::SetStartFunction(nullptr);
}

// Threads that each take a reference and parse on their own parser, with the real platform
// started and stopped as the references come and go.
TEST(XmlLibThreads, ParsersOnSeveralThreads) {
    constexpr int kThreads = 4;
    std::atomic<int> parsed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&parsed] {
            for (int round = 0; round < 5; ++round) {
                if (!XmlLib::Initialize()) {
                    return;
                }
                {
                    XmlParser parser;
                    XmlNode root;
                    XmlNode child;
                    if (parser.ParseText("<r><c a=\"1\"/></r>") && parser.GetRootElement(root) &&
                        root.FindChild("c", child)) {
                        ++parsed;
                    }
                }
                XmlLib::Terminate();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(parsed, kThreads * 5);
}

} // namespace
