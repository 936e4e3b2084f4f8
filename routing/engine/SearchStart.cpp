// Approach costs and the same-segment check of a leg.

#include "routing/engine/SearchStart.h"

#include "common/log/LogClient.h"
#include "routing/engine/CostModel.h"
#include "routing/engine/RouterError.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
// Compared for equality only: a dynamic malus of 2500 still goes through ApplyMalus.
constexpr int16_t kBlockedMalus = 2501;

// Saturates instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464. Negative
// lengths become 0.
uint16_t Metres16(int64_t metres) {
    return static_cast<uint16_t>(std::clamp<int64_t>(metres, 0, 65535));
}

// Rounds non-negative times to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
int32_t Seconds(int32_t ms) {
    return (ms + 500) / 1000;
}

// The leg of an empty route: one segment entry for each description.
void FillEmptyLeg(const CStandardLinkDesc& link, const Approach& approach, size_t i,
                  CEngineRoute& leg) {
    // The caller must have checked m_pElementId and given the leg more than i segments; neither is
    // tested here.
    CRouteSegment& segment = leg.m_pSegments[i];
    segment.id = {link.m_pElementId->code, link.m_pElementId->number, link.m_pElementId->index};
    segment.time = Seconds(approach.timeMs);
    segment.length = Metres16(approach.length);
    segment.cost = approach.cost;
    // The linked point is optional: without a link point, or with too few route links, the segment
    // entry alone is filled.
    if (i < leg.m_RouteLinks.size() && link.m_pLinkPoint) {
        leg.m_RouteLinks[i].linkedX = static_cast<int32_t>(link.m_pLinkPoint->x);
        leg.m_RouteLinks[i].linkedY = static_cast<int32_t>(link.m_pLinkPoint->y);
    }
}

// Exact comparison without tolerance. A missing point on either side counts as different, so the
// pair goes on to the node comparison.
bool SamePoint(const CStandardLinkDesc& a, const CStandardLinkDesc& b) {
    return a.m_pLinkPoint && b.m_pLinkPoint && a.m_pLinkPoint->x == b.m_pLinkPoint->x &&
           a.m_pLinkPoint->y == b.m_pLinkPoint->y;
}

} // namespace

// Waypoint types 1 and 4 and main node links return the default Approach, whatever their
// m_dDistance.
Approach ApproachOf(const PrecomputedRouterParameter& p, int32_t waypointType,
                    const CStandardLinkDesc& link) {
    Approach approach;
    if (waypointType == 1 || waypointType == 4 || link.m_nLinkType == CLocation::ltMainNode) {
        return approach;
    }
    // Metres times seconds per kilometre gives milliseconds directly: 250 m at 100 s/km is 25000
    // ms.
    approach.timeMs =
        static_cast<int32_t>(std::lround(link.m_dDistance * p.LinkDistanceSecondsPerKm()));
    approach.length = static_cast<int32_t>(std::lround(link.m_dDistance));
    // The length is clamped for the cost alone; approach.length keeps the full distance.
    approach.cost =
        LinkCost(approach.timeMs, Metres16(approach.length), p.TimeWeight(), p.DistanceWeight());
    return approach;
}

