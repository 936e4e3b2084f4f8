// The fuzzy index search's hot path: one input word against a sorted run of index words, with
// the reuse of the rows of common beginnings and without it (the matrix reset before every
// comparison); and the multi-word comparison for growing word counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kernel/locating/index/WordMatcher.h"

namespace {

constexpr int kIndexWords = 100000;

// Street-like words from a few syllables, sorted as an index keeps them.
std::vector<Utf8String> SortedIndexWords() {
    static const char* const kSyllables[] = {
        "HAUPT",  "BAHN", "HOF",   "BERG",   "STRASSE", "WEG",  "MARKT", "KIRCH",
        "LINDEN", "AM",   "SCHUL", "GARTEN", "MUEHLEN", "DORF", "FELD",  "ALLEE"};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> syllable(0, 15);
    std::uniform_int_distribution<int> parts(1, 3);
    std::vector<std::string> words;
    words.reserve(kIndexWords);
    while (static_cast<int>(words.size()) < kIndexWords) {
        std::string word;
        for (int p = parts(random); p > 0; --p) {
            word += kSyllables[syllable(random)];
        }
        word += std::to_string(words.size() % 97);
        words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    std::vector<Utf8String> index;
    index.reserve(words.size());
    for (const std::string& word : words) {
        index.emplace_back(word.c_str());
    }
    return index;
}

const std::vector<Utf8String>& IndexWords() {
    static const std::vector<Utf8String> words = SortedIndexWords();
    return words;
}

void FuzzyCompareSortedIndex(benchmark::State& state) {
    const bool reuse = state.range(0) != 0;
    const std::vector<Utf8String>& index = IndexWords();
    const Utf8String input("HAUPTSTRASE");
    FuzzyMatcher matcher;
    int64_t compared = 0;
    for (auto _ : state) {
        for (const Utf8String& entry : index) {
            if (!reuse) {
                matcher.Reset();
            }
            WordCompareResult r;
            benchmark::DoNotOptimize(matcher.Compare(input, entry, false, 75, &r, false));
        }
        compared += static_cast<int64_t>(index.size());
    }
    state.SetItemsProcessed(compared);
    state.SetLabel(reuse ? "prefix reuse on" : "prefix reuse off");
}
BENCHMARK(FuzzyCompareSortedIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

WordList MultiWords(int count, bool misspelt) {
    static const char* const kWords[] = {"HAUPT", "BAHNHOF", "BERG",  "STRASSE",
                                         "WEG",   "MARKT",   "KIRCH", "LINDEN"};
    WordList list;
    for (int i = 0; i < count; ++i) {
        std::string word = std::string(kWords[i % 8]) + std::to_string(i);
        if (misspelt && i % 2 == 0) {
            word[1] = 'X';
        }
        WordRecord record;
        record.text = Utf8String(word.c_str());
        list.Append(record);
    }
    return list;
}

void CompareMultiWordCount(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const WordList input = MultiWords(count, true);
    WordList entry = MultiWords(count, false);
    std::reverse(&entry[0], &entry[0] + entry.Count());
    CombinedWordMatcher matcher;
    for (auto _ : state) {
        WordCompareResult r;
        benchmark::DoNotOptimize(matcher.CompareMultiWord(input, entry, false, 75, &r, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompareMultiWordCount)->Arg(2)->Arg(5)->Arg(10)->Arg(32);

} // namespace
