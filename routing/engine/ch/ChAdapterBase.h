#pragma once
// The entry points of waypoints into the contraction-hierarchies graph, shared by the route
// and matrix adapters. The graph does not hold every network node: a node that only continues
// a road (two links) may be contracted away, and a node with turn restrictions may stand for
// one graph node per position in its link list. For every waypoint the base starts at the
// network nodes of its link descriptions, walks along chains of contracted nodes until it
// reaches graph nodes, and hands each reached graph node as a link item {graph node, cost,
// distance in metres, time in milliseconds} to the query interface, one group per waypoint
// (all starts, then all destinations). Walking from the starts it notes every destination that
// lies on the way (a direct connection), keyed by the start waypoint.
//
// Turn keys are 8 bits: low nibble the position of the link by which the route enters a node,
// high nibble the position of the link by which it leaves. A walk stopped by a banned turn or
// an impassable link, or that ends at a node standing for no graph node, contributes nothing;
// a walk that comes back to its first node stops and contributes nothing.
//
// Results: 0 or the first non-zero code of the query interface or of the node mapping at a
// waypoint's own node or at a walk's end (other than -3722 there). A walk stops at a node whose
// mapping fails with another code, so that the failure ends the run instead of being walked
// past. The network, the mapper,
// the table and the query interface are borrowed. One thread.

#include "routing/engine/ch/ChNodeMapper.h"
#include "routing/engine/ch/ChQueryProcessClient.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kx {

inline constexpr int32_t kChInfinity = 2147483647;

// A road link as the walk sees it: its own identity and its two end nodes.
struct ChNetLink {
    ChKxNode id; // country, tile and link index
    ChKxNode first;
    ChKxNode second;
};

// One step of a walk: the link taken, driven from its first node to its second (along) or back.
struct ChWalkStep {
    ChNetLink link;
    bool along = true;
    // Whether the node left may carry ferries or teleporters (true when not known).
    bool leftHasConnections = true;
};

// What a link costs driven in one direction; cost kChInfinity when it may not be driven.
struct ChLinkPrice {
    int32_t cost = 0;
    int32_t length = 0; // metres
    int32_t time = 0;   // milliseconds
};

// The road network as the walks see it; the router gives the real one.
class ChWalkNetwork {
public:
    ChWalkNetwork() = default;
    ChWalkNetwork(const ChWalkNetwork&) = delete;
    ChWalkNetwork& operator=(const ChWalkNetwork&) = delete;
    virtual ~ChWalkNetwork() = default;

    // The node's links in list order (a link's position is its place in the list).
    virtual void Links(const ChKxNode& node, std::vector<ChNetLink>& out) const = 0;
    // Lets go of the tile records the network keeps standing on between calls (nothing by
    // default): a query that reads its tiles through the thread's record pool calls it before
    // the pool's scope ends, so that the pool frees its records.
    virtual void ReleaseTiles() const {}
    // The link driven along (true) or against its stored direction, from entry time 0.
    virtual ChLinkPrice Price(const ChNetLink& link, bool along) const = 0;
    // Whether the node carries turn restrictions (flag 0x10 without 0x20).
    virtual bool HasTurnRestrictions(const ChKxNode& node) const = 0;
    // Whether the turn key is a ban at the node that no exemption lifts.
    virtual bool IsBannedTurn(const ChKxNode& node, uint8_t key) const = 0;
};

// The waypoints of one calculation: per waypoint its entries, and the destination entries
// registered at a node.
struct ChWaypointTable {
    struct Entry {
        ChKxNode node;
        int32_t cost = 0;
        int32_t distance = 0;    // metres
        int32_t time = 0;        // milliseconds
        int32_t description = 0; // the standard link description's position in the waypoint
        // Set when the waypoint lies on a segment; segmentPosition is then that segment's
        // position in the node's link list.
        bool onSegment = false;
        int32_t segmentPosition = -1;
        int32_t partLength = 0; // metres between the link point and the node on its segment
    };
    struct DestinationEntry {
        int32_t reference = 0;
        int32_t linkPosition = -1;
        int32_t cost = 0;
        int32_t distance = 0;
        int32_t time = 0;
    };

