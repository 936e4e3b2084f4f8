/*
 * Builds the joined route in passes that depend on each other. The legs are first reduced to
 * pieces, one for each leg that contributes at least two nodes, and each piece learns how many
 * nodes it shares with the piece before it and where it ends in the joined route. Those end
 * offsets then give the array size, the copy targets, the waypoint marks and the segment indexes
 * of the route links. Totals come last, because they read the finished segments and links.
 */
#include "routing/engine/calculator/LegAssembler.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <algorithm>
#include <new>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

// At such a waypoint the legs on both sides share no node, so a connection segment has to bridge
// them. Start counts too: it matters when the first legs contribute no piece.
bool FixesJunction(int32_t type) {
    return type == waypointtype::Start || type == waypointtype::Destination ||
           type == waypointtype::ViaAtRouteNode;
}

} // namespace

LegAssembler::LegAssembler(const C1To1RouteRequest& request, C1To1RouteResponse& response,
                           const std::vector<CEngineRoute>& legs, const uint16_t* fuzzyCut,
                           bool nodeIds, bool geoNodeIds, bool backward)
    : m_Request(request), m_Route(*response.m_pRoute), m_Legs(legs), m_pFuzzyCut(fuzzyCut),
      m_bNodeIds(nodeIds), m_bGeoNodeIds(geoNodeIds), m_bBackward(backward),
      m_nWaypoints(request.m_nWaypointCount) {}

int32_t LegAssembler::Type(uint32_t waypoint) const {
    return m_Request.m_pWaypoints[waypoint].m_nWaypointType;
}

// A waypoint without any link description counts as linked to a segment.
bool LegAssembler::LinkedToSegment(uint32_t waypoint) const {
    const CLinkDesc& link = m_Request.m_pWaypoints[waypoint];
    return link.m_nLinkCount == 0 || !link.m_pLinkList ||
           link.m_pLinkList[0].m_nLinkType == CLocation::ltSegment;
}

int32_t LegAssembler::assemble() {
    buildPieces();
    const int32_t result = allocateArrays();
    if (result != routererr::Ok) {
        return result;
    }
    copyPieces();
    markWaypointSegments();
    setRouteLinks();
    sumTotals();
    return routererr::Ok;
}

void LegAssembler::legNodeRange(uint32_t leg, uint32_t& first, uint32_t& count) const {
    // The waypoint at which the leg's calculation ended: the leg's end going forward, its start
    // going backward. Only that side can be cut.
    const uint32_t far = m_bBackward ? leg : leg + 1;
    const uint32_t nodes = m_Legs[leg].NodeCount();
    first = 0;
    count = nodes;
    if (Type(far) != waypointtype::FuzzyVia || m_pFuzzyCut == nullptr) {
        return;
    }
    // With 10 nodes and a cut at 6, a forward leg keeps nodes 0 to 6, which is 7 nodes, and a
    // backward leg keeps nodes 6 to 9, which is 4. The clamp keeps the cut inside the leg.
    const uint32_t cut = std::min<uint32_t>(m_pFuzzyCut[leg], nodes > 0 ? nodes - 1 : 0);
    if (m_bBackward) {
        first = cut;
        count = nodes - cut;
    } else {
        count = nodes == 0 ? 0 : cut + 1;
    }
}

void LegAssembler::buildPieces() {
    m_Pieces.clear();
    if (m_nWaypoints < 2) {
        return;
    }
    // Runs from the last leg to the first, so that m_Pieces.back() is the piece that follows the
    // leg being looked at.
    for (uint32_t i = m_nWaypoints - 1; i-- > 0;) {
        uint32_t first = 0;
        uint32_t count = 0;
        legNodeRange(i, first, count);
        if (count > 1) {
            m_Pieces.push_back(Piece{i, FixesJunction(Type(i)), i, 0, first, count, 0});
        } else if (!m_Pieces.empty() && FixesJunction(Type(i))) {
            // This leg is too short for a piece, but its fixed junction must not get lost, so the
            // following piece inherits it. After several short legs the earliest one with a fixed
            // junction supplies the connection segment.
            m_Pieces.back().fixedJunction = true;
            m_Pieces.back().connectionLeg = i;
        }
    }
    std::reverse(m_Pieces.begin(), m_Pieces.end());
    computeOverlaps();
}

void LegAssembler::computeOverlaps() {
    uint32_t sum = 0;
    for (size_t k = 0; k < m_Pieces.size(); ++k) {
        Piece& piece = m_Pieces[k];
        // Pieces of 5 and 4 nodes end at 9, 8 or 7 for an overlap of 0, 1 or 2. A piece has at
        // least two nodes, so taking the overlap off cannot go below zero.
        sum += piece.nodeCount;
        if (k > 0) {
            const uint32_t start = piece.leg;
            if (piece.fixedJunction) {
                piece.overlap = 0;
            } else if (Type(start) == waypointtype::FuzzyVia || !LinkedToSegment(start)) {
                piece.overlap = 1;
            } else if (Type(start) == waypointtype::Via && m_Legs[piece.leg].NodeCount() > 0) {
                // Both legs contain the via's segment, the earlier one as its last and this one as
                // its first, so both end nodes of that segment are shared.
                piece.overlap = 2;
            } else {
                piece.overlap = 0;
            }
            sum -= piece.overlap;
        }
        piece.endOffset = sum;
    }
}

