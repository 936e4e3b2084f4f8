/*
 * Finishes a route list in separate passes over one response. MarkLandmarks lets manoeuvres refer
 * to tunnels, bridges and built-up areas, and notes areas by segment index; BuildStringTable later
 * replaces that index with a string index, so it must come second and run once. CompleteWaypoints
 * stores positions in the manoeuvre list, so it belongs after FilterResponse, which may shorten
 * that list. The passes share no state beyond the response and the internal segments, which are
 * matched to the response's segments by index.
 */
#include "routing/engine/lister/RouteListPostProcessing.h"

#include <algorithm>
#include <cstdint>

namespace rtg::lister {

namespace {

constexpr int32_t kTunnel = 7;
constexpr int32_t kBridge = 8;

// One kind of landmark (tunnel or bridge) followed along the segments.
struct Brunnel {
    const BrunnelParam& setting;
    int32_t structure;
    // True while the current run of segments has this structure.
    bool inside = false;
    // First the manoeuvre where the structure begins, then, once it is left, the one where it
    // ends. It stays set behind the structure so that following manoeuvres can refer back; kNone
    // means there is nothing to refer to.
    int32_t start = kNone; // manoeuvre index
    // Length summed up since the start manoeuvre; it restarts at 0 when the structure is left.
    int32_t distance = 0;
};

// Makes one forward pass over the segments and carries the open landmark and area from one to the
// next. It holds references only, so response, internals and parameters must outlive it.
class LandmarkMarker {
public:
    LandmarkMarker(RouteListResponse& response, const std::vector<InternalSegment>& internals,
                   const ListerDetailParameter& parameters)
        : m_Response(response), m_Internals(internals), m_Parameters(parameters),
          m_nFirst(parameters.startAndDestinationManoeuvres &&
                           response.manoeuvres.size() >= response.segments.size() + 2
                       ? 1
                       : 0) {}

    void run() {
        const ListerDetailParameter& p = m_Parameters;
        if (!p.bridge.enabled && !p.tunnel.enabled && !p.urbanInfo) {
            return;
        }
        Brunnel bridge{p.bridge, kBridge};
        Brunnel tunnel{p.tunnel, kTunnel};
        // Keeps at(i) inside the manoeuvre list for every i below count. The subtraction cannot
        // wrap, because m_nFirst is 1 only when there are at least two manoeuvres.
        const size_t count =
            std::min(m_Response.segments.size(), m_Response.manoeuvres.size() - m_nFirst);
        for (size_t i = 0; i < count; ++i) {
            // Both kinds may write the same manoeuvre's reference. The flag lets the one with the
            // later start win and holds a kind back while the route is inside the other; the
            // tunnel call already sees what the bridge call changed.
            markBrunnel(i, bridge, reference(bridge, tunnel));
            markBrunnel(i, tunnel, reference(tunnel, bridge));
            markUrbanArea(i, (urbanFlags(i) & 2) != 0);
        }
        // A route that ends inside an area has no end flag on its last segment, so the open area
        // is closed here by hand.
        if (p.urbanInfo && count > 0 && (urbanFlags(count - 1) & 2) == 0 && inArea(count - 1)) {
            markUrbanArea(count - 1, true);
        }
    }

private:
    static bool reference(const Brunnel& own, const Brunnel& other) {
        return other.start == kNone || (!other.inside && own.start >= other.start);
    }
    // Segments without an internal counterpart count as having no flags, and likewise a length of
    // 0 below. Bit 0 marks the start of an area, bit 1 its end.
    uint8_t urbanFlags(size_t i) const {
        return i < m_Internals.size() ? m_Internals[i].urbanFlags : 0;
    }
    int32_t length(size_t i) const { return i < m_Internals.size() ? m_Internals[i].length : 0; }
    bool inArea(size_t i) const {
        const RouteListSegment& s = m_Response.segments[i];
        return (s.attributes.flags & segmentbit::Urban) != 0 &&
               s.networkClass >= m_Parameters.urbanInfoMinimumNetworkClass;
    }

