/*
 * Walks an alternative's records once, front to back, looking at each record together with the
 * next. A record that opens a map looks ahead and marks the records within its reach with negative
 * values, and the walk later reads those marks to keep such records from opening maps of their
 * own. The last record has no successor, so it is settled after the loop. Stopping empties the
 * lists, so that no half-prepared itinerary remains.
 */
#include "routing/lister/itinerary/ItineraryPreparation.h"

#include "platform/com/ErrorInfo.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/results/Route.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

constexpr int32_t kCancelled = -777;
// This and the next two values are compared with m_Importance, where a smaller number ranks
// higher; the two after them are compared with m_SegmentType.
constexpr int32_t kStationLevel = 1;
constexpr int32_t kFerryLevel = 3;
constexpr int32_t kUnlisted = 255;
constexpr int32_t kMotorway = 1;
constexpr int32_t kFerry = 7;
constexpr int32_t kNearMap = 150;
constexpr int32_t kMotorwayMap = 800;
constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 2;

bool IsJunctionNode(int16_t nodeType) noexcept {
    return nodeType >= 4 && nodeType <= 7;
}

// The reach of a map a record opens or joins: wide on motorways and at motorway junctions.
int32_t MapReach(const RouteListEntry& r) noexcept {
    // The condition covers both tests: either a motorway segment or a junction node gives 800,
    // anything else 150.
    return r.m_SegmentType == kMotorway || IsJunctionNode(r.m_NodeType) ? kMotorwayMap : kNearMap;
}

void SetPrintPoint(RouteListEntry& r, POINT point) noexcept {
    r.m_PrintPointX = point.x;
    r.m_PrintPointY = point.y;
}

} // namespace

// The limits 0.414 and 2.414 are the tangents of 22.5 and 67.5 degrees, so each sector spans 45
// degrees around its compass point. Opposite directions share a slope, and east chooses between
// two sectors four apart. From (0, 0) to (10, 10) the slope is 1 and east holds, giving 7; the way
// back has the same slope and gives 3.
int32_t CompassSector(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
    double s = 0.0;
    if (x2 != x1) {
        // Widening to double before subtracting keeps far-apart coordinates from overflowing
        // int32_t.
        s = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
    } else {
        // A vertical line has no slope, so 3.0 or -3.0 stands in, just beyond the steepest limit.
        // East holds for equal x, so north gives 0 and south, or no movement, gives 4.
        s = y2 > y1 ? 3.0 : -3.0;
    }
    const bool east = x2 >= x1;
    if (s > 2.414) {
        return east ? 0 : 4;
    }
    if (s > 0.414) {
        return east ? 7 : 3;
    }
    if (s > -0.414) {
        return east ? 6 : 2;
    }
    if (s > -2.414) {
        return east ? 5 : 1;
    }
    return east ? 4 : 0;
}

POINT CentreOfPoints(const std::vector<const RouteListEntry*>& records) noexcept {
    if (records.empty()) {
        return POINT{0, 0};
    }
    if (records.size() == 1) {
        return POINT{records.front()->m_X, records.front()->m_Y};
    }
    int32_t left = records.front()->m_X;
    int32_t right = left;
    int32_t bottom = records.front()->m_Y;
    int32_t top = bottom;
    for (const RouteListEntry* r : records) {
        left = std::min(left, r->m_X);
        right = std::max(right, r->m_X);
        bottom = std::min(bottom, r->m_Y);
        top = std::max(top, r->m_Y);
    }
    // The full width may exceed int32_t, so it is taken in 64 bits; its half fits again.
    const auto halfWidth = static_cast<int32_t>((static_cast<int64_t>(right) - left) / 2);
    const auto halfHeight = static_cast<int32_t>((static_cast<int64_t>(top) - bottom) / 2);
    // Halves are measured from the left and from the top, so odd sizes round differently: x from 0
    // to 5 gives 2, y from 0 to 5 gives 3.
    return POINT{left + halfWidth, top - halfHeight};
}

