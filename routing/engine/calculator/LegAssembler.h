#pragma once
// LegAssembler: joins the leg routes of a request with more than two waypoints into the one
// route of the response. Consecutive legs share the nodes of their junction (none after a
// waypoint that fixes the junction, one after a fuzzy or node-linked via, two after a via
// linked to a segment, whose segment then stands once with the sums of both halves); a leg
// before a fuzzy via contributes its nodes up to the cut; a junction that is not shared gets a
// connection segment (flag 0x20) priced at twice the leg's start approach. Segments leaving
// and reaching waypoints are marked, every waypoint gets its route link and the totals are
// summed anew.
//
// assemble returns 0, or -3206 when no leg contributes two nodes. The joined route is the
// response's m_pRoute, which must exist. One run on the caller's thread; the request, the
// legs and the fuzzy cuts are borrowed.

#include "routing/engine/EngineRoute.h"
#include "routing/engine/RouteRequest.h"

#include <cstdint>
#include <vector>

namespace rtg {

// The waypoint types of a route request.
namespace waypointtype {
inline constexpr int32_t Start = 0;
inline constexpr int32_t Via = 1;
inline constexpr int32_t Destination = 2;
inline constexpr int32_t ViaAtRouteNode = 3; // continued at a node of the previous leg
inline constexpr int32_t FuzzyVia = 4;       // may be passed within its radius
inline constexpr int32_t ViaByName = 5;
} // namespace waypointtype

class LegAssembler {
public:
    struct Piece {
        uint32_t leg = 0;
        bool fixedJunction = false;
        uint32_t connectionLeg = 0;
        uint32_t overlap = 0;
        uint32_t firstNode = 0;
        uint32_t nodeCount = 0;
        uint32_t endOffset = 0;
    };

    // fuzzyCut may be null when no waypoint is a fuzzy via; otherwise one entry per leg.
    LegAssembler(const C1To1RouteRequest& request, C1To1RouteResponse& response,
                 const std::vector<CEngineRoute>& legs, const uint16_t* fuzzyCut, bool nodeIds,
                 bool geoNodeIds, bool backward);

    int32_t assemble();

    const std::vector<Piece>& pieces() const { return m_Pieces; }

private:
    int32_t Type(uint32_t waypoint) const;
    bool LinkedToSegment(uint32_t waypoint) const;
    void legNodeRange(uint32_t leg, uint32_t& first, uint32_t& count) const;
    void buildPieces();
    void computeOverlaps();
    int32_t allocateArrays();
    void copyPieces();
    void makeConnectionSegment(uint32_t segment, uint32_t leg);
    void mergeSplitSegments();
    void markWaypointSegments();
    void setRouteLinks();
    void sumTotals();

    const C1To1RouteRequest& m_Request;
    CEngineRoute& m_Route;
    const std::vector<CEngineRoute>& m_Legs;
    const uint16_t* m_pFuzzyCut;
    bool m_bNodeIds;
    bool m_bGeoNodeIds;
    bool m_bBackward;
    uint32_t m_nWaypoints;
    std::vector<Piece> m_Pieces;
};

} // namespace rtg
