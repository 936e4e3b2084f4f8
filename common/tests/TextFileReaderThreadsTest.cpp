#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/ini/TextFileReader.h"
#include "common/tests/TextFileReaderTempFolder.h"
#include "common/text/AnsiString.h"

namespace {

// Threads sharing one reader each take whole lines: every line comes out exactly once and
// intact, also the long ones that take several reads to assemble.
TEST(TextFileReaderThreads, SharedReaderHandsOutWholeLines) {
    constexpr int kLines = 2000;
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < kLines; ++i) {
        // Each line names itself and repeats its number so a torn line shows.
        std::string line =
            std::to_string(i) + ":" + std::string(i % 7 == 0 ? 70000 : 20, 'a' + i % 26);
        expected.push_back(line);
        bytes += line + "\r\n";
    }
    TempFolder folder;
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(folder.Write("shared.txt", bytes)));

    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&reader, &taken, t] {
            AnsiString line;
            while (reader.ReadLine(line)) {
                taken[t].emplace_back(line.CStr());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<bool> seen(kLines, false);
    for (const auto& lines : taken) {
        for (const std::string& line : lines) {
            const int index = std::stoi(line);
            ASSERT_TRUE(index >= 0 && index < kLines);
            EXPECT_FALSE(seen[index]) << "line " << index << " came twice";
            seen[index] = true;
            EXPECT_EQ(line, expected[index]);
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kLines);
}

} // namespace
