// The file cache's hot path: a hit (lock plus unlock of a cached page) on 1, 2, 4 and 8 threads
// sharing one cache, each thread on a page of its own of one file and each thread on a file of
// its own; and a cold load of a 256 KB page (mapping it and touching each 4 KB of it).
// items_per_second is the hits of all threads together.

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kPage = 256 * 1024;
constexpr int32_t kPages = 64;
constexpr int32_t kSmallFiles = 8;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

void WriteFile(const std::string& path, int32_t pages) {
    std::ofstream out(path, std::ios::binary);
    const std::string page(kPage, '\x5A');
    for (int i = 0; i < pages; ++i) {
        out.write(page.data(), kPage);
    }
}

// In a temporary folder: one 16 MB file and eight files of one page each, open in one
// multi-threaded cache with 256 KB pages.
struct Fixture {
    ScratchFolder scratch{"filecache-bench"};
    std::string folder = scratch.Path();
    std::unique_ptr<FileCache> cache;
    int32_t file = -1;
    int32_t smallFiles[kSmallFiles] = {};

    Fixture() {
        WriteFile(folder + "/map.lv1", kPages);
        for (int i = 0; i < kSmallFiles; ++i) {
            WriteFile(folder + "/part" + std::to_string(i) + ".lv1", 1);
        }
        PlatformContext::Set(1);
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        file = cache->OpenFile(Wide(folder + "/map.lv1"), true);
        for (int i = 0; i < kSmallFiles; ++i) {
            smallFiles[i] =
                cache->OpenFile(Wide(folder + "/part" + std::to_string(i) + ".lv1"), true);
        }
    }
    ~Fixture() {
        cache->CloseFile(file);
        for (int i = 0; i < kSmallFiles; ++i) {
            cache->CloseFile(smallFiles[i]);
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void HitLoop(benchmark::State& state, int32_t fileId, int32_t offset) {
    FileCache& cache = *Shared().cache;
    int32_t slot = -1;
    // The first lock loads the page; the timed ones hit it.
    benchmark::DoNotOptimize(cache.LockBuffer(fileId, offset, 16, slot));
    cache.UnlockBuffer(slot);
    for (auto _ : state) {
        const std::byte* data = cache.LockBuffer(fileId, offset, 16, slot);
        benchmark::DoNotOptimize(data);
        cache.UnlockBuffer(slot);
    }
    state.SetItemsProcessed(state.iterations());
}

// Each thread reads inside its own cached page of one file.
void BM_CacheHit(benchmark::State& state) {
    Fixture& fixture = Shared();
    HitLoop(state, fixture.file, (state.thread_index() % kPages) * kPage + 1000);
}
BENCHMARK(BM_CacheHit)->ThreadRange(1, 8)->UseRealTime();

// Each thread reads inside the page of a file of its own.
void BM_CacheHitEightFiles(benchmark::State& state) {
    Fixture& fixture = Shared();
    HitLoop(state, fixture.smallFiles[state.thread_index() % kSmallFiles], 1000);
}
BENCHMARK(BM_CacheHitEightFiles)->ThreadRange(1, 8)->UseRealTime();

void BM_ColdPageLoad(benchmark::State& state) {
    Fixture& fixture = Shared();
    FileCache& cache = *fixture.cache;
    cache.SetDesiredBuffers(1);
    int32_t page = 0;
    for (auto _ : state) {
        int32_t slot = -1;
        // With one desired buffer, every new page evicts the previous one and is mapped anew.
        const std::byte* data = cache.LockBuffer(fixture.file, page * kPage, 16, slot);
        unsigned sum = 0;
        for (int32_t i = 0; i < kPage; i += 4096) {
            sum += static_cast<unsigned>(data[i]);
        }
        benchmark::DoNotOptimize(sum);
        cache.UnlockBuffer(slot);
        page = (page + 1) % kPages;
    }
    cache.SetDesiredBuffers(1536);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t{kPage});
}
BENCHMARK(BM_ColdPageLoad);

} // namespace
