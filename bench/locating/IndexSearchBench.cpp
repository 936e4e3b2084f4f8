// Binary and fuzzy lookups in one run of 100,000 street keys, per query: cold (the search cache
// emptied before every query, as after each address search) and warm (answered from the cache),
// with the index entries read per query. Keys come from a table connection, so the figures
// are the search's own work over the index files, without the level's name reads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/locating/AddressFields.h"
#include "kernel/locating/EntryIndex.h"
#include "kernel/locating/tests/IndexTestSupport.h"
#include "testing/AddressIndexWriter.h"
#include "testing/ScratchFolder.h"

namespace {

constexpr uint32_t kKeys = 100000;

// Five letters from the number: distinct, and in byte order as the numbers are.
std::string KeyOf(uint32_t n) {
    std::string key(5, 'a');
    for (int i = 4; i >= 0; --i) {
        key[static_cast<size_t>(i)] = static_cast<char>('a' + n % 26);
        n /= 26;
    }
    return key;
}

struct Fixture {
    ScratchFolder folder{"index-search-bench"};
    std::unique_ptr<EntryIndex> index;
    std::vector<std::string> queries;

    Fixture() {
        addressindex::IndexDatabaseLayout layout;
        auto connection = std::make_unique<FakeConnection>();
        KeyRun run;
        for (uint32_t i = 0; i < kKeys; ++i) {
            run.keys.push_back(KeyOf(i * 3));
        }
        AddKeyRuns(layout, *connection, {run});
        addressindex::WriteIndexDatabase(folder.Path(), "Town.Street.SN", layout);
        index = std::make_unique<EntryIndex>(aftSTREET, false);
        index->SetLocation(folder.Path() + "/", "Town.Street.SN");
        index->Attach(0, std::move(connection));
        index->Open();
        std::mt19937 random(7);
        for (int i = 0; i < 64; ++i) {
            std::string key = KeyOf(static_cast<uint32_t>(random() % kKeys) * 3);
            if (i % 2 == 1) {
                key[2] = key[2] == 'z' ? 'a' : static_cast<char>(key[2] + 1); // one error
            }
            queries.push_back(key);
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

template <bool Fuzzy, bool Warm> void Lookup(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.index->ClearCache();
    const uint64_t loadsBefore = f.index->EntryLoads();
    size_t i = 0;
    for (auto _ : state) {
        if (!Warm) {
            f.index->ClearCache();
        }
        IndexHitSet hits;
        const Utf8String text(f.queries[i++ % f.queries.size()].c_str());
        if (Fuzzy) {
            f.index->FuzzySearch(text, 1, kKeys, 1, 80, hits, true);
        } else {
            f.index->BinarySearch(text, 1, kKeys, 1, 1, hits);
        }
        benchmark::DoNotOptimize(hits.Size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["entry loads/query"] =
        benchmark::Counter(static_cast<double>(f.index->EntryLoads() - loadsBefore) /
                           static_cast<double>(state.iterations()));
}

BENCHMARK(Lookup<false, false>)->Name("BinaryCold");
BENCHMARK(Lookup<false, true>)->Name("BinaryWarm");
BENCHMARK(Lookup<true, false>)->Name("FuzzyCold");
BENCHMARK(Lookup<true, true>)->Name("FuzzyWarm");

} // namespace
