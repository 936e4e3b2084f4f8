/*
 * Checks the conversion from timespec to FILETIME, which counts 100-nanosecond ticks from 1601,
 * including rounding and both ends of the range.
 */
#include "platform/base/FileTime.h"

#include <gtest/gtest.h>

namespace {

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(FileTime, CountsHundredNanosecondsFrom1601) {
    struct Case {
        timespec time;
        uint64_t ticks;
        const char* what;
    };
    // 1601 lies 11644473600 seconds before 1970, times 10000000 ticks. {-1, 500000000} is half a
    // second before 1970, hence 5000000 ticks less.
    const Case cases[] = {
        {{0, 0}, 116444736000000000ull, "1970"},
        {{1, 999}, 116444736010000009ull, "nanoseconds below 100 are dropped"},
        {{-11644473600, 0}, 0, "1601"},
        {{-1, 500000000}, 116444735995000000ull, "just before 1970"},
        {{-11644473601, 0}, 0, "before 1601 is clamped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ticks(platform::base::ToFileTime(c.time)), c.ticks);
    }
}

TEST(FileTime, FarFutureIsClampedNotWrapped) {
    // INT64_MAX seconds times 10000000 does not fit 64 bits; a wrapped product could land below
    // 1970.
    EXPECT_GT(Ticks(platform::base::ToFileTime({INT64_MAX, 0})),
              Ticks(platform::base::ToFileTime({0, 0})));
}

TEST(FileTime, NowIsAfter2020) {
    constexpr uint64_t k2020 = 132223104000000000ull;
    EXPECT_GT(Ticks(platform::base::FileTimeNow()), k2020);
}

} // namespace
