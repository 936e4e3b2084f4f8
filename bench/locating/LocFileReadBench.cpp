// Random record reads of an address index file through 1024-byte buffers, the cost under
// every index probe: from a plain file (buffers read once and kept) and from a member of a
// block container (each buffer copied through the map data file cache into the shared
// buffer). 100,000 records of 8 bytes, the size of a list entry.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/AddressIndexWriter.h"

namespace {

constexpr uint32_t kRecords = 100000;
constexpr uint32_t kRecordLength = 8;

// The index file, plain and packed into its folder's container.
void WriteFiles(const ScratchFolder& folder) {
    addressindex::LocFileLayout layout;
    layout.recordLength = kRecordLength;
    layout.data.resize(size_t{kRecords} * kRecordLength);
    for (size_t i = 0; i < layout.data.size(); ++i) {
        layout.data[i] = static_cast<uint8_t>(i * 31);
    }
    const addressindex::Bytes file = addressindex::LocFileBytes(layout);
    addressindex::WriteBytesTo(folder.Path() + "/plain/List.lst", file);
    addressindex::WriteBytesTo(folder.Path() + "/packed/packed.blk",
                               addressindex::BlockContainerBytes({{"List.lst", file}}));
}

const ScratchFolder& Folder() {
    static const ScratchFolder folder("locfile-bench");
    static const bool written = (WriteFiles(folder), true);
    (void)written;
    return folder;
}

void RandomReads(benchmark::State& state, const char* path, bool plain) {
    BufferedLocFile file;
    if (file.Open(Folder().Path() + path, 1024, true, plain, 0) != 0) {
        state.SkipWithError("cannot open the index file");
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> pick(1, kRecords - 1);
    uint8_t record[kRecordLength];
    for (auto _ : state) {
        const int32_t result = file.ReadRecord(record, pick(random));
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RandomRecordPlainFile(benchmark::State& state) {
    RandomReads(state, "/plain/List.lst", true);
}
BENCHMARK(BM_RandomRecordPlainFile);

void BM_RandomRecordContainerMember(benchmark::State& state) {
    RandomReads(state, "/packed/List.lst", false);
    ReleaseUnusedContainers();
}
BENCHMARK(BM_RandomRecordContainerMember);

} // namespace
