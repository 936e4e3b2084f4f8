#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/SharedWord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

constexpr int32_t kRoundTrips = 10000;

// Two threads pass a turn word back and forth; with each turn goes a plain payload word,
// which is only safe to read because the turn's release store and acquire load order it.
TEST(SharedWordThreads, TwoThreadsPassOneWordBackAndForth) {
    const std::string name =
        "CartavionIpcThreadsTest_" + std::to_string(platform::ipc::CurrentProcessId());
    NamedSharedMemory block;
    ASSERT_TRUE(block.CreateOnly(name, 16)) << block.Error();
    const SharedWord turn = *SharedWord::At(block.Bytes(), 0);
    std::byte* const payload = block.Data() + 8;

    auto player = [&](int32_t parity, int32_t* sum) {
        for (int32_t i = 0; i < kRoundTrips; ++i) {
            const int32_t mine = 2 * i + parity;
            while (turn.Load() != mine) {
                std::this_thread::yield();
            }
            int32_t received = 0;
            std::memcpy(&received, payload, sizeof(received));
            *sum += received;
            const int32_t next = mine + 1;
            std::memcpy(payload, &next, sizeof(next));
            EXPECT_EQ(turn.Exchange(next), mine);
        }
    };
    int32_t evenSum = 0;
    int32_t oddSum = 0;
    std::thread odd(player, 1, &oddSum);
    player(0, &evenSum);
    odd.join();

    EXPECT_EQ(turn.Load(), 2 * kRoundTrips);
    // The even player reads 0, 2, 4 ... and the odd one 1, 3, 5 ...: every value was seen once.
    const int64_t n = 2 * static_cast<int64_t>(kRoundTrips);
    EXPECT_EQ(static_cast<int64_t>(evenSum) + oddSum, n * (n - 1) / 2);
    EXPECT_TRUE(NamedSharedMemory::Remove(name));
}

} // namespace
