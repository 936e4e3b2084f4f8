/*
 * Makes query process clients on four threads at once and checks that no instance number is given
 * twice. Each thread fills its own list, so no lock is needed, and the lists are merged and sorted
 * after the join to bring equal numbers side by side.
 */
#include "routing/engine/ch/ChQueryProcessClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace kx {
namespace {

TEST(ChInstanceThreadsTest, ClientsMadeOnSeveralThreadsGetNumbersOfTheirOwn) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 8;
    std::vector<std::vector<int32_t>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&numbers, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // No program: only the number and the blocks are made.
                ChQueryProcessClient client("/nonexistent/Brenholt", false, "");
                EXPECT_TRUE(client.Communication().Mapped());
                // The client is destroyed at the end of each pass, so its number must not come
                // back afterwards either.
                numbers[static_cast<size_t>(t)].push_back(client.Instance());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<int32_t> all;
    for (const auto& list : numbers) {
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
    EXPECT_EQ(static_cast<size_t>(kThreads * kPerThread), all.size());
}

} // namespace
} // namespace kx
