#include "platform/ipc/SharedWord.h"

#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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
