// The memory of one long-lived engine: 10,000 searches through it on the sample map, each with
// an input no other search of the run has (a town, a street and a number typed with a
// different tail), as a host geocoding a table does. The resident size (VmRSS) is read after
// the first 100 searches (the engine warmed up), after half of them and after the last, and the
// peak (VmHWM) at the end; the counters give them in KiB with the growth over each half, which
// stays flat when nothing grows from one search to the next.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"

namespace {

struct SampleFolder {
    ScratchFolder folder{"search-memory-bench"};
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(folder.Path()); }
};

const std::string& SampleRoot() {
    static SampleFolder sample;
    return sample.folder.Path();
}

// A size line of /proc/self/status ("VmRSS", "VmHWM") in KiB; 0 when it is missing.
double StatusKiB(const char* name) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::strtod(line.c_str() + prefix.size(), nullptr);
        }
    }
    return 0;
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
    double middle = 0;
    double after = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSearches; ++i) {
            if (i == kWarmUp) {
                before = StatusKiB("VmRSS");
            } else if (i == kSearches / 2) {
                middle = StatusKiB("VmRSS");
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
        after = StatusKiB("VmRSS");
    }
    const double peak = StatusKiB("VmHWM");
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_middle_KiB"] = middle;
    state.counters["rss_after_KiB"] = after;
    state.counters["rss_peak_KiB"] = peak;
    state.counters["rss_growth_KiB"] = after - before;
    state.counters["rss_growth_first_half_KiB"] = middle - before;
    state.counters["rss_growth_second_half_KiB"] = after - middle;
    state.counters["searches"] = kSearches;
    std::fprintf(stderr,
                 "resident after %d searches: %.0f KiB, after %d: %.0f KiB, after %d: %.0f KiB; "
                 "peak %.0f KiB\n",
                 kWarmUp, before, kSearches / 2, middle, kSearches, after, peak);
}
BENCHMARK(DistinctSearches)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
