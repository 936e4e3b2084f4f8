#pragma once
// Every line the engine tests' logging stand-in (bin/LogFake/libenginelinelog.so, set up by
// RecordingLogSetup.cpp) was handed, for tests that check a line that other lines follow.
// FreshLogRecord's record still holds the last line.

#include "common/log/LogLoader.h"
#include "routing/engine/tests/lib/LoggedLine.h"
#include "testing/RecordingLog.h"

#include <string>
#include <vector>

namespace rtgtest {

using EveryLineFunction = void (*)(std::vector<LoggedLine>* out, bool clear);

inline EveryLineFunction EveryLineEntry() {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr || !loader->Loaded()) {
        return nullptr;
    }
    return reinterpret_cast<EveryLineFunction>(
        GetProcAddress(loader->Module(), "EveryLineLogLines"));
}

// Opens the recording's gate and forgets the lines so far; false without the stand-in.
inline bool FreshEveryLineLog() {
    const EveryLineFunction entry = EveryLineEntry();
    if (entry == nullptr || fixtures::FreshLogRecord() == nullptr) {
        return false;
    }
    entry(nullptr, true);
    return true;
}

// The lines written since FreshEveryLineLog, oldest first.
inline std::vector<LoggedLine> LoggedLines() {
    std::vector<LoggedLine> lines;
    if (const EveryLineFunction entry = EveryLineEntry(); entry != nullptr) {
        entry(&lines, false);
    }
    return lines;
}

// Whether a line of this format was written at this level.
inline bool Logged(const std::string& format, int32_t level) {
    for (const LoggedLine& line : LoggedLines()) {
        if (line.format == format && line.level == level) {
            return true;
        }
    }
    return false;
}

} // namespace rtgtest
