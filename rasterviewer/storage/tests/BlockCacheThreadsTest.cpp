#include "rasterviewer/storage/BlockCache.h"

#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace rasterviewer {
namespace {

// Two threads load, change and release blocks through one cache; its lock keeps slots and
// the file consistent, and every change reaches the file.
TEST(BlockCacheThreads, TwoThreadsLoadAndReleaseThroughOneCache) {
    ScratchFolder folder("rvthreads");
    LeafBlockCache cache;
    ASSERT_TRUE(cache.Create(folder.File("t.rvDB"), 512, 2));
    std::vector<int32_t> handles;
    for (int i = 0; i < 8; ++i) {
        BlockBuffer* buffer = nullptr;
        handles.push_back(cache.AllocBlock(&buffer, bkLeaf, 0));
        cache.ReleaseBlock(handles.back());
    }
    auto worker = [&](int first) {
        for (int round = 0; round < 200; ++round) {
            const int32_t h = handles[first + round % 4];
            BlockBuffer* buffer = nullptr;
            if (cache.LoadBlock(h, &buffer, bkLeaf)) {
                buffer->Header()->next = round;
                cache.MarkDirty(h);
                cache.ReleaseBlock(h);
            }
        }
    };
    std::thread a(worker, 0);
    std::thread b(worker, 4);
    a.join();
    b.join();
    ASSERT_TRUE(cache.Close());
    ASSERT_TRUE(cache.Open(folder.File("t.rvDB"), 2, 0));
    for (size_t i = 0; i < handles.size(); ++i) {
        BlockBuffer* buffer = nullptr;
        ASSERT_TRUE(cache.LoadBlock(handles[i], &buffer, bkLeaf));
        // The last round that touched the block: 196 + its place among the thread's four.
        EXPECT_EQ(buffer->Header()->next, static_cast<int32_t>(196 + i % 4));
        cache.ReleaseBlock(handles[i]);
    }
    cache.Close();
}

} // namespace
} // namespace rasterviewer
