/*
 * Prices the way between waypoints and the road network and pairs starts with destinations that
 * lie on the same segment. A setup call first empties the index, then stores borrowed pointers to
 * the descriptions, and the destination map is filled from them. collectEntryNodes adds the link
 * part from linkPartInfo to the segment part from segmentPartCost and appends one entry per usable
 * node. findDirectConnections looks each start segment up in the map and prices the stretch
 * between both link points with the same two helpers. Sums are built in 64 bits: too high a cost
 * is an error, while time and length saturate.
 */
#include "routing/engine/search/WaypointLinkIndex.h"

#include "common/log/LogClient.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/SupportRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rtg {

namespace {
constexpr const char* kChannel = "Router";
constexpr int32_t kNoStartsOrDestinations = -3207;
// The limit is 2^29 and is itself refused. Two accepted costs therefore add up to less than 2^30,
// which still fits an int32_t.
constexpr int64_t kMaximumEntryCost = 536870912;
// This value of the dynamic malus is treated apart in segmentPartCost and does not go through
// ApplyMalus.
constexpr int16_t kBlockedMalus = 2501;

// Saturates instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464 and make a
// long way look short. Negative lengths become 0.
uint16_t ClampedMetres(int64_t metres) {
    return static_cast<uint16_t>(std::clamp<int64_t>(metres, 0, 65535));
}
} // namespace

WaypointLinkIndex::WaypointLinkIndex(const PrecomputedRouterParameter& parameters,
                                     SeedNetwork& seeds, SameSegmentNetwork& segments)
    : m_Params(parameters), m_Seeds(seeds), m_Segments(segments) {}

void WaypointLinkIndex::clear() {
    m_DestinationSegments.clear();
    m_StartEntries.clear();
    m_nStarts = 0;
    m_nDestinations = 0;
    m_pStarts = nullptr;
    m_pDestinations = nullptr;
}

// The single descriptions are treated as lists of length one, so both objects must stay alive as
// long as the index is used.
int32_t WaypointLinkIndex::setupForRoute(const CLinkDesc& start, const CLinkDesc& destination) {
    clear();
    m_nStarts = 1;
    m_nDestinations = 1;
    m_pStarts = &start;
    m_pDestinations = &destination;
    collectStartEntryNodes();
    indexDestinationSegments();
    return routererr::Ok;
}

int32_t WaypointLinkIndex::setupForMatrix(const CLinkDesc* starts, uint32_t startCount,
                                          const CLinkDesc* destinations,
                                          uint32_t destinationCount) {
    // Clearing comes before the argument check, so a refused setup leaves an empty index with both
    // counts 0 and not the data of the previous search.
    clear();
    if (starts == nullptr || startCount == 0 || destinations == nullptr || destinationCount == 0) {
        return kNoStartsOrDestinations;
    }
    m_nStarts = startCount;
    m_nDestinations = destinationCount;
    m_pStarts = starts;
    m_pDestinations = destinations;
    // The destinations are indexed first, so the map is complete even when collecting the start
    // entries ends with an error.
    indexDestinationSegments();
    return collectStartEntryNodes();
}

int32_t WaypointLinkIndex::setupForOneToMany(const C1ToNRouteRequest* request) {
    clear();
    if (request == nullptr || !request->m_pStart || !request->m_pDestinations ||
        request->m_nDestinationCount == 0) {
        return kNoStartsOrDestinations;
    }
    m_nStarts = 1;
    m_nDestinations = request->m_nDestinationCount;
    m_pStarts = request->m_pStart.get();
    m_pDestinations = request->m_pDestinations.get();
    // This setup fills the destination map but no start entries, so StartEntries() stays empty;
    // the entries of the start can be had through collectEntryNodes.
    indexDestinationSegments();
    return routererr::Ok;
}