    // The manoeuvre at the end of segment i: manoeuvre i, or i + 1 behind a start manoeuvre.
    size_t at(size_t i) const { return i + m_nFirst; }

    // Works in three phases: within the structure the manoeuvre at the end of segment i is marked;
    // on the first segment after it the structure is closed; further on, manoeuvres may refer back
    // to its end. Closing and referring back handle the manoeuvre before segment i, because the
    // end is known only once the next segment lacks the structure.
    void markBrunnel(size_t i, Brunnel& b, bool referenceFlag) {
        if (!b.setting.enabled) {
            return;
        }
        std::vector<Manoeuvre>& m = m_Response.manoeuvres;
        if (m_Response.segments[i].attributes.structureType == b.structure) {
            if (!b.inside) {
                b.inside = true;
                b.distance = 0;
                // The manoeuvre before segment i; before segment 0 the start manoeuvre, or
                // without one the manoeuvre at the end of segment 0.
                b.start = i == 0 ? 0 : static_cast<int32_t>(at(i - 1));
                m[static_cast<size_t>(b.start)].LevelAtMost(240);
                m[static_cast<size_t>(b.start)].attributes.b |= 1U << 2;
            }
            // The length is added first, so the distance reaches to the end of segment i. With a
            // structure over segments 3 and 4 of lengths 200 and 150 and no start manoeuvre,
            // manoeuvre 3 refers to manoeuvre 2 at 200 and manoeuvre 4 refers to it at 350.
            // Distances above 65535 are stored as 65535.
            b.distance += length(i);
            m[at(i)].referenceManoeuvre = b.start;
            m[at(i)].referenceDistance = static_cast<uint16_t>(std::min(b.distance, 0xFFFF));
            return;
        }
        if (b.start == kNone || i == 0) {
            return;
        }
        Manoeuvre& before = m[at(i - 1)];
        if (b.inside) {
            b.inside = false;
            before.attributes.b |= 1U << 3;
            before.LevelAtMost(240);
            // A structure that is too short is not referred to from behind, but the start and end
            // bits and the references written inside it stay.
            if (b.distance < b.setting.minimumLength) {
                b.start = kNone;
                return;
            }
            const InternalSegment* node =
                i - 1 < m_Internals.size() ? &m_Internals[i - 1] : nullptr;
            // Another tunnel or bridge of the same kind leaves the node: the end is no landmark
            // to refer to.
            if (node != nullptr && node->node.roads.size() > 1 &&
                std::any_of(node->node.roads.begin() + 1, node->node.roads.end(),
                            [&b](const RouteListTrail& road) {
                                return road.structureType == b.structure;
                            })) {
                b.start = kNone;
                return;
            }
            // From here on the distance is counted from the structure's end.
            b.start = static_cast<int32_t>(at(i - 1));
            b.distance = 0;
            // Without another allowed road at the node, the end manoeuvre keeps the reference to
            // the structure's start. Otherwise the block below makes it refer to itself at
            // distance 0.
            if (node == nullptr || node->node.alternatives == 0) {
                referenceFlag = false;
            }
        }
        if (referenceFlag && b.distance <= b.setting.maximumDistanceBehind) {
            before.referenceManoeuvre = b.start;
            before.referenceDistance = static_cast<uint16_t>(std::min(b.distance, 0xFFFF));
        }
        // Added after the check, since the manoeuvre before segment i does not include that
        // segment. If the structure ends at manoeuvre 4 and segment 5 is 80 long, manoeuvre 5 gets
        // distance 80 on the next call.
        b.distance += length(i);
        // A manoeuvre of level 20 or below still gets its own reference, but those after it no
        // longer refer to the structure.
        if (before.detailLevel <= 20) {
            b.start = kNone;
        }
    }

