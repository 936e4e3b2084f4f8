/*
 * Computes a single route between two waypoints with the contraction-hierarchies query and turns
 * the answer into the engine's route record. While the entry points are collected, the hooks
 * remember for each graph node the cheapest walk that joins it to a waypoint. After the query,
 * readResult takes the totals and, unless only those are wanted, buildPath unfolds the graph path:
 * buildNodePath replaces graph edges by the network nodes they pass and adds the remembered walks
 * at both ends, then buildRouteArrays finds the road link or connection between neighbouring nodes
 * and fills one segment for each pair. m_starts and m_dests carry the waypoint data from the
 * collecting phase to the unfolding, so they must stay unchanged in between.
 */
#include "routing/engine/ch/RouteCalculatorCHAdapter.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/TileRecordPool.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace kx {
namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kLogLevel = 300;
// The edges of a path whose stored walks are asked for together.
constexpr size_t kWalkWindow = 64;

rtg::RouteElementId ElementId(const ChKxNode& node) {
    return rtg::RouteElementId{node.country, node.tile, node.index};
}

// Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2. The sum is made in 64 bits so
// that adding 500 cannot overflow near the top of int32.
int32_t RoundedSeconds(int32_t milliseconds) {
    return static_cast<int32_t>((int64_t{milliseconds} + 500) / 1000);
}

// The other end of the node's link at `position`; false when there is none.
bool FarEnd(const ChWalkNetwork& network, const ChKxNode& node, int32_t position, ChKxNode& out) {
    std::vector<ChNetLink> links;
    network.Links(node, links);
    if (position < 0 || static_cast<size_t>(position) >= links.size()) {
        return false;
    }
    // The position counts in the order in which Links returns the node's links, so it is
    // meaningful only for this same node.
    const ChNetLink& link = links[static_cast<size_t>(position)];
    out = link.first == node ? link.second : link.first;
    return true;
}

} // namespace

RouteCalculatorCHAdapter::RouteCalculatorCHAdapter(const ChRouteNetwork& network,
                                                   const ChNodeMapper& mapper, ChQuery& query,
                                                   bool considerBannedTurns, bool onlyTotals)
    : CHAdapterBase(network, mapper, m_routeTable, considerBannedTurns), m_routeNetwork(network),
      m_query(query), m_onlyTotals(onlyTotals) {
    SetQuery(&query);
}

// Leaves the nodes of the walk in m_path, from where ItemHook copies them; the two belong
// together. A cost above kSearchBound is turned into kChInfinity, so the caller sees such a walk
// as impassable.
void RouteCalculatorCHAdapter::WalkChain(int32_t side, int32_t position, ChKxNode& node,
                                         int32_t& cost, int32_t& distance, int32_t& time,
                                         int32_t& entering) {
    WalkChainNodes(side, position, node, cost, distance, time, entering, &m_path);
    if (cost != kChInfinity && cost > kSearchBound) {
        cost = kChInfinity;
    }
}

// Starts a fresh candidate for one table entry. The values set here are shared by the paths that
// ItemHook stores until the next description begins, so this has to run before the entry's items
// are reported.
void RouteCalculatorCHAdapter::DescriptionHook(int32_t description,
                                               const ChWaypointTable::Entry& entry) {
    m_candidate = CHNodePath{};
    m_candidate.description = description;
    m_candidate.partial = entry.onSegment;
    m_candidate.segmentPosition = entry.segmentPosition;
    m_candidate.partLength = entry.partLength;
}

// Keeps one path for each graph node and side, the cheapest. With costs 70, 50 and 50 reported for
// a node, the second replaces the first and the third is dropped, as an equal cost does not
// replace.
void RouteCalculatorCHAdapter::ItemHook(const ChLinkItem& item, int32_t side) {
    auto& reached = side == kStartSide ? m_starts : m_dests;
    const auto found = reached.find(item.node);
    if (found != reached.end() && found->second.cost <= item.cost) {
        return;
    }
    CHNodePath path = m_candidate;
    // m_path must still hold the walk that led to this item; another WalkChain call in between
    // would attach the wrong nodes.
    path.nodes = m_path;
    path.cost = item.cost;
    reached[item.node] = std::move(path);
}

