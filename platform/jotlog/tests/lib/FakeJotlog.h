#pragma once
// What the recording stand-in of the logging library saw, reached through its exported
// function FakeLogRecordOf. Tests read the fields after the calls they made on one thread;
// the counters, Lines() and Formats() may be read at any time, while other threads log.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct FakeLogRecord {
    std::atomic<int> gate{0}; // what the gate entry answers
    std::atomic<int> gateCalls{0};
    std::atomic<int> writes{0};
    uint8_t writeResult = 5; // a value no client invents, to show it is passed through
    // The last write.
    std::string channel;
    int32_t level = -1;
    std::string format;
    bool hadArguments = false;
    std::string firstArgument; // the first variable argument as text, read by its conversion
    int32_t flag = -1;
    // The last configure call.
    int32_t kind = -1;
    int32_t option = -1;
    std::string descriptor;
    int32_t reserved = -1;
    // The last configuration file.
    std::string configurationFile;
    // The level and format of every write since Reset, oldest first; beyond kKeptLines the
    // oldest are dropped. The lock guards the fields above and the lines while a write runs.
    struct Line {
        int32_t level = -1;
        std::string format;
    };
    static constexpr size_t kKeptLines = 4096;
    std::mutex lock;
    std::deque<Line> lines;

    std::vector<Line> Lines() {
        const std::lock_guard held(lock);
        return {lines.begin(), lines.end()};
    }
    std::vector<std::string> Formats() {
        const std::lock_guard held(lock);
        std::vector<std::string> formats;
        formats.reserve(lines.size());
        for (const Line& line : lines) {
            formats.push_back(line.format);
        }
        return formats;
    }

    void Reset() {
        const std::lock_guard held(lock);
        gate = 0;
        gateCalls = 0;
        writes = 0;
        channel.clear();
        level = -1;
        format.clear();
        hadArguments = false;
        firstArgument.clear();
        flag = -1;
        kind = option = reserved = -1;
        descriptor.clear();
        configurationFile.clear();
        lines.clear();
    }
};

using FakeLogRecordOfFunction = FakeLogRecord* (*)();
