#pragma once
// The millisecond clock of the address search: the base library's monotonic 64-bit
// GetMilliseconds unless a test installs a clock of its own. Every timer of the search reads
// the time through SearchMilliseconds.

#include <cstdint>

using MillisecondClock = uint64_t (*)();

// The current time from the installed clock. Any thread.
uint64_t SearchMilliseconds();

// The clock of the step statistics (StatisticsTimer): the installed clock when a test has
// installed one, else the system's coarse monotonic clock in milliseconds. That clock moves by
// the system tick (a few milliseconds) and costs a fraction of a precise read, which matters
// for steps of a few microseconds timed a million times a search. A step adds the difference of
// two reads, so the sum over many steps stays the time they took. Timeouts keep the precise
// clock. Any thread.
uint64_t StatisticsMilliseconds();

// For tests only: installs a clock for every thread (null restores GetMilliseconds) and returns
// the one it replaces. A test installs its clock before the code under test runs and restores
// the previous one afterwards.
MillisecondClock SetSearchClockForTesting(MillisecondClock clock) noexcept;
