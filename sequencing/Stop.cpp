/*
 * Fills stops from the caller's records, checks them and prepares the dummy stops for a tour's
 * ends. StopList copies and numbers the records, while the window minutes of real stops stay -1
 * until PrepareTimeWindows sets them.
 */
#include "sequencing/Stop.h"

#include "sequencing/Calendar.h"

#include <sys/stat.h>

namespace tourvy {

CalendarRecord DefaultCalendarRecord() noexcept {
    CalendarRecord record;
    record.dayOfMonth = 1;
    record.month = 0;
    record.yearsSince1900 = 101;
    return record;
}

int32_t WindowStartMinute(const CalendarRecord& begin) noexcept {
    return static_cast<int16_t>(MinutesOfDay(begin));
}

int32_t WindowEndMinute(const CalendarRecord& end) noexcept {
    // The test for 0 comes after the cut to 16 bits, so it sees the value that is returned.
    const int32_t minute = static_cast<int16_t>(MinutesOfDay(end));
    return minute == 0 ? kMinutesPerDay : minute;
}

Stop::Stop() noexcept : windowBegin(DefaultCalendarRecord()), windowEnd(DefaultCalendarRecord()) {}

void Stop::CopyFrom(const StopRecord& record) noexcept {
    id = record.id;
    x = record.x;
    y = record.y;
    windowBegin = record.windowBegin;
    windowEnd = record.windowEnd;
    duration = record.duration;
    partnerId = record.partnerId;
    pairKind = record.pairKind;
    index = -1;
    locationIndex = kLocationUnmapped;
    windowStartMinute = -1;
    windowEndMinute = -1;
}

// The window minutes are set here because the schedule reads them directly: 0 to 1440 covers a
// whole day.
void Stop::MakeDummy() noexcept {
    windowBegin = DefaultCalendarRecord();
    windowEnd = DefaultCalendarRecord();
    windowStartMinute = WindowStartMinute(windowBegin);
    windowEndMinute = WindowEndMinute(windowEnd);
    id = 0;
    x = 0;
    y = 0;
    duration = 0;
    partnerId = 0;
    pairKind = 0;
    index = -1;
    locationIndex = kLocationDummy;
}

// Dates are ignored, so a window from 22:00 to 06:00 is invalid (1320 against 360), while one
// ending at 00:00 counts up to 1440.
bool Stop::IsValid() const noexcept {
    return WindowEndMinute(windowEnd) >= WindowStartMinute(windowBegin) && duration >= 0;
}

bool StopList::Resize(size_t n) noexcept {
    try {
        // Clearing first gives default stops even when the size does not change. Pointers to the
        // old stops, such as those in route entries, become invalid.
        m_stops.clear();
        m_stops.resize(n);
        return true;
    } catch (...) {
        return false;
    }
}

int16_t StopList::CopyFrom(const StopRecord* records) noexcept {
    for (size_t i = 0; i < m_stops.size(); ++i) {
        Stop& stop = m_stops[i];
        stop.CopyFrom(records[i]);
        stop.index = static_cast<int16_t>(i);
        if (!stop.IsValid()) {
            return static_cast<int16_t>(status::kInvalidStop);
        }
    }
    return 0;
}

// Only a regular file counts, so a directory gives false.
bool SettingsFileExists(const std::string& path) noexcept {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace tourvy
