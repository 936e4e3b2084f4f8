#pragma once
// Reachable objects: which of a list of linked objects can be reached within one horizon of
// travel time or distance from a set of starts (linked locations, network nodes, optionally
// forming a path, and the nodes of a calculated route), and at what distance, time and cost.
// The starts are gathered into one corridor, one crawl runs from all of them at once, and
// every object is looked up in the crawl's reached nodes and segments.
//
// Results of CalcReachableObjects: 0; -3201 no memory for the start set; -3249 no start
// description; the crawl's codes; -3233 "No calcfield found." for an object whose reached node
// has no field (later objects are still evaluated); -3001 an exception escaped. The router's
// weights and one-to-many settings are as before afterwards; its isochrone state keeps the
// run's horizon and type with start-point levelling off.

#include "kernel/network/LinkerTypes.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/search/Crawl.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchStart.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

class CRouterImpl;

class CReachableObjectsRequest {
public:
    std::vector<CLinkDesc> m_StartLinks;
    std::vector<CUniqueID> m_StartNodes;
    bool m_bNodesFormPath = false;
    const CEngineRoute* m_pStartRoute = nullptr; // borrowed
    std::vector<CLinkDesc> m_Objects;
    int32_t m_nDirection = 0; // 0 objects reached from the starts, 1 starts reached from them
    int32_t m_nType = 0;      // 0 time (seconds), 1 distance (metres)
    int32_t m_nHorizon = 0;
};

// One entry per object in request order; distance and time -1 for an object not reached, whose
// cost is -1 and origin empty too.
class CReachableObjectsResponse {
public:
    void Clear() {
        m_nCount = 0;
        m_Distance.clear();
        m_Time.clear();
        m_Cost.clear();
        m_Chosen.clear();
        m_Origin.clear();
    }

    uint32_t m_nCount = 0;
    std::vector<int32_t> m_Distance; // metres
    std::vector<int32_t> m_Time;     // seconds
    std::vector<int32_t> m_Cost;
    std::vector<int32_t> m_Chosen; // the standard description that gave the result
    std::vector<CUniqueID> m_Origin;
};

// Continuation of a path at a start: the start's node and the segment it was entered by
// ({country code, tile, link index}). The crawl seeds such a start as entered by that segment,
// so turn bans and the U-turn rule hold there as on the path itself.
using LinkRestriction = Continuation;

// The start set of one crawl.
class RouteCorridor {
public:
    // The crawls price from prices (borrowed; it must outlive the runs), the router's own when
    // null; the run prepares the set's dynamic layer.
    explicit RouteCorridor(CRouterImpl& router, PriceSet* prices = nullptr);

    // Creates the description and restriction arrays once; 0 or -3201.
    int32_t Reserve(uint32_t n);
    // Reserves the total and adds the start links, nodes and route in that order.
    int32_t Collect(const CReachableObjectsRequest& request);
    int32_t AddLinkDescs(const std::vector<CLinkDesc>& links);
    int32_t AddNodes(const std::vector<CUniqueID>& nodes, bool path);
    int32_t AddRoute(const CEngineRoute& route, int64_t lengthLimit);
    // The segment leading from node a to node b, or false when a has no link ending at b.
    static bool FindConnection(const SearchContext& context, const CUniqueID& a, const CUniqueID& b,
                               CUniqueID& segment);
    // One crawl from the whole set: 0, -3249 without descriptions, or the crawl's code.
    int32_t Run(int32_t direction, int32_t type, int32_t horizon);

    const CLinkDesc& Starts() const { return m_cLinkDesc; }
    const std::vector<LinkRestriction>& Restrictions() const { return m_Restrictions; }
    // Records the crawl into data (borrowed; it must outlive the runs) instead of maps of the
    // corridor's own, so several corridors collect into one map.
    void UseData(IsochroneCorridorData* data) { m_pExternal = data; }
    const IsochroneCorridorData* Data() const {
        return m_pExternal != nullptr ? m_pExternal : m_pData.get();
    }
    IsochroneCorridorData* Data() { return m_pExternal != nullptr ? m_pExternal : m_pData.get(); }
    int32_t Direction() const { return m_nDirection; }

private:
    void AddNode(const CUniqueID& node, const LinkRestriction* restriction);

    CRouterImpl& m_Router;
    PriceSet* m_pPrices = nullptr;
    int32_t m_nDirection = 0;
    CLinkDesc m_cLinkDesc;
    uint32_t m_nReserved = 0;
    uint32_t m_nFilled = 0;
    std::vector<LinkRestriction> m_Restrictions;
    std::unique_ptr<IsochroneCorridorData> m_pData;
    IsochroneCorridorData* m_pExternal = nullptr;
};

// A description of a location exactly at a node (kind main node, one node entry).
CStandardLinkDesc MakeNodeLinkDesc(const CUniqueID& node);

int32_t ExtractReachableObjects(CRouterImpl& router, RouteCorridor& corridor,
                                const CReachableObjectsRequest& request,
                                CReachableObjectsResponse& response);

int32_t CalcReachableObjects(CRouterImpl& router, const CReachableObjectsRequest& request,
                             CReachableObjectsResponse& response);

} // namespace rtg
