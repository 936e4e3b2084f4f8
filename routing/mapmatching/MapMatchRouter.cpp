/*
 * Walks the road network outwards from a set of start positions and gathers the links the vehicle
 * may have reached. Crawl looks up each start, records the start link itself where the window
 * touches it and hands over to Expand, which recurses node by node on one shared route that it
 * extends and restores. Record keeps copies of that route for links near the requested position;
 * Crawl then cuts them down to one route per link and start and merges them in key order. Expand,
 * Record and DistanceToPosition read m_pRequest, which is set just while Crawl runs. BuildGroups
 * works on the finished response alone.
 */
#include "routing/mapmatching/MapMatchRouter.h"

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgMapData.h"
#include "routing/mapmatching/MapMatchLinker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mapmatch {

namespace {

// The tile of a node's link reference: the node's tile moved back by the reference's step.
uint32_t StepBack(uint32_t tile, uint8_t code) {
    // A tile number holds the column in its upper 16 bits and the row below, so code 2 turns
    // 0x00050007 into 0x00040006.
    constexpr uint32_t kColumn = 0x10000;
    switch (code) {
    case 1:
        return tile - kColumn;
    case 2:
        return tile - kColumn - 1;
    case 3:
        return tile - 1;
    default:
        return tile;
    }
}

// Compares place, offset.n and level instead of tile and index, so two nodes at the same
// coordinates but on different levels stay distinct.
bool SameNode(const UniqueGeoID& a, const UniqueGeoID& b) {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    a.GetXY(ax, ay);
    b.GetXY(bx, by);
    return ax == bx && ay == by && a.offset.n == b.offset.n && a.level == b.level;
}

// Whether b may follow a in a chain: the same attributes, and not a's own road driven back
// (the two directions of one link stay apart, each a candidate of its own).
bool Continues(const CrawlingCandidate& a, const CrawlingCandidate& b) {
    // The reversed flag is left out on purpose of this test, so a link and its opposite direction
    // count as the same road.
    const bool sameRoad =
        a.key.country == b.key.country && a.key.tile == b.key.tile && a.key.index == b.key.index;
    return !sameRoad && a.networkClass == b.networkClass && a.formOfWay == b.formOfWay &&
           a.linkFlag == b.linkFlag;
}

// How far MovD lies outside the route's window portion of its last link.
int32_t Deviation(const CrawlingPath& route, int32_t movD) {
    // With realDistance 100 and a portion from 20 to 60 the window covers 120 to 160: a movD of
    // 110 deviates by 10, 175 by 15 and 130 by 0.
    if (movD < route.realDistance + route.portionStart) {
        return route.realDistance + route.portionStart - movD;
    }
    if (movD > route.realDistance + route.portionEnd) {
        return movD - route.realDistance - route.portionEnd;
    }
    return 0;
}

} // namespace

CrawlWindow ComputeWindow(double movedDistance, const MapMatcherConfig& config) {
    CrawlWindow window;
    window.movD = static_cast<int32_t>(std::trunc(movedDistance + 0.5));
    // The setting is a percentage: with 50 and 120.4 moved, 6020 / 100 gives a margin of 60 and a
    // window from 60 to 180.
    int32_t margin = static_cast<int32_t>(
                         std::trunc(config.m_nRelNormAdditionalMovingDistance * movedDistance)) /
                     100;
    margin = std::min<int32_t>(margin, config.m_nMaxAdditionalMovingDistance);
    // The minimum is applied last and so wins over the maximum. It can exceed a short move, which
    // is why the lower bound below is then set to 0.
    margin = std::max<int32_t>(margin, config.m_nMinAdditionalMovingDistance);
    window.minCrD = margin >= movedDistance ? 0 : window.movD - margin;
    window.maxCrD = window.movD + margin;
    // Once the cap takes effect the lower bound drops to 0 as well, so it cannot end up above the
    // upper one; movD keeps its uncapped value.
    if (window.maxCrD > config.m_nMaxAbsCrawlingDistance) {
        window.minCrD = 0;
        window.maxCrD = config.m_nMaxAbsCrawlingDistance;
    }
    return window;
}

bool IsSpecialFormOfWay(uint8_t formOfWay) {
    return formOfWay == 2 || formOfWay == 4 || formOfWay == 6 || formOfWay == 7;
}

LinkKey KeyOf(const DirectedLink& link) {
    return {link.tile->countryCode, link.tile->tile, link.link, link.reversed};
}

PathLink PathLinkOf(const DirectedLink& link) {
    PathLink out;
    out.key = KeyOf(link);
    out.from = link.FromKey();
    out.to = link.ToKey();
    out.networkClass = link.Data().networkClass;
    out.length = link.Data().length;
    return out;
}

double MapMatchRouter::DistanceToPosition(const DirectedLink& link) {
    const std::vector<qorlib::CPointI>& shape = link.Data().shape;
    return DistanceToPolyline({m_pRequest->x, m_pRequest->y}, shape.data(),
                              static_cast<uint32_t>(shape.size()), nullptr, nullptr, MercatorScale,
                              false) *
           kUnitMetres;
}

