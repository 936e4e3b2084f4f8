/*
 * Prices the edges of a generated network and finds cheapest paths over them with Dijkstra's
 * algorithm, once over plain nodes and once with turn bans. Both searches take their arcs from
 * SearchArcs, which leaves out impassable directions and keeps the driving price even when the
 * search runs backward. A backward search starts at the targets and ends at the sources, yet the
 * edges of a path come out in driving order. ReferenceDijkstra keeps its arcs and work arrays
 * between calls, while the search with turns builds everything anew each time.
 */
#include "testing/ReferenceRouting.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <tuple>

namespace fixtures {

namespace {

constexpr int16_t kBlocked = 2501;
constexpr int16_t kFree = -99;

int16_t Clamped(int32_t m) {
    if (m < kFree) {
        return kFree;
    }
    return static_cast<int16_t>(m > kBlocked ? kBlocked : m);
}

// Percentage surcharge in integer steps: whole hundreds first, then the remainder rounded.
int64_t WithMalus(int64_t cost, int32_t malus) {
    // Splitting the cost keeps the rounding in the remainder: cost 250 with malus 30 gives 250 +
    // 60 + (1500 + 50) / 100 = 325.
    const int64_t hundreds = cost / 100;
    const int64_t rest = cost % 100;
    // Even malus -99 leaves a positive cost positive: cost 1 gives 1 + (-99 + 50) / 100 = 1, as
    // the division truncates towards zero.
    return cost + malus * hundreds + (malus * rest + 50) / 100;
}

// Sums maluses; 2501 blocks for good, -99 frees (until a 2501).
struct MalusSum {
    int32_t sum = 0;
    bool fixedBlocked = false;
    bool fixedFree = false;

