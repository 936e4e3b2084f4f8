#pragma once
// The validity period record: when a road-editor attribute holds. A plain value; a cleared
// record has every field 0.
//
// IsActive reads the calendar (month, day, month length) from the local time zone of the
// process (localtime_r, mktime); any thread may call it.

#include <cstdint>
#include <ctime>

struct SegmentAttributeExtra {
    static constexpr int8_t kMonthly = -1;
    static constexpr int8_t kYearly = -2;

    int32_t Begin = 0;       // start of the validity range, seconds since 1970; 0 = open
    int32_t End = 0;         // end of the validity range; 0 = open
    uint8_t IsRecurrent = 0; // 0 or 1
    int8_t Frequence = 0;    // n > 0: every n days; kMonthly; kYearly
    int32_t Duration = 0;    // seconds of each window; monthly and yearly use whole days
    int32_t Reference = 0;   // start of one window of an n-day repetition
    uint8_t BeginMonth = 0;  // 1 to 12, month in which a yearly window starts
    int8_t BeginDay = 0;     // day of month a window starts; negative counts from the end
    uint8_t Months = 0;      // months from the start month of a yearly window to its last day
    int32_t ID = 0;          // AutoID of the stored period; 0 = none

    void Clear() { *this = SegmentAttributeExtra(); }
    // Whether the period is active at t (seconds since 1970).
    bool IsActive(time_t t) const;
    // Whether the two describe the same schedule; the IDs are not compared.
    bool operator==(const SegmentAttributeExtra& other) const;
    bool operator!=(const SegmentAttributeExtra& other) const { return !(*this == other); }
};