    // Marks the stretch from the last noted boundary to segment i when an area ends there, then
    // notes a boundary for the next stretch.
    void markUrbanArea(size_t i, bool areaEnd) {
        const ListerDetailParameter& p = m_Parameters;
        std::vector<Manoeuvre>& m = m_Response.manoeuvres;
        if (areaEnd && p.urbanInfo) {
            const int32_t d =
                m_nArea == kNone ? 0 : m_Response.segments[static_cast<size_t>(m_nArea)].length;
            // With urban manoeuvres on, a stretch whose length difference is below the minimum is
            // left unmarked: values 500 and 1900 differ by 1400, which passes a minimum of 1000.
            if (!(p.urbanManoeuvres &&
                  m_Response.segments[i].length - d < p.urbanManoeuvreMinimumDistance)) {
                // No boundary so far means the stretch reaches back to the first segment. This
                // happens at most once, as m_nArea never returns to kNone.
                if (m_nArea == kNone) {
                    m_nArea = 0;
                    m_bStartedInArea = inArea(0);
                }
                const auto a = static_cast<size_t>(m_nArea);
                // With urban manoeuvres on, a stretch needs a reason to be marked: the route began
                // in an area, or the boundary segment carries the start flag.
                bool mark = !p.urbanManoeuvres || m_bStartedInArea;
                if ((urbanFlags(a) & 1) != 0 && p.urbanManoeuvres) {
                    m[at(a)].attributes.b |= 1U << 0;
                    m[at(a)].LevelAtMost(240);
                    mark = true;
                }
                if (mark) {
                    for (size_t k = a; k <= i; ++k) {
                        Manoeuvre& marked = m[at(k)];
                        // This is a segment index for now; BuildStringTable uses it to find the
                        // area name. Location types that are already set are kept.
                        marked.areaSegment = static_cast<int32_t>(a);
                        if (marked.locationType == 0) {
                            marked.locationType = location::BuiltUpArea;
                        }
                    }
                }
                // Comes after the loop because it replaces the stretch's segment with i on the end
                // manoeuvre. The closing call from run() has no end flag and skips it.
                if ((urbanFlags(i) & 2) != 0 && p.urbanManoeuvres) {
                    m[at(i)].areaSegment = static_cast<int32_t>(i);
                    m[at(i)].attributes.b |= 1U << 1;
                    m[at(i)].LevelAtMost(240);
                }
                m_nArea = static_cast<int32_t>(i);
            }
        }
        // Must follow the end handling: a segment that ends one area and starts another would
        // otherwise lose the old boundary, and the marked stretch would shrink to itself.
        if ((urbanFlags(i) & 1) != 0) {
            m_nArea = static_cast<int32_t>(i);
        }
    }

