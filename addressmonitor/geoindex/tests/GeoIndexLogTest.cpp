/*
 * Makes a Jet geo index fail to open and checks the log record this leaves in the recording
 * environment, which is registered before any test runs.
 */
#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

namespace addressmonitor {
namespace {

// Every test of the program logs into the recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

TEST(GeoIndexLog, FailuresAreLoggedOnTheAddressMonitorChannel) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    GeoIndexDBJet noSource;
    // There is no Data Source, so parsing fails. The logged format must be the fixed text, without
    // the password or its %s.
    EXPECT_FALSE(noSource.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;Password=%s", u"", u""));
    EXPECT_GE(record->writes, 1);
    EXPECT_EQ(record->channel, "CVN.AM");
    EXPECT_EQ(record->level, 20);
    EXPECT_EQ(record->format,
              "ParseConnectionString: the connection string names no file (Data Source=)");
}

} // namespace
} // namespace addressmonitor