// Runs the phases in a fixed order, each only while result is still 0, so the first failing phase
// determines the code returned. The query's previous result is reset before anything else, even
// for a request that is then turned down because it does not have exactly two waypoints.
int32_t RouteCalculatorCHAdapter::calcRoute(const rtg::C1To1RouteRequest& request,
                                            rtg::C1To1RouteResponse& response) {
    LogText(kChannel, kLogLevel, "--> kx::RouteCalculatorCHAdapter::calcRoute()");
    try {
        if (const int32_t r = m_query.ResetResult(); r != 0) {
            return r;
        }
    } catch (const std::exception&) {
        return chcode::QueryFailed;
    }
    int32_t result = chcode::NotOneGroup;
    if (request.m_nWaypointCount == 2) {
        bool directOnSegment = false;
        m_routeTable = ChWaypointTable{};
        // The remembered walks belong to one request; entries left from an earlier one could win
        // in ItemHook with a lower cost.
        m_starts.clear();
        m_dests.clear();
        result = m_routeNetwork.BuildTable(request, m_routeTable, directOnSegment);
        if (result == 0) {
            // Must come before CollectEntries, whose direct connections are examined just below.
            SetRecordDirect(true);
            result = CollectEntries();
        }
        // The two waypoints share a segment or are joined by a walk without the graph. The query
        // is not asked then, and the caller gets QueryTooClose instead of a route.
        if (result == 0 && (directOnSegment || !DirectConnections().empty())) {
            result = rtg::routererr::QueryTooClose;
        }
        if (result == 0) {
            result = m_query.CheckQuery();
        }
        if (result == 0) {
            result = m_query.CalcRoutePath();
        }
        if (result == 0) {
            result = readResult(request, response);
        }
    }
    const std::string exit =
        "<-- kx::RouteCalculatorCHAdapter::calcRoute() with error code " + std::to_string(result);
    LogText(kChannel, kLogLevel, exit.c_str());
    return result;
}

// Takes over the query's totals: first is the length, second the time in milliseconds and status
// the cost. When status is the not-found code, the response is left as it was, without a route.
int32_t RouteCalculatorCHAdapter::readResult(const rtg::C1To1RouteRequest& request,
                                             rtg::C1To1RouteResponse& response) {
    ChResultCell triple;
    int32_t status = 0;
    if (const int32_t r = m_query.GetResult(triple, status); r != 0) {
        return r;
    }
    if (triple.status == chcode::RouteNotFound) {
        return chcode::RouteNotFound;
    }
    response.m_pRoute = std::make_unique<rtg::CEngineRoute>();
    rtg::CEngineRoute& route = *response.m_pRoute;
    route.m_nTotalLength = triple.first;
    route.m_nTotalTime = RoundedSeconds(triple.second);
    route.m_nRouteCost = triple.status;
    // The response is complete with its three totals here; node and segment arrays are left
    // unfilled.
    if (m_onlyTotals) {
        return 0;
    }
    return buildPath(request, route);
}

int32_t RouteCalculatorCHAdapter::buildPath(const rtg::C1To1RouteRequest& request,
                                            rtg::CEngineRoute& route) {
    if (m_query.GetPathLength() <= 0) {
        return chcode::PathFailed;
    }
    // The path's links read their tiles through the thread's record pool, as the searches do:
    // a tile the map data set keeps decoded is taken from there without looking it up in the
    // tile set again, and one read from the file is kept for the next. Named with the store
    // the records lie on, the scope leaves them for the router's next path or search, as a
    // search's does, so a path through tiles met before makes no record again. The few tiles
    // of the waypoints' walks are read as before: a route with its totals alone took longer
    // with the pool around them.
    std::optional<rtg::TileRecordPool::Scope> tiles;
    // The scope is optional because the network may have no pool; the path is then built without
    // one.
    if (rtg::TileRecordPool* pool = m_routeNetwork.TilePool(); pool != nullptr) {
        tiles.emplace(*pool, m_routeNetwork.TileStore());
    }
    // The network's cursors let go of the pool's records before the scope ends: a record a
    // cursor still stands on is kept, with every record of its scope, until none is held.
    struct LetTilesGo {
        const ChRouteNetwork& network;
        // Locals are destroyed in reverse order, so this object, declared after tiles, runs first
        // on every way out, early returns and exceptions included.
        ~LetTilesGo() { network.ReleaseTiles(); }
    } const letTilesGo{m_routeNetwork};
    std::vector<ChKxNode> nodes;
    std::vector<std::optional<ChWalkStep>> known;
    int32_t r = buildNodePath(nodes, &known);
    if (r == 0) {
        r = buildRouteArrays(request, nodes, route, known);
    }
    if (r == 0) {
        // The first and last graph nodes are the keys under which ItemHook stored the walks, which
        // leads back to the table description each waypoint used.
        const int32_t first = m_query.GetPathNode(0);
        const int32_t last = m_query.GetPathNode(m_query.GetPathLength() - 1);
        route.m_nRouteLinkCount = 2;
        route.m_RouteLinks.assign(2, rtg::CRouteLink{});
        const auto start = m_starts.find(first);
        const auto dest = m_dests.find(last);
        m_routeNetwork.FillRouteLink(request, 0,
                                     start != m_starts.end() ? start->second.description : 0,
                                     route.m_RouteLinks[0]);
        m_routeNetwork.FillRouteLink(request, 1,
                                     dest != m_dests.end() ? dest->second.description : 0,
                                     route.m_RouteLinks[1]);
        // The start lies on the first segment and the destination on the last, where the
        // route lister places the two waypoints (as for a route of the network search).
        if (route.NodeCount() >= 2) {
            // The last segment has the index NodeCount - 2: five nodes make segments 0 to 3, so
            // the destination gets 3. With fewer than two nodes there is no segment to point to.
            route.m_RouteLinks[0].segmentIndex = 0;
            route.m_RouteLinks[1].segmentIndex = static_cast<int32_t>(route.NodeCount()) - 2;
        }
    }
    return r;
}