void WaypointLinkIndex::indexDestinationSegments() {
    for (uint32_t d = 0; d < m_nDestinations; ++d) {
        const CLinkDesc& w = m_pDestinations[d];
        // A waypoint without a link list adds nothing, but it keeps its number d, so the stored
        // pairs still match the caller's array.
        for (uint32_t l = 0; w.m_pLinkList && l < w.m_nLinkCount; ++l) {
            const CStandardLinkDesc& link = w.m_pLinkList[l];
            if (link.m_nLinkType == CLocation::ltSegment && link.m_pElementId) {
                // A multimap is needed because several destinations, or several links of one
                // destination, may share a segment. Equal keys keep their insertion order, so a
                // lookup returns them by ascending destination and then by link.
                m_DestinationSegments.emplace(
                    LinkIndexKey(*link.m_pElementId),
                    std::make_pair(static_cast<int32_t>(d), static_cast<int32_t>(l)));
            }
        }
    }
}

int32_t WaypointLinkIndex::collectStartEntryNodes() {
    for (uint32_t s = 0; s < m_nStarts; ++s) {
        if (const int32_t error = collectEntryNodes(s, kStartSide, m_StartEntries); error != 0) {
            return error;
        }
    }
    return routererr::Ok;
}

// Prices the way from the waypoint to its link point. The default Part, with cost, length and time
// 0, is the answer where this way does not count.
WaypointLinkIndex::Part WaypointLinkIndex::linkPartInfo(uint8_t side, uint32_t w,
                                                        uint32_t linkIndex) const {
    Part part;
    const CLinkDesc& waypoint = List(side)[w];
    const CStandardLinkDesc& link = waypoint.m_pLinkList[linkIndex];
    if (waypoint.m_nWaypointType == 1 || waypoint.m_nWaypointType == 4 ||
        link.m_nLinkType == CLocation::ltMainNode) {
        return part;
    }
    // A distance far beyond any road saturates instead of wrapping, so the cost check sees it.
    constexpr double kLargest = 2147483647.0;
    const double d = std::clamp(link.m_dDistance, 0.0, 1e15);
    // Seconds per kilometre are the same number as milliseconds per metre, so no factor is needed:
    // 200 m at 72 s/km give 14400 ms.
    const double time = d * m_Params.LinkDistanceSecondsPerKm();
    part.timeMs = static_cast<int32_t>(std::lround(std::min(time, kLargest)));
    part.length = static_cast<int32_t>(std::lround(std::min(d, kLargest)));
    if (side == kStartSide) {
        part.cost = LinkCost(part.timeMs, ClampedMetres(part.length), m_Params.TimeWeight(),
                             m_Params.DistanceWeight());
    } else {
        // The destination side rounds in its own steps and does not cut the length at 65535 m.
        // With both weights 50, 1000 m and 72000 ms give a time term of 3600 and a length term of
        // 5000, and (3600 + 5000 + 5) / 10 is floored to 860.
        const double timeTerm = std::floor((m_Params.TimeWeight() * std::round(time) + 500) / 1000);
        const double lengthTerm = std::trunc((d * m_Params.DistanceWeight() + 5) / 10);
        part.cost =
            static_cast<int32_t>(std::min(std::floor((timeTerm + lengthTerm + 5) / 10), kLargest));
    }
    return part;
}

WaypointLinkIndex::Part WaypointLinkIndex::segmentPartCost(uint32_t length, const CUniqueID& node,
                                                           const CUniqueID& segment,
                                                           uint8_t side) const {
    Part part;
    part.length = static_cast<int32_t>(length);
    int16_t fixed = 0;
    int16_t dynamic = 0;
    bool against = false;
    // A stretch that PartialSegment refuses is blocked. The length is already set in the result
    // then, so callers must look at the cost and not at the length to recognise a blocked part.
    if (!m_Seeds.PartialSegment(segment, node, side, length, 0, part.timeMs, fixed, dynamic,
                                against)) {
        part.cost = kBlocked;
        return part;
    }
    if (MalusKindForLink(fixed) == maluskind::NotAdmissible) {
        part.cost = kBlocked;
        return part;
    }
    part.cost = LinkCost(part.timeMs, ClampedMetres(length), m_Params.TimeWeight(),
                         m_Params.DistanceWeight());
    // The fixed malus comes first and the dynamic one works on the cost it leaves, so swapping the
    // two could change the price.
    ApplyMalus(fixed, part.cost);
    if (dynamic == kBlockedMalus) {
        if (!m_Params.AdditionalBlocking()) {
            part.cost = kBlocked;
            return part;
        }
        part.cost += m_Params.AdditionalBlockingCost();
    } else {
        ApplyMalus(dynamic, part.cost);
    }
    return part;
}

