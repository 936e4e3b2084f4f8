#pragma once
// The road network of the router's open map data as the contraction-hierarchies adapters walk
// it: a node's links in the order of its link list, a link priced as the router prices it
// (travel time from entry time 0 with the link's additional time, the weighted cost with its
// segment and exception malus; impassable when blocked), the node's banned turns with their
// exemptions, and the waypoint tables built from the request's linked waypoints.
//
// Nodes and links are named {country code, tile, index}. A link list entry that cannot be
// read keeps its position with an impassable link. A node's ferries, piggy-backs and
// teleporters into permitted countries are its connections, priced as the forward search
// prices them (the record at the departure end decides). The router and its map data must
// outlive the object; the router's thread only.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/ch/ChRouter.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

// A connection leaving a node: the node it arrives at and its price (length in metres, time in
// seconds; a teleporter is not charged and costs 1).
struct ChConnection {
    ChKxNode to;
    ChTeleporter price;
};

class RouterChNetwork final : public ChRouterNetwork {
public:
    // `maluses`: the segment maluses kept for the router from network to network (null: the
    // network keeps its own).
    explicit RouterChNetwork(rtg::CRouterImpl& router, ChSegmentMaluses* maluses = nullptr)
        : m_router(router), m_pMaluses(maluses) {}

    void Links(const ChKxNode& node, std::vector<ChNetLink>& out) const override;
    void ReleaseTiles() const override;
    rtg::TileRecordPool* TilePool() const override { return m_router.Context().pool; }
    const TileAdjacencyStore* TileStore() const override { return m_router.Context().blocks; }
    ChLinkPrice Price(const ChNetLink& link, bool along) const override;
    ChLinkPrice PriceAndSpeed(const ChNetLink& link, bool along,
                              std::optional<uint8_t>& speed) const override;
    bool HasTurnRestrictions(const ChKxNode& node) const override;
    bool IsBannedTurn(const ChKxNode& node, uint8_t key) const override;

    int32_t BuildTable(const rtg::C1To1RouteRequest& request, ChWaypointTable& table,
                       bool& directOnSegment) const override;
    int32_t
    BuildMatrixTable(const rtg::CMatrixRequest& request, ChWaypointTable& table,
                     std::multimap<int32_t, ChDirectConnection>& sameSegment) const override;
    ChLinkPrice PricePart(const ChNetLink& link, bool along, int32_t length) const override;
    uint8_t SpeedOf(const ChNetLink& link) const override;
    bool FindTeleporter(const ChKxNode& from, const ChKxNode& to, ChTeleporter& out) const override;
    rtg::RouteGeoNodeId GeoNodeId(const ChKxNode& node) const override;
    // The usable connections leaving the node, ferries first, each list in record order.
    void Connections(const ChKxNode& node, std::vector<ChConnection>& out) const;
    void FillRouteLink(const rtg::C1To1RouteRequest& request, int32_t waypoint, int32_t description,
                       rtg::CRouteLink& out) const override;

private:
    void ReadLinks(const ChKxNode& node, std::vector<ChNetLink>& out) const;
    // Length -1: the link's own. With `speed`, the link's SpeedOf once its travel times are
    // read.
    ChLinkPrice PriceLength(const ChNetLink& link, bool along, int32_t length,
                            std::optional<uint8_t>* speed = nullptr) const;
    // The link cursor on the link; null when the link cannot be read. Cursors are kept from
    // call to call, so that the links of a tile read lately are read without finding the tile
    // again.
    rtg::RoadEditorLinkCursor* CursorOn(const ChNetLink& link, uint16_t country) const;
    // The index of the country of a link's code in the router's map data; false when the data
    // have no such country.
    bool LinkCountry(uint16_t code, uint16_t& index) const;
    struct TileLinks;
    // Stands `into` on the tile when it is the recent entry's neighbour a step away (or a
    // corner away, see StepAcross) and the recent cursor stands on a pool record of the same
    // country; false (into untouched) otherwise.
    static bool StepFromRecent(const TileLinks& recent, uint32_t tile, uint16_t country,
                               rtg::RouterTileCursor& into);
    // Stands `into` on the tile a column and a row away from the one `from` stands on (the
    // column up when `columnUp`, the row the other way) through two steps that the pool
    // remembers; false (into untouched) when it knows no such pair.
    static bool StepAcross(const rtg::RouterTileCursor& from, uint32_t tile, uint16_t country,
                           bool columnUp, rtg::RouterTileCursor& into);
    // The segment malus of the cursor's link driven from its first node (along) or its second.
    int16_t StaticMalus(rtg::RoadEditorLinkCursor& cursor, bool along) const;
    int32_t BuildSides(const CLinkDesc* starts, uint32_t startCount, const CLinkDesc* destinations,
                       uint32_t destinationCount, ChWaypointTable& table,
                       std::multimap<int32_t, ChDirectConnection>& sameSegment) const;

    rtg::CRouterImpl& m_router;
    // The link lists of the last two nodes asked for, newest first: a walk asks for its first
    // node's list once per link of that node.
    struct NodeLinks {
        bool valid = false;
        ChKxNode node;
        std::vector<ChNetLink> links;
    };
    mutable std::array<NodeLinks, 2> m_nodeLinks;
    // Link cursors on the tiles read last, newest first: a path's links lie in few tiles
    // in turn.
    struct TileLinks {
        std::unique_ptr<rtg::RoadEditorLinkCursor> cursor;
        uint32_t tile = 0;
        uint16_t country = 0;
    };
    mutable std::array<TileLinks, 4> m_links;
    // The country found last by LinkCountry, in the map data it was found in.
    mutable const RtgMapData* m_countryMap = nullptr;
    mutable uint16_t m_countryCode = 0;
    mutable uint16_t m_countryIndex = 0;
    // The segment maluses worked out so far (the router's, or the network's own made at the
    // first link priced): a path's links share a few kinds of road.
    mutable ChSegmentMaluses* m_pMaluses = nullptr;
    mutable std::unique_ptr<ChSegmentMaluses> m_ownMaluses;
};

} // namespace kx
