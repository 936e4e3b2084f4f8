#pragma once
// RouteCorridorObject: one object that the corridor search found along an alternative, as the
// route object keeps it in the alternative's corridor object list. The route lists show its
// stay time, its distance from the start and its name text; the corridor search fills the
// record and the route file stores it. Data only.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>

namespace rtg {

struct RouteCorridorObject {
    int32_t Entry = 0;         // index (from 0) of the route point the object belongs to
    ExtBSTR Text2;             // second text of the search result
    int32_t Distance = 0;      // from the route point, metres
    ExtBSTR Text;              // description of the search result
    ExtBSTR Reserved;          // kept empty
    int32_t X = 0;             // map units
    int32_t Y = 0;             //
    int32_t StayTime = 0;      // seconds
    int32_t RouteDistance = 0; // from the start of the alternative to the entry, metres
    ExtBSTR Info;              // the name text the lists show
};

} // namespace rtg
