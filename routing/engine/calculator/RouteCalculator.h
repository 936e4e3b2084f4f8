#pragma once
// RouteCalculator: the route calculation of a request with two or more linked waypoints. It
// checks the waypoint types, resolves the waypoints' node positions to network nodes, runs
// the legs one by one through the router's one-to-one search (from the last to the first
// when the destination time is given with dynamic routing), carries vias into the next leg
// (the side constraint of a via on a segment, the cut of a fuzzy via, the node of a
// node-linked via), joins the legs (LegAssembler) and reports the router's constraint
// violations with the route.
//
// calc returns 0 or an engine code, logged on channel "Router" where it arises: -3249 "Not
// enough stations.", -3251 "Invalid waypoint types.", -3204 "Invalid node coordinate.",
// -3296/-3297 service records with dynamic travel times or a destination time (nothing
// logged), -3298 a complete route that uses blocked links, -3001 an exception, -3201 no
// memory, and the codes of the router, the leg search and the assembler. However calc ends,
// the router's parameters are what they were and it holds no progress information, no
// street-name filter and no violations.
//
// The calculator lives for one call on the routing worker thread; the host, the request and
// the response must outlive it.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/ProgressInfo.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/search/SearchStart.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtg::routererr {
inline constexpr int32_t UnexpectedException = -3001;
inline constexpr int32_t NotEnoughStations = -3249;
inline constexpr int32_t InvalidWaypointTypes = -3251;
inline constexpr int32_t ServiceWithDynamicTimes = -3296;
inline constexpr int32_t ServiceWithDestinationTime = -3297;
inline constexpr int32_t RouteWithViolations = -3298;
} // namespace rtg::routererr

namespace rtg {

// The preferred street names of a calculation: the text's "/"-separated tokens, trimmed,
// empty ones dropped. Active when at least one token remains.
class StreetNameFilter {
public:
    // Loads the text; when a token results, rewrites text as the tokens joined by "/".
    void setText(std::string& text);
    bool active() const { return m_bActive; }
    const std::vector<std::string>& tokens() const { return m_Tokens; }
    const std::string& text() const { return m_Text; }

private:
    std::string m_Text;
    std::vector<std::string> m_Tokens;
    bool m_bActive = false;
};

// A segment or node a waypoint is linked to, as the dynamic layer's parameters take it:
// the 6-byte id (country code and tile) with its 16-bit index. Shared between the list of a
// leg and the holder that keeps them.
class WaypointLinkElement {
public:
    WaypointLinkElement(uint16_t code, uint32_t tile, uint16_t index)
        : m_nCode(code), m_nTile(tile), m_nIndex(index) {}
    WaypointLinkElement(const WaypointLinkElement&) = delete;
    WaypointLinkElement& operator=(const WaypointLinkElement&) = delete;
    virtual ~WaypointLinkElement() = default;
    virtual bool IsSegment() const = 0;
    uint16_t Code() const { return m_nCode; }
    uint32_t Tile() const { return m_nTile; }
    uint16_t Index() const { return m_nIndex; }

private:
    uint16_t m_nCode;
    uint32_t m_nTile;
    uint16_t m_nIndex;
};

class WaypointSegmentElement final : public WaypointLinkElement {
public:
    using WaypointLinkElement::WaypointLinkElement;
    bool IsSegment() const override { return true; }
};

class WaypointNodeElement final : public WaypointLinkElement {
public:
    using WaypointLinkElement::WaypointLinkElement;
    bool IsSegment() const override { return false; }
};

using WaypointLinkElements = std::vector<std::shared_ptr<const WaypointLinkElement>>;

// Appends one element per linked segment (a link description of segment type with its
// element) and one per node of every other link description, for every waypoint.
void collectWaypointLinkElements(const C1To1RouteRequest& request, WaypointLinkElements& out);

// The router's dynamic-layer parameters as far as the waypoints are concerned: the link
// elements of the current leg, and a process-wide generation that every hand-over raises so
// that a layer can tell a new set from the one it saw. Thread safe for the generation only.
class DynamicLayerWaypoints {
public:
    void SetElements(const WaypointLinkElements& elements);
    const WaypointLinkElements& Elements() const { return m_Elements; }
    uint64_t Generation() const { return m_nGeneration; }
    static uint64_t CurrentGeneration() { return s_Generation.load(); }

private:
    static std::atomic<uint64_t> s_Generation;
    WaypointLinkElements m_Elements;
    uint64_t m_nGeneration = 0;
};

// What the calculator needs of the router.
class RouteCalculatorHost {
public:
    using LegParameterCallback = std::function<void(int32_t leg, RouterParameter* parameters)>;

