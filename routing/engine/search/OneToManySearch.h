#pragma once
// The one-to-many search: in one label-setting search from a linked start, the cheapest cost
// to each of many linked destinations with the distance and travel time of that route. The
// search grows from the start along the driving direction (or, backward, against it, giving
// the costs from each destination to the start), carries a distance and a travel time with
// every calc field, records a solution whenever a field of a destination's node is reached,
// and stops as soon as every destination is final. Destinations on the start's segment get a
// direct solution before the search, which a cheaper search solution can replace.
//
// Results per destination: cost, time (whole seconds, truncated) and distance, or -3211 in all
// three when the destination was not reached, is not linked (link result code not 0) or the
// start has no link candidate. Call results: 0; -3201 (no memory for the response arrays, the
// solutions or the levelling table); -3207 a request without start or destination array;
// -3202 "Invalid country code."; -3232 "Exceeded maximum cost."; -3001 an exception inside the
// call. Messages go to channel "Router".
//
// Two choices: a call that fails answers an empty response, search-tree details included,
// since details of a search that did not finish describe no route; and with time-dependent
// costs a seed keeps its arrival time (the search's clock) whatever the network-class and
// toll filters say of the start's segment, as every later field keeps its arrival time.
//
// State kept in the router across calls (OneToManyState): the settings, the tile boxes of the
// last request, the destination entries with their ring and the levelling scope table, which
// is kept while the destinations' boxes stay the same. One router runs one search at a time.

#include "routing/base/TileBox.h"
#include "routing/engine/search/LevellingScopeTable.h"
#include "routing/engine/search/NodeSearch.h"
#include "routing/engine/search/OneToManyParam.h"
#include "routing/engine/search/SolutionRecords.h"
#include "routing/engine/search/SupportRecords.h"

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace rtg {

class ExpansionMemo;

// One node entry of a destination's link candidates.
struct DestinationSegmentEntry {
    uint16_t countryIndex = 0xFFFF;
    uint32_t tileNumber = 0;
    uint16_t nodeIndex = 0;
    int32_t destination = 0;
    int32_t candidate = 0;
    int32_t candidateKind = 1;
    uint8_t turnPosition = 0;
    int32_t pieceCost = 0;
    int32_t pieceDistance = 0; // metres; 0 when the segment does not count
    int32_t pieceTime = 0;     // milliseconds; 0 when the segment does not count
};

// A directed segment by its two nodes (the node reached first in the driving direction
// first): {country index, tile, node index} of each.
using CorridorKey = std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint32_t, uint16_t>;

// What the one-to-many search counted in its last run.
struct OneToManyStatistics {
    int32_t expandedNodes = 0;
    int32_t pops = 0;      // pops plus the elements left at the end
    int32_t stalePops = 0; // pops of an element whose field is already settled
    int32_t largestHeap = 0;
    int32_t loopMs = 0;
};

class OneToManyState {
public:
    OneToManySettings settings;
    // The request cache.
    TileBox startBox;
    std::vector<TileBox> destinationBoxes; // one per destination with one candidate
    bool sameDestinations = false;
    bool destinationBoxesComplete = false; // the last request had one box per destination
    // Rebuilt per call.
    std::vector<DestinationSegmentEntry> segments;
    std::vector<int32_t> ring;
    uint32_t requests = 0;
    LevellingScopeTable scopes;
    // A corridor restriction: links whose directed segment is not listed cost the malus more.
    const std::set<CorridorKey>* corridor = nullptr;
    int16_t corridorMalus = 0;
    // Leaves the search's calc fields in the agency after the call, for a caller that reads
    // the search tree (the route graph); the next search resets them.
    bool keepFields = false;
    // Set while a matrix calculation runs its rows: the expansions its rows share.
    ExpansionMemo* matrixMemo = nullptr;
    OneToManyStatistics statistics;

    // Updates the boxes and the same-destinations flag from the request.
    void UpdateRequestCache(const C1ToNRouteRequest& request);
    // Empties the destination boxes, so that the next request is never taken for the same
    // destinations (its levelling-scope table is built anew).
    void ForgetDestinationBoxes();
};

// Empties the response: count 0 and no arrays.
void ResetResponse(C1ToNRouteResponse& response);
// Allocates the response's three arrays of count entries; false when one failed (logged).
bool AllocateResponse(C1ToNRouteResponse& response, uint32_t count);

// How one one-to-many search runs: its direction (C1ToNRoutingParam::kForward or kBackward) and
// the cost past which it settles no more nodes.
struct OneToManyCall {
    int16_t direction = 0;
    int32_t costBound = 2147483647;
};

// The one-to-many search over the context's network with the prices given, in the scratch's
// room, run as the call says; results get one {cost, time in ms, distance} per destination. With
// details, the search tree to the reached destinations (route graph and pieces) as well.
// settingsSerial names the prices and bounds the search runs with for the matrix memo's rows
// (CRouterImpl:: SettingsSerial).
int32_t Calc1ToNIntern(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
                       OneToManyState& state, uint64_t settingsSerial, const OneToManyCall& call,
                       const C1ToNRouteRequest& request, std::vector<CostTime>& results,
                       const LinkCallback& callback, OneToManyDetails* details = nullptr);

class WaypointLinkIndex;
// Gives the destinations on the start's own segment their direct solutions (a cheaper one
// already recorded stays); 0, the index's code or -3202 "Invalid country code.".
// A backward search (reverse) takes the connections driven from each destination to the start.
// The country codes are looked up in the map data set (null: none, every code is invalid).
int32_t Identical1ToNInitSegments(const WaypointLinkIndex& index, ExpansionSolution& solutions,
                                  bool reverse, const RtgMapData* map);

} // namespace rtg
