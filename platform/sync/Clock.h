#pragma once
// Clocks for time-outs and measurements; all monotonic, unaffected by changes of the date.

#include "platform/sync/BaseTypes.h"

// Milliseconds since an arbitrary start, wrapping after 49.7 days.
DWORD GetTickCount() noexcept;
uint64_t GetTickCount64() noexcept;

// A nanosecond counter and its frequency (1e9); both always succeed.
BOOL QueryPerformanceCounter(int64_t* count) noexcept;
BOOL QueryPerformanceFrequency(int64_t* frequency) noexcept;

void Sleep(DWORD milliseconds);
