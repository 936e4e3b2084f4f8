#pragma once
// The router's isochrone call: from one linked start it crawls the network forward (how far
// one gets from the start) or backward (from where one gets to the start) up to the largest
// horizon, and hands what it reached to the isochrone builder, which fills the response.
//
// Time and distance requests price the crawl by time or distance alone (weights 100 and 0);
// cost requests keep the router's weights. The router's weights, search configuration and
// one-to-many settings are as before afterwards.
//
// Results: 0; -3249 a start without standard link description; -3201 no memory for the
// corridor data; the crawl's and the builder's codes. After a failure the response is empty.

#include "routing/engine/Crawl.h"
#include "routing/engine/IsochroneRecords.h"

#include <cstdint>

namespace rtg {

class CRouterImpl;

// Fills the response from the crawl's result: the reached nodes sorted by node, each with the
// horizon of its value; the reached segments whose end nodes were both reached, with the
// horizon of their start value when their end value lies within a horizon. A segment with
// one end missing is dropped; both missing give -3231 ("Internal error."). On a failure the
// node and segment arrays stay empty.
class IsochroneBuilder {
public:
    IsochroneBuilder(IsochroneState state, const IsochroneCorridorData& corridor,
                     TileReachMap tiles)
        : m_State(std::move(state)), m_Corridor(corridor), m_Tiles(std::move(tiles)) {}

    int32_t Build(CIsochroneRouteResponse& response);

private:
    IsochroneState m_State;
    const IsochroneCorridorData& m_Corridor;
    TileReachMap m_Tiles;
};

int32_t CalcIsochrone(CRouterImpl& router, const CIsochroneRouteRequest& request,
                      CIsochroneRouteResponse& response);

} // namespace rtg
