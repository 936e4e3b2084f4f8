// Every test of the program logs into the recording stand-in of the logging library. A test
// that reads the record opens its gate (FreshLogRecord); it is closed again after each test,
// so the formatted lines of other code are not recorded.

#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

namespace {

class CloseLogGate : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override {
        if (FakeLogRecord* record = fixtures::FreshLogRecord(); record != nullptr) {
            record->gate = 0;
        }
    }
};

class RecordingLogWithGate : public fixtures::RecordingLogEnvironment {
public:
    void SetUp() override {
        fixtures::RecordingLogEnvironment::SetUp();
        ::testing::UnitTest::GetInstance()->listeners().Append(new CloseLogGate);
    }
};

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new RecordingLogWithGate);

} // namespace
