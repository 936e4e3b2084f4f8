// Two searches at once: each thread's fuzzy comparisons keep their own matrix and pair cache,
// the shared statistics count every update without a data race, and the index files of
// several threads share the pool of read descriptors, one thread's read closing another's
// idle stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/WordMatcher.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

namespace {

// Keeps the two results of one comparison, the returned value and the score written through the
// pointer, so that a difference in either one is noticed.
struct Answer {
    int32_t value;
    int32_t score;
};

// Compares one input word against a sorted run of index words, as a fuzzy index search does.
std::vector<Answer> CompareRun(const char* input, const std::vector<std::string>& entries,
                               int32_t threshold, int rounds) {
    // One matcher serves all rounds of a call, so later rounds meet the pairs its cache has
    // already seen. As a local variable it belongs to the calling thread alone.
    FuzzyMatcher matcher;
    std::vector<Answer> answers;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& entry : entries) {
            // Built anew for each comparison, so a score can't be carried over from the entry
            // before.
            WordCompareResult r;
            const int32_t value = matcher.Compare(Utf8String(input), Utf8String(entry.c_str()),
                                                  false, threshold, &r, false);
            answers.push_back({value, r.score});
        }
    }
    return answers;
}

bool Same(const std::vector<Answer>& a, const std::vector<Answer>& b) {
    // Must come first: the loop runs to the length of a and would read past the end of a shorter
    // b.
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

// The expected answers are worked out before a second thread exists. The threads use different
// words and thresholds, so that a matrix or cache shared between them would have a chance to show
// up as a changed answer.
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
    // Each thread writes only its own result vector, and these are read after both joins, so the
    // test itself needs no lock.
    std::thread first([&] { gotBerlin = CompareRun("BERLIM", berlin, 75, kRounds); });
    std::thread second([&] { gotHamburg = CompareRun("HAMBURK", hamburg, 50, kRounds); });
    first.join();
    second.join();
    std::vector<Answer> repeatedBerlin;
    std::vector<Answer> repeatedHamburg;
    // Lines up the single-round answers 2000 times, 6 entries each, to 12000 answers. This also
    // demands that a repeated comparison gives the same answer as the first one.
    for (int round = 0; round < kRounds; ++round) {
        repeatedBerlin.insert(repeatedBerlin.end(), expectedBerlin.begin(), expectedBerlin.end());
        repeatedHamburg.insert(repeatedHamburg.end(), expectedHamburg.begin(),
                               expectedHamburg.end());
    }
    EXPECT_TRUE(Same(gotBerlin, repeatedBerlin));
    EXPECT_TRUE(Same(gotHamburg, repeatedHamburg));
}

// Lost updates would leave a total too low: 4 threads with 10000 rounds must give exactly 40000,
// and 80000 for the counter raised by 2.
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
                // Ten times per thread a report is written while the others go on counting. Its
                // text is dropped, as the numbers in between depend on timing; what matters is
                // reading during the updates.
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

TEST(LocatingThreads, IndexFilesOfFourThreadsShareThePoolOfReadDescriptors) {
    constexpr int kThreads = 4;
    constexpr uint32_t kFiles = 6;
    constexpr uint32_t kRecords = 32;
    TempTree tree;
    auto path = [&](int thread, uint32_t file) {
        return tree / ("idx/T" + std::to_string(thread) + "F" + std::to_string(file) + ".idx");
    };
    // Each record names its thread, file and number, so bytes from a wrong stream or offset can't
    // pass as the right ones.
    auto value = [](int thread, uint32_t file, uint32_t record) {
        return addressindex::Bytes{static_cast<uint8_t>(thread), static_cast<uint8_t>(file),
                                   static_cast<uint8_t>(record), 0x5A};
    };
    for (int t = 0; t < kThreads; ++t) {
        for (uint32_t f = 0; f < kFiles; ++f) {
            addressindex::LocFileLayout layout;
            layout.recordLength = 4;
            for (uint32_t r = 0; r < kRecords; ++r) {
                const addressindex::Bytes record = value(t, f, r);
                layout.data.insert(layout.data.end(), record.begin(), record.end());
            }
            addressindex::WriteBytesTo(path(t, f), addressindex::LocFileBytes(layout));
        }
    }
    // Far below the 24 files in use, and even below the 6 of one thread, so streams have to be
    // closed and opened again all the time. The former limit is put back after the joins because
    // it applies beyond this test.
    const size_t former = SetLocFileReadStreamLimit(3);
    // One slot per thread, each written by its own thread only and read after the joins, so the
    // counts need no lock. The vector must not be resized meanwhile.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes t while the thread runs.
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<BufferedLocFile>> files;
            for (uint32_t f = 0; f < kFiles; ++f) {
                files.push_back(std::make_unique<BufferedLocFile>());
                if (files.back()->Open(path(t, f), 4, true, true, 0) != 0) {
                    ++wrong[t];
                }
            }
            for (uint32_t r = 0; r < kRecords; ++r) {
                // Going through the files inside the record loop makes each read turn to another
                // file than the one before, which keeps the pool busy. Reading file by file would
                // need a new stream far less often.
                for (uint32_t f = 0; f < kFiles; ++f) {
                    addressindex::Bytes record(4, 0);
                    if (files[f]->ReadRecord(record.data(), r) != 0 || record != value(t, f, r)) {
                        ++wrong[t];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    SetLocFileReadStreamLimit(former);
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // The file objects belong to the thread functions and are gone after the joins, so a stream
    // still counted here would be a leaked descriptor.
    EXPECT_EQ(LocFileOpenReadStreams(), 0U);
}