int32_t LegAssembler::allocateArrays() {
    // The last end offset is the node count of the whole joined route.
    const uint32_t nodes = m_Pieces.empty() ? 0 : m_Pieces.back().endOffset;
    if (nodes == 0) {
        return routererr::EmptyRoute;
    }
    try {
        m_Route.m_nRouteLinkCount = static_cast<int32_t>(m_nWaypoints);
        m_Route.m_RouteLinks.assign(m_nWaypoints, CRouteLink{});
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic object "
                "m_routeResponse.m_pRoute->m_pRouteLinks.");
        return routererr::OutOfMemory;
    }
    try {
        m_Route.SetNodeCount(nodes, m_bNodeIds, m_bGeoNodeIds);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic array m_routeResponse.m_pRoute->m_pSegments.");
        return routererr::OutOfMemory;
    }
    return routererr::Ok;
}

void LegAssembler::copyPieces() {
    // The node position at which the piece's first unshared node goes, which is the end offset of
    // the piece before it.
    uint32_t index = 0;
    for (size_t k = 0; k < m_Pieces.size(); ++k) {
        const Piece& piece = m_Pieces[k];
        const CEngineRoute& leg = m_Legs[piece.leg];
        uint32_t target = index;
        uint32_t skip = 0;
        if (piece.overlap == 0) {
            if (k > 0) {
                // Nodes index - 1 and index belong to different pieces, so the segment between
                // them has no source in either leg.
                makeConnectionSegment(index - 1, piece.connectionLeg);
            }
        } else {
            // With pieces of 5 and 4 nodes and an overlap of 2, index is 5: the second piece skips
            // its segment 0, puts segments 1 and 2 at 4 and 5, and puts nodes 2 and 3 at 5 and 6.
            target = index - 1;
            skip = piece.overlap == 2 ? 1 : 0;
        }
        const uint32_t end = piece.firstNode + piece.nodeCount - 1; // one past the last segment
        for (uint32_t s = piece.firstNode + skip; s < end && s < leg.m_pSegments.size(); ++s) {
            if (target < m_Route.m_pSegments.size()) {
                m_Route.m_pSegments[target] = leg.m_pSegments[s];
            }
            ++target;
        }
        const uint32_t nodeEnd = piece.firstNode + piece.nodeCount;
        uint32_t to = index;
        for (uint32_t n = piece.firstNode + piece.overlap; n < nodeEnd; ++n, ++to) {
            if (m_bGeoNodeIds && n < leg.m_pGeoNodeIDs.size() &&
                to < m_Route.m_pGeoNodeIDs.size()) {
                m_Route.m_pGeoNodeIDs[to] = leg.m_pGeoNodeIDs[n];
            }
            if (m_bNodeIds && n < leg.m_pNodeIDs.size() && to < m_Route.m_pNodeIDs.size()) {
                m_Route.m_pNodeIDs[to] = leg.m_pNodeIDs[n];
            }
        }
        index = piece.endOffset;
    }
    mergeSplitSegments();
}

void LegAssembler::makeConnectionSegment(uint32_t segment, uint32_t leg) {
    if (segment >= m_Route.m_pSegments.size()) {
        return;
    }
    // The start link of the leg whose start waypoint fixed the junction, which may be a leg that
    // gave no piece itself.
    const CRouteLink& link = m_Legs[leg].m_RouteLinks[0];
    CRouteSegment& out = m_Route.m_pSegments[segment];
    out.flags = segmentflag::Connection;
    out.time = 2 * link.approachTime;
    // The doubled approach saturates in its 16-bit field instead of wrapping to a short one.
    const int64_t doubled = 2 * static_cast<int64_t>(std::max(link.approachLength, 0));
    out.length = static_cast<uint16_t>(std::min<int64_t>(doubled, 0xFFFF));
    out.cost = 2 * link.approachCost;
}

