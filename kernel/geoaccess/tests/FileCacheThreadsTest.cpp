/*
 * Several threads drive one FileCache at once here, and the results are compared with bytes the
 * test itself generated. Each test fills a temporary tree, opens or creates its files through the
 * shared cache, lets the threads lock, read, write, resize and close, then joins them. Worker
 * threads never assert: they count mismatches in an atomic that the main thread checks after the
 * joins. The cache's own statistics serve as a second check that locks, views or open files were
 * given back.
 */
#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/CacheTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Pages are 2^12 = 4096 bytes and the buffer limits are kept low, so files of a few dozen pages
// already force eviction. The ini path names a file that no test here creates.
std::unique_ptr<FileCache> SharedCache(const TempTree& tree) {
    PlatformContext::Set(1);
    auto cache = std::make_unique<FileCache>(Wide(tree / "none.ini"));
    FileCacheSeam::SetPageSizeExp(*cache, 12);
    cache->SetMaxBuffers(16);
    cache->SetDesiredBuffers(8);
    return cache;
}

TEST(FileCacheThreads, ReadersOnSharedPagesSeeTheFilesBytes) {
    TempTree tree;
    // 200000 bytes span 49 pages of 4096, about three times the 16 buffers allowed, so the threads
    // keep displacing each other's pages.
    const std::string bytes = PatternBytes(200000);
    tree.File("map.lv1", bytes);
    auto cache = SharedCache(tree);
    const int32_t file = cache->OpenFile(Wide(tree / "map.lv1"), true);
    ASSERT_GE(file, 0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            CachePointer pointer;
            for (int i = 0; i < 3000; ++i) {
                // Page-inside and page-crossing ranges, spread so the clock evicts.
                const int32_t offset = (i * 7919 + t * 104729) % 199000;
                // Lengths are 901 or 31. The largest offset is 198999, so the furthest range ends
                // at 199900 and stays inside the 200000 bytes.
                const int32_t length = 1 + (i % 3 == 0 ? 900 : 30);
                // The last argument is an exclusive end. One CachePointer serves the thread's
                // whole loop, moving to a new range each time round.
                const std::byte* data = pointer.Access(cache.get(), file, offset, offset + length);
                if (data == nullptr ||
                    std::memcmp(data, bytes.data() + offset, static_cast<size_t>(length)) != 0) {
                    ++wrong;
                }
                // The copy is taken while the range is locked and outlives the Unlock of its
                // source, so a lock is held through a second owner until the iteration ends.
                CachePointer copy(pointer);
                pointer.Unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // The pointers and their copies were destroyed with their threads, so any lock still counted
    // here was leaked by a copy, an unlock or a move to a new range.
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    cache->CloseFile(file);
}

// Creator and opener work on the same path. An open may fail, but one that succeeds must already
// see the finished file: full size and zero in its last byte.
TEST(FileCacheThreads, AnOpenNeverMapsAFileThatIsBeingCreated) {
    TempTree tree;
    auto cache = SharedCache(tree);
    const WideString path = Wide(tree / "new.rtg");
    constexpr int32_t kSize = 300000;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread creator([&] {
        for (int i = 0; i < 60; ++i) {
            const int32_t file = cache->CreateFile(path, kSize);
            // A refused create is tolerated, because the opener may be holding the file at that
            // moment.
            if (file >= 0) {
                cache->CloseFile(file);
            }
        }
        done = true;
    });
    std::thread opener([&] {
        while (!done) {
            const int32_t file = cache->OpenFile(path, true);
            // Failure is normal here, for instance before the first create has made the file, so
            // the loop just tries again.
            if (file < 0) {
                continue;
            }
            if (cache->GetFileSize(file) != kSize) {
                ++wrong;
            }
            // Starting from 1 keeps a read that leaves the byte untouched from passing as the
            // expected 0.
            std::byte last{1};
            if (cache->ReadBytes(file, &last, kSize - 1, 1) != 0 || last != std::byte{0}) {
                ++wrong;
            }
            cache->CloseFile(file);
        }
    });
    creator.join();
    opener.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A lock must keep its bytes readable after the file's close, until UnlockBuffer gives it back.
// The comparison is made twice: once possibly during the close, once surely after it.
TEST(FileCacheThreads, CloseOnOneThreadLeavesAnotherThreadsLockReadable) {
    TempTree tree;
    const std::string bytes = PatternBytes(50000);
    tree.File("map.gcd", bytes);
    auto cache = SharedCache(tree);
    for (int round = 0; round < 50; ++round) {
        const int32_t file = cache->OpenFile(Wide(tree / "map.gcd"), true);
        ASSERT_GE(file, 0);
        int32_t slot = -1;
        // Bytes 4090 to 4189 cross the page boundary at 4096: 6 lie in the first page and 94 in
        // the second.
        const std::byte* data = cache->LockBuffer(file, 4090, 100, slot);
        ASSERT_NE(data, nullptr);
        std::thread closer([&] { cache->CloseFile(file); });
        // The outcome is only stored here and reported after the join, so the thread is joined
        // whatever the comparison gives.
        const bool same = std::memcmp(data, bytes.data() + 4090, 100) == 0;
        closer.join();
        EXPECT_TRUE(same);
        EXPECT_EQ(std::memcmp(data, bytes.data() + 4090, 100), 0);
        cache->UnlockBuffer(slot);
    }
    // In each round the unlock came after the close, so zero mapped slots means that a late unlock
    // still releases the view of a closed file.
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatMappedSlots), 0);
}

// Writes at the tail of a file while another thread shrinks and grows it, closes and reopens
// it and opens other files: every write lands in the file as it is at that moment or is
// refused, and none writes past the end of the file.
TEST(FileCacheThreads, WritesRaceNoCloseOrResizeOfTheirFile) {
    TempTree tree;
    constexpr int32_t kFull = 256 * 1024;
    constexpr int32_t kChunk = 64 * 1024;
    tree.File("other.gcd", PatternBytes(9000));
    auto cache = SharedCache(tree);
    const WideString path = Wide(tree / "edit.rtg");
    const int32_t file = cache->CreateFile(path, kFull);
    ASSERT_GE(file, 0);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> steps{0};
    std::thread changer([&] {
        for (int i = 0; i < 200; ++i, ++steps) {
            // Even rounds shrink to 65536 bytes and odd ones grow back to 262144. The last round
            // is i = 199, so the file ends at full size, which the checks after the join rely on.
            if (cache->ResizeFile(file, i % 2 == 0 ? kChunk : kFull) != 0) {
                ++wrong;
            }
            const int32_t again = cache->OpenFile(path, false);
            const int32_t other = cache->OpenFile(Wide(tree / "other.gcd"), true);
            // Opening a path that is already open must give the same id again. The matching close
            // then drops only this extra open, and the main thread's handle stays valid.
            if (again != file || other < 0) {
                ++wrong;
            }
            cache->CloseFile(other);
            cache->CloseFile(again);
        }
        done = true;
    });
    const std::string chunk(kChunk, 'w');
    int written = 0;
    int sinceStep = 0;
    while (!done) {
        // The range is 196608 to 262143. While the file is 65536 bytes long it lies wholly past
        // the end, and the write must be refused with Unknown.
        const int32_t result = cache->WriteBytes(file, chunk.data(), kFull - kChunk, kChunk);
        if (result != 0 && result != geoerr::Unknown) {
            ++wrong;
        }
        written += result == 0 ? 1 : 0;
        // The cache's lock is not fair: a writer that never paused would take it back at once
        // and keep the changer waiting for minutes on an otherwise idle machine. A few writes
        // per step of the changer keep both going.
        if (++sinceStep >= 4) {
            const int seen = steps.load();
            // Testing done as well is necessary: after the changer's last step the counter no
            // longer moves, and waiting on it alone would never end.
            while (!done && steps.load() == seen) {
                std::this_thread::yield();
            }
            sinceStep = 0;
        }
    }
    changer.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache->GetFileSize(file), kFull);
    // With the changer gone and the file at full size, refusal is no longer acceptable, and the
    // read back must match.
    EXPECT_EQ(cache->WriteBytes(file, chunk.data(), kFull - kChunk, kChunk), 0);
    std::string back(kChunk, '\0');
    EXPECT_EQ(cache->ReadBytes(file, back.data(), kFull - kChunk, kChunk), 0);
    EXPECT_EQ(back, chunk);
    EXPECT_EQ(cache->CloseFile(file), 0);
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    // The count depends on scheduling, so it is recorded in the test report and not checked.
    RecordProperty("writes", written);
}

