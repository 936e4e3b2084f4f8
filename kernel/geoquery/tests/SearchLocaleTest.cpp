#include "common/os/ScopedLocale.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The program logs into the recording stand-in from its first log call on.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

size_t MissingLocaleLines(FakeLogRecord& record) {
    size_t count = 0;
    for (const std::string& format : record.Formats()) {
        if (format.find("is not available on this host") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// The searches switch to their own locale; on a host that lacks it they format with "C", and
// the log says so once, not at every search.
TEST(SearchLocale, AMissingLocaleFallsBackToCAndIsLoggedOnce) {
    // A name is logged once for the whole process, so each run asks for a name of its own.
    static int run = 0;
    const std::string missing = "xx_NOWHERE_SEARCH" + std::to_string(++run) + ".UTF-8";
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    record->gate = 1;
    for (int search = 0; search < 3; ++search) {
        const ScopedLocale locale(missing.c_str());
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_EQ(std::string(text), "1.5");
    }
    EXPECT_EQ(MissingLocaleLines(*record), 1u);
    EXPECT_EQ(record->channel, "CVN.KE");
    EXPECT_EQ(record->level, 30);
    EXPECT_EQ(record->firstArgument, missing);
    { const ScopedLocale present("C"); }
    EXPECT_EQ(MissingLocaleLines(*record), 1u) << "a locale the host has is not logged";
}

} // namespace