    std::vector<std::vector<Entry>> starts;
    std::vector<std::vector<Entry>> destinations;
    // Node -> destination entries in insertion order.
    std::multimap<uint64_t, DestinationEntry> destinationsAtNode;

    static uint64_t Key(const ChKxNode& node) {
        return (uint64_t{node.country} << 48) | (uint64_t{node.tile} << 16) | node.index;
    }
    void AddDestinationAt(const ChKxNode& node, const DestinationEntry& entry) {
        destinationsAtNode.emplace(Key(node), entry);
    }
};

// A destination reached on a start's walk.
struct ChDirectConnection {
    int32_t destination = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
};

class CHAdapterBase {
public:
    static constexpr int32_t kStartSide = 1;
    static constexpr int32_t kDestinationSide = 0;

    CHAdapterBase(const ChWalkNetwork& network, const ChNodeMapper& mapper,
                  const ChWaypointTable& table, bool considerBannedTurns);
    CHAdapterBase(const CHAdapterBase&) = delete;
    CHAdapterBase& operator=(const CHAdapterBase&) = delete;
    virtual ~CHAdapterBase() = default;

    virtual int32_t Prepare() { return 0; }
    virtual int64_t MemoryEstimate() const { return 0; }
    // Walks from the cursor along its link at `position` to the next graph node (see
    // WalkChainNodes); the route adapter collects the walk's nodes.
    virtual void WalkChain(int32_t side, int32_t position, ChKxNode& node, int32_t& cost,
                           int32_t& distance, int32_t& time, int32_t& entering);
    // Called when a node is taken up and again before each of its links.
    virtual void LinkHook() {}
    // Called after an item has been handed to the query interface.
    virtual void ItemHook(const ChLinkItem& /*item*/, int32_t /*side*/) {}
    // Called before each entry of a waypoint is processed.
    virtual void DescriptionHook(int32_t /*description*/, const ChWaypointTable::Entry& /*entry*/) {
    }

    void SetQuery(ChQuery* query) noexcept { m_query = query; }
    void SetDirectCheck(bool on) noexcept { m_directCheck = on; }
    // Off: walks record no direct connections (walks made after the query).
    void SetRecordDirect(bool on) noexcept { m_recordDirect = on; }

    int32_t CollectEntries();
    int32_t CollectSide(int32_t side);
    int32_t FromNode(const ChKxNode& node, int32_t side, int32_t cost, int32_t distance,
                     int32_t time, int32_t entering);
    int32_t ReportNode(const ChKxNode& node, int32_t side, int32_t position, ChLinkItem item);
    // The walk itself; with a path every node passed is appended, the first one included, and
    // with steps every link taken.
    void WalkChainNodes(int32_t side, int32_t position, ChKxNode& node, int32_t& cost,
                        int32_t& distance, int32_t& time, int32_t& entering,
                        std::vector<ChKxNode>* path, std::vector<ChWalkStep>* steps = nullptr);
    void RecordDirect(const ChKxNode& node, int32_t cost, int32_t distance, int32_t time,
                      int32_t entering);

    int32_t WaypointIndex() const noexcept { return m_waypoint; }
    bool OnStartSide() const noexcept { return m_startSide; }
    // Start waypoint -> destinations reached on its walks, in insertion order among equals.
    const std::multimap<int32_t, ChDirectConnection>& DirectConnections() const noexcept {
        return m_direct;
    }

protected:
    // The graph nodes of the node; the mapper's code (-3722 for none).
    int32_t GraphNodes(const ChKxNode& node, std::vector<uint32_t>& out) const;
    bool Banned(const ChKxNode& node, int32_t entering, int32_t leaving) const;

    const ChWalkNetwork& m_network;
    const ChNodeMapper& m_mapper;
    const ChWaypointTable& m_table;
    bool m_considerBannedTurns;
    bool m_directCheck = true;
    bool m_recordDirect = true;
    int32_t m_waypoint = -1;
    bool m_startSide = false;
    std::multimap<int32_t, ChDirectConnection> m_direct;
    ChQuery* m_query = nullptr;
};

} // namespace kx
