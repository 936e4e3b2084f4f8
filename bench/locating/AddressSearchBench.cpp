// Whole address searches through the engine on the sample map, the databases opened once
// outside the timed loop and the built-in profiles 443, 464 and 125 loaded: the exact address,
// the same address with a typo in the town and in the street, the single-line input, a
// postcode alone and a town alone. Each iteration is one Search; the median and the 95th
// percentile of the single searches are reported as counters, and the "Locating statistics"
// report of the last search of each query (the per-step breakdown) goes to stderr.
// Then the suggestion latency for inputs of 1 to 6 characters after the warm-up, and the
// warm-up itself.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

namespace {

// The sample map with its address index, built once.
struct SampleFolder {
    ScratchFolder folder{"address-search-bench"};
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(folder.Path()); }
};

const std::string& SampleRoot() {
    static SampleFolder sample;
    return sample.folder.Path();
}

std::unique_ptr<ILocatingEngine> OpenEngine() {
    CLocatingEngineFactory factory;
    ILocatingEngine* engine = nullptr;
    factory.CreateEngine(engine);
    std::unique_ptr<ILocatingEngine> owned(engine);
    CAddressDatabaseList* list = nullptr;
    owned->GetDatabaseList(list);
    uint32_t group = 0;
    list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group);
    for (const int32_t id : {443, 464, 125}) {
        owned->LoadProfileText(AnsiString(std::string(FindBuiltInProfile(id)->text).c_str()));
    }
    return owned;
}

using Fields = std::vector<std::pair<const char*, const char*>>;

struct Query {
    const char* name;
    int32_t inputMode;
    Fields fields;
};

const Query kQueries[] = {
    {"exact", 0, {{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}}},
    {"typo", 0, {{"City", "Berln"}, {"Street", "Hauptstrase"}, {"HouseNr", "12"}}},
    {"single-line", 2, {{"Address", "Hauptstrase 12, 10115 Berln"}}},
    {"postcode", 0, {{"PostalCode", "10115"}}},
    {"town", 0, {{"City", "Potsdam"}}},
};

void SetInput(ILocatingEngine& engine, const Query& query) {
    CLocatingParameters* parameters = nullptr;
    engine.GetSearchParameters(parameters);
    parameters->SetLong(Utf8String("AddressInputMode"), query.inputMode);
    CInputAddressSet* input = nullptr;
    engine.GetInputAddress(input);
    for (const char* name :
         {"Country", "State", "City", "City2", "PostalCode", "Street", "HouseNr", "Address"}) {
        input->SetString(Utf8String(name), Utf8String());
    }
    for (const auto& [name, value] : query.fields) {
        input->SetString(Utf8String(name), Utf8String::FromUtf8(value));
    }
}

// The median and the 95th percentile of the samples, in microseconds.
void ReportQuantiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p95_us"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

void AddressSearch(benchmark::State& state) {
    const Query& query = kQueries[state.range(0)];
    state.SetLabel(query.name);
    auto engine = OpenEngine();
    SetInput(*engine, query);
    std::vector<double> samples;
    int32_t count = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine->Search(count));
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["results"] = count;
    ReportQuantiles(state, samples);
    std::fprintf(stderr, "---- %s\n%s\n", query.name, WriteLocatingStatistics().CStr());
}
BENCHMARK(AddressSearch)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void Suggestion(benchmark::State& state) {
    static const char* const kInputs[] = {"B", "Be", "Ber", "Berl", "Berli", "Berlin"};
    const char* text = kInputs[state.range(0) - 1];
    state.SetLabel(text);
    auto engine = OpenEngine();
    engine->WarmupSuggestionSearch();
    CInputAddressSet* input = nullptr;
    engine->GetInputAddress(input);
    input->SetString(Utf8String("Address"), Utf8String(text));
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine->SearchSuggestions());
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    ReportQuantiles(state, samples);
}
BENCHMARK(Suggestion)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

void SuggestionWarmUp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = OpenEngine();
        state.ResumeTiming();
        engine->WarmupSuggestionSearch();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SuggestionWarmUp)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
