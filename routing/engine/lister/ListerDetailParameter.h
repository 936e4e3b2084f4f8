#pragma once
// The engine route lister's options, copied as a whole between the engine facade and the
// lister: what the route list holds (waypoints, manoeuvres, polygons, node ids, groups), how
// much detail the manoeuvres keep, the grouping and its boxes, the angle limits of the
// manoeuvre rules, landmarks, built-up areas and speed limits. The names of the detail levels
// are those of the engine parameter file. Plain value; any thread.

#include "routing/engine/lister/Manoeuvre.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace rtg::lister {

struct DetailDescParam {
    int32_t distance = 1500;
    int32_t detailLevel = 255;
    bool enabled = false;
    bool operator==(const DetailDescParam&) const = default;
};

struct BrunnelParam {
    bool enabled = false;
    int32_t minimumLength = 100;
    int32_t maximumDistanceBehind = 5000;
    bool operator==(const BrunnelParam&) const = default;
};

struct ListerDetailParameter {
    int32_t detailLevel = 20;
    DetailDescParam startArea;
    DetailDescParam destinationArea;
    bool waypoints = true;
    bool manoeuvres = true;
    bool polygons = true;
    bool manoeuvreGroups = true;
    int32_t groupDistance = 300;
    bool groupBoxes = true;
    bool squareBoxes = true;
    double boxAspectRatio = -1.0;
    int32_t boxMargin = 200;
    bool nodeIds = true;
    bool geoNodeIds = false;
    int16_t languageCode = 0;
    bool startAndDestinationManoeuvres = false;
    AngleParam angles;
    int32_t maximumGroupSize = INT_MAX;
    bool dynamicTravelTime = false;
    BrunnelParam tunnel;
    BrunnelParam bridge;
    bool urbanInfo = false;
    int32_t urbanInfoMinimumNetworkClass = 1;
    bool urbanManoeuvres = true;
    int32_t urbanManoeuvreMinimumDistance = 10;
    bool speedLimits = true;
    int32_t maximumNetworkClassForSpeedLimits = 2;

    // Back to the defaults above.
    void Reset() { *this = ListerDetailParameter(); }

    bool operator==(const ListerDetailParameter&) const = default;
};

// "BORDERS" 0, "VERYIMPORTANT" 10, "STANDARD" 20, "LESSIMPORTANT" 40, "OTHEROPPORTUNITIES" 50,
// "ININTERSECTION" 224, "ORTHOGONAL" 240, "ALL" 255; empty for another name.
std::optional<int32_t> DetailLevelOfName(const std::string& name);
// The name of a level; empty for a level without one.
std::string DetailLevelName(int32_t level);
// "true", "TRUE" and "1" are true, anything else false.
bool ListerFlagOfText(const std::string& text);

} // namespace rtg::lister
