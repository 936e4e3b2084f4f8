#pragma once
// The one conversion from the system's clock values to FILETIME (100-nanosecond intervals
// since 1601-01-01 UTC) for file times, stream statistics and storage element times. A time
// before 1601 cannot be expressed and becomes 0. Any thread may call these.

#include "platform/base/Types.h"

#include <ctime>

namespace platform::base {

FILETIME ToFileTime(const timespec& time) noexcept;
// The current time (CLOCK_REALTIME) as FILETIME.
FILETIME FileTimeNow() noexcept;

} // namespace platform::base
