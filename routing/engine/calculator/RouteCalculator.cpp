/*
 * Calculates a request leg by leg through the host and turns the legs into the response's route.
 * Legs are stored by their position in travel order, though with a destination time and dynamic
 * data they are calculated from the last to the first. Between legs the code carries over the
 * elapsed time, the continuation at a via and a private copy of the waypoint links, which it
 * rewrites when a leg must start at a node of the previous one. Failures travel as a result code
 * that stops the leg loop, and the cleanup at the end of calc runs for them and for exceptions
 * alike.
 */
#include "routing/engine/calculator/RouteCalculator.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/calculator/LegAssembler.h"
#include "routing/engine/search/SupportRecords.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

CLinkDesc CopyOf(const CLinkDesc& source) {
    return CopyLinkDesc(source);
}

bool HasService(const CLinkDesc& link) {
    return link.m_extra[0] != 0 || link.m_extra[1] != 0 || link.m_extra[2] != 0;
}

// The waypoint is linked to a node or a main node rather than to a segment.
bool LinkedToNode(const CLinkDesc& link) {
    if (link.m_nLinkCount == 0 || !link.m_pLinkList) {
        return false;
    }
    const int32_t type = link.m_pLinkList[0].m_nLinkType;
    return type == CLocation::ltNode || type == CLocation::ltMainNode;
}