// Bytes of a file that tell which file and which offset they come from.
std::string TaggedBytes(char tag, size_t size) {
    std::string bytes = PatternBytes(size);
    // A range of 64 bytes or more holds at least one tag. Shorter ones may miss it: 32 bytes at
    // offset 81 end at 112, between the tags at 64 and 128, and rest on the pattern alone.
    for (size_t i = 0; i < size; i += 64) {
        bytes[i] = tag;
    }
    return bytes;
}

// Hits on one page from several threads while other threads push that page out with the
// clock, resize its file (which parts locked views from it) and close and reopen other files
// in slots that are used again: every lock returns the bytes of its own file and range.
TEST(FileCacheThreads, HitsOnOnePageSurviveEvictionResizeAndSlotReuse) {
    TempTree tree;
    constexpr int32_t kHot = 40000;
    const std::string hot = TaggedBytes('H', kHot);
    const std::string cold = TaggedBytes('C', 120000);
    tree.File("hot.lv1", hot);
    tree.File("cold.gcd", cold);
    for (int i = 0; i < 4; ++i) {
        tree.File("other" + std::to_string(i) + ".rtg",
                  TaggedBytes(static_cast<char>('0' + i), 9000));
    }
    auto cache = SharedCache(tree);
    // Lowered from 8 to 3, so that the hot page comes under pressure even while it is being hit.
    cache->SetDesiredBuffers(3);
    const int32_t hotId = cache->OpenFile(Wide(tree / "hot.lv1"), false);
    const int32_t coldId = cache->OpenFile(Wide(tree / "cold.gcd"), true);
    ASSERT_GE(hotId, 0);
    ASSERT_GE(coldId, 0);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> hits{0};
    const auto same = [](const std::byte* data, const std::string& file, int32_t offset,
                         int32_t length) {
        return data != nullptr &&
               std::memcmp(data, file.data() + offset, static_cast<size_t>(length)) == 0;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CachePointer pointer;
            for (int i = 0; i < 4000; ++i) {
                const int32_t offset = 64 + (i * 16 + t) % 3000; // inside the first page
                int32_t slot = -1;
                const std::byte* data = cache->LockBuffer(hotId, offset, 32, slot);
                if (!same(data, hot, offset, 32)) {
                    ++wrong;
                }
                cache->UnlockBuffer(slot);
                // Bytes 100 to 163 include the tag at 128. The copy is compared while its source
                // is still locked, so both must show the same file's bytes.
                const std::byte* through = pointer.Access(cache.get(), hotId, 100, 164);
                CachePointer copy(pointer);
                if (!same(through, hot, 100, 64) || !same(copy.Data(), hot, 100, 64)) {
                    ++wrong;
                }
                pointer.Unlock();
                ++hits;
            }
        });
    }
    std::thread evictor([&] {
        for (int i = 0; !done; ++i) {
            // Each step moves on by one page: i = 26 gives 106503 and i = 27 wraps to 599, so a
            // sweep touches 27 pages, more than the 16 buffers.
            const int32_t offset = (i * 4096 + 7) % 110000;
            int32_t slot = -1;
            const std::byte* data = cache->LockBuffer(coldId, offset, 100, slot);
            if (!same(data, cold, offset, 100)) {
                ++wrong;
            }
            cache->UnlockBuffer(slot);
        }
    });
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            // The new size equals the old one, so the readers' expected bytes stay valid while the
            // cache still goes through a resize.
            if (i % 8 == 0 && cache->ResizeFile(hotId, kHot) != 0) {
                ++wrong;
            }
            // One more open of the hot file shares its slot; its close leaves the slot open.
            if (cache->OpenFile(Wide(tree / "HOT.lv1"), false) != hotId) {
                ++wrong;
            }
            // The name in the other letter case must have led to the same id. This close undoes
            // that extra open, and the main thread's own open keeps hotId usable.
            cache->CloseFile(hotId);
            const int n = i % 4;
            const std::string other = TaggedBytes(static_cast<char>('0' + n), 9000);
            const int32_t id =
                cache->OpenFile(Wide(tree / ("other" + std::to_string(n) + ".rtg")), true);
            int32_t slot = -1;
            // Bytes 4000 to 4199 cross a page boundary and hold the tags at 4032, 4096 and 4160,
            // so a view left from the slot's previous file would show the wrong digit.
            const std::byte* data = cache->LockBuffer(id, 4000, 200, slot);
            if (!same(data, other, 4000, 200)) {
                ++wrong;
            }
            cache->UnlockBuffer(slot);
            cache->CloseFile(id);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Set only after the hitting threads have finished, so eviction and resizing go on for as long
    // as there are hits.
    done = true;
    evictor.join();
    changer.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(hits.load(), 4 * 4000);
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    EXPECT_EQ(cache->CloseFile(coldId), 0);
    EXPECT_EQ(cache->CloseFile(hotId), 0);
    // Checked after both closes, because an unlocked view may stay mapped for as long as its file
    // is open.
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatMappedSlots), 0)
        << "every view is gone with its file";
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

} // namespace