int32_t PrepareTexts(AlternativeRouteData& alternative, CountryInfoList& countries,
                     double& progressBase, const ProgressReport& progress,
                     const std::function<bool()>& cancelled) {
    try {
        bool proceed = true;
        if (progress) {
            // Sent before the records are counted, so an empty alternative gives this report too
            // and returns 0 whatever the answer.
            proceed = progress(ExtBSTR(u"%5"), 0);
        }
        std::vector<RouteListEntry>& records = alternative.Entries;
        const auto n = static_cast<int32_t>(records.size());
        if (n == 0) {
            return 0;
        }
        // Calling an empty std::function throws, so a missing cancelled counts as not cancelled.
        const auto isCancelled = [&] { return cancelled && cancelled(); };
        // w is the record that last opened a map and width the reach used for the final check;
        // both are needed after the loop.
        int32_t w = 0;
        int32_t width = kNearMap;
        std::vector<const RouteListEntry*> window;
        bool inFerry = false;
        double count = 1.0;
        const double base = std::round(progressBase);
        double lastReport = base;
        int32_t i = 0;
        for (; i < n - 1 && proceed && !isCancelled(); ++i, count += 1.0) {
            RouteListEntry& p = records[static_cast<size_t>(i)];
            const RouteListEntry& q = records[static_cast<size_t>(i) + 1];
            if (p.m_SegmentType == kFerry || inFerry) {
                // The first record of a ferry run and the first after it are listed.
                if (p.m_SegmentType != kFerry || !inFerry) {
                    // A station keeps its higher rank. In a run of road, ferry, ferry, road the
                    // first ferry and the second road are raised to 3, unless they are stations.
                    if (p.m_Importance != kStationLevel) {
                        p.m_Importance = kFerryLevel;
                    }
                }
                inFerry = p.m_SegmentType == kFerry;
                // Overwrites any mark left by an earlier look-ahead: every record taking this
                // branch has its own map. The continue below also skips the road text, the compass
                // and the progress report.
                p.m_Map = kNearMap;
                w = i;
                window.assign(1, &p);
                SetPrintPoint(p, CentreOfPoints(window));
                continue;
            }
            if (p.m_StreetName.Length() == 0 && q.m_StreetName.Length() != 0 &&
                (p.m_Importance == 9 || p.m_Importance == 10 || p.m_Importance == kUnlisted)) {
                // The walk goes forward, so a text moves back by one record only: of two unnamed
                // records before a named one, just the second is filled.
                p.m_StreetName = q.m_StreetName;
            }
            const POINT target = q.m_Polygon.empty() ? POINT{q.m_X, q.m_Y} : q.m_Polygon.front();
            p.m_Compass = CompassSector(p.m_X, p.m_Y, target.x, target.y);

            const int32_t level = p.m_Importance;
            const bool turns = p.m_Turn == kLeft || p.m_Turn == kRight;
            if (p.m_Map < 0) {
                if (p.m_Map == -1) {
                    // -1 is the look-ahead's mark for an unlisted record and ends as 0, no map.
                    // Other negative values stay, as the record is already on an earlier map.
                    p.m_Map = 0;
                }
            } else if (level >= kUnlisted) {
                // Not listed: no map.
            } else if ((level >= 9 && level <= 254) ||
                       (level != kStationLevel && !turns && p.m_NodeType == 0)) {
                // Such a record opens no map and leaves w alone. Unlike MapReach, any node type
                // other than 0 gives the wide value here, not just 4 to 7.
                p.m_Map =
                    p.m_SegmentType == kMotorway || p.m_NodeType != 0 ? -kMotorwayMap : -kNearMap;
                SetPrintPoint(p, POINT{q.m_X, q.m_Y});
            } else {
                width = MapReach(p);
                p.m_Map = width;
                w = i;
                window.assign(1, &p);
                int64_t reach = p.m_Distance;
                // A record joins if it starts within the reach. With width 150 and distances 60,
                // 50 and 70, reach runs 60, 110, 180: the two records after p are looked at, and
                // the third is not.
                for (int32_t j = i + 1; j < n && reach < width; ++j) {
                    RouteListEntry& r = records[static_cast<size_t>(j)];
                    if (r.m_Importance >= kUnlisted) {
                        r.m_Map = -1;
                    } else if (r.m_SegmentType == p.m_SegmentType ||
                               (r.m_SegmentType > 1 && p.m_SegmentType > 1)) {
                        if (r.m_Importance == kStationLevel) {
                            // The look-ahead stops before marking a station, so the station can
                            // open its own map when its turn comes.
                            break;
                        }
                        r.m_Map = -MapReach(r);
                        SetPrintPoint(r, POINT{r.m_X, r.m_Y});
                        // Levels 9 to 254 are marked as covered but do not shift the centre of the
                        // map.
                        if (r.m_Importance <= 8) {
                            window.push_back(&r);
                        }
                    }
                    // Records of the other road class are not marked, yet their length still uses
                    // up the reach.
                    reach += r.m_Distance;
                }
                SetPrintPoint(p, CentreOfPoints(window));
            }

            // The share of 85 percent done, on top of base. With n = 5 and base 10 the values are
            // 31, 53, 74 and 95. One record alone never gets here, so n - 1 is not zero.
            const double v = std::round(85.0 / ((n - 1) / count)) + base;
            if (progress && v > lastReport) {
                lastReport = v;
                proceed = progress(ExtBSTR(), static_cast<int32_t>(v));
            }
        }
        RouteListEntry& stop = records[static_cast<size_t>(std::min(i, n - 1))];
        RouteListEntry& start = records[static_cast<size_t>(w)];
        if (stop.m_Value1 - start.m_Value1 < width) {
            // This must come before the stop's map is set: with a single record start and stop are
            // the same, and its final value has to be 150.
            start.m_Map = -start.m_Map;
        }
        stop.m_Map = kNearMap;
        window.clear();
        if (proceed && !isCancelled()) {
            progressBase += 85.0;
            return 0;
        }
        // A stopped walk leaves records partly prepared, so they go, together with the countries
        // and stays.
        records.clear();
        countries.Countries.clear();
        alternative.Stays.clear();
        if (progress) {
            progress(ExtBSTR(), 0);
        }
        return kCancelled;
    } catch (...) {
        if (progress) {
            try {
                // The report itself may have thrown, so a second throw is swallowed here to let
                // the error below still be reported.
                progress(ExtBSTR(), 0);
            } catch (...) {
                // The failure below is what the caller hears of.
            }
        }
        ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister",
                        u"IRouteLister.: Unknown error in PrepareTexts");
        return E_FAIL;
    }
}

} // namespace rtg
