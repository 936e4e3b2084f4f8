#pragma once
// The route of one leg as the router builds it and the route calculator joins it
// (CEngineRoute), with its two route links, its driven segments, its node identifiers and the
// blocked links it uses (RouteConstraintViolation). Plain in-memory records of one process:
// arrays are owned and copied deeply; assignment builds a copy first and swaps it in, so a
// failed copy (std::bad_alloc) leaves the target unchanged. No thread safety of their own.

#include "common/text/AnsiString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

// A node or segment as the route records name it: country code, tile number, index.
struct RouteElementId {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    bool operator==(const RouteElementId&) const = default;
};

// A node by its position in its tile.
struct RouteGeoNodeId {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
    bool operator==(const RouteGeoNodeId&) const = default;
};

// The segment flag bits shared by the leg search and the leg assembly.
namespace segmentflag {
inline constexpr uint8_t Along = 0x01;
inline constexpr uint8_t Ferry = 0x02;      // ferry or piggy-back: a charged teleporter
inline constexpr uint8_t Teleporter = 0x04; // a free teleporter
inline constexpr uint8_t PartialStart = 0x08;
inline constexpr uint8_t PartialDestination = 0x10;
inline constexpr uint8_t Connection = 0x20; // connection segment of the leg assembly
inline constexpr uint8_t ConnectionTypeShift = 6;
} // namespace segmentflag

// A waypoint's service window and duration, in seconds.
struct CServiceTimes {
    int32_t earliest = 0;
    int32_t latest = 0;
    int32_t duration = 0;
    int32_t kind = 0;
};

namespace servicestatus {
inline constexpr int32_t None = 0;
inline constexpr int32_t Kept = 1;
inline constexpr int32_t ArrivedLate = 2;
inline constexpr int32_t EndsLate = 3;
} // namespace servicestatus

struct CRouteLink {
    int32_t linkedX = 0;
    int32_t linkedY = 0;
    double waypointX = 0.0;
    double waypointY = 0.0;
    int32_t approachTime = 0;
    int32_t approachLength = 0;
    int32_t approachCost = 0;
    int32_t position = 0; // 0 start link, 1 destination link
    int32_t segmentIndex = -1;
    int32_t serviceDuration = 0;
    int32_t waitingTime = 0;
    int32_t serviceStatus = servicestatus::None;

    // Service duration, waiting time and status for an arrival (seconds) at the waypoint.
    void SetServiceTimes(const CServiceTimes& service, int32_t arrival);
};

struct CRouteSegment {
    RouteElementId id;
    uint8_t flags = 0;
    int32_t time = 0; // seconds
    uint16_t length = 0;
    int32_t cost = 0;
    uint8_t speed = 0;
    uint8_t dynamicSpeed = 0;
    int32_t dynamicFlag = 0;
    uint32_t dynamicTime = 0; // seconds
};

// The code record of a constraint violation.
struct ViolationCode {
    uint8_t kind = 0; // 1 blocked link
    int16_t code = 0;
    int32_t value = 0;
    uint8_t againstDirection = 0;
};

class RouteConstraintViolation {
public:
    RouteConstraintViolation() = default;
    // From a blocked-link entry: reserved 0, code and segment copied, extra value -1.
    RouteConstraintViolation(const RouteElementId& segment, const ViolationCode& code);
    RouteConstraintViolation(const RouteConstraintViolation&) = default;
    RouteConstraintViolation& operator=(const RouteConstraintViolation&) = default;
    virtual ~RouteConstraintViolation() = default;

    // "kind,code,value,direction | extra | country,tile,index".
    virtual AnsiString Text() const;

    int32_t reserved = 0;
    ViolationCode codeRecord;
    RouteElementId segment;
    int32_t extra = -1;
};

class CEngineRoute {
public:
    static constexpr int32_t kLegRouteLinks = 2;

    CEngineRoute();
    CEngineRoute(const CEngineRoute&) = default;
    CEngineRoute& operator=(const CEngineRoute& other);
    // Moves are member-wise; the copy assignment swaps through them.
    CEngineRoute(CEngineRoute&&) noexcept = default;
    CEngineRoute& operator=(CEngineRoute&&) noexcept = default;
    ~CEngineRoute() = default;

    // Sets the node count and makes room for n - 1 segments (none for n <= 1) and, when
    // wanted, the node identifiers.
    void SetNodeCount(uint32_t n, bool nodeIds, bool geoNodeIds);
    uint32_t NodeCount() const { return m_nNodeCount; }
    uint32_t SegmentCount() const { return m_nNodeCount > 1 ? m_nNodeCount - 1 : 0; }

    int32_t m_nTotalLength = 0;
    int32_t m_nTotalTime = 0;
    std::vector<int32_t> m_DynamicTravelTimes;
    int32_t m_nRouteCost = 0;
    int32_t m_nRouteLinkCount = kLegRouteLinks;
    std::vector<CRouteLink> m_RouteLinks;
    std::vector<CRouteSegment> m_pSegments;
    std::vector<RouteGeoNodeId> m_pGeoNodeIDs;
    std::vector<RouteElementId> m_pNodeIDs;
    std::vector<RouteConstraintViolation> m_Violations;

private:
    uint32_t m_nNodeCount = 0;
};

} // namespace rtg
