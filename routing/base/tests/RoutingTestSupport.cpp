#include "routing/base/tests/RoutingTestSupport.h"

#include "testing/gtest/RecordingLogEnvironment.h"

namespace rtgtest {
namespace {

// The program logs into the recording stand-in from its first log call on.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

} // namespace
} // namespace rtgtest
