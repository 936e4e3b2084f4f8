#pragma once
// The GPS map matcher: turns a time-ordered stream of GPS positions into positions on the road
// network, one position per call. The road-matching adapter creates one with CreateMapMatcher,
// initialises it with its routing map data and a configuration, calls MatchPosition once per
// track point and deletes it.
//
// Init returns 0 and makes the map data the module's current routing map data (so two matchers
// on different map data must not work at once). The configuration given to Init is borrowed
// for the matcher's life (its vehicle type, blocking and banned-turn switches are read at every
// use) and copied; SetConfig copies another (with a heading weight of 0 the heading tolerance
// becomes 360, with a quality weight of 0 the minimum quality becomes 0) without rebuilding the
// rating functions. MatchPosition returns 0 or a negative code (mmerr::, MapMatcherTypes.h) and
// fills the caller's output, which it empties first; a position off the earth (a latitude at
// or beyond a pole, a longitude beyond 180 degrees either way, a coordinate that is no number)
// answers mmerr::NoMercatorPoint. One matcher serves one track on one thread.

#include "routing/mapmatching/MapMatcherConfig.h"
#include "routing/mapmatching/MapMatcherTypes.h"

#include <cstdint>
#include <memory>

class RtgMapData;

class MapMatcher {
public:
    virtual ~MapMatcher() = default;
    virtual int32_t Init(RtgMapData* mapData, const MapMatcherConfig* config) = 0;
    virtual int32_t MatchPosition(const MapMatcherInput& input, MapMatcherOutput& output) = 0;
    virtual int32_t SetConfig(const MapMatcherConfig& config) = 0;
    virtual int32_t Reset() = 0;
    // Does nothing; 0.
    virtual int32_t Reserved() = 0;

    MapMatcher() = default;
    MapMatcher(const MapMatcher&) = delete;
    MapMatcher& operator=(const MapMatcher&) = delete;
};

// A new matcher, or null when memory is exhausted.
std::unique_ptr<MapMatcher> CreateMapMatcher();
