/*
 * Turns the lister's segments, whose lengths and times are running totals, into list entries with
 * values of their own. BuildRouteList makes a fresh Builder per call; Build first fixes where each
 * leg starts and which manoeuvre belongs to which segment, then walks the legs in driving order,
 * and SegmentEntry fills one entry at a time. The running totals and the previous network class
 * pass from one entry to the next, so segments must be visited once each and in order. Within an
 * entry the order matters too: attributes overwrite values taken from the flag word, and station
 * marks overwrite what the manoeuvre set.
 */
#include "routing/engine/facade/RouteListBuilder.h"

#include "kernel/network/LinkerTypes.h"
#include "platform/com/OwnedVariant.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/RouteListRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace rtg {

namespace {

using lister::kNone;
using lister::RouteListSegment;

constexpr uint32_t kDirectionBit = 1U << 22;
// The waypoint type whose approach distance and time SegmentEntry leaves out.
constexpr int32_t kFuzzyVia = 4;
constexpr int32_t kTruckVehicle = 1;

// The bit must lie in 0 to 31, as shifting a 32-bit word by 32 or more is undefined.
bool Bit(uint32_t word, int bit) {
    return ((word >> static_cast<uint32_t>(bit)) & 1U) != 0;
}

// The conversion rewrites x and y in place; they are copies here, so the caller's values stay as
// they were. Halves round away from zero.
POINT ToMap(double x, double y) {
    BriskUnitsToMercator(x, y);
    return {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

// Codes whose two values differ by direction.
bool IsDirectional(int32_t code) {
    // Every code above 255 counts as directional, so the text codes 300 to 350 and the amount
    // codes 500 to 515 used below are included. Code 50, for example, is not, and takes its first
    // value in both directions.
    return code > 255 || (code >= 4 && code <= 6) || (code >= 40 && code <= 49) ||
           (code >= 60 && code <= 65) || (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}

// Booleans, floating-point numbers and strings are not integers here, so AddAttributes stores such
// values with the type they came with.
bool IsInteger(const VARIANT& value) {
    switch (value.vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// A value that cannot be converted counts as 0.0, so the flags derived from it become 0 rather
// than raising an error.
double NumberOf(const VARIANT& value) {
    VARIANT number;
    // VariantChangeType clears its destination before writing, so the destination must be
    // initialised first. The VT_R8 result owns nothing and needs no clearing.
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) {
        return 0.0;
    }
    return number.dblVal;
}

// Strings are taken directly and other types go through a conversion. A failed conversion gives an
// empty text, which the length test for code 350 treats like a missing one.
ExtBSTR TextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        return ExtBSTR(value);
    }
    OwnedVariant text;
    if (FAILED(VariantChangeType(&text.Get(), &value, 0, VT_BSTR))) {
        return ExtBSTR("");
    }
    return ExtBSTR(text.Get());
}

// Good for one Build: the running totals start at zero with the object and Build does not reset
// them. Sources, stations and output are held by reference and must outlive it.
class Builder {
public:
    // A missing response counts as zero segments, which sends Build down the stations-only path
    // before anything reads the response's segments.
    Builder(const RouteListSources& sources, const CStationVector& stations, BuiltRouteList& out)
        : m_sources(sources), m_stations(stations), m_out(out),
          m_segmentCount(sources.response != nullptr ? sources.response->segments.size() : 0) {}

    // Clears the three lists but leaves engineList alone. The returned count includes the start
    // station, so a route with one destination gives 2.
    uint16_t Build() {
        m_out.entries.clear();
        m_out.stationPoints.clear();
        m_out.sections.clear();
        const size_t n = m_stations.size();
        // The last station keeps the initial value, the segment count, and so closes the last leg.
        // With 10 segments and a middle station at segment 4 the starts are 0, 4, 10, giving the
        // legs 0 to 3 and 4 to 9.
        std::vector<size_t> legStart(n, m_segmentCount);
        for (size_t i = 0; i + 1 < n; ++i) {
            legStart[i] = LegStartOf(i, i == 0 ? 0 : legStart[i - 1]);
        }
        size_t emptyLegs = 0;
        for (size_t i = 1; i < n; ++i) {
            emptyLegs += legStart[i] == legStart[i - 1] ? 1 : 0;
        }
        // n stations make n - 1 legs; the comparison is written as a sum because n - 1 would wrap
        // around for an empty station list. Zero or one station ends here as well, since 0 + 1 >=
        // n. No section records are written on this path.
        if (m_segmentCount == 0 || emptyLegs + 1 >= n) {
            for (size_t s = 0; s < n; ++s) {
                m_out.entries.push_back(StationEntry(s));
                m_out.stationPoints.push_back(StationPoint(s));
            }
            return kStationsOnly;
        }
        // Read once before the first segment, because AddAttributes uses it to choose the toll and
        // amount codes. Without a reader it stays 0.
        if (m_sources.attributes != nullptr) {
            m_truckKind = m_sources.attributes->TruckRestrictionKind();
        }
        m_firstManoeuvre.assign(m_segmentCount, kNone);
        const auto& manoeuvres = m_sources.response->manoeuvres;
        // Walking backwards lets the earliest manoeuvre in the list win: if manoeuvres 2 and 5
        // both stand on segment 7, 5 is stored first and 2 then replaces it.
        for (size_t j = manoeuvres.size(); j-- > 0;) {
            const int32_t segment = manoeuvres[j].segment;
            // A start or destination manoeuvre (from the waypoint onto the road and back)
            // stands on the first or last segment too; the entry shows the manoeuvre at the
            // segment's end.
            if (manoeuvres[j].locationType == lister::location::Waypoint) {
                continue;
            }
            if (segment >= 0 && static_cast<size_t>(segment) < m_segmentCount) {
                m_firstManoeuvre[static_cast<size_t>(segment)] = static_cast<int32_t>(j);
            }
        }

        // An upper bound: the start entry, one entry per segment and at most n - 1 entries for
        // legs without road.
        m_out.entries.reserve(n + m_segmentCount + 1);
        m_out.entries.push_back(StationEntry(0));
        m_out.stationPoints.push_back(StationPoint(0));
        // A station entry has a network class too (0): the road that follows it is compared
        // with it like with any other previous entry.
        m_previousClass = m_out.entries.back().m_NetworkClass;
        uint16_t written = 1;
        for (size_t leg = 0; leg + 1 < n; ++leg) {
            const size_t first = legStart[leg];
            const size_t end = legStart[leg + 1];
            if (first == end) {
                // The next station lies where this one is: it is passed without road. Past the
                // last segment it repeats the entry before it, without distance or time.
                RouteListEntry entry;
                // There is an entry to copy even on the first pass, as the start station was
                // pushed before the loop.
                if (first == m_segmentCount) {
                    entry = m_out.entries.back();
                    entry.m_Distance = 0;
                    entry.m_Time = 0;
                    // The copy still carries the name and number of the station before it, so the
                    // mark must come after the copy.
                    MarkStation(entry, leg + 1);
                } else {
                    entry = StationEntry(leg + 1);
                }
                m_previousClass = entry.m_NetworkClass;
                m_out.entries.push_back(std::move(entry));
                m_out.stationPoints.push_back(StationPoint(leg + 1));
                // The section marks stay where they are: the totals have not moved since the last
                // station, so the next section still starts from the right values.
                m_out.sections.push_back({static_cast<int32_t>(leg + 1), 0, 0});
                ++written;
                continue;
            }
            for (size_t k = first; k < end; ++k) {
                // The first segment of a leg is told its start station and the last its end
                // station. A leg of one segment gets both.
                RouteListEntry entry = SegmentEntry(k, leg, k == first ? leg : kNoStation,
                                                    k + 1 == end ? leg + 1 : kNoStation);
                if (k + 1 == end) {
                    const size_t station = leg + 1;
                    // Must follow SegmentEntry, which moves the running totals to the end of this
                    // segment. With 200 seconds at the last station and 340 now, the record holds
                    // 140. These are the lister's plain values, without approach times or
                    // exception factors.
                    m_out.sections.push_back({static_cast<int32_t>(station),
                                              m_runTime - m_sectionTime,
                                              m_runDistance - m_sectionDistance});
                    m_sectionTime = m_runTime;
                    m_sectionDistance = m_runDistance;
                    // Done after SegmentEntry so that importance 1 and the station name replace
                    // the importance and node text the manoeuvre may have set.
                    MarkStation(entry, station);
                    m_out.stationPoints.push_back(StationPoint(station));
                    ++written;
                }
                // Updated after the entry is built, because SegmentEntry compares its class with
                // that of the entry before.
                m_previousClass = entry.m_NetworkClass;
                m_out.entries.push_back(std::move(entry));
            }
        }
        return written;
    }

private:
    // Stands for "no station at this end"; it can't collide with a real index.
    static constexpr size_t kNoStation = std::numeric_limits<size_t>::max();

    // The segment at which the leg from station i starts: the lister's segment of waypoint i,
    // never before the previous leg's start nor past the list.
    size_t LegStartOf(size_t i, size_t previous) const {
        if (i == 0) {
            return 0;
        }
        const lister::Waypoint* w = WaypointOf(i);
        // A station without a usable segment starts its leg at the end of the list. The clamp then
        // holds the stations after it there too, so the legs from it onwards have no road.
        if (w == nullptr || w->segmentIndex < 0) {
            return m_segmentCount;
        }
        const auto index = static_cast<size_t>(w->segmentIndex);
        // Clamping keeps the starts in ascending order, which the leg loops rely on. The lower
        // bound never exceeds the upper, as std::clamp requires, because earlier starts went
        // through the same limits.
        return std::clamp(index, previous, m_segmentCount);
    }

    const CLinkDesc* LinkOf(size_t s) const {
        return m_sources.waypoints != nullptr && s < m_sources.waypointCount
                   ? &m_sources.waypoints[s]
                   : nullptr;
    }

    const lister::Waypoint* WaypointOf(size_t s) const {
        if (m_sources.response == nullptr || s >= m_sources.response->waypoints.size()) {
            return nullptr;
        }
        return &m_sources.response->waypoints[s];
    }

    // The station's linked position: the lister's waypoint, else the linked waypoint of the
    // route request, else the station's own coordinate.
    POINT StationPoint(size_t s) const {
        if (const lister::Waypoint* w = WaypointOf(s)) {
            return ToMap(w->x, w->y);
        }
        const CLinkDesc* link = LinkOf(s);
        // The first link in the list is the one used, and only if it has a point.
        if (link != nullptr && link->m_nLinkCount > 0 && link->m_pLinkList[0].m_pLinkPoint) {
            const LinkPoint& p = *link->m_pLinkList[0].m_pLinkPoint;
            return ToMap(p.x, p.y);
        }
        // Passed on without ToMap, unlike the two positions above.
        return {m_stations[s].XCoord, m_stations[s].YCoord};
    }

    // The country of the station's link: its second node, else its first, else its element.
    int16_t StationCountry(size_t s) const {
        const CLinkDesc* link = LinkOf(s);
        if (link == nullptr || link->m_nLinkCount == 0) {
            return 0;
        }
        const CStandardLinkDesc& d = link->m_pLinkList[0];
        if (d.m_pRtgNodeIds && d.m_nNodeCount > 1) {
            return static_cast<int16_t>(d.m_pRtgNodeIds[1].code);
        }
        if (d.m_pRtgNodeIds && d.m_nNodeCount > 0) {
            return static_cast<int16_t>(d.m_pRtgNodeIds[0].code);
        }
        if (d.m_pElementId) {
            return static_cast<int16_t>(d.m_pElementId->code);
        }
        return 0;
    }

    // A station without link data is not a pass-through, so its approach still counts.
    bool IsPassThrough(size_t s) const {
        const CLinkDesc* link = LinkOf(s);
        return link != nullptr && link->m_nWaypointType == kFuzzyVia;
    }

    const CRouteLink* RouteLinkOf(size_t s) const {
        const CEngineRoute* route = m_sources.route;
        return route != nullptr && s < route->m_RouteLinks.size() ? &route->m_RouteLinks[s]
                                                                  : nullptr;
    }

    // The number comes from the station's own Index field, not from its position s in the list.
    void MarkStation(RouteListEntry& entry, size_t s) const {
        entry.m_Importance = 1;
        entry.m_NodeText = m_stations[s].Description;
        entry.m_StationNumber = m_stations[s].Index;
    }

    RouteListEntry StationEntry(size_t s) const {
        RouteListEntry entry;
        const POINT p = StationPoint(s);
        entry.m_X = p.x;
        entry.m_Y = p.y;
        MarkStation(entry, s);
        const int16_t country = StationCountry(s);
        entry.m_CountryCode = country;
        entry.m_SegmentCountryCode = country;
        entry.m_NodeCountryCode = country;
        return entry;
    }

    // An index outside the string table gives an empty text. The response is used without a null
    // check, so call this only while segments are being listed.
    ExtBSTR Text(int32_t index) const {
        if (index == kNone || index < 0 ||
            static_cast<size_t>(index) >= m_sources.response->strings.size()) {
            return ExtBSTR();
        }
        return ExtBSTR(m_sources.response->strings[static_cast<size_t>(index)].CStr());
    }

    // A sign text joins its parts with "#"; the list shows them joined with "/". Names and the
    // second sign text keep their "#".
    ExtBSTR SignText(int32_t index) const {
        ExtBSTR text = Text(index);
        text.Replace(ExtBSTR("#"), ExtBSTR("/"));
        return text;
    }

    // Name and number are joined with a backslash, so "Main Street" and "B3" become "Main
    // Street\B3". If one is empty the other stands alone, and if both are, the result is empty.
    ExtBSTR StreetName(const RouteListSegment& segment) const {
        ExtBSTR name = Text(segment.name);
        const ExtBSTR number = Text(segment.number);
        if (name.Length() > 0 && number.Length() > 0) {
            name.Append(ExtBSTR("\\"));
            name.Append(number);
            return name;
        }
        return name.Length() > 0 ? name : number;
    }

    // An index outside the list gives a default point instead of failing.
    GridPoint Point(int32_t index) const {
        const auto& points = m_sources.response->points;
        return index >= 0 && static_cast<size_t>(index) < points.size()
                   ? points[static_cast<size_t>(index)]
                   : GridPoint{};
    }

    // Builds the entry for segment k and moves the running totals on, so it must be called once
    // per segment in ascending order. Flags and names come first, then the attributes and the
    // manoeuvre that may replace them, then importance, and last the distance and time.
    RouteListEntry SegmentEntry(size_t k, size_t leg, size_t startStation, size_t endStation) {
        const RouteListSegment& segment = m_sources.response->segments[k];
        const uint32_t flags = segment.attributes.flags;
        RouteListEntry entry;
        const GridPoint first = Point(segment.firstPoint);
        const POINT position = ToMap(first.x, first.y);
        entry.m_X = position.x;
        entry.m_Y = position.y;
        entry.m_Reference1 = 0;
        entry.m_Reference2 = 0;
        entry.m_Polygon = Polygon(segment, startStation, endStation);

        const routelist::SegmentTypes types =
            routelist::SegmentTypesOf(segment.networkClass, segment.secondClass, flags);
        entry.m_SegmentType = types.segmentType;
        entry.m_RoadType = types.roadType;
        entry.m_NetworkClass = segment.networkClass;
        entry.m_SpeedClass = segment.secondClass;
        entry.m_BrunnelType = static_cast<uint8_t>(segment.attributes.structureType);
        entry.m_IsRamp = Bit(flags, 15) ? 1 : 0;
        // Bit 0 or bit 21 makes the entry a ferry, while m_RealFerry takes bit 0 alone.
        entry.m_IsFerry = Bit(flags, 0) || Bit(flags, 21) ? 1 : 0;
        entry.m_IsUrban = Bit(flags, 8) ? 1 : 0;
        entry.m_RealFerry = Bit(flags, 0) ? 1 : 0;
        entry.m_IsOneWay = Bit(flags, 20) ? 1 : 0;
        entry.m_FlagB = Bit(flags, 7) ? 1 : 0;
        entry.m_FlagC = Bit(flags, 6) ? 1 : 0;
        // A first value from the flag word; AddAttributes may overwrite it.
        entry.m_TollFlag = Bit(flags, m_sources.vehicleType == kTruckVehicle ? 4 : 3) ? 1 : 0;
        auto& r = entry.m_Restrictions;
        r[0] = Bit(flags, 23) ? 1 : 0;
        r[1] = Bit(segment.value1, 0) ? 1 : 0;
        // Slots 2 to 8 take flag bits 25 to 31, so bit 27 lands in slot 4. Slots 9 to 12 then take
        // the low four bits of value2.
        for (int b = 25; b <= 31; ++b) {
            r[static_cast<size_t>(b - 23)] = Bit(flags, b) ? 1 : 0;
        }
        for (size_t b = 0; b <= 3; ++b) {
            r[9 + b] = Bit(segment.value2, static_cast<int>(b)) ? 1 : 0;
        }
        const auto country = static_cast<int16_t>(segment.country);
        entry.m_CountryCode = country;
        entry.m_SegmentCountryCode = country;
        entry.m_NodeCountryCode = country;
        entry.m_StreetName = StreetName(segment);
        // An entry that ends a leg stands for a station and keeps the default link ids.
        if (endStation == kNoStation) {
            SetLinkIds(entry, segment);
        }
        // Comes after the toll flag and street name are set, because attribute values replace
        // them.
        if (m_sources.attributes != nullptr) {
            AddAttributes(entry, segment);
        }
        // The manoeuvre is looked up on the segment before, which the first segment doesn't have;
        // k - 1 would wrap around there.
        if (k > 0) {
            SetManoeuvre(entry, k);
        }
        // SetManoeuvre assigns the importance outright, so both caps must follow it. The smaller
        // number wins: 20 becomes 11 with attributes and 9 on a class change, while 5 stays 5.
        if (!entry.m_Attributes.empty()) {
            entry.m_Importance = std::min(entry.m_Importance, 11);
        }
        if (m_previousClass >= 0 && entry.m_NetworkClass != m_previousClass) {
            entry.m_Importance = std::min(entry.m_Importance, 9);
        }

        // The lister's values are totals from the start of the route: 1500 after 1200 gives 300.
        // The totals move on before approaches are added, which keeps the approaches out of the
        // next entry's difference and out of the section records.
        entry.m_Distance = segment.length - m_runDistance;
        entry.m_Time = segment.time - m_runTime;
        m_runDistance = segment.length;
        m_runTime = segment.time;
        // In a leg of one segment both approaches are added: a difference of 300 with approaches
        // of 20 and 35 gives 355, and m_LinkDistance keeps the 35 of the end station. A station
        // between two legs counts twice, once on arrival and once on departure.
        for (const size_t s : {startStation, endStation}) {
            if (s == kNoStation || IsPassThrough(s)) {
                continue;
            }
            if (const CRouteLink* link = RouteLinkOf(s)) {
                entry.m_Distance += link->approachLength;
                entry.m_Time += link->approachTime;
                entry.m_LinkDistance = link->approachLength;
            }
        }
        // Comes last so that the factor scales the approach time as well. Legs count from 0 and
        // sections from 1.
        ApplyExceptions(entry, segment, static_cast<int32_t>(leg + 1));
        return entry;
    }

    // Collects the points in driving order: the start station, its point on the road, the
    // segment's own points, then the end station's road point and the station itself. EntryPolygon
    // gets them unconverted, and its result is only rounded here.
    std::vector<POINT> Polygon(const RouteListSegment& segment, size_t startStation,
                               size_t endStation) const {
        std::vector<routelist::EntryPoint> points;
        const auto projected = [&](size_t s) {
            // A station without a lister waypoint adds no point, so the line then begins or ends
            // on the segment itself.
            if (const lister::Waypoint* w = WaypointOf(s)) {
                points.push_back(
                    {static_cast<double>(w->linkValue1), static_cast<double>(w->linkValue2)});
            }
        };
        const auto station = [&](size_t s) {
            if (const lister::Waypoint* w = WaypointOf(s)) {
                points.push_back({w->x, w->y});
            }
        };
        if (startStation != kNoStation) {
            station(startStation);
            projected(startStation);
        }
        if (segment.firstPoint != kNone && segment.firstPoint >= 0) {
            for (uint16_t i = 0; i < segment.pointCount; ++i) {
                const GridPoint p = Point(segment.firstPoint + i);
                points.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
            }
        }
        if (endStation != kNoStation) {
            projected(endStation);
            station(endStation);
        }
        std::vector<POINT> polygon;
        for (const routelist::EntryPoint& p : routelist::EntryPolygon(points)) {
            polygon.push_back(
                {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))});
        }
        return polygon;
    }

    // The ids of the segment's first and last link; none for a segment without links.
    void SetLinkIds(RouteListEntry& entry, const RouteListSegment& segment) const {
        const CEngineRoute* route = m_sources.route;
        if (route == nullptr || segment.firstNode == kNone || segment.firstNode < 0) {
            return;
        }
        const auto first = static_cast<size_t>(segment.firstNode);
        // Nodes bound links, so 4 nodes starting at 10 make 3 links, 10 to 12. A count of 0 or 1
        // is taken as a single link, whose id then fills both fields.
        const size_t links = segment.nodeCount > 1 ? segment.nodeCount - 1U : 1U;
        const size_t last = first + links - 1;
        // If the range runs past the route's segments, neither id is set, so the two are never a
        // mixed pair.
        if (last >= route->m_pSegments.size()) {
            return;
        }
        entry.m_FirstLinkId = PackedLinkId(route->m_pSegments[first].id);
        entry.m_MapLinkId = PackedLinkId(route->m_pSegments[last].id);
    }

    // Stores each attribute in the entry and also copies certain codes into fields of their own.
    // Where several codes feed the same field, the one read later generally replaces the earlier.
    void AddAttributes(RouteListEntry& entry, const RouteListSegment& segment) const {
        const bool along = (segment.attributes.flags & kDirectionBit) != 0;
        const int32_t t = m_truckKind;
        for (const DirectedRouteAttribute& attribute : m_sources.attributes->Read(segment)) {
            const int32_t code = attribute.code;
            const VARIANT& firstValue = attribute.first.Value();
            // The second value applies when the code depends on direction and the segment is
            // driven against its stored direction. Codes 49, 94, 300 and 310 fill their fields
            // from the first value in either direction, though the stored attribute still follows
            // this choice.
            const VARIANT& value =
                IsDirectional(code) && !along ? attribute.second.Value() : firstValue;
            RouteAttribute stored(code, value);
            // Integers for these two codes are stored as booleans: 0 becomes false and any other
            // number true.
            if ((code == 5 || code == 6) && IsInteger(value)) {
                VARIANT flag;
                VariantInit(&flag);
                flag.vt = VT_BOOL;
                flag.boolVal = NumberOf(value) != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
                stored = RouteAttribute(code, flag);
            }
            entry.m_Attributes.push_back(std::move(stored));
            switch (code) {
            case 49:
            case 94:
                entry.m_SpareFlag = NumberOf(firstValue) != 0.0 ? 1 : 0;
                break;
            case 92:
            case 93:
            case 95:
            case 96:
                // Kind 3 accepts all four codes. Kind 2 accepts 92, 95 and 96, kind 1 accepts 92
                // and 95, and kind 0 accepts 95 alone. An accepted value replaces the toll flag
                // taken from the flag word.
                if (t == 3 || (code == 92 && (t == 1 || t == 2)) || (code == 95 && t < 3) ||
                    (code == 96 && t == 2)) {
                    entry.m_TollFlag = NumberOf(value) != 0.0 ? 1 : 0;
                }
                break;
            case 300:
                entry.m_StreetName = TextOf(firstValue);
                entry.m_AliasUsed = 1;
                break;
            case 310:
                entry.m_AdditionalInfo = TextOf(firstValue);
                break;
            case 330:
                entry.m_DirectionInfo = TextOf(value);
                break;
            case 350:
                // Fills in only while the field is empty, whereas code 330 always writes. A
                // non-empty 330 text therefore wins whichever of the two is read first.
                if (entry.m_DirectionInfo.Length() == 0) {
                    entry.m_DirectionInfo = TextOf(value);
                }
                break;
            case 500:
            case 505:
            case 510:
            case 515:
                // Each kind from 0 to 3 accepts one more code: 500, then 505, 510 and 515. The
                // amount 0.125 is 12.5 hundredths, rounds to 13 and is stored as 1300.
                if (t == 3 || (code == 500 && t < 3) || (code == 505 && (t == 1 || t == 2)) ||
                    (code == 510 && t == 2)) {
                    // A currency value: the amount in hundredths, rounded half up, scaled to
                    // ten-thousandths.
                    entry.m_SpareValue =
                        static_cast<int64_t>(std::floor(NumberOf(value) * 100.0 + 0.5)) * 100;
                }
                break;
            default:
                break;
            }
        }
    }

    // The manoeuvre at the start of segment k: the one on segment k - 1.
    void SetManoeuvre(RouteListEntry& entry, size_t k) const {
        const int32_t index = m_firstManoeuvre[k - 1];
        // The entry keeps its default turn, importance and texts when no manoeuvre was recorded
        // for the segment before.
        if (index == kNone) {
            return;
        }
        const auto& response = *m_sources.response;
        const lister::Manoeuvre& m = response.manoeuvres[static_cast<size_t>(index)];
        entry.m_Turn = static_cast<uint8_t>(m.side);
        entry.m_ManeuverKind = static_cast<uint8_t>(routelist::ManoeuvreKind(m.kind, m.side));
        entry.m_Direction = static_cast<uint8_t>(m.grade);
        // The manoeuvre may name a later segment as the road it leads to; an index outside the
        // list falls back to the segment being entered.
        const size_t next =
            m.nextSegment >= 0 && static_cast<size_t>(m.nextSegment) < m_segmentCount
                ? static_cast<size_t>(m.nextSegment)
                : k;
        entry.m_SuccessorRoad = StreetName(response.segments[next]);
        entry.m_Importance = routelist::ManoeuvreImportance(m.detailLevel, m.kind);
        entry.m_LocationType = static_cast<int16_t>(routelist::LocationType(m.locationType));
        entry.m_DirInfoNodeType = entry.m_LocationType;
        entry.m_NodeType = entry.m_LocationType;
        entry.m_SignText = SignText(m.signText);
        entry.m_LocationInfo = Text(m.directionText);
        // Copied before the ferry text below is set, so on a ferry the node text keeps the
        // direction text while the location info shows the ports.
        entry.m_NodeText = entry.m_LocationInfo;
        const RouteListSegment& into = response.segments[k];
        if (into.IsTransport() && into.connection) {
            // A ferry: from the departure port to the arrival port.
            std::string text = into.connection->firstText.CStr();
            text += " - ";
            text += into.connection->secondText.CStr();
            entry.m_LocationInfo = ExtBSTR(text.c_str());
        }
    }

    // The traffic exceptions of the leg's section (1-based): each pair of the segment's nodes with
    // a short exception multiplies the time by 5, with a long one by 10.
    void ApplyExceptions(RouteListEntry& entry, const RouteListSegment& segment,
                         int32_t section) const {
        // An empty std::function tests as false, so without a lookup the time stays unscaled.
        if (!m_sources.exceptionKind || segment.firstNode == kNone || segment.firstNode < 0) {
            return;
        }
        const auto& nodes = m_sources.response->geoNodeIds;
        const auto first = static_cast<size_t>(segment.firstNode);
        // The whole node range must lie inside the id list; otherwise the time is left as it is
        // rather than scaled from part of the nodes.
        if (first + segment.nodeCount > nodes.size()) {
            return;
        }
        std::vector<ExceptionNodePosition> links;
        links.reserve(segment.nodeCount);
        for (size_t i = 0; i < segment.nodeCount; ++i) {
            const RouteGeoNodeId& id = nodes[first + i];
            links.push_back({id.country, id.tile, id.x, id.y, id.n});
        }
        const int32_t factor = routelist::ExceptionTimeFactor(
            links, [&](const ExceptionNodePosition& a, const ExceptionNodePosition& b) {
                return m_sources.exceptionKind(section, a, b);
            });
        entry.m_Time = routelist::ExceptionScaledTime(entry.m_Time, factor);
    }

    const RouteListSources& m_sources;
    const CStationVector& m_stations;
    BuiltRouteList& m_out;
    size_t m_segmentCount;
    // Indexed by segment and holds an index into the manoeuvres, or kNone. Build must fill it
    // before the first SegmentEntry call.
    std::vector<int32_t> m_firstManoeuvre;
    int32_t m_truckKind = 0;
    // Negative means no entry to compare with yet; Build sets it from the start station's entry
    // before the first segment.
    int32_t m_previousClass = -1;
    // The lister's totals at the end of the segment built last.
    int32_t m_runTime = 0;
    int32_t m_runDistance = 0;
    // The totals at the last station that ended a leg with road; section records are measured from
    // here.
    int32_t m_sectionTime = 0;
    int32_t m_sectionDistance = 0;
};

} // namespace

