#pragma once
// Calendar conversions of the route lister's toll work: OLE dates (days since 1899-12-30,
// the fraction the time of day) to and from calendar fields and time_t values.
//
// OleDateToCalendar and CalendarToOleDate work on the calendar fields alone (no time zone);
// ToLocalTimeT and TimeTToOleDate read the fields as local time; OleDateToUnixTime reads the
// date as UTC. The functions keep no state; any thread may call.

#include <cstdint>
#include <ctime>

namespace rtg {

// The calendar fields of date: year - 1900, month 0..11, day, hours, minutes, whole seconds,
// weekday (0 Sunday), day of the year 0..365; the daylight-saving field is -1.
void OleDateToCalendar(double date, std::tm& fields);
bool IsLeapYear(int32_t year);
// The date read as local time (mktime of its calendar fields); -1 when it has none.
std::time_t ToLocalTimeT(double date);
// The OLE date of the calendar fields (year, month, day, hours, minutes, seconds); false
// when the year field is negative.
bool CalendarToOleDate(const std::tm& fields, double& date);
// The OLE date of the local calendar fields of time; 0 when it has none.
double TimeTToOleDate(std::time_t time);
// Seconds since 1970-01-01 00:00 of the date read as UTC. date counts days since 1970 when
// isOleDate is false. Dates before 1970 and dates beyond the 32-bit range give 0.
uint32_t OleDateToUnixTime(double date, bool isOleDate);

} // namespace rtg