// Appends to out without clearing it, so several waypoints can share one vector. An unknown
// country code or too high a cost ends the whole collection, whereas a country that is not allowed
// or a blocked stretch drops just that node.
int32_t WaypointLinkIndex::collectEntryNodes(uint32_t w, uint8_t side, uint8_t driveSide,
                                             std::vector<Entry>& out) const {
    const CLinkDesc& waypoint = List(side)[w];
    for (uint32_t l = 0; waypoint.m_pLinkList && l < waypoint.m_nLinkCount; ++l) {
        const CStandardLinkDesc& link = waypoint.m_pLinkList[l];
        const Part linkPart = linkPartInfo(side, w, l);
        for (int16_t k = 0; link.m_pRtgNodeIds && k < link.m_nNodeCount; ++k) {
            const CUniqueID& node = link.m_pRtgNodeIds[k];
            uint16_t country = 0;
            if (!m_Seeds.CountryIndex(node.code, country)) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                return routererr::InvalidCountryCode;
            }
            if (!m_Seeds.CountryAllowed(country)) {
                continue;
            }
            Part segmentPart;
            if (link.m_nLinkType == CLocation::ltSegment && link.m_pElementId) {
                // Node 0 belongs to the first partial length and any later node to the second. A
                // negative length counts as 0, since the cast to unsigned would turn it into a
                // huge one.
                const int32_t partial = k == 0 ? link.m_nLength1 : link.m_nLength2;
                segmentPart = segmentPartCost(static_cast<uint32_t>(std::max(partial, 0)), node,
                                              *link.m_pElementId, driveSide);
                if (segmentPart.cost == kBlocked) {
                    continue;
                }
            }
            // The link part may already be saturated near the int32_t maximum, so the sum needs 64
            // bits to reach the limit check without overflowing.
            const int64_t cost = int64_t{linkPart.cost} + segmentPart.cost;
            if (cost >= kMaximumEntryCost) {
                LogText(kChannel, loglevel::Error, "Exceed maximum route cost.");
                return routererr::MaximumCostExceeded;
            }
            Entry entry;
            entry.node = node;
            entry.cost = static_cast<int32_t>(cost);
            entry.timeMs = static_cast<int32_t>(
                std::min<int64_t>(int64_t{linkPart.timeMs} + segmentPart.timeMs, INT32_MAX));
            entry.length = static_cast<int32_t>(
                std::min<int64_t>(int64_t{linkPart.length} + segmentPart.length, INT32_MAX));
            entry.linkIndex = static_cast<int32_t>(l);
            entry.waypoint = static_cast<int32_t>(w);
            out.push_back(entry);
        }
    }
    return routererr::Ok;
}