std::vector<DirectedRouteAttribute>
ListedAttributeReader::Read(const lister::RouteListSegment& segment) {
    std::vector<DirectedRouteAttribute> out;
    for (const lister::RestrictionRef& ref : segment.attributes.attributes) {
        if (ref.kind != 1) {
            continue;
        }
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = ref.value;
        DirectedRouteAttribute attribute;
        attribute.code = ref.attribute;
        attribute.first = RouteAttribute(ref.attribute, value);
        attribute.second = RouteAttribute(ref.attribute, value);
        out.push_back(std::move(attribute));
    }
    return out;
}

uint16_t BuildRouteList(const RouteListSources& sources, const CStationVector& stations,
                        BuiltRouteList& out) {
    // A new Builder for each call starts the running totals at zero.
    return Builder(sources, stations, out).Build();
}

int64_t PackedLinkId(const RouteElementId& id) noexcept {
    // Widening before the shifts keeps the high bits. Tile 2 with index 5 gives 2 * 65536 + 5 =
    // 131077 below the country bits. The index must fit in 16 bits or it would run into the tile,
    // and a country with its top bit set makes the signed result negative.
    const uint64_t packed = (static_cast<uint64_t>(id.country) << 48U) |
                            (static_cast<uint64_t>(id.tile) << 16U) | id.index;
    return static_cast<int64_t>(packed);
}

} // namespace rtg
