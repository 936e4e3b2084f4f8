// Two searches at once: each thread's fuzzy comparisons keep their own matrix and pair cache,
// and the shared statistics count every update without a data race.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/WordMatcher.h"

namespace {

struct Answer {
    int32_t value;
    int32_t score;
};

// Compares one input word against a sorted run of index words, as a fuzzy index search does.
std::vector<Answer> CompareRun(const char* input, const std::vector<std::string>& entries,
                               int32_t threshold, int rounds) {
    FuzzyMatcher matcher;
    std::vector<Answer> answers;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& entry : entries) {
            WordCompareResult r;
            const int32_t value = matcher.Compare(Utf8String(input), Utf8String(entry.c_str()),
                                                  false, threshold, &r, false);
            answers.push_back({value, r.score});
        }
    }
    return answers;
}

bool Same(const std::vector<Answer>& a, const std::vector<Answer>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].value != b[i].value || a[i].score != b[i].score) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(LocatingThreads, FuzzyComparisonsOnTwoThreadsGiveTheirSingleThreadAnswers) {
    const std::vector<std::string> berlin = {"BERLIN", "BERLINER", "BERLINGEN",
                                             "BERNAU", "BERNBURG", "BERNE"};
    const std::vector<std::string> hamburg = {"HAMBURG",    "HAMELN", "HAMM",
                                              "HAMMELBURG", "HANAU",  "HANNOVER"};
    const std::vector<Answer> expectedBerlin = CompareRun("BERLIM", berlin, 75, 1);
    const std::vector<Answer> expectedHamburg = CompareRun("HAMBURK", hamburg, 50, 1);
    constexpr int kRounds = 2000;
    std::vector<Answer> gotBerlin;
    std::vector<Answer> gotHamburg;
    std::thread first([&] { gotBerlin = CompareRun("BERLIM", berlin, 75, kRounds); });
    std::thread second([&] { gotHamburg = CompareRun("HAMBURK", hamburg, 50, kRounds); });
    first.join();
    second.join();
    std::vector<Answer> repeatedBerlin;
    std::vector<Answer> repeatedHamburg;
    for (int round = 0; round < kRounds; ++round) {
        repeatedBerlin.insert(repeatedBerlin.end(), expectedBerlin.begin(), expectedBerlin.end());
        repeatedHamburg.insert(repeatedHamburg.end(), expectedHamburg.begin(),
                               expectedHamburg.end());
    }
    EXPECT_TRUE(Same(gotBerlin, repeatedBerlin));
    EXPECT_TRUE(Same(gotHamburg, repeatedHamburg));
}

TEST(LocatingThreads, StatisticsCountEveryUpdateFromEveryThread) {
    CLocatingStatistics statistics;
    constexpr int kThreads = 4;
    constexpr int kUpdates = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&statistics] {
            for (int i = 0; i < kUpdates; ++i) {
                statistics.Increment(lcTaskExecuted);
                statistics.Add(lcActFuzzyCompare, 2);
                statistics.CountLevelSearch(4);
                statistics.CountTownClassificationHit();
                if (i % 1000 == 0) {
                    (void)statistics.WriteLocatingStatistics();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(statistics.Get(lcTaskExecuted), kThreads * kUpdates);
    EXPECT_EQ(statistics.Get(lcActFuzzyCompare), 2 * kThreads * kUpdates);
    EXPECT_EQ(statistics.Get(lcTaskFuzzyLevelSearch), kThreads * kUpdates);
    EXPECT_EQ(statistics.TownClassificationCache().hits,
              static_cast<uint32_t>(kThreads * kUpdates));
}
