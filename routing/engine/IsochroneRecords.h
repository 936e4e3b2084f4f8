#pragma once
// The request and result of the router's isochrone search as the engine facade exchanges
// them: the linked centre, the horizons and the limit type in; one polygon per reached
// horizon out, each with its points in engine units and the number of its horizon.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

class CIsochroneRouteRequest {
public:
    CIsochroneRouteRequest() = default;
    CIsochroneRouteRequest(const CIsochroneRouteRequest&) = delete;
    CIsochroneRouteRequest& operator=(const CIsochroneRouteRequest&) = delete;
    virtual ~CIsochroneRouteRequest() = default;

    uint32_t m_nWaypointCount = 0;
    std::unique_ptr<CLinkDesc[]> m_pWaypoints; // the linked centre
    std::vector<int32_t> m_Horizons;
    int32_t m_nLimitType = 0;  // the isochrone type: 0 time, 1 distance, 2 cost
    uint16_t m_nDirection = 0; // 0 forward, 1 backward
    bool m_bCreatePolygons = false;
    bool m_bCreateNodes = false;
    bool m_bCreateSegments = false;
};

struct IsochronePoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct IsochronePolygon {
    std::vector<IsochronePoint> points;
    int8_t horizon = 0;
};

// A reached node: its value (travel time in ms, distance in m or cost), country code, tile
// and index in the tile, and the index of the first horizon not below the value (-1 none).
struct CIsochroneNode {
    uint32_t value = 0;
    int16_t country = 0;
    uint32_t tile = 0;
    uint32_t node = 0;
    int16_t horizon = -1;
};

// A reached segment: its record as the crawl keeps it ({distance at the end, time at the end,
// length, time of the segment}), the indexes of its start and end node in the node array and
// the horizon of its start value (-1 none).
struct CIsochroneSegment {
    uint32_t record[4] = {};
    int32_t startNode = -1;
    int32_t endNode = -1;
    int16_t horizon = -1;
};

class CIsochroneRouteResponse {
public:
    CIsochroneRouteResponse() = default;
    CIsochroneRouteResponse(const CIsochroneRouteResponse&) = default;
    CIsochroneRouteResponse& operator=(const CIsochroneRouteResponse&) = default;
    virtual ~CIsochroneRouteResponse() = default;

    // Empties the three arrays.
    void Clear() {
        m_Polygons.clear();
        m_Nodes.clear();
        m_Segments.clear();
    }

    std::vector<IsochronePolygon> m_Polygons;
    std::vector<CIsochroneNode> m_Nodes;       // when requested
    std::vector<CIsochroneSegment> m_Segments; // when requested
};

} // namespace rtg