    virtual ~RouteCalculatorHost() = default;
    // The parameters the legs are priced with.
    virtual RouterParameter Parameters() const = 0;
    // Prices the later legs of the calculation with the parameters (a leg callback's).
    virtual int32_t SetParameters(const RouterParameter& parameters) = 0;
    virtual int32_t CheckDynamicTravelTimeSteps() const = 0;
    virtual void TakeCountryData() = 0;
    virtual void ReleaseCountryData() = 0;
    virtual void PrepareTimeModel() = 0;
    virtual void PrepareDynamicLayer() = 0;
    // The 16-bit index of the node at the geographic position; false when there is none.
    virtual bool NodeIndex(const UniqueGeoID& node, uint16_t& index) = 0;
    virtual int32_t CalcLegRoute(const Continuation& startSide, const CLinkDesc& start,
                                 const Continuation& destinationSide, const CLinkDesc& destination,
                                 CEngineRoute& leg) = 0;
    // The node of the route segment met first (backward false: its end, true: its start).
    virtual bool NextNode(const CRouteSegment& segment, bool backward, CUniqueID& node) = 0;
    virtual void ResetCalcFields() = 0;
    // Released and taken again between legs.
    virtual void RefreshTiles() {
        ReleaseCountryData();
        TakeCountryData();
    }
    virtual std::vector<RouteConstraintViolation>& Violations() = 0;
    virtual const LegParameterCallback* LegCallback() const = 0;
    virtual bool HasProgressCallback() const = 0;
    virtual void SetProgressTracker(ProgressInfo* progress) = 0;
    virtual void SetLegNodeIdentifiers(bool nodeIds, bool geoNodeIds) = 0;
    virtual void SetStreetNameFilter(StreetNameFilter* filter) = 0;
    // The seconds already driven and served before the next leg starts.
    virtual void SetLegStartOffset(int32_t seconds) = 0;
    // The dynamic-layer parameters that take the waypoints' link elements; null: none.
    virtual DynamicLayerWaypoints* DynamicWaypoints() = 0;
    virtual void CountCalculation() {}
};

class RouteCalculator {
public:
    RouteCalculator(RouteCalculatorHost& host, const C1To1RouteRequest& request,
                    C1To1RouteResponse& response);

    int32_t calc();

    // The time-dependent travel time evaluation run on the finished route when the parameters
    // ask for it; 0 or its code. Without one the route keeps its static times.
    void SetDynamicTravelTime(std::function<int32_t(CEngineRoute&)> evaluation) {
        m_DynamicTravelTime = std::move(evaluation);
    }

    // The route slot's cut node of a fuzzy via of the last calc (empty without fuzzy vias).
    const std::vector<uint16_t>& fuzzyCuts() const { return m_FuzzyNodeIdx; }
    // The side constraints as the last leg saw them.
    const Continuation& startSide() const { return m_StartSide; }
    const Continuation& destinationSide() const { return m_DestinationSide; }

private:
    int32_t Validate(bool& fuzzy);
    void prepareWaypointLinks(uint32_t waypoint, int32_t& result);
    int32_t calcLeg(bool fuzzy);
    void adjustLegStart();
    void setViaConstraint(uint32_t waypoint);
    void linkToRouteNode(uint32_t waypoint, const CEngineRoute& route, uint32_t node);
    void finishRoute(int32_t& result);
    int32_t WaypointType(uint32_t waypoint) const;
    uint32_t Slot(uint32_t leg) const;

    RouteCalculatorHost& m_Host;
    const C1To1RouteRequest& m_Request;
    C1To1RouteResponse& m_Response;
    RouterParameter m_Params;
    bool m_bBackward = false;
    uint32_t m_nLeg = 0;
    uint32_t m_nWaypoints = 0;
    Continuation m_StartSide;
    Continuation m_DestinationSide;
    int32_t m_nElapsed = 0;
    int64_t m_nLegLengthSum = 0;
    std::vector<CLinkDesc> m_MyLinks;
    std::vector<CEngineRoute> m_OptimalRoutes;
    std::vector<uint16_t> m_FuzzyNodeIdx;
    std::unique_ptr<ProgressInfo> m_pProgressInfo;
    std::unique_ptr<StreetNameFilter> m_pStreetNames;
    std::function<int32_t(CEngineRoute&)> m_DynamicTravelTime;
};

} // namespace rtg
