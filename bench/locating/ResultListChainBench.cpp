// The result list filter chain over 500 results: street and house-number results of the
// sample map's towns and streets, each with its word states and classes, run through all the
// filters of a search with the word preprocessor's dictionary calls counted.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/ResultListChain.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// Counts the dictionary passes the filters ask for.
class CountingPreprocessor : public CPreprocessor {
public:
    // The call is counted, then passed on unchanged, so the filters get the real dictionary
    // result. Only calls made through the virtual function from outside the base implementation's
    // own work are certain to pass here.
    int32_t ProcessAbbreviations(WordList& words, uint16_t language, int32_t fieldType) override {
        ++calls;
        return CPreprocessor::ProcessAbbreviations(words, language, fieldType);
    }
    int32_t ProcessAffixes(WordList& words, uint16_t language, int32_t fieldType,
                           bool wholeWordsOnly) override {
        ++calls;
        return CPreprocessor::ProcessAffixes(words, language, fieldType, wholeWordsOnly);
    }
    // Sum over both overrides. Nothing in the class resets it; the benchmark does so before its
    // loop.
    int64_t calls = 0;
};

// Builds results from the index alone, so repeated runs get the same list. Town and street repeat
// every 12 results, but town, street, postcode and house number together only after 2772, so no
// two of the 500 agree in all four.
std::vector<ResultAddress> Results(int32_t count) {
    const char* towns[] = {"Berlin", "Potsdam", "Rødby"};
    const char* streets[] = {"Hauptstraße", "Unter den Linden", "Lindenweg", "Vestergade"};
    std::vector<ResultAddress> out;
    for (int32_t i = 0; i < count; ++i) {
        ResultAddress r;
        // Scores run from 60 to 100: i = 1 gives 97, i = 2 gives 93. Those under 70 lie more than
        // MaxDeltaToBest = 30 below the best.
        r.TotalScore = r.SortKey = 60 + (i * 37) % 41;
        r.DetailLevel = i % 3 == 0 ? dlStreet : dlHNrLink;
        r.Names[niCity] = r.MatchedNames[niCity] = Utf8String::FromUtf8(towns[i % 3]);
        r.Names[niStreet] = r.MatchedNames[niStreet] = Utf8String::FromUtf8(streets[i % 4]);
        r.Names[niPostalCode] = std::to_string(10115 + i % 7).c_str();
        r.Names[niHouseNr] = std::to_string(1 + i % 99).c_str();
        r.CountryName = "Germany";
        r.MatchedNameLanguages = {0, 0, 0, 0, 0};
        r.StreetX = 25400 + i % 50;
        r.StreetY = 25560;
        // The fine coordinates are the street's times 256, so 25400 becomes 6502400; both pairs
        // must describe the same place.
        r.CoordX = r.StreetX * 256;
        r.CoordY = r.StreetY * 256;
        // The first two states run through their nine combinations every nine results; i = 5 gives
        // {2, 1, 0}.
        r.WordStates = {i % 3, (i / 3) % 3, 0};
        r.WordClasses = r.WordStates;
        // Ranges from 70 to 100, so no match score lies below the MinFieldScore of 70 set in the
        // benchmark.
        r.TownMatch.score = r.StreetMatch.score = 70 + i % 31;
        out.push_back(r);
    }
    return out;
}

void BM_FilterChain(benchmark::State& state) {
    CountingPreprocessor preprocessor;
    AddressInputObject object;
    object.SetString("City", Utf8String("Berlin"));
    object.SetString("Street", Utf8String::FromUtf8("Hauptstraße"));
    object.SetString("HouseNr", Utf8String("12"));
    object.SetString("PostalCode", Utf8String("10115"));
    SearchInput input;
    input.TransferInput(inputmode::kFields, object, preprocessor, {});
    CResultProcessingSettings settings;
    settings.AsteriskMode = 1;
    settings.PostcodeExact = true;
    settings.FilterDuplicateHNr = true;
    settings.MaxDeltaToBest = 30;
    settings.MinFieldScore = 70;
    const std::vector<ResultAddress> results = Results(500);
    ResultListChain chain(&preprocessor);
    // TransferInput was given the same preprocessor, so the count restarts here to cover the
    // chain's runs alone.
    preprocessor.calls = 0;
    for (auto _ : state) {
        // The chain filters the list in place, so each iteration needs a full new one. Filling it
        // is not timed, but its destruction at the end of the iteration is.
        state.PauseTiming();
        CResultList list;
        for (const ResultAddress& r : results) {
            list.AddResult(r, 0);
        }
        state.ResumeTiming();
        chain.Run(&input, list, settings);
        benchmark::DoNotOptimize(list.Count());
    }
    // Items are the 500 results put into the chain per iteration, however many are left
    // afterwards.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(results.size()));
    state.counters["dictionary passes per list"] =
        static_cast<double>(preprocessor.calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FilterChain)->Unit(benchmark::kMillisecond);

} // namespace
