/*
 * Runs a block cache against real files in a scratch folder and checks which slot holds a block,
 * when its bytes reach the file and which requests are refused. AllocBlock and LoadBlock pin a
 * block and hand out its buffer, ReleaseBlock gives the pin back, and the slot getters show what
 * stayed in memory. Some tests flush and then set the slot count to 0, so that the next load has
 * to come from the file. Expected byte positions rest on units of 512 bytes and a leaf header of
 * 32 bytes.
 */
#include "rasterviewer/storage/BlockCache.h"

#include "rasterviewer/storage/RasterRecord.h"
#include "rasterviewer/storage/tests/StorageTestSupport.h"
#include "testing/DebuggerOutput.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

namespace rasterviewer {
namespace {

using testsupport::FileBytes;
using testsupport::IntAt;

class BlockCacheTest : public ::testing::Test {
protected:
    // A created cache with 512-byte blocks and n permanent slots.
    void CreateCache(int32_t slots, int32_t maxBlockSize = 512) {
        // A failed ASSERT inside a helper returns from the helper alone: the failure is recorded,
        // but the calling test runs on.
        ASSERT_TRUE(m_cache.Create(m_folder.File("c.rvDB"), maxBlockSize, slots));
    }
    int32_t NewLeaf() {
        BlockBuffer* buffer = nullptr;
        // Zero units ask for a block of the cache's maximum size, for example 2 units when the
        // maximum is 1024 bytes.
        const int32_t h = m_cache.AllocBlock(&buffer, bkLeaf, 0);
        m_cache.ReleaseBlock(h);
        return h;
    }
    void TearDown() override {
        if (m_cache.IsOpen()) {
            m_cache.Close();
        }
    }

