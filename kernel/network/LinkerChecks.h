#pragma once
// The checks a waypoint linker makes before it takes a parameter set or links a request.
// Each answers 0 or the first failing code of linkerr:: and logs that failure's message on
// the "Router" channel.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>

namespace linkcheck {
// Coordinates a location may have: strictly inside these bounds (map units).
inline constexpr double kLeft = 0.0;
inline constexpr double kRight = 8323072.0;
inline constexpr double kBottom = 2080768.0;
inline constexpr double kTop = 8323072.0;
// Most locations a waypoint may carry.
inline constexpr uint32_t kMaximumLocations = 1000;
} // namespace linkcheck

// Maximum distance within 0..50000, network classes up to 7, and a street-name search that
// starts at a distance of 0 or more (a negative start would never reach its last radius).
int32_t CheckLinkerParameter(const LinkerParameter& parameters);

// The request: waypoints present, the first waypoint's location count and first location,
// at least one kind of node id asked for, every coordinate inside the map. A waypoint that
// claims locations but carries no location list is refused wherever it stands.
int32_t CheckLinkRequest(const CLinkRequest* request);
