#pragma once
// Date arithmetic between broken-down calendar times, OLE dates (days since 1899-12-30, the
// time of day as the fraction) and seconds since 1970-01-01 00:00. No time zone is applied:
// the caller breaks an instant down in the zone it wants. Pure functions; any thread.

#include <cstdint>
#include <ctime>

using DATE = double;

// The OLE date of a calendar time (tm_year, tm_mon, tm_mday, tm_hour, tm_min, tm_sec); false
// with the output unchanged for a year before 1900.
bool OleDateFromTm(const struct tm& time, DATE& date);

// Seconds since 1970 of a value: with isOleDate an OLE date (below 25569.0, before 1970, gives
// 0), else days since 1970. Rounded to whole seconds, then cut to the low 32 bits.
int32_t OleDateToSeconds(double value, bool isOleDate);

// The same without the cut: false for a date whose seconds do not fit a signed 32-bit value
// (after 2038-01-19 03:14:07 UTC), so that a setter can refuse it instead of wrapping it.
bool OleDateToSecondsChecked(double value, bool isOleDate, int32_t& seconds);

// The OLE date of seconds since 1970, broken down as UTC.
DATE OleDateFromSecondsUtc(int64_t seconds);
