#include "platform/ipc/SharedWord.h"

#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using ipctest::BlockName;
using ipctest::UniqueName;
using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

TEST(SharedWord, IsMadeOnlyForAlignedWordsInsideTheMapping) {
    alignas(4) std::array<std::byte, 16> bytes{};
    const std::span<std::byte> mapping(bytes);
    struct Case {
        size_t offset;
        bool made;
    };
    const Case cases[] = {{0, true},   {4, true},   {12, true},  {2, false},
                          {13, false}, {14, false}, {16, false}, {SIZE_MAX - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(SharedWord::At(mapping, c.offset).has_value(), c.made);
    }
    // The address counts, not the offset: a span that starts off the grid moves it.
    EXPECT_TRUE(SharedWord::At(mapping.subspan(1), 3).has_value());
    EXPECT_FALSE(SharedWord::At(mapping.subspan(1), 4).has_value());
    EXPECT_FALSE(SharedWord::At({}, 0).has_value());
}

TEST(SharedWord, ExchangeAndCompareExchangeReportWhatTheyFound) {
    alignas(4) std::array<std::byte, 8> bytes{};
    const SharedWord word = *SharedWord::At(bytes, 4);
    word.Store(5);
    EXPECT_EQ(word.Exchange(7), 5);
    int32_t expected = 0;
    EXPECT_FALSE(word.CompareExchange(expected, 2));
    EXPECT_EQ(expected, 7);
    EXPECT_TRUE(word.CompareExchange(expected, 2));
    EXPECT_EQ(word.Load(), 2);
    const int32_t untouched = SharedWord::At(bytes, 0)->Load();
    EXPECT_EQ(untouched, 0);
}

// The status handshake of the query program: the peer takes a command (0 -> 2), waits for the
// host's word, and reports done (3); the host sees each step in order and no later one early.
// A wait spins only where the thread can run beside the process it waits for: not where both
// have one and the same processor, which is where the process of a test and its child stand
// when the test's thread has one processor only (the child takes its parent's).
TEST(SharedWordWithPeer, AWaitMaySpinOnlyOnTwoProcessorsBetweenTheWaiterAndTheWriter) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            allowed.push_back(cpu);
        }
    }
    if (allowed.size() < 2) {
        GTEST_SKIP() << "one processor";
    }
    const auto only = [](int cpu) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        return set;
    };
    ipctest::PeerRun peer;
    ASSERT_TRUE(peer.Start(ipctest::HangCommand()));
    const pid_t other = peer.Child().Id();
    const struct {
        int mine;
        int theirs; // -1: every processor the test has
        bool spin;
    } cases[] = {
        {allowed[0], allowed[0], false}, {allowed[0], allowed[1], true}, {allowed[0], -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        const cpu_set_t mine = only(c.mine);
        const cpu_set_t theirs = c.theirs >= 0 ? only(c.theirs) : before;
        ASSERT_EQ(::sched_setaffinity(0, sizeof mine, &mine), 0);
        ASSERT_EQ(::sched_setaffinity(other, sizeof theirs, &theirs), 0);
        EXPECT_EQ(platform::ipc::WaitMaySpin(other), c.spin);
        // Without a process to ask, the thread's own processors decide.
        EXPECT_FALSE(platform::ipc::WaitMaySpin(-1));
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_TRUE(platform::ipc::WaitMaySpin(-1));
}

TEST(SharedWordWithPeer, PeersCompareExchangeAndStoreAreSeenInOrder) {
    const BlockName name(UniqueName("status"));
    NamedSharedMemory block;
    ASSERT_TRUE(block.CreateOnly(*name, 16));
    const SharedWord stop = *SharedWord::At(block.Bytes(), 0);
    const SharedWord status = *SharedWord::At(block.Bytes(), 4);
    const SharedWord progress = *SharedWord::At(block.Bytes(), 8);
    progress.Store(5);

    ipctest::PeerRun peer;
    ASSERT_TRUE(peer.Start("open " + *name +
                           " cas 4 0 2 exchange 8 60 await 0 1 store 4 3 cas 4 0 9 exit 0"));
    ASSERT_TRUE(peer.WaitForLine("cas 4 ok"));
    EXPECT_EQ(status.Load(), 2);
    ASSERT_TRUE(peer.WaitForLine("exchange 8 5"));
    EXPECT_EQ(progress.Load(), 60);
    EXPECT_EQ(status.Load(), 2) << "the peer stores 3 only after the host's word";

    stop.Store(1);
    ASSERT_TRUE(peer.WaitForLine("store 4 3"));
    EXPECT_EQ(status.Load(), 3);
    EXPECT_TRUE(peer.WaitForLine("cas 4 found 3"));
    EXPECT_EQ(peer.ExitCode(), 0);
    EXPECT_EQ(status.Load(), 3);
}

} // namespace
