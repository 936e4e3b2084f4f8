// The result list on the sizes a search works with: adding 7500 results with duplicate
// resolution (one in four an address already held), and sorting 2000 results by the default
// sort order of the built-in profiles and exporting each through the result set.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/ParameterProfile.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/ResultSet.h"
#include "kernel/locating/search/SortingOrder.h"

namespace {

// Street and house-number results of a few towns; every fourth repeats an earlier street.
std::vector<ResultAddress> Candidates(int32_t count) {
    std::vector<ResultAddress> out;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ResultAddress r;
        const int32_t street = i % 4 == 3 ? i - 3 : i;
        r.TotalScore = 1000 - (i * 7919) % 1000;
        r.SortKey = r.TotalScore;
        r.DetailLevel = i % 2 == 0 ? dlStreet : dlHNrExact;
        r.Names[niCity] = ("Town " + std::to_string(street % 50)).c_str();
        r.Names[niPostalCode] = std::to_string(10000 + street % 500).c_str();
        r.Names[niStreet] = ("Street " + std::to_string(street)).c_str();
        r.Names[niHouseNr] = std::to_string(i % 120 + 1).c_str();
        r.MatchedNames[niCity] = r.Names[niCity];
        r.MatchedNames[niStreet] = r.Names[niStreet];
        r.StreetHandle = {street, 1};
        r.HouseNrHandle = {street, 2};
        r.WordClasses = {i % 3, (i / 3) % 3};
        r.Population = (i * 31) % 100000;
        out.push_back(r);
    }
    return out;
}

void BM_AddResultWithDuplicates(benchmark::State& state) {
    const std::vector<ResultAddress> candidates = Candidates(7500);
    for (auto _ : state) {
        CResultList list;
        for (const ResultAddress& candidate : candidates) {
            ResultAddress r = candidate;
            if (!list.ResolveDuplicate(r, r.DetailLevel, 0, r.Names[niHouseNr])) {
                list.AddResult(r, 0);
            }
        }
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(candidates.size()));
}
BENCHMARK(BM_AddResultWithDuplicates)->Unit(benchmark::kMillisecond);

void BM_SortAndExport(benchmark::State& state) {
    CLocatingParameters parameters;
    CSortingOrder order;
    LoadProfileText(parameters, order,
                    AnsiString(std::string(FindBuiltInProfile(464)->text).c_str()));
    const std::vector<ResultAddress> candidates = Candidates(2000);
    for (auto _ : state) {
        // Each round starts from a list in key order, as after a search.
        state.PauseTiming();
        CResultList list;
        for (const ResultAddress& candidate : candidates) {
            list.AddResult(candidate, 0);
        }
        CResultSet set;
        set.SetResultList(&list);
        state.ResumeTiming();
        list.Sort(order);
        int32_t count = 0;
        set.GetResultCount(count);
        for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
            const CResultFieldSet* fields = nullptr;
            set.GetResult(i, fields);
            benchmark::DoNotOptimize(fields);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(candidates.size()));
}
BENCHMARK(BM_SortAndExport)->Unit(benchmark::kMillisecond);

} // namespace
