#pragma once
// WaypointLinkIndex: the entry nodes of a search's waypoints and the direct connections along
// a shared segment. Per waypoint it lists the network nodes reachable from its link point
// with the cost, time and length of getting there (from the waypoint on the start side, to
// it on the destination side), indexes the destinations by the segment they are linked to,
// and finds the destinations on a start's segment that need no network search.
//
// The link part of a description (waypoint to link point) is 0 for via points (types 1 and 4)
// and node links; the segment part (link point to node) is priced as the stretch of the
// segment, and a node behind a blocked stretch is no entry. The stretch's maluses are applied
// as the search applies a link's (a blocked segment malus closes the stretch; a blocked dynamic
// malus passes at the additional blocking cost when that is switched on), and the additional
// cost goes only to a blocked stretch: adding it to every stretch would price an open start or
// destination segment like a closed one.
// Failures: -3207 a setup without starts or destinations; -3202 "Invalid country code.";
// -3232 "Exceed maximum route cost." (channel "Router", level 20). The lists keep what was
// appended before a failure.
//
// The link descriptions are borrowed and must outlive the index. One thread.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace rtg {

class PrecomputedRouterParameter;
class SeedNetwork;
class SameSegmentNetwork;
class C1ToNRouteRequest;

class WaypointLinkIndex {
public:
    // Side of the start (searches forward) and of the destinations (searched backward).
    static constexpr uint8_t kStartSide = 0;
    static constexpr uint8_t kDestinationSide = 1;
    static constexpr int32_t kBlocked = 2147483647;

    struct Entry {
        CUniqueID node;
        int32_t cost = 0;
        int32_t timeMs = 0;
        int32_t length = 0;
        int32_t linkIndex = 0; // the standard link description
        int32_t waypoint = 0;
    };
    struct DirectConnection {
        CUniqueID segment;
        int32_t destination = 0;
        int32_t start = 0;
        int32_t startLink = 0;
        int32_t destinationLink = 0;
        int32_t cost = 0;
        int32_t length = 0;
        int32_t timeMs = 0;
        int32_t segmentLength = 0;
        bool against = false;
        bool samePoint = false;
    };
    struct Part {
        int32_t cost = 0;
        int32_t length = 0;
        int32_t timeMs = 0;
    };

    WaypointLinkIndex(const PrecomputedRouterParameter& parameters, SeedNetwork& seeds,
                      SameSegmentNetwork& segments);

    void clear();
    int32_t setupForRoute(const CLinkDesc& start, const CLinkDesc& destination);
    int32_t setupForMatrix(const CLinkDesc* starts, uint32_t startCount,
                           const CLinkDesc* destinations, uint32_t destinationCount);
    int32_t setupForOneToMany(const C1ToNRouteRequest* request);

    // The entry nodes of waypoint w of the side's list, appended to out.
    int32_t collectEntryNodes(uint32_t w, uint8_t side, std::vector<Entry>& out) const {
        return collectEntryNodes(w, side, side, out);
    }
    // The same with the stretches driven as on driveSide (a backward search reaches its
    // destinations from their link points).
    int32_t collectEntryNodes(uint32_t w, uint8_t listSide, uint8_t driveSide,
                              std::vector<Entry>& out) const;
    // The direct connections of start s with destinations on one of its segments, driven from
    // the start to the destination, or with reverse from the destination to the start.
    int32_t findDirectConnections(uint32_t s, std::vector<DirectConnection>& out,
                                  bool reverse = false) const;
    Part linkPartInfo(uint8_t side, uint32_t w, uint32_t linkIndex) const;
    // The stretch of length metres of segment driven towards node (start side: from the link
    // point, destination side: to it); cost kBlocked when it may not be driven.
    Part segmentPartCost(uint32_t length, const CUniqueID& node, const CUniqueID& segment,
                         uint8_t side) const;

    uint32_t StartCount() const { return m_nStarts; }
    uint32_t DestinationCount() const { return m_nDestinations; }
    const std::multimap<uint64_t, std::pair<int32_t, int32_t>>& DestinationSegments() const {
        return m_DestinationSegments;
    }
    const std::vector<Entry>& StartEntries() const { return m_StartEntries; }

private:
    const CLinkDesc* List(uint8_t side) const {
        return side == kStartSide ? m_pStarts : m_pDestinations;
    }
    void indexDestinationSegments();
    int32_t collectStartEntryNodes();

    const PrecomputedRouterParameter& m_Params;
    SeedNetwork& m_Seeds;
    SameSegmentNetwork& m_Segments;
    uint32_t m_nStarts = 0;
    uint32_t m_nDestinations = 0;
    const CLinkDesc* m_pStarts = nullptr;
    const CLinkDesc* m_pDestinations = nullptr;
    // Segment key (country code, tile, index) -> (destination, standard link description).
    std::multimap<uint64_t, std::pair<int32_t, int32_t>> m_DestinationSegments;
    std::vector<Entry> m_StartEntries;
};

// The key of a segment or node in the index's maps.
inline uint64_t LinkIndexKey(const CUniqueID& id) {
    return (uint64_t{id.code} << 48) | (uint64_t{id.number} << 16) | id.index;
}

} // namespace rtg
