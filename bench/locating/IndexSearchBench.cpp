// Binary, fuzzy and multi-word lookups in one run of 100,000 street keys, per query: cold (the
// search cache emptied before every query, as after each address search) and warm (answered from
// the cache), with the index entries read per query. Keys come from a table connection, so the
// figures are the search's own work over the index files, without the level's name reads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/EntryIndex.h"
#include "kernel/locating/index/MultiWordIndex.h"
#include "testing/IndexTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/AddressIndexWriter.h"

namespace {

constexpr uint32_t kKeys = 100000;

// 100,000 distinct eight-letter keys in byte order, drawn with a fixed seed: as sparse as street
// names, where the admissible texts of a fuzzy search rarely exist.
std::vector<std::string> Keys() {
    std::mt19937 random(11);
    std::set<std::string> keys;
    while (keys.size() < kKeys) {
        std::string key(8, 'a');
        for (char& c : key) {
            c = static_cast<char>('a' + random() % 26);
        }
        keys.insert(key);
    }
    return {keys.begin(), keys.end()};
}

struct Fixture {
    ScratchFolder folder{"index-search-bench"};
    std::unique_ptr<EntryIndex> index;
    std::unique_ptr<MultiWordIndex> words;
    std::vector<std::string> queries;

    Fixture() {
        addressindex::IndexDatabaseLayout layout;
        auto connection = std::make_unique<FakeConnection>();
        KeyRun run;
        run.keys = Keys();
        AddKeyRuns(layout, *connection, {run});
        addressindex::WriteIndexDatabase(folder.Path(), "Town.Street.SN", layout);
        index = std::make_unique<EntryIndex>(aftSTREET, false);
        index->SetLocation(folder.Path() + "/", "Town.Street.SN");
        index->Attach(0, std::move(connection));
        index->Open();

        // The same keys as the words of a multi-word index, each word in one street's name.
        auto wordTexts = std::make_unique<FakeConnection>();
        addressindex::MultiWordLayout wordLayout;
        for (uint32_t i = 0; i < kKeys; ++i) {
            wordTexts->words[i + 1] = run.keys[i];
            wordLayout.AddWord(i + 1, {static_cast<int32_t>(i + 1)});
        }
        addressindex::WriteMultiWordIndex(folder.Path(), "City.Street.MN", wordLayout);
        words = std::make_unique<MultiWordIndex>(32, false);
        words->SetLocation(folder.Path() + "/", "City.Street.MN");
        words->Attach(0, std::move(wordTexts));
        words->Open();
        std::mt19937 random(7);
        queries.reserve(64);
        for (int i = 0; i < 64; ++i) {
            std::string key = run.keys[random() % kKeys];
            if (i % 2 == 1) {
                key[5] = key[5] == 'z' ? 'a' : static_cast<char>(key[5] + 1); // one error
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
    const auto run = [&](size_t i) {
        IndexHitSet hits;
        const Utf8String text(f.queries[i % f.queries.size()].c_str());
        if (Fuzzy) {
            f.index->FuzzySearch(text, 1, kKeys, 1, 80, hits, true);
        } else {
            f.index->BinarySearch(text, 1, kKeys, 1, 1, hits);
        }
        return hits.Size();
    };
    if (Warm) {
        for (size_t i = 0; i < f.queries.size(); ++i) {
            run(i);
        }
    }
    const uint64_t loadsBefore = f.index->EntryLoads();
    size_t i = 0;
    for (auto _ : state) {
        if (!Warm) {
            f.index->ClearCache();
        }
        benchmark::DoNotOptimize(run(i++));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["entry loads/query"] =
        benchmark::Counter(static_cast<double>(f.index->EntryLoads() - loadsBefore) /
                           static_cast<double>(state.iterations()));
}

// Two-word queries (a key and the first four letters of another) on the multi-word index.
template <bool Warm> void MultiWord(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.words->ClearCache();
    const auto run = [&](size_t i) {
        const std::string text = f.queries[i % f.queries.size()] + " " +
                                 f.queries[(i + 1) % f.queries.size()].substr(0, 4);
        IndexHitSet hits;
        f.words->Search(IndexSearchQuery(Utf8String(text.c_str()), 1, 1, 0, 0), 1, kKeys, 1, hits);
        return hits.Size();
    };
    if (Warm) {
        for (size_t i = 0; i < f.queries.size(); ++i) {
            run(i);
        }
    }
    const uint64_t loadsBefore = f.words->EntryLoads();
    size_t i = 0;
    for (auto _ : state) {
        if (!Warm) {
            f.words->ClearCache();
        }
        benchmark::DoNotOptimize(run(i++));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["entry loads/query"] =
        benchmark::Counter(static_cast<double>(f.words->EntryLoads() - loadsBefore) /
                           static_cast<double>(state.iterations()));
}

BENCHMARK(Lookup<false, false>)->Name("BinaryCold");
BENCHMARK(Lookup<false, true>)->Name("BinaryWarm");
BENCHMARK(Lookup<true, false>)->Name("FuzzyCold");
BENCHMARK(Lookup<true, true>)->Name("FuzzyWarm");
BENCHMARK(MultiWord<false>)->Name("MultiWordCold");
BENCHMARK(MultiWord<true>)->Name("MultiWordWarm");

} // namespace
