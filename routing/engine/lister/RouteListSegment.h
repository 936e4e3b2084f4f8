#pragma once
// The records a route list is made of that the segment list builder fills: the route list
// segment with its decoded link attributes, the waypoint entry, the transport connection info
// of a ferry or rail segment, and the route list response that gathers them. Indexes that name
// nothing are kNone. Plain values; one thread at a time.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/Manoeuvre.h"
#include "routing/engine/lister/RouteListStrings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtg::lister {

// Bits of ListSegmentAttributes::flags that more than the builder reads.
namespace segmentbit {
inline constexpr uint32_t TransportLow = 1U << 0; // transport segment, flag byte below 0x40
inline constexpr uint32_t Roundabout = 1U << 9;
inline constexpr uint32_t Urban = 1U << 8;
inline constexpr uint32_t Ramp = 1U << 15;
inline constexpr uint32_t TransportHigh = 1U << 21; // transport segment, flag byte 0x40 or more
inline constexpr uint32_t Forward = 1U << 22;
inline constexpr uint32_t BannedTurn = 1U << 31;
} // namespace segmentbit

struct SpeedLimitEntry {
    uint8_t speed = 0;
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const SpeedLimitEntry&) const = default;
};

struct ListSegmentAttributes {
    int32_t structureType = 0; // 7 tunnel, 8 bridge
    int32_t directionValue = 0;
    uint32_t flags = 0;
    uint32_t turn = 0; // bits 0-3: banned-turn flags of the turn into the next segment
    std::vector<SpeedLimitEntry> speedLimits;
    std::vector<RestrictionRef> attributes;
};

// The transport connection of a ferry or rail segment's pair of nodes.
struct TransportConnectionInfo {
    RouteGeoNodeId firstNode;
    Utf8String firstText;
    RouteGeoNodeId secondNode;
    Utf8String secondText;
    Utf8String text;
    Utf8String languageText;
    int16_t language = 57;
    std::array<int32_t, 6> values{};
};

struct RouteListSegment {
    int32_t firstNode = kNone;
    uint16_t nodeCount = 0;
    uint16_t country = 0xFFFF;
    int32_t time = 0;
    int32_t length = 0;
    uint8_t networkClass = 0;
    uint8_t secondClass = 0;
    uint8_t reserved = 0;
    ListSegmentAttributes attributes;
    int32_t firstPoint = kNone;
    uint16_t pointCount = 0;
    int32_t number = kNone;
    int32_t name = kNone;
    int32_t sign = kNone;
    uint8_t greenZone = 15;
    uint8_t value1 = 0;
    uint8_t value2 = 0;
    int32_t value3 = 0;
    std::shared_ptr<const TransportConnectionInfo> connection;

    bool IsTransport() const {
        return (attributes.flags & (segmentbit::TransportLow | segmentbit::TransportHigh)) != 0;
    }
};

struct Waypoint {
    int32_t time = 0;
    int32_t length = 0;
    uint16_t country = 0;
    int32_t pointIndex = kNone;
    int32_t nodeIndex = kNone;
    int32_t segmentIndex = kNone;
    int32_t manoeuvreIndex = kNone;
    int32_t linkValue1 = 0;
    int32_t linkValue2 = 0;
    double x = 0.0;
    double y = 0.0;
};

} // namespace rtg::lister