// Tries each pair of start and destination links that lie on the same segment, and each node the
// two share, and keeps the cheapest direct stretch in meeting. A meeting found earlier is replaced
// only by a cheaper one. The result 0 means no error, not that a stretch was found; that is told
// by meeting.found. An error code ends the search at once, even if meeting was already updated.
int32_t FindSameSegmentRoute(const PrecomputedRouterParameter& p, SameSegmentNetwork& network,
                             const CLinkDesc& start, const CLinkDesc& destination,
                             MeetingRecord& meeting, CEngineRoute& leg) {
    for (uint32_t i = 0; start.m_pLinkList && i < start.m_nLinkCount; ++i) {
        const CStandardLinkDesc& a = start.m_pLinkList[i];
        for (uint32_t j = 0; destination.m_pLinkList && j < destination.m_nLinkCount; ++j) {
            const CStandardLinkDesc& b = destination.m_pLinkList[j];
            if (a.m_nLinkType != CLocation::ltSegment || b.m_nLinkType != CLocation::ltSegment ||
                !a.m_pElementId || !b.m_pElementId || !(*a.m_pElementId == *b.m_pElementId)) {
                continue;
            }
            const CUniqueID& segmentId = *a.m_pElementId;
            uint16_t country = 0;
            if (!network.CountryIndex(segmentId.code, country)) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                return routererr::InvalidCountryCode;
            }
            uint32_t length = 0;
            CUniqueID first;
            CUniqueID second;
            // A failed segment lookup drops just this pair, whereas an unknown country code above
            // ends the whole call.
            if (!network.Segment(segmentId, length, first, second)) {
                continue;
            }
            const Approach startApproach = ApproachOf(p, start.m_nWaypointType, a);
            const Approach destinationApproach = ApproachOf(p, destination.m_nWaypointType, b);
            // Tested before the node loops, so identical points end the call even when an earlier
            // pair gave a direct stretch. The node count is set first because the two fills write
            // segment entries 0 and 1.
            if (SamePoint(a, b)) {
                LogText(kChannel, loglevel::Error, "Empty route.");
                leg.SetNodeCount(3, false, false);
                FillEmptyLeg(a, startApproach, 0, leg);
                FillEmptyLeg(b, destinationApproach, 1, leg);
                return routererr::EmptyRoute;
            }
            for (int16_t k = 0; a.m_pRtgNodeIds && k < a.m_nNodeCount; ++k) {
                for (int16_t m = 0; b.m_pRtgNodeIds && m < b.m_nNodeCount; ++m) {
                    const CUniqueID& node = a.m_pRtgNodeIds[k];
                    if (!(node == b.m_pRtgNodeIds[m])) {
                        continue;
                    }
                    // Partial lengths of the descriptions: one entry per node entry.
                    const auto partialA = static_cast<uint32_t>(k == 0 ? a.m_nLength1 : a.m_nLength2);
                    const auto partialB = static_cast<uint32_t>(m == 0 ? b.m_nLength1 : b.m_nLength2);
                    // The stretch is the overlap of the two partial lengths. On a segment of 100,
                    // partials 70 and 50 give d = 20, while 30 and 50 do not overlap and are
                    // skipped. The test also keeps the unsigned subtraction below from wrapping.
                    if (partialA + partialB < length) {
                        continue;
                    }
                    const uint32_t d = partialA + partialB - length;
                    const bool along = node == first;
                    // The travel time query is offset by the approach at the end to which the
                    // given time belongs: the destination if m_bIsDestTime is set, otherwise the
                    // start.
                    const int32_t fromMs =
                        p.m_bIsDestTime ? destinationApproach.timeMs : startApproach.timeMs;
                    const int32_t timeMs = network.TravelTime(segmentId, along, d, fromMs);
                    int32_t cost = LinkCost(timeMs, Metres16(d), p.TimeWeight(), p.DistanceWeight());
                    const int16_t fixed = network.StaticMalus(segmentId, along);
                    const int32_t kind = MalusKind(fixed, p.AdditionalBlocking());
                    if (kind == maluskind::NotAdmissible) {
                        continue;
                    }
                    // Additional blocking adds a flat cost in place of the malus. The maluses
                    // change the cost only; timeMs stays as the network returned it.
                    if (kind == maluskind::AdditionalBlocking) {
                        cost += p.AdditionalBlockingCost();
                    } else {
                        ApplyMalus(fixed, cost);
                    }
                    // A blocked stretch between the two points is skipped like an inadmissible
                    // static malus: the search may still find a detour.
                    const int16_t dynamic = network.DynamicMalus(segmentId, along);
                    if (dynamic == kBlockedMalus) {
                        if (!p.AdditionalBlocking()) {
                            continue;
                        }
                        cost += p.AdditionalBlockingCost();
                    } else {
                        ApplyMalus(dynamic, cost);
                    }
                    // Approach costs are added after the maluses, so the maluses of the segment do
                    // not affect them. On equal totals the earlier candidate stays.
                    const int32_t total = cost + startApproach.cost + destinationApproach.cost;
                    if (meeting.found && total >= meeting.bestCost) {
                        continue;
                    }
                    meeting.found = true;
                    meeting.direct = true;
                    meeting.bestCost = total;
                    meeting.segmentCountryIndex = country;
                    meeting.segmentTileNumber = segmentId.number;
                    meeting.segmentLinkIndex = segmentId.index;
                    // Length and time cover the stretch between the two points alone, while
                    // bestCost includes both approaches.
                    meeting.directLength = static_cast<int32_t>(d);
                    meeting.directTime = Seconds(timeMs);
                    meeting.orientation = node == second ? 0 : 1;
                }
            }
        }
    }
    return 0;
}

} // namespace rtg
