#pragma once
// Route-list entries from a readable table, for the route results tests and benchmarks:
//
//   const EntryRow rows[] = {
//       // kind  x    y   points  country  man.id type text   rest stay flags    dist  time
//       {1,     0,   0,  1,      49,      0,     0,   u"",   0,   0,   u"",      0,    0},
//       {12,    100, 0,  3,      49,      7,     1,   u"L",  0,   0,   u"maut",  500,  30},
//   };
//   std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries(rows);
//
// kind is the entry kind code (the importance: 1 station, 2 pause, 4..10 important, 12
// detail); points gives a straight polygon of that many points from (x, y) eastwards, 10 map
// units apart; country is the entry's and the segment's country code; flags is a
// comma-separated list of "maut", "sb", "tb", "ferry", "border" (location type 9). Distances
// are metres and times seconds from the start (value 1 and value 2); each entry's distance and
// time are the differences to the row before. Header-only, so that only the tests that use
// it link the routing module's base.

#include "routing/base/RouteListEntry.h"

#include <span>
#include <string_view>
#include <vector>

struct EntryRow {
    int32_t kind;
    int32_t x;
    int32_t y;
    int32_t points;
    int16_t country;
    uint32_t maneuverId;
    int16_t maneuverType;
    const char16_t* maneuverText;
    int32_t restType;
    int32_t stay;
    const char16_t* flags;
    int32_t distance;
    int32_t time;
};

inline bool EntryRowHasFlag(std::u16string_view flags, std::u16string_view flag) {
    while (!flags.empty()) {
        const size_t comma = flags.find(u',');
        if (flags.substr(0, comma) == flag) {
            return true;
        }
        if (comma == std::u16string_view::npos) {
            break;
        }
        flags.remove_prefix(comma + 1);
    }
    return false;
}

inline std::vector<rtg::RouteListEntry> BuildRouteListEntries(std::span<const EntryRow> rows) {
    constexpr int32_t kPointSpacing = 10;
    constexpr int16_t kBorderLocation = 9;
    std::vector<rtg::RouteListEntry> entries(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const EntryRow& row = rows[i];
        rtg::RouteListEntry& e = entries[i];
        e.m_Importance = row.kind;
        e.m_X = row.x;
        e.m_Y = row.y;
        for (int32_t p = 0; p < row.points; ++p) {
            e.m_Polygon.push_back({row.x + p * kPointSpacing, row.y});
        }
        e.m_CountryCode = row.country;
        e.m_SegmentCountryCode = row.country;
        e.m_ManeuverId = row.maneuverId;
        e.m_ManeuverType = row.maneuverType;
        e.m_ManeuverText = ExtBSTR(row.maneuverText != nullptr ? row.maneuverText : u"");
        e.m_RestType = row.restType;
        e.m_StayTime = row.stay;
        const std::u16string_view flags(row.flags != nullptr ? row.flags : u"");
        e.m_TollFlag = EntryRowHasFlag(flags, u"maut") ? 1 : 0;
        e.m_FlagB = EntryRowHasFlag(flags, u"sb") ? 1 : 0;
        e.m_FlagC = EntryRowHasFlag(flags, u"tb") ? 1 : 0;
        e.m_IsFerry = EntryRowHasFlag(flags, u"ferry") ? 1 : 0;
        if (EntryRowHasFlag(flags, u"border")) {
            e.m_LocationType = kBorderLocation;
        }
        // From the start in value 1 and 2; the entry's own length and duration in distance and
        // time.
        e.m_Value1 = row.distance;
        e.m_Value2 = row.time;
        e.m_Distance = i > 0 ? row.distance - rows[i - 1].distance : row.distance;
        e.m_Time = i > 0 ? row.time - rows[i - 1].time : row.time;
    }
    return entries;
}
