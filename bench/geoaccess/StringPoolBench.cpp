// Filling a new string pool: 10,000, 100,000 and 1,000,000 distinct names inserted into the pool
// of a freshly created file, and the file's commit, which takes them to the disk. The names come in
// byte order ("Name0000000", "Name0000001", ...), so that the sorted index grows at its end and
// the figure is the cost of storing a name rather than of moving the index. Making the file
// and zeroing the section are not timed. items_per_second is names per second.

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t kSection = 3;
constexpr int32_t kBytesPerName = 12; // "Name" + 7 digits + terminator

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

std::string NameOf(int64_t index) {
    char text[32];
    std::snprintf(text, sizeof(text), "Name%07lld", static_cast<long long>(index));
    return text;
}

// A new file whose section 3 holds an empty pool of kind 0, accessed for inserting.
struct NewPool {
    FileFrame frame;
    StringPool pool;
    bool ready = false;
    bool accessed = false;

    NewPool(FileCache& cache, const std::string& path, int32_t sectionBytes)
        : frame(false, &cache), pool(&cache, 0) {
        if (frame.Create(Wide(path), 128 + sectionBytes) != 0 ||
            frame.CreateSection(kSection, sectionBytes) != 0 || frame.Commit() != 0) {
            return;
        }
        SCreateParams params;
        params.bReserveEmpty = 1;
        ready = pool.AssignSection(readerkind::StringPool0, frame.GetFileId(),
                                   frame.GetSectionOffset(kSection),
                                   frame.GetSectionEnd(kSection)) == 0 &&
                pool.Finalize() == 0 && pool.Create(params) == 0 && pool.Access() == 0;
        accessed = ready;
    }
    ~NewPool() {
        EndAccess();
        pool.Close();
        frame.Close();
    }
    void EndAccess() {
        if (accessed) {
            pool.Unaccess();
            accessed = false;
        }
    }
    NewPool(const NewPool&) = delete;
    NewPool& operator=(const NewPool&) = delete;
};

void BM_StringPoolInsert(benchmark::State& state) {
    const int64_t names = state.range(0);
    ScratchFolder scratch("stringpool-bench");
    FileCache cache(Wide(scratch.Path() + "/none.ini"));
    cache.SetMaxBuffers(4096);
    cache.SetDesiredBuffers(1280);
    const auto sectionBytes = static_cast<int32_t>(names * kBytesPerName + 65536);
    for (auto _ : state) {
        state.PauseTiming();
        auto pool = std::make_unique<NewPool>(cache, scratch.Path() + "/names.lv1", sectionBytes);
        if (!pool->ready) {
            state.SkipWithError("the pool could not be made");
            break;
        }
        state.ResumeTiming();
        for (int64_t i = 0; i < names; ++i) {
            if (pool->pool.InsertString(NameOf(i)) == StringPool::kNoString) {
                state.SkipWithError("a name was refused");
                break;
            }
        }
        pool->EndAccess();
        benchmark::DoNotOptimize(pool->frame.Commit());
        state.PauseTiming();
        pool.reset();
        std::remove((scratch.Path() + "/names.lv1").c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * names);
}
BENCHMARK(BM_StringPoolInsert)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
