#pragma once
// The route of routing mode 6: start and destination are turned into entry points of the
// contraction-hierarchies graph (CHAdapterBase), the query program finds the path between
// them, and the answer becomes an engine route: its totals always, and unless only totals are
// wanted the node path in network nodes with segments, node ids and the two route links (each
// filled by the router from the waypoint's link description, the start on the first segment and
// the destination on the last).
//
// The candidate walks keep, per side and graph node, the cheapest network path that reached
// it. The result path's consecutive graph nodes A and B are joined by the cheapest walk from A
// along each of its links (only the link the mapping names for a node that stands for one graph
// node per link) that ends at B, capped at 50000000: looked up in the data's edge links when
// they were made with the same banned-turn setting, else walked in the network again. A looked
// up walk also names the links its segments take.
//
// Results: 0; -3207 not exactly two waypoints; -3211 a side without candidates or no route;
// -3284 a failed exchange with the query program; -3285 start and destination directly
// connected (the router then searches the network); -3286 an empty result path, a segment of
// infinite cost or two path nodes that neither a road link nor a teleporter joins (the route
// then holds its totals and partly filled arrays); the waypoint table's codes.

#include "routing/engine/EngineRoute.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/ch/ChAdapterBase.h"
#include "routing/engine/ch/ChEdgeLinks.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TileAdjacencyStore;

namespace rtg {
class TileRecordPool;
} // namespace rtg

namespace kx {

namespace chcode {
inline constexpr int32_t NoChData = -3281;
inline constexpr int32_t PathFailed = -3286;
} // namespace chcode

// A free or charged teleporter that joins two nodes, priced as the router evaluates it.
struct ChTeleporter {
    rtg::RouteElementId id;
    bool charged = false;
    bool usable = true;
    int32_t length = 0; // metres
    int32_t time = 0;   // seconds
    int32_t cost = 0;
    uint8_t typeBits = 0; // two bits for segment flag bits 6 and 7
};

// What the route adapter needs of the router beyond the walks.
class ChRouteNetwork : public virtual ChWalkNetwork {
public:
    // The waypoint table of one start and one destination; `directOnSegment` is set when the
    // destination lies on a segment of the start that needs no search. 0 or the table's code.
    virtual int32_t BuildTable(const rtg::C1To1RouteRequest& request, ChWaypointTable& table,
                               bool& directOnSegment) const = 0;
    // The stretch of `length` metres of the link driven in the direction; cost kChInfinity
    // when it may not be driven.
    virtual ChLinkPrice PricePart(const ChNetLink& link, bool along, int32_t length) const = 0;
    // The speed byte of the link: the smaller of the maximum speed and the speed table's entry
    // for its network class and road kind.
    virtual uint8_t SpeedOf(const ChNetLink& link) const = 0;
    // Price(link, along), and the link's SpeedOf when pricing it read what the speed takes
    // (none otherwise): a path's segment needs both.
    virtual ChLinkPrice PriceAndSpeed(const ChNetLink& link, bool along,
                                      std::optional<uint8_t>& speed) const {
        speed.reset();
        return Price(link, along);
    }
    // A teleporter of the tile of `from` (free ones first) that leads to `to`.
    virtual bool FindTeleporter(const ChKxNode& from, const ChKxNode& to,
                                ChTeleporter& out) const = 0;
    virtual rtg::RouteGeoNodeId GeoNodeId(const ChKxNode& node) const = 0;
    // The route link of the waypoint (0 start, 1 destination) from its standard link
    // description at `description`.
    virtual void FillRouteLink(const rtg::C1To1RouteRequest& request, int32_t waypoint,
                               int32_t description, rtg::CRouteLink& out) const = 0;
    // The record pool the network's cursors share while a path is built (the router's); null
    // for a network without one.
    virtual rtg::TileRecordPool* TilePool() const { return nullptr; }
    // The store of decoded tiles that those cursors read (the map data set's); null for none.
    // With it the pool keeps a path's records for the router's next path or search.
    virtual const TileAdjacencyStore* TileStore() const { return nullptr; }
};

// The network path from a waypoint's link to a graph node.
struct CHNodePath {
    std::vector<ChKxNode> nodes;
    int32_t cost = 0;
    bool partial = false;         // the waypoint's link point lies inside the first segment
    int32_t segmentPosition = -1; // that segment's position at the path's first node
    int32_t partLength = 0;       // metres between the link point and the first node
    int32_t description = 0;
};

namespace detail {
// Holds the waypoint table before the base that borrows it is built.
struct ChTableHolder {
    ChWaypointTable m_routeTable;
};
} // namespace detail

class RouteCalculatorCHAdapter : private detail::ChTableHolder, public CHAdapterBase {
public:
    static constexpr int32_t kSearchBound = 50000000;

