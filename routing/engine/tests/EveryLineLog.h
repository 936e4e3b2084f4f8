#pragma once
// Every line the recording stand-in of the logging library was handed since the record was
// made fresh, for tests that check a line that other lines follow. The record's own fields
// still hold the last line.

#include "testing/doubles/RecordingLog.h"

#include <string>

namespace rtgtest {

// Clears the record and opens its gate; false without the stand-in.
inline bool FreshEveryLineLog() {
    return fixtures::FreshLogRecord() != nullptr;
}

// Whether a line of this format was written at this level since FreshEveryLineLog.
inline bool Logged(const std::string& format, int32_t level) {
    FakeLogRecord* record = fixtures::CurrentLogRecord();
    if (record == nullptr) {
        return false;
    }
    for (const FakeLogRecord::Line& line : record->Lines()) {
        if (line.format == format && line.level == level) {
            return true;
        }
    }
    return false;
}

} // namespace rtgtest
