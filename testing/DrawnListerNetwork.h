#pragma once
// A drawn network for the route lister's tests and benchmarks: nodes on a line 1000 units apart
// unless moved, links named by the index of their route segment id, and straight routes over it.
// The links' attributes, texts and shapes are set by each test.

#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"

#include <algorithm>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

namespace fixtures {

using rtg::CEngineRoute;
using rtg::CRouteLink;
using rtg::CRouteSegment;
using rtg::RouteElementId;
using rtg::RouteGeoNodeId;
using rtg::lister::ListerLink;
using rtg::lister::RoadSource;
using rtg::lister::TransportConnectionInfo;

inline constexpr uint16_t kCountry = 49;

// The link ends at one node; continuations are not drawn.
class DrawnRoads : public RoadSource {
public:
    std::vector<rtg::lister::LinkEnd> LinkEnds() override { return ends; }
    std::span<const uint8_t> ClosedEnds() override { return closed; }
    bool ContinueOver(const rtg::lister::LinkEnd& /*from*/,
                      rtg::lister::LinkEnd& /*next*/) override {
        return false;
    }

    std::vector<rtg::lister::LinkEnd> ends;
    std::vector<uint8_t> closed;
};

// Nodes at (1000 * i, 0) unless moved; links numbered by their route segment id's index.
class DrawnNetwork : public rtg::lister::ListerNetwork {
public:
    bool ReadLink(const RouteElementId& segment, bool forward, uint16_t /*language*/,
                  const RouteElementId* /*next*/, ListerLink& out) override {
        if (throwOnRead) {
            throw std::runtime_error("unreadable tile");
        }
        const auto found = links.find(segment.index);
        if (found == links.end()) {
            return false;
        }
        out = found->second;
        if (!forward) {
            std::reverse(out.shape.begin(), out.shape.end());
            std::swap(out.from, out.to);
        }
        return true;
    }
    bool NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* /*node*/,
                      GridPoint& out) override {
        if (geoNode == nullptr) {
            return false;
        }
        out = Position(geoNode->n);
        return true;
    }
    RoadSource* RoadsAt(const RouteElementId& arriving, bool /*arrivingForward*/,
                        const RouteElementId& leaving, bool /*leavingForward*/, uint16_t& exitLink,
                        uint8_t& exitDirection) override {
        const auto found = roads.find(arriving.index);
        if (found == roads.end()) {
            return nullptr;
        }
        exitLink = leaving.index;
        exitDirection = 0;
        return &found->second;
    }
    std::vector<uint8_t> NodeEditorAttributes(const RouteGeoNodeId& node) override {
        const auto found = nodeEditor.find(node.n);
        return found == nodeEditor.end() ? std::vector<uint8_t>{255, 0, 0} : found->second;
    }
    bool IsFlagCode(uint8_t code) override { return code != 7; }
    std::shared_ptr<const TransportConnectionInfo> Connection(const RouteGeoNodeId& /*first*/,
                                                              const RouteGeoNodeId& /*second*/,
                                                              int16_t /*language*/) override {
        return nullptr;
    }
    bool FerryCourse(const std::vector<RouteGeoNodeId>& nodes,
                     const std::vector<RouteElementId>& /*ids*/,
                     std::vector<GridPoint>& course) override {
        ferryAsked = nodes;
        course = ferryCourse;
        return !ferryCourse.empty();
    }

    GridPoint Position(uint8_t n) const {
        const auto moved = positions.find(n);
        return moved != positions.end() ? moved->second : GridPoint{1000 * n, 0};
    }
    // A straight link from node a to node b with its shape points.
    ListerLink& Link(uint16_t index, uint8_t a, uint8_t b, bool withShape = true) {
        ListerLink& link = links[index];
        link.from = Position(a);
        link.to = Position(b);
        if (withShape) {
            link.shape = {link.from, link.to};
        }
        return link;
    }

    bool throwOnRead = false;
    // The roads at the node where the route leaves the link of that index.
    std::map<uint16_t, DrawnRoads> roads;
    std::map<uint16_t, ListerLink> links;
    std::map<uint8_t, GridPoint> positions;
    std::map<uint8_t, std::vector<uint8_t>> nodeEditor;
    // The course a ferry follows (empty: none known) and the nodes it was last asked for.
    std::vector<GridPoint> ferryCourse;
    std::vector<RouteGeoNodeId> ferryAsked;
};

// A route over nodes 0 .. n - 1, segment s on link s driven along, 100 units and 10 s each.
inline CEngineRoute Route(uint32_t nodes) {
    CEngineRoute route;
    route.SetNodeCount(nodes, true, true);
    for (uint32_t s = 0; s + 1 < nodes; ++s) {
        CRouteSegment& segment = route.m_pSegments[s];
        segment.id = {kCountry, 7, static_cast<uint16_t>(s)};
        segment.flags = rtg::segmentflag::Along;
        segment.length = 100;
        segment.time = 10;
    }
    for (uint32_t i = 0; i < nodes; ++i) {
        route.m_pGeoNodeIDs[i] = {kCountry, 7, 0, 0, static_cast<uint8_t>(i)};
        route.m_pNodeIDs[i] = {kCountry, 7, static_cast<uint16_t>(i)};
    }
    route.m_RouteLinks.assign(2, CRouteLink{});
    route.m_RouteLinks[0].segmentIndex = 0;
    route.m_RouteLinks[1].segmentIndex = static_cast<int32_t>(route.SegmentCount()) - 1;
    return route;
}

} // namespace fixtures