void MapMatchRouter::Record(const DirectedLink& link, const CrawlingPath& route,
                            std::vector<Reached>& reached) {
    // A link that is too far away is just not recorded; Expand still crawls on beyond it, since a
    // later link may come near the position again.
    if (DistanceToPosition(link) <= m_pRequest->maxLinkingDistance) {
        reached.push_back({KeyOf(link), link, route});
    }
}

void MapMatchRouter::Expand(const NodeRef& node, const NetTile* arrivedTile, uint16_t arrivedLink,
                            CrawlingPath& route, std::vector<Reached>& reached) {
    if (node.index == 4095) {
        return;
    }
    const NetTile& nodeTile = m_network.Tile(node.countryIndex, node.tile);
    if (node.index >= nodeTile.nodes.size()) {
        return;
    }
    // Decoded tiles stay where they are while the cache grows.
    const NetNodeData& at = nodeTile.nodes[node.index];
    const CrawlWindow& window = m_pRequest->window;
    // The position of the arriving link in the node's list, for the banned turns.
    int32_t arrival = -1;
    // Indexed like the node's reference list, with a null tile for skipped entries, because the
    // banned turns name links by their place in that list.
    std::vector<DirectedLink> leaving(at.references.size());
    for (size_t k = 0; k < at.references.size(); ++k) {
        const uint16_t reference = at.references[k];
        if (IsEmptyReference(reference)) {
            continue;
        }
        // The top two bits select the tile and the lower 14 the link: 0x8005 means code 2, link 5.
        const auto code = static_cast<uint8_t>(reference >> 14);
        const auto index = static_cast<uint16_t>(reference & 0x3FFF);
        const NetTile& linkTile = m_network.Tile(node.countryIndex, StepBack(node.tile, code));
        if (index >= linkTile.links.size() || !linkTile.valid[index]) {
            continue;
        }
        const NetLinkData& data = linkTile.links[index];
        // Comparing addresses identifies the tile because decoded tiles do not move. The arriving
        // link is not offered again, so the route does not turn round at the node.
        if (&linkTile == arrivedTile && index == arrivedLink) {
            arrival = static_cast<int32_t>(k);
            continue;
        }
        if (data.nodeA == node) {
            leaving[k] = {&linkTile, index, false};
        } else if (data.nodeB == node) {
            leaving[k] = {&linkTile, index, true};
        }
    }
    // A second pass is needed because the arriving link may stand behind a leaving one in the
    // list, and its place must be known before bans are checked. If it was not found, no ban
    // applies.
    for (size_t k = 0; k < leaving.size(); ++k) {
        const DirectedLink& link = leaving[k];
        if (link.tile == nullptr) {
            continue;
        }
        if (m_config.m_bUseBannedTurnInfo && arrival >= 0 &&
            std::any_of(at.bannedTurns.begin(), at.bannedTurns.end(), [&](const auto& turn) {
                return turn.first == arrival && turn.second == k;
            })) {
            continue;
        }
        const NetLinkData& data = link.Data();
        if (MapMatchNetwork::IsClosed(data, link.reversed, m_config.m_eVehicleType,
                                      m_config.m_bUseBlockingInfo)) {
            continue;
        }
        ++m_visited;
        // Counting at least 1 makes crawlDistance grow with every step, so the recursion ends at
        // maxCrD even on a ring of zero-length links. realDistance still adds up the true lengths.
        const int32_t crawlLength =
            IsSpecialFormOfWay(data.formOfWay) || data.length == 0 ? 1 : data.length;
        route.links.push_back(PathLinkOf(link));
        if (route.crawlDistance + crawlLength >= window.minCrD) {
            CrawlingPath recorded = route;
            // The portion is measured from the start of this link. With a window from 60 to 180,
            // 50 covered so far and a link of 100, it runs from 10 to 100.
            recorded.portionStart = std::max(window.minCrD - route.crawlDistance, 0);
            recorded.portionEnd =
                std::min<int32_t>(window.maxCrD - route.realDistance, data.length);
            Record(link, recorded, reached);
        }
        if (route.crawlDistance + crawlLength < window.maxCrD) {
            // The route is shared by all branches, so both distances are taken back after the
            // recursion and the link is popped; otherwise the next sibling would start with this
            // branch's distance.
            route.crawlDistance += crawlLength;
            route.realDistance += data.length;
            Expand(link.ToNode(), link.tile, link.link, route, reached);
            route.crawlDistance -= crawlLength;
            route.realDistance -= data.length;
        }
        route.links.pop_back();
    }
}

