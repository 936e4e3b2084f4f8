#pragma once
// The millisecond clock of the address search: the base library's monotonic 64-bit
// GetMilliseconds unless a test installs a clock of its own. Every timer of the search reads
// the time through SearchMilliseconds.

#include <cstdint>

using MillisecondClock = uint64_t (*)();

// The current time from the installed clock. Any thread.
uint64_t SearchMilliseconds();

// For tests only: installs a clock for every thread (null restores GetMilliseconds) and returns
// the one it replaces. A test installs its clock before the code under test runs and restores
// the previous one afterwards.
MillisecondClock SetSearchClockForTesting(MillisecondClock clock) noexcept;