    // Answers true once the edge is blocked, so callers can return at once. A -99 freezes the sum
    // but not the blocking: 30, -99, 40 results in -99, and a later 2501 still blocks.
    bool Add(int32_t m) {
        if (fixedBlocked) {
            return true;
        }
        if (m == kBlocked) {
            fixedBlocked = true;
            return true;
        }
        if (fixedFree) {
            return false;
        }
        if (m == kFree) {
            fixedFree = true;
            return false;
        }
        sum += m;
        return false;
    }
    int32_t Result() const {
        if (fixedBlocked) {
            return kBlocked;
        }
        if (fixedFree) {
            return kFree;
        }
        // Ordinary maluses cannot add up to a block: 2400 + 200 is held at 2500, one below the
        // blocking value. Clamped then limits the lower end to -99.
        return Clamped(std::min(sum, kBlocked - 1));
    }
};

// Mixes time and distance by weights that add up to 100. For 60000 ms, 1000 m and weight 50, d is
// (3000000 + 5000500) / 1000 = 8000 and the cost 800.
int64_t WeightedCost(int64_t timeMs, int64_t metres, int32_t timeWeight) {
    const int32_t distanceWeight = 100 - timeWeight;
    int64_t d = 0;
    if (timeMs <= 3600000) {
        d = (timeMs * timeWeight + (metres * distanceWeight + 5) * 100) / 1000;
    } else {
        // Above one hour the milliseconds are cut off before weighting, so the two branches round
        // differently and cannot be merged without changing prices.
        d = (timeMs / 1000) * timeWeight + (metres * distanceWeight) / 10;
    }
    // The floor of 1 keeps a very short link from costing nothing.
    return std::max<int64_t>((d + 5) / 10, 1);
}

// Trucks read the top two bits of the word, other vehicles the two below. Word 0xC000 is therefore
// 3 (closed) for a truck and 0 (open) for a car.
int32_t AccessField(const ReferenceParameters& p, uint16_t word) {
    return p.truck ? (word >> 14) & 3 : (word >> 12) & 3;
}

} // namespace

int32_t ReferenceMsPerMetre(const ReferenceParameters& p, uint8_t networkClass, uint8_t category) {
    const int32_t speed = std::min(p.speeds[networkClass][category], p.maximumSpeed);
    // Turns km/h into ms per metre, rounded to the nearest whole: 50 gives 72 and 130 gives (3600
    // + 65) / 130 = 28. Speed 0 yields 0 only to avoid the division; ReferenceLinkPrice treats
    // such a link as impassable before it asks.
    return speed == 0 ? 0 : (3600 + speed / 2) / speed;
}

// Prices a link for one driving direction; along means from edge.from to edge.to. Hard closures
// return first, then the maluses are collected, and the weighted cost is raised by their result at
// the end.
int32_t ReferenceLinkPrice(const ReferenceParameters& p, const GeneratedEdge& edge, bool along) {
    const uint8_t c = edge.networkClass;
    // These three close the link whatever exemptions it carries, so they are tested before any of
    // those are looked at.
    if ((edge.flagWord & 0x8000) != 0 || p.classMalus[c] == kBlocked ||
        std::min(p.speeds[c][edge.category], p.maximumSpeed) == 0) {
        return kReferenceImpassable;
    }
    MalusSum maluses;
    // The answer can be ignored, since a class malus of 2501 has already returned.
    maluses.Add(p.classMalus[c]);
    const int32_t access = AccessField(p, edge.accessWord);
    // Restriction bits count only when at least one of these parameters is in use. For the free...
    // values 2501 means the exemption is off, for the blocked... values 0 means no surcharge.
    const bool special = p.blockedInWinter != 0 || p.blockedTimeDependent != 0 ||
                         p.blockedForProject != 0 || p.freeForDelivery != kBlocked ||
                         p.freeForEmergency != kBlocked || p.freeForProject != kBlocked ||
                         (p.truck && p.residential != 0);
    bool opened = false;
    if (special) {
        const uint8_t bits = edge.restrictionBits;
        // On a closed link each exemption that applies adds its own malus and opens the link. With
        // delivery at 80 and project at -99 and both bits set, the -99 comes last and decides the
        // result.
        if (access == 3) {
            if ((bits & 0x04) != 0 && p.freeForEmergency != kBlocked) {
                maluses.Add(p.freeForEmergency);
                opened = true;
            }
            if ((bits & 0x02) != 0 && p.freeForDelivery != kBlocked) {
                maluses.Add(p.freeForDelivery);
                opened = true;
            }
            if ((bits & 0x20) != 0 && p.freeForProject != kBlocked) {
                maluses.Add(p.freeForProject);
                opened = true;
            }
        } else {
            // The conditions add while they test: an ordinary malus answers false, so evaluation
            // moves on to the next bit. Project 60 and winter 300 together add 360, while a 2501
            // ends the chain as impassable.
            if (((bits & 0x40) != 0 && maluses.Add(p.blockedForProject)) ||
                ((bits & 0x08) != 0 && maluses.Add(p.blockedInWinter)) ||
                ((bits & 0x10) != 0 && maluses.Add(p.blockedTimeDependent))) {
                return kReferenceImpassable;
            }
        }
    }
    // The general closure malus applies only when no exemption opened the link; an opened one pays
    // the exemption's malus instead.
    if (access == 3 && !opened && maluses.Add(p.blockedSegments)) {
        return kReferenceImpassable;
    }
    // Access 1 closes the link along its direction, access 2 against it. With a malus below 2501
    // the wrong way stays drivable at a surcharge.
    if (((access == 1 && along) || (access == 2 && !along)) && maluses.Add(p.againstOneWay)) {
        return kReferenceImpassable;
    }
    // Urban links are surcharged only from the given class number upwards.
    if ((edge.flagWord & 0x0800) != 0 && c >= p.minimumUrbanClass && maluses.Add(p.urban)) {
        return kReferenceImpassable;
    }
    // The flag counts for every vehicle, the restriction bit only for trucks and only while
    // restriction bits are considered at all.
    const bool residential =
        (edge.flagWord & 0x2000) != 0 || (p.truck && special && (edge.restrictionBits & 0x01) != 0);
    if (residential && maluses.Add(p.residential)) {
        return kReferenceImpassable;
    }
    if ((edge.flagWord & 0x1000) != 0 && maluses.Add(p.ramp)) {
        return kReferenceImpassable;
    }
    // Widened before multiplying so that long links do not overflow 32 bits. 1000 m at 50 km/h
    // take 72000 ms; with time weight 50 the cost is 860, and a malus of 30 makes it 860 + 240 +
    // 18 = 1118.
    const int64_t time = int64_t{ReferenceMsPerMetre(p, c, edge.category)} * edge.length;
    const int64_t cost = WeightedCost(time, edge.length, p.timeWeight);
    return static_cast<int32_t>(WithMalus(cost, maluses.Result()));
}

// Takes no direction, because access values 1 and 2 have no effect here: only 3 closes a
// connection. The one malus goes straight into WithMalus, without the summing and clamping that
// links get.
int32_t ReferenceConnectionPrice(const ReferenceParameters& p, const GeneratedEdge& edge) {
    if (edge.kind == edgekind::Teleporter) {
        return 1;
    }
    const int32_t malus = edge.kind == edgekind::Ferry ? p.ferry : p.piggyBack;
    if (malus == kBlocked || AccessField(p, edge.accessWord) == 3) {
        return kReferenceImpassable;
    }
    const int64_t seconds = edge.duration;
    // Without a stored length the connection counts as driven at 36 km/h.
    const int64_t metres = edge.length != 0 ? edge.length : seconds * 100 / 36;
    // Same cost scale as WeightedCost, but from whole seconds: 600 s and 5000 m at weight 50 give
    // (30000 + 25000 + 5) / 10 = 5500.
    const int64_t cost = std::max<int64_t>(
        (seconds * p.timeWeight + metres * (100 - p.timeWeight) / 10 + 5) / 10, 1);
    return static_cast<int32_t>(WithMalus(cost, malus));
}

namespace {

// A step of the search: the node it leads to, the index into network.edges and the price of
// driving it.
struct Arc {
    uint32_t to;
    uint32_t edge;
    int32_t price;
};

// The drivable arcs leaving each node in search direction: forward along the driving
// direction, backward against it (an arc then leads to the node the vehicle came from).
std::vector<std::vector<Arc>> SearchArcs(const GeneratedNetwork& network,
                                         const ReferenceParameters& p, bool backward) {
    std::vector<std::vector<Arc>> arcs(network.nodes.size());
    for (uint32_t e = 0; e < network.edges.size(); ++e) {
        const GeneratedEdge& edge = network.edges[e];
        const bool connection = edge.kind != edgekind::Link;
        const int32_t forward =
            connection ? ReferenceConnectionPrice(p, edge) : ReferenceLinkPrice(p, edge, true);
        // A link is priced again for the other direction, since one-way rules may close or
        // surcharge just one of them.
        const int32_t reverse = connection ? forward : ReferenceLinkPrice(p, edge, false);
        // Driving edge.from -> edge.to costs `forward`; a backward search walks it reversed.
        if (forward != kReferenceImpassable) {
            if (backward) {
                // The arc hangs on the node where the drive ends, so the backward search meets it
                // there and moves on to where the drive began.
                arcs[edge.to].push_back({edge.from, e, forward});
            } else {
                arcs[edge.from].push_back({edge.to, e, forward});
            }
        }
        if (reverse != kReferenceImpassable) {
            if (backward) {
                arcs[edge.from].push_back({edge.to, e, reverse});
            } else {
                arcs[edge.to].push_back({edge.from, e, reverse});
            }
        }
    }
    return arcs;
}

// Length, time and rounded seconds of the path's edges.
void AddLengthsAndTimes(const GeneratedNetwork& network, const ReferenceParameters& p,
                        ReferencePath& path) {
    // Adds one entry to segmentSeconds per edge, in the order of path.edges, so the path must
    // already be in driving order.
    for (uint32_t e : path.edges) {
        const GeneratedEdge& edge = network.edges[e];
        int64_t ms = 0;
        int64_t metres = edge.length;
        if (edge.kind == edgekind::Link) {
            // Recomputed from speed and length because the price no longer shows the time.
            ms = int64_t{ReferenceMsPerMetre(p, edge.networkClass, edge.category)} * edge.length;
        } else if (edge.kind != edgekind::Teleporter) {
            ms = int64_t{edge.duration} * 1000;
            metres = edge.length != 0 ? edge.length : int64_t{edge.duration} * 100 / 36;
        }
        path.length += metres;
        path.timeMs += ms;
        // Rounded per edge, 1500 ms to 2 s, while timeMs sums the exact values; the seconds need
        // not add up to the total.
        path.segmentSeconds.push_back(static_cast<int32_t>((ms + 500) / 1000));
    }
}

} // namespace

ReferencePath ReferenceShortestPath(const GeneratedNetwork& network, const ReferenceParameters& p,
                                    const std::vector<ReferenceSeed>& sources,
                                    const std::vector<ReferenceSeed>& targets, bool backward) {
    // Builds the arcs for a single query. Callers with many queries on one network and direction
    // keep a ReferenceDijkstra instead.
    ReferenceDijkstra search(network, p, backward);
    return search.ShortestPath(sources, targets);
}

ReferenceDijkstra::ReferenceDijkstra(const GeneratedNetwork& network, const ReferenceParameters& p,
                                     bool backward)
    : m_network(network), m_parameters(p), m_backward(backward) {
    // Flattens the lists into one array, where the arcs of node v lie from m_first[v] up to
    // m_first[v + 1]. Lists of 2, 0 and 3 arcs give m_first 0, 2, 2, 5.
    const auto lists = SearchArcs(network, p, backward);
    m_first.reserve(lists.size() + 1);
    for (const auto& list : lists) {
        m_first.push_back(static_cast<uint32_t>(m_arcs.size()));
        for (const auto& a : list) {
            m_arcs.push_back({a.to, a.edge, a.price});
        }
    }
    // The closing entry gives the last node an end as well; the arc loop reads m_first[node + 1]
    // for it.
    m_first.push_back(static_cast<uint32_t>(m_arcs.size()));
    const size_t n = network.nodes.size();
    // The largest value stands for unreached and a parent edge of -1 for the start of a path.
    // ShortestPath restores exactly these values between queries.
    m_best.assign(n, std::numeric_limits<int64_t>::max());
    m_parentEdge.assign(n, -1);
    m_parentNode.assign(n, 0);
    m_ties.assign(n, 0);
    m_done.assign(n, 0);
    m_goalExtra.assign(n, std::numeric_limits<int64_t>::max());
}

int64_t ReferenceDijkstra::CostTo(uint32_t node) const {
    // Refers to the latest query and answers only for settled nodes, whose cost is final. Nodes
    // still queued when the search stopped give -1, as do unreached and out-of-range ones.
    return node < m_done.size() && m_done[node] != 0 ? m_best[node] : -1;
}

ReferencePath ReferenceDijkstra::ShortestPath(const std::vector<ReferenceSeed>& sources,
                                              const std::vector<ReferenceSeed>& targets) {
    constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();
    // Resets only the nodes the previous query changed, so a short query on a large network stays
    // cheap. m_parentNode can keep old values because it is read only where m_parentEdge is not
    // -1.
    for (const uint32_t v : m_touched) {
        m_best[v] = kUnreached;
        m_parentEdge[v] = -1;
        m_ties[v] = 0;
        m_done[v] = 0;
        m_goalExtra[v] = kUnreached;
    }
    m_touched.clear();
    m_settled = 0;
    // Has to run before m_best or m_goalExtra of the node is written. Afterwards the node would no
    // longer look untouched, would miss the list and would carry its values into the next query.
    const auto touch = [this](uint32_t v) {
        if (m_best[v] == kUnreached && m_goalExtra[v] == kUnreached) {
            m_touched.push_back(v);
        }
    };
    const auto& starts = m_backward ? targets : sources;
    const auto& goals = m_backward ? sources : targets;
    using Entry = std::pair<int64_t, uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (const ReferenceSeed& s : starts) {
        touch(s.node);
        // Several seeds may name one node: the cheapest counts and clears the tie mark, an equally
        // cheap one sets it.
        if (s.cost < m_best[s.node]) {
            m_best[s.node] = s.cost;
            m_ties[s.node] = 0;
            queue.push({s.cost, s.node});
        } else if (s.cost == m_best[s.node]) {
            m_ties[s.node] = 1;
        }
    }
    for (const ReferenceSeed& g : goals) {
        touch(g.node);
        m_goalExtra[g.node] = std::min(m_goalExtra[g.node], g.cost);
    }
    ReferencePath path;
    int64_t bestTotal = kUnreached;
    int64_t bestGoal = -1;
    bool tie = false;
    while (!queue.empty()) {
        const auto [cost, node] = queue.top();
        queue.pop();
        // A node is queued again whenever it gets cheaper, and the older entries stay in the
        // queue; their cost no longer matches and they are dropped here.
        if (cost != m_best[node]) {
            continue;
        }
        // Costs leave the queue in rising order, so with goal costs of zero or more nothing later
        // can beat the best total.
        if (cost >= bestTotal) {
            break;
        }
        m_done[node] = 1;
        ++m_settled;
        if (m_goalExtra[node] != kUnreached) {
            // The first goal settled need not win. A goal at 50 with extra cost 40 totals 90; the
            // search goes on and finds one at 60 with extra 10, total 70.
            const int64_t total = cost + m_goalExtra[node];
            if (total < bestTotal) {
                bestTotal = total;
                bestGoal = node;
                tie = m_ties[node] != 0;
            } else if (total == bestTotal) {
                tie = true;
            }
        }
        for (uint32_t k = m_first[node]; k < m_first[node + 1]; ++k) {
            const Arc& arc = m_arcs[k];
            const int64_t next = cost + arc.price;
            if (next < m_best[arc.to]) {
                touch(arc.to);
                m_best[arc.to] = next;
                m_parentEdge[arc.to] = arc.edge;
                m_parentNode[arc.to] = node;
                // A cheaper way replaces the old tie mark by that of its predecessor, so a tie
                // anywhere before shows at the goal.
                m_ties[arc.to] = m_ties[node];
                queue.push({next, arc.to});
            } else if (next == m_best[arc.to]) {
                m_ties[arc.to] = 1;
            }
        }
    }
    // The path is returned as constructed, with nothing filled in.
    if (bestGoal < 0) {
        return path;
    }
    path.found = true;
    path.cost = bestTotal;
    path.unique = !tie;
    for (auto n = static_cast<uint32_t>(bestGoal); m_parentEdge[n] >= 0; n = m_parentNode[n]) {
        path.edges.push_back(static_cast<uint32_t>(m_parentEdge[n]));
    }
    // Following the parents leads from the search's goal to its start. For a forward search that
    // is against the drive and must be turned round; for a backward one it is driving order
    // already.
    if (!m_backward) {
        std::reverse(path.edges.begin(), path.edges.end());
    }
    AddLengthsAndTimes(m_network, m_parameters, path);
    return path;
}

// Decides whether a ban may be ignored and at what price. When several exemptions lift it, the
// highest cost counts, not the sum: bits 0x02 and 0x04 with costs 20 and 50 give extra 50.
bool ReferenceTurnAllowed(const ReferenceTurnRules& rules, uint8_t exemptions, int64_t& extra) {
    extra = 0;
    if ((exemptions & 0x01) != 0 && !rules.truck) {
        return true; // a ban for trucks only
    }
    const std::pair<uint8_t, std::pair<bool, int32_t>> lifts[] = {
        {0x02, {rules.ignoreAuthorised, rules.authorisedCost}},
        {0x04, {rules.ignoreEmergency, rules.emergencyCost}},
        {0x08, {rules.ignoreProject, rules.projectCost}}};
    bool lifted = false;
    for (const auto& [bit, lift] : lifts) {
        if ((exemptions & bit) != 0 && lift.first) {
            lifted = true;
            extra = std::max<int64_t>(extra, lift.second);
        }
    }
    return lifted;
}

ReferencePath ReferenceShortestPathWithTurns(const GeneratedNetwork& network,
                                             const ReferenceParameters& p,
                                             const ReferenceTurnRules& rules,
                                             const std::vector<ReferenceSeed>& sources,
                                             const std::vector<ReferenceSeed>& targets,
                                             bool backward) {
    const std::vector<std::vector<Arc>> arcs = SearchArcs(network, p, backward);
    // Bans by (node, entering edge, leaving edge) in driving terms; a node with connections
    // counts as unrestricted.
    std::vector<bool> connectionNode(network.nodes.size(), false);
    for (const GeneratedEdge& e : network.edges) {
        // Has to be complete before the bans are read below, as restricted depends on it.
        if (e.kind != edgekind::Link) {
            connectionNode[e.from] = true;
            connectionNode[e.to] = true;
        }
    }
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint8_t> bans;
    std::vector<bool> restricted(network.nodes.size(), false);
    for (const GeneratedTurnBan& ban : network.bans) {
        // emplace keeps the first entry when the same turn is listed twice; later exemptions are
        // ignored.
        bans.emplace(std::make_tuple(ban.node, ban.fromEdge, ban.toEdge), ban.exemptions);
        restricted[ban.node] = rules.considerBans && !connectionNode[ban.node];
    }
    // A state is the node reached together with the edge that reached it (and the node before
    // it); a start has no edge. States are numbered as they are met.
    struct State {
        uint32_t node;
        int64_t edge;    // -1 at a start
        uint32_t before; // the node the edge came from
        int64_t parent;  // state, -1 at a start
        int64_t cost;
        bool tie;
    };
    std::vector<State> states;
    std::map<std::pair<uint32_t, int64_t>, size_t> index;
    using Entry = std::pair<int64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // Creates or improves a state. An improved one keeps its number, so the parent numbers and
    // queue entries that refer to it stay valid.
    auto relax = [&](uint32_t node, int64_t edge, uint32_t before, int64_t parent, int64_t cost,
                     bool tie) {
        // The number offered is the current size, which is the position push_back gives the new
        // state.
        const auto [it, inserted] = index.emplace(std::make_pair(node, edge), states.size());
        if (inserted) {
            states.push_back({node, edge, before, parent, cost, tie});
            queue.push({cost, it->second});
            return;
        }
        State& s = states[it->second];
        if (cost < s.cost) {
            s = {node, edge, before, parent, cost, tie};
            queue.push({cost, it->second});
        } else if (cost == s.cost) {
            s.tie = true;
        }
    };
    for (const ReferenceSeed& s : backward ? targets : sources) {
        // Edge -1 is part of the key, so several seeds on one node share a state and the cheapest
        // wins.
        relax(s.node, -1, s.node, -1, s.cost, false);
    }
    constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> goalExtra(network.nodes.size(), kUnreached);
    for (const ReferenceSeed& g : backward ? sources : targets) {
        goalExtra[g.node] = std::min(goalExtra[g.node], g.cost);
    }
    int64_t bestTotal = kUnreached;
    int64_t bestState = -1;
    bool tie = false;
    while (!queue.empty()) {
        const auto [cost, id] = queue.top();
        queue.pop();
        // Taken as a copy because relax below may grow states, which would leave a reference
        // dangling.
        const State current = states[id];
        if (cost != current.cost) {
            continue;
        }
        if (cost >= bestTotal) {
            break;
        }
        if (goalExtra[current.node] != kUnreached) {
            const int64_t total = cost + goalExtra[current.node];
            if (total < bestTotal) {
                bestTotal = total;
                bestState = static_cast<int64_t>(id);
                tie = current.tie;
            } else if (total == bestTotal) {
                tie = true;
            }
        }
        // Turn rules apply only between two links. Leaving a start, or coming from or going to a
        // connection, costs nothing extra.
        const bool byLink = current.edge >= 0 &&
                            network.edges[static_cast<size_t>(current.edge)].kind == edgekind::Link;
        for (const Arc& arc : arcs[current.node]) {
            int64_t next = cost + arc.price;
            const bool link = network.edges[arc.edge].kind == edgekind::Link;
            if (byLink && link && arc.edge == current.edge) {
                // Back over the entering link: only where the node before restricts turns.
                if (!restricted[current.before]) {
                    continue;
                }
                next += rules.uTurnCost;
            } else if (byLink && link && restricted[current.node]) {
                // A backward search meets the later driven edge first. Having come by edge 7 and
                // trying edge 9, it looks up the turn from 9 to 7, a forward search the one from 7
                // to 9.
                const auto entering = static_cast<uint32_t>(backward ? arc.edge : current.edge);
                const auto leaving = static_cast<uint32_t>(backward ? current.edge : arc.edge);
                const auto ban = bans.find({current.node, entering, leaving});
                if (ban != bans.end()) {
                    int64_t extra = 0;
                    if (!ReferenceTurnAllowed(rules, ban->second, extra)) {
                        continue;
                    }
                    next += extra;
                }
            }
            // The edge is part of the new state, so a node may be reached by a dearer edge and
            // still be kept: the cheaper one may be banned from the turn that follows.
            relax(arc.to, arc.edge, current.node, static_cast<int64_t>(id), next, current.tie);
        }
    }
    ReferencePath path;
    if (bestState < 0) {
        return path;
    }
    path.found = true;
    path.cost = bestTotal;
    path.unique = !tie;
    // Ends at the start state, the only kind with edge -1, which adds no edge to the path.
    for (auto s = bestState; states[static_cast<size_t>(s)].edge >= 0;
         s = states[static_cast<size_t>(s)].parent) {
        path.edges.push_back(static_cast<uint32_t>(states[static_cast<size_t>(s)].edge));
    }
    if (!backward) {
        std::reverse(path.edges.begin(), path.edges.end());
    }
    AddLengthsAndTimes(network, p, path);
    return path;
}

} // namespace fixtures
