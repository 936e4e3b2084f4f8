/*
 * Turns waypoints into link items for the query interface by walking from their network nodes to
 * graph nodes. CollectEntries handles the starts and then the destinations; CollectSide passes the
 * table entries to FromNode, which reports a node that has graph nodes at once and otherwise tries
 * its links through WalkChain and ReportNode. RecordDirect files destinations met on the way under
 * m_waypoint, so CollectSide has to set that index before a walk begins. SetQuery must have
 * supplied a query first.
 */
#include "routing/engine/ch/ChAdapterBase.h"

namespace kx {

namespace {

int32_t PositionOf(const std::vector<ChNetLink>& links, const ChKxNode& id) {
    for (size_t k = 0; k < links.size(); ++k) {
        if (links[k].id == id) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

// Entering position 2 and leaving position 5 give 0x52. Only four bits of each position fit, and
// -1 would turn into 15, so the callers of Banned test for -1 beforehand.
uint8_t TurnKey(int32_t entering, int32_t leaving) {
    return static_cast<uint8_t>(((static_cast<uint32_t>(leaving) & 0xFU) << 4) |
                                (static_cast<uint32_t>(entering) & 0xFU));
}

} // namespace

CHAdapterBase::CHAdapterBase(const ChWalkNetwork& network, const ChNodeMapper& mapper,
                             const ChWaypointTable& table, bool considerBannedTurns)
    : m_network(network), m_mapper(mapper), m_table(table),
      m_considerBannedTurns(considerBannedTurns) {}

int32_t CHAdapterBase::GraphNodes(const ChKxNode& node, std::vector<uint32_t>& out) const {
    out.clear();
    return m_mapper.KxToCh(node, out);
}

bool CHAdapterBase::Banned(const ChKxNode& node, int32_t entering, int32_t leaving) const {
    return m_network.HasTurnRestrictions(node) &&
           m_network.IsBannedTurn(node, TurnKey(entering, leaving));
}

int32_t CHAdapterBase::CollectEntries() {
    if (m_query == nullptr) {
        return chcode::QueryFailed;
    }
    if (const int32_t r = m_query->ClearContainers(); r != 0) {
        return r;
    }
    m_direct.clear();
    m_startSide = true;
    int32_t r = CollectSide(kStartSide);
    // Reset before r is looked at, so OnStartSide() is false after a failed start side too.
    m_startSide = false;
    if (r == 0) {
        r = CollectSide(kDestinationSide);
    }
    return r;
}

int32_t CHAdapterBase::CollectSide(int32_t side) {
    const auto& waypoints = side == kStartSide ? m_table.starts : m_table.destinations;
    m_waypoint = 0;
    for (size_t k = 0; k < waypoints.size(); ++k) {
        m_waypoint = static_cast<int32_t>(k);
        m_query->ClearGroup();
        for (const ChWaypointTable::Entry& entry : waypoints[k]) {
            // Only an entry on a segment knows which link joins the waypoint to the node; -1
            // leaves the first turn unchecked.
            const int32_t entering =
                m_considerBannedTurns && entry.onSegment ? entry.segmentPosition : -1;
            DescriptionHook(entry.description, entry);
            if (const int32_t r =
                    FromNode(entry.node, side, entry.cost, entry.distance, entry.time, entering);
                r != 0) {
                return r;
            }
        }
        // Runs for a waypoint that yielded no items as well; a failing entry returns before its
        // group is committed.
        if (const int32_t r = m_query->CommitGroup(side == kStartSide); r != 0) {
            return r;
        }
    }
    return 0;
}

int32_t CHAdapterBase::FromNode(const ChKxNode& node, int32_t side, int32_t cost, int32_t distance,
                                int32_t time, int32_t entering) {
    LinkHook();
    std::vector<uint32_t> graphNodes;
    const int32_t mapped = GraphNodes(node, graphNodes);
    if (mapped != 0 && mapped != chcode::NoChNode) {
        // A mapping that fails at the waypoint's own node ends the run.
        return mapped;
    }
    if (mapped == 0 && !graphNodes.empty()) {
        return ReportNode(node, side, entering, ChLinkItem{0, cost, distance, time});
    }
    // The walk records connections only after it has taken a link, so destinations at the starting
    // node are noted here.
    if (side == kStartSide) {
        RecordDirect(node, cost, distance, time, entering);
    }
    std::vector<ChNetLink> links;
    m_network.Links(node, links);
    for (size_t i = 0; i < links.size(); ++i) {
        LinkHook();
        ChKxNode end = node;
        int32_t c = cost;
        int32_t d = distance;
        int32_t t = time;
        int32_t q = entering;
        WalkChain(side, static_cast<int32_t>(i), end, c, d, t, q);
        if (c == kChInfinity) {
            continue;
        }
        const int32_t r = ReportNode(end, side, q, ChLinkItem{0, c, d, t});
        // NoChNode means the walk ended at a dead end or junction outside the graph; it is dropped
        // and the other links are still tried.
        if (r != 0 && r != chcode::NoChNode) {
            return r;
        }
    }
    return 0;
}

void CHAdapterBase::WalkChain(int32_t side, int32_t position, ChKxNode& node, int32_t& cost,
                              int32_t& distance, int32_t& time, int32_t& entering) {
    WalkChainNodes(side, position, node, cost, distance, time, entering, nullptr);
}

// node, cost, distance, time and entering are both input and result. A result cost of kChInfinity
// cancels the walk, and the other values are then left wherever the walk broke off.
void CHAdapterBase::WalkChainNodes(int32_t side, int32_t position, ChKxNode& node, int32_t& cost,
                                   int32_t& distance, int32_t& time, int32_t& entering,
                                   std::vector<ChKxNode>* path, std::vector<ChWalkStep>* steps) {
    if (path != nullptr) {
        path->push_back(node);
    }
    std::vector<ChNetLink> links;
    m_network.Links(node, links);
    if (position < 0 || static_cast<size_t>(position) >= links.size()) {
        cost = kChInfinity;
        return;
    }
    const ChKxNode origin = node;
    ChNetLink current = links[static_cast<size_t>(position)];
    bool forward = current.first == node;
    ChKxNode left = node;
    int32_t leftPosition = position;
    std::vector<uint32_t> graphNodes;
    for (;;) {
        node = forward ? current.second : current.first;
        m_network.Links(node, links);
        if (m_considerBannedTurns) {
            // The turn checked is the one at the node just left. A destination walk runs against
            // the driving direction, so the roles swap: with previous position 0 and next position
            // 1 the start side tests key 0x10, the destination side 0x01.
            if (entering != -1) {
                const bool banned = side == kStartSide ? Banned(left, entering, leftPosition)
                                                       : Banned(left, leftPosition, entering);
                if (banned) {
                    cost = kChInfinity;
                    return;
                }
            }
            // Moves on only after the check, which still needs the old node; links already holds
            // the new node's list, so the position found is the one there.
            left = node;
            entering = PositionOf(links, current.id);
        }
        // Example: a destination walk leaving B over a link stored as A to B has forward false,
        // yet the route drives it from A to B, so along is true.
        const bool along = side == kStartSide ? forward : !forward;
        const ChLinkPrice price = m_network.Price(current, along);
        if (price.cost == kChInfinity) {
            cost = kChInfinity;
            return;
        }
        cost += price.cost;
        distance += price.length;
        time += price.time;
        if (path != nullptr) {
            path->push_back(node);
        }
        if (steps != nullptr) {
            steps->push_back(ChWalkStep{current, forward, true});
        }
        if (side == kStartSide) {
            RecordDirect(node, cost, distance, time, entering);
        }
        // Chain step: exactly one other link continues the walk.
        const ChNetLink* next = nullptr;
        int32_t others = 0;
        int32_t nextPosition = -1;
        for (size_t k = 0; k < links.size(); ++k) {
            // Compares identities, so the link just travelled is not counted even if the list
            // names it twice. No other link is a dead end and two or more are a junction; both end
            // the walk with a finite cost.
            if (!(links[k].id == current.id)) {
                ++others;
                next = &links[k];
                nextPosition = static_cast<int32_t>(k);
            }
        }
        if (others != 1) {
            return;
        }
        // The walk stops at a graph node, and at a node whose mapping fails, so that the
        // failure is reported there rather than walked past.
        if (const int32_t mapped = GraphNodes(node, graphNodes);
            (mapped == 0 && !graphNodes.empty()) || (mapped != 0 && mapped != chcode::NoChNode)) {
            return;
        }
        if (node == origin) {
            // Around a cycle of contracted nodes: nothing to report.
            cost = kChInfinity;
            return;
        }
        // Copied before the next round refills links, which next points into.
        current = *next;
        forward = current.first == node;
        leftPosition = nextPosition;
    }
}

int32_t CHAdapterBase::ReportNode(const ChKxNode& node, int32_t side, int32_t position,
                                  ChLinkItem item) {
    std::vector<uint32_t> graphNodes;
    if (const int32_t r = GraphNodes(node, graphNodes); r != 0) {
        return r;
    }
    if (graphNodes.empty()) {
        return chcode::NoChNode;
    }
    auto add = [&](uint32_t id) -> int32_t {
        item.node = static_cast<int32_t>(id);
        if (const int32_t r = m_query->AddItem(item); r != 0) {
            return r;
        }
        ItemHook(item, side);
        return 0;
    };
    if (graphNodes.size() == 1) {
        return add(graphNodes.front());
    }
    // Several graph nodes stand for link positions. With three of them and position 1, a start
    // adds those whose leaving turn is not banned, so a ban 0x21 leaves nodes 0 and 1, whereas a
    // destination adds node 1 alone. Without a known position all are added.
    if (side == kStartSide || position == -1) {
        const bool filter = position != -1 && m_considerBannedTurns;
        for (size_t i = 0; i < graphNodes.size(); ++i) {
            if (filter && Banned(node, position, static_cast<int32_t>(i))) {
                continue;
            }
            if (const int32_t r = add(graphNodes[i]); r != 0) {
                return r;
            }
        }
        return 0;
    }
    if (static_cast<size_t>(position) >= graphNodes.size()) {
        return chcode::MappingInvalidInput;
    }
    return add(graphNodes[static_cast<size_t>(position)]);
}

void CHAdapterBase::RecordDirect(const ChKxNode& node, int32_t cost, int32_t distance, int32_t time,
                                 int32_t entering) {
    if (!m_recordDirect) {
        return;
    }
    const bool filter = m_directCheck && entering != -1;
    const auto range = m_table.destinationsAtNode.equal_range(ChWaypointTable::Key(node));
    for (auto it = range.first; it != range.second; ++it) {
        const ChWaypointTable::DestinationEntry& entry = it->second;
        if (filter && entry.linkPosition != -1 && Banned(node, entering, entry.linkPosition)) {
            continue;
        }
        // Not reduced to the cheapest: a destination reached by two walks gets two records. Walk
        // cost 120 and entry cost 30 are stored as 150.
        m_direct.emplace(m_waypoint,
                         ChDirectConnection{entry.reference, cost + entry.cost,
                                            distance + entry.distance, time + entry.time});
    }
}

} // namespace kx
