#pragma once
// What the town model says about a map position: the compass direction between two points,
// the description of a position by its nearest town and nearest street, and the town search
// attributes it accepts.
//
// DescribeLocation runs a nearest query on the town connection and then on the street model's
// connection, both over the packed rows of "SELECT *". It answers S_FALSE with every output
// untouched when there is no street model, or when the town query fails, is at its end at
// once or its rows cannot be read; otherwise S_OK, with the town outputs filled when the first
// block of rows held a town (a block of no rows leaves them as they were), and the street
// outputs filled when the street query gave a street (a failing street query leaves them as
// they were). Distances come from the coordinate library's straight-line distance, truncated
// to whole units (one beyond the int32 range, from a position far off the map, is the largest
// int32); without the library they are 0. The street's name is its record's "first\second"
// without a separator at either end (an empty first or second name).

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <string>

namespace builtinlayers {

// The direction of point seen from reference (y grows northwards). Sectors are bounded by the
// slopes 1/2 and 2; a point on a boundary falls into the next sector clockwise from it.
ECompassDirection CompassDirection(const POINT& reference, const POINT& point) noexcept;

// Whether the town search attributes may be stored: only the bits of 0x2F.
bool TownQueryAttributesValid(int32_t attributes) noexcept;

using StraightDistanceFn = double (*)(double x1, double y1, double x2, double y2);

struct LocationDescription {
    int32_t distanceTown = 0;
    ECompassDirection directionTown = ecdNorth;
    std::u16string postcode;
    std::u16string mainLocation;
    std::u16string subLocation;
    std::u16string countryTown;
    POINT referenceTown{0, 0};
    int32_t distanceStreet = 0;
    ECompassDirection directionStreet = ecdNorth;
    std::u16string street;
    std::u16string countryStreet;
    POINT referenceStreet{0, 0};
    // Whether the town outputs and the street outputs were filled.
    bool townFound = false;
    bool streetFound = false;
};

// The nearest-object query of a layer at a category level.
std::u16string NearestQuery(int32_t detailLevel, const POINT& point);

HRESULT DescribeLocation(IGeoConnection* towns, IUnknown* streetModel, const POINT& point,
                         int32_t detailLevelTown, int32_t detailLevelStreet,
                         StraightDistanceFn distance, LocationDescription& out) noexcept;

} // namespace builtinlayers
