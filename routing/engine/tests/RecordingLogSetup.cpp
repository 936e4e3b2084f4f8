// Every test of the program logs into the recording stand-in of the logging library.

#include "testing/RecordingLog.h"

#include <gtest/gtest.h>

namespace {

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

} // namespace