// Builds the full node list of the route. out and steps run in parallel: steps[i] is the walk step
// that leaves out[i], or empty where it is not known and buildRouteArrays has to search for the
// link. Whatever adds to or inserts into one must do the same to the other, or steps would be
// paired with the wrong nodes.
int32_t RouteCalculatorCHAdapter::buildNodePath(std::vector<ChKxNode>& out,
                                                std::vector<std::optional<ChWalkStep>>* known) {
    out.clear();
    std::vector<std::optional<ChWalkStep>> unused;
    std::vector<std::optional<ChWalkStep>>& steps = known != nullptr ? *known : unused;
    steps.clear();
    const int32_t length = m_query.GetPathLength();
    if (length <= 0) {
        return chcode::PathFailed;
    }
    std::vector<uint32_t> graph;
    graph.reserve(static_cast<size_t>(length));
    for (int32_t k = 0; k < length; ++k) {
        const int32_t chNode = m_query.GetPathNode(k);
        // A negative node ends the list early. The shortened list is still converted, and the
        // length comparison after that returns PathFailed.
        if (chNode < 0) {
            break;
        }
        graph.push_back(static_cast<uint32_t>(chNode));
    }
    // The edges' walks are asked for a window of edges at a time, a window ahead of their
    // look-ups, and their index entries a window before that: the first ones while the nodes
    // are converted, so that the look-ups below mostly find both in the caches.
    const auto prefetch = [&](size_t from, bool walks) {
        if (m_edgeLinks == nullptr) {
            return;
        }
        // A window that starts past the end makes the loop empty, so callers may ask ahead without
        // checking.
        const size_t end = std::min(from + kWalkWindow, graph.size());
        for (size_t k = from; k < end; ++k) {
            walks ? m_edgeLinks->PrefetchWalks(graph[k]) : m_edgeLinks->PrefetchIndex(graph[k]);
        }
    };
    // These two calls cover the index entries of edges 0 to 127. In the loop below, k = 0 asks for
    // the walks of 64 to 127 and the index entries of 128 to 191, k = 64 for the next window of
    // each, and so on.
    prefetch(0, false);
    prefetch(kWalkWindow, false);
    // The nodes before a negative one are converted first: a failure among them is the answer.
    std::vector<ChKxNode> network;
    std::vector<int32_t> links;
    if (const int32_t r = m_mapper.ChToKxAll(graph, network, links); r != 0) {
        return r;
    }
    // As length is above 0, passing this test also means that there is at least one node, which
    // the accesses to the last node below rely on.
    if (graph.size() != static_cast<size_t>(length)) {
        return chcode::PathFailed;
    }
    const auto start = m_starts.find(m_query.GetPathNode(0));
    const auto dest = m_dests.find(m_query.GetPathNode(length - 1));
    // The stored walk ends at the graph node itself. That node is left out here because the loop
    // adds it as network[0].
    if (start != m_starts.end() && start->second.nodes.size() >= 2) {
        out.insert(out.end(), start->second.nodes.begin(), start->second.nodes.end() - 1);
    }
    steps.resize(out.size());
    // calcRoute switched recording on for the walks from the waypoints. The walks made by
    // expandEdge only retrace an edge of the finished path, so it is off for them, and calcRoute
    // switches it on again before the next collection.
    SetRecordDirect(false);
    std::vector<ChWalkStep> walk;
    prefetch(0, true);
    for (size_t k = 0; k + 1 < network.size(); ++k) {
        if (k % kWalkWindow == 0) {
            prefetch(k + kWalkWindow, true);
            prefetch(k + 2 * kWalkWindow, false);
        }
        out.push_back(network[k]);
        // Three outcomes matter. Found gives the edge's steps directly; NotMade, also used when
        // there are no stored links, has the edge walked again by expandEdge; with anything else
        // the two end nodes stay neighbours and the step between them is unknown.
        const ChEdgeLinks::Lookup lookup =
            m_edgeLinks != nullptr
                ? m_edgeLinks->Find(graph[k], network[k], network[k + 1], kSearchBound, walk)
                : ChEdgeLinks::Lookup::NotMade;
        if (lookup == ChEdgeLinks::Lookup::Found) {
            // Node k leaves by the walk's first step; each inner node by the step after the one
            // that reached it.
            steps.emplace_back(walk.front());
            // A walk of three steps adds two inner nodes and three steps in all. The end of its
            // last step is network[k + 1], which is not added here because the next round, or the
            // line after the loop, does so.
            for (size_t j = 1; j < walk.size(); ++j) {
                const ChWalkStep& reaching = walk[j - 1];
                out.push_back(reaching.along ? reaching.link.second : reaching.link.first);
                steps.emplace_back(walk[j]);
            }
            continue;
        }
        steps.emplace_back();
        if (lookup == ChEdgeLinks::Lookup::NotMade) {
            // For a node of class 2 only the link that came with its conversion is followed; -1
            // lets expandEdge try all of them.
            const bool onlyItsLink = m_mapper.GetNodeClass(network[k]) == 2;
            expandEdge(network[k], network[k + 1], onlyItsLink ? links[k] : -1, out);
            // Gives the inner nodes added by expandEdge empty steps, which keeps the two lists
            // equally long.
            steps.resize(out.size());
        }
    }
    out.push_back(network.back());
    // The destination's walk was stored from the waypoint towards the graph, so it is appended
    // backwards, skipping the graph node that was just added. A stored walk D, E, G with G as the
    // graph node adds E, then D.
    if (dest != m_dests.end() && dest->second.nodes.size() >= 2) {
        out.insert(out.end(), dest->second.nodes.rbegin() + 1, dest->second.nodes.rend());
    }
    steps.resize(out.size());
    ChKxNode far;
    // When the waypoint lies within a segment, the walk covers only part of that segment. Adding
    // the segment's other end makes it a whole node pair, which fillRoadSegment then prices by its
    // part length.
    if (start != m_starts.end() && start->second.partial &&
        FarEnd(m_network, out.front(), start->second.segmentPosition, far)) {
        out.insert(out.begin(), far);
        steps.insert(steps.begin(), std::nullopt);
    }
    if (dest != m_dests.end() && dest->second.partial &&
        FarEnd(m_network, out.back(), dest->second.segmentPosition, far)) {
        out.push_back(far);
        steps.emplace_back();
    }
    return 0;
}