    // Declared before the cache so that it is destroyed after it; the folder outlives the object
    // that has a file open in it.
    ScratchFolder m_folder{"rvcache"};
    LeafBlockCache m_cache;
};

TEST_F(BlockCacheTest, WithoutSlotsEveryBlockIsWrittenBackAtItsLastRelease) {
    CreateCache(0);
    BlockBuffer* buffer = nullptr;
    const int32_t h = m_cache.AllocBlock(&buffer, bkLeaf, 0);
    ASSERT_GE(h, 0);
    // With no permanent slot, the pinned block lives in a temporary one, which goes again at the
    // release below.
    EXPECT_EQ(m_cache.TemporarySlotCount(), 1);
    buffer->Header()->rect = {1, 2, 3, 0};
    ASSERT_TRUE(m_cache.ReleaseBlock(h));
    EXPECT_EQ(m_cache.SlotCount(), 0);
    const std::vector<uint8_t> bytes = FileBytes(m_folder.File("c.rvDB"));
    // The directory's first block and the table block take 8 units each, so the first leaf starts
    // at unit 16, byte 8192. Its header holds the unit count at 0, the bytes used at 4 and the
    // rectangle from 12 on.
    const size_t at = 16 * 512;
    EXPECT_EQ(IntAt(bytes, at), 1);
    EXPECT_EQ(IntAt(bytes, at + 4), 32);
    EXPECT_EQ(IntAt(bytes, at + 12), 1);
    // No slot kept the block, so the rectangle checked next has been read back from the file.
    ASSERT_TRUE(m_cache.LoadBlock(h, &buffer, bkLeaf));
    EXPECT_EQ(buffer->Header()->rect.top, 2);
    m_cache.ReleaseBlock(h);
}

// A cache that cannot make the kind asked for gives no block and keeps no slot for it: the
// temporary slot taken for the block goes again, as after a failed load.
TEST_F(BlockCacheTest, ABlockOfAKindTheCacheCannotMakeLeavesNoSlot) {
    BlockCache plain;
    ASSERT_TRUE(plain.Create(m_folder.File("plain.rvDB"), 512, 0));
    // Tried three times, so that a slot left behind by each failure would show in the count
    // afterwards.
    for (int i = 0; i < 3; ++i) {
        BlockBuffer* buffer = nullptr;
        EXPECT_EQ(plain.AllocBlock(&buffer, bkLeaf, 0), -1);
        EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(plain.SlotCount(), 0);
    plain.Close();
}

TEST_F(BlockCacheTest, AFifthPinnedBlockGetsATemporarySlotUntilReleased) {
    CreateCache(4);
    std::vector<int32_t> handles;
    for (int i = 0; i < 5; ++i) {
        BlockBuffer* buffer = nullptr;
        handles.push_back(m_cache.AllocBlock(&buffer, bkLeaf, 0));
    }
    EXPECT_EQ(m_cache.SlotCount(), 5);
    EXPECT_EQ(m_cache.TemporarySlotCount(), 1);
    // The fifth block is the one in the temporary slot; releasing it shrinks the cache at once,
    // while the other four stay in their slots after release.
    m_cache.ReleaseBlock(handles[4]);
    EXPECT_EQ(m_cache.SlotCount(), 4);
    for (int i = 0; i < 4; ++i) {
        m_cache.ReleaseBlock(handles[i]);
        EXPECT_EQ(m_cache.SlotHandle(i), handles[i]);
    }
}

TEST_F(BlockCacheTest, TheOldestAssignmentIsReplacedAndHitsDoNotRefreshIt) {
    CreateCache(2);
    const int32_t a = NewLeaf();
    const int32_t b = NewLeaf();
    const int32_t c = NewLeaf();
    ASSERT_TRUE(m_cache.FlushAll());
    // Reload A and B into the two slots in that order.
    m_cache.SetCacheSize(0);
    m_cache.SetCacheSize(2);
    BlockBuffer* buffer = nullptr;
    // A goes to slot 0 and B to slot 1; the second load of A is a hit. Replacement by last use
    // would now evict B, but C takes slot 0 because A was assigned first.
    for (int32_t h : {a, b, a}) {
        ASSERT_TRUE(m_cache.LoadBlock(h, &buffer, bkLeaf));
        m_cache.ReleaseBlock(h);
    }
    ASSERT_TRUE(m_cache.LoadBlock(c, &buffer, bkLeaf));
    m_cache.ReleaseBlock(c);
    EXPECT_EQ(m_cache.SlotHandle(0), c);
    EXPECT_EQ(m_cache.SlotHandle(1), b);
}

TEST_F(BlockCacheTest, FreedHandlesComeBackLastFreedFirst) {
    CreateCache(4);
    const int32_t h1 = NewLeaf();
    const int32_t h2 = NewLeaf();
    BlockBuffer* buffer = nullptr;
    m_cache.FreeBlock(h1);
    EXPECT_EQ(m_cache.AllocBlock(&buffer, bkLeaf, 0), h1);
    m_cache.FreeBlock(h1);
    m_cache.FreeBlock(h2);
    // The handles were freed in the order h1, h2, so h2 comes back first.
    EXPECT_EQ(m_cache.AllocBlock(&buffer, bkLeaf, 0), h2);
    EXPECT_EQ(m_cache.AllocBlock(&buffer, bkLeaf, 0), h1);
}

// A freed handle keeps its allocation's units; a request of another size takes a new handle,
// so every block can still be written back.
TEST_F(BlockCacheTest, AFreedHandleIsReusedOnlyForItsOwnUnitCount) {
    CreateCache(4, 2048);
    // The maximum of 2048 bytes makes this a block of 4 units, so its freed handle does not suit
    // the request for 1 unit below.
    const int32_t big = NewLeaf();
    m_cache.FreeBlock(big);
    BlockBuffer* buffer = nullptr;
    const int32_t small = m_cache.AllocBlock(&buffer, bkLeaf, 1);
    EXPECT_NE(small, big);
    m_cache.ReleaseBlock(small);
    EXPECT_TRUE(m_cache.FlushAll());
    EXPECT_EQ(m_cache.AllocBlock(&buffer, bkLeaf, 0), big);
    m_cache.ReleaseBlock(big);
    EXPECT_TRUE(m_cache.Close());
}

TEST_F(BlockCacheTest, ABlockIsNeverReadAsAnotherKind) {
    CreateCache(4);
    const int32_t h = NewLeaf();
    BlockBuffer* buffer = nullptr;
    EXPECT_FALSE(m_cache.LoadBlock(h, &buffer, bkChain));
    EXPECT_EQ(buffer, nullptr);
    // The first refusal met the block in its slot. Writing it out and dropping the slots makes the
    // next check work on the stored block.
    ASSERT_TRUE(m_cache.FlushAll());
    m_cache.SetCacheSize(0);
    EXPECT_FALSE(m_cache.LoadBlock(h, &buffer, bkEmpty));
    EXPECT_TRUE(m_cache.LoadBlock(h, &buffer, bkLeaf));
    m_cache.ReleaseBlock(h);
}

TEST_F(BlockCacheTest, ANewLeafHeaderIsEmptyAndABlockLargerThanTheMaximumFailsToLoad) {
    CreateCache(4, 1000);
    // The maximum is rounded up to whole units: 1000 becomes 2 * 512.
    EXPECT_EQ(m_cache.GetMaxBlockSize(), 1024);
    BlockBuffer* buffer = nullptr;
    const int32_t h = m_cache.AllocBlock(&buffer, bkLeaf, 0);
    const BlockHeader& header = *buffer->Header();
    EXPECT_EQ(header.units, 2);
    EXPECT_EQ(header.used, 32);
    EXPECT_EQ(header.next, -1);
    EXPECT_EQ(header.rect, GeoRect{});
    EXPECT_EQ(header.count, 0);
    m_cache.ReleaseBlock(h);
    ASSERT_TRUE(m_cache.Close());
    // The same file read with a smaller maximum: the block of 2 units does not fit.
    uint8_t value[4] = {0, 2, 0, 0};
    ASSERT_TRUE(m_cache.Open(m_folder.File("c.rvDB"), 0, 1));
    m_cache.SetRootValue("MaxBlockSize", value, 4);
    ASSERT_TRUE(m_cache.Close());
    ASSERT_TRUE(m_cache.Open(m_folder.File("c.rvDB"), 0, 0));
    EXPECT_EQ(m_cache.GetMaxBlockSize(), 512);
    EXPECT_FALSE(m_cache.LoadBlock(h, &buffer, bkLeaf));
}

TEST_F(BlockCacheTest, AppendRecordStaysWithinTheBlocksOwnSize) {
    CreateCache(4, 4096);
    BlockBuffer* buffer = nullptr;
    const int32_t h = m_cache.AllocBlock(&buffer, bkLeaf, 1);
    m_cache.ReleaseBlock(h);
    LeafBlockRef block(m_cache, h);
    EXPECT_EQ(block.Capacity(), 512);
    RasterRecord record;
    record.SetName(std::string(400, 'n'));
    // The record takes 18 bytes plus its 400-byte name, so it ends at 32 + 418 = 450. A second one
    // would end at 868, beyond the block's 512 bytes though well within the cache's maximum of
    // 4096.
    EXPECT_EQ(block.AppendRecord(record), 32);
    EXPECT_EQ(block.AppendRecord(record), -1);
    EXPECT_EQ(block.GetCount(), 1);
}

TEST_F(BlockCacheTest, RootValuesCopiedKeepTheTargetsOwnSizeAndTable) {
    CreateCache(4);
    LeafBlockCache other;
    ASSERT_TRUE(other.Create(m_folder.File("o.rvDB"), 131072, 4));
    const uint8_t v[] = {1, 2};
    other.SetRootValue("Categories", v, 2);
    ASSERT_TRUE(m_cache.CopyRootValues(other));
    uint8_t out[4] = {};
    EXPECT_EQ(m_cache.GetRootValue("Categories", out, 2), 2);
    EXPECT_EQ(m_cache.GetRootValue("MaxBlockSize", out, 4), 4);
    // The source was created with 131072; the target's own 512 must survive, since its blocks were
    // laid out for that size.
    EXPECT_EQ(testsupport::IntAt(std::vector<uint8_t>(out, out + 4), 0), 512);
    other.Close();
}

TEST_F(BlockCacheTest, BlockRefThrowsWhenItsBlockCannotBeLoaded) {
    CreateCache(4);
    EXPECT_THROW(LeafBlockRef(m_cache, 42), BlockRefError);
}

// A block reference that fails says why in the debugger output before it throws: a block that
// cannot be loaded, or one that cannot be allocated (a cache without its file).
TEST_F(BlockCacheTest, AFailedBlockRefWritesItsReasonToTheDebuggerOutput) {
    CreateCache(4);
    LeafBlockCache closed;
    const auto run = fixtures::DebuggerOutputOf([&] {
        try {
            LeafBlockRef unloadable(m_cache, 42);
        } catch (const BlockRefError&) {
        }
        try {
            LeafBlockRef unallocated(closed, -1);
        } catch (const BlockRefError&) {
        }
        // Handle -1 asks for a new block. This one succeeds and must add no text to the output.
        LeafBlockRef allocated(m_cache, -1);
    });
    if (!run.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    EXPECT_TRUE(run.finished);
    // One line for each of the two failures, in the order in which they happened.
    EXPECT_EQ(run.text, "Ein Block konnte nicht geladen werden (evtl ungüliges BlockHandle)\n"
                        "Konnte keinen Speicher für neuen Block allozieren\n");
}

} // namespace
} // namespace rasterviewer