void LegAssembler::mergeSplitSegments() {
    for (size_t k = 1; k < m_Pieces.size(); ++k) {
        const Piece& piece = m_Pieces[k];
        const CEngineRoute& leg = m_Legs[piece.leg];
        const uint32_t previousEnd = m_Pieces[k - 1].endOffset;
        if (piece.overlap != 2 || leg.m_pSegments.empty() || previousEnd < 2 ||
            previousEnd - 2 >= m_Route.m_pSegments.size()) {
            continue;
        }
        // The last segment of the previous piece, already copied from its leg. An overlap of 2
        // needs a plain via at the leg's start, where no fuzzy cut applies, so the other half is
        // the leg's segment 0.
        CRouteSegment& joined = m_Route.m_pSegments[previousEnd - 2];
        const CRouteSegment& second = leg.m_pSegments[0];
        joined.time += second.time;
        joined.dynamicTime += second.dynamicTime;
        joined.length = static_cast<uint16_t>(
            std::min<uint32_t>(uint32_t{joined.length} + second.length, 0xFFFF));
        joined.cost += second.cost;
    }
}

void LegAssembler::markWaypointSegments() {
    auto& segments = m_Route.m_pSegments;
    constexpr auto kMarks =
        static_cast<uint8_t>(segmentflag::PartialStart | segmentflag::PartialDestination);
    // The copied segments may carry marks from their own legs, which would be wrong in the middle
    // of the joined route.
    for (CRouteSegment& segment : segments) {
        segment.flags = static_cast<uint8_t>(segment.flags & ~kMarks);
    }
    if (segments.empty()) {
        return;
    }
    segments.front().flags |= segmentflag::PartialStart;
    segments.back().flags |= segmentflag::PartialDestination;
    for (const Piece& piece : m_Pieces) {
        if (!piece.fixedJunction) {
            continue;
        }
        // A fixed junction has no overlap, so d is both the first node and the first segment of
        // the piece. With pieces of 5 and 4 nodes d is 5: segment 5 leaves the waypoint, 4 is the
        // connection and 3 reaches the waypoint.
        const uint32_t d = piece.endOffset - piece.nodeCount;
        if (d < segments.size()) {
            segments[d].flags |= segmentflag::PartialStart;
        }
        if (d > 1 && d - 2 < segments.size()) {
            segments[d - 2].flags |= segmentflag::PartialDestination;
        }
    }
}

void LegAssembler::setRouteLinks() {
    const uint32_t w = m_nWaypoints;
    // A waypoint takes the start link of the leg that leaves it. The destination has no such leg
    // and takes the end link of the last one. Every leg must therefore have its links, even one
    // without nodes.
    for (uint32_t k = 0; k + 1 < w; ++k) {
        m_Route.m_RouteLinks[k] = m_Legs[k].m_RouteLinks[0];
    }
    m_Route.m_RouteLinks[w - 1] = m_Legs[w - 2].m_RouteLinks[1];
    const uint32_t nodes = m_Route.NodeCount();
    if (nodes < 2) {
        return;
    }
    // Legs before the first piece gave no segments, so their waypoints fall on the first segment.
    for (uint32_t k = 0; k <= m_Pieces.front().leg && k < w; ++k) {
        m_Route.m_RouteLinks[k].segmentIndex = 0;
    }
    for (size_t p = 1; p < m_Pieces.size(); ++p) {
        const Piece& piece = m_Pieces[p];
        const Piece& previous = m_Pieces[p - 1];
        // This is the connection segment without overlap and the piece's first segment with an
        // overlap of 1. With an overlap of 2 the joined segment lies one earlier.
        auto value = static_cast<int32_t>(previous.endOffset) - 1;
        if (piece.overlap == 2) {
            --value;
        }
        if (Type(piece.leg) == waypointtype::ViaByName) {
            --value;
        }
        // Waypoints of skipped legs between the two pieces share the junction's segment.
        for (uint32_t k = previous.leg + 1; k <= piece.leg; ++k) {
            m_Route.m_RouteLinks[k].segmentIndex = value;
        }
    }
    for (uint32_t k = m_Pieces.back().leg + 1; k < w; ++k) {
        m_Route.m_RouteLinks[k].segmentIndex = static_cast<int32_t>(nodes) - 2;
    }
}

void LegAssembler::sumTotals() {
    const CRouteLink& first = m_Route.m_RouteLinks.front();
    const CRouteLink& last = m_Route.m_RouteLinks.back();
    // Only the outer two approaches are added here. Those of the waypoints between count where a
    // connection segment carries them. The sums run in 64 bits and are narrowed at the end.
    int64_t length = first.approachLength;
    int64_t time = first.approachTime;
    int64_t cost = first.approachCost;
    for (const CRouteSegment& segment : m_Route.m_pSegments) {
        length += segment.length;
        time += segment.time;
        cost += segment.cost;
    }
    length += last.approachLength;
    time += last.approachTime;
    cost += last.approachCost;
    for (const CRouteLink& link : m_Route.m_RouteLinks) {
        time += link.serviceDuration;
        time += link.waitingTime;
    }
    m_Route.m_nTotalLength = static_cast<int32_t>(length);
    m_Route.m_nTotalTime = static_cast<int32_t>(time);
    m_Route.m_nRouteCost = static_cast<int32_t>(cost);
}

} // namespace rtg
