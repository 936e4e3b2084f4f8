// The geocoder's result pipeline: scoring candidates against one query, processing a list of
// 500 scored candidates sorted by score and by the default sort keys, and splitting typical
// street texts into street and house number.

#include "geocoder/ResultList.h"
#include "geocoder/StreetTokenizer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace geocoder;

namespace {

// The query and the candidates are built by fixed formulas before the timed loops, so every run
// sees the same input. ComputeScore scores each candidate alone, while Process puts all of them
// through a complete result list, once for each sort order. SplitStreets stands apart and runs
// only the street tokenizer over kStreets.
constexpr int32_t kCandidates = 500;

// The texts mix numbers in front, behind and missing with ordinals, ranges, letter suffixes and
// stray punctuation, so that the splitter does not take one path throughout.
constexpr std::array<const char16_t*, 12> kStreets = {u"HAUPTSTR. 12",
                                                      u"12 MAIN STREET",
                                                      u"5TH AVENUE",
                                                      u"17. JUNI 5",
                                                      u"RUE DE LA PAIX 12 BIS 14",
                                                      u"HAUPTSTRASSE 12A",
                                                      u"KOENIGSALLEE 12/3",
                                                      u"AM MARKT 3-5",
                                                      u"LINDENWEG",
                                                      u"BAHNHOFSTR 7;",
                                                      u"12, HAUPTSTR",
                                                      u"ALLEE 12 14"};

// Street and house number go in as one text with the street abbreviated, whereas the candidates
// carry the full HAUPTSTRASSE, so a plain comparison of the texts would not match.
CSearchQuery MakeQuery() {
    return CSearchQuery(ExtBSTR(u"D"), ExtBSTR(u"10115"), ExtBSTR(u"BERLIN"), ExtBSTR(u""),
                        ExtBSTR(u"HAUPTSTR 12"), ExtBSTR(u""), cctCCPlate, false);
}

std::vector<ResultItemValues> MakeCandidates() {
    std::vector<ResultItemValues> candidates;
    for (int32_t i = 0; i < kCandidates; ++i) {
        ResultItemValues v;
        v.idLow = i;
        v.x = i * 10;
        v.y = i * 20;
        // Postcodes run from 10000 to 10199 and then repeat, so the query's 10115 occurs twice, at
        // candidates 115 and 315. The other fields have different periods to vary the
        // combinations: candidate 12 is in BERLIN, HAUPTSTRASSE, number 12, without the exact
        // flag.
        v.postCode = ExtBSTR::Format(u"10%03d", i % 200);
        v.location = ExtBSTR(i % 3 == 0 ? u"BERLIN" : u"BERLIN MITTE");
        v.street = ExtBSTR(i % 4 == 0 ? u"HAUPTSTRASSE" : u"HAUPTWEG");
        v.houseNo = ExtBSTR(i % 30);
        v.population = i % 17;
        v.searchFlags = (i % 2) != 0 ? GCF_HNREXACT : 0;
        candidates.push_back(v);
    }
    return candidates;
}

void ComputeScore(benchmark::State& state) {
    const CSearchQuery query = MakeQuery();
    const std::vector<ResultItemValues> candidates = MakeCandidates();
    for (auto _ : state) {
        for (const ResultItemValues& v : candidates) {
            // A new item for each scoring keeps anything from an earlier pass out of it; its
            // construction is part of the measured time.
            ResultItem item(v);
            benchmark::DoNotOptimize(item.ComputeScore(query, false, true));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(ComputeScore);

void Process(benchmark::State& state, int32_t flags) {
    const CSearchQuery query = MakeQuery();
    const std::vector<ResultItemValues> candidates = MakeCandidates();
    for (auto _ : state) {
        // The list is given the address of the settings, so they are declared first and outlive
        // it. Both are made anew in each iteration because the list takes over the items added to
        // it.
        CGeocoderSettings settings;
        settings.m_nSearchFlags = flags;
        CResultList list(&settings, cfMERCATOR, false, &query, nullptr, ExtBSTR());
        for (const ResultItemValues& v : candidates) {
            list.Add(std::make_unique<ResultItem>(v), true);
        }
        benchmark::DoNotOptimize(list.Process(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
// The two runs differ only in the search flags, so their difference in time is that of the sort
// order.
BENCHMARK_CAPTURE(Process, ByScore, 0);
BENCHMARK_CAPTURE(Process, ByDefaultKeys, kFlagSortByKeys);

void SplitStreets(benchmark::State& state) {
    std::vector<ExtBSTR> texts;
    for (const char16_t* text : kStreets) {
        texts.emplace_back(text);
    }
    for (auto _ : state) {
        for (const ExtBSTR& text : texts) {
            ExtBSTR street;
            ExtBSTR houseNo;
            int32_t position = 0;
            SplitStreetHouseNo(text, &street, &houseNo, &position);
            benchmark::DoNotOptimize(position);
        }
    }
    // One item is one street text, twelve per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(SplitStreets);

} // namespace