// Finds the inner nodes of one graph edge by following the chain behind each link of from and
// keeping the cheapest that ends exactly at to. Only the nodes strictly between the two ends are
// appended, as the caller adds the ends itself.
void RouteCalculatorCHAdapter::expandEdge(const ChKxNode& from, const ChKxNode& to,
                                          int32_t onlyLink, std::vector<ChKxNode>& out) {
    std::vector<ChNetLink> links;
    m_network.Links(from, links);
    // One above the bound, so a walk that costs exactly kSearchBound is still accepted.
    int64_t best = int64_t{kSearchBound} + 1;
    std::vector<ChKxNode> bestPath;
    std::vector<ChKxNode> walk;
    for (size_t i = 0; i < links.size(); ++i) {
        if (onlyLink >= 0 && static_cast<size_t>(onlyLink) != i) {
            continue;
        }
        walk.clear();
        ChKxNode node = from;
        int32_t cost = 0;
        int32_t distance = 0;
        int32_t time = 0;
        int32_t entering = -1;
        WalkChainNodes(kStartSide, static_cast<int32_t>(i), node, cost, distance, time, entering,
                       &walk);
        // WalkChainNodes moves node along the chain, so it now holds the place where the walk
        // ended. On equal cost the earlier link stays.
        if (cost != kChInfinity && node == to && cost < best) {
            best = cost;
            bestPath = walk;
        }
    }
    // A best path A, x, y, B appends x and y. A path of two nodes has nothing between its ends,
    // and an empty one, when no walk reached to, leaves the end nodes as direct neighbours.
    if (bestPath.size() > 2) {
        out.insert(out.end(), bestPath.begin() + 1, bestPath.end() - 1);
    }
}