int32_t MapMatchRouter::Crawl(const CrawlingRequest& request, CrawlingResponse& response) {
    m_pRequest = &request;
    const CrawlWindow& window = request.window;
    std::vector<Reached> all;
    for (const MapMatchPosition& start : request.starts) {
        const DirectedLink link =
            m_network.Find(start.key.country, start.key.tile, start.key.index, start.key.reversed);
        if (link.tile == nullptr) {
            continue;
        }
        const NetLinkData& data = link.Data();
        // The offset is rounded and may lie past the link's end: length 87 and offset 88 give 0,
        // not -1.
        const int32_t remaining = std::max(data.length - start.offset, 0);
        const int32_t crawlRemaining = IsSpecialFormOfWay(data.formOfWay) ? 0 : remaining;
        std::vector<Reached> reached;
        CrawlingPath route;
        route.links.push_back(PathLinkOf(link));
        if (window.minCrD <= crawlRemaining) {
            CrawlingPath own = route;
            own.crawlDistance = crawlRemaining;
            // The distance to the link's beginning is negative because the start lies offset
            // metres into it. Adding portionStart then gives exactly minCrD, the form Deviation
            // expects.
            own.realDistance = -start.offset;
            own.portionStart = start.offset + window.minCrD;
            own.portionEnd = start.offset + std::min(window.maxCrD, remaining);
            Record(link, own, reached);
        }
        if (crawlRemaining < window.maxCrD) {
            route.crawlDistance = crawlRemaining;
            route.realDistance = remaining;
            Expand(link.ToNode(), link.tile, link.link, route, reached);
        }
        // Of several routes to one link the one whose window portion lies closest to MovD.
        std::stable_sort(reached.begin(), reached.end(),
                         [](const Reached& a, const Reached& b) { return a.key < b.key; });
        // Equal keys are neighbours after the sort. The strict comparison keeps the route found
        // first when two deviate equally.
        for (size_t i = 0; i < reached.size();) {
            size_t best = i;
            size_t j = i + 1;
            for (; j < reached.size() && reached[j].key == reached[i].key; ++j) {
                if (Deviation(reached[j].route, window.movD) <
                    Deviation(reached[best].route, window.movD)) {
                    best = j;
                }
            }
            all.push_back(std::move(reached[best]));
            i = j;
        }
    }
    // The sort is stable, so the routes of one link keep the order of the starts they came from.
    std::stable_sort(all.begin(), all.end(),
                     [](const Reached& a, const Reached& b) { return a.key < b.key; });
    for (Reached& entry : all) {
        if (response.empty() || !(response.back().key == entry.key)) {
            CrawlingCandidate candidate;
            candidate.link = entry.link;
            candidate.key = entry.key;
            candidate.networkClass = entry.link.Data().networkClass;
            candidate.formOfWay = entry.link.Data().formOfWay;
            candidate.linkFlag = entry.link.Data().linkFlag;
            response.push_back(std::move(candidate));
        }
        response.back().routes.push_back(std::move(entry.route));
    }
    m_pRequest = nullptr;
    return 0;
}

std::vector<CandidateGroup> BuildGroups(const CrawlingResponse& response) {
    const size_t n = response.size();
    std::vector<bool> assigned(n, false);
    std::vector<CandidateGroup> groups;
    const auto from = [&](size_t i) { return response[i].link.FromKey(); };
    const auto to = [&](size_t i) { return response[i].link.ToKey(); };
    for (size_t seed = 0; seed < n; ++seed) {
        if (assigned[seed]) {
            continue;
        }
        // Marked before the chain grows, so that a link starting at its own end node is not
        // counted as its own successor. Each link thus lands in exactly one group.
        assigned[seed] = true;
        CandidateGroup group{seed};
        // Forwards from the last link.
        for (;;) {
            const size_t last = group.back();
            size_t next = n;
            int32_t starting = 0;
            bool otherEnds = false;
            for (size_t i = 0; i < n; ++i) {
                // Assigned links count here too, unlike in the test below: another arrival at the
                // node ends the chain even if it already belongs to a different group.
                if (i != last && SameNode(to(i), to(last))) {
                    otherEnds = true;
                }
                if (!assigned[i] && SameNode(from(i), to(last))) {
                    ++starting;
                    next = i;
                }
            }
            // The count is tested first because next is still n, past the end of the response,
            // when nothing starts at the node.
            if (starting != 1 || otherEnds || !Continues(response[last], response[next])) {
                break;
            }
            assigned[next] = true;
            group.push_back(next);
        }
        // Backwards from the first link.
        for (;;) {
            const size_t first = group.front();
            size_t previous = n;
            int32_t ending = 0;
            bool otherStarts = false;
            for (size_t i = 0; i < n; ++i) {
                if (i != first && SameNode(from(i), from(first))) {
                    otherStarts = true;
                }
                if (!assigned[i] && SameNode(to(i), from(first))) {
                    ++ending;
                    previous = i;
                }
            }
            if (ending != 1 || otherStarts || !Continues(response[previous], response[first])) {
                break;
            }
            assigned[previous] = true;
            // Inserting at the front keeps the group in travel order.
            group.insert(group.begin(), previous);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace mapmatch