bool IsTeleporter(const CRouteSegment& segment) {
    return (segment.flags & (segmentflag::Ferry | segmentflag::Teleporter)) != 0;
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

// Splits the text at slashes, trims the parts and drops empty ones, then writes the cleaned list
// back to the caller's string. " A / / B " gives the tokens "A" and "B" and the text "A/B", while
// m_Text keeps the input as it came. If no token is left, the filter stays inactive and the text
// is unchanged.
void StreetNameFilter::setText(std::string& text) {
    m_bActive = false;
    m_Text = text;
    m_Tokens.clear();
    size_t begin = 0;
    // The last part ends at text.size(), which sets begin one past the size and ends the loop. A
    // trailing slash gives one more, empty part.
    while (begin <= text.size()) {
        const size_t end = std::min(text.find('/', begin), text.size());
        std::string token = Trimmed(text.substr(begin, end - begin));
        if (!token.empty()) {
            m_Tokens.push_back(std::move(token));
        }
        begin = end + 1;
    }
    if (!m_Tokens.empty()) {
        m_bActive = true;
        std::string joined;
        for (const std::string& token : m_Tokens) {
            joined += joined.empty() ? token : "/" + token;
        }
        text = joined;
    }
}

// Shared by all instances, so a number taken by one layer is not handed to another. The first
// number given out is 1.
std::atomic<uint64_t> DynamicLayerWaypoints::s_Generation{0};

void DynamicLayerWaypoints::SetElements(const WaypointLinkElements& elements) {
    m_Elements = elements;
    m_nGeneration = s_Generation.fetch_add(1) + 1;
}

// Appends to out without clearing it. Segment links give their element and other links give each
// of their node identifiers. It reads the request and not the prepared links, so nodes given only
// by geo identifiers add nothing.
void collectWaypointLinkElements(const C1To1RouteRequest& request, WaypointLinkElements& out) {
    if (!request.m_pWaypoints) {
        return;
    }
    for (uint32_t w = 0; w < request.m_nWaypointCount; ++w) {
        const CLinkDesc& link = request.m_pWaypoints[w];
        if (!link.m_pLinkList) {
            continue;
        }
        for (uint32_t d = 0; d < link.m_nLinkCount; ++d) {
            const CStandardLinkDesc& standard = link.m_pLinkList[d];
            if (standard.m_nLinkType == CLocation::ltSegment) {
                if (standard.m_pElementId) {
                    const CUniqueID& id = *standard.m_pElementId;
                    out.push_back(
                        std::make_shared<WaypointSegmentElement>(id.code, id.number, id.index));
                }
                continue;
            }
            if (!standard.m_pRtgNodeIds) {
                continue;
            }
            for (int16_t n = 0; n < standard.m_nNodeCount; ++n) {
                const CUniqueID& id = standard.m_pRtgNodeIds[n];
                out.push_back(std::make_shared<WaypointNodeElement>(id.code, id.number, id.index));
            }
        }
    }
}

// A request without a waypoint array counts as having no waypoints, whatever its count says, so
// the loops over waypoints do not touch the missing array.
RouteCalculator::RouteCalculator(RouteCalculatorHost& host, const C1To1RouteRequest& request,
                                 C1To1RouteResponse& response)
    : m_Host(host), m_Request(request), m_Response(response), m_Params(host.Parameters()),
      m_bBackward(m_Params.m_bIsDestTime && m_Params.m_bEnableDynamic),
      m_nWaypoints(request.m_pWaypoints ? request.m_nWaypointCount : 0) {}

int32_t RouteCalculator::WaypointType(uint32_t waypoint) const {
    return m_Request.m_pWaypoints[waypoint].m_nWaypointType;
}

// Slot i holds the leg from waypoint i to i + 1. With four waypoints, backward legs 0, 1 and 2 go
// to slots 2, 1 and 0.
uint32_t RouteCalculator::Slot(uint32_t leg) const {
    return m_bBackward ? m_nWaypoints - leg - 2 : leg;
}

int32_t RouteCalculator::calc() {
    LogText(kChannel, loglevel::Trace, "--> kx::RouteCalculator::calc()");
    // These checks come before the country data is taken, so they can return at once without any
    // cleanup.
    if (m_Params.m_calculateDynamicTravelTime) {
        const int32_t code = m_Host.CheckDynamicTravelTimeSteps();
        if (code != routererr::Ok) {
            return code;
        }
    }
    for (uint32_t w = 0; w < m_nWaypoints; ++w) {
        if (HasService(m_Request.m_pWaypoints[w])) {
            if (m_Params.m_calculateDynamicTravelTime) {
                return routererr::ServiceWithDynamicTimes;
            }
            if (m_Params.m_bIsDestTime) {
                return routererr::ServiceWithDestinationTime;
            }
        }
    }

    m_Host.TakeCountryData();
    int32_t result = routererr::Ok;
    // Tells the code after the catch blocks whether an exception left the host with the leg
    // setting of the node identifiers instead of the one requested.
    bool nodeIdsSet = false;
    try {
        m_Response.Clear();
        m_Host.PrepareTimeModel();
        if (!m_Request.m_PreferredStreetNames.empty()) {
            if (!m_pStreetNames) {
                m_pStreetNames = std::make_unique<StreetNameFilter>();
            }
            // setText rewrites its argument, so it gets a copy and the request stays as it is.
            std::string text = m_Request.m_PreferredStreetNames;
            m_pStreetNames->setText(text);
            m_Host.SetStreetNameFilter(m_pStreetNames.get());
        }
        bool fuzzy = false;
        result = Validate(fuzzy);
        m_Host.SetLegNodeIdentifiers(m_Request.m_bNodeIDsWanted, m_Request.m_bGeoNodeIDsWanted);
        // Replaces whatever Validate found: a single waypoint cannot be both start and destination
        // and would otherwise be reported as having an invalid type.
        if (m_nWaypoints < 2) {
            LogText(kChannel, loglevel::Error, "Not enough stations.");
            result = routererr::NotEnoughStations;
        } else {
            m_OptimalRoutes.assign(m_nWaypoints - 1, CEngineRoute{});
            if (fuzzy) {
                m_FuzzyNodeIdx.assign(m_nWaypoints - 1, 0);
            }
            m_Host.CountCalculation();
        }
        nodeIdsSet = true;
        m_Host.PrepareDynamicLayer();
        if (m_Host.HasProgressCallback() && result == routererr::Ok) {
            m_pProgressInfo = std::make_unique<ProgressInfo>();
            result = m_pProgressInfo->init(m_nWaypoints, m_Request.m_pWaypoints.get(), m_bBackward);
            m_Host.SetProgressTracker(m_pProgressInfo.get());
        }

        m_nLegLengthSum = 0;
        // The first waypoint adds m_extra[0] and m_extra[2] to the elapsed time. Waypoints reached
        // later add only m_extra[2].
        m_nElapsed = m_nWaypoints > 0 ? m_Request.m_pWaypoints[0].m_extra[0] +
                                            m_Request.m_pWaypoints[0].m_extra[2]
                                      : 0;
        m_StartSide = Continuation{};
        m_DestinationSide = Continuation{};
        for (m_nLeg = 0; m_nLeg + 1 < m_nWaypoints && result == routererr::Ok; ++m_nLeg) {
            // The request does not change between legs, but every SetElements call gives the layer
            // a new generation number.
            WaypointLinkElements elements;
            collectWaypointLinkElements(m_Request, elements);
            if (DynamicLayerWaypoints* layer = m_Host.DynamicWaypoints()) {
                layer->SetElements(elements);
            }
            result = calcLeg(fuzzy);
        }

        m_Host.SetLegNodeIdentifiers(m_Request.m_bNodeIDsWanted, m_Request.m_bGeoNodeIDsWanted);
        nodeIdsSet = false;
        finishRoute(result);
    } catch (const std::exception& e) {
        LogText(kChannel, loglevel::Error, (std::string("std::exception: ") + e.what()).c_str());
        result = routererr::UnexpectedException;
    } catch (...) {
        LogText(kChannel, loglevel::Always, "Unknown exception.");
        result = routererr::UnexpectedException;
    }
    if (nodeIdsSet) {
        m_Host.SetLegNodeIdentifiers(m_Request.m_bNodeIDsWanted, m_Request.m_bGeoNodeIDsWanted);
    }
    if (m_pProgressInfo) {
        m_pProgressInfo->release();
        m_pProgressInfo.reset();
    }
    m_Host.SetProgressTracker(nullptr);
    m_OptimalRoutes.clear();
    m_MyLinks.clear();
    // The host lets go of the filter before the filter is destroyed.
    m_Host.SetStreetNameFilter(nullptr);
    m_pStreetNames.reset();
    m_Host.ReleaseCountryData();
    // Cleared only here, after finishRoute has copied the violations into the route.
    m_Host.Violations().clear();
    LogText(kChannel, loglevel::Trace, "<-- kx::RouteCalculator::calc()");
    return result;
}

// Checks that the start comes first, the destination last and neither in between, sets fuzzy if a
// fuzzy via is met, and prepares the working copy of the links. It stops at the first waypoint
// that fails, so the later copies stay empty.
int32_t RouteCalculator::Validate(bool& fuzzy) {
    int32_t result = routererr::Ok;
    m_MyLinks.clear();
    m_MyLinks.resize(m_nWaypoints);
    for (uint32_t i = 0; i < m_nWaypoints && result == routererr::Ok; ++i) {
        const int32_t type = WaypointType(i);
        const bool first = i == 0;
        const bool last = i + 1 == m_nWaypoints;
        bool valid = true;
        if (first && type != waypointtype::Start) {
            valid = false;
        }
        if (last && type != waypointtype::Destination) {
            valid = false;
        }
        if (!first && !last && (type == waypointtype::Start || type == waypointtype::Destination)) {
            valid = false;
        }
        if (!valid) {
            LogText(kChannel, loglevel::Error, "Invalid waypoint types.");
            result = routererr::InvalidWaypointTypes;
        }
        if (type == waypointtype::FuzzyVia) {
            fuzzy = true;
        }
        prepareWaypointLinks(i, result);
    }
    return result;
}

void RouteCalculator::prepareWaypointLinks(uint32_t waypoint, int32_t& result) {
    // The copy is needed because node identifiers are filled in below and later legs may replace
    // the whole link, while the request is const.
    m_MyLinks[waypoint] = CopyOf(m_Request.m_pWaypoints[waypoint]);
    CLinkDesc& link = m_MyLinks[waypoint];
    for (uint32_t d = 0; d < link.m_nLinkCount && result == routererr::Ok; ++d) {
        CStandardLinkDesc& standard = link.m_pLinkList[d];
        // Nothing to resolve: the router's identifiers are already there or the link has no nodes.
        if (standard.m_pRtgNodeIds || standard.m_nNodeCount <= 0) {
            continue;
        }
        if (!standard.m_pGeoNodeIds) {
            LogText(kChannel, loglevel::Error, "Invalid node coordinate.");
            result = routererr::InvalidNode;
            break;
        }
        standard.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(standard.m_nNodeCount);
        for (int16_t j = 0; j < standard.m_nNodeCount && result == routererr::Ok; ++j) {
            const UniqueGeoID& geo = standard.m_pGeoNodeIds[j];
            CUniqueID& node = standard.m_pRtgNodeIds[j];
            node.code = static_cast<uint16_t>(geo.level);
            node.number = geo.tileNumber;
            uint16_t index = 0;
            // The level and tile number carry over directly, but the index within the tile has to
            // be looked up by the host. One node that is not found fails the whole request.
            if (!m_Host.NodeIndex(geo, index)) {
                LogText(kChannel, loglevel::Error, "Invalid node coordinate.");
                result = routererr::InvalidNode;
            }
            node.index = index;
        }
    }
}

int32_t RouteCalculator::calcLeg(bool fuzzy) {
    const uint32_t legs = m_nWaypoints - 1;
    const bool lastLeg = m_nLeg + 1 == legs;
    // The waypoint shared with the leg calculated next. With four waypoints, leg 0 meets the next
    // leg at waypoint 1 going forward and at waypoint 2 going backward.
    const uint32_t junction = m_bBackward ? m_nWaypoints - m_nLeg - 2 : m_nLeg + 1;
    const uint32_t slot = Slot(m_nLeg);
    if (fuzzy || (!lastLeg && LinkedToNode(m_Request.m_pWaypoints[junction]))) {
        // The next leg starts at a node of this one and needs its node identifiers.
        m_Host.SetLegNodeIdentifiers(true, true);
    }
    if (const auto* callback = m_Host.LegCallback(); callback != nullptr && *callback) {
        // The host prices this leg and the later ones with the parameters the callback gives.
        RouterParameter parameters = m_Host.Parameters();
        (*callback)(static_cast<int32_t>(m_nLeg), &parameters);
        m_Host.SetParameters(parameters);
    }
    if (m_pProgressInfo) {
        m_pProgressInfo->m_nLeg = static_cast<int32_t>(m_nLeg);
        m_pProgressInfo->startLeg();
    }
    // Must run before the start offset is set, because cutting the previous leg at a fuzzy via
    // takes time off m_nElapsed. It may also replace the link this leg starts from.
    adjustLegStart();
    m_Host.SetLegStartOffset(m_nElapsed);

    // The ends are given in travel order in both directions; only the order in which the legs are
    // calculated changes.
    const uint32_t from = slot;
    const uint32_t to = slot + 1;
    CEngineRoute& route = m_OptimalRoutes[slot];
    int32_t result =
        m_Host.CalcLegRoute(m_StartSide, m_MyLinks[from], m_DestinationSide, m_MyLinks[to], route);
    if (result == routererr::Ok) {
        // Prepares the continuation for the next leg. After the last leg the junction is an end of
        // the route, and the call just clears it.
        setViaConstraint(junction);
        m_nElapsed += route.m_nTotalTime;
        const CLinkDesc& next = m_Request.m_pWaypoints[m_bBackward ? from : to];
        m_nElapsed += next.m_extra[2];
    }
    if (!route.m_RouteLinks.empty() && route.NodeCount() > 1) {
        m_nLegLengthSum += route.m_nTotalLength;
    }
    if (!lastLeg && result == routererr::Ok) {
        m_Host.RefreshTiles();
    } else {
        m_Host.ResetCalcFields();
    }
    return result;
}

// Replaces the waypoint's link with a single node of an already calculated route. Only the working
// copy gets the new type; WaypointType and the leg assembler go on reading the request's type, so
// a fuzzy via is still joined as one.
void RouteCalculator::linkToRouteNode(uint32_t waypoint, const CEngineRoute& route, uint32_t node) {
    CLinkDesc& link = m_MyLinks[waypoint];
    link.m_nWaypointType = waypointtype::ViaAtRouteNode;
    link.m_nLinkCount = 1;
    link.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& standard = link.m_pLinkList[0];
    standard.m_nLinkType = CLocation::ltNode;
    standard.m_nNodeCount = 1;
    standard.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    // If the route has no identifier for this node, the link keeps a default one; the geo
    // identifier is left out in the same way.
    if (node < route.m_pNodeIDs.size()) {
        const RouteElementId& id = route.m_pNodeIDs[node];
        standard.m_pRtgNodeIds[0] = CUniqueID(id.country, id.tile, id.index);
    }
    if (node < route.m_pGeoNodeIDs.size()) {
        const RouteGeoNodeId& geo = route.m_pGeoNodeIDs[node];
        standard.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(1);
        standard.m_pGeoNodeIds[0] =
            UniqueGeoID(static_cast<int16_t>(geo.country), geo.tile, geo.x, geo.y, geo.n);
    }
}

// Fits the start of this leg to the route already calculated. A fuzzy via moves back along the
// previous leg as far as its radius allows, and a node-linked via is tied to the node where the
// previous route ended. Other waypoints keep their prepared link. For backward legs, start means
// the side next to the leg calculated before.
void RouteCalculator::adjustLegStart() {
    if (m_nLeg == 0) {
        return;
    }
    // j is the waypoint where this leg meets the previous one and p is the slot of that previous
    // leg. For leg 1 of four waypoints they are 1 and 0 going forward, and 2 and 2 going backward.
    const uint32_t j = m_bBackward ? m_nWaypoints - m_nLeg - 1 : m_nLeg;
    uint32_t p = m_bBackward ? m_nWaypoints - m_nLeg - 1 : m_nLeg - 1;
    const CLinkDesc& waypoint = m_Request.m_pWaypoints[j];
    if (waypoint.m_nWaypointType == waypointtype::FuzzyVia) {
        const CEngineRoute& route = m_OptimalRoutes[p];
        const uint32_t nodes = route.NodeCount();
        const auto radius = static_cast<uint32_t>(std::max(waypoint.m_nSearchRadius, 0));
        // Begins at the via's end of the previous leg: its last node going forward, its first
        // going backward.
        uint32_t position = m_bBackward || nodes == 0 ? 0 : nodes - 1;
        uint32_t length = 0;
        int32_t time = 0;
        m_FuzzyNodeIdx[p] = static_cast<uint16_t>(position);
        bool stopped = false;
        while (m_bBackward ? position + 1 < nodes : position > 0) {
            const CRouteSegment& segment = route.m_pSegments[m_bBackward ? position : position - 1];
            // With a radius of 500 and segments of 200, 250 and 100 counted from the via, two are
            // passed (450) and the third stops the walk, as 550 reaches the radius. From node 9
            // that leaves the cut at node 7. The walk does not stop at a ferry or teleporter,
            // though its length counts. A radius of 0 stops at the first other segment.
            if (!IsTeleporter(segment) && length + segment.length >= radius) {
                stopped = true;
                break;
            }
            length += segment.length;
            time += segment.time;
            position = m_bBackward ? position + 1 : position - 1;
            m_FuzzyNodeIdx[p] = static_cast<uint16_t>(position);
        }
        // The passed segments are cut from the joined route, so their time must not delay the
        // start of this leg.
        m_nElapsed -= time;
        if (stopped) {
            linkToRouteNode(j, route, position);
            return;
        }
        // The whole leg lies within the radius: start from the waypoint before it, past
        // further fuzzy vias cut at their very start.
        uint32_t k = j;
        // Suppose waypoints 1 and 2 are fuzzy, leg 0 was cut at node 4 and leg 1 lies wholly
        // within the radius. Going forward, k moves from 2 to 1 and stops there, since leg 0 keeps
        // nodes, and this leg starts from node 4 of leg 0.
        while (WaypointType(k) == waypointtype::FuzzyVia) {
            const bool cutAtStart =
                m_bBackward
                    ? (k < m_nWaypoints - 1 &&
                       m_FuzzyNodeIdx[k] + 1u >= std::max(m_OptimalRoutes[k].NodeCount(), 1u))
                    : (k > 0 && m_FuzzyNodeIdx[k - 1] == 0);
            if (!cutAtStart) {
                break;
            }
            const uint32_t next = m_bBackward ? k + 1 : k - 1;
            if (next >= m_nWaypoints) {
                break;
            }
            k = next;
            if (m_bBackward ? k == m_nWaypoints - 1 : k == 0) {
                break;
            }
        }
        // Takes the working copy, which may already name a route node, and then the continuation
        // that belongs to waypoint k, since this leg now really starts there.
        m_MyLinks[j] = CopyOf(m_MyLinks[k]);
        setViaConstraint(k);
        return;
    }
    if (!LinkedToNode(waypoint)) {
        return;
    }
    // Looks past legs too short to have a segment for the last real route. Going forward p > 0 is
    // the limit that matters, and going backward it is p + 2 < m_nWaypoints.
    while (m_OptimalRoutes[p].NodeCount() < 2 && p > 0 && p + 2 < m_nWaypoints) {
        p = m_bBackward ? p + 1 : p - 1;
    }
    const CEngineRoute& route = m_OptimalRoutes[p];
    // No earlier leg has a usable node, so the link stays as Validate prepared it.
    if (route.NodeCount() <= 1) {
        return;
    }
    linkToRouteNode(j, route, m_bBackward ? 0 : route.NodeCount() - 1);
}

// Records how the route arrived at a plain via, as the last segment driven and the node the host
// finds from it, for the next leg to continue from. Going forward this binds the next leg's start,
// going backward its destination. Route ends and other waypoint types clear the constraint.
void RouteCalculator::setViaConstraint(uint32_t waypoint) {
    Continuation& side = m_bBackward ? m_DestinationSide : m_StartSide;
    if (waypoint == 0 || waypoint + 1 >= m_nWaypoints ||
        WaypointType(waypoint) != waypointtype::Via) {
        side = Continuation{};
        return;
    }
    const CEngineRoute& route = m_OptimalRoutes[m_bBackward ? waypoint : waypoint - 1];
    // A leg without segments did not move the route, so the constraint from before it stays in
    // force.
    if (route.NodeCount() < 2) {
        return;
    }
    side = Continuation{};
    const CRouteSegment& segment =
        m_bBackward ? route.m_pSegments.front() : route.m_pSegments.back();
    // A ferry or teleporter gives no continuation, and the side stays cleared.
    if (IsTeleporter(segment)) {
        return;
    }
    CUniqueID node;
    if (!m_Host.NextNode(segment, m_bBackward, node)) {
        return;
    }
    side.valid = true;
    side.node = node;
    side.segment = CUniqueID(segment.id.country, segment.id.tile, segment.id.index);
}

void RouteCalculator::finishRoute(int32_t& result) {
    if (result != routererr::Ok) {
        return;
    }
    if (m_nWaypoints == 2) {
        m_Response.m_pRoute = std::make_unique<CEngineRoute>(m_OptimalRoutes[0]);
        // The leg search leaves the route links' segment indexes unset; the start lies on the
        // first segment and the destination on the last, as the assembler places them.
        CEngineRoute& route = *m_Response.m_pRoute;
        if (route.m_RouteLinks.size() == 2 && route.NodeCount() >= 2) {
            route.m_RouteLinks[0].segmentIndex = 0;
            route.m_RouteLinks[1].segmentIndex = static_cast<int32_t>(route.NodeCount()) - 2;
        }
    } else {
        // The route must exist before the assembler is made, because its constructor binds a
        // reference to it.
        m_Response.m_pRoute = std::make_unique<CEngineRoute>();
        LegAssembler assembler(m_Request, m_Response, m_OptimalRoutes,
                               m_FuzzyNodeIdx.empty() ? nullptr : m_FuzzyNodeIdx.data(),
                               m_Request.m_bNodeIDsWanted, m_Request.m_bGeoNodeIDsWanted,
                               m_bBackward);
        result = assembler.assemble();
    }
    if (result != routererr::Ok) {
        return;
    }
    // Time-dependent travel times of the joined route.
    if (m_Params.m_calculateDynamicTravelTime && m_DynamicTravelTime) {
        result = m_DynamicTravelTime(*m_Response.m_pRoute);
    }
    std::vector<RouteConstraintViolation>& violations = m_Host.Violations();
    // The route is delivered in this case too; the result code only reports that it breaks
    // constraints. An earlier error code is not replaced.
    if (result == routererr::Ok && !violations.empty() && m_Response.m_pRoute) {
        m_Response.m_pRoute->m_Violations = violations;
        result = routererr::RouteWithViolations;
    }
}

} // namespace rtg