// Fills the node ids and one segment for each pair of neighbours, so n nodes give n - 1 segments.
// The link comes from the known step if there is one for the pair and from a search over the
// node's links otherwise. The first segment that cannot be filled ends the work with its code.
int32_t RouteCalculatorCHAdapter::buildRouteArrays(
    const rtg::C1To1RouteRequest& request, const std::vector<ChKxNode>& nodes,
    rtg::CEngineRoute& route, const std::vector<std::optional<ChWalkStep>>& known) {
    const size_t n = nodes.size();
    const bool geo = request.m_bGeoNodeIDsWanted;
    route.SetNodeCount(static_cast<uint32_t>(n), true, geo);
    std::vector<ChNetLink> links;
    for (size_t i = 0; i + 1 < n; ++i) {
        route.m_pNodeIDs[i] = ElementId(nodes[i]);
        route.m_pNodeIDs[i + 1] = ElementId(nodes[i + 1]);
        if (geo) {
            route.m_pGeoNodeIDs[i] = m_routeNetwork.GeoNodeId(nodes[i]);
        }
        const ChNetLink* road = nullptr;
        ChLinkPrice roadPrice;
        std::optional<uint8_t> speed;
        // One above infinity lets even a link priced kChInfinity be chosen as the road. A usable
        // connection can still undercut it; if none does, fillRoadSegment reports the failure.
        int64_t cheapest = int64_t{kChInfinity} + 1;
        bool mayConnect = true;
        const ChWalkStep* step = i < known.size() && known[i] ? &*known[i] : nullptr;
        // The step counts only if its link, read in the direction travelled, joins exactly these
        // two nodes; otherwise the search below decides.
        if (step != nullptr && (step->along ? step->link.first : step->link.second) == nodes[i] &&
            (step->along ? step->link.second : step->link.first) == nodes[i + 1]) {
            // The link the looked-up walk took.
            road = &step->link;
            roadPrice = m_routeNetwork.PriceAndSpeed(*road, road->first == nodes[i], speed);
            cheapest = roadPrice.cost;
            // The step already tells whether the node it leaves has connections, which spares the
            // look-up where there are none.
            mayConnect = step->leftHasConnections;
        } else {
            // The cheapest road link from node i to node i + 1 in the driving direction.
            m_network.Links(nodes[i], links);
            for (const ChNetLink& link : links) {
                const bool along = link.first == nodes[i];
                const ChKxNode& other = along ? link.second : link.first;
                if (other == nodes[i + 1]) {
                    const ChLinkPrice price = m_routeNetwork.Price(link, along);
                    if (price.cost < cheapest) {
                        cheapest = price.cost;
                        roadPrice = price;
                        // Points into links, which the next round refills, so road must not be
                        // used beyond this round.
                        road = &link;
                    }
                }
            }
        }
        // A connection between the same two nodes that costs less than the road is taken.
        ChTeleporter connection;
        // Without a road the test is skipped, since fillTeleporterSegment looks the connection up
        // itself. On equal cost the road stays.
        if (road != nullptr && mayConnect &&
            m_routeNetwork.FindTeleporter(nodes[i], nodes[i + 1], connection) &&
            connection.usable && connection.cost < cheapest) {
            road = nullptr;
        }
        rtg::CRouteSegment& segment = route.m_pSegments[i];
        const int32_t r =
            road != nullptr ? fillRoadSegment(*road, roadPrice, speed, nodes[i], i, n - 2, segment)
                            : fillTeleporterSegment(nodes[i], nodes[i + 1], segment);
        // Both partial flags are set or cleared explicitly, because the fill methods leave them
        // alone. A route with a single segment has i == 0 and i == n - 2 together and gets both.
        if (i == 0) {
            segment.flags |= rtg::segmentflag::PartialStart;
        } else {
            segment.flags &= static_cast<uint8_t>(~rtg::segmentflag::PartialStart);
        }
        if (i == n - 2) {
            segment.flags |= rtg::segmentflag::PartialDestination;
        } else {
            segment.flags &= static_cast<uint8_t>(~rtg::segmentflag::PartialDestination);
        }
        if (r != 0) {
            return r;
        }
    }
    if (n > 0) {
        // The loop already wrote this id if there are two nodes or more, but not for a single
        // node. The last geo id is written only here.
        route.m_pNodeIDs[n - 1] = ElementId(nodes[n - 1]);
        if (geo) {
            route.m_pGeoNodeIDs[n - 1] = m_routeNetwork.GeoNodeId(nodes[n - 1]);
        }
    }
    return 0;
}

