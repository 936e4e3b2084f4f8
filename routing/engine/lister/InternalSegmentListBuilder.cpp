/*
 * Turns a computed route into the list of segments that is given out, joining links that continue
 * one another into one entry. build() walks the route once in order and passes ordinary segments
 * to takeSegment() and special ones to specialSegment(). m_nSegment is the entry being filled, in
 * m_Out.segments as well as in m_Internals, and it moves on only when finishSegment() or a
 * transport segment completes that entry. Length and time are running totals from the start of the
 * route, not values of a single entry. m_Internals and the waypoints are filled in place as far as
 * they already have entries.
 */
#include "routing/engine/lister/InternalSegmentListBuilder.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoPredicates.h"

#include <algorithm>
#include <utility>

namespace rtg::lister {

namespace {

// Once the total time has this value it stays there, as one segment without a time makes every
// later total unknown.
constexpr int32_t kNoTime = -1;
constexpr uint32_t kNoDynamicTime = 0xFFFFFFFFU;

// Bits 1 and 2 of the flags: 0 for an ordinary segment, 1 for a transport such as a ferry. Flags
// of 2 give 1, flags of 4 give 2.
uint8_t SpecialValue(const CRouteSegment& segment) {
    return static_cast<uint8_t>((segment.flags >> 1) & 3);
}

bool Forward(const CRouteSegment& segment) {
    return (segment.flags & segmentflag::Along) != 0;
}

// For these codes the 16-bit value holds one byte for each direction, the low one along the link
// and the high one against it.
bool DirectionalCode(uint8_t code) {
    return (code >= 4 && code <= 6) || (code >= 40 && code <= 49) || (code >= 60 && code <= 65) ||
           (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}

// Calls f(code, value) for each 3-byte entry up to code 255 or the end of the bytes.
template <typename F> void ForEachEditorEntry(std::span<const uint8_t> entries, F f) {
    // One or two bytes left over at the end are ignored.
    for (size_t at = 0; at + 3 <= entries.size(); at += 3) {
        const uint8_t code = entries[at];
        if (code == 255) {
            return;
        }
        // The value has its low byte first: the bytes 5, 0x2C, 0x01 are code 5 with the value 300.
        f(code, static_cast<uint16_t>(entries[at + 1] | (entries[at + 2] << 8)));
    }
}

bool SameRestriction(const RestrictionRef& a, const RestrictionRef& b) {
    return a.kind == b.kind && a.attribute == b.attribute && a.value == b.value && a.flag == b.flag;
}

// The cast cuts towards zero, so -3.7 becomes -3. The coordinates must fit 32 bits.
GridPoint Truncated(double x, double y) {
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

} // namespace

// Keeps one entry pending, because directional entries with the same code that follow each other
// are added up. Two entries of code 45 with 0x0203 and 0x0104 give 3 + 4 = 7 forward, and 2 + 1 =
// 3 with the flag 1 backward.
std::vector<RestrictionRef> EditorRestrictions(std::span<const uint8_t> entries, bool forward) {
    std::vector<RestrictionRef> out;
    std::optional<RestrictionRef> pending;
    const auto flush = [&] {
        // The comparison covers the whole result, so a repeated restriction is dropped even if
        // others stand between, and the first one keeps its place.
        if (pending && std::none_of(out.begin(), out.end(), [&](const RestrictionRef& r) {
                return SameRestriction(r, *pending);
            })) {
            out.push_back(*pending);
        }
        pending.reset();
    };
    ForEachEditorEntry(entries, [&](uint8_t code, uint16_t value) {
        const bool directional = DirectionalCode(code);
        int32_t v = value;
        if (directional) {
            v = forward ? (value & 0xFF) : (value >> 8);
        }
        if (directional && pending && pending->attribute == code) {
            pending->value += v;
            return;
        }
        flush();
        pending = RestrictionRef{1, static_cast<int16_t>(code), v,
                                 static_cast<uint8_t>(directional && !forward ? 1 : 0)};
    });
    // The last entry has no follower that would push it out.
    flush();
    return out;
}

// Gathers the bits of a link from several fields into one word. Bits 11 and 22 depend on the
// direction of travel, so the same link gives different words each way.
uint32_t LinkFlagWord(const ListerLink& link, bool forward) {
    uint32_t f = 0;
    const auto set = [&f](bool on, unsigned bit) {
        if (on) {
            f |= 1U << bit;
        }
    };
    const uint8_t a0 = link.attributes[0];
    const uint8_t a3 = link.attributes[3];
    set((a0 & 0x03) != 0, 9);
    set((a0 & 0x40) != 0, 10);
    set((a0 & (forward ? 0x10 : 0x20)) != 0, 11);
    set((a0 & 0x80) != 0, 14);
    set(forward, 22);
    set((a3 & 0x40) != 0, 13);
    set((a3 & 0x80) != 0, 6);
    set((link.linkWord & (1U << 11)) != 0, 8);
    set((link.linkWord & (1U << 12)) != 0, 15);
    set((link.linkWord & (1U << 13)) != 0, 23);
    set((link.directionBits & 1) != 0, 1);
    set((link.directionBits & 2) != 0, 2);
    set(link.directionBits == 1 || link.directionBits == 2, 20);
    // Seven bits land in 24 to 30; the mask keeps bit 31 free for the banned turn.
    f |= static_cast<uint32_t>(link.keyedFlags & 0x7F) << 24;
    set(link.bannedTurn.has_value(), 31);
    if (link.dynamicAttribute) {
        const uint8_t d = *link.dynamicAttribute;
        // Pairs of source and target bit: a dynamic attribute of 0x40 has bit 6 set and so sets
        // bit 5 of the word.
        constexpr std::array<std::pair<unsigned, unsigned>, 7> kDynamic{
            {{0, 3}, {1, 4}, {6, 5}, {4, 16}, {5, 17}, {2, 18}, {3, 19}}};
        for (const auto& [from, to] : kDynamic) {
            set((d & (1U << from)) != 0, to);
        }
    }
    return f;
}

// The target bits are ones that LinkFlagWord() uses as well. Callers join the two with OR, so
// either source can set a bit and neither clears the other's. An entry with code 7 and a value
// other than 0 sets bit 3, provided isFlagCode accepts the code.
uint32_t EditorFlagBits(std::span<const uint8_t> entries,
                        const std::function<bool(uint8_t)>& isFlagCode) {
    uint32_t f = 0;
    ForEachEditorEntry(entries, [&](uint8_t code, uint16_t value) {
        constexpr std::array<std::pair<uint8_t, unsigned>, 6> kCodes{
            {{5, 1}, {6, 2}, {7, 3}, {8, 4}, {2, 8}, {3, 15}}};
        for (const auto& [c, bit] : kCodes) {
            if (c == code && value != 0 && isFlagCode(code)) {
                f |= 1U << bit;
            }
        }
    });
    return f;
}

InternalSegmentListBuilder::InternalSegmentListBuilder(
    const CEngineRoute& route, RouteListResponse& out, std::vector<InternalSegment>& internals,
    ListerNetwork& network, const ListerDetailParameter& parameters, Progress progress,
    LatitudeScale scale, bool scaled)
    : m_Route(route), m_Out(out), m_Internals(internals), m_Network(network),
      m_Parameters(parameters), m_Progress(std::move(progress)), m_Scale(scale), m_bScaled(scaled) {
}

// Lets build() run again from the start. The waypoints and m_Internals are not cleared here.
void InternalSegmentListBuilder::reset() {
    m_nSegment = 0;
    m_nCountry = 0;
    m_nWaypoint = 0;
    m_bFirstLocationCheck = true;
    m_nTotalLength = 0;
    m_nTotalTime = 0;
    m_nRouteSegment = 0;
    m_AreaName = Utf8String();
    m_dSum1 = 0.0;
    m_dSum2 = 0.0;
    m_nSummed = 0;
    m_nLastProgress = 0;
    m_Out.segments.clear();
    m_Out.points.clear();
    m_Out.violations.clear();
}

int32_t InternalSegmentListBuilder::build() {
    LogText("Router", loglevel::Trace, "--> InternalSegmentListBuilder::build()");
    reset();
    const size_t segmentCount = m_Route.SegmentCount();
    // A route that has fewer segments stored than it counts is treated like an empty one: the
    // result is 0 and the lists stay empty.
    if (segmentCount == 0 || m_Route.m_pSegments.size() < segmentCount) {
        return 0;
    }
    if (m_Progress && !m_Progress(0)) {
        LogText("Router", loglevel::Error, "Canceled.");
        return kListerCanceled;
    }
    // No entry takes less than one route segment, so this size is enough. Since the vector does
    // not grow during the walk, references to its entries stay valid.
    m_Out.segments.assign(segmentCount, RouteListSegment{});
    m_Out.points.reserve(std::max<size_t>(4 * segmentCount, 1000));
    // appendPoints() overwrites the last point with the first of each link's shape, so one point
    // must exist before the first link.
    m_Out.points.push_back(nodePosition(0));
    std::vector<RouteViolation> violations;

    // The stored count may be negative or larger than the vector, so it is limited on both sides.
    const size_t links =
        std::min<size_t>(m_Route.m_RouteLinks.size(), std::max(m_Route.m_nRouteLinkCount, 0));
    if (links > 0) {
        if (m_Parameters.waypoints) {
            // The start is recorded before its service time is added, so its time is still 0.
            handleCurrentWaypoint(true);
        }
        addServiceTime(0);
        m_nWaypoint = 1;
    }

    int32_t result = 0;
    for (size_t s = 0; s < segmentCount; ++s) {
        m_nRouteSegment = s;
        if (!report(s)) {
            LogText("Router", loglevel::Detail, "Route list computation canceled.");
            return kListerCanceled;
        }
        const CRouteSegment& segment = m_Route.m_pSegments[s];
        // Connection segments add neither length nor time and get no entry.
        if ((segment.flags & segmentflag::Connection) != 0) {
            continue;
        }
        m_nCountry = segment.id.country;
        if (m_nCountry == 0) {
            LogText("Router", loglevel::Error, "Inconsistent lister input, country code is 0.");
            result = kListerInconsistentInput;
            break;
        }
        RouteListSegment& current = m_Out.segments[m_nSegment];
        // Set once for an entry and kept when further links join. The next shape starts on the
        // point that is last at this moment, hence the - 1.
        if (current.firstPoint == kNone) {
            current.firstPoint = static_cast<int32_t>(m_Out.points.size()) - 1;
        }
        if (m_Parameters.nodeIds || m_Parameters.geoNodeIds) {
            // The first link brings two nodes and each one joined to it one more, so three joined
            // links have four.
            if (current.nodeCount == 0) {
                current.firstNode = static_cast<int32_t>(s);
                current.nodeCount = 2;
            } else {
                ++current.nodeCount;
            }
        }
        // Takes the waypoints that lie before this segment, several at once if need be, while the
        // totals do not yet contain it. Noting the waypoint before adding its service time makes
        // the noted time that of arrival.
        while (m_nWaypoint < links &&
               m_Route.m_RouteLinks[m_nWaypoint].segmentIndex < static_cast<int32_t>(s)) {
            if (m_Parameters.waypoints) {
                handleCurrentWaypoint(false);
            }
            addServiceTime(m_nWaypoint);
            ++m_nWaypoint;
        }
        // Joined links overwrite the entry's length and time with the new totals, so the values at
        // its last link remain.
        m_nTotalLength += segment.length;
        current.length = m_nTotalLength;
        if (m_nTotalTime != kNoTime) {
            int32_t time = segment.time;
            if (m_Parameters.dynamicTravelTime) {
                time = segment.dynamicTime == kNoDynamicTime
                           ? kNoTime
                           : static_cast<int32_t>(segment.dynamicTime);
            }
            m_nTotalTime = time == kNoTime ? kNoTime : m_nTotalTime + time;
        }
        current.time = m_nTotalTime;
        // The index stored is that of the list entry, which may cover several route segments; the
        // tile and the match come from the route segment itself.
        for (const RouteConstraintViolation& violation : m_Route.m_Violations) {
            if (violation.segment == segment.id) {
                RouteViolation v;
                v.restriction = {violation.codeRecord.kind, violation.codeRecord.code,
                                 violation.codeRecord.value, violation.codeRecord.againstDirection};
                v.tile = segment.id.tile;
                v.index = static_cast<int32_t>(m_nSegment);
                violations.push_back(v);
            }
        }
        if (SpecialValue(segment) != 0) {
            specialSegment(s, segment);
        } else {
            takeSegment(s, segment);
        }
    }

    // Joined links and skipped segments leave unused entries at the end.
    m_Out.segments.resize(m_nSegment);
    if (!m_Parameters.polygons) {
        m_Out.points.clear();
    }
    if (m_Parameters.waypoints && links > 0) {
        // Waypoints behind the last segment are still open here. The last of them is recorded
        // without its service time being added.
        while (m_nWaypoint + 1 < links) {
            handleCurrentWaypoint(true);
            addServiceTime(m_nWaypoint);
            ++m_nWaypoint;
        }
        if (m_nWaypoint < links) {
            handleCurrentWaypoint(true);
        }
    }
    // After inconsistent input the violations and topology ids are left out, though the entries
    // made so far remain.
    if (result == 0) {
        BuildTopologyIDs();
        m_Out.violations = std::move(violations);
    }
    LogText("Router", loglevel::Trace, "<-- InternalSegmentListBuilder::build()");
    return result;
}

// The walk counts as the first 70 percent of the progress. The callback is called only when the
// whole percentage grows: with 1000 segments that first happens at s = 15, where 1.05 is cut to 1.
// Returning false cancels the walk.
bool InternalSegmentListBuilder::report(size_t s) {
    const size_t count = m_Route.SegmentCount();
    const auto percent =
        static_cast<int32_t>(static_cast<double>(s) / static_cast<double>(count) * 70.0);
    if (percent <= m_nLastProgress) {
        return true;
    }
    m_nLastProgress = percent;
    return !m_Progress || m_Progress(percent);
}

void InternalSegmentListBuilder::addServiceTime(size_t w) {
    if (w >= m_Route.m_RouteLinks.size()) {
        return;
    }
    const CRouteLink& link = m_Route.m_RouteLinks[w];
    if (link.serviceStatus != 0 && m_nTotalTime != kNoTime) {
        m_nTotalTime += link.serviceDuration + link.waitingTime;
    }
}

// Geo node ids take precedence over node ids, and a node beyond both lists gives a default point.
GridPoint InternalSegmentListBuilder::nodePosition(size_t node) {
    GridPoint p;
    if (node < m_Route.m_pGeoNodeIDs.size()) {
        m_Network.NodePosition(&m_Route.m_pGeoNodeIDs[node], nullptr, p);
    } else if (node < m_Route.m_pNodeIDs.size()) {
        m_Network.NodePosition(nullptr, &m_Route.m_pNodeIDs[node], p);
    }
    return p;
}

// A node found in neither list is taken to be in the current country.
uint16_t InternalSegmentListBuilder::nodeCountry(size_t node) const {
    if (node < m_Route.m_pGeoNodeIDs.size()) {
        return m_Route.m_pGeoNodeIDs[node].country;
    }
    if (node < m_Route.m_pNodeIDs.size()) {
        return m_Route.m_pNodeIDs[node].country;
    }
    return m_nCountry;
}

InternalSegment* InternalSegmentListBuilder::internalAt(size_t n) {
    return n < m_Internals.size() ? &m_Internals[n] : nullptr;
}

// Hands over the id of the segment that follows, or null at the route's end. After a failed read
// the link is set back to its defaults, because finishSegment() looks at its fields even then.
InternalSegmentListBuilder::LinkResult
InternalSegmentListBuilder::readLink(size_t s, const CRouteSegment& segment) {
    LinkResult result;
    const RouteElementId* next = nullptr;
    if (s + 1 < m_Route.SegmentCount()) {
        next = &m_Route.m_pSegments[s + 1].id;
    }
    result.read = m_Network.ReadLink(segment.id, Forward(segment), m_Parameters.languageCode, next,
                                     result.link);
    if (!result.read) {
        result.link = ListerLink{};
    }
    return result;
}

// Adds one ordinary link to the current entry and completes that entry unless the next route
// segment continues it. Speeds are summed until then, as the average covers all joined links.
void InternalSegmentListBuilder::takeSegment(size_t s, const CRouteSegment& segment) {
    RouteListSegment& current = m_Out.segments[m_nSegment];
    m_dSum1 += segment.speed;
    m_dSum2 += segment.dynamicSpeed;
    ++m_nSummed;
    current.country = m_nCountry;
    LinkResult link = readLink(s, segment);
    const bool forward = Forward(segment);
    if (link.read) {
        const ListerLink& l = link.link;
        // The smallest zone among the joined links wins, whereas class, flags and restrictions are
        // replaced by each link that could be read, so the last one decides.
        current.greenZone = std::min(current.greenZone, static_cast<uint8_t>(l.greenZone & 0x0F));
        current.networkClass = static_cast<uint8_t>(l.attributes[4] & 7);
        current.secondClass = static_cast<uint8_t>((l.attributes[4] >> 3) & 7);
        ListSegmentAttributes& a = current.attributes;
        a.structureType = l.attributes[2] & 0x0F;
        // The low three bits hold the value along the link, the next three the one against it.
        a.directionValue = forward ? (l.attributes[3] & 7) : ((l.attributes[3] >> 3) & 7);
        a.flags = LinkFlagWord(l, forward) |
                  EditorFlagBits(l.editorAttributes,
                                 [this](uint8_t code) { return m_Network.IsFlagCode(code); });
        // Replaces just the low four bits of the turn, with 0 if none is banned.
        a.turn = (a.turn & ~0x0FU) | (l.bannedTurn.value_or(0) & 0x0FU);
        a.speedLimits.clear();
        if (m_Parameters.speedLimits &&
            current.networkClass <= m_Parameters.maximumNetworkClassForSpeedLimits) {
            for (const packed::ExtraSpeedLimit& limit : l.speedLimits) {
                a.speedLimits.push_back(
                    {limit.bytes[2], limit.Field(0, 4, 4), limit.Field(1, 4, 4)});
            }
        }
        a.attributes = EditorRestrictions(l.editorAttributes, forward);
    }
    uint32_t increment = m_Parameters.polygons ? appendPoints(link) : 0;
    if (InternalSegment* internal = internalAt(m_nSegment)) {
        // The length has 16 bits and stops at 65535 instead of wrapping round.
        internal->length = static_cast<uint16_t>(
            std::min<uint32_t>(internal->length + uint32_t{segment.length}, 0xFFFF));
    }
    // This may shorten the shape and lower the increment, so it has to come before the points are
    // counted.
    if (m_Parameters.polygons && increment >= 2) {
        placeWaypoints(segment, increment);
    }
    current.pointCount = static_cast<uint16_t>(current.pointCount + increment);

    const size_t count = m_Route.SegmentCount();
    // The link joins the next one only if its continuation is exactly the segment that the route
    // takes next, and that one is neither a connection nor special.
    if (link.read && link.link.continuation && s + 1 < count) {
        const CRouteSegment& next = m_Route.m_pSegments[s + 1];
        if ((next.flags & segmentflag::Connection) == 0 && SpecialValue(next) == 0 &&
            next.id == *link.link.continuation) {
            // The joint is one stored point but is counted with both links. A shape of 5 points
            // followed by one of 4 stores 8, and 5 - 1 + 4 gives the same. Returning without
            // moving m_nSegment sends the next link into this entry.
            if (current.pointCount > 0) {
                --current.pointCount;
            }
            return;
        }
    }
    finishSegment(s, segment, link);
}

// The first point replaces the last one stored, since both are the same joint. A shape of 5 points
// therefore adds 4 but returns 5.
uint32_t InternalSegmentListBuilder::appendPoints(const LinkResult& link) {
    if (!link.read) {
        return 0;
    }
    std::vector<GridPoint> two;
    std::span<const GridPoint> points = link.link.shape;
    // A link without a shape is drawn as a straight line between its ends.
    if (points.empty()) {
        two = {link.link.from, link.link.to};
        points = two;
    }
    m_Out.points.back() = points.front();
    m_Out.points.insert(m_Out.points.end(), points.begin() + 1, points.end());
    return static_cast<uint32_t>(points.size());
}

// Cuts the shape just added at the waypoints where the route starts or ends within the link. It
// works on the last increment points and keeps that number up to date; at least two points remain.
void InternalSegmentListBuilder::placeWaypoints(const CRouteSegment& segment, uint32_t& increment) {
    const auto nearestLeg = [&](size_t first, uint32_t count, double x, double y) {
        std::vector<qorlib::CPointI> points;
        points.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            points.push_back({m_Out.points[first + i].x, m_Out.points[first + i].y});
        }
        int32_t leg = 0;
        DistanceToPolyline({x, y}, points.data(), count, nullptr, &leg, m_Scale, m_bScaled);
        // The leg is at most count - 2, so the point at its end exists too.
        return static_cast<uint32_t>(std::clamp<int32_t>(leg, 0, static_cast<int32_t>(count) - 2));
    };
    const std::vector<CRouteLink>& links = m_Route.m_RouteLinks;
    // m_nWaypoint is the waypoint ahead, so the one that the route starts from here is the one
    // before it.
    if ((segment.flags & segmentflag::PartialStart) != 0 && m_nWaypoint > 0 &&
        m_nWaypoint - 1 < links.size() && increment >= 2) {
        const CRouteLink& link = links[m_nWaypoint - 1];
        const size_t first = m_Out.points.size() - increment;
        const uint32_t k = nearestLeg(first, increment, link.waypointX, link.waypointY);
        m_Out.points[first] = Truncated(link.waypointX, link.waypointY);
        // Drops the points between the waypoint and the end of its nearest leg. With points P0 to
        // P4 and leg 2, P0 becomes the waypoint, P1 and P2 go, and 5 - 2 = 3 remain.
        m_Out.points.erase(m_Out.points.begin() + static_cast<ptrdiff_t>(first + 1),
                           m_Out.points.begin() + static_cast<ptrdiff_t>(first + 1 + k));
        increment -= k;
    }
    if ((segment.flags & segmentflag::PartialDestination) != 0 && m_nWaypoint < links.size() &&
        increment >= 2) {
        const CRouteLink& link = links[m_nWaypoint];
        const size_t first = m_Out.points.size() - increment;
        const uint32_t k = nearestLeg(first, increment, link.waypointX, link.waypointY);
        // Keeps the points up to the start of the nearest leg and puts the waypoint behind them.
        // With five points and leg 1 these are P0, P1 and the waypoint, so 3.
        m_Out.points.resize(first + k + 2);
        m_Out.points.back() = Truncated(link.waypointX, link.waypointY);
        increment = k + 2;
        if (m_Parameters.waypoints && m_nWaypoint < m_Out.waypoints.size()) {
            m_Out.waypoints[m_nWaypoint].pointIndex = static_cast<int32_t>(m_Out.points.size()) - 1;
        }
    }
}

// Completes the current entry with averages, the texts of its node and the roads that meet there,
// then moves on to the next. The link passed in is the last one joined, so the names and signs are
// those at the entry's end.
void InternalSegmentListBuilder::finishSegment(size_t s, const CRouteSegment& segment,
                                               const LinkResult& link) {
    RouteListSegment& current = m_Out.segments[m_nSegment];
    if (m_nSummed > 0) {
        // The averages round by adding 0.5 before the truncation.
        // NOLINTBEGIN(bugprone-incorrect-roundings)
        current.value1 = static_cast<uint8_t>(m_dSum1 / m_nSummed + 0.5);
        current.value2 = static_cast<uint8_t>(m_dSum2 / m_nSummed + 0.5);
        // NOLINTEND(bugprone-incorrect-roundings)
    }
    current.value3 = segment.dynamicFlag;
    m_dSum1 = 0.0;
    m_dSum2 = 0.0;
    m_nSummed = 0;

    if (InternalSegment* internal = internalAt(m_nSegment)) {
        const ListerLink& l = link.link;
        internal->locationCode = (l.locationCode < 0 || l.locationCode >= 6) ? 0 : l.locationCode;
        // Stays true along the first entries as long as they share the location code of entry 0,
        // which must be 1 to 4. Once false it is not set again during the walk.
        if (m_bFirstLocationCheck) {
            if (m_nSegment == 0) {
                m_bFirstLocationCheck = internal->locationCode >= 1 && internal->locationCode <= 4;
            } else {
                m_bFirstLocationCheck = internal->locationCode == m_Internals[0].locationCode;
            }
        }
        if (link.read && (l.attributes[0] & 0x40) != 0) {
            internal->exitText = l.exitText;
            internal->hasExitText = true;
            // Within that first stretch the exit text also goes to entry 0, where a later text
            // replaces an earlier one.
            if (m_bFirstLocationCheck) {
                m_Internals[0].exitText = l.exitText;
            }
        }
        internal->arrivingOneWay = l.directionBits == 1 || l.directionBits == 2;
        internal->node.name = l.name;
        internal->node.number = l.number;
        internal->node.sign = l.sign;
        internal->node.signCode = l.sign.IsEmpty() ? 0 : 67;
        const size_t count = m_Route.SegmentCount();
        if (s + 1 < count && (m_Route.m_pSegments[s + 1].flags & segmentflag::Connection) == 0) {
            size_t u = s + 1;
            // Special segments are passed over, so the roads at the node are collected with regard
            // to the next ordinary segment. If there is none, the node gets no roads.
            while (u < count && SpecialValue(m_Route.m_pSegments[u]) != 0) {
                ++u;
            }
            if (u < count) {
                const CRouteSegment& leaving = m_Route.m_pSegments[u];
                uint16_t exitLink = 0;
                uint8_t exitDirection = 0;
                RoadSource* roads = m_Network.RoadsAt(segment.id, Forward(segment), leaving.id,
                                                      Forward(leaving), exitLink, exitDirection);
                if (roads != nullptr) {
                    CollectRoads(*roads, exitLink, exitDirection,
                                 static_cast<uint16_t>(m_Parameters.languageCode), internal->node);
                    internal->wideAlternatives = static_cast<uint8_t>(
                        std::count_if(internal->node.roads.begin(), internal->node.roads.end(),
                                      [](const RouteListTrail& road) { return road.wide; }));
                }
            }
        }
    }
    if (m_Parameters.urbanInfo) {
        // Has to run before m_nSegment moves on, because it compares this entry with the one
        // before.
        updateArea(link);
    }
    ++m_nSegment;
}

bool InternalSegmentListBuilder::inArea(size_t n) const {
    const RouteListSegment& segment = m_Out.segments[n];
    return (segment.attributes.flags & segmentbit::Urban) != 0 &&
           segment.networkClass >= m_Parameters.urbanInfoMinimumNetworkClass;
}

// Marks where the route enters or leaves a named urban area. The mark goes to the entry before the
// change: 1 for entering, 2 for leaving, and 3 where one area follows directly on another. Nothing
// changes while the name stays the same.
void InternalSegmentListBuilder::updateArea(const LinkResult& link) {
    const size_t n = m_nSegment;
    bool a = inArea(n);
    const bool p = n > 0 && inArea(n - 1);
    if (!a && !p) {
        return;
    }
    const std::optional<Utf8String> name = link.read ? link.link.areaName : std::nullopt;
    InternalSegment* before = n > 0 ? internalAt(n - 1) : nullptr;
    if (!name) {
        if (a) {
            // Without a name the entry does not count as urban. The bit itself is cleared, so that
            // inArea() says the same when the next entry looks back at this one.
            m_Out.segments[n].attributes.flags &= ~segmentbit::Urban;
            a = false;
        }
        if (p && before != nullptr) {
            before->urbanFlags = 2;
            before->areaName = m_AreaName;
        }
        if (p) {
            m_AreaName = Utf8String();
        }
        return;
    }
    if (a && p && *name == m_AreaName) {
        return;
    }
    m_AreaName = a ? *name : Utf8String();
    if (n > 0) {
        if (before != nullptr) {
            before->areaName = *name;
            before->urbanFlags = static_cast<uint8_t>((a ? 1 : 0) + (p ? 2 : 0));
        }
    } else if (InternalSegment* first = internalAt(0)) {
        // There is no entry before the first, so it takes the name itself and gets no mark.
        first->areaName = *name;
    }
}

// Handles the segments that are not ordinary links. Only the value 1 makes an entry of its own,
// which is marked as transport; the others leave m_nSegment where it is, though build() has
// already added their length and time to the totals.
void InternalSegmentListBuilder::specialSegment(size_t s, const CRouteSegment& segment) {
    RouteListSegment& current = m_Out.segments[m_nSegment];
    current.country = m_nCountry;
    const uint8_t value = SpecialValue(segment);
    if (value == 2) {
        // A segment of value 2 right after a transport gives its first node to the transport's
        // entry. The current entry starts one node later and has one less.
        if (m_nSegment > 0 && s > 0 && SpecialValue(m_Route.m_pSegments[s - 1]) == 1 &&
            current.nodeCount > 0) {
            ++m_Out.segments[m_nSegment - 1].nodeCount;
            ++current.firstNode;
            --current.nodeCount;
        }
        return;
    }
    if (value != 1) {
        return;
    }
    const std::vector<RouteGeoNodeId>& geo = m_Route.m_pGeoNodeIDs;
    if (s + 1 < geo.size()) {
        const auto isFlag = [this](uint8_t code) { return m_Network.IsFlagCode(code); };
        // A flag found at either end node counts for the whole transport.
        current.attributes.flags |=
            EditorFlagBits(m_Network.NodeEditorAttributes(geo[s]), isFlag) |
            EditorFlagBits(m_Network.NodeEditorAttributes(geo[s + 1]), isFlag);
        current.connection = m_Network.Connection(geo[s], geo[s + 1], m_Parameters.languageCode);
    }
    current.attributes.flags |=
        segment.flags < 0x40 ? segmentbit::TransportLow : segmentbit::TransportHigh;
    if (m_Parameters.polygons) {
        // The ferry's course between the nodes around it, from the connection's terminals
        // where it names them.
        const auto around = [&](const auto& nodes, auto& out) {
            // Collects up to four nodes, s - 1 to s + 2, leaving out those that the route does not
            // have.
            if (s > 0 && s - 1 < nodes.size()) {
                out.push_back(nodes[s - 1]);
            }
            for (size_t k = s; k <= s + 1 && k < nodes.size(); ++k) {
                out.push_back(nodes[k]);
            }
            if (s + 2 < nodes.size()) {
                out.push_back(nodes[s + 2]);
            }
        };
        std::vector<RouteGeoNodeId> positions;
        std::vector<RouteElementId> ids;
        if (!geo.empty()) {
            around(geo, positions);
            if (current.connection && !positions.empty()) {
                // The first terminal replaces the node before the ferry, or is put in front when
                // the ferry opens the route. The second is treated the same way at the other end.
                if (s > 0) {
                    positions.front() = current.connection->firstNode;
                } else {
                    positions.insert(positions.begin(), current.connection->firstNode);
                }
                if (s + 2 < geo.size()) {
                    positions.back() = current.connection->secondNode;
                } else {
                    positions.push_back(current.connection->secondNode);
                }
            }
        } else {
            around(m_Route.m_pNodeIDs, ids);
        }
        std::vector<GridPoint> course;
        // A course needs at least two places. If none is found, the end point added below still
        // gives a straight line.
        if (positions.size() + ids.size() >= 2 && m_Network.FerryCourse(positions, ids, course) &&
            !course.empty()) {
            // The course starts where the route reached the terminal: the first segment's
            // course replaces the polygon's first point, a later one goes on behind the last.
            if (m_nSegment == 0 && !m_Out.points.empty()) {
                m_Out.points.pop_back();
            }
            m_Out.points.insert(m_Out.points.end(), course.begin(), course.end());
        }
        if (m_Out.points.size() == 1 && s > 1) {
            m_Out.points[0] = nodePosition(s - 2);
        }
        // The end is that of the route's node unless the connection names a terminal of its own.
        GridPoint end = nodePosition(s + 1);
        if (current.connection) {
            m_Network.NodePosition(&current.connection->secondNode, nullptr, end);
        }
        m_Out.points.push_back(end);
        // Counts from the shared first point: with firstPoint 9 and 14 points stored afterwards,
        // the entry has 5.
        current.pointCount =
            static_cast<uint16_t>(static_cast<int32_t>(m_Out.points.size()) - current.firstPoint);
    }
    // The transport takes the country of the node where it ends, except at the last node of the
    // route.
    if (s + 1 < m_Route.NodeCount() - 1) {
        current.country = nodeCountry(s + 1);
    }
    // A transport ends the urban area before it, so the entry in front gets the mark for leaving
    // and the remembered name is dropped.
    if (m_Parameters.urbanInfo && m_nSegment > 0 && inArea(m_nSegment - 1)) {
        if (InternalSegment* before = internalAt(m_nSegment - 1)) {
            before->urbanFlags = 2;
            before->areaName = m_AreaName;
        }
        m_AreaName = Utf8String();
    }
    ++m_nSegment;
}

// Records the totals reached so far for the current waypoint; the caller moves m_nWaypoint on.
// Final is set for the start and for waypoints handled after the walk.
void InternalSegmentListBuilder::handleCurrentWaypoint(bool final) {
    LogText("Router", loglevel::Trace, "--> InternalSegmentListBuilder::handleCurrentWaypoint()");
    const size_t w = m_nWaypoint;
    if (w < m_Out.waypoints.size() && w < m_Route.m_RouteLinks.size()) {
        const CRouteLink& link = m_Route.m_RouteLinks[w];
        Waypoint& waypoint = m_Out.waypoints[w];
        waypoint.time = m_nTotalTime;
        waypoint.length = m_nTotalLength;
        waypoint.country = m_nCountry;
        waypoint.x = link.waypointX;
        waypoint.y = link.waypointY;
        waypoint.linkValue1 = link.linkedX;
        waypoint.linkValue2 = link.linkedY;
        size_t segment = m_nSegment;
        // If the current entry is a transport, the waypoint is assigned to the entry behind it.
        if (!final && m_nSegment < m_Out.segments.size() &&
            m_Out.segments[m_nSegment].IsTransport()) {
            ++segment;
        }
        waypoint.segmentIndex = static_cast<int32_t>(segment);
        if (m_Parameters.polygons && !m_Out.points.empty()) {
            waypoint.pointIndex = static_cast<int32_t>(m_Out.points.size()) - 1;
        }
        if (m_Parameters.nodeIds || m_Parameters.geoNodeIds) {
            waypoint.nodeIndex = static_cast<int32_t>(m_nRouteSegment);
        }
    }
    LogText("Router", loglevel::Trace, "<-- InternalSegmentListBuilder::handleCurrentWaypoint()");
}

// Runs after the walk, when the roads of all nodes have been collected. Nodes without roads get no
// ids.
void InternalSegmentListBuilder::BuildTopologyIDs() {
    for (InternalSegment& internal : m_Internals) {
        if (!internal.node.roads.empty()) {
            BuildTopologyIds(internal.node);
        }
    }
}

} // namespace rtg::lister