    RouteCalculatorCHAdapter(const ChRouteNetwork& network, const ChNodeMapper& mapper,
                             ChQuery& query, bool considerBannedTurns, bool onlyTotals);

    int32_t calcRoute(const rtg::C1To1RouteRequest& request, rtg::C1To1RouteResponse& response);
    // The data's edge links (borrowed; null walks the network); links made with another
    // banned-turn setting are not used.
    void SetEdgeLinks(const ChEdgeLinks* links) noexcept {
        m_edgeLinks =
            links != nullptr && links->BannedTurns() == m_considerBannedTurns ? links : nullptr;
    }

    void WalkChain(int32_t side, int32_t position, ChKxNode& node, int32_t& cost, int32_t& distance,
                   int32_t& time, int32_t& entering) override;
    void LinkHook() override { m_path.clear(); }
    void ItemHook(const ChLinkItem& item, int32_t side) override;
    void DescriptionHook(int32_t description, const ChWaypointTable::Entry& entry) override;

    const std::map<int32_t, CHNodePath>& StartMap() const noexcept { return m_starts; }
    const std::map<int32_t, CHNodePath>& DestinationMap() const noexcept { return m_dests; }

    // Steps of calcRoute, open to tests.
    int32_t readResult(const rtg::C1To1RouteRequest& request, rtg::C1To1RouteResponse& response);
    // With `known`, per node of the path the step of a looked-up walk that leaves it (none
    // where the segment's link is to be found in the network).
    int32_t buildNodePath(std::vector<ChKxNode>& out,
                          std::vector<std::optional<ChWalkStep>>* known = nullptr);
    void expandEdge(const ChKxNode& from, const ChKxNode& to, int32_t onlyLink,
                    std::vector<ChKxNode>& out);
    int32_t buildRouteArrays(const rtg::C1To1RouteRequest& request,
                             const std::vector<ChKxNode>& nodes, rtg::CEngineRoute& route,
                             const std::vector<std::optional<ChWalkStep>>& known = {});

private:
    int32_t buildPath(const rtg::C1To1RouteRequest& request, rtg::CEngineRoute& route);
    // `whole`: the link's price driven whole from `from`; `speed`: its speed byte when known.
    int32_t fillRoadSegment(const ChNetLink& link, const ChLinkPrice& whole,
                            std::optional<uint8_t> speed, const ChKxNode& from, size_t i,
                            size_t last, rtg::CRouteSegment& segment) const;
    int32_t fillTeleporterSegment(const ChKxNode& from, const ChKxNode& to,
                                  rtg::CRouteSegment& segment) const;

    const ChRouteNetwork& m_routeNetwork;
    ChQuery& m_query;
    bool m_onlyTotals;
    std::map<int32_t, CHNodePath> m_starts;
    std::map<int32_t, CHNodePath> m_dests;
    std::vector<ChKxNode> m_path;
    CHNodePath m_candidate;
    const ChEdgeLinks* m_edgeLinks = nullptr;
};

} // namespace kx
