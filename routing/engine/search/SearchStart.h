#pragma once
// The start of a one-to-one search: the approach from a linked location to its point on the
// network, the seed list entries that the route reconstruction reads, and the check for a
// start and a destination on one segment (FindSameSegmentRoute), which records the direct
// connection along the segment as a first meeting or recognises an empty route.
//
// FindSameSegmentRoute returns 0; -3202 "Invalid country code." for a segment whose country
// the map data does not hold; -3206 "Empty route." for start and destination at one point
// (the leg then holds two segment entries). A shared stretch that is blocked (a static malus
// that is not admissible, or a dynamic malus of 2501 without additional blocking) records no
// direct connection, so that the search looks for a detour. Messages go to channel "Router"
// at level 20. The network is read through SameSegmentNetwork, which the search supplies.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/Heap.h"
#include "routing/engine/search/Meeting.h"

#include <cstdint>
#include <vector>

namespace rtg {

// A waypoint's approach: from the linked location to the description's point.
struct Approach {
    int32_t timeMs = 0;
    int32_t length = 0; // metres, rounded
    int32_t cost = 0;
};

// The approach of a description of a waypoint of the given type: none for via points of type
// 1 and 4 and for node-linked descriptions (kind 2); otherwise the distance driven at
// SpeedForLinkDistance and priced as a link.
Approach ApproachOf(const PrecomputedRouterParameter& p, int32_t waypointType,
                    const CStandardLinkDesc& link);

// The route link of a waypoint from its standard link description at `description`: the
// description's network point, the linked location and the approach between them (ApproachOf,
// the time in whole seconds). An index outside the waypoint's list leaves the link unchanged.
void MakeRouteLink(const PrecomputedRouterParameter& p, const CLinkDesc& waypoint,
                   int32_t description, CRouteLink& routeLink);

// A seeded node as the route reconstruction reads it.
struct SeedListEntry {
    uint16_t countryIndex = 0;
    uint32_t tileNumber = 0;
    uint16_t nodeIndex = 0;
    int32_t nodeEntry = 0;   // position in the description's node entries
    int32_t description = 0; // position of the description in the waypoint's list
    int32_t cost = 0;
    int32_t length = 0; // metres
    int32_t time = 0;   // seconds
    // The seed's field time in milliseconds: the partial time plus the approach in whole
    // seconds (the static seeds of the crawl and the one-to-many search start with it).
    int32_t timeMs = 0;
};

// What the same-segment check reads of the network.
class SameSegmentNetwork {
public:
    // The country index of a code; false when the map data does not hold it.
    virtual bool CountryIndex(uint16_t code, uint16_t& index) const = 0;
    // The segment's length (m) and its first and second node; false when it cannot be read.
    virtual bool Segment(const CUniqueID& segment, uint32_t& length, CUniqueID& first,
                         CUniqueID& second) = 0;
    // The time (ms) of length metres of the segment driven along (or against) its stored
    // direction, from startMs on.
    virtual int32_t TravelTime(const CUniqueID& segment, bool along, uint32_t length,
                               int32_t startMs) = 0;
    // The static segment malus and the dynamic (exception, road-editor) malus of side 0.
    virtual int16_t StaticMalus(const CUniqueID& segment, bool along) = 0;
    virtual int16_t DynamicMalus(const CUniqueID& segment, bool along) = 0;

protected:
    ~SameSegmentNetwork() = default;
};

int32_t FindSameSegmentRoute(const PrecomputedRouterParameter& p, SameSegmentNetwork& network,
                             const CLinkDesc& start, const CLinkDesc& destination,
                             MeetingRecord& meeting, CEngineRoute& leg);

// Where the neighbouring leg arrived or left a via point: that node and its last segment.
struct Continuation {
    bool valid = false;
    CUniqueID node;
    CUniqueID segment;
};

// What seeding reads of the network.
class SeedNetwork {
public:
    virtual bool CountryIndex(uint16_t code, uint16_t& index) const = 0;
    // The router's allowed-country set.
    virtual bool CountryAllowed(uint16_t countryIndex) const = 0;
    virtual uint8_t NodeFlags(const CUniqueID& node) = 0;
    // The fields of the node's tile block: one per node, with the chain fields when chains.
    virtual uint32_t TileFieldCount(const CUniqueID& node, bool chains) = 0;
    // Writes the chains of a block just allocated with chains.
    virtual void BuildChains(BucketCalcFieldAgency& agency, uint32_t first, const CUniqueID& node,
                             uint8_t side) = 0;
    // The reference of segment at node (link index, tile offset); false when not a link of it.
    virtual bool LinkReference(const CUniqueID& node, const CUniqueID& segment,
                               ChainLinkReference& reference) = 0;
    // The stretch of segment between a point and node, partialLength metres, for side: its
    // time (ms, from fromMs on), static and dynamic malus, and whether node is reached against
    // the stored direction; false when the segment cannot be read.
    virtual bool PartialSegment(const CUniqueID& segment, const CUniqueID& node, uint8_t side,
                                uint32_t partialLength, int32_t fromMs, int32_t& timeMs,
                                int16_t& staticMalus, int16_t& dynamicMalus, bool& against) = 0;
    // The direct connection's end node that a seed on side must not push (step of the
    // same-segment check), or false when the node is not covered.
    virtual bool CoveredByDirect(const MeetingRecord& meeting, const CUniqueID& node,
                                 uint8_t side) = 0;
    // The seed's estimate term; 0 without the estimate.
    virtual int32_t SeedPotential(const CUniqueID& node, uint8_t side) = 0;
    // A seeded tile, for the side's progress box.
    virtual void ReportTile(uint8_t side, uint32_t tileNumber) = 0;
    // The duration (ms) of the ferry record a description linked onto a connection names;
    // -1 when it cannot be read.
    virtual int32_t ConnectionDurationMs(const CUniqueID& /*connection*/) { return -1; }

protected:
    ~SeedNetwork() = default;
};

// Seeds one side from a waypoint: a calc field per admissible node entry with the cost of
// reaching it from the waypoint (side 0) or of leaving it towards the waypoint (side 1), a
// heap element unless targetsOnly, and a seed list entry. Continuations: one for the
// waypoint (oneForWaypoint) or one per description. 0, -3202 "Invalid country code.", -3232
// "Exceeded maximum cost." or the agency's and heap's codes; after an error the seeds so far
// stay in the list.
int32_t InitQueue(const PrecomputedRouterParameter& p, SeedNetwork& network,
                  BucketCalcFieldAgency& agency, const Continuation* continuations,
                  bool oneForWaypoint, const CLinkDesc& waypoint, bool targetsOnly, uint8_t side,
                  Heap& heap, std::vector<SeedListEntry>& seeds, const MeetingRecord& meeting);

} // namespace rtg
