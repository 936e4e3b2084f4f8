#pragma once
// The GoogleTest environment that points a test program's logging client at the recording
// stand-in (fixtures::UseRecordingLog) before the program's first test. Test programs only.

#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

namespace fixtures {

// Registered once per program with ::testing::AddGlobalTestEnvironment, so the setting is made
// before the program's logging client first looks for its library.
class RecordingLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { UseRecordingLog(); }
};

} // namespace fixtures
