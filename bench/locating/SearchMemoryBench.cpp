// The memory of one long-lived engine: 10,000 searches through it on the sample map, each with
// an input no other search of the run has (a town, a street and a number typed with a
// different tail), as a host geocoding a table does. The resident size is read after the
// first 100 searches (the engine warmed up) and again after the last; the counters give both
// in KiB and their difference, which stays flat when nothing grows from one search to the next.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "testing/AddressIndexBuilder.h"
#include "testing/ScratchFolder.h"

namespace {

struct SampleFolder {
    ScratchFolder folder{"search-memory-bench"};
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(folder.Path()); }
};

const std::string& SampleRoot() {
    static SampleFolder sample;
    return sample.folder.Path();
}

// The resident set of this process in KiB (the second field of /proc/self/statm, in pages).
double ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A tail of letters that no other number gives.
std::string Tail(int number) {
    std::string tail;
    do {
        tail.push_back(static_cast<char>('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return tail;
}

void DistinctSearches(benchmark::State& state) {
    constexpr int kSearches = 10000;
    constexpr int kWarmUp = 100;
    CLocatingEngineFactory factory;
    ILocatingEngine* created = nullptr;
    factory.CreateEngine(created);
    std::unique_ptr<ILocatingEngine> engine(created);
    CAddressDatabaseList* list = nullptr;
    engine->GetDatabaseList(list);
    uint32_t group = 0;
    list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group);
    for (const int32_t id : {443, 464, 125}) {
        engine->LoadProfileText(AnsiString(std::string(FindBuiltInProfile(id)->text).c_str()));
    }
    CInputAddressSet* input = nullptr;
    engine->GetInputAddress(input);
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSearches; ++i) {
            if (i == kWarmUp) {
                before = ResidentKiB();
            }
            const std::string tail = Tail(i);
            input->SetString(Utf8String("City"), Utf8String::FromUtf8(("Berl" + tail).c_str()));
            input->SetString(Utf8String("Street"),
                             Utf8String::FromUtf8(("Hauptstr" + tail).c_str()));
            input->SetString(Utf8String("HouseNr"),
                             Utf8String::FromUtf8(std::to_string(1 + i % 40).c_str()));
            int32_t count = 0;
            benchmark::DoNotOptimize(engine->Search(count));
        }
        after = ResidentKiB();
    }
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_KiB"] = after;
    state.counters["rss_growth_KiB"] = after - before;
    state.counters["searches"] = kSearches;
    std::fprintf(stderr, "resident after %d searches: %.0f KiB, after %d: %.0f KiB\n", kWarmUp,
                 before, kSearches, after);
}
BENCHMARK(DistinctSearches)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
