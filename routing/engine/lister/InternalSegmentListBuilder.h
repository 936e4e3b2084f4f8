#pragma once
// InternalSegmentListBuilder: the first stage of listing a calculated route. It walks the
// route's segments in order and makes the route list segments (route segments over a link
// split without a junction merge into one), one InternalSegment per node with the roads at it,
// the route polygon, the waypoints' running totals and the violations. The network is read
// through ListerNetwork, so a route can be listed from the tile records or from a test's
// drawing. One builder per listing, on the caller's thread.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/PackedRecords.h"
#include "routing/engine/lister/RoadsAtNode.h"
#include "routing/engine/lister/RouteListResponse.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace rtg::lister {

inline constexpr int32_t kListerInconsistentInput = -3303;
inline constexpr int32_t kListerCanceled = -3503;

// One link of the route as the network gives it, seen in the route's travel direction.
struct ListerLink {
    std::array<uint8_t, 5> attributes{}; // attribute bytes 0..4 of the link
    uint16_t linkWord = 0;               // bit 11 urban, 12 ramp, 13 residents only
    uint8_t directionBits = 0;           // 1 or 2 one-way, 3 closed
    uint8_t greenZone = 15;              // green zone for the travel direction
    uint8_t keyedFlags = 0;              // 7 bits of the link's keyed flag entry
    std::optional<uint8_t> bannedTurn;   // flags of a banned turn into the next route segment
    std::optional<uint8_t> dynamicAttribute;
    // The link ends at a continuation node (nibble 15) and goes on as this link.
    std::optional<RouteElementId> continuation;
    std::vector<GridPoint> shape; // map units, travel direction; empty without a shape record
    GridPoint from;
    GridPoint to;
    int32_t locationCode = 0;
    Utf8String name;
    Utf8String number;
    Utf8String sign;
    Utf8String exitText;
    std::optional<Utf8String> areaName; // the text of kind 6 in the requested language
    std::vector<packed::ExtraSpeedLimit> speedLimits;
    // Road-editor attribute entries {code, uint16 value}, ending at code 255.
    std::vector<uint8_t> editorAttributes;
};

// The network a route is listed on. Readers answer false on a record they cannot read; the
// builder then leaves that link's attributes, texts and points out.
class ListerNetwork {
public:
    virtual ~ListerNetwork() = default;
    virtual bool ReadLink(const RouteElementId& segment, bool forward, uint16_t language,
                          const RouteElementId* nextSegment, ListerLink& out) = 0;
    virtual bool NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* node,
                              GridPoint& out) = 0;
    // The roads at the node where the route goes from arriving to leaving; null when the node
    // cannot be read. exitLink and exitDirection name the leaving link end among them.
    virtual RoadSource* RoadsAt(const RouteElementId& arriving, bool arrivingForward,
                                const RouteElementId& leaving, bool leavingForward,
                                uint16_t& exitLink, uint8_t& exitDirection) = 0;
    // Road-editor attribute entries of a node, ending at code 255.
    virtual std::vector<uint8_t> NodeEditorAttributes(const RouteGeoNodeId& node) = 0;
    // Whether a road-editor attribute code is one of the flag codes.
    virtual bool IsFlagCode(uint8_t code) = 0;
    virtual std::shared_ptr<const TransportConnectionInfo>
    Connection(const RouteGeoNodeId& first, const RouteGeoNodeId& second, int16_t language) = 0;
    // The course of a ferry in map units from its first terminal to its last, given the
    // ferry's nodes in travel order (terminals first and last) by their positions or, for a
    // route without them, by their ids; false when the network knows no course for them, and
    // the ferry is drawn straight.
    virtual bool FerryCourse(const std::vector<RouteGeoNodeId>& /*positions*/,
                             const std::vector<RouteElementId>& /*ids*/,
                             std::vector<GridPoint>& /*course*/) {
        return false;
    }
    // Called when a listing ends, however it ends: the network gives back what it held in use
    // for the listing.
    virtual void EndListing() {}
};

// The route's node, with the roads at it and what the manoeuvres read of its arriving road.
class InternalSegment {
public:
    InternalSegment() = default;
    InternalSegment(const InternalSegment&) = default;
    InternalSegment& operator=(const InternalSegment&) = default;
    virtual ~InternalSegment() = default;

    NodeRoads node;
    uint8_t wideAlternatives = 0;
    uint16_t length = 0;
    bool arrivingOneWay = false;
    int32_t locationCode = 0;
    Utf8String areaName;
    bool hasExitText = false;
    Utf8String exitText;
    int32_t exitTextIndex = kNone;
    uint8_t urbanFlags = 0; // bit 0 enters a built-up area, bit 1 leaves one
};

// The road-editor attributes as restriction entries, each once: directional codes take the
// byte of the travel direction, consecutive entries of one code summed.
std::vector<RestrictionRef> EditorRestrictions(std::span<const uint8_t> entries, bool forward);
// The flag word of a link in the travel direction.
uint32_t LinkFlagWord(const ListerLink& link, bool forward);
// Flag bits 1, 2, 3, 4, 8 and 15 of the road-editor flag codes 5, 6, 7, 8, 2 and 3.
uint32_t EditorFlagBits(std::span<const uint8_t> entries,
                        const std::function<bool(uint8_t)>& isFlagCode);

class InternalSegmentListBuilder {
public:
    using Progress = std::function<bool(int32_t)>;

    InternalSegmentListBuilder(const CEngineRoute& route, RouteListResponse& out,
                               std::vector<InternalSegment>& internals, ListerNetwork& network,
                               const ListerDetailParameter& parameters, Progress progress,
                               LatitudeScale scale = nullptr, bool scaled = false);

    // 0, kListerInconsistentInput (country code 0) or kListerCanceled.
    int32_t build();
    void handleCurrentWaypoint(bool final);
    void BuildTopologyIDs();

private:
    struct LinkResult {
        bool read = false;
        bool continues = false;
        ListerLink link;
    };

    void reset();
    bool report(size_t s);
    void addServiceTime(size_t w);
    GridPoint nodePosition(size_t node);
    uint16_t nodeCountry(size_t node) const;
    void takeSegment(size_t s, const CRouteSegment& segment);
    void specialSegment(size_t s, const CRouteSegment& segment);
    LinkResult readLink(size_t s, const CRouteSegment& segment);
    uint32_t appendPoints(const LinkResult& link);
    void placeWaypoints(const CRouteSegment& segment, uint32_t& increment);
    void finishSegment(size_t s, const CRouteSegment& segment, const LinkResult& link);
    void readRoads(size_t s, InternalSegment& internal);
    void updateArea(const LinkResult& link);
    bool inArea(size_t n) const;
    InternalSegment* internalAt(size_t n);
    void takeViolations(const CRouteSegment& segment);

    const CEngineRoute& m_Route;
    RouteListResponse& m_Out;
    std::vector<InternalSegment>& m_Internals;
    ListerNetwork& m_Network;
    ListerDetailParameter m_Parameters;
    Progress m_Progress;
    LatitudeScale m_Scale;
    bool m_bScaled;

    size_t m_nSegment = 0; // current route list segment and InternalSegment
    uint16_t m_nCountry = 0;
    size_t m_nWaypoint = 0;
    bool m_bFirstLocationCheck = true;
    int32_t m_nTotalLength = 0;
    int32_t m_nTotalTime = 0;
    size_t m_nRouteSegment = 0;
    Utf8String m_AreaName;
    double m_dSum1 = 0.0;
    double m_dSum2 = 0.0;
    uint16_t m_nSummed = 0;
    int32_t m_nLastProgress = 0;
};

} // namespace rtg::lister