// Fills a segment from a road link. whole is the price of the full link and is used unless the
// segment is the first or last one and its waypoint lies within it; then the stored part length is
// priced instead.
int32_t RouteCalculatorCHAdapter::fillRoadSegment(const ChNetLink& link, const ChLinkPrice& whole,
                                                  std::optional<uint8_t> speed,
                                                  const ChKxNode& from, size_t i, size_t last,
                                                  rtg::CRouteSegment& segment) const {
    const bool along = link.first == from;
    segment.id = ElementId(link.id);
    segment.flags &= static_cast<uint8_t>(
        ~(rtg::segmentflag::Along | rtg::segmentflag::Ferry | rtg::segmentflag::Teleporter));
    if (along) {
        segment.flags |= rtg::segmentflag::Along;
    }
    ChLinkPrice price;
    const CHNodePath* partial = nullptr;
    if (i == 0) {
        const auto start = m_starts.find(m_query.GetPathNode(0));
        if (start != m_starts.end() && start->second.partial) {
            partial = &start->second;
        }
    }
    // The start has precedence: on a route of one segment with both waypoints inside it, only the
    // start's part length is used.
    if (partial == nullptr && i == last) {
        const auto dest = m_dests.find(m_query.GetPathNode(m_query.GetPathLength() - 1));
        if (dest != m_dests.end() && dest->second.partial) {
            partial = &dest->second;
        }
    }
    price = partial != nullptr ? m_routeNetwork.PricePart(link, along, partial->partLength) : whole;
    // The length field has 16 bits, so 70000 is stored as 65535 instead of wrapping round to 4464.
    segment.length = static_cast<uint16_t>(std::clamp(price.length, 0, 65535));
    segment.time = RoundedSeconds(price.time);
    segment.cost = price.cost;
    if (price.cost == kChInfinity) {
        return chcode::PathFailed;
    }
    // A speed obtained together with the price of a looked-up step is reused; a link found by the
    // search has none yet.
    segment.speed = speed ? *speed : m_routeNetwork.SpeedOf(link);
    segment.dynamicSpeed = segment.speed;
    return 0;
}

// Fills a segment from the connection between two nodes. A connection that is not charged counts
// as a bare jump with no time, no length and a cost of 1; a charged one is entered as a ferry with
// its own values.
int32_t RouteCalculatorCHAdapter::fillTeleporterSegment(const ChKxNode& from, const ChKxNode& to,
                                                        rtg::CRouteSegment& segment) const {
    ChTeleporter teleporter;
    if (!m_routeNetwork.FindTeleporter(from, to, teleporter)) {
        return chcode::PathFailed;
    }
    segment.id = teleporter.id;
    // The top two bits are cleared as well, so that no connection type from earlier contents mixes
    // with the one set further down.
    segment.flags &= static_cast<uint8_t>(~(rtg::segmentflag::Along | rtg::segmentflag::Ferry |
                                            rtg::segmentflag::Teleporter | 0xC0U));
    if (!teleporter.charged) {
        segment.flags |= rtg::segmentflag::Teleporter;
        segment.time = 0;
        segment.length = 0;
        segment.cost = 1;
        return 0;
    }
    segment.flags |= rtg::segmentflag::Ferry;
    segment.flags |=
        static_cast<uint8_t>((teleporter.typeBits & 3U) << rtg::segmentflag::ConnectionTypeShift);
    segment.length = static_cast<uint16_t>(std::clamp(teleporter.length, 0, 65535));
    // Taken as it stands, without the conversion from milliseconds that road segments go through.
    segment.time = teleporter.time;
    segment.cost = teleporter.cost;
    // The fields are filled even for an unusable connection, but the code returned makes
    // buildRouteArrays stop there.
    return teleporter.usable ? 0 : chcode::PathFailed;
}

} // namespace kx
