#pragma once
// The logging library's recording stand-in (bin/LogFake/libfakelog.so) for test programs that
// log into it: a test environment that points the logging client at it before the program's
// first test, and its record read back. Test programs only; one thread sets up, tests read.

#include "platform/jotlog/tests/lib/FakeJotlog.h"

#include <gtest/gtest.h>

#include <string>

namespace fixtures {

// The folder of the running test program, ending with "/".
std::string TestProgramFolder();

// The recording stand-in beside the test program.
std::string RecordingLogPath();

// Sets CARTAVION_JOTLOG to the recording stand-in. Registered once per program with
// ::testing::AddGlobalTestEnvironment, so the setting is made before the program's logging
// client first looks for its library.
class RecordingLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

// The stand-in's record, cleared and with its gate open; null when the program's logging
// client did not load the stand-in. The record belongs to the loaded stand-in.
FakeLogRecord* FreshLogRecord();
// The stand-in's record as it is; null as for FreshLogRecord.
FakeLogRecord* CurrentLogRecord();

} // namespace fixtures