// For each destination on a segment of start s, tries both ends of the segment as driving
// direction. A pair of link points can yield two connections where q equals the segment length,
// otherwise one or none.
int32_t WaypointLinkIndex::findDirectConnections(uint32_t s, std::vector<DirectConnection>& out,
                                                 bool reverse) const {
    const CLinkDesc& start = m_pStarts[s];
    for (uint32_t l = 0; start.m_pLinkList && l < start.m_nLinkCount; ++l) {
        const CStandardLinkDesc& a = start.m_pLinkList[l];
        if (a.m_nLinkType != CLocation::ltSegment || !a.m_pElementId) {
            continue;
        }
        const CUniqueID& segment = *a.m_pElementId;
        const auto range = m_DestinationSegments.equal_range(LinkIndexKey(segment));
        for (auto it = range.first; it != range.second; ++it) {
            const auto [d, dl] = it->second;
            uint16_t country = 0;
            if (!m_Seeds.CountryIndex(segment.code, country)) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                return routererr::InvalidCountryCode;
            }
            uint32_t p = 0;
            CUniqueID first;
            CUniqueID second;
            if (!m_Segments.Segment(segment, p, first, second)) {
                continue;
            }
            const CStandardLinkDesc& b = m_pDestinations[d].m_pLinkList[dl];
            DirectConnection direct;
            direct.segment = segment;
            direct.destination = d;
            direct.start = static_cast<int32_t>(s);
            direct.startLink = static_cast<int32_t>(l);
            direct.destinationLink = dl;
            // Equal distances to both ends mean the same link point. The connection is stored with
            // cost, length and time 0, and no direction is tried.
            if (a.m_nLength1 == b.m_nLength1 && a.m_nLength2 == b.m_nLength2) {
                direct.samePoint = true;
                out.push_back(direct);
                continue;
            }
            const Part y = linkPartInfo(kStartSide, s, l);
            const Part z =
                linkPartInfo(kDestinationSide, static_cast<uint32_t>(d), static_cast<uint32_t>(dl));
            for (int16_t i = 0; a.m_pRtgNodeIds && i < a.m_nNodeCount; ++i) {
                for (int16_t j = 0; b.m_pRtgNodeIds && j < b.m_nNodeCount; ++j) {
                    if (!(a.m_pRtgNodeIds[i] == b.m_pRtgNodeIds[j])) {
                        continue;
                    }
                    // The destination's distance from the far end plus the start's distance
                    // to this end: beyond the segment's length by the stretch between them
                    // when the destination lies ahead towards this end.
                    // Reversed, the start lies between the destination and this end, and the
                    // stretch is driven from the destination towards it.
                    const int64_t q = reverse ? int64_t{i == 0 ? a.m_nLength2 : a.m_nLength1} +
                                                    (j == 0 ? b.m_nLength1 : b.m_nLength2)
                                              : int64_t{j == 0 ? b.m_nLength2 : b.m_nLength1} +
                                                    (i == 0 ? a.m_nLength1 : a.m_nLength2);
                    // Take a segment of 100 m, a start with lengths 30 and 70 and a destination
                    // with 80 and 20. Towards end 0, q is 20 + 30 = 50 and the destination lies
                    // behind. Towards end 1, q is 80 + 70 = 150, which leaves 50 m to drive.
                    if (q < p) {
                        continue;
                    }
                    const auto along = static_cast<uint32_t>(q - p);
                    // The stretch is priced as on the start side in both modes, because reverse
                    // has already been taken into account in q and the node is the end being
                    // driven towards.
                    const Part x = segmentPartCost(along, a.m_pRtgNodeIds[i], segment, kStartSide);
                    if (x.cost == kBlocked) {
                        continue;
                    }
                    const int64_t cost = int64_t{x.cost} + y.cost + z.cost;
                    if (cost >= kMaximumEntryCost) {
                        LogText(kChannel, loglevel::Error, "Exceed maximum route cost.");
                        return routererr::MaximumCostExceeded;
                    }
                    direct.cost = static_cast<int32_t>(cost);
                    direct.segmentLength = static_cast<int32_t>(along);
                    direct.length = static_cast<int32_t>(std::min<int64_t>(
                        int64_t{direct.segmentLength} + y.length + z.length, INT32_MAX));
                    direct.timeMs = static_cast<int32_t>(
                        std::min<int64_t>(int64_t{x.timeMs} + y.timeMs + z.timeMs, INT32_MAX));
                    // Driving towards the segment's first node means driving against its
                    // direction. The same object is reused for the next pair, so each field that
                    // depends on the direction is set again before it is stored.
                    direct.against = a.m_pRtgNodeIds[i] == first;
                    out.push_back(direct);
                }
            }
        }
    }
    return routererr::Ok;
}

} // namespace rtg
