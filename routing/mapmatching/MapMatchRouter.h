#pragma once
// The map matcher's network crawl: from the candidates of the previous position, depth first
// along the directed links within a distance window around the distance the vehicle moved;
// every link reached inside the window and near enough to the new position is kept with the
// route that reached it, and the reached links are joined into chains (groups).
//
// The configuration is the caller's object (read for m_eVehicleType, m_bUseBlockingInfo and
// m_bUseBannedTurnInfo at every use) and, like the network, must outlive the router. One
// thread.

#include "routing/mapmatching/MapMatchNetwork.h"
#include "routing/mapmatching/MapMatcherConfig.h"
#include "routing/mapmatching/MapMatcherTypes.h"

#include <cstdint>
#include <vector>

namespace mapmatch {

// The crawl window of a moved distance: MovD rounded, MinCrD and MaxCrD in metres.
struct CrawlWindow {
    int32_t movD = 0;
    int32_t minCrD = 0;
    int32_t maxCrD = 0;
};

CrawlWindow ComputeWindow(double movedDistance, const MapMatcherConfig& config);

// Forms of way whose links count with length 1 in the crawl.
bool IsSpecialFormOfWay(uint8_t formOfWay);

struct MapMatchPosition {
    LinkKey key;
    double x = 0.0; // map units
    double y = 0.0;
    int32_t offset = 0; // distance along the link, rounded
    int32_t cumulativeDistance = 0;
};

struct CrawlingRequest {
    std::vector<MapMatchPosition> starts;
    double x = 0.0; // the new position, map units
    double y = 0.0;
    CrawlWindow window;
    double maxLinkingDistance = 0.0;
};

struct CrawlingCandidate {
    DirectedLink link;
    LinkKey key;
    uint8_t networkClass = 0;
    uint8_t formOfWay = 0;
    uint8_t linkFlag = 0;
    std::vector<CrawlingPath> routes; // at most one per start point
};

// The reached links, each once, in key order.
using CrawlingResponse = std::vector<CrawlingCandidate>;
// A chain of reached links (indexes into the response) in travel order.
using CandidateGroup = std::vector<size_t>;

// The key of a directed link.
LinkKey KeyOf(const DirectedLink& link);
PathLink PathLinkOf(const DirectedLink& link);

class MapMatchRouter {
public:
    MapMatchRouter(MapMatchNetwork& network, const MapMatcherConfig& config)
        : m_network(network), m_config(config) {}

    // Fills the response; 0.
    int32_t Crawl(const CrawlingRequest& request, CrawlingResponse& response);
    // The links visited by the last crawls (for benchmarks).
    size_t VisitedLinks() const { return m_visited; }

private:
    struct Reached {
        LinkKey key;
        DirectedLink link;
        CrawlingPath route;
    };
    void Expand(const NodeRef& node, const NetTile* arrivedTile, uint16_t arrivedLink,
                CrawlingPath& route, std::vector<Reached>& reached);
    void Record(const DirectedLink& link, const CrawlingPath& route, std::vector<Reached>& reached);
    double DistanceToPosition(const DirectedLink& link);

    MapMatchNetwork& m_network;
    const MapMatcherConfig& m_config; // borrowed
    const CrawlingRequest* m_pRequest = nullptr;
    size_t m_visited = 0;
};

// Joins the reached links into chains: a link continues a chain when it is the only
// unassigned link starting at the chain's end node, no other reached link ends there, and it
// has the same network class, form of way and link flag; likewise backwards.
std::vector<CandidateGroup> BuildGroups(const CrawlingResponse& response);

} // namespace mapmatch
