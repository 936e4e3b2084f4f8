/*
 * Turns a calculated route into a route list. Init binds the lister to a map data set and builds
 * the tile network on it; the setters store what later listings use. Calc is the guarded entry: it
 * rejects missing input, turns exceptions into a result code, ends the listing on the network and
 * leaves either a full or an emptied response. The work itself is done by list, whose steps each
 * build on what the step before left in the response.
 */
#include "routing/engine/lister/RouteListerImpl.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/lister/ManoeuvreCalculator.h"
#include "routing/engine/lister/ManoeuvreGroups.h"
#include "routing/engine/lister/NetAccessListerNetwork.h"
#include "routing/engine/lister/RouteListPostProcessing.h"

#include <exception>
#include <string>

namespace rtg {

std::unique_ptr<RouteLister> CreateRouteLister() {
    return std::make_unique<lister::CRouteListerImpl>();
}

} // namespace rtg

namespace rtg::lister {

namespace {

// The network of a lister that has none: nothing can be read.
class NoNetwork : public ListerNetwork {
public:
    // Every operation answers with a refusal or an empty value and leaves its output arguments
    // untouched, so that list can run the same steps without a network instead of testing for null
    // at each one.
    bool ReadLink(const RouteElementId& /*segment*/, bool /*forward*/, uint16_t /*language*/,
                  const RouteElementId* /*next*/, ListerLink& /*out*/) override {
        return false;
    }
    bool NodePosition(const RouteGeoNodeId* /*geoNode*/, const RouteElementId* /*node*/,
                      GridPoint& /*out*/) override {
        return false;
    }
    RoadSource* RoadsAt(const RouteElementId& /*arriving*/, bool /*arrivingForward*/,
                        const RouteElementId& /*leaving*/, bool /*leavingForward*/,
                        uint16_t& /*exitLink*/, uint8_t& /*exitDirection*/) override {
        return nullptr;
    }
    std::vector<uint8_t> NodeEditorAttributes(const RouteGeoNodeId& /*node*/) override {
        return {};
    }
    bool IsFlagCode(uint8_t /*code*/) override { return false; }
    std::shared_ptr<const TransportConnectionInfo> Connection(const RouteGeoNodeId& /*first*/,
                                                              const RouteGeoNodeId& /*second*/,
                                                              int16_t /*language*/) override {
        return nullptr;
    }
};

} // namespace

CRouteListerImpl::~CRouteListerImpl() {
    m_pMapData = nullptr;
}

int32_t CRouteListerImpl::Init(RtgMapData* mapData) {
    LogText("Router", loglevel::Trace, "--> CRouteListerImpl::Init()");
    // Drops the tiles of an earlier map data set first. Exit also lets go of the ferry access, so
    // SetFerryAccess has to be called after Init to have an effect; the attribute provider
    // outlives Exit and is handed to the new tiles below.
    Exit();
    int32_t result = 0;
    if (mapData == nullptr || mapData->MapDataState() != RtgMapData::mdsAll) {
        LogText("Router", loglevel::Error, "Some level 1 is missing.");
        // This code is positive and does not end Init: tiles are still created for any map data
        // set that is not null, even one that is not fully loaded.
        result = kListerLevel1Missing;
    }
    m_pMapData = mapData;
    if (mapData != nullptr) {
        m_pTiles = std::make_unique<NetAccessListerNetwork>(mapData);
        m_pTiles->SetAttributeProvider(m_pAttributeProvider);
        m_pTiles->SetFerryAccess(m_ferries.get());
    }
    LogText("Router", loglevel::Trace, "<-- CRouteListerImpl::Init()");
    return result;
}

int32_t CRouteListerImpl::SetAttributeProvider(LayerAccess* provider) {
    // Kept even while there are no tiles, because Init passes it on when it creates them.
    m_pAttributeProvider = provider;
    if (m_pTiles) {
        m_pTiles->SetAttributeProvider(provider);
    }
    return 0;
}

int32_t CRouteListerImpl::Exit() {
    m_pMapData = nullptr;
    // The tiles hold a plain pointer to the ferry access, so they go before the reference that
    // keeps it alive. Parameters, attribute provider, progress callback, scale and a network given
    // through SetNetwork stay.
    m_pTiles.reset();
    m_ferries.reset();
    return 0;
}

int32_t CRouteListerImpl::SetFerryAccess(std::shared_ptr<FerryAccess> access) {
    // This may release the last reference to the old access, so the tiles, which hold only a plain
    // pointer to it, must get the new one before they are used again.
    m_ferries = std::move(access);
    if (m_pTiles) {
        m_pTiles->SetFerryAccess(m_ferries.get());
    }
    return 0;
}

int32_t CRouteListerImpl::SetParameters(const ListerDetailParameter& parameters) {
    m_Parameters = parameters;
    return 0;
}

int32_t CRouteListerImpl::GetParameters(ListerDetailParameter* parameters) const {
    if (parameters != nullptr) {
        *parameters = m_Parameters;
    }
    return 0;
}

int32_t CRouteListerImpl::SetProgressCallback(const ProgressCallback& callback) {
    m_Progress = callback;
    return 0;
}

int32_t CRouteListerImpl::Calc(const RouteListRequest* request, CRouteListResponse* response) {
    LogText("Router", loglevel::Trace, "--> CRouteListerImpl::Calc()");
    if (request == nullptr || request->route == nullptr || request->route->m_pRoute == nullptr ||
        response == nullptr) {
        // A response kept from an earlier listing must not pass for this one's.
        if (response != nullptr) {
            response->Clear();
        }
        return listerr::EmptyRouteList;
    }
    int32_t result = 0;
    // A route without nodes lists only its waypoints and returns at once, without the end line.
    const bool waypointsOnly = request->route->m_pRoute->NodeCount() == 0;
    // No exception of the listing passes beyond this point. Whatever was thrown becomes
    // kListerException, a negative value, and so takes the clearing path below.
    try {
        result = list(*request->route->m_pRoute, *response);
    } catch (const std::exception& e) {
        LogText("Router", loglevel::Error, (std::string("std::exception: ") + e.what()).c_str());
        result = kListerException;
    } catch (...) {
        LogText("Router", loglevel::Always, "Unknown exception.");
        result = kListerException;
    }
    // Runs after success, error and exception alike, on the same network that list chose: one
    // given through SetNetwork goes before the tiles.
    if (ListerNetwork* used = m_pNetwork != nullptr ? m_pNetwork : m_pTiles.get()) {
        used->EndListing();
    }
    // A failed step may have left a partly filled response, so it is emptied. Zero and positive
    // results keep theirs and get the facade's copy of the polygon, taken after the last step that
    // can alter the points.
    if (result < 0) {
        response->Clear();
    } else {
        response->m_Polygon.clear();
        response->m_Polygon.reserve(response->points.size());
        for (const GridPoint& point : response->points) {
            response->m_Polygon.push_back({point.x, point.y});
        }
    }
    if (!waypointsOnly) {
        LogText("Router", loglevel::Trace, "<-- CRouteListerImpl::Calc()");
    }
    return result;
}

int32_t CRouteListerImpl::list(const CEngineRoute& route, CRouteListResponse& response) {
    const ListerDetailParameter& p = m_Parameters;
    response.Clear();
    CopyNodeIds(route, p, response);
    // The stored count may differ from the vector's size, so the smaller one holds and a negative
    // count means 0. With three links in the vector, a count of 5 gives 3 and a count of -1 gives
    // 0.
    const size_t links = std::min<size_t>(
        route.m_RouteLinks.size(), static_cast<size_t>(std::max(route.m_nRouteLinkCount, 0)));
    if (p.waypoints) {
        response.waypoints.assign(links, Waypoint{});
    }
    // Has to return before the internal segments are sized: NodeCount() - 1 is no usable size for
    // a route without nodes. Waypoints get just their link values and coordinates here; their
    // indexes stay kNone.
    if (route.NodeCount() == 0) {
        for (size_t i = 0; i < response.waypoints.size(); ++i) {
            const CRouteLink& link = route.m_RouteLinks[i];
            Waypoint& w = response.waypoints[i];
            w.linkValue1 = link.linkedX;
            w.linkValue2 = link.linkedY;
            w.x = link.waypointX;
            w.y = link.waypointY;
        }
        return 0;
    }
    // A route of 5 nodes has 4 segments between them. Start and destination manoeuvres add one at
    // each end, which makes 6.
    std::vector<InternalSegment> internals(p.startAndDestinationManoeuvres ? route.NodeCount() + 1
                                                                           : route.NodeCount() - 1);
    // Declared ahead of the reference that may bind to it, so that it lives as long as the builder
    // uses the network.
    NoNetwork none;
    ListerNetwork* chosen = m_pNetwork != nullptr ? m_pNetwork : m_pTiles.get();
    ListerNetwork& network = chosen != nullptr ? *chosen : none;
    InternalSegmentListBuilder builder(route, response, internals, network, p, m_Progress, m_Scale,
                                       m_bScaled);
    int32_t result = builder.build();
    if (result < 0) {
        return result;
    }
    ManoeuvreCalculator calculator(p, m_Progress);
    // Replaces the builder's result, so a positive value from the builder is not passed on; only a
    // negative one ends the listing.
    result = calculator.calc(route, response, internals, response.manoeuvres);
    if (result < 0) {
        return result;
    }
    MarkLandmarks(response, internals, p);
    FilterResponse(response, p, m_Scale);
    BuildStringTable(response, internals);
    // Chaining follows the filter, so that a previous area comes from a manoeuvre that is still
    // listed and not from a dropped one.
    LinkManoeuvres(response.manoeuvres);
    if (p.waypoints) {
        CompleteWaypoints(response, route, p);
    }
    if (p.manoeuvreGroups && p.manoeuvres && !response.manoeuvres.empty()) {
        GroupInput input;
        for (const Manoeuvre& m : response.manoeuvres) {
            // The distance from the start of the array is the manoeuvre's index. This holds
            // because the loop variable is a reference into the vector, not a copy.
            const RouteListSegment* segment =
                response.segmentOfManoeuvre(static_cast<size_t>(&m - response.manoeuvres.data()));
            input.positions.push_back(segment != nullptr ? segment->length : 0);
            // One entry is added per manoeuvre even without a segment, which keeps both arrays in
            // step with the manoeuvres. A segment with first point 10 and 4 points gives 13; -1
            // stands for no point.
            input.lastPointOfSegment.push_back(segment != nullptr && segment->firstPoint >= 0
                                                   ? segment->firstPoint + segment->pointCount - 1
                                                   : -1);
        }
        input.polygon = response.points;
        if (!response.points.empty()) {
            input.startPoint = response.points.front();
            input.destinationPoint = response.points.back();
        }
        // Without listed waypoints, the length of the last segment takes the place of the last
        // waypoint's.
        input.lastWaypointLength = response.waypoints.empty() ? response.segments.back().length
                                                              : response.waypoints.back().length;
        GroupParameters groups;
        groups.distance = p.groupDistance;
        groups.maximumSize = p.maximumGroupSize;
        groups.groupBoxes = p.groupBoxes;
        groups.polygons = p.polygons;
        groups.squareBoxes = p.squareBoxes;
        groups.aspectRatio = p.boxAspectRatio;
        groups.margin = p.boxMargin;
        response.groups = BuildManoeuvreGroups(response.manoeuvres, input, groups);
    }
    return result;
}

} // namespace rtg::lister
