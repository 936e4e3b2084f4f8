#pragma once
// The reference that route searches are measured against: a textbook Dijkstra over the edge
// list of the road-network generator, written from scratch and sharing no code with the
// routing engine, with its own pricing of links and connections (seconds per kilometre from
// the speed table, the weighted cost of time and length, percentage maluses summed with 2501
// as "blocked" and -99 as "free", connection costs, teleporters at 1).
//
// Plain functions over plain values; any thread may run its own.

#include "testing/builders/RoadNetworkGenerator.h"

#include <cstdint>
#include <vector>

namespace fixtures {

// The pricing inputs, given as plain numbers.
struct ReferenceParameters {
    int32_t timeWeight = 80; // percent; distance weight is 100 minus it
    uint8_t speeds[8][8] = {};
    uint8_t maximumSpeed = 255;
    int16_t classMalus[8] = {0, 0, 0, 10, 20, 50, 100, 100};
    int16_t blockedSegments = 2501;
    int16_t againstOneWay = 2501;
    int16_t urban = 0;
    uint8_t minimumUrbanClass = 2;
    int16_t residential = 0;
    int16_t ramp = 0;
    int16_t ferry = 0;
    int16_t piggyBack = 0;
    int16_t blockedInWinter = 0;
    int16_t blockedTimeDependent = 0;
    int16_t blockedForProject = 0;
    int16_t freeForDelivery = 2501;
    int16_t freeForEmergency = 2501;
    int16_t freeForProject = 2501;
    bool truck = false; // reads the truck access field; the car field otherwise
};

inline constexpr int32_t kReferenceImpassable = 2147483647;

// Milliseconds per metre of a class and category; 0 when the speed is 0.
int32_t ReferenceMsPerMetre(const ReferenceParameters& p, uint8_t networkClass, uint8_t category);
// The price of driving a link along (or against) its stored direction.
int32_t ReferenceLinkPrice(const ReferenceParameters& p, const GeneratedEdge& edge, bool along);
// The price of a ferry or piggy-back connection, kReferenceImpassable when blocked; 1 for a
// teleporter.
int32_t ReferenceConnectionPrice(const ReferenceParameters& p, const GeneratedEdge& edge);

struct ReferenceSeed {
    uint32_t node = 0;
    int64_t cost = 0; // initial cost
};

struct ReferencePath {
    bool found = false;
    int64_t cost = 0;
    int64_t length = 0; // metres
    int64_t timeMs = 0;
    std::vector<uint32_t> edges;         // in driving order
    std::vector<int32_t> segmentSeconds; // rounded per edge
    bool unique = true;                  // no second path of the same cost reaches the target
};

// Node-based Dijkstra (no turn rules) from the sources to the nearest target (forward: along the
// driving direction; backward: from the targets against it, reported in driving order). Without
// targets it settles every node it reaches.
ReferencePath ReferenceShortestPath(const GeneratedNetwork& network, const ReferenceParameters& p,
                                    const std::vector<ReferenceSeed>& sources,
                                    const std::vector<ReferenceSeed>& targets, bool backward);

// The same search over arcs priced once: the adjacency of the network under one set of
// parameters in one direction, made by the constructor, and labels that a search resets only
// where the one before wrote them. For many searches on one network (benchmarks that time
// the search alone). One object serves one thread at a time; the network must outlive it.
class ReferenceDijkstra {
public:
    ReferenceDijkstra(const GeneratedNetwork& network, const ReferenceParameters& p, bool backward);

    ReferencePath ShortestPath(const std::vector<ReferenceSeed>& sources,
                               const std::vector<ReferenceSeed>& targets);
    // The last search's settled nodes, and its cost to a node (-1 where it did not settle it).
    uint64_t Settled() const { return m_settled; }
    int64_t CostTo(uint32_t node) const;

    struct Arc {
        uint32_t to;
        uint32_t edge;
        int32_t price;
    };
    // The priced arcs the search runs on: node v's are Arcs()[First()[v]] .. [First()[v + 1]].
    const std::vector<uint32_t>& First() const { return m_first; }
    const std::vector<Arc>& Arcs() const { return m_arcs; }

private:
    const GeneratedNetwork& m_network;
    ReferenceParameters m_parameters;
    bool m_backward;
    // Arcs of node v: m_arcs[m_first[v]] .. m_arcs[m_first[v + 1]].
    std::vector<uint32_t> m_first;
    std::vector<Arc> m_arcs;
    std::vector<int64_t> m_best;
    std::vector<int64_t> m_parentEdge;
    std::vector<uint32_t> m_parentNode;
    std::vector<uint8_t> m_ties;
    std::vector<uint8_t> m_done;
    std::vector<int64_t> m_goalExtra;
    std::vector<uint32_t> m_touched;
    uint64_t m_settled = 0;
};

// The turn rules of the edge-based search: with considerBans the generated bans hold at their
// nodes (a node with connections counts as unrestricted); a ban for trucks only (0x01) does not
// hold for a car; a ban lifted for authorised vehicles (0x02), emergency vehicles (0x04) or a
// project (0x08) is lifted when the matching ignore flag is set and then costs the largest of
// the matching costs. Going back over the entering link is allowed only with considerBans, at
// a node entered from a restricted node, and costs uTurnCost; after a start or a connection
// every link may be taken.
struct ReferenceTurnRules {
    bool considerBans = false;
    bool truck = false;
    bool ignoreAuthorised = false;
    bool ignoreEmergency = false;
    bool ignoreProject = false;
    int32_t authorisedCost = 0;
    int32_t emergencyCost = 0;
    int32_t projectCost = 0;
    int32_t uTurnCost = 5000;
};

// Whether a ban with these exemption bits lets the turn be taken, and at which extra cost.
bool ReferenceTurnAllowed(const ReferenceTurnRules& rules, uint8_t exemptions, int64_t& extra);

// The edge-based Dijkstra: the same search over (node, entering edge) states with the turn
// rules; its cost includes the turn and U-turn costs.
ReferencePath ReferenceShortestPathWithTurns(const GeneratedNetwork& network,
                                             const ReferenceParameters& p,
                                             const ReferenceTurnRules& rules,
                                             const std::vector<ReferenceSeed>& sources,
                                             const std::vector<ReferenceSeed>& targets,
                                             bool backward);

} // namespace fixtures
