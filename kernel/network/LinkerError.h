#pragma once
// Result codes of the waypoint linker. A waypoint's own code goes into its link description;
// the run answers the first fault of the request, or StationNotLinked when a waypoint failed.

#include <cstdint>

namespace linkerr {
inline constexpr int32_t Unknown = -3000;
inline constexpr int32_t Exception = -3001;
inline constexpr int32_t NullArgument = -3101;
inline constexpr int32_t InvalidDirectionNode = -3110;
inline constexpr int32_t InvalidWaypoint = -3111;
inline constexpr int32_t InvalidWaypointCount = -3112;
inline constexpr int32_t InvalidLocationCount = -3113;
inline constexpr int32_t InvalidLocation = -3114;
inline constexpr int32_t InvalidLinkType = -3115;
inline constexpr int32_t InvalidNodeIdConversion = -3116;
inline constexpr int32_t StationNotLinked = -3120;
inline constexpr int32_t NodeNotFound = -3121;
inline constexpr int32_t SegmentNotFound = -3122;
inline constexpr int32_t MainNodeNotFound = -3123;
inline constexpr int32_t TollStationNotFound = -3124;
inline constexpr int32_t TollStationAlreadyUsed = -3125;
inline constexpr int32_t TollStationMissingRtgNode = -3126;
// The segment's tile is not open in its cursor.
inline constexpr int32_t TileNotOpen = -3127;
// A street name without a single letter, digit or slash.
inline constexpr int32_t NoStreetNameToken = -3128;
inline constexpr int32_t InvalidMinimumNetworkClass = -3130;
inline constexpr int32_t InvalidMaximumNetworkClass = -3131;
inline constexpr int32_t InvalidMaximumDistance = -3132;
inline constexpr int32_t CombinedTransportNotFound = -3133;
inline constexpr int32_t NoStreetNameLink = -3129;
inline constexpr int32_t InvalidSegmentNodes = -3140;
// Internal: the nearest segment of a segment search is a highway or a ramp.
inline constexpr int32_t NearHighway = 3101;
} // namespace linkerr
