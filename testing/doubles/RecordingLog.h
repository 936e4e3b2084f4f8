#pragma once
// The logging library's recording stand-in (bin/LogFake/libfakelog.so) for test programs that
// log into it: the setting that points the logging client at it, and its record read back.
// Test programs register testing/gtest/RecordingLogEnvironment.h, which makes the setting
// before their first test. One thread sets up, tests read.

#include "platform/jotlog/tests/lib/FakeJotlog.h"

#include <string>

namespace fixtures {

// The folder of the running test program, ending with "/".
std::string TestProgramFolder();

// The recording stand-in beside the test program.
std::string RecordingLogPath();

// Sets CARTAVION_JOTLOG to the recording stand-in; takes effect when the program's logging
// client first looks for its library.
void UseRecordingLog();

// The stand-in's record, cleared and with its gate open; null when the program's logging
// client did not load the stand-in. The record belongs to the loaded stand-in.
FakeLogRecord* FreshLogRecord();
// The stand-in's record as it is; null as for FreshLogRecord.
FakeLogRecord* CurrentLogRecord();

} // namespace fixtures