    RouteListResponse& m_Response;
    const std::vector<InternalSegment>& m_Internals;
    const ListerDetailParameter& m_Parameters;
    size_t m_nFirst; // 1 when a start manoeuvre stands before the regular ones
    // Segment of the last area boundary, start or end; kNone until the first one.
    int32_t m_nArea = kNone;
    bool m_bStartedInArea = false;
};

} // namespace

void CopyNodeIds(const CEngineRoute& route, const ListerDetailParameter& parameters,
                 RouteListResponse& response) {
    // The count is set even when no ids are requested. An id list shorter than the count is not
    // copied at all, so there is no partial copy.
    response.nodeIdCount = route.NodeCount();
    if (parameters.geoNodeIds && route.m_pGeoNodeIDs.size() >= route.NodeCount()) {
        response.geoNodeIds.assign(route.m_pGeoNodeIDs.begin(),
                                   route.m_pGeoNodeIDs.begin() + route.NodeCount());
    }
    if (parameters.nodeIds && route.m_pNodeIDs.size() >= route.NodeCount()) {
        response.nodeIds.assign(route.m_pNodeIDs.begin(),
                                route.m_pNodeIDs.begin() + route.NodeCount());
    }
}

void MarkLandmarks(RouteListResponse& response, const std::vector<InternalSegment>& internals,
                   const ListerDetailParameter& parameters) {
    LandmarkMarker(response, internals, parameters).run();
}

void FilterResponse(RouteListResponse& response, const ListerDetailParameter& parameters,
                    LatitudeScale scale) {
    std::vector<GridPoint> lastPoints;
    lastPoints.reserve(response.manoeuvres.size());
    for (const Manoeuvre& m : response.manoeuvres) {
        // Entry i must belong to manoeuvre i, so a manoeuvre without a segment still adds an empty
        // point.
        lastPoints.push_back(m.segment >= 0
                                 ? response.lastPointOfSegment(static_cast<size_t>(m.segment))
                                 : GridPoint{});
    }
    DetailFilter filter;
    filter.detailLevel = parameters.detailLevel;
    filter.start = {parameters.startArea.enabled, parameters.startArea.distance,
                    parameters.startArea.detailLevel};
    filter.destination = {parameters.destinationArea.enabled, parameters.destinationArea.distance,
                          parameters.destinationArea.detailLevel};
    filter.scale = scale;
    FilterManoeuvres(response.manoeuvres, lastPoints, response.points, filter);
}

// Walks segments and manoeuvres in step: manoeuvres on segments 0, 0, 1 are handled in rounds 0, 0
// and 1. They must be ordered by segment, since j never skips one and a manoeuvre that matches no
// segment would hold up all behind it.
void BuildStringTable(RouteListResponse& response, std::vector<InternalSegment>& internals) {
    StringManager strings;
    // Takes 64 bits so that k + 1 and unset indexes can be passed unchecked; negative or too large
    // values give null.
    const auto internalAt = [&](int64_t k) -> InternalSegment* {
        return k >= 0 && static_cast<size_t>(k) < internals.size()
                   ? &internals[static_cast<size_t>(k)]
                   : nullptr;
    };
    // The string index of an InternalSegment's own exit text, interned on first use.
    std::vector<int32_t> exitStrings(internals.size(), kNone);
    const auto exitIndex = [&](size_t k) {
        InternalSegment& s = internals[k];
        if (s.hasExitText && exitStrings[k] == kNone) {
            exitStrings[k] = strings.intern(s.exitText);
        }
        return exitStrings[k];
    };
    size_t j = 0;
    std::vector<Manoeuvre>& manoeuvres = response.manoeuvres;
    for (size_t k = 0; k < response.segments.size(); ++k) {
        RouteListSegment& segment = response.segments[k];
        if (InternalSegment* s = internalAt(static_cast<int64_t>(k))) {
            segment.name = strings.intern(s->node.name);
            segment.number = strings.intern(s->node.number);
            segment.sign = strings.intern(s->node.sign);
        }
        while (j < manoeuvres.size() && manoeuvres[j].segment == static_cast<int32_t>(k)) {
            Manoeuvre& m = manoeuvres[j];
            InternalSegment* next = internalAt(static_cast<int64_t>(k) + 1);
            // The manoeuvre at the end of segment k shows the sign of the segment it leads to, so
            // the last segment's manoeuvres get none.
            if (k + 1 < response.segments.size() && next != nullptr && next->node.signCode != 0) {
                m.signText = strings.intern(next->node.sign);
                m.signCode = next->node.signCode;
            }
            // Changes the field from a segment index to a string index; a second run would read
            // the string index as a segment.
            if (InternalSegment* area = internalAt(m.areaSegment)) {
                m.areaSegment = strings.intern(area->areaName);
            } else {
                m.areaSegment = kNone;
            }
            if (m.locationType == location::BuiltUpArea) {
                m.directionText = m.areaSegment;
            }
            // An own exit text goes first; otherwise exitTextIndex names the segment that holds
            // it. Either replaces an area name set just above.
            if (m.locationType >= 1 && m.locationType <= 4) {
                if (InternalSegment* own = internalAt(static_cast<int64_t>(k))) {
                    if (own->hasExitText) {
                        m.directionText = exitIndex(k);
                    } else if (internalAt(own->exitTextIndex) != nullptr) {
                        m.directionText = exitIndex(static_cast<size_t>(own->exitTextIndex));
                    }
                }
            }
            ++j;
        }
    }
    // Has to wait for the loop, which fills exitStrings on use. An exit text that no manoeuvre
    // used gets kNone here.
    for (size_t k = 0; k < internals.size(); ++k) {
        if (internals[k].hasExitText) {
            internals[k].exitTextIndex = exitStrings[k];
        }
    }
    response.strings = strings.finalize();
}

void CompleteWaypoints(RouteListResponse& response, const CEngineRoute& route,
                       const ListerDetailParameter& parameters) {
    std::vector<Waypoint>& waypoints = response.waypoints;
    if (waypoints.empty()) {
        return;
    }
    // Waypoint i takes its position from route link i; without such a link its values stay as they
    // are.
    const auto fromLink = [&](Waypoint& w, size_t i) {
        if (i < route.m_RouteLinks.size()) {
            const CRouteLink& link = route.m_RouteLinks[i];
            w.x = link.waypointX;
            w.y = link.waypointY;
            w.linkValue1 = link.linkedX;
            w.linkValue2 = link.linkedY;
        }
    };
    Waypoint& first = waypoints[0];
    fromLink(first, 0);
    if (!response.segments.empty()) {
        first.country = response.segments[0].country;
        first.segmentIndex = 0;
    } else if (!route.m_pNodeIDs.empty()) {
        first.country = route.m_pNodeIDs[0].country;
    }
    if (parameters.manoeuvres && !response.manoeuvres.empty()) {
        first.manoeuvreIndex = 0;
    }
    if (parameters.polygons && !response.points.empty()) {
        first.pointIndex = 0;
    }
    if ((parameters.nodeIds || parameters.geoNodeIds) && response.nodeIdCount > 0) {
        first.nodeIndex = 0;
    }
    if (parameters.manoeuvres && !response.manoeuvres.empty()) {
        // The start and destination manoeuvres are passed over; the detail filter may have
        // dropped them (a detail level below theirs), so they are known by their location type.
        const bool ends = parameters.startAndDestinationManoeuvres;
        const std::vector<Manoeuvre>& m = response.manoeuvres;
        const size_t count = m.size();
        const size_t from = ends && m.front().locationType == location::Waypoint ? 1 : 0;
        const size_t to =
            ends && count > from && m.back().locationType == location::Waypoint ? count - 1 : count;
        // Both lists are walked once, so waypoints must be in route order. With waypoints at
        // segments 3 and 5 and manoeuvres on segments 0, 2, 4 and 6, they get manoeuvres 2 and 3.
        // Waypoints on the same segment share a manoeuvre.
        size_t i = 1;
        for (size_t j = from; j < to && i < waypoints.size(); ++j) {
            while (i < waypoints.size() &&
                   response.manoeuvres[j].segment >= waypoints[i].segmentIndex) {
                waypoints[i].manoeuvreIndex = static_cast<int32_t>(j);
                ++i;
            }
        }
        // The first waypoint with no manoeuvre at or behind it gets the list's size, one past the
        // last index, so check it before use.
        if (i < waypoints.size()) {
            waypoints[i].manoeuvreIndex = static_cast<int32_t>(count);
        }
    }
    for (size_t i = 1; i < waypoints.size(); ++i) {
        Waypoint& w = waypoints[i];
        // A waypoint without length, time and country takes over its predecessor's values but
        // keeps its own link's position. Going forwards lets a run of such waypoints inherit from
        // the last filled one, and manoeuvre indexes must already be set.
        if (w.length == 0 && w.time == 0 && w.country == 0) {
            const Waypoint& previous = waypoints[i - 1];
            w.length = previous.length;
            w.time = previous.time;
            w.country = previous.country;
            w.pointIndex = previous.pointIndex;
            w.nodeIndex = previous.nodeIndex;
            w.segmentIndex = previous.segmentIndex;
            w.manoeuvreIndex = previous.manoeuvreIndex;
            fromLink(w, i);
        }
    }
}

} // namespace rtg::lister
