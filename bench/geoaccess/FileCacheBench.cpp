// The file cache's hot path: a hit (lock plus unlock of a cached page) on one and on eight
// threads sharing one cache, and a cold load of a 256 KB page (mapping it and touching each
// 4 KB of it).

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/FileCache.h"
#include "platform/fs/TextCodec.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kPage = 256 * 1024;
constexpr int32_t kPages = 64;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

// One 16 MB file in a temporary folder and a multi-threaded cache with 256 KB pages.
struct Fixture {
    std::string path;
    std::unique_ptr<FileCache> cache;
    int32_t file = -1;

    Fixture() {
        char pattern[] = "/tmp/filecache-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/map.lv1";
        {
            std::ofstream out(path, std::ios::binary);
            const std::string page(kPage, '\x5A');
            for (int i = 0; i < kPages; ++i) {
                out.write(page.data(), kPage);
            }
        }
        PlatformContext::Set(1);
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        file = cache->OpenFile(Wide(path), true);
    }
    ~Fixture() {
        cache->CloseFile(file);
        std::remove(path.c_str());
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_CacheHit(benchmark::State& state) {
    Fixture& fixture = Shared();
    FileCache& cache = *fixture.cache;
    // Each thread reads inside its own cached page.
    const int32_t offset = (state.thread_index() % kPages) * kPage + 1000;
    int32_t slot = -1;
    benchmark::DoNotOptimize(cache.LockBuffer(fixture.file, offset, 16, slot));
    cache.UnlockBuffer(slot);
    for (auto _ : state) {
        const std::byte* data = cache.LockBuffer(fixture.file, offset, 16, slot);
        benchmark::DoNotOptimize(data);
        cache.UnlockBuffer(slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHit)->Threads(1)->Threads(8)->UseRealTime();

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
